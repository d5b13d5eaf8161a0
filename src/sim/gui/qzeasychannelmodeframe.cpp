/*
 * Shows the mode of one function's binding and writes the user's choice into the controller.
 * SetOutputMode stores the kind of input and opens the widgets for it; for keys and buttons it
 * goes on to SetDigitalMode, which decides how many icons are seen and fills them. A choice in
 * either list comes back through OnChildEvent and takes the same path. The frame needs
 * SetController first: until then these methods return without doing anything. The Read functions
 * repair a mode in the slot before it is shown.
 */
#include "sim/gui/qzeasychannelmodeframe.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguibuttonicon.h"
#include "gui/widgets/qzguikeyselecticon.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "input/qzconfiginfo_rc.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_texts.h"
#include "sim/gui/qzeasysetup_texts.h"

#include <string>

namespace
{
constexpr int32_t kModeListWidth = 144; // pixels
constexpr int32_t kModeHeight = 28;
constexpr int32_t kModeFrameWidth = 264;
constexpr int32_t kAdvancedListMinWidth = 148;
// These two counts both fill the lists and bound the repairs below, so a repaired mode has a list
// entry of the same number. Change them together with the modes.
constexpr int32_t kAnalogModes = 4;
constexpr int32_t kDigitalModes = 6;

qzguilistbox* MakeModeList()
{
    auto* box = new qzguilistbox;
    box->SetSizing(0, 0);
    box->SetNaturalSize(kModeListWidth, kModeHeight);
    box->SetSize(kModeListWidth, kModeHeight);
    return box;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The length test comes first because the subtraction is unsigned: for "Up" and " Up", 2 - 3
    // would wrap round to a huge position.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string ToAscii(const qzstring& text)
{
    std::string result;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        const char16_t c = text.GetData()[i];
        // Lossy on purpose of comparison: a unit outside ASCII becomes one '?', which can't match
        // the English names looked for.
        result.push_back(c < 128 ? char(c) : '?');
    }
    return result;
}
} // namespace

int32_t qzeasychannelmodeframe_GetChoice(const qzguilistbox& box)
{
    const qzguiselectablegroup* group = box.GetList()->GetGroup();
    // The group's anchor stands for the chosen entry; its index is asked for once there is an
    // anchor.
    return group->GetAnchor() == nullptr ? -1 : group->GetAnchorIndex();
}

void qzeasychannelmodeframe_Choose(qzguilistbox& box, int32_t entry)
{
    qzguiselectablegroup* group = box.GetList()->GetGroup();
    // An entry of -1, as GetChoice gives for no choice, is turned away here, so a list can't be
    // cleared through this function.
    if (entry < 0 || uint64_t(entry) >= group->GetMembers().GetCount() ||
        entry == qzeasychannelmodeframe_GetChoice(box))
    {
        return;
    }
    group->Select(group->GetMembers()[uint64_t(entry)]);
}

int32_t qzeasychannelmodeframe_ReadOutputMode(qzcontroller_rc& controller, int32_t function)
{
    // The slot is fetched for editing because the repair is written back, not just returned.
    // Without a slot the answer is 0 and nothing is written.
    qzconfiginfo_rc* slot = controller.GetCurrentSlotForEdit(function);
    if (slot == nullptr)
    {
        return 0;
    }
    if (slot->output_channel_mode < 0 || slot->output_channel_mode > qzconfiginfo_rc::kAutomatic)
    {
        slot->output_channel_mode = qzconfiginfo_rc::kUnassigned;
    }
    return slot->output_channel_mode;
}

int32_t qzeasychannelmodeframe_ReadAnalogMode(qzcontroller_rc& controller, int32_t function)
{
    qzconfiginfo_rc* slot = controller.GetCurrentSlotForEdit(function);
    if (slot == nullptr)
    {
        return 0;
    }
    // With four modes, 3 is kept, while 4 or -1 becomes 0 in the slot.
    if (slot->analog_mode < 0 || slot->analog_mode >= kAnalogModes)
    {
        slot->analog_mode = 0;
    }
    return slot->analog_mode;
}

int32_t qzeasychannelmodeframe_ReadDigitalMode(qzcontroller_rc& controller, int32_t function)
{
    qzconfiginfo_rc* slot = controller.GetCurrentSlotForEdit(function);
    if (slot == nullptr)
    {
        return 0;
    }
    // With six modes, 5 is kept and 6 becomes 0 in the slot.
    if (slot->digital_mode < 0 || slot->digital_mode >= kDigitalModes)
    {
        slot->digital_mode = 0;
    }
    return slot->digital_mode;
}

