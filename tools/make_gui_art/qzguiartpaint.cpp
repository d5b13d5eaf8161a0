/*
 * Builds GUI panels, outlines and symbols from the canvas's filled shapes and strokes. Flat,
 * Raised and Sunken just fill in a Panel description, which DrawPanel turns into nested rounded
 * rectangles painted from the outside in. Nothing is kept here between calls: results depend on
 * the canvas's clip and pixels, and later shapes blend over earlier ones, so the paint order
 * matters.
 */
#include "qzguiartpaint.h"

#include <algorithm>
#include <vector>

namespace qzguiartpaint
{
Colour Rgb(int r, int g, int b, int a)
{
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f};
}

// Each channel covers the fraction t of its distance to the target: 0.5 with amount 0.6 gives 0.8,
// with -0.2 it gives 0.4. Alpha is kept, and a magnitude above 1 would overshoot.
Colour Shade(Colour colour, float amount)
{
    const float target = amount > 0.0f ? 1.0f : 0.0f;
    const float t = amount > 0.0f ? amount : -amount;
    return {colour.r + (target - colour.r) * t, colour.g + (target - colour.g) * t, colour.b + (target - colour.b) * t,
            colour.a};
}

// Leaves light and dark at their clear defaults, which is what makes DrawPanel skip the bevel.
Panel Flat(Colour border, Colour body, double radius)
{
    Panel panel;
    panel.border = border;
    panel.top = body;
    panel.bottom = body;
    std::fill(std::begin(panel.radii), std::end(panel.radii), radius);
    return panel;
}

Panel Raised(Colour border, Colour top, Colour bottom, double radius)
{
    Panel panel = Flat(border, top, radius);
    panel.bottom = bottom;
    panel.light = Shade(top, 0.6f);
    panel.dark = Shade(bottom, -0.12f);
    return panel;
}

// Swaps the bevel's roles: light holds a darker shade and dark a lighter one, so the top and left
// edges look shadowed.
Panel Sunken(Colour border, Colour body, double radius)
{
    Panel panel = Flat(border, body, radius);
    panel.light = Shade(body, -0.18f);
    panel.dark = Shade(body, 0.5f);
    return panel;
}

// Paints whole shapes over each other, so a translucent body lets the border colour show through.
// A 20 by 20 box at the origin with radius 4, border 1 and a bevel gets its border over 0-20, the
// bevel over 1-19 with radius 3 and the body over 2-18 with radius 2.
void DrawPanel(qzguiartcanvas& canvas, const Box& box, const Panel& panel)
{
    double x0 = box.x + panel.inset[0];
    double y0 = box.y + panel.inset[1];
    double x1 = box.x + box.width - panel.inset[2];
    double y1 = box.y + box.height - panel.inset[3];
    double radii[4];
    std::copy(std::begin(panel.radii), std::end(panel.radii), radii);
    const auto shrink = [&](double by)
    {
        x0 += by;
        y0 += by;
        x1 -= by;
        y1 -= by;
        for (double& r : radii)
        {
            r = std::max(0.0, r - by);
        }
    };
    canvas.FillRoundRect(x0, y0, x1, y1, radii, panel.border);
    shrink(panel.border_width);
    // One visible bevel colour is enough to draw both layers and to cost the body a pixel on each
    // side.
    if (panel.light.a > 0.0f || panel.dark.a > 0.0f)
    {
        canvas.FillRoundRect(x0, y0, x1, y1, radii, panel.light);
        // Starting one pixel further right and down leaves the light layer bare along the left and
        // top; the body then covers the middle, so dark remains along the right and bottom.
        canvas.FillRoundRect(x0 + 1.0, y0 + 1.0, x1, y1, radii, panel.dark);
        shrink(1.0);
    }
    canvas.FillRoundRectGradient(x0, y0, x1, y1, radii, panel.top, panel.bottom);
}

// The hole is cut from the canvas itself, so anything painted there earlier goes too: draw the
// outline before its contents. Radius 4 with width 1 gets a hole of radius 3, which keeps the band
// even round the corners.
void DrawOutline(qzguiartcanvas& canvas, const Box& box, Colour colour, double width, double radius, int32_t inset)
{
    const double x0 = box.x + inset;
    const double y0 = box.y + inset;
    const double x1 = box.x + box.width - inset;
    const double y1 = box.y + box.height - inset;
    canvas.FillRoundRect(x0, y0, x1, y1, radius, colour);
    canvas.CutRoundRect(x0 + width, y0 + width, x1 - width, y1 - width, std::max(0.0, radius - width));
}

