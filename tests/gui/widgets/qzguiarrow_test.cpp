/*
 * Checks that an arrow uses its direction, 0 to 3, directly as the number of its skin element,
 * whether it comes from the constructor or from SetDirection, while sizing and the width of 8 are
 * the same for the four directions.
 */
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguiarrow.h"

namespace
{
using qzguiarrow_widget = qzgui_testwidgets;
} // namespace

TEST_F(qzguiarrow_widget, TheDirectionIsTheSkinVariant)
{
    for (int direction = 0; direction < 4; ++direction)
    {
        SCOPED_TRACE(direction);
        qzguiarrow arrow(direction);
        EXPECT_EQ(&arrow.GetSkin(), &qzguiskin_Arrow());
        EXPECT_EQ(arrow.GetDirection(), direction);
        EXPECT_EQ(arrow.GetSkinElement(), direction);
        EXPECT_EQ(arrow.GetSizing(0), 0);
        EXPECT_EQ(arrow.GetSizing(1), 0);
        EXPECT_EQ(arrow.GetWidth(), 8);
        EXPECT_EQ(arrow.GetAlphaThreshold(), 0);
    }
    qzguiarrow arrow;
    EXPECT_EQ(arrow.GetDirection(), 0);
    arrow.SetDirection(2);
    EXPECT_EQ(arrow.GetSkinElement(), 2);
}
