/*
 * Paints the pictures for the compass, vario, speedometer and radar, drawing each on a square
 * canvas of its own. DrawDials pairs a name with a painter function, and DialPicture runs that
 * painter on a fresh canvas and turns the result into an atlas. Painters work in dial units and
 * reach pixels through Px and Polar, so the y flip happens in one place. Vario and speed marks get
 * their angles from the same needle functions and constants the windows' header offers, which
 * keeps scale and needle in step. Within a painter order matters: rims, faces and dark outlines go
 * down first, and later shapes cover them.
 */
#include "qzdials.h"

#include "qzguiartcanvas.h"
#include "qzguiartpaint.h"
#include "sim/gui/qzguiviewwindow_needles.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Dial units run from -0.5 to 0.5 across the picture, y up, as the windows draw them; the canvas counts pixels
// from the top. Angles are the windows' own: radians counter-clockwise from +x.
namespace
{
using qzguiartpaint::Colour;
using qzguiartpaint::Rgb;
namespace needles = qzguiviewwindow_needles;

// Side of the square pictures in pixels. Positions and circle radii scale with it, but stroke
// widths go to the canvas unscaled, so another size also changes how heavy lines look against the
// dial.
constexpr int32_t kDialSize = 256;
constexpr double kDialPi = 3.14159265358979323846;

const Colour kFace = Rgb(34, 38, 46);
const Colour kRim = Rgb(96, 102, 112);
const Colour kTrack = Rgb(52, 57, 66);
const Colour kMark = Rgb(226, 224, 212); // never pure white: the needle alone is
const Colour kRed = Rgb(200, 60, 40);
const Colour kGreen = Rgb(70, 170, 80);
const Colour kRoseFace = Rgb(236, 232, 220);
const Colour kRoseMark = Rgb(70, 64, 52);
const Colour kArrowBody = Rgb(240, 140, 30);
const Colour kArrowEdge = Rgb(120, 60, 10);

// Dial units to canvas pixels, with y flipped: (0, 0) gives (128, 128) and the top left corner
// (-0.5, 0.5) gives (0, 0).
qzguiartcanvas::Point Px(double x, double y)
{
    return {(x + 0.5) * kDialSize, (0.5 - y) * kDialSize};
}

// Radius in dial units, angle in radians. An angle of pi/2 at radius 0.4 is straight up, pixel
// (128, 25.6).
qzguiartcanvas::Point Polar(double angle, double radius)
{
    return Px(std::cos(angle) * radius, std::sin(angle) * radius);
}

// A radial stroke between two radii in dial units; width is in canvas pixels.
void Tick(qzguiartcanvas& canvas, double angle, double inner, double outer, double width, Colour colour)
{
    const qzguiartcanvas::Point a = Polar(angle, inner);
    const qzguiartcanvas::Point b = Polar(angle, outer);
    canvas.Line(a.x, a.y, b.x, b.y, width, colour);
}

// The strokes of the few characters the dials print, in a box 1 wide and 1 high, y up; -1 ends a stroke.
const std::vector<double>& Strokes(char c)
{
    static const std::vector<double> kNone;

    // Built once, on the first call, so the references returned stay valid. Points are x, y pairs,
    // while a stroke's end is a single -1, not a pair. An x below 0 would be taken for such an
    // end, so glyphs must stay at or right of 0.
    static const struct
    {
        char c;
        std::vector<double> points;
    } kGlyphs[] = {
        {'0', {0, 1, 1, 1, 1, 0, 0, 0, 0, 1}},
        {'1', {0.2, 0.8, 0.55, 1, 0.55, 0}},
        {'2', {0, 1, 1, 1, 1, 0.5, 0, 0.5, 0, 0, 1, 0}},
        {'3', {0, 1, 1, 1, 1, 0, 0, 0, -1, 0.2, 0.5, 1, 0.5}},
        {'4', {0, 1, 0, 0.5, 1, 0.5, -1, 0.8, 1, 0.8, 0}},
        {'5', {1, 1, 0, 1, 0, 0.5, 1, 0.5, 1, 0, 0, 0}},
        {'6', {1, 1, 0, 1, 0, 0, 1, 0, 1, 0.5, 0, 0.5}},
        {'7', {0, 1, 1, 1, 0.4, 0}},
        {'8', {0, 1, 1, 1, 1, 0, 0, 0, 0, 1, -1, 0, 0.5, 1, 0.5}},
        {'9', {1, 0.5, 0, 0.5, 0, 1, 1, 1, 1, 0, 0, 0}},
        {'k', {0, 1, 0, 0, -1, 1, 0.7, 0, 0.3, -1, 0.35, 0.45, 1, 0}},
        {'m', {0, 0, 0, 0.7, 1, 0.7, 1, 0, -1, 0.5, 0.7, 0.5, 0}},
        {'/', {0, 0, 1, 1}},
        {'h', {0, 1, 0, 0, -1, 0, 0.7, 1, 0.7, 1, 0}},
        {'n', {0, 0, 0, 0.7, 1, 0.7, 1, 0}},
        {'f', {1, 1, 0.4, 1, 0.4, 0, -1, 0, 0.6, 0.9, 0.6}},
        {'t', {0.4, 1, 0.4, 0, 1, 0, -1, 0, 0.7, 1, 0.7}},
        {'s', {1, 0.7, 0, 0.7, 0, 0.35, 1, 0.35, 1, 0, 0, 0}},
        {'i', {0.5, 0, 0.5, 0.7, -1, 0.5, 0.95, 0.5, 1}},
        {'x', {0, 0.7, 1, 0, -1, 0, 0, 1, 0.7}},
        {'N', {0, 0, 0, 1, 1, 0, 1, 1}},
        {'E', {1, 1, 0, 1, 0, 0, 1, 0, -1, 0, 0.5, 0.7, 0.5}},
        // Bevelled corners: a square S reads as a 5.
        {'S', {1, 0.85, 0.8, 1, 0.2, 1, 0, 0.8, 0, 0.65, 0.2, 0.5, 0.8, 0.5, 1, 0.35, 1, 0.2, 0.8, 0, 0.2, 0, 0, 0.15}},
        {'W', {0, 1, 0.25, 0, 0.5, 0.6, 0.75, 0, 1, 1}},
    };

    for (const auto& glyph : kGlyphs)
    {
        if (glyph.c == c)
        {
            return glyph.points;
        }
    }
    // A character without a glyph has no strokes: Text draws nothing for it but still moves on by
    // one advance, leaving a gap.
    return kNone;
}

// Text centred on (x, y) in dial units, characters height high.
void Text(qzguiartcanvas& canvas, const std::string& text, double x, double y, double height, double stroke,
          Colour colour)
{
    const double width = height * 0.6;
    const double advance = height * 0.9;
    // The last character has no gap after it, so the gap (advance - width) is taken off before
    // halving. For "m/s" at height 0.05 the advance is 0.045 and the width 0.03, so the text is
    // 0.135 - 0.015 = 0.12 wide and starts 0.06 left of x.
    const double left = x - (advance * double(text.size()) - (advance - width)) * 0.5;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const std::vector<double>& points = Strokes(text[i]);
        const double x0 = left + advance * double(i);
        const double y0 = y - height * 0.5;
        bool open = false;
        qzguiartcanvas::Point last{};
        // No step in the loop header, because a stroke's end uses one entry and a point uses two.
        for (size_t k = 0; k < points.size();)
        {
            if (points[k] < 0.0)
            {
                open = false;
                ++k;
                continue;
            }
            const qzguiartcanvas::Point p = Px(x0 + points[k] * width, y0 + points[k + 1] * height);
            // The first point of a stroke only sets where the pen is; lines start with the second.
            // Without this, separate strokes would be joined.
            if (open)
            {
                canvas.Line(last.x, last.y, p.x, p.y, stroke, colour);
            }
            last = p;
            open = true;
            k += 2;
        }
    }
}

