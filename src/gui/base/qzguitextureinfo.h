#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"

#include <cstdint>

// One row of the sprite-region table: a cell of a named sprite's grid (at most 4 × 4) and where it lies in its
// atlas image, in pixels with y from the top of the image.
struct qzguitextureinfo
{
    int32_t column = 0;       // 0-3
    int32_t row = 0;          // 0-3, from the top
    int32_t column_value = 0; // tiling flag of the column: 0 stretch, else tile
    int32_t row_value = 0;    // tiling flag of the row
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    qzstring texture_file; // atlas, such as "menu/frames.png"
    qzstring region_name;  // sprite name with its state suffix, such as "button_disabled"
};

// The program-wide table that texture matrices resolve against. Render thread.
const qzlist<qzguitextureinfo>& qzgui_GetRegionTable();

// Replaces the table by copies of the rows, in order. A row whose column or row lies outside the 4 × 4 grid is
// left out with a log line.
const qzlist<qzguitextureinfo>& qzgui_LoadRegionTable(const qzguitextureinfo* rows, uint64_t count);
