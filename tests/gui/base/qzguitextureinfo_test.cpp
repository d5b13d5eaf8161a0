/*
 * Checks the GUI's built-in table of texture regions against literal expectations, the committed
 * menu bitmaps and the state of the running GUI. The table is first copied into plain rows, and
 * the tests then filter these by file and region and reduce them to bounding rectangles. Pixel
 * checks take two paths: an external Python decoder compared with freshly drawn atlases, and the
 * project's own bitmap reader. The last test starts the whole GUI inside the data folder and shuts
 * it down again, so it depends on the process's current folder, while the others build their paths
 * from the source root. A change to the table or the pictures usually means changing the expected
 * lists and counts here too.
 */
#include "core/strings/qzstring.h"
#include "file/qzimage.h"
#include "gui/base/qzgui_regiontable.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzguiitem.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitextureinfo.h"
#include "gui/base/qzguitexturematrix.h"
#include "qzguiart.h"
#include "support/qztest_bcdecoder.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
const std::string kSource = QZ_SOURCE_DIR;

// Each unit is cast to a single char with no encoding step, so comparing the result with the
// literals in these tests relies on names made of ASCII characters.
std::string Utf8(const qzstring& text)
{
    std::string result;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        result += static_cast<char>(text[i]);
    }
    return result;
}

// A copy of one table entry with std::string names, so that rows can be compared with literals and
// printed by gtest. It is filled by position in Table(), so the order of the fields here must
// match the order of the values there.
struct Row
{
    // The two repeat fields take the entry's column_value and row_value; 0 means no repeat in the
    // checks below.
    int32_t column, row, column_repeat, row_repeat, x, y, width, height;
    std::string file;
    std::string region;

    // Cells are addressed in a 4 x 4 grid, so 0 to 3 is valid on both axes. The second
    // "mousepointer_standard" row, at column 1, row 8, fails this test because of its row.
    bool InGrid() const { return column >= 0 && column <= 3 && row >= 0 && row <= 3; }
};

// The built-in table as plain rows.
std::vector<Row> Table()
{
    uint64_t count = 0;
    // The call returns a pointer to the first entry and sets the count through its argument, so
    // count must not be read before it.
    const qzguitextureinfo* rows = qzgui_GetStartupRegions(count);
    std::vector<Row> table;
    for (uint64_t i = 0; i < count; ++i)
    {
        const qzguitextureinfo& r = rows[i];
        table.push_back({r.column, r.row, r.column_value, r.row_value, r.x, r.y, r.width, r.height,
                         Utf8(r.texture_file), Utf8(r.region_name)});
    }
    return table;
}

// Both names are needed to pick a region: "All", "User", "Favorites" and "Recent" occur in the
// scenery folders and in the model folders. Table order is kept, which callers use when they index
// the result, and rows outside the grid are included. An unknown name gives an empty list.
std::vector<Row> RowsOf(const std::vector<Row>& table, const std::string& file, const std::string& region)
{
    std::vector<Row> rows;
    for (const Row& row : table)
    {
        if (row.file == file && row.region == region)
        {
            rows.push_back(row);
        }
    }
    return rows;
}

// The expected content of one atlas, written out by hand so that a change in the table shows up as
// a difference. The order of the list matters as well: the tests use index 1 for the buttons and
// pair the entries with the drawn atlases by position.
struct AtlasInfo
{
    const char* name; // under data/menu, without extension
    // Counts cells, not regions, and includes cells outside the grid. The ten counts add up to the
    // 640 rows of the whole table.
    uint64_t rows;
    // Each name stands once, at the place where the table first uses it, however many cells the
    // region has.
    std::vector<std::string> regions; // in table order
};

