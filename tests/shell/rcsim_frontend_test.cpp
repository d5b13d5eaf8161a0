#include "core/strings/qzlocalizedtext.h"
#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "shell/menu_metrics.h"
#include "shell/module_config.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzsettings_sim.h"
#include "shell/qzshell_simulator.h"
#include "shell/qzsyswin.h"
#include "shell/qzsyswin_windowstate.h"
#include "shell/rcsim_frontend.h"
#include "shell/rcsim_frontend_services.h"
#include "shell/rcsim_standinscreen.h"
#include "shell/rcsim_vrholder.h"
#include "support/qztest_application.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_nullsimulator.h"
#include "support/qztest_systree.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using journal = std::vector<std::string>;

// Null renderer that writes the frame-relevant calls, with their buffer and pass names, into the test's journal,
// makes framebuffer objects and opens every pass unless told otherwise.
class framerenderer : public qztest_nullrenderer
{
public:
    explicit framerenderer(journal& log)
        : m_Log(log)
    {
    }

    // Refusing leaves the framebuffer without an object and returns false, which lets a test
    // follow a frame that has no screen buffer. The name has a length of its own, so the string is
    // built from pointer and length.
    bool gl_FramebufferCreate(void*, qzrenderer_framebuffer& framebuffer, int32_t, bool, bool) override
    {
        m_Log.push_back("create " + std::string(framebuffer.name.GetData(), framebuffer.name.GetLength()));
        if (accept_framebuffers)
        {
            framebuffer.fbo = std::make_unique<qzrenderer_fbo>();
        }
        return accept_framebuffers;
    }

    // Makes an object whatever accept_framebuffers says, so the window can still be presented when
    // the screen buffer was refused.
    void gl_FramebufferCreateForSwapChain(std::unique_ptr<qzrenderer_fbo>& fbo) override
    {
        m_Log.push_back("swapchain");
        fbo = std::make_unique<qzrenderer_fbo>();
    }

    void gl_FrameBegin() override { m_Log.push_back("FrameBegin"); }

    qzrenderer_state* gl_CommandBufferBegin(void*, qzrenderer_commandbuffer* record, bool) override
    {
        m_Log.push_back("CommandBufferBegin " + std::string(record->name.GetData(), record->name.GetLength()));
        // The state belongs to the record and is made once; later frames with the same record get
        // the same object back. The caller receives a plain pointer and must not delete it.
        if (!record->state)
        {
            record->state = std::make_unique<qzrenderer_state>(record->name);
        }
        return record->state.get();
    }

    // Journals the pass by name alone and keeps the viewport in a list of its own, so expected
    // journals stay free of numbers. In a frame with a screen buffer the first viewport is that of
    // pm_render, the second that of the present pass.
    bool gl_RenderPassBegin(qzrenderer_state*, qzrenderer_framebuffer*, int32_t, bool, bool, bool, const float*,
                            const qzrenderer_rect& viewport, const char* passName) override
    {
        m_Log.push_back(std::string("RenderPassBegin ") + passName);
        viewports.push_back(viewport);
        return open_passes;
    }

    void gl_RenderPassEnd(qzrenderer_state*) override { m_Log.push_back("RenderPassEnd"); }

    void gl_CommandBufferEnd(qzrenderer_state*, uint32_t) override { m_Log.push_back("CommandBufferEnd"); }

    void gl_FrameEnd() override { m_Log.push_back("FrameEnd"); }

    void gl_StagingBuffersBegin(void*) override { m_Log.push_back("StagingBegin"); }

    void gl_StagingBuffersEnd(void*) override { m_Log.push_back("StagingEnd"); }

    int32_t gl_SwapBuffer() override
    {
        m_Log.push_back("SwapBuffer");
        // The answer is read at each swap, so a test can change it between two frames and drive
        // both outcomes with the same renderer.
        return swap_answer;
    }

    void gl_Resize(bool, int32_t width, int32_t height) override
    {
        m_Log.push_back("Resize " + std::to_string(width) + " " + std::to_string(height));
    }

    void gl_PipelineStateSetParts(qzrenderer_state*, const qzrenderer_blendstate&, uint8_t cullMode, bool, bool,
                                  uint8_t) override
    {
        // Kept apart from the journal, because the frame tests compare stages and a pipeline state
        // among them would have to appear in their lists.
        cull_modes.push_back(cullMode);
    }

    bool accept_framebuffers = true;
    int32_t swap_answer = 0; // 1: the back end asks for a new swap chain
    std::vector<int> cull_modes;
    bool open_passes = true;
    std::vector<qzrenderer_rect> viewports;

private:
    journal& m_Log;
};

// Adds a choice of origin to the journalling renderer. The front end asks for the origin when it
// builds the screen quad, so the choice is fixed at construction.
class originrenderer : public framerenderer
{
public:
    originrenderer(journal& log, bool topLeft)
        : framerenderer(log)
        , m_TopLeft(topLeft)
    {
    }

    bool gl_HasTopLeftOrigin() const override { return m_TopLeft; }

private:
    bool m_TopLeft;
};

// A screen that does nothing but note its two drawing calls. The name it is registered under, not
// the class, decides whether the front end treats it as a menu or as the flight.
class journalmodule : public qzprogrammodule
{
public:
    explicit journalmodule(journal& log)
        : m_Log(log)
    {
    }

    void PrepareDraw(qzrenderer_state*, double) override { m_Log.push_back("PrepareDraw"); }

    void DrawScreen(qzrenderer_state*) override { m_Log.push_back("DrawScreen"); }

private:
    journal& m_Log;
};

// Front end whose stages above the shell write into the journal.
class journalfrontend : public rcsim_frontend
{
public:
    journalfrontend(qzprogrammodule_registry& modules, journal& log)
        : rcsim_frontend(modules)
        , m_Log(log)
    {
    }

    // Overrides the question itself, so the VR stages of a frame can be switched on without a
    // holder, a headset or start options.
    bool HasVrSystem() const override { return vr; }

    bool vr = false;
    double icon_side = 0.0;
    // Starts outside the range from 0 to 1, so a fade rectangle that was not painted cannot be
    // mistaken for one with a real alpha.
    float fade_alpha = -1.0f;

protected:
    void UpdateSound(double, double) override { m_Log.push_back("UpdateSound"); }

    void PaintBegin(const qzrenderer_rect&) override { m_Log.push_back("PaintBegin"); }

    void PaintMouseIcon(double, double, double side) override
    {
        icon_side = side;
        m_Log.push_back("PaintMouseIcon");
    }

    void PaintFade(float alpha) override
    {
        fade_alpha = alpha;
        m_Log.push_back("PaintFade");
    }

    void PaintFlush() override { m_Log.push_back("PaintFlush"); }

    void PaintUploadTextures(qzrenderer_state*) override { m_Log.push_back("PaintUploadTextures"); }

    void PaintExecute(qzrenderer_state*) override { m_Log.push_back("PaintExecute"); }

    void DrawStatistics(qzrenderer_state*, double, const qzrenderer_rect&) override
    {
        m_Log.push_back("DrawStatistics");
    }

    void DrawVrMirror(qzrenderer_state*) override { m_Log.push_back("DrawVrMirror"); }

    void RunVrFrame(qzrenderer_state*, double, double, bool) override { m_Log.push_back("RunVrFrame"); }

    void SaveScreenshot(qzrenderer_framebuffer&) override { m_Log.push_back("SaveScreenshot"); }

private:
    journal& m_Log;
};

// A front end with one registered screen and a 1920 × 1080 window, ready for its first frame. The
// screen is only requested here; the registry makes it during that frame, whose journal already
// holds its PrepareDraw.
struct fixture
{
    explicit fixture(const char* moduleName)
    {
        modules.RegisterModule(qzstring_view::FromCString(moduleName),
                               [this]() -> qzprogrammodule* { return new journalmodule(log); });
        modules.Request(qzstring_u8::ConstructFromCString(moduleName));
        // The density works out as 1920 / 500 = 3.84 pixels per millimetre, low enough for a
        // content scale of 1. The screen buffer therefore keeps the full 1920 pixels that the
        // viewport check expects.
        frontend.SetPrimaryScreenWidth(1920);
        frontend.SetScreenSize(1920, 1080, 500.0, 300.0);
        // SetScreenSize has journalled the making of the swap chain and screen buffers. Dropping
        // those entries lets each expected list begin with the frame itself.
        log.clear();
    }

    // The order of the members matters. The journal comes first because the others write into it,
    // the renderer is made current before the front end is built, and destruction runs the
    // opposite way, so the front end goes while its registry and renderer still exist.
    journal log;
    framerenderer renderer{log};
    qztest_currentrenderer current{&renderer};
    qzprogrammodule_registry modules;
    journalfrontend frontend{modules, log};
};

// The end that a menu frame, a flight frame and a load screen have in common. It holds no
// CommandBufferBegin, because the present pass may continue a buffer that the frame has already
// begun.
const journal kPresent = {"RenderPassBegin present", "RenderPassEnd", "CommandBufferEnd", "FrameEnd", "SwapBuffer"};

// The head is taken by value and extended, so the shared lists can be reused for several
// expectations.
journal Concat(journal head, const journal& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

} // namespace

TEST(rcsim_frontend, ContentScaleFollowsThePrimaryScreenDensity)
{
    const struct
    {
        int32_t pixels;
        double millimetres;
        double scale;
    } cases[] = {{3840, 600.0, 1.0}, {3840, 150.0, 14.3 / 25.6}, {3840, 0.0, 1.0}, {0, 150.0, 1.0}, {1920, -5.0, 1.0}};

    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ(rcsim_frontend::ComputeContentScale(c.pixels, c.millimetres), c.scale) << c.millimetres;
    }
}

