/*
 * Paints the ten pictures of the controller set-up. Three functions each describe a device by a
 * body painter and its stick centres, and Draw combines them: the body first, then the gimbals,
 * then the arrows or rings for the chosen kind. DrawDevicePictures runs each device through the
 * three kinds and then shrinks the plain versions into one picture for the device choice.
 * Coordinates are fixed pixels on a 256-pixel square with y counted downwards, so changing the
 * size means changing the shapes as well.
 */
#include "qzguiart.h"
#include "qzguiartcanvas.h"
#include "qzguiartpaint.h"

#include <functional>
#include <string>

// The controller set-up's device pictures: a transmitter, a joystick and a gamepad seen from the front, each
// plain, with arrows to every limit of its sticks (move) and with rings round the sticks' centres (center), and
// the three side by side for the device type choice. The sticks sit where the wizard's stick frames go.
namespace
{
using qzguiartpaint::Colour;
using qzguiartpaint::Rgb;

constexpr int32_t kSize = 256;
// Added to a frame's top left corner to get the stick's centre: a frame at x 35 gives 35 + 32 =
// 67.
constexpr double kFrameHalf = 32.0; // half of a wizard stick frame

const Colour kBody = Rgb(64, 72, 88);
const Colour kBodyLight = Rgb(96, 108, 128);
const Colour kEdge = Rgb(28, 32, 40);
const Colour kGimbal = Rgb(36, 40, 50);
const Colour kStick = Rgb(200, 206, 216);
const Colour kMove = Rgb(232, 120, 24);
const Colour kCentre = Rgb(40, 170, 90);

// The stick fields have no defaults, so each function that builds a device must fill in both pairs
// and the flag.
struct Device
{
    std::function<void(qzguiartcanvas&)> body;
    double sticks[2][2]; // centres, x then y from the top; one stick when both are the same
    bool two;
};

// Paints from the outside in, each circle over the last: a rim 2 pixels wide, the dark well, the
// stick's cap and a highlight shifted up and to the left.
void Gimbal(qzguiartcanvas& canvas, double cx, double cy, double radius)
{
    canvas.FillCircle(cx, cy, radius + 2.0, kEdge);
    canvas.FillCircle(cx, cy, radius, kGimbal);
    canvas.FillCircle(cx, cy, radius * 0.35, kStick);
    canvas.FillCircle(cx - radius * 0.1, cy - radius * 0.1, radius * 0.15, Rgb(240, 244, 250));
}

Device Transmitter()
{
    Device device;
    device.body = [](qzguiartcanvas& canvas)
    {
        canvas.Line(200.0, 40.0, 226.0, 6.0, 5.0, kEdge); // antenna
        canvas.FillRoundRect(14.0, 44.0, 242.0, 200.0, 22.0, kEdge);
        const double radii[4] = {20.0, 20.0, 20.0, 20.0};
        // Lies 3 pixels inside the dark shape on every side, with radii 2 smaller, so that shape
        // remains visible as an outline.
        canvas.FillRoundRectGradient(17.0, 47.0, 239.0, 197.0, radii, kBodyLight, kBody);
        canvas.FillRoundRect(98.0, 150.0, 158.0, 178.0, 4.0, Rgb(120, 190, 230)); // display
        for (int i = 0; i < 2; ++i)
        {
            canvas.FillCircle(34.0 + 188.0 * i, 60.0, 5.0, kStick); // switches
        }
    };
    // The frames start at (35, 68) and (155, 68), which puts the centres at (67, 100) and (187,
    // 100). The numbers must match the places where the wizard draws its frames.
    device.sticks[0][0] = 35.0 + kFrameHalf;
    device.sticks[0][1] = 68.0 + kFrameHalf;
    device.sticks[1][0] = 155.0 + kFrameHalf;
    device.sticks[1][1] = 68.0 + kFrameHalf;
    device.two = true;
    return device;
}

Device Joystick()
{
    Device device;
    device.body = [](qzguiartcanvas& canvas)
    {
        canvas.FillRoundRect(48.0, 170.0, 208.0, 230.0, 18.0, kEdge);
        const double radii[4] = {16.0, 16.0, 16.0, 16.0};
        canvas.FillRoundRectGradient(51.0, 173.0, 205.0, 227.0, radii, kBodyLight, kBody);
        canvas.FillCircle(180.0, 196.0, 8.0, Rgb(210, 60, 50)); // base button
        // The shaft ends at y 110, inside the gimbal that Draw paints afterwards round y 100 with
        // radius 30, so its upper end is hidden.
        canvas.Line(128.0, 190.0, 128.0, 110.0, 16.0, kEdge);    // shaft
        // The narrower line leaves 2.5 pixels of the dark one visible on each side.
        canvas.Line(128.0, 188.0, 128.0, 112.0, 11.0, kBodyLight);
    };
    // Both entries get the same centre, but it is the flag below that makes Draw paint a single
    // stick.
    device.sticks[0][0] = device.sticks[1][0] = 128.0;
    device.sticks[0][1] = device.sticks[1][1] = 100.0;
    device.two = false;
    return device;
}

Device Gamepad()
{
    Device device;
    device.body = [](qzguiartcanvas& canvas)
    {
        // The dark shapes of the grips and body all come first and the lighter ones follow 3
        // pixels smaller, so no outline runs through the places where the parts meet.
        canvas.FillCircle(58.0, 140.0, 50.0, kEdge); // grips
        canvas.FillCircle(198.0, 140.0, 50.0, kEdge);
        canvas.FillRoundRect(30.0, 56.0, 226.0, 150.0, 40.0, kEdge);
        canvas.FillCircle(58.0, 140.0, 47.0, kBody);
        canvas.FillCircle(198.0, 140.0, 47.0, kBody);
        const double radii[4] = {37.0, 37.0, 37.0, 37.0};
        canvas.FillRoundRectGradient(33.0, 59.0, 223.0, 147.0, radii, kBodyLight, kBody);
        const Colour buttons[4] = {Rgb(60, 180, 90), Rgb(210, 60, 50), Rgb(60, 120, 220), Rgb(230, 190, 40)};
        for (int i = 0; i < 4; ++i)
        {
            // Places the buttons in a cross round (206, 72): 0 below, 1 to the right, 2 to the
            // left and 3 above. Button 0, for example, lands at (206, 81).
            const double dx = i == 1 ? 9.0 : (i == 2 ? -9.0 : 0.0);
            const double dy = i == 0 ? 9.0 : (i == 3 ? -9.0 : 0.0);
            canvas.FillCircle(206.0 + dx, 72.0 + dy, 4.5, buttons[i]);
        }
    };
    device.sticks[0][0] = 60.0 + kFrameHalf;
    device.sticks[0][1] = 61.0 + kFrameHalf;
    device.sticks[1][0] = 130.0 + kFrameHalf;
    device.sticks[1][1] = 61.0 + kFrameHalf;
    device.two = true;
    return device;
}

// 0 the device, 1 with arrows to the limits, 2 with rings round the centres.
void Draw(qzguiartcanvas& canvas, const Device& device, int kind)
{
    device.body(canvas);
    // A lone stick has room for a larger gimbal.
    const double radius = device.two ? 22.0 : 30.0;
    for (int s = 0; s < (device.two ? 2 : 1); ++s)
    {
        const double cx = device.sticks[s][0];
        const double cy = device.sticks[s][1];
        Gimbal(canvas, cx, cy, radius);
        if (kind == 1)
        {
            // Puts the arrows 6 pixels beyond the well, clear of its 2-pixel rim: 28 from the
            // centre for a pair of sticks, 36 for a single one. On the gamepad the arrows facing
            // each other sit at x 120 and 134.
            const double reach = radius + 6.0;
            qzguiartpaint::Arrow(canvas, cx + reach, cy, 6.0, 0, kMove);
            qzguiartpaint::Arrow(canvas, cx - reach, cy, 6.0, 1, kMove);
            qzguiartpaint::Arrow(canvas, cx, cy - reach, 6.0, 2, kMove);
            qzguiartpaint::Arrow(canvas, cx, cy + reach, 6.0, 3, kMove);
        }
        else if (kind == 2)
        {
            // The ring runs between the cap and the rim: with radius 22 it lies at 12.1, while the
            // cap ends at 7.7.
            canvas.Ring(cx, cy, radius * 0.55, 2.5, kCentre);
            canvas.FillCircle(cx, cy, 3.0, kCentre);
        }
    }
}

// Calls the painter before it returns, which is why callers may pass lambdas that capture their
// local variables by reference.
qzguiart::Atlas Picture(const std::string& name, const std::function<void(qzguiartcanvas&)>& paint)
{
    qzguiartcanvas canvas(kSize, kSize);
    paint(canvas);
    return qzguiart::PictureOf(name, canvas);
}
} // namespace

