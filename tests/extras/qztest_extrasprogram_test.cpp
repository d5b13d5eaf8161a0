#include "extras/qz_extras_base.h"
#include "extras/qz_scenery_contest.h"
#include "extras/qz_scenery_extras.h"
#include "gui/base/qzguiitem.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_extrasprogram.h"
#include "world/qzsim_scenery.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
bool EntryEnabled(qz_extras_base::menu_entry which)
{
    const qzguipulldownselector* item = qz_extras_base::GetMenuEntry(which);
    return item != nullptr && item->GetState() != qzguiitem::kDisabled;
}
} // namespace

// default-field through the whole start-up: its contest records are registered, the Extras menu offers what the
// trainer and the field allow, and a best result set in one run is there again in the next, through the
// scenery's conditions file.
TEST(qztest_extrasprogram, DefaultFieldKeepsItsContestBestsBetweenRuns)
{
    qztest_extrasprogram stack;
    stack.Startup();
    ASSERT_NE(qzsim::GetScenery(), nullptr);
    qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    ASSERT_NE(contests, nullptr);
    for (int32_t list = 0; list < qz_scenery_extras::kListCount; ++list)
    {
        EXPECT_EQ(contests->GetCount(list), 1u) << list;
    }
    ASSERT_NE(qzsim::GetPlayer(0), nullptr);
    ASSERT_NE(qzsim::GetPlayer(0)->GetAircraft(), nullptr);
    qz_extras_base::UpdateAvailability();
    ASSERT_NE(qz_extras_base::GetMenuEntry(qz_extras_base::menu_entry::pylon_race), nullptr);
    ASSERT_NE(qzsim::FindSceneModel(qzsim::GetPlayer(0)->GetAircraftId()), nullptr);
    EXPECT_TRUE(EntryEnabled(qz_extras_base::menu_entry::pylon_race));
    EXPECT_TRUE(EntryEnabled(qz_extras_base::menu_entry::spot_landing)); // the trainer is an airplane
    EXPECT_FALSE(EntryEnabled(qz_extras_base::menu_entry::hover_trainer));

    const double best = 17.25;
    contests->GetContest(qz_scenery_extras::kLimboCourses, 0)->SetBest(&best);
    stack.Shutdown();
    EXPECT_EQ(qz_extras_base::GetMenuEntry(qz_extras_base::menu_entry::pylon_race), nullptr);
    ASSERT_TRUE(std::filesystem::exists(stack.ConditionsFile()));

    qzsim::GetSettings().hiscores[qz_scenery_extras::kLimboCourses * qz_scenery_extras::kSlotsPerList] = 0.0;
    stack.Startup();
    contests = qz_scenery_extras::GetCurrent();
    ASSERT_NE(contests, nullptr);
    EXPECT_DOUBLE_EQ(contests->GetContest(qz_scenery_extras::kLimboCourses, 0)->GetBest(), best);
}
