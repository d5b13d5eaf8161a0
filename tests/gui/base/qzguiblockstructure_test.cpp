/*
 * Checks how a block cut from one row or grid of atlas sprites is sized, drawn and hit-tested. The
 * fixture generates a 64 × 64 atlas, builds one matrix per sprite name and loads the rows; a test
 * then wraps a matrix in a block, calls SetSize and after it Draw or AlphaAt. SetSize settles the
 * column widths and the offset, and Draw turns them into quads that a recording renderer keeps.
 * Quads reads those records back as corners and texture ranges, so the expected numbers can be
 * worked out by hand from the atlas layout.
 */
#include "gui/base/qzgui_vertexbatch.h"
#include "gui/base/qzguiblockstructure.h"
#include "gui/base/qzguitexturematrix.h"
#include "gui/qzgui_testatlas.h"
#include "gui/qzgui_testdraw.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// 64 × 64, opaque but for the 38 × 38 sprite at (0, 24) whose outer 3 pixels are transparent.
std::array<uint8_t, 4> BlockAtlasTexel(int32_t x, int32_t y)
{
    // Half-open ranges: the sprite covers x 0 to 37 and y 24 to 61, starting right below the frame
    // cells, which end at y 23.
    const bool dot = x < 38 && y >= 24 && y < 62;
    // A rim of 3 on both sides leaves 32 × 32 opaque pixels; the 32 is the divisor when SetSize
    // scales the border.
    const bool rim = dot && (x < 3 || x >= 35 || y < 27 || y >= 59);
    // The first two bytes encode the position, 63 · 4 = 252 at most, so they fit a byte. Texel
    // (10, 30) gives 40 and 120.
    return {uint8_t(x * 4), uint8_t(y * 4), 0, uint8_t(rim ? 0 : 255)};
}

// Sprites of the tests, all on one atlas:
//   frame: 3 × 3 cells of 8 × 8 at (0, 0); bar: widths 10, 4, 10, height 6 at (24, 0);
//   tab: widths 6, 8, 4, 6, height 6 at (24, 8); tile: one 10 × 10 cell at (40, 14), tiling both ways;
//   dot: one 38 × 38 cell at (0, 24) with a transparent rim of 3; flat: caps of width 0 around a 4-pixel middle;
//   nil: one tiling cell without extent.
class qzguiblockstructure_atlas : public ::testing::Test
{
protected:
    qzguiblockstructure_atlas()
        : atlas(64, 64, BlockAtlasTexel)
    {
        std::vector<qzguitextureinfo> rows;
        atlas.AddGrid(rows, "frame", 3, 3, 0, 0, 8, 8);
        const int32_t barWidths[] = {10, 4, 10};
        const int32_t tabWidths[] = {6, 8, 4, 6};
        // The step adds the width of the current column before c moves on, so the order in the
        // comma expression matters: x runs 24, 34, 38.
        for (int32_t c = 0, x = 24; c < 3; x += barWidths[c], ++c)
        {
            rows.push_back(atlas.Row("bar", c, 0, x, 0, barWidths[c], 6));
        }
        // Same stepping as for the bar: x runs 24, 30, 38, 42.
        for (int32_t c = 0, x = 24; c < 4; x += tabWidths[c], ++c)
        {
            rows.push_back(atlas.Row("tab", c, 0, x, 8, tabWidths[c], 6));
        }
        // The two trailing ones switch on tiling across and down; the rows without them stretch.
        rows.push_back(atlas.Row("tile", 0, 0, 40, 14, 10, 10, 1, 1));
        rows.push_back(atlas.Row("dot", 0, 0, 0, 24, 38, 38));
        rows.push_back(atlas.Row("flat", 0, 0, 50, 0, 0, 6));
        rows.push_back(atlas.Row("flat", 1, 0, 50, 0, 4, 6));
        rows.push_back(atlas.Row("flat", 2, 0, 54, 0, 0, 6));
        rows.push_back(atlas.Row("nil", 0, 0, 60, 0, 0, 0, 1, 1));
        // The order of this list fixes the indices Matrix() takes. No row carries the name "none",
        // so matrix 5 ends up without cells.
        for (const char* name : {"frame", "bar", "tab", "tile", "dot", "none", "flat", "nil"})
        {
            const qzstring names[] = {qzgui_testatlas::Text(name)};
            matrices.push_back(std::make_unique<qzguitexturematrix>(names, 1, &threshold));
        }
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(atlas.Load(rows));
    }

