#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"

#include <cstdint>
#include <string>

class qzimage;

// One shape that a recipe image paints over its pattern: a filled rectangle, a filled polygon or a line of text in
// one of the project's bitmap fonts, in one colour (R, G, B, A, 0 to 255) laid over what lies below. Points are in
// texels from the picture's top-left corner, x to the right and y down, on texel edges: texel (i, j) spans i to
// i + 1 and j to j + 1. A texel takes the share of its 4 × 4 sample points that the shape covers, so edges on whole
// texels stay hard and slanted ones are smoothed. The texture tool's own record, read from recipe files through the
// registry. One thread.
class qztextool_shape
{
public:
    QZ_DECLARE_TYPE(qztextool_shape, void, "qztextool_shape");

    static constexpr int32_t kMaxCorners = 1024;
    static constexpr int32_t kMaxText = 256;          // characters
    static constexpr double kMaxCoordinate = 65536.0; // texels either way of the picture's corner

    // Paints onto a picture of 4 components of 8 bits, its first row at the bottom. A text's font is read from
    // dataFolder/font. False with the reason, and the picture untouched, when a field is out of range, the kind is
    // unknown, the font cannot be read or the text holds a character the font lacks.
    bool Paint(qzimage& image, const std::string& dataFolder, std::string& error) const;

    qzstring_u8 kind;                         // "kind": rectangle, polygon or text
    int32_t colour[4] = {255, 255, 255, 255}; // "colour"
    // "points": a rectangle's opposite corners x0 y0 x1 y1; a polygon's corners x y in order (three or more, filled
    // by the even-odd rule); the top-left corner x y of a text's line
    qzlist<double> points;
    qzstring_u8 text;                      // "text": printable ASCII, every character one the font holds
    qzstring_u8 font = "texture/font.tff"; // "font": a ".tff" font below the data folder; no ".." or leading "/"
    double size = 0.0;                     // "size": the text's line height, texels; 0 keeps the font's own
    int32_t turns = 0; // "turns": quarter turns of the text counter-clockwise about its corner, 0 to 3
};
