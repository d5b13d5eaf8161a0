#include "core/strings/qzstring.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzguitexturematrix.h"
#include "gui/qzgui_testatlas.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexture_ref.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Data files are named relative to the data folder, where the program runs.
struct PictureDataFolder
{
    PictureDataFolder() { std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data"); }

    ~PictureDataFolder() { std::filesystem::current_path(before); }

    PictureDataFolder(const PictureDataFolder&) = delete;
    PictureDataFolder& operator=(const PictureDataFolder&) = delete;

    std::filesystem::path before = std::filesystem::current_path();
};
} // namespace

// The controller set-up's device pictures load from their committed bitmaps under the names the set-up asks for.
TEST(qzgui_texturecache, LoadsTheSetupDevicePictures)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl&)
        {
            const qztest_shippedshaders shippedShaders;
            const PictureDataFolder data;
            qzgui_Init();
            for (const char* name :
                 {"menu/easy_rccontrol.png", "menu/easy_joystick.png", "menu/easy_gamepad.png",
                  "menu/easy_rccontrol_move.png", "menu/easy_joystick_move.png", "menu/easy_gamepad_move.png",
                  "menu/easy_rccontrol_center.png", "menu/easy_joystick_center.png", "menu/easy_gamepad_center.png",
                  "menu/easy_selectdevice.png"})
            {
                SCOPED_TRACE(name);
                const qztexture_ref picture =
                    qzgui_LoadMenuTexture(qzstring::ConstructFromChars(std::string(name).size(), name), 0);
                ASSERT_TRUE(picture);
                EXPECT_EQ(picture->width, 256);
            }
            qzgui_Shutdown();
        });
}

// Once the renderer holds an atlas, its pixels go: the alpha stays for the hit tests of every matrix on it, those
// resolved at the load and those made later (a window built afterwards), and goes with the cache.
TEST(qzgui_texturecache, AnAtlasLetsItsPixelsGoOnceCreatedAndKeepsItsAlphaForHitTests)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl&)
        {
            const qztest_shippedshaders shippedShaders;
            // 16 x 16 with a transparent rim of 3 pixels.
            const auto texel = [](int32_t x, int32_t y) -> std::array<uint8_t, 4>
            {
                const bool rim = x < 3 || x >= 13 || y < 3 || y >= 13;
                return {200, 100, 50, uint8_t(rim ? 0 : 255)};
            };
            qzgui_testatlas atlas(16, 16, texel);
            const std::vector<qzguitextureinfo> rows = {atlas.Row("rim", 0, 0, 0, 0, 16, 16)};
            const qzstring names[] = {qzgui_testatlas::Text("rim")};
            qzguitexturematrix atLoad(names, 1, nullptr);
            ASSERT_TRUE(atlas.Load(rows));
            const qztexture_ref texture = qzgui_FindCachedTexture(atlas.name);
            ASSERT_TRUE(texture);
            EXPECT_TRUE(texture->renderer_object);
            EXPECT_EQ(texture->pixel_data.GetCount(), 0u);
            EXPECT_EQ(qzguitexturematrix_GetKeptAlphaBytes(), 16u * 16u);

            qzguitexturematrix later(names[0]);
            later.ResolveRegions(atlas.name);
            for (const qzguitexturematrix* matrix : {&atLoad, &later})
            {
                ASSERT_TRUE(matrix->IsResolved());
                EXPECT_EQ(matrix->AlphaAt(0, 0), 0);
                EXPECT_EQ(matrix->AlphaAt(8, 8), 255);
            }
            qzgui_ReleaseTextureCache();
            EXPECT_EQ(qzguitexturematrix_GetKeptAlphaBytes(), 0u);
        });
}