    qzguitexturematrix& Matrix(int index) { return *matrices[index]; }

    // Handed to the matrices by address, so it is declared before them: members are destroyed in
    // reverse order and this one goes last.
    const int32_t threshold = 128;
    qzgui_testatlas atlas;
    std::vector<std::unique_ptr<qzguitexturematrix>> matrices; // frame, bar, tab, tile, dot, none, flat, nil
};

// One quad of a draw: corners and texture range.
struct Quad
{
    // x0, y0, u0 and vLow belong to one corner, the rest to the opposite one. Screen y grows
    // upwards, so y0 is the lower edge and vLow its larger v: the bottom row of the natural frame
    // has vLow 24 / 64 and vHigh 16 / 64.
    float x0, y0, x1, y1, u0, vLow, u1, vHigh;
};

std::vector<Quad> Quads(const qztest_nullrenderer::draw_record& draw)
{
    std::vector<Quad> quads;
    // Written as i + 3 < size because size() is unsigned: size() - 3 would wrap round on an empty
    // draw.
    for (size_t i = 0; i + 3 < draw.vertices.size(); i += 4)
    {
        // Vertices 0 and 2 are the ends of the diagonal that the index pattern 0 1 2, 0 2 3
        // shares, so they span the whole quad.
        const qzrenderer_vertex3& a = draw.vertices[i];
        const qzrenderer_vertex3& c = draw.vertices[i + 2];
        quads.push_back({a.position[0], a.position[1], c.position[0], c.position[1], a.attribute4[0], a.attribute4[1],
                         c.attribute4[0], c.attribute4[1]});
    }
    return quads;
}
} // namespace

TEST_F(qzguiblockstructure_atlas, SetSizeSqueezesAThreeColumnBarNarrowerThanItsCapsToNoMiddle)
{
    qzguiblockstructure bar(&Matrix(1));
    // 0 means the width was enough: 40 - 10 - 10 leaves 20 for the middle. A squeezed block
    // returns 1.
    EXPECT_EQ(bar.SetSize(40, 6), 0);
    EXPECT_EQ(bar.GetColumnWidth(1), 20);
    // 12 wide against caps of 10 and 10: middle -8, offset 10·-8/(4·-10) = 2, s = 0 - 2 - 2 + 12 = 8.
    EXPECT_EQ(bar.SetSize(12, 6), 1);
    EXPECT_EQ(bar.GetColumnWidth(1), 0);
    // The 8 pixels of s are shared by two equal caps, 4 each; the other 12 - 8 = 4 pixels are
    // split into 2 on either side.
    EXPECT_EQ(bar.GetColumnWidth(0), 4);
    EXPECT_EQ(bar.GetColumnWidth(2), 4);
    EXPECT_EQ(bar.GetOffsetX(), 2);
    // Drawn inside the asked width, centred.
    EXPECT_LE(bar.GetOffsetX() + bar.GetColumnWidth(0) + bar.GetColumnWidth(2), 12);
}

TEST_F(qzguiblockstructure_atlas, SetSizeKeepsSixteenPixelsOfATabsMiddleAndShortensItsLabel)
{
    qzguiblockstructure tab(&Matrix(2));
    tab.SetColumnWidth(1, 30);
    EXPECT_EQ(tab.SetSize(80, 6), 0);
    EXPECT_EQ(tab.GetColumnWidth(2), 80 - 6 - 30 - 6);
    // Set again so that the narrow case starts from a label of 30, whatever the first SetSize left
    // behind.
    tab.SetColumnWidth(1, 30);
    // 40 - 6 - 30 - 6 = -2. The middle is raised to 16, and the label pays for both the missing 2
    // and the 16: 30 - 18 = 12, and 6 + 12 + 16 + 6 is 40 again.
    EXPECT_EQ(tab.SetSize(40, 6), 1);
    EXPECT_EQ(tab.GetColumnWidth(2), 16);
    EXPECT_EQ(tab.GetColumnWidth(1), 30 - 2 - 16);
}

