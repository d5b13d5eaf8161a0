/*
 * Checks an engine sound that mixes three looping layers from messages about position, velocity,
 * rotation speed and throttle. A rig lists which sound files exist, loads the engine from model
 * text and records the calls made to the voices. Tests send messages, which only change the
 * engine's held values, and then call Update, which turns those values into one play or update
 * call for each layer. Other tests cover unusable payloads, file names that are refused and the
 * return of the sound instances when the model is cleared.
 */
#include "core/types/qzmemberbase.h"
#include "physics/sound/soundengine.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_soundvoices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace soundengine_testing
{
using namespace qztest_soundvoices;

constexpr double kSoundNaN = std::numeric_limits<double>::quiet_NaN();

// An engine on three present layers, fed by the messages of a motor and a fuselage. Extra lines go inside the
// block.
std::string Engine(const std::string& extra = "", const char* sound2 = "high.wav")
{
    // The IDs name the messages the engine listens for, so tests must send under the same names.
    // Only the third layer's file can be chosen, which lets a test spoil one layer while the other
    // two still load.
    return std::string("<[soundengine][][soundengine]\n<[string8][Name][engine]>\n") +
           "<[string8][PositionID][Fuselage.R]>\n<[string8][VelocityID][Fuselage.V]>\n" +
           "<[string8][RPMID][Motor.RotationSpeed]>\n<[string8][VolumeID][Motor.ThrottlePosition]>\n" +
           "<[string8u][Sound0][low.wav]>\n<[string8u][Sound1][mid.wav]>\n<[string8u][Sound2][" + sound2 + "]>\n" +
           extra + ">\n";
}

// A flat curve of loudness 1 from 0 to 20000 rpm, for tests that look at pitches and voices.
const char kFlat[] = "<[float64][Volume0][0 1 20000 1]>\n<[float64][Volume1][0 1 20000 1]>\n"
                     "<[float64][Volume2][0 1 20000 1]>\n";

struct rig
{
    // The comma expression fills the list of present files before the model is loaded, because
    // loading already asks for them. This relies on the member order below: sound_files and voices
    // are constructed before loaded and destroyed after it.
    explicit rig(const std::string& sounds)
        : loaded((sound_files.present = {"low.wav", "mid.wav", "high.wav"}, sounds))
    {
    }

    // Looks the engine up by name on each call, so it must not be used once the model has been
    // cleared.
    soundengine& Engine() { return *loaded.Find<soundengine>("engine"); }

    files sound_files;
    recorder voices;
    model loaded;
};
} // namespace soundengine_testing

TEST(soundengine, DeclaresItsTwentyPropertiesInOrderUnderTheSoundRoot)
{
    const qztype& type = qztype::Get<soundengine>();
    ASSERT_EQ(type.GetBases().GetCount(), 1u);
    EXPECT_EQ(type.GetBases()[0], &qzsound::GetType());
    const char* const keys[] = {"PositionID",
                                "VelocityID",
                                "RPMID",
                                "VolumeID",
                                "Sound0",
                                "Sound1",
                                "Sound2",
                                "SoundAttenuation0",
                                "SoundAttenuation1",
                                "SoundAttenuation2",
                                "SoundVolumeFactor0",
                                "SoundVolumeFactor1",
                                "SoundVolumeFactor2",
                                "Sound0RPM",
                                "Sound1RPM",
                                "Sound2RPM",
                                "RPMScaling",
                                "Volume0",
                                "Volume1",
                                "Volume2"};
    ASSERT_EQ(type.GetMembers().GetCount(), std::size(keys));
    // Compared by index, so a property that is moved fails here just as one that is renamed does.
    for (size_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_EQ(std::string(type.GetMembers()[i]->GetName().GetText()), keys[i]);
    }
    // The length of the name, 11 characters, is passed along with it. The test owns the new object
    // and destroys it through the root type below.
    const qztyped_pointer created = qzsound::GetType().CreateByName("soundengine", 11);
    ASSERT_NE(created.object, nullptr);
    qzmemory_Destroy(static_cast<qzsound*>(created.object));
}

TEST(soundengine, PlaysEachLayerAtTheSpeedOverItsRecordedSpeed)
{
    using namespace soundengine_testing;
    rig r(Engine(kFlat));
    ASSERT_TRUE(r.loaded.loaded);
    // The message carries rad/s: 209.44 * 9.5493 gives 2000 rpm.
    r.loaded.Send("Motor.RotationSpeed", {209.44});
    EXPECT_NEAR(r.Engine().GetRPM(), 2000.0, 0.01);
    r.loaded.Send("Fuselage.R", {1.0, 2.0, 3.0});
    r.Engine().Update();
    ASSERT_EQ(r.voices.calls.size(), 3u);
    // Each layer's pitch is the current speed over its recorded speed: 2000/2000, 2000/4000 and
    // 2000/8000 with the speeds the engine has when the text sets none.
    const double pitches[] = {1.0, 0.5, 0.25};
    const char* const names[] = {"low.wav", "mid.wav", "high.wav"};
    for (int k = 0; k < 3; ++k)
    {
        const call& c = r.voices.calls[k];
        EXPECT_EQ(c.what, "play3d");
        EXPECT_TRUE(c.loop);
        EXPECT_EQ(c.instance, r.sound_files.Token(names[k]));
        EXPECT_NEAR(c.speed, pitches[k], 1e-5);
        EXPECT_NEAR(c.volume, 0.2, 1e-12) << "no throttle message: a fifth of the curve";
        EXPECT_EQ(c.position.z, 3.0);
    }
}

