#include "qzguiart.h"
#include "qzguiartcanvas.h"
#include "qzguiartpaint.h"

#include <string>
#include <vector>

using namespace qzguiartpaint;

namespace
{
constexpr int32_t kPreviewSize = 256;

// A grey card with a large pale symbol and a diagonal stroke: "there is no picture" without any text to translate.
qzguiart::Atlas Placeholder(const std::string& name, bool scenery)
{
    qzguiartcanvas canvas(kPreviewSize, kPreviewSize);
    const double s = kPreviewSize;
    canvas.FillRoundRectGradient(2, 2, s - 2, s - 2, {12, 12, 12, 12}, Rgb(92, 98, 110), Rgb(58, 62, 72));
    const Colour pale = Rgb(150, 158, 172);
    if (scenery)
    {
        canvas.FillPolygon({{s * 0.18, s * 0.72},
                            {s * 0.4, s * 0.38},
                            {s * 0.54, s * 0.56},
                            {s * 0.66, s * 0.44},
                            {s * 0.84, s * 0.72}},
                           pale);
        canvas.FillCircle(s * 0.7, s * 0.28, s * 0.07, pale);
    }
    else
    {
        canvas.Line(s * 0.2, s * 0.5, s * 0.8, s * 0.5, s * 0.06, pale);   // wing
        canvas.Line(s * 0.5, s * 0.26, s * 0.5, s * 0.78, s * 0.07, pale); // fuselage
        canvas.Line(s * 0.38, s * 0.74, s * 0.62, s * 0.74, s * 0.05, pale);
    }
    canvas.Line(s * 0.22, s * 0.22, s * 0.78, s * 0.78, s * 0.035, Rgb(196, 70, 64));
    return qzguiart::PictureOf(name, canvas);
}

// The aircraft picker's stage behind the preview: a sky-to-hangar-floor gradient with a soft rim, so a preview
// with transparent corners stands on something.
qzguiart::Atlas PickerBackground()
{
    qzguiartcanvas canvas(kPreviewSize, kPreviewSize);
    const double s = kPreviewSize;
    canvas.FillRoundRectGradient(0, 0, s, s, {10, 10, 10, 10}, Rgb(70, 76, 88), Rgb(34, 37, 44));
    canvas.FillRoundRectGradient(3, 3, s - 3, s - 3, {8, 8, 8, 8}, Rgb(188, 202, 220), Rgb(120, 128, 140));
    return qzguiart::PictureOf("modelloader_background", canvas);
}
} // namespace

namespace qzguiart
{
std::vector<Atlas> DrawPreviewPlaceholders()
{
    return {Placeholder("noscenerypreview", true), Placeholder("nomodelpreview", false)};
}

std::vector<Atlas> DrawPickerBackgrounds()
{
    return {PickerBackground()};
}
} // namespace qzguiart
