/*
 * Checks a box with an optional label, and the smaller check that behaves like it. SetChecked, the
 * events 38 and 39 and mouse clicks on box or label lead to one checked flag, from which the skin
 * element follows; event 36 goes out when that flag really changes. The label is a child made on
 * the first text that is not empty, and it passes clicks and hover on to the box. The focus test
 * also switches the global qzgui_ShowFocus on and sets it back to 0 at its end.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/qzgui_testdraw.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguicheck.h"
#include "gui/widgets/qzguicheckbox.h"

#include <algorithm>
#include <vector>

namespace
{
// The parameters of the change events (36) a check box raised, in order.
struct ChangeLog
{
    // The callback keeps a pointer to this log, so the log must stay where it is while the box can
    // still raise the event.
    explicit ChangeLog(qzguiobject* box)
    {
        auto* binding = new qzguiaction(36, nullptr, 0, nullptr);
        binding->SetCallbackC([this](qzguiaction*, void* parameter) { parameters.push_back(parameter); });
        box->AddAction(binding);
    }

    std::vector<void*> parameters;
};

using qzguicheckbox_widget = qzgui_testwidgets;
using qzguicheck_widget = qzgui_testwidgets;
} // namespace

TEST_F(qzguicheckbox_widget, AnEmptyTextGivesNoLabelAndALaterTextMakesOneOnce)
{
    auto* box = Show(new qzguicheckbox(qzstring()));
    EXPECT_EQ(box->GetLabel(), nullptr);
    EXPECT_EQ(box->GetAllChildren().count, 0u);
    box->SetText(qzstring()); // still nothing to show
    EXPECT_EQ(box->GetLabel(), nullptr);

    box->SetText(Text("Flaps"));
    qzguitext* label = box->GetLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetHitMode(), 2);
    EXPECT_EQ(label->GetPlacementCode(), 33);
    EXPECT_EQ(label->GetLayoutMargin(), (qzguimargin{6, 6, 0, 0}));
    EXPECT_EQ(label->GetAlignment(), 0);
    // Counted here and again after the next SetText: the number must stay at 8, as the label is
    // reused and not bound a second time.
    EXPECT_EQ(label->GetBindings().count, 8u);
    Relayout(box);
    // Right of the box, centred on it.
    EXPECT_EQ(label->GetAbsoluteRect().x, box->GetAbsoluteRect().x + box->GetWidth() + 6);
    EXPECT_EQ(qztest_gui::CentreY(*label), qztest_gui::CentreY(*box));

    box->SetText(Text("Gear"));
    EXPECT_EQ(box->GetLabel(), label);
    EXPECT_EQ(box->GetAllChildren().count, 1u);
    EXPECT_EQ(label->GetBindings().count, 8u);
    EXPECT_EQ(label->GetText(), Text("Gear"));
}

TEST_F(qzguicheckbox_widget, OnlyARealChangeRaisesThirtySixAndTheLookFollowsTheFlag)
{
    auto* box = Show(new qzguicheckbox(Text("Flaps")));
    ChangeLog log(box);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(box->GetSkinElement(), 0);

    struct Step
    {
        const char* what;
        int event; // 38 select, 39 deselect, else SetChecked(flag)
        bool flag;
        bool checked;
        bool raises;
    };

    // The steps share one box, so a step starts from the state the one before it left. A repeated
    // value, such as checking twice, keeps the flag and raises nothing.
    const Step steps[] = {
        {"set unchecked while unchecked", 0, false, false, false},
        {"deselect an unchecked box", 39, false, false, false},
        {"set checked", 0, true, true, true},
        {"set checked again", 0, true, true, false},
        {"select a checked box", 38, false, true, false},
        {"deselect", 39, false, false, true},
        {"select", 38, false, true, true},
        {"set unchecked", 0, false, false, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        log.parameters.clear();
        if (step.event != 0)
        {
            box->SendEvent(step.event, nullptr);
        }
        else
        {
            box->SetChecked(step.flag);
        }
        EXPECT_EQ(box->IsChecked(), step.checked);
        EXPECT_EQ(box->GetSkinElement(), step.checked ? 1 : 0);
        EXPECT_EQ(log.parameters.size(), step.raises ? 1u : 0u);
    }
    log.parameters.clear();
    box->SetChecked(true);
    ASSERT_EQ(log.parameters.size(), 1u);
    EXPECT_EQ(log.parameters[0], nullptr); // SetChecked raises with parameter 0
    // The box is checked at this point, so the deselect is a real change and adds a second entry.
    box->SendEvent(39, nullptr);
    ASSERT_EQ(log.parameters.size(), 2u);
    EXPECT_EQ(log.parameters[1], box); // the handlers name the sender
}

TEST_F(qzguicheckbox_widget, ClicksOnTheBoxAndOnItsLabelToggleAndTheLabelLightsTheBox)
{
    auto* box = Show(new qzguicheckbox(Text("Flaps")));
    ChangeLog log(box);
    qztest_gui::Click(*box);
    EXPECT_TRUE(box->IsChecked());
    qztest_gui::Click(*box->GetLabel());
    EXPECT_FALSE(box->IsChecked());
    qztest_gui::Click(*box->GetLabel());
    EXPECT_TRUE(box->IsChecked());
    // Three clicks, one on the box and two on the label, give on, off, on. That is one change per
    // click, so a label click does not toggle twice.
    EXPECT_EQ(log.parameters.size(), 3u);

    // The last click left the pointer on the label, so it is moved away first to start from the
    // normal state.
    qztest_gui::Move(0, 0);
    EXPECT_EQ(box->GetState(), qzguiitem::kNormal);
    qztest_gui::Move(qztest_gui::CentreX(*box->GetLabel()), qztest_gui::CentreY(*box->GetLabel()));
    EXPECT_EQ(box->GetState(), qzguiitem::kOver);
    qztest_gui::Move(0, 0);
    EXPECT_EQ(box->GetState(), qzguiitem::kNormal);
}

TEST_F(qzguicheckbox_widget, ADisabledBoxIgnoresClicksOnItselfAndOnItsLabel)
{
    auto* box = Show(new qzguicheckbox(Text("Flaps")));
    ChangeLog log(box);
    box->Disable();
    qztest_gui::Click(*box);
    qztest_gui::Click(*box->GetLabel());
    // The direct call leaves the mouse path out, so this one tests that OnClick itself respects
    // the disabled state.
    box->OnClick();
    EXPECT_FALSE(box->IsChecked());
    EXPECT_TRUE(log.parameters.empty());
    EXPECT_EQ(box->GetState(), qzguiitem::kDisabled);
}

TEST_F(qzguicheckbox_widget, EmptyAndVeryLongLabelsLayOutWithoutNegativeSizes)
{
    auto* empty = Show(new qzguicheckbox(qzstring()), 10, 10);
    auto* longer = Show(new qzguicheckbox(Text(std::string(5000, 'w'))), 10, 300);
    for (qzguicheckbox* box : {empty, longer})
    {
        EXPECT_GE(box->GetWidth(), 0);
        EXPECT_GE(box->GetHeight(), 0);
        // The outer size takes in the label where there is one, so it cannot be less than the
        // box's own width.
        EXPECT_GE(box->GetOuterSize(0), box->GetWidth());
    }
    EXPECT_EQ(longer->GetLabel()->GetWidth(), 5000 * kAdvance);
    EXPECT_GE(longer->GetOuterSize(0), 5000 * kAdvance);
}

TEST_F(qzguicheckbox_widget, TheFocusMarkSurroundsTheLabelWhenThereIsOne)
{
    auto* labelled = Show(new qzguicheckbox(Text("Flaps")), 100, 100);
    auto* bare = Show(new qzguicheckbox(qzstring()), 100, 300);
    qzgui_ShowFocus = 1;
    // The left-most x of the focus lines drawn for each box.
    const auto leftOfFocus = [](qzguicheckbox* box)
    {
        box->SendEvent(57, nullptr);
        qzgui_testdraw draw;
        box->Draw();
        // Starts far to the right: if no line were drawn, the value would stay at 1e9 and the
        // upper bounds below would fail.
        float left = 1e9f;
        for (const auto& record : draw.Draws())
        {
            for (const qzrenderer_vertex1& point : record.points)
            {
                left = std::min(left, point.position[0]);
            }
        }
        return left;
    };
    const float labelLeft = static_cast<float>(labelled->GetLabel()->GetAbsoluteRect().x);
    const float aroundLabel = leftOfFocus(labelled);
    // The mark may begin up to 4 pixels left of the label. Without a label it goes around the box
    // instead, and so begins left of the box's own edge.
    EXPECT_GE(aroundLabel, labelLeft - 4);
    EXPECT_LE(aroundLabel, labelLeft);
    EXPECT_LT(leftOfFocus(bare), static_cast<float>(bare->GetAbsoluteRect().x));
    qzgui_ShowFocus = 0;
}

TEST_F(qzguicheck_widget, ReportsTheCheckBoxTypeWearsTheCheckSkinAndToggles)
{
    auto* check = Show(new qzguicheck);
    // The type name is the check box's although the class is qzguicheck, so code that asks by name
    // sees a check box.
    EXPECT_EQ(check->GetTypeName(), "qzguicheckbox");
    EXPECT_EQ(&check->GetSkin(), &qzguiskin_Check());
    EXPECT_EQ(check->GetLabel(), nullptr);
    EXPECT_EQ(check->GetWidth(), 12); // the check's look, not the box's 16
    EXPECT_EQ(check->GetSizing(0), 0);
    EXPECT_EQ(check->GetSizing(1), 0);
    EXPECT_EQ(check->GetBaseMargin(), (qzguimargin{2, 2, 2, 0}));
    EXPECT_FALSE(check->IsChecked());
    qztest_gui::Click(*check);
    EXPECT_TRUE(check->IsChecked());
    EXPECT_EQ(check->GetSkinElement(), 1);
    qztest_gui::Click(*check);
    EXPECT_FALSE(check->IsChecked());
}
