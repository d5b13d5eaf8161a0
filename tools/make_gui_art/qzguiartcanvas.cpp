/*
 * Rasterises anti-aliased shapes into a buffer of floating-point RGBA pixels and converts the
 * result to bytes. Circles, rings, lines, polygons and cuts hand Paint a function that gives the
 * coverage at a pixel centre, while rectangles of every kind end in FillRoundRectGradient, which
 * has its own loop. Both routes stay inside the shared clip rectangle and mix colour through
 * Blend, so a later shape lies over the earlier ones. ToRgba8 reads the buffer without changing
 * it.
 */
#include "qzguiartcanvas.h"

#include <algorithm>
#include <cmath>

namespace
{
float EdgeCoverage(double distance)
{
    return float(std::clamp(0.5 - distance, 0.0, 1.0));
}

// Signed distance from (px, py) to the rounded rectangle; radii top-left, top-right, bottom-right, bottom-left.
double RoundRectDistance(double px, double py, double x0, double y0, double x1, double y1, const double (&radii)[4])
{
    const double cx = (x0 + x1) * 0.5;
    const double cy = (y0 + y1) * 0.5;
    const double dx = px - cx;
    const double dy = py - cy;
    // y grows downwards, so a negative dy means the top half. Only the radius of the point's own
    // quadrant counts.
    const double radius = dy < 0.0 ? (dx < 0.0 ? radii[0] : radii[1]) : (dx < 0.0 ? radii[3] : radii[2]);
    // qx and qy are measured from an inner box whose corner is the centre of the arc. For a width
    // of 20, a radius of 4 and dx = 9, qx is 9 - (10 - 4) = 3; with qy below zero the distance is
    // 3 - 4 = -1, one pixel inside the edge.
    const double qx = std::abs(dx) - ((x1 - x0) * 0.5 - radius);
    const double qy = std::abs(dy) - ((y1 - y0) * 0.5 - radius);
    const double ox = std::max(qx, 0.0);
    const double oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - radius;
}

double SegmentDistance(double px, double py, double x0, double y0, double x1, double y1)
{
    const double vx = x1 - x0;
    const double vy = y1 - y0;
    const double length2 = vx * vx + vy * vy;
    // Clamping t to the segment gives lines their round ends. A segment of no length takes t = 0
    // and is measured as a point, which avoids dividing by zero.
    const double t = length2 > 0.0 ? std::clamp(((px - x0) * vx + (py - y0) * vy) / length2, 0.0, 1.0) : 0.0;
    const double ex = px - (x0 + t * vx);
    const double ey = py - (y0 + t * vy);
    return std::sqrt(ex * ex + ey * ey);
}

// Even-odd test: each edge crossed to the right of the point flips the result. Comparing both ends
// with the same strict > counts a shared corner once and skips horizontal edges, so the division
// never meets a zero height.
bool InPolygon(const std::vector<qzguiartcanvas::Point>& polygon, double x, double y)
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
} // namespace

qzguiartcanvas::qzguiartcanvas(int32_t width, int32_t height)
    : m_Width(width)
    , m_Height(height)
    , m_Pixels(size_t(width) * size_t(height) * 4, 0.0f)
{
    SetClip(0, 0, width, height);
}

// The clip includes x0, y0 and excludes x1, y1. Clamping it to the canvas is what lets the drawing
// loops index m_Pixels without further checks; reversed corners leave an empty clip and nothing is
// drawn.
void qzguiartcanvas::SetClip(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    m_Clip[0] = std::clamp(x0, 0, m_Width);
    m_Clip[1] = std::clamp(y0, 0, m_Height);
    m_Clip[2] = std::clamp(x1, 0, m_Width);
    m_Clip[3] = std::clamp(y1, 0, m_Height);
}

void qzguiartcanvas::GetClip(int32_t (&clip)[4]) const
{
    for (int i = 0; i < 4; ++i)
    {
        clip[i] = m_Clip[i];
    }
}

