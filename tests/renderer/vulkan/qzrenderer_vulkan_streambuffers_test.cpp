/*
 * Checks how DrawStreamed copies a caller's vertices and indices into a thread context's rings and
 * records a draw that points at the copies. The ring positions say where the next copy goes, and
 * the bytes used in the frame are held against a budget until CheckFrame starts a new count. The
 * tests follow a draw through alignment, wrapping, an exceeded budget and refusal for size, using
 * rings small enough to reach these limits quickly. The last test compares the streamed vertex
 * formats with the vertex records they describe.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzxglvertexformat.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_streambuffers.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkandrawworld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace
{
using streamcl = qzrenderer_vulkan_commandlist;

qzstring_u8 StreamTestText(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// A thread context with small rings of its own and a deferred draw context over it.
struct streamtestbench
{
    // The draw context is given a pointer to the thread context, so context is declared first and
    // destroyed last.
    streamtestbench(qztest_vulkandrawworld& world, uint32_t vertexBytes, uint32_t indexBytes)
        : context(world.renderer, StreamTestText("stream_test"), vertexBytes, indexBytes)
        , draw(world.renderer, &context, StreamTestText("cb_stream"))
        , list(StreamTestText("dcl_stream"))
    {
        draw.command_list = &list;
        draw.pipeline_key.render_pass = world.pass;
    }

    // The list is destroyed before the draw context, so the pointer to it is cleared first.
    ~streamtestbench() { draw.command_list = nullptr; }

    qzrenderer_vulkan_streambuffers& Rings() { return *context.stream_buffers; }

    qzrenderer_vulkan_threadcontext context;
    qzrenderer_vulkan_drawcontext draw;
    qzrenderer_vulkan_commandlist list;
};

// Three rising floats per vertex, 12 bytes each. The values differ, so a copy that lands at the
// wrong offset fails a byte comparison; three vertices from 100 hold 100 to 108.
std::vector<float> StreamTestPositions(uint32_t vertices, float start)
{
    std::vector<float> values(vertices * 3);
    for (size_t i = 0; i < values.size(); ++i)
    {
        values[i] = start + float(i);
    }
    return values;
}

// The layout key by its formula: per present kind k, (components × 16 + byte offset) << 8k.
uint64_t StreamTestKey(std::initializer_list<std::array<uint32_t, 3>> kindComponentsOffset)
{
    uint64_t key = 0;
    for (const auto& entry : kindComponentsOffset)
    {
        // Kind 2 with 4 components at offset 0 gives 64 << 16, and kind 0 with 4 at offset 16
        // gives 80, together 0x400050. The cast comes before the shift because kinds 4 and 5 move
        // past bit 31. A kind has 8 bits, so components × 16 + offset must stay below 256.
        key |= uint64_t(entry[1] * 16 + entry[2]) << (8 * entry[0]);
    }
    return key;
}
} // namespace

TEST(qzrenderer_vulkan_streambuffers, TheFirstDrawSkipsOneVertexAndTheNextStartsAtSixty)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzxglshader* shader = world.Preloaded("depth_onlynotex");
    ASSERT_NE(shader, nullptr);
    streamtestbench bench(world, 65536, 4096);
    const std::vector<float> first = StreamTestPositions(3, 1.0f);
    const std::vector<float> second = StreamTestPositions(3, 100.0f);

    // Format 0 has a stride of 12. The first copy goes to byte 12 and ends at 48; although 48 is
    // already a multiple of 12, the second skips a whole vertex again and starts at 60.
    world.renderer.DrawStreamed(bench.draw, *shader, 1, 0, 3, first.data(), 0, 0, nullptr);
    world.renderer.DrawStreamed(bench.draw, *shader, 1, 0, 3, second.data(), 0, 0, nullptr);

    EXPECT_EQ(std::memcmp(bench.Rings().GetVertexMapped() + 12, first.data(), 36), 0);
    EXPECT_EQ(std::memcmp(bench.Rings().GetVertexMapped() + 60, second.data(), 36), 0);
    // The skipped vertices, bytes 0 to 11 and 48 to 59, must still hold the zeros the ring started
    // with.
    const std::vector<uint8_t> zeros(12, 0);
    EXPECT_EQ(std::memcmp(bench.Rings().GetVertexMapped(), zeros.data(), 12), 0);
    EXPECT_EQ(std::memcmp(bench.Rings().GetVertexMapped() + 48, zeros.data(), 12), 0);
    ASSERT_EQ(qztest_vulkandrawworld::Kinds(bench.list).back(), streamcl::kDraw);
    // Both plain draws of 3 from vertex 1 and 5 (60 / 12); the rings stay bound between them.
    uint64_t draws = 0;
    for (uint64_t i = 0; i < bench.list.GetEntryCount(); ++i)
    {
        if (bench.list.GetEntries()[i].kind == streamcl::kDraw)
        {
            EXPECT_EQ(qztest_vulkandrawworld::Word(bench.list, i, 0), 3u);
            EXPECT_EQ(qztest_vulkandrawworld::Word(bench.list, i, 1), draws == 0 ? 1u : 5u);
            ++draws;
        }
    }
    EXPECT_EQ(draws, 2u);
    // 60 plus the 36 bytes of the second copy.
    EXPECT_EQ(bench.Rings().vertex_position, 96u);
    EXPECT_EQ(bench.Rings().index_position, 0u); // an index count of 0 takes no index space
}

TEST(qzrenderer_vulkan_streambuffers, ADrawEndingExactlyAtTheRingsEndWrapsBothRingsFirst)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzxglshader* shader = world.Preloaded("depth_onlynotex");
    ASSERT_NE(shader, nullptr);
    streamtestbench bench(world, 96, 64);
    const std::vector<float> positions = StreamTestPositions(3, 1.0f);
    const uint16_t indices[3] = {0, 1, 2};
    world.renderer.DrawStreamed(bench.draw, *shader, 1, 0, 3, positions.data(), 3, 0, indices);
    ASSERT_EQ(bench.Rings().vertex_position, 48u);
    ASSERT_EQ(bench.Rings().index_position, 6u);
    // Starts a new frame's count, so the second draw is not added to the first one's bytes.
    bench.Rings().CheckFrame();

    // Padded to 60, the three vertices would end at 96, the ring's size.
    world.renderer.DrawStreamed(bench.draw, *shader, 1, 0, 3, positions.data(), 3, 0, indices);
    const uint64_t last = qztest_vulkandrawworld::Last(bench.list, streamcl::kDrawIndexed);
    ASSERT_LT(last, bench.list.GetEntryCount());
    EXPECT_EQ(qztest_vulkandrawworld::Word(bench.list, last, 0), 3u);
    // The index ring had room left, 6 + 6 of 64 bytes, but it restarts together with the vertex
    // ring.
    EXPECT_EQ(qztest_vulkandrawworld::Word(bench.list, last, 1), 0u); // first index
    EXPECT_EQ(qztest_vulkandrawworld::Word(bench.list, last, 2), 0u); // vertex offset
    EXPECT_EQ(std::memcmp(bench.Rings().GetVertexMapped(), positions.data(), 36), 0);
    // After a wrap no vertex is skipped: the copy starts at byte 0 and ends at 36, not at 48.
    EXPECT_EQ(bench.Rings().vertex_position, 36u);
    EXPECT_EQ(bench.Rings().index_position, 6u);
}

TEST(qzrenderer_vulkan_streambuffers, TheDrawThatPassesTheFramesBudgetIsDroppedWithTheOverflowLine)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzxglshader* shader = world.Preloaded("simple_vcolor");
    ASSERT_NE(shader, nullptr);
    const uint32_t images = world.renderer.swapchain_image_count;
    // Set before the bench is built, because the budgets are the ring sizes divided by the image
    // count: 2097152 / 3 gives 699050 and 3000 / 3 gives 1000, rounded down.
    world.renderer.swapchain_image_count = 3;
    {
        streamtestbench bench(world, 2u << 20, 3000);
        EXPECT_EQ(bench.Rings().vertex_budget, 699050u);
        EXPECT_EQ(bench.Rings().index_budget, 1000u);
        const std::vector<qzrenderer_vertex1> many(20000);
        // Takes 640000 bytes plus 32 of padding, which is within the budget.
        world.renderer.DrawStreamed(bench.draw, *shader, 1, 1, 20000, many.data(), 0, 0, nullptr);
        const uint64_t recorded = bench.list.GetEntryCount();
        qztest_logcapture log;
        world.renderer.DrawStreamed(bench.draw, *shader, 1, 1, 2000, many.data(), 0, 0, nullptr);
        EXPECT_EQ(bench.list.GetEntryCount(), recorded);
        // Padding counts too: 640032 + 32 + 64000 = 704064. The ring itself still has room, so it
        // is the frame's budget that stops this draw.
        EXPECT_EQ(log.Count("ERROR:  (thread 'stream_test':  streaming buffer overflow (vbcapacity=704064->699050)  "
                            "(ibcapacity=0->1000)\n"),
                  1);
        // The frame's check reports it once more and starts the next frame's count.
        bench.Rings().CheckFrame();
        EXPECT_EQ(log.Count("ERROR:  (sbv buffer overflow:  tused=704064  reserved=699050)\n"), 1);
        EXPECT_EQ(bench.Rings().vertex_bytes_frame, 0u);
        // The same draw that was dropped above now passes, since the count began again at 0.
        world.renderer.DrawStreamed(bench.draw, *shader, 1, 1, 2000, many.data(), 0, 0, nullptr);
        EXPECT_GT(bench.list.GetEntryCount(), recorded);
    }
    // The bench is gone by now; the world gets its own image count back before it is torn down.
    world.renderer.swapchain_image_count = images;
}

TEST(qzrenderer_vulkan_streambuffers, ADrawNoRingCouldHoldIsRefusedBeforeAnyCopy)
{
    QZTEST_VULKAN_DRAW_WORLD(world);
    qzxglshader* shader = world.Preloaded("depth_onlynotex");
    ASSERT_NE(shader, nullptr);
    streamtestbench bench(world, 96, 8);
    const std::vector<float> nine = StreamTestPositions(9, 1.0f); // 108 bytes
    const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};               // 12 bytes

    struct refusedcase
    {
        uint32_t vertices;
        uint32_t indexCount;
    };

    // Nine vertices need 108 of 96 bytes. In the second case the vertices fit with 36 bytes, but
    // six 16-bit indices need 12 of 8, so both sizes must be checked before the vertices are
    // copied.
    for (const refusedcase& c : {refusedcase{9, 0}, refusedcase{3, 6}})
    {
        SCOPED_TRACE(c.vertices);
        // A new capture for each case, so the count of 1 below belongs to this draw alone.
        qztest_logcapture log;
        world.renderer.DrawStreamed(bench.draw, *shader, 1, 0, c.vertices, nine.data(), c.indexCount, 0, indices);
        EXPECT_EQ(bench.list.GetEntryCount(), 0u);
        EXPECT_EQ(bench.Rings().vertex_position, 0u);
        EXPECT_EQ(bench.Rings().vertex_bytes_frame, 0u);
        EXPECT_EQ(log.Count("larger than its ring"), 1);
        const std::vector<uint8_t> zeros(96, 0);
        EXPECT_EQ(std::memcmp(bench.Rings().GetVertexMapped(), zeros.data(), 96), 0);
    }
}

TEST(qzrenderer_vulkan_streambuffers, TheSixFormatsMatchTheVertexRecordsAndTheLayoutKeyFormula)
{
    // What a format must report, with two values taken from the record's C++ layout: recordSize
    // and formulaKey. They catch a record whose fields move while the format stays as it was.
    struct formatcase
    {
        uint32_t format;
        uint32_t stride;
        uint32_t mask;
        uint64_t key;
        uint64_t recordSize;
        uint64_t formulaKey;
        uint32_t words[4]; // kind | type << 8 | components << 16 | offset << 24
    };

    // The mask has one bit per kind, so kinds 0 and 2 give 0x5. The word 0x10040200 reads as kind
    // 0, type 2, 4 components, offset 16. The key leaves the type out, so only the words check it.
    const formatcase cases[] = {
        {0, 12, 0x1, 0x30, 12, StreamTestKey({{0, 3, 0}}), {0x00030200}},
        {1,
         32,
         0x5,
         0x400050,
         sizeof(qzrenderer_vertex1),
         StreamTestKey(
             {{2, 4, offsetof(qzrenderer_vertex1, attribute2)}, {0, 4, offsetof(qzrenderer_vertex1, position)}}),
         {0x00040202, 0x10040200}},
        {2,
         16,
         0x11,
         0x2800000020,
         sizeof(qzrenderer_vertex2),
         StreamTestKey(
             {{0, 2, offsetof(qzrenderer_vertex2, position)}, {4, 2, offsetof(qzrenderer_vertex2, attribute4)}}),
         {0x00020200, 0x08020204}},
        {3,
         48,
         0x15,
         0x5000600040,
         sizeof(qzrenderer_vertex3),
         StreamTestKey({{0, 4, offsetof(qzrenderer_vertex3, position)},
                        {4, 4, offsetof(qzrenderer_vertex3, attribute4)},
                        {2, 4, offsetof(qzrenderer_vertex3, attribute2)}}),
         {0x00040200, 0x10040204, 0x20040202}},
        {4,
         20,
         0x15,
         0x2800500020,
         sizeof(qzrenderer_vertex4),
         StreamTestKey({{0, 2, offsetof(qzrenderer_vertex4, position)},
                        {4, 2, offsetof(qzrenderer_vertex4, attribute4)},
                        {2, 4, offsetof(qzrenderer_vertex4, attribute2)}}),
         {0x00020200, 0x08020204, 0x10040002}},
        {5,
         40,
         0x35,
         0x3C4C00640030,
         sizeof(qzrenderer_vertex5),
         StreamTestKey({{0, 3, offsetof(qzrenderer_vertex5, position)},
                        {4, 4, offsetof(qzrenderer_vertex5, attribute4)},
                        {5, 2, offsetof(qzrenderer_vertex5, attribute5)},
                        {2, 4, offsetof(qzrenderer_vertex5, attribute2)}}),
         {0x00030200, 0x0C040204, 0x1C020205, 0x24040002}},
    };
    for (const formatcase& c : cases)
    {
        SCOPED_TRACE(c.format);
        const qzxglvertexformat* format = qzrenderer_vulkan_StreamedFormat(c.format);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->stride, c.stride);
        EXPECT_EQ(format->stride, c.recordSize);
        EXPECT_EQ(format->kind_mask, c.mask);
        EXPECT_EQ(format->layout_key, c.key);
        EXPECT_EQ(format->layout_key, c.formulaKey);
        for (uint32_t i = 0; i < qzxglvertexformat::kMaxAttributes; ++i)
        {
            // Entries left out of a case's words are 0, which no real attribute can be as its
            // component count is not 0. Those and the slots from 4 on must hold the unused word.
            const uint32_t expected = i < 4 && c.words[i] != 0 ? c.words[i] : qzxglvertexformat::kUnusedWord;
            EXPECT_EQ(format->attributes[i], expected) << i;
        }
    }
    // The count is the first number past the valid formats and must give null instead of an entry.
    EXPECT_EQ(qzrenderer_vulkan_StreamedFormat(kStreamedFormatCount), nullptr);
}