TEST(rcsim_frontend, DenseScreenShrinksTheScreenFramebufferAndSameSizeCreatesOnce)
{
    journal log;
    framerenderer renderer(log);
    qztest_currentrenderer current(&renderer);
    qzprogrammodule_registry modules;
    rcsim_frontend frontend(modules);
    // The density uses this width and not the window's: 3840 / 150 = 25.6, whereas the window's
    // 1920 pixels would give 12.8.
    frontend.SetPrimaryScreenWidth(3840);
    qztest_logcapture capture;
    frontend.SetScreenSize(1920, 1080, 150.0, 90.0);
    EXPECT_NEAR(frontend.GetContentScale(), 0.5586, 1e-4);
    // 1920 × 0.5586 is about 1072.5 and 1080 × 0.5586 about 603.3; both are cut down to whole
    // pixels. The swap chain buffer keeps the window's own 1920.
    EXPECT_EQ(frontend.GetScreenFramebuffer().width, 1072u);
    EXPECT_EQ(frontend.GetScreenFramebuffer().height, 603u);
    EXPECT_TRUE(capture.Contains("resolution=1920px  ss=150.00mm  density=25.60  ->  csf=0.56  res=1072"))
        << capture.GetText();
    // The same size again wraps the swap chain anew but does not make main_render a second time. A
    // frame buffer rebuilt on each call would show up as another create entry.
    frontend.SetScreenSize(1920, 1080, 150.0, 90.0);
    EXPECT_EQ(log, (journal{"swapchain", "create main_render", "swapchain"}));
    EXPECT_EQ(frontend.GetSwapChainFramebuffer().width, 1920u);
    EXPECT_EQ(frontend.GetSwapChainFramebuffer().layer_count, 0);
}

TEST(rcsim_frontend, ScreenQuadFlipsVOnlyForTopLeftOrigins)
{
    for (const bool topLeft : {false, true})
    {
        journal log;
        originrenderer renderer(log, topLeft);
        qztest_currentrenderer current(&renderer);
        qzprogrammodule_registry modules;
        rcsim_frontend frontend(modules);
        frontend.SetScreenSize(640, 480, 0.0, 0.0);
        float vertices[16] = {};
        // The buffer counts bytes, so 4 vertices of 4 floats come to 64. The size has to match
        // before the copy below, which reads that many bytes.
        ASSERT_EQ(frontend.GetScreenQuadVertices().GetCount(), sizeof(vertices));
        std::memcpy(vertices, &frontend.GetScreenQuadVertices()[0], sizeof(vertices));
        const float expected[16] = {-1, 1, 0, 1, -1, -1, 0, 0, 1, 1, 1, 1, 1, -1, 1, 0};
        for (int i = 0; i < 16; ++i)
        {
            // Each vertex is x, y, u, v, so v sits at the indices 3, 7, 11 and 15. With a top-left
            // origin the first vertex changes from v = 1 to v = 0, while positions and u stay as
            // they are.
            const bool isV = i % 4 == 3;
            EXPECT_FLOAT_EQ(vertices[i], isV && topLeft ? 1.0f - expected[i] : expected[i]) << i << " " << topLeft;
        }
    }
}

TEST(rcsim_frontend, ScreenImageIsPresentedWithoutCulling)
{
    // The OpenGL back end's front faces run clockwise and the screen quad counter-clockwise: with back faces culled
    // the window showed only the clear colour.
    fixture flight("sim");
    qzrenderer_mesh quad;
    // The front end is handed a pointer, so the mesh has to live until the frame has been drawn.
    flight.frontend.SetScreenQuadMesh(&quad);
    flight.frontend.Frame(1.0, 0.016);
    ASSERT_EQ(flight.renderer.cull_modes.size(), 1u); // the present draw's state
    // Zero stands for no culling. The assertion on the count comes first, so that the index is
    // valid and the value is known to belong to the one draw that set a state.
    EXPECT_EQ(flight.renderer.cull_modes[0], 0);
}

TEST(rcsim_frontend, MenuAndFlightFramesRunTheirStagesInOrder)
{
    // Head and pass are the same for menus and flight. The difference is the mouse icon, which a
    // menu paints between the two, before PaintFlush closes the painting.
    const journal head = {"UpdateSound", "FrameBegin", "PaintBegin"};
    const journal pass = {"PaintFlush",
                          "CommandBufferBegin cb_render",
                          "PrepareDraw",
                          "PaintUploadTextures",
                          "RenderPassBegin pm_render",
                          "DrawScreen",
                          "PaintExecute",
                          "DrawStatistics",
                          "RenderPassEnd"};
    {
        fixture menu("menu_main");
        menu.frontend.Frame(1.0, 0.016);
        EXPECT_EQ(menu.log, Concat(Concat(Concat(head, {"PaintMouseIcon"}), pass), kPresent));
        // The pointer's side for a plain screen; with a VR system the same menu paints it at 0.02.
        EXPECT_DOUBLE_EQ(menu.frontend.icon_side, 0.015);
    }
    {
        fixture flight("sim");
        flight.frontend.Frame(1.0, 0.016);
        EXPECT_EQ(flight.log, Concat(Concat(head, pass), kPresent));
        ASSERT_FALSE(flight.renderer.viewports.empty());
        EXPECT_EQ(flight.renderer.viewports[0].width, 1920);
        // The aspect is height over width here: 1080 / 1920 = 0.5625.
        EXPECT_FLOAT_EQ(flight.renderer.viewports[0].aspect, 0.5625f);
    }
}

TEST(rcsim_frontend, VrStagesRunOnlyWithAVrSystem)
{
    fixture flight("sim");
    flight.frontend.vr = true;
    flight.frontend.Frame(1.0, 0.016);
    // Two stages are added to a flight frame. The mirror is drawn inside the screen pass, under
    // the statistics, and the headset's frame runs after that pass has ended and before the window
    // is presented.
    const journal expected = {"UpdateSound",
                              "FrameBegin",
                              "PaintBegin",
                              "PaintFlush",
                              "CommandBufferBegin cb_render",
                              "PrepareDraw",
                              "PaintUploadTextures",
                              "RenderPassBegin pm_render",
                              "DrawScreen",
                              "PaintExecute",
                              "DrawVrMirror",
                              "DrawStatistics",
                              "RenderPassEnd",
                              "RunVrFrame"};
    EXPECT_EQ(flight.log, Concat(expected, kPresent));

    fixture menu("menu_main");
    menu.frontend.vr = true;
    menu.frontend.Frame(1.0, 0.016);
    EXPECT_DOUBLE_EQ(menu.frontend.icon_side, 0.02);
    // A menu has no mirror to draw, yet the headset still gets its frame, since a menu has to
    // appear there as well.
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "DrawVrMirror"), 0);
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "RunVrFrame"), 1);
}

TEST(rcsim_frontend, FadeRectangleOnlyWithAFadeSpeed)
{
    fixture menu("menu_main");
    menu.frontend.Frame(1.0, 0.016);
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "PaintFade"), 0);

    // A fade starts dark when the next screen is requested.
    menu.modules.SetFadeSpeed(2.0f);
    // Requesting the screen that is already wanted is enough to start the fade. The journal is
    // cleared afterwards, so the count below belongs to the next frame alone.
    menu.modules.Request("menu_main");
    menu.log.clear();
    menu.frontend.Frame(1.1, 0.1);
    // The fade must still be running for the rectangle to be expected. The level grows towards 1
    // as the screen appears, and the rectangle takes the remainder: a level of 0.25 would give an
    // alpha of 0.75.
    ASSERT_LT(menu.modules.GetFadeLevel(), 1.0f);
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "PaintFade"), 1);
    EXPECT_FLOAT_EQ(menu.frontend.fade_alpha, 1.0f - menu.modules.GetFadeLevel());
}

TEST(rcsim_frontend, ScreenshotCountdownOfThreeSavesTwoFramesLater)
{
    fixture menu("menu_main");
    // Each frame counts one down and the picture is saved in the frame that reaches zero: 3
    // becomes 2, then 1, then 0 with the save. The fourth frame stays at 0 and saves nothing more.
    menu.frontend.SetScreenshotCountdown(3);
    const int32_t expected[] = {2, 1, 0, 0};
    const int saves[] = {0, 0, 1, 1};
    for (int frame = 0; frame < 4; ++frame)
    {
        menu.frontend.Frame(frame, 0.016);
        EXPECT_EQ(menu.frontend.GetScreenshotCountdown(), expected[frame]) << frame;
        EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "SaveScreenshot"), saves[frame]) << frame;
        // The save comes after the swap, so in the third frame it is the last entry, and in the
        // others the swap is.
        EXPECT_EQ(menu.log.back(), frame == 2 ? "SaveScreenshot" : "SwapBuffer") << frame;
    }
}

TEST(rcsim_frontend, LoadScreenPresentUsesItsOwnCommandBuffer)
{
    fixture menu("menu_main");
    // Without a state from a running frame, Present has to begin a command buffer of its own. This
    // is the way for a load screen, which is shown while no frame is being drawn.
    menu.frontend.Present(nullptr);
    EXPECT_EQ(menu.log, Concat({"CommandBufferBegin cb_screen"}, kPresent));
}

