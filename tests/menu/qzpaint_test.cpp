/*
 * Draws through a qzpaint painter into a recording renderer and checks what reaches it. Begin
 * records a viewport and a projection, SelectStyle and the emit calls fill shared vertex and index
 * buffers, and FlushBatch closes the open batch. After that UploadTextures creates waiting
 * textures and plays queued region uploads, Execute plays the command list, and RewindBuffers ends
 * the frame. The last tests turn to the command list's storage and to the atlas image, whose size
 * outlives a painter, so a test that widens it has to set it back.
 */
#include "core/numerics/qzmatrix4d.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_commandlist.h"
#include "menu/qzpaint_testing.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_logcapture.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// A texture the renderer has not created yet: queued by the cache, never processed.
qztexture_ref MakeTexture(const char* name)
{
    qzlist<uint8_t> pixels(4 * 4 * 4);
    return qztexturecache::CreateTexture(qzstring_path::ConstructFromChars(64, name), qztexture::kTypeRgba,
                                         qztexture::kTarget2d, 4, 4, 1, &pixels, true, 1, 1, 0, 0.0f, true, false);
}

// Lays the quads out 100 to a row: quad 250 starts at (0.50, 0.02). BuffersDoubleAndKeepEveryBatch
// recomputes these positions with the same expressions and compares bytes, so the two must change
// together.
void EmitQuads(qzpaint& painter, int count)
{
    qzpaint_vertex quad[4];
    for (int i = 0; i < count; ++i)
    {
        paint_MakeQuad(float(i % 100) * 0.01f, float(i / 100) * 0.01f, 0.01f, quad);
        painter.EmitQuad(quad[0], quad[1], quad[2], quad[3]);
    }
}

// Uses three corners of the same grid quads, so a triangle adds three vertices and the batch limit
// is met at a multiple of 3 instead of 4.
void EmitTriangles(qzpaint& painter, int count)
{
    qzpaint_vertex quad[4];
    for (int i = 0; i < count; ++i)
    {
        paint_MakeQuad(float(i % 100) * 0.01f, float(i / 100) * 0.01f, 0.01f, quad);
        painter.EmitTriangle(quad[0], quad[1], quad[2]);
    }
}

// One painter on the recording renderer and its context, as an owner drives it.
class paintfixture : public ::testing::Test
{
protected:
    // Textures are created before Execute, whose draws bind them, and the buffers are rewound
    // after it, since the draws read their vertices and indices from there. The result is
    // Execute's: false when the list held no draw, as after a lone Begin.
    bool EndFrame()
    {
        painter.FlushBatch();
        painter.UploadTextures(&context);
        const bool drawn = painter.GetCommandList()->Execute(&context);
        painter.RewindBuffers();
        return drawn;
    }

    // The order of these members matters: the renderer exists and is current before the painter is
    // constructed, and destruction runs backwards, so the painter goes first.
    paintrenderer renderer;
    qztest_currentrenderer current{&renderer};
    qzrenderer_state context{"global"};
    qzpaint painter{qzstring("en"), true, false, false, false};
    qzpaint_style defaults;
};

using qzpaint_batches = paintfixture;
using qzpaint_frame = paintfixture;
using qzpaint_textures = paintfixture;
} // namespace

