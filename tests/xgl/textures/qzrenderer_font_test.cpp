/*
 * Tests font loading and the building of text quads without a renderer. Small font files are
 * written to a temporary folder, loaded through the path that hands the pixels to the caller, and
 * then drawn into vertex and index lists that the tests inspect. The AddText family appends to one
 * static batch shared by all fonts and returns the batch's total vertex count, not the number just
 * added. The batch therefore has to be cleared before a test counts or reads from vertex 0.
 * AddGlyphQuads works apart from it and fills lists the caller passes in.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kHeight = 16;
constexpr uint32_t kAtlas = 32;

// Glyphs 32 to 126, each 8 wide except "?" (5 wide), on a 32 × 32 atlas, plus whatever extra holds.
std::string WriteFont(const qztest_tempfolder& folder, const std::string& name,
                      const std::vector<qzxfont_glyph>& extra = {}, uint32_t atlasBytes = kAtlas * kAtlas)
{
    qzrenderer_font font;
    font.height = kHeight;
    font.origin = 4;
    font.caps_height = 11;
    font.texture_width = kAtlas;
    font.texture_height = kAtlas;
    font.texture_nummipmap = 1;
    font.texture_data.Resize(atlasBytes, 0x80);
    for (uint32_t code = 32; code <= 126; ++code)
    {
        qzxfont_glyph glyph;
        glyph.code = code;
        // The odd width makes "?" recognisable where it stands in for a code the font lacks, and
        // gives the label test a second, different advance.
        glyph.width = code == '?' ? 5 : 8;
        // Each code gets its own horizontal range, so a test can tell which glyph a quad used: "A"
        // is 65, giving 65/256 to 66/256. These fractions are exact in a float, which permits
        // equality checks.
        glyph.tx1 = float(code) / 256.0f;
        glyph.ty1 = 0.5f;
        glyph.tx2 = float(code + 1) / 256.0f;
        glyph.ty2 = 0.0f;
        font.glyph_list.PushBack(glyph);
    }
    // Extra glyphs go after the regular ones, so a bad entry is met once the usable codes are
    // already in the list.
    for (const qzxfont_glyph& glyph : extra)
    {
        font.glyph_list.PushBack(glyph);
    }
    qzlist<uint8_t> bytes;
    qz2file::WriteBinary(bytes, {&qztype::Get<qzrenderer_font>(), &font});
    const std::string path = folder.File(name);
    qztest_tempfolder::Write(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.GetCount()));
    return path;
}

qzstring_path PathOf(const std::string& path)
{
    return qzstring_path::ConstructFromChars(path.size(), path.c_str());
}

qzstring DrawnText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// A loaded fixture font through the caller's-pixels path (no renderer needed), with an empty batch.
class fontfixture
{
public:
    fontfixture()
    {
        const std::string path = WriteFont(folder, "test.tff");
        loaded = font.Load(PathOf(path), 0, &pixels, &width, &height);
        // The batch is static and outlives any one font, so quads from an earlier test would shift
        // every count and index here. The destructor clears it again for whatever runs next.
        qzrenderer_font::GetGlyphVertices().Clear();
        qzrenderer_font::GetGlyphIndices().Clear();
    }

    ~fontfixture()
    {
        qzrenderer_font::GetGlyphVertices().Clear();
        qzrenderer_font::GetGlyphIndices().Clear();
    }

    qztest_tempfolder folder{"qzrenderer_font"};
    qzrenderer_font font;
    qzlist<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    // Load's result is kept because gtest's ASSERT macros can't be used in a constructor. Tests
    // using the fixture assert it before touching the font.
    bool loaded = false;
};

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
} // namespace

TEST(qzrenderer_font, TableCoversEveryCodeUpToTheHighestAndFillsGapsWithTheQuestionMark)
{
    // Created before the fixture, since the fixture's constructor does the load whose log lines
    // are checked below.
    const qztest_logcapture log;
    fontfixture f;
    ASSERT_TRUE(f.loaded);
    const qzlist<qzxfont_glyph>& table = f.font.GetGlyphs();
    // The table is indexed directly by code, so its size is the highest code plus one: 126 + 1 =
    // 127. Code 10 lies below the first glyph, 32, and gets the "?" entry.
    ASSERT_EQ(table.GetCount(), 127u);
    EXPECT_EQ(table[10].code, uint32_t('?'));
    EXPECT_EQ(table[10].width, 5u);
    EXPECT_EQ(table['A'].code, uint32_t('A'));
    EXPECT_EQ(f.font.height, kHeight);
    EXPECT_EQ(f.font.caps_height, 11);
    // The caller's pixels: no texture, no shader.
    EXPECT_EQ(f.width, kAtlas);
    EXPECT_EQ(f.height, kAtlas);
    EXPECT_EQ(f.pixels.GetCount(), uint64_t(kAtlas) * kAtlas);
    EXPECT_TRUE(f.font.GetTexture().IsEmpty());
    EXPECT_EQ(f.font.GetShader().GetBoundProgramId(), qzxglshader::kNoProgram);
    EXPECT_NE(log.GetText().find("loading font '"), std::string::npos);
    EXPECT_NE(log.GetText().find("(32x32) (h=16) (nc=127) ok\n"), std::string::npos);

    f.font.Unload();
    EXPECT_EQ(f.font.GetGlyphs().GetCount(), 0u);
    // Without a glyph table nothing is appended, and the total is 0 because the fixture left the
    // batch empty.
    EXPECT_EQ(f.font.AddText(0.0f, 0.0f, 1.0f, DrawnText("AB"), kWhite), 0u);
}

TEST(qzrenderer_font, EscapesSwitchColoursAndOtherHashesAreDrawn)
{
    struct escape_case
    {
        const char* text;
        std::vector<std::array<uint8_t, 4>> colours; // one per glyph
    };

    const std::array<uint8_t, 4> call = {10, 20, 30, 255};
    // The small excess keeps each product just above its whole number, for example 10.0255 for the
    // first channel, so conversion to a byte gives 10 even if it truncates.
    const float callColour[4] = {10.0f / 255.0f + 1e-4f, 20.0f / 255.0f + 1e-4f, 30.0f / 255.0f + 1e-4f, 1.0f};
    // A known escape uses up both characters and draws nothing, and "#!" goes back to the colour
    // given in the call. With an unknown letter the hash and the letter are both drawn, so "#xA"
    // makes three glyphs; a hash at the end of the text is drawn too.
    const escape_case cases[] = {
        {"#rA#!B", {{255, 0, 0, 255}, call}},
        {"#gA#bB", {{0, 127, 0, 255}, {0, 0, 255, 255}}},
        {"#xA", {call, call, call}},
        {"AB#", {call, call, call}},
    };
    fontfixture f;
    ASSERT_TRUE(f.loaded);
    for (const escape_case& c : cases)
    {
        SCOPED_TRACE(c.text);
        qzrenderer_font::GetGlyphVertices().Clear();
        qzrenderer_font::GetGlyphIndices().Clear();
        const uint32_t count = f.font.AddText(0.0f, 0.0f, 1.0f, DrawnText(c.text), callColour);
        ASSERT_EQ(count, c.colours.size() * 4);
        const qzlist<qzrenderer_vertex4>& vertices = qzrenderer_font::GetGlyphVertices();
        for (size_t glyph = 0; glyph < c.colours.size(); ++glyph)
        {
            // Each glyph owns four vertices in a row, so glyph * 4 is the first corner of its
            // quad.
            const uint8_t* colour = vertices[glyph * 4].attribute2;
            EXPECT_EQ((std::array<uint8_t, 4>{colour[0], colour[1], colour[2], colour[3]}), c.colours[glyph]);
        }
    }
    // The byte form walks the same way.
    qzrenderer_font::GetGlyphVertices().Clear();
    // "#r" is consumed, then "A", "#" and "x" are drawn: 3 glyphs of 4 vertices make 12.
    EXPECT_EQ(f.font.AddTextU8(0.0f, 0.0f, 1.0f, qzstring_u8("#rA#x"), kWhite), 12u);
}

TEST(qzrenderer_font, QuadsFollowThePenScaleAndShadowAndACallStopsAt682Glyphs)
{
    fontfixture f;
    ASSERT_TRUE(f.loaded);
    qzlist<qzrenderer_vertex4>& vertices = qzrenderer_font::GetGlyphVertices();
    qzlist<uint16_t>& indices = qzrenderer_font::GetGlyphIndices();

    EXPECT_EQ(f.font.AddText(10.0f, 20.0f, 2.0f, DrawnText("AB"), kWhite), 8u);
    // Two quads, 32 high and 16 wide at scale 2, the second starting where the first ends.
    const float expected[8][2] = {{10, 52}, {10, 20}, {26, 20}, {26, 52}, {26, 52}, {26, 20}, {42, 20}, {42, 52}};
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(vertices[i].position[0], expected[i][0]) << i;
        EXPECT_EQ(vertices[i].position[1], expected[i][1]) << i;
    }
    EXPECT_EQ(vertices[0].attribute4[0], f.font.GetGlyphs()['A'].tx1);
    EXPECT_EQ(vertices[0].attribute4[1], 0.5f);
    const uint16_t quadIndices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    ASSERT_EQ(indices.GetCount(), 12u);
    for (int32_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(indices[i], quadIndices[i]) << i;
    }

    vertices.Clear();
    indices.Clear();
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The shadow is appended first, so the text's triangles follow it in the batch. Vertices 0 to
    // 3 are the shadow, moved by +1 in x and -1 in y, and 4 to 7 are the text at the given
    // position.
    EXPECT_EQ(f.font.AddTextWithShadow(5.0f, 5.0f, DrawnText("A"), kWhite, black), 8u);
    EXPECT_EQ(vertices[1].position[0], 6.0f);
    EXPECT_EQ(vertices[1].position[1], 4.0f);
    EXPECT_EQ(vertices[1].attribute2[0], 0);
    EXPECT_EQ(vertices[5].position[0], 5.0f);
    EXPECT_EQ(vertices[5].attribute2[0], 255);

    vertices.Clear();
    indices.Clear();
    // Of 1000 characters 682 are kept, giving 682 * 4 = 2728 vertices and 682 * 6 = 4092 indices.
    EXPECT_EQ(f.font.AddText(0.0f, 0.0f, 1.0f, DrawnText(std::string(1000, 'x')), kWhite), 682u * 4);
    EXPECT_EQ(indices.GetCount(), 4092u);
}

TEST(qzrenderer_font, SharedBatchStopsBeforeItsIndicesWrapAndSaysSoOnce)
{
    const qztest_logcapture log;
    fontfixture f;
    ASSERT_TRUE(f.loaded);
    const qzstring line = DrawnText(std::string(682, 'x'));
    uint32_t count = 0;
    // Thirty calls ask for 30 * 2728 = 81840 vertices, more than 16-bit indices can address. After
    // 24 calls there are 65472, so the 25th still fits 16 glyphs and ends at 65536, whose last
    // vertex has index 65535. Later calls add nothing, yet the warning must appear a single time.
    for (int32_t call = 0; call < 30; ++call)
    {
        count = f.font.AddText(0.0f, 0.0f, 1.0f, line, kWhite);
    }
    EXPECT_EQ(count, qzrenderer_font::kMaxBatchVertices);
    EXPECT_EQ(qzrenderer_font::GetGlyphIndices()[qzrenderer_font::GetGlyphIndices().GetCount() - 1], 65535);
    const std::string text = log.GetText();
    const std::string warning = "WARNING: glyph batch full";
    ASSERT_NE(text.find(warning), std::string::npos);
    EXPECT_EQ(text.find(warning, text.find(warning) + 1), std::string::npos);
}

TEST(qzrenderer_font, LabelQuadsAreOneUnitHighWithNormalisedAdvances)
{
    fontfixture f;
    ASSERT_TRUE(f.loaded);
    qzlist<int64_t> glyphs;
    // 5000 and -1 fall outside the table and are dropped without a "?" and without moving the pen,
    // so only two quads come out.
    for (int64_t code : {int64_t('A'), int64_t(5000), int64_t(-1), int64_t('?')})
    {
        glyphs.PushBack(code);
    }
    qzlist<qzrenderer_vertex2> vertices;
    qzlist<uint16_t> indices;
    f.font.AddGlyphQuads(glyphs, vertices, indices);
    ASSERT_EQ(vertices.GetCount(), 8u);
    // Advances are divided by the font height, so "A" ends at 8 / 16 and "?" follows directly
    // after it.
    EXPECT_EQ(vertices[2].position[0], 0.5f);    // 8 / 16
    EXPECT_EQ(vertices[7].position[0], 0.8125f); // + 5 / 16
    EXPECT_EQ(vertices[0].position[1], 1.0f);
    EXPECT_EQ(vertices[1].position[1], 0.0f);
    // The second quad's indices start at 4. The split differs from the batch's 0, 1, 2, 0, 2, 3:
    // here the two triangles share the edge between 5 and 6.
    const uint16_t expected[6] = {4, 5, 6, 5, 7, 6};
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(indices[6 + i], expected[i]);
    }
}

TEST(qzrenderer_font, BadFilesFailWithTheLoadLineAndHugeCodesAreSkipped)
{
    qztest_tempfolder folder("qzrenderer_font_bad");
    qzrenderer_font font;
    qzlist<uint8_t> pixels;
    {
        const qztest_logcapture log;
        EXPECT_FALSE(font.Load(PathOf(folder.File("missing.tff")), 0, &pixels));
        EXPECT_NE(log.GetText().find("(failed to load font '"), std::string::npos);
    }
    {
        const qztest_logcapture log;
        // One byte less than the 32 * 32 = 1024 that the declared atlas size needs.
        EXPECT_FALSE(font.Load(PathOf(WriteFont(folder, "short.tff", {}, kAtlas * kAtlas - 1)), 0, &pixels));
        EXPECT_NE(log.GetText().find("(failed to load font '"), std::string::npos);
    }
    {
        const qztest_logcapture log;
        qzxfont_glyph huge;
        // The table reaches up to the highest code, so accepting this one would demand 2147483648
        // entries. Only that glyph is skipped; the load succeeds and the table keeps its 127
        // entries.
        huge.code = 0x7FFFFFFF;
        huge.width = 3;
        ASSERT_TRUE(font.Load(PathOf(WriteFont(folder, "huge.tff", {huge})), 0, &pixels));
        EXPECT_EQ(font.GetGlyphs().GetCount(), 127u);
        EXPECT_NE(log.GetText().find("glyph code 2147483647 skipped"), std::string::npos);
    }
}
