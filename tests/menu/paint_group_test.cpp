/*
 * Checks that a group keeps the rectangle it is built with, starts neither focusable nor clipping,
 * and leaves the painter's batch and state stack empty after a draw.
 */
#include "menu/paint_group.h"
#include "menu/paint_testing.h"

#include <gtest/gtest.h>

namespace
{
using paint_group_Draw = paint_drawfixture;
} // namespace

TEST_F(paint_group_Draw, HoldsItsRectangleAndDrawsNothing)
{
    paint_group group(0.1f, 0.2f, 0.6f, 0.5f);
    EXPECT_EQ(group.m_X0, 0.1f);
    EXPECT_EQ(group.m_Y0, 0.2f);
    EXPECT_EQ(group.m_Width, 0.6f);
    EXPECT_EQ(group.m_Height, 0.5f);
    EXPECT_EQ(group.m_Focusable, 0);
    EXPECT_EQ(group.m_ClipChildren, 0);
    group.Draw(*painter, true);
    EXPECT_EQ(painter->GetBatchVertexCount(), 0u);
    EXPECT_EQ(painter->GetStateStack().GetCount(), 0);
}
