#include "qzfontbake_segment.h"

#include "qzfontbake.h"
#include "qzfontbake_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr int32_t kSamples = 8; // per pixel along each axis

// Segments a to g as bits 0 to 6: a top, b upper right, c lower right, d bottom, e lower left, f upper left,
// g middle.
constexpr uint8_t kA = 1, kB = 2, kC = 4, kD = 8, kE = 16, kF = 32, kG = 64;

// clang-format off
constexpr uint8_t kDigits[10] = {
    kA | kB | kC | kD | kE | kF,      // 0
    kB | kC,                          // 1
    kA | kB | kD | kE | kG,           // 2
    kA | kB | kC | kD | kG,           // 3
    kB | kC | kF | kG,                // 4
    kA | kC | kD | kF | kG,           // 5
    kA | kC | kD | kE | kF | kG,      // 6
    kA | kB | kC,                     // 7
    kA | kB | kC | kD | kE | kF | kG, // 8
    kA | kB | kC | kD | kF | kG,      // 9
};
// clang-format on
constexpr uint8_t kMinus = kG;
constexpr uint8_t kQuestion = kA | kB | kE | kG; // the usual readout "?"

// The figure's frame in cell pixels, y down from the cell's top.
struct frame
{
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
    double thickness = 0.0; // of a segment
    double gap = 0.0;       // between the pointed ends of neighbouring segments
};

// A segment is a bar with 45-degree points from (x0, y0) to (x1, y1), horizontal or vertical, thickness across.
bool InsideBar(double x, double y, double x0, double y0, double x1, double y1, double thickness, double gap)
{
    const bool horizontal = y0 == y1;
    const double across = std::abs(horizontal ? y - y0 : x - x0);
    const double along = horizontal ? x : y;
    const double from = (horizontal ? x0 : y0) + gap + across;
    const double to = (horizontal ? x1 : y1) - gap - across;
    return across <= 0.5 * thickness && along >= from && along <= to;
}

bool InsideSegments(double x, double y, uint8_t segments, const frame& f)
{
    const double half = 0.5 * f.thickness;
    const double xl = f.left + half;
    const double xr = f.left + f.width - half;
    const double yt = f.top + half;
    const double ym = f.top + 0.5 * f.height;
    const double yb = f.top + f.height - half;

    const struct
    {
        uint8_t bit;
        double x0, y0, x1, y1;
    } bars[7] = {{kA, xl, yt, xr, yt}, {kB, xr, yt, xr, ym}, {kC, xr, ym, xr, yb}, {kD, xl, yb, xr, yb},
                 {kE, xl, ym, xl, yb}, {kF, xl, yt, xl, ym}, {kG, xl, ym, xr, ym}};

    for (const auto& bar : bars)
    {
        if ((segments & bar.bit) != 0 && InsideBar(x, y, bar.x0, bar.y0, bar.x1, bar.y1, f.thickness, f.gap))
        {
            return true;
        }
    }
    return false;
}

// Square dots of the segments' thickness, centred across the cell, at the given heights of their centres.
bool InsideDots(double x, double y, double cellWidth, const double* centres, int32_t count, const frame& f)
{
    const double half = 0.5 * f.thickness;
    for (int32_t i = 0; i < count; ++i)
    {
        if (std::abs(x - 0.5 * cellWidth) <= half && std::abs(y - centres[i]) <= half)
        {
            return true;
        }
    }
    return false;
}

template <typename Inside> void DrawCell(qzfontbake_sheet& sheet, uint32_t advance, int32_t lineHeight, Inside inside)
{
    for (int32_t y = 0; y < lineHeight; ++y)
    {
        for (int32_t x = 0; x < int32_t(advance); ++x)
        {
            int32_t hits = 0;
            for (int32_t sy = 0; sy < kSamples; ++sy)
            {
                for (int32_t sx = 0; sx < kSamples; ++sx)
                {
                    const double px = x + (sx + 0.5) / kSamples;
                    const double py = y + (sy + 0.5) / kSamples;
                    hits += inside(px, py) ? 1 : 0;
                }
            }
            constexpr int32_t kAll = kSamples * kSamples;
            sheet.SetCoverage(x, y, uint8_t((hits * 255 + kAll / 2) / kAll));
        }
    }
}
} // namespace

bool qzfontbake_segment::Bake(uint32_t lineHeight, qzrenderer_font& font)
{
    if (lineHeight < kMinHeight || lineHeight > uint32_t(qzfontbake_sheet::kMaxHeight))
    {
        std::fprintf(stderr, "fontbake: segment line height %u is outside %u..%d\n", lineHeight, kMinHeight,
                     qzfontbake_sheet::kMaxHeight);
        return false;
    }
    const int32_t height = int32_t(lineHeight);
    // A tenth of the line stays free above and below the figures, which stand on the base line.
    const int32_t margin = std::max(1, int32_t(std::lround(0.1 * height)));
    frame f;
    f.top = margin;
    f.height = height - 2 * margin;
    f.width = 0.5 * f.height;
    f.thickness = 0.13 * f.height;
    f.gap = 0.15 * f.thickness;
    // An eighth of the figure's height on either side keeps neighbouring figures as far apart as a display's.
    const uint32_t digitAdvance = uint32_t(std::lround(f.width + 0.25 * f.height));
    const uint32_t dotAdvance = uint32_t(std::lround(3.0 * f.thickness));
    f.left = 0.5 * (digitAdvance - f.width);

    qzfontbake_sheet sheet(height);
    bool fits = true;
    const auto figure = [&](uint32_t code, uint8_t segments)
    {
        fits = fits && sheet.AddCell(code, digitAdvance);
        if (fits)
        {
            DrawCell(sheet, digitAdvance, height,
                     [&](double x, double y) { return InsideSegments(x, y, segments, f); });
        }
    };
    const double bottomDot = f.top + f.height - 0.5 * f.thickness;
    const double colonDots[2] = {f.top + 0.3 * f.height, f.top + 0.7 * f.height};
    const auto dots = [&](uint32_t code, const double* centres, int32_t count)
    {
        fits = fits && sheet.AddCell(code, dotAdvance);
        if (fits)
        {
            DrawCell(sheet, dotAdvance, height,
                     [&](double x, double y) { return InsideDots(x, y, dotAdvance, centres, count, f); });
        }
    };
    figure(' ', 0);
    figure('-', kMinus);
    dots('.', &bottomDot, 1);
    for (uint32_t digit = 0; digit < 10; ++digit)
    {
        figure('0' + digit, kDigits[digit]);
    }
    dots(':', colonDots, 2);
    figure('?', kQuestion);
    if (!fits)
    {
        std::fprintf(stderr, "fontbake: segment font of %u pixels does not fit %dx%d pixels\n", lineHeight,
                     qzfontbake_sheet::kMaxWidth, qzfontbake_sheet::kMaxHeight);
        return false;
    }
    const auto drawn = [](uint32_t code)
    { return code == ' ' || code == '-' || code == '.' || code == ':' || code == '?' || (code >= '0' && code <= '9'); };
    for (uint32_t code = qzfontbake::kFirstCode; code <= qzfontbake::kLastLatin1; ++code)
    {
        const bool printable = code <= qzfontbake::kLastCode || code >= qzfontbake::kFirstLatin1;
        if (printable && !drawn(code) && !sheet.AddCopy(code, '?'))
        {
            return false;
        }
    }
    sheet.Finish(margin, int32_t(std::lround(f.height)), font);
    return true;
}
