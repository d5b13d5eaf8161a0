/*
 * Gives the skin benchmarks a loaded texture with matching region rows, and a renderer that only
 * counts. A benchmark creates the atlas first, builds rows that refer to its texture, and loads
 * them into the shared region table itself. The atlas's destructor empties that table and the
 * texture cache, so nothing carries over to the next benchmark.
 */
#pragma once
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzguitextureinfo.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_tempfolder.h"
#include "xgl/qztexture_testing.h"

#include <string>

// A 256 × 256 opaque atlas in the GUI texture cache for the skin benchmarks, loaded under its ".png" name.
class qzgui_benchatlas
{
public:
    qzgui_benchatlas()
        : m_Folder("qzgui_bench")
    {
        qztest_tempfolder::Write(
            m_Folder.File("atlas.bmp"),
            qztexture_testing::MakeBmp(256, 256, 32,
                                       [](int32_t x, int32_t y) {
                                           // Coordinates run from 0 to 255, so each fits its byte
                                           // exactly and every pixel differs.
                                           return std::array<uint8_t, 4>{uint8_t(x), uint8_t(y), 0, 255};
                                       }));
        // The file on disk is atlas.bmp, but the cache is asked for atlas.png. Row() puts this
        // same name in its rows, so they refer to the texture loaded here.
        const std::string path = m_Folder.File("atlas.png");
        name = qzstring::ConstructFromChars(path.size(), path.c_str());
        qzgui_LoadMenuTexture(name, 0);
    }

    ~qzgui_benchatlas()
    {
        qzgui_LoadRegionTable(nullptr, 0);
        qzgui_ReleaseTextureCache();
    }

    // The cell's two values come last, after the pixel rectangle, although the struct fields are
    // filled before it.
    qzguitextureinfo Row(const std::string& region, int32_t column, int32_t row, int32_t x, int32_t y, int32_t width,
                         int32_t height, int32_t columnValue, int32_t rowValue) const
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
        info.region_name = qzstring::ConstructFromChars(region.size(), region.c_str());
        return info;
    }

    qzstring name;

private:
    qztest_tempfolder m_Folder;
};

// Counts the GUI's submissions and vertices and keeps nothing, so a long run does not grow.
class qzgui_benchrenderer : public qztest_nullrenderer
{
public:
    void gl_PipelineStateSetParts(qzrenderer_state*, const qzrenderer_blendstate&, uint8_t, bool, bool,
                                  uint8_t) override
    {
    }

    void gl_DrawStreamedIndexedLayout3(qzrenderer_state*, qzxglshader&, uint8_t, const qzlist<uint16_t>&,
                                       const qzlist<qzrenderer_vertex3>& batch) override
    {
        ++submissions;
        vertices += batch.count;
    }

    // Both totals grow from construction and are not reset, so a per-draw figure needs dividing by
    // the iteration count.
    uint64_t submissions = 0;
    uint64_t vertices = 0;
};
