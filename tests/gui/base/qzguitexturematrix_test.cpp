/*
 * The tests lay out sprites as region rows on a small synthetic atlas, load them and compare the
 * edges, fallbacks, borders, alpha values and log lines that a matrix reports. A matrix built from
 * an array of names is registered and gets resolved when its atlas loads, so those tests construct
 * it before the load. One built from a single name must be resolved by an explicit ResolveRegions
 * call. The region table and the texture cache are shared by the whole process, so cache counts
 * depend on what has been loaded before.
 */
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzguitextureinfo.h"
#include "gui/base/qzguitexturematrix.h"
#include "gui/qzgui_testatlas.h"
#include "support/qztest_logcapture.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// 64 × 32: opaque everywhere except the 16 × 16 sprite at (32, 0), whose outer 3 pixels are transparent.
std::array<uint8_t, 4> MatrixAtlasTexel(int32_t x, int32_t y)
{
    // The opaque core is x 35 to 44 and y 3 to 12, so each side of the 16 pixel sprite has a rim
    // of 3: 35 - 32 on the left, 48 - 45 on the right.
    const bool rim = x >= 32 && x < 48 && y < 16 && (x < 35 || x >= 45 || y < 3 || y >= 13);
    // On a 64 × 32 atlas the largest products are 63 * 4 = 252 and 31 * 8 = 248, so neither colour
    // channel wraps in its byte.
    return {uint8_t(x * 4), uint8_t(y * 8), 0, uint8_t(rim ? 0 : 255)};
}

// Reduces a region to its left edge, which identifies the row it was taken from as long as the
// named rows start at different x positions. An invalid region becomes -1, a value no row uses.
int32_t MatrixRegionX(const qzguitexturematrix& matrix, int element, int state)
{
    const qzguiregion& region = matrix.GetRegion(element, state);
    return region.valid != 0 ? region.x[0] : -1;
}
} // namespace

TEST(qzguitexturematrix, ResolveRegionsMatchesNamePlusSuffixAndFillsMissingStatesFromTheirFallbacks)
{
    qzgui_testatlas atlas(64, 32, MatrixAtlasTexel);
    std::vector<qzguitextureinfo> rows;
    rows.push_back(atlas.Row("button", 0, 0, 0, 0, 4, 4));
    rows.push_back(atlas.Row("button_down", 0, 0, 4, 0, 4, 4));
    rows.push_back(atlas.Row("buttons", 0, 0, 8, 0, 4, 4)); // another sprite's name: no state of "button"
    rows.push_back(atlas.Row("knob", 0, 0, 12, 0, 4, 4));
    rows.push_back(atlas.Row("knob_over", 0, 0, 16, 0, 4, 4));
    rows.push_back(atlas.Row("knob_focus", 0, 0, 20, 0, 4, 4));
    rows.push_back(atlas.Row("ab", 0, 0, 24, 0, 4, 4));
    rows.push_back(atlas.Row("ab_over", 0, 0, 28, 0, 4, 4)); // a name under three characters takes no suffix
    rows.push_back(atlas.Row("", 0, 0, 0, 4, 4, 4));
    const qzstring names[] = {qzgui_testatlas::Text("button"), qzgui_testatlas::Text("knob"),
                              qzgui_testatlas::Text("ab"), qzgui_testatlas::Text("missing")};
    // The null third argument leaves out the alpha threshold, so no borders are measured here.
    qzguitexturematrix matrix(names, 4, nullptr);
    ASSERT_TRUE(atlas.Load(rows));
    ASSERT_TRUE(matrix.IsResolved());

    // Fallbacks 1<-0, 2<-0, 3<-2, 4<-3, 5<-0, none for 6.
    const int32_t expected[][7] = {{0, 0, 0, 4, 4, 0, -1},
                                   {12, 12, 16, 16, 16, 12, 20},
                                   {24, 24, 24, 24, 24, 24, -1},
                                   {-1, -1, -1, -1, -1, -1, -1}};
    // The knob row shows the chain: state 2 has its own sprite at 16, state 3 copies state 2, and
    // state 4 copies state 3, so all three give 16. State 6 has no fallback and stays invalid
    // unless the element has its own focus sprite, as knob does at 20.
    for (int e = 0; e < 4; ++e)
    {
        for (int s = 0; s < 7; ++s)
        {
            EXPECT_EQ(MatrixRegionX(matrix, e, s), expected[e][s]) << "element " << e << " state " << s;
        }
    }
    // The row with the empty name also starts at x 0, but at y 4. The bottom edge of 4 / 32
    // therefore tells that the button row was used; the other would give 8 / 32.
    const qzguiregion& first = matrix.GetRegion(0, 0);
    EXPECT_FLOAT_EQ(first.u[0], 0.0f);
    EXPECT_FLOAT_EQ(first.u[1], 4.0f / 64.0f);
    EXPECT_FLOAT_EQ(first.v[1], 4.0f / 32.0f);
    EXPECT_EQ(matrix.GetTotalWidth(), 4);
    EXPECT_EQ(matrix.GetTotalHeight(), 4);
    EXPECT_EQ(matrix.GetColumnCount(), 1);
    EXPECT_EQ(matrix.GetRowCount(), 1);
    EXPECT_EQ(matrix.GetTypeName(), "qzguitexturematrix");
}

