/*
 * Builds six sheets of small GUI pictures, from set-up arrows to quick-launch buttons, entirely
 * from vector shapes. Symbol functions draw around a centre with a half extent s, so one drawing
 * serves cells from 32 to 128 pixels. OnPlate and OnFolder wrap a symbol into a Painter, which
 * receives a cell's box and works out the centre and s from it. Each Draw function creates a
 * qzguiartsheet, adds named cells with their painters and returns what Finish gives. Shapes cover
 * one another in call order, so backgrounds come first and details last; y grows downwards, so a
 * minus on y means up.
 */
#include "qzguiart_atlases.h"
#include "qzguiartpaint.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace qzguiartpaint;

namespace
{
using Painter = qzguiartsheet::Painter;
// A symbol drawn around the centre (cx, cy) with half extent s.
using Symbol = std::function<void(qzguiartcanvas& canvas, double cx, double cy, double s)>;

// A symbol over a round plate that fills the cell less a margin.
Painter OnPlate(Colour plate, Colour rim, Symbol symbol)
{
    // The closure copies its colours and the symbol, because it outlives this call and the
    // parameters go with it.
    return [=](qzguiartcanvas& canvas, const Box& box)
    {
        // Both radii come from the width alone, so the cell has to be square for the plate to fit
        // its height.
        const double c = box.width * 0.5;
        const double cx = box.x + c;
        const double cy = box.y + box.height * 0.5;
        // The rim grows with the cell but never falls below 1.5 pixels: a 48-pixel cell has c = 24
        // and would get 1.44, so it takes 1.5, while a 120-pixel box gets 3.6.
        const double rimWidth = std::max(1.5, c * 0.06);
        // The rim is a full disc with the plate painted over it, so the visible rim is what the
        // smaller plate leaves uncovered.
        canvas.FillCircle(cx, cy, c - 1.0, rim);
        canvas.FillCircle(cx, cy, c - 1.0 - rimWidth, plate);
        // The shaded disc sits a little high, reaching 0.1 + 0.78 = 0.88 of c above the centre.
        // That stays inside the plate's own radius, so the rim is untouched: with c = 24 it ends
        // at 21.1 against 21.5.
        canvas.FillCircle(cx, cy - c * 0.1, c * 0.78, Shade(plate, 0.12f));
        // A symbol may reach somewhat past s without touching the rim, as 0.55 of c leaves room
        // around it; some of the symbols below use that.
        symbol(canvas, cx, cy, c * 0.55);
    };
}

// A folder with a symbol on its front.
Painter OnFolder(Colour folder, Symbol symbol)
{
    return [=](qzguiartcanvas& canvas, const Box& box)
    {
        // The insets keep the folder off the cell's edges: in a 32-pixel cell at (0, 0) it spans x
        // 1 to 31 and y 3 to 30.
        Folder(canvas, box.x + 1, box.y + 3, box.x + box.width - 1, box.y + box.height - 2, false, folder);
        // The symbol sits below the middle of the cell, on the folder's front. In a 32-pixel cell
        // its centre is at y 19.84 and s is 7.68, so details under about an eighth of s are
        // thinner than a pixel.
        symbol(canvas, box.x + box.width * 0.5, box.y + box.height * 0.62, box.width * 0.24);
    };
}

// Being at namespace scope, these two colours can be used by the symbol lambdas below without a
// capture.
const Colour kInk = Rgb(40, 46, 58);
const Colour kWhite = Rgb(255, 255, 255);

// ---- symbols ----

void Mountains(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour)
{
    // The outline runs from the lower left over a high left peak, a valley just right of the
    // centre and a lower right peak. The base lies 0.6 of s below the centre, not at s, which
    // matters when placing it in a frame.
    canvas.FillPolygon({{cx - s, cy + s * 0.6},
                        {cx - s * 0.35, cy - s * 0.5},
                        {cx + 0.1 * s, cy + s * 0.2},
                        {cx + s * 0.45, cy - s * 0.2},
                        {cx + s, cy + s * 0.6}},
                       colour);
}

// The "All" folders' symbol: four tiles in a square.
void FourTiles(qzguiartcanvas& canvas, double cx, double cy, double s)
{
    // Taking no colour gives this function the exact signature of Symbol, so the folder sheets
    // pass it without a lambda.
    for (int i = 0; i < 4; ++i)
    {
        // Bit 0 of i picks the column and i < 2 the row. Across, the tiles run from -0.8 to -0.1
        // and from 0.1 to 0.8 of s, which leaves a gap of 0.2 centred on cx.
        const double x = cx + (i % 2 == 0 ? -s * 0.8 : s * 0.1);
        const double y = cy + (i < 2 ? -s * 0.7 : s * 0.15);
        canvas.FillRect(x, y, x + s * 0.7, y + s * 0.6, kInk);
    }
}

// A wire cube seen from the upper right: four edges of the front face, three going back and two of
// the back face. The three edges behind the solid are left out, so nine lines are drawn.
void Cube(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour)
{
    const double w = std::max(1.0, s * 0.16);
    // The depth step goes right and up by the same amount. With the front face spanning -0.7 to
    // 0.35 of s, adding 0.35 brings the whole figure to -0.7 to 0.7 both ways, so it stays
    // centred; changing d alone would shift it.
    const double d = s * 0.35;
    canvas.Line(cx - s * 0.7, cy - s * 0.35, cx + s * 0.35, cy - s * 0.35, w, colour);
    canvas.Line(cx - s * 0.7, cy - s * 0.35, cx - s * 0.7, cy + s * 0.7, w, colour);
    canvas.Line(cx - s * 0.7, cy + s * 0.7, cx + s * 0.35, cy + s * 0.7, w, colour);
    canvas.Line(cx + s * 0.35, cy - s * 0.35, cx + s * 0.35, cy + s * 0.7, w, colour);
    canvas.Line(cx - s * 0.7, cy - s * 0.35, cx - s * 0.7 + d, cy - s * 0.35 - d, w, colour);
    canvas.Line(cx + s * 0.35, cy - s * 0.35, cx + s * 0.35 + d, cy - s * 0.35 - d, w, colour);
    canvas.Line(cx + s * 0.35, cy + s * 0.7, cx + s * 0.35 + d, cy + s * 0.7 - d, w, colour);
    canvas.Line(cx - s * 0.7 + d, cy - s * 0.35 - d, cx + s * 0.35 + d, cy - s * 0.35 - d, w, colour);
    canvas.Line(cx + s * 0.35 + d, cy - s * 0.35 - d, cx + s * 0.35 + d, cy + s * 0.7 - d, w, colour);
}

// Draws a stack of framed landscapes, each further one a quarter of s to the right and up. Frame 0
// stays at the given centre, so with more than one frame the stack as a whole leans to the upper
// right.
void Panorama(qzguiartcanvas& canvas, double cx, double cy, double s, int frames, Colour colour)
{
    // Counting down paints the rearmost frame first, so the nearer ones cover it and frame 0 ends
    // up complete on top.
    for (int i = frames - 1; i >= 0; --i)
    {
        const double o = i * s * 0.25;
        // The shade step depends on i, so frame 0 keeps the plain colour and the frames behind
        // differ from it.
        canvas.FillRect(cx - s + o, cy - s * 0.45 - o, cx + s + o, cy + s * 0.45 - o, Shade(colour, -0.25f * i));
        // The sky is inset by one pixel whatever the size, which leaves the rectangle beneath
        // visible as a thin border.
        canvas.FillRect(cx - s + o + 1, cy - s * 0.45 - o + 1, cx + s + o - 1, cy + s * 0.45 - o - 1,
                        Rgb(170, 210, 245));
        Mountains(canvas, cx + o, cy - o + s * 0.05, s * 0.8, Rgb(70, 140, 80));
    }
}

// Draws the arms first, then a rotor ring at each corner and the body last, so that the body's
// disc covers the middle of the cross.
void Multicopter(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour)
{
    const double w = std::max(1.0, s * 0.14);
    Cross(canvas, cx, cy, s * 0.6, w, colour);
    for (int i = 0; i < 4; ++i)
    {
        // The rotor centres use the same 0.6 of s as the size given to Cross, so the two values
        // have to change together. The parity of i picks left or right and i < 2 picks top or
        // bottom.
        const double px = cx + (i % 2 == 0 ? -0.6 : 0.6) * s;
        const double py = cy + (i < 2 ? -0.6 : 0.6) * s;
        canvas.Ring(px, py, s * 0.32, w * 0.8, colour);
    }
    canvas.FillCircle(cx, cy, s * 0.22, colour);
}

// Seen from above with the nose up. The wings reach 1.1 of s to each side, past the nominal half
// extent, to give the long narrow span; in a 32-pixel folder that is 8.4 pixels from the centre,
// still well inside the cell.
void Glider(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour)
{
    canvas.Line(cx, cy - s * 0.7, cx, cy + s * 0.9, s * 0.16, colour);
    canvas.FillPolygon({{cx - s * 1.1, cy - s * 0.05},
                        {cx + s * 1.1, cy - s * 0.05},
                        {cx + s * 1.1, cy + s * 0.1},
                        {cx - s * 1.1, cy + s * 0.1}},
                       colour);
    // The tailplane lies across the fuselage line, which ends at 0.9 of s, so the two join without
    // a gap.
    canvas.FillRect(cx - s * 0.3, cy + s * 0.75, cx + s * 0.3, cy + s * 0.88, colour);
}

// One closed outline seen from above, starting at the nose and going down the right side, then
// back up the left. Each point on the right has its mirror on the left, so an offset has to be
// changed in both places to keep the aircraft symmetrical; only the nose and the notch between the
// tailplanes lie on the axis.
void Jet(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour)
{
    canvas.FillPolygon({{cx, cy - s},
                        {cx + s * 0.15, cy - s * 0.5},
                        {cx + s * 0.9, cy + s * 0.35},
                        {cx + s * 0.15, cy + s * 0.2},
                        {cx + s * 0.4, cy + s * 0.9},
                        {cx, cy + s * 0.75},
                        {cx - s * 0.4, cy + s * 0.9},
                        {cx - s * 0.15, cy + s * 0.2},
                        {cx - s * 0.9, cy + s * 0.35},
                        {cx - s * 0.15, cy - s * 0.5}},
                       colour);
}

// The aircraft is shrunk and raised a little to leave room for the floats, which are drawn
// afterwards and so lie over the wings. The floats keep their own blue whatever colour is passed.
void Floatplane(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour)
{
    Aeroplane(canvas, cx, cy - s * 0.1, s * 0.85, colour);
    canvas.Line(cx - s * 0.5, cy - s * 0.4, cx - s * 0.5, cy + s * 0.6, s * 0.14, Rgb(40, 110, 190));
    canvas.Line(cx + s * 0.5, cy - s * 0.4, cx + s * 0.5, cy + s * 0.6, s * 0.14, Rgb(40, 110, 190));
}

// The teeth are thick lines from the centre, and the disc drawn over them hides all but the part
// between 0.72 and 0.95 of s. The hole is painted, not cut, so the caller has to pass a colour
// that suits the background.
void Gear(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour, Colour hole)
{
    // Eight teeth at the compass points and between them.
    static const double kDirections[8][2] = {{1.0, 0.0},  {0.7071, 0.7071},   {0.0, 1.0},  {-0.7071, 0.7071},
                                             {-1.0, 0.0}, {-0.7071, -0.7071}, {0.0, -1.0}, {0.7071, -0.7071}};
    // The diagonal entries use 0.7071, the square root of one half, so that those teeth are as
    // long as the straight ones.
    for (const auto& d : kDirections)
    {
        canvas.Line(cx, cy, cx + d[0] * s * 0.95, cy + d[1] * s * 0.95, s * 0.3, colour);
    }
    canvas.FillCircle(cx, cy, s * 0.72, colour);
    canvas.FillCircle(cx, cy, s * 0.3, hole);
}

// Three gusts of staggered length, the top one ending in a curl.
void Wind(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour)
{
    const double w = std::max(1.0, s * 0.14);
    canvas.Line(cx - s, cy - s * 0.45, cx + s * 0.5, cy - s * 0.45, w, colour);
    canvas.Line(cx - s * 0.8, cy, cx + s * 0.9, cy, w, colour);
    canvas.Line(cx - s, cy + s * 0.45, cx + s * 0.3, cy + s * 0.45, w, colour);
    // The curl rests on the end of the top line: its centre is at -0.7 of s and its radius 0.25,
    // so its lowest point lies at -0.45, the height of that line.
    canvas.Ring(cx + s * 0.5, cy - s * 0.7, s * 0.25, w, colour);
}

// The sun goes first so that the cloud hides its lower right part. The cloud's two discs and its
// rounded base share one opaque colour, so their overlaps leave no seams.
void SunAndCloud(qzguiartcanvas& canvas, double cx, double cy, double s)
{
    canvas.FillCircle(cx - s * 0.3, cy - s * 0.3, s * 0.55, Rgb(250, 196, 40));
    const Colour cloud = Rgb(176, 190, 210);
    canvas.FillCircle(cx + s * 0.1, cy + s * 0.35, s * 0.4, cloud);
    canvas.FillCircle(cx + s * 0.55, cy + s * 0.45, s * 0.32, cloud);
    canvas.FillRoundRect(cx - s * 0.4, cy + s * 0.4, cx + s * 0.95, cy + s * 0.8, s * 0.2, cloud);
}

void Trophy(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour)
{
    // One radius for each corner: two stay square and two are rounded by half of s, which is
    // nearly half the cup's width of 1.1.
    const double radii[4] = {0.0, 0.0, s * 0.5, s * 0.5};
    canvas.FillRoundRect(cx - s * 0.55, cy - s * 0.8, cx + s * 0.55, cy + s * 0.1, radii, colour);
    // The handles are whole rings centred just outside the cup's edge at 0.55 of s. Their inner
    // parts merge into the cup, as both have the same colour.
    canvas.Ring(cx - s * 0.6, cy - s * 0.45, s * 0.25, s * 0.12, colour);
    canvas.Ring(cx + s * 0.6, cy - s * 0.45, s * 0.25, s * 0.12, colour);
    // The stem starts at 0.05 of s, above the cup's lower edge at 0.1, so the overlap closes the
    // joint; its lower end meets the base at 0.55.
    canvas.FillRect(cx - s * 0.1, cy + s * 0.05, cx + s * 0.1, cy + s * 0.55, colour);
    canvas.FillRect(cx - s * 0.45, cy + s * 0.55, cx + s * 0.45, cy + s * 0.8, colour);
}

// A dial with a coloured rim, a dark face, ticks, a needle at a fixed reading and a hub. The hub
// comes last to cover the needle's inner end.
void Gauge(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour)
{
    canvas.FillCircle(cx, cy, s, colour);
    canvas.FillCircle(cx, cy, s * 0.82, Rgb(30, 34, 42));
    for (int i = -3; i <= 3; ++i)
    {
        // Ticks on the upper half, seven from left to right.
        const double t = i / 3.0;
        // The ticks are spaced evenly in x, not in angle, so they lie closer together along the
        // arc near the top.
        const double dx = t * 0.72;
        // 0.5184 is 0.72 squared, so each tick's outer end lies on a circle of 0.72 of s. For i =
        // 3, dx is 0.72 and dy is 0; for i = 0, dy is -0.72. The max matters at the two ends,
        // where rounding could make the difference slightly negative and the root not a number.
        const double dy = -std::sqrt(std::max(0.0, 0.5184 - dx * dx));
        // Scaling the same point by 0.8 gives the inner end, so each tick points at the centre,
        // from 0.72 to 0.576 of s.
        canvas.Line(cx + dx * s, cy + dy * s, cx + dx * s * 0.8, cy + dy * s * 0.8, s * 0.08, kWhite);
    }
    canvas.Line(cx, cy, cx + s * 0.4, cy - s * 0.45, s * 0.1, Rgb(240, 80, 50));
    canvas.FillCircle(cx, cy, s * 0.1, kWhite);
}

// Draws a letter i from a dot, a stem and a foot; the foot ends at the stem's own lower edge, so
// it widens the stem without lengthening it.
void Info(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour)
{
    canvas.FillCircle(cx, cy - s * 0.65, s * 0.16, colour);
    canvas.FillRect(cx - s * 0.13, cy - s * 0.3, cx + s * 0.13, cy + s * 0.75, colour);
    canvas.FillRect(cx - s * 0.3, cy + s * 0.62, cx + s * 0.3, cy + s * 0.75, colour);
}

// The viewfinder's lower edge at -0.45 of s dips below the body's top at -0.5, so the two join.
// The lens is a white disc with a smaller one in the body's colour on it, which leaves a white
// ring.
void Camera(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour)
{
    canvas.FillRoundRect(cx - s, cy - s * 0.5, cx + s, cy + s * 0.65, s * 0.15, colour);
    canvas.FillRect(cx - s * 0.35, cy - s * 0.72, cx + s * 0.35, cy - s * 0.45, colour);
    canvas.FillCircle(cx, cy + s * 0.07, s * 0.4, kWhite);
    canvas.FillCircle(cx, cy + s * 0.07, s * 0.26, colour);
}

void Flag(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour)
{
    canvas.FillRect(cx - s * 0.7, cy - s, cx - s * 0.55, cy + s, colour);
    const double cell = s * 0.4;
    for (int row = 0; row < 2; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            const double x = cx - s * 0.55 + column * cell;
            const double y = cy - s + row * cell;
            // The sum of row and column alternates from cell to cell in both directions. The top
            // left cell, beside the pole, takes the flag's colour.
            canvas.FillRect(x, y, x + cell, y + cell, (row + column) % 2 == 0 ? colour : kWhite);
        }
    }
}