// Rounds to a whole number, without decimals or unit.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.0f", value);
    return text;
}

// The face disc is laid over the slightly larger rim disc, which leaves a ring 0.02 units wide,
// about 5 pixels.
void Face(qzguiartcanvas& canvas)
{
    const qzguiartcanvas::Point c = Px(0.0, 0.0);
    canvas.FillCircle(c.x, c.y, 0.495 * kDialSize, kRim);
    canvas.FillCircle(c.x, c.y, 0.475 * kDialSize, kFace);
}

// The vario's scale: value v (m/s) sits where the needle's tip points, at pi less the needle's angle.
double VarioTickAngle(double metresPerSecond, float inputScale)
{
    return kDialPi - double(needles::VarioAngle(float(metresPerSecond), inputScale, needles::kVarioAnglePerUnit));
}

// Draws the marks for climb and sink, and the numbers if labels is set. It paints no background,
// so a caller that wants a face must draw it first.
void VarioScale(qzguiartcanvas& canvas, bool us, bool labels)
{
    const float input = us ? needles::kVarioInputUs : needles::kVarioInputMetric;
    // One unit: 1 m/s, or 200 ft/min.
    const double unit = us ? 1.0 / double(needles::kVarioInputUs) : 1.0;
    // Majors double from 1 upwards. Minors split the first unit into quarters, halve the later
    // gaps, and add one mark at 24 beyond the last major.
    const double majors[] = {0.0, 1.0, 2.0, 4.0, 8.0, 16.0};
    const double minors[] = {0.25, 0.5, 0.75, 1.5, 3.0, 6.0, 12.0, 24.0};
    for (const double sign : {1.0, -1.0})
    {
        for (const double m : minors)
        {
            Tick(canvas, VarioTickAngle(sign * m * unit, input), 0.35, 0.39, 1.5, kMark);
        }
        for (const double m : majors)
        {
            const double angle = VarioTickAngle(sign * m * unit, input);
            // Zero comes up under both signs and takes the neutral colour each time; other majors
            // are green for climb and red for sink.
            Tick(canvas, angle, 0.345, 0.415, 3.0, m == 0.0 ? kMark : (sign > 0.0 ? kGreen : kRed));
            // Zero is labelled only in the climb pass, so its number is printed once. Sink numbers
            // carry no minus sign.
            if (labels && (sign > 0.0 || m != 0.0))
            {
                // Holds dial units, not pixels, in spite of its type; Text does the conversion.
                const qzguiartcanvas::Point at{std::cos(angle) * 0.445, std::sin(angle) * 0.445};
                // A US unit is 200 ft/min and the dial is marked x100, so the number is doubled:
                // major 4 prints as 8, meaning 800 ft/min.
                Text(canvas, Number(us ? m * 2.0 : m), at.x, at.y, 0.045, 1.6, kMark);
            }
        }
    }
}

