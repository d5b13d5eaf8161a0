/*
 * Tests the path from pixel or float data through the OpenGL renderer to GL textures and texture
 * buffers. Update logic runs against a fake function table that records sub-image calls, so sizes,
 * levels and source addresses can be compared without a GL context. Tests that need real storage
 * or decoding run inside WithRenderer and read the result back through GL queries. Those queries
 * look at whatever texture or buffer is bound, so a bind has to come before the readback. The
 * record list is static and shared, so it is emptied when a driver is built and between the steps
 * of a test.
 */
#include "platform/qzplatform_glcontext.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_texture.h"
#include "renderer/opengl/qzrenderer_opengl_texturebuffer.h"
#include "renderer/opengl/qzrenderer_opengl_texturebuilder.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_glwindow.h"
#include "support/qztest_logcapture.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>
#include <immintrin.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// One sub-image call of a recording driver.
struct upload
{
    GLenum target;
    GLint level;
    GLint x;
    GLint y;
    GLsizei width;
    GLsizei height;
    // The address exactly as handed to GL. The bytes behind it are not copied, so tests compare
    // its position in the source buffer and not its contents.
    const void* data;
};

std::vector<upload>& Uploads()
{
    // Kept in a static because the fake GL entries are captureless lambdas: they must convert to
    // plain function pointers and so cannot hold a pointer to the driver object.
    static std::vector<upload> uploads;
    return uploads;
}

// A driver that records 2D sub-image uploads and ignores binding and unpack state.
struct recordingdriver
{
    recordingdriver()
    {
        // Drops what an earlier test recorded, so that indices into the list start at 0 for this
        // driver.
        Uploads().clear();
        // These four entries are the ones filled in here. An update path that starts to call
        // another GL function needs an entry for it as well.
        table.glPixelStorei = [](GLenum, GLint) {};
        table.glActiveTexture = [](GLenum) {};
        table.glBindTexture = [](GLenum, GLuint) {};
        table.glTexSubImage2D = [](GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum,
                                   GLenum, const void* data) {
            Uploads().push_back({target, level, x, y, width, height, data});
        };
        qzwinogl_functions::Install(&table);
    }

    // Uninstalls the table before its memory goes away, so later code does not call through a
    // destroyed object.
    ~recordingdriver() { qzwinogl_functions::Install(nullptr); }

    // Copying is off because the destructor of a copy would uninstall the table while the original
    // is still in use.
    recordingdriver(const recordingdriver&) = delete;
    recordingdriver& operator=(const recordingdriver&) = delete;

    qzwinogl_functions table;
};

std::unique_ptr<qztexture> MakeTexture(int32_t type, int32_t target, int32_t width, int32_t height,
                                       std::vector<uint8_t> bytes = {}, int32_t mipCount = 1, bool mipmapped = false,
                                       int32_t depth = 1)
{
    // Empty bytes stand for a texture without pixels. The copy is skipped then, because the data
    // pointer of an empty vector may be null and memcpy needs valid pointers even for zero bytes.
    qzlist<uint8_t> pixels;
    pixels.Resize(bytes.size());
    if (!bytes.empty())
    {
        std::memcpy(pixels.begin(), bytes.data(), bytes.size());
    }
    return std::make_unique<qztexture>(type, target, width, height, depth, 0, 1, 1, mipmapped, mipCount, 0.0f,
                                       qzstring_path("test_texture"), pixels);
}

// A texture with an adopted GL name, allocated at its full size: updates reach the recording driver.
std::unique_ptr<qztexture> MakeRecordedTexture(int32_t target, int32_t width, int32_t height)
{
    auto texture = MakeTexture(qztexture::kTypeR, target, width, height);
    // The update path checks regions against these allocated sizes, which normal creation would
    // fill in. Tests lower them to imitate a texture whose largest levels were dropped.
    texture->uploaded_width = uint32_t(width);
    texture->uploaded_height = uint32_t(height);
    // The name 7 is never created in GL. It works because the recording driver ignores binds. The
    // GL target is GL_TEXTURE_2D whatever target the texture itself was given.
    texture->renderer_object = std::make_unique<qzrenderer_opengl_texture>(GL_TEXTURE_2D, 7u);
    return texture;
}