TEST(rcsim_frontend, ASwapAskingForANewSwapChainGoesThroughTheResizeWithTheWindowsSize)
{
    setenv("RCSIM_HEADLESS", "1", 1);
    // Needs a real window, since the new size is asked of the window system. Without a display the
    // test is skipped and not failed.
    if (std::getenv("DISPLAY") == nullptr || !qzplatform_video::Start())
    {
        GTEST_SKIP() << "no display";
    }
    ASSERT_TRUE(qzplatform_window::Create("rcsim resize test", 0, 0, 640, 480, true));
    {
        // The inner scope ends the front end and its renderer before the window and the video
        // system are taken down.
        fixture menu("menu_main");
        // The answer doubles as the expected count: 1 asks for a new swap chain and must give one
        // resize, 0 must give none.
        for (const int32_t answer : {1, 0})
        {
            SCOPED_TRACE(answer);
            menu.renderer.swap_answer = answer;
            menu.log.clear();
            qztest_logcapture capture;
            menu.frontend.Frame(1.0, 0.016);
            // The size comes from the window, 640 × 480, and not from the 1920 × 1080 that the
            // fixture had set before.
            EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "Resize 640 480"), answer);
            EXPECT_EQ(capture.Count("-> 640 480\n"), answer) << capture.GetText();
        }
    }
    qzplatform_window::Destroy();
    qzplatform_video::Stop();
}

TEST(rcsim_frontend, WithoutAScreenFramebufferTheFrameStillPresentsAClearedWindow)
{
    fixture menu("menu_main");
    // Refuses from here on; the fixture's constructor has already been given a working buffer of
    // 1920 × 1080. The failed resize must drop that buffer, or frames would go on drawing into one
    // of the wrong size.
    menu.renderer.accept_framebuffers = false;
    qztest_logcapture capture;
    menu.frontend.SetScreenSize(0, 1080, 500.0, 300.0);
    EXPECT_TRUE(capture.Contains("(error creating screen framebuffer with size 0x1080)")) << capture.GetText();
    EXPECT_EQ(menu.frontend.GetScreenFramebuffer().GetObject(), nullptr);
    menu.log.clear();
    // A countdown of 1 would save in this very frame, which makes the missing save meaningful:
    // without a screen buffer there is no picture to hand over.
    menu.frontend.SetScreenshotCountdown(1);
    menu.frontend.Frame(1.0, 0.016);
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "RenderPassBegin pm_render"), 0);
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "PrepareDraw"), 0);
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "SaveScreenshot"), 0);
    EXPECT_EQ(menu.log.back(), "SwapBuffer");
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "RenderPassBegin present"), 1);
}

namespace
{

// Runs the test in a folder of its own, where relative data paths (language files) resolve.
class workfolder
{
public:
    // Changes the current folder of the whole process, so one such object at a time, and tests
    // that rely on relative paths must not run beside it in another thread.
    workfolder()
        : m_Folder("qztest_frontend")
    {
        m_Old = std::filesystem::current_path();
        std::filesystem::current_path(m_Folder.GetPath());
    }

    // Goes back before the temporary folder is destroyed, because members are destroyed after the
    // destructor's body. The process is then no longer inside the folder when it goes.
    ~workfolder() { std::filesystem::current_path(m_Old); }

    void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete when the method returns and can be read at once.
        std::ofstream(path, std::ios::binary) << text;
    }

private:
    qztest_tempfolder m_Folder;
    std::filesystem::path m_Old;
};

// A headset session that can be made to fail at its two critical steps, the start and the render
// targets. The other calls are journalled, some with the values that the tests compare.
class fakevrholder : public rcsim_vrholder
{
public:
    explicit fakevrholder(journal& log)
        : m_Log(log)
    {
    }

    bool Start(int32_t kind) override
    {
        m_Log.push_back("VrStart " + std::to_string(kind));
        return start_ok;
    }

    void CreateEyeMeshes() override { m_Log.push_back("VrEyeMeshes"); }

    bool CreateRenderTargets(double, int32_t, bool, int32_t) override
    {
        m_Log.push_back("VrRenderTargets");
        return targets_ok;
    }

    void CreateOverlay(const float (&description)[5]) override
    {
        // std::to_string prints six decimals, so an expected entry has to be written as 0.555556;
        // the same holds for the brightness and the alpha of the eyes.
        m_Log.push_back("VrOverlay " + std::to_string(description[0]));
    }

    void LoadAvatar(const char* name, const double (&)[4], const double (&)[4]) override
    {
        m_Log.push_back(std::string("VrAvatar ") + name);
    }

    void Recenter() override { m_Log.push_back("VrRecenter"); }

    void BeginFrame(double, double) override { m_Log.push_back("VrBeginFrame"); }

    void RenderEyes(qzrenderer_state*, qztexture*, float brightness, float handsAlpha) override
    {
        m_Log.push_back("VrRenderEyes " + std::to_string(brightness) + " " + std::to_string(handsAlpha));
    }

    void Submit(qzrenderer_state*) override { m_Log.push_back("VrSubmit"); }

    void EndFrame() override { m_Log.push_back("VrEndFrame"); }

    const qzrenderer_framebuffer& GetEyeRenderTarget(int32_t) override { return m_NoTarget; }

    bool DrawMirror(qzrenderer_state*) override
    {
        m_Log.push_back("VrDrawMirror");
        return true;
    }

    bool start_ok = true;
    bool targets_ok = true;

private:
    journal& m_Log;
    qzrenderer_framebuffer m_NoTarget;
};

// Services that write every call into the journal; menus are screens of the journal.
class journalservices : public rcsim_frontend_services
{
public:
    // Stands between the front end and everything outside the shell. The answers are plain
    // members, to be set before the front end is built where its constructor already asks, as it
    // does for the headset.
    explicit journalservices(journal& log)
        : m_Log(log)
    {
    }

    void PrepareSimulator(module_config&, bool load, const qzstring_u8& language) override
    {
        // The flag whether settings are loaded is printed as 1 or 0, followed by the language, for
        // example Prepare 1 en.
        m_Log.push_back("Prepare " + std::to_string(load) + " " +
                        std::string(language.GetData(), language.GetLength()));
    }

    void StartSimulator(rcsim_frontend&) override { m_Log.push_back("Startup"); }

    void SetSimulatorStickMover(qzsysasm_stickmover*) override
    {
        m_Log.push_back("SimStickMover");
        // Notes how many searches had been started when the result was handed over. Zero here
        // would mean that the simulator was given a result before the search ran.
        searches_at_hand_over = stick_mover_searches.load();
    }

    void CreatePainter(const qzstring_u8&) override { m_Log.push_back("Painter"); }

    void DestroyPainter() override { m_Log.push_back("PainterGone"); }

    void SetMenuPainter() override { m_Log.push_back("MenuPainter"); }

    void SetMenuFocusHighlight() override { m_Log.push_back("FocusHighlight"); }

    qzprogrammodule* CreateMenu(const rcsim_menu_request& request) override
    {
        // A copy of the request is kept, so the tests can look at what each menu was made with
        // after the registry has gone on to another one.
        requests.push_back(request);
        return new journalmodule(m_Log);
    }

    qzsyssound* CreateSoundSystem() override
    {
        m_Log.push_back("Sound");
        return nullptr; // runs without sound
    }

    // Runs on the start-up's own search thread: counted, not journalled, as its place among the steps is free.
    qzsysasm_stickmover* FindStickMover() override
    {
        // Atomic because the search thread counts while the test's thread reads.
        ++stick_mover_searches;
        return nullptr;
    }

    bool IsHeadsetPresent() override { return headset; }

    rcsim_vrholder* CreateVrHolder() override
    {
        // The outcomes are copied into the holder when it is made. Changing them in the services
        // afterwards has no effect on a holder that already exists.
        auto* made = new fakevrholder(m_Log);
        made->start_ok = start_ok;
        made->targets_ok = targets_ok;
        return made;
    }

    std::atomic<int> stick_mover_searches{0};
    // Stays at -1 until the hand-over, so a step that was left out differs from one that came too
    // early.
    int searches_at_hand_over = -1;
    bool headset = false;
    bool start_ok = true;
    bool targets_ok = true;
    std::vector<rcsim_menu_request> requests;

private:
    journal& m_Log;
};

// Front end whose shell-side start stages (load screen, overlay) write into the journal.
class startfrontend : public rcsim_frontend
{
public:
    // The base constructor already calls the services, which write through their own reference to
    // the journal. The overrides below are out of reach during that time, as virtual calls in a
    // base constructor stop at the base; they take part from StartUserInterface on.
    startfrontend(qzprogrammodule_registry& modules, const char* language, bool load, rcsim_frontend_services& services,
                  journal& log)
        : rcsim_frontend(modules, qzstring_u8::ConstructFromCString(language), load, services)
        , m_Log(log)
    {
    }

protected:
    void OpenLoadScreen(const qzstring& text) override
    {
        m_Log.push_back("LoadScreenBegin " + std::string(qzstring_u8::ConstructFromString(text).GetData()));
        // Followed by the test, which checks at the end that no load screen was left open.
        loadscreen_active = true;
    }

    void CloseLoadScreen() override
    {
        m_Log.push_back("LoadScreenEnd");
        loadscreen_active = false;
    }

    void LoadOverlayFont(const qzrenderer_rect&) override { m_Log.push_back("ConsoleFont"); }

    void ApplyDebugSwitches(bool, bool) override { m_Log.push_back("DebugSwitches"); }

public:
    bool loadscreen_active = false;

private:
    journal& m_Log;
};

