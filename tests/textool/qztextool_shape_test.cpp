/*
 * Paints single shapes onto plain pictures and compares the resulting texels with values worked
 * out by hand or, for text, with the font's own atlas. PlainPicture gives the ground, MakeShape
 * fills in the shape, and PaintOrFail paints it with the source tree's data folder, from which
 * text loads its font. Positions are in texels from the top left corner, and TexelAt turns them
 * into the bottom-up order of storage. The last test goes the other way: it spoils one field at a
 * time and requires a reason and an untouched picture.
 */
#include "core/strings/qzstring_path.h"
#include "file/qzimage.h"
#include "textool/qztextool_shape.h"
#include "xgl/textures/qzrenderer_font.h"
#include "xgl/textures/qzxfont_glyph.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using rgba = std::array<int, 4>;

const std::string kShapeDataFolder = std::string(QZ_SOURCE_DIR) + "/data";

// A picture of one colour, 4 components, first row at the bottom as the recipe image stores it.
qzimage PlainPicture(int32_t width, int32_t height, rgba fill)
{
    qzimage image;
    image.width = width;
    image.height = height;
    image.components = 4;
    image.bits_per_component = 8;
    image.data.Resize(uint64_t(width) * uint64_t(height) * 4);
    for (uint64_t i = 0; i < image.data.count; ++i)
    {
        // The components of a texel lie next to each other, so i % 4 picks red, green, blue or
        // alpha in turn.
        image.data[i] = uint8_t(fill[i % 4]);
    }
    return image;
}

// Texel (x, y), y counted from the top.
rgba TexelAt(const qzimage& image, int32_t x, int32_t y)
{
    // The fixed factor of 4 holds because the pictures read here come from PlainPicture; a picture
    // with 3 components would be misread.
    const uint8_t* t = image.data.data + (uint64_t(image.height - 1 - y) * uint64_t(image.width) + uint64_t(x)) * 4;
    return {t[0], t[1], t[2], t[3]};
}

qztextool_shape MakeShape(const char* kind, std::vector<double> points, rgba colour)
{
    qztextool_shape shape;
    shape.kind = qzstring_u8::ConstructFromCString(kind);
    for (const double p : points)
    {
        shape.points.PushBack(p);
    }
    for (int c = 0; c < 4; ++c)
    {
        shape.colour[c] = colour[c];
    }
    return shape;
}

void PaintOrFail(const qztextool_shape& shape, qzimage& image)
{
    std::string error;
    EXPECT_TRUE(shape.Paint(image, kShapeDataFolder, error)) << error;
}
} // namespace

TEST(qztextool_shape, RectanglesAndPolygonsCoverTheTexelsInside)
{
    const rgba white{255, 255, 255, 255};
    const rgba red{200, 0, 0, 255};
    // Corners given either way round fill texels 2 to 5 across and 3 to 4 down.
    for (const std::vector<double>& corners : {std::vector<double>{2, 3, 6, 5}, std::vector<double>{6, 5, 2, 3}})
    {
        // Coordinates name the lines between texels: 2 to 6 across covers texels 2, 3, 4 and 5 in
        // full. With the edges on whole numbers no texel is partly covered, so plain equality can
        // be asked for.
        qzimage image = PlainPicture(8, 8, white);
        PaintOrFail(MakeShape("rectangle", corners, red), image);
        for (int32_t y = 0; y < 8; ++y)
        {
            for (int32_t x = 0; x < 8; ++x)
            {
                const bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 4;
                EXPECT_EQ(TexelAt(image, x, y), inside ? red : white) << x << "," << y;
            }
        }
    }

    // The triangle below the line x + y = 8: whole texels inside, none beyond, and texels the edge cuts in between.
    qzimage image = PlainPicture(8, 8, white);
    PaintOrFail(MakeShape("polygon", {0, 0, 8, 0, 0, 8}, red), image);
    EXPECT_EQ(TexelAt(image, 0, 0), red);
    // The far corner of texel (2, 4) is (3, 5), which just touches the line, so the texel is
    // wholly inside. The near corner of (7, 1) is on the line too, and that texel is wholly
    // outside.
    EXPECT_EQ(TexelAt(image, 2, 4), red);
    EXPECT_EQ(TexelAt(image, 6, 6), white);
    EXPECT_EQ(TexelAt(image, 7, 1), white);
    // 6 of the texel's 16 sample points lie below the line.
    EXPECT_EQ(TexelAt(image, 3, 4), (rgba{234, 159, 159, 255}));

    // Half-transparent colour over opaque paint blends; over clear paint it keeps its colour and alpha.
    const std::pair<rgba, rgba> blends[] = {{white, {255, 127, 127, 255}}, {{0, 0, 0, 0}, {255, 0, 0, 128}}};
    for (const auto& [below, expected] : blends)
    {
        qzimage layered = PlainPicture(4, 4, below);
        // Over white, green and blue keep 255 * (1 - 128 / 255) = 127. Over clear paint the colour
        // must not be darkened by the black hidden beneath it, so red stays 255 and alpha is 128.
        PaintOrFail(MakeShape("rectangle", {0, 0, 4, 4}, {255, 0, 0, 128}), layered);
        EXPECT_EQ(TexelAt(layered, 1, 1), expected);
    }
}