void Record(qzguiartcanvas& canvas, double cx, double cy, double s)
{
    canvas.FillCircle(cx, cy, s * 0.75, Rgb(214, 36, 30));
    canvas.Ring(cx, cy, s * 0.95, s * 0.1, Rgb(214, 36, 30));
}

// The four hairs run from s in to 0.3 of s, crossing the ring at 0.55, so the centre stays open.
void Crosshair(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour)
{
    const double w = s * 0.12;
    canvas.Ring(cx, cy, s * 0.55, w, colour);
    canvas.Line(cx - s, cy, cx - s * 0.3, cy, w, colour);
    canvas.Line(cx + s * 0.3, cy, cx + s, cy, w, colour);
    canvas.Line(cx, cy - s, cx, cy - s * 0.3, w, colour);
    canvas.Line(cx, cy + s * 0.3, cx, cy + s, w, colour);
}

// An arrow rising to the upper right, symmetrical about that diagonal. The shaft ends at 0.4 of s
// along both axes, past the middle of the head's base at 0.325, so no gap shows between them.
void Launch(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour)
{
    canvas.Line(cx - s * 0.7, cy + s * 0.7, cx + s * 0.4, cy - s * 0.4, s * 0.22, colour);
    canvas.FillPolygon({{cx + s * 0.85, cy - s * 0.85}, {cx + s * 0.7, cy + s * 0.05}, {cx - s * 0.05, cy - s * 0.7}},
                       colour);
}

