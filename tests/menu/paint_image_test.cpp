/*
 * Checks how an image maps a window of its texture onto its rectangle. Construction sets the color
 * and the window's span, with the start at zero and the rectangle covering the whole screen. The
 * tests then change the public fields, draw, and compare the resulting vertices, so Draw has to
 * work from the current field values.
 */
#include "core/strings/qzstring_path.h"
#include "menu/paint_image.h"
#include "menu/paint_testing.h"
#include "menu/qzpaint_vertex.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
using paint_image_Draw = paint_drawfixture;
} // namespace

TEST_F(paint_image_Draw, ConstructorCoversTheScreenFromTheTextureStart)
{
    const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    paint_image image("texture/paint_wide", color, 0.5f, 0.75f);
    EXPECT_EQ(image.m_X0, 0.0f);
    EXPECT_EQ(image.m_Y0, 0.0f);
    EXPECT_EQ(image.m_Width, 1.0f);
    EXPECT_EQ(image.m_Height, 1.0f);
    EXPECT_EQ(image.m_StartU, 0.0f);
    EXPECT_EQ(image.m_StartV, 0.0f);
    EXPECT_EQ(image.m_SpanU, 0.5f);
    EXPECT_EQ(image.m_SpanV, 0.75f);
    EXPECT_EQ(image.m_Color[1], 0.5f);
    // Stops the test on an empty handle, because the width check below dereferences it.
    ASSERT_FALSE(image.m_ImageStyle.texture.IsEmpty());
    EXPECT_EQ(image.m_ImageStyle.texture->width, 64);
}

TEST_F(paint_image_Draw, WindowStartsAtTheLowerLeftCornerAndGrowsByTheSpan)
{
    const float color[4] = {0.5f, 1.0f, 1.0f, 1.0f};
    paint_image image("texture/paint_wide", color, 0.5f, 0.25f);
    image.m_X0 = 0.1f;
    image.m_Y0 = 0.2f;
    image.m_Width = 0.4f;
    image.m_Height = 0.3f;
    image.m_StartU = 0.25f;
    image.m_StartV = 0.5f;
    image.m_Tint[2] = 0.5f;
    image.Draw(*painter, true);
    const std::vector<qzpaint_vertex> vertices = Take();
    ASSERT_EQ(vertices.size(), 20u);
    for (const qzpaint_vertex& v : vertices)
    {
        // Position within the rectangle is scaled by the span and added to the start: x = 0.3 is
        // halfway across, so u = 0.25 + 0.5 * 0.5 = 0.5.
        EXPECT_NEAR(v.texture_u, 0.25f + (v.x - 0.1f) / 0.4f * 0.5f, 1e-5f);
        EXPECT_NEAR(v.texture_v, 0.5f + (v.y - 0.2f) / 0.3f * 0.25f, 1e-5f);
        // Red is halved by the color and blue by the tint; 0.5 * 255 = 127.5 is expected as 127,
        // so the conversion must drop the fraction.
        EXPECT_EQ(v.color[0], 127);
        EXPECT_EQ(v.color[1], 255);
        EXPECT_EQ(v.color[2], 127);
        EXPECT_EQ(v.color[3], 255);
    }
    // The texture coordinates exactly at the corner are the window start.
    const float cornerU = (0.1f - image.m_ImageStyle.texture_origin[0]) * image.m_ImageStyle.texture_scale[0];
    const float cornerV = (0.2f - image.m_ImageStyle.texture_origin[1]) * image.m_ImageStyle.texture_scale[1];
    EXPECT_NEAR(cornerU, 0.25f, 1e-6f);
    EXPECT_NEAR(cornerV, 0.5f, 1e-6f);
    EXPECT_EQ(Batches().back().texture, image.m_ImageStyle.texture.Get());
}

TEST_F(paint_image_Draw, WindowWithoutExtentDrawsNothing)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // NaN fails every ordered comparison, so a check written as span <= 0 would let it through to
    // the vertices.
    const float spans[][2] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const auto& span : spans)
    {
        paint_image image("texture/paint_wide", white, span[0], span[1]);
        image.Draw(*painter, true);
        EXPECT_EQ(Take().size(), 0u) << span[0] << " " << span[1];
    }
}
