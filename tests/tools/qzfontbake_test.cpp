/*
 * Bakes the committed fonts again and compares the bytes, then loads the committed files through
 * the font reader and checks what is in them. The usual path is loaded_font to get glyphs and
 * atlas, RectOf to turn a glyph's texture coordinates into pixels, and At to read the coverage
 * there. Tests on the mono and proportional fonts hold those cells against bitmaps that FreeType
 * renders from the same face at the same size, and skip when the DejaVu faces are not installed.
 * The painter font tests at the end need no face, so they run from the committed files alone.
 */
#include "core/strings/qzstring_path.h"
#include "qzfontbake.h"
#include "support/qztest_tempfolder.h"
#include "xgl/textures/qzrenderer_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const std::string kFaceFolder = "/usr/share/fonts/truetype/dejavu/";
const std::string kMonoFont = kFaceFolder + "DejaVuSansMono.ttf";
const std::string kSansFont = kFaceFolder + "DejaVuSans.ttf";
const std::string kSansBoldFont = kFaceFolder + "DejaVuSans-Bold.ttf";
const std::string kTextureFolder = std::string(QZ_SOURCE_DIR) + "/data/texture/";

// The painter copies each of its fonts into a slot of this size in its glyph atlas.
constexpr uint32_t kSlotWidth = 512;
constexpr uint32_t kSlotHeight = 256;
constexpr int32_t kPadding = 2; // empty pixels around a painter font's cell

// The committed fonts with the layouts, faces and sizes the make target bakes them at.
struct committed_font
{
    const char* file;
    qzfontbake::layout kind;
    const std::string* face; // null: drawn without one
    uint32_t pixels;
};

// The console font has to stay first, since a test below takes it as entry 0. The kind decides
// which tests an entry goes through, and a null face is passed to the baker as an empty name.
const committed_font kCommittedFonts[] = {
    {"console.tff", qzfontbake::layout::mono, &kMonoFont, 13},
    {"font.tff", qzfontbake::layout::mono, &kMonoFont, 16},
    {"fontbig.tff", qzfontbake::layout::mono, &kMonoFont, 28},
    {"fontdisplay.tff", qzfontbake::layout::proportional, &kSansFont, 24},
    {"hud.tff", qzfontbake::layout::proportional, &kSansBoldFont, 23},
    {"fonthelp.tff", qzfontbake::layout::proportional, &kSansFont, 18},
    {"segment.tff", qzfontbake::layout::segment, nullptr, 52},
    {"simtext.tff", qzfontbake::layout::proportional, &kSansBoldFont, 22},
};

// True when all three faces are there. The error_code overload of exists reports a failed lookup
// as false instead of throwing, so an unreadable folder leads to a skipped test.
bool HaveFaces()
{
    std::error_code error;
    return std::filesystem::exists(kMonoFont, error) && std::filesystem::exists(kSansFont, error) &&
           std::filesystem::exists(kSansBoldFont, error);
}

// A committed font read through the reader's caller's-pixels path (no renderer).
struct loaded_font
{
    qzrenderer_font font;
    qzlist<uint8_t> atlas;
    // Both stay 0 until Load has filled them in; At and RectOf depend on them.
    uint32_t width = 0;
    uint32_t height = 0;

    bool Load(const std::string& file)
    {
        const std::string path = kTextureFolder + file;
        return font.Load(qzstring_path::ConstructFromChars(path.size(), path.c_str()), 0, &atlas, &width, &height);
    }

    // One byte of coverage per pixel, rows one after the other. It does no range check of its own,
    // so callers first assert that the rectangle lies in the atlas.
    uint8_t At(int32_t x, int32_t y) const { return atlas[uint64_t(y) * width + uint64_t(x)]; }
};

// A glyph's rectangle in atlas pixels, x0 and y0 inside, x1 and y1 past it.
struct pixel_rect
{
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
};

// Texture coordinates are fractions of the atlas size. Adding 0.5 before the cast rounds to the
// nearest pixel, so an edge at 10 of 512 that comes back as 9.9999 still gives 10 and not 9. This
// holds for coordinates that are not negative.
pixel_rect RectOf(const qzxfont_glyph& glyph, uint32_t width, uint32_t height)
{
    return {int32_t(glyph.tx1 * float(width) + 0.5f), int32_t(glyph.ty1 * float(height) + 0.5f),
            int32_t(glyph.tx2 * float(width) + 0.5f), int32_t(glyph.ty2 * float(height) + 0.5f)};
}

