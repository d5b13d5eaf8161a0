/*
 * Checks two sounds that depend on the view: a loop that plays unpositioned inside and positioned
 * outside, and a single sound that plays once when a watched value crosses a threshold. In the rig
 * both read the same held message value, the loop as its loudness and the single sound as its
 * trigger. Tests send a value, choose the view and call Update, which is where a sound notices
 * either change. The view is a static setting shared by all sounds, so it must be chosen before
 * Update and put back after each test.
 */
#include "physics/sound/soundloop.h"
#include "physics/sound/soundsingle.h"
#include "support/qztest_soundvoices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace soundloop_testing
{
using namespace qztest_soundvoices;

// A held message drives the loop's loudness (and its pitch, when bound) and the single sound's watched value.
struct rig
{
    // The blocks load in the order level, hum, click, and the test for missing files picks the two
    // sounds by that index. The present files are set before the model loads, which needs
    // sound_files to be declared ahead of loaded.
    explicit rig(const std::string& loopExtra, const std::string& singleExtra = "")
        : loaded((sound_files.present = {"hum.wav", "click.wav"},
                  "<[soundinput][][soundinput]\n<[string8][Name][level]>\n<[string8][InputID][Source.Level]>\n>\n"
                  "<[soundloop][][soundloop]\n<[string8][Name][hum]>\n<[string8][PositionID][Body.R]>\n"
                  "<[string8][VelocityID][Body.V]>\n<[input][InputVolume][level.Output]>\n"
                  "<[string8u][SoundFile][hum.wav]>\n" +
                      loopExtra +
                      ">\n<[soundsingle][][soundsingle]\n<[string8][Name][click]>\n"
                      "<[string8][PositionID][Body.R]>\n<[input][InputVolume][level.Output]>\n"
                      "<[string8u][SoundFile][click.wav]>\n<[float64][Threshold][0.5]>\n" +
                      singleExtra + ">\n"))
    {
        // The view outlives any one model, so each rig starts from the external view whatever ran
        // before it.
        qzsound::SetInternalView(false);
    }

    // Restores the external view even when a failed ASSERT leaves the test early.
    ~rig() { qzsound::SetInternalView(false); }

    soundloop& Loop() { return *loaded.Find<soundloop>("hum"); }

    soundsingle& Single() { return *loaded.Find<soundsingle>("click"); }

    files sound_files;
    recorder voices;
    model loaded;
};
} // namespace soundloop_testing

TEST(soundloop, FollowsTheViewInsideUnpositionedAndOutsidePositioned)
{
    using namespace soundloop_testing;
    using kinds = std::vector<std::string>;
    rig r("<[input][InputPitch][1.5]>\n");
    r.loaded.Send("Source.Level", {0.4});
    r.loaded.Send("Body.V", {1.0, 2.0, 3.0});
    qzsound::SetInternalView(true);
    r.Loop().Update();
    ASSERT_EQ(r.voices.calls.size(), 1u);
    EXPECT_EQ(r.voices.calls[0].what, "play");
    EXPECT_EQ(r.voices.calls[0].speed, 1.5);
    EXPECT_EQ(r.voices.calls[0].volume, 0.4);
    r.voices.calls.clear();
    // The view has not changed, so the voice already playing is adjusted rather than started
    // again.
    r.Loop().Update();
    EXPECT_EQ(r.voices.Take(), (kinds{"update2d"}));
    // Into an external view: the unpositioned voice gives way to a positioned one, taking the velocity as sent.
    qzsound::SetInternalView(false);
    r.Loop().Update();
    ASSERT_EQ(r.voices.calls.size(), 2u);
    EXPECT_EQ(r.voices.calls[1].velocity.z, 3.0);
    EXPECT_EQ(r.voices.Take(), (kinds{"stop", "play3d"}));
    r.Loop().Update();
    EXPECT_EQ(r.voices.Take(), (kinds{"update3d"}));
    // A loop whose voice has ended from outside is started again by the next Update, in the form
    // that suits the current view.
    r.voices.End(r.sound_files.Token("hum.wav"));
    r.Loop().Update();
    EXPECT_EQ(r.voices.Take(), (kinds{"play3d"}));
    r.Loop().Stop();
    EXPECT_EQ(r.voices.Take(), (kinds{"stop"}));
}