std::string FrontEndText(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

// Writes base.mcf into the application's config folder. It has to run before the front end is
// built, because the stored language is read in that constructor. The assertion ends just this
// function, so after a failed save the calling test still goes on.
void SaveBaseLanguage(const qztest_application& application, const char* language)
{
    qzstring folder =
        qzstring::ConstructFromBytes(qzstring_u8::ConstructFromCString(application.GetUserFolder().c_str()));
    // The first argument is the number of characters in the folder name, slash included.
    folder.AppendChars(7, "config/");
    module_config config(folder, qzstring("base.mcf"));
    config.Write([language](qzsettings_sim& settings)
                 { settings.language = qzstring_u8::ConstructFromCString(language); });
    ASSERT_TRUE(config.Save());
}

// A probe for the language handling: a text still reading "changed" was left alone, and one
// reading "plain" was put back to its default.
QZ_LOCALIZED_TEXT(s_TestText, "rcsim_frontend_test", "TestText", "plain");

} // namespace

TEST(rcsim_frontend, LanguageComesFromBaseMcfOrTheStartAndLoadsItsFile)
{
    struct row
    {
        const char* stored; // language in base.mcf; null: no file
        const char* passed;
        bool load;
        const char* expected;
        bool attempted; // the language file was read (a damaged one logs the loader's error)
    };

    // A stored language wins over the passed one, but only if settings are loaded: with fr stored
    // and de passed the result is fr, or de without loading. Stored values that are not two
    // letters long, such as "../x" and "e", give English, so they do not become part of a file
    // name.
    const row rows[] = {
        {nullptr, "en", true, "en", false}, {"fr", "de", true, "fr", true}, {"fr", "de", false, "de", false},
        {"../x", "de", true, "en", false},  {"e", "de", true, "en", false},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(std::string(r.passed) + (r.stored != nullptr ? r.stored : "-"));
        qztest_application application;
        workfolder folder;
        // Only the French file exists; it is not a property file, so reading it logs an error.
        folder.Write("language/main_fr.txt", "not a language file\n");
        if (r.stored != nullptr)
        {
            SaveBaseLanguage(application, r.stored);
        }
        // Set before the front end is built, because the constructor is what resets or leaves it.
        s_TestText.SetText(qzstring("changed"));
        qztest_logcapture log;
        journal events;
        journalservices services(events);
        qzprogrammodule_registry modules;
        startfrontend frontend(modules, r.passed, r.load, services, events);
        EXPECT_EQ(FrontEndText(frontend.GetLanguage()), r.expected);
        EXPECT_TRUE(log.Contains("config folder = '" + application.GetUserFolder() + "config/'"));
        // The name of the damaged file turns up in the log exactly when the loader tried to read
        // it, which is the case in the second row alone.
        EXPECT_EQ(log.Contains("main_fr.txt"), r.attempted) << log.GetText();
        const bool bad = r.stored != nullptr && std::strlen(r.stored) != 2;
        EXPECT_EQ(log.Contains("is not a two-letter code"), bad);
        // English puts every default text back; the other languages leave the texts when no file is read.
        EXPECT_EQ(FrontEndText(qzstring_u8::ConstructFromString(s_TestText.GetText())),
                  std::string(r.expected) == "en" ? "plain" : "changed");
    }
    // The text is static, so its default is restored for the tests that follow.
    s_TestText.SetText(qzstring("plain"));
}

TEST(rcsim_frontend, MissingOrEmptyLanguageFileLeavesTheTexts)
{
    qztest_application application;
    workfolder folder;
    folder.Write("language/main_de.txt", "");
    // German has a file without content and Italian has none at all. Both must behave alike.
    for (const char* language : {"de", "it"})
    {
        s_TestText.SetText(qzstring("changed"));
        qztest_logcapture log;
        journal events;
        journalservices services(events);
        qzprogrammodule_registry modules;
        startfrontend frontend(modules, language, false, services, events);
        EXPECT_EQ(FrontEndText(qzstring_u8::ConstructFromString(s_TestText.GetText())), "changed");
        // The error messages seen in these tests open with a bracket, so a log without one means
        // that neither case was reported as an error.
        EXPECT_FALSE(log.Contains("(")) << log.GetText();
    }
    s_TestText.SetText(qzstring("plain"));
}

TEST(rcsim_frontend, VrSwitchesAreSearchedInOrder)
{
    // The names for kind 0 are looked for before those for kind 1, so their order in the options
    // does not matter. The search is for a piece of text and not for a whole word: "x-oculusvrx"
    // still gives 1, while the cut "-openv" matches nothing and gives -1.
    const std::pair<const char*, int32_t> cases[] = {
        {"", -1},        {"-openvr -oculusvr", 0}, {"-oculusvr -openvr", 0}, {"-steamvr", 0},
        {"-othervr", 1}, {"x-oculusvrx", 1},       {"-openv", -1},
    };
    for (const auto& [options, kind] : cases)
    {
        EXPECT_EQ(rcsim_frontend::ChooseVrKind(qzstring_u8::ConstructFromCString(options)), kind) << options;
    }
}

TEST(rcsim_frontend, RestartOptionsDecideTheVrBackEndAndNoHeadsetMeansNoHolder)
{
    struct row
    {
        const char* commandLine;
        const char* restart;
        bool headset;
        bool startOk;
        const char* started; // "" none
        bool running;
    };

    // Restart options replace the command line when there are any: -othervr beats -openvr in the
    // first row, and an empty text lets the command line count. In the third row the headset is
    // missing, so no holder is even made; in the fourth the start is tried, fails, and no session
    // is left.
    const row rows[] = {
        {"-openvr", "-othervr", true, true, "VrStart 1", true},
        {"-othervr", "", true, true, "VrStart 1", true},
        {"-openvr", "", false, true, "", false},
        {"-steamvr", "", true, false, "VrStart 0", false},
        {"", "", true, true, "", false},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(std::string(r.commandLine) + "|" + r.restart);
        qztest_application application(r.commandLine);
        application.Get().m_RestartOptions = qzstring_u8::ConstructFromCString(r.restart);
        journal events;
        journalservices services(events);
        services.headset = r.headset;
        services.start_ok = r.startOk;
        qzprogrammodule_registry modules;
        startfrontend frontend(modules, "en", false, services, events);
        const bool started = std::string(r.started).size() > 0;
        // For the rows without a start the text searched for is empty, which no journal entry
        // equals, so the count is zero.
        EXPECT_EQ(std::count(events.begin(), events.end(), std::string(r.started)), started ? 1 : 0);
        EXPECT_EQ(frontend.HasVrSystem(), r.running);
        // Begins with the opposite of what is expected, so the check fails if the read function is
        // not run.
        bool flag = !r.running;
        frontend.GetConfig()->Read([&flag](const qzsettings_sim& settings) { flag = settings.vr_running; });
        EXPECT_EQ(flag, r.running);
        // In a headset session the limit is switched off with -1, as the headset sets the pace;
        // otherwise the configured 120 holds.
        EXPECT_EQ(application.Get().m_FrameRateLimit, r.running ? -1 : 120);
    }
}

TEST(rcsim_frontend, FrameRateLimitIsClampedOrOff)
{
    // Positive settings are held between 20 and 1000, so 5 becomes 20 and 5000 becomes 1000. Zero
    // is passed on unchanged and a negative value becomes -1. With the second argument true, the
    // result is -1 for each of them.
    const std::pair<int32_t, int32_t> cases[] = {{5, 20}, {5000, 1000}, {0, 0}, {-3, -1}, {60, 60}, {20, 20}};
    for (const auto& [setting, limit] : cases)
    {
        EXPECT_EQ(rcsim_frontend::ComputeFrameRateLimit(setting, false), limit) << setting;
        EXPECT_EQ(rcsim_frontend::ComputeFrameRateLimit(setting, true), -1) << setting;
    }
}

TEST(rcsim_frontend, MenuMetricsTakeTheScreenInsets)
{
    // The first two insets are taken off a width of 1 and the last two off a height of 0.905: 1 -
    // 0.1 - 0.05 = 0.85 and 0.905 - 0.02 - 0.03 = 0.855. Four different values are used so that a
    // swapped pair shows.
    const float insets[4] = {0.1f, 0.05f, 0.02f, 0.03f};
    menu_metrics::Fill(insets);
    const float* v = menu_metrics::Get().values;
    const float expected[menu_metrics::kCount] = {0.09f,
                                                  0.05f,
                                                  0.08f,
                                                  0.015f,
                                                  0.905f,
                                                  1.0f - 0.1f - 0.05f,
                                                  0.905f - 0.02f - 0.03f,
                                                  0.1f,
                                                  0.03f,
                                                  0.905f,
                                                  0.025f,
                                                  0.03f,
                                                  0.02f,
                                                  0.0375f,
                                                  0.02f,
                                                  0.025f,
                                                  0.05f,
                                                  0.05f,
                                                  0.0125f,
                                                  0.05f};
    for (int i = 0; i < menu_metrics::kCount; ++i)
    {
        EXPECT_FLOAT_EQ(v[i], expected[i]) << i;
    }
    // What the menu controls take as their default sizes and text colour.
    EXPECT_FLOAT_EQ(menu_metrics::Get().GetTextSize(), 0.025f);
    EXPECT_FLOAT_EQ(menu_metrics::Get().GetSmallTextSize(), 0.02f);
    EXPECT_FLOAT_EQ(menu_metrics::Get().GetButtonTextSize(), 0.025f);
    for (float channel : menu_metrics::Get().text_color)
    {
        EXPECT_EQ(channel, 1.0f);
    }
}

