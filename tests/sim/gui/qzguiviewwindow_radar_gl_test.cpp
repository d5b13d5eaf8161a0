#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_shellpainter.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzguiviewwindow_radar.h"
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

// The radar on llvmpipe: the generated blip picture drawn by the window through the real painter into a target and
// read back; the white blip's centroid is compared with where the radar's mapping puts the aircraft.
namespace
{
constexpr int32_t kRadarGlSide = 512; // target pixels
} // namespace

TEST(qzguiviewwindow_radar_gl, TheWhiteBlipLiesWhereTheMappingPutsTheAircraft)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shipped;
            const std::filesystem::path before = std::filesystem::current_path();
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
                qzsimplayer pilot(0, nullptr);
                pilot.SetAircraftId(aircraft->id);
                pilot.CreateModelViews(nullptr);
                pilot.SelectFixedView();
                qzsim::SetPlayer(0, &pilot);
                // 18 m from the pilot at the pilot's height, standing: 0.025 radar units a metre, 0.45 of the radius.
                const qzcamera camera = pilot.BuildCamera();
                const double bearing = std::atan2(camera.direction.y, camera.direction.x) - std::numbers::pi / 4.0;
                aircraft->state.position = {camera.position.x + 18.0 * std::cos(bearing),
                                            camera.position.y + 18.0 * std::sin(bearing), camera.position.z};
                qzpaint paint(qzstring("en"), true, false, false, false);
                qzpaint_shellpainter shell(paint);

                auto* window = new qzguiviewwindow_radar(&pilot, &shell);
                qzguiarea area;
                qzlist<uint8_t> pixels;
                ASSERT_TRUE(qztest_DrawDialPicture(renderer, paint, *window, kRadarGlSide, 288, 256, area, pixels));

                // Without start positions and runways the camera's direction is at the top, so the aircraft lies
                // 45 degrees to its right: at 0.45 of the radius, the radius 0.4 of the square dial (the content
                // less the title strip across, the content's height upwards), y up.
                const qzguiframe* strip = window->GetTitleStrip();
                const double t = strip != nullptr && strip->IsShown() ? strip->GetAbsoluteRect().height : 0.0;
                const double r = 0.45 * qzguiviewwindow_radar::kFrameScale;
                const double a = std::numbers::pi / 4.0;
                const double ex = area.x + area.width * 0.5 + r * std::cos(a) * (area.width - t);
                const double ey = area.y + area.height * 0.5 + r * std::sin(a) * area.height;
                double sx = 0.0;
                double sy = 0.0;
                int found = 0;
                const int reach = 16;
                for (int y = int(ey) - reach; y <= int(ey) + reach; ++y)
                {
                    for (int x = int(ex) - reach; x <= int(ex) + reach; ++x)
                    {
                        const uint8_t* p = pixels.data + (size_t(y) * kRadarGlSide + size_t(x)) * 4; // bottom first
                        if (p[0] >= 200 && p[1] >= 200 && p[2] >= 200)
                        {
                            sx += x;
                            sy += y;
                            ++found;
                        }
                    }
                }
                ASSERT_GT(found, 20) << "no white blip around " << ex << ", " << ey;
                EXPECT_NEAR(sx / found, ex, 2.0);
                EXPECT_NEAR(sy / found, ey, 2.0);

                qzsim::SetPlayer(0, nullptr);
                while (!scene.models.IsEmpty())
                {
                    scene.RemoveSceneModel(scene.models[scene.models.count - 1]);
                }
                main.scene = nullptr;
                qzsim_main::SetCurrent(nullptr);
            }
            std::filesystem::current_path(before);
        });
}