// Indices count from the start of their batch, so a batch has to close before it grows too long
// for them. Both primitive sizes are tried because the limit falls at a different vertex count for
// each.
TEST_F(qzpaint_batches, SplitBeforeAnIndexPasses15Bits)
{
    struct batch_case
    {
        const char* name;
        bool quads;
        int count;
        std::vector<uint32_t> vertex_counts;
    };

    // 8,191 quads make 32,764 vertices and one more would make 32,768, so the other 1,809 quads
    // (7,236 vertices) start a new batch. 10,922 triangles make 32,766 vertices, and the last
    // triangle would pass the limit.
    const batch_case cases[] = {
        {"10000 quads", true, 10000, {32764, 7236}},
        {"10923 triangles", false, 10923, {32766, 3}},
    };
    for (const batch_case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The recorder keeps adding to its ranges, so those of the previous case would otherwise
        // be counted here.
        renderer.ranges.clear();
        painter.Begin(paint_Viewport(640, 480));
        painter.SelectStyle(defaults);
        test.quads ? EmitQuads(painter, test.count) : EmitTriangles(painter, test.count);
        EXPECT_TRUE(EndFrame());
        ASSERT_EQ(renderer.ranges.size(), test.vertex_counts.size());
        uint32_t firstVertex = 0;
        for (size_t i = 0; i < renderer.ranges.size(); ++i)
        {
            const paintrenderer::range_draw& draw = renderer.ranges[i];
            EXPECT_EQ(draw.vertex_count, test.vertex_counts[i]);
            // A quad is drawn as two triangles: 32,764 vertices are 8,191 quads and 49,146
            // indices. Triangles share no vertices, so their two counts are equal.
            EXPECT_EQ(draw.index_count, test.quads ? draw.vertex_count / 4 * 6 : draw.vertex_count);
            // The batches lie end to end in one vertex buffer: in the quad case the second starts
            // at vertex 32,764, while its indices start again at 0.
            EXPECT_EQ(draw.first_vertex, firstVertex);
            firstVertex += draw.vertex_count;
            ASSERT_FALSE(draw.indices.empty());
            EXPECT_EQ(draw.indices.front(), 0);
            EXPECT_LT(*std::max_element(draw.indices.begin(), draw.indices.end()), 32768);
            EXPECT_EQ(*std::max_element(draw.indices.begin(), draw.indices.end()), draw.vertex_count - 1);
        }
    }
}

// Batches are not sorted or merged across a change of style: six quads alternating between two
// textures stay six draws in emission order, because reordering could change what overlaps what.
TEST_F(qzpaint_batches, TextureOrDrawModeChangeClosesTheBatch)
{
    qztexture_ref first = MakeTexture("qzpaint_test/first");
    qztexture_ref second = MakeTexture("qzpaint_test/second");
    qzpaint_style styles[2];
    styles[0].texture = first;
    styles[1].texture = second;
    qzpaint_vertex quad[4];
    paint_MakeQuad(0.0f, 0.0f, 0.5f, quad);

    painter.Begin(paint_Viewport(64, 64));
    for (int i = 0; i < 6; ++i)
    {
        painter.SelectStyle(styles[i % 2]);
        painter.EmitQuad(quad[0], quad[1], quad[2], quad[3]);
    }
    EXPECT_TRUE(EndFrame());
    ASSERT_EQ(renderer.ranges.size(), 6u);
    for (size_t i = 0; i < renderer.draws.size(); ++i)
    {
        // Entry 0 is the style's own texture; the atlas and the gradient texture follow it, as the
        // test of the missing default texture shows.
        ASSERT_FALSE(renderer.draws[i].textures.empty());
        EXPECT_EQ(renderer.draws[i].textures[0].second, (i % 2 == 0 ? first : second).Get()) << i;
    }

    // Clearing the ranges alone is enough, as the second half doesn't look at the recorded draws,
    // which still hold the first frame.
    renderer.ranges.clear();
    qzpaint_style modes[2];
    modes[1].draw_mode = 1;
    painter.Begin(paint_Viewport(64, 64));
    for (int i = 0; i < 4; ++i)
    {
        painter.SelectStyle(modes[i % 2]);
        painter.EmitQuad(quad[0], quad[1], quad[2], quad[3]);
    }
    painter.SelectStyle(modes[1]); // the same again adds to the batch
    painter.EmitQuad(quad[0], quad[1], quad[2], quad[3]);
    EXPECT_TRUE(EndFrame());
    // The modes run 0, 1, 0, 1 and then 1 again, so the batches hold 4, 4, 4 and 8 vertices.
    ASSERT_EQ(renderer.ranges.size(), 4u);
    EXPECT_EQ(renderer.ranges.back().vertex_count, 8u);
}

