/*
 * Checks a small icon button that shows either a text or an arrow. SetArrowDirection empties and
 * hides the label and shows the arrow; SetText goes the other way. The four directions map through
 * a table to an arrow variant and an extra margin of 8 on one side. A direction outside the table
 * still shows the arrow but leaves its look and margin as they were.
 */
#include "gui/base/qzguitext.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguiarrow.h"
#include "gui/widgets/qzguibuttonicon.h"

namespace
{
using qzguibuttonicon_widget = qzgui_testwidgets;
} // namespace

TEST_F(qzguibuttonicon_widget, StartsWithAnEmptyCentredLabelAndAHiddenArrow)
{
    auto* icon = Show(new qzguibuttonicon);
    EXPECT_EQ(icon->GetFocusMode(), 1);
    EXPECT_EQ(icon->GetPointerShape(), 7);
    EXPECT_EQ(icon->GetSizing(0), 0);
    EXPECT_TRUE(icon->GetLabel()->IsShown());
    EXPECT_TRUE(icon->GetLabel()->GetText().IsEmpty());
    EXPECT_EQ(icon->GetLabel()->GetAlignment(), 2);
    EXPECT_EQ(icon->GetLabel()->GetStyle(), 1);
    EXPECT_FALSE(icon->GetArrow()->IsShown());
    EXPECT_EQ(icon->GetArrow()->GetHitMode(), 1);
    EXPECT_EQ(icon->GetWidth(), 24); // the joypad button's look
}

TEST_F(qzguibuttonicon_widget, ArrowDirectionsPickTheTableVariantAndMarginsAndATextTakesOver)
{
    auto* icon = Show(new qzguibuttonicon);
    // A text comes first, so that the loop proves that choosing an arrow clears it and not merely
    // that it was empty.
    icon->SetText(Text("7"));

    struct Case
    {
        int direction;
        int variant;
        qzguimargin margin;
    };

    // clang-format off
    const Case cases[] = {
        {0, 2, {0, 0, 0, 8}},
        {1, 3, {0, 0, 8, 0}},
        {2, 0, {0, 8, 0, 0}},
        {3, 1, {8, 0, 0, 0}},
        {4, 1, {8, 0, 0, 0}},  // beyond the table: shown as it was
        {-1, 1, {8, 0, 0, 0}},
        {99, 1, {8, 0, 0, 0}},
    };
    // clang-format on
    qzguiarrow* arrow = icon->GetArrow();
    // The order of the cases counts: the last three are out of range and expect what direction 3
    // has set, variant 1 with 8 on the left.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.direction);
        icon->SetArrowDirection(c.direction);
        EXPECT_TRUE(arrow->IsShown());
        EXPECT_FALSE(icon->GetLabel()->IsShown());
        EXPECT_TRUE(icon->GetLabel()->GetText().IsEmpty());
        EXPECT_EQ(arrow->GetSkinElement(), c.variant);
        EXPECT_EQ(arrow->GetDirection(), c.variant);
        EXPECT_EQ(arrow->GetLayoutMargin(), arrow->GetBaseMargin() + c.margin);
    }
    icon->SetText(Text("B"));
    EXPECT_TRUE(icon->GetLabel()->IsShown());
    EXPECT_FALSE(arrow->IsShown());
    EXPECT_EQ(icon->GetLabel()->GetText(), Text("B"));
    Relayout(icon);
    // Centred in the content: the skin pads 2 left and 3 right of the 24 pixels.
    EXPECT_EQ(icon->GetLabel()->GetAbsoluteRect().x, icon->GetAbsoluteRect().x + 2 + (24 - 5 - kAdvance) / 2);
}

TEST_F(qzguibuttonicon_widget, AnArrowBeyondTheTableOnAFreshIconKeepsItsFirstLook)
{
    auto* icon = Show(new qzguibuttonicon);
    icon->SetArrowDirection(4);
    EXPECT_TRUE(icon->GetArrow()->IsShown());
    // With no earlier direction to keep, the arrow shows element 0 and has nothing added to its
    // base margin.
    EXPECT_EQ(icon->GetArrow()->GetSkinElement(), 0);
    EXPECT_EQ(icon->GetArrow()->GetLayoutMargin(), icon->GetArrow()->GetBaseMargin());
}
