#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiblockstructure.h"
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testatlas.h"
#include "gui/widgets/qzguiwhitebox.h"

#include <gtest/gtest.h>

TEST(qzguiwhitebox, WearsTheEditBoxLookSizesToItsContentAndIsHitByItsShape)
{
    // The class skins exist before the atlas loads, as qzgui_Init makes them, so the load resolves them.
    qzguiskin_GetAll();
    // A 16 × 16 "editbox" with a see-through 4 × 4 corner at its lower left (rows counted from the top).
    qzgui_testatlas atlas(16, 16,
                          [](int32_t x, int32_t y) -> std::array<uint8_t, 4> {
                              return {255, 255, 255, uint8_t(x < 4 && y >= 12 ? 0 : 255)};
                          });
    ASSERT_TRUE(atlas.Load({atlas.Row("editbox", 0, 0, 0, 0, 16, 16)}));

    qzguiframe root;
    qzgui_Root = &root;
    {
        qzguiwhitebox box;
        EXPECT_EQ(&box.GetSkin(), &qzguiskin_WhiteBox());
        EXPECT_EQ(box.GetSizing(0), 2);
        EXPECT_EQ(box.GetSizing(1), 2);
        EXPECT_EQ(box.GetHitMode(), 0);
        EXPECT_EQ(box.GetSkinPadding(), qzguimargin(1));
        EXPECT_EQ(box.GetAlphaThreshold(), 50);
        ASSERT_NE(box.GetBlockStructure(), nullptr);

        box.SetSize(16, 16);
        box.SetPosition(100, 100);
        box.UpdatePositionIfPending();
        box.UpdateSkinSize();
        box.Show();
        box.SetClipRect({0, 0, 1280, 1024});
        EXPECT_EQ(box.HitTest(110, 108), &box);
        EXPECT_EQ(box.HitTest(101, 101), &root);
        EXPECT_EQ(box.HitTest(101, 108), &box);
    }
    qzgui_Root = nullptr;
}