// One FreeType face at a pixel size, released on every path out.
class freetype_face
{
public:
    freetype_face() = default;
    // Two copies would release the same FreeType handles twice.
    freetype_face(const freetype_face&) = delete;
    freetype_face& operator=(const freetype_face&) = delete;

    // The face goes before the library: FT_Done_FreeType also destroys the faces opened from it,
    // and releasing one afterwards would touch freed memory. The null checks cover an Open that
    // stopped half way.
    ~freetype_face()
    {
        if (face != nullptr)
        {
            FT_Done_Face(face);
        }
        if (library != nullptr)
        {
            FT_Done_FreeType(library);
        }
    }

    // Stops at the first step that fails and leaves what was opened so far to the destructor. Call
    // it once per object, since a second call would overwrite the handles without releasing them.
    // A width of 0 tells FreeType to use the same value as the height.
    bool Open(const std::string& path, uint32_t pixels)
    {
        return FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path.c_str(), 0, &face) == 0 &&
               FT_Set_Pixel_Sizes(face, 0, pixels) == 0;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Gives the 95 codes from 32 to 126 and the 96 from 160 to 255, 191 in all, leaving out the
// control codes between them.
std::vector<uint32_t> PrintableLatin1()
{
    std::vector<uint32_t> codes;
    for (uint32_t code = 32; code <= 255; ++code)
    {
        if (code <= 126 || code >= 160)
        {
            codes.push_back(code);
        }
    }
    return codes;
}
} // namespace

TEST(qzfontbake, BakingEachCommittedFontAgainGivesTheCommittedFile)
{
    if (!HaveFaces())
    {
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    for (const committed_font& committed : kCommittedFonts)
    {
        SCOPED_TRACE(committed.file);
        qzlist<uint8_t> baked;
        ASSERT_TRUE(qzfontbake::BakeToBytes(committed.kind, committed.face != nullptr ? *committed.face : "",
                                            committed.pixels, baked));
        const std::vector<uint8_t> bytes = qztest_tempfolder::Read(kTextureFolder + committed.file);
        // The sizes must agree before std::equal runs, because it takes its length from the file
        // and reads that many bytes from the baked list.
        ASSERT_EQ(baked.GetCount(), bytes.size());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), baked.begin()));
    }
}

