#include "qzguiart_atlases.h"
#include "qzguiartpaint.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Polygon = std::vector<qzguiartcanvas::Point>;
using qzguiartpaint::Colour;
using qzguiartpaint::Rgb;

constexpr int32_t kCell = 64; // pixels a side of one pointer sprite

bool InPointerPolygon(const Polygon& polygon, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
        const qzguiartcanvas::Point& a = polygon[i];
        const qzguiartcanvas::Point& b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
        {
            inside = !inside;
        }
    }
    return inside;
}

bool InRect(double x, double y, double x0, double y0, double x1, double y1)
{
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// A double arrow along x, 40 pixels long.
bool InDoubleArrow(double x, double y)
{
    static const Polygon arrow = {{-20, 0}, {-12, 8}, {-12, 3}, {12, 3},   {12, 8},
                                  {20, 0},  {12, -8}, {12, -3}, {-12, -3}, {-12, -8}};
    return InPointerPolygon(arrow, x, y);
}

// The double arrow turned a quarter (vertical) or an eighth either way; exact constants keep the art the same
// on every machine.
bool InTurnedArrow(double cosine, double sine, double x, double y)
{
    return InDoubleArrow(x * cosine + y * sine, -x * sine + y * cosine);
}

// Whether the point (pixels from the hot spot, y up) lies inside the shape, by its index in the GUI's pointer list.
bool InShape(int shape, double x, double y)
{
    const double half = std::sqrt(0.5);
    switch (shape)
    {
    case 0:
    {
        static const Polygon arrow = {{0, 0}, {0, -22}, {5, -17}, {9, -26}, {13, -24}, {9, -15}, {16, -15}};
        return InPointerPolygon(arrow, x, y);
    }
    case 1:
        return InDoubleArrow(x, y);
    case 2:
        return InTurnedArrow(0.0, 1.0, x, y);
    case 3:
        return InTurnedArrow(half, half, x, y);
    case 4:
        return InTurnedArrow(half, -half, x, y);
    case 5:
        return InRect(x, y, -1.5, -11, 1.5, 11) || InRect(x, y, -6, 9, 6, 12) || InRect(x, y, -6, -12, 6, -9);
    case 6:
        return InRect(x, y, -9, -14, 9, 2) || InRect(x, y, -9, 2, -5, 10) || InRect(x, y, -4, 2, 0, 13) ||
               InRect(x, y, 1, 2, 5, 12) || InRect(x, y, 6, 2, 9, 8) || InRect(x, y, -15, -6, -9, -2);
    case 7:
        // A pointing hand: the index finger's tip at the hot spot, three folded fingers, the thumb to the left.
        return InRect(x, y, -2.5, -13, 2.5, 0) || InRect(x, y, -3, -26, 10, -12) || InRect(x, y, 3.5, -14, 6, -9) ||
               InRect(x, y, 7, -15, 10, -10) || InRect(x, y, -9, -20, -3, -15);
    case 8:
        return InDoubleArrow(x, y) || InTurnedArrow(0.0, 1.0, x, y);
    case 9:
    {
        const double r = std::sqrt(x * x + y * y);
        static const Polygon head = {{8, 4}, {20, 4}, {14, -4}};
        return (r >= 10 && r <= 14 && !(x > 0 && y > 0 && y < 8)) || InPointerPolygon(head, x, y);
    }
    case 10:
    {
        static const Polygon arrow = {{0, 20}, {12, 6}, {4, 6}, {4, -18}, {-4, -18}, {-4, 6}, {-12, 6}};
        return InPointerPolygon(arrow, x, y);
    }
    case 11:
        return (InRect(x, y, -14, -9, 14, 9) && std::sqrt(x * x + y * y) > 5) || InRect(x, y, -6, 9, 4, 13);
    default:
        return false;
    }
}

// A pointer: a filled shape with a black outline (no soft edge: a pointer must stay crisp), plus marks dots in a
// row under the hot spot for the numbered spare shapes.
qzguiartsheet::Painter Pointer(int shape, Colour fill, int marks = 0)
{
    return [=](qzguiartcanvas& canvas, const qzguiartsheet::Box& box)
    {
        for (int32_t row = 0; row < kCell; ++row)
        {
            for (int32_t column = 0; column < kCell; ++column)
            {
                const double x = column + 0.5 - kCell / 2;
                const double y = kCell / 2 - (row + 0.5);
                bool outline = false;
                for (int dy = -2; dy <= 2 && !outline; ++dy)
                {
                    for (int dx = -2; dx <= 2 && !outline; ++dx)
                    {
                        outline = dx * dx + dy * dy <= 4 && InShape(shape, x + dx, y + dy);
                    }
                }
                if (InShape(shape, x, y))
                {
                    canvas.SetPixel(box.x + column, box.y + row, fill);
                }
                else if (outline)
                {
                    canvas.SetPixel(box.x + column, box.y + row, Rgb(0, 0, 0));
                }
            }
        }
        for (int i = 0; i < marks; ++i)
        {
            const int32_t x = box.x + 8 + i * 6;
            const int32_t y = box.y + kCell - 10;
            canvas.FillRect(x, y, x + 4, y + 4, Rgb(0, 0, 0));
            canvas.FillRect(x + 1, y + 1, x + 3, y + 3, fill);
        }
    };
}
} // namespace