TEST(soundloop, DisabledViewStopsTheVoiceAndAnUnboundPitchIsZero)
{
    using namespace soundloop_testing;
    using kinds = std::vector<std::string>;
    rig r("<[bool][Internal][0]>\n");
    r.Loop().Update(); // external
    ASSERT_EQ(r.voices.calls.size(), 1u);
    // No pitch input is bound here, and it reads 0 rather than a neutral 1.
    EXPECT_EQ(r.voices.calls[0].speed, 0.0);
    EXPECT_EQ(r.voices.Take(), (kinds{"play3d"}));
    qzsound::SetInternalView(true);
    r.Loop().Update();
    // The second Update in the disabled view must stay quiet: the voice is already gone, so only
    // one stop is recorded.
    r.Loop().Update();
    EXPECT_EQ(r.voices.Take(), (kinds{"stop"}));
    qzsound::SetInternalView(false);
    r.Loop().Update();
    EXPECT_EQ(r.voices.Take(), (kinds{"play3d"}));
}

TEST(soundsingle, PlaysOnCrossingsInItsDirectionAndRearmsOnTheOpposite)
{
    using namespace soundloop_testing;

    struct
    {
        const char* direction;
        double values[4];
        // The threshold is 0.5. With direction 1, going 0 to 0.6 plays, falling to 0.4 rearms and
        // rising to 0.7 plays again, which makes 2; staying above the threshold plays only once.
        // Direction 0 mirrors this for falling values: 0.4 and 0.3 play, and 0.6 rearms. Direction
        // -1 gets one play out of the values that give two with direction 1.
        int plays;
    } const cases[] = {
        {"1", {0.0, 0.6, 0.4, 0.7}, 2},
        {"1", {0.0, 0.6, 0.7, 0.8}, 1},
        {"0", {1.0, 0.4, 0.6, 0.3}, 2},
        {"-1", {0.0, 0.6, 0.4, 0.7}, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.direction);
        rig r("", std::string("<[int32][Direction][") + c.direction + "]>\n");
        int plays = 0;
        for (double y : c.values)
        {
            r.loaded.Send("Source.Level", {y});
            r.Single().Update();
            for (const call& played : r.voices.calls)
            {
                EXPECT_EQ(played.what, "play3d");
                EXPECT_FALSE(played.loop);
                EXPECT_EQ(played.speed, 1.0);
                EXPECT_EQ(played.volume, 1.0);
                ++plays;
            }
            // Cleared after each value so that a play is counted only once.
            r.voices.calls.clear();
        }
        EXPECT_EQ(plays, c.plays);
    }
}

TEST(soundsingle, CrossingsInADisabledViewGoUnseen)
{
    using namespace soundloop_testing;
    rig r("", "<[int32][Direction][1]>\n<[bool][Internal][0]>\n");
    qzsound::SetInternalView(true);
    r.loaded.Send("Source.Level", {0.6});
    r.Single().Update();
    EXPECT_TRUE(r.voices.calls.empty());
    // 0.6 is above the threshold, but the internal view is switched off for this sound, so it
    // neither plays nor counts as fired.
    EXPECT_FALSE(r.Single().IsFired());
    qzsound::SetInternalView(false);
    r.loaded.Send("Source.Level", {0.7});
    r.Single().Update(); // the previous value followed: no crossing from 0.6 to 0.7
    EXPECT_TRUE(r.voices.calls.empty());
    r.Single().Stop();
    EXPECT_TRUE(r.voices.calls.empty()) << "a started sound plays to its end";
}

// Files that are missing (or refused) leave the sounds silent for good, whatever the view and the value do.
TEST(soundloop, MissingFilesLeaveBothSoundsSilent)
{
    using namespace soundloop_testing;
    rig r("<[input][InputPitch][1]>\n", "<[int32][Direction][1]>\n");
    r.sound_files.present.clear();
    // Loads again with no files present, so that samples which did load at first are replaced by
    // nothing. Index 1 is the loop and index 2 the single sound; index 0 is the held input.
    r.loaded.value.GetSounds()[1]->LoadSamples(Text("m/"), Text("s/"));
    r.loaded.value.GetSounds()[2]->LoadSamples(Text("m/"), Text("s/"));
    r.voices.calls.clear(); // the loaded instances were handed back
    for (bool internal : {true, false, true})
    {
        qzsound::SetInternalView(internal);
        // These values rise through 0.5 twice in each view, which would set off the single sound
        // if it had its sample.
        for (double y : {0.0, 0.6, 0.4, 0.7})
        {
            r.loaded.Send("Source.Level", {y});
            r.Loop().Update();
            r.Single().Update();
        }
        r.Loop().Stop();
    }
    EXPECT_TRUE(r.voices.calls.empty());
    // A crossing without a sample does not mark the sound as fired either.
    EXPECT_FALSE(r.Single().IsFired());
}
