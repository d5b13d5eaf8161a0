/*
 * Checks buffers that shaders read as textures: how they are made, how their contents are updated
 * and how they are released. gl_TextureBufferCreate yields a buffer object and a qztexture entered
 * in the texture cache, and the Vulkan buffer and its view hang on that texture's renderer object,
 * which TexelTestObject fetches. Updates count single components, not texels, and floats are
 * converted to halves when the format asks for it. Host-visible buffers are read through their
 * mapping, while device-local ones need a staging bracket and a submit first, which
 * TexelTestUpdate provides. All tests but the format table and the last one run on Lavapipe.
 */
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_texturebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "renderer/vulkan/qzrenderer_vulkan_texturebuffer.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "support/qztest_lavapiperenderer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkanrun.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace texturebuffertest
{
qzstring_u8 TexelTestText(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// The processor's own conversion with round-toward-zero, the outside reference for the halves.
__attribute__((target("f16c"))) uint16_t TexelTestProcessorHalf(float value)
{
    // The instruction converts four floats at once; the value sits in the lowest lane and the
    // other three are zero. The function is compiled for F16C on its own, so callers must ask the
    // processor for it first.
    const __m128i half = _mm_cvtps_ph(_mm_set_ss(value), _MM_FROUND_TO_ZERO);
    return uint16_t(_mm_extract_epi16(half, 0));
}

// Gives null when the buffer has no texture, or when the texture's object is missing or of another
// class. The pointer is borrowed: it is good only as long as the buffer keeps its texture.
qzrenderer_vulkan_texture* TexelTestObject(const qzrenderer_texturebuffer& buffer)
{
    qztexture* texture = buffer.GetSamplerTexture();
    return texture != nullptr ? dynamic_cast<qzrenderer_vulkan_texture*>(texture->renderer_object.get()) : nullptr;
}

// The buffer's bytes: straight from its mapping, or copied into a mapped buffer on the device first.
std::vector<uint8_t> TexelTestRead(qztest_lavapiperenderer& start, const qzrenderer_vulkan_texture& object)
{
    const uint32_t size = object.buffer.size;
    // A mapping exists for host-visible memory. Without one the bytes can be reached only by a
    // copy on the device, so updates must have been submitted before this call.
    if (object.buffer.memory.mapped != nullptr)
    {
        const auto* bytes = static_cast<const uint8_t*>(object.buffer.memory.mapped);
        return std::vector<uint8_t>(bytes, bytes + size);
    }
    return qztest_ReadBuffer(start.renderer, start.main, object.buffer.buffer, size);
}

// An update inside a staging bracket of the main context, its copy run before returning.
template <typename UpdateFn> void TexelTestUpdate(qztest_lavapiperenderer& start, UpdateFn&& update)
{
    // The submit comes last because a device-local update is merely recorded until then, and a
    // read before it would see the old bytes.
    start.renderer.gl_StagingBuffersBegin(start.main);
    update();
    start.renderer.gl_StagingBuffersEnd(start.main);
    start.SubmitQueuedHolders();
}
} // namespace texturebuffertest

TEST(qzrenderer_vulkan_texturebuffer, EachTexelFormatGivesItsViewFormatTextureTypeAndElementSize)
{
    struct formatrow
    {
        int32_t texel_format;
        int32_t vk_format;
        int32_t type;
        uint32_t bytes;
    };

    // The second column holds VkFormat numbers: 100, 103 and 109 are one, two and four 32-bit
    // floats, and 76, 83 and 97 the same in halves. The unknown formats 6 and -1 fall back to the
    // view format of format 2 but get an element size of 0, which makes the buffer size 0 as well.
    const formatrow rows[] = {{0, 100, 3, 4}, {1, 103, 4, 8}, {2, 109, 6, 16}, {3, 76, 7, 2},
                              {4, 83, 8, 4},  {5, 97, 9, 8},  {6, 109, 6, 0},  {-1, 109, 6, 0}};
    for (const formatrow& row : rows)
    {
        SCOPED_TRACE(row.texel_format);
        const qzrenderer_vulkan_texelformat texel = qzrenderer_vulkan_GetTexelFormat(row.texel_format);
        EXPECT_EQ(int32_t(texel.format), row.vk_format);
        EXPECT_EQ(texel.texture_type, row.type);
        EXPECT_EQ(texel.element_bytes, row.bytes);
    }
}

TEST(qzrenderer_vulkan_texturebuffer, ABufferIsDescribedInTheTextureCacheAndUpdatedWithinItsBytesOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    // The reference conversion would stop the test with an illegal instruction on a processor
    // without F16C, so the halves are compared only where it is present.
    const bool f16c = __builtin_cpu_supports("f16c");

    struct bufferrow
    {
        const char* what;
        int32_t texel_format;
        bool host_visible;
    };

    const bufferrow rows[] = {{"halves, mapped", 3, true},
                              {"halves, device-local", 3, false},
                              {"rg halves, mapped", 4, true},
                              {"floats, device-local", 0, false}};
    // The second value lies beyond the largest finite half, 65504, and rounding toward zero turns
    // it into -65504 (0xFBFF), not infinity. A third becomes 0x3555.
    const float values[3] = {1.0f / 3.0f, -65519.0f, 0.1f};
    for (const bufferrow& row : rows)
    {
        SCOPED_TRACE(row.what);
        std::unique_ptr<qzrenderer_texturebuffer> buffer;
        // Counted anew for each row, after the buffer of the previous row is gone, so the
        // difference is exactly the entry made by this one.
        const uint64_t cacheBefore = qztexturecache::GetCount();
        ASSERT_TRUE(start.renderer.gl_TextureBufferCreate(texturebuffertest::TexelTestText("tb_test"), 10,
                                                          row.texel_format, buffer, row.host_visible));
        EXPECT_EQ(qztexturecache::GetCount(), cacheBefore + 1);
        auto* texel = dynamic_cast<qzrenderer_vulkan_texturebuffer*>(buffer.get());
        ASSERT_NE(texel, nullptr);
        qztexture* texture = buffer->GetSamplerTexture();
        ASSERT_NE(texture, nullptr);
        const qzrenderer_vulkan_texelformat format = qzrenderer_vulkan_GetTexelFormat(row.texel_format);
        EXPECT_EQ(texture->type, format.texture_type);
        EXPECT_EQ(texture->target, 5);
        EXPECT_EQ(texture->width, 10);
        EXPECT_EQ(texture->height, 1);
        EXPECT_FALSE(texture->mipmapped);
        EXPECT_EQ(texture->GetName(), texturebuffertest::TexelTestText("tb_test"));
        qzrenderer_vulkan_texture* object = texturebuffertest::TexelTestObject(*buffer);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->type, qzrenderer_vulkan_texture::kTypeBuffer);
        EXPECT_NE(object->buffer_view, nullptr);
        // The size is ten texels, so 20 bytes for halves and 40 for pairs of halves or single
        // floats.
        EXPECT_EQ(object->buffer.size, 10 * format.element_bytes);
        // Both objects must name the same Vulkan buffer, or updates would go to one and shaders
        // would read the other.
        EXPECT_EQ(texel->buffer, object->buffer.buffer);
        EXPECT_EQ(object->buffer.memory.mapped != nullptr, row.host_visible);

        // Zeros over the whole buffer (its memory starts undefined), then three values from element 2: bytes
        // 2 × size on, the rest left zero.
        const uint32_t element = row.texel_format >= 3 ? 2 : 4;
        // The divisor is the size of a component, not of a texel: the 40 bytes of the pairs of
        // halves take 20 zeros.
        const std::vector<float> zeros(object->buffer.size / element, 0.0f);
        texturebuffertest::TexelTestUpdate(start,
                                           [&]
                                           {
                                               start.renderer.gl_TextureBufferUpdate(nullptr, *buffer, zeros.data(),
                                                                                     uint32_t(zeros.size()), 0);
                                               // The second update must land on top of the first
                                               // although both sit in one bracket. Its start also
                                               // counts components, so for pairs of halves element
                                               // 2 is the first component of texel 1.
                                               start.renderer.gl_TextureBufferUpdate(nullptr, *buffer, values, 3, 2);
                                           });
        const std::vector<uint8_t> bytes = texturebuffertest::TexelTestRead(start, *object);
        for (uint32_t i = 0; i < bytes.size(); ++i)
        {
            // For halves the three values fill bytes 4 to 9 and for floats bytes 8 to 19; whatever
            // lies outside must still be zero.
            if (i < 2 * element || i >= 5 * element)
            {
                EXPECT_EQ(bytes[i], 0) << i;
            }
        }
        for (uint32_t i = 0; i < 3; ++i)
        {
            if (element == 2)
            {
                uint16_t half = 0;
                // Copied out rather than read through a cast pointer, because a byte vector must
                // not be read as another type in place.
                std::memcpy(&half, bytes.data() + (2 + i) * 2, 2);
                if (f16c)
                {
                    EXPECT_EQ(half, texturebuffertest::TexelTestProcessorHalf(values[i])) << i;
                }
            }
            else
            {
                float value = 0.0f;
                std::memcpy(&value, bytes.data() + (2 + i) * 4, 4);
                // Floats are stored without conversion, so exact equality is right here.
                EXPECT_EQ(value, values[i]);
            }
        }
    }
}

