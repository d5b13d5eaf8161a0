#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring.h"
#include "file/qzimage.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "gui/widgets/qzguipicture.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "sim/gui/qzeasymodelfolder.h"
#include "sim/gui/qzmodelentry.h"
#include "sim/gui/qzmodelloaderwindow.h"
#include "sim/settings/qzsettings_model.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_records.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kPickerScreenWidth = 1280;
constexpr int32_t kPickerScreenHeight = 1024;

qzstring PickerText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// The program's data folder as the working folder, where the picker finds the aircraft and its art.
struct PickerDataFolder
{
    PickerDataFolder() { std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data"); }

    ~PickerDataFolder() { std::filesystem::current_path(before); }

    PickerDataFolder(const PickerDataFolder&) = delete;
    PickerDataFolder& operator=(const PickerDataFolder&) = delete;

    std::filesystem::path before = std::filesystem::current_path();
};

// One GUI frame into the target, read back with its bottom row first, as GUI y runs.
std::vector<uint8_t> RenderPickerFrame(qzrenderer_opengl& renderer, qzrenderer_framebuffer& target)
{
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, false, clear, target.viewport, "gui"));
    qzmatrix4d projection;
    renderer.SetOrthographicProjection(projection, ctx, 0.0, kPickerScreenWidth, 0.0, kPickerScreenHeight, 0.0, 2000.0);
    qzgui_Render(ctx, projection, qzmatrix4d(), target.viewport);
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);
    int32_t width = kPickerScreenWidth;
    int32_t height = kPickerScreenHeight;
    qzlist<uint8_t> pixels;
    EXPECT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
    std::vector<uint8_t> image(size_t(kPickerScreenWidth) * kPickerScreenHeight * 4);
    if (pixels.GetCount() == image.size())
    {
        std::copy_n(&pixels[0], image.size(), image.data());
    }
    return image;
}

void SavePickerFrame(const std::vector<uint8_t>& rgba)
{
    qzimage picture;
    picture.width = kPickerScreenWidth;
    picture.height = kPickerScreenHeight;
    picture.components = 3;
    picture.bits_per_component = 8;
    picture.data.Resize(size_t(kPickerScreenWidth) * kPickerScreenHeight * 3);
    // Both keep the bottom row first.
    for (size_t i = 0; i < size_t(kPickerScreenWidth) * kPickerScreenHeight; ++i)
    {
        std::copy_n(&rgba[i * 4], 3, &picture.data[i * 3]);
    }
    EXPECT_EQ(qzimage::SaveBmp(picture, PickerText(QZ_GUI_PICKER_FRAME_PATH)), 1);
}
} // namespace