TEST_F(qzpaint_frame, WithoutDrawingRecordsOnlyViewportAndProjection)
{
    painter.Begin(paint_Viewport(800, 600));
    painter.FlushBatch();
    qzpaint_commandlist& list = *painter.GetCommandList();
    ASSERT_EQ(list.GetCommandCount(), 2u);
    EXPECT_EQ(list.GetCommand(0).kind, qzpaint_command::kViewport);
    EXPECT_EQ(list.GetCommand(1).kind, qzpaint_command::kProjection);
    // The projection's payload is 16 doubles, 128 bytes; the viewport record takes the other 32.
    EXPECT_EQ(list.GetDataLength(), 32u + 128u);
    // False means that nothing was drawn, not that nothing was played: the viewport still reaches
    // the renderer, and the list is emptied as after a frame with draws.
    EXPECT_FALSE(list.Execute(&context));
    EXPECT_EQ(list.GetCommandCount(), 0u);
    EXPECT_EQ(list.GetDataLength(), 0u);
    EXPECT_EQ(renderer.viewports.size(), 1u);
    EXPECT_TRUE(renderer.ranges.empty());
    EXPECT_TRUE(context.modelview.IsIdentity());
}

TEST_F(qzpaint_frame, ProjectionIsTheFrustumOfTheUnitWideView)
{
    for (const double aspect : {0.5625, 1.0, 5.0 / 12.0})
    {
        SCOPED_TRACE(aspect);
        // The cast to an integer height can drop a fraction, so the exact aspect is set on the
        // next line in place of the one worked out from the rounded size.
        qzrenderer_rect viewport = paint_Viewport(1200, int32_t(1200 * aspect));
        viewport.aspect = float(aspect);
        painter.Begin(viewport);
        const qzpaint_commandlist& list = *painter.GetCommandList();
        ASSERT_EQ(list.GetCommandCount(), 2u);
        double m[16];
        std::memcpy(m, list.GetPayload(list.GetCommand(1)), sizeof(m));

        // glFrustum(left, right, bottom, top, near, far), column-major.
        const double a = double(float(aspect));
        // With the left and bottom edges at 0, the right edge at n and the top at n times the
        // aspect, the plane at distance 1 shows x from 0 to 1 and y from 0 to the aspect. Element
        // 0 becomes 2, and elements 8 and 9 become 1.
        const double n = 0.001, f = 1000.0, l = 0.0, r = n, b = 0.0, t = n * a;
        double expected[16] = {};
        expected[0] = 2.0 * n / (r - l);
        expected[5] = 2.0 * n / (t - b);
        expected[8] = (r + l) / (r - l);
        expected[9] = (t + b) / (t - b);
        expected[10] = -(f + n) / (f - n);
        expected[11] = -1.0;
        expected[14] = -2.0 * f * n / (f - n);
        for (int k = 0; k < 16; ++k)
        {
            EXPECT_NEAR(m[k], expected[k], 1e-12) << "element " << k;
        }
        // The points lie at z = -1, hence the subtracted third column, and w comes out as 1. (0,
        // 0) lands on (-1, -1), (1, a) on (1, 1), and x = 0.25 on -0.5.
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{1.0, a}, std::pair{0.25, 0.3}})
        {
            const double clipX = m[0] * x + m[4] * y - m[8] + m[12];
            const double clipY = m[1] * x + m[5] * y - m[9] + m[13];
            const double clipW = m[3] * x + m[7] * y - m[11] + m[15];
            EXPECT_NEAR(clipX / clipW, 2.0 * x - 1.0, 1e-9);
            EXPECT_NEAR(clipY / clipW, 2.0 * y / a - 1.0, 1e-9);
        }
        // Playing the list empties it, so the next aspect finds two commands again.
        painter.GetCommandList()->Execute(&context);
    }
}

// A width or height of 0 reaches the renderer as 1 while the other side is kept: 320 x 0 plays as
// 320 x 1. A later Begin adds its viewport and doesn't replace the one before.
TEST_F(qzpaint_frame, SeveralBeginsPlayInCallOrderWithEmptySizesAsOne)
{
    const qzrenderer_rect viewports[] = {paint_Viewport(0, 0), paint_Viewport(320, 0), paint_Viewport(0, 200),
                                         paint_Viewport(64, 48)};
    for (const qzrenderer_rect& viewport : viewports)
    {
        painter.Begin(viewport);
    }
    EXPECT_FALSE(EndFrame());
    const int32_t expected[][2] = {{1, 1}, {320, 1}, {1, 200}, {64, 48}};
    ASSERT_EQ(renderer.viewports.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(renderer.viewports[i].width, expected[i][0]) << i;
        EXPECT_EQ(renderer.viewports[i].height, expected[i][1]) << i;
    }
}

