/*
 * Renders small recipe images in memory and checks chosen texels, whose values can be worked out
 * by hand, for the patterns, the vignette, the noise, the normals and the painted shapes. The
 * tests build a recipe through Recipe, change the fields under test, draw it through Render and
 * read texels back through At, which hides the bottom-up row order and a missing alpha component.
 * Cases meant to fail call the recipe's own Render instead, because the helper reports a failure
 * as a test error. These recipes are given no data folder, which none of their patterns or shapes
 * needs.
 */
#include "file/qzimage.h"
#include "textool/qztextool_recipeimage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace
{
// Texel (x, y) of the picture, y counted from the top (the image stores the bottom row first).
std::array<int, 4> At(const qzimage& image, int32_t x, int32_t y)
{
    // In a picture 4 texels high, y = 0 is stored row 3 and y = 3 is stored row 0.
    const uint64_t row = uint64_t(image.height - 1 - y);
    const uint8_t* t = image.data.data + (row * uint64_t(image.width) + uint64_t(x)) * uint64_t(image.components);
    // An opaque picture has 3 components, so reading t[3] there would take the next texel's red,
    // or run past the end at the last texel. Reporting 255 lets one expected value serve both
    // layouts.
    return {t[0], t[1], t[2], image.components == 4 ? t[3] : 255};
}

qztextool_recipeimage Recipe(const char* pattern, int32_t width, int32_t height)
{
    qztextool_recipeimage recipe;
    recipe.pattern = qzstring_u8::ConstructFromChars(64, pattern);
    recipe.width = width;
    recipe.height = height;
    return recipe;
}

// A failure is recorded but does not stop the test, so the caller still gets an image back and
// goes on to read it.
qzimage Render(const qztextool_recipeimage& recipe)
{
    qzimage image;
    std::string error;
    EXPECT_TRUE(recipe.Render(image, "", error)) << error;
    return image;
}
} // namespace