void DrawVario(qzguiartcanvas& canvas, bool us)
{
    Face(canvas);
    // The band the climb arc fills, over the scale's range.
    const double first = kDialPi + double(needles::kVarioFullScale);
    const double last = kDialPi - double(needles::kVarioFullScale);
    // Runs upwards from the smaller angle, which is named last. At the outer radius, 0.335 × 256 =
    // 86 pixels, a step of 0.01 rad is about 0.9 pixels, less than the 2.5 pixel stroke, so the
    // strokes merge into a solid band.
    for (double a = last; a <= first; a += 0.01)
    {
        Tick(canvas, a, 0.285, 0.335, 2.5, kTrack);
    }
    VarioScale(canvas, us, true);
    if (us)
    {
        Text(canvas, "x100", -0.17, 0.04, 0.045, 1.6, kMark);
        // Six characters at this height span about -0.285 to -0.055, right up to the band's inner
        // radius of 0.285. Larger or longer text here would run onto the band.
        Text(canvas, "ft/min", -0.17, -0.03, 0.045, 1.6, kMark);
    }
    else
    {
        Text(canvas, "m/s", -0.17, 0.0, 0.05, 1.8, kMark);
    }
}

// DialPicture takes a plain function of the canvas alone, so small wrappers like this one fix the
// unit.
void DrawVarioMetric(qzguiartcanvas& canvas)
{
    DrawVario(canvas, false);
}

void DrawVarioUs(qzguiartcanvas& canvas)
{
    DrawVario(canvas, true);
}

// The metric marks alone, without face, band or numbers, at the same angles as on the full metric
// dial.
void DrawVarioScale(qzguiartcanvas& canvas)
{
    VarioScale(canvas, false, false);
}

void DrawSpeed(qzguiartcanvas& canvas, bool us)
{
    const needles::speed_scale& scale = us ? needles::kSpeedUs : needles::kSpeedMetric;
    Face(canvas);
    const double top = us ? 300.0 : 600.0;
    const double fine = us ? 5.0 : 10.0;
    const double coarse = us ? 10.0 : 25.0;
    const double labelStep = us ? 10.0 : 20.0;
    const double wideLabelStep = us ? 50.0 : 100.0;
    // Steps finely below the scale's break point and coarsely from there on. The steps are whole
    // numbers, so v stays exact and the fmod tests against 0 below can be relied on.
    for (double v = 0.0; v <= top + 1e-9; v += v < scale.break_point ? fine : coarse)
    {
        const double angle = double(needles::SpeedAngle(float(v), scale));
        // Below the break every second fine mark gets a number: on the metric dial 40 is labelled
        // and 30 is not. Above it only multiples of 100 km/h or 50 kn are.
        const bool labelled =
            v <= scale.break_point ? std::fmod(v, labelStep) == 0.0 : std::fmod(v, wideLabelStep) == 0.0;
        Tick(canvas, angle, labelled ? 0.37 : 0.40, 0.45, labelled ? 3.0 : 1.5, kMark);
        if (labelled)
        {
            Text(canvas, Number(v), std::cos(angle) * 0.315, std::sin(angle) * 0.315, 0.05, 1.7, kMark);
        }
    }
    Text(canvas, us ? "kn" : "km/h", 0.0, -0.12, 0.06, 2.0, kMark);
}

