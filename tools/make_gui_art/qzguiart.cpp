/*
 * Checks painted GUI art and turns it into 24-bit bitmaps and a generated C++ table of regions. On
 * the atlas path, CheckAtlases must pass first, SaveBitmap then writes a colour and an alpha
 * bitmap for each atlas, RegionSource builds the table text, and the temporary files are renamed
 * only after every write has succeeded. WritePictures handles pictures without regions and
 * finishes one file at a time instead. The functions share no state, and a failure comes back as
 * false with its reason in the caller's error string.
 */
#include "qzguiart.h"

#include "core/strings/qzstring.h"
#include "file/qzimage.h"
#include "qzguiart_atlases.h"
#include "qzguiartcanvas.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace
{
// Cells beyond the 4 × 4 grid of a texture matrix, which the GUI skips.
bool OutsideGrid(const qzguiart::Row& row)
{
    return row.column < 0 || row.column > 3 || row.row < 0 || row.row > 3;
}

// Names a cell for the error messages of CheckAtlases. A description longer than the buffer is cut
// at 255 characters.
std::string Describe(const qzguiart::Atlas& atlas, const qzguiart::Row& row)
{
    char text[256];
    std::snprintf(text, sizeof text, "'%s' cell (%d, %d) at (%d, %d) %d x %d in %s", row.region.c_str(), row.column,
                  row.row, row.x, row.y, row.width, row.height, atlas.TextureFile().c_str());
    return text;
}

// Cells that only touch do not intersect, because the comparisons are strict: a cell at x 0 with
// width 16 and one at x 16 fail on 16 < 16. Both axes must overlap.
bool Intersect(const qzguiart::Row& a, const qzguiart::Row& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The cells of one region share a width per column and a height per row and follow each other without gaps.
bool LinesUp(const std::vector<const qzguiart::Row*>& cells, std::string& fault)
{
    // The first pass learns one width per column and one height per row, so that the second can
    // work out where each cell belongs.
    std::map<int32_t, int32_t> widths;
    std::map<int32_t, int32_t> heights;
    for (const qzguiart::Row* cell : cells)
    {
        // emplace keeps an entry that is already there and reports false, so the first cell seen
        // in a column or row sets the size that later ones must match.
        const auto [w, newWidth] = widths.emplace(cell->column, cell->width);
        const auto [h, newHeight] = heights.emplace(cell->row, cell->height);
        if ((!newWidth && w->second != cell->width) || (!newHeight && h->second != cell->height))
        {
            fault = "a column or row of differing size";
            return false;
        }
    }
    // The list must not be empty. CheckAtlases creates a region's entry only while adding a cell
    // to it, which guarantees this.
    const qzguiart::Row& first = *cells.front();
    for (const qzguiart::Row* cell : cells)
    {
        // The expected offset from the first cell is the sum of the sizes in between. With columns
        // of 16, 64 and 16 and a first cell in column 0, a cell in column 2 must lie 16 + 64 = 80
        // pixels to the right.
        int32_t dx = 0;
        int32_t dy = 0;
        // Turns false when a column or row in between has no cell and therefore no known size. The
        // position of such a cell is then not checked.
        bool known = true;
        for (int32_t c = std::min(first.column, cell->column); c < std::max(first.column, cell->column); ++c)
        {
            known = known && widths.count(c) != 0;
            dx += known ? widths[c] : 0;
        }
        for (int32_t r = std::min(first.row, cell->row); r < std::max(first.row, cell->row); ++r)
        {
            known = known && heights.count(r) != 0;
            dy += known ? heights[r] : 0;
        }
        // The sums are distances without a sign, so a cell left of or above the first one needs
        // them negated.
        dx = cell->column < first.column ? -dx : dx;
        dy = cell->row < first.row ? -dy : dy;
        if (known && (cell->x != first.x + dx || cell->y != first.y + dy))
        {
            fault = "a cell that does not abut its neighbours";
            return false;
        }
    }
    return true;
}

// Writes either the colours or the alpha channel of an atlas as three bytes per pixel. The pixel
// vector must hold width × height × 4 bytes, which both writers check before they call this.
bool SaveBitmap(const qzguiart::Atlas& atlas, bool alpha, const std::string& path)
{
    qzimage image;
    image.width = atlas.width;
    image.height = atlas.height;
    image.components = 3;
    image.bits_per_component = 8;
    image.data.Resize(uint64_t(atlas.width) * uint64_t(atlas.height) * 3);
    for (int32_t y = 0; y < atlas.height; ++y)
    {
        // Bitmaps store their bottom row first; the atlas rows count from the top.
        const uint64_t to = uint64_t(atlas.height - 1 - y) * uint64_t(atlas.width) * 3;
        const uint64_t from = uint64_t(y) * uint64_t(atlas.width) * 4;
        for (int32_t x = 0; x < atlas.width; ++x)
        {
            for (int c = 0; c < 3; ++c)
            {
                // For the alpha companion, byte 3 of the source pixel goes into all three
                // channels, which gives a grey picture of the opacity.
                image.data[to + uint64_t(x) * 3 + c] = atlas.rgba[from + uint64_t(x) * 4 + (alpha ? 3 : c)];
            }
        }
    }
    return qzimage::SaveBmp(image, qzstring::ConstructFromChars(path.size(), path.c_str())) == 1;
}

// Binary mode keeps the line ends as they are in the text on every platform.
bool WriteText(const std::string& text, const std::string& path)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing before the test flushes the buffer, so a write that fails only at that point still
    // makes the result false.
    file.close();
    return file.good();
}
} // namespace