// The atlases, their row counts and their region names in table order.
const std::vector<AtlasInfo>& Atlases()
{
    // clang-format off
    static const std::vector<AtlasInfo> atlases = {
        {"frames", 266, {"titlebar", "titlebar_inactive", "menubar", "quickbar", "menubar_inactive", "windowframe",
            "windowframe_inactive", "mainframe", "scrollbary", "scrollslidery", "scrollslidery_inactive", "balloonbox",
            "pulldown", "listboxpulldown", "scrollbarx", "scrollsliderx", "editbox_disabled", "scrollsliderx_inactive",
            "framebox", "separatorh", "upframe", "downframe", "flat", "flat_selected", "editbox", "editbox_focus",
            "selector", "selector_selected", "selector_selected_inactive", "selector_focus", "menuselector",
            "menuselector_selected", "menuselector_open", "treelines"}},
        {"buttons", 180, {"button", "button_default", "tab", "tab_standard", "tab_i", "tab_i_over", "button_disabled",
            "button_default_disabled", "box", "box_active", "button_click", "button_default_click", "box_disabled",
            "button_focus", "button_default_focus", "tab_left", "tab_center", "tab_right", "tab_left_i", "tab_center_i",
            "tab_right_i"}},
        {"icons", 104, {"valuebar_red", "valuecolumn_redgreen", "valuecolumn", "slidebarx", "slidebary",
            "slidebary_disabled", "sliderbuttony", "slidebarx_disabled", "valuebar_redgreen", "sliderbuttonx_marker",
            "sliderbuttonx", "sliderbuttonx_inactive", "sliderbuttonx_disabled", "sliderbuttony_inactive",
            "sliderbuttonx_valuebar", "sliderbuttonx_round", "sliderbuttonx_round_inactive",
            "sliderbuttonx_round_disabled", "sliderbuttony_disabled", "folder_open", "folder", "trash",
            "sliderbuttony_marker", "record_disabled", "play_disabled", "pause_disabled", "stop_disabled", "key",
            "key_wide", "joypad_button", "record", "play", "pause", "stop", "record_over", "play_over", "pause_over",
            "stop_over", "closebutton", "minimizebutton", "maximizebutton", "unmaximizebutton", "help_button",
            "pivotpoint_selected_focus", "pivotpoint", "pivotpoint_selected", "pivotpoint_handle_disabled",
            "arrowleft_disabled", "arrowright_disabled", "arrowup_disabled", "arrowdown_disabled", "closebutton_over",
            "minimizebutton_over", "maximizebutton_over", "unmaximizebutton_over", "help_button_over", "arrowleft",
            "arrowright", "arrowup", "arrowdown", "check", "check_checked", "checkbox", "checkbox_checked",
            "radiobutton", "radiobutton_checked", "checkbox_plus", "checkbox_minus", "closebutton_disabled",
            "minimizebutton_down", "maximizebutton_down", "unmaximizebutton_down", "help_button_disabled",
            "check_disabled", "check_checked_disabled", "checkbox_disabled", "checkbox_checked_disabled",
            "radiobutton_disabled", "radiobutton_checked_disabled", "checkbox_plus_disabled", "checkbox_minus_disabled",
            "closebutton_click", "minimizebutton_click", "maximizebutton_click", "unmaximizebutton_click",
            "help_button_click", "checkbox_click", "checkbox_checked_click", "radiobutton_click",
            "radiobutton_checked_click", "knotbox", "knotbox_open", "knotbox_empty", "knotline"}},
        {"mousepointers", 32, {"mousepointer_standard", "mousepointer_standard_down", "mousepointer_text",
            "mousepointer", "mousepointer_we", "mousepointer_nwse", "mousepointer_ns", "mousepointer_swne",
            "mousepointer_we_down", "mousepointer_nwse_down", "mousepointer_ns_down", "mousepointer_swne_down",
            "mousepointer_finger", "mousepointer_hand", "mousepointe", "mousepointer9", "mousepointer_lift",
            "mousepointer_move", "mousepointer_rotate", "mousepointer_lift_down", "mousepointer_move_down",
            "mousepointer_rotate_down", "mousepointer7", "mousepointer6", "mousepointer5", "mousepointer_cam",
            "mousepointer4", "mousepointer3", "mousepointer2", "mousepointer1"}},
        {"easysetup", 6, {"easyarrowright", "easyarrowleft", "easyarrowup", "easyarrowdown", "easyarrowmiddle",
            "easyarrowcircle"}},
        {"contesticons", 10, {"spot_landing", "autorot_landing", "balloon_pop", "limbo_contest", "air_race",
            "pylon_race", "heli_precision", "none", "none_01", "none_02"}},
        {"sceneryfolders", 8, {"All", "ThreeD", "Pano", "MultiPano", "User", "Favorites", "Recent", "AddOn1"}},
        {"modelfolders", 14, {"All", "Airplane", "Heli", "Quadcopter", "Glider", "Jet", "Scale", "Special", "User",
            "Favorites", "Recent", "Floatplane", "NewModel", "NeverFlown"}},
        {"viewwindows", 4, {"volume_button", "volume_button_over", "volume_button_off", "volume_button_off_over"}},
        {"quicklaunch", 16, {"load_model", "reposition", "launch", "recording", "load_scenery", "wind", "conditions",
            "challenges", "instruments", "infos", "camera_mode", "contests", "switch_pano", "help", "settings",
            "load_model2"}},
    };
    // clang-format on
    return atlases;
}

// The table names its textures with .png, while the pictures on disk are read as a .bmp and a
// _trans.bmp. This builds the table's form, which is also the key for the loaded pictures.
std::string FileOf(const AtlasInfo& atlas)
{
    return std::string("menu/") + atlas.name + ".png";
}

// A committed atlas as R, G, B, A bytes, top row first, read through the project's own bitmap reader.
struct Picture
{
    // A width of 0 stands for a picture that could not be loaded; callers must check it before
    // they call At.
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;