TEST(soundengine, LooksLoudnessUpOnItsCurveWithEmptyTrailingPoints)
{
    // Sixteen pairs of speed and loudness, of which three are filled and the rest are zero. At 500
    // rpm the first segment gives 0.5; at 2000 rpm, halfway from 1 down to 0.5, the second gives
    // 0.75. At 5000 rpm, past the last filled point, the empty pairs must not hold the loudness at
    // 0.5: it is 0.
    double curve[32] = {0.0, 0.0, 1000.0, 1.0, 3000.0, 0.5};
    const std::pair<double, double> cases[] = {{500.0, 0.5}, {2000.0, 0.75}, {5000.0, 0.0}, {1000.0, 1.0}};
    for (const auto& [rpm, loudness] : cases)
    {
        EXPECT_NEAR(soundengine::LookUp(curve, rpm), loudness, 1e-12) << rpm;
    }
}

TEST(soundengine, CleansTheFirstFifteenPointsOfEachCurveOnly)
{
    using namespace soundengine_testing;
    std::string curve = "<[float64][Volume0][-5 1.5 100 nan";
    // Fills points 2 to 14 with zeros, so that the pair added after the loop lands in point 15,
    // the last of the sixteen.
    for (int j = 2; j < 15; ++j)
    {
        curve += " 0 0";
    }
    curve += " 9000 1.5]>\n";
    rig r(Engine(curve));
    const double* cleaned = r.Engine().GetCurve(0);
    // Point 0 had a negative speed and a loudness above 1; both are brought to the nearest limit.
    // The loudness of point 1 was not a number and becomes 0.
    EXPECT_EQ(cleaned[0], 0.0);
    EXPECT_EQ(cleaned[1], 1.0);
    EXPECT_EQ(cleaned[3], 0.0);
    // Point 15 lies outside the cleaned range and keeps even its loudness of 1.5.
    EXPECT_EQ(cleaned[30], 9000.0);
    EXPECT_EQ(cleaned[31], 1.5);
}

TEST(soundengine, ThrottleScalesTheLoudnessFromAFifthToFull)
{
    using namespace soundengine_testing;
    rig r(Engine(std::string(kFlat) + "<[float64][SoundVolumeFactor1][0.5]>\n"));
    // The gain is 0.2 + 0.8 * throttle with the throttle held to 0..1, so 0.5 gives 0.6, while 3
    // and -1 give the same as 1 and 0.
    const std::pair<double, double> cases[] = {{0.0, 0.2}, {0.5, 0.6}, {1.0, 1.0}, {3.0, 1.0}, {-1.0, 0.2}};
    for (const auto& [throttle, g] : cases)
    {
        r.loaded.Send("Motor.ThrottlePosition", {throttle});
        r.Engine().Update();
        ASSERT_EQ(r.voices.calls.size(), 3u);
        EXPECT_NEAR(r.voices.calls[0].volume, g, 1e-12) << throttle;
        // Layer 1 has a volume factor of 0.5, which multiplies the gain without touching layer 0.
        EXPECT_NEAR(r.voices.calls[1].volume, 0.5 * g, 1e-12) << throttle;
        r.voices.calls.clear();
    }
}

TEST(soundengine, MissingLayerSilencesTheWholeEngine)
{
    using namespace soundengine_testing;
    // Two of the three files are present, yet neither of their layers may start.
    rig r(Engine(kFlat, "absent.wav"));
    r.loaded.Send("Motor.RotationSpeed", {500.0});
    r.Engine().Update();
    EXPECT_TRUE(r.voices.calls.empty());
}

TEST(soundengine, StartsLoopsFollowsRestartsEndedVoicesAndStops)
{
    using namespace soundengine_testing;
    rig r(Engine(kFlat));
    using kinds = std::vector<std::string>;
    r.Engine().Update();
    EXPECT_EQ(r.voices.Take(), (kinds{"play3d", "play3d", "play3d"}));
    r.Engine().Update();
    EXPECT_EQ(r.voices.Take(), (kinds{"update3d", "update3d", "update3d"}));
    // Ends only the middle voice from outside. The next Update must notice and play that layer
    // again while the other two are merely updated.
    r.voices.End(r.sound_files.Token("mid.wav"));
    r.Engine().Update();
    EXPECT_EQ(r.voices.Take(), (kinds{"update3d", "play3d", "update3d"}));
    r.Engine().Stop();
    EXPECT_EQ(r.voices.Take(), (kinds{"stop", "stop", "stop"}));
    // Stop is not final: the next Update starts all three layers afresh.
    r.Engine().Update();
    EXPECT_EQ(r.voices.Take(), (kinds{"play3d", "play3d", "play3d"}));
}

