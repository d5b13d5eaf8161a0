#include "menu/paint_backbutton.h"
#include "menu/paint_pointer.h"
#include "menu/paint_testing.h"
#include "menu/qzpaint_vertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using paint_backbutton_Draw = paint_drawfixture;
} // namespace

TEST(paint_backbutton, TapSlotIsTheBackAction)
{
    int backs = 0;
    const paint_pointer* seen = nullptr;
    paint_backbutton button(0.0f, 0.5f, 0.09f, 0.09f,
                            [&](const void* record, const void*)
                            {
                                ++backs;
                                seen = static_cast<const paint_pointer*>(record);
                                return true;
                            });
    paint_pointer pointer;
    EXPECT_TRUE(button.Raise(paint_event::Tap, &pointer));
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(seen, &pointer);
    EXPECT_EQ(button.m_Focusable, 0);
    EXPECT_EQ(button.m_Column, 0);
    EXPECT_EQ(button.m_Row, 1);
}

TEST_F(paint_backbutton_Draw, ArrowIsCellZeroOneOfTheGridAcrossMostOfTheRectangle)
{
    // The menu's square arrow, and rectangles that are not square.
    const float rectangles[][4] = {{0.3f, 0.2f, 0.09f, 0.09f}, {0.1f, 0.1f, 0.2f, 0.1f}, {0.5f, 0.05f, 0.1f, 0.3f}};
    for (const auto& r : rectangles)
    {
        SCOPED_TRACE(testing::Message() << r[2] << " x " << r[3]);
        paint_backbutton button(r[0], r[1], r[2], r[3], paint_handler());
        button.m_Tint[3] = 0.5f;
        button.Draw(*painter, true);
        EXPECT_EQ(painter->GetStateStack().GetCount(), 0);
        const std::vector<qzpaint_vertex> v = Take();
        ASSERT_EQ(v.size(), 20u);
        for (const qzpaint_vertex& vertex : v)
        {
            EXPECT_GE(vertex.texture_u, 0.0f);
            EXPECT_LE(vertex.texture_u, 0.25f);
            EXPECT_GE(vertex.texture_v, 0.25f);
            EXPECT_LE(vertex.texture_v, 0.5f);
            EXPECT_EQ(vertex.color[3], 127);
        }
        // The inside (the last quad) is 95 % of the rectangle about its centre, over 95 % of the cell about the
        // cell's centre, not mirrored left to right: the arrow keeps pointing left.
        const float cx = r[0] + r[2] / 2;
        const float cy = r[1] + r[3] / 2;
        const float p = Pixel();
        const qzpaint_vertex& low = v[16];  // lower left
        const qzpaint_vertex& high = v[18]; // upper right
        EXPECT_NEAR(low.x, cx - 0.475f * r[2] + p, 1e-6f);
        EXPECT_NEAR(high.y, cy + 0.475f * r[3] - p, 1e-6f);
        EXPECT_NEAR((low.texture_u + high.texture_u) / 2, 0.125f, 1e-6f);
        EXPECT_NEAR((low.texture_v + high.texture_v) / 2, 0.375f, 1e-6f);
        EXPECT_GT(high.texture_u, low.texture_u);
        EXPECT_NEAR(high.texture_u - low.texture_u, 0.25f * (0.95f - 2 * p / r[2]), 1e-6f);
        EXPECT_NEAR(std::abs(high.texture_v - low.texture_v), 0.25f * (0.95f - 2 * p / r[3]), 1e-6f);
    }
    // The style has no texture of its own: every batch is the painter's "texture/paint_color".
    for (const batch& drawn : Batches())
    {
        EXPECT_EQ(drawn.texture, painter->GetDefaultTexture().Get());
    }
    EXPECT_NE(painter->GetDefaultTexture().Get(), nullptr);
}