// The buffers have to grow while batches are already closed in them, so this checks that growth
// keeps the earlier vertices. The batches are 32,764, 32,764 and 14,472 vertices long.
TEST_F(qzpaint_frame, BuffersDoubleAndKeepEveryBatch)
{
    painter.Begin(paint_Viewport(640, 480));
    painter.SelectStyle(defaults);
    EmitQuads(painter, 20000); // 80,000 vertices in three batches
    painter.FlushBatch();
    // The counts are lower bounds because a buffer that grows by doubling can end up larger than
    // its contents; GetVerticesDrawn gives the exact number.
    EXPECT_GE(painter.GetVertexBuffer().GetCount(), 80000u);
    EXPECT_GE(painter.GetIndexBuffer().GetCount(), 120000u);
    EXPECT_EQ(painter.GetVerticesDrawn(), 80000u);
    EXPECT_TRUE(painter.GetCommandList()->Execute(&context));
    painter.RewindBuffers();
    ASSERT_EQ(renderer.ranges.size(), 3u);
    int quad = 0;
    for (const paintrenderer::range_draw& draw : renderer.ranges)
    {
        // The quad number runs on across the draws. That works because a batch holds whole quads,
        // so none is split between two of them.
        for (uint32_t v = 0; v < draw.vertex_count; v += 4, ++quad)
        {
            qzpaint_vertex expected[4];
            paint_MakeQuad(float(quad % 100) * 0.01f, float(quad / 100) * 0.01f, 0.01f, expected);
            // Comparing bytes covers the fields that paint_MakeQuad leaves at their defaults as
            // well as the positions, and needs both vertex types to share one layout.
            ASSERT_EQ(std::memcmp(&draw.vertices[v], expected, sizeof(expected)), 0) << "quad " << quad;
        }
    }
    EXPECT_EQ(quad, 20000);
}

// Coordinates are neither tested nor clipped on the way: the four values give four quads and four
// triangles, 4 * (4 + 3) = 28 vertices, in one batch.
TEST_F(qzpaint_frame, NonFiniteAndHugeCoordinatesPassThrough)
{
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f,
                            -1e30f};
    painter.Begin(paint_Viewport(64, 64));
    painter.SelectStyle(defaults);
    for (const float value : values)
    {
        qzpaint_vertex quad[4];
        paint_MakeQuad(value, value, value, quad);
        painter.EmitQuad(quad[0], quad[1], quad[2], quad[3]);
        painter.EmitTriangle(quad[0], quad[1], quad[2]);
    }
    EXPECT_TRUE(EndFrame());
    ASSERT_EQ(renderer.ranges.size(), 1u);
    EXPECT_EQ(renderer.ranges[0].vertex_count, 28u);
}

TEST_F(qzpaint_frame, MissingShaderSkipsTheDrawsWithALogLine)
{
    qztest_recordingrenderer plain; // its program creation fails
    // The second painter is built after the switch, so it works with the renderer that can't
    // create programs. The log capture opens after its construction and therefore counts just what
    // the frame itself writes.
    qzrenderer::SetCurrent(&plain);
    qzpaint other(qzstring("en"), true, false, false, false);
    qztest_logcapture log;
    other.Begin(paint_Viewport(64, 64));
    other.SelectStyle(defaults);
    EmitQuads(other, 3);
    other.FlushBatch();
    other.UploadTextures(&context);
    // The draw is skipped but the rest of the list is played and cleared: the viewport arrives,
    // and no command is left for the next frame.
    EXPECT_FALSE(other.GetCommandList()->Execute(&context));
    other.RewindBuffers();
    EXPECT_EQ(plain.CountCalls("gl_DrawStreamedIndexedRange"), 0);
    EXPECT_EQ(plain.CountCalls("gl_ViewportSet"), 1);
    EXPECT_EQ(log.Count("shader 'paint' not loaded"), 1);
    EXPECT_EQ(other.GetCommandList()->GetCommandCount(), 0u);
    // The current renderer must not stay on the local one, which ends with this test. An ASSERT
    // above would return early and skip this line, which is why the checks are all EXPECT.
    qzrenderer::SetCurrent(&renderer);
}