TEST(rcsim_frontend, StartUserInterfaceRunsItsStepsInOrderInsideOneStagingBracket)
{
    qztest_application application;
    workfolder folder;
    // The start-up takes its size from the application and not from an argument, so this has to be
    // set before StartUserInterface. It also fixes the ratio 900 / 1600 = 0.5625 used further
    // down.
    application.Get().m_WindowWidth = 1600;
    application.Get().m_WindowHeight = 900;
    journal events;
    framerenderer renderer{events};
    qztest_currentrenderer current{&renderer};
    journalservices services(events);
    qzprogrammodule_registry modules;
    startfrontend frontend(modules, "en", true, services, events);
    events.clear();
    qztest_logcapture log;
    frontend.StartUserInterface(true, qzstring_u8("en"));

    // The load screen can open only after the renderer's buffers and the painter exist. Uploads
    // that the simulator's preparation and start make fall between the two staging calls, and the
    // stick mover is handed over once the simulator has started.
    const journal expected = {"swapchain",
                              "create main_render",
                              "Sound",
                              "Painter",
                              "LoadScreenBegin initializing...",
                              "ConsoleFont",
                              "MenuPainter",
                              "FocusHighlight",
                              "StagingBegin",
                              "Prepare 1 en",
                              "DebugSwitches",
                              "Startup",
                              "SimStickMover",
                              "LoadScreenEnd",
                              "StagingEnd"};
    EXPECT_EQ(events, expected);
    // The serial ports are searched once, and the search has ended when the simulator is handed its result.
    EXPECT_EQ(services.stick_mover_searches.load(), 1);
    EXPECT_EQ(services.searches_at_hand_over, 1);
    EXPECT_FALSE(frontend.loadscreen_active);
    EXPECT_TRUE(log.Contains("window size=1600x900  physical display size="));
    EXPECT_EQ(FrontEndText(modules.GetRequestedName()), "menu_main");
    // The main menu is the first screen, so there is nothing behind it to go back to.
    EXPECT_EQ(modules.GetBackStack().GetCount(), 0u);

    // Each menu is made with the menu range: 900/1600 lies inside it.
    const char* menus[] = {"menu_main", "menu_settings", "menu_update", "menu_support", "menu_keys"};
    // Run follows each request, because a request alone does not make the screen.
    for (const char* name : menus)
    {
        modules.Request(qzstring_u8::ConstructFromCString(name));
        modules.Run(0.0, 0.016, 1600, 900, 0.5625f);
    }
    ASSERT_EQ(services.requests.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(FrontEndText(services.requests[i].name), menus[i]);
        // The kind is compared with the index, so the names above have to stay in the order of the
        // kinds.
        EXPECT_EQ(int(services.requests[i].kind), int(i));
        EXPECT_FLOAT_EQ(services.requests[i].scale, 0.5625f);
    }
    EXPECT_EQ(services.requests[0].config, frontend.GetConfig());
    EXPECT_FALSE(services.requests[0].space_text.IsEmpty());
    EXPECT_EQ(FrontEndText(services.requests[2].language), "en");
    EXPECT_EQ(services.requests[2].update_host.GetLength(), 0u);
    // The update screen gets the update server's settings as they stand when it is made.
    frontend.GetConfig()->Write(
        [](qzsettings_sim& settings)
        {
            settings.update_host = "127.0.0.1";
            settings.update_port = 8443;
        });
    // The update screen was replaced by the keys screen in between, so this request makes it anew
    // and the changed settings can reach it.
    modules.Request(qzstring_u8("menu_update"));
    modules.Run(0.0, 0.016, 1600, 900, 0.5625f);
    EXPECT_EQ(FrontEndText(services.requests.back().update_host), "127.0.0.1");
    EXPECT_EQ(services.requests.back().update_port, 8443);
    EXPECT_EQ(FrontEndText(services.requests.back().update_path), "/version.txt");
    EXPECT_EQ(services.requests.back().update_cipher_key.GetLength(), 64u);
    // A wide screen is clamped to the menus' lowest ratio, the flight module takes it as it is.
    modules.Request(qzstring_u8("menu_keys"));
    // 900 / 3200 = 0.28125 lies below the menus' lowest ratio of 5 / 12, about 0.4167, which is
    // what the screen is given instead.
    modules.Run(0.0, 0.016, 3200, 900, 0.28125f);
    EXPECT_FLOAT_EQ(services.requests.back().scale, 5.0f / 12.0f);
    modules.Request(qzstring_u8("sim"));
    modules.Run(0.0, 0.016, 3200, 900, 0.28125f);
    EXPECT_FLOAT_EQ(modules.GetEffectiveAspect(), 0.28125f);
}

TEST(rcsim_frontend, FirstScreenIsPushedOnlyWhenNotAlreadyRequested)
{
    qztest_application application;
    workfolder folder;
    journal events;
    framerenderer renderer{events};
    qztest_currentrenderer current{&renderer};
    journalservices services(events);
    qzprogrammodule_registry modules;
    modules.RegisterModule("other", [&events]() -> qzprogrammodule* { return new journalmodule(events); });
    modules.Request(qzstring_u8("other"));
    // Runs the other screen before the front end starts, so that it is the current one and can be
    // put on the back stack.
    modules.Run(0.0, 0.016, 100, 100, 1.0f);
    startfrontend frontend(modules, "en", false, services, events);
    frontend.StartUserInterface(false, qzstring_u8("en"));
    ASSERT_EQ(modules.GetBackStack().GetCount(), 1u);
    EXPECT_EQ(FrontEndText(modules.GetBackStack()[0]), "other");

    qzprogrammodule_registry fresh;
    // Here the main menu is wanted before the start-up asks for it. Pushing it as well would let a
    // step back lead from the main menu to itself.
    fresh.Request(qzstring_u8("menu_main"));
    startfrontend second(fresh, "en", false, services, events);
    second.StartUserInterface(false, qzstring_u8("en"));
    EXPECT_EQ(fresh.GetBackStack().GetCount(), 0u);
}

TEST(rcsim_frontend, VrStartWithoutRenderTargetsEndsTheSession)
{
    for (const bool targets : {true, false})
    {
        SCOPED_TRACE(targets);
        qztest_application application("-openvr");
        workfolder folder;
        application.Get().m_WindowWidth = 1000;
        // A height of zero must not upset the layout of the headset's panel. Its first value is
        // still the 5 / 9 that the journal shows as 0.555556.
        application.Get().m_WindowHeight = 0;
        journal events;
        framerenderer renderer{events};
        qztest_currentrenderer current{&renderer};
        journalservices services(events);
        services.headset = true;
        services.targets_ok = targets;
        qzprogrammodule_registry modules;
        startfrontend frontend(modules, "en", false, services, events);
        // The session starts in both passes, since only the render targets are refused later. What
        // follows therefore shows a running session being ended.
        ASSERT_TRUE(frontend.HasVrSystem());
        qzsyswin::GetWindowState().mouse_captured = false;
        events.clear();
        frontend.StartUserInterface(false, qzstring_u8("en"));
        EXPECT_EQ(frontend.HasVrSystem(), targets);
        // Set to the opposite first, so an unread setting is noticed. The setting must follow the
        // session, or the next reader would believe that a headset is still in use.
        bool running = !targets;
        frontend.GetConfig()->Read([&running](const qzsettings_sim& settings) { running = settings.vr_running; });
        EXPECT_EQ(running, targets);
        EXPECT_EQ(std::count(events.begin(), events.end(), std::string("VrOverlay 0.555556")), targets ? 1 : 0);
        EXPECT_EQ(std::count(events.begin(), events.end(), std::string("VrAvatar hands")), targets ? 1 : 0);
        // The fade and the captured mouse belong to the headset session. When it ends early,
        // screens must change without a fade and the mouse must stay free.
        EXPECT_EQ(modules.GetFadeSpeed(), targets ? 4.0f : 0.0f);
        EXPECT_EQ(qzsyswin::GetWindowState().mouse_captured, targets);
        // The capture flag lives in the shared window state and would otherwise carry over into
        // the next pass and the next test.
        qzsyswin::GetWindowState().mouse_captured = false;
    }
}

TEST(rcsim_frontend, RestartBuildsANewPainterLoadScreenAndSoundSystem)
{
    qztest_application application;
    workfolder folder;
    journal events;
    framerenderer renderer{events};
    qztest_currentrenderer current{&renderer};
    journalservices services(events);
    // The registry and the front end are made and destroyed inside the loop, while the services
    // and the renderer stay, as on a restart within one process. A painter kept from the first
    // pass would show as a count of 1.
    for (int start = 0; start < 2; ++start)
    {
        qzprogrammodule_registry modules;
        startfrontend frontend(modules, "en", true, services, events);
        frontend.StartUserInterface(true, qzstring_u8("en"));
    }
    for (const char* call : {"Painter", "PainterGone", "Sound", "LoadScreenBegin initializing..."})
    {
        EXPECT_EQ(std::count(events.begin(), events.end(), std::string(call)), 2) << call;
    }
}

namespace
{

// A screen that writes every command it receives as one line.
class commandmodule : public qzprogrammodule
{
public:
    explicit commandmodule(journal& log)
        : m_Log(log)
    {
    }

    void OnPointerPress(double, int32_t pointer, int32_t, float x, float y, float) override
    {
        Line() << "press " << pointer << " " << x << " " << y;
    }

    void OnPointerMove(double, int32_t pointer, int32_t, float x, float y, float dx, float dy, float) override
    {
        Line() << "move " << pointer << " " << x << " " << y << " " << dx << " " << dy;
    }

    void OnPointerRelease(double, int32_t pointer, int32_t, float x, float y, float dx, float dy, float) override
    {
        Line() << "release " << pointer << " " << x << " " << y << " " << dx << " " << dy;
    }

    void OnMouse(double, int32_t code, int32_t x, int32_t y, int32_t, int32_t, int32_t) override
    {
        Line() << "mouse " << code << " " << x << " " << y;
    }

    void OnWheel(double, float, float, double wheel) override { Line() << "wheel " << wheel; }