TEST(qzguitexturematrix, NineCellSpriteFillsItsEdgesSizesAndTilingFlags)
{
    qzgui_testatlas atlas(64, 32, MatrixAtlasTexel);
    std::vector<qzguitextureinfo> rows;
    const int32_t widths[] = {3, 10, 5};
    const int32_t heights[] = {2, 7, 4};
    int32_t y = 0;
    for (int32_t r = 0; r < 3; ++r)
    {
        int32_t x = 0;
        for (int32_t c = 0; c < 3; ++c)
        {
            // The last two arguments are the column and row flags. Only the middle column and the
            // bottom row carry a 1, so a mix-up of the two axes would show in the checks below.
            rows.push_back(atlas.Row("frame", c, r, x, y, widths[c], heights[r], c == 1 ? 1 : 0, r == 2 ? 1 : 0));
            x += widths[c];
        }
        y += heights[r];
    }
    const qzstring names[] = {qzgui_testatlas::Text("frame")};
    qzguitexturematrix matrix(names, 1, nullptr);
    ASSERT_TRUE(atlas.Load(rows));
    const qzguiregion& region = matrix.GetRegion(0, 0);
    // Three cells give four edges, each the running sum of the sizes before it: 0, 3, 3 + 10 = 13,
    // 13 + 5 = 18.
    EXPECT_EQ(std::vector<int32_t>(region.x, region.x + 4), (std::vector<int32_t>{0, 3, 13, 18}));
    EXPECT_EQ(std::vector<int32_t>(region.y, region.y + 4), (std::vector<int32_t>{0, 2, 9, 13}));
    EXPECT_EQ(std::vector<int32_t>(region.width, region.width + 3), (std::vector<int32_t>{3, 10, 5}));
    EXPECT_FLOAT_EQ(region.v[3], 13.0f / 32.0f);
    EXPECT_EQ(matrix.GetTotalWidth(), 18);
    EXPECT_EQ(matrix.GetTotalHeight(), 13);
    EXPECT_EQ(matrix.GetColumnValue(1), 1);
    EXPECT_EQ(matrix.GetColumnValue(0), 0);
    EXPECT_EQ(matrix.GetRowValue(2), 1);
}

