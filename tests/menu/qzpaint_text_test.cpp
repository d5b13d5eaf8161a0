#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "file/qz2file.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_commandlist.h"
#include "menu/qzpaint_testing.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_tempfolder.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{
// A font file of `height` pixel rows whose glyphs (codes 32 to 127, '?' among them) all take one cell `advance`
// wide over the whole image; the image's row r holds the value 10 (r + 1).
std::vector<uint8_t> MakeFontFile(int32_t height, uint32_t advance, uint32_t imageWidth = 8, uint32_t imageHeight = 4)
{
    qzrenderer_font font;
    font.height = height;
    font.texture_width = imageWidth;
    font.texture_height = imageHeight;
    for (uint32_t row = 0; row < imageHeight; ++row)
    {
        for (uint32_t column = 0; column < imageWidth; ++column)
        {
            font.texture_data.PushBack(uint8_t(10 * (row + 1)));
        }
    }
    for (uint32_t code = 32; code < 128; ++code)
    {
        qzxfont_glyph glyph;
        glyph.code = code;
        glyph.width = advance;
        glyph.tx1 = code == 'A' ? 0.5f : 0.0f; // 'A' in the right half, the rest in the left half
        glyph.tx2 = code == 'A' ? 1.0f : 0.5f;
        glyph.ty1 = 0.0f;
        glyph.ty2 = 1.0f;
        font.glyph_list.PushBack(glyph);
    }
    qzlist<uint8_t> bytes;
    qz2file::WriteBinary(bytes, {&qztype::Get<qzrenderer_font>(), &font});
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Runs the test in a folder of its own holding texture/<name> font files, so the painter finds them.
class fontfolder
{
public:
    fontfolder()
        : m_Folder("qzpaint_text")
        , m_Previous(std::filesystem::current_path())
    {
        std::filesystem::create_directories(m_Folder.GetPath() / "texture");
        std::filesystem::current_path(m_Folder.GetPath());
    }

    ~fontfolder() { std::filesystem::current_path(m_Previous); }

    fontfolder(const fontfolder&) = delete;
    fontfolder& operator=(const fontfolder&) = delete;

    void Put(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        qztest_tempfolder::Write(m_Folder.File("texture/" + name), bytes);
    }

private:
    qztest_tempfolder m_Folder;
    std::filesystem::path m_Previous;
};

qzstring Text(const char* text)
{
    return qzstring::ConstructFromChars(4096, text);
}

// A painter with the display font alone: cells 10 pixels high and 10 wide, so at size 10 a unit is 10 wide.
class textfixture : public ::testing::Test
{
protected:
    textfixture()
    {
        folder.Put("fontdisplay.tff", MakeFontFile(10, 10));
        painter = std::make_unique<qzpaint>(qzstring("en"), true, false, false, false);
        painter->Begin(paint_Viewport(800, 450));
    }

    ~textfixture() override
    {
        painter->FlushBatch();
        painter->UploadTextures(&context);
        painter->GetCommandList()->Execute(&context);
        painter->RewindBuffers();
    }

    std::vector<qzpaint_vertex> Take()
    {
        std::vector<qzpaint_vertex> out = paint_BatchVertices(*painter);
        painter->FlushBatch();
        return out;
    }

    paintrenderer renderer;
    qztest_currentrenderer current{&renderer};
    qzrenderer_state context{"global"};
    fontfolder folder;
    std::unique_ptr<qzpaint> painter;
    qzpaint_style style;
};

using qzpaint_text = textfixture;
using qzpaint_wrap = textfixture;
} // namespace

