/*
 * Runs the shell's front end without a graphics device and checks which calls a frame makes, and
 * in what order. A renderer, a program module and a front end made for the tests append short
 * names to one shared vector of strings, so calls from three layers end up in a single list that
 * can be compared whole. The fixture wires the three together, requests a module, sizes the screen
 * and empties the list. A test then changes a flag or a setting, calls Frame or Present, and
 * compares the list or counts entries in it.
 */
#include "shell/iorvinel_frontend.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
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

    bool gl_FramebufferCreate(void*, qzrenderer_framebuffer& framebuffer, int32_t, bool, bool) override
    {
        m_Log.push_back("create " + std::string(framebuffer.name.GetData(), framebuffer.name.GetLength()));
        // A refusal makes no framebuffer object and returns false, which is how a test plays a
        // failed creation.
        if (accept_framebuffers)
        {
            framebuffer.fbo = std::make_unique<qzrenderer_fbo>();
        }
        return accept_framebuffers;
    }

    // Pays no heed to accept_framebuffers: the window's own framebuffer is still made when the
    // screen framebuffer is refused, so presenting can be tested in that state.
    void gl_FramebufferCreateForSwapChain(std::unique_ptr<qzrenderer_fbo>& fbo) override
    {
        m_Log.push_back("swapchain");
        fbo = std::make_unique<qzrenderer_fbo>();
    }

    void gl_FrameBegin() override { m_Log.push_back("FrameBegin"); }

    qzrenderer_state* gl_CommandBufferBegin(void*, qzrenderer_commandbuffer* record, bool) override
    {
        m_Log.push_back("CommandBufferBegin " + std::string(record->name.GetData(), record->name.GetLength()));
        // The state is made at the first begin and stays owned by the record; later begins with
        // the same record hand out the same pointer.
        if (!record->state)
        {
            record->state = std::make_unique<qzrenderer_state>(record->name);
        }
        return record->state.get();
    }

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

    int32_t gl_SwapBuffer() override
    {
        m_Log.push_back("SwapBuffer");
        return 0;
    }

    bool accept_framebuffers = true;
    bool open_passes = true;
    std::vector<qzrenderer_rect> viewports;

private:
    journal& m_Log;
};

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
class journalfrontend : public iorvinel_frontend
{
public:
    journalfrontend(qzprogrammodule_registry& modules, journal& log)
        : iorvinel_frontend(modules)
        , m_Log(log)
    {
    }

    bool HasVrSystem() const override { return vr; }

    bool vr = false;
    double icon_side = 0.0;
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

// Members are built from top to bottom and destroyed the other way round. The journal comes first
// because the renderer, the front end and the modules hold references to it; the registry comes
// before the front end that is built from it.
struct fixture
{
    explicit fixture(const char* moduleName)
    {
        modules.RegisterModule(qzstring_view::FromCString(moduleName),
                               [this]() -> qzprogrammodule* { return new journalmodule(log); });
        modules.Request(qzstring_u8::ConstructFromCString(moduleName));
        frontend.SetPrimaryScreenWidth(1920);
        // 1920 pixels over 500 mm are 3.84 per mm, too few to shrink anything, so the screen
        // framebuffer keeps the full 1920 x 1080.
        frontend.SetScreenSize(1920, 1080, 500.0, 300.0);
        // Drops the entries made by sizing the screen; the journal then starts with the first
        // frame.
        log.clear();
    }

    journal log;
    framerenderer renderer{log};
    qztest_currentrenderer current{&renderer};
    qzprogrammodule_registry modules;
    journalfrontend frontend{modules, log};
};

// The closing part shared by frames and by Present. CommandBufferEnd closes a buffer begun before
// it, cb_render in a full frame and cb_screen in a lone Present.
const journal kPresent = {"RenderPassBegin present", "RenderPassEnd", "CommandBufferEnd", "FrameEnd", "SwapBuffer"};

journal Concat(journal head, const journal& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

} // namespace

TEST(iorvinel_frontend, ContentScaleFollowsThePrimaryScreenDensity)
{
    // 3840 pixels over 150 mm give 25.6 per mm, and the scale 14.3 / 25.6 brings that down to
    // 14.3. Over 600 mm the density is 6.4 and the scale stays 1. A zero or negative length or a
    // zero pixel count also yields 1, so no division by zero reaches the result.
    const struct
    {
        int32_t pixels;
        double millimetres;
        double scale;
    } cases[] = {{3840, 600.0, 1.0}, {3840, 150.0, 14.3 / 25.6}, {3840, 0.0, 1.0}, {0, 150.0, 1.0}, {1920, -5.0, 1.0}};

    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ(iorvinel_frontend::ComputeContentScale(c.pixels, c.millimetres), c.scale) << c.millimetres;
    }
}

