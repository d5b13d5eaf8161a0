/*
 * Takes a sound system through start-up, loading, playing and failure, and judges it by its log,
 * its counts and the samples it mixes. The loopback tests write small .tsb files into a temporary
 * folder and load them into instance holders; many then play them and compare the level or zero
 * crossings of rendered output with a reference. The last three tests need no engine: they call
 * the static functions that turn positions and velocities into speed, gain and pan. Instances have
 * to be deleted while their system is alive, because the deletion takes the system as an argument.
 */
#include "file/qz2file.h"
#include "platform/qzplatform_audio.h"
#include "support/qztest_audio.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "system/qzsounddata.h"
#include "system/qzsoundeffect_data.h"
#include "system/qzsoundhandle.h"
#include "system/qzsoundinstance.h"
#include "system/qzsyssound_sl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
qzstring_path SoundPath(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

// A running system on a loopback engine, enabled, with a folder of sound files.
class qzsyssound_sl_loopback : public ::testing::Test
{
protected:
    // Init leaves the system disabled, so without Enable the Play calls in the tests would start
    // nothing. If the ASSERT fails, GoogleTest skips the test body, which matters because Engine()
    // dereferences the engine pointer.
    void SetUp() override
    {
        ASSERT_TRUE(m_System.Init());
        m_System.Enable();
    }

    // Runs before the fixture's members are destroyed, so each instance is deleted while m_System
    // is still alive. Holders that a test has already emptied come through here as null.
    void TearDown() override
    {
        for (qzsoundinstance*& instance : m_Instances)
        {
            qzsoundinstance_Delete(instance, &m_System);
            instance = nullptr;
        }
    }

    std::string Folder() const { return m_Folder.GetPath().string() + "/"; }

    static void Save(const std::string& path, const qzsoundeffect_data& record)
    {
        // ASSERT_TRUE leaves this function but not its caller: a file that can't be written is
        // reported here, and the test runs on to its load.
        ASSERT_TRUE(qz2file().SaveFile(SoundPath(path), qztyped_pointer{&qztype::Get<qzsoundeffect_data>(),
                                                                        const_cast<qzsoundeffect_data*>(&record)}));
    }

    void Write(const std::string& name, const char* format, float frequency, const std::vector<uint8_t>& bytes)
    {
        qzsoundeffect_data record;
        record.format = qzstring_u8::ConstructFromCString(format);
        record.frequency = frequency;
        for (uint8_t b : bytes)
        {
            record.data.PushBack(b);
        }
        Save(Folder() + name, record);
    }

    // A looping 1 kHz sine at the mixing rate, so the loopback renders it unresampled.
    void WriteSine(const std::string& name)
    {
        // One period is 48000 / 1000 = 48 samples, and the data is 480 samples or 960 bytes. That
        // is ten whole periods, 10 ms, so a loop joins without a jump and the level stays steady
        // however long a test renders.
        Write(name, "mono16", 48000.0f, qztest_audio::SineBytes16(1000.0, 48000, 10));
    }

    bool Load(qzsoundinstance*& holder, const char* name)
    {
        return m_System.LoadSound(holder, qzstring_u8::ConstructFromCString(name), SoundPath(Folder() + "fallback/"),
                                  SoundPath(Folder()), true);
    }

    // The reference points into the deque, so TearDown deletes what a load puts there. A test that
    // deletes an instance itself has to set the holder to null, or TearDown would delete it a
    // second time.
    qzsoundinstance*& NewHolder()
    {
        m_Instances.push_back(nullptr);
        return m_Instances.back();
    }

    qzplatform_audio& Engine() { return *m_System.GetEngine(); }

    // Mixes past the engine's gain ramps, then measures a tenth of a second.
    std::vector<float> Settle()
    {
        // At 48000 frames a second this is 50 ms of output thrown away, so a change made just
        // before the call doesn't blur the measurement. The 4800 frames that follow are 100 ms.
        qztest_audio::Render(Engine(), 2400);
        return qztest_audio::Render(Engine(), 4800);
    }

    qztest_tempfolder m_Folder{"qzsyssound_sl"};
    qzsyssound_sl m_System{&qztest_audio::OpenLoopback};
    std::deque<qzsoundinstance*> m_Instances; // holders stay in place as more are added
};

void ExpectNear(const qzsyssound_sl_result& r, double speed, double gain, double pan)
{
    EXPECT_NEAR(r.speed, speed, 1e-9);
    EXPECT_NEAR(r.gain, gain, 1e-9);
    EXPECT_NEAR(r.pan, pan, 1e-9);
}
} // namespace

