#include "qzguiart.h"
#include "qzguiartcanvas.h"
#include "qzguiartpaint.h"

#include <string>
#include <vector>

using namespace qzguiartpaint;

namespace
{
constexpr int32_t kSize = 256;
constexpr int32_t kCell = kSize / 4;
} // namespace

std::vector<qzguiart::Atlas> qzguiart::DrawPaintColor()
{
    qzguiartcanvas canvas(kSize, kSize);
    // Transparent white, so that filtering at the icons' edges mixes no dark into them.
    for (int32_t y = 0; y < kSize; ++y)
    {
        for (int32_t x = 0; x < kSize; ++x)
        {
            canvas.SetPixel(x, y, Rgb(255, 255, 255, 0));
        }
    }
    // The file keeps its bottom row first and the painter counts cells from there: cell (column, row) spans
    // x from column × 64 and, y down, from 256 - (row + 1) × 64. Cell (0, 0) is opaque white, so the texel at
    // (0, 0) that untextured styles sample is white whatever the filter reads beside it.
    const auto top = [](int32_t row) { return double(kSize - (row + 1) * kCell); };
    canvas.FillRect(0, top(0), kCell, top(0) + kCell, Rgb(255, 255, 255));
    // Cell (0, 1): the back arrow, pointing left; cell (1, 1): the arrow pointing right.
    const double inset = kCell * 0.2;
    const double y0 = top(1) + inset;
    const double y1 = top(1) + kCell - inset;
    const double mid = top(1) + kCell * 0.5;
    canvas.FillPolygon({{kCell - inset, y0}, {kCell - inset, y1}, {inset, mid}}, Rgb(255, 255, 255));
    canvas.FillPolygon({{kCell + inset, y0}, {2.0 * kCell - inset, mid}, {kCell + inset, y1}}, Rgb(255, 255, 255));
    return {PictureOf("paint_color", canvas)};
}
