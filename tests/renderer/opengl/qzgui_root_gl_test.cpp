#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzguitextureinfo.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kScreenSide = 128;

// The committed pointer atlas under its full path, with the standard arrow's row.
qzstring PointerAtlas()
{
    const std::string path = std::string(QZ_SOURCE_DIR) + "/data/menu/mousepointers.png";
    return qzstring::ConstructFromChars(path.size(), path.c_str());
}
} // namespace

// The pointer drawn by qzgui_Render with the real renderer: the arrow's tip at the pointer, its body below and to
// the right in GUI coordinates (y up from the lower left), nothing once it faded.
TEST(qzgui_Render, DrawsThePointerSpriteWithItsTipAtThePointer)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            qzgui_Init();
            qzguitextureinfo row;
            row.width = 64;
            row.height = 64;
            row.texture_file = PointerAtlas();
            row.region_name = qzstring("mousepointer_standard");
            qzgui_LoadRegionTable(&row, 1);
            qzgui_LoadComplexTexture(PointerAtlas(), 0);

            qzrenderer_state* state = renderer.GetGlobalState();
            const qzrenderer_rect viewport{0, 0, kScreenSide, kScreenSide, 1.0f};
            renderer.gl_ViewportSet(state, viewport);
            qzmatrix4d projection;
            renderer.SetOrthographicProjection(projection, state, 0.0, kScreenSide, 0.0, kScreenSide, 0.0, 2000.0);
            qzgui_SetScreenRect(0, 0, kScreenSide, kScreenSide);
            const int32_t tipX = 40;
            const int32_t tipY = 90;
            qzgui_MouseInput(kGuiMouseMove, tipX, tipY, 0, 0);

            renderer.Clear(0.0f, 0.0f, 0.0f, 1.0f);
            qzgui_Render(state, projection, qzmatrix4d(), viewport);
            renderer.gl_Finish();
            std::vector<uint8_t> image = qztest_ReadBackBuffer(kScreenSide, kScreenSide);
            ASSERT_EQ(image.size(), size_t(kScreenSide * kScreenSide * 4));
            const auto pixel = [&](int32_t x, int32_t y) { return &image[(size_t(y) * kScreenSide + size_t(x)) * 4]; };
            // The read-back's rows run from the bottom, as GUI y does.
            EXPECT_GT(pixel(tipX + 2, tipY - 8)[0], 200);
            EXPECT_GT(pixel(tipX + 2, tipY - 8)[2], 200);
            EXPECT_EQ(pixel(tipX - 10, tipY + 10)[0], 0); // above and left of the tip: clear
            EXPECT_EQ(pixel(tipX + 40, tipY - 40)[0], 0); // beyond the sprite

            qzgui_PointerAlpha = 0.0f;
            renderer.Clear(0.0f, 0.0f, 0.0f, 1.0f);
            qzgui_Render(state, projection, qzmatrix4d(), viewport);
            renderer.gl_Finish();
            image = qztest_ReadBackBuffer(kScreenSide, kScreenSide);
            EXPECT_EQ(pixel(tipX + 2, tipY - 8)[0], 0);

            qzgui_Shutdown();
            qzgui_LoadRegionTable(nullptr, 0);
        });
}