TEST_F(qzpaint_textures, MissingDefaultTextureIsLoggedOnceAndDrawsWithoutOne)
{
    // Opened before the painter is built, because the missing texture is reported in the
    // constructor. The fixture's own painter was built earlier and adds nothing to the count.
    qztest_logcapture log;
    qzpaint other(qzstring("en"), true, false, false, false);
    EXPECT_TRUE(other.GetDefaultTexture().IsEmpty());
    EXPECT_EQ(log.Count("texture/paint_color"), 1);
    other.Begin(paint_Viewport(64, 64));
    other.SelectStyle(defaults);
    EmitQuads(other, 1);
    other.FlushBatch();
    other.UploadTextures(&context);
    EXPECT_TRUE(other.GetCommandList()->Execute(&context));
    other.RewindBuffers();
    ASSERT_EQ(renderer.draws.size(), 1u);
    // The missing texture keeps its place as a null entry, so the atlas and the gradient texture
    // stay second and third.
    ASSERT_EQ(renderer.draws[0].textures.size(), 3u);
    EXPECT_EQ(renderer.draws[0].textures[0].second, nullptr);
    EXPECT_EQ(renderer.draws[0].textures[1].second, other.GetAtlasTexture().Get());
    EXPECT_EQ(renderer.draws[0].textures[2].second, other.GetGradientTexture().Get());
    EXPECT_EQ(log.Count("texture/paint_color"), 1);
}

// Several batches can ask for the same uncreated texture, and an upload must not reach it before
// it exists. UploadTextures therefore creates first, then plays the uploads in the order they were
// queued.
TEST_F(qzpaint_textures, PendingTexturesAreCreatedOnceThenUploadsPlayInOrder)
{
    qztexture_ref texture = MakeTexture("qzpaint_test/pending");
    ASSERT_EQ(texture->renderer_object, nullptr);
    qzpaint_style style;
    style.texture = texture;
    painter.Begin(paint_Viewport(64, 64));
    for (int i = 0; i < 3; ++i)
    {
        painter.SelectStyle(style);
        EmitQuads(painter, 1);
        painter.SelectStyle(defaults);
        EmitQuads(painter, 1);
    }
    painter.FlushBatch();
    qzpaint_commandlist& list = *painter.GetCommandList();
    // The default style between them keeps the three textured quads in separate batches. Each of
    // those asks for the texture, and repeats are not merged; the default style has no texture to
    // wait for.
    EXPECT_EQ(list.GetPendingCount(), 3u);
    // The value serves as both the x position and the first byte, so a swapped order or mixed-up
    // pixel data would show below.
    for (uint8_t value : {uint8_t(7), uint8_t(9)})
    {
        qzlist<uint8_t> pixels(16);
        pixels[0] = value;
        // The queue takes over the bytes and leaves the caller's list empty, so a new list is made
        // for each upload. A 2 x 2 RGBA region is 16 bytes.
        list.QueueUpload(&texture, value, 1, 2, 2, pixels);
        EXPECT_TRUE(pixels.IsEmpty());
    }
    // Earlier calls may already have been recorded, so the checks use the difference from this
    // count.
    const int before = renderer.CountCalls("GetSharedObject");
    painter.UploadTextures(&context);
    EXPECT_EQ(renderer.CountCalls("GetSharedObject") - before, 1) << "the queue is processed once";
    EXPECT_NE(std::find(renderer.created.begin(), renderer.created.end(), texture.Get()), renderer.created.end());
    EXPECT_EQ(list.GetPendingCount(), 0u);
    EXPECT_EQ(list.GetUploadCount(), 0u);
    ASSERT_EQ(renderer.uploads.size(), 2u);
    EXPECT_EQ(renderer.uploads[0].x, 7);
    EXPECT_EQ(renderer.uploads[0].first_byte, 7);
    EXPECT_EQ(renderer.uploads[1].x, 9);
    EXPECT_EQ(renderer.uploads[1].first_byte, 9);
    EXPECT_EQ(renderer.uploads[1].texture, texture.Get());
    EXPECT_TRUE(list.Execute(&context));
    painter.RewindBuffers();

    // An upload into a texture not yet made has the queue processed too, without any batch asking.
    qztexture_ref later = MakeTexture("qzpaint_test/later");
    qzlist<uint8_t> pixels(16);
    list.QueueUpload(&later, 0, 0, 2, 2, pixels);
    painter.UploadTextures(&context);
    // Measured from the same starting count, so 2 means one further pass through the queue.
    EXPECT_EQ(renderer.CountCalls("GetSharedObject") - before, 2);
    EXPECT_EQ(renderer.uploads.back().texture, later.Get());
}

