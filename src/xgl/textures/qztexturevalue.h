#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"

#include <cstdint>

// The root record of a ".ttx" texture file: one texture with its pixel data already in the renderer's
// format. qztexture_LoadTtx reads the file into it and moves the values into the texture. One loader thread.
class qztexturevalue
{
public:
    QZ_DECLARE_TYPE(qztexturevalue, void, "qztexturevalue");

    qzstring_u8 type = "type_rgba";   // "type": type text, "type_basisu" for embedded Basis Universal data
    qzstring_u8 target = "target_2d"; // "target": target text
    int32_t width = 0;                // "width": texels
    int32_t height = 0;               // "height": texels
    int32_t depth = 0;                // "depth": layers or slices
    int32_t nummipmap = 0;            // "nummipmap": levels in data
    qzlist<uint8_t> data;             // "data": the levels back to back, largest first
};