    void OnKeyPress(double, int32_t key, int32_t, uint8_t, uint8_t, uint8_t) override { Line() << "key " << key; }

    void OnKeyRelease(double, int32_t key, int32_t character, uint8_t ctrl, uint8_t shift, uint8_t alt) override
    {
        // The modifiers are widened to int, because a uint8_t would be written as a character.
        // With shift alone held they read 010.
        Line() << "release key " << key << " " << character << " " << int(ctrl) << int(shift) << int(alt);
    }

    void OnDeviceChange() override { Line() << "device change"; }

    void OnUp() override { Line() << "up"; }

    void OnDown() override { Line() << "down"; }

    void OnLeft() override { Line() << "left"; }

    void OnRight() override { Line() << "right"; }

    void OnEscape() override { Line() << "escape"; }

    void OnEnter() override { Line() << "enter"; }

private:
    // Writes the line when the returned stream goes.
    struct line
    {
        explicit line(journal& log)
            : target(log)
        {
        }

        // Runs at the end of the full statement, when the chain of << has been completed, so one
        // statement gives one journal entry.
        ~line() { target.push_back(text.str()); }

        template <typename T> line& operator<<(const T& value)
        {
            text << value;
            return *this;
        }

        journal& target;
        std::ostringstream text;
    };

    // The object is built directly in the caller, without a copy or a move, which a type holding a
    // string stream and a destructor of its own would not allow. One call thus has one destructor
    // and one entry.
    line Line() { return line(m_Log); }

    journal& m_Log;
};

// A window of 1000 x 500 showing a recording screen (or "sim"), with the window's mouse and key events.
struct eventfixture
{
    // The window size makes the numbers easy to follow: x is divided by 1000 and y by 500. The
    // closing Run makes the requested screen, so the first events find it in place.
    explicit eventfixture(const char* screen = "menu_x")
    {
        application.Get().m_WindowWidth = 1000;
        application.Get().m_WindowHeight = 500;
        qzsyswin::GetWindowState().mouse_captured = false;
        modules.RegisterModule(qzstring_view::FromCString(screen),
                               [this]() -> qzprogrammodule* { return new commandmodule(log); });
        modules.Request(qzstring_u8::ConstructFromCString(screen));
        Run();
    }

    // Gives the mouse free even if an assertion ended the test early.
    ~eventfixture() { qzsyswin::GetWindowState().mouse_captured = false; }

    // Queues commands and does not deliver them. The screen sees nothing until Run is called.
    void Mouse(int32_t code, int32_t x, int32_t y, int32_t dx = 0, int32_t dy = 0, int32_t wheel = 0)
    {
        frontend.HandleMouseEvent(1.0, code, x, y, dx, dy, wheel);
    }

    journal Run()
    {
        // Cleared before the registry runs, so the list returned holds what was delivered since
        // the last call and the events of two steps cannot mix.
        log.clear();
        modules.Run(1.0, 0.016, 1000, 500, 0.5f);
        return log;
    }

    qztest_application application;
    journal log;
    qzprogrammodule_registry modules;
    rcsim_frontend frontend{modules};
};

} // namespace

TEST(qzapplication, MouseButtonsBecomePointerCommandsEachFollowedByTheRawCommand)
{
    eventfixture f;
    f.Mouse(3, 100, 100);
    f.Mouse(0, 200, 150);
    f.Mouse(2, 300, 150);
    // Positions are fractions of the window and the motion is counted from the last position. The
    // move from 100, 100 to 200, 150 gives x = 200 / 1000 = 0.2, y = 150 / 500 = 0.3 and a motion
    // of 0.1 each way. The raw command keeps the pixels.
    const journal expected = {"press 0 0.1 0.2", "mouse 3 100 100",         "move 0 0.2 0.3 0.1 0.1",
                              "mouse 0 200 150", "release 0 0.3 0.3 0.1 0", "mouse 2 300 150"};
    EXPECT_EQ(f.Run(), expected);

    // No button held: only the pointer position and the raw command; a release without press only the raw one.
    f.Mouse(0, 500, 250);
    f.Mouse(2, 500, 250);
    f.Mouse(5, 500, 250);
    EXPECT_EQ(f.Run(), (journal{"mouse 0 500 250", "mouse 2 500 250", "mouse 5 500 250"}));

    // A double click presses and releases without motion and holds nothing afterwards.
    f.Mouse(1, 100, 100);
    // Shows that the double click left no button held: the move yields its raw command and no
    // pointer motion.
    f.Mouse(0, 120, 100);
    EXPECT_EQ(f.Run(), (journal{"press 0 0.1 0.2", "release 0 0.1 0.2 0 0", "mouse 1 100 100", "mouse 0 120 100"}));

    // The right button is pointer 1.
    f.Mouse(6, 100, 100);
    f.Mouse(0, 100, 200);
    // The motion is reported for the pointer that was pressed: y goes from 100 / 500 = 0.2 to 200
    // / 500 = 0.4, hence 0.2, with x unchanged.
    EXPECT_EQ(f.Run(), (journal{"press 1 0.1 0.2", "mouse 6 100 100", "move 1 0.1 0.4 0 0.2", "mouse 0 100 200"}));
}

TEST(qzapplication, WheelMiddleAndUnknownCodesAndCapturedMotion)
{
    eventfixture f;
    f.Mouse(10, 500, 250, 0, 0, 20);
    f.Mouse(11, 500, 250, 0, 0, -40);
    f.Mouse(8, 500, 250);
    f.Mouse(42, 500, 250);
    // The wheel value is divided by 1000, so 20 becomes 0.02 and -40 becomes -0.04. The codes 8
    // and 42 cause no pointer command but are still passed on raw.
    EXPECT_EQ(f.Run(), (journal{"wheel 0.02", "mouse 10 500 250", "wheel -0.04", "mouse 11 500 250", "mouse 8 500 250",
                                "mouse 42 500 250"}));

    // Captured: the delivered position is ignored and the motion stops at the last pixel.
    f.Mouse(0, 0, 0);
    // Switched on after a free move to 0, 0, so the captured motion starts from a known point.
    qzsyswin::GetWindowState().mouse_captured = true;
    f.Mouse(0, 7, 7, 5000, -30);
    f.Mouse(0, 7, 7, -10, 600);
    // The first motion goes from 0, 0 by 5000 and -30 and is held at 999 and 0. The second
    // continues from there, 999 - 10 = 989 and 0 + 600 held at 499. The position 7, 7 appears
    // nowhere.
    EXPECT_EQ(f.Run(), (journal{"mouse 0 0 0", "mouse 0 999 0", "mouse 0 989 499"}));
}

TEST(rcsim_frontend, TestOptionsSwitchTheModuleManagersScreenLog)
{
    qzprogrammodule_registry modules;
    rcsim_frontend frontend(modules);
    for (const bool on : {true, false})
    {
        frontend.SetTestOptions(on, 0.0);
        EXPECT_EQ(modules.GetTestLog(), on);
    }
}

TEST(rcsim_frontend, MenusTakeCursorKeysAsCommandsAndSimTakesEveryKey)
{
    // The key codes with the command a menu makes of them. Key 65 has no such command and reaches
    // a menu as an ordinary key press; an empty text means that nothing arrives.
    const std::pair<int32_t, const char*> keys[] = {{256, "up"},     {257, "down"},  {258, "left"},  {259, "right"},
                                                    {260, "escape"}, {269, "enter"}, {65, "key 65"}, {303, ""}};
    for (const char* screen : {"menu_x", "sim"})
    {
        eventfixture f(screen);
        for (const auto& [key, command] : keys)
        {
            SCOPED_TRACE(std::string(screen) + " " + std::to_string(key));
            f.frontend.HandleKeyEvent(1.0, key, 0, false, false, false);
            const journal got = f.Run();
            if (std::string(screen) == "sim")
            {
                // The flight gets each key as it is, cursor keys, Escape and Space included, so
                // that it can give them meanings of its own.
                EXPECT_EQ(got, journal{"key " + std::to_string(key)});
            }
            else
            {
                // SPACE without a headset does nothing at all.
                EXPECT_EQ(got, std::string(command).empty() ? journal{} : journal{command});
            }
        }
    }
}

// The render thread reaches the front end through its base: a release that stopped there left every key the flight
// module saw pressed held for good (the keyboard throttle stuck after S).
TEST(rcsim_frontend, KeyReleasesAndDeviceChangesReachTheCurrentModule)
{
    for (const char* screen : {"menu_x", "sim"})
    {
        SCOPED_TRACE(screen);
        eventfixture f(screen);
        // Calls go through the base type on purpose: they must be virtual there and overridden
        // below, or they would end in the base and the journal would stay empty.
        qzshell_frontend& base = f.frontend;
        base.PostKeyRelease(1.0, 'W', 'w', 0, 1, 0);
        base.PostDeviceChange();
        EXPECT_EQ(f.Run(), (journal{"release key 87 119 010", "device change"}));
    }
}

TEST(rcsim_frontend, SpaceRecentresTheHeadsetInMenus)
{
    qztest_application application("-openvr");
    workfolder folder;
    journal events;
    journalservices services(events);
    // Has to be set before the front end is built, because its constructor asks for the headset
    // and starts the session.
    services.headset = true;
    qzprogrammodule_registry modules;
    startfrontend frontend(modules, "en", false, services, events);
    ASSERT_TRUE(frontend.HasVrSystem());
    events.clear();
    frontend.HandleKeyEvent(1.0, 303, ' ', false, false, false);
    // The holder is told at once, inside the key handler. No Run of the registry is needed, unlike
    // for the commands that go to a screen.
    EXPECT_EQ(events, journal{"VrRecenter"});
}

