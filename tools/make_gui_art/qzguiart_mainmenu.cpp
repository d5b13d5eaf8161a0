#include "qzguiart.h"
#include "qzguiartcanvas.h"
#include "qzguiartpaint.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The menus' pictures: the program's logo, the maker's mark and the button icons, white on transparent
// so that they read on the menu's dark background. Letters are polygons, as the canvas has no font.
namespace
{
using Point = qzguiartcanvas::Point;
using qzguiartpaint::Colour;
using qzguiartpaint::Rgb;

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kIcon = 128;
constexpr double kMid = kIcon * 0.5;
// Forward lean of the lettering, as x per unit of height.
constexpr double kSlant = 0.22;

const Colour kWhite = Rgb(255, 255, 255);
const Colour kAccent = Rgb(255, 158, 36);

// Transparent white, so that filtering at the shapes' edges mixes no dark into them.
void Clear(qzguiartcanvas& canvas)
{
    for (int32_t y = 0; y < canvas.GetHeight(); ++y)
    {
        for (int32_t x = 0; x < canvas.GetWidth(); ++x)
        {
            canvas.SetPixel(x, y, Rgb(255, 255, 255, 0));
        }
    }
}

// A point at a clock angle (degrees clockwise from up) and radius from (cx, cy).
Point At(double cx, double cy, double degrees, double radius)
{
    const double a = degrees * kPi / 180.0;
    return {cx + std::sin(a) * radius, cy - std::cos(a) * radius};
}

// A band of the given width along a circle from one clock angle to a later one, with square ends. One polygon,
// not overlapping strokes, so that its edge is antialiased once.
void Arc(qzguiartcanvas& canvas, double cx, double cy, double radius, double width, double from, double to,
         Colour colour)
{
    constexpr int kSteps = 96;
    std::vector<Point> points;
    for (int i = 0; i <= kSteps; ++i)
    {
        points.push_back(At(cx, cy, from + (to - from) * i / kSteps, radius + width * 0.5));
    }
    for (int i = kSteps; i >= 0; --i)
    {
        points.push_back(At(cx, cy, from + (to - from) * i / kSteps, radius - width * 0.5));
    }
    canvas.FillPolygon(points, colour);
}

// Cuts a disc out of what is there.
void CutCircle(qzguiartcanvas& canvas, double cx, double cy, double radius)
{
    canvas.CutRoundRect(cx - radius, cy - radius, cx + radius, cy + radius, radius);
}

// An outline with holes as one even-odd polygon: each hole joins the outline at its first point and returns there,
// and the two passes along each join cancel.
std::vector<Point> WithHoles(std::vector<Point> outline, const std::vector<std::vector<Point>>& holes)
{
    const Point start = outline.front();
    for (const std::vector<Point>& hole : holes)
    {
        outline.push_back(start);
        outline.insert(outline.end(), hole.begin(), hole.end());
        outline.push_back(hole.front());
    }
    return outline;
}

// Block letters in letter units: x right from the letter's left, y up from the baseline; height the x-height (or
// cap height), stroke the bar thickness, with the outer corners cut at 45 degrees.
struct Glyph
{
    std::vector<Point> shape;
    double width = 0.0;
};

Glyph BlockLetter(char letter, double height, double stroke)
{
    const double h = height;
    const double t = stroke;
    const double c = stroke * 0.6;
    switch (letter)
    {
    case 'r':
    {
        const double w = h * 0.66;
        return {{{0, 0}, {t, 0}, {t, h - t}, {w, h - t}, {w, h - c}, {w - c, h}, {c, h}, {0, h - c}}, w};
    }
    case 'c':
    case 'C':
    {
        const double w = h * 0.8;
        return {{{c, 0}, {w, 0}, {w, t}, {t, t}, {t, h - t}, {w, h - t}, {w, h}, {c, h}, {0, h - c}, {0, c}}, w};
    }
    case 's':
    {
        const double w = h * 0.8;
        const double m1 = (h - t) * 0.5;
        const double m2 = (h + t) * 0.5;
        return {{{0, 0},
                 {w - c, 0},
                 {w, c},
                 {w, m2 - c},
                 {w - c, m2},
                 {t, m2},
                 {t, h - t},
                 {w, h - t},
                 {w, h},
                 {c, h},
                 {0, h - c},
                 {0, m1 + c},
                 {c, m1},
                 {w - t, m1},
                 {w - t, t},
                 {0, t}},
                w};
    }
    case 'i':
        // The dot is drawn apart, in the accent.
        return {{{0, 0}, {t, 0}, {t, h}, {c, h}, {0, h - c}}, t};
    case 'm':
    {
        const double w = h * 1.36;
        const double a = (w - t) * 0.5;
        return {{{0, 0},
                 {t, 0},
                 {t, h - t},
                 {a, h - t},
                 {a, 0},
                 {a + t, 0},
                 {a + t, h - t},
                 {w - t, h - t},
                 {w - t, 0},
                 {w, 0},
                 {w, h - c},
                 {w - c, h},
                 {c, h},
                 {0, h - c}},
                w};
    }
    default: // R
    {
        const double w = h * 0.78;
        const double m = h * 0.42; // bottom of the bowl
        const double leg = w * 0.36;
        return {WithHoles({{0, 0},
                           {t, 0},
                           {t, m},
                           {leg, m},
                           {w - t * 1.2, 0},
                           {w, 0},
                           {leg + t * 1.2, m},
                           {w - c, m},
                           {w, m + c},
                           {w, h - c},
                           {w - c, h},
                           {0, h}},
                          {{{t, m + t}, {w - t, m + t}, {w - t, h - t}, {t, h - t}}}),
                w};
    }
    }
}

// Letter units to canvas pixels, leaning forward about the baseline.
std::vector<Point> Place(const std::vector<Point>& shape, double left, double baseline)
{
    std::vector<Point> points;
    for (const Point& p : shape)
    {
        points.push_back({left + p.x + p.y * kSlant, baseline - p.y});
    }
    return points;
}

// Points of a shape drawn nose up around (0, 0), turned clockwise by degrees, scaled and moved to (cx, cy).
std::vector<Point> Turned(const std::vector<Point>& shape, double cx, double cy, double scale, double degrees)
{
    const double a = degrees * kPi / 180.0;
    std::vector<Point> points;
    for (const Point& p : shape)
    {
        points.push_back({cx + (p.x * std::cos(a) - p.y * std::sin(a)) * scale,
                          cy + (p.x * std::sin(a) + p.y * std::cos(a)) * scale});
    }
    return points;
}

// A high-wing trainer from above, climbing to the right, with an accent trail curving away behind it.
void DrawLogoAircraft(qzguiartcanvas& canvas, double cx, double cy, double size)
{
    constexpr double kHeading = 52.0;
    // The trail: a tapering band along a curve that leaves the tail and bends down-left.
    std::vector<Point> upper;
    std::vector<Point> lower;
    constexpr int kSteps = 40;
    for (int i = 0; i <= kSteps; ++i)
    {
        const double u = double(i) / kSteps;
        const double along = 0.72 + u * 0.9; // behind the centre, in sizes
        const double side = -u * u * 0.55;   // bending towards the lower side of the path
        const double half = 0.1 * (1.0 - u) + 0.012;
        upper.push_back({side - half, along});
        lower.push_back({side + half, along});
    }
    std::vector<Point> trail(upper.begin(), upper.end());
    trail.insert(trail.end(), lower.rbegin(), lower.rend());
    canvas.FillPolygon(Turned(trail, cx, cy, size, kHeading), kAccent);

    const std::vector<Point> fuselage = {{-0.06, -0.98}, {0.06, -0.98}, {0.12, -0.78}, {0.12, -0.2},
                                         {0.05, 0.78},   {-0.05, 0.78}, {-0.12, -0.2}, {-0.12, -0.78}};
    const std::vector<Point> wing = {{-1.0, -0.5}, {-0.96, -0.56}, {0.96, -0.56}, {1.0, -0.5},
                                     {1.0, -0.24}, {0.96, -0.2},   {-0.96, -0.2}, {-1.0, -0.24}};
    const std::vector<Point> tail = {{-0.4, 0.58}, {0.4, 0.58}, {0.38, 0.76}, {-0.38, 0.76}};
    const std::vector<Point> propeller = {{-0.3, -1.06}, {0.3, -1.06}, {0.3, -1.0}, {-0.3, -1.0}};
    for (const std::vector<Point>* part : {&fuselage, &wing, &tail, &propeller})
    {
        canvas.FillPolygon(Turned(*part, cx, cy, size, kHeading), kWhite);
    }
}

// 512 × 128, drawn at 4:1: the aircraft at the left, then "rcsim" leaning forward with the dot of the i in the
// accent.
qzguiart::Atlas DrawProgramLogo()
{
    qzguiartcanvas canvas(512, 128);
    Clear(canvas);
    DrawLogoAircraft(canvas, 80.0, 62.0, 44.0);

    const double height = 66.0;
    const double stroke = 17.0;
    const double gap = 9.0;
    const double baseline = 104.0;
    double left = 150.0;
    for (const char letter : std::string("rcsim"))
    {
        const Glyph glyph = BlockLetter(letter, height, stroke);
        canvas.FillPolygon(Place(glyph.shape, left, baseline), kWhite);
        if (letter == 'i')
        {
            const double y0 = height + 8.0;
            const double y1 = y0 + stroke;
            canvas.FillPolygon(Place({{0, y0}, {stroke, y0}, {stroke, y1}, {0, y1}}, left, baseline), kAccent);
        }
        left += glyph.width + gap;
    }
    return qzguiart::PictureOf("logo_program", canvas);
}

// 256 × 64, drawn small in a corner: a pill-shaped outline holding three rising, leaning bars and "RC".
qzguiart::Atlas DrawMakerLogo()
{
    qzguiartcanvas canvas(256, 64);
    Clear(canvas);
    qzguiartpaint::DrawOutline(canvas, {0, 0, 256, 64}, kWhite, 6.0, 28.0, 3);

    const double baseline = 50.0;
    const double height = 36.0;
    const double stroke = 9.0;
    const double bar = 12.0;
    const double barGap = 8.0;
    const double letterGap = 9.0;
    const double markGap = 24.0; // bars to letters
    const Glyph r = BlockLetter('R', height, stroke);
    const Glyph c = BlockLetter('C', height, stroke);
    // Centred in the pill, the lean included.
    const double width = 3.0 * bar + 2.0 * barGap + markGap + letterGap + r.width + c.width + height * kSlant;
    double left = (256.0 - width) * 0.5;
    // Rising like a signal's bars, so that they do not read as the letters I.
    for (int i = 0; i < 3; ++i)
    {
        const double top = height * (0.45 + 0.275 * i);
        canvas.FillPolygon(Place({{0, 0}, {bar, 0}, {bar, top}, {0, top}}, left, baseline), kWhite);
        left += bar + barGap;
    }
    left += markGap - barGap;
    canvas.FillPolygon(Place(r.shape, left, baseline), kWhite);
    canvas.FillPolygon(Place(c.shape, left + r.width + letterGap, baseline), kWhite);
    return qzguiart::PictureOf("logo_maker", canvas);
}

// The icons share a 128-pixel square, an outer radius near 52 and strokes near 12, so they read alike at 30 pixels.
void DrawGear(qzguiartcanvas& canvas)
{
    canvas.FillCircle(kMid, kMid, 38.0, kWhite);
    for (int i = 0; i < 8; ++i)
    {
        const double a = i * 45.0;
        canvas.FillPolygon({At(kMid, kMid, a - 13.0, 34.0), At(kMid, kMid, a - 8.5, 54.0),
                            At(kMid, kMid, a + 8.5, 54.0), At(kMid, kMid, a + 13.0, 34.0)},
                           kWhite);
    }
    CutCircle(canvas, kMid, kMid, 16.0);
}

void DrawInfo(qzguiartcanvas& canvas)
{
    canvas.Ring(kMid, kMid, 48.0, 11.0, kWhite);
    canvas.FillCircle(kMid, 38.0, 8.5, kWhite);
    canvas.FillRoundRect(kMid - 7.0, 54.0, kMid + 7.0, 92.0, 3.0, kWhite);
}

// A circle of arrow turning clockwise, open at the top right where its head points on.
void DrawUpdate(qzguiartcanvas& canvas)
{
    const double radius = 40.0;
    const double width = 13.0;
    Arc(canvas, kMid, kMid, radius, width, 60.0, 340.0, kWhite);
    // The head across the arc's end, its point 30 degrees on along the turn.
    const Point outer = At(kMid, kMid, 340.0, radius + 17.0);
    const Point inner = At(kMid, kMid, 340.0, radius - 17.0);
    const Point point = At(kMid, kMid, 370.0, radius);
    canvas.FillPolygon({outer, point, inner}, kWhite);
}

// The power symbol: a ring open at the top and a bar through the gap.
void DrawExit(qzguiartcanvas& canvas)
{
    const double radius = 40.0;
    const double width = 12.0;
    const double cy = kMid + 4.0;
    Arc(canvas, kMid, cy, radius, width, 38.0, 322.0, kWhite);
    for (const double end : {38.0, 322.0})
    {
        const Point p = At(kMid, cy, end, radius);
        canvas.FillCircle(p.x, p.y, width * 0.5, kWhite);
    }
    canvas.Line(kMid, 14.0, kMid, 62.0, width, kWhite);
}

// A triangle pointing right, its corners rounded by strokes along its edges. Its centroid sits right of the middle
// by a few pixels, so that it looks centred.
void DrawPlay(qzguiartcanvas& canvas)
{
    const double round = 6.0;
    const Point a{42.0, 26.0};
    const Point b{42.0, 102.0};
    const Point c{106.0, 64.0};
    canvas.FillPolygon({a, b, c}, kWhite);
    canvas.Line(a.x, a.y, b.x, b.y, round * 2.0, kWhite);
    canvas.Line(b.x, b.y, c.x, c.y, round * 2.0, kWhite);
    canvas.Line(c.x, c.y, a.x, a.y, round * 2.0, kWhite);
}

void DrawHelp(qzguiartcanvas& canvas)
{
    canvas.Ring(kMid, kMid, 48.0, 11.0, kWhite);
    qzguiartpaint::Question(canvas, kMid, kMid - 6.0, 40.0, 12.0, kWhite);
}

// Goggles from the front: a rounded body with two lenses and a nose cut out, and the strap's ends at the sides.
void DrawVr(qzguiartcanvas& canvas)
{
    canvas.FillRoundRect(4.0, 54.0, 22.0, 72.0, 4.0, kWhite);
    canvas.FillRoundRect(106.0, 54.0, 124.0, 72.0, 4.0, kWhite);
    canvas.FillRoundRect(14.0, 34.0, 114.0, 94.0, 20.0, kWhite);
    CutCircle(canvas, 42.0, 62.0, 14.0);
    CutCircle(canvas, 86.0, 62.0, 14.0);
    CutCircle(canvas, kMid, 100.0, 16.0);
}

// A lens between two arcs of the given radius whose centres lie offset above and below the middle; it spans the
// width where the arcs cross.
std::vector<Point> Lens(double radius, double offset)
{
    constexpr int kSteps = 64;
    const double half = std::sqrt(std::max(0.0, radius * radius - offset * offset));
    std::vector<Point> points;
    for (int i = 0; i <= kSteps; ++i)
    {
        const double t = -half + 2.0 * half * i / kSteps;
        points.push_back({kMid + t, kMid + offset - std::sqrt(std::max(0.0, radius * radius - t * t))});
    }
    for (int i = 0; i <= kSteps; ++i)
    {
        const double t = half - 2.0 * half * i / kSteps;
        points.push_back({kMid + t, kMid - offset + std::sqrt(std::max(0.0, radius * radius - t * t))});
    }
    return points;
}

// An eye: an almond outline, the iris and its pupil inside.
void DrawEye(qzguiartcanvas& canvas)
{
    // Lids 54 pixels either side of the middle, 30 above and below it.
    const double halfWidth = 54.0;
    const double bulge = 30.0;
    const double radius = (halfWidth * halfWidth + bulge * bulge) / (2.0 * bulge);
    const double offset = radius - bulge;
    canvas.FillPolygon(WithHoles(Lens(radius, offset), {Lens(radius - 11.0, offset)}), kWhite);
    canvas.FillCircle(kMid, kMid, 19.0, kWhite);
    CutCircle(canvas, kMid, kMid, 7.0);
}

// A monitor: a framed screen on a short neck and a foot.
void DrawScreen(qzguiartcanvas& canvas)
{
    canvas.FillRoundRect(10.0, 18.0, 118.0, 94.0, 8.0, kWhite);
    canvas.CutRoundRect(22.0, 30.0, 106.0, 82.0, 2.0);
    canvas.FillRect(56.0, 94.0, 72.0, 108.0, kWhite);
    canvas.FillRoundRect(34.0, 106.0, 94.0, 116.0, 4.0, kWhite);
}

// An ellipse around the middle as a closed outline, clockwise from the top.
std::vector<Point> Ellipse(double halfWidth, double halfHeight)
{
    constexpr int kSteps = 96;
    std::vector<Point> points;
    for (int i = 0; i < kSteps; ++i)
    {
        const double a = 2.0 * kPi * i / kSteps;
        points.push_back({kMid + std::sin(a) * halfWidth, kMid - std::cos(a) * halfHeight});
    }
    return points;
}

// A globe: the outline, one meridian seen from the side, the axis, the equator and two parallels.
void DrawWeb(qzguiartcanvas& canvas)
{
    const double radius = 48.0;
    canvas.Ring(kMid, kMid, radius, 10.0, kWhite);
    canvas.FillPolygon(WithHoles(Ellipse(25.0, radius), {Ellipse(16.0, radius - 6.0)}), kWhite);
    canvas.Line(kMid, kMid - radius, kMid, kMid + radius, 8.0, kWhite);
    canvas.Line(kMid - radius, kMid, kMid + radius, kMid, 8.0, kWhite);
    // The parallels end inside the outline: half their chord at a height of half the radius.
    const double chord = std::sqrt(radius * radius * 0.75) - 2.0;
    for (const double dy : {-radius * 0.5, radius * 0.5})
    {
        canvas.Line(kMid - chord, kMid + dy, kMid + chord, kMid + dy, 7.0, kWhite);
    }
}

qzguiart::Atlas Icon(const std::string& name, void (*paint)(qzguiartcanvas&))
{
    qzguiartcanvas canvas(kIcon, kIcon);
    Clear(canvas);
    paint(canvas);
    return qzguiart::PictureOf(name, canvas);
}
} // namespace

std::vector<qzguiart::Atlas> qzguiart::DrawMainMenuPictures()
{
    return {DrawProgramLogo(),
            DrawMakerLogo(),
            Icon("menu_icon_settings", &DrawGear),
            Icon("menu_icon_info", &DrawInfo),
            Icon("menu_icon_update", &DrawUpdate),
            Icon("menu_icon_exit", &DrawExit),
            Icon("menu_icon_play", &DrawPlay),
            Icon("menu_icon_help", &DrawHelp),
            Icon("menu_icon_vr", &DrawVr),
            Icon("menu_icon_eye", &DrawEye),
            Icon("menu_icon_screen", &DrawScreen),
            Icon("menu_icon_web", &DrawWeb)};
}
