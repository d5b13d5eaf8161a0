/*
 * Checks how a course list becomes and stops being the current one, and how the three bests of
 * each course pass to and from one flat hiscore table.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "extras/qz_scenery_heliprecision.h"
#include "extras/qz_scenery_heliprecision_list.h"
#include "extras/qz_scenery_heliprecision_testing.h"

#include <gtest/gtest.h>

TEST(qz_scenery_heliprecision_list, ReadsItsOwnDefinitionOnceAndDropsCoursesWithoutTwoPoints)
{
    heli_scenery scenery(2);
    ASSERT_EQ(scenery.list->GetCount(), 2u);
    EXPECT_EQ(scenery.list->GetCourse(1)->name, qzstring("Course 2"));
    EXPECT_EQ(qz_scenery_heliprecision_list::GetCurrent(), scenery.list.get());
    scenery.list->OnSceneryDefinition(&scenery.file.GetTree()); // a second broadcast reads nothing more
    EXPECT_EQ(scenery.list->GetCount(), 2u);
    scenery.list.reset();
    EXPECT_EQ(qz_scenery_heliprecision_list::GetCurrent(), nullptr);
}

TEST(qz_scenery_heliprecision_list, BestsTravelThroughTheHiscoreTableAsFarAsItReaches)
{
    heli_scenery scenery(22);
    ASSERT_EQ(scenery.list->GetCount(), 22u);
    qzlist<double> hiscores;
    for (int i = 0; i < 64; ++i)
    {
        hiscores.PushBack(100.0 + i);
    }
    // Level l of course c uses entry 3 * c + l: course 1, level 2 reads entry 5, which is 105, and
    // course 21, level 0 reads entry 63. Course 21, level 1 would need entry 64 and stays 0.
    scenery.list->RestoreBests(hiscores);
    const qz_scenery_heliprecision& last = *scenery.list->GetCourse(21);
    EXPECT_DOUBLE_EQ(last.bests[0], 163.0); // entry 63, the table's last
    EXPECT_DOUBLE_EQ(last.bests[1], 0.0);
    EXPECT_DOUBLE_EQ(scenery.list->GetCourse(1)->bests[2], 105.0);

    scenery.list->GetCourse(21)->bests[0] = 500.0;
    scenery.list->GetCourse(21)->bests[1] = 600.0;
    // Saving does not grow the table: the 600 has no entry and is dropped.
    scenery.list->SaveBests(hiscores);
    EXPECT_EQ(hiscores.GetCount(), 64u);
    EXPECT_DOUBLE_EQ(hiscores[63], 500.0);
}
