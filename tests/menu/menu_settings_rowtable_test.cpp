/*
 * Checks how menu_settings_rowtable gathers controls and spreads them over evenly high rows of a
 * menu_screen. Add keeps a control with its row and an optional group; Place then moves the
 * controls, hands them to the page's tree, sets the focus and empties the table. Until Place has
 * done so the table owns the controls, so what is left over goes when the table does.
 */
#include "core/strings/qzstring.h"
#include "menu/menu_painter.h"
#include "menu/menu_screen.h"
#include "menu/menu_settings_rowtable.h"
#include "menu/paint_backbutton.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_group.h"
#include "menu/paint_label.h"
#include "menu/paint_testing.h"
#include "menu/paint_toggle.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace
{
constexpr float kRowsH = 0.5625f;

paint_label* RowLabel(float y)
{
    auto* label = new paint_label(y, qzstring("row"));
    label->m_TextSize = 0.025f;
    return label;
}

paint_toggle* RowToggle()
{
    // The getter and setter are empty because these tests look only at position, order and focus.
    return new paint_toggle(0.24f, 0.3f, 0.05f, qzstring("off"), qzstring("on"), paint_toggle::Getter(),
                            paint_toggle::Setter());
}

// The shell's painter is the fixture's while a test runs.
class menu_settings_rowtable_Fixture : public paint_drawfixture
{
protected:
    menu_settings_rowtable_Fixture() { menu_painter = painter.get(); }

    ~menu_settings_rowtable_Fixture() override { menu_painter = nullptr; }
};
} // namespace

TEST_F(menu_settings_rowtable_Fixture, ControlsSitOnTheirRowsBandsUnderTheirGroups)
{
    menu_screen page(kRowsH, qzstring("Page"), true, true);
    paint_group* group = new paint_group(0.0f, 0.0f, 1.0f, kRowsH);
    paint_node* groupNode = page.GetTree().Append(group);
    ASSERT_NE(groupNode, nullptr);

    paint_label* label = RowLabel(0.025f);
    // A label made at 0.025 ends on the row's centre, and a distance from 0.025 is kept, so this
    // one lands 0.0125 above it and the next as far below.
    paint_label* upper = RowLabel(0.025f + 0.0125f);
    paint_label* lower = RowLabel(0.025f - 0.0125f);
    paint_toggle* toggle = RowToggle();
    paint_toggle* grouped = RowToggle();
    {
        menu_settings_rowtable rows(page);
        rows.Add(0, label);
        rows.Add(0, toggle);
        rows.Add(2, upper);
        rows.Add(2, lower);
        rows.Add(2, grouped, group);
        rows.Place(3, 0.23f, 0.905f * kRowsH);
    }
    // Three rows share 0.5090625, which makes a row about 0.1697 high. The centre of row 0 is at
    // about 0.4242 and that of row 2 at about 0.0848; row 1 stays empty but keeps its space.
    const float pitch = 0.905f * kRowsH / 3.0f;
    const auto centre = [pitch](int row) { return 0.905f * kRowsH - (float(row) + 0.5f) * pitch; };
    EXPECT_FLOAT_EQ(label->m_X0, 0.23f);
    EXPECT_NEAR(label->m_Y0, centre(0), 1e-6f);
    // Place adds its left edge to the x a control was made with: 0.23 + 0.24 = 0.47.
    EXPECT_NEAR(toggle->m_X0, 0.47f, 1e-6f);
    EXPECT_NEAR(toggle->m_Y0 + toggle->m_Height / 2.0f, centre(0), 1e-6f);
    EXPECT_NEAR(upper->m_Y0, centre(2) + 0.0125f, 1e-6f);
    EXPECT_NEAR(lower->m_Y0, centre(2) - 0.0125f, 1e-6f);
    EXPECT_NEAR(grouped->m_Y0 + grouped->m_Height / 2.0f, centre(2), 1e-6f);

    // Order kept under the root; the grouped control under its group; the focus on the first focusable control.
    std::vector<const paint_control*> roots;
    for (const paint_node* node = page.GetTree().GetRoot()->first_child; node != nullptr; node = node->next)
    {
        roots.push_back(node->data);
    }
    const std::vector<const paint_control*> expected = {page.GetBackButton(), group, label, toggle, upper, lower};
    EXPECT_EQ(roots, expected);
    ASSERT_NE(groupNode->first_child, nullptr);
    EXPECT_EQ(groupNode->first_child->data, grouped);
    EXPECT_EQ(page.GetTree().GetFocus(), grouped); // the group comes first in the tree
}

TEST_F(menu_settings_rowtable_Fixture, MissingControlsAndAFullTableLeaveTheirRowsOut)
{
    qztest_logcapture capture;
    menu_screen page(kRowsH, qzstring("Page"), false, false);
    paint_toggle* first = RowToggle();
    {
        menu_settings_rowtable rows(page);
        rows.Add(0, nullptr); // a control that could not be made
        rows.Add(0, first);
        // With the toggle, 40 controls are offered to a table of 32, so 8 are turned away and
        // logged. The null one takes no place and has its own message.
        for (int32_t row = 1; row < 40; ++row)
        {
            rows.Add(row, RowLabel(0.025f)); // the ones past the table's end are deleted (ASan sees a leak)
        }
        EXPECT_EQ(rows.GetCount(), menu_settings_rowtable::kCapacity);
        rows.Place(40, 0.23f, 0.905f * kRowsH);
        // The controls now belong to the page's tree, so the table can be destroyed without taking
        // them along.
        EXPECT_EQ(rows.GetCount(), 0u);
    }
    EXPECT_EQ(capture.Count("its control could not be made"), 1);
    EXPECT_EQ(capture.Count("more than 32 controls on the page"), 8);
    uint32_t placed = 0;
    for (const paint_node* node = page.GetTree().GetRoot()->first_child; node != nullptr; node = node->next)
    {
        ++placed;
    }
    EXPECT_EQ(placed, menu_settings_rowtable::kCapacity);
    // The rest of the page works: the focus found the toggle.
    EXPECT_EQ(page.GetTree().GetFocus(), first);

    // Nothing to place in: the controls stay the table's and go with it.
    {
        menu_settings_rowtable rows(page);
        rows.Add(0, RowToggle());
        // Zero rows would give no row height, so nothing is placed and the count stays at 1.
        rows.Place(0, 0.23f, 0.5f);
        EXPECT_EQ(rows.GetCount(), 1u);
    }
    EXPECT_EQ(capture.Count("(settings page: 0 rows"), 1);
}