int32_t qzeasychannelmodeframe_ArrowDirection(const qzcontroller_rc& controller, int32_t button)
{
    if (!controller.IsButtonChannel(button))
    {
        return -1;
    }
    // The joystick layer names the D-pad "DPad Up" .. and each hat "Pov <n> Up" ..; other buttons get numbers.
    const std::string name = ToAscii(controller.GetInputName(button));
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test.
    if (name.rfind("DPad ", 0) != 0 && name.rfind("Pov ", 0) != 0)
    {
        return -1;
    }
    // The leading space makes the whole last word count. The order gives the result: "Pov 0 Left"
    // matches the third ending and returns 2.
    const char* const ends[4] = {" Up", " Down", " Left", " Right"};
    for (int32_t d = 0; d < 4; ++d)
    {
        if (EndsWith(name, ends[d]))
        {
            return d;
        }
    }
    return -1;
}

qzeasychannelmodeframe::qzeasychannelmodeframe(int32_t function, bool advanced)
    : m_Function(function)
    , m_Advanced(advanced)
{
    SetSizing(0, 0);
    SetNaturalSize(kModeFrameWidth, kModeHeight);
    SetSize(kModeFrameWidth, kModeHeight);
    SetClipMode(2);
    SetHitMode(0);

    second_key_icon = new qzguikeyselecticon;
    first_key_icon = new qzguikeyselecticon;
    for (qzguikeyselecticon* icon : {second_key_icon, first_key_icon})
    {
        icon->SetSizing(0, 0);
        // Stands until SetDigitalMode puts the slot's keys in.
        icon->GetKeyText()->SetText(qzeasysetup_TextNotAvailable.GetText());
    }
    digital_mode_box = MakeModeList();
    // Entries are added in mode order, so that an entry's index is the mode itself; OnChildEvent
    // stores the index without translating it.
    for (int32_t d = 0; d < kDigitalModes; ++d)
    {
        digital_mode_box->AddItem(qzcontroller_rc_texts::DigitalMode(d));
    }
    second_button_icon = new qzguibuttonicon;
    first_button_icon = new qzguibuttonicon;

    auto* lists = new qzguiframe;
    lists->SetSizing(4, 4);
    if (advanced)
    {
        lists->SetMinSize(kAdvancedListMinWidth, 0);
        lists->SetMaxSize(qzguiitem::kMaxSize, qzguiitem::kMaxSize);
        lists->SetSize(lists->GetWidth(), lists->GetHeight());
    }
    AddChild(lists, 5, {}, 1);
    lists->AddChild(digital_mode_box, 4, {2, 2, 0, 0}, 1);

    auto* icons = new qzguiframe;
    icons->SetSizing(4, 4);
    for (qzguiitem* icon : {static_cast<qzguiitem*>(first_key_icon), static_cast<qzguiitem*>(second_key_icon),
                            static_cast<qzguiitem*>(second_button_icon), static_cast<qzguiitem*>(first_button_icon)})
    {
        icons->AddChild(icon, 4, {4, 4, 0, 0}, 1);
    }
    // Opened again by SetOutputMode, for a key or button binding in the advanced form.
    digital_mode_box->Close();
    HideIcons();

    analog_mode_box = MakeModeList();
    for (int32_t a = 0; a < kAnalogModes; ++a)
    {
        analog_mode_box->AddItem(qzcontroller_rc_texts::AnalogMode(a));
    }
    lists->AddChild(analog_mode_box, 4, {2, 2, 0, 0}, 1);
    // The easy form shows only the icons; the mode lists belong to the advanced set-up.
    if (!advanced)
    {
        analog_mode_box->Close();
    }
    AddChild(icons, 2, {}, 1);

    // Both lists report to this frame with the same number; OnChildEvent tells them apart by the
    // sender.
    qzguiobject_ConnectWith(analog_mode_box, 36, this, 36, analog_mode_box);
    qzguiobject_ConnectWith(digital_mode_box, 36, this, 36, digital_mode_box);
}

qzeasychannelmodeframe::~qzeasychannelmodeframe() = default;

// Closes both pairs, so that SetDigitalMode can start from nothing and open just the icons it
// needs.
void qzeasychannelmodeframe::HideIcons()
{
    first_key_icon->Close();
    second_key_icon->Close();
    first_button_icon->Close();
    second_button_icon->Close();
}

