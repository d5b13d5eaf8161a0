#include "core/qzstring.h"
#include "gui/qzgui_root.h"
#include "gui/qzgui_texturecache.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "xgl/qztexture.h"
#include "xgl/qztexture_ref.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