TEST(qzrenderer_vulkan_texturebuffer, UpdatesPastTheEndOrOfTheWrongTypeAreRefusedWithTheirLinesOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    std::unique_ptr<qzrenderer_texturebuffer> halves;
    ASSERT_TRUE(
        start.renderer.gl_TextureBufferCreate(texturebuffertest::TexelTestText("tb_halves"), 10, 3, halves, true));
    qzrenderer_vulkan_texture* object = texturebuffertest::TexelTestObject(*halves);
    ASSERT_NE(object, nullptr);
    // The buffer is host-visible, so this test can watch the bytes directly after each update,
    // with no staging bracket and no submit.
    auto* mapped = static_cast<uint16_t*>(object->buffer.memory.mapped);
    ASSERT_NE(mapped, nullptr);
    const uint16_t raw[4] = {0x3C00, 0x4000, 0x4200, 0x4400};
    const float floats[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    {
        // Ending exactly at the end: taken.
        qztest_logcapture log;
        // Two halves from element 8 cover bytes 16 to 19 of 20, the last range that fits.
        start.renderer.gl_TextureBufferUpdate16(nullptr, *halves, raw, 2, 8);
        EXPECT_FALSE(log.Contains("overflow"));
        EXPECT_EQ(mapped[8], 0x3C00);
        EXPECT_EQ(mapped[9], 0x4000);
    }

    struct refusedrow
    {
        const char* what;
        bool sixteen;
        uint32_t count;
        uint32_t first;
        const char* line;
    };

    // Each line gives the byte offset, the byte count and the buffer size: 3 halves from element 8
    // are 6 bytes at 16. In the last two rows the doubled number is 2^32 and prints as 0 in 32
    // bits, yet the update must be refused, so the check cannot rest on the wrapped values.
    const refusedrow rows[] = {
        {"16-bit one element past the end", true, 3, 8, "(texture buffer copy overflow -> 16 6 -> 20)\n"},
        {"float one element past the end", false, 1, 10, "(texture buffer copy overflow -> 20 2 -> 20)\n"},
        {"offset beyond 32 bits", true, 1, 0x80000000u, "(texture buffer copy overflow -> 0 2 -> 20)\n"},
        {"count beyond 32 bits", false, 0x80000000u, 0, "(texture buffer copy overflow -> 0 0 -> 20)\n"},
    };
    for (const refusedrow& row : rows)
    {
        SCOPED_TRACE(row.what);
        qztest_logcapture log;
        if (row.sixteen)
        {
            start.renderer.gl_TextureBufferUpdate16(nullptr, *halves, raw, row.count, row.first);
        }
        else
        {
            start.renderer.gl_TextureBufferUpdate(nullptr, *halves, floats, row.count, row.first);
        }
        // The source arrays hold four elements while one row asks for 0x80000000, so the refusal
        // has to come before any source data is read.
        EXPECT_TRUE(log.Contains(row.line)) << log.GetText();
        EXPECT_EQ(mapped[8], 0x3C00);
        EXPECT_EQ(mapped[9], 0x4000);
    }

    std::unique_ptr<qzrenderer_texturebuffer> floatsBuffer;
    ASSERT_TRUE(
        start.renderer.gl_TextureBufferCreate(texturebuffertest::TexelTestText("tb_floats"), 4, 0, floatsBuffer, true));
    {
        qztest_logcapture log;
        start.renderer.gl_TextureBufferUpdate16(nullptr, *floatsBuffer, raw, 1, 0);
        // The type in the line is the texture type from the format table, where format 0 gives 3,
        // a 32-bit float that takes no 16-bit data.
        EXPECT_TRUE(log.Contains("(error uploading data to texture 'tb_floats':  size=4x1  invalid type=3)\n"));
        const auto* bytes =
            static_cast<const uint8_t*>(texturebuffertest::TexelTestObject(*floatsBuffer)->buffer.memory.mapped);
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[1], 0);
    }
}