namespace qzguiart
{
Atlas DrawPointers()
{
    // Eight cells a row, no gap: the outline keeps four clear pixels to every cell edge.
    qzguiartsheet sheet("mousepointers", kCell * 8, 0);
    const Colour white = Rgb(255, 255, 255);
    const Colour down = Rgb(255, 208, 64);
    const Colour spare = Rgb(196, 200, 208);
    const auto add = [&](const std::string& name, qzguiartsheet::Painter painter)
    { sheet.Add(name, {kCell}, {kCell}, std::move(painter)); };

    add("mousepointer_standard", Pointer(0, white));
    add("mousepointer_standard_down", Pointer(0, down));
    add("mousepointer_text", Pointer(5, white));
    add("mousepointer", Pointer(0, spare));
    add("mousepointer_we", Pointer(1, white));
    add("mousepointer_nwse", Pointer(4, white));
    add("mousepointer_ns", Pointer(2, white));
    add("mousepointer_swne", Pointer(3, white));
    add("mousepointer_we_down", Pointer(1, down));
    add("mousepointer_nwse_down", Pointer(4, down));
    add("mousepointer_ns_down", Pointer(2, down));
    add("mousepointer_swne_down", Pointer(3, down));
    add("mousepointer_finger", Pointer(7, white));
    add("mousepointer_hand", Pointer(6, white));
    // An unused pair of cells in the second column, one above the other, at the right edge of the second and
    // third rows so that the others fill the atlas without holes.
    qzguiartsheet::Options secondColumn;
    secondColumn.first_column = 1;
    secondColumn.x = kCell * 7;
    secondColumn.y = kCell;
    sheet.Add(
        "mousepointe", {kCell}, {kCell, kCell},
        [](qzguiartcanvas& canvas, const qzguiartsheet::Box& box)
        {
            Pointer(0, Rgb(196, 200, 208), 1)(canvas, {box.x, box.y, kCell, kCell});
            Pointer(0, Rgb(196, 200, 208), 2)(canvas, {box.x, box.y + kCell, kCell, kCell});
        },
        secondColumn);
    add("mousepointer9", Pointer(0, spare, 9));
    add("mousepointer_lift", Pointer(10, white));
    // A second standard cell beyond the 4 × 4 grid that the GUI skips.
    qzguiartsheet::Options outside;
    outside.first_column = 1;
    outside.first_row = 8;
    sheet.Add("mousepointer_standard", {kCell}, {kCell}, Pointer(0, white), outside);
    add("mousepointer_move", Pointer(8, white));
    add("mousepointer_rotate", Pointer(9, white));
    add("mousepointer_lift_down", Pointer(10, down));
    add("mousepointer_move_down", Pointer(8, down));
    add("mousepointer_rotate_down", Pointer(9, down));
    add("mousepointer7", Pointer(0, spare, 7));
    add("mousepointer6", Pointer(0, spare, 6));
    add("mousepointer5", Pointer(0, spare, 5));
    add("mousepointer_cam", Pointer(11, white));
    add("mousepointer4", Pointer(0, spare, 4));
    add("mousepointer3", Pointer(0, spare, 3));
    add("mousepointer2", Pointer(0, spare, 2));
    add("mousepointer1", Pointer(0, spare, 1));
    return sheet.Finish();
}
} // namespace qzguiart
