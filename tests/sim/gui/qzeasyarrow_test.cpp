/*
 * Checks a newly built arrow: its type name, starting element and direction, and that its skin is
 * the one the static accessor returns.
 */
#include "gui/base/qzguiskin.h"
#include "sim/gui/qzeasyarrow.h"
#include "support/qztest_gui.h"
#include "support/qztest_records.h"

#include <gtest/gtest.h>

TEST(qzeasyarrow, StartsUpWithTheSixSetupElements)
{
    qztest_gui gui;
    qzeasyarrow arrow;
    EXPECT_EQ(arrow.GetTypeName(), "qzeasyarrow");
    EXPECT_EQ(arrow.GetSkinElement(), qzeasyarrow::kUp);
    EXPECT_EQ(arrow.GetDirection(), 0);
    const qzguiskin& skin = arrow.GetSkin();
    EXPECT_EQ(&skin, &qzeasyarrow::Skin());
    EXPECT_EQ(qztest_Narrow(skin.type_name), "qzeasyarrow");
    const char* names[] = {"easyarrowleft", "easyarrowright",  "easyarrowup",
                           "easyarrowdown", "easyarrowmiddle", "easyarrowcircle"};
    // The loop below indexes six entries, so a shorter list must stop the test here. Extra entries
    // may follow, but these six keep their order.
    ASSERT_GE(skin.element_names.GetCount(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(qztest_Narrow(skin.element_names[i]), names[i]);
    }
}