// Payloads from peers and recordings may be cut short or carry values that are not numbers.
TEST(soundengine, IgnoresShortPayloadsAndKeepsNonFiniteValuesOut)
{
    using namespace soundengine_testing;
    rig r(Engine(kFlat));
    soundengine& engine = r.Engine();
    r.loaded.Send("Fuselage.R", {1.0, 2.0, 3.0});
    r.loaded.Send("Motor.RotationSpeed", {100.0});
    r.loaded.Send("Motor.ThrottlePosition", {0.5});
    r.loaded.Send("Fuselage.V", {100.0, 0.0, 0.0});
    EXPECT_NEAR(engine.GetVelocity().x, 1.0, 1e-12) << "each message moves it 1 % of the way";

    // Short: nothing taken, yet the ids stay the engine's.
    r.loaded.Send("Fuselage.R", {9.0, 9.0});
    r.loaded.Send("Fuselage.V", {9.0});
    r.loaded.Send("Motor.RotationSpeed", {});
    r.loaded.Send("Motor.ThrottlePosition", {});
    EXPECT_EQ(engine.GetPosition().x, 1.0);
    EXPECT_NEAR(engine.GetVelocity().x, 1.0, 1e-12);
    EXPECT_NEAR(engine.GetRPM(), 100.0 * 9.549296585513721, 1e-9);
    EXPECT_EQ(engine.GetVolume(), 0.5);
    // An id the engine listens to is reported as handled even when its payload is empty and
    // nothing was taken from it.
    EXPECT_TRUE(engine.HandleMessage(uint32_t(r.loaded.value.GetMessageID(Text("Fuselage.R"))), nullptr, 0));

    // Values that are not finite are treated in two ways. Position and throttle keep what they
    // had, while velocity and rotation speed take 0 instead, so the velocity moves 1 % towards
    // zero, from 1.0 to 0.99, and the speed drops to 0 rpm.
    r.loaded.Send("Fuselage.R", {kSoundNaN, 0.0, 0.0});
    r.loaded.Send("Motor.ThrottlePosition", {kSoundNaN});
    r.loaded.Send("Fuselage.V", {kSoundNaN, 0.0, 0.0});
    r.loaded.Send("Motor.RotationSpeed", {std::numeric_limits<double>::infinity()});
    EXPECT_EQ(engine.GetPosition().x, 1.0);
    EXPECT_EQ(engine.GetVolume(), 0.5);
    EXPECT_NEAR(engine.GetVelocity().x, 0.99, 1e-12) << "smoothed towards zero";
    EXPECT_EQ(engine.GetRPM(), 0.0);
    EXPECT_FALSE(engine.HandleMessage(0, nullptr, 0));
}

TEST(soundengine, RefusesFileNamesThatLeaveTheModelAndSoundFolders)
{
    using namespace soundengine_testing;
    const char* const refused[] = {"/etc/engine.wav", "../engine.wav", "sub/../../engine.wav",
                                   "sub\\..\\x.wav",  "C:engine.wav",  "\\\\server\\engine.wav"};
    for (const char* name : refused)
    {
        SCOPED_TRACE(name);
        qztest_logcapture log;
        rig r(Engine(kFlat, name));
        EXPECT_EQ(log.Count("refused: outside the model and sound folders"), 1) << log.GetText();
        // A refused name must not even be asked for, which sets it apart from a file that is
        // merely absent.
        EXPECT_EQ(std::count(r.sound_files.requested.begin(), r.sound_files.requested.end(), name), 0);
        r.Engine().Update();
        EXPECT_TRUE(r.voices.calls.empty());
    }
    // Two dots count as a step upwards only when they are a whole path component; inside a file
    // name they are ordinary characters.
    for (const char* name : {"sub/high.wav", "..high.wav", "high..wav"})
    {
        rig r(Engine(kFlat, name));
        // The chosen name sits in the third layer, which is loaded last, so it is the latest
        // request.
        EXPECT_EQ(r.sound_files.requested.back(), name);
    }
}

TEST(soundengine, HandsItsInstancesBackWhenTheModelIsCleared)
{
    using namespace soundengine_testing;
    rig r(Engine(kFlat));
    r.Engine().Update();
    r.loaded.value.Clear();
    ASSERT_EQ(r.sound_files.deleted.size(), 3u);
    EXPECT_EQ(r.sound_files.deleted[0], r.sound_files.Token("low.wav"));
    // Nothing was taken from the recorder before, so this is the whole history: clearing the model
    // also stops the three voices that were still playing.
    EXPECT_EQ(r.voices.Take(), (std::vector<std::string>{"play3d", "play3d", "play3d", "stop", "stop", "stop"}));
}
