#include "qzguiart.h"
#include "qzguiartcanvas.h"
#include "qzguiartpaint.h"

// The transmitter window's background: a transmitter seen from the front, with its two gimbals where the window's
// off-screen camera puts the sticks. That camera spans x −512 to 512 over the picture's width and the sticks stand
// at x ±250, y −32, so on the picture they sit at a quarter and three quarters of the width, a little below the
// middle. The upper middle stays plain for the two mode boxes.
namespace
{
using qzguiartpaint::Colour;
using qzguiartpaint::Rgb;

constexpr int32_t kWidth = 512;
constexpr int32_t kHeight = 320;
constexpr double kScale = kWidth / 1024.0;                // picture pixels per camera unit
constexpr double kStickX = 250.0 * kScale;                // from the middle
constexpr double kStickY = kHeight / 2.0 + 32.0 * kScale; // from the top
constexpr double kGimbalRadius = 62.0;

const Colour kBody = Rgb(58, 64, 78);
const Colour kBodyLight = Rgb(92, 102, 122);
const Colour kEdge = Rgb(24, 27, 34);
const Colour kRecess = Rgb(34, 38, 48);
const Colour kRim = Rgb(120, 128, 144);
const Colour kSwitch = Rgb(196, 202, 212);
const Colour kDisplay = Rgb(110, 180, 220);

void GimbalRecess(qzguiartcanvas& canvas, double cx, double cy)
{
    canvas.FillCircle(cx, cy, kGimbalRadius + 4.0, kEdge);
    canvas.FillCircle(cx, cy, kGimbalRadius, kRecess);
    canvas.Ring(cx, cy, kGimbalRadius - 6.0, 2.0, kRim);
    // The cross of the stick's travel.
    canvas.Line(cx - kGimbalRadius + 14.0, cy, cx + kGimbalRadius - 14.0, cy, 1.5, kRim);
    canvas.Line(cx, cy - kGimbalRadius + 14.0, cx, cy + kGimbalRadius - 14.0, 1.5, kRim);
    canvas.FillCircle(cx, cy, 10.0, kEdge);
}

void Transmitter(qzguiartcanvas& canvas)
{
    canvas.Line(kWidth * 0.5 + 150.0, 40.0, kWidth * 0.5 + 190.0, 4.0, 6.0, kEdge); // antenna
    canvas.FillRoundRect(8.0, 34.0, kWidth - 8.0, kHeight - 8.0, 34.0, kEdge);
    const double radii[4] = {31.0, 31.0, 31.0, 31.0};
    canvas.FillRoundRectGradient(11.0, 37.0, kWidth - 11.0, kHeight - 11.0, radii, kBodyLight, kBody);
    for (int side = -1; side <= 1; side += 2)
    {
        const double cx = kWidth / 2.0 + side * kStickX;
        GimbalRecess(canvas, cx, kStickY);
        // A switch above each gimbal and a trim slot beside it.
        canvas.FillRoundRect(cx - 4.0, 48.0, cx + 4.0, 76.0, 3.0, kSwitch);
        const double slot = cx + side * (kGimbalRadius + 16.0);
        canvas.FillRoundRect(slot - 3.0, kStickY - 40.0, slot + 3.0, kStickY + 40.0, 3.0, kEdge);
    }
    canvas.FillRoundRect(kWidth / 2.0 - 44.0, kHeight - 92.0, kWidth / 2.0 + 44.0, kHeight - 52.0, 6.0, kEdge);
    canvas.FillRoundRect(kWidth / 2.0 - 41.0, kHeight - 89.0, kWidth / 2.0 + 41.0, kHeight - 55.0, 4.0, kDisplay);
}
} // namespace

namespace qzguiart
{
std::vector<Atlas> DrawTransmitterPictures()
{
    qzguiartcanvas canvas(kWidth, kHeight);
    Transmitter(canvas);
    return {PictureOf("transmitter_background", canvas)};
}
} // namespace qzguiart