// A projection takes 128 bytes, so 32 of them fill the first 4,096 and the 33rd doubles the
// storage to 8,192. The number in element 12 shows that the earlier payloads survive the move.
TEST(qzpaint_commandlist, CreateReplacesTheListAndDataDoublesWhenFull)
{
    qzpaint_commandlist* list = nullptr;
    qzpaint_commandlist::Create(list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetDataCapacity(), 4096u);
    qzmatrix4d matrix;
    for (int i = 0; i < 40; ++i) // 5,120 bytes
    {
        matrix.m[12] = i;
        list->RecordProjection(matrix);
    }
    EXPECT_EQ(list->GetDataCapacity(), 8192u);
    for (uint64_t i = 0; i < list->GetCommandCount(); ++i)
    {
        double x = 0.0;
        // The payload is looked up after all the recording, since growth can move the data.
        // Element 12 lies 96 bytes into the matrix.
        std::memcpy(&x, list->GetPayload(list->GetCommand(i)) + 12 * sizeof(double), sizeof(x));
        EXPECT_EQ(x, double(i));
    }
    qzpaint_commandlist::Create(list); // the old list goes; ASan would report it otherwise
    EXPECT_EQ(list->GetCommandCount(), 0u);
    EXPECT_EQ(list->GetDataLength(), 0u);
    // The caller owns the list that Create hands back through the pointer and has to destroy it.
    qzmemory_Destroy(list);
}

