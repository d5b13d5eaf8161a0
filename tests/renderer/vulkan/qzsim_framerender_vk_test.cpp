#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "scene/qzscene.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "shell/rcsim_frontend.h"
#include "sim/qzsim_configrenderhost.h"
#include "sim/qzsim_standalone.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_ppm.h"
#include "support/qztest_tempfolder.h"
#include "support/qztest_vulkan.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// The program's frame (the default field, the trainer at rest before the first click in the follow view, noon, the
// lowest and the default quality level) drawn once through the OpenGL back end on llvmpipe and once through the Vulkan
// one on lavapipe, both read back from the front end's screen framebuffer and compared. The two drivers share Mesa's
// software rasteriser, so a pixel away from an edge is shaded the same; the tolerance covers what the APIs
// leave to each: rounding of interpolated values and of the blended sky (a few levels) and the pixels along
// edges, where the two APIs' rules can give a pixel to the other side.
//
// Each back end also draws the frame with the sky and the far clouds drawn directly instead of from the sky impostor
// (its density set to 0); the impostor's picture must match that one within the same tolerance.
namespace
{
constexpr int32_t kFrameVkWidth = 320;
constexpr int32_t kFrameVkHeight = 240;
constexpr int32_t kFrameVkFrames = 24; // past the cube-map countdown and the first uploads
constexpr int32_t kFrameVkChannelTolerance = 8;

class framevk_renderhost : public qzsim_configrenderhost
{
public:
    using qzsim_configrenderhost::qzsim_configrenderhost;

    void GetWindowSize(int32_t& width, int32_t& height) const override
    {
        width = kFrameVkWidth;
        height = kFrameVkHeight;
    }
};

// Draws the program's frames over a fresh user folder with the current renderer and reads the last one back (RGBA,
// bottom row first). Render thread, from the data folder.
std::vector<uint8_t> FrameVkDrawProgram(const std::string& userFolder, int32_t level, bool impostor)
{
    std::vector<uint8_t> picture;
    qzsim_standalone program(
        userFolder, kFrameVkWidth, kFrameVkHeight,
        [level](module_config& config)
        {
            config.Write([level](qzsettings_sim& settings) { settings.graphics_quality = level; });
            qzsim::GetSettings().time_of_day = 0.5;
        },
        [](module_config* config) { return std::make_unique<framevk_renderhost>(config); });
    if (qzscene* scene = qzscene::GetCurrent(); scene != nullptr && !impostor)
    {
        scene->sky_impostor_density = 0.0;
    }
    // Fixed steps, the same for both back ends: whatever moves with time moves alike.
    for (int32_t i = 0; i < kFrameVkFrames; ++i)
    {
        program.Frame(1.0 + i / 30.0, 1.0 / 30.0);
    }
    qzrenderer::GetCurrent()->gl_Finish();
    qzrenderer_framebuffer& screen = program.GetFrontend().GetScreenFramebuffer();
    int32_t width = kFrameVkWidth;
    int32_t height = kFrameVkHeight;
    qzlist<uint8_t> pixels;
    if (screen.GetObject() != nullptr && screen.GetObject()->ReadPixelsRGBA(width, height, pixels) &&
        width == kFrameVkWidth && height == kFrameVkHeight)
    {
        picture.assign(pixels.begin(), pixels.end());
    }
    return picture;
}

void FrameVkRecreateWindow(bool vulkan)
{
    qzplatform_window::Destroy();
    EXPECT_TRUE(qzplatform_window::Create("rcsim frame test", 0, 0, kFrameVkWidth, kFrameVkHeight, vulkan));
}

// The program's frame through one back end, on a window of its kind; empty when it could not be drawn.
std::vector<uint8_t> FrameVkPicture(bool vulkan, const std::string& userFolder, int32_t level, bool impostor)
{
    std::vector<uint8_t> picture;
    FrameVkRecreateWindow(vulkan);
    qzsyswin_handover::RunAsRenderThread(
        [&]
        {
            std::unique_ptr<qzrenderer> renderer;
            if (vulkan)
            {
                auto made = std::make_unique<qzrenderer_vulkan>();
                if (!made->Init(qzstring::ConstructFromChars(4096, QZ_SHADER_VULKAN_DIR "/"), qzstring(), false, true))
                {
                    ADD_FAILURE() << "lavapipe did not start";
                    return;
                }
                // The driver keeps a little of what drawing needs until the process ends; kept loaded, its name
                // stays on those allocations and the leak check's list of system libraries covers them.
                dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NOLOAD);
                renderer = std::move(made);
            }
            else
            {
                auto made = std::make_unique<qzrenderer_opengl>();
                if (!made->Init(false))
                {
                    ADD_FAILURE() << "no OpenGL context";
                    return;
                }
                renderer = std::move(made);
            }
            qzrenderer::SetCurrent(renderer.get());
            picture = FrameVkDrawProgram(userFolder, level, impostor);
            renderer->gl_Finish();
            qzrenderer::SetCurrent(nullptr);
        },
        [vulkan] { FrameVkRecreateWindow(vulkan); });
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    return picture;
}

