/*
 * Tests the spot landing and autorotation contest windows, from the menu entry to the hiscore kept
 * in the settings. The fixture tests call OnMenu, OnChildEvent and Close on a window directly and
 * then read its texts, the chosen pad, the model's position and the shared contest state. The last
 * test starts the whole program instead, lets a scripted pilot land on the field's own pad and
 * compares the result with LinearPadScore. Its steps depend on order: the menu entry places the
 * model first, the script is built from that position, and the hiscore is read after shutdown.
 */
#include "extras/qz_contest_landing.h"
#include "extras/qz_contest_spotlanding.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_scenery_landingpad.h"
#include "gui/base/qzguiframe.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "qz_contest_landing_testing.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_scenefollowedmodel.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_clock.h"
#include "support/qztest_extrasprogram.h"
#include "support/qztest_flightscript.h"
#include "support/qztest_scriptedpilot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace
{
using qz_contest_spotlanding_test = landing_contest_fixture;
} // namespace

// After opening, the contest waits: the countdown is filled with the pad's available_time but does
// not run, because the pilot still has to take off. The ready sound and the two messages are
// counted exactly, so a start that ran twice would fail here.
TEST_F(qz_contest_spotlanding_test, OpensFromTheMenuReadyForTheFirstTakeOff)
{
    // The title is built from the contest's name and the model's display name, so the name has to
    // be set before the window opens.
    scene.models[1].displayName = qzstring("Trainer");
    qz_contest_landing& window = Spot();
    EXPECT_FALSE(window.GetAssistGroup()->IsShown());
    window.OnMenu();
    ASSERT_TRUE(window.IsShown());
    EXPECT_EQ(qz_extras_base::GetActive(), &window);
    EXPECT_EQ(LandingText(window.GetTitleItem()->GetText()), "Spot Landing Trainer");
    EXPECT_TRUE(window.GetContestRow()->IsShown()); // two pads to choose from
    EXPECT_EQ(window.GetContestList()->GetList()->GetGroup()->GetMembers().GetCount(), 2u);
    EXPECT_EQ(window.GetContestList()->GetList()->GetGroup()->GetAnchorIndex(), 0);
    EXPECT_EQ(HeaderLine(window, 2), "HiScore:  0.0");
    EXPECT_EQ(PilotLine(window, 0, 1), "Total Score: 0.0");
    EXPECT_EQ(PilotLine(window, 0, 2), "Last Score: 0.0");
    EXPECT_EQ(PilotLine(window, 0, 3), "Get airborne!");
    EXPECT_EQ(Shown("Spot Landing Contest Started.").size(), 1u);
    EXPECT_EQ(Shown("Get airborne!").size(), 1u);
    EXPECT_EQ(Played("contest_ready.wav"), 1);
    EXPECT_DOUBLE_EQ(qz_extras_base::GetShared().contest_countdown, SpotPad().available_time);
    EXPECT_EQ(qz_extras_base::GetShared().countdown_running, 0);
    EXPECT_DOUBLE_EQ(scene.models[1].position.x, SpotPad().landing_pivot.x);
    EXPECT_DOUBLE_EQ(scene.models[1].position.y, SpotPad().landing_pivot.y);
    EXPECT_EQ(window.GetHelpTopic(), qzstring("spot_landing"));

    // Closing must also give up the active slot, so that the autorotation window below opens from
    // an idle state.
    window.Close();
    EXPECT_FALSE(window.IsShown());
    EXPECT_EQ(qz_extras_base::GetActive(), nullptr);
    Autorotation().OnMenu();
    ASSERT_TRUE(Autorotation().IsShown());
    EXPECT_FALSE(Autorotation().GetContestRow()->IsShown()); // one pad: nothing to choose
}