// Overwrites all four channels without blending, so it can also make a pixel transparent again.
void qzguiartcanvas::SetPixel(int32_t x, int32_t y, Colour colour)
{
    if (x < m_Clip[0] || y < m_Clip[1] || x >= m_Clip[2] || y >= m_Clip[3])
    {
        return;
    }
    float* p = &m_Pixels[(size_t(y) * size_t(m_Width) + size_t(x)) * 4];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

template <typename Coverage>
void qzguiartcanvas::Paint(double x0, double y0, double x1, double y1, const Coverage& coverage, Colour colour)
{
    // The box grows by a pixel on each side because the soft edge reaches half a pixel beyond the
    // shape.
    const int32_t left = std::max(m_Clip[0], int32_t(std::floor(x0)) - 1);
    const int32_t top = std::max(m_Clip[1], int32_t(std::floor(y0)) - 1);
    const int32_t right = std::min(m_Clip[2], int32_t(std::ceil(x1)) + 1);
    const int32_t bottom = std::min(m_Clip[3], int32_t(std::ceil(y1)) + 1);
    for (int32_t y = top; y < bottom; ++y)
    {
        for (int32_t x = left; x < right; ++x)
        {
            const float c = coverage(x + 0.5, y + 0.5);
            if (c > 0.0f)
            {
                // A negative alpha is the signal to erase: coverage 0.25 takes an alpha of 0.8
                // down to 0.6 and leaves the colour channels alone.
                if (colour.a < 0.0f)
                {
                    m_Pixels[(size_t(y) * size_t(m_Width) + size_t(x)) * 4 + 3] *= 1.0f - c;
                }
                else
                {
                    Blend(x, y, c, colour);
                }
            }
        }
    }
}

// Source-over blending with colours not premultiplied by alpha. Dividing by the resulting alpha
// keeps soft edges from darkening: half coverage of an opaque colour over an empty pixel stores
// that colour unchanged with alpha 0.5. The caller must have clipped x and y.
void qzguiartcanvas::Blend(int32_t x, int32_t y, float coverage, Colour colour)
{
    float* p = &m_Pixels[(size_t(y) * size_t(m_Width) + size_t(x)) * 4];
    const float sa = colour.a * coverage;
    const float da = p[3] * (1.0f - sa);
    const float a = sa + da;
    if (a <= 0.0f)
    {
        return;
    }
    p[0] = (colour.r * sa + p[0] * da) / a;
    p[1] = (colour.g * sa + p[1] * da) / a;
    p[2] = (colour.b * sa + p[2] * da) / a;
    p[3] = a;
}

// With edges on whole pixels the neighbouring centres lie exactly half a pixel in or out, so the
// sides come out sharp; fractional edges are blended.
void qzguiartcanvas::FillRect(double x0, double y0, double x1, double y1, Colour colour)
{
    const double radii[4] = {0.0, 0.0, 0.0, 0.0};
    FillRoundRect(x0, y0, x1, y1, radii, colour);
}

void qzguiartcanvas::FillRoundRect(double x0, double y0, double x1, double y1, double radius, Colour colour)
{
    const double radii[4] = {radius, radius, radius, radius};
    FillRoundRect(x0, y0, x1, y1, radii, colour);
}

void qzguiartcanvas::FillRoundRect(double x0, double y0, double x1, double y1, const double (&radii)[4], Colour colour)
{
    FillRoundRectGradient(x0, y0, x1, y1, radii, colour, colour);
}

void qzguiartcanvas::FillRoundRectGradient(double x0, double y0, double x1, double y1, const double (&radii)[4],
                                           Colour top, Colour bottom)
{
    // Besides skipping empty or reversed rectangles, this keeps the height that divides the
    // gradient position above zero.
    if (x1 <= x0 || y1 <= y0)
    {
        return;
    }
    const int32_t left = std::max(m_Clip[0], int32_t(std::floor(x0)));
    const int32_t upper = std::max(m_Clip[1], int32_t(std::floor(y0)));
    const int32_t right = std::min(m_Clip[2], int32_t(std::ceil(x1)));
    const int32_t lower = std::min(m_Clip[3], int32_t(std::ceil(y1)));
    for (int32_t y = upper; y < lower; ++y)
    {
        // Taken at the row's centre, so a rectangle four pixels high starting on a whole row gets
        // 0.125, 0.375, 0.625 and 0.875.
        const float t = float(std::clamp((y + 0.5 - y0) / (y1 - y0), 0.0, 1.0));
        const Colour colour{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                            top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
        for (int32_t x = left; x < right; ++x)
        {
            const float c = EdgeCoverage(RoundRectDistance(x + 0.5, y + 0.5, x0, y0, x1, y1, radii));
            if (c > 0.0f)
            {
                Blend(x, y, c, colour);
            }
        }
    }
}

void qzguiartcanvas::FillCircle(double cx, double cy, double radius, Colour colour)
{
    Paint(
        cx - radius, cy - radius, cx + radius, cy + radius,
        [&](double x, double y) { return EdgeCoverage(std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - radius); },
        colour);
}

// The width straddles the radius: radius 10 and width 2 put the edges at 9 and 11.
void qzguiartcanvas::Ring(double cx, double cy, double radius, double width, Colour colour)
{
    Paint(
        cx - radius - width, cy - radius - width, cx + radius + width, cy + radius + width,
        [&](double x, double y)
        {
            const double r = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
            return EdgeCoverage(std::abs(r - radius) - width * 0.5);
        },
        colour);
}

void qzguiartcanvas::Line(double x0, double y0, double x1, double y1, double width, Colour colour)
{
    const double h = width * 0.5;
    Paint(
        std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h,
        [&](double x, double y) { return EdgeCoverage(SegmentDistance(x, y, x0, y0, x1, y1) - h); }, colour);
}

void qzguiartcanvas::FillPolygon(const std::vector<Point>& points, Colour colour)
{
    if (points.size() < 3)
    {
        return;
    }
    double x0 = points[0].x;
    double y0 = points[0].y;
    double x1 = x0;
    double y1 = y0;
    for (const Point& p : points)
    {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    Paint(
        x0, y0, x1, y1,
        [&](double x, double y)
        {
            // Coverage is the share of 16 sample points, spaced a quarter pixel apart around the
            // centre, that fall inside; 8 hits give 0.5.
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
            {
                for (int sx = 0; sx < 4; ++sx)
                {
                    inside += InPolygon(points, x - 0.375 + sx * 0.25, y - 0.375 + sy * 0.25) ? 1 : 0;
                }
            }
            return float(inside) / 16.0f;
        },
        colour);
}

void qzguiartcanvas::CutRoundRect(double x0, double y0, double x1, double y1, double radius)
{
    const double radii[4] = {radius, radius, radius, radius};
    Paint(
        x0, y0, x1, y1,
        [&](double x, double y) { return EdgeCoverage(RoundRectDistance(x, y, x0, y0, x1, y1, radii)); },
        Colour{0.0f, 0.0f, 0.0f, -1.0f}); // negative alpha: cut, do not paint
}

std::vector<uint8_t> qzguiartcanvas::ToRgba8() const
{
    std::vector<uint8_t> bytes(m_Pixels.size());
    for (size_t i = 0; i < m_Pixels.size(); i += 4)
    {
        const uint8_t alpha = uint8_t(std::lround(std::clamp(m_Pixels[i + 3], 0.0f, 1.0f) * 255.0f));
        for (size_t c = 0; c < 3; ++c)
        {
            // Pixels whose alpha rounds to 0 are written as all zeros, so colour left behind by a
            // cut does not reach the output.
            bytes[i + c] = alpha == 0 ? 0 : uint8_t(std::lround(std::clamp(m_Pixels[i + c], 0.0f, 1.0f) * 255.0f));
        }
        bytes[i + 3] = alpha;
    }
    return bytes;
}