// The attribute enables F16C for this one function, so the rest of the program still runs on a CPU
// without it. Callers must check for the feature first, or the conversion instruction faults.
__attribute__((target("f16c"))) uint16_t CpuHalfTowardZero(float value)
{
    return uint16_t(_cvtss_sh(value, _MM_FROUND_TO_ZERO));
}

GLint LevelParameter(GLenum target, GLint level, GLenum name)
{
    // The entry point is looked up on the first call and then kept, so that call has to come from
    // inside WithRenderer.
    static const auto query = reinterpret_cast<PFNGLGETTEXLEVELPARAMETERIVPROC>(
        qzplatform_glcontext::GetProcAddress("glGetTexLevelParameteriv"));
    // GL leaves the output alone when the query fails, so -1 in a test failure points to a
    // rejected query and not to a wrong size.
    GLint value = -1;
    query(target, level, name, &value);
    return value;
}

GLint TextureParameter(GLenum target, GLenum name)
{
    static const auto query =
        reinterpret_cast<PFNGLGETTEXPARAMETERIVPROC>(qzplatform_glcontext::GetProcAddress("glGetTexParameteriv"));
    GLint value = -1;
    query(target, name, &value);
    return value;
}

GLuint NameOf(const qztexture& texture)
{
    // The cast gives null both for a texture without an object and for an object of another kind.
    // Both become 0, a name GL never hands out, so 0 reads as "not created yet".
    const auto* object = dynamic_cast<const qzrenderer_opengl_texture*>(texture.renderer_object.get());
    return object != nullptr ? object->GetTextureName() : 0;
}

// Runs body on a render thread with an initialised, current OpenGL renderer.
void WithRenderer(const std::function<void(qzrenderer_opengl&)>& body)
{
    // A failing ASSERT in the body returns from the body alone. Code placed after this call cannot
    // assume that the body ran to its end.
    qztest_WithOpenGLRenderer(body);
}
} // namespace

// Pins the edges of the conversion. Values above the largest half, 65504, still give 0x7BFF up to
// 65519, and from 65520 on the result is infinity. Tiny values become a zero that keeps its sign,
// and NaN becomes a quiet NaN that keeps its sign too.
TEST(qzrenderer_opengl_texturebuffer, ToHalfKeepsNumbersAndMendsTheEnds)
{
    // clang-format off
    const struct { float value; uint16_t half; } cases[] = {
        {1.0f, 0x3C00}, {0.5f, 0x3800}, {65504.0f, 0x7BFF}, {-2.0f, 0xC000}, {1e-10f, 0x0000}, {-1e-10f, 0x8000},
        {65519.0f, 0x7BFF}, {65520.0f, 0x7C00}, {-1e9f, 0xFC00}, {INFINITY, 0x7C00}, {-INFINITY, 0xFC00},
        {NAN, 0x7E00}, {std::copysign(NAN, -1.0f), 0xFE00},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        EXPECT_EQ(qzrenderer_opengl_texturebuffer::ToHalf(c.value), c.half) << c.value;
    }
}