TEST(qztextool_shape, TextCopiesTheFontsGlyphsTurnedAboutItsCorner)
{
    // The font's own atlas is the reference: at its own size, on whole texels, each texel takes one atlas pixel.
    qzrenderer_font font;
    qzlist<uint8_t> atlas;
    uint32_t atlasWidth = 0;
    uint32_t atlasHeight = 0;
    const std::string path = kShapeDataFolder + "/texture/font.tff";
    ASSERT_TRUE(
        font.Load(qzstring_path::ConstructFromChars(path.size(), path.c_str()), 0, &atlas, &atlasWidth, &atlasHeight));
    const qzxfont_glyph& glyph = font.GetGlyphs()['R'];
    // The glyph stores its corner as a fraction of the atlas size; scaling and rounding bring back
    // whole pixels, from which coverage reads one byte a pixel, row by row.
    const int32_t cellX = int32_t(std::lround(glyph.tx1 * double(atlasWidth)));
    const int32_t cellY = int32_t(std::lround(glyph.ty1 * double(atlasHeight)));
    const int32_t advance = int32_t(glyph.width);
    auto coverage = [&](int32_t i, int32_t j)
    { return int(atlas[uint64_t(cellY + j) * atlasWidth + uint64_t(cellX + i)]); };

    // Where atlas pixel (i, j) of the glyph lands, the corner at (20, 20).
    const std::pair<int32_t, std::function<std::pair<int32_t, int32_t>(int32_t, int32_t)>> turns[] = {
        {0, [](int32_t i, int32_t j) { return std::make_pair(20 + i, 20 + j); }},
        {1, [](int32_t i, int32_t j) { return std::make_pair(20 + j, 19 - i); }}, // reads upwards
        {2, [](int32_t i, int32_t j) { return std::make_pair(19 - i, 19 - j); }},
        {3, [](int32_t i, int32_t j) { return std::make_pair(19 - j, 20 + i); }},
    };
    int inked = 0;
    for (const auto& [quarter, place] : turns)
    {
        SCOPED_TRACE(quarter);
        // The ground is clear and the paint opaque white, so a texel's alpha equals the glyph's
        // coverage and can be compared with the atlas directly.
        qzimage image = PlainPicture(40, 40, {0, 0, 0, 0});
        // The size is left alone, which draws the text at the font's own height and keeps one
        // atlas pixel to one texel.
        qztextool_shape text = MakeShape("text", {20, 20}, {255, 255, 255, 255});
        text.text = "R";
        text.turns = quarter;
        PaintOrFail(text, image);
        for (int32_t j = 0; j < font.height; ++j)
        {
            for (int32_t i = 0; i < advance; ++i)
            {
                // Turned axes count from 19 and not 20, because a pixel running back from the line
                // at 20 fills the texel before it: after one turn, pixel (0, 0) lands on texel
                // (20, 19).
                const auto [x, y] = place(i, j);
                EXPECT_EQ(TexelAt(image, x, y)[3], coverage(i, j)) << i << "," << j;
                inked += coverage(i, j) > 128 ? 1 : 0;
            }
        }
    }
    // Blank glyph and blank picture would match as well, so this asks for an average of more than
    // ten well covered pixels in each of the four turns.
    EXPECT_GT(inked, 4 * 10) << "the glyph has ink";

    // Twice the font's height: each atlas pixel covers two by two texels.
    qzimage doubled = PlainPicture(40, 40, {0, 0, 0, 0});
    qztextool_shape big = MakeShape("text", {1, 2}, {255, 255, 255, 255});
    big.text = "R";
    big.size = 2.0 * font.height;
    PaintOrFail(big, doubled);
    // The second condition stops before the lower texel of a pair would leave the 40 rows, so the
    // last j that can be checked is 18.
    for (int32_t j = 0; j < font.height && 2 + 2 * j + 1 < 40; ++j)
    {
        for (int32_t i = 0; i < advance; ++i)
        {
            // Looks at two opposite texels of the two by two block, the top left and the bottom
            // right, which catches a block that is shifted or has the wrong size.
            for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{1, 1}})
            {
                EXPECT_EQ(TexelAt(doubled, 1 + 2 * i + dx, 2 + 2 * j + dy)[3], coverage(i, j)) << i << "," << j;
            }
        }
    }
}