TEST(iorvinel_frontend, DenseScreenShrinksTheScreenFramebufferAndSameSizeCreatesOnce)
{
    journal log;
    framerenderer renderer(log);
    qztest_currentrenderer current(&renderer);
    qzprogrammodule_registry modules;
    iorvinel_frontend frontend(modules);
    // The density comes from the primary screen's 3840 pixels over 150 mm, not from the window's
    // 1920. The scale is 0.55859, so 1920 becomes 1072.5 and is cut to 1072, and 1080 becomes
    // 603.28 and is cut to 603.
    frontend.SetPrimaryScreenWidth(3840);
    qztest_logcapture capture;
    frontend.SetScreenSize(1920, 1080, 150.0, 90.0);
    EXPECT_NEAR(frontend.GetContentScale(), 0.5586, 1e-4);
    EXPECT_EQ(frontend.GetScreenFramebuffer().width, 1072u);
    EXPECT_EQ(frontend.GetScreenFramebuffer().height, 603u);
    EXPECT_TRUE(capture.Contains("resolution=1920px  ss=150.00mm  density=25.60  ->  csf=0.56  res=1072"))
        << capture.GetText();
    frontend.SetScreenSize(1920, 1080, 150.0, 90.0);
    // The second call with equal sizes asks for the swap chain again but leaves main_render alone.
    EXPECT_EQ(log, (journal{"swapchain", "create main_render", "swapchain"}));
    EXPECT_EQ(frontend.GetSwapChainFramebuffer().width, 1920u);
    EXPECT_EQ(frontend.GetSwapChainFramebuffer().layer_count, 0);
}

TEST(iorvinel_frontend, ScreenQuadFlipsVOnlyForTopLeftOrigins)
{
    for (const bool topLeft : {false, true})
    {
        journal log;
        originrenderer renderer(log, topLeft);
        qztest_currentrenderer current(&renderer);
        qzprogrammodule_registry modules;
        iorvinel_frontend frontend(modules);
        frontend.SetScreenSize(640, 480, 0.0, 0.0);
        float vertices[16] = {};
        // The buffer counts bytes: 16 floats are 64. The check has to stop the test on a mismatch,
        // since the memcpy below could otherwise read past the end.
        ASSERT_EQ(frontend.GetScreenQuadVertices().GetCount(), sizeof(vertices));
        std::memcpy(vertices, &frontend.GetScreenQuadVertices()[0], sizeof(vertices));
        // Four corners of x, y, u, v for an origin at the bottom left. V sits at indices 3, 7, 11
        // and 15; with a top-left origin it becomes 1 - v, so the corners at y = 1 go from v = 1
        // to v = 0.
        const float expected[16] = {-1, 1, 0, 1, -1, -1, 0, 0, 1, 1, 1, 1, 1, -1, 1, 0};
        for (int i = 0; i < 16; ++i)
        {
            const bool isV = i % 4 == 3;
            EXPECT_FLOAT_EQ(vertices[i], isV && topLeft ? 1.0f - expected[i] : expected[i]) << i << " " << topLeft;
        }
    }
}

TEST(iorvinel_frontend, MenuAndFlightFramesRunTheirStagesInOrder)
{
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
        EXPECT_DOUBLE_EQ(menu.frontend.icon_side, 0.015);
    }
    {
        fixture flight("sim");
        flight.frontend.Frame(1.0, 0.016);
        EXPECT_EQ(flight.log, Concat(Concat(head, pass), kPresent));
        ASSERT_FALSE(flight.renderer.viewports.empty());
        EXPECT_EQ(flight.renderer.viewports[0].width, 1920);
        EXPECT_FLOAT_EQ(flight.renderer.viewports[0].aspect, 0.5625f);
    }
}

