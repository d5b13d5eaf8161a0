/*
 * Tests the sound updates of a scene model against fakes, without playing anything. The airflow
 * tests install a recording sound system as the current one, run the update on a model and compare
 * the recorded plays, updates and stops; the recorder also keeps the playing flag, so what one
 * update did steers the next. The sound object test puts recording objects into a model's sound
 * list instead and compares the text log they share. The curves behind the airflow volume are
 * checked first, by plain numbers.
 */
#include "core/strings/qzstring_path.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzsound.h"
#include "scene/models/qzscenemodel.h"
#include "sim/qzscenemodel_sounds.h"
#include "system/qzsoundinstance.h"
#include "system/qzsyssound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named, so that the helpers stay apart when test files are compiled in batches.
namespace qzscenemodel_sounds_testing
{
// A sound system that records the 3D calls and keeps what plays.
class sound3d_recorder : public qzsyssound
{
public:
    struct call
    {
        // Holds play, update or stop. A stop has neither pitch nor volume, so both are then
        // recorded as 0.0.
        std::string what;
        qzsoundinstance* instance;
        double pitch;
        double volume;
    };

    void ReleaseSound(qzsoundinstance*) override {}

    bool Init() override { return true; }

    void Shutdown() override {}

    bool IsEnabled() override { return true; }

    void SetListenerOrigin(const qzvector3d&) override {}

    void SetListener(const qzvector3d&, const qzvector3d&, const qzvector3d&, const qzvector3d&) override {}

    // Answers from the flag that Play3D sets and Stop clears, so a noise started in one update
    // counts as playing in the next.
    bool IsPlaying(qzsoundinstance* instance) override { return instance->m_Playing; }

    void PlayDirectional(qzsoundinstance*, bool, const qzsoundemitter&, double, double) override {}

    void Play3D(qzsoundinstance* instance, bool loop, const qzvector3d&, const qzvector3d&, double speed,
                double volume) override
    {
        instance->m_Playing = true;
        instance->m_Loop = loop ? 1 : 0;
        calls.push_back({"play", instance, speed, volume});
    }

    void UpdateDirectional(qzsoundinstance*, const qzsoundemitter&, double, double) override {}

    void Update3D(qzsoundinstance* instance, const qzvector3d&, const qzvector3d&, double speed, double volume) override
    {
        calls.push_back({"update", instance, speed, volume});
    }

    void Play(qzsoundinstance*, bool, double, double) override {}

    void Update() override {}

    void Update2D(qzsoundinstance*, double, double) override {}

    void Stop(qzsoundinstance* instance) override
    {
        instance->m_Playing = false;
        calls.push_back({"stop", instance, 0.0, 0.0});
    }

    void SetMasterVolume(double) override {}

    double GetMasterVolume() override { return 1.0; }

    void Enable() override {}

    void Disable() override {}

    // Refuses each load; the tests hand in ready instances, so nothing here depends on sound
    // files.
    bool LoadSound(qzsoundinstance*&, const qzstring_u8&, const qzstring_path&, const qzstring_path&, bool) override
    {
        return false;
    }

    std::vector<call> calls;
};

// A glider with both airflow noises, the sound system installed for the test's length.
struct glider
{
    glider()
    {
        // The current sound system is a global pointer, here to a member of this struct, so two
        // gliders must not be alive at the same time.
        qzsyssound::SetCurrent(&sound);
        model.model = new qzmodel();
        model.model->SetGliderSounds(&first, &second);
        model.radius = 3.03;
    }

    // The body runs before the members are destroyed, so neither the model nor the global pointer
    // is left aimed at instances that are going away.
    ~glider()
    {
        model.model->SetGliderSounds(nullptr, nullptr);
        qzsyssound::SetCurrent(nullptr);
    }

    sound3d_recorder sound;
    qzsoundinstance first{qzstring_path()};
    qzsoundinstance second{qzstring_path()};
    qzscenemodel model{nullptr, qzstring_u8("glider")};
};
} // namespace qzscenemodel_sounds_testing

