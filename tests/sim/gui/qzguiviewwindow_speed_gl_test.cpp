/*
 * Checks the drawn airspeed needle against the window's own NeedleAngle. A scene, an aircraft
 * flying at a set velocity and a pilot bound to it by id are built first; then one frame is drawn,
 * its pixels are searched for the needle's direction, and the two angles are compared. The working
 * directory, the current simulation and player slot 0 are shared state, set before the window
 * exists and put back at the end in an order that leaves no pointer to a destroyed local.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_shellpainter.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzguiviewwindow_speed.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_dialpicture.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_gui.h"
#include "support/qztest_shippedshaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>

// The speedometer on llvmpipe: the generated dial and needle pictures drawn by the window through the real painter
// into a target and read back; the needle is found as the white on a circle around the dial's centre.
namespace
{
constexpr int32_t kSpeedSide = 512; // target pixels

// The mean direction (radians, counter-clockwise, y up) of the white pixels on a circle; NaN without any.
double WhiteDirection(const qzlist<uint8_t>& image, double cx, double cy, double radius)
{
    double sx = 0.0;
    double sy = 0.0;
    int found = 0;
    // Quarter-degree steps sample densely enough to miss no pixel: at a radius of 56 pixels the
    // circle is about 352 pixels long, so a pixel is hit about four times.
    for (int step = 0; step < 1440; ++step)
    {
        const double a = step * std::numbers::pi / 720.0;
        const int x = int(std::lround(cx + std::cos(a) * radius));
        const int y = int(std::lround(cy + std::sin(a) * radius));
        if (x < 0 || y < 0 || x >= kSpeedSide || y >= kSpeedSide)
        {
            continue;
        }
        // With the bottom row first, y grows upwards as the angles do, so no flip is needed.
        const uint8_t* p = image.data + (size_t(y) * kSpeedSide + size_t(x)) * 4; // bottom row first
        if (p[0] >= 235 && p[1] >= 235 && p[2] >= 235)
        {
            // Unit vectors are summed rather than angles, because angles break at the wrap: hits
            // at 359° and 1° would average to 180°, while their vectors point to 0°.
            sx += std::cos(a);
            sy += std::sin(a);
            ++found;
        }
    }
    // atan2(0, 0) gives 0, which would pass for a needle pointing right, so an empty search needs
    // its own value.
    return found > 0 ? std::atan2(sy, sx) : std::nan("");
}
} // namespace

TEST(qzguiviewwindow_speed_gl, TheGeneratedNeedleAt120KmhPointsWhereNeedleAngleSays)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shipped;
            const std::filesystem::path before = std::filesystem::current_path();
            // The working directory belongs to the whole process. It is restored only after the
            // inner block closes, so the locals' destructors still run in the data directory.
            std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
            {
                qztest_gui gui;
                qzsim_main main(800, 600);
                qzsim_main::SetCurrent(&main);
                qzscene scene{nullptr};
                main.scene = &scene;
                auto* aircraft = new qzscenemodel(&scene, qzstring_u8("trainer"));
                scene.AddSceneModel(aircraft, 0, 0, 0, 0);
                aircraft->radius = 1.0;
                // In metres per second: 120 km/h is 33.3 m/s. The 120.0 given to NeedleAngle below
                // matches it only while the window shows metric units.
                aircraft->state.velocity = {120.0 / 3.6, 0.0, 0.0};
                qzsimplayer pilot(0, nullptr);
                pilot.SetAircraftId(aircraft->id);
                qzsim::SetPlayer(0, &pilot);
                qzpaint paint(qzstring("en"), true, false, false, false);
                qzpaint_shellpainter shell(paint);

                auto* window = new qzguiviewwindow_speed(&pilot, &shell);
                qzguiarea area;
                qzlist<uint8_t> pixels;
                ASSERT_TRUE(qztest_DrawDialPicture(renderer, paint, *window, kSpeedSide, 256, 224, area, pixels));

                // The dial covers the content and the title strip above it (y up), as wide as the content.
                const qzguiframe* strip = window->GetTitleStrip();
                // A missing or hidden strip adds nothing. With content 200 high at y 0 and a strip
                // of 30, the centre lies at 115 instead of 100.
                const double t = strip != nullptr && strip->IsShown() ? strip->GetAbsoluteRect().height : 0.0;
                const double cx = area.x + area.width * 0.5;
                const double cy = area.y + (area.height + t) * 0.5;
                const double found = WhiteDirection(pixels, cx, cy, 0.22 * area.width);
                ASSERT_FALSE(std::isnan(found)) << "no white needle around " << cx << ", " << cy;
                const double expected = window->NeedleAngle(120.0);
                // atan2 stays within ±180° while the dial's angles go beyond that: -130° found
                // against 230° expected differ by -360°, which remainder turns into 0.
                EXPECT_NEAR(std::remainder(found - expected, 2.0 * std::numbers::pi) * 180.0 / std::numbers::pi, 0.0,
                            2.0);

                // The slot holds the address of the local pilot, so it is emptied before the pilot
                // goes.
                qzsim::SetPlayer(0, nullptr);
                while (!scene.models.IsEmpty())
                {
                    scene.RemoveSceneModel(scene.models[scene.models.count - 1]);
                }
                // The scene is declared after main and so destroyed before it; main must not keep
                // the pointer.
                main.scene = nullptr;
                qzsim_main::SetCurrent(nullptr);
            }
            std::filesystem::current_path(before);
        });
}
