/*
 * Checks a push button that is one mouse target with a centred text inside. A click landing on the
 * label reaches the action bound to the button, and the default flag both answers IsDefaultButton
 * and picks another skin drawing. Expected sizes are built from the fixture's character advance
 * and font height; the drawing checks compare texture coordinates of recorded draws.
 */
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/qzgui_testdraw.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguibutton.h"

#include <algorithm>

namespace
{
using qzguibutton_widget = qzgui_testwidgets;

// The u of the first corner of every skin draw, in order.
std::vector<float> DrawnLeftU(const qzgui_testdraw& draw)
{
    // Draws without vertices have no first corner and are skipped, so an index in the result need
    // not be the index of the draw.
    std::vector<float> result;
    for (const auto& record : draw.Draws())
    {
        if (!record.vertices.empty())
        {
            result.push_back(record.vertices[0].attribute4[0]);
        }
    }
    return result;
}
} // namespace

TEST_F(qzguibutton_widget, BuildsACentredLabelAndTakesTheMouseAsOneUnit)
{
    auto* button = Show(new qzguibutton(Text("OK")));
    qzguitext* label = button->GetLabel();
    EXPECT_EQ(&button->GetSkin(), &qzguiskin_Button());
    EXPECT_EQ(button->GetSizing(0), 3);
    EXPECT_EQ(button->GetSizing(1), 3);
    EXPECT_EQ(button->GetFocusMode(), 1);
    EXPECT_EQ(button->GetHitMode(), 3);
    EXPECT_EQ(label->GetAlignment(), 2);
    EXPECT_EQ(label->GetPlacementCode(), 2);
    EXPECT_EQ(label->GetText(), Text("OK"));
    EXPECT_EQ(button->FindTextItem(), label);
    // The skin's padding around the label: 14 left, 16 right, 0 top, 1 bottom.
    EXPECT_EQ(button->GetWidth(), 14 + 2 * kAdvance + 16);
    EXPECT_EQ(button->GetHeight(), kFontHeight + 1);
    // The label starts 14 pixels in and is two characters wide, so its centre is one advance
    // further on.
    EXPECT_EQ(qztest_gui::CentreX(*label), button->GetAbsoluteRect().x + 14 + kAdvance);

    // A press on the label is a press on the button: the button gets the click.
    int clicks = 0;
    auto* binding = new qzguiaction(5, nullptr, 0, nullptr);
    binding->SetCallbackC([&clicks](qzguiaction*, void*) { ++clicks; });
    button->AddAction(binding);
    qztest_gui::Click(*label);
    EXPECT_EQ(clicks, 1);

    button->SetText(Text("Cancel"));
    EXPECT_EQ(label->GetText(), Text("Cancel"));
}

TEST_F(qzguibutton_widget, TheDefaultFlagAnswersIsDefaultButtonAndDrawsTheDefaultLook)
{
    auto* plain = Show(new qzguibutton(Text("Cancel")), 100, 100);
    auto* chosen = Show(new qzguibutton(Text("OK")), 300, 100);
    chosen->SetDefaultButton(true);
    EXPECT_EQ(plain->IsDefaultButton(0), 0);
    EXPECT_EQ(chosen->IsDefaultButton(0), 1);
    EXPECT_EQ(chosen->IsDefaultButton(7), 1); // whatever kind is asked
    EXPECT_EQ(qztest_gui::Root().FindDefaultButton(0), chosen);

    // The recorder has to exist before the two Draw calls it is to record. The plain button draws
    // first, which makes the first entry its own.
    qzgui_testdraw draw;
    plain->Draw();
    chosen->Draw();
    const std::vector<float> drawn = DrawnLeftU(draw);
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_FLOAT_EQ(drawn.front(), LeftU("button"));
    // The whole list is searched, since the plain button may add several entries before this one.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), LeftU("button_default")), drawn.end());

    chosen->SetDefaultButton(false);
    EXPECT_EQ(chosen->IsDefaultButton(0), 0);
    EXPECT_EQ(chosen->GetSkinElement(), 0);
}