TEST_F(qzguiblockstructure_atlas, ASingleCellWithATransparentBorderCoversTheItemWithItsOpaquePart)
{
    // The numbers below all rest on this border and width, so the test stops here if they differ.
    ASSERT_EQ(Matrix(4).GetBorderLeft(), 3);
    ASSERT_EQ(Matrix(4).GetTotalWidth(), 38);
    qzguiblockstructure dot(&Matrix(4));
    EXPECT_EQ(dot.SetSize(100, 100), 0);
    // The division is in integers: 300 / 32 gives 9, not 9.375, hence 100 + 2 · 9.
    EXPECT_EQ(dot.GetColumnWidth(0), 118); // 100 + 2 × (3 × 100 / 32)
    qzgui_testdraw draw;
    dot.Draw(50, 20, 0, 0, {1, 1, 1, 1});
    const auto quads = Quads(draw.Draws().at(0));
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].x0, 41.0f); // 9 left of the item
    // 41 + 118, which is 9 past the item's right end at 150.
    EXPECT_EQ(quads[0].x1, 159.0f);
    // The hit test sees the opaque part over the item and the rim outside it.
    EXPECT_EQ(dot.AlphaAt(1, 50, 0, 0), 255);
    EXPECT_EQ(dot.AlphaAt(-8, 50, 0, 0), 0);
    // -20 lies beyond the overhang of 9, so no cell is under it; -8 still falls on a transparent
    // texel of the rim. Both read 0.
    EXPECT_EQ(dot.AlphaAt(-20, 50, 0, 0), 0);
}

TEST_F(qzguiblockstructure_atlas, DrawAtTheNaturalSizeReproducesTheSpriteAndOnlyTheMiddleGrows)
{
    qzguiblockstructure frame(&Matrix(0));
    qzgui_testdraw draw;
    // 24 is three cells of 8, so nothing is stretched. The second size, 40, leaves 40 - 8 - 8 = 24
    // for the middle column.
    frame.SetSize(24, 24);
    frame.Draw(100, 200, 0, 0, {1, 0.5f, 0.25f, 0.75f});
    frame.SetSize(40, 24);
    frame.Draw(100, 200, 0, 0, {1, 1, 1, 1});
    const auto draws = draw.Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].primitive, 1); // triangle list
    EXPECT_EQ(draws[0].shader_name, "gui");
    ASSERT_EQ(draws[0].textures.size(), 1u);
    ASSERT_EQ(draws[0].indices.size(), 9u * 6u);
    // The second quad repeats the pattern of the first with 4 added, as each quad has its own four
    // vertices.
    EXPECT_EQ(std::vector<uint16_t>(draws[0].indices.begin(), draws[0].indices.begin() + 12),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    const auto natural = Quads(draws[0]);
    const auto wide = Quads(draws[1]);
    ASSERT_EQ(natural.size(), 9u);
    ASSERT_EQ(wide.size(), 9u);
    const float cellWidths[] = {8, 24, 8};
    for (int i = 0; i < 3; ++i) // rows from the bottom
    {
        float x = 100;
        for (int c = 0; c < 3; ++c)
        {
            SCOPED_TRACE(testing::Message() << "row " << i << " column " << c);
            const Quad& q = natural[i * 3 + c];
            EXPECT_EQ(q.x0, 100.0f + 8 * c);
            EXPECT_EQ(q.y0, 200.0f + 8 * i);
            EXPECT_EQ(q.x1, 108.0f + 8 * c);
            EXPECT_FLOAT_EQ(q.u0, 8.0f * c / 64);
            EXPECT_FLOAT_EQ(q.u1, 8.0f * (c + 1) / 64);
            // The lowest screen row shows the lowest image row; the lower edge has the larger v.
            EXPECT_FLOAT_EQ(q.vLow, 8.0f * (3 - i) / 64);
            EXPECT_FLOAT_EQ(q.vHigh, 8.0f * (2 - i) / 64);
            const Quad& w = wide[i * 3 + c];
            EXPECT_EQ(w.x0, x);
            EXPECT_EQ(w.x1, x + cellWidths[c]);
            // The texture range stays that of the natural size: the wider middle is stretched, not
            // repeated.
            EXPECT_FLOAT_EQ(w.u0, q.u0);
            EXPECT_FLOAT_EQ(w.u1, q.u1);
            x += cellWidths[c];
        }
    }
    const qzrenderer_vertex3& v = draws[0].vertices[0];
    EXPECT_EQ(std::vector<float>(v.attribute2, v.attribute2 + 4), (std::vector<float>{1, 0.5f, 0.25f, 0.75f}));
    // Third texture component 0 for the normal state; the disabled state writes 1 there.
    EXPECT_EQ(v.attribute4[2], 0.0f);
    EXPECT_EQ(v.position[2], 0.0f);
    EXPECT_EQ(v.position[3], 1.0f);
    // Guards back(), which is undefined on an empty vector.
    ASSERT_FALSE(draw.renderer.render_states.empty());
    EXPECT_EQ(draw.renderer.render_states.back().cull_mode, 0);
}

