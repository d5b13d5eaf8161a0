#include "textool/qztextool_recipeimage.h"

#include "core/types/qzmember_declare.h"
#include "file/qzimage.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
struct rgba
{
    double c[4];
};

// clang-format off
// The eight bars, left to right: white, yellow, cyan, green, magenta, red, blue, black.
constexpr uint8_t kBars[8][3] = {
    {255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
    {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0},
};

// clang-format on

// A well-mixed 32-bit hash of a lattice point: the same noise on every machine.
uint32_t LatticeHash(uint32_t seed, uint32_t x, uint32_t y)
{
    uint32_t h = seed * 0x9E3779B1u ^ x * 0x85EBCA77u ^ y * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double SmoothStep(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

// A pointer arrow with its tip in the top-left corner: the triangle (0, 0), (0, 0.85), (0.6, 0.6) of the
// picture, y from the top, tested at the texel's centre.
bool InArrow(int32_t width, int32_t height, int32_t x, int32_t y)
{
    const double u = (x + 0.5) / width;
    const double v = (y + 0.5) / height;
    constexpr double kLeftEdge = 0.85;
    constexpr double kBarb = 0.6;
    return v >= u && kBarb * (v - kLeftEdge) - (kBarb - kLeftEdge) * u <= 0.0;
}

// A plus sign through the picture's centre, each arm `thickness` texels wide, from edge to edge.
bool InCross(int32_t width, int32_t height, int32_t thickness, int32_t x, int32_t y)
{
    const double half = 0.5 * thickness;
    return std::fabs(x - (width - 1) * 0.5) < half || std::fabs(y - (height - 1) * 0.5) < half;
}

// A circle outline `thickness` texels wide, lying inside the largest circle the picture holds.
bool InRing(int32_t width, int32_t height, int32_t thickness, int32_t x, int32_t y)
{
    const double dx = x - (width - 1) * 0.5;
    const double dy = y - (height - 1) * 0.5;
    const double outer = std::min(width, height) * 0.5;
    const double distance = std::sqrt(dx * dx + dy * dy);
    return distance < outer && distance >= outer - thickness;
}

// Value noise in [0, 1] on a lattice that wraps at the picture's edges, so whole cells tile seamlessly.
double Noise(uint32_t seed, int32_t cells, int32_t width, int32_t height, int32_t x, int32_t y)
{
    const int32_t nx = std::max((width + cells - 1) / cells, 1);
    const int32_t ny = std::max((height + cells - 1) / cells, 1);
    const int32_t ix = x / cells;
    const int32_t iy = y / cells;
    const double fx = SmoothStep(double(x % cells) / cells);
    const double fy = SmoothStep(double(y % cells) / cells);
    auto at = [&](int32_t i, int32_t j)
    { return LatticeHash(seed, uint32_t(i % nx), uint32_t(j % ny)) / 4294967295.0; };
    const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * fx;
    const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * fx;
    return top + (bottom - top) * fy;
}

// The unit normal of the noise taken as a height field of one cell's height per cell, encoded 0.5 + 0.5 n per
// channel. Neighbours wrap around the picture, so a picture the cells divide tiles without a seam.
void NoiseNormal(uint32_t seed, int32_t cells, int32_t width, int32_t height, int32_t x, int32_t y, double out[4])
{
    auto h = [&](int32_t i, int32_t j)
    { return Noise(seed, cells, width, height, (i + width) % width, (j + height) % height); };
    const double dx = (h(x + 1, y) - h(x - 1, y)) * 0.5 * cells;
    const double dy = (h(x, y + 1) - h(x, y - 1)) * 0.5 * cells;
    const double length = std::sqrt(dx * dx + dy * dy + 1.0);
    // y counts down the picture; the normal's y points up it.
    out[0] = 255.0 * (0.5 - 0.5 * dx / length);
    out[1] = 255.0 * (0.5 + 0.5 * dy / length);
    out[2] = 255.0 * (0.5 + 0.5 / length);
    out[3] = 255.0;
}

// 0 at the picture's centre, 1 on the largest circle inside it and beyond.
double RadialDistance(int32_t width, int32_t height, int32_t x, int32_t y)
{
    const double dx = x - (width - 1) * 0.5;
    const double dy = y - (height - 1) * 0.5;
    const double radius = std::max(std::min(width, height) * 0.5, 0.5);
    return std::min(std::sqrt(dx * dx + dy * dy) / radius, 1.0);
}

bool InByteRange(const int32_t (&colour)[4])
{
    return std::all_of(colour, colour + 4, [](int32_t c) { return c >= 0 && c <= 255; });
}
} // namespace

bool qztextool_recipeimage::HasSafeName() const
{
    if (name.GetLength() == 0)
    {
        return false;
    }
    for (uint64_t i = 0; i < name.GetLength(); ++i)
    {
        const char c = name.GetData()[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter && c != '_' && c != '-')
        {
            return false;
        }
    }
    return true;
}

bool qztextool_recipeimage::Render(qzimage& image, const std::string& dataFolder, std::string& error) const
{
    const std::string kind(pattern.GetData(), pattern.GetLength());
    const std::string towards(direction.GetData(), direction.GetLength());
    if (width < 1 || width > kMaxSize || height < 1 || height > kMaxSize)
    {
        error = "size " + std::to_string(width) + "x" + std::to_string(height) + " outside 1 to " +
                std::to_string(kMaxSize);
        return false;
    }
    if (!InByteRange(colour0) || !InByteRange(colour1))
    {
        error = "a colour component outside 0 to 255";
        return false;
    }
    if (cells < 1 || cells > kMaxSize)
    {
        error = "cells " + std::to_string(cells) + " outside 1 to " + std::to_string(kMaxSize);
        return false;
    }
    if (towards != "horizontal" && towards != "vertical" && towards != "radial")
    {
        error = "unknown direction '" + towards + "'";
        return false;
    }
    if (kind != "checker" && kind != "gradient" && kind != "colorbars" && kind != "noise" && kind != "alpharamp" &&
        kind != "arrow" && kind != "cross" && kind != "ring" && kind != "normals")
    {
        error = "unknown pattern '" + kind + "'";
        return false;
    }
    // Position along the direction: 0 at the left, top or centre, 1 at the right, bottom or circle.
    auto along = [&](int32_t x, int32_t y)
    {
        if (towards == "radial")
        {
            return RadialDistance(width, height, x, y);
        }
        const int32_t extent = towards == "horizontal" ? width : height;
        return extent > 1 ? double(towards == "horizontal" ? x : y) / (extent - 1) : 0.0;
    };
    image.Clear();
    image.width = width;
    image.height = height;
    image.components = 4;
    image.bits_per_component = 8;
    image.data.Resize(uint64_t(width) * uint64_t(height) * 4);
    for (int32_t y = 0; y < height; ++y)
    {
        // y counts from the top of the picture; the first stored row is the bottom one.
        uint8_t* row = image.data.data + uint64_t(height - 1 - y) * uint64_t(width) * 4;
        for (int32_t x = 0; x < width; ++x)
        {
            double blend[4] = {};
            if (kind == "checker")
            {
                std::fill(blend, blend + 4, double((x / cells + y / cells) % 2));
            }
            else if (kind == "gradient")
            {
                std::fill(blend, blend + 4, along(x, y));
            }
            else if (kind == "noise")
            {
                std::fill(blend, blend + 4, Noise(uint32_t(seed), cells, width, height, x, y));
            }
            else if (kind == "alpharamp")
            {
                blend[3] = along(x, y);
            }
            else if (kind == "arrow")
            {
                std::fill(blend, blend + 4, InArrow(width, height, x, y) ? 1.0 : 0.0);
            }
            else if (kind == "cross")
            {
                std::fill(blend, blend + 4, InCross(width, height, cells, x, y) ? 1.0 : 0.0);
            }
            else if (kind == "ring")
            {
                std::fill(blend, blend + 4, InRing(width, height, cells, x, y) ? 1.0 : 0.0);
            }
            double out[4];
            for (int32_t c = 0; c < 4; ++c)
            {
                out[c] = colour0[c] + (colour1[c] - colour0[c]) * blend[c];
            }
            if (kind == "normals")
            {
                NoiseNormal(uint32_t(seed), cells, width, height, x, y, out);
            }
            if (kind == "colorbars")
            {
                const int32_t bar = int32_t(int64_t(x) * 8 / width);
                std::copy(kBars[bar], kBars[bar] + 3, out);
                out[3] = colour0[3];
            }
            if (vignette == 1)
            {
                out[3] *= 1.0 - RadialDistance(width, height, x, y);
            }
            else if (vignette == 2)
            {
                // A disc whose rim fades over its outer fifth.
                out[3] *= std::clamp((1.0 - RadialDistance(width, height, x, y)) / 0.2, 0.0, 1.0);
            }
            for (int32_t c = 0; c < 4; ++c)
            {
                row[4 * x + c] = uint8_t(std::lround(std::clamp(out[c], 0.0, 255.0)));
            }
        }
    }
    for (uint64_t i = 0; i < shapes.count; ++i)
    {
        std::string reason;
        if (!shapes[i].Paint(image, dataFolder, reason))
        {
            error = "shape " + std::to_string(i) + ": " + reason;
            return false;
        }
    }
    bool opaque = true;
    for (uint64_t i = 3; i < image.data.count && opaque; i += 4)
    {
        opaque = image.data[i] == 255;
    }
    if (opaque)
    {
        // Every alpha is 255: a 24-bit file says so, and the loader then looks for no companion of its own.
        for (uint64_t i = 0, texels = uint64_t(width) * uint64_t(height); i < texels; ++i)
        {
            std::copy(image.data.data + 4 * i, image.data.data + 4 * i + 3, image.data.data + 3 * i);
        }
        image.data.Resize(uint64_t(width) * uint64_t(height) * 3);
        image.components = 3;
    }
    return true;
}

void qztextool_recipeimage::DeclareMembers(qztype& descriptor)
{
    using C = qztextool_recipeimage;
    descriptor.AddMember(qzmember_Declare("name", &C::name));
    descriptor.AddMember(qzmember_Declare("pattern", &C::pattern));
    descriptor.AddMember(qzmember_Declare("width", &C::width));
    descriptor.AddMember(qzmember_Declare("height", &C::height));
    descriptor.AddMember(qzmember_Declare("colour0", &C::colour0));
    descriptor.AddMember(qzmember_Declare("colour1", &C::colour1));
    descriptor.AddMember(qzmember_Declare("cells", &C::cells));
    descriptor.AddMember(qzmember_Declare("direction", &C::direction));
    descriptor.AddMember(qzmember_Declare("seed", &C::seed));
    descriptor.AddMember(qzmember_Declare("vignette", &C::vignette));
    descriptor.AddMember(qzmember_Declare("type", &C::type));
    descriptor.AddMember(qzmember_Declare("fit", &C::fit));
    descriptor.AddMember(qzmember_Declare("mipmaps", &C::mipmaps));
    descriptor.AddMember(qzmember_Declare("shapes", &C::shapes));
}

QZ_REGISTER_TYPE(qztextool_recipeimage);