void DrawSpeedMetric(qzguiartcanvas& canvas)
{
    DrawSpeed(canvas, false);
}

void DrawSpeedUs(qzguiartcanvas& canvas)
{
    DrawSpeed(canvas, true);
}

// White, along +x from the centre, on a dark edge so that it reads over any face.
void DrawSpeedNeedle(qzguiartcanvas& canvas)
{
    // Grow pushes the outline outwards, so the same shape drawn first dark and larger, then white
    // at 0, leaves a dark edge. The tip at 0.445 ends just inside the marks' outer radius of 0.45.
    const auto shape = [&](double grow, Colour colour)
    {
        canvas.FillPolygon({Px(-0.08 - grow, 0.022 + grow), Px(0.40, 0.009 + grow), Px(0.445 + grow, 0.0),
                            Px(0.40, -0.009 - grow), Px(-0.08 - grow, -0.022 - grow)},
                           colour);
    };
    shape(0.008, Rgb(20, 20, 20, 200));
    shape(0.0, Rgb(255, 255, 255));
    const qzguiartcanvas::Point c = Px(0.0, 0.0);
    canvas.FillCircle(c.x, c.y, 0.045 * kDialSize, Rgb(20, 20, 20));
    canvas.FillCircle(c.x, c.y, 0.035 * kDialSize, Rgb(255, 255, 255));
}

void DrawRose(qzguiartcanvas& canvas)
{
    const qzguiartcanvas::Point c = Px(0.0, 0.0);
    canvas.FillCircle(c.x, c.y, 0.495 * kDialSize, kRim);
    canvas.FillCircle(c.x, c.y, 0.475 * kDialSize, kRoseFace);
    for (int degrees = 0; degrees < 360; degrees += 10)
    {
        // Multiples of 90 are also multiples of 30, so major has to be tested before half when the
        // length is chosen.
        const bool major = degrees % 90 == 0;
        const bool half = degrees % 30 == 0;
        Tick(canvas, degrees * kDialPi / 180.0, major ? 0.36 : (half ? 0.39 : 0.42), 0.47, major ? 3.0 : 1.5,
             kRoseMark);
    }

    // North up, east right: the window turns the rose with the heading.
    const struct
    {
        const char* letter;
        // Degrees counter-clockwise from +x, not compass bearings: a bearing b sits at 90 - b, so
        // west, bearing 270, is at -180, the same as 180.
        double angle;
        Colour colour;
    } letters[] = {{"N", 90.0, kRed}, {"E", 0.0, kRoseMark}, {"S", 270.0, kRoseMark}, {"W", 180.0, kRoseMark}};

    for (const auto& l : letters)
    {
        const double a = l.angle * kDialPi / 180.0;
        Text(canvas, l.letter, std::cos(a) * 0.29, std::sin(a) * 0.29, 0.075, 3.0, l.colour);
    }
}

// Pointing up along the whole height: the window scales the picture with the wind's speed.
void DrawWindArrow(qzguiartcanvas& canvas)
{
    // The larger dark arrow goes first; the body over it leaves an edge of 0.03 units along the
    // shaft, about 8 pixels.
    canvas.FillPolygon({Px(0.0, 0.49), Px(0.3, 0.05), Px(0.12, 0.05), Px(0.12, -0.49), Px(-0.12, -0.49),
                        Px(-0.12, 0.05), Px(-0.3, 0.05)},
                       kArrowEdge);
    canvas.FillPolygon({Px(0.0, 0.45), Px(0.25, 0.08), Px(0.09, 0.08), Px(0.09, -0.46), Px(-0.09, -0.46),
                        Px(-0.09, 0.08), Px(-0.25, 0.08)},
                       kArrowBody);
}

