/*
 * Sends a pivot point its selection events and checks that the selected flag and the skin variant
 * change together. A second test applies the skin and checks the pointer shape, hit threshold and
 * block structure it leaves.
 */
#include "gui/widgets/qzguipivotpoint.h"

#include <gtest/gtest.h>

#include <vector>

TEST(qzguipivotpoint, SelectionEventsSetAndClearTheFlagAndTheVariant)
{
    struct Case
    {
        const char* what;
        std::vector<int> events;
        bool selected;
        int variant;
    };

    // A repeated event changes nothing: {50, 50} still ends at variant 1, so the variant follows
    // the state rather than counting events.
    const Case cases[] = {
        {"none", {}, false, 0},
        {"selected", {50}, true, 1},
        {"selected twice", {50, 50}, true, 1},
        {"selected then deselected", {50, 51}, false, 0},
        {"deselected while unselected", {51}, false, 0},
        {"deselected, then selected", {51, 50}, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qzguipivotpoint point;
        for (int event : c.events)
        {
            point.SendEvent(event, nullptr);
        }
        EXPECT_EQ(point.IsSelected(), c.selected);
        EXPECT_EQ(point.GetSkinElement(), c.variant);
    }
}

TEST(qzguipivotpoint, TakesThePivotPointSkinWithTheFingerPointer)
{
    qzguipivotpoint point;
    point.ApplySkin();
    EXPECT_EQ(point.GetPointerShape(), 7);
    EXPECT_EQ(point.GetAlphaThreshold(), 0);
    EXPECT_NE(point.GetBlockStructure(), nullptr);
}