TEST_F(qzguiblockstructure_atlas, TiledCellsRepeatFullTilesAndCutTheLastOne)
{
    qzguiblockstructure tile(&Matrix(3));
    qzgui_testdraw draw;
    // 25 wide gives tiles of 10, 10 and a cut one of 5.
    tile.SetSize(25, 10);
    tile.Draw(0, 0, 0, 0, {1, 1, 1, 1});
    tile.SetSize(10, 25);
    tile.Draw(0, 0, 0, 0, {1, 1, 1, 1});
    const auto draws = draw.Draws();
    ASSERT_EQ(draws.size(), 2u);
    const float u0 = 40.0f / 64;
    const float u1 = 50.0f / 64;
    const float vTop = 14.0f / 64;
    const float vBottom = 24.0f / 64;
    const auto across = Quads(draws[0]);
    ASSERT_EQ(across.size(), 3u);
    EXPECT_EQ(across[0].x0, 0.0f);
    EXPECT_EQ(across[1].x0, 10.0f);
    EXPECT_EQ(across[2].x0, 20.0f);
    EXPECT_EQ(across[2].x1, 25.0f);
    EXPECT_FLOAT_EQ(across[1].u1, u1);
    EXPECT_FLOAT_EQ(across[2].u0, u0);
    EXPECT_FLOAT_EQ(across[2].u1, u0 + 0.5f * (u1 - u0)); // the left half
    const auto down = Quads(draws[1]);
    ASSERT_EQ(down.size(), 3u);
    // Rows are laid from the top edge at 25, so the cut tile ends up at the bottom: 15 to 25, 5 to
    // 15, 0 to 5.
    EXPECT_EQ(down[0].y0, 15.0f); // from the top down
    EXPECT_EQ(down[0].y1, 25.0f);
    EXPECT_EQ(down[1].y0, 5.0f);
    EXPECT_EQ(down[2].y0, 0.0f);
    EXPECT_EQ(down[2].y1, 5.0f);
    EXPECT_FLOAT_EQ(down[0].vLow, vBottom);
    EXPECT_FLOAT_EQ(down[2].vHigh, vTop); // the upper half of the tile
    // Half of the way from 24 / 64 up to 14 / 64, which is 19 / 64.
    EXPECT_FLOAT_EQ(down[2].vLow, vBottom + 0.5f * (vTop - vBottom));
}

