#include "qzguiart.h"
#include "qzguiartcanvas.h"
#include "qzguiartpaint.h"

#include <vector>

// The multiplayer window's talk icon: a microphone with two sound waves, white with a dark rim so that it reads
// over any aircraft preview, on transparent. 32 × 32.
namespace qzguiart
{
std::vector<Atlas> DrawTalkIcon()
{
    using qzguiartpaint::Colour;
    using qzguiartpaint::Rgb;
    constexpr int32_t kTalkSize = 32;
    const Colour rim = Rgb(20, 20, 20, 230);
    const Colour fill = Rgb(255, 255, 255);
    const Colour wave = Rgb(90, 230, 90);
    qzguiartcanvas canvas(kTalkSize, kTalkSize);
    for (int32_t y = 0; y < kTalkSize; ++y)
    {
        for (int32_t x = 0; x < kTalkSize; ++x)
        {
            canvas.SetPixel(x, y, Rgb(255, 255, 255, 0));
        }
    }
    // Rim first, the white shapes over it one pixel smaller.
    canvas.FillRoundRect(7.0, 3.0, 17.0, 20.0, 5.0, rim);
    canvas.Line(12.0, 20.0, 12.0, 27.0, 4.0, rim);
    canvas.Line(7.0, 28.0, 17.0, 28.0, 4.0, rim);
    canvas.FillRoundRect(8.0, 4.0, 16.0, 19.0, 4.0, fill);
    canvas.Line(12.0, 20.0, 12.0, 27.0, 2.0, fill);
    canvas.Line(8.0, 28.0, 16.0, 28.0, 2.0, fill);
    canvas.Ring(12.0, 12.0, 10.0, 2.0, Rgb(0, 0, 0, 0));
    canvas.Line(21.0, 8.0, 23.0, 12.0, 2.5, wave);
    canvas.Line(23.0, 12.0, 21.0, 16.0, 2.5, wave);
    canvas.Line(25.0, 5.0, 28.0, 12.0, 2.5, wave);
    canvas.Line(28.0, 12.0, 25.0, 19.0, 2.5, wave);
    return {PictureOf("talkicon", canvas)};
}
} // namespace qzguiart