TEST(qzsyssound_sl, InitReportsTheDefaultDevice)
{
    qztest_logcapture log;
    qzsyssound_sl system;
    // This system opens its default output and not a loopback, so the test needs a machine where
    // that succeeds.
    ASSERT_TRUE(system.Init());
    EXPECT_TRUE(log.Contains("qzsyssound_sl:")) << log.GetText();
    EXPECT_TRUE(log.Contains("init begin...\n"));
    EXPECT_TRUE(log.Contains("done.  backend='")) << log.GetText();
    EXPECT_TRUE(log.Contains("'  channels=2  sampler=")) << log.GetText();
    EXPECT_FALSE(system.IsEnabled());
    EXPECT_EQ(system.GetMasterVolume(), 1.0);
    system.Shutdown();
    EXPECT_TRUE(log.Contains("shutdown begin...done\n")) << log.GetText();
}

TEST(qzsyssound_sl, WithoutADeviceInitFailsAndTheSystemStaysSilent)
{
    struct failure
    {
        int32_t code;
        const char* line;
        bool error;
    };

    // A machine without sound hardware is told in one plain line; a device that fails is an error.
    for (const failure f : {failure{40964, "(error initializing. code=40964)\n", true},
                            failure{qzplatform_audio::kNoDevice, "no sound output device: sound off\n", false}})
    {
        SCOPED_TRACE(f.code);
        qztest_logcapture log;
        qzsyssound_sl system(
            [&f](int32_t& code) -> std::shared_ptr<qzplatform_audio>
            {
                code = f.code;
                return nullptr;
            });
        EXPECT_FALSE(system.Init());
        EXPECT_TRUE(log.Contains(f.line)) << log.GetText();
        EXPECT_EQ(log.Contains("ERROR:"), f.error) << log.GetText();
        // After a failed Init the other calls stay harmless: the load returns false and leaves the
        // holder null, and Play and IsPlaying accept that null holder, even after Enable.
        qzsoundinstance* holder = nullptr;
        EXPECT_FALSE(system.LoadSound(holder, "a.wav", "sound/", "sound/", false));
        EXPECT_EQ(holder, nullptr);
        system.Enable();
        system.Play(holder, true, 1.0, 1.0);
        EXPECT_FALSE(system.IsPlaying(holder));
    }
}

TEST(qzsyssound_sl, GlobalReferenceIsSetAndClearedByItsOwner)
{
    // The pointer is shared by the whole process, so this expects earlier tests to have left it
    // null. For the same reason the test clears it before its local system is destroyed.
    EXPECT_EQ(qzsyssound::GetCurrent(), nullptr);
    qzsyssound_sl system;
    qzsyssound::SetCurrent(&system);
    EXPECT_EQ(qzsyssound::GetCurrent(), &system);
    qzsyssound::SetCurrent(nullptr);
    EXPECT_EQ(qzsyssound::GetCurrent(), nullptr);
}

TEST(qzsyssound_sl, ReservedOperationsDoNothing)
{
    qzsyssound_sl system;
    qzsyssound& sound = system;
    sound.Reserved1();
    EXPECT_FALSE(sound.Reserved2());
    EXPECT_FALSE(sound.Reserved6());
}