    // Four bytes per pixel with no padding between rows: in a picture 10 wide, pixel 3, 2 starts
    // at byte (2 * 10 + 3) * 4 = 92. The coordinates are not checked. The casts come before the
    // multiplication so that it is done in size_t.
    const uint8_t* At(int32_t x, int32_t y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Joins two bitmaps into one RGBA picture: the colours from the .bmp and the opacity from the
// _trans.bmp. If either fails to load or their sizes differ, the result is an empty picture, not a
// test failure, so the caller has to assert on the width.
Picture LoadCommitted(const std::string& name)
{
    const std::string base = kSource + "/data/menu/" + name;
    qzimage colour;
    qzimage alpha;
    const std::string colourPath = base + ".bmp";
    const std::string alphaPath = base + "_trans.bmp";
    Picture picture;
    // The sizes are compared last, because they mean something only once both loads have returned
    // 1.
    if (qzimage::LoadBmp(colour, qzstring::ConstructFromChars(colourPath.size(), colourPath.c_str()), true) != 1 ||
        qzimage::LoadBmp(alpha, qzstring::ConstructFromChars(alphaPath.size(), alphaPath.c_str()), true) != 1 ||
        colour.width != alpha.width || colour.height != alpha.height)
    {
        return picture;
    }
    picture.width = colour.width;
    picture.height = colour.height;
    picture.rgba.resize(size_t(colour.width) * size_t(colour.height) * 4);
    for (size_t i = 0; i < size_t(colour.width) * size_t(colour.height); ++i)
    {
        for (size_t c = 0; c < 3; ++c)
        {
            // The source step is the image's own component count, so a bitmap with more than three
            // components per pixel is read correctly too; the fourth byte of the result comes from
            // the mask.
            picture.rgba[i * 4 + c] = colour.data[i * size_t(colour.components) + c];
        }
        // Only the first component of the mask is used. That the three components agree is checked
        // by the decoder test.
        picture.rgba[i * 4 + 3] = alpha.data[i * size_t(alpha.components)];
    }
    return picture;
}

// The rectangle a region's cells in the grid cover: x, y, width, height.
std::array<int32_t, 4> Extent(const std::vector<Row>& rows)
{
    // The limits start inverted so that the first cell in the grid replaces all four. At least one
    // such cell is therefore required; callers must not pass an empty list or one with only cells
    // outside the grid.
    int32_t x0 = INT32_MAX;
    int32_t y0 = INT32_MAX;
    int32_t x1 = INT32_MIN;
    int32_t y1 = INT32_MIN;
    for (const Row& row : rows)
    {
        // A row outside the grid would stretch the rectangle. Without this,
        // "mousepointer_standard" would cover both of its rows and no longer match the size of its
        // "_down" look.
        if (row.InGrid())
        {
            x0 = std::min(x0, row.x);
            y0 = std::min(y0, row.y);
            x1 = std::max(x1, row.x + row.width);
            y1 = std::max(y1, row.y + row.height);
        }
    }
    // For a button with columns of 16, 64 and 16 and rows of 16, 4 and 16 this gives a width of 96
    // and a height of 36.
    return {x0, y0, x1 - x0, y1 - y0};
}

// Endings that mark a region as a state of another region. Each has its only underscore at the
// front, so no ending is the tail of another and a name matches at most one.
const char* const kStateSuffixes[] = {"_disabled", "_over", "_down", "_click", "_inactive", "_focus"};

// An item that wears any skin.
class SkinnedItem : public qzguiitem
{
public:
    // Dereferences the pointer without a check, so the skin must be set before anything asks the
    // item for it, ApplySkin included.
    const qzguiskin& GetSkin() const override { return *skin; }

    // Borrowed, not owned: the skin has to outlive the item.
    const qzguiskin* skin = nullptr;
};

// Data files are named relative to the data folder, where the program runs.
struct DataFolder
{
    // The member initialiser of "before" runs ahead of this body, so the old folder is already
    // saved when the current one changes.
    DataFolder() { std::filesystem::current_path(std::filesystem::path(kSource) / "data"); }

    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT, so
    // later tests in the same process find the folder they expect.
    ~DataFolder() { std::filesystem::current_path(before); }

    // A copy would restore the folder a second time, at a moment nobody chose.
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    std::filesystem::path before = std::filesystem::current_path();
};
} // namespace

TEST(qzguitextureinfo, TableHoldsEachAtlasRowsAndRegionNamesInOrder)
{
    const std::vector<Row> table = Table();
    ASSERT_EQ(table.size(), 640u);
    // Runs on across the atlases: each one takes the unbroken run of rows with its file name. A
    // row of another file in the middle ends the run early, and the counts that follow then fail
    // as well.
    size_t at = 0;
    for (const AtlasInfo& atlas : Atlases())
    {
        SCOPED_TRACE(atlas.name);
        std::vector<std::string> names;
        uint64_t rows = 0;
        for (; at < table.size() && table[at].file == FileOf(atlas); ++at, ++rows)
        {
            // A search in a vector, not a set, keeps the order of first appearance that the
            // expected list is written in.
            if (std::find(names.begin(), names.end(), table[at].region) == names.end())
            {
                names.push_back(table[at].region);
            }
        }
        EXPECT_EQ(rows, atlas.rows);
        EXPECT_EQ(names, atlas.regions);
    }
    // Rows left over here belong to a file that is not in the list or stands out of order.
    EXPECT_EQ(at, table.size());
}

TEST(qzguitextureinfo, QuotedRowsStandWhereTheirCoordinatesSay)
{
    const std::vector<Row> table = Table();
    // Checks a region whose grid is completely filled, given its column widths, row heights and
    // top left corner. The ASSERT inside leaves only this lambda, so the remaining calls still
    // run.
    const auto grid = [&](const char* file, const char* region, std::vector<int32_t> widths,
                          std::vector<int32_t> heights, int32_t x, int32_t y)
    {
        SCOPED_TRACE(region);
        const std::vector<Row> rows = RowsOf(table, file, region);
        // One row per combination of column and row: three widths and three heights ask for nine
        // rows.
        ASSERT_EQ(rows.size(), widths.size() * heights.size());
        for (const Row& row : rows)
        {
            int32_t left = x;
            int32_t top = y;
            // The expected position is the corner plus the sizes of the cells before this one. For
            // "menubar" at 640, 0 the cell in column 1, row 1 lies at 640 + 32 = 672 and 0 + 16 =
            // 16.
            for (int32_t c = 0; c < row.column; ++c)
            {
                left += widths[size_t(c)];
            }
            for (int32_t r = 0; r < row.row; ++r)
            {
                top += heights[size_t(r)];
            }
            EXPECT_EQ(row.x, left) << row.column << "," << row.row;
            EXPECT_EQ(row.y, top) << row.column << "," << row.row;
            EXPECT_EQ(row.width, widths[size_t(row.column)]);
            EXPECT_EQ(row.height, heights[size_t(row.row)]);
        }
    };
    grid("menu/frames.png", "titlebar", {32, 256, 32}, {16, 16, 16}, 0, 0);
    grid("menu/frames.png", "titlebar_inactive", {32, 256, 32}, {16, 16, 16}, 320, 0);
    grid("menu/frames.png", "menubar", {32, 256, 32}, {16, 16, 16}, 640, 0);
    grid("menu/frames.png", "framebox", {32, 108, 128, 16}, {16, 128, 16}, 672, 332);
    grid("menu/icons.png", "key", {10, 10, 11}, {32}, 341, 132);
    grid("menu/quicklaunch.png", "load_model", {128}, {128}, 0, 0);

    // Row repeat on the middle rows of five regions, 15 rows in all; no column repeat anywhere.
    std::set<std::string> repeated;
    int repeats = 0;
    for (const Row& row : table)
    {
        EXPECT_EQ(row.column_repeat, 0) << row.region;
        if (row.row_repeat != 0)
        {
            ++repeats;
            repeated.insert(row.region);
            EXPECT_EQ(row.row, 1) << row.region;
            EXPECT_EQ(row.file, "menu/frames.png");
        }
    }
    EXPECT_EQ(repeats, 15);
    EXPECT_EQ(repeated, (std::set<std::string>{"menubar", "menubar_inactive", "quickbar", "mainframe", "pulldown"}));
    const std::vector<Row> menubar = RowsOf(table, "menu/frames.png", "menubar");
    // Ties the repeat flag to one exact cell, the middle of the menu bar, where the counts above
    // would also hold if the flags were spread differently over the columns.
    EXPECT_TRUE(std::any_of(menubar.begin(), menubar.end(),
                            [](const Row& r)
                            {
                                return r.column == 1 && r.row == 1 && r.row_repeat == 1 && r.x == 672 && r.y == 16 &&
                                       r.width == 256 && r.height == 16;
                            }));

    // The button blocks; "tab_standard" one cell over the button's area.
    for (const std::string& region : Atlases()[1].regions)
    {
        SCOPED_TRACE(region);
        const std::vector<Row> rows = RowsOf(table, "menu/buttons.png", region);
        // The columns 16 + 64 + 16 give 96 and the rows 16 + 4 + 16 give 36. A region with a
        // corner missing still reaches this size, since its other cells touch the same edges.
        const std::array<int32_t, 4> extent = Extent(rows);
        EXPECT_EQ(extent[2], 96);
        EXPECT_EQ(extent[3], 36);
        if (region == "tab_standard")
        {
            ASSERT_EQ(rows.size(), 1u);
            // Compares the corner as well as the size, so the single cell has to lie exactly on
            // the button.
            EXPECT_EQ(extent, Extent(RowsOf(table, "menu/buttons.png", "button")));
            continue;
        }
        // Together with the single cell of "tab_standard" this accounts for the whole atlas: 19
        // regions of 9, one of 8 and one of 1 make 180 rows.
        EXPECT_EQ(rows.size(), region == "tab_left_i" ? 8u : 9u);
        for (const Row& row : rows)
        {
            EXPECT_EQ(row.width, row.column == 1 ? 64 : 16);
            EXPECT_EQ(row.height, row.row == 1 ? 4 : 16);
        }
    }

    // The cells left out: column 2, row 1 of "flat_selected" and column 2, row 2 of "tab_left_i".
    for (const auto& [file, region, column, rowIndex] :
         {std::tuple{"menu/frames.png", "flat_selected", 2, 1}, std::tuple{"menu/buttons.png", "tab_left_i", 2, 2}})
    {
        // Eight rows alone would not say which cell is absent; the count and the search together
        // pin it down.
        const std::vector<Row> rows = RowsOf(table, file, region);
        EXPECT_EQ(rows.size(), 8u) << region;
        EXPECT_TRUE(std::none_of(rows.begin(), rows.end(),
                                 [&](const Row& r) { return r.column == column && r.row == rowIndex; }))
            << region;
    }

    // Single cells of the pictures: size, and column 0 row 0 unless said otherwise.
    const auto cells = [&](const char* name, int32_t side)
    {
        for (const Row& row : table)
        {
            // "easyarrowcircle" is left out because it is 128 on a side among cells of 64; it gets
            // its own check further down.
            if (row.file == std::string("menu/") + name + ".png" && row.region != "easyarrowcircle")
            {
                SCOPED_TRACE(row.region);
                EXPECT_EQ(row.width, side);
                EXPECT_EQ(row.height, side);
                // A search backwards from position 0 can only match at the start, so this is a
                // prefix test. It finds "none", "none_01" and "none_02", whose cells stand in row
                // 1.
                const bool lowRow = row.region.rfind("none", 0) == 0;
                // The exempt pointer rows skip only the check of their place in the grid; their
                // size has already been checked above.
                if (row.region != "mousepointe" && row.InGrid())
                {
                    EXPECT_EQ(row.row, lowRow ? 1 : 0);
                    EXPECT_EQ(row.column, 0);
                }
            }
        }
    };
    cells("mousepointers", 64);
    cells("easysetup", 64);
    cells("viewwindows", 64);
    cells("contesticons", 48);
    cells("sceneryfolders", 32);
    cells("modelfolders", 32);
    cells("quicklaunch", 128);
    // The corner is taken from the row itself, so this call checks the number of cells, their size
    // and their grid position, but not where the picture lies in the atlas.
    grid("menu/easysetup.png", "easyarrowcircle", {128}, {128},
         RowsOf(table, "menu/easysetup.png", "easyarrowcircle")[0].x,
         RowsOf(table, "menu/easysetup.png", "easyarrowcircle")[0].y);
    const std::vector<Row> quick = [&]
    {
        std::vector<Row> rows;
        for (const Row& row : table)
        {
            if (row.file == "menu/quicklaunch.png")
            {
                rows.push_back(row);
            }
        }
        return rows;
    }();
    ASSERT_EQ(quick.size(), 16u);
    for (size_t i = 0; i < quick.size(); ++i)
    {
        // The icons fill four columns in table order: entry 5, "wind", is at 5 % 4 = 1 and 5 / 4 =
        // 1, so at 128, 128.
        EXPECT_EQ(quick[i].x, int32_t(i % 4) * 128) << quick[i].region;
        EXPECT_EQ(quick[i].y, int32_t(i / 4) * 128) << quick[i].region;
    }

    // The pointer rows no matrix asks for: "mousepointe" twice in column 1, a second standard row at 1, 8.
    const std::vector<Row> pointe = RowsOf(table, "menu/mousepointers.png", "mousepointe");
    ASSERT_EQ(pointe.size(), 2u);
    EXPECT_EQ(pointe[0].column, 1);
    EXPECT_EQ(pointe[0].row, 0);
    EXPECT_EQ(pointe[1].column, 1);
    EXPECT_EQ(pointe[1].row, 1);
    const std::vector<Row> standard = RowsOf(table, "menu/mousepointers.png", "mousepointer_standard");
    // The order of the two matters: the start-up test compares the pointer's cell with entry 0,
    // and the entry in row 8 is the one left out of the region table.
    ASSERT_EQ(standard.size(), 2u);
    EXPECT_EQ(standard[0].column, 0);
    EXPECT_EQ(standard[0].row, 0);
    EXPECT_EQ(standard[1].column, 1);
    EXPECT_EQ(standard[1].row, 8);
}

// Within a region a column keeps its width and a row its height and the cells abut; no two regions share a pixel
// but "tab_standard", which lies over "button".
TEST(qzguitextureinfo, CellsLineUpAndRegionsDoNotOverlap)
{
    const std::vector<Row> table = Table();
    std::map<std::pair<std::string, std::string>, std::vector<Row>> regions;
    for (const Row& row : table)
    {
        regions[{row.file, row.region}].push_back(row);
    }
    for (const auto& [key, rows] : regions)
    {
        SCOPED_TRACE(key.second);
        std::map<int32_t, int32_t> widths;
        std::map<int32_t, int32_t> heights;
        std::map<int32_t, int32_t> lefts;
        std::map<int32_t, int32_t> tops;
        for (const Row& row : rows)
        {
            // These rows are exempt from the alignment rules only; the overlap check below still
            // covers every row of the table.
            if (!row.InGrid() || key.second == "mousepointe")
            {
                continue;
            }
            for (auto& [map, index, value] :
                 {std::tuple{&widths, row.column, row.width}, std::tuple{&heights, row.row, row.height},
                  std::tuple{&lefts, row.column, row.x}, std::tuple{&tops, row.row, row.y}})
            {
                // The first cell of a column or row records its size or position, and emplace
                // leaves that value alone for later cells, which then have to agree with it.
                const auto [entry, added] = map->emplace(index, value);
                EXPECT_TRUE(added || entry->second == value) << index;
            }
        }
        for (const auto& [map, sizes] : {std::pair{&lefts, &widths}, std::pair{&tops, &heights}})
        {
            for (auto it = map->begin(); it != map->end() && std::next(it) != map->end(); ++it)
            {
                // Only neighbouring indices have to abut. In "titlebar" column 0 starts at 0 and
                // is 32 wide, so column 1 must start at 32; if a number were missing in between,
                // nothing would be required.
                if (std::next(it)->first == it->first + 1)
                {
                    EXPECT_EQ(std::next(it)->second, it->second + sizes->at(it->first)) << "no gap after " << it->first;
                }
            }
        }
    }
    for (size_t i = 0; i < table.size(); ++i)
    {
        for (size_t j = i + 1; j < table.size(); ++j)
        {
            const Row& a = table[i];
            const Row& b = table[j];
            // Edges that merely touch do not count, because the comparisons are strict: a cell
            // from 0 to 32 and one that starts at 32 fail the test 32 < 32. Pairs within one
            // region are compared too.
            const bool overlap = a.file == b.file && a.x < b.x + b.width && b.x < a.x + a.width &&
                                 a.y < b.y + b.height && b.y < a.y + a.height;
            if (overlap)
            {
                // This lets "tab_standard" overlap any region; that it lies on "button" is held by
                // the comparison of the two rectangles in the test before.
                EXPECT_TRUE(a.region == "tab_standard" || b.region == "tab_standard") << a.region << " " << b.region;
            }
        }
    }
}

// An outside reader decodes the committed bitmaps to exactly what the generator drew, top row first; every row of
// the table lies inside its image.
TEST(qzguitextureinfo, CommittedBitmapsDecodeWithPillowToTheDrawnPixels)
{
    const std::string python = qztest_bcdecoder::FindPython();
    if (python.empty())
    {
        GTEST_SKIP() << "no python3 with Pillow (Debian python3-pil)";
    }
    qztest_tempfolder folder("qzguitextureinfo");
    // One run of the script handles all twenty bitmaps: first the output folder, then the colour
    // and mask file of each atlas. The quotes keep paths with spaces in one piece.
    std::string command =
        python + " '" + kSource + "/tests/reference/qzguiart_decode.py' '" + folder.GetPath().string() + "'";
    for (const AtlasInfo& atlas : Atlases())
    {
        for (const char* suffix : {".bmp", "_trans.bmp"})
        {
            command += " '" + kSource + "/data/menu/" + atlas.name + suffix + "'";
        }
    }
    ASSERT_EQ(std::system(command.c_str()), 0);

    const std::vector<qzguiart::Atlas> drawn = qzguiart::DrawAtlases();
    // The loop below indexes both lists with the same number, so their lengths must agree first;
    // the names are then compared entry by entry.
    ASSERT_EQ(drawn.size(), Atlases().size());
    const std::vector<Row> table = Table();
    for (size_t a = 0; a < drawn.size(); ++a)
    {
        const qzguiart::Atlas& atlas = drawn[a];
        SCOPED_TRACE(atlas.name);
        ASSERT_EQ(atlas.name, Atlases()[a].name);
        for (const bool alpha : {false, true})
        {
            const std::vector<uint8_t> bytes =
                qztest_tempfolder::Read(folder.File(atlas.name + (alpha ? "_trans.bmp.rgb" : ".bmp.rgb")));
            // The decoded file begins with width and height as two 32-bit numbers, and the pixels
            // follow as three bytes each. The minimum of 8 has to hold before the header is copied
            // out.
            ASSERT_GE(bytes.size(), 8u);
            uint32_t size[2];
            std::memcpy(size, bytes.data(), sizeof size);
            ASSERT_EQ(int32_t(size[0]), atlas.width);
            ASSERT_EQ(int32_t(size[1]), atlas.height);
            // An exact size rules out both a short file, which the loop would read past, and extra
            // bytes at the end. A picture of 2 x 2 would need 8 + 4 * 3 = 20 bytes.
            ASSERT_EQ(bytes.size(), 8u + size_t(size[0]) * size[1] * 3);
            // Differences are counted and reported once, so a wrong picture does not produce a
            // failure for every byte.
            size_t differing = 0;
            for (size_t p = 0; p < size_t(size[0]) * size[1]; ++p)
            {
                for (size_t c = 0; c < 3; ++c)
                {
                    // For the mask all three components are compared with the one drawn alpha
                    // byte, so the mask must be pure grey as well as have the right values.
                    differing += bytes[8 + p * 3 + c] != atlas.rgba[p * 4 + (alpha ? 3 : c)] ? 1 : 0;
                }
            }
            EXPECT_EQ(differing, 0u) << (alpha ? "alpha" : "colour");
        }
        for (const Row& row : table)
        {
            if (row.file == "menu/" + atlas.name + ".png")
            {
                // The far edges may equal the size of the atlas, since a cell's last pixel is one
                // before them. The pointer row outside the grid has to fit into the image too.
                EXPECT_TRUE(row.x >= 0 && row.y >= 0 && row.x + row.width <= atlas.width &&
                            row.y + row.height <= atlas.height)
                    << row.region;
            }
        }
    }
}

// Where a skin's first look is hit-tested the centre of every normal look is solid enough to take a click, and
// every state the atlases draw looks different from the element's normal look.
TEST(qzguitextureinfo, NormalLooksAreSolidAtTheCentreAndEveryStateDiffers)
{
    const std::vector<Row> table = Table();
    std::map<std::string, Picture> pictures;
    for (const AtlasInfo& atlas : Atlases())
    {
        pictures[FileOf(atlas)] = LoadCommitted(atlas.name);
        // LoadCommitted reports failure only by an empty picture, and the pixel reads below would
        // run out of bounds on one.
        ASSERT_GT(pictures[FileOf(atlas)].width, 0) << atlas.name;
    }
    const qzlist<const qzguiskin*>& skins = qzguiskin_GetAll();
    int checked = 0;
    for (uint64_t s = 0; s < skins.count; ++s)
    {
        const qzguiskin& skin = *skins[s];
        const qzlist<qzstring>& names = skin.texture_matrix->GetElementNames();
        for (uint64_t e = 0; e < names.count; ++e)
        {
            const std::string element = Utf8(names[e]);
            SCOPED_TRACE(Utf8(skin.type_name) + " " + element);
            std::vector<Row> rows;
            for (const Row& row : table)
            {
                // The search goes by name alone, so an element's name has to be unique across the
                // atlases; the first row found then decides which picture is read.
                if (row.region == element && row.InGrid())
                {
                    rows.push_back(row);
                }
            }
            ASSERT_FALSE(rows.empty());
            const std::array<int32_t, 4> extent = Extent(rows);
            const Picture& picture = pictures[rows[0].file];
            // Takes the alpha byte of the middle pixel, which for a look of 96 x 36 is 48 to the
            // right and 18 down from its corner. It has to reach the skin's own threshold.
            EXPECT_GE(picture.At(extent[0] + extent[2] / 2, extent[1] + extent[3] / 2)[3], skin.hit_threshold);
            ++checked;
        }
    }
    // Keeps the test from passing with little or nothing examined, for instance if the list of
    // skins were empty.
    EXPECT_GT(checked, 70);

    int states = 0;
    for (const AtlasInfo& atlas : Atlases())
    {
        const Picture& picture = pictures[FileOf(atlas)];
        for (const std::string& region : atlas.regions)
        {
            for (const char* suffix : kStateSuffixes)
            {
                const size_t length = std::strlen(suffix);
                // The length test comes first so that the subtraction cannot wrap around, and so
                // that a name consisting only of the ending is not taken for a state.
                if (region.size() <= length || region.compare(region.size() - length, length, suffix) != 0)
                {
                    continue;
                }
                // "tab_i_over" is measured against "tab_i", not "tab", because only the last
                // ending is removed. "pivotpoint_handle_disabled" leads to "pivotpoint_handle",
                // which has no rows and is skipped.
                const std::string element = region.substr(0, region.size() - length);
                const std::vector<Row> normal = RowsOf(table, FileOf(atlas), element);
                if (normal.empty())
                {
                    continue; // a state of an element that has no normal look of its own
                }
                SCOPED_TRACE(region);
                const std::array<int32_t, 4> a = Extent(normal);
                const std::array<int32_t, 4> b = Extent(RowsOf(table, FileOf(atlas), region));
                // Both looks need the same size, because the loop below walks them with one width
                // and one height.
                ASSERT_EQ(a[2], b[2]);
                ASSERT_EQ(a[3], b[3]);
                bool differs = false;
                for (int32_t y = 0; y < a[3] && !differs; ++y)
                {
                    // Compared line by line, since the two rectangles lie apart within a wider
                    // picture. All four bytes count, so a change in opacity alone is a difference,
                    // and the loop stops at the first one.
                    differs =
                        std::memcmp(picture.At(a[0], a[1] + y), picture.At(b[0], b[1] + y), size_t(a[2]) * 4) != 0;
                }
                EXPECT_TRUE(differs);
                ++states;
            }
        }
    }
    EXPECT_GT(states, 60);
}

// The GUI's start-up on the committed data resolves every skin that has looks to a natural size, and the twelve
// pointer shapes; the pointer row beyond the grid is left out of the table with a log line (ASan watches the
// matrix).
TEST(qzguitextureinfo, StartUpOnTheCommittedDataResolvesEverySkinAndPointer)
{
    // Must come before the start-up, which finds its files by relative name. Being declared first,
    // it is also destroyed last, after the log capture.
    const DataFolder data;
    const qztest_logcapture log;
    qzgui_Init();
    EXPECT_FALSE(log.Contains("not found")) << log.GetText();
    EXPECT_FALSE(log.Contains("loading menu texture")) << log.GetText();
    EXPECT_FALSE(log.Contains("missing for Texture Info")) << log.GetText();
    // Exactly one row may be dropped, the pointer row in row 8, which leaves 640 - 1 = 639 in the
    // region table.
    EXPECT_EQ(log.Count("outside the 4 x 4 grid"), 1) << log.GetText();
    EXPECT_EQ(log.Count("ERROR"), 0) << log.GetText(); // the skipped row is meant, no fault
    EXPECT_EQ(qzgui_GetRegionTable().count, 639u);
    // The quick-launch icons' atlas is the quick-launch bar's to load.
    qzgui_LoadComplexTexture(qzstring("menu/quicklaunch.png"), 0);
    EXPECT_TRUE(qzgui_FindCachedTexture(qzstring("menu/quicklaunch.png")));

    const qzlist<const qzguiskin*>& skins = qzguiskin_GetAll();
    int withLooks = 0;
    for (uint64_t s = 0; s < skins.count; ++s)
    {
        const qzguiskin& skin = *skins[s];
        // The count is tested first so that an empty list is never indexed. A skin whose first
        // name is empty counts as having no looks.
        if (skin.element_names.count == 0 || skin.element_names[0].IsEmpty())
        {
            continue;
        }
        SCOPED_TRACE(Utf8(skin.type_name));
        ++withLooks;
        const qzguitexturematrix& matrix = *skin.texture_matrix;
        EXPECT_TRUE(matrix.IsResolved());
        // Something must remain between the borders on both axes, otherwise the item would have no
        // room inside its frame.
        EXPECT_GT(matrix.GetTotalWidth() - matrix.GetBorderLeft() - matrix.GetBorderRight(), 0);
        EXPECT_GT(matrix.GetTotalHeight() - matrix.GetBorderTop() - matrix.GetBorderBottom(), 0);
        for (uint64_t e = 0; e < matrix.GetElementNames().count; ++e)
        {
            EXPECT_NE(matrix.GetRegion(int32_t(e), 0).valid, 0) << Utf8(matrix.GetElementNames()[e]);
        }
        SkinnedItem item;
        // Has to happen before ApplySkin, since the item starts with no skin and GetSkin does not
        // check.
        item.skin = &skin;
        item.ApplySkin();
        EXPECT_GT(item.GetNaturalWidth(), 0);
        EXPECT_GT(item.GetNaturalHeight(), 0);
    }
    // An exact number on purpose: a skin that loses its looks would otherwise just be skipped
    // above without a sound. Adding a skin with looks means raising it.
    EXPECT_EQ(withLooks, 41);

    ASSERT_NE(qzgui_PointerMatrix, nullptr);
    const std::vector<Row> table = Table();
    for (int32_t shape = 0; shape < 12; ++shape)
    {
        const qzguiregion& region = qzgui_PointerMatrix->GetRegion(shape, 0);
        SCOPED_TRACE(shape);
        EXPECT_NE(region.valid, 0);
        EXPECT_EQ(region.width[0], 64);
        EXPECT_EQ(region.height[0], 64);
    }
    // The standard shape keeps its own cell, not the one the skipped row names.
    const std::vector<Row> standard = RowsOf(table, "menu/mousepointers.png", "mousepointer_standard");
    EXPECT_EQ(qzgui_PointerMatrix->GetRegion(0, 0).x[0], standard[0].x);
    EXPECT_EQ(qzgui_PointerMatrix->GetRegion(0, 0).y[0], standard[0].y);
    // The dropped row names column 1, so a single column shows that it did not widen the pointer
    // matrix.
    EXPECT_EQ(qzgui_PointerMatrix->GetColumnCount(), 1);
    // Stands after the last read of the skins' matrices and the pointer matrix, and while the data
    // folder is still the current one.
    qzgui_Shutdown();
}
