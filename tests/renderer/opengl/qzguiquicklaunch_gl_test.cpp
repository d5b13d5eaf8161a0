#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring.h"
#include "file/qzimage.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiskin.h"
#include "gui/dialogs/qzguiquicklaunch.h"
#include "gui/widgets/qzguiiconframe.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Larger than the test window: the GUI draws into a target of its own.
constexpr int32_t kRingScreenWidth = 640;
constexpr int32_t kRingScreenHeight = 540; // room for the enlarged top icon
constexpr float kRingClear = 0.4f;         // 102 of 255 exactly

// Data files are named relative to the data folder, where the program runs.
struct RingDataFolder
{
    RingDataFolder() { std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data"); }

    ~RingDataFolder() { std::filesystem::current_path(before); }

    RingDataFolder(const RingDataFolder&) = delete;
    RingDataFolder& operator=(const RingDataFolder&) = delete;

    std::filesystem::path before = std::filesystem::current_path();
};

// Pixels of the screen rectangle that are not the clear colour; read-back rows run from the bottom, as GUI y does.
int32_t CountDrawn(const std::vector<uint8_t>& image, const qzguiarea& area)
{
    const int32_t clear = int32_t(std::lround(kRingClear * 255.0f));
    int32_t drawn = 0;
    for (int32_t y = std::max(area.y, 0); y < std::min(area.y + area.height, kRingScreenHeight); ++y)
    {
        for (int32_t x = std::max(area.x, 0); x < std::min(area.x + area.width, kRingScreenWidth); ++x)
        {
            const uint8_t* pixel = &image[(size_t(y) * kRingScreenWidth + size_t(x)) * 4];
            drawn += std::abs(pixel[0] - clear) > 2 || std::abs(pixel[1] - clear) > 2 || std::abs(pixel[2] - clear) > 2;
        }
    }
    return drawn;
}

// One GUI frame into the target, read back.
std::vector<uint8_t> RenderFrame(qzrenderer_opengl& renderer, qzrenderer_framebuffer& target)
{
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    const float clear[4] = {kRingClear, kRingClear, kRingClear, 1.0f};
    EXPECT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, false, clear, target.viewport, "gui"));
    qzmatrix4d projection;
    renderer.SetOrthographicProjection(projection, ctx, 0.0, kRingScreenWidth, 0.0, kRingScreenHeight, 0.0, 2000.0);
    qzgui_Render(ctx, projection, qzmatrix4d(), target.viewport);
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);
    int32_t width = kRingScreenWidth;
    int32_t height = kRingScreenHeight;
    qzlist<uint8_t> pixels;
    EXPECT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
    std::vector<uint8_t> image(size_t(kRingScreenWidth) * kRingScreenHeight * 4);
    if (pixels.GetCount() == image.size())
    {
        std::copy_n(&pixels[0], image.size(), image.data());
    }
    return image;
}

void SaveRingFrame(const std::vector<uint8_t>& rgba)
{
    qzimage picture;
    picture.width = kRingScreenWidth;
    picture.height = kRingScreenHeight;
    picture.components = 3;
    picture.bits_per_component = 8;
    picture.data.Resize(size_t(kRingScreenWidth) * kRingScreenHeight * 3);
    // Both keep the bottom row first.
    for (size_t i = 0; i < size_t(kRingScreenWidth) * kRingScreenHeight; ++i)
    {
        std::copy_n(&rgba[i * 4], 3, &picture.data[i * 3]);
    }
    const std::string path = QZ_GUI_QUICKLAUNCH_FRAME_PATH;
    EXPECT_EQ(qzimage::SaveBmp(picture, qzstring::ConstructFromChars(path.size(), path.c_str())), 1);
}
} // namespace

// Eight icons of the committed quick-launch atlas drawn by the GUI's render step around the screen centre: each icon's
// rectangle shows its sprite, the middle of the ring stays clear, and the hovered icon covers more than twice the
// pixels at 128. The frame with the first icon hovered is saved beside the test program for a person to look at.
TEST(qzguiquicklaunch, TheOpenRingDrawsItsIconsAroundTheScreenCentre)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            const RingDataFolder data;
            qzgui_Init();
            qzgui_LoadComplexTexture(qzstring("menu/quicklaunch.png"), 0);
            qzrenderer_framebuffer target;
            ASSERT_TRUE(target.Create(nullptr, "gui", kRingScreenWidth, kRingScreenHeight, 1, 0, 2, 0, true, true,
                                      false, false));
            qzgui_SetScreenRect(0, 0, kRingScreenWidth, kRingScreenHeight);
            qzgui_PointerAlpha = 0.0f;

            auto* ring = new qzguiquicklaunch;
            static_cast<qzguiframe*>(qzgui_Root)->AddChild(ring, 0, {}, 1);
            const qzlist<qzstring>& names = qzguiskin_QuickLaunchIcon().element_names;
            for (uint64_t i = 0; i < 8; ++i)
            {
                ring->AddIcon(names[i], names[i]);
            }
            ring->Close();
            ring->Open();
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), renderer.GetGlobalState());
            RenderFrame(renderer, target); // lays the ring out
            const std::vector<uint8_t> closedUp = RenderFrame(renderer, target);

            const qzguiarea middle{kRingScreenWidth / 2 - 60, kRingScreenHeight / 2 - 60, 120, 120};
            EXPECT_EQ(CountDrawn(closedUp, middle), 0);
            for (uint64_t i = 0; i < 8; ++i)
            {
                SCOPED_TRACE(i);
                const qzguiarea& icon = ring->GetIconFrames()[i]->GetIcon()->GetAbsoluteRect();
                EXPECT_EQ(icon.width, 72);
                EXPECT_GT(CountDrawn(closedUp, icon), 72 * 72 / 4);
            }
            const qzguiarea& first = ring->GetIconFrames()[0]->GetIcon()->GetAbsoluteRect();
            EXPECT_GT(first.y, kRingScreenHeight / 2 + 100); // straight above the centre
            const int32_t small = CountDrawn(closedUp, first);

            qzgui_MouseInput(kGuiMouseMove, first.x + first.width / 2, first.y + first.height / 2, 0, 0);
            RenderFrame(renderer, target);
            const std::vector<uint8_t> hovered = RenderFrame(renderer, target);
            const qzguiarea& large = ring->GetIconFrames()[0]->GetIcon()->GetAbsoluteRect();
            EXPECT_EQ(large.width, 128);
            EXPECT_GT(CountDrawn(hovered, large), 2 * small);
            EXPECT_EQ(CountDrawn(hovered, middle), 0);
            SaveRingFrame(hovered);

            qzgui_RenderContext = nullptr;
            qzgui_Shutdown();
        });
}
