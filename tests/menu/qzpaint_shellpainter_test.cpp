/*
 * Shapes and transforms go in through shell, and the result is read back from paint, the qzpaint
 * that shell was built on. Some tests read the matrix of the current state, the others the
 * vertices waiting in the open batch. Vertices are checked before a flush, because they are read
 * from the batch that is still open.
 */
#include "core/strings/qzstring.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_shellpainter.h"
#include "renderer/qzrenderer_records.h"
#include "shell/qzshell_painter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

// The dial shapes of the shell's painter interface, on the real painter without a renderer: where its transform
// puts points and what colour its vertices carry.
namespace
{
class shellpainterfixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qzrenderer_rect viewport;
        viewport.width = 1000;
        viewport.height = 500;
        shell.Begin(viewport, 0.5f);
    }

    // Where the current transform puts (x, y).
    std::array<float, 2> Map(float x, float y) const
    {
        // The matrix is stored by columns: m[0] and m[1] say where the x axis goes, m[3] and m[4]
        // where the y axis goes, and m[6] and m[7] hold the move.
        const float* m = paint.GetState().matrix.m;
        return {m[0] * x + m[3] * y + m[6], m[1] * x + m[4] * y + m[7]};
    }

    // Whether every vertex drawn so far carries the colour (bytes RGBA).
    bool AllVerticesOf(const std::array<uint8_t, 4>& rgba) const
    {
        const qzlist<qzrenderer_vertex5>& vertices = paint.GetVertexBuffer();
        const uint32_t first = paint.GetBatchFirstVertex();
        const uint32_t count = paint.GetBatchVertexCount();
        // An empty batch fails, or a shape that draws nothing would pass the colour checks.
        if (count == 0)
        {
            return false;
        }
        for (uint32_t i = first; i < first + count; ++i)
        {
            for (int c = 0; c < 4; ++c)
            {
                if (vertices.data[i].attribute2[c] != rgba[size_t(c)])
                {
                    return false;
                }
            }
        }
        return true;
    }

    // paint must stay above shell: members are built in this order and shell's initializer takes
    // paint.
    qzpaint paint{qzstring("en"), false, false, false, false};
    qzpaint_shellpainter shell{paint};
};

using qzpaint_shellpainter_dials = shellpainterfixture;
} // namespace

TEST_F(qzpaint_shellpainter_dials, BaseTransformScalesEachAxisAndMovesTheOrigin)
{
    shell.SetBaseTransform(0.2f, 0.3f, 0.1f, 0.05f);
    const std::array<float, 2> corner = Map(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(corner[0], 0.3f);
    EXPECT_FLOAT_EQ(corner[1], 0.35f);
    // The base transform replaces the current matrix without saving it, so there is nothing to pop
    // afterwards.
    EXPECT_EQ(paint.GetStateStack().GetCount(), 0u);
}

TEST_F(qzpaint_shellpainter_dials, PushedMatrixTurnsCounterClockwiseAndPops)
{
    const float a = std::numbers::pi_v<float> / 2.0f;
    // Same column order as the painter's matrix, without its third row: (1, 0) goes to (cos a +
    // 0.25, sin a) = (0.25, 1).
    const float turn[6] = {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0.25f, 0.0f};
    shell.PushMatrix(turn);
    const std::array<float, 2> p = Map(1.0f, 0.0f);
    EXPECT_NEAR(p[0], 0.25f, 1e-6f);
    EXPECT_NEAR(p[1], 1.0f, 1e-6f);
    shell.PopState();
    EXPECT_FLOAT_EQ(Map(1.0f, 0.0f)[0], 1.0f);
}

TEST_F(qzpaint_shellpainter_dials, TriangleAndOutlineCarryTheirColour)
{
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    shell.FillTriangle(0.1f, 0.1f, 0.3f, 0.1f, 0.2f, 0.3f, red);
    EXPECT_TRUE(AllVerticesOf({255, 0, 0, 255}));
    // Empties the batch; the red vertices left in it would make the blue check below fail.
    paint.FlushBatch();
    paint.RewindBuffers();
    const float points[6] = {0.1f, 0.1f, 0.3f, 0.1f, 0.2f, 0.3f};
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    shell.DrawPolyline(points, 3, 0.01f, blue);
    EXPECT_TRUE(AllVerticesOf({0, 0, 255, 255}));
}

TEST_F(qzpaint_shellpainter_dials, CircleOutlineLeavesTheDefaultColour)
{
    const float before = paint.GetDefaultStyle().color[0];
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    shell.StrokeCircle(0.5f, 0.25f, 0.1f, 0.01f, green);
    EXPECT_TRUE(AllVerticesOf({0, 255, 0, 255}));
    EXPECT_EQ(paint.GetDefaultStyle().color[0], before);
}

TEST_F(qzpaint_shellpainter_dials, RingSegmentAndCircleFillDraw)
{
    qzshell_paintstyle style;
    shell.FillRingSegment(0.0f, 0.0f, 0.31f, 0.05f, 0.0f, 1.0f, style);
    // Both shapes gather in one batch, so the circle has to raise this count.
    const uint32_t ring = paint.GetBatchVertexCount();
    EXPECT_GT(ring, 0u);
    shell.FillCircle(0.5f, 0.25f, 0.1f, style);
    EXPECT_GT(paint.GetBatchVertexCount(), ring);
}

TEST_F(qzpaint_shellpainter_dials, LineAndStyledTriangleCarryTheirColour)
{
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    shell.DrawLine(0.1f, 0.1f, 0.4f, 0.2f, 0.01f, green);
    EXPECT_GT(paint.GetBatchVertexCount(), 0u);
    EXPECT_TRUE(AllVerticesOf({0, 255, 0, 255}));
    paint.FlushBatch();
    paint.RewindBuffers();
    qzshell_paintstyle style;
    style.color[0] = 0.0f;
    style.color[1] = 0.0f;
    shell.FillStyledTriangle(0.1f, 0.1f, 0.3f, 0.1f, 0.2f, 0.3f, style);
    EXPECT_GT(paint.GetBatchVertexCount(), 0u);
    // Only red and green were cleared; blue and alpha come from the style's defaults of 1.
    EXPECT_TRUE(AllVerticesOf({0, 0, 255, 255}));
}
