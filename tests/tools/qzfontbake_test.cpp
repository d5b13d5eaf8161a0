#include "core/qzstring_path.h"
#include "qzfontbake.h"
#include "support/qztest_tempfolder.h"
#include "xgl/qzrenderer_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
const std::string kMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::string kConsoleFile = std::string(QZ_SOURCE_DIR) + "/data/texture/console.tff";
constexpr uint32_t kConsolePixels = 13; // the size the make target bakes the console font at

bool HaveMonoFont()
{
    std::error_code error;
    return std::filesystem::exists(kMonoFont, error);
}
} // namespace

TEST(qzfontbake, BakingTheConsoleFontAgainGivesTheCommittedFile)
{
    if (!HaveMonoFont())
    {
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    qzlist<uint8_t> baked;
    ASSERT_TRUE(qzfontbake::BakeToBytes(kMonoFont, kConsolePixels, baked));
    const std::vector<uint8_t> committed = qztest_tempfolder::Read(kConsoleFile);
    ASSERT_EQ(baked.GetCount(), committed.size());
    EXPECT_TRUE(std::equal(committed.begin(), committed.end(), baked.begin()));
}

TEST(qzfontbake, CommittedConsoleGlyphsAreFreeTypesBitmapsInsideTheAtlas)
{
    if (!HaveMonoFont())
    {
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    qzrenderer_font font;
    qzlist<uint8_t> atlas;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(font.Load(qzstring_path::ConstructFromChars(kConsoleFile.size(), kConsoleFile.c_str()), 0, &atlas,
                          &width, &height));
    ASSERT_EQ(font.GetGlyphs().GetCount(), 127u);

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kMonoFont.c_str(), 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, kConsolePixels), 0);
    const int32_t ascender = int32_t(face->size->metrics.ascender >> 6);
    const uint32_t advance = font.GetGlyphs()['M'].width;
    for (uint32_t code = 32; code <= 126; ++code)
    {
        SCOPED_TRACE(code);
        const qzxfont_glyph& glyph = font.GetGlyphs()[code];
        ASSERT_EQ(glyph.code, code);
        EXPECT_EQ(glyph.width, advance);
        // The rectangle in atlas pixels.
        const int32_t x0 = int32_t(glyph.tx1 * float(width) + 0.5f);
        const int32_t x1 = int32_t(glyph.tx2 * float(width) + 0.5f);
        const int32_t y0 = int32_t(glyph.ty1 * float(height) + 0.5f);
        const int32_t y1 = int32_t(glyph.ty2 * float(height) + 0.5f);
        ASSERT_TRUE(x0 >= 0 && x1 <= int32_t(width) && y0 >= 0 && y1 <= int32_t(height));
        ASSERT_EQ(x1 - x0, int32_t(glyph.width));
        ASSERT_EQ(y1 - y0, font.height);

        ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER), 0);
        const FT_GlyphSlot slot = face->glyph;
        const int32_t left = slot->bitmap_left;
        const int32_t top = ascender - slot->bitmap_top;
        int64_t wrong = 0;
        for (int32_t y = y0; y < y1; ++y)
        {
            for (int32_t x = x0; x < x1; ++x)
            {
                const int32_t column = x - x0 - left;
                const int32_t row = y - y0 - top;
                uint8_t expected = 0;
                if (column >= 0 && column < int32_t(slot->bitmap.width) && row >= 0 && row < int32_t(slot->bitmap.rows))
                {
                    expected = slot->bitmap.buffer[row * slot->bitmap.pitch + column];
                }
                wrong += atlas[uint64_t(y) * width + uint64_t(x)] != expected ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
        // No coverage of the glyph was cut off at its cell.
        int64_t outside = 0;
        for (uint32_t row = 0; row < slot->bitmap.rows; ++row)
        {
            for (uint32_t column = 0; column < slot->bitmap.width; ++column)
            {
                const int32_t x = left + int32_t(column);
                const int32_t y = top + int32_t(row);
                const bool inside = x >= 0 && x < int32_t(glyph.width) && y >= 0 && y < font.height;
                outside += !inside && slot->bitmap.buffer[row * slot->bitmap.pitch + column] != 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(outside, 0);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
