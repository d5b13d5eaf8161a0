#pragma once
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzguitextureinfo.h"
#include "gui/base/qzguitexturematrix.h"
#include "support/qztest_tempfolder.h"
#include "xgl/qztexture_testing.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

// A synthetic atlas for the skin tests: a 32-bit bitmap in a temporary folder, loaded into the GUI texture cache
// under its ".png" name as the skins name theirs, and a region table for it. Tests only.
class qzgui_testatlas
{
public:
    using Texel = std::function<std::array<uint8_t, 4>(int32_t x, int32_t y)>; // y from the top

    qzgui_testatlas(int32_t width, int32_t height, const Texel& texel)
        : m_Folder("qzgui_testatlas")
    {
        qztest_tempfolder::Write(m_Folder.File("atlas.bmp"), qztexture_testing::MakeBmp(width, height, 32, texel));
        name = Text(m_Folder.File("atlas.png"));
    }

    // The class skins outlive the test: they forget this atlas's looks with it.
    ~qzgui_testatlas()
    {
        qzgui_LoadRegionTable(nullptr, 0);
        qzgui_ReleaseTextureCache();
        const qzlist<qzguitexturematrix*>& registry = qzguitexturematrix_Registry();
        for (uint64_t i = 0; i < registry.count; ++i)
        {
            registry[i]->Unresolve();
        }
    }

    qzgui_testatlas(const qzgui_testatlas&) = delete;
    qzgui_testatlas& operator=(const qzgui_testatlas&) = delete;

    static qzstring Text(const std::string& text) { return qzstring::ConstructFromChars(text.size(), text.c_str()); }

    // A table row of this atlas.
    qzguitextureinfo Row(const std::string& region, int32_t column, int32_t row, int32_t x, int32_t y, int32_t width,
                         int32_t height, int32_t columnValue = 0, int32_t rowValue = 0) const
    {
        qzguitextureinfo info;
        info.column = column;
        info.row = row;
        info.column_value = columnValue;
        info.row_value = rowValue;
        info.x = x;
        info.y = y;
        info.width = width;
        info.height = height;
        info.texture_file = name;
        info.region_name = Text(region);
        return info;
    }

    // Rows of an evenly cut sprite of columns × rows cells of cellWidth × cellHeight from (x, y).
    void AddGrid(std::vector<qzguitextureinfo>& rows, const std::string& region, int32_t columns, int32_t rowCount,
                 int32_t x, int32_t y, int32_t cellWidth, int32_t cellHeight) const
    {
        for (int32_t r = 0; r < rowCount; ++r)
        {
            for (int32_t c = 0; c < columns; ++c)
            {
                rows.push_back(Row(region, c, r, x + c * cellWidth, y + r * cellHeight, cellWidth, cellHeight));
            }
        }
    }

    // Loads the table and the atlas; the table first, as registered matrices resolve at the load.
    bool Load(const std::vector<qzguitextureinfo>& rows) const
    {
        qzgui_LoadRegionTable(rows.data(), rows.size());
        qzgui_LoadComplexTexture(name, 0);
        return !qzgui_FindCachedTexture(name).IsEmpty();
    }

    qzstring name; // the atlas's name in the table, "....png"

private:
    qztest_tempfolder m_Folder;
};