// Each load registers its own instance, while both instances point at one cached data object,
// keyed by the path without extension. Deleting the first instance leaves the data in the cache
// for the second; deleting the last one drops it.
TEST_F(qzsyssound_sl_loopback, TwoUsersShareOneLoadUntilBothRelease)
{
    WriteSine("engine.tsb");
    qztest_logcapture log;
    qzsoundinstance*& a = NewHolder();
    qzsoundinstance*& b = NewHolder();
    ASSERT_TRUE(Load(a, "engine.wav")); // any extension names the .tsb file
    ASSERT_TRUE(Load(b, "engine"));
    ASSERT_NE(a, b);
    EXPECT_EQ(a->m_Handle->GetData().get(), b->m_Handle->GetData().get());
    EXPECT_TRUE(a->m_Key == SoundPath(Folder() + "engine"));
    EXPECT_EQ(log.Count("loading sound '"), 1) << log.GetText();
    // The number in brackets counts the users of the data: (1) after the first load, (2) after the
    // second. The size is 480 samples of 2 bytes.
    EXPECT_TRUE(log.Contains("(format='mono16')  (datasize=960)  (frequency=48000.00)  (1) ok\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("(2) ok\n"));
    EXPECT_EQ(m_System.GetRegisteredCount(), 2u);

    qzsoundinstance_Delete(a, &m_System);
    a = nullptr;
    EXPECT_EQ(m_System.GetCachedCount(), 1u);
    qzsoundinstance_Delete(b, &m_System);
    b = nullptr;
    EXPECT_EQ(m_System.GetCachedCount(), 0u);
    EXPECT_EQ(m_System.GetRegisteredCount(), 0u);

    ASSERT_TRUE(Load(a, "engine"));
    EXPECT_EQ(log.Count("loading sound '"), 2) << "the file is read again";
}

TEST_F(qzsyssound_sl_loopback, LoadReplacesTheHeldInstanceAndFallsBackToTheSecondFolder)
{
    WriteSine("first.tsb");
    std::filesystem::create_directories(Folder() + "fallback");
    WriteSine("fallback/second.tsb");
    qzsoundinstance*& holder = NewHolder();
    ASSERT_TRUE(Load(holder, "first.wav"));
    // The holder isn't emptied first. A successful load deletes the instance it replaces, which
    // was the last user of the first sound's data, so both counts stay at 1.
    ASSERT_TRUE(Load(holder, "second.wav"));
    EXPECT_TRUE(holder->m_Key == SoundPath(Folder() + "fallback/second"));
    EXPECT_EQ(m_System.GetRegisteredCount(), 1u) << "the first instance was deleted and released";
    EXPECT_EQ(m_System.GetCachedCount(), 1u);
}

TEST_F(qzsyssound_sl_loopback, FailedLoadsLeaveTheHolderAsItWas)
{
    WriteSine("good.tsb");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each of these files breaks one rule, so the expected line belongs to that rule. MONO8 shows
    // that format names are case-sensitive, and three bytes are not a whole number of 16-bit
    // samples.
    Write("unknown.tsb", "mono24", 22050.0f, {1, 2});
    Write("lower.tsb", "MONO8", 22050.0f, {1, 2});
    Write("zero.tsb", "mono8", 0.0f, {1, 2});
    Write("negative.tsb", "mono8", -22050.0f, {1, 2});
    Write("odd.tsb", "stereo16", 22050.0f, {1, 2, 3});
    Write("empty.tsb", "mono16", 22050.0f, {});
    {
        // Not a number is written in the binary form, whose float bits go through untouched.
        qzsoundeffect_data record;
        record.format = "mono8";
        record.frequency = nan;
        record.data.PushBack(7);
        qzlist<uint8_t> bytes;
        qz2file::WriteBinary(bytes, qztyped_pointer{&qztype::Get<qzsoundeffect_data>(), &record});
        qztest_tempfolder::Write(Folder() + "nan.tsb", std::vector<uint8_t>(bytes.begin(), bytes.end()));
        // A compressed file cut in half.
        qzlist<uint8_t> inner;
        // This record also carries the NaN frequency, but the expected message is the load
        // failure: the broken data is found before the frequency is judged.
        qz2file::WriteObjectRecord(inner, qztyped_pointer{&qztype::Get<qzsoundeffect_data>(), &record});
        ASSERT_TRUE(qz2file::SaveCompressed(SoundPath(Folder() + "cut.tsb"), inner));
        std::vector<uint8_t> whole = qztest_tempfolder::Read(Folder() + "cut.tsb");
        whole.resize(whole.size() / 2);
        qztest_tempfolder::Write(Folder() + "cut.tsb", whole);
    }
    // A well-formed text file whose record sets no fields. The format check comes before the sound
    // is set up, so this is reported as an unknown format and not as a failed init.
    const std::string noKeys = "<[file][][]\n    <[qzsoundeffect_data][][]\n    >\n>\n";
    qztest_tempfolder::Write(Folder() + "nokeys.tsb", std::vector<uint8_t>(noKeys.begin(), noKeys.end()));

    const std::pair<const char*, std::string> cases[] = {
        {"missing", "(sound file '" + Folder() + "fallback/missing.tsb' not found)\n"},
        {"unknown", "(sound '" + Folder() + "unknown.tsb' has unknown format ('mono24'))\n"},
        {"lower", "(sound '" + Folder() + "lower.tsb' has unknown format ('MONO8'))\n"},
        {"nokeys", "(sound '" + Folder() + "nokeys.tsb' has unknown format (''))\n"},
        {"zero", "(failed to init sound '" + Folder() + "zero.tsb')\n"},
        {"negative", "(failed to init sound '" + Folder() + "negative.tsb')\n"},
        {"nan", "(failed to init sound '" + Folder() + "nan.tsb')\n"},
        {"odd", "(failed to init sound '" + Folder() + "odd.tsb')\n"},
        {"empty", "(failed to init sound '" + Folder() + "empty.tsb')\n"},
        {"cut", "(sound '" + Folder() + "cut.tsb' failed to load ('"},
    };
    qzsoundinstance*& holder = NewHolder();
    ASSERT_TRUE(Load(holder, "good"));
    qzsoundinstance* const before = holder;
    for (const auto& [name, line] : cases)
    {
        SCOPED_TRACE(name);
        qztest_logcapture log;
        EXPECT_FALSE(Load(holder, name));
        EXPECT_EQ(holder, before);
        EXPECT_TRUE(log.Contains(line)) << log.GetText();
        EXPECT_TRUE(log.Contains("ERROR:")) << log.GetText();
    }
    // One instance and one data object are left, both from the good file: the ten failed loads
    // left nothing registered or cached.
    EXPECT_EQ(m_System.GetRegisteredCount(), 1u);
    EXPECT_EQ(m_System.GetCachedCount(), 1u);
}

TEST_F(qzsyssound_sl_loopback, Stereo16FileOfEightBytesIsFourMonoSamples)
{
    // Read as two channels, 8 bytes would be 2 frames. The buffer is made with one channel
    // instead, so there are 8 / 2 = 4 frames, and the rate stays at 11025.
    Write("pair.tsb", "stereo16", 11025.0f, {0, 0x40, 0, 0x40, 0, 0x40, 0, 0x40});
    qzsoundinstance*& holder = NewHolder();
    ASSERT_TRUE(Load(holder, "pair"));
    qzplatform_audio::buffer_info info;
    ASSERT_TRUE(Engine().GetBufferInfo(holder->m_Handle->GetData()->GetSource(), info));
    EXPECT_EQ(info.frames, 4u);
    EXPECT_EQ(info.channels, 1u);
    EXPECT_EQ(info.rate, 11025u);
    EXPECT_EQ(holder->m_Handle->GetData()->GetFrequency(), 11025.0f);
}

TEST_F(qzsyssound_sl_loopback, PlayClampsVolumeAndScalesItByTheMasterVolume)
{
    WriteSine("sine.tsb");
    qzsoundinstance*& holder = NewHolder();
    ASSERT_TRUE(Load(holder, "sine"));
    m_System.Play(holder, true, 1.0, 1.0);
    const double reference = qztest_audio::Rms(Settle(), 0);
    // The reference is a divisor below, so a silent mix has to stop the test here.
    ASSERT_GT(reference, 0.05);

    m_System.SetMasterVolume(0.5);
    // Volume is clamped to 0..1 first and then multiplied by the master volume of 0.5: 1.7 becomes
    // 1 and gives 0.5, -1 becomes 0, and 0.5 gives 0.25. Multiplying first would turn 1.7 into
    // 0.85.
    const std::pair<double, double> cases[] = {{1.7, 0.5}, {-1.0, 0.0}, {0.5, 0.25}};
    for (const auto& [volume, ratio] : cases)
    {
        SCOPED_TRACE(volume);
        m_System.Play(holder, true, 1.0, volume); // a playing instance keeps its voice and takes the values
        EXPECT_NEAR(qztest_audio::Rms(Settle(), 0) / reference, ratio, 0.01);
    }
    m_System.SetMasterVolume(2.0);
    EXPECT_EQ(m_System.GetMasterVolume(), 1.0);
}

TEST_F(qzsyssound_sl_loopback, DirectionalSourceOnTheRightIsLouderOnTheRight)
{
    WriteSine("sine.tsb");
    qzsoundinstance*& holder = NewHolder();
    ASSERT_TRUE(Load(holder, "sine"));
    m_System.SetListener({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}); // right is forward × up = −y
    qzsoundemitter emitter;
    // The emitter is 5 units to the right, and its direction +y points back at the listener. That
    // is well inside the reference distance of 100, so distance doesn't weaken it and the
    // difference between the channels comes from pan.
    emitter.position = {0, -5, 0};
    emitter.direction = {0, 1, 0};
    emitter.reference_distance = 100.0;
    emitter.cone_width = 2.0;
    emitter.rear_level = 0.5;
    m_System.PlayDirectional(holder, true, emitter, 1.0, 1.0);
    const std::vector<float> samples = Settle();
    EXPECT_GT(qztest_audio::Rms(samples, 1), 1.5 * qztest_audio::Rms(samples, 0));
}

TEST_F(qzsyssound_sl_loopback, SpeedTwoDoublesThePitch)
{
    WriteSine("sine.tsb");
    qzsoundinstance*& holder = NewHolder();
    ASSERT_TRUE(Load(holder, "sine"));
    m_System.Play(holder, true, 1.0, 1.0);
    const int normal = qztest_audio::ZeroCrossings(Settle(), 0);
    m_System.Play(holder, true, 2.0, 1.0);
    const int doubled = qztest_audio::ZeroCrossings(Settle(), 0);
    EXPECT_NEAR(normal, 200, 2); // 1 kHz over 0.1 s
    EXPECT_NEAR(doubled, 2 * normal, 4);
}

TEST_F(qzsyssound_sl_loopback, Play3DAfterPlayStartsANewVoice)
{
    WriteSine("sine.tsb");
    qzsoundinstance*& holder = NewHolder();
    ASSERT_TRUE(Load(holder, "sine"));
    m_System.Play(holder, true, 1.0, 1.0);
    // A voice number of 1 or more means a voice is held. Switching from plain to positioned play
    // doesn't reuse it: the old voice has to be gone from the engine, or the sound would be heard
    // twice.
    const int32_t plain = holder->m_Handle->GetVoice();
    ASSERT_GE(plain, 1);
    m_System.Play3D(holder, true, {10, 0, 0}, {0, 0, 0}, 1.0, 1.0);
    EXPECT_TRUE(holder->m_Is3D);
    EXPECT_NE(holder->m_Handle->GetVoice(), plain);
    EXPECT_FALSE(Engine().IsVoiceValid(plain));
    EXPECT_TRUE(m_System.IsPlaying(holder));

    // Once 3D, it keeps its voice.
    const int32_t positioned = holder->m_Handle->GetVoice();
    m_System.Play3D(holder, true, {20, 0, 0}, {0, 0, 0}, 1.0, 1.0);
    EXPECT_EQ(holder->m_Handle->GetVoice(), positioned);
}

TEST_F(qzsyssound_sl_loopback, UpdatesOfTheWrongKindAreLoggedAndChangeNothing)
{
    WriteSine("sine.tsb");
    qzsoundinstance*& holder = NewHolder();
    ASSERT_TRUE(Load(holder, "sine"));
    m_System.Play(holder, true, 1.0, 1.0);
    const double before = qztest_audio::Rms(Settle(), 0);
    qztest_logcapture log;
    // At 1000 units a point source would drop to about 32.26 / 1000 = 0.03 of full level, so an
    // unchanged level shows that the refused update set nothing.
    m_System.Update3D(holder, {1000, 0, 0}, {0, 0, 0}, 1.0, 1.0);
    EXPECT_TRUE(log.Contains("update 3d error '" + Folder() + "sine':  sound_handle=")) << log.GetText();
    EXPECT_FALSE(log.Contains("ERROR:"));
    EXPECT_NEAR(qztest_audio::Rms(Settle(), 0), before, before * 0.01);

    m_System.Play3D(holder, true, {10, 0, 0}, {0, 0, 0}, 1.0, 1.0);
    m_System.Update2D(holder, 1.0, 0.1);
    EXPECT_TRUE(log.Contains("sound update error '" + Folder() + "sine':  gvol=1.00  is_3d=1\n")) << log.GetText();
}

TEST_F(qzsyssound_sl_loopback, Update3DFollowsTheSourceAndAFinishedOneShotPlaysAgain)
{
    WriteSine("sine.tsb");
    qzsoundinstance*& holder = NewHolder();
    ASSERT_TRUE(Load(holder, "sine"));
    m_System.Play3D(holder, true, {10, 0, 0}, {0, 0, 0}, 1.0, 1.0);
    const double near = qztest_audio::Rms(Settle(), 0);
    // Full level reaches out to about 32.26 units, so the first position at 10 units has gain 1,
    // and twice that limit, 64.516, has gain 0.5.
    m_System.Update3D(holder, {64.516129032258, 0, 0}, {0, 0, 0}, 1.0, 1.0);
    EXPECT_NEAR(qztest_audio::Rms(Settle(), 0) / near, 0.5, 0.01);

    // Not looped this time, so the 480 frames run out within the 4800 rendered. The instance
    // outlives its voice, and a second Play starts it again without a new load.
    m_System.Play(holder, false, 1.0, 1.0);
    qztest_audio::Render(Engine(), 4800); // the 10 ms sine ends
    EXPECT_FALSE(m_System.IsPlaying(holder));
    m_System.Play(holder, false, 1.0, 1.0);
    EXPECT_TRUE(m_System.IsPlaying(holder));
}

TEST_F(qzsyssound_sl_loopback, DisableStopsEveryInstanceAndEnableRestartsNone)
{
    WriteSine("sine.tsb");
    qzsoundinstance*& a = NewHolder();
    qzsoundinstance*& b = NewHolder();
    ASSERT_TRUE(Load(a, "sine"));
    ASSERT_TRUE(Load(b, "sine"));
    m_System.Play(a, true, 1.0, 1.0);
    m_System.Play3D(b, true, {5, 0, 0}, {0, 0, 0}, 1.0, 1.0);
    ASSERT_TRUE(m_System.IsPlaying(a));
    ASSERT_TRUE(m_System.IsPlaying(b));
    m_System.Disable();
    EXPECT_FALSE(m_System.IsEnabled());
    EXPECT_FALSE(m_System.IsPlaying(a));
    EXPECT_FALSE(m_System.IsPlaying(b));
    // A Play made while disabled is dropped, not remembered, so the Enable below doesn't start it.
    m_System.Play(a, true, 1.0, 1.0);
    EXPECT_FALSE(m_System.IsPlaying(a)) << "a disabled system starts nothing";
    m_System.Enable();
    EXPECT_FALSE(m_System.IsPlaying(a));
    EXPECT_FALSE(m_System.IsPlaying(b));
    EXPECT_LT(qztest_audio::Rms(Settle(), 0), 1e-6);
}

TEST_F(qzsyssound_sl_loopback, LoadsAndReleasesFromFourThreads)
{
    WriteSine("a.tsb");
    WriteSine("b.tsb");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // The thread number is captured by value, because the loop changes t while the thread
        // runs. Holders are local to the thread, since NewHolder changes the deque without a lock.
        threads.emplace_back(
            [this, t]
            {
                qzsoundinstance* holder = nullptr;
                for (int i = 0; i < 20; ++i)
                {
                    EXPECT_TRUE(Load(holder, (i + t) % 2 == 0 ? "a" : "b"));
                    // Rounds 0, 3, 6 and so on up to 18 delete the instance, so round 1 loads into
                    // an empty holder and round 2 replaces a live one. Round 19 leaves one
                    // instance, which is deleted after the loop.
                    if (i % 3 == 0)
                    {
                        qzsoundinstance_Delete(holder, &m_System);
                        holder = nullptr;
                    }
                }
                qzsoundinstance_Delete(holder, &m_System);
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    // After 80 loads both counts must be back at zero; a release lost or done twice between
    // threads would show here.
    EXPECT_EQ(m_System.GetRegisteredCount(), 0u);
    EXPECT_EQ(m_System.GetCachedCount(), 0u);
}

TEST(qzsyssound_sl, ComputePoint3DFallsWithDistanceAndShiftsWithClosingSpeed)
{
    const qzvector3d origin;
    const double closing = 349.29;

    // clang-format off
    const struct
    {
        qzvector3d source, velocity;
        double speed, gain;
    } cases[] = {
        {{64.51612903225806, 0, 0}, {}, 1.0, 0.5},
        {{0, 32.0, 0}, {}, 1.0, 1.0},
        {{0, 0, 32.25806451612903}, {}, 1.0, 1.0},
        {{100, 0, 0}, {-closing, 0, 0}, 2.0, 0.3225806451612903},
        {{100, 0, 0}, {closing, 0, 0}, 0.0, 0.3225806451612903},
        {{100, 0, 0}, {-3 * closing, 0, 0}, 2.0, 0.3225806451612903},
        {{0, 0, 0}, {closing, 0, 0}, 1.0, 1.0},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.source.x << " " << c.source.y << " " << c.source.z);
        const qzsyssound_sl_result r = qzsyssound_sl::ComputePoint3D(c.source, c.velocity, origin, {});
        EXPECT_NEAR(r.speed, c.speed, 1e-4);
        EXPECT_NEAR(r.gain, c.gain, 1e-9);
        EXPECT_EQ(r.pan, 0.0);
    }
    // The listener's own motion counts the same way.
    EXPECT_NEAR(qzsyssound_sl::ComputePoint3D({100, 0, 0}, {}, origin, {closing, 0, 0}).speed, 2.0, 1e-4);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const qzsyssound_sl_result broken = qzsyssound_sl::ComputePoint3D({nan, 0, 0}, {0, nan, 0}, origin, {});
    EXPECT_TRUE(std::isfinite(broken.speed) && std::isfinite(broken.gain) && std::isfinite(broken.pan));
}

// Full level starts at c = w0 and the rear level is reached at w0 - wv. In the blend case c = 0
// lies halfway between -0.25 and 0.25, so the gain is halfway between 0.2 and 1, which is 0.6. A
// negative width makes a peak at w0 that falls off on both sides; zero width makes a step that
// counts w0 itself as inside.
TEST(qzsyssound_sl, ComputeEmitter3DAppliesConeRearLevelAndDistanceLaw)
{
    const double towards = 1.0; // c: the emitter's axis points at the listener
    const double r = 0.2;

    // The emitter stands 10 m along +x, so c = −dot(u, direction) = direction.x with u = (1, 0, 0).
    // clang-format off
    const struct
    {
        const char* name;
        // With a rear level of zero or less the cone works the other way round: -0.5 gives full
        // level behind and 0.5 on the axis. The distance rows use rear 0 and c = -1, so the cone
        // gives full level and distance alone decides: 5 / 10 = 0.5.
        double c, w0, wv, rear, m, k, gain;
    } cases[] = {
        {"inside cone",             towards, 0.5,  0.5,  r,    1e6, 0, 1.0},
        {"behind",                  -1.0,    0.5,  0.5,  r,    1e6, 0, 0.2},
        {"cone edge blend",         0.0,     0.25, 0.5,  r,    1e6, 0, 0.6},
        {"rear level not positive", towards, 0.5,  0.5,  -0.5, 1e6, 0, 0.5},
        {"rear, level not positive", -1.0,   0.5,  0.5,  -0.5, 1e6, 0, 1.0},
        {"inverted cone, axis",     towards, 0.5,  -0.5, r,    1e6, 0, 0.2},
        {"inverted cone, at w0",    0.5,     0.5,  -0.5, r,    1e6, 0, 1.0},
        {"inverted cone, aside",    0.0,     0.5,  -0.5, r,    1e6, 0, 0.2},
        {"zero width, inside",      towards, 0.5,  0.0,  r,    1e6, 0, 1.0},
        {"zero width, at edge",     0.5,     0.5,  0.0,  r,    1e6, 0, 1.0},
        {"zero width, outside",     0.0,     0.5,  0.0,  r,    1e6, 0, 0.2},
        {"distance law s = 1",      -1.0,    0.5,  0.5,  0.0,  5.0, 0, 0.5},
        {"distance law with k",     -1.0,    0.5,  0.5,  0.0,  5.0, 100, 1.2 / 2.2},
        {"no reference distance",   towards, 0.5,  0.5,  r,    0.0, 0, 0.0},
        {"negative reference",      towards, 0.5,  0.5,  r,    -5.0, 0, 0.0},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzsoundemitter e;
        e.position = {10, 0, 0};
        // With c = 0.5 this is (-0.5, 0.866, 0): the x part sets how far the axis points back at
        // the listener, and the y part brings the length to 1.
        e.direction = {-c.c, std::sqrt(1.0 - c.c * c.c), 0};
        e.cone_centre = c.w0;
        e.cone_width = c.wv;
        e.rear_level = c.rear;
        e.reference_distance = c.m;
        e.distance_coefficient = c.k;
        const qzsyssound_sl_result result = qzsyssound_sl::ComputeEmitter3D(e, {}, {1, 0, 0}, {0, 0, 1}, {});
        EXPECT_NEAR(result.gain, c.gain, 1e-6);
        EXPECT_NEAR(result.speed, 1.0, 1e-12);
    }
}

TEST(qzsyssound_sl, ComputeEmitter3DPansTowardsTheListenersRight)
{
    qzsoundemitter e;
    e.reference_distance = 1.0;
    e.position = {0, -3, 0};
    // Straight to the right gives 0.8, not 1, and the left mirrors it; straight ahead gives 0.
    EXPECT_NEAR(qzsyssound_sl::ComputeEmitter3D(e, {}, {1, 0, 0}, {0, 0, 1}, {}).pan, 0.8, 1e-12);
    e.position = {0, 3, 0};
    EXPECT_NEAR(qzsyssound_sl::ComputeEmitter3D(e, {}, {1, 0, 0}, {0, 0, 1}, {}).pan, -0.8, 1e-12);
    e.position = {3, 0, 0};
    EXPECT_NEAR(qzsyssound_sl::ComputeEmitter3D(e, {}, {1, 0, 0}, {0, 0, 1}, {}).pan, 0.0, 1e-12);

    // At the listener: no direction, so full level, normal speed and the middle.
    e.position = {2, 2, 2};
    e.velocity = {300, 0, 0};
    // Away from the listener a negative reference distance gives gain 0, and a velocity of 300
    // could shift the speed. Full level and speed 1 here show that zero distance is settled before
    // either rule.
    e.reference_distance = -1.0;
    ExpectNear(qzsyssound_sl::ComputeEmitter3D(e, {2, 2, 2}, {1, 0, 0}, {0, 0, 1}, {}), 1.0, 1.0, 0.0);
    ExpectNear(qzsyssound_sl::ComputePoint3D({2, 2, 2}, {300, 0, 0}, {2, 2, 2}, {}), 1.0, 1.0, 0.0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    e.position = {nan, 1, 0};
    e.direction = {nan, 0, 0};
    e.reference_distance = nan;
    const qzsyssound_sl_result broken = qzsyssound_sl::ComputeEmitter3D(e, {}, {1, 0, 0}, {0, 0, 1}, {});
    EXPECT_TRUE(std::isfinite(broken.speed) && std::isfinite(broken.gain) && std::isfinite(broken.pan));
}