TEST(qztextool_recipeimage, PatternsPlaceTheirColours)
{
    using rgba = std::array<int, 4>;
    qztextool_recipeimage checker = Recipe("checker", 8, 4);
    // For the checker, cells is the side of a square in texels, not the number of squares. Texel
    // (2, 0) lies in square (1, 0), an odd sum, and takes colour1; (3, 3) lies in square (1, 1),
    // an even sum, and takes colour0.
    checker.cells = 2;
    const qzimage checkerImage = Render(checker);
    EXPECT_EQ(checkerImage.components, 3);
    EXPECT_EQ(At(checkerImage, 0, 0), (rgba{0, 0, 0, 255}));
    EXPECT_EQ(At(checkerImage, 2, 0), (rgba{255, 255, 255, 255}));
    EXPECT_EQ(At(checkerImage, 3, 3), (rgba{0, 0, 0, 255}));

    qztextool_recipeimage gradient = Recipe("gradient", 5, 3);
    gradient.colour0[0] = 100;
    const qzimage across = Render(gradient);
    EXPECT_EQ(At(across, 0, 1), (rgba{100, 0, 0, 255}));
    // The blend runs from the first texel to the last, so texel 2 of 5 lies at 2 / 4 = 0.5. Red is
    // halfway from 100 to 255, 177.5, and the others halfway from 0 to 255, 127.5; both round up.
    EXPECT_EQ(At(across, 2, 1), (rgba{178, 128, 128, 255}));
    EXPECT_EQ(At(across, 4, 1), (rgba{255, 255, 255, 255}));
    gradient.direction = "vertical";
    const qzimage down = Render(gradient);
    EXPECT_EQ(At(down, 4, 0), (rgba{100, 0, 0, 255})) << "the top row is where the blend starts";
    EXPECT_EQ(At(down, 0, 2), (rgba{255, 255, 255, 255}));

    const qzimage bars = Render(Recipe("colorbars", 16, 2));
    const rgba expectedBars[8] = {{255, 255, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {0, 255, 0, 255},
                                  {255, 0, 255, 255},   {255, 0, 0, 255},   {0, 0, 255, 255},   {0, 0, 0, 255}};
    for (int32_t bar = 0; bar < 8; ++bar)
    {
        // Sixteen texels give eight bars of two, and 2 * bar + 1 is the right-hand texel of its
        // bar, so a bar edge that is off to the right shows up.
        EXPECT_EQ(At(bars, 2 * bar + 1, 1), expectedBars[bar]) << "bar " << bar;
    }

    qztextool_recipeimage ramp = Recipe("alpharamp", 4, 4);
    ramp.colour0[0] = 9;
    // An alpha below 255 is also what gives the rendered picture its fourth component, checked
    // below.
    ramp.colour0[3] = 0;
    const qzimage rampImage = Render(ramp);
    EXPECT_EQ(rampImage.components, 4);
    EXPECT_EQ(At(rampImage, 0, 2), (rgba{9, 0, 0, 0}));
    EXPECT_EQ(At(rampImage, 3, 2), (rgba{9, 0, 0, 255})) << "only alpha ramps";

    // An odd side puts the centre of texel (4, 4) exactly on the centre of the picture, so colour0
    // is met unblended. A corner texel is 4 * sqrt(2), about 5.7 texels away, beyond the circle's
    // radius of 4.5.
    qztextool_recipeimage puff = Recipe("gradient", 9, 9);
    puff.direction = "radial";
    puff.vignette = 1;
    const qzimage puffImage = Render(puff);
    EXPECT_EQ(At(puffImage, 4, 4), (rgba{0, 0, 0, 255})) << "the centre keeps colour0 and full alpha";
    EXPECT_EQ(At(puffImage, 0, 0)[3], 0) << "corners lie beyond the circle";

    qztextool_recipeimage disc = Recipe("gradient", 21, 21);
    disc.vignette = 2;
    const qzimage discImage = Render(disc);
    EXPECT_EQ(At(discImage, 10, 10)[3], 255) << "the disc is solid inside";
    // With a radius of 10.5, texel 4 is 6 texels from the centre, or 0.57 of the radius, and still
    // solid. Texel 1 is 9 texels away, or 0.86, which falls in the fading rim between 0.8 and 1.
    EXPECT_EQ(At(discImage, 4, 10)[3], 255) << "out to four fifths of its radius";
    EXPECT_GT(At(discImage, 1, 10)[3], 0) << "the rim fades";
    EXPECT_LT(At(discImage, 1, 10)[3], 255);
    EXPECT_EQ(At(discImage, 0, 0)[3], 0) << "corners lie beyond the disc";
}

TEST(qztextool_recipeimage, CrossAndRingMarkTheirShapesOnly)
{
    qztextool_recipeimage cross = Recipe("cross", 16, 16);
    cross.cells = 4;
    // With a clear background and an opaque mark, alpha alone tells whether a texel belongs to the
    // shape. The ring below uses the same trick.
    cross.colour0[3] = 0;
    const qzimage plus = Render(cross);
    ASSERT_EQ(plus.components, 4);
    // Arms 4 texels wide about the centre line (7.5): texels 6 to 9, from edge to edge.
    const std::pair<std::array<int32_t, 2>, int> crossCases[] = {
        {{7, 7}, 255}, {{0, 7}, 255}, {{15, 8}, 255}, {{8, 0}, 255}, {{6, 15}, 255}, {{9, 3}, 255},
        {{5, 3}, 0},   {{10, 3}, 0},  {{0, 0}, 0},    {{15, 15}, 0}, {{3, 5}, 0},
    };
    for (const auto& [at, alpha] : crossCases)
    {
        SCOPED_TRACE(testing::Message() << "cross " << at[0] << "," << at[1]);
        EXPECT_EQ(At(plus, at[0], at[1])[3], alpha);
    }

    qztextool_recipeimage ring = Recipe("ring", 16, 16);
    // Here cells is the thickness of the outline, measured inwards from the radius of 8. Texel (7,
    // 1) is about 6.5 from the centre and so on the outline, while (4, 7) is about 3.5 away and
    // inside it.
    ring.cells = 2;
    ring.colour0[3] = 0;
    const qzimage outline = Render(ring);
    // Distance from the centre (7.5, 7.5): the outline holds 6 to 8 texels.
    const std::pair<std::array<int32_t, 2>, int> ringCases[] = {
        {{0, 7}, 255}, {{15, 8}, 255}, {{7, 1}, 255}, {{1, 7}, 255}, // on the outline
        {{7, 7}, 0},   {{4, 7}, 0},    {{0, 0}, 0},   {{15, 15}, 0}, // centre, inside, corners beyond
    };
    for (const auto& [at, alpha] : ringCases)
    {
        SCOPED_TRACE(testing::Message() << "ring " << at[0] << "," << at[1]);
        EXPECT_EQ(At(outline, at[0], at[1])[3], alpha);
    }
}

TEST(qztextool_recipeimage, NoiseFollowsItsSeedWithinTheColours)
{
    qztextool_recipeimage noise = Recipe("noise", 32, 32);
    noise.colour0[1] = 50;
    noise.colour1[1] = 150;
    noise.seed = 7;
    const qzimage first = Render(noise);
    const qzimage again = Render(noise);
    noise.seed = 8;
    const qzimage other = Render(noise);
    // The comparison with the other seed walks both buffers by the first one's count, so the sizes
    // must match first.
    ASSERT_EQ(first.data.count, other.data.count);
    EXPECT_TRUE(std::equal(first.data.data, first.data.data + first.data.count, again.data.data));
    EXPECT_FALSE(std::equal(first.data.data, first.data.data + first.data.count, other.data.data));
    int lowest = 255;
    int highest = 0;
    // Starts at the green component and steps by the 3 components of an opaque picture, because
    // green is the one whose colours were narrowed to 50 and 150.
    for (uint64_t i = 1; i < first.data.count; i += 3)
    {
        lowest = std::min(lowest, int(first.data[i]));
        highest = std::max(highest, int(first.data[i]));
    }
    EXPECT_GE(lowest, 50);
    EXPECT_LE(highest, 150);
    EXPECT_GT(highest - lowest, 30) << "the noise varies";
}

TEST(qztextool_recipeimage, NormalsAreTheUnitNormalsOfTheNoiseAsHeightsAndTile)
{
    // The noise pattern from black to white is the height field, in units of one cell per full step.
    qztextool_recipeimage heights = Recipe("noise", 32, 32);
    // The cell size also scales the heights: a full step from 0 to 255 rises by 8 texels, so
    // slopes come out in texels per texel.
    heights.cells = 8;
    heights.seed = 5;
    heights.colour0[0] = 0;
    heights.colour1[0] = 255;
    qztextool_recipeimage normals = heights;
    normals.pattern = qzstring_u8("normals");
    const qzimage h = Render(heights);
    const qzimage n = Render(normals);
    // Adding 32 before the remainder keeps it from going negative: x = -1 becomes 31, the texel on
    // the opposite edge.
    const auto height = [&](int32_t x, int32_t y) { return At(h, (x + 32) % 32, (y + 32) % 32)[0] / 255.0 * 8.0; };
    double largest = 0.0;
    for (int32_t y = 0; y < 32; ++y)
    {
        for (int32_t x = 0; x < 32; ++x)
        {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Across the picture's edges the neighbours are those of the other side: the map tiles.
            const double dx = (height(x + 1, y) - height(x - 1, y)) * 0.5;
            // y counts downwards here, so the difference is negated to give the slope upwards, the
            // direction in which the normal's green component grows.
            const double dy = -(height(x, y + 1) - height(x, y - 1)) * 0.5; // up the picture
            const double length = std::sqrt(dx * dx + dy * dy + 1.0);
            const std::array<int, 4> texel = At(n, x, y);
            // Undoes the packing of -1 to 1 into a byte: 0 gives -1 and 255 gives 1.
            const double nx = texel[0] / 127.5 - 1.0;
            const double ny = texel[1] / 127.5 - 1.0;
            const double nz = texel[2] / 127.5 - 1.0;
            // The heights read back are rounded to bytes, one step being 8 / 255, or about 0.03
            // texels, and the normal is rounded as well. The tolerance has to absorb both.
            EXPECT_NEAR(nx, -dx / length, 0.05);
            EXPECT_NEAR(ny, -dy / length, 0.05);
            EXPECT_NEAR(nz, 1.0 / length, 0.05);
            EXPECT_NEAR(nx * nx + ny * ny + nz * nz, 1.0, 0.03);
            largest = std::max(largest, std::fabs(nx));
        }
    }
    // If the noise were flat, the normals would all point straight out and the checks above would
    // still agree.
    EXPECT_GT(largest, 0.2) << "the surface is not flat";
}

TEST(qztextool_recipeimage, RefusesFieldsOutOfRange)
{
    struct bad
    {
        const char* name;
        void (*spoil)(qztextool_recipeimage&);
        const char* reason;
    };

    // The lambdas capture nothing, which lets them convert to the plain function pointer in the
    // struct. The direction case shows that this field is checked even when the pattern is a
    // checker.
    const bad cases[] = {
        {"zero width", [](qztextool_recipeimage& r) { r.width = 0; }, "size"},
        {"too tall", [](qztextool_recipeimage& r) { r.height = 16385; }, "size"},
        {"colour above 255", [](qztextool_recipeimage& r) { r.colour1[2] = 256; }, "colour"},
        {"negative colour", [](qztextool_recipeimage& r) { r.colour0[0] = -1; }, "colour"},
        {"no cells", [](qztextool_recipeimage& r) { r.cells = 0; }, "cells"},
        {"unknown pattern", [](qztextool_recipeimage& r) { r.pattern = "stripes"; }, "stripes"},
        {"unknown direction", [](qztextool_recipeimage& r) { r.direction = "diagonal"; }, "diagonal"},
    };
    for (const bad& test : cases)
    {
        SCOPED_TRACE(test.name);
        qztextool_recipeimage recipe = Recipe("checker", 8, 8);
        test.spoil(recipe);
        qzimage image;
        std::string error;
        EXPECT_FALSE(recipe.Render(image, "", error));
        EXPECT_NE(error.find(test.reason), std::string::npos) << error;
    }
    qztextool_recipeimage named = Recipe("checker", 8, 8);
    // The refused names are an empty one, a step up, a slash, a space and a dot; the accepted one
    // below shows that letters, digits, an underscore and a hyphen may stay.
    for (const char* name : {"", "../up", "a/b", "a b", "ok.bmp"})
    {
        named.name = qzstring_u8::ConstructFromChars(64, name);
        EXPECT_FALSE(named.HasSafeName()) << name;
    }
    named.name = "trainer_skin-2";
    EXPECT_TRUE(named.HasSafeName());
}

TEST(qztextool_recipeimage, ShapesPaintOverThePatternInOrder)
{
    using rgba = std::array<int, 4>;
    qztextool_recipeimage recipe = Recipe("checker", 8, 8);
    recipe.cells = 4;
    // The two rectangles overlap from (4, 4) to (6, 6), so texel (5, 5) is covered by both and
    // shows which was painted last. Texels (6, 1) and (1, 6) lie outside both, on white squares of
    // the checker.
    const std::pair<std::array<double, 4>, rgba> layers[] = {{{0, 0, 6, 6}, {0, 0, 255, 255}},
                                                             {{4, 4, 8, 8}, {0, 255, 0, 255}}};
    for (const auto& [corners, colour] : layers)
    {
        qztextool_shape& shape = *recipe.shapes.EmplaceBack();
        shape.kind = "rectangle";
        for (const double c : corners)
        {
            shape.points.PushBack(c);
        }
        std::copy(colour.begin(), colour.end(), shape.colour);
    }
    const qzimage image = Render(recipe);
    EXPECT_EQ(image.components, 3) << "opaque shapes over an opaque pattern keep it opaque";
    EXPECT_EQ(At(image, 1, 1), (rgba{0, 0, 255, 255}));
    EXPECT_EQ(At(image, 5, 5), (rgba{0, 255, 0, 255})) << "the later shape lies on top";
    EXPECT_EQ(At(image, 6, 1), (rgba{255, 255, 255, 255})) << "the pattern shows beside the shapes";
    EXPECT_EQ(At(image, 1, 6), (rgba{255, 255, 255, 255}));

    // Shapes are numbered from 0 in the message, so this third one is reported as shape 2.
    recipe.shapes.EmplaceBack()->kind = "circle";
    qzimage failed;
    std::string error;
    EXPECT_FALSE(recipe.Render(failed, "", error));
    EXPECT_NE(error.find("shape 2: unknown shape kind 'circle'"), std::string::npos) << error;
}
