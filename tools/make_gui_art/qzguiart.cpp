#include "qzguiart.h"

#include "core/qzstring.h"
#include "file/qzimage.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace
{
struct Point
{
    double x;
    double y;
};

using Polygon = std::vector<Point>;

const char* const kNames[qzguiart::kShapes] = {"mousepointer_standard", "mousepointer_we",     "mousepointer_ns",
                                               "mousepointer_swne",     "mousepointer_nwse",   "mousepointer_text",
                                               "mousepointer_hand",     "mousepointer_finger", "mousepointer_move",
                                               "mousepointer_rotate",   "mousepointer_lift",   "mousepointer_cam"};

bool InPolygon(const Polygon& polygon, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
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
    return InPolygon(arrow, x, y);
}

bool InRotated(bool (*shape)(double, double), double degrees, double x, double y)
{
    const double a = -degrees * 3.14159265358979323846 / 180.0;
    return shape(x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a));
}

// Whether the point (pixels from the hot spot, y up) lies inside the shape.
bool InShape(int shape, double x, double y)
{
    switch (shape)
    {
    case 0:
    {
        static const Polygon arrow = {{0, 0}, {0, -22}, {5, -17}, {9, -26}, {13, -24}, {9, -15}, {16, -15}};
        return InPolygon(arrow, x, y);
    }
    case 1:
        return InDoubleArrow(x, y);
    case 2:
        return InRotated(InDoubleArrow, 90.0, x, y);
    case 3:
        return InRotated(InDoubleArrow, 45.0, x, y);
    case 4:
        return InRotated(InDoubleArrow, -45.0, x, y);
    case 5:
        return InRect(x, y, -1.5, -11, 1.5, 11) || InRect(x, y, -6, 9, 6, 12) || InRect(x, y, -6, -12, 6, -9);
    case 6:
        return InRect(x, y, -9, -14, 9, 2) || InRect(x, y, -9, 2, -5, 10) || InRect(x, y, -4, 2, 0, 13) ||
               InRect(x, y, 1, 2, 5, 12) || InRect(x, y, 6, 2, 9, 8) || InRect(x, y, -15, -6, -9, -2);
    case 7:
        return InRect(x, y, -2, -4, 2, 0) || InRect(x, y, -7, -20, 7, -4) || InRect(x, y, -12, -12, -7, -8);
    case 8:
        return InDoubleArrow(x, y) || InRotated(InDoubleArrow, 90.0, x, y);
    case 9:
    {
        const double r = std::hypot(x, y);
        static const Polygon head = {{8, 4}, {20, 4}, {14, -4}};
        return (r >= 10 && r <= 14 && !(x > 0 && y > 0 && y < 8)) || InPolygon(head, x, y);
    }
    case 10:
    {
        static const Polygon arrow = {{0, 20}, {12, 6}, {4, 6}, {4, -18}, {-4, -18}, {-4, 6}, {-12, 6}};
        return InPolygon(arrow, x, y);
    }
    case 11:
        return (InRect(x, y, -14, -9, 14, 9) && std::hypot(x, y) > 5) || InRect(x, y, -6, 9, 4, 13);
    default:
        return false;
    }
}

// The cell's pixel (column, row from the top) as colour and alpha: a filled shape with a black outline.
std::array<uint8_t, 4> Texel(int shape, bool down, int column, int row)
{
    const double x = column + 0.5 - qzguiart::kCell / 2;
    const double y = qzguiart::kCell / 2 - (row + 0.5);
    if (InShape(shape, x, y))
    {
        return down ? std::array<uint8_t, 4>{255, 208, 64, 255} : std::array<uint8_t, 4>{255, 255, 255, 255};
    }
    for (int dy = -2; dy <= 2; ++dy)
    {
        for (int dx = -2; dx <= 2; ++dx)
        {
            if (dx * dx + dy * dy <= 4 && InShape(shape, x + dx, y + dy))
            {
                return {0, 0, 0, 255};
            }
        }
    }
    return {0, 0, 0, 0};
}

bool Save(const qzimage& image, const std::string& path)
{
    return qzimage::SaveBmp(image, qzstring::ConstructFromChars(path.size(), path.c_str())) == 1;
}
} // namespace

namespace qzguiart
{
bool WritePointers(const std::string& menuFolder)
{
    std::error_code error;
    std::filesystem::create_directories(menuFolder, error);
    qzimage colour;
    qzimage alpha;
    for (qzimage* image : {&colour, &alpha})
    {
        image->width = kCell * kShapes;
        image->height = kCell * 2; // plain above, "_down" below
        image->components = 3;
        image->bits_per_component = 8;
        image->data.Resize(uint64_t(image->width) * uint64_t(image->height) * 3);
    }
    for (int y = 0; y < colour.height; ++y)
    {
        // Bitmaps store their bottom row first; the region rows count from the top.
        const uint64_t rowStart = uint64_t(colour.height - 1 - y) * uint64_t(colour.width) * 3;
        for (int x = 0; x < colour.width; ++x)
        {
            const std::array<uint8_t, 4> texel = Texel(x / kCell, y >= kCell, x % kCell, y % kCell);
            const uint64_t at = rowStart + uint64_t(x) * 3;
            for (int c = 0; c < 3; ++c)
            {
                colour.data[at + c] = texel[c];
                alpha.data[at + c] = texel[3];
            }
        }
    }
    return Save(colour, menuFolder + "/mousepointers.bmp") && Save(alpha, menuFolder + "/mousepointers_trans.bmp");
}

bool WriteRegionSource(const std::string& path)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << "// Generated by tools/make_gui_art (make gui-art); edit the generator, not this file.\n"
                "#include \"gui/qzgui_regiontable.h\"\n\n#include <iterator>\n\nnamespace\n{\n"
                "// column, row, column value, row value, x, y (from the top), width, height, atlas, region\n"
                "const qzguitextureinfo kRows[] = {\n";
        for (int state = 0; state < 2; ++state)
        {
            for (int shape = 0; shape < kShapes; ++shape)
            {
                char line[200];
                std::snprintf(line, sizeof line,
                              "    {0, 0, 0, 0, %d, %d, %d, %d, \"menu/mousepointers.png\", \"%s%s\"},\n",
                              shape * kCell, state * kCell, kCell, kCell, kNames[shape], state == 0 ? "" : "_down");
                file << line;
            }
        }
        file << "};\n} // namespace\n\nconst qzguitextureinfo* qzgui_GetStartupRegions(uint64_t& count)\n{\n"
                "    count = std::size(kRows);\n    return kRows;\n}\n";
        if (!file.good())
        {
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}
} // namespace qzguiart