// The lower arrow is the upper one turned by half a turn about the centre. In Arrow's direction
// codes 0 is right and 1 is left, as the easy set-up names further down show.
void SwitchArrows(qzguiartcanvas& canvas, double cx, double cy, double s, Colour colour)
{
    canvas.Line(cx - s * 0.8, cy - s * 0.35, cx + s * 0.5, cy - s * 0.35, s * 0.16, colour);
    Arrow(canvas, cx + s * 0.6, cy - s * 0.35, s * 0.3, 0, colour);
    canvas.Line(cx - s * 0.5, cy + s * 0.35, cx + s * 0.8, cy + s * 0.35, s * 0.16, colour);
    Arrow(canvas, cx - s * 0.6, cy + s * 0.35, s * 0.3, 1, colour);
}

// Draws the loudspeaker's outline, then either a red cross when off is set or two sound waves. The
// cross keeps its red whatever colour is passed.
void Speaker(qzguiartcanvas& canvas, double cx, double cy, double s, bool off, Colour colour)
{
    canvas.FillPolygon({{cx - s, cy - s * 0.3},
                        {cx - s * 0.55, cy - s * 0.3},
                        {cx - s * 0.05, cy - s * 0.8},
                        {cx - s * 0.05, cy + s * 0.8},
                        {cx - s * 0.55, cy + s * 0.3},
                        {cx - s, cy + s * 0.3}},
                       colour);
    if (off)
    {
        // Returning here leaves the canvas's clip as it was, since it is changed only for the
        // waves.
        Cross(canvas, cx + s * 0.55, cy, s * 0.3, s * 0.14, Rgb(210, 40, 32));
        return;
    }
    int32_t clip[4];
    canvas.GetClip(clip);
    // The waves are full rings around the mouth of the cone, and raising the clip's left edge
    // hides their left parts, which would otherwise run across the speaker. The max keeps any
    // tighter limit already in force. In a 64-pixel cell starting at x 0, s is 17.6 and the edge
    // 33.76, cut to 33.
    canvas.SetClip(std::max(clip[0], int32_t(cx + s * 0.1)), clip[1], clip[2], clip[3]);
    canvas.Ring(cx - s * 0.05, cy, s * 0.45, s * 0.12, colour);
    canvas.Ring(cx - s * 0.05, cy, s * 0.8, s * 0.12, colour);
    // The earlier clip has to come back, or whatever is drawn next on this canvas would lose its
    // left part.
    canvas.SetClip(clip[0], clip[1], clip[2], clip[3]);
}