void Tick(qzguiartcanvas& canvas, double cx, double cy, double size, double width, Colour colour)
{
    canvas.Line(cx - size, cy, cx - size * 0.35, cy + size * 0.65, width, colour);
    canvas.Line(cx - size * 0.35, cy + size * 0.65, cx + size, cy - size * 0.7, width, colour);
}

void Cross(qzguiartcanvas& canvas, double cx, double cy, double size, double width, Colour colour)
{
    canvas.Line(cx - size, cy - size, cx + size, cy + size, width, colour);
    canvas.Line(cx - size, cy + size, cx + size, cy - size, width, colour);
}

void Plus(qzguiartcanvas& canvas, double cx, double cy, double size, double width, Colour colour)
{
    canvas.FillRect(cx - size, cy - width * 0.5, cx + size, cy + width * 0.5, colour);
    // The upright is two pieces, above and below the bar, so that a translucent colour is not
    // blended twice at the crossing.
    canvas.FillRect(cx - width * 0.5, cy - size, cx + width * 0.5, cy - width * 0.5, colour);
    canvas.FillRect(cx - width * 0.5, cy + width * 0.5, cx + width * 0.5, cy + size, colour);
}

void Minus(qzguiartcanvas& canvas, double cx, double cy, double size, double width, Colour colour)
{
    canvas.FillRect(cx - size, cy - width * 0.5, cx + size, cy + width * 0.5, colour);
}

// With size 10 and direction 0 the tip is at cx + 6 and the base at cx - 6, from cy - 10 to cy +
// 10. Values other than 0, 1 and 2 point down.
void Arrow(qzguiartcanvas& canvas, double cx, double cy, double size, int direction, Colour colour)
{
    const double s = size;
    const double h = size * 0.6;
    std::vector<qzguiartcanvas::Point> points;
    switch (direction)
    {
    case 0:
        points = {{cx + h, cy}, {cx - h, cy - s}, {cx - h, cy + s}};
        break;
    case 1:
        points = {{cx - h, cy}, {cx + h, cy - s}, {cx + h, cy + s}};
        break;
    case 2:
        points = {{cx, cy - h}, {cx + s, cy + h}, {cx - s, cy + h}};
        break;
    default:
        points = {{cx, cy + h}, {cx + s, cy - h}, {cx - s, cy - h}};
        break;
    }
    canvas.FillPolygon(points, colour);
}

// The centre is that of the circle through the tips, so size 10 reaches 10 pixels up but only
// about 8 down.
void Star(qzguiartcanvas& canvas, double cx, double cy, double size, Colour colour)
{
    // Unit points of a star, outer radius 1, inner 0.4, first point up.
    static const double kPoints[10][2] = {{0.0, -1.0},        {0.2351, -0.3236}, {0.9511, -0.3090}, {0.3804, 0.1236},
                                          {0.5878, 0.8090},   {0.0, 0.4},        {-0.5878, 0.8090}, {-0.3804, 0.1236},
                                          {-0.9511, -0.3090}, {-0.2351, -0.3236}};
    std::vector<qzguiartcanvas::Point> points;
    for (const auto& p : kPoints)
    {
        points.push_back({cx + p[0] * size, cy + p[1] * size});
    }
    canvas.FillPolygon(points, colour);
}

// The rim is what the smaller face disc leaves of the larger one. Size 20 gives a rim and hands 3
// wide; below size 10 the width stays at 1.5.
void Clock(qzguiartcanvas& canvas, double cx, double cy, double size, Colour face, Colour hands)
{
    canvas.FillCircle(cx, cy, size, hands);
    canvas.FillCircle(cx, cy, size - std::max(1.5, size * 0.15), face);
    const double w = std::max(1.5, size * 0.15);
    canvas.Line(cx, cy, cx, cy - size * 0.65, w, hands);
    canvas.Line(cx, cy, cx + size * 0.5, cy, w, hands);
}

