/*
 * Renders view windows through the whole GUI pass over a plain sky colour and judges the result by
 * counting pixels in the readback. Both tests follow one course: start the GUI, add a window to
 * the root frame, run a few update and layout rounds so its rectangles are settled, render once,
 * and read back. GUI rectangles, projection and readback share a lower-left origin and one unit
 * per pixel, so a widget's absolute rectangle indexes the image without conversion.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_path.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguititlebar.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_state.h"
#include "sim/gui/qzguiviewwindow.h"
#include "sim/gui/qzguiviewwindow_console.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_glwindow.h"
#include "support/qztest_shippedshaders.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
constexpr int32_t kGuiWidth = qztest_glwindow::kWidth;
constexpr int32_t kGuiHeight = qztest_glwindow::kHeight;

// A view window whose contents are its content frame filled with one colour.
class filledviewwindow : public qzguiviewwindow
{
public:
    explicit filledviewwindow(qzrenderer_opengl& renderer)
        : qzguiviewwindow(nullptr)
        , m_Renderer(renderer)
    {
    }

    // A clear replaces the colour without blending, so the frame's opacity has no part in what
    // lands here. Magenta is far from the sky colour, which lets the two be told apart by count.
    void DrawContents() override
    {
        const qzguiarea& r = GetContentArea()->GetAbsoluteRect();
        // Clear would otherwise fill the whole window. The scissor has to be off again afterwards,
        // or whatever is drawn next would be cut to this rectangle.
        m_Renderer.gl_ScissorEnable(qzgui_RenderContext, {r.x, r.y, r.width, r.height, 1.0f});
        m_Renderer.Clear(1.0f, 0.0f, 1.0f, 1.0f);
        m_Renderer.gl_ScissorDisable(qzgui_RenderContext);
    }

private:
    qzrenderer_opengl& m_Renderer;
};

struct ViewDataFolder
{
    // The old folder is already held in before at this point, since member initializers run ahead
    // of the constructor body.
    ViewDataFolder() { std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data"); }

    ~ViewDataFolder() { std::filesystem::current_path(before); }

    ViewDataFolder(const ViewDataFolder&) = delete;
    ViewDataFolder& operator=(const ViewDataFolder&) = delete;

    std::filesystem::path before = std::filesystem::current_path();
};

// How many pixels of the rectangle lie within a few levels of the colour.
int32_t PixelsOf(const std::vector<uint8_t>& image, const qzguiarea& r, const uint8_t colour[3])
{
    // The loops are clipped to the screen, so pixels outside it are not counted. A caller that
    // expects the full area therefore also demands that the rectangle lies wholly on the screen.
    int32_t count = 0;
    for (int32_t y = std::max(r.y, 0); y < std::min(r.y + r.height, kGuiHeight); ++y)
    {
        for (int32_t x = std::max(r.x, 0); x < std::min(r.x + r.width, kGuiWidth); ++x)
        {
            const uint8_t* pixel = &image[(size_t(y) * kGuiWidth + size_t(x)) * 4];
            // The limit applies to the sum over the three channels. Against 51, 102, 204 a pixel
            // of 53, 100, 205 differs by 2 + 2 + 1 = 5 and counts.
            if (std::abs(pixel[0] - colour[0]) + std::abs(pixel[1] - colour[1]) + std::abs(pixel[2] - colour[2]) <= 6)
            {
                ++count;
            }
        }
    }
    return count;
}
} // namespace

// A view window shows its contents opaque while its frame and title, faded out, leave the scene visible.
TEST(qzguiviewwindow, ContentsShowOverTheSceneWhileTheFrameIsFadedOut)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            const ViewDataFolder data;
            qzgui_Init();
            qzgui_SetScreenRect(0, 0, kGuiWidth, kGuiHeight);
            auto& root = *static_cast<qzguiframe*>(qzgui_Root);
            auto* window = new filledviewwindow(renderer);
            root.AddFreeChild(window, 0, {});
            window->SetTitle(qzstring::ConstructFromChars(6, "Flight"));
            window->SetPreferredSlot(9);
            window->Open();
            const double now = 1.0;
            // The content and title rectangles read further down come from this layout. The clock
            // is held at the same instant in each round.
            for (int frame = 0; frame < 3; ++frame)
            {
                qzgui_Update(&now);
                root.Relayout();
            }
            // Set after the last update and just before rendering, so no later update can change
            // it; the assertion confirms that the window took the value.
            window->SetAlpha(0.0f); // the frame faded out, as it does once the window is left alone
            ASSERT_EQ(window->GetOpacity(), 0.0f);

            qzrenderer_state* state = renderer.GetGlobalState();
            const qzrenderer_rect viewport{0, 0, kGuiWidth, kGuiHeight, 1.0f};
            renderer.gl_ViewportSet(state, viewport);
            qzmatrix4d projection;
            renderer.SetOrthographicProjection(projection, state, 0.0, kGuiWidth, 0.0, kGuiHeight, 0.0, 2000.0);
            qzgui_PointerAlpha = 0.0f;
            // In bytes this is 51, 102, 204, the sky colour expected below; change the two
            // together.
            renderer.Clear(0.2f, 0.4f, 0.8f, 1.0f); // the sky behind
            qzgui_Render(state, projection, qzmatrix4d(), viewport);
            renderer.gl_Finish();
            const std::vector<uint8_t> image = qztest_ReadBackBuffer(kGuiWidth, kGuiHeight);
            ASSERT_EQ(image.size(), size_t(kGuiWidth) * kGuiHeight * 4);

            const uint8_t magenta[3] = {255, 0, 255};
            const uint8_t sky[3] = {51, 102, 204};
            const qzguiarea& content = window->GetContentArea()->GetAbsoluteRect();
            ASSERT_GT(content.width, 0);
            ASSERT_GT(content.height, 0);
            // The count must equal the whole area, so a single pixel dimmed by the fade or covered
            // by the frame fails the test.
            EXPECT_EQ(PixelsOf(image, content, magenta), content.width * content.height);
            const qzguiarea& title = window->GetTitleBar()->GetAbsoluteRect();
            ASSERT_GT(title.width * title.height, 0);
            // The title strip above the content frame's top row.
            const int32_t contentTop = content.y + content.height;
            // Cuts off the part of the title bar that overlaps the content, which is magenta and
            // not sky. A title from 500 to 540 over content ending at 510 leaves a strip 30 high.
            const qzguiarea above{title.x, contentTop, title.width, title.y + title.height - contentTop};
            // A thin or negative strip would make the sky check below mean little or nothing.
            ASSERT_GT(above.height, 20);
            EXPECT_EQ(PixelsOf(image, above, sky), above.width * above.height);

            qzgui_Shutdown();
        });
}

// A red console message leaves red pixels on its line and nothing below it.
TEST(qzguiviewwindow_console, DrawsARedMessageOnItsLineAndNothingBelow)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            const ViewDataFolder data;
            qzgui_Init();
            qzgui_SetScreenRect(0, 0, kGuiWidth, kGuiHeight);
            // Lives in the test, with the console class given only a pointer, so that pointer must
            // be withdrawn before the font is unloaded.
            qzrenderer_font font;
            ASSERT_TRUE(font.Load(qzstring_path("texture/font.tff"), 0));
            qzguiviewwindow_console::SetTextFont(&font);
            auto& root = *static_cast<qzguiframe*>(qzgui_Root);
            auto* console = new qzguiviewwindow_console(nullptr);
            root.AddFreeChild(console, 19, {});
            console->Open();
            const double now = 1.0;
            for (int frame = 0; frame < 3; ++frame)
            {
                qzgui_Update(&now);
                root.Relayout();
            }
            const float red[4] = {1.0f, 0.1f, 0.1f, 1.0f};
            // Added once the layout is settled and rendered without another update in between.
            console->AddMessage(qzstring("Failed, please restart"), red, 600.0);

            qzrenderer_state* state = renderer.GetGlobalState();
            const qzrenderer_rect viewport{0, 0, kGuiWidth, kGuiHeight, 1.0f};
            renderer.gl_ViewportSet(state, viewport);
            qzmatrix4d projection;
            renderer.SetOrthographicProjection(projection, state, 0.0, kGuiWidth, 0.0, kGuiHeight, 0.0, 2000.0);
            qzgui_PointerAlpha = 0.0f;
            renderer.Clear(0.2f, 0.4f, 0.8f, 1.0f);
            qzgui_Render(state, projection, qzmatrix4d(), viewport);
            renderer.gl_Finish();
            const std::vector<uint8_t> image = qztest_ReadBackBuffer(kGuiWidth, kGuiHeight);
            ASSERT_EQ(image.size(), size_t(kGuiWidth) * kGuiHeight * 4);

            const qzguiarea& content = console->GetContentArea()->GetAbsoluteRect();
            // The line's lower edge: the content's bottom, plus the padding there, plus 4 pixels.
            const int32_t lineBottom = content.y + console->GetContentArea()->GetPadding().bottom + 4;
            int32_t redOnLine = 0;
            int32_t changedBelow = 0;
            for (int32_t y = 0; y < kGuiHeight; ++y)
            {
                for (int32_t x = 0; x < kGuiWidth; ++x)
                {
                    const uint8_t* p = &image[(size_t(y) * kGuiWidth + size_t(x)) * 4];
                    // The message colour is about 255, 26, 26 in bytes and passes these limits at
                    // full strength. The sky fails on its red of 51, and faint glyph edges may
                    // fail too, so this counts the solid parts of the letters.
                    if (y >= lineBottom && y < lineBottom + font.height && p[0] > 150 && p[1] < 80 && p[2] < 80)
                    {
                        ++redOnLine;
                    }
                    // The shadows reach 2 pixels below the line.
                    if (y < lineBottom - 3 && (std::abs(p[0] - 51) + std::abs(p[1] - 102) + std::abs(p[2] - 204)) > 6)
                    {
                        ++changedBelow;
                    }
                }
            }
            // A modest floor, enough to show that the text was drawn without depending on the
            // exact glyph shapes.
            EXPECT_GT(redOnLine, 30);
            EXPECT_EQ(changedBelow, 0);
            // The order matters: the console class lets go of the font first, then the font gives
            // up its data, and the GUI shuts down last.
            qzguiviewwindow_console::SetTextFont(nullptr);
            font.Unload();
            qzgui_Shutdown();
        });
}
