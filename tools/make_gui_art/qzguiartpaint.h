#pragma once
#include "qzguiartcanvas.h"
#include "qzguiartsheet.h"

#include <cstdint>

// The shared strokes of the GUI art: the palette helper, bevelled panels, rings and the small symbols that
// several atlases draw. One thread.
namespace qzguiartpaint
{
using Colour = qzguiartcanvas::Colour;
using Box = qzguiartsheet::Box;

constexpr Colour kClear{0.0f, 0.0f, 0.0f, 0.0f};

// 8-bit channels to a colour.
Colour Rgb(int r, int g, int b, int a = 255);
// The colour moved towards white (amount > 0) or black (amount < 0), 0-1.
Colour Shade(Colour colour, float amount);

// A panel: an outline of border colour, an optional one-pixel bevel (light along the top and left, dark along the
// bottom and right) and a body from top to bottom colour, inside the box less the transparent insets.
struct Panel
{
    Colour border;
    Colour top;
    Colour bottom;
    Colour light = kClear;
    Colour dark = kClear;
    double radii[4] = {0.0, 0.0, 0.0, 0.0}; // top-left, top-right, bottom-right, bottom-left
    int32_t inset[4] = {0, 0, 0, 0};        // left, top, right, bottom
    double border_width = 1.0;
};

Panel Flat(Colour border, Colour body, double radius);
Panel Raised(Colour border, Colour top, Colour bottom, double radius);
Panel Sunken(Colour border, Colour body, double radius);

void DrawPanel(qzguiartcanvas& canvas, const Box& box, const Panel& panel);
// An outline of that width along the box less inset, transparent inside.
void DrawOutline(qzguiartcanvas& canvas, const Box& box, Colour colour, double width, double radius, int32_t inset);

// Symbols centred on (cx, cy), size the half extent in pixels.
void Tick(qzguiartcanvas& canvas, double cx, double cy, double size, double width, Colour colour);
void Cross(qzguiartcanvas& canvas, double cx, double cy, double size, double width, Colour colour);
void Plus(qzguiartcanvas& canvas, double cx, double cy, double size, double width, Colour colour);
void Minus(qzguiartcanvas& canvas, double cx, double cy, double size, double width, Colour colour);
// A filled triangle pointing 0 right, 1 left, 2 up, 3 down.
void Arrow(qzguiartcanvas& canvas, double cx, double cy, double size, int direction, Colour colour);
// A five-pointed star.
void Star(qzguiartcanvas& canvas, double cx, double cy, double size, Colour colour);
// A clock face with hands at twelve and three.
void Clock(qzguiartcanvas& canvas, double cx, double cy, double size, Colour face, Colour hands);
// A small aeroplane seen from above, nose up.
void Aeroplane(qzguiartcanvas& canvas, double cx, double cy, double size, Colour colour);
// A helicopter seen from the side, nose right.
void Helicopter(qzguiartcanvas& canvas, double cx, double cy, double size, Colour colour);
// A person's head and shoulders.
void Person(qzguiartcanvas& canvas, double cx, double cy, double size, Colour colour);
// A folder: closed (back and front the same) or open (front leaning).
void Folder(qzguiartcanvas& canvas, double x0, double y0, double x1, double y1, bool open, Colour colour);
// A question mark.
void Question(qzguiartcanvas& canvas, double cx, double cy, double size, double width, Colour colour);
} // namespace qzguiartpaint
