/*
 * Drives a one-shot sound against a recorder of voice calls: the rig loads a small model text,
 * messages set position, volume and trigger, and Update turns a pending trigger into a voice call.
 * The first test follows one sound from silence through start, dropped trigger, end and restart,
 * so its steps depend on the state the earlier ones left. The second takes the file away and
 * expects no voice call.
 */
#include "physics/sound/soundonce.h"
#include "support/qztest_soundvoices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace soundonce_testing
{
using namespace qztest_soundvoices;

struct rig
{
    // The comma expression marks clunk.wav as present before the model text is passed on to load,
    // and sound_files can be set here only because it is declared ahead of loaded.
    rig()
        : loaded((sound_files.present = {"clunk.wav"},
                  "<[soundonce][][soundonce]\n<[string8][Name][clunk]>\n<[string8][PositionID][Body.R]>\n"
                  "<[string8][VelocityID][Body.V]>\n<[string8][TriggerID][Gear.Down]>\n"
                  "<[string8][VolumeID][Gear.Loud]>\n<[string8u][SoundFile][clunk.wav]>\n"
                  "<[float64][Volume][0.5]>\n<[float64][SoundVolumeFactor][0.8]>\n>\n"))
    {
    }

    soundonce& Sound() { return *loaded.Find<soundonce>("clunk"); }

    files sound_files;
    recorder voices;
    model loaded;
};
} // namespace soundonce_testing

TEST(soundonce, PlaysOnceATriggerAndDropsTriggersWhileItPlays)
{
    using namespace soundonce_testing;
    rig r;
    using kinds = std::vector<std::string>;
    r.Sound().Update();
    EXPECT_TRUE(r.voices.calls.empty()) << "no trigger yet";
    r.loaded.Send("Body.R", {4.0, 5.0, 6.0});
    r.loaded.Send("Body.V", {30.0, 0.0, 0.0});
    r.loaded.Send("Gear.Loud", {0.5});
    r.loaded.Send("Gear.Down", {});
    r.Sound().Update();
    ASSERT_EQ(r.voices.calls.size(), 1u);
    const call& c = r.voices.calls[0];
    EXPECT_EQ(c.what, "play3d");
    EXPECT_FALSE(c.loop);
    EXPECT_EQ(c.position.x, 4.0);
    EXPECT_EQ(c.velocity.x, 0.0) << "no velocity is taken";
    EXPECT_EQ(c.speed, 1.0);
    // Volume 0.5 times SoundVolumeFactor 0.8 times the 0.5 sent to Gear.Loud gives 0.2.
    EXPECT_DOUBLE_EQ(c.volume, 0.5 * 0.8 * 0.5);
    r.voices.calls.clear();

    r.loaded.Send("Gear.Down", {1.0});
    r.Sound().Update(); // still playing: dropped, and not kept for later
    r.voices.End(r.sound_files.Token("clunk.wav"));
    r.Sound().Update();
    EXPECT_TRUE(r.voices.calls.empty());
    r.Sound().Stop(); // a started sound plays to its end
    EXPECT_TRUE(r.voices.calls.empty());

    r.loaded.Send("Gear.Down", {1.0});
    r.Sound().Update();
    EXPECT_EQ(r.voices.Take(), (kinds{"play3d"}));
    const uint32_t velocity = uint32_t(r.loaded.value.GetMessageID(Text("Body.V")));
    // The velocity ID is configured, yet the sound refuses its message.
    EXPECT_FALSE(r.Sound().HandleMessage(velocity, nullptr, 0));
}

TEST(soundonce, MissingFileLeavesItSilent)
{
    using namespace soundonce_testing;
    rig r;
    r.sound_files.present.clear();
    r.Sound().LoadSamples(Text("m/"), Text("s/"));
    r.voices.calls.clear(); // the loaded instances were handed back
    r.loaded.Send("Gear.Down", {1.0});
    r.Sound().Update();
    EXPECT_TRUE(r.voices.calls.empty());
}