namespace qzguiart
{
// Leaves the rows empty, so the result suits WritePictures and adds nothing to the region table.
Atlas PictureOf(const std::string& name, const qzguiartcanvas& canvas)
{
    Atlas picture;
    picture.name = name;
    picture.width = canvas.GetWidth();
    picture.height = canvas.GetHeight();
    picture.rgba = canvas.ToRgba8();
    return picture;
}

// The order here is the order of the atlases in the generated table, because RegionSource walks
// the vector from front to back.
std::vector<Atlas> DrawAtlases()
{
    return {DrawFrames(),       DrawButtons(),        DrawIcons(),        DrawPointers(),    DrawEasySetup(),
            DrawContestIcons(), DrawSceneryFolders(), DrawModelFolders(), DrawViewWindows(), DrawQuickLaunch()};
}

// Each file is written and renamed before the next one starts, so after a failure the files
// already finished stay in place.
bool WritePictures(const std::vector<Atlas>& pictures, const std::string& menuFolder, std::string& error)
{
    // The result is ignored because a folder that could not be created shows up as a failed write
    // below.
    std::error_code ignored;
    std::filesystem::create_directories(menuFolder, ignored);
    for (const Atlas& picture : pictures)
    {
        // The signs are tested before the size is computed, as a negative number would turn into a
        // huge size_t.
        if (picture.width <= 0 || picture.height <= 0 ||
            picture.rgba.size() != size_t(picture.width) * picture.height * 4)
        {
            error = "picture " + picture.TextureFile() + " has no pixels of its size";
            return false;
        }
        // Colours go to <name>.bmp and opacity to <name>_trans.bmp.
        for (const bool alpha : {false, true})
        {
            const std::string path = menuFolder + "/" + picture.name + (alpha ? "_trans.bmp" : ".bmp");
            std::error_code renameError;
            if (!SaveBitmap(picture, alpha, path + ".tmp"))
            {
                std::filesystem::remove(path + ".tmp", ignored);
                error = "cannot write '" + path + "'";
                return false;
            }
            // An existing file is replaced only now, when its successor is completely written.
            std::filesystem::rename(path + ".tmp", path, renameError);
            if (renameError)
            {
                error = "cannot rename '" + path + ".tmp' to '" + path + "'";
                return false;
            }
        }
    }
    return true;
}

// Stops at the first fault. For each atlas the order is pixel count, cell bounds, overlaps, then
// the alignment of each region.
bool CheckAtlases(const std::vector<Atlas>& atlases, std::string& error)
{
    for (const Atlas& atlas : atlases)
    {
        if (atlas.width <= 0 || atlas.height <= 0 || atlas.rgba.size() != size_t(atlas.width) * atlas.height * 4)
        {
            error = "atlas " + atlas.TextureFile() + " has no pixels of its size";
            return false;
        }
        // Regions are collected per atlas, so the same name in two atlases makes two separate
        // groups. The pointers refer to the atlas rows, which do not change during the check.
        std::map<std::string, std::vector<const Row*>> regions;
        for (const Row& row : atlas.rows)
        {
            if (row.width <= 0 || row.height <= 0 || row.x < 0 || row.y < 0 || row.x + row.width > atlas.width ||
                row.y + row.height > atlas.height)
            {
                error = Describe(atlas, row) + " leaves its image of " + std::to_string(atlas.width) + " x " +
                        std::to_string(atlas.height);
                return false;
            }
            // Cells beyond the grid are left out of the alignment check only; the bounds and
            // overlap checks still cover them.
            if (!OutsideGrid(row))
            {
                regions[row.region].push_back(&row);
            }
        }
        for (size_t i = 0; i < atlas.rows.size(); ++i)
        {
            // Starting at i + 1 compares each pair once and no cell with itself. Cells of the same
            // region are compared too.
            for (size_t j = i + 1; j < atlas.rows.size(); ++j)
            {
                const Row& a = atlas.rows[i];
                const Row& b = atlas.rows[j];
                // "tab_standard" is the one region drawn over another's area.
                if (Intersect(a, b) && a.region != "tab_standard" && b.region != "tab_standard")
                {
                    error = Describe(atlas, a) + " overlaps " + Describe(atlas, b);
                    return false;
                }
            }
        }
        for (const auto& [name, cells] : regions)
        {
            std::string fault;
            // "mousepointe" is an unused pair of cells without a first column.
            if (name != "mousepointe" && !LinesUp(cells, fault))
            {
                error = "region '" + name + "' of " + atlas.TextureFile() + " has " + fault;
                return false;
            }
        }
    }
    return true;
}

// Builds the source in memory and touches no file. Names go between quotes unescaped, so they must
// not contain a quote or a backslash.
std::string RegionSource(const std::vector<Atlas>& atlases)
{
    std::string text = "// Generated by tools/make_gui_art (make gui-art); edit the generator, not this file.\n"
                       "#include \"gui/base/qzgui_regiontable.h\"\n\n#include <iterator>\n\nnamespace\n{\n"
                       "// column, row, column repeat, row repeat, x, y (from the top), width, height, atlas, region\n"
                       "const qzguitextureinfo kRows[] = {\n";
    for (const Atlas& atlas : atlases)
    {
        for (const Row& row : atlas.rows)
        {
            // A row must fit in 299 characters, since snprintf would otherwise cut off its closing
            // brace and line end.
            char line[300];
            std::snprintf(line, sizeof line, "    {%d, %d, %d, %d, %d, %d, %d, %d, \"%s\", \"%s\"},\n", row.column,
                          row.row, row.column_repeat, row.row_repeat, row.x, row.y, row.width, row.height,
                          atlas.TextureFile().c_str(), row.region.c_str());
            text += line;
        }
    }
    text += "};\n} // namespace\n\nconst qzguitextureinfo* qzgui_GetStartupRegions(uint64_t& count)\n{\n"
            "    count = std::size(kRows);\n    return kRows;\n}\n";
    return text;
}

// Nothing is written until the check passes, so a faulty layout leaves the earlier bitmaps and
// table untouched.
bool WriteAtlases(const std::vector<Atlas>& atlases, const std::string& menuFolder, const std::string& sourcePath,
                  std::string& error)
{
    if (!CheckAtlases(atlases, error))
    {
        return false;
    }
    std::error_code ignored;
    std::filesystem::create_directories(menuFolder, ignored);
    // Everything goes to temporary files first and is renamed into place once all of them are written.
    std::vector<std::pair<std::string, std::string>> moves;
    bool written = true;
    for (const Atlas& atlas : atlases)
    {
        for (const bool alpha : {false, true})
        {
            const std::string path = menuFolder + "/" + atlas.name + (alpha ? "_trans.bmp" : ".bmp");
            // After the first failure the && skips the remaining bitmaps, but their names are
            // still recorded for the clean-up.
            written = written && SaveBitmap(atlas, alpha, path + ".tmp");
            moves.emplace_back(path + ".tmp", path);
        }
    }
    written = written && WriteText(RegionSource(atlases), sourcePath + ".tmp");
    moves.emplace_back(sourcePath + ".tmp", sourcePath);
    if (!written)
    {
        // Removing a temporary file that was never created is not an error, so the whole list can
        // be cleared.
        for (const auto& move : moves)
        {
            std::filesystem::remove(move.first, ignored);
        }
        error = "cannot write into '" + menuFolder + "' or '" + sourcePath + "'";
        return false;
    }
    // The table's source was added last and is renamed last, after all the bitmaps it refers to.
    for (const auto& [from, to] : moves)
    {
        std::error_code renameError;
        std::filesystem::rename(from, to, renameError);
        if (renameError)
        {
            error = "cannot rename '" + from + "' to '" + to + "'";
            return false;
        }
    }
    return true;
}
} // namespace qzguiart
