/*
 * Checks that a tab built from a string makes its own title child, while one built from an item
 * adopts that item and has no title.
 */
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguitab.h"

#include <gtest/gtest.h>

TEST(qzguitab, TitleTextsAndItemTabs)
{
    qzguitab titled(qzstring("Engine"));
    // Asserted, since the lines below dereference the title.
    ASSERT_NE(titled.GetTitle(), nullptr);
    EXPECT_EQ(titled.GetTitle()->GetParent(), &titled);
    EXPECT_EQ(titled.GetTitle()->GetPlacementCode(), 4);
    EXPECT_EQ(titled.GetTitle()->GetColour().w, 1.0f);
    EXPECT_EQ(titled.GetText(), qzstring("Engine"));
    titled.SetText(qzstring("Rotor"));
    EXPECT_EQ(titled.GetTitle()->GetText(), qzstring("Rotor"));
    EXPECT_EQ(&titled.GetSkin(), &qzguiskin_Tab());
    EXPECT_EQ(titled.GetHitMode(), 3);
    EXPECT_EQ(titled.GetSizing(0), 4);
    EXPECT_EQ(titled.GetSizing(1), 4);

    auto* icon = new qzguiitem;
    qzguitab around(icon);
    EXPECT_EQ(around.GetTitle(), nullptr);
    EXPECT_EQ(icon->GetParent(), &around);
    EXPECT_EQ(icon->GetPlacementCode(), 4);
    EXPECT_EQ(icon->GetWeight(), 1);
    // With no title to read from, the text comes back empty.
    EXPECT_EQ(around.GetText().GetLength(), 0u);
}
