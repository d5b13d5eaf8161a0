/*
 * Plays the sounds of loaded models through a loopback sound system and measures the rendered
 * samples. heardtrainer makes the scene factory, the model services, the voices and the sound
 * system current, then loads the sample aircraft. A message changes a model's values, Update on
 * its sounds takes them to the voices, the system's Update follows, and rendering gives the
 * samples to measure. The destructor resets those globals, which the whole process shares.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "file/qz2file.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodelmanager.h"
#include "physics/model/qzsound.h"
#include "scene/models/qzscene_loaderservices.h"
#include "scene/models/qzscene_soundvoices.h"
#include "support/qztest_audio.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_soundvoices.h"
#include "support/qztest_tempfolder.h"
#include "system/qzsoundeffect_data.h"
#include "system/qzsyssound_sl.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace qzscene_soundvoices_testing
{
qzstring ToUtf16(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// The sample trainer loaded with its sounds from the shared sound folder, heard on a loopback sound system by a
// listener 5 m from its fuselage.
struct heardtrainer
{
    // Everything the load relies on is made current before it. If the sound system does not start,
    // this returns early and loaded stays false, so a test has to check loaded before going on.
    heardtrainer()
    {
        qzxglscene_base::SetFactory(&qzxglscene::CreateScene);
        qzmodel_services::Set(&services);
        qzsound_voices::SetCurrent(&voices);
        if (!system.Init())
        {
            return;
        }
        system.Enable();
        qzsyssound::SetCurrent(&system);
        system.SetListenerOrigin({0, 0, 0});
        system.SetListener({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1});
        const std::string folder = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40/";
        loaded = qzmodelmanager::LoadModel(model, 0, ToUtf16(folder + "trainer40.qzb"),
                                           ToUtf16(folder + "trainer40.qzd"), nullptr, 1.0, 1.0, 1.0, false, false,
                                           ToUtf16(std::string(QZ_SOURCE_DIR) + "/data/sound/"), false);
        Send("Fuselage.R", {5.0, 0.0, 0.0});
    }

    // The model goes first, while the voices and the sound system its sounds use are still
    // current; then the system is shut down and the rest reset. This runs after a failed Init as
    // well.
    ~heardtrainer()
    {
        model.Clear();
        qzsyssound::SetCurrent(nullptr);
        system.Shutdown();
        qzsound_voices::SetCurrent(nullptr);
        qzmodel_services::Set(nullptr);
        qzxglscene_base::SetFactory(nullptr);
    }

    // Queues one message of doubles and delivers it at once, while payload still exists. The size
    // is in bytes: three values make 24.
    void Send(const char* name, std::initializer_list<double> values)
    {
        std::vector<double> payload(values);
        model.QueueMessage(model.GetMessageID(ToUtf16(name)), uint32_t(payload.size() * sizeof(double)),
                           payload.data());
        model.DeliverMessages();
    }

    // The motor at the shaft speed (rad/s) and throttle (0 to 1) for a frame, then a tenth of a second heard past
    // the gain ramps.
    double Loudness(double speed, double throttle)
    {
        Send("Motor.RotationSpeed", {speed});
        Send("Motor.ThrottlePosition", {throttle});
        // The order matters: the sounds take in the delivered values, then the system updates,
        // then rendering runs.
        for (qzsound* sound : model.GetSounds())
        {
            sound->Update();
        }
        system.Update();
        qztest_audio::Render(*system.GetEngine(), 4800);
        return qztest_audio::Rms(qztest_audio::Render(*system.GetEngine(), 4800), 0);
    }

    qzscene_loaderservices services;
    qzscene_soundvoices voices;
    qzsyssound_sl system{&qztest_audio::OpenLoopback};
    qzmodel model;
    bool loaded = false;
};
} // namespace qzscene_soundvoices_testing

TEST(qzscene_soundvoices, TrainerIsSilentStoppedHeardTurningAndLouderAtFullThrottle)
{
    using namespace qzscene_soundvoices_testing;
    // Made before the trainer so that it catches what is logged while the model loads.
    qztest_logcapture log;
    heardtrainer trainer;
    ASSERT_TRUE(trainer.loaded) << log.GetText();
    ASSERT_EQ(trainer.model.GetSounds().count, 1u);
    EXPECT_FALSE(log.Contains("not found")) << log.GetText();

    const double stopped = trainer.Loudness(0.0, 0.0);
    const double half = trainer.Loudness(600.0, 0.5); // about 5700 rpm
    const double full = trainer.Loudness(600.0, 1.0);
    EXPECT_LT(stopped, 1e-4);
    EXPECT_GT(half, 0.01);
    // Both are at 600 rad/s, so the rise of more than 1.3 times comes from the throttle alone.
    EXPECT_GT(full, 1.3 * half);
    EXPECT_LT(full, 1.0);
}

// Without a sound system the voices are silent no-ops.
TEST(qzscene_soundvoices, DoesNothingWithoutASoundSystem)
{
    qzscene_soundvoices voices;
    char token = 0;
    // Non-null but not a real instance: with no sound system current, the calls must return
    // without looking into it, and getting to the end is part of the test.
    auto* instance = reinterpret_cast<qzsoundinstance*>(&token);
    EXPECT_FALSE(voices.IsPlaying(instance));
    voices.Play(instance, true, 1.0, 1.0);
    voices.Play3D(instance, true, {}, {}, 1.0, 1.0);
    voices.Update2D(instance, 1.0, 1.0);
    voices.Update3D(instance, {}, {}, 1.0, 1.0);
    voices.Stop(instance);
    EXPECT_FALSE(voices.IsPlaying(nullptr));
}

// The climb tone is heard at its recorded frequency times the pitch the vertical speed gives it.
TEST(qzscene_soundvoices, VariometerClimbToneRendersAtThePitchedFrequency)
{
    using namespace qzscene_soundvoices_testing;
    heardtrainer heard; // the loopback system and the services
    ASSERT_TRUE(heard.loaded);
    qztest_tempfolder folder("qzscene_soundvoices");
    qzsoundeffect_data tone;
    tone.format = qzstring_u8::ConstructFromCString("mono16");
    tone.frequency = 48000.0f;
    for (uint8_t b : qztest_audio::SineBytes16(1000.0, 48000, 10))
    {
        tone.data.PushBack(b);
    }
    // The folder gets climb.tsb, while the definition below names climb.wav, so the loader has to
    // find the one for the other.
    const std::string path = folder.File("climb.tsb");
    ASSERT_TRUE(qz2file().SaveFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()),
                                   qztyped_pointer{&qztype::Get<qzsoundeffect_data>(), &tone}));
    qzmodel model;
    ASSERT_TRUE(qztest_soundvoices::LoadModel(model, folder,
                                              "<[soundvario][][soundvario]\n<[string8][VarioID][Vario.V]>\n"
                                              "<[string8u][SoundAscent][climb.wav]>\n>\n"));
    ASSERT_EQ(model.GetSounds().count, 1u);
    // The recorded 1000 Hz times 1.5 gives the 1500 Hz measured below.
    qztest_soundvoices::Send(model, "Vario.V", {5.0}); // pitch 1.5
    model.GetSounds()[0]->Update();
    heard.system.Update();
    qztest_audio::Render(*heard.system.GetEngine(), 4800);
    // 48000 samples are one second; the 4800 before them are dropped. The tolerance of 30
    // crossings is 1 percent, or 15 Hz.
    const std::vector<float> samples = qztest_audio::Render(*heard.system.GetEngine(), 48000);
    // A second of 1500 Hz crosses zero 3000 times.
    EXPECT_NEAR(qztest_audio::ZeroCrossings(samples, 0), 3000, 30);
    model.Clear();
}
