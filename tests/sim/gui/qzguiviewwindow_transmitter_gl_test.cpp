/*
 * Renders the transmitter window offscreen twice, with the trainer source answering true and then
 * false, and tells the stick pairs apart by counting coloured pixels. The pilot needs an aircraft
 * and a controller before the window is made, and the content gets a fixed size before the first
 * render. The trainer source, player slot 0 and the working directory outlast the test's locals,
 * so they are reset at the end.
 */
#include "core/strings/qzstring_u8.h"
#include "input/qzcontroller_rc.h"
#include "physics/model/modelinformation.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_fbo.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzguiviewwindow_transmitter.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_gui.h"
#include "support/qztest_shippedshaders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

// The transmitter's sticks on llvmpipe: the committed stick mesh and textures rendered into the window's target and
// read back.
namespace
{
constexpr int32_t kWidth = 256; // content pixels
constexpr int32_t kHeight = 160;

struct counts
{
    int green = 0;
    int red = 0;
    int gray = 0;
};

// Sorts the opaque pixels by their dominant channel and leaves the rest uncounted. An empty image
// gives zero for each colour.
counts Count(const qzlist<uint8_t>& image)
{
    counts c;
    // Adding 3 to the index, not taking 3 from the unsigned count, keeps an empty list from
    // wrapping to a huge limit.
    for (uint64_t i = 0; i + 3 < image.GetCount(); i += 4)
    {
        const int r = image[i];
        const int g = image[i + 1];
        const int b = image[i + 2];
        if (image[i + 3] < 128)
        {
            continue;
        }
        // Green must be more than twice each other channel: (40, 180, 60) counts, (90, 150, 80)
        // does not, as 150 is below 180. Shaded grays therefore stay out of the coloured counts,
        // which must be exactly 0 without the trainer.
        if (g > 100 && g > 2 * r && g > 2 * b)
        {
            ++c.green;
        }
        else if (r > 100 && r > 2 * g && r > 2 * b)
        {
            ++c.red;
        }
        else if (r > 60 && std::abs(r - g) < 30 && std::abs(r - b) < 30)
        {
            // Near-equal channels above 60, so dark pixels are not taken for a stick: (120, 125,
            // 118) counts, (50, 50, 50) does not.
            ++c.gray;
        }
    }
    return c;
}

// At file level because the trainer source captures nothing; the test flips it between two renders
// of the same window.
bool s_TrainerOn = false;

TEST(qzguiviewwindow_transmitter_gl, TheTrainerShowsAGreenAndARedPairAndOtherwiseOneGrayPair)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl&)
        {
            const qztest_shippedshaders shipped;
            const std::filesystem::path before = std::filesystem::current_path();
            std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
            {
                qztest_gui gui;
                qzscene scene{nullptr};
                auto* aircraft = new qzscenemodel(&scene, qzstring_u8("trainer"));
                scene.AddSceneModel(aircraft, 0, 0, 0, 0);
                aircraft->model_flags = int32_t(modelinformation::kAirplane);
                qzsimplayer pilot(0, nullptr);
                pilot.SetAircraftId(aircraft->id);
                qztest_controller_ptr controller(qzcontroller_rc::ConstructDefault());
                controller->SetDeviceType(qzcontroller_rc::kLayoutRc);
                pilot.SetController(controller.get());
                qzsim::SetPlayer(0, &pilot);
                // Set A and set B apart, so that neither pair hides the other.
                qzguiviewwindow_transmitter::SetTrainerSource(
                    [](const qzsimplayer&, int32_t, int32_t, double a[4], double b[4])
                    {
                        // Two channels at opposite ends of their travel, +1 for set A and -1 for
                        // set B. Both sets are filled on each call; only the returned flag changes
                        // between the renders.
                        a[0] = 1.0;
                        a[3] = 1.0;
                        b[0] = -1.0;
                        b[3] = -1.0;
                        return s_TrainerOn;
                    });

                auto* window = new qzguiviewwindow_transmitter(&pilot);
                qztest_gui::Root().AddFreeChild(window, 1, {});
                window->Open();
                ASSERT_NE(window->GetStick(), nullptr);
                qzguiframe* content = window->GetContentArea();
                // The minimum goes first so that it cannot hold the content above the 256 × 160
                // set next.
                content->SetMinSize(0, 0);
                content->SetSize(kWidth, kHeight);
                content->UpdateAbsoluteRect();

                const auto render = [&]
                {
                    // Drawn anew on each call, so a changed trainer flag shows in the pixels read
                    // back just after.
                    window->RenderOffscreen();
                    qzlist<uint8_t> pixels;
                    int32_t width = kWidth;
                    int32_t height = kHeight;
                    qzrenderer_fbo* target = window->GetFramebuffer().GetObject();
                    EXPECT_NE(target, nullptr);
                    // The expectation above does not stop the test. Without a target the list
                    // stays empty and the counts are zero.
                    if (target != nullptr)
                    {
                        EXPECT_TRUE(target->ReadPixelsRGBA(width, height, pixels));
                    }
                    return Count(pixels);
                };
                s_TrainerOn = true;
                const counts trainer = render();
                EXPECT_GT(trainer.green, 20);
                EXPECT_GT(trainer.red, 20);
                s_TrainerOn = false;
                const counts alone = render();
                EXPECT_EQ(alone.green, 0);
                EXPECT_EQ(alone.red, 0);
                EXPECT_GT(alone.gray, 20);

                window->Close();
                // The source is set on the class, not on this window, and would carry over into
                // later tests.
                qzguiviewwindow_transmitter::SetTrainerSource(nullptr);
                qzsim::SetPlayer(0, nullptr);
                // The controller is declared after the pilot and so destroyed first; the pilot
                // must let go of it before that.
                pilot.SetController(nullptr);
                scene.RemoveSceneModel(aircraft);
            }
            // Runs after the inner block, so the locals are destroyed while the data directory is
            // still current.
            std::filesystem::current_path(before);
        });
}
} // namespace
