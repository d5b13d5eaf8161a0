#include "qzguiart.h"
#include "qzguiartcanvas.h"
#include "qzguiartpaint.h"

#include <cmath>
#include <string>
#include <vector>

// The settings window's compass rose and its wind arrow, 256 pixels square. The rose holds no blue, so that the
// blue arrow over it can be told apart in a capture; the arrow points up at rotation 0 and is blue, which the
// window tints green for the preview.
namespace
{
using qzguiartpaint::Colour;
using qzguiartpaint::Rgb;

constexpr int32_t kSize = 256;
constexpr double kCentre = kSize * 0.5;
constexpr double kPi = 3.14159265358979323846;

const Colour kFace = Rgb(236, 232, 220);
const Colour kRim = Rgb(92, 84, 70);
const Colour kTick = Rgb(70, 64, 52);
const Colour kLetter = Rgb(150, 40, 30);
const Colour kArrow = Rgb(30, 70, 230);
const Colour kArrowEdge = Rgb(10, 30, 150);

// A point at a compass angle (degrees clockwise from up) and radius from the centre.
qzguiartcanvas::Point At(double degrees, double radius)
{
    const double a = degrees * kPi / 180.0;
    return {kCentre + std::sin(a) * radius, kCentre - std::cos(a) * radius};
}

// Letters as strokes in a box of half width w and half height h around (cx, cy).
void Letter(qzguiartcanvas& canvas, char letter, double cx, double cy, double w, double h)
{
    const double s = 3.0;
    const double l = cx - w;
    const double r = cx + w;
    const double t = cy - h;
    const double b = cy + h;
    switch (letter)
    {
    case 'N':
        canvas.Line(l, b, l, t, s, kLetter);
        canvas.Line(l, t, r, b, s, kLetter);
        canvas.Line(r, b, r, t, s, kLetter);
        break;
    case 'E':
        canvas.Line(l, t, l, b, s, kLetter);
        canvas.Line(l, t, r, t, s, kLetter);
        canvas.Line(l, cy, r - w * 0.3, cy, s, kLetter);
        canvas.Line(l, b, r, b, s, kLetter);
        break;
    case 'S':
    {
        // Two half-ellipses meeting at the centre; straight strokes alone read as a 5.
        const auto arc = [&](double ey, double from, double to)
        {
            constexpr int kSteps = 24;
            double x0 = cx + w * std::cos(from * kPi / 180.0);
            double y0 = ey - h * 0.5 * std::sin(from * kPi / 180.0);
            for (int i = 1; i <= kSteps; ++i)
            {
                const double a = (from + (to - from) * i / kSteps) * kPi / 180.0;
                const double x1 = cx + w * std::cos(a);
                const double y1 = ey - h * 0.5 * std::sin(a);
                canvas.Line(x0, y0, x1, y1, s, kLetter);
                x0 = x1;
                y0 = y1;
            }
        };
        arc(cy - h * 0.5, 35.0, 270.0);
        arc(cy + h * 0.5, 90.0, -145.0);
        break;
    }
    default: // W
        canvas.Line(l, t, l + w * 0.5, b, s, kLetter);
        canvas.Line(l + w * 0.5, b, cx, cy, s, kLetter);
        canvas.Line(cx, cy, r - w * 0.5, b, s, kLetter);
        canvas.Line(r - w * 0.5, b, r, t, s, kLetter);
        break;
    }
}

void DrawRose(qzguiartcanvas& canvas)
{
    canvas.FillCircle(kCentre, kCentre, kCentre - 1.0, kRim);
    canvas.FillCircle(kCentre, kCentre, kCentre - 5.0, kFace);
    canvas.Ring(kCentre, kCentre, kCentre * 0.5, 1.5, Rgb(190, 182, 164));
    for (int degrees = 0; degrees < 360; degrees += 10)
    {
        const bool major = degrees % 90 == 0;
        const bool half = degrees % 30 == 0;
        const double inner = kCentre - (major ? 26.0 : (half ? 18.0 : 12.0));
        const qzguiartcanvas::Point a = At(degrees, inner);
        const qzguiartcanvas::Point b = At(degrees, kCentre - 6.0);
        canvas.Line(a.x, a.y, b.x, b.y, major ? 3.0 : 1.5, kTick);
    }
    const char letters[4] = {'N', 'E', 'S', 'W'};
    for (int i = 0; i < 4; ++i)
    {
        const qzguiartcanvas::Point p = At(i * 90.0, kCentre - 42.0);
        Letter(canvas, letters[i], p.x, p.y, letters[i] == 'W' ? 8.0 : 6.0, 8.0);
    }
    canvas.FillCircle(kCentre, kCentre, 4.0, kTick);
}

// Pointing up along the whole height, so that its length follows the picture's size.
void DrawArrow(qzguiartcanvas& canvas)
{
    const double shaft = 9.0;
    const double head = 34.0;
    canvas.FillPolygon({{kCentre, 2.0}, {kCentre + head, 2.0 + head * 1.6}, {kCentre - head, 2.0 + head * 1.6}},
                       kArrowEdge);
    canvas.FillPolygon(
        {{kCentre, 7.0}, {kCentre + head - 6.0, 1.0 + head * 1.6}, {kCentre - head + 6.0, 1.0 + head * 1.6}}, kArrow);
    canvas.FillRect(kCentre - shaft, 2.0 + head * 1.5, kCentre + shaft, kSize - 4.0, kArrowEdge);
    canvas.FillRect(kCentre - shaft + 2.5, 2.0 + head * 1.5, kCentre + shaft - 2.5, kSize - 6.5, kArrow);
}

qzguiart::Atlas Picture(const std::string& name, void (*paint)(qzguiartcanvas&))
{
    qzguiartcanvas canvas(kSize, kSize);
    paint(canvas);
    return qzguiart::PictureOf(name, canvas);
}
} // namespace

namespace qzguiart
{
std::vector<Atlas> DrawWindRosePictures()
{
    return {Picture("windrose", &DrawRose), Picture("windrose_arrow", &DrawArrow)};
}
} // namespace qzguiart