TEST(qzpaint_atlas, ReservedTexelsAndBoxFilteredMips)
{
    const int32_t size = 2048;
    const qzlist<uint8_t> image = qzpaint::BuildAtlasImage(size);
    ASSERT_EQ(image.GetCount(), qztexture_GetDataSize(size, size, qztexture::kTypeR, true));
    // Level 0 comes first in the data, row by row with one byte a texel.
    auto texel = [&](int32_t x, int32_t y) { return image[uint64_t(y) * size + uint64_t(x)]; };

    struct texel_case
    {
        int32_t x;
        int32_t y;
        uint8_t value;
    };

    // The points sit on both sides of the reserved shapes' edges: a 2 x 2 block at the origin, a
    // 16 x 16 block at (16, 0), and strips 64 texels wide from x = 256, one, two and three rows
    // high, starting at rows 4, 12 and 20.
    const texel_case cases[] = {{0, 0, 255},    {1, 1, 255},    {2, 0, 0},    {0, 2, 0},       {16, 0, 255},
                                {31, 15, 255},  {24, 15, 255},  {24, 16, 0},  {32, 0, 0},      {15, 0, 0},
                                {256, 4, 255},  {319, 4, 255},  {256, 3, 0},  {256, 5, 0},     {320, 4, 0},
                                {300, 12, 255}, {300, 13, 255}, {300, 11, 0}, {300, 14, 0},    {300, 20, 255},
                                {300, 22, 255}, {300, 19, 0},   {300, 23, 0}, {2047, 2047, 0}, {1000, 1000, 0}};
    for (const texel_case& test : cases)
    {
        EXPECT_EQ(texel(test.x, test.y), test.value) << test.x << ", " << test.y;
    }
    // A disc of radius 16 fills the 32 x 32 cell at (64, 64), with an edge that fades over one
    // texel. At j = 30, i = 9 the radius is about 15.65, which leaves 0.35 of 255, cut down to 88.
    for (int32_t i = 0; i < 32; i += 3)
    {
        for (int32_t j = 0; j < 32; j += 5)
        {
            const double radius = std::hypot(double(j - 16), double(i - 16));
            const uint8_t expected = uint8_t(255.0 * std::min(1.0, std::max(0.0, 16.0 - radius)));
            EXPECT_EQ(texel(64 + j, 64 + i), expected) << j << ", " << i;
        }
    }
    EXPECT_EQ(texel(96, 80), 0);
    EXPECT_EQ(texel(63, 80), 0);

    // The levels follow one another without gaps, so the next one starts edge * edge bytes further
    // on: level 1 of a 2,048 atlas at byte 4,194,304.
    uint64_t from = 0;
    for (int32_t edge = size; edge > 1; edge /= 2)
    {
        const uint64_t to = from + uint64_t(edge) * uint64_t(edge);
        const int32_t half = edge / 2;
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{8, 0}, std::pair{32, 32}, std::pair{half - 1, half - 1},
                                   std::pair{128, 2}, std::pair{40, 40}})
        {
            // The sample points are chosen for the large levels; in the small ones some fall
            // outside the image.
            if (x >= half || y >= half)
            {
                continue;
            }
            const auto at = [&](int32_t u, int32_t v) { return int(image[from + uint64_t(v) * edge + uint64_t(u)]); };
            const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
            // Adding 2 rounds the average to the nearest value. At (128, 2) in level 1 the source
            // has two texels of 255 above or below two of 0: (510 + 2) >> 2 = 128.
            EXPECT_EQ(image[to + uint64_t(y) * half + uint64_t(x)], (sum + 2) >> 2) << edge << ": " << x << ", " << y;
        }
        from = to;
    }
    // The loop ends with the start of the 1 x 1 level, whose single byte must be the last of the
    // data.
    EXPECT_EQ(from + 1, image.GetCount());
}

TEST(qzpaint_atlas, PaintersOfTheSameFontsShareOneAtlas)
{
    paintrenderer renderer;
    qztest_currentrenderer current(&renderer);
    qzpaint menus(qzstring("en"), true, false, false, false);
    qzpaint flight(qzstring("en"), true, false, false, false);
    qzpaint help(qzstring("en"), true, true, false, false);
    // Two empty references would also compare equal, so the atlas has to exist before the
    // comparison means anything.
    ASSERT_TRUE(menus.GetAtlasTexture());
    EXPECT_EQ(menus.GetAtlasTexture().Get(), flight.GetAtlasTexture().Get());
    EXPECT_NE(menus.GetAtlasTexture().Get(), help.GetAtlasTexture().Get());
    // Each keeps its own gradient texture, which it writes into.
    EXPECT_NE(menus.GetGradientTexture().Get(), flight.GetGradientTexture().Get());
}

// The atlas size belongs to the class, not to one painter. Here "jp" raises it to 4,096, and "en",
// which got the former size before, is run last to show that it isn't lowered again.
TEST(qzpaint_atlas, LargeScriptsWidenTheAtlasForEveryLaterPainter)
{
    paintrenderer renderer;
    qztest_currentrenderer current(&renderer);
    const int32_t before = qzpaint::GetAtlasSize();
    {
        qzpaint english(qzstring("en"), true, false, false, false);
        EXPECT_EQ(english.GetAtlasTexture()->width, before);
    }
    for (const char* language : {"jp", "cn", "en"})
    {
        SCOPED_TRACE(language);
        qzpaint painter(qzstring::ConstructFromChars(2, language), true, false, false, false);
        EXPECT_EQ(painter.GetAtlasTexture()->width, 4096);
        EXPECT_EQ(painter.GetAtlasTexture()->type, qztexture::kTypeR);
        EXPECT_EQ(qzpaint::GetAtlasSize(), 4096);
        EXPECT_EQ(qzpaint::GetAtlasTexelSize(), 1.0f / 4096.0f);
    }
    qzpaint::SetAtlasSize(before); // the later tests place their fonts in the usual atlas
}