// A two-size synthetic font placed at an odd texel: glyph cells in atlas coordinates, the image upside down in
// level 0 and its own halvings in the next levels.
TEST(qzpaint_fonts, GlyphsAndImageGoWhereThePlacementSays)
{
    paintrenderer renderer;
    qztest_currentrenderer current{&renderer};
    qztest_tempfolder folder("qzpaint_font");
    const std::string file = folder.File("two.tff");
    qztest_tempfolder::Write(file, MakeFontFile(4, 4));
    qzpaint painter(qzstring("en"), false, false, false, false);
    ASSERT_EQ(painter.GetFontCount(), 0);
    const int32_t size = qzpaint::GetAtlasSize();
    qzlist<uint8_t> atlas(qztexture_GetDataSize(size, size, qztexture::kTypeR, true));
    painter.AddFont(qzstring_path::ConstructFromChars(4096, file.c_str()), atlas, 41, 300);
    ASSERT_EQ(painter.GetFontCount(), 1);
    const qzpaint_font& font = painter.GetFont(0);
    EXPECT_EQ(font.size, 4.0f);
    ASSERT_EQ(font.glyphs.GetCount(), 128u);
    const qzpaint_glyph& a = font.glyphs['A'];
    const float atlasSize = float(size);
    EXPECT_FLOAT_EQ(a.advance, 4.0f);
    EXPECT_FLOAT_EQ(a.left, (41.0f + 8.0f * 0.5f) / atlasSize);
    EXPECT_FLOAT_EQ(a.right, (41.0f + 8.0f) / atlasSize);
    EXPECT_FLOAT_EQ(a.top, (300.0f + 4.0f) / atlasSize);
    EXPECT_FLOAT_EQ(a.bottom, 300.0f / atlasSize);
    EXPECT_FLOAT_EQ(font.glyphs['\n'].left, font.glyphs['?'].left) << "codes the file lacks draw as '?'";

    // Level 0: the image's last row lies lowest.
    auto at = [&](uint64_t levelStart, int32_t edge, int32_t x, int32_t y)
    { return int(atlas[levelStart + uint64_t(y) * uint64_t(edge) + uint64_t(x)]); };
    EXPECT_EQ(at(0, size, 41, 300), 40);
    EXPECT_EQ(at(0, size, 48, 303), 10);
    EXPECT_EQ(at(0, size, 49, 300), 0) << "nothing beside the image";
    // Level 1 at (20, 150): a 4 x 2 image of box-filtered pairs of rows.
    const uint64_t level1 = uint64_t(size) * uint64_t(size);
    EXPECT_EQ(at(level1, size / 2, 20, 150), (30 + 30 + 40 + 40 + 2) >> 2);
    EXPECT_EQ(at(level1, size / 2, 23, 151), (10 + 10 + 20 + 20 + 2) >> 2);
    EXPECT_EQ(at(level1, size / 2, 24, 151), 0);
    // Level 2 at (10, 75): 2 x 1; level 3 would be 1 x 0 and is not written.
    const uint64_t level2 = level1 + level1 / 4;
    EXPECT_EQ(at(level2, size / 4, 10, 75), (15 + 15 + 35 + 35 + 2) >> 2);
    EXPECT_EQ(at(level2, size / 4, 10, 76), 0);
}

// Which fonts load where: the display font alone or beside others, the others only when their file has bytes,
// indices in the order of loading.
TEST(qzpaint_fonts, PlacementTableAndLoadOrder)
{
    paintrenderer renderer;
    qztest_currentrenderer current{&renderer};
    fontfolder folder;
    folder.Put("fontdisplay.tff", MakeFontFile(11, 4));
    folder.Put("hud.tff", MakeFontFile(12, 4));
    folder.Put("fonthelp.tff", {});
    folder.Put("segment.tff", MakeFontFile(14, 4));
    const float atlasSize = float(qzpaint::GetAtlasSize());
    ASSERT_EQ(atlasSize, 2048.0f);

    struct place
    {
        float size;
        float x;
        float y;
    };

    struct load_case
    {
        const char* name;
        bool display, help, hud, segment;
        std::vector<place> fonts;
    };

    const load_case cases[] = {
        {"display alone", true, false, false, false, {{11, 0, 256}}},
        {"display and HUD", true, false, true, false, {{11, 512, 512}, {12, 512, 0}}},
        {"all, help empty", true, true, true, true, {{11, 512, 512}, {12, 512, 0}, {14, 512, 256}}},
        {"segment alone", false, false, false, true, {{14, 512, 256}}},
    };
    for (const load_case& test : cases)
    {
        SCOPED_TRACE(test.name);
        qzpaint painter(qzstring("en"), test.display, test.help, test.hud, test.segment);
        ASSERT_EQ(painter.GetFontCount(), int32_t(test.fonts.size()));
        for (size_t i = 0; i < test.fonts.size(); ++i)
        {
            const qzpaint_font& font = painter.GetFont(int32_t(i));
            EXPECT_EQ(font.size, test.fonts[i].size);
            // Any glyph but 'A' starts at the image's left edge; the image's bottom row is its base edge.
            EXPECT_FLOAT_EQ(font.glyphs['a'].left * atlasSize, test.fonts[i].x);
            EXPECT_FLOAT_EQ(font.glyphs['a'].bottom * atlasSize, test.fonts[i].y);
        }
    }

    // The help font with bytes sits at (0, 512), after the HUD font.
    folder.Put("fonthelp.tff", MakeFontFile(13, 4));
    qzpaint painter(qzstring("en"), true, true, true, false);
    ASSERT_EQ(painter.GetFontCount(), 3);
    EXPECT_EQ(painter.GetFont(2).size, 13.0f);
    EXPECT_FLOAT_EQ(painter.GetFont(2).glyphs['a'].left * atlasSize, 0.0f);
    EXPECT_FLOAT_EQ(painter.GetFont(2).glyphs['a'].bottom * atlasSize, 512.0f);
}

