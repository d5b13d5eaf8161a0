/*
 * Builds an up-frame around one child and checks the defaults it is created with and the layout
 * that follows: once shown, the frame is as large as the child plus its padding.
 */
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguiupframe.h"

namespace
{
using qzguiupframe_widget = qzgui_testwidgets;
} // namespace

TEST_F(qzguiupframe_widget, WearsItsSkinAroundItsChildren)
{
    auto* frame = new qzguiupframe;
    auto* child = new qzguiitem;
    child->SetNaturalSize(40, 20);
    frame->AddChild(child, 12, {}, 1);
    Show(frame);
    EXPECT_EQ(&frame->GetSkin(), &qzguiskin_UpFrame());
    EXPECT_EQ(frame->GetBaseMargin(), (qzguimargin{0, 0, 1, 1}));
    EXPECT_EQ(frame->GetPadding(), (qzguimargin{4, 4, 4, 4}));
    EXPECT_EQ(frame->GetSizing(0), 2);
    EXPECT_EQ(frame->GetSizing(1), 2);
    EXPECT_NE(frame->GetBlockStructure(), nullptr);
    // The padding around the child: 4, 4, 4, 4.
    EXPECT_EQ(frame->GetWidth(), 40 + 8);
    EXPECT_EQ(frame->GetHeight(), 20 + 8);
    // The left padding of 4 moves the child inward by as much.
    EXPECT_EQ(child->GetAbsoluteRect().x, frame->GetAbsoluteRect().x + 4);
}