// ---- easy set-up arrows ----

Painter EasyArrow(int direction)
{
    return [=](qzguiartcanvas& canvas, const Box& box)
    {
        const double cx = box.x + box.width * 0.5;
        const double cy = box.y + box.height * 0.5;
        // The larger dark arrow lies under a smaller light one at the same centre, so the dark one
        // shows as an outline. In a 64-pixel cell their sizes are 26.9 and 21.8.
        Arrow(canvas, cx, cy, box.width * 0.42, direction, Rgb(24, 60, 120));
        Arrow(canvas, cx, cy, box.width * 0.34, direction, Rgb(64, 140, 230));
    };
}

// A round button in the arrows' colours: a dark disc, a lighter one on it and a small highlight
// shifted to the upper left. It measures the centre's height from the width too, so it expects a
// square cell.
Painter EasyMiddle()
{
    return [](qzguiartcanvas& canvas, const Box& box)
    {
        const double c = box.width * 0.5;
        canvas.FillCircle(box.x + c, box.y + c, c * 0.6, Rgb(24, 60, 120));
        canvas.FillCircle(box.x + c, box.y + c, c * 0.48, Rgb(64, 140, 230));
        canvas.FillCircle(box.x + c - c * 0.12, box.y + c - c * 0.12, c * 0.18, Rgb(170, 210, 250));
    };
}

