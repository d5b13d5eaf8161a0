/*
 * Checks that of kinds 0, 1 and 2 just kind 1 of the flat item brings an arrow, held in a 12 × 12
 * frame at the right edge and hidden until its owner turns and opens it.
 */
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguiarrow.h"
#include "gui/widgets/qzguiflat.h"

namespace
{
using qzguiflat_widget = qzgui_testwidgets;
} // namespace

TEST_F(qzguiflat_widget, KindOneHidesAnArrowInATwelvePixelHolderAtTheRightEdge)
{
    auto* flat = Show(new qzguiflat(1));
    qzguiarrow* arrow = flat->GetArrow();
    ASSERT_NE(arrow, nullptr);
    auto* holder = dynamic_cast<qzguiframe*>(arrow->GetParentItem());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetParent(), flat);
    EXPECT_EQ(holder->GetPlacementCode(), 5);
    EXPECT_EQ(arrow->GetPlacementCode(), 5);
    EXPECT_EQ(holder->GetWidth(), 12);
    EXPECT_EQ(holder->GetHeight(), 12);
    EXPECT_FALSE(arrow->IsShown());
    EXPECT_EQ(arrow->GetSkinElement(), 0);
    // Shown and turned by its owner, as a sort marker.
    arrow->SetDirection(3);
    arrow->Open();
    Relayout(flat);
    // The element was 0 while the arrow was hidden; once it is open, the element matches the
    // direction set above.
    EXPECT_EQ(arrow->GetSkinElement(), 3);
    EXPECT_EQ(holder->GetAbsoluteRect().x + 12, flat->GetAbsoluteRect().x + flat->GetWidth() - 6); // padding 6

    // The other kinds have no children at all, so no empty holder is left behind either.
    for (int kind : {0, 2})
    {
        auto* plain = Show(new qzguiflat(kind), 300, 300);
        EXPECT_EQ(plain->GetArrow(), nullptr);
        EXPECT_EQ(plain->GetAllChildren().count, 0u);
    }
    EXPECT_EQ(&flat->GetSkin(), &qzguiskin_Flat());
    EXPECT_EQ(flat->GetHitMode(), 3);
    EXPECT_EQ(flat->GetSizing(0), 0);
    EXPECT_EQ(flat->GetSizing(1), 0);
}