TEST_F(qzpaint_text, ColourCodesSwitchAndRestoreTheColour)
{
    style.color[3] = 0.5f;
    painter->DrawText(0.1f, 0.1f, Text("abc#rdef#!g#x"), 0.01f, 0, style);
    const std::vector<qzpaint_vertex> v = Take();
    ASSERT_EQ(v.size(), 9u * 4u) << "a b c d e f g # x: the pairs draw nothing, '#x' draws both";
    auto color = [&](size_t glyph)
    {
        const uint8_t* c = v[glyph * 4].color;
        return std::vector<int>{c[0], c[1], c[2], c[3]};
    };
    const std::vector<int> plain{255, 255, 255, 127};
    EXPECT_EQ(color(0), plain);
    EXPECT_EQ(color(2), plain);
    EXPECT_EQ(color(3), (std::vector<int>{255, 0, 0, 255})) << "the code's alpha leaves out the style's";
    EXPECT_EQ(color(5), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(color(6), plain);
    EXPECT_EQ(color(8), plain);

    painter->SetGlobalAlpha(0.5f);
    painter->DrawText(0.1f, 0.1f, Text("#ga#bb"), 0.01f, 0, style);
    painter->SetGlobalAlpha(1.0f);
    const std::vector<qzpaint_vertex> coded = Take();
    ASSERT_EQ(coded.size(), 8u);
    EXPECT_EQ((std::vector<int>{coded[0].color[0], coded[0].color[1], coded[0].color[2], coded[0].color[3]}),
              (std::vector<int>{0, 178, 0, 127}));
    EXPECT_EQ(coded[4].color[2], 255);

    // Only '#' characters: each is drawn.
    painter->DrawText(0.1f, 0.1f, Text("####"), 0.01f, 0, style);
    EXPECT_EQ(Take().size(), 16u);
    painter->DrawText(0.1f, 0.1f, Text(""), 0.01f, 0, style);
    EXPECT_TRUE(Take().empty());
}

TEST_F(qzpaint_text, AlignmentCellsAndTheUnitLimit)
{
    // 0x12: right edge at x, cell centred on y. Three cells of 0.01.
    painter->DrawText(0.5f, 0.2f, Text("abc"), 0.01f, 0x12, style);
    std::vector<qzpaint_vertex> v = Take();
    ASSERT_EQ(v.size(), 12u);
    // Each glyph: top-left, bottom-left, bottom-right, top-right.
    EXPECT_FLOAT_EQ(v[0].x, 0.47f);
    EXPECT_FLOAT_EQ(v[1].y, 0.195f);
    EXPECT_FLOAT_EQ(v[0].y, 0.205f);
    EXPECT_FLOAT_EQ(v[10].x, 0.5f);
    EXPECT_EQ(v[0].texture_u, 0.0f);
    const qzpaint_glyph& glyph = painter->GetFont(0).glyphs['a'];
    EXPECT_EQ(v[0].atlas_u, glyph.left);
    EXPECT_EQ(v[0].atlas_v, glyph.top);
    EXPECT_EQ(v[2].atlas_u, glyph.right);
    EXPECT_EQ(v[2].atlas_v, glyph.bottom);

    // 300 units: 256 are laid out, but the alignment measures all 300.
    const qzstring long300 = Text(std::string(300, 'a').c_str());
    painter->DrawText(0.9f, 0.1f, long300, 0.001f, 2, style);
    v = Take();
    ASSERT_EQ(v.size(), 256u * 4u);
    EXPECT_NEAR(v[1].x, 0.9f - 0.3f, 1e-5f);

    // A code past the glyph table is skipped and takes no room; a style's font index past the fonts uses font 0.
    qzstring gap = Text("ab");
    gap.Insert(qzstring::ConstructFromUtf16(1, u"\u4000"), 1);
    style.font_index = 3;
    painter->DrawText(0.1f, 0.1f, gap, 0.01f, 0, style);
    v = Take();
    ASSERT_EQ(v.size(), 8u);
    EXPECT_FLOAT_EQ(v[5].x, 0.11f);
    EXPECT_FLOAT_EQ(painter->MeasureText(gap, 0, 10, 0.01f), 0.02f);
    EXPECT_FLOAT_EQ(painter->MeasureText(gap, 2, 2, 0.01f), 0.01f);

    // Lines and 8-bit text.
    EXPECT_EQ(painter->DrawTextLines(0.1f, 0.3f, Text("ab\ncd"), 0.01f), 2);
    v = Take();
    ASSERT_EQ(v.size(), 16u);
    EXPECT_FLOAT_EQ(v[9].y, 0.29f) << "the second line one size lower";
    painter->DrawTextCenteredU8(0.5f, 0.2f, qzstring_u8::ConstructFromChars(16, "ab"), 0.01f);
    v = Take();
    ASSERT_EQ(v.size(), 8u);
    EXPECT_FLOAT_EQ(v[1].x, 0.49f);
    EXPECT_FLOAT_EQ(v[1].y, 0.195f);
}

namespace
{
// The wrapped lines as the glyph counts drawn on each, read back from the vertices' heights.
std::vector<int> LineLengths(const std::vector<qzpaint_vertex>& v)
{
    std::vector<int> lengths;
    float y = 0.0f;
    for (size_t i = 1; i < v.size(); i += 4)
    {
        if (lengths.empty() || v[i].y != y)
        {
            lengths.push_back(0);
            y = v[i].y;
        }
        ++lengths.back();
    }
    return lengths;
}
} // namespace

// At size 10 every unit is 10 wide; the width is 100.
TEST_F(qzpaint_wrap, BreaksAtSpacesPastEightyPercentOrAfterTheUnitThatOverflows)
{
    struct wrap_case
    {
        const char* name;
        const char* text;
        float width;
        std::vector<int> lines;
    };

    const wrap_case cases[] = {
        {"one unit: nothing", "a", 100, {}},
        {"space past 80 %: dropped", "aaaaaaaaa bbbb", 100, {9, 4}},
        {"space before 80 %: kept", "aaaaaa bbbbbbb", 100, {10, 4}},
        {"no space: one unit past", "aaaaaaaaaaaaaaa", 95, {10, 5}},
        {"final newline drawn", "ab\ncd\n", 100, {2, 3}},
        {"break before the last unit keeps it", "abcde", 40, {4, 1}},
        {"width 0: a unit a line", "abcde", 0, {1, 1, 1, 1, 1}},
        {"narrower than a unit", "abc", 5, {1, 1, 1}},
    };
    for (const wrap_case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const qzstring text = Text(test.text);
        const int32_t drawn = painter->DrawTextWrapped(0.0f, 400.0f, text, 10.0f, 20.0f, test.width, 0);
        EXPECT_EQ(LineLengths(Take()), test.lines);
        EXPECT_EQ(drawn, int32_t(test.lines.size()));
        EXPECT_EQ(painter->CountTextLines(text, 10.0f, test.width), drawn);
    }

    // Random texts and widths (also below one unit): counted and drawn lines agree, and every unit but the
    // dropped spaces is drawn once.
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round)
    {
        std::string text(size_t(random() % 60), 'x');
        for (char& c : text)
        {
            const uint32_t pick = random() % 10;
            c = pick == 0 ? ' ' : pick == 1 ? '\n' : char('a' + pick);
        }
        const float width = float(int(random() % 300) - 20);
        const qzstring units = Text(text.c_str());
        const int32_t drawn = painter->DrawTextWrapped(0.0f, 400.0f, units, 10.0f, 20.0f, width, 0);
        const size_t glyphs = Take().size() / 4;
        ASSERT_EQ(painter->CountTextLines(units, 10.0f, width), drawn) << text << " in " << width;
        if (text.size() >= 2)
        {
            ASSERT_GE(glyphs + size_t(std::count(text.begin(), text.end(), ' ')) +
                          size_t(std::count(text.begin(), text.end(), '\n')),
                      text.size())
                << text << " in " << width;
        }
    }
}

// Without the display font's file the font entry has no glyphs: texts draw nothing and measure 0.
TEST(qzpaint_fonts, MissingFontFileDrawsNothing)
{
    paintrenderer renderer;
    qztest_currentrenderer current{&renderer};
    fontfolder folder;
    qzpaint painter(qzstring("en"), true, false, false, false);
    ASSERT_EQ(painter.GetFontCount(), 1);
    EXPECT_TRUE(painter.GetFont(0).glyphs.IsEmpty());
    painter.Begin(paint_Viewport(800, 450));
    qzpaint_style style;
    painter.DrawText(0.1f, 0.1f, Text("abc"), 0.01f, 0, style);
    EXPECT_EQ(painter.DrawTextWrapped(0.0f, 0.0f, Text("abc def"), 0.01f, 0.01f, 0.02f, 0), 1) << "nothing has width";
    EXPECT_EQ(painter.GetBatchVertexCount(), 0u);
    EXPECT_EQ(painter.MeasureText(Text("abc"), 0, 2, 0.01f), 0.0f);
    painter.FlushBatch();
    painter.GetCommandList()->Execute(nullptr);
    painter.RewindBuffers();
}