TEST(qzguitexturematrix, OpaqueBorderCountsTransparentRimsAboveTheThresholdOnly)
{
    qzgui_testatlas atlas(64, 32, MatrixAtlasTexel);
    const std::vector<qzguitextureinfo> rows = {atlas.Row("rim", 0, 0, 32, 0, 16, 16)};
    const qzstring names[] = {qzgui_testatlas::Text("rim")};
    const int32_t threshold = 128;
    qzguitexturematrix plain(names, 1, nullptr);
    // Both matrices use the same sprite and differ only in the threshold, so any difference in
    // their borders comes from it.
    qzguitexturematrix tested(names, 1, &threshold);
    ASSERT_TRUE(atlas.Load(rows));
    EXPECT_EQ(plain.GetBorderLeft() + plain.GetBorderRight() + plain.GetBorderTop() + plain.GetBorderBottom(), 0);
    // Scanning inward from the left, columns 32 to 34 have alpha 0 and column 35 has 255, the
    // first above 128, which gives a border of 3.
    EXPECT_EQ(tested.GetBorderLeft(), 3);
    EXPECT_EQ(tested.GetBorderRight(), 3);
    EXPECT_EQ(tested.GetBorderTop(), 3);
    EXPECT_EQ(tested.GetBorderBottom(), 3);
    // Coordinates count from the top left corner of the region at (32, 0). So -33 lands on atlas x
    // -1, 40 on x 72 beyond the width of 64, and -10 on x 22, which is opaque.
    EXPECT_EQ(tested.AlphaAt(0, 0), 0);
    EXPECT_EQ(tested.AlphaAt(3, 3), 255);
    EXPECT_EQ(tested.AlphaAt(-33, 0), 0);   // left of the atlas
    EXPECT_EQ(tested.AlphaAt(40, 0), 0);    // right of it
    EXPECT_EQ(tested.AlphaAt(0, 100), 0);   // below it
    EXPECT_EQ(tested.AlphaAt(-10, 0), 255); // another sprite's pixel: the atlas, not the region, bounds it
}

TEST(qzguitexturematrix, MissingAtlasOfARowIsLoggedAndLeavesTheRegionInvalid)
{
    qzgui_testatlas atlas(64, 32, MatrixAtlasTexel);
    std::vector<qzguitextureinfo> rows = {atlas.Row("lonely", 0, 0, 0, 0, 4, 4)};
    rows[0].texture_file = qzgui_testatlas::Text("menu/elsewhere.png");
    // Only the table is loaded, not a texture, so the row names a file that the cache doesn't
    // hold.
    qzgui_LoadRegionTable(rows.data(), rows.size());
    const qzstring names[] = {qzgui_testatlas::Text("lonely")};
    qzguitexturematrix matrix(names[0]);
    const qztest_logcapture log;
    matrix.ResolveRegions(rows[0].texture_file);
    EXPECT_TRUE(log.Contains("Texture File menu/elsewhere.png missing for Texture Info lonely !")) << log.GetText();
    EXPECT_EQ(matrix.GetRegion(0, 0).valid, 0);
    EXPECT_FALSE(matrix.IsResolved());
}

TEST(qzguitexturematrix, ComplexTextureLoadsResolveRegisteredMatricesOnceAndMissingFilesAreLogged)
{
    qzgui_testatlas atlas(64, 32, MatrixAtlasTexel);
    const std::vector<qzguitextureinfo> rows = {atlas.Row("late", 0, 0, 0, 0, 4, 4)};
    const qzstring names[] = {qzgui_testatlas::Text("late")};
    qzguitexturematrix single(names[0]); // not registered: its owner resolves it
    {
        // The inner scope destroys this matrix before the next load, which must then not reach it
        // through the registry.
        qzguitexturematrix registered(names, 1, nullptr);
        ASSERT_TRUE(atlas.Load(rows));
        EXPECT_TRUE(registered.IsResolved());
        EXPECT_FALSE(single.IsResolved());
        EXPECT_EQ(qzgui_GetTextureCache().count, 1u);
    }
    qzgui_LoadComplexTexture(atlas.name, 0); // cached: nothing again, and the deleted matrix left the registry
    EXPECT_EQ(qzgui_GetTextureCache().count, 1u);
    // The texture is already in the cache, so resolving by hand succeeds without another load.
    single.ResolveRegions(atlas.name);
    EXPECT_TRUE(single.IsResolved());

    const qztest_logcapture log;
    qzgui_LoadComplexTexture(qzgui_testatlas::Text("/nonexistent/menu/absent.png"), 0);
    EXPECT_TRUE(log.Contains("loading menu texture '/nonexistent/menu/absent.png'")) << log.GetText();
    EXPECT_TRUE(log.Contains("Complex Texture file '/nonexistent/menu/absent.png' not found!")) << log.GetText();
    // A failed load adds no entry: the count is still that of the one atlas.
    EXPECT_EQ(qzgui_GetTextureCache().count, 1u);
}