// Choosing another pad must carry through to the window, the scenery's current pad, the help topic
// and the model, which is moved again.
TEST_F(qz_contest_spotlanding_test, ThePadListStartsOnTheChosenPad)
{
    qz_contest_landing& window = Spot();
    window.OnMenu();
    ASSERT_EQ(window.GetPad(), &SpotPad());
    qzguiselectablegroup* group = window.GetContestList()->GetList()->GetGroup();
    // The window is told about the choice by passing it the list as sender, so the selection has
    // to change before that event.
    group->Select(group->GetMembers()[1]);
    window.OnChildEvent(window.GetContestList());
    qz_scenery_landingpad& grass = *m_Contests->spot_landings[1];
    EXPECT_EQ(window.GetPad(), &grass);
    EXPECT_EQ(m_Contests->current_spot_landing, &grass);
    EXPECT_EQ(window.GetHelpTopic(), qzstring("spot_landing_onesided"));
    EXPECT_DOUBLE_EQ(scene.models[1].position.y, 60.0);
}

TEST_F(qz_contest_spotlanding_test, TheMenuEntryDoesNothingWithoutPadOrAircraftOrWhenShown)
{
    qz_contest_landing& window = Spot();
    first.SetAircraftId(7); // no such model in the scene
    window.OnMenu();
    EXPECT_FALSE(window.IsShown());
    // With a valid aircraft back in place the same window opens, which shows that the refusal
    // above left nothing behind.
    first.SetAircraftId(1);

    window.OnMenu();
    ASSERT_TRUE(window.IsShown());
    // A start writes messages, so an unchanged number of transcript entries shows that the second
    // OnMenu did not restart the contest.
    const size_t before = transcript.entries.size();
    window.OnMenu();
    EXPECT_EQ(transcript.entries.size(), before); // shown: no second start
    window.Close();

    // The window has already been open with a pad. Once the pads are gone, OnMenu must notice that
    // and not go on with the earlier one.
    m_Contests.reset(); // the scenery has no pads at all
    window.OnMenu();
    EXPECT_FALSE(window.IsShown());
    Autorotation().OnMenu();
    EXPECT_FALSE(Autorotation().IsShown());
}

// The kind is changed on the pad while the window stays open, so the topic has to follow the pad's
// present kind and not one remembered at opening. Kind 7 is no known mode and gives an empty
// topic.
TEST_F(qz_contest_spotlanding_test, TheHelpTopicFollowsTheLandingMode)
{
    const std::pair<int32_t, const char*> cases[] = {{qz_scenery_landingpad::kLinear, "spot_landing"},
                                                     {qz_scenery_landingpad::kOneSided, "spot_landing_onesided"},
                                                     {qz_scenery_landingpad::kCircular, "spot_landing_circular"},
                                                     {qz_scenery_landingpad::kAutorotation, "spot_landing_autorot"},
                                                     {7, ""}};
    Spot().OnMenu();
    for (const auto& [kind, topic] : cases)
    {
        SCOPED_TRACE(kind);
        SpotPad().kind = kind;
        EXPECT_EQ(LandingText(Spot().GetHelpTopic()), topic);
    }
}

// The spot landing table has one entry more than the autorotation table. The same index therefore
// gives a text in one window and an empty string in the other, as does a negative index.
TEST_F(qz_contest_spotlanding_test, TextTablesEndWhereTheirWindowsDo)
{
    EXPECT_EQ(LandingText(Spot().GetText(qz_contest_landing::kTextStateFailed + 1)), " out of 5 Attemps remaining!");
    EXPECT_EQ(LandingText(Autorotation().GetText(qz_contest_landing::kTextStateFailed)), "Fail! Not on Autorotation!");
    EXPECT_TRUE(Autorotation().GetText(qz_contest_landing::kTextStateFailed + 1).IsEmpty());
    EXPECT_TRUE(Spot().GetText(-1).IsEmpty());
}