// A two-tone ring with a yellow dot at each of the four ends of its axes. The wider dark ring is
// drawn first, so it stays visible as an edge to the lighter one; like the middle button, it needs
// a square cell.
Painter EasyCircle()
{
    return [](qzguiartcanvas& canvas, const Box& box)
    {
        const double c = box.width * 0.5;
        canvas.Ring(box.x + c, box.y + c, c - 6.0, 8.0, Rgb(24, 60, 120));
        canvas.Ring(box.x + c, box.y + c, c - 6.0, 5.0, Rgb(64, 140, 230));
        for (int direction = 0; direction < 4; ++direction)
        {
            // Turns the direction codes into unit steps in the order right, left, up, down. Code 2
            // gives dy = -1, which is up.
            const double dx = direction == 0 ? 1.0 : (direction == 1 ? -1.0 : 0.0);
            const double dy = direction == 3 ? 1.0 : (direction == 2 ? -1.0 : 0.0);
            canvas.FillCircle(box.x + c + dx * (c - 6.0), box.y + c + dy * (c - 6.0), 7.0, Rgb(250, 196, 40));
        }
    };
}

// ---- contest icons ----

Painter Contest(Symbol symbol)
{
    // Gives the contest symbols a common pale plate and blue rim, so a symbol here only has to
    // draw its own shapes.
    return OnPlate(Rgb(222, 234, 248), Rgb(46, 86, 150), std::move(symbol));
}

// Returns a grey placeholder symbol whose marks add up: 0 is a ring alone, 1 adds a slash, and 2
// adds a dot over the slash. The variant is copied into the closure, which outlives this call.
Symbol NoContest(int variant)
{
    return [=](qzguiartcanvas& canvas, double cx, double cy, double s)
    {
        canvas.Ring(cx, cy, s * 0.7, s * 0.16, Rgb(150, 156, 168));
        if (variant > 0)
        {
            canvas.Line(cx - s * 0.5, cy + s * 0.5, cx + s * 0.5, cy - s * 0.5, s * 0.16, Rgb(150, 156, 168));
        }
        if (variant > 1)
        {
            canvas.FillCircle(cx, cy, s * 0.2, Rgb(150, 156, 168));
        }
    };
}
} // namespace