TEST(qzguitexturematrix, RegionRowsOutsideTheGridAreSkippedWithALogLine)
{
    qzgui_testatlas atlas(64, 32, MatrixAtlasTexel);
    // Valid cells run from 0 to 3 on both axes. Column 4 is one past the end and row -1 one before
    // the start, so only the third row is kept.
    const std::vector<qzguitextureinfo> rows = {
        atlas.Row("wide", 4, 0, 0, 0, 4, 4), atlas.Row("wide", 0, -1, 0, 0, 4, 4), atlas.Row("wide", 0, 0, 8, 0, 4, 4)};
    const qztest_logcapture log;
    EXPECT_EQ(qzgui_LoadRegionTable(rows.data(), rows.size()).count, 1u);
    EXPECT_TRUE(log.Contains("cell 4, 0 outside the 4 x 4 grid")) << log.GetText();
    EXPECT_TRUE(log.Contains("cell 0, -1 outside the 4 x 4 grid")) << log.GetText();
}

TEST(qzgui_FindCachedTexture, AgreesInAllButTheLastThreeCharacters)
{
    qzgui_testatlas atlas(8, 8, MatrixAtlasTexel);
    // No rows are needed, because the lookup concerns the cached texture name and not the regions.
    ASSERT_TRUE(atlas.Load({}));
    // The stem drops the last three characters, so any three can be appended to make a name of the
    // original length.
    std::string stem(atlas.name.GetLength() - 3, ' ');
    for (size_t i = 0; i < stem.size(); ++i)
    {
        stem[i] = char(atlas.name[i]);
    }
    EXPECT_FALSE(qzgui_FindCachedTexture(qzgui_testatlas::Text(stem + "ttx")).IsEmpty());
    EXPECT_FALSE(qzgui_FindCachedTexture(qzgui_testatlas::Text(stem + "bmp")).IsEmpty());
    // Cutting two more characters and adding five keeps the length but changes the fifth character
    // from the end, which lies in the compared part.
    EXPECT_TRUE(qzgui_FindCachedTexture(qzgui_testatlas::Text(stem.substr(0, stem.size() - 2) + "x.png")).IsEmpty());
    // A name shorter than the three ignored characters finds nothing, rather than matching on an
    // empty stem.
    EXPECT_TRUE(qzgui_FindCachedTexture(qzgui_testatlas::Text("ab")).IsEmpty());
}

TEST(qzguitexturematrix, BlockCompressedAtlasesGiveAlphaZero)
{
    const qztest_tempfolder folder("qzguitexturematrix_bc");
    qztexturevalue value = qztexture_testing::RgbaValue(8, 8);
    value.type = "type_rgba_s3tc_dxt5";
    // DXT5 stores each 4 × 4 block in 16 bytes, so 8 × 8 pixels take 4 * 16 = 64 bytes.
    value.data.Resize(64, 255); // four 16-byte blocks
    ASSERT_TRUE(qztexture_testing::WriteTtx(folder.File("bc.ttx"), value));
    // Only bc.ttx is written, yet the rows and the load ask for bc.png; the load finds the .ttx
    // under that name.
    const qzstring name = qzgui_testatlas::Text(folder.File("bc.png"));
    qzguitextureinfo row;
    row.width = 8;
    row.height = 8;
    row.texture_file = name;
    row.region_name = qzgui_testatlas::Text("packed");
    qzgui_LoadRegionTable(&row, 1);
    const int32_t threshold = 1;
    // The matrix has to exist before the load below, since it is the load that resolves it.
    qzguitexturematrix matrix(&row.region_name, 1, &threshold);
    qzgui_LoadComplexTexture(name, 0);
    ASSERT_TRUE(matrix.IsResolved());
    EXPECT_EQ(matrix.GetTexture()->type, qztexture::kTypeRgbaS3tcDxt5);
    EXPECT_EQ(matrix.AlphaAt(1, 1), 0);
    EXPECT_EQ(matrix.GetBorderLeft() + matrix.GetBorderTop(), 0); // nothing opaque: no border found
    // This test fills the table and the cache without an atlas helper, so it empties both itself
    // before later tests use them.
    qzgui_LoadRegionTable(nullptr, 0);
    qzgui_ReleaseTextureCache();
}
