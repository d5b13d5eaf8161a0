/*
 * Draws the GUI skins' looks through their block structures and compares the screen with the atlas
 * bitmaps the looks come from. The test first packs the distinct looks onto pages, then draws,
 * reads back and checks one page at a time, and last writes the pages out as one sheet. Look
 * records carry each placement from packing to checking, so both use the same coordinates. Atlas
 * pictures and the sheet keep their top row first, while the window, its readback and the saved
 * bitmap run bottom row first, so a row index is flipped wherever data crosses between them.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring.h"
#include "file/qzimage.h"
#include "gui/base/qzgui_regiontable.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzguiblockstructure.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitextureinfo.h"
#include "gui/base/qzguitexturematrix.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_glwindow.h"
#include "support/qztest_shippedshaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr int32_t kPageWidth = qztest_glwindow::kWidth;
constexpr int32_t kPageHeight = qztest_glwindow::kHeight;
// Blank pixels left between neighbours on a shelf and between shelves, so one look's edge cannot
// touch the next.
constexpr int32_t kGap = 2;
constexpr int32_t kPagesAcross = 4; // pages side by side on the saved sheet

// Narrows each element to one char, so the text survives only where its elements fit in a char.
// Both sides of the atlas lookup go through here, which keeps the map keys comparable.
std::string Utf8(const qzstring& text)
{
    std::string result;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        result += static_cast<char>(text[i]);
    }
    return result;
}

// A committed atlas as R, G, B, A bytes, top row first.
struct Picture
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};

// Joins the colour and mask bitmaps into one picture. If either fails to load, the picture comes
// back with width 0 and no bytes; the test asserts on that width before it reads a texel.
Picture LoadAtlas(const std::string& file)
{
    // "menu/frames.png" is committed as menu/frames.bmp with menu/frames_trans.bmp.
    const std::string base = std::string(QZ_SOURCE_DIR) + "/data/" + file.substr(0, file.size() - 4);
    Picture picture;
    qzimage colour;
    qzimage alpha;
    const std::string colourPath = base + ".bmp";
    const std::string alphaPath = base + "_trans.bmp";
    if (qzimage::LoadBmp(colour, qzstring::ConstructFromChars(colourPath.size(), colourPath.c_str()), true) != 1 ||
        qzimage::LoadBmp(alpha, qzstring::ConstructFromChars(alphaPath.size(), alphaPath.c_str()), true) != 1)
    {
        return picture;
    }
    picture.width = colour.width;
    picture.height = colour.height;
    // The size comes from the colour bitmap alone, and the mask is read at the same pixel index,
    // so the two must have equal width and height.
    picture.rgba.resize(size_t(colour.width) * size_t(colour.height) * 4);
    for (size_t i = 0; i < size_t(colour.width) * size_t(colour.height); ++i)
    {
        for (size_t c = 0; c < 3; ++c)
        {
            picture.rgba[i * 4 + c] = colour.data[i * size_t(colour.components) + c];
        }
        // The mask's first component serves as alpha; further components, if it has them, are
        // stepped over.
        picture.rgba[i * 4 + 3] = alpha.data[i * size_t(alpha.components)];
    }
    return picture;
}

// The atlas of each region name in the built-in table.
std::map<std::string, std::string> AtlasOfRegions()
{
    uint64_t count = 0;
    const qzguitextureinfo* rows = qzgui_GetStartupRegions(count);
    std::map<std::string, std::string> atlases;
    for (uint64_t i = 0; i < count; ++i)
    {
        // emplace leaves an existing key alone, so when a region name occurs twice the first row's
        // atlas counts.
        atlases.emplace(Utf8(rows[i].region_name), Utf8(rows[i].texture_file));
    }
    return atlases;
}

// One look on the sheet: a skin's element in one state, drawn with its block structure at natural size.
struct Look
{
    const qzguiskin* skin = nullptr;
    int32_t element = 0;
    int32_t state = 0;
    int32_t page = 0;
    int32_t x = 0; // lower-left corner of the drawn extent on its page, y up
    int32_t y = 0;
    int32_t width = 0; // the drawn extent: the skin image with its transparent border
    int32_t height = 0;
    bool sameCells = false; // the look's cells have the sizes of the block's, so it is drawn 1:1
};

// Data files are named relative to the data folder, where the program runs.
struct DataFolder
{
    // The member initializer of before runs ahead of this body, so the old folder is already
    // stored when the working folder changes.
    DataFolder() { std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data"); }

    ~DataFolder() { std::filesystem::current_path(before); }

    // A copy would put the old folder back at its own, earlier end, while the test still needs the
    // data folder.
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    std::filesystem::path before = std::filesystem::current_path();
};
} // namespace

// Every look of every skin, in every state the atlases fill, drawn at natural size through the block drawing on the
// committed data: where the atlas is opaque the screen shows its pixels (disabled looks in grey, as the GUI shader
// greys them), within two levels a channel. The sheet of all of them is saved beside the test program for a person
// to look at.
TEST(qzguitextureinfo, EveryLookDrawnAtNaturalSizeShowsItsAtlasPixels)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            // Must exist before the GUI starts and loads its files by relative name; the old
            // folder returns when the lambda ends.
            const DataFolder data;
            qzgui_Init();
            qzgui_LoadComplexTexture(qzstring("menu/quicklaunch.png"), 0);
            const std::map<std::string, std::string> atlasOf = AtlasOfRegions();
            std::map<std::string, Picture> pictures;

            // Lay the looks out on pages of the test window, shelf by shelf.
            std::vector<Look> looks;
            // Owns the blocks. The map below holds plain pointers to them, which stay good while
            // this vector grows because only the unique_ptrs move.
            std::vector<std::unique_ptr<qzguiblockstructure>> blocks;
            std::map<const qzguiskin*, qzguiblockstructure*> blockOf;
            // Identifies a look by skin, element, the atlas origin of its region and whether it is
            // disabled.
            std::set<std::tuple<const qzguiskin*, int32_t, int32_t, int32_t, bool>> drawn;
            int32_t page = 0;
            int32_t cursorX = 0;
            int32_t shelfTop = 0; // from the top of the page
            int32_t shelfHeight = 0;
            const qzlist<const qzguiskin*>& skins = qzguiskin_GetAll();
            for (uint64_t s = 0; s < skins.count; ++s)
            {
                const qzguiskin& skin = *skins[s];
                qzguitexturematrix* matrix = skin.texture_matrix.get();
                // Skins without a named first element or with an unresolved matrix have no regions
                // to draw and are left out.
                if (skin.element_names.count == 0 || skin.element_names[0].IsEmpty() || !matrix->IsResolved())
                {
                    continue;
                }
                blocks.push_back(std::make_unique<qzguiblockstructure>(matrix));
                qzguiblockstructure& block = *blocks.back();
                // The block is sized without the transparent border, which Draw adds outside it.
                // An image 100 wide with borders of 10 and 10 gives a block 80 wide.
                block.SetSize(matrix->GetTotalWidth() - matrix->GetBorderLeft() - matrix->GetBorderRight(),
                              matrix->GetTotalHeight() - matrix->GetBorderTop() - matrix->GetBorderBottom());
                blockOf[&skin] = &block;
                for (uint64_t e = 0; e < matrix->GetElementNames().count; ++e)
                {
                    const std::string element = Utf8(matrix->GetElementNames()[e]);
                    // An element missing from the table yields an empty name, and then no picture
                    // is loaded. Otherwise each atlas is read from disk once and shared by the
                    // elements that use it.
                    const std::string file = atlasOf.count(element) != 0 ? atlasOf.at(element) : "";
                    if (!file.empty() && pictures.count(file) == 0)
                    {
                        pictures[file] = LoadAtlas(file);
                    }
                    for (int32_t state = 0; state < qzguitexturematrix::kStates; ++state)
                    {
                        const qzguiregion& region = matrix->GetRegion(int32_t(e), state);
                        // A state that falls back to another's region looks the same: one look each, but disabled
                        // ones, which the shader greys.
                        if (region.valid == 0 ||
                            !drawn.emplace(&skin, int32_t(e), region.x[0], region.y[0], state == 1).second)
                        {
                            continue;
                        }
                        Look look;
                        look.skin = &skin;
                        look.element = int32_t(e);
                        look.state = state;
                        look.width = matrix->GetTotalWidth();
                        look.height = matrix->GetTotalHeight();
                        // Natural size does not by itself mean unstretched cells, so the grids are
                        // compared too. Once the counts differ, the && in the loops below stops
                        // before a region cell is read.
                        look.sameCells = block.GetColumnCount() == matrix->GetColumnCount() &&
                                         block.GetRowCount() == matrix->GetRowCount();
                        for (int32_t c = 0; c < block.GetColumnCount(); ++c)
                        {
                            look.sameCells = look.sameCells && region.width[c] == block.GetColumnWidth(c);
                        }
                        for (int32_t r = 0; r < block.GetRowCount(); ++r)
                        {
                            // Region rows count from the top and block rows from the bottom: with
                            // three rows, block row 0 is checked against region height 2.
                            look.sameCells =
                                look.sameCells && region.height[block.GetRowCount() - 1 - r] == block.GetRowHeight(r);
                        }
                        // A look that overruns the right edge starts a new shelf below the tallest
                        // look of the current one. With shelfTop 0, shelfHeight 40 and a gap of 2,
                        // the next shelf begins at 42. The cursorX test keeps an overwide look
                        // from opening a second shelf when the current one is still empty.
                        if (cursorX > 0 && cursorX + look.width > kPageWidth)
                        {
                            cursorX = 0;
                            shelfTop += shelfHeight + kGap;
                            shelfHeight = 0;
                        }
                        // Checked after the shelf break, since that break may be what pushes the
                        // look past the bottom of the page.
                        if (shelfTop + look.height > kPageHeight)
                        {
                            ++page;
                            cursorX = 0;
                            shelfTop = 0;
                            shelfHeight = 0;
                        }
                        look.page = page;
                        look.x = cursorX;
                        // Turns the distance from the top into a lower-left corner with y up. On a
                        // page 600 high, a look 30 high on the shelf at 42 gets y 528.
                        look.y = kPageHeight - shelfTop - look.height;
                        cursorX += look.width + kGap;
                        shelfHeight = std::max(shelfHeight, look.height);
                        looks.push_back(look);
                    }
                }
            }
            // Without this floor, a table or skin list that came up nearly empty would leave the
            // loops below with little to check, and the test would still pass.
            ASSERT_GT(looks.size(), 120u);

            qzrenderer_state* state = renderer.GetGlobalState();
            const qzrenderer_rect viewport{0, 0, kPageWidth, kPageHeight, 1.0f};
            renderer.gl_ViewportSet(state, viewport);
            qzmatrix4d projection;
            // One unit is one pixel with the origin at the lower left, so look coordinates serve
            // directly as pixel positions in the readback.
            renderer.SetOrthographicProjection(projection, state, 0.0, kPageWidth, 0.0, kPageHeight, 0.0, 2000.0);
            state->SetModelviewMatrix(qzmatrix4d());
            // The blocks are drawn directly instead of through qzgui_Render, so the test sets the
            // current context itself and clears it again at the end.
            qzgui_RenderContext = state;

            // The sheet: the pages in rows of kPagesAcross, top row first.
            const int32_t pages = page + 1;
            const int32_t sheetWidth = kPageWidth * kPagesAcross;
            // Rounds up to whole rows: 5 pages give (5 + 3) / 4 = 2 rows. Places without a page
            // stay black from the zero fill.
            const int32_t sheetHeight = kPageHeight * ((pages + kPagesAcross - 1) / kPagesAcross);
            std::vector<uint8_t> sheet(size_t(sheetWidth) * size_t(sheetHeight) * 3, 0);
            int32_t compared = 0;
            int32_t opaque = 0;
            for (int32_t p = 0; p < pages; ++p)
            {
                // Shows through wherever a look is translucent; those pixels are not compared.
                renderer.Clear(0.5f, 0.55f, 0.6f, 1.0f);
                for (const Look& look : looks)
                {
                    if (look.page == p)
                    {
                        const qzguitexturematrix& matrix = *look.skin->texture_matrix;
                        // Draw takes the corner of the block inside the border, while look.x and
                        // look.y mark the outer corner, hence the added left and bottom borders.
                        blockOf[look.skin]->Draw(look.x + matrix.GetBorderLeft(), look.y + matrix.GetBorderBottom(),
                                                 look.state, look.element, {1.0f, 1.0f, 1.0f, 1.0f});
                    }
                }
                renderer.gl_Finish();
                const std::vector<uint8_t> image = qztest_ReadBackBuffer(kPageWidth, kPageHeight);
                ASSERT_EQ(image.size(), size_t(kPageWidth) * kPageHeight * 4);
                for (int32_t y = 0; y < kPageHeight; ++y)
                {
                    // Page 5 lands in row 1, column 1 of the sheet. The readback's last row, the
                    // top of the page, becomes the first sheet row of that place.
                    const size_t sheetRow = size_t(p / kPagesAcross) * kPageHeight + size_t(kPageHeight - 1 - y);
                    const size_t sheetColumn = size_t(p % kPagesAcross) * kPageWidth;
                    for (int32_t x = 0; x < kPageWidth; ++x)
                    {
                        for (size_t c = 0; c < 3; ++c)
                        {
                            sheet[(sheetRow * sheetWidth + sheetColumn + size_t(x)) * 3 + c] =
                                image[(size_t(y) * kPageWidth + size_t(x)) * 4 + c];
                        }
                    }
                }
                for (const Look& look : looks)
                {
                    // Looks with stretched cells are drawn and saved too, but their pixels have no
                    // single texel to be compared with.
                    if (look.page != p || !look.sameCells)
                    {
                        continue;
                    }
                    const qzguitexturematrix& matrix = *look.skin->texture_matrix;
                    const std::string element = Utf8(matrix.GetElementNames()[look.element]);
                    SCOPED_TRACE(Utf8(look.skin->type_name) + " " + element + " state " + std::to_string(look.state));
                    const Picture& picture = pictures[atlasOf.at(element)];
                    ASSERT_GT(picture.width, 0);
                    const qzguiregion& region = matrix.GetRegion(look.element, look.state);
                    ++compared;
                    int32_t wrong = 0;
                    for (int32_t j = 0; j < look.height; ++j) // from the top of the look
                    {
                        for (int32_t i = 0; i < look.width; ++i)
                        {
                            // The first column and row give the region's top-left corner in the
                            // atlas, and i and j step across the whole look from there, borders
                            // included.
                            const uint8_t* texel =
                                &picture
                                     .rgba[(size_t(region.y[0] + j) * size_t(picture.width) + size_t(region.x[0] + i)) *
                                           4];
                            // A texel that is not fully opaque mixes with the background, so its
                            // own colour is not what the screen should show.
                            if (texel[3] != 255)
                            {
                                continue;
                            }
                            ++opaque;
                            // Row j counts down from the top and the readback counts up, so j = 0
                            // reads the look's highest row, look.y + look.height - 1.
                            const uint8_t* pixel =
                                &image[(size_t(look.y + look.height - 1 - j) * kPageWidth + size_t(look.x + i)) * 4];
                            // A disabled look must show this one value in all three channels. A
                            // texel of 200, 100, 50 gives 59.8 + 58.7 + 5.7 = 124.2, so each
                            // channel may lie between 122.2 and 126.2.
                            const double grey = 0.299 * texel[0] + 0.587 * texel[1] + 0.114 * texel[2];
                            for (int c = 0; c < 3; ++c)
                            {
                                const double want = look.state == 1 ? grey : double(texel[c]);
                                // The increment runs only for a mismatch, so wrong counts every
                                // bad channel while just the first three of a look print a
                                // message.
                                if (std::abs(double(pixel[c]) - want) > 2.0 && ++wrong <= 3)
                                {
                                    ADD_FAILURE() << "pixel " << i << "," << j << " channel " << c << ": "
                                                  << int(pixel[c]) << " for " << want;
                                }
                            }
                        }
                    }
                    EXPECT_EQ(wrong, 0);
                }
            }
            // Both floors guard against an empty success, in which few looks have matching cells
            // or few texels are opaque.
            EXPECT_GT(compared, 120);
            EXPECT_GT(opaque, 50000);

            qzimage picture;
            picture.width = sheetWidth;
            picture.height = sheetHeight;
            picture.components = 3;
            picture.bits_per_component = 8;
            picture.data.Resize(sheet.size());
            // Bitmaps keep their bottom row first.
            for (int32_t y = 0; y < picture.height; ++y)
            {
                std::copy_n(&sheet[size_t(y) * sheetWidth * 3], size_t(sheetWidth) * 3,
                            &picture.data[size_t(picture.height - 1 - y) * sheetWidth * 3]);
            }
            const std::string path = QZ_GUI_SHEET_PATH;
            EXPECT_EQ(qzimage::SaveBmp(picture, qzstring::ConstructFromChars(path.size(), path.c_str())), 1);

            qzgui_RenderContext = nullptr;
            // The blocks were built on matrices that belong to the skins, so they go before the
            // GUI is shut down.
            blocks.clear();
            qzgui_Shutdown();
        });
}