TEST(qztextool_shape, RefusesBadFieldsWithAReasonAndLeavesThePicture)
{
    struct bad
    {
        const char* name;
        void (*spoil)(qztextool_shape&);
        const char* reason;
    };

    // The spoilers start from a valid text shape with the two point numbers 1 and 1. One more
    // number makes a rectangle of three, two more a polygon of two corners, and three more a
    // polygon with an odd count of five.
    const bad cases[] = {
        {"unknown kind", [](qztextool_shape& s) { s.kind = "circle"; }, "unknown shape kind 'circle'"},
        {"colour above 255", [](qztextool_shape& s) { s.colour[1] = 256; }, "colour"},
        {"point not finite", [](qztextool_shape& s) { s.points[0] = std::nan(""); }, "point"},
        {"point far away", [](qztextool_shape& s) { s.points[1] = 1e9; }, "point"},
        {"rectangle of three numbers",
         [](qztextool_shape& s)
         {
             s.kind = "rectangle";
             s.points.PushBack(1.0);
         },
         "two corners"},
        {"polygon of two corners",
         [](qztextool_shape& s)
         {
             s.kind = "polygon";
             s.points.PushBack(1.0);
             s.points.PushBack(1.0);
         },
         "corners"},
        {"polygon of an odd count",
         [](qztextool_shape& s)
         {
             s.kind = "polygon";
             for (int i = 0; i < 3; ++i)
             {
                 s.points.PushBack(2.0);
             }
         },
         "corners"},
        {"empty text", [](qztextool_shape& s) { s.text = ""; }, "characters"},
        {"code the font lacks", [](qztextool_shape& s) { s.text = "RC-\x85"; }, "has no character 0x85"},
        {"control character", [](qztextool_shape& s) { s.text = "a\tb"; }, "has no character 0x09"},
        {"five turns", [](qztextool_shape& s) { s.turns = 5; }, "turns 5"},
        {"negative size", [](qztextool_shape& s) { s.size = -1.0; }, "size"},
        {"font above the data folder", [](qztextool_shape& s) { s.font = "../secret.tff"; }, "'../secret.tff'"},
        {"font by absolute path", [](qztextool_shape& s) { s.font = "/tmp/font.tff"; }, "below the data folder"},
        {"font through a dot step", [](qztextool_shape& s) { s.font = "texture/./font.tff"; }, "below the data"},
        {"font of another type", [](qztextool_shape& s) { s.font = "texture/font.ttf"; }, "below the data folder"},
        {"absent font", [](qztextool_shape& s) { s.font = "texture/absent.tff"; }, "could not be read"},
    };
    for (const bad& test : cases)
    {
        SCOPED_TRACE(test.name);
        qztextool_shape shape = MakeShape("text", {1, 1}, {255, 0, 0, 255});
        shape.text = "RC-40";
        test.spoil(shape);
        // Four different component values make a stray write show up in whichever component it
        // lands.
        qzimage image = PlainPicture(8, 8, {1, 2, 3, 4});
        const qzimage before = image;
        std::string error;
        EXPECT_FALSE(shape.Paint(image, kShapeDataFolder, error));
        EXPECT_NE(error.find(test.reason), std::string::npos) << error;
        // To pass, Paint must settle its checks, including reading the font and looking up the
        // characters, before it changes a texel. Painting the glyphs before 0x85 and then failing
        // would break this.
        EXPECT_EQ(std::memcmp(image.data.data, before.data.data, before.data.count), 0);
    }
    qztextool_shape text = MakeShape("text", {1, 1}, {255, 0, 0, 255});
    text.text = "RC";
    qzimage image = PlainPicture(8, 8, {0, 0, 0, 0});
    std::string error;
    // The shape itself is valid here, so the empty folder is what must stop it, with a reason of
    // its own and not that of an unreadable font.
    EXPECT_FALSE(text.Paint(image, "", error));
    EXPECT_NE(error.find("no data folder"), std::string::npos) << error;
}