TEST(qzscenemodel_sounds, OnsetAndLoudnessFollowAirspeedDistanceAndReach)
{
    using namespace qzscenemodel_sounds_testing;
    EXPECT_EQ(qzscenemodel_AirflowOnset(7.0), 0.0);
    EXPECT_EQ(qzscenemodel_AirflowOnset(3.0), 0.0);
    // At 27 m/s, 20 above the threshold of 7, the expected onset is 1 / 1.75, about 0.571. By 47
    // m/s it has reached 1, and 90 m/s does not take it higher.
    EXPECT_NEAR(qzscenemodel_AirflowOnset(27.0), 1.0 / 1.75, 1e-12);
    EXPECT_NEAR(qzscenemodel_AirflowOnset(47.0), 1.0, 1e-12);
    EXPECT_EQ(qzscenemodel_AirflowOnset(90.0), 1.0);

    struct loudnesscase
    {
        double distance;
        double reach;
        double loudness;
    };

    // The airspeed is 60 m/s throughout, where the onset is full, so the rows show distance and
    // reach alone. At 78.5 m, half of 157 m, half the loudness is left, and from 157 m on there is
    // none. Reach counts 0.33 a metre up to a limit of 1: a reach of 1 m gives 0.33, 10 m is
    // capped and 0 m is silent.
    const loudnesscase cases[] = {
        {0.0, 3.03, 1.0}, {157.0, 3.03, 0.0}, {200.0, 10.0, 0.0}, {0.0, 1.0, 0.33}, {78.5, 10.0, 0.5}, {0.0, 0.0, 0.0},
    };
    for (const loudnesscase& c : cases)
    {
        SCOPED_TRACE(c.distance);
        // A reach of 3.03 m gives 0.33 * 3.03 = 0.9999 instead of 1, hence the wide tolerance.
        EXPECT_NEAR(qzscenemodel_AirflowLoudness(60.0, c.distance, c.reach), c.loudness, 1e-3);
    }
}

TEST(qzscenemodel_sounds, AirflowStartsThenUpdatesAndStopsTheSecondNoiseBelowItsFloor)
{
    using namespace qzscenemodel_sounds_testing;
    glider g;
    // The same point is passed to the update below, so distance takes nothing from the volume.
    g.model.state.position = {100.0, 0.0, 0.0};
    g.model.state.velocity = {20.0, 0.0, 0.0};
    g.model.wind_term = {7.0, 0.0, 0.0}; // airspeed 27 m/s
    // Scales the second noise against the first: 0.5 halves its volume, and the 0.001 set further
    // down is low enough to stop it.
    g.model.state.kind19_value = 0.5;
    qzscenemodel_UpdateAirflowSound(g.model, {100.0, 0.0, 0.0}, false);
    ASSERT_EQ(g.sound.calls.size(), 2u);
    EXPECT_EQ(g.sound.calls[0].what, "play");
    EXPECT_EQ(g.sound.calls[0].instance, &g.first);
    // 1 + 0.0125 * 27 gives a pitch of 1.3375.
    EXPECT_NEAR(g.sound.calls[0].pitch, 1.0 + 0.0125 * 27.0, 1e-12);
    const double size = 0.33 * 3.03; // a reach of 3.03 m is (just about) full size
    // 0.9999 / 1.75 is about 0.571 for the first noise; the second gets half of that, about 0.286.
    EXPECT_NEAR(g.sound.calls[0].volume, size / 1.75, 1e-9);
    EXPECT_EQ(g.sound.calls[1].what, "play");
    EXPECT_NEAR(g.sound.calls[1].volume, 0.5 * size / 1.75, 1e-9);
    EXPECT_EQ(g.first.m_Loop, 1);

    g.sound.calls.clear();
    g.model.state.kind19_value = 0.001;
    // The first noise still plays from the call before, so it is updated and not started again.
    qzscenemodel_UpdateAirflowSound(g.model, {100.0, 0.0, 0.0}, false);
    ASSERT_EQ(g.sound.calls.size(), 2u);
    EXPECT_EQ(g.sound.calls[0].what, "update");
    EXPECT_EQ(g.sound.calls[1].what, "stop");
    EXPECT_EQ(g.sound.calls[1].instance, &g.second);

    g.sound.calls.clear();
    // Passing true silences the model. Both noises are asked to stop, even the second, which had
    // stopped already, so the count is still 2.
    qzscenemodel_UpdateAirflowSound(g.model, {100.0, 0.0, 0.0}, true);
    ASSERT_EQ(g.sound.calls.size(), 2u);
    EXPECT_EQ(g.sound.calls[0].what, "stop");
    EXPECT_EQ(g.sound.calls[1].what, "stop");
    EXPECT_FALSE(g.first.m_Playing);

    // Slow or far away: playing, but at no loudness.
    g.sound.calls.clear();
    g.model.wind_term = {};
    // 7 m/s without a wind term is exactly the threshold, where the onset is 0. The first noise
    // still gets a call, at volume 0, so a slow model is handled differently from a silenced one.
    g.model.state.velocity = {7.0, 0.0, 0.0};
    qzscenemodel_UpdateAirflowSound(g.model, {100.0, 0.0, 0.0}, false);
    ASSERT_FALSE(g.sound.calls.empty());
    EXPECT_EQ(g.sound.calls[0].volume, 0.0);

    // Without its noises a model makes no call.
    g.sound.calls.clear();
    // One missing noise is enough: the first is still set, yet it gets no call either.
    g.model.model->SetGliderSounds(&g.first, nullptr);
    qzscenemodel_UpdateAirflowSound(g.model, {100.0, 0.0, 0.0}, false);
    EXPECT_TRUE(g.sound.calls.empty());
}