// Compares with the hardware conversion between 2^-14 and 65504. The range stops there because the
// two differ by design above it: rounding toward zero would keep 65520 at 0x7BFF, while ToHalf
// gives infinity.
TEST(qzrenderer_opengl_texturebuffer, ToHalfMatchesTheCpuTowardZeroOverTheNormalRange)
{
    if (!__builtin_cpu_supports("f16c"))
    {
        GTEST_SKIP() << "no F16C on this CPU";
    }
    // Every 31st float from the smallest normal half up to the largest, both signs, ends included.
    uint32_t mismatches = 0;
    // The step is 31 until it would jump past the end, then it is cut so that the last value is
    // hit exactly: the final regular stop lies 15 below 0x477FE000, so one step of 15 follows. At
    // the end itself the step is 31 again, which ends the loop. As 31 is odd, the stops run
    // through every pattern of the 13 mantissa bits that a half drops.
    for (uint64_t bits = 0x38800000u; bits <= 0x477FE000u;
         bits += (bits + 31u > 0x477FE000u && bits != 0x477FE000u) ? 0x477FE000u - bits : 31u)
    {
        for (uint32_t sign : {0u, 0x80000000u})
        {
            const uint32_t word = uint32_t(bits) | sign;
            float value = 0.0f;
            std::memcpy(&value, &word, sizeof(value));
            // Every mismatch is counted, but only the first four are printed, so a broken
            // conversion does not flood the log with millions of lines.
            if (qzrenderer_opengl_texturebuffer::ToHalf(value) != CpuHalfTowardZero(value) && ++mismatches < 5)
            {
                ADD_FAILURE() << std::hex << word;
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(qzrenderer_opengl_texturebuilder, UpdatesClipQueueLevelsAndKeepToTheAllocation)
{
    // Declared first and so destroyed last: the renderer and the textures below are torn down
    // while the fake table is still installed.
    const recordingdriver gl;
    qzrenderer_opengl renderer;
    // Large enough for the longest chain used below: 65536 x 1 at one byte per texel needs 65536 +
    // 32768 + ... + 1 = 131071 bytes, and this holds 131072.
    std::vector<uint8_t> data(1 << 17, 0);

    // Past the right and bottom edges: clipped.
    auto texture = MakeRecordedTexture(qztexture::kTarget2d, 64, 32);
    // The texture ends at 64 x 32, so from (60, 30) a 10 x 10 region keeps 64 - 60 = 4 columns and
    // 32 - 30 = 2 rows.
    renderer.gl_TextureUpdateRegion(nullptr, *texture, data.data(), 60, 30, 10, 10);
    ASSERT_EQ(Uploads().size(), 1u);
    EXPECT_EQ(Uploads()[0].width, 4);
    EXPECT_EQ(Uploads()[0].height, 2);

    // All levels of 256 × 64: nine levels, each one's bytes after the previous one's.
    Uploads().clear();
    texture = MakeRecordedTexture(qztexture::kTarget2d, 256, 64);
    renderer.gl_TextureUpdateLayer(nullptr, *texture, true, data.data());
    const int32_t sizes[9][2] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    ASSERT_EQ(Uploads().size(), 9u);
    uint64_t offset = 0;
    for (int32_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ(Uploads()[i].level, i);
        EXPECT_EQ(Uploads()[i].width, sizes[i][0]);
        EXPECT_EQ(Uploads()[i].height, sizes[i][1]);
        EXPECT_EQ(Uploads()[i].data, data.data() + offset);
        // One byte per texel makes width times height the byte size of a level, so level 1 starts
        // at 16384 and level 2 at 16384 + 4096 = 20480. A side that has reached 1 stays at 1.
        offset += uint64_t(sizes[i][0]) * uint64_t(sizes[i][1]);
    }

    // The directly updated kind writes level 0 only.
    Uploads().clear();
    // A width of 256 would allow nine levels, so a single record shows that no chain was written.
    texture = MakeRecordedTexture(4, 256, 1);
    renderer.gl_TextureUpdateWithMipmaps(nullptr, *texture, data.data(), 3);
    ASSERT_EQ(Uploads().size(), 1u);
    EXPECT_EQ(Uploads()[0].level, 0);

    // A region larger than the allocation (levels dropped at creation) is not queued.
    Uploads().clear();
    texture = MakeRecordedTexture(qztexture::kTarget2d, 256, 256);
    // The region is 200 wide, which fits the nominal 256 but not the allocated 128. The empty list
    // shows that it is dropped whole and not clipped to 128.
    texture->uploaded_width = 128;
    texture->uploaded_height = 128;
    renderer.gl_TextureUpdateRegion(nullptr, *texture, data.data(), 0, 0, 200, 10);
    EXPECT_TRUE(Uploads().empty());

    // 17 levels: the 17th is counted, not queued.
    Uploads().clear();
    texture = MakeRecordedTexture(qztexture::kTarget2d, 65536, 1);
    renderer.gl_TextureUpdateLayer(nullptr, *texture, true, data.data());
    EXPECT_EQ(Uploads().size(), 16u);
    // A borrowed pointer: the texture keeps ownership, so assigning a new texture would leave it
    // dangling.
    auto* object = dynamic_cast<qzrenderer_opengl_texture*>(texture->renderer_object.get());
    qzrenderer_opengl_uploadbatch& batch = object->BeginUploadBatch(false, false);
    for (uint32_t i = 0; i < 17; ++i)
    {
        qzrenderer_opengl_uploadregion region;
        region.size = 10;
        // Sixteen regions are accepted and the seventeenth is refused, which is how the upload
        // above ended with 16 records for 17 levels.
        EXPECT_EQ(batch.Add(region), i < 16);
    }
    EXPECT_EQ(batch.count, 16u);
    // The refused region still adds its size, so the total is 17 x 10 = 170 although 16 regions
    // are stored.
    EXPECT_EQ(batch.total, 170u);
    object->EndUploadBatch(false);
    EXPECT_TRUE(object->GetPendingBatches().empty());
}

TEST(qzrenderer_opengl_texturebuilder, UnsupportedAndEmptyTexturesGetNoObject)
{
    // Must exist before the textures are tried, so that the messages of the refusals are captured.
    const qztest_logcapture log;
    qzrenderer_opengl renderer;
    for (int32_t type : {16, 19, 27, 28, -1})
    {
        auto texture = MakeTexture(type, qztexture::kTarget2d, 8, 8);
        EXPECT_FALSE(renderer.CreateDeviceTexture(nullptr, nullptr, *texture, 0, 0));
        EXPECT_EQ(texture->renderer_object, nullptr);
    }
    // A supported type with a width of 0 is refused as well.
    auto empty = MakeTexture(qztexture::kTypeRgba, qztexture::kTarget2d, 0, 8);
    EXPECT_FALSE(renderer.CreateDeviceTexture(nullptr, nullptr, *empty, 0, 0));
    EXPECT_NE(log.GetText().find("(texture 'test_texture' not supported on this platform -> "), std::string::npos);
}

TEST(qzrenderer_opengl_texturebuilder, LevelSelectionFollowsTheQuality)
{
    if (std::getenv("MESA_GL_VERSION_OVERRIDE") != nullptr)
    {
        GTEST_SKIP() << "the driver's version is overridden";
    }
    WithRenderer(
        [](qzrenderer_opengl& renderer)
        {
            // From 4096, the widths 2048, 1024 and 512 mean one, two and three dropped levels. The
            // first two cases share quality 1 and differ in type, so the selection depends on both
            // values.
            const struct
            {
                int32_t type;
                int32_t quality;
                GLint width;
            } cases[] = {{12, 1, 2048}, {qztexture::kTypeRgba, 1, 1024}, {qztexture::kTypeRgba, 3, 512}};
            for (const auto& c : cases)
            {
                // All 13 levels from 4096 down to 1 are supplied, so a smaller first level can be
                // taken from the data. The size is asked for in 64 bits and covers the whole
                // chain.
                const uint64_t bytes = qztexture_GetDataSize64(4096, 4096, c.type, true);
                auto texture =
                    MakeTexture(c.type, qztexture::kTarget2d, 4096, 4096, std::vector<uint8_t>(bytes, 0x40), 13, true);
                ASSERT_TRUE(renderer.CreateDeviceTexture(nullptr, nullptr, *texture, c.quality, 0));
                qzgl().glBindTexture(GL_TEXTURE_2D, NameOf(*texture));
                EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), c.width) << c.type << " " << c.quality;
                // The allocated size has to be recorded on the texture, because later updates are
                // checked against it and not against the nominal 4096.
                EXPECT_EQ(texture->uploaded_width, uint32_t(c.width));
            }
            // One level with the mipmaps flag: the full immutable chain; a 4 × 4 ETC texture: one level.
            auto single = MakeTexture(qztexture::kTypeRgba, qztexture::kTarget2d, 64, 32,
                                      std::vector<uint8_t>(64 * 32 * 4, 1), 1, true);
            ASSERT_TRUE(renderer.CreateDeviceTexture(nullptr, nullptr, *single, 0, 0));
            qzgl().glBindTexture(GL_TEXTURE_2D, NameOf(*single));
            // A side of 64 gives the levels 64, 32, 16, 8, 4, 2 and 1. The query returns 0 for
            // storage that is not immutable, so 7 proves both the kind of storage and its length.
            EXPECT_EQ(TextureParameter(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS), 7);
            auto etc =
                MakeTexture(qztexture::kTypeRgbEtc1, qztexture::kTarget2d, 4, 4, std::vector<uint8_t>(8, 0), 1, true);
            ASSERT_TRUE(renderer.CreateDeviceTexture(nullptr, nullptr, *etc, 0, 0));
            qzgl().glBindTexture(GL_TEXTURE_2D, NameOf(*etc));
            EXPECT_EQ(TextureParameter(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS), 1);
        });
}

// A texture given only its first level gets a chain of rounded 2 x 2 means (a side of one texel takes it twice, an
// odd side leaves its last row or column out); one without pixels gets a chain of zeros.
TEST(qzrenderer_opengl_texturebuilder, MipChainOfAFirstLevelIsItsBlockMeans)
{
    WithRenderer(
        [](qzrenderer_opengl& renderer)
        {
            // In the first case the red of the left block is (0 + 10 + 4 + 14) / 4 = 7 and that of
            // the right block is 603 / 4 = 150.75, so 151. Level 2 is computed from these rounded
            // values: (7 + 151) / 2 = 79, and for green (13 + 128) / 2 = 70.5, so halves round up
            // to 71.
            const struct
            {
                const char* label;
                int32_t type;
                int32_t width;
                int32_t height;
                // The 250s and 9s of the 5 x 3 case mark the column and row that must not count:
                // its first mean is (1 + 2 + 5 + 6) / 4 = 3.5, so 4, and a stray 250 would show at
                // once.
                std::vector<uint8_t> level0;
                std::vector<std::vector<uint8_t>> chain; // levels 1 onwards
            } cases[] = {
                {"rgba 4 x 2",
                 qztexture::kTypeRgba,
                 4,
                 2,
                 {0, 0, 0,  255, 10, 20, 30, 255, 100, 0,   0, 0,   101, 0,   0, 0,
                  4, 8, 12, 255, 14, 24, 34, 255, 200, 255, 0, 128, 202, 255, 1, 129},
                 {{7, 13, 19, 255, 151, 128, 0, 64}, {79, 71, 10, 160}}},
                {"r 5 x 3", qztexture::kTypeR, 5, 3, {1, 2, 3, 4, 250, 5, 6, 7, 8, 250, 9, 9, 9, 9, 9}, {{4, 6}, {5}}},
                {"rg 1 x 4", qztexture::kTypeRg, 1, 4, {0, 10, 2, 30, 4, 50, 6, 70}, {{1, 20, 5, 60}, {3, 40}}},
                {"rgba 2 x 2 without pixels", qztexture::kTypeRgba, 2, 2, {}, {std::vector<uint8_t>(4, 0)}},
            };
            for (const auto& c : cases)
            {
                SCOPED_TRACE(c.label);
                auto texture = MakeTexture(c.type, qztexture::kTarget2d, c.width, c.height, c.level0, 1, true);
                ASSERT_TRUE(renderer.CreateDeviceTexture(nullptr, nullptr, *texture, 0, 0));
                qzgl().glBindTexture(GL_TEXTURE_2D, NameOf(*texture));
                // Rows must be packed without padding. Level 1 of the 1 x 4 case has two rows of 2
                // bytes; with the default alignment of 4 the second row would be written past the
                // end of the 4-byte buffer.
                qzgl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
                const GLenum format =
                    c.type == qztexture::kTypeR ? GL_RED : (c.type == qztexture::kTypeRg ? GL_RG : GL_RGBA);
                for (size_t level = 1; level <= c.chain.size(); ++level)
                {
                    // The filler differs from the expected bytes, above all from the zeros of the
                    // case without pixels, so a read that writes nothing cannot pass.
                    std::vector<uint8_t> read(c.chain[level - 1].size(), 0xEE);
                    qzgl().glGetTexImage(GL_TEXTURE_2D, GLint(level), format, GL_UNSIGNED_BYTE, read.data());
                    EXPECT_EQ(read, c.chain[level - 1]) << "level " << level;
                }
                // Pack alignment belongs to the context and not to the texture, so the default is
                // put back for the next case.
                qzgl().glPixelStorei(GL_PACK_ALIGNMENT, 4);
            }
        });
}

TEST(qzrenderer_opengl_texturebuilder, CompressedBlocksDecodeToTheirColours)
{
    WithRenderer(
        [](qzrenderer_opengl& renderer)
        {
            // DXT1: white and black endpoints, the first row's indices 0, 1, 2, 3.
            std::vector<uint8_t> dxt1 = {0xFF, 0xFF, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
            // The first endpoint is greater than the second, which selects the mode with four
            // colours. Indices are read from the low bits up, so 0xE4 = 11 10 01 00 gives 0, 1, 2,
            // 3.
            auto texture = MakeTexture(qztexture::kTypeRgbS3tcDxt1, qztexture::kTarget2d, 4, 4, dxt1);
            ASSERT_TRUE(renderer.CreateDeviceTexture(nullptr, nullptr, *texture, 0, 0));
            std::vector<uint8_t> rgba(4 * 4 * 4, 0);
            qzgl().glBindTexture(GL_TEXTURE_2D, NameOf(*texture));
            qzgl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
            qzgl().glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            EXPECT_EQ(rgba[0], 255);
            EXPECT_EQ(rgba[4], 0);
            // The two mixed colours are about 170 and 85. The tolerance is there because decoders
            // may round the interpolation differently.
            EXPECT_NEAR(rgba[8], (2 * 255 + 0) / 3.0, 2.0);
            EXPECT_NEAR(rgba[12], (255 + 2 * 0) / 3.0, 2.0);

            // RGTC1: endpoints 255 and 0 (eight-value mode), first texels' indices 0, 1, 2.
            std::vector<uint8_t> rgtc = {255, 0, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00};
            // Indices take three bits each, lowest first: 0x88 followed by 0x00 gives 000, 001 and
            // 010, that is 0, 1 and 2. Index 2 is six parts of the first endpoint and one of the
            // second, about 218.6.
            auto red = MakeTexture(14, qztexture::kTarget2d, 4, 4, rgtc);
            ASSERT_TRUE(renderer.CreateDeviceTexture(nullptr, nullptr, *red, 0, 0));
            qzgl().glBindTexture(GL_TEXTURE_2D, NameOf(*red));
            std::vector<uint8_t> r(16, 0);
            qzgl().glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, r.data());
            EXPECT_EQ(r[0], 255);
            EXPECT_EQ(r[1], 0);
            EXPECT_NEAR(r[2], (6 * 255 + 0) / 7.0, 2.0);
        });
}

TEST(qzrenderer_opengl_texturebuilder, ArrayUploadStopsAtTheFirstShortLevel)
{
    WithRenderer(
        [](qzrenderer_opengl& renderer)
        {
            // Two layers of 8 × 8 with mips: level 0 whole, level 1 half there.
            std::vector<uint8_t> bytes(2 * 8 * 8 * 4 + 2 * 4 * 4 * 2, 0x5A);
            // Level 0 needs 2 x 8 x 8 x 4 = 512 bytes and is complete. Level 1 needs 128 but only
            // 64 are left, enough for one of its two layers.
            auto texture = MakeTexture(qztexture::kTypeRgba, 3, 8, 8, bytes, 1, true, 2);
            ASSERT_TRUE(renderer.CreateDeviceTexture(nullptr, nullptr, *texture, 0, 0));
            // Created with a count of 1 and the mipmaps flag, the texture ends up with the full
            // count for a side of 8: 8, 4, 2, 1.
            EXPECT_EQ(texture->mip_count, 4);
            qzgl().glBindTexture(GL_TEXTURE_2D_ARRAY, NameOf(*texture));
            std::vector<uint8_t> level0(2 * 8 * 8 * 4, 0);
            qzgl().glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0.data());
            // The last byte lies in the second layer, so it shows that level 0 arrived for both
            // layers.
            EXPECT_EQ(level0.back(), 0x5A);
            std::vector<uint8_t> level1(2 * 4 * 4 * 4, 0xEE);
            qzgl().glGetTexImage(GL_TEXTURE_2D_ARRAY, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1.data());
            // The supplied half of level 1 must not be uploaded either. Its content is otherwise
            // left open, so the test asks only that it is not the source byte.
            EXPECT_NE(level1[0], 0x5A);
        });
}

TEST(qzrenderer_opengl_texturebuffer, HalfBufferSizesAndWritesAtTheElementOffset)
{
    WithRenderer(
        [](qzrenderer_opengl& renderer)
        {
            std::unique_ptr<qzrenderer_texturebuffer> holder;
            ASSERT_TRUE(renderer.gl_TextureBufferCreate("unused", 100, 5, holder, true));
            // Borrowed from the holder, which keeps ownership; it must not be used after the reset
            // below.
            auto* buffer = dynamic_cast<qzrenderer_opengl_texturebuffer*>(holder.get());
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(buffer->GetByteSize(), 800u);
            // 800 bytes over a width of 200 make 4 bytes per texel, which is room for two halves.
            EXPECT_EQ(buffer->GetTexture()->width, 200);
            const float values[8] = {1.0f, 0.5f, -2.0f, 0.0f, 65504.0f, 1.0f, 1.0f, 1.0f};
            // Writes 8 floats from element 4 on. The offset counts single values, so the data
            // starts at byte 4 x 2 = 8, and 12 halves have to be read back to cover it.
            renderer.gl_TextureBufferUpdate(nullptr, *holder, values, 8, 4);
            uint16_t read[12] = {};
            qzgl().glBindBuffer(GL_TEXTURE_BUFFER, buffer->GetBufferName());
            qzgl().glGetBufferSubData(GL_TEXTURE_BUFFER, 0, sizeof(read), read);
            const uint16_t expected[8] = {0x3C00, 0x3800, 0xC000, 0x0000, 0x7BFF, 0x3C00, 0x3C00, 0x3C00};
            for (int32_t i = 0; i < 8; ++i)
            {
                EXPECT_EQ(read[4 + i], expected[i]) << i;
            }
            holder.reset();
        });
}

TEST(qzrenderer_opengl_texturebuilder, TextureFromALoaderThreadIsMadeAtTheNextProcessing)
{
    WithRenderer(
        [](qzrenderer_opengl& renderer)
        {
            EXPECT_TRUE(renderer.CanCreateOnThisThread());
            qztexture_ref texture;
            // Starts as true so that the later check for false proves that the loader thread
            // really stored its answer.
            bool loaderMayCreate = true;
            std::thread loader(
                [&]
                {
                    loaderMayCreate = renderer.CanCreateOnThisThread();
                    qzlist<uint8_t> pixels;
                    for (int32_t i = 0; i < 4 * 4 * 4; ++i)
                    {
                        // Each byte holds its own index, so a value read back also tells where it
                        // came from.
                        pixels.PushBack(uint8_t(i));
                    }
                    texture =
                        qztexturecache::CreateTexture("loader_texture", qztexture::kTypeRgba, qztexture::kTarget2d, 4,
                                                      4, 1, &pixels, true, 0, 0, 0, 0.0f, true, true);
                });
            // The loader writes to the captured locals by reference. Joining makes those writes
            // visible here and must come before they are read.
            loader.join();
            EXPECT_FALSE(loaderMayCreate);
            ASSERT_FALSE(texture.IsEmpty());
            // The texture exists but has no GL name yet: a thread that may not create leaves it in
            // the queue for the render thread.
            EXPECT_EQ(NameOf(*texture.Get()), 0u);
            EXPECT_TRUE(qzrenderer::IsTextureQueued(texture.Get()));
            // Asks for at least one, as the test relies on its own texture being made and not on
            // the exact length of the queue.
            EXPECT_GE(renderer.ProcessPendingTextures(renderer.GetSharedObject(), nullptr), 1u);
            ASSERT_NE(NameOf(*texture.Get()), 0u);
            std::vector<uint8_t> rgba(64, 0);
            qzgl().glBindTexture(GL_TEXTURE_2D, NameOf(*texture.Get()));
            qzgl().glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            EXPECT_EQ(rgba[5], 5);
            EXPECT_EQ(rgba[63], 63);
            // Gives up this reference inside the body, while the renderer is still there.
            texture.Release();
        });
}
