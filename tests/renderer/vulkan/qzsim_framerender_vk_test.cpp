#include "core/qzlist.h"
#include "core/qzstring.h"
#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_mesh.h"
#include "xgl/qzxglshader.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "shell/iorvinel_frontend.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_configrenderhost.h"
#include "sim/qzsim_standalone.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_tempfolder.h"
#include "support/qztest_vulkan.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The program's frame (the default field, the trainer at rest before the first click in the follow view, noon, the
// lowest quality level) drawn once through the OpenGL back end on llvmpipe and once through the Vulkan one on
// lavapipe, both read back from the front end's screen framebuffer and compared. The two drivers share Mesa's
// software rasteriser, so a pixel away from an edge is shaded the same; the tolerance covers what the APIs
// leave to each: rounding of interpolated values and of the blended sky (a few levels) and the pixels along
// edges, where the two APIs' rules can give a pixel to the other side.
namespace
{
constexpr int32_t kFrameVkWidth = 320;
constexpr int32_t kFrameVkHeight = 240;
constexpr int32_t kFrameVkFrames = 24; // past the cube-map countdown and the first uploads
constexpr int32_t kFrameVkChannelTolerance = 8;
constexpr double kFrameVkWrongShare = 0.02; // edges of the aircraft, the horizon and the trees

class dbg_vk : public qzrenderer_vulkan
{
public:
    bool gl_RenderPassBegin(qzrenderer_state* ctx, qzrenderer_framebuffer* framebuffer, int32_t layer,
                            bool clearColorFlag, bool clearDepth, bool clearStencil, const float clearColor[4],
                            const qzrenderer_rect& viewport, const char* passName) override
    {
        const bool ok = qzrenderer_vulkan::gl_RenderPassBegin(ctx, framebuffer, layer, clearColorFlag, clearDepth, clearStencil, clearColor, viewport, passName);
        std::printf("DBG pass %s fb %s %ux%u layer %d vp %d %d %d %d ok %d obj %p\n", passName, framebuffer ? framebuffer->name.GetTerminatedData() : "-", framebuffer ? framebuffer->width : 0, framebuffer ? framebuffer->height : 0, layer, viewport.x, viewport.y, viewport.width, viewport.height, ok, framebuffer ? (void*)framebuffer->GetObject() : nullptr);
        if (framebuffer) seen[framebuffer->name.GetTerminatedData()] = framebuffer;
        return ok;
    }
    void gl_DrawMesh(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh, uint32_t count, uint32_t first) override
    {
        qzrenderer_statistics before;
        const int32_t drawsBefore = int32_t(stat_draw_calls.load());
        qzrenderer_vulkan::gl_DrawMesh(ctx, shader, mesh, count, first);
        std::printf("DBG drawmesh %s verts %u idx %u obj %p prog %p recorded %d\n", qzstring_u8(shader.GetName()).GetTerminatedData(), mesh.vertex_count, mesh.index_count, (void*)mesh.renderer_object.get(), (void*)shader.GetProgram().GetRecord(), int32_t(stat_draw_calls.load()) - drawsBefore);
        (void)before;
    }
    std::map<std::string, qzrenderer_framebuffer*> seen;
};
dbg_vk* g_dbg = nullptr;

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
std::vector<uint8_t> FrameVkDrawProgram(const std::string& userFolder)
{
    std::vector<uint8_t> picture;
    qzsim_standalone program(
        userFolder, kFrameVkWidth, kFrameVkHeight,
        [](module_config& config)
        {
            config.Write([](qzsettings_sim& settings) { settings.graphics_quality = 0; });
            qzsim::GetSettings().time_of_day = 0.5;
        },
        [](module_config* config) { return std::make_unique<framevk_renderhost>(config); });
    // Fixed steps, the same for both back ends: whatever moves with time moves alike.
    for (int32_t i = 0; i < kFrameVkFrames; ++i)
    {
        program.Frame(1.0 + i / 30.0, 1.0 / 30.0);
        qzrenderer_statistics dbg;
        qzrenderer::GetCurrent()->gl_GetStatistics(dbg);
        std::printf("DBG frame %d draws %d elements %llu commands %d pipelines %d\n", i, dbg.draw_calls, (unsigned long long)dbg.elements, dbg.render_commands, dbg.pipelines);
    }
    qzrenderer::GetCurrent()->gl_Finish();
    if (g_dbg)
    {
        for (auto& [name, fb] : g_dbg->seen)
        {
            int32_t w = 4096, h = 4096;
            qzlist<uint8_t> px;
            if (fb->GetObject() && fb->GetObject()->ReadPixelsRGBA(w, h, px))
            {
                uint64_t sum[4] = {};
                for (uint64_t i = 0; i < px.GetCount(); ++i) sum[i % 4] += px[i];
                const double n = double(px.GetCount() / 4);
                std::printf("DBG fb %s %dx%d mean %.1f %.1f %.1f %.1f\n", name.c_str(), w, h, sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n);
            }
            else std::printf("DBG fb %s unreadable\n", name.c_str());
        }
    }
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
std::vector<uint8_t> FrameVkPicture(bool vulkan, const std::string& userFolder)
{
    std::vector<uint8_t> picture;
    FrameVkRecreateWindow(vulkan);
    qzsyswin_handover::RunAsRenderThread(
        [&]
        {
            std::unique_ptr<qzrenderer> renderer;
            if (vulkan)
            {
                auto made = std::make_unique<dbg_vk>();
                g_dbg = made.get();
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
            picture = FrameVkDrawProgram(userFolder);
            renderer->gl_Finish();
            qzrenderer::SetCurrent(nullptr);
        },
        [vulkan] { FrameVkRecreateWindow(vulkan); });
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    return picture;
}

// The picture as a binary PPM beside the test program, top row first, for a person to look at.
void FrameVkWritePicture(const std::vector<uint8_t>& rgba, const char* name)
{
    if (rgba.size() != size_t(kFrameVkWidth) * kFrameVkHeight * 4)
    {
        return;
    }
    const std::string path = name;
    {
        std::ofstream out(path + ".tmp", std::ios::binary);
        out << "P6\n" << kFrameVkWidth << " " << kFrameVkHeight << "\n255\n";
        for (int32_t row = kFrameVkHeight - 1; row >= 0; --row)
        {
            for (int32_t x = 0; x < kFrameVkWidth; ++x)
            {
                out.write(reinterpret_cast<const char*>(rgba.data() + (size_t(row) * kFrameVkWidth + x) * 4), 3);
            }
        }
    }
    std::rename((path + ".tmp").c_str(), path.c_str());
}
} // namespace

TEST(qzrenderer_vulkan, TheProgramsFrameMatchesTheOpenGLBackEnd)
{
    if (!qztest_vulkan::HasLavapipe() || std::getenv("DISPLAY") == nullptr)
    {
        GTEST_SKIP() << "no lavapipe or display";
    }
    setenv("RCSIM_HEADLESS", "1", 1);
    ASSERT_TRUE(qzplatform_video::Start());
    qztest_tempfolder folder("rcsim_framevk");
    char start[4096];
    const std::string cwd = getcwd(start, sizeof(start)) != nullptr ? start : ".";
    ASSERT_EQ(chdir(QZ_DATA_DIR), 0);
    const std::vector<uint8_t> reference = FrameVkPicture(false, folder.File("opengl"));
    const std::vector<uint8_t> picture = FrameVkPicture(true, "/tmp/framevk-debug");
    qzplatform_window::Destroy();
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    FrameVkWritePicture(reference, "frame_opengl.ppm");
    FrameVkWritePicture(picture, "frame_vulkan.ppm");
    ASSERT_EQ(reference.size(), size_t(kFrameVkWidth) * kFrameVkHeight * 4);
    ASSERT_EQ(picture.size(), reference.size());

    int32_t wrong = 0;
    for (size_t pixel = 0; pixel < reference.size(); pixel += 4)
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
    EXPECT_LE(wrong, int32_t(kFrameVkWrongShare * kFrameVkWidth * kFrameVkHeight))
        << "pixels differing by more than " << kFrameVkChannelTolerance << " levels (see frame_opengl.ppm and "
        << "frame_vulkan.ppm)";
}