namespace qzscenemodel_sounds_testing
{
// A sound object that records what the frame asked of it.
class recordingobject : public qzsound
{
public:
    // The log is held by reference and must outlive the object, so the test declares it ahead of
    // the model that receives the object.
    recordingobject(bool vario, std::vector<std::string>& log)
        : m_Vario(vario)
        , m_Log(log)
    {
    }

    void Update() override { m_Log.push_back(m_Vario ? "vario update" : "engine update"); }

    void Stop() override { m_Log.push_back(m_Vario ? "vario stop" : "engine stop"); }

    bool IsVario() const override { return m_Vario; }

    void SetVarioVolume(double volume) override { vario_volume = volume; }

    // Starts at -1, a volume the test does not pass, so an unchanged value shows that
    // SetVarioVolume was not called.
    double vario_volume = -1.0;

private:
    bool m_Vario;
    std::vector<std::string>& m_Log;
};
} // namespace qzscenemodel_sounds_testing

TEST(qzscenemodel_sounds, VarioPlaysOnlyWhenAllowedWithoutLaunchAidOrCrash)
{
    using namespace qzscenemodel_sounds_testing;

    // Each row after the first changes one condition of the allowed case, so a failure points at
    // that condition. Winch, tow, launcher and crash stop the vario alone, while silent stops the
    // engine as well.
    struct objectcase
    {
        const char* what;
        bool vario_allowed;
        bool silent;
        uint8_t winch;
        uint8_t tow;
        uint8_t launcher;
        int32_t status;
        const char* vario;  // what the vario tone is asked
        const char* engine; // and any other sound object
    };

    // clang-format off
    const objectcase cases[] = {
        {"allowed",          true,  false, 0, 0, 0, 0, "vario update", "engine update"},
        {"not allowed",      false, false, 0, 0, 0, 0, "vario stop",   "engine update"},
        {"on the winch",     true,  false, 1, 0, 0, 0, "vario stop",   "engine update"},
        {"towed",            true,  false, 0, 1, 0, 0, "vario stop",   "engine update"},
        {"in the launcher",  true,  false, 0, 0, 1, 0, "vario stop",   "engine update"},
        {"crashed",          true,  false, 0, 0, 0, 1, "vario stop",   "engine update"},
        {"silent",           true,  true,  0, 0, 0, 0, "vario stop",   "engine stop"},
    };
    // clang-format on
    for (const objectcase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> log;
        qzscenemodel model(nullptr, qzstring_u8("glider"));
        model.model = new qzmodel();
        // Kept as a pointer because the checks after the update read the stamp and the volume from
        // the object itself.
        auto* vario = new recordingobject(true, log);
        // The vario is added first, so its entry is expected ahead of the engine's in the log.
        model.model->GetSounds().PushBack(vario);
        model.model->GetSounds().PushBack(new recordingobject(false, log));
        model.winch_attached = c.winch;
        model.tow_attached = c.tow;
        model.launcher_attached = c.launcher;
        model.state.status = c.status;

        qzscenemodel_UpdateSoundObjects(model, c.vario_allowed, c.silent, 12.5, 0.5);
        EXPECT_EQ(log, (std::vector<std::string>{c.vario, c.engine}));
        // A silenced model's tone keeps its last stamp; otherwise it is stamped whether it plays or not.
        EXPECT_EQ(vario->GetFrameStamp(), c.silent ? 0.0 : 12.5);
        // The tone gets the user's volume before it plays or stops.
        EXPECT_EQ(vario->vario_volume, c.silent ? -1.0 : 0.5);
    }
}

TEST(qzscenemodel_sounds, SoundObjectsNeedALoadedModel)
{
    qzscenemodel model(nullptr, qzstring_u8("shown only"));
    qzscenemodel_UpdateSoundObjects(model, true, false, 1.0, 0.5); // no model: nothing to reach, no crash
    EXPECT_EQ(model.model, nullptr);
}