namespace qzguiart
{
// The numbers passed to EasyArrow are direction codes and have to agree with the names beside
// them: 0 right, 1 left, 2 up, 3 down.
Atlas DrawEasySetup()
{
    qzguiartsheet sheet("easysetup", 460, 2);
    sheet.Add("easyarrowright", {64}, {64}, EasyArrow(0));
    sheet.Add("easyarrowleft", {64}, {64}, EasyArrow(1));
    sheet.Add("easyarrowup", {64}, {64}, EasyArrow(2));
    sheet.Add("easyarrowdown", {64}, {64}, EasyArrow(3));
    sheet.Add("easyarrowmiddle", {64}, {64}, EasyMiddle());
    sheet.Add("easyarrowcircle", {128}, {128}, EasyCircle());
    return sheet.Finish();
}

// Collects the contest symbols on one sheet, all in 48-pixel cells, so s is 13.2 for each of them.
Atlas DrawContestIcons()
{
    qzguiartsheet sheet("contesticons", 350, 2);
    // The helper wraps the symbol in the contest plate and passes the row on through Options.
    // Leaving the row out means row 0, and the three placeholders at the end ask for row 1.
    const auto add = [&](const std::string& name, Symbol symbol, int32_t row = 0)
    {
        qzguiartsheet::Options options;
        options.first_row = row;
        sheet.Add(name, {48}, {48}, Contest(std::move(symbol)), options);
    };
    add("spot_landing",
        [](qzguiartcanvas& canvas, double cx, double cy, double s)
        {
            // The target is three discs painted from large to small; in the opposite order the
            // large one would cover the rest.
            canvas.FillCircle(cx, cy, s, Rgb(214, 36, 30));
            canvas.FillCircle(cx, cy, s * 0.7, kWhite);
            canvas.FillCircle(cx, cy, s * 0.4, Rgb(214, 36, 30));
        });
    add("autorot_landing",
        [](qzguiartcanvas& canvas, double cx, double cy, double s)
        {
            Helicopter(canvas, cx, cy - s * 0.2, s * 0.8, kInk);
            Arrow(canvas, cx, cy + s * 0.75, s * 0.3, 3, Rgb(214, 36, 30));
        });
    add("balloon_pop",
        [](qzguiartcanvas& canvas, double cx, double cy, double s)
        {
            canvas.FillCircle(cx, cy - s * 0.2, s * 0.7, Rgb(228, 56, 120));
            canvas.FillCircle(cx - s * 0.25, cy - s * 0.45, s * 0.16, Rgb(250, 190, 220));
            // The string starts at 0.5 of s, the balloon's lowest point, as its centre is at -0.2
            // and its radius 0.7.
            canvas.Line(cx, cy + s * 0.5, cx + s * 0.1, cy + s, s * 0.08, kInk);
        });
    add("limbo_contest",
        [](qzguiartcanvas& canvas, double cx, double cy, double s)
        {
            canvas.FillRect(cx - s * 0.85, cy - s, cx - s * 0.65, cy + s, kInk);
            canvas.FillRect(cx + s * 0.65, cy - s, cx + s * 0.85, cy + s, kInk);
            // The bar reaches the outer edges of both posts and is drawn after them, so it passes
            // in front.
            canvas.FillRect(cx - s * 0.85, cy - s * 0.1, cx + s * 0.85, cy + s * 0.1, Rgb(214, 36, 30));
        });
    add("air_race",
        [](qzguiartcanvas& canvas, double cx, double cy, double s)
        {
            // The pylons' outer feet pass s at 1.05, but the farthest corner is still only about
            // 0.8 of the plate's half width from its centre, clear of the rim.
            canvas.FillPolygon({{cx - s * 0.75, cy - s}, {cx - s * 0.45, cy + s}, {cx - s * 1.05, cy + s}},
                               Rgb(214, 36, 30));
            canvas.FillPolygon({{cx + s * 0.75, cy - s}, {cx + s * 1.05, cy + s}, {cx + s * 0.45, cy + s}},
                               Rgb(214, 36, 30));
            Aeroplane(canvas, cx, cy, s * 0.5, kInk);
        });
    add("pylon_race",
        [](qzguiartcanvas& canvas, double cx, double cy, double s)
        {
            canvas.FillPolygon({{cx, cy - s}, {cx + s * 0.5, cy + s}, {cx - s * 0.5, cy + s}}, Rgb(240, 120, 20));
            canvas.FillRect(cx - s * 0.3, cy + s * 0.1, cx + s * 0.3, cy + s * 0.35, kWhite);
        });
    add("heli_precision",
        [](qzguiartcanvas& canvas, double cx, double cy, double s)
        {
            canvas.FillRect(cx - s * 0.85, cy - s * 0.85, cx + s * 0.85, cy + s * 0.85, Rgb(60, 150, 70));
            // Three white rectangles form an H: two uprights from 0.3 to 0.5 of s on either side
            // and a bar that just fills the space between them.
            canvas.FillRect(cx - s * 0.5, cy - s * 0.55, cx - s * 0.3, cy + s * 0.55, kWhite);
            canvas.FillRect(cx + s * 0.3, cy - s * 0.55, cx + s * 0.5, cy + s * 0.55, kWhite);
            canvas.FillRect(cx - s * 0.3, cy - s * 0.1, cx + s * 0.3, cy + s * 0.1, kWhite);
        });
    add("none", NoContest(0), 1);
    add("none_01", NoContest(1), 1);
    add("none_02", NoContest(2), 1);
    return sheet.Finish();
}

Atlas DrawSceneryFolders()
{
    qzguiartsheet sheet("sceneryfolders", 136, 2);
    const Colour folder = Rgb(240, 196, 72);
    // Every cell gets the same folder colour, so only the symbol on the front tells the folders
    // apart.
    const auto add = [&](const std::string& name, Symbol symbol)
    { sheet.Add(name, {32}, {32}, OnFolder(folder, std::move(symbol))); };
    add("All", FourTiles);
    add("ThreeD", [](qzguiartcanvas& canvas, double cx, double cy, double s) { Cube(canvas, cx, cy, s, kInk); });
    add("Pano", [](qzguiartcanvas& canvas, double cx, double cy, double s) { Panorama(canvas, cx, cy, s, 1, kInk); });
    // The stack is shrunk, and moved left and down, because the second frame is drawn up and to
    // the right of the centre.
    add("MultiPano", [](qzguiartcanvas& canvas, double cx, double cy, double s)
        { Panorama(canvas, cx - s * 0.2, cy + s * 0.2, s * 0.85, 2, kInk); });
    add("User", [](qzguiartcanvas& canvas, double cx, double cy, double s) { Person(canvas, cx, cy, s * 0.9, kInk); });
    add("Favorites",
        [](qzguiartcanvas& canvas, double cx, double cy, double s) { Star(canvas, cx, cy, s, Rgb(214, 60, 30)); });
    add("Recent",
        [](qzguiartcanvas& canvas, double cx, double cy, double s) { Clock(canvas, cx, cy, s * 0.9, kWhite, kInk); });
    // With s at 7.68 the plus is about 2.7 pixels thick; the floor of 2 takes over only in smaller
    // cells.
    add("AddOn1", [](qzguiartcanvas& canvas, double cx, double cy, double s)
        { Plus(canvas, cx, cy, s * 0.8, std::max(2.0, s * 0.35), Rgb(36, 140, 60)); });
    return sheet.Finish();
}

// Works like the scenery folders with a blue folder, and shares the tiles, person, star and clock
// symbols so that equal entries look alike on both sheets.
Atlas DrawModelFolders()
{
    qzguiartsheet sheet("modelfolders", 238, 2);
    const Colour folder = Rgb(120, 178, 236);
    const auto add = [&](const std::string& name, Symbol symbol)
    { sheet.Add(name, {32}, {32}, OnFolder(folder, std::move(symbol))); };
    add("All", FourTiles);
    add("Airplane", [](qzguiartcanvas& canvas, double cx, double cy, double s) { Aeroplane(canvas, cx, cy, s, kInk); });
    add("Heli", [](qzguiartcanvas& canvas, double cx, double cy, double s) { Helicopter(canvas, cx, cy, s, kInk); });
    add("Quadcopter",
        [](qzguiartcanvas& canvas, double cx, double cy, double s) { Multicopter(canvas, cx, cy, s, kInk); });
    add("Glider", [](qzguiartcanvas& canvas, double cx, double cy, double s) { Glider(canvas, cx, cy, s, kInk); });
    add("Jet", [](qzguiartcanvas& canvas, double cx, double cy, double s) { Jet(canvas, cx, cy, s, kInk); });
    add("Scale",
        [](qzguiartcanvas& canvas, double cx, double cy, double s)
        {
            Aeroplane(canvas, cx, cy, s, kInk);
            // The dot is drawn after the aircraft and sits on it, which is what sets this symbol
            // apart from the plain aeroplane.
            canvas.FillCircle(cx, cy - s * 0.35, s * 0.18, Rgb(214, 36, 30));
        });
    add("Special", [](qzguiartcanvas& canvas, double cx, double cy, double s) { Star(canvas, cx, cy, s, kInk); });
    add("User", [](qzguiartcanvas& canvas, double cx, double cy, double s) { Person(canvas, cx, cy, s * 0.9, kInk); });
    add("Favorites",
        [](qzguiartcanvas& canvas, double cx, double cy, double s) { Star(canvas, cx, cy, s, Rgb(214, 60, 30)); });
    add("Recent",
        [](qzguiartcanvas& canvas, double cx, double cy, double s) { Clock(canvas, cx, cy, s * 0.9, kWhite, kInk); });
    add("Floatplane",
        [](qzguiartcanvas& canvas, double cx, double cy, double s) { Floatplane(canvas, cx, cy, s, kInk); });
    add("NewModel",
        [](qzguiartcanvas& canvas, double cx, double cy, double s)
        {
            // The aircraft is reduced and moved to the lower left to make room for the star at the
            // upper right.
            Aeroplane(canvas, cx - s * 0.2, cy + s * 0.1, s * 0.8, kInk);
            Star(canvas, cx + s * 0.65, cy - s * 0.6, s * 0.45, Rgb(250, 196, 40));
        });
    add("NeverFlown",
        [](qzguiartcanvas& canvas, double cx, double cy, double s)
        {
            Aeroplane(canvas, cx, cy, s, Rgb(120, 126, 138));
            // Here the floor decides the width: 0.15 of 7.68 is 1.15, so the ring is drawn 1.5
            // pixels wide.
            canvas.Ring(cx, cy, s * 0.95, std::max(1.5, s * 0.15), Rgb(214, 36, 30));
        });
    return sheet.Finish();
}

// Makes the four states of the volume button from two independent flags: off chooses between cross
// and waves, over chooses the plate's colour. The plates have an alpha below 255, so they are
// see-through.
Atlas DrawViewWindows()
{
    qzguiartsheet sheet("viewwindows", 262, 2);
    const auto add = [&](const std::string& name, bool off, bool over)
    {
        const Colour plate = over ? Rgb(90, 120, 170, 230) : Rgb(40, 48, 62, 200);
        sheet.Add(name, {64}, {64},
                  OnPlate(plate, Rgb(200, 210, 226, 230),
                          [=](qzguiartcanvas& canvas, double cx, double cy, double s)
                          { Speaker(canvas, cx, cy, s, off, kWhite); }));
    };
    add("volume_button", false, false);
    add("volume_button_over", false, true);
    add("volume_button_off", true, false);
    add("volume_button_off_over", true, true);
    return sheet.Finish();
}

// Lays sixteen 128-pixel buttons out as a full grid of four by four in a sheet 512 wide. The order
// of the add calls fixes each button's place, so inserting or moving one shifts all that follow.
Atlas DrawQuickLaunch()
{
    qzguiartsheet sheet("quicklaunch", 512, 0);
    int32_t index = 0;
    const auto add = [&](const std::string& name, Symbol symbol)
    {
        qzguiartsheet::Options options;
        // The position is set explicitly from the running index: infos is the tenth call, index 9,
        // so it lands at x = 1 × 128 and y = 2 × 128. The index may go up only after both
        // coordinates are taken.
        options.x = (index % 4) * 128;
        options.y = (index / 4) * 128;
        ++index;
        Painter plate = OnPlate(Rgb(236, 240, 246), Rgb(52, 76, 120), std::move(symbol));
        // Four clear pixels all round, so the icons do not touch in the grid.
        sheet.Add(
            name, {128}, {128},
            [plate](qzguiartcanvas& canvas, const Box& box) {
                // The plate works from the smaller box, 120 pixels wide, so c is 60 and the
                // symbols get s = 33.
                plate(canvas, {box.x + 4, box.y + 4, box.width - 8, box.height - 8});
            },
            options);
    };
    // This colour is local, so the lambdas that use it capture it by copy, while kInk needs no
    // capture.
    const Colour blue = Rgb(40, 90, 170);
    add("load_model",
        [=](qzguiartcanvas& canvas, double cx, double cy, double s) { Aeroplane(canvas, cx, cy, s, blue); });
    add("reposition",
        [](qzguiartcanvas& canvas, double cx, double cy, double s) { Crosshair(canvas, cx, cy, s, kInk); });
    add("launch", [=](qzguiartcanvas& canvas, double cx, double cy, double s) { Launch(canvas, cx, cy, s, blue); });
    add("recording", [](qzguiartcanvas& canvas, double cx, double cy, double s) { Record(canvas, cx, cy, s); });
    add("load_scenery",
        [](qzguiartcanvas& canvas, double cx, double cy, double s)
        {
            Mountains(canvas, cx, cy, s, Rgb(60, 140, 72));
            // The sun's lower edge is at -0.38 of s, above the right peak at -0.2, so the two do
            // not touch.
            canvas.FillCircle(cx + s * 0.55, cy - s * 0.6, s * 0.22, Rgb(250, 196, 40));
        });
    add("wind", [=](qzguiartcanvas& canvas, double cx, double cy, double s) { Wind(canvas, cx, cy, s, blue); });
    add("conditions", [](qzguiartcanvas& canvas, double cx, double cy, double s) { SunAndCloud(canvas, cx, cy, s); });
    add("challenges",
        [](qzguiartcanvas& canvas, double cx, double cy, double s) { Trophy(canvas, cx, cy, s, Rgb(222, 168, 30)); });
    add("instruments", [](qzguiartcanvas& canvas, double cx, double cy, double s) { Gauge(canvas, cx, cy, s, kInk); });
    add("infos", [=](qzguiartcanvas& canvas, double cx, double cy, double s) { Info(canvas, cx, cy, s, blue); });
    add("camera_mode", [](qzguiartcanvas& canvas, double cx, double cy, double s) { Camera(canvas, cx, cy, s, kInk); });
    add("contests", [](qzguiartcanvas& canvas, double cx, double cy, double s) { Flag(canvas, cx, cy, s, kInk); });
    add("switch_pano",
        [=](qzguiartcanvas& canvas, double cx, double cy, double s) { SwitchArrows(canvas, cx, cy, s, blue); });
    add("help",
        [=](qzguiartcanvas& canvas, double cx, double cy, double s) { Question(canvas, cx, cy, s, s * 0.2, blue); });
    // The last colour is the one given to the plate above, so that the painted hole looks open; a
    // change to the plate's colour has to be made here too.
    add("settings", [](qzguiartcanvas& canvas, double cx, double cy, double s)
        { Gear(canvas, cx, cy, s, Rgb(96, 104, 120), Rgb(236, 240, 246)); });
    add("load_model2",
        [=](qzguiartcanvas& canvas, double cx, double cy, double s) { Helicopter(canvas, cx, cy, s, blue); });
    return sheet.Finish();
}
} // namespace qzguiart
