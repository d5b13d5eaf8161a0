/*
 * Checks that a box takes its margin, padding and block structure from the box skin and sizes
 * itself around its child.
 */
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguibox.h"

namespace
{
using qzguibox_widget = qzgui_testwidgets;
} // namespace

TEST_F(qzguibox_widget, WearsItsSkinAroundItsChildren)
{
    auto* frame = new qzguibox;
    auto* child = new qzguiitem;
    child->SetNaturalSize(40, 20);
    frame->AddChild(child, 12, {}, 1);
    Show(frame);
    EXPECT_EQ(&frame->GetSkin(), &qzguiskin_Box());
    // The margin stays outside the box's own size; only the padding counts: 40 + 2 + 3 = 45 wide
    // and 20 + 2 + 2 = 24 high.
    EXPECT_EQ(frame->GetBaseMargin(), (qzguimargin{1, 0, 0, 1}));
    EXPECT_EQ(frame->GetPadding(), (qzguimargin{2, 3, 2, 2}));
    EXPECT_EQ(frame->GetSizing(0), 2);
    EXPECT_EQ(frame->GetSizing(1), 2);
    EXPECT_NE(frame->GetBlockStructure(), nullptr);
    // The padding around the child: 2, 3, 2, 2.
    EXPECT_EQ(frame->GetWidth(), 40 + 5);
    EXPECT_EQ(frame->GetHeight(), 20 + 4);
    EXPECT_EQ(child->GetAbsoluteRect().x, frame->GetAbsoluteRect().x + 2);
}