namespace qzguiart
{
std::vector<Atlas> DrawDevicePictures()
{
    const Device devices[3] = {Transmitter(), Joystick(), Gamepad()};
    const char* names[3] = {"easy_rccontrol", "easy_joystick", "easy_gamepad"};
    const char* suffixes[3] = {"", "_move", "_center"};
    std::vector<Atlas> pictures;
    // The kind is the outer loop, so the order is three plain pictures, three with arrows, then
    // three with rings. The suffix and what Draw adds are both chosen by this index and must stay
    // in step.
    for (int kind = 0; kind < 3; ++kind)
    {
        for (int d = 0; d < 3; ++d)
        {
            pictures.push_back(Picture(std::string(names[d]) + suffixes[kind],
                                       [&](qzguiartcanvas& canvas) { Draw(canvas, devices[d], kind); }));
        }
    }
    // The three side by side at a third of their size, for the choice of the device type.
    pictures.push_back(Picture("easy_selectdevice",
                               [&](qzguiartcanvas& canvas)
                               {
                                   // 256 / 3 gives 85, so the three devices cover columns 0 to 254
                                   // and the last column stays free.
                                   constexpr int32_t kThird = kSize / 3;
                                   for (int d = 0; d < 3; ++d)
                                   {
                                       // Every device is drawn at full size first, because its
                                       // coordinates cannot be scaled.
                                       qzguiartcanvas full(kSize, kSize);
                                       Draw(full, devices[d], 0);
                                       const std::vector<uint8_t> rgba = full.ToRgba8();
                                       for (int32_t y = 0; y < kThird; ++y)
                                       {
                                           for (int32_t x = 0; x < kThird; ++x)
                                           {
                                               // Takes the middle pixel of each 3 × 3 block without
                                               // averaging. For x = 84 that is column 253, still
                                               // inside the picture.
                                               const size_t at = (size_t(3 * y + 1) * kSize + size_t(3 * x + 1)) * 4;
                                               // Fully transparent pixels are skipped, leaving the
                                               // canvas as it was there.
                                               if (rgba[at + 3] != 0)
                                               {
                                                   // Device d starts at column d × 85, and all three
                                                   // start at row 85, which centres them vertically to
                                                   // within a pixel.
                                                   canvas.SetPixel(
                                                       d * kThird + x, kThird + y,
                                                       Rgb(rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]));
                                               }
                                           }
                                       }
                                   }
                               }));
    return pictures;
}
} // namespace qzguiart