// A started front end over a journalling renderer, in a headset session or not (a headset places the window).
struct windowfixture
{
    explicit windowfixture(bool vr)
        : application(vr ? "-openvr" : "")
    {
    }

    qztest_application application;
    workfolder folder;
    journal events;
    framerenderer renderer{events};
    qztest_currentrenderer current{&renderer};
    journalservices services{events};
    // Its initialiser is there for its effect: members are initialised in the order of
    // declaration, so the services report a headset before the front end below is constructed and
    // asks. Without the -openvr option that answer starts no session.
    bool headset = (services.headset = true);
    qzprogrammodule_registry modules;
    startfrontend frontend{modules, "en", false, services, events};
};

TEST(rcsim_frontend, ResizeStoresTheWindowFrameUnlessAHeadsetPlacesIt)
{
    for (const bool vr : {false, true})
    {
        SCOPED_TRACE(vr);
        windowfixture f(vr);
        rcsim_frontend& frontend = f.frontend;
        // Values that a window resize would change, so that both outcomes can be told apart:
        // overwritten on a plain screen, left alone with a headset.
        frontend.GetConfig()->Write(
            [](qzsettings_sim& settings)
            {
                settings.window_fullscreen = true;
                settings.window_frame[2] = 7;
            });
        qztest_logcapture log;
        // The first four numbers are the edges of the frame and the last two the client size: 810
        // - 10 = 800 and 620 - 20 = 600.
        frontend.HandleWindowResize(10, 20, 810, 620, 800, 600);
        EXPECT_TRUE(log.Contains("event resize window: 10 20 810 620 -> 800 600"));
        bool fullscreen = false;
        int32_t right = 0;
        frontend.GetConfig()->Read(
            [&](const qzsettings_sim& settings)
            {
                fullscreen = settings.window_fullscreen;
                right = settings.window_frame[2];
            });
        EXPECT_EQ(fullscreen, vr);
        EXPECT_EQ(right, vr ? 7 : 810);
        // The screen buffer follows the new size in both cases; the headset only keeps the
        // settings from being changed.
        EXPECT_EQ(frontend.GetScreenFramebuffer().width, 800u);
    }
}

TEST(rcsim_frontend, FullscreenSizeStoresTheModeUnlessAHeadsetPlacesTheWindow)
{
    for (const bool vr : {false, true})
    {
        SCOPED_TRACE(vr);
        windowfixture f(vr);
        rcsim_frontend& frontend = f.frontend;
        frontend.GetConfig()->Write([](qzsettings_sim& settings) { settings.window_fullscreen = false; });
        frontend.HandleFullscreenSize(1024, 768, 60, 1);
        qzsettings_sim stored;
        // Copies all settings at once, so the checks below run outside the read function.
        frontend.GetConfig()->Read([&](const qzsettings_sim& settings) { stored = settings; });
        EXPECT_EQ(stored.window_fullscreen, !vr);
        EXPECT_EQ(stored.window_fullscreen_width, vr ? 0 : 1024);
        EXPECT_EQ(stored.window_fullscreen_height, vr ? 0 : 768);
        EXPECT_EQ(stored.window_fullscreen_frequency, vr ? 0 : 60);
        EXPECT_EQ(stored.window_fullscreen_monitor_id, vr ? 0 : 1);
        // As with an ordinary resize, the buffer takes the new width even when nothing is stored.
        EXPECT_EQ(frontend.GetScreenFramebuffer().width, 1024u);
    }
}

TEST(rcsim_frontend, PortDevicePathIsLoweredButTheTextIsNot)
{
    qztest_tempfolder folder("qztest_ports");
    qztest_systree tree(folder.GetPath());
    tree.AddUsb("ttyUSB0", "Adapter");
    const std::filesystem::path usb = folder.GetPath() / "sys" / "devices" / "usb1" / "1-ttyUSB0";
    // Written as such files come, in capitals and with a line end. A match with vid_04d8 needs
    // both removed from what was read.
    std::ofstream(usb / "idVendor") << "04D8\n";
    std::ofstream(usb / "idProduct") << "00DF\n";
    std::ofstream(usb / "serial") << "AB12\n";
    const qzstring_u8 root = qzstring_u8::ConstructFromCString(tree.GetRoot().c_str());
    // The text may name just the vendor and product, or add the serial number and the port, and
    // must be in small letters to match. The same ids in capitals fail, because the text is
    // compared as it is given; an empty text matches no device.
    const std::pair<const char*, bool> cases[] = {{"vid_04d8+pid_00df", true},
                                                  {"usb#vid_04d8+pid_00df+ab12#ttyusb0", true},
                                                  {"VID_04D8+PID_00DF", false},
                                                  {"vid_0403+pid_6015", false},
                                                  {"", false}};
    for (const auto& [text, present] : cases)
    {
        EXPECT_EQ(rcsim_frontend::IsPortDevicePresent(root, qzstring_u8::ConstructFromCString(text)), present) << text;
    }
}

TEST(rcsim_standinscreen, EscapeGoesBackAndLeavesTheProgramFromTheMainMenu)
{
    qztest_application application;
    qzprogrammodule_registry modules;
    modules.RegisterModule("menu_main", []() -> qzprogrammodule* { return new rcsim_standinscreen(); });
    modules.RegisterModule("menu_keys", []() -> qzprogrammodule* { return new rcsim_standinscreen(); });
    modules.Request(qzstring_u8("menu_main"));
    modules.Run(0.0, 0.016, 100, 100, 1.0f);
    // Open remembers the current screen so that Escape can return to it, while Request above
    // merely sets the first screen.
    modules.Open(qzstring_u8("menu_keys"));
    modules.Run(0.0, 0.016, 100, 100, 1.0f);
    // Queued until the next Run, which both delivers it and carries out the change of screen.
    modules.PostEscape();
    modules.Run(0.0, 0.016, 100, 100, 1.0f);
    EXPECT_EQ(FrontEndText(modules.GetCurrentName()), "menu_main");
    EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kRun);
    // The back stack is empty now, so the same key asks the application to quit where it went back
    // before.
    modules.PostEscape();
    modules.Run(0.0, 0.016, 100, 100, 1.0f);
    EXPECT_EQ(application.Get().GetExitRequest(), qzapplication::kQuit);
}

namespace
{

// A flight simulator stand-in that only journals leaving and shutting down, in the services' journal.
class shutdownsimulator : public qztest_nullsimulator
{
public:
    explicit shutdownsimulator(journal& log)
        : m_Log(log)
    {
    }

    void Deactivate() override { m_Log.push_back("FlightDeactivate"); }

private:
    journal& m_Log;
};

class shutdownservices : public journalservices
{
public:
    explicit shutdownservices(journal& log)
        : journalservices(log)
        , simulator(log)
        , m_Log(log)
    {
    }

    // Makes the simulator known to the front end, so its deactivation lands in the same journal as
    // the services' calls and their order can be compared.
    qzshell_simulator* GetSimulator() override { return &simulator; }

    void ShutdownSimulator() override { m_Log.push_back("SimShutdown"); }

    shutdownsimulator simulator;

private:
    journal& m_Log;
};

} // namespace

TEST(rcsim_frontend, DestructorSavesLeavesTheFlightModuleBeforeTheSimulatorAndDropsQueuedCommands)
{
    qztest_application application;
    application.Get().SetRunning(true);
    workfolder folder;
    journal events;
    framerenderer renderer{events};
    qztest_currentrenderer current{&renderer};
    shutdownservices services(events);
    // Declared outside the inner scope so that it outlives the front end, and what the front end
    // leaves behind in the registry can be examined.
    qzprogrammodule_registry modules;
    {
        startfrontend frontend(modules, "en", true, services, events);
        frontend.StartUserInterface(true, qzstring_u8("en"));
        // Changes the settings in memory. The value can reach the second front end only if the
        // first one writes it to the file.
        frontend.GetConfig()->Write([](qzsettings_sim& settings) { settings.graphics_frame_rate = 77; });
        modules.Request(qzstring_u8("sim"));
        // The flight has to be the current module, and not just requested, for the destructor to
        // have something to deactivate.
        modules.Run(0.0, 0.016, 1600, 900, 0.5625f);
        ASSERT_EQ(FrontEndText(modules.GetCurrentName()), "sim");
        events.clear();
        // The application does not own this front end: Shutdown only finishes and logs.
        qztest_logcapture log;
        frontend.Shutdown(qzapplication::kQuit);
        EXPECT_TRUE(log.Contains(" strings with "));
        EXPECT_TRUE(log.Contains("dmem="));
    }
    // The flight module's deletion may deactivate it once more; the first calls are in this order.
    ASSERT_GE(events.size(), 3u);
    // The simulator is left before it is shut down, since the flight module would otherwise
    // deactivate something already gone. The painter goes last, after the last user of it.
    EXPECT_EQ(journal(events.begin(), events.begin() + 3), (journal{"FlightDeactivate", "SimShutdown", "PainterGone"}));
    // No module and no request may remain: the registry lives on, and its makers of screens belong
    // to a front end that is gone.
    EXPECT_EQ(modules.GetCurrent(), nullptr);
    EXPECT_TRUE(modules.GetRequestedName().IsEmpty());

    // Saved in the destructor, read back by the next front end.
    qzprogrammodule_registry next;
    startfrontend second(next, "en", true, services, events);
    // The saved 77 lies between 20 and 1000, so it arrives as the limit unchanged.
    EXPECT_EQ(application.Get().m_FrameRateLimit, 77);
}