TEST(qzrenderer_vulkan_texturebuffer, AnUnknownFormatAsksForAnEmptyBufferWhichVulkanCannotMakeOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    std::unique_ptr<qzrenderer_texturebuffer> buffer;
    // A working buffer is made first, so that the failed call below has something to replace and a
    // null result proves that it was dropped.
    ASSERT_TRUE(start.renderer.gl_TextureBufferCreate(texturebuffertest::TexelTestText("tb_old"), 4, 2, buffer, true));
    qztest_logcapture log;
    // Format 9 is outside the table, so its element size is 0 and so is the size asked for, which
    // Vulkan does not allow for a buffer.
    EXPECT_FALSE(
        start.renderer.gl_TextureBufferCreate(texturebuffertest::TexelTestText("tb_unknown"), 4, 9, buffer, true));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_NE(log.GetText(), "");
}

TEST(qzrenderer_vulkan_texturebuffer, MakingABufferAgainReleasesThePreviousTextureOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    std::unique_ptr<qzrenderer_texturebuffer> buffer;
    const uint64_t before = qztexturecache::GetCount();
    ASSERT_TRUE(
        start.renderer.gl_TextureBufferCreate(texturebuffertest::TexelTestText("tb_again"), 4, 2, buffer, true));
    // Taken after the first creation, so the later difference is the release caused by making the
    // buffer again.
    const uint64_t releasesBefore = start.renderer.texture_releases.GetCount();
    ASSERT_TRUE(
        start.renderer.gl_TextureBufferCreate(texturebuffertest::TexelTestText("tb_again"), 8, 2, buffer, true));
    // One entry more than at the start, not two: the texture of the first buffer has left the
    // cache.
    EXPECT_EQ(qztexturecache::GetCount(), before + 1);
    // The first buffer's Vulkan objects wait in the release list for the frames that may read them.
    EXPECT_EQ(start.renderer.texture_releases.GetCount(), releasesBefore + 1);
    EXPECT_EQ(buffer->GetSamplerTexture()->width, 8);
    buffer.reset();
    // Destroying the buffer also takes its texture out of the cache, which brings the count back
    // to the start.
    EXPECT_EQ(qztexturecache::GetCount(), before);
}

TEST(qzrenderer_vulkan_texturebuffer, ARendererWithoutADeviceMakesNoBuffer)
{
    // This renderer is constructed but never started, so it has no device, and the test runs
    // without Lavapipe. The creation must fail with a log line before it touches Vulkan.
    qzrenderer_vulkan renderer;
    qztest_logcapture log;
    std::unique_ptr<qzrenderer_texturebuffer> buffer;
    EXPECT_FALSE(renderer.gl_TextureBufferCreate(texturebuffertest::TexelTestText("tb_none"), 4, 0, buffer, false));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_TRUE(log.Contains("(texture buffer 'tb_none' not made: no device)\n"));
}