void Aeroplane(qzguiartcanvas& canvas, double cx, double cy, double size, Colour colour)
{
    const double s = size;
    canvas.Line(cx, cy - s, cx, cy + s * 0.85, s * 0.22, colour); // fuselage
    canvas.FillPolygon(
        {{cx - s, cy - s * 0.05}, {cx + s, cy - s * 0.05}, {cx + s, cy + s * 0.2}, {cx - s, cy + s * 0.2}},
        colour); // wing
    canvas.FillPolygon({{cx - s * 0.42, cy + s * 0.7},
                        {cx + s * 0.42, cy + s * 0.7},
                        {cx + s * 0.42, cy + s * 0.88},
                        {cx - s * 0.42, cy + s * 0.88}},
                       colour); // tail plane
}

void Helicopter(qzguiartcanvas& canvas, double cx, double cy, double size, Colour colour)
{
    const double s = size;
    canvas.FillCircle(cx + s * 0.2, cy + s * 0.1, s * 0.42, colour);                        // cabin
    canvas.Line(cx - s * 0.9, cy, cx + s * 0.1, cy + s * 0.05, s * 0.16, colour);           // tail boom
    canvas.Line(cx - s * 0.9, cy - s * 0.2, cx - s * 0.9, cy + s * 0.15, s * 0.14, colour); // tail rotor
    canvas.Line(cx - s, cy - s * 0.5, cx + s, cy - s * 0.5, s * 0.1, colour);               // rotor
    canvas.Line(cx + s * 0.2, cy - s * 0.5, cx + s * 0.2, cy - s * 0.3, s * 0.12, colour);  // mast
    canvas.Line(cx - s * 0.3, cy + s * 0.7, cx + s * 0.7, cy + s * 0.7, s * 0.1, colour);   // skid
}

void Person(qzguiartcanvas& canvas, double cx, double cy, double size, Colour colour)
{
    canvas.FillCircle(cx, cy - size * 0.4, size * 0.38, colour);
    const double radii[4] = {size * 0.6, size * 0.6, 0.0, 0.0};
    canvas.FillRoundRect(cx - size * 0.8, cy + size * 0.1, cx + size * 0.8, cy + size, radii, colour);
}

// In a folder 100 wide and 50 high the tab is 42 by 15, the back starts at 7.5 and a closed front
// at 15, so a darker strip stays visible above the front.
void Folder(qzguiartcanvas& canvas, double x0, double y0, double x1, double y1, bool open, Colour colour)
{
    const double w = x1 - x0;
    const double h = y1 - y0;
    const Colour back = Shade(colour, -0.2f);
    const double tab[4] = {w * 0.08, w * 0.08, 0.0, 0.0};
    canvas.FillRoundRect(x0, y0, x0 + w * 0.42, y0 + h * 0.3, tab, back);
    canvas.FillRoundRect(x0, y0 + h * 0.15, x1, y1, w * 0.06, back);
    if (open)
    {
        canvas.FillPolygon({{x0 + w * 0.18, y0 + h * 0.38}, {x1, y0 + h * 0.38}, {x1 - w * 0.18, y1}, {x0, y1}},
                           colour);
    }
    else
    {
        canvas.FillRoundRect(x0, y0 + h * 0.3, x1, y1, w * 0.06, colour);
    }
}

void Question(qzguiartcanvas& canvas, double cx, double cy, double size, double width, Colour colour)
{
    const double r = size * 0.45;
    const double ry = cy - size * 0.45;
    int32_t clip[4];
    // Both narrowed clips below are intersected with this one, which stops the hook spilling out
    // of the caller's area.
    canvas.GetClip(clip);
    // The upper half of the hook, then its right quarter below the middle.
    canvas.SetClip(clip[0], clip[1], clip[2], std::min(clip[3], int32_t(ry + 0.5)));
    canvas.Ring(cx, ry, r, width, colour);
    canvas.SetClip(std::max(clip[0], int32_t(cx)), std::max(clip[1], int32_t(ry)), clip[2],
                   std::min(clip[3], int32_t(ry + r + width)));
    canvas.Ring(cx, ry, r, width, colour);
    // The tail and dot reach left of cx and below the hook, so the caller's clip must be back
    // before they are painted.
    canvas.SetClip(clip[0], clip[1], clip[2], clip[3]);
    canvas.Line(cx + r * 0.3, ry + r * 0.95, cx, ry + r * 1.3, width, colour);
    canvas.Line(cx, ry + r * 1.3, cx, cy + size * 0.35, width, colour);
    canvas.FillCircle(cx, cy + size * 0.8, width * 0.7, colour);
}
} // namespace qzguiartpaint