TEST(rcsim_frontend, QueuedCommandsNeverRunAfterTheFrontEndIsGone)
{
    qztest_application application;
    workfolder folder;
    journal events;
    journalservices services(events);
    qzprogrammodule_registry modules;
    bool ran = false;
    {
        startfrontend frontend(modules, "en", false, services, events);
        // Queued but not run, as no Run happens before the front end is destroyed. A queued
        // function may refer to the front end, so the queue has to be emptied with it.
        modules.GetCommands().PostFunction([&ran] { ran = true; });
    }
    modules.Run(0.0, 0.016, 100, 100, 1.0f);
    EXPECT_FALSE(ran);
}

TEST(rcsim_frontend, MemoryStatisticsCountLiveStrings)
{
    // Other strings are alive already, so the expected number is counted from here and not from
    // zero. The 1000 below are empty, yet each counts as alive.
    const int32_t before = qzstring::GetLiveCount();
    std::vector<qzstring> strings(1000);
    const uint32_t count = uint32_t(before + 1000);
    qztest_logcapture log;
    rcsim_frontend::LogMemoryStatistics();
    // Each string counts for 80 bytes and the sum is cut to whole kilobytes: 1000 strings alone
    // would give 80000 / 1024 = 78.
    const std::string line = std::to_string(count) + " strings with " + std::to_string(count * 80 / 1024) + "kB  80";
    EXPECT_TRUE(log.Contains(line)) << log.GetText();
    EXPECT_TRUE(log.Contains("memory=")) << log.GetText();
}

TEST(rcsim_frontend, ShutdownDestroysTheApplicationsFrontEndAndTheExitSaves)
{
    qztest_application application;
    workfolder folder;
    journal events;
    journalservices services(events);
    application.Get().m_UserFolder =
        qzstring::ConstructFromBytes(qzstring_u8::ConstructFromCString(application.GetUserFolder().c_str()));
    // The factory lambda captures nothing and reaches the services through this static pointer. It
    // must point at the services of this test for as long as a front end may be made.
    static rcsim_frontend_services* wired = nullptr;
    wired = &services;
    qzapplication::SetFrontEndFactory(
        [](const qzstring_u8& language, bool load) -> qzshell_frontend*
        { return new rcsim_frontend(qzprogrammodule_registry::GetInstance(), language, load, *wired); });
    double monitor[2] = {500.0, 300.0};
    application.Get().Init(monitor, qzstring_u8());
    ASSERT_NE(application.Get().GetFrontEnd(), nullptr);
    qztest_logcapture log;
    // The front end destroys itself through this call, so the pointer must not be used afterwards;
    // the application is asked again below.
    application.Get().GetFrontEnd()->Shutdown(qzapplication::kRestart);
    EXPECT_EQ(application.Get().GetFrontEnd(), nullptr);
    EXPECT_EQ(std::count(events.begin(), events.end(), std::string("PainterGone")), 1);
    EXPECT_TRUE(log.Contains(" strings with "));

    // A front end still alive when the application goes is destroyed, and saves, with it.
    const std::filesystem::path base = application.GetUserFolder() + "config/base.mcf";
    std::error_code ignored;
    // The first front end has written this file. Removing it means that finding it again proves a
    // save by the second one.
    std::filesystem::remove(base, ignored);
    application.Get().Init(monitor, qzstring_u8());
    qzapplication::DestroyInstance();
    // The front end was not shut down this time, so the file can come only from its destruction
    // together with the application.
    EXPECT_TRUE(std::filesystem::exists(base));
    // The services end with this test, so the pointer is cleared before it would refer to a dead
    // object.
    wired = nullptr;
}

namespace
{
// A flight simulator stand-in that journals the screenshots the front end asks of it.
class screenshotsimulator : public qztest_nullsimulator
{
public:
    explicit screenshotsimulator(journal& log)
        : m_Log(log)
    {
    }

    // The two ways of saving are journalled with the name of the buffer they are given, which
    // shows that the finished screen and not the swap chain is handed over.
    void SaveRequestedScreenshot(const qzrenderer_framebuffer& screen) override
    {
        m_Log.push_back("SaveRequestedScreenshot " + std::string(screen.name.GetData(), screen.name.GetLength()));
    }

    void SaveScreenshot(const qzrenderer_framebuffer& screen, const char* tag) override
    {
        m_Log.push_back("SaveScreenshot " + std::string(screen.name.GetData(), screen.name.GetLength()) + " " + tag);
    }

    void NoteFramePresented() override { m_Log.push_back("NoteFramePresented"); }

private:
    journal& m_Log;
};

class screenshotservices : public journalservices
{
public:
    explicit screenshotservices(journal& log)
        : journalservices(log)
        , simulator(log)
    {
    }

    qzshell_simulator* GetSimulator() override { return &simulator; }

    screenshotsimulator simulator;
};
} // namespace

// After presenting, the simulator may save the finished screen (its Ctrl+S); the shell's own countdown saves it
// through the simulator as "all"; then the simulator hears that the window shows the frame.
TEST(rcsim_frontend, FinishedFrameGoesToTheSimulatorsScreenshotAfterPresenting)
{
    qztest_application application;
    workfolder folder;
    journal events;
    framerenderer renderer{events};
    qztest_currentrenderer current{&renderer};
    screenshotservices services(events);
    qzprogrammodule_registry modules;
    startfrontend frontend(modules, "en", false, services, events);
    // Creates the main_render buffer. Without it there would be no finished screen to pass on, and
    // the entries compared below would be missing.
    frontend.SetScreenSize(1920, 1080, 500.0, 300.0);
    for (const int32_t countdown : {0, 1})
    {
        SCOPED_TRACE(countdown);
        frontend.SetScreenshotCountdown(countdown);
        events.clear();
        frontend.Frame(1.0, 0.016);
        const auto swapped = std::find(events.begin(), events.end(), std::string("SwapBuffer"));
        ASSERT_NE(swapped, events.end());
        // Cuts the journal behind the swap, so the test fixes what follows the presentation
        // without repeating the stages before it.
        const journal after(swapped + 1, events.end());
        // A countdown of 1 reaches zero in this frame and puts its own save in front of the one
        // the simulator may have been asked for.
        const journal expected = countdown == 1 ? journal{"SaveScreenshot main_render all",
                                                          "SaveRequestedScreenshot main_render", "NoteFramePresented"}
                                                : journal{"SaveRequestedScreenshot main_render", "NoteFramePresented"};
        EXPECT_EQ(after, expected);
    }
}

TEST(rcsim_frontend, VrFrameFollowsTheScreenPassOnceAFrame)
{
    struct vrframecase
    {
        const char* module;
        bool fading;
        journal insidePass; // after the statistics' predecessor, before the pass ends
        journal afterPass;
    };

    // In a menu the front end begins the headset's frame and draws the panel itself, at a
    // brightness of 1.01 with half-visible hands. In the flight it begins no frame and renders no
    // eyes, but draws the mirror and then submits. The entry in brackets is a mark, replaced below
    // by the fade level of the frame.
    const vrframecase cases[] = {
        {"menu_main", false, {}, {"VrBeginFrame", "VrRenderEyes 1.010000 0.500000", "VrSubmit", "VrEndFrame"}},
        {"menu_main", true, {}, {"VrBeginFrame", "(fade level)", "VrSubmit", "VrEndFrame"}},
        {"sim", false, {"VrDrawMirror"}, {"VrSubmit", "VrEndFrame"}},
    };
    for (const vrframecase& c : cases)
    {
        SCOPED_TRACE(std::string(c.module) + " " + std::to_string(c.fading));
        journal log;
        framerenderer renderer{log};
        qztest_currentrenderer current{&renderer};
        qzprogrammodule_registry modules;
        modules.RegisterModule(qzstring_view::FromCString(c.module),
                               [&log]() -> qzprogrammodule* { return new journalmodule(log); });
        modules.Request(qzstring_u8::ConstructFromCString(c.module));
        modules.SetFadeSpeed(c.fading ? 4.0f : 0.0f);
        rcsim_frontend frontend(modules);
        frontend.SetPrimaryScreenWidth(1920);
        frontend.SetScreenSize(1920, 1080, 500.0, 300.0);
        // Given directly, so the frame can be tested without start options or services. The front
        // end takes over the ownership.
        frontend.SetVrHolder(std::make_unique<fakevrholder>(log));
        // The first frame may be the fade's; the second is steady.
        frontend.Frame(1.0, 0.016);
        log.clear();
        frontend.Frame(1.1, 0.016);
        // Each search starts where the last one ended, so the pass end found is that of the screen
        // pass and not of the present pass. A failed search makes the next ones fail too, and the
        // one assertion covers all three.
        const auto pass = std::find(log.begin(), log.end(), "RenderPassBegin pm_render");
        const auto passEnd = std::find(pass, log.end(), "RenderPassEnd");
        const auto present = std::find(passEnd, log.end(), "RenderPassBegin present");
        ASSERT_NE(present, log.end());
        journal inside;
        std::copy_if(pass, passEnd, std::back_inserter(inside),
                     [](const std::string& entry) { return entry.rfind("Vr", 0) == 0; });
        // Inside the pass other stages are journalled as well, so just the entries starting with
        // Vr are kept for this comparison.
        EXPECT_EQ(inside, c.insidePass);
        journal after = c.afterPass;
        // While screens fade the panel dims with them.
        std::replace(after.begin(), after.end(), std::string("(fade level)"),
                     "VrRenderEyes " + std::to_string(std::clamp(modules.GetFadeLevel(), 0.0f, 1.0f)) + " 0.500000");
        // Here nothing is filtered: between the end of the screen pass and the present pass the
        // journal may hold the headset's calls and no other stage.
        EXPECT_EQ(journal(passEnd + 1, present), after);
    }
}