TEST(qzfontbake, CommittedConsoleGlyphsAreFreeTypesBitmapsInsideTheAtlas)
{
    if (!HaveFaces())
    {
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    const committed_font& console = kCommittedFonts[0];
    loaded_font loaded;
    ASSERT_TRUE(loaded.Load(console.file));
    const qzrenderer_font& font = loaded.font;
    // Glyphs are looked up by character code, so 384 entries reach up to code 0x17F.
    ASSERT_EQ(font.GetGlyphs().GetCount(), 384u);

    freetype_face ft;
    ASSERT_TRUE(ft.Open(*console.face, console.pixels));
    // FreeType keeps this metric in 64ths of a pixel, so the shift gives whole pixels: 832 becomes
    // 13. It is the distance from the top of the cell down to the baseline.
    const int32_t ascender = int32_t(ft.face->size->metrics.ascender >> 6);
    // In a mono font one glyph's width stands for all; the loop holds the others to it.
    const uint32_t advance = font.GetGlyphs()['M'].width;
    for (uint32_t code = 32; code <= 126; ++code)
    {
        SCOPED_TRACE(code);
        const qzxfont_glyph& glyph = font.GetGlyphs()[code];
        ASSERT_EQ(glyph.code, code);
        EXPECT_EQ(glyph.width, advance);
        const pixel_rect rect = RectOf(glyph, loaded.width, loaded.height);
        // Checked before any pixel is read, since the loops below go over the whole rectangle.
        ASSERT_TRUE(rect.x0 >= 0 && rect.x1 <= int32_t(loaded.width) && rect.y0 >= 0 &&
                    rect.y1 <= int32_t(loaded.height));
        ASSERT_EQ(rect.x1 - rect.x0, int32_t(glyph.width));
        ASSERT_EQ(rect.y1 - rect.y0, font.height);

        ASSERT_EQ(FT_Load_Char(ft.face, code, FT_LOAD_RENDER), 0);
        const FT_GlyphSlot slot = ft.face->glyph;
        const int32_t left = slot->bitmap_left;
        // bitmap_top counts rows upwards from the baseline, while cell rows count downwards from
        // the top. With an ascender of 13 and a bitmap_top of 10, the bitmap starts at row 3 of
        // the cell.
        const int32_t top = ascender - slot->bitmap_top;
        // Differences are counted over the whole cell, so a bad glyph gives one failure with its
        // number of wrong pixels.
        int64_t wrong = 0;
        for (int32_t y = rect.y0; y < rect.y1; ++y)
        {
            for (int32_t x = rect.x0; x < rect.x1; ++x)
            {
                // Column and row are the pixel's place in FreeType's bitmap. Where they fall
                // outside it the cell must be empty, so stray ink counts as wrong too.
                const int32_t column = x - rect.x0 - left;
                const int32_t row = y - rect.y0 - top;
                uint8_t expected = 0;
                if (column >= 0 && column < int32_t(slot->bitmap.width) && row >= 0 && row < int32_t(slot->bitmap.rows))
                {
                    // Rows are pitch bytes apart, which may be more than the width. Counting from
                    // the start of the buffer this way relies on a positive pitch, where the top
                    // row comes first.
                    expected = slot->bitmap.buffer[row * slot->bitmap.pitch + column];
                }
                wrong += loaded.At(x, y) != expected ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
        // No coverage of the glyph was cut off at its cell.
        int64_t outside = 0;
        // The loop above visits cell pixels and so cannot see ink that lies beyond them; this one
        // walks the bitmap instead.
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
}

TEST(qzfontbake, GuiFontsDrawUnitSignsAndAccentedLettersAsTheirOwnGlyphs)
{
    if (!HaveFaces())
    {
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    // The degree and micro signs of unit names, letters of western and central European language files.
    const uint32_t codes[] = {0xB0, 0xB5, 0xB2,  0xC9,  0xE9,  0xE8,  0xF6,  0xFC, 0xDF,
                              0xF1, 0xE7, 0x141, 0x15B, 0x151, 0x10D, 0x17E, 0x11F};
    for (const committed_font& committed : kCommittedFonts)
    {
        // The codes go up to 0x17E, past the 256 entries that the other layouts hold.
        if (committed.kind != qzfontbake::layout::mono)
        {
            continue;
        }
        SCOPED_TRACE(committed.file);
        loaded_font loaded;
        ASSERT_TRUE(loaded.Load(committed.file));
        const qzlist<qzxfont_glyph>& glyphs = loaded.font.GetGlyphs();
        freetype_face ft;
        ASSERT_TRUE(ft.Open(*committed.face, committed.pixels));
        for (uint32_t code : codes)
        {
            SCOPED_TRACE(code);
            ASSERT_LT(code, glyphs.GetCount());
            const qzxfont_glyph& glyph = glyphs[code];
            ASSERT_EQ(glyph.code, code) << "drawn as the question mark";
            EXPECT_EQ(glyph.width, glyphs['M'].width);
            ASSERT_EQ(FT_Load_Char(ft.face, code, FT_LOAD_RENDER), 0);
            const FT_GlyphSlot slot = ft.face->glyph;
            // Sums coverage over FreeType's bitmap, to be set against the same sum over the atlas
            // cell. Totals allow for a little loss at an edge, which a pixel by pixel comparison
            // would not.
            int64_t bitmapInk = 0;
            for (uint32_t row = 0; row < slot->bitmap.rows; ++row)
            {
                for (uint32_t column = 0; column < slot->bitmap.width; ++column)
                {
                    bitmapInk += slot->bitmap.buffer[row * uint32_t(slot->bitmap.pitch) + column];
                }
            }
            const pixel_rect rect = RectOf(glyph, loaded.width, loaded.height);
            ASSERT_EQ(rect.y1 - rect.y0, loaded.font.height);
            int64_t cellInk = 0;
            for (int32_t y = rect.y0; y < rect.y1; ++y)
            {
                for (int32_t x = rect.x0; x < rect.x1; ++x)
                {
                    cellInk += loaded.At(x, y);
                }
            }
            // Accents on capitals keep their tops: at most a sliver of a wide glyph's edge is cut.
            EXPECT_GE(cellInk, bitmapInk * 95 / 100);
            // A cell may lose ink but not gain any. For a bitmap sum of 10000 the cell must hold
            // from 9500 to 10000, so ink leaking in from a neighbour fails here if it exceeds what
            // was cut.
            EXPECT_LE(cellInk, bitmapInk);
        }
    }
}

TEST(qzfontbake, ProportionalCellsTakeFreeTypesAdvanceAndHoldTheWholeGlyph)
{
    if (!HaveFaces())
    {
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    for (const committed_font& committed : kCommittedFonts)
    {
        if (committed.kind != qzfontbake::layout::proportional)
        {
            continue;
        }
        SCOPED_TRACE(committed.file);
        loaded_font loaded;
        ASSERT_TRUE(loaded.Load(committed.file));
        freetype_face ft;
        ASSERT_TRUE(ft.Open(*committed.face, committed.pixels));
        for (uint32_t code : PrintableLatin1())
        {
            // Index 0 means the face has no glyph for the code. FreeType would then render its
            // missing-glyph shape, which says nothing about the baked cell.
            if (FT_Get_Char_Index(ft.face, code) == 0)
            {
                continue;
            }
            SCOPED_TRACE(code);
            const qzxfont_glyph& glyph = loaded.font.GetGlyphs()[code];
            ASSERT_EQ(glyph.code, code);
            ASSERT_EQ(FT_Load_Char(ft.face, code, FT_LOAD_RENDER), 0);
            const FT_GlyphSlot slot = ft.face->glyph;
            // The advance is in 64ths of a pixel, and adding 32 rounds it to the nearest whole
            // one: 928, or 14.5 pixels, gives 15, while 900 gives 14.
            EXPECT_EQ(glyph.width, uint32_t((slot->advance.x + 32) >> 6));
            const pixel_rect rect = RectOf(glyph, loaded.width, loaded.height);
            EXPECT_EQ(rect.x1 - rect.x0, int32_t(glyph.width));
            EXPECT_EQ(rect.y1 - rect.y0, loaded.font.height);
            // A bitmap no wider than its advance loses nothing: the cell's ink is the bitmap's.
            if (slot->bitmap.width > glyph.width)
            {
                continue;
            }
            int64_t bitmapInk = 0;
            for (uint32_t row = 0; row < slot->bitmap.rows; ++row)
            {
                for (uint32_t column = 0; column < slot->bitmap.width; ++column)
                {
                    bitmapInk += slot->bitmap.buffer[row * uint32_t(slot->bitmap.pitch) + column];
                }
            }
            int64_t cellInk = 0;
            for (int32_t y = rect.y0; y < rect.y1; ++y)
            {
                for (int32_t x = rect.x0; x < rect.x1; ++x)
                {
                    cellInk += loaded.At(x, y);
                }
            }
            // Equal totals show that no ink was lost or added. Where the bitmap sits inside its
            // cell plays no part in this check.
            EXPECT_EQ(cellInk, bitmapInk);
        }
    }
}

TEST(qzfontbake, PainterFontsCoverLatin1WithinTheirSlotAndTwoEmptyPixelsAroundEachCell)
{
    for (const committed_font& committed : kCommittedFonts)
    {
        if (committed.kind == qzfontbake::layout::mono)
        {
            continue;
        }
        SCOPED_TRACE(committed.file);
        loaded_font loaded;
        ASSERT_TRUE(loaded.Load(committed.file));
        EXPECT_LE(loaded.width, kSlotWidth);
        EXPECT_LE(loaded.height, kSlotHeight);
        // Codes up to 255 index this list directly below, so a shorter one has to end the test
        // here.
        ASSERT_EQ(loaded.font.GetGlyphs().GetCount(), 256u);
        for (uint32_t code : PrintableLatin1())
        {
            SCOPED_TRACE(code);
            const pixel_rect rect = RectOf(loaded.font.GetGlyphs()[code], loaded.width, loaded.height);
            // Leaves room for the padding inside the atlas on all four sides. It must hold before
            // the loops, which read two pixels past the cell in each direction.
            ASSERT_TRUE(rect.x0 >= kPadding && rect.y0 >= kPadding && rect.x1 + kPadding <= int32_t(loaded.width) &&
                        rect.y1 + kPadding <= int32_t(loaded.height));
            int64_t ink = 0;
            // Walks the cell grown by the padding but adds up just the ring around it. For a cell
            // of 10 by 20 that is a window of 14 by 24, so 336 - 200 = 136 pixels. Coverage is not
            // negative, so a sum of 0 means each of them is empty, including any that a
            // neighbouring cell might have reached.
            for (int32_t y = rect.y0 - kPadding; y < rect.y1 + kPadding; ++y)
            {
                for (int32_t x = rect.x0 - kPadding; x < rect.x1 + kPadding; ++x)
                {
                    const bool inCell = x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
                    ink += inCell ? 0 : loaded.At(x, y);
                }
            }
            EXPECT_EQ(ink, 0);
        }
    }
}

TEST(qzfontbake, CodesAPainterFontCannotShowReadAsTheQuestionMark)
{
    // Control codes and the C1 range are in no font; the segment font shows no letters either.
    std::vector<uint32_t> codes;
    // Collects 0 to 31 and 127 to 159, 65 codes: what PrintableLatin1 leaves out of the first 256.
    for (uint32_t code = 0; code < 160; ++code)
    {
        if (code < 32 || code >= 127)
        {
            codes.push_back(code);
        }
    }
    for (const committed_font& committed : kCommittedFonts)
    {
        if (committed.kind == qzfontbake::layout::mono)
        {
            continue;
        }
        SCOPED_TRACE(committed.file);
        loaded_font loaded;
        ASSERT_TRUE(loaded.Load(committed.file));
        const qzlist<qzxfont_glyph>& glyphs = loaded.font.GetGlyphs();
        ASSERT_GT(glyphs.GetCount(), 255u);
        const qzxfont_glyph& question = glyphs['?'];
        // The question mark has to be a real glyph itself. If it were blank with no width, codes
        // that draw nothing would match it and the loop below would prove little.
        ASSERT_EQ(question.code, uint32_t('?'));
        ASSERT_GT(question.width, 0u);
        // A fresh copy for each font, so the letters added for the segment font are not asked of
        // the proportional ones, which do show them.
        std::vector<uint32_t> shown = codes;
        if (committed.kind == qzfontbake::layout::segment)
        {
            shown.insert(shown.end(), {'A', 'z', '+', 0xE9});
        }
        for (uint32_t code : shown)
        {
            SCOPED_TRACE(code);
            const qzxfont_glyph& glyph = glyphs[code];
            // The same width and the same four coordinates mean the code draws from the question
            // mark's own cell. The coordinates are compared exactly, so a second copy of the
            // picture elsewhere in the atlas would fail.
            EXPECT_EQ(glyph.width, question.width);
            EXPECT_EQ(glyph.tx1, question.tx1);
            EXPECT_EQ(glyph.ty1, question.ty1);
            EXPECT_EQ(glyph.tx2, question.tx2);
            EXPECT_EQ(glyph.ty2, question.ty2);
        }
    }
}

TEST(qzfontbake, EachSegmentFigureLightsPartOfTheEight)
{
    loaded_font loaded;
    ASSERT_TRUE(loaded.Load("segment.tff"));
    const qzlist<qzxfont_glyph>& glyphs = loaded.font.GetGlyphs();
    // The eight is the measure for the other figures: whatever they light must be lit at least as
    // strongly in it.
    const pixel_rect eight = RectOf(glyphs['8'], loaded.width, loaded.height);
    const std::string figures = "0123456789-?";
    std::vector<std::vector<uint8_t>> cells;
    for (char figure : figures)
    {
        SCOPED_TRACE(figure);
        const pixel_rect rect = RectOf(glyphs[uint8_t(figure)], loaded.width, loaded.height);
        // Cells of one size let the same offset mean the same place in both, and keep the reads
        // from the eight inside its own cell.
        ASSERT_EQ(rect.x1 - rect.x0, eight.x1 - eight.x0);
        ASSERT_EQ(rect.y1 - rect.y0, eight.y1 - eight.y0);
        std::vector<uint8_t> cell;
        int64_t brighter = 0;
        for (int32_t y = 0; y < rect.y1 - rect.y0; ++y)
        {
            for (int32_t x = 0; x < rect.x1 - rect.x0; ++x)
            {
                cell.push_back(loaded.At(rect.x0 + x, rect.y0 + y));
                // Counts pixels where the figure has more coverage than the eight. The comparison
                // is strict, so the eight passes against itself.
                brighter += cell.back() > loaded.At(eight.x0 + x, eight.y0 + y) ? 1 : 0;
            }
        }
        EXPECT_EQ(brighter, 0);
        // Looks for an identical cell among the figures already stored. It has to run before the
        // cell is added, or it would find itself; over the 12 figures this covers all 66 pairs.
        EXPECT_EQ(std::count(cells.begin(), cells.end(), cell), 0) << "looks like an earlier figure";
        cells.push_back(std::move(cell));
    }
}