void qzeasychannelmodeframe::SetOutputMode(int32_t mode)
{
    if (m_Controller == nullptr)
    {
        return;
    }
    // Stored first, because SetDigitalMode reads the output mode back from the slot to choose
    // between key and button icons.
    m_Controller->SetFunctionInputType(m_Function, mode);
    switch (mode)
    {
    case qzconfiginfo_rc::kUnassigned:
    case qzconfiginfo_rc::kAutomatic:
        analog_mode_box->Close();
        digital_mode_box->Close();
        HideIcons();
        break;
    case qzconfiginfo_rc::kChannel:
    {
        HideIcons();
        digital_mode_box->Close();
        if (m_Advanced)
        {
            analog_mode_box->Open();
        }
        // The list is brought up to date in the easy form too, although it stays closed there. If
        // the choice changes, the list's 36 makes OnChildEvent store the same mode once more,
        // which alters nothing.
        const int32_t analog = qzeasychannelmodeframe_ReadAnalogMode(*m_Controller, m_Function);
        m_Controller->SetFunctionAnalogMode(m_Function, analog);
        qzeasychannelmodeframe_Choose(*analog_mode_box, analog);
        break;
    }
    case qzconfiginfo_rc::kButtons:
    case qzconfiginfo_rc::kKeys:
    {
        if (mode == qzconfiginfo_rc::kButtons)
        {
            first_key_icon->Close();
            second_key_icon->Close();
        }
        else
        {
            first_button_icon->Close();
            second_button_icon->Close();
        }
        analog_mode_box->Close();
        if (m_Advanced)
        {
            digital_mode_box->Open();
        }
        const int32_t digital = qzeasychannelmodeframe_ReadDigitalMode(*m_Controller, m_Function);
        // Runs even if the list already shows this mode: Choose would then do nothing, and the
        // icons would not be opened.
        SetDigitalMode(digital);
        qzeasychannelmodeframe_Choose(*digital_mode_box, digital);
        break;
    }
    // A mode without a case, such as 3, is still stored above but leaves the widgets as they were.
    default:
        break;
    }
    InvalidateLayout();
}

void qzeasychannelmodeframe::SetDigitalMode(int32_t mode)
{
    if (m_Controller == nullptr)
    {
        return;
    }
    m_Controller->SetFunctionDigitalMode(m_Function, mode);
    HideIcons();
    const int32_t output = qzeasychannelmodeframe_ReadOutputMode(*m_Controller, m_Function);
    // Read after the new mode is stored, since the number of keys needed goes with the mode.
    const int32_t count = m_Controller->GetKeyCount(m_Function);
    // A single input is shown by the second icon, from key2 or button2; the first icon joins it
    // when the count is 2. With a count of 0 no icon opens.
    if (output == qzconfiginfo_rc::kKeys && count >= 1)
    {
        second_key_icon->Open();
        if (count == 2)
        {
            first_key_icon->Open();
        }
    }
    else if (output == qzconfiginfo_rc::kButtons && count >= 1)
    {
        second_button_icon->Open();
        if (count == 2)
        {
            first_button_icon->Open();
        }
    }
    // The four icons are filled whether open or not, so a closed one holds no value from an
    // earlier binding.
    const qzconfiginfo_rc& slot = m_Controller->GetCurrentSlot(m_Function);
    first_key_icon->SetKey(slot.key1);
    second_key_icon->SetKey(slot.key2);
    ShowButton(first_button_icon, slot.button1);
    ShowButton(second_button_icon, slot.button2);
}

// Uses m_Controller without a test, so it may be called only where the controller is known to be
// set, as in SetDigitalMode.
void qzeasychannelmodeframe::ShowButton(qzguibuttonicon* icon, int32_t button) const
{
    // A negative channel means no button is bound.
    if (button < 0)
    {
        icon->SetText(qzstring("-"));
        return;
    }
    const int32_t direction = qzeasychannelmodeframe_ArrowDirection(*m_Controller, button);
    if (direction >= 0)
    {
        icon->SetArrowDirection(direction);
        return;
    }
    // Buttons are numbered from 1 after the first button channel: if that is 8, channel 10 shows
    // as 3. The sum is done in 64 bits so that it can't overflow.
    const int64_t number = int64_t(button) - m_Controller->GetFirstButtonChannel() + 1;
    const std::string digits = std::to_string(number);
    icon->SetText(qzstring::ConstructFromChars(digits.size(), digits.c_str()));
}

void qzeasychannelmodeframe::OnChildEvent(qzguiobject* sender)
{
    if (m_Controller == nullptr)
    {
        return;
    }
    if (sender == digital_mode_box)
    {
        const int32_t entry = qzeasychannelmodeframe_GetChoice(*digital_mode_box);
        // With nothing chosen the entry is -1; the slot then keeps the mode it has.
        if (entry >= 0)
        {
            SetDigitalMode(entry);
        }
    }
    else if (sender == analog_mode_box)
    {
        const int32_t entry = qzeasychannelmodeframe_GetChoice(*analog_mode_box);
        if (entry >= 0)
        {
            m_Controller->SetFunctionAnalogMode(m_Function, entry);
        }
    }
    // The new mode may need another number of icons, so the row is laid out again.
    InvalidateLayout();
}
