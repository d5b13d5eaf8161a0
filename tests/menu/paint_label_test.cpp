/*
 * Checks a label's defaults, the colour of its text and where each alignment puts it. The draw
 * tests set the label's fields, draw it on the fixture's painter and read the vertices back with
 * Take, which also closes the batch.
 */
#include "core/strings/qzstring.h"
#include "menu/paint_label.h"
#include "menu/paint_testing.h"
#include "menu/qzpaint_vertex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{
using paint_label_Draw = paint_drawfixture;
} // namespace

TEST_F(paint_label_Draw, ConstructorTakesTheMenuTextDefaults)
{
    paint_label label(0.3f, qzstring("Sound"));
    EXPECT_EQ(label.m_X0, 0.0f);
    EXPECT_EQ(label.m_Y0, 0.3f);
    EXPECT_EQ(label.m_Width, 0.01f);
    EXPECT_EQ(label.m_Height, 0.01f);
    EXPECT_EQ(label.m_Text, qzstring("Sound"));
    EXPECT_EQ(label.m_TextSize, 0.025f);
    EXPECT_EQ(label.m_Alignment, 16u);
    EXPECT_EQ(label.m_Focusable, 0);
    for (const float channel : label.m_Color)
    {
        EXPECT_EQ(channel, 1.0f);
    }
}

TEST_F(paint_label_Draw, TextTakesColourTimesTint)
{
    paint_label label(0.2f, qzstring("ab"));
    label.SetPosition(0.3f, 0.2f);
    const float color[4] = {0.5f, 1.0f, 0.25f, 1.0f};
    const float tint[4] = {0.5f, 0.5f, 1.0f, 0.5f};
    std::copy(color, color + 4, label.m_Color);
    std::copy(tint, tint + 4, label.m_Tint);
    label.Draw(*painter, true);
    const std::vector<qzpaint_vertex> vertices = Take();
    ASSERT_EQ(vertices.size(), 8u); // two glyph quads
    for (const qzpaint_vertex& v : vertices)
    {
        // 0.25, 0.5, 0.25 and 0.5 of 255, truncated.
        EXPECT_EQ(v.color[0], 63);
        EXPECT_EQ(v.color[1], 127);
        EXPECT_EQ(v.color[2], 63);
        EXPECT_EQ(v.color[3], 127);
    }
}

TEST_F(paint_label_Draw, AlignmentPlacesTheTextAroundTheCorner)
{
    const float size = 0.05f;

    struct align_case
    {
        uint32_t alignment;
        float left; // of the text's box, with the label at (0.3, 0.2)
        float bottom;
    };

    // Two units of the square font: the text is 2 × size wide and size high.
    const align_case cases[] = {{16, 0.3f, 0.2f - size / 2}, // the default
                                {0, 0.3f, 0.2f},
                                {17, 0.3f - size, 0.2f - size / 2},
                                {18, 0.3f - 2 * size, 0.2f - size / 2}};
    // With size 0.05 the text is 0.1 wide. Alignment 17 centres it on x 0.3, from 0.25 to 0.35,
    // and 18 ends it there, from 0.2 to 0.3. Except for 0, which stands on y 0.2, the rows centre
    // it vertically, from 0.175 to 0.225.
    for (const align_case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        paint_label label(0.2f, qzstring("ab"));
        label.SetPosition(0.3f, 0.2f);
        label.m_TextSize = size;
        // The row for 16 leaves the field alone, so it checks the constructor's own value.
        if (c.alignment != 16)
        {
            label.m_Alignment = c.alignment;
        }
        label.Draw(*painter, false);
        // Take closes the batch, so each box covers this case's label alone.
        const std::array<float, 4> box = paint_Bounds(Take());
        EXPECT_NEAR(box[0], c.left, 1e-6f);
        EXPECT_NEAR(box[1], c.bottom, 1e-6f);
        EXPECT_NEAR(box[2], c.left + 2 * size, 1e-6f);
        EXPECT_NEAR(box[3], c.bottom + size, 1e-6f);
    }
}