// The aircraft from above, nose up, in the middle.
void DrawAirplane(qzguiartcanvas& canvas)
{
    // The outline runs clockwise from the nose, down the right side and back up the left. The left
    // points mirror the right ones, so a change to one side needs the same change on the other.
    const auto plane = [&](double grow, Colour colour)
    {
        const double g = grow;
        canvas.FillPolygon({Px(0.0, 0.16 + g), Px(0.025 + g, 0.12), Px(0.025 + g, 0.04 + g), Px(0.15 + g, 0.02 + g),
                            Px(0.15 + g, -0.02 - g), Px(0.02 + g, -0.03), Px(0.015 + g, -0.1), Px(0.06 + g, -0.11 + g),
                            Px(0.06 + g, -0.14 - g), Px(-0.06 - g, -0.14 - g), Px(-0.06 - g, -0.11 + g),
                            Px(-0.015 - g, -0.1), Px(-0.02 - g, -0.03), Px(-0.15 - g, -0.02 - g),
                            Px(-0.15 - g, 0.02 + g), Px(-0.025 - g, 0.04 + g), Px(-0.025 - g, 0.12)},
                           colour);
    };
    plane(0.01, Rgb(20, 20, 20, 220));
    plane(0.0, Rgb(250, 250, 250));
}

// The radar's blip: the aircraft from above, nose along +x, white so that the radar tints it; the radar puts the
// aircraft's place at (0.125, 0).
void DrawRadarAirplane(qzguiartcanvas& canvas)
{
    constexpr double kSize = 2.2;
    // Turns the nose-up outline a quarter clockwise, enlarges it and moves its origin to (0.125,
    // 0). The nose at (0, 0.16) lands at x = 0.125 + 0.352 = 0.477; with the dark edge it reaches
    // 0.495, so there is hardly room for a larger kSize before the picture's border at 0.5.
    const auto at = [](double x, double y) { return Px(0.125 + y * kSize, -x * kSize); };
    // Repeats the point list of DrawAirplane, so a new aircraft shape has to be entered in both.
    const auto plane = [&](double grow, Colour colour)
    {
        const double g = grow;
        canvas.FillPolygon({at(0.0, 0.16 + g), at(0.025 + g, 0.12), at(0.025 + g, 0.04 + g), at(0.15 + g, 0.02 + g),
                            at(0.15 + g, -0.02 - g), at(0.02 + g, -0.03), at(0.015 + g, -0.1), at(0.06 + g, -0.11 + g),
                            at(0.06 + g, -0.14 - g), at(-0.06 - g, -0.14 - g), at(-0.06 - g, -0.11 + g),
                            at(-0.015 - g, -0.1), at(-0.02 - g, -0.03), at(-0.15 - g, -0.02 - g),
                            at(-0.15 - g, 0.02 + g), at(-0.025 - g, 0.04 + g), at(-0.025 - g, 0.12)},
                           colour);
    };
    plane(0.008, Rgb(20, 20, 20, 220));
    plane(0.0, Rgb(255, 255, 255));
}

// The radar's rim arrow for an aircraft beyond the circle: pointing down (-y), its tip past the rim, which the
// radar puts at (0, -0.25); white so that the radar tints it.
void DrawRadarArrow(qzguiartcanvas& canvas)
{
    // The head's corners grow sideways by 1.6 g so that the dark edge also shows along the slanted
    // sides. With g = 0.025 the tip reaches -0.495, just inside the border.
    const auto arrow = [&](double g, Colour colour)
    {
        canvas.FillPolygon({Px(0.0, -0.47 - g), Px(0.2 + 1.6 * g, -0.2 + g), Px(0.07 + g, -0.2 + g),
                            Px(0.07 + g, 0.1 + g), Px(-0.07 - g, 0.1 + g), Px(-0.07 - g, -0.2 + g),
                            Px(-0.2 - 1.6 * g, -0.2 + g)},
                           colour);
    };
    arrow(0.025, Rgb(20, 20, 20, 220));
    arrow(0.0, Rgb(255, 255, 255));
}

// A new canvas for each call, so nothing from one picture can carry over into the next.
qzguiart::Atlas DialPicture(const std::string& name, void (*paint)(qzguiartcanvas&))
{
    qzguiartcanvas canvas(kDialSize, kDialSize);
    paint(canvas);
    return qzguiart::PictureOf(name, canvas);
}
} // namespace

namespace qzdials
{
std::vector<qzguiart::Atlas> DrawDials()
{
    return {
        DialPicture("compass", &DrawRose),
        DialPicture("compass_arrow", &DrawWindArrow),
        DialPicture("compass_airplane", &DrawAirplane),
        DialPicture("vario", &DrawVarioMetric),
        DialPicture("vario_us", &DrawVarioUs),
        DialPicture("vario_scale", &DrawVarioScale),
        DialPicture("speedometer", &DrawSpeedMetric),
        DialPicture("speedometer_us", &DrawSpeedUs),
        DialPicture("speedometer_indicator", &DrawSpeedNeedle),
        DialPicture("radar_airplane", &DrawRadarAirplane),
        DialPicture("radar_arrow", &DrawRadarArrow),
    };
}
} // namespace qzdials