TEST_F(qzguiblockstructure_atlas, StatesGreyTheDisabledSkinAndAMissingFocusSpriteDrawsNothing)
{
    qzguiblockstructure frame(&Matrix(0));
    qzgui_testdraw draw;
    frame.SetSize(24, 24);
    // Of the three draws just this one leaves a record: the block gives nothing for state 6 or for
    // the absent element.
    frame.Draw(0, 0, 1, 0, {1, 1, 1, 1});
    frame.Draw(0, 0, 6, 0, {1, 1, 1, 1});
    frame.Draw(0, 0, 2, 3, {1, 1, 1, 1}); // an element the matrix does not have
    const auto draws = draw.Draws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_FALSE(draws[0].vertices.empty());
    for (const qzrenderer_vertex3& vertex : draws[0].vertices)
    {
        EXPECT_EQ(vertex.attribute4[2], 1.0f);
    }
}

TEST_F(qzguiblockstructure_atlas, AMatrixWithoutCellsGivesAWarningAndABlockThatDrawsNothing)
{
    // Created before the blocks, since the warning is written while a block is being built.
    const qztest_logcapture log;
    qzguiblockstructure none(&Matrix(5));
    // Every widget of a skin element builds its own block: the empty matrix is reported once, not once a widget.
    qzguiblockstructure again(&Matrix(5));
    EXPECT_EQ(log.Count("WARNING:  tried to create Blockstructure of extent 0 in 'none'."), 1) << log.GetText();
    EXPECT_EQ(again.SetSize(10, 10), 0);
    qzgui_testdraw draw;
    EXPECT_EQ(none.SetSize(10, 10), 0);
    none.Draw(0, 0, 0, 0, {1, 1, 1, 1});
    EXPECT_EQ(none.AlphaAt(1, 1, 0, 0), 0);
    EXPECT_TRUE(draw.Draws().empty());
}

TEST_F(qzguiblockstructure_atlas, ALargeTiledBlockIsSubmittedInBatchesThatSixteenBitIndicesCanAddress)
{
    qzguiblockstructure tile(&Matrix(3));
    qzgui_testdraw draw;
    // 192 · 108 · 4 vertices are more than the 65,536 a 16-bit index can tell apart, so the block
    // has to be split.
    tile.SetSize(1920, 1080); // 192 × 108 tiles: 82,944 vertices in all
    tile.Draw(0, 0, 0, 0, {1, 1, 1, 1});
    const auto draws = draw.Draws();
    ASSERT_EQ(draws.size(), 2u);
    size_t quads = 0;
    for (const auto& d : draws)
    {
        EXPECT_LE(d.vertices.size(), qzgui_vertexbatch::kMaxVertices);
        // The largest index names the last vertex of its own batch, which shows that indices start
        // again from 0 in the second draw.
        EXPECT_EQ(*std::max_element(d.indices.begin(), d.indices.end()), d.vertices.size() - 1);
        EXPECT_EQ(d.indices.size(), d.vertices.size() / 4 * 6);
        quads += d.vertices.size() / 4;
    }
    // No tile is lost or doubled where one batch ends and the next begins.
    EXPECT_EQ(quads, 192u * 108u);
}

TEST_F(qzguiblockstructure_atlas, DegenerateSpritesNeitherDivideByZeroNorTileForever)
{
    qzguiblockstructure flat(&Matrix(6));
    EXPECT_EQ(flat.SetSize(-4, 6), 1); // caps of 0 against a border of 0: the squeeze's divisors are 0
    EXPECT_EQ(flat.GetColumnWidth(1), 0);
    EXPECT_EQ(flat.GetColumnWidth(0) + flat.GetColumnWidth(2), -4); // the asked width, as the rule makes it
    qzguiblockstructure nil(&Matrix(7));
    // Tiles of extent 0 would never advance a loop that steps by the tile size through 50 pixels.
    nil.SetSize(50, 50);
    qzgui_testdraw draw;
    nil.Draw(0, 0, 0, 0, {1, 1, 1, 1});
    // Either outcome is accepted, no draw or a draw without vertices; the order of the test keeps
    // [0] off an empty list.
    EXPECT_TRUE(draw.Draws().empty() || draw.Draws()[0].vertices.empty());
}