TEST(iorvinel_frontend, VrStagesRunOnlyWithAVrSystem)
{
    fixture flight("sim");
    flight.frontend.vr = true;
    flight.frontend.Frame(1.0, 0.016);
    // The mirror is drawn inside pm_render, before the statistics. RunVrFrame follows the end of
    // that pass but comes before CommandBufferEnd, so cb_render is still open when it runs.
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
    // With VR the icon grows from 0.015 to 0.02. The menu runs the VR frame but skips the mirror.
    EXPECT_DOUBLE_EQ(menu.frontend.icon_side, 0.02);
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "DrawVrMirror"), 0);
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "RunVrFrame"), 1);
}

TEST(iorvinel_frontend, FadeRectangleOnlyWithAFadeSpeed)
{
    fixture menu("menu_main");
    menu.frontend.Frame(1.0, 0.016);
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "PaintFade"), 0);

    // A fade starts dark when the next screen is requested.
    menu.modules.SetFadeSpeed(2.0f);
    menu.modules.Request("menu_main");
    menu.log.clear();
    menu.frontend.Frame(1.1, 0.1);
    // The fade must still be under way for the next checks to mean anything. The alpha is the
    // level's complement, so a level of 0.2 would be painted with 0.8.
    ASSERT_LT(menu.modules.GetFadeLevel(), 1.0f);
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "PaintFade"), 1);
    EXPECT_FLOAT_EQ(menu.frontend.fade_alpha, 1.0f - menu.modules.GetFadeLevel());
}

TEST(iorvinel_frontend, ScreenshotCountdownOfThreeSavesTwoFramesLater)
{
    fixture menu("menu_main");
    menu.frontend.SetScreenshotCountdown(3);
    // The count falls by one per frame and the save happens on reaching 0, in the third frame. The
    // fourth frame finds 0 already and saves nothing. The journal is not cleared in the loop, so
    // saves holds running totals.
    const int32_t expected[] = {2, 1, 0, 0};
    const int saves[] = {0, 0, 1, 1};
    for (int frame = 0; frame < 4; ++frame)
    {
        menu.frontend.Frame(frame, 0.016);
        EXPECT_EQ(menu.frontend.GetScreenshotCountdown(), expected[frame]) << frame;
        EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "SaveScreenshot"), saves[frame]) << frame;
        EXPECT_EQ(menu.log.back(), frame == 2 ? "SaveScreenshot" : "SwapBuffer") << frame;
    }
}

TEST(iorvinel_frontend, LoadScreenPresentUsesItsOwnCommandBuffer)
{
    fixture menu("menu_main");
    // Called outside a frame with a null argument, Present begins cb_screen itself before the
    // shared closing part.
    menu.frontend.Present(nullptr);
    EXPECT_EQ(menu.log, Concat({"CommandBufferBegin cb_screen"}, kPresent));
}

TEST(iorvinel_frontend, WithoutAScreenFramebufferTheFrameStillPresentsAClearedWindow)
{
    fixture menu("menu_main");
    // Set after the fixture has sized the screen once, so a 1920 x 1080 framebuffer exists before
    // the refusal.
    menu.renderer.accept_framebuffers = false;
    qztest_logcapture capture;
    menu.frontend.SetScreenSize(0, 1080, 500.0, 300.0);
    EXPECT_TRUE(capture.Contains("(error creating screen framebuffer with size 0x1080)")) << capture.GetText();
    // The earlier framebuffer object is gone too: a failed resize does not keep the old one in
    // use.
    EXPECT_EQ(menu.frontend.GetScreenFramebuffer().GetObject(), nullptr);
    menu.log.clear();
    // A count of 1 falls due in this very frame, so the absence of SaveScreenshot below comes from
    // the lack of a framebuffer and not from the countdown.
    menu.frontend.SetScreenshotCountdown(1);
    menu.frontend.Frame(1.0, 0.016);
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "RenderPassBegin pm_render"), 0);
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "PrepareDraw"), 0);
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "SaveScreenshot"), 0);
    EXPECT_EQ(menu.log.back(), "SwapBuffer");
    EXPECT_EQ(std::count(menu.log.begin(), menu.log.end(), "RenderPassBegin present"), 1);
}