// The whole program on default-field: the trainer, flown by script onto the field's spot-landing pad five times
// 2 m past the pivot, 1.2 m beside the centre line and 10 degrees off the pad's direction, scores what the pad's
// record gives, and the round's total becomes the pad's hiscore in the settings' table.
TEST(qz_contest_spotlanding, TheTrainerOnDefaultFieldScoresByThePadRecord)
{
    qztest_extrasprogram stack;
    stack.Startup();
    qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    ASSERT_NE(contests, nullptr);
    ASSERT_EQ(contests->spot_landings.GetCount(), 1u);
    qz_scenery_landingpad& pad = *contests->spot_landings[0];
    auto* window =
        dynamic_cast<qz_contest_landing*>(qz_extras_base::GetWindow(qz_extras_base::window_kind::spot_landing));
    ASSERT_NE(window, nullptr);
    const qzsimplayer* player = qzsim::GetPlayer(0);
    ASSERT_NE(player, nullptr);
    auto* followed = dynamic_cast<qzsim_scenefollowedmodel*>(qzsim::FindSceneModel(player->GetAircraftId()));
    ASSERT_NE(followed, nullptr);
    ASSERT_NE(followed->GetSceneModel(), nullptr);

    window->OnMenu();
    ASSERT_TRUE(window->IsShown());
    EXPECT_FALSE(pad.pad_objects.IsEmpty());
    const qzvector3d placed = followed->GetPosition();
    EXPECT_NEAR(placed.x, pad.landing_pivot.x, 1e-6);
    EXPECT_NEAR(placed.y, pad.landing_pivot.y, 1e-6);

    const double along = 2.0;
    const double beside = 1.2;
    const double degreesOff = 10.0;
    const qzvector3d& d = pad.landing_direction;
    const qzvector3d& side = pad.side_axis;
    // The offsets are laid along the pad's own axes, so the test holds for a pad turned any way.
    // With landing_direction (0, 1) and side_axis (1, 0) the touchdown would lie 1.2 m in x and 2
    // m in y from the pivot. The height is that of the placed model.
    const qzvector3d touchdown{pad.landing_pivot.x + along * d.x + beside * side.x,
                               pad.landing_pivot.y + along * d.y + beside * side.y, placed.z};
    // The turning point lies 30 m before the pivot and 25 m up, so the approach runs along the
    // landing direction.
    const qzvector3d away{pad.landing_pivot.x - 30.0 * d.x, pad.landing_pivot.y - 30.0 * d.y, placed.z + 25.0};
    // The x component comes first in atan2 because headings count from +y towards +x: (0, 1) gives
    // 0 degrees and (1, 0) gives 90.
    const double heading = std::atan2(d.x, d.y) * 180.0 / std::numbers::pi;
    qztest_flightscript script(placed, heading, qztest_flightscript::kGroundContact);
    script.Hover(0.5);
    for (int i = 0; i < 5; ++i)
    {
        // Ground contact is taken away before the model leaves, so that the contest sees a new
        // take-off for each of the five attempts.
        script.Set(qztest_flightscript::kGroundContact, false).MoveTo(away, 20.0);
        script.Landing(touchdown, heading + degreesOff, 10.0).Hover(1.0);
    }
    qztest_clock clock;
    qztest_scriptedpilot pilot(script, *followed->GetSceneModel(), clock, {0.7, 25.0, 0x1});
    // The pilot moves the model before the windows update, so they judge the pose of the same
    // frame. The extra second gives the contest time to finish the last landing.
    while (clock.GetTime() < script.GetEndTime() + 1.0)
    {
        clock.Advance();
        pilot.Step();
        qz_extras_base::UpdateAll(clock.GetFrameTime());
    }

    const double expected = LinearPadScore(pad, along, beside, degreesOff);
    // Guards the comparisons below: with an expected score of zero they would also pass if nothing
    // had been scored.
    EXPECT_GT(expected, 10.0);
    EXPECT_EQ(pad.attempts_used[0], 5);
    EXPECT_NEAR(pad.last[0], expected, 1e-6);
    EXPECT_NEAR(pad.total[0], 5.0 * expected, 1e-6);
    EXPECT_EQ(qz_extras_base::GetShared().countdown_running, 0);
    stack.Shutdown();
    EXPECT_NEAR(qzsim::GetSettings().hiscores[0], 5.0 * expected, 1e-6);
}
