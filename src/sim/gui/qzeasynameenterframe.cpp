/*
 * Shows and edits the name of a controller's current configuration and switches between its
 * configurations. Typing writes the name straight to the current slot; a slot button goes through
 * ChooseSlot, which first fills a nameless slot with a copy of the current one. m_Controller also
 * serves as the switch for events: OnChildEvent ignores them while it is null, so SetController
 * and ChooseSlot clear it while they change the widgets themselves, and must put it back on each
 * way out.
 */
#include "sim/gui/qzeasynameenterframe.h"

#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguiradiobutton.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzeasysetup_texts.h"

namespace
{
// The configuration file cannot read "]" back inside a name, so the box refuses it.
bool RemoveBrackets(qzstring& name)
{
    const int64_t at = name.Find(qzstring("]"));
    // No bracket leaves the name untouched, and false spares the caller a rewrite of the box.
    // "Jet]1" becomes "Jet1" and gives true.
    if (at < 0)
    {
        return false;
    }
    qzstring clean;
    for (uint64_t i = 0; i < name.GetLength(); ++i)
    {
        if (name.GetData()[i] != u']')
        {
            clean = clean.ConcatChar(name.GetData()[i]);
        }
    }
    name = clean;
    return true;
}
} // namespace

qzeasynameenterframe::qzeasynameenterframe()
    : qzguiframebox(qzstring())
{
    SetSizing(0, 0);
    SetNaturalSize(266, 104);
    GetHeader()->SetText(qzeasycalibration_TextConfigName.GetText());

    auto* inner = new qzguiframe;
    AddChild(inner, 7, {}, 1);
    m_Name = new qzguieditbox(0, true, 1, kNameLength);
    m_Name->SetNaturalSize(160, 20);
    qzguiobject_ConnectWith(m_Name, 36, this, 36, m_Name);
    inner->AddChild(new qzguitext(qzstring(), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0), 4, {}, 0);
    inner->AddChild(m_Name, 2, qzguimargin(4), 0);

    m_Slots = new qzguiradiogroup(4, 0);
    const char* labels[] = {"A", "B", "C", "D"};
    // The button index is the slot number, so A is slot 0 and D is slot 3.
    for (int i = 0; i < 4; ++i)
    {
        qzguiradiobutton* button = m_Slots->GetButton(i);
        button->SetText(qzstring::ConstructFromChars(1, labels[i]));
        inner->AddChild(button, 4, {14, 4, 4, 4}, 0);
    }
    qzguiobject_ConnectWith(m_Slots, 36, this, 36, m_Slots);
}

qzeasynameenterframe::~qzeasynameenterframe()
{
    // The buttons stay children of the inner frame, which goes after the group.
    delete m_Slots;
}

const qzstring& qzeasynameenterframe::GetText() const
{
    return m_Name->GetText();
}

void qzeasynameenterframe::SetController(qzcontroller_rc* controller)
{
    m_Controller = controller;
    if (controller == nullptr)
    {
        // The box goes on showing the last name and slot; with no controller, later edits are
        // ignored.
        return;
    }
    const int32_t slot = controller->GetActualSlot();
    qzcontroller_rc* kept = m_Controller;
    // Showing the slot is not a choice: the group's change must not copy or select anything.
    m_Controller = nullptr;
    m_Slots->SetSelection(slot);
    m_Name->SetText(kept->GetConfigurationName(slot));
    m_Controller = kept;
}

void qzeasynameenterframe::OnChildEvent(qzguiobject* sender)
{
    if (m_Controller == nullptr)
    {
        return;
    }
    if (sender == m_Name)
    {
        qzstring name = m_Name->GetText();
        if (RemoveBrackets(name))
        {
            // Should this raise the edit event again, the nested call finds no bracket left and
            // the recursion ends there.
            m_Name->SetText(name);
        }
        // An empty name is stored too, and ChooseSlot takes a slot without a name for an empty
        // one.
        m_Controller->SetConfigurationName(m_Controller->GetActualSlot(), name);
        return;
    }
    if (sender == m_Slots)
    {
        const int32_t slot = m_Slots->GetSelectedIndex();
        // None selected (-1) is no slot at all.
        if (slot < 0 || slot >= qzcontroller_rc::kConfigurations || slot == m_Controller->GetActualSlot())
        {
            return;
        }
        ChooseSlot(slot);
        SendEvent(37, nullptr);
    }
}

void qzeasynameenterframe::ChooseSlot(int32_t slot)
{
    // OnChildEvent has made sure that the controller is set and that the slot is in range and not
    // the current one.
    qzcontroller_rc& controller = *m_Controller;
    const qzstring name = controller.GetConfigurationName(slot);
    qzcontroller_rc* kept = m_Controller;
    m_Controller = nullptr; // the name shown below is not an edit
    if (name.GetLength() > 0)
    {
        controller.SelectSlot(slot);
        m_Name->SetText(name);
        m_Controller = kept;
        return;
    }
    const int32_t from = controller.GetActualSlot();
    const qzstring current = controller.GetConfigurationName(from);
    const qzstring& copyOf = qzeasysetup_TextCopyOf.GetText();
    // The prefix is not stacked: a copy of "Jet" gets the prefix, and a copy of that copy keeps
    // its name as it is.
    const qzstring copyName = current.FindNoCase(copyOf) >= 0 ? current : copyOf.Concat(current);

    constexpr int32_t kFunctions = qzcontroller_rc::kFunctions;
    constexpr int32_t kBackup = qzcontroller_rc::kSlots / 2;
    // Each configuration owns a block of entries in these flat tables. Slot 2 has modes 4 and 5,
    // its functions start at 2 * kFunctions in both halves of the slot table, and its expo and
    // rate values at 4 * kFunctions.
    controller.SetMode(2 * slot, controller.GetMode(2 * from));
    controller.SetMode(2 * slot + 1, controller.GetMode(2 * from + 1));
    for (int32_t i = 0; i < kFunctions; ++i)
    {
        controller.SetSlot(kFunctions * slot + i, controller.GetSlot(kFunctions * from + i));
        controller.SetSlot(kBackup + kFunctions * slot + i, controller.GetSlot(kBackup + kFunctions * from + i));
    }
    for (int32_t i = 0; i < 2 * kFunctions; ++i)
    {
        controller.SetExpo(2 * kFunctions * slot + i, controller.GetExpo(2 * kFunctions * from + i));
        controller.SetRate(2 * kFunctions * slot + i, controller.GetRate(2 * kFunctions * from + i));
    }
    // Selected only after the copying, so that the switch lands on the copied settings and not on
    // what the slot held before.
    controller.SelectSlot(slot);
    controller.SetConfigurationName(slot, copyName);
    m_Name->SetText(copyName);
    m_Controller = kept;
}
