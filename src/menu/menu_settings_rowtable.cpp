/*
 * Collects a page's controls by row, then spreads them over equal bands and passes them to the
 * page's control tree. Add takes ownership of a control and Place gives it up to the tree, so a
 * table serves for one layout. Whatever was never placed is deleted with the table.
 */
#include "menu/menu_settings_rowtable.h"

#include "core/sys/qzsysdebug.h"
#include "menu/paint_control_tinted.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_group.h"
#include "menu/paint_screen.h"

#include <cmath>

namespace
{
constexpr char kRowTableModule[] = "menu_settings";
// A control's corner lies this far under its band's centre: option controls are 0.05 high.
constexpr float kHalfControl = 0.025f;
} // namespace

menu_settings_rowtable::menu_settings_rowtable(paint_screen& page)
    : m_Page(page)
{
}

menu_settings_rowtable::~menu_settings_rowtable()
{
    // After a completed Place the count is 0 and nothing is deleted here.
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        delete m_Entries[i].control;
    }
}

void menu_settings_rowtable::Add(int32_t row, paint_control_tinted* control, paint_group* group)
{
    if (control == nullptr)
    {
        qzsysdebug::Debug(true, kRowTableModule, "(settings row %d: its control could not be made)\n", row);
        return;
    }
    if (m_Count == kCapacity)
    {
        qzsysdebug::Debug(true, kRowTableModule, "(settings row %d: more than %u controls on the page)\n", row,
                          kCapacity);
        delete control;
        return;
    }
    m_Entries[m_Count++] = entry{row, control, group};
}

void menu_settings_rowtable::Place(int32_t rows, float offsetX, float contentHeight)
{
    // Written as a negated comparison so that NaN is refused too. The entries stay in the table,
    // and its destructor deletes them.
    if (rows < 1 || !(contentHeight > 0.0f) || !std::isfinite(contentHeight))
    {
        qzsysdebug::Debug(true, kRowTableModule, "(settings page: %d rows in a content height of %f)\n", rows,
                          double(contentHeight));
        return;
    }
    const float pitch = contentHeight / float(rows);
    // The y axis points up. With H 1 and six rows the pitch is about 0.151 and top about 0.805, so
    // row 1 lies at about 0.654.
    const float top = kContentTop * m_Page.GetScreenHeight() - pitch / 2.0f - kHalfControl;
    paint_control_tree& tree = m_Page.GetTree();
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        entry& placed = m_Entries[i];
        paint_control_tinted* control = placed.control;
        // Given up before Append, which may delete the control.
        placed.control = nullptr;
        control->SetPosition(control->m_X0 + offsetX, top + control->m_Y0 - float(placed.row) * pitch);
        // A group has to be in the tree by now, or its controls go under the root.
        paint_node* parent = placed.group != nullptr ? tree.FindNode(placed.group) : nullptr;
        tree.Append(control, parent); // deletes the control when it cannot take it
    }
    m_Count = 0;
    tree.SetFocus(nullptr);
}
