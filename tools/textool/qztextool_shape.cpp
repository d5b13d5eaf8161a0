#include "textool/qztextool_shape.h"

#include "core/strings/qzstring_path.h"
#include "core/types/qzmember_declare.h"
#include "file/qzimage.h"
#include "xgl/textures/qzrenderer_font.h"
#include "xgl/textures/qzxfont_glyph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kSamples = 4; // sample points along each side of a texel

std::string Text(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

// A path below the data folder: folders and a file of letters, digits, "_", "-" and ".", no "." or ".." step, no
// leading "/", ending in ".tff". Recipes come from outside; their fonts must not reach out of the data folder.
bool IsSafeFontPath(const std::string& path)
{
    if (path.size() < 5 || path.compare(path.size() - 4, 4, ".tff") != 0)
    {
        return false;
    }
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string step = path.substr(start, end - start);
        if (step.empty() || step == "." || step == "..")
        {
            return false;
        }
        for (const char c : step)
        {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!plain && c != '_' && c != '-' && c != '.')
            {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

std::string DescribeCharacter(uint8_t c)
{
    if (c > 32 && c < 127)
    {
        return std::string("'") + char(c) + "'";
    }
    char hex[8];
    std::snprintf(hex, sizeof(hex), "0x%02X", c);
    return hex;
}

// Even-odd rule: a point is inside when a ray from it crosses the outline an odd number of times.
bool InPolygon(const qzlist<double>& points, double x, double y)
{
    const uint64_t n = points.count / 2;
    bool inside = false;
    for (uint64_t i = 0, j = n - 1; i < n; j = i++)
    {
        const double xi = points[2 * i];
        const double yi = points[2 * i + 1];
        const double xj = points[2 * j];
        const double yj = points[2 * j + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
        {
            inside = !inside;
        }
    }
    return inside;
}

// A line of text laid out in the font's atlas pixels: pen positions of each character and its cell in the atlas.
struct text_layout
{
    std::vector<double> pens; // one more than the characters: the line's right end last
    std::vector<int32_t> cellX;
    std::vector<int32_t> cellY;
    std::vector<int32_t> advance;
    int32_t lineHeight = 0;
    uint32_t atlasWidth = 0;
    uint32_t atlasHeight = 0;
    qzlist<uint8_t> atlas; // one channel, rows top first

    // Coverage 0 to 1 at (x, y) atlas pixels from the line's top-left corner.
    double At(double x, double y) const
    {
        if (x < 0.0 || y < 0.0 || y >= lineHeight || x >= pens.back())
        {
            return 0.0;
        }
        const size_t i = size_t(std::upper_bound(pens.begin(), pens.end(), x) - pens.begin()) - 1;
        const int32_t ax = cellX[i] + std::min(int32_t(x - pens[i]), advance[i] - 1);
        const int32_t ay = cellY[i] + int32_t(y);
        if (ax < 0 || ay < 0 || uint32_t(ax) >= atlasWidth || uint32_t(ay) >= atlasHeight)
        {
            return 0.0;
        }
        return atlas[uint64_t(ay) * atlasWidth + uint64_t(ax)] / 255.0;
    }
};

// Offsets on the picture of a point of the line (x along it, y down from its top) turned by quarter turns
// counter-clockwise as the picture is seen; and back.
void TurnOut(int32_t turns, double x, double y, double& dx, double& dy)
{
    const double out[4][2] = {{x, y}, {y, -x}, {-x, -y}, {-y, x}};
    dx = out[turns][0];
    dy = out[turns][1];
}

void TurnBack(int32_t turns, double dx, double dy, double& x, double& y)
{
    const double back[4][2] = {{dx, dy}, {-dy, dx}, {-dx, -dy}, {dy, -dx}};
    x = back[turns][0];
    y = back[turns][1];
}

// Lays the colour over a texel (straight, not premultiplied, alpha) where it covers that share of it.
void Blend(uint8_t* texel, const int32_t (&colour)[4], double cover)
{
    const double a = cover * colour[3] / 255.0;
    const double below = texel[3] / 255.0;
    const double alpha = a + below * (1.0 - a);
    for (int32_t c = 0; c < 3; ++c)
    {
        const double mixed = alpha > 0.0 ? (colour[c] * a + texel[c] * below * (1.0 - a)) / alpha : 0.0;
        texel[c] = uint8_t(std::lround(std::clamp(mixed, 0.0, 255.0)));
    }
    texel[3] = uint8_t(std::lround(std::clamp(alpha * 255.0, 0.0, 255.0)));
}

// Visits each texel of the picture that the box touches with the mean of coverage over its sample points, and
// blends the colour by it; y counts from the top of the picture.
void Fill(qzimage& image, double left, double top, double right, double bottom, const int32_t (&colour)[4],
          const std::function<double(double, double)>& coverage)
{
    const int32_t x0 = std::clamp(int32_t(std::floor(left)), 0, image.width);
    const int32_t x1 = std::clamp(int32_t(std::ceil(right)), 0, image.width);
    const int32_t y0 = std::clamp(int32_t(std::floor(top)), 0, image.height);
    const int32_t y1 = std::clamp(int32_t(std::ceil(bottom)), 0, image.height);
    for (int32_t y = y0; y < y1; ++y)
    {
        uint8_t* row = image.data.data + uint64_t(image.height - 1 - y) * uint64_t(image.width) * 4;
        for (int32_t x = x0; x < x1; ++x)
        {
            double sum = 0.0;
            for (int32_t j = 0; j < kSamples; ++j)
            {
                for (int32_t i = 0; i < kSamples; ++i)
                {
                    sum += coverage(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples);
                }
            }
            if (sum > 0.0)
            {
                Blend(row + 4 * x, colour, sum / (kSamples * kSamples));
            }
        }
    }
}

// The text's line from its top-left corner (x0, y0), turned about it; each sample reads the atlas pixel under it.
void FillText(qzimage& image, const text_layout& layout, double x0, double y0, double scale, int32_t turns,
              const int32_t (&colour)[4])
{
    const double length = layout.pens.back() * scale;
    const double height = layout.lineHeight * scale;
    double left = x0;
    double top = y0;
    double right = x0;
    double bottom = y0;
    const double corners[4][2] = {{0.0, 0.0}, {length, 0.0}, {0.0, height}, {length, height}};
    for (const auto& corner : corners)
    {
        double dx = 0.0;
        double dy = 0.0;
        TurnOut(turns, corner[0], corner[1], dx, dy);
        left = std::min(left, x0 + dx);
        right = std::max(right, x0 + dx);
        top = std::min(top, y0 + dy);
        bottom = std::max(bottom, y0 + dy);
    }
    Fill(image, left, top, right, bottom, colour,
         [&](double x, double y)
         {
             double lx = 0.0;
             double ly = 0.0;
             TurnBack(turns, x - x0, y - y0, lx, ly);
             return layout.At(lx / scale, ly / scale);
         });
}
} // namespace

bool qztextool_shape::Paint(qzimage& image, const std::string& dataFolder, std::string& error) const
{
    const std::string shape = Text(kind);
    if (image.components != 4 || image.bits_per_component != 8 ||
        image.data.count < uint64_t(image.width) * uint64_t(image.height) * 4)
    {
        error = "shapes paint on 8-bit RGBA pictures only";
        return false;
    }
    if (!std::all_of(colour, colour + 4, [](int32_t c) { return c >= 0 && c <= 255; }))
    {
        error = shape + ": a colour component outside 0 to 255";
        return false;
    }
    for (const double p : points)
    {
        if (!std::isfinite(p) || std::fabs(p) > kMaxCoordinate)
        {
            error = shape + ": a point outside -65536 to 65536 texels";
            return false;
        }
    }
    if (shape == "rectangle")
    {
        if (points.count != 4)
        {
            error = "rectangle: points must be two corners, x0 y0 x1 y1";
            return false;
        }
        const double left = std::min(points[0], points[2]);
        const double right = std::max(points[0], points[2]);
        const double top = std::min(points[1], points[3]);
        const double bottom = std::max(points[1], points[3]);
        Fill(image, left, top, right, bottom, colour,
             [&](double x, double y) { return x > left && x < right && y > top && y < bottom ? 1.0 : 0.0; });
        return true;
    }
    if (shape == "polygon")
    {
        if (points.count < 6 || points.count % 2 != 0 || points.count > 2 * uint64_t(kMaxCorners))
        {
            error = "polygon: points must be 3 to " + std::to_string(kMaxCorners) + " corners, x y each";
            return false;
        }
        double left = points[0];
        double right = points[0];
        double top = points[1];
        double bottom = points[1];
        for (uint64_t i = 0; i < points.count; i += 2)
        {
            left = std::min(left, points[i]);
            right = std::max(right, points[i]);
            top = std::min(top, points[i + 1]);
            bottom = std::max(bottom, points[i + 1]);
        }
        Fill(image, left, top, right, bottom, colour,
             [&](double x, double y) { return InPolygon(points, x, y) ? 1.0 : 0.0; });
        return true;
    }
    if (shape != "text")
    {
        error = "unknown shape kind '" + shape + "'";
        return false;
    }

    const std::string line = Text(text);
    const std::string fontName = Text(font);
    if (points.count != 2)
    {
        error = "text: points must be the line's top-left corner, x y";
        return false;
    }
    if (line.empty() || line.size() > size_t(kMaxText))
    {
        error = "text: 1 to " + std::to_string(kMaxText) + " characters";
        return false;
    }
    if (!(size >= 0.0) || size > kMaxCoordinate)
    {
        error = "text: size must be 0 (the font's own) or a line height up to 65536 texels";
        return false;
    }
    if (turns < 0 || turns > 3)
    {
        error = "text: turns " + std::to_string(turns) + " outside 0 to 3";
        return false;
    }
    if (!IsSafeFontPath(fontName))
    {
        error = "text: font '" + fontName + "' is not a '.tff' file below the data folder";
        return false;
    }
    if (dataFolder.empty())
    {
        error = "text: no data folder to read font '" + fontName + "' from";
        return false;
    }
    const std::string fontPath = dataFolder + "/" + fontName;
    qzrenderer_font reader;
    text_layout layout;
    if (!reader.Load(qzstring_path::ConstructFromChars(fontPath.size(), fontPath.c_str()), 0, &layout.atlas,
                     &layout.atlasWidth, &layout.atlasHeight) ||
        reader.height < 1)
    {
        error = "text: font '" + fontPath + "' could not be read";
        return false;
    }
    const qzlist<qzxfont_glyph>& glyphs = reader.GetGlyphs();
    layout.lineHeight = reader.height;
    layout.pens.push_back(0.0);
    for (const char c : line)
    {
        const uint8_t code = uint8_t(c);
        // The loaded table fills the codes it lacks with its "?": only a glyph of the character's own code counts.
        if (code < 32 || code >= glyphs.count || glyphs[code].code != code || glyphs[code].width == 0)
        {
            error = "text '" + line + "': font '" + fontName + "' has no character " + DescribeCharacter(code);
            return false;
        }
        const qzxfont_glyph& glyph = glyphs[code];
        layout.cellX.push_back(int32_t(std::lround(glyph.tx1 * double(layout.atlasWidth))));
        layout.cellY.push_back(int32_t(std::lround(glyph.ty1 * double(layout.atlasHeight))));
        layout.advance.push_back(int32_t(glyph.width));
        layout.pens.push_back(layout.pens.back() + glyph.width);
    }
    const double scale = size > 0.0 ? size / reader.height : 1.0;
    FillText(image, layout, points[0], points[1], scale, turns, colour);
    return true;
}

void qztextool_shape::DeclareMembers(qztype& descriptor)
{
    using C = qztextool_shape;
    descriptor.AddMember(qzmember_Declare("kind", &C::kind));
    descriptor.AddMember(qzmember_Declare("colour", &C::colour));
    descriptor.AddMember(qzmember_Declare("points", &C::points));
    descriptor.AddMember(qzmember_Declare("text", &C::text));
    descriptor.AddMember(qzmember_Declare("font", &C::font));
    descriptor.AddMember(qzmember_Declare("size", &C::size));
    descriptor.AddMember(qzmember_Declare("turns", &C::turns));
}

QZ_REGISTER_TYPE(qztextool_shape);