// The picker opened for pilot 1 on a 1280 x 1024 screen shows pilot 1's glider: its preview fills the preview
// picture the right way up, and the picture lies inside the preview frame. The frame is saved beside the test program
// for a person to look at.
TEST(qzmodelloaderwindow, TheOpenedPickerShowsTheSelectedModelsPreviewInsideThePreviewFrame)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            const PickerDataFolder data;
            qztest_tempfolder config("qzmodelloaderwindow_gl");
            qzimage preview;
            ASSERT_EQ(qzimage::LoadBmp(preview, PickerText("aircraft/glider2m/preview.bmp"), false), 1);
            ASSERT_GE(preview.components, 3);
            // The preview's pixel nearest to (u, v) of the picture, v from its bottom; the screen and the bitmap
            // both keep their bottom row first.
            const auto stored = [&preview](double u, double v, int32_t dx, int32_t dy)
            {
                const int32_t x = std::clamp(int32_t(u * preview.width) + dx, 0, preview.width - 1);
                const int32_t y = std::clamp(int32_t(v * preview.height) + dy, 0, preview.height - 1);
                return &preview.data[(size_t(y) * size_t(preview.width) + size_t(x)) * size_t(preview.components)];
            };

            qzsettings_simulator saved;
            saved.Assign(qzsim::GetSettings());
            qzsettings_model& choice = qzsim::GetSettings().model_settings0;
            choice.model_path = PickerText("aircraft/");
            choice.model = PickerText("glider2m");
            choice.model_config = PickerText("glider2m");
            choice.model_paint = qzstring();

            qzgui_Init();
            qzrenderer_framebuffer target;
            ASSERT_TRUE(target.Create(nullptr, "gui", kPickerScreenWidth, kPickerScreenHeight, 1, 0, 2, 0, true, true,
                                      false, false));
            qzgui_SetScreenRect(0, 0, kPickerScreenWidth, kPickerScreenHeight);
            qzgui_PointerAlpha = 0.0f;
            auto* window = static_cast<qzmodelloaderwindow*>(qzmodelloader_CreateWindow(1200, 768));
            static_cast<qzguiframe*>(qzgui_Root)->AddFreeChild(window, 1, {});
            window->SetParent(qzgui_Root);
            const std::string folder = config.GetPath().string() + "/";
            qzmodelloader_AddFolders(window, PickerText(folder));
            window->SetPilot(0);
            window->SendEvent(32, nullptr);
            ASSERT_NE(window->GetSelected(), nullptr);
            ASSERT_EQ(qztest_Narrow(window->GetSelected()->name), "glider2m");
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), renderer.GetGlobalState());
            RenderPickerFrame(renderer, target); // lays the window out
            const std::vector<uint8_t> image = RenderPickerFrame(renderer, target);

            EXPECT_EQ(window->GetWidth(), kPickerScreenWidth);
            EXPECT_EQ(window->GetHeight(), kPickerScreenHeight);
            const qzguiarea frame = window->GetPreviewFrame()->GetAbsoluteRect();
            const qzguiarea shown = window->GetPreview()->GetAbsoluteRect();
            EXPECT_GE(shown.x, frame.x);
            EXPECT_GE(shown.y, frame.y);
            EXPECT_LE(shown.x + shown.width, frame.x + frame.width);
            EXPECT_LE(shown.y + shown.height, frame.y + frame.height);
            // Probes a quarter in from each corner and at the centre of the preview picture: each shows the
            // bitmap's pixel there, give or take one texel of filtering. The preview's sky is darker at its top, so
            // a picture upside down fails.
            int32_t matching = 0;
            for (const auto& [fx, fy] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.5, 0.5}, {0.25, 0.75}, {0.75, 0.75}})
            {
                const int32_t x = shown.x + int32_t(fx * shown.width);
                const int32_t y = shown.y + int32_t(fy * shown.height);
                const uint8_t* pixel = &image[(size_t(y) * kPickerScreenWidth + size_t(x)) * 4];
                bool same = false;
                for (int32_t dy = -1; dy <= 1; ++dy)
                {
                    for (int32_t dx = -1; dx <= 1; ++dx)
                    {
                        const uint8_t* expected = stored(fx, fy, dx, dy);
                        same = same || (std::abs(pixel[0] - expected[0]) <= 8 &&
                                        std::abs(pixel[1] - expected[1]) <= 8 && std::abs(pixel[2] - expected[2]) <= 8);
                    }
                }
                matching += same ? 1 : 0;
                const uint8_t* expected = stored(fx, fy, 0, 0);
                EXPECT_TRUE(same) << x << "," << y << ": " << int(pixel[0]) << " " << int(pixel[1]) << " "
                                  << int(pixel[2]) << " against " << int(expected[0]) << " " << int(expected[1]) << " "
                                  << int(expected[2]);
            }
            EXPECT_EQ(matching, 5);
            SavePickerFrame(image);
            // The folder pane lists its folders, the first of them chosen.
            ASSERT_FALSE(window->GetFolderEntries().IsEmpty());
            const qzguiarea first = window->GetFolderEntries()[0]->GetAbsoluteRect();
            EXPECT_GT(first.width, 100);
            EXPECT_GT(first.height, 30);

            qzgui_RenderContext = nullptr;
            qzgui_Shutdown();
            qzsim::GetSettings().Assign(saved);
        });
}