// Pixels of picture beyond the channel tolerance against the reference.
int32_t FrameVkCountWrong(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& picture)
{
    int32_t wrong = 0;
    for (size_t pixel = 0; pixel + 3 < reference.size() && pixel + 3 < picture.size(); pixel += 4)
    {
        for (size_t channel = 0; channel < 3; ++channel)
        {
            if (std::abs(int32_t(picture[pixel + channel]) - int32_t(reference[pixel + channel])) >
                kFrameVkChannelTolerance)
            {
                ++wrong;
                break;
            }
        }
    }
    return wrong;
}

} // namespace

TEST(qzrenderer_vulkan, TheProgramsFrameMatchesTheOpenGLBackEnd)
{
    if (!qztest_vulkan::HasLavapipe() || std::getenv("DISPLAY") == nullptr)
    {
        GTEST_SKIP() << "no lavapipe or display";
    }

    struct framevk_case
    {
        int32_t level;
        // Pixels beyond the channel tolerance: the edges of the aircraft, the horizon, the trees and the clouds;
        // at the default level also the shadow's edge, filtered linearly by llvmpipe's comparison lookup but
        // nearest on lavapipe, whose 32-bit depth format offers no linear filtering.
        double wrong_share;
    };

    const framevk_case cases[] = {{0, 0.02}, {1, 0.04}};
    setenv("RCSIM_HEADLESS", "1", 1);
    ASSERT_TRUE(qzplatform_video::Start());
    // Every OpenGL picture first: a GL context is not made again on this display once a Vulkan window has been.
    qztest_tempfolder folder("rcsim_framevk");
    // The log goes to the working folder until a user folder is made: not into the data folder.
    const qzstring logBefore = qzsysdebug_GetLogFileName();
    const std::string log = folder.File("qz.log");
    qzsysdebug_SetLogFileName(qzstring::ConstructFromChars(log.size(), log.c_str()));
    char start[4096];
    const std::string cwd = getcwd(start, sizeof(start)) != nullptr ? start : ".";
    ASSERT_EQ(chdir(QZ_DATA_DIR), 0);
    std::vector<uint8_t> references[2];
    std::vector<uint8_t> pictures[2];
    std::vector<uint8_t> direct[2][2]; // by back end and case: the sky and clouds drawn without the impostor
    for (int32_t api = 0; api < 2; ++api)
    {
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            const std::string user = folder.File((api == 0 ? "opengl_" : "vulkan_") + std::to_string(i));
            (api == 0 ? references : pictures)[i] = FrameVkPicture(api == 1, user, cases[i].level, true);
            direct[api][i] = FrameVkPicture(api == 1, user + "_direct", cases[i].level, false);
        }
    }
    qzplatform_window::Destroy();
    qzsysdebug_SetLogFileName(logBefore);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const framevk_case& c = cases[i];
        SCOPED_TRACE(c.level);
        const std::vector<uint8_t>& reference = references[i];
        const std::vector<uint8_t>& picture = pictures[i];
        const std::string level = std::to_string(c.level);
        qztest_WritePpm(reference, kFrameVkWidth, kFrameVkHeight, ("frame_opengl_" + level + ".ppm").c_str());
        qztest_WritePpm(picture, kFrameVkWidth, kFrameVkHeight, ("frame_vulkan_" + level + ".ppm").c_str());
        ASSERT_EQ(reference.size(), size_t(kFrameVkWidth) * kFrameVkHeight * 4);
        ASSERT_EQ(picture.size(), reference.size());

        const int32_t most = int32_t(c.wrong_share * kFrameVkWidth * kFrameVkHeight);
        EXPECT_LE(FrameVkCountWrong(reference, picture), most)
            << "pixels differing by more than " << kFrameVkChannelTolerance << " levels (see frame_opengl_" << level
            << ".ppm and frame_vulkan_" << level << ".ppm)";
        for (int32_t api = 0; api < 2; ++api)
        {
            const std::string name = std::string(api == 0 ? "frame_opengl_" : "frame_vulkan_") + level + "_direct";
            SCOPED_TRACE(name);
            const std::vector<uint8_t>& drawn = direct[api][i];
            qztest_WritePpm(drawn, kFrameVkWidth, kFrameVkHeight, (name + ".ppm").c_str());
            ASSERT_EQ(drawn.size(), reference.size());
            EXPECT_LE(FrameVkCountWrong(drawn, api == 0 ? reference : picture), most)
                << "the sky impostor's picture differs from the directly drawn sky (see " << name << ".ppm)";
        }
    }
}
