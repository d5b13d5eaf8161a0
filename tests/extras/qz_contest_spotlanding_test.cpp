#include "extras/qz_contest_landing.h"
#include "extras/qz_contest_spotlanding.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_scenery_landingpad.h"
#include "gui/qzguiframe.h"
#include "qz_contest_landing_testing.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using qz_contest_spotlanding_test = landing_contest_fixture;
} // namespace

TEST_F(qz_contest_spotlanding_test, OpensFromTheMenuReadyForTheFirstTakeOff)
{
    scene.models[1].displayName = qzstring("Trainer");
    qz_contest_landing& window = Spot();
    EXPECT_FALSE(window.GetAssistGroup()->IsShown());
    window.OnMenu();
    ASSERT_TRUE(window.IsShown());
    EXPECT_EQ(qz_extras_base::GetActive(), &window);
    EXPECT_EQ(LandingText(window.GetTitleItem()->GetText()), "Spot Landing Trainer");
    EXPECT_FALSE(window.GetContestRow()->IsShown()); // one pad: nothing to choose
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

    window.Close();
    EXPECT_FALSE(window.IsShown());
    EXPECT_EQ(qz_extras_base::GetActive(), nullptr);
}

TEST_F(qz_contest_spotlanding_test, TheMenuEntryDoesNothingWithoutPadOrAircraftOrWhenShown)
{
    qz_contest_landing& window = Spot();
    first.SetAircraftId(7); // no such model in the scene
    window.OnMenu();
    EXPECT_FALSE(window.IsShown());
    first.SetAircraftId(1);

    window.OnMenu();
    ASSERT_TRUE(window.IsShown());
    const size_t before = transcript.entries.size();
    window.OnMenu();
    EXPECT_EQ(transcript.entries.size(), before); // shown: no second start
    window.Close();

    m_Contests.reset(); // the scenery has no pads at all
    window.OnMenu();
    EXPECT_FALSE(window.IsShown());
    Autorotation().OnMenu();
    EXPECT_FALSE(Autorotation().IsShown());
}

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

TEST_F(qz_contest_spotlanding_test, TextTablesEndWhereTheirWindowsDo)
{
    EXPECT_EQ(LandingText(Spot().GetText(qz_contest_landing::kTextStateFailed + 1)), " out of 5 Attemps remaining!");
    EXPECT_EQ(LandingText(Autorotation().GetText(qz_contest_landing::kTextStateFailed)), "Fail! Not on Autorotation!");
    EXPECT_TRUE(Autorotation().GetText(qz_contest_landing::kTextStateFailed + 1).IsEmpty());
    EXPECT_TRUE(Spot().GetText(-1).IsEmpty());
}
