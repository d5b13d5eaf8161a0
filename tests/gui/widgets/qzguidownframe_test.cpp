/*
 * Checks that a down frame sizes itself to its content and adds just its skin's padding around the
 * child, so a 40 × 20 child gives a 43 × 23 frame.
 */
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguidownframe.h"

namespace
{
using qzguidownframe_widget = qzgui_testwidgets;
} // namespace

TEST_F(qzguidownframe_widget, WearsItsSkinAroundItsChildren)
{
    auto* frame = new qzguidownframe;
    auto* child = new qzguiitem;
    child->SetNaturalSize(40, 20);
    frame->AddChild(child, 12, {}, 1);
    Show(frame);
    EXPECT_EQ(&frame->GetSkin(), &qzguiskin_DownFrame());
    EXPECT_EQ(frame->GetBaseMargin(), (qzguimargin{0, 0, 0, 0}));
    EXPECT_EQ(frame->GetPadding(), (qzguimargin{2, 1, 1, 2}));
    EXPECT_EQ(frame->GetSizing(0), 2);
    EXPECT_EQ(frame->GetSizing(1), 2);
    EXPECT_NE(frame->GetBlockStructure(), nullptr);
    // The padding around the child: 2, 1, 1, 2.
    EXPECT_EQ(frame->GetWidth(), 40 + 3);
    EXPECT_EQ(frame->GetHeight(), 20 + 3);
    // The 3 extra pixels of width split into 2 before the child and 1 after it.
    EXPECT_EQ(child->GetAbsoluteRect().x, frame->GetAbsoluteRect().x + 2);
}
