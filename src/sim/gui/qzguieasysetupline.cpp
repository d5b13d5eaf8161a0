/*
 * Shows and edits the binding of one control function on a live controller, as a row of widgets in
 * an easy or an advanced form. The widgets report to OnChildEvent with themselves as sender; it
 * writes the edit into the controller, and where other widgets depend on the result, Refresh reads
 * the state back into the row. FillChannelList has to run before Refresh, which looks up list
 * positions in the maps it builds. UpdateLine polls the controller for the live value and for a
 * flip of the dual-rate switch. While m_Refreshing is set, change events are ignored, so showing a
 * value is not taken for an edit.
 */
#include "sim/gui/qzguieasysetupline.h"

#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguibuttonicon.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguikeyselecticon.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiradiobutton.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguivaluebar.h"
#include "gui/widgets/qzguivalueupdownbox.h"
#include "gui/widgets/qzguiwhitebox.h"
#include "input/qzconfiginfo_rc.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "sim/gui/qzeasyassignprompt.h"
#include "sim/gui/qzeasychannelmodeframe.h"
#include "sim/gui/qzeasysetup_texts.h"
#include "system/qzsysinputdevice_info.h"

namespace
{
constexpr int32_t kLineHeight = 28; // pixels
constexpr int32_t kFunctionBoxWidth = 268;
constexpr int32_t kSubFunctionBoxWidth = 248;
constexpr int32_t kChannelBoxWidth = 124;
// The easy columns are as wide as the wizard's column titles above them ("Keys/Buttons", "Invert" at font 14).
constexpr int32_t kEasyModeFrameWidth = 132;
constexpr int32_t kAdvancedModeFrameWidth = 264;
constexpr int32_t kEasyInvertWidth = 72;
constexpr int32_t kAdvancedInvertWidth = 40;
constexpr int32_t kPercentBoxWidth = 60;
constexpr int32_t kStickChannels = 4;
constexpr int32_t kUsbGameControllerLastChannel = 6;
constexpr int32_t kDualRateFunction = 5; // function_type of the dual-rate switch

// The prompt's kinds: a channel or a first key or button, the first key or button, the second.
constexpr int32_t kPromptChannel = 3;
constexpr int32_t kPromptFirst = 1;
constexpr int32_t kPromptSecond = 2;

// Gives null for an index outside the table, so callers test the result before they use it.
const qzfunctioninfo* Record(int32_t function)
{
    return function >= 0 && function < qzfunctioninfo::kTableSize ? qzfunctioninfo_table[function] : nullptr;
}

// The function and, recursively, the sub-functions in its links, as the slot editors visit them.
template <typename Visit> void ForFunctionAndLinks(int32_t function, const Visit& visit)
{
    const qzfunctioninfo* info = Record(function);
    if (info == nullptr)
    {
        return;
    }
    visit(function);
    for (int32_t link : info->links)
    {
        // Only links to a higher index are followed. Each recursion therefore moves up the table
        // and must end, even if two records link to each other: 7 linking to 9 visits 9, but a
        // link from 9 back to 7 is skipped.
        if (link > function)
        {
            ForFunctionAndLinks(link, visit);
        }
    }
}

// A layout above the keyboard one is a damaged file's; the set-up reads it as an RC transmitter.
int32_t ReadLayout(qzcontroller_rc& controller)
{
    if (controller.GetDeviceType() < 0 || controller.GetDeviceType() > qzcontroller_rc::kLayoutKeyboard)
    {
        // The correction is stored in the controller, not just returned, so calling this can
        // change the controller.
        controller.SetDeviceType(qzcontroller_rc::kLayoutRc);
    }
    return controller.GetDeviceType();
}

// Adding 0.5 before the cast, which cuts off the fraction, rounds a non-negative value to the
// nearest percent: 0.456 becomes 45.6, then 46.1, then 46.
int32_t Percent(float value)
{
    return int32_t(100.0f * value + 0.5f);
}

qzguivalueupdownbox<int32_t>* MakePercentBox(int32_t minimum, int32_t maximum)
{
    auto* box = new qzguivalueupdownbox<int32_t>;
    qzguivalue<int32_t>* editor = box->GetEditor();
    editor->SetRange(minimum, maximum, 1, 5);
    editor->SetWrap(false);
    box->SetSizing(0, 0);
    box->SetNaturalSize(kPercentBoxWidth, kLineHeight);
    box->SetSize(kPercentBoxWidth, kLineHeight);
    // Only a starting value; ShowRates puts the stored percentage in when the line refreshes.
    editor->SetValue(0);
    return box;
}
} // namespace

// The form is fixed here for the life of the line: channel_buttons, expo_box and rate_box are
// created only when advanced is set. Code that uses them elsewhere has to test m_Advanced or the
// pointer first. An index without a record still gives a working row, with an unlabelled bar and
// default settings.
qzguieasysetupline::qzguieasysetupline(int32_t function, bool advanced)
    : m_Function(function)
    , m_Advanced(advanced)
{
    const qzfunctioninfo* info = Record(function);
    mode_frame = new qzeasychannelmodeframe(function, advanced);
    // Edits made inside the mode frame arrive in OnChildEvent with the frame as sender.
    qzguiobject_ConnectWith(mode_frame, 36, this, 36, mode_frame);

    SetSizing(4, 4);
    SetNaturalSize(0, 0);
    SetPointerShape(0);
    // The line itself never takes the pointer; its widgets do.
    SetHitMode(1);
    SetExtraPadding({1, 1, 2, 2});
    SetClipMode(2);

    function_box = new qzguiwhitebox;
    function_box->SetHitMode(0);
    function_box->SetSizing(0, 0);
    const int32_t boxWidth = info != nullptr && info->is_sub_function ? kSubFunctionBoxWidth : kFunctionBoxWidth;
    function_box->SetNaturalSize(boxWidth, kLineHeight);
    function_box->SetSize(boxWidth, kLineHeight);
    AddChild(function_box, 4, {}, 1);

    function_bar = new qzguivaluebar(0, 0, false);
    function_bar->GetValueText()->SetStyle(4); // with shadow
    const int32_t barStyle = info != nullptr ? info->bar_style : 0;
    function_bar->SetReference(info != nullptr ? info->default_value : 0.0f);
    function_bar->SetFillMode(barStyle);
    if (barStyle == 1)
    {
        // A centred bar fills from zero, so this replaces the default value set as the reference
        // above.
        function_bar->SetSkinElement(2); // the centred look
        function_bar->SetReference(0.0f);
    }
    else
    {
        function_bar->SetSkinElement(0);
    }
    function_bar->SetSizing(1, 1);
    function_bar->SetPointerShape(7);
    // A click on the bar opens the assignment prompt through OnChildEvent.
    qzguiobject_ConnectWith(function_bar, 5, this, 36, function_bar);
    qzguiobject_ConnectWith(function_bar, 16, this, 36, function_box);
    function_bar->SetFocusMode(1);
    if (info != nullptr)
    {
        function_bar->SetTexts(info->display_name.GetText(), info->low_label.GetText(), info->high_label.GetText());
    }
    function_box->AddChild(function_bar, 2, {}, 1);

    channel_frame = new qzguiframe;
    channel_frame->SetNaturalSize(0, kLineHeight);
    channel_frame->SetSize(0, kLineHeight);
    channel_frame->SetSizing(4, 0);

    auto* invertFrame = new qzguiframe;
    invertFrame->SetSizing(0, 0);
    invert_box = new qzguicheckbox(qzstring());
    invertFrame->AddChild(invert_box, 2, {}, 1);
    qzguiobject_ConnectWith(invert_box, 36, this, 36, invert_box);

    channel_box = new qzguilistbox;
    channel_box->SetSizing(0, 0);
    channel_box->SetNaturalSize(kChannelBoxWidth, kLineHeight);
    channel_box->SetSize(kChannelBoxWidth, kLineHeight);
    qzguiobject_ConnectWith(channel_box, 36, this, 36, channel_box);

    if (!advanced)
    {
        invertFrame->SetNaturalSize(kEasyInvertWidth, kLineHeight);
        invertFrame->SetSize(kEasyInvertWidth, kLineHeight);
        channel_frame->AddChild(channel_box, 4, {}, 1);
        AddChild(new qzguitext(qzstring("-"), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0), 4, {2, 0, 0, 0}, 1);
        AddChild(channel_frame, 4, {2, 0, 0, 0}, 1);
        mode_frame->SetNaturalSize(kEasyModeFrameWidth, kLineHeight);
        mode_frame->SetSize(kEasyModeFrameWidth, kLineHeight);
        AddChild(mode_frame, 4, {}, 1);
        AddChild(invertFrame, 4, {}, 1);
    }
    else
    {
        invertFrame->SetNaturalSize(kAdvancedInvertWidth, kLineHeight);
        invertFrame->SetSize(kAdvancedInvertWidth, kLineHeight);
        expo_box = MakePercentBox(0, 100);
        qzguiobject_ConnectWith(expo_box, 36, this, 36, expo_box);
        rate_box = MakePercentBox(20, 150);
        qzguiobject_ConnectWith(rate_box, 36, this, 36, rate_box);

        channel_buttons = new qzguiradiogroup(kChannels, 1);
        for (int32_t i = 0; i < kChannels; ++i)
        {
            qzguiradiobutton* button = channel_buttons->GetButton(i);
            channel_frame->AddChild(button, 4, {10, 3, 0, 0}, 1);
            qzguiobject_Connect(button, 17, this, 17);
            qzguiobject_Connect(button, 18, this, 18);
            // The buttons start closed; Refresh opens one for each axis the device has.
            button->Close();
        }
        // After the buttons, so that the frame deletes the buttons before the group that made them.
        channel_frame->AttachChild(channel_buttons);
        qzguiobject_ConnectWith(channel_buttons, 36, this, 36, channel_buttons);
        channel_frame->AddChild(channel_box, 5, {2, 0, 0, 0}, 1);
        channel_frame->SetExtraPadding({4, 0, 0, 0});

        AddChild(channel_frame, 4, {}, 1);
        mode_frame->SetNaturalSize(kAdvancedModeFrameWidth, kLineHeight);
        mode_frame->SetSize(kAdvancedModeFrameWidth, kLineHeight);
        AddChild(mode_frame, 4, {}, 1);
        AddChild(invertFrame, 4, {}, 1);
        AddChild(expo_box, 4, {0, 2, 0, 0}, 1);
        AddChild(rate_box, 4, {0, 2, 0, 0}, 1);
    }

    // The casts bring two icon classes to one base type, which the braced list needs. Each icon is
    // its own sender, so OnChildEvent can tell the first binding from the second.
    for (qzguiitem* icon : {static_cast<qzguiitem*>(mode_frame->GetFirstButtonIcon()),
                            static_cast<qzguiitem*>(mode_frame->GetSecondButtonIcon()),
                            static_cast<qzguiitem*>(mode_frame->GetFirstKeyIcon()),
                            static_cast<qzguiitem*>(mode_frame->GetSecondKeyIcon())})
    {
        qzguiobject_ConnectWith(icon, 5, this, 36, icon);
    }

    // This comes last because it fills and reads the widgets created above. The line works on the
    // placeholder until a caller sets another controller.
    SetController(qzeasysetup_placeholder);
}

qzguieasysetupline::~qzguieasysetupline() = default;

// The mode frame must get the same controller as the line, since both show one binding. The list
// is rebuilt before Refresh, because the positions Refresh selects belong to the new device's
// list.
void qzguieasysetupline::SetController(qzcontroller_rc* controller)
{
    m_Controller = controller;
    mode_frame->SetController(controller);
    FillChannelList();
    Refresh();
}

// An index outside the list reads as "off", so it can never be mistaken for a channel number.
int32_t qzguieasysetupline::GetEntryCode(int32_t entry) const
{
    return entry >= 0 && entry < m_EntryCount ? m_EntryCodes[entry] : kCodeOff;
}

// The result is -1 both for a channel out of range and for one the list does not offer.
int32_t qzguieasysetupline::GetChannelEntry(int32_t channel) const
{
    return channel >= 0 && channel < kChannels ? m_ChannelEntries[channel] : -1;
}

// Keeps the visible list and the two maps in step: item n of the list has its code in
// m_EntryCodes[n], and a channel's code also gets the way back in m_ChannelEntries. If "Automatic"
// and "Keyboard" take entries 0 and 1 and channel 0 follows, m_EntryCodes[2] is 0 and
// m_ChannelEntries[0] is 2. The special codes must stay clear of the channel numbers, or the two
// could not be told apart.
void qzguieasysetupline::AppendEntry(const qzstring& text, int32_t code)
{
    // When the list is full, the text and the code are dropped together, so the positions still
    // agree.
    if (m_EntryCount >= kEntries)
    {
        return;
    }
    channel_box->AddItem(text);
    if (code >= 0 && code < kChannels)
    {
        m_ChannelEntries[code] = m_EntryCount;
    }
    m_EntryCodes[m_EntryCount++] = code;
}

void qzguieasysetupline::FillChannelList()
{
    if (m_Controller == nullptr)
    {
        return;
    }
    m_Controller->RefreshDevice();
    // With no channels reported, the method leaves before clearing anything, so a list filled
    // earlier stays usable together with its maps.
    if (m_Controller->GetChannelCount() == 0)
    {
        return;
    }
    const qzfunctioninfo* info = Record(m_Function);
    channel_box->GetList()->Clear();
    channel_box->SetText(qzstring());
    for (int32_t& code : m_EntryCodes)
    {
        code = -1;
    }
    // Both maps and the remembered positions are emptied along with the list; a leftover position
    // would point Refresh at the wrong item.
    for (int32_t& entry : m_ChannelEntries)
    {
        entry = -1;
    }
    m_EntryCount = 0;
    m_AutomaticEntry = -1;
    m_KeyboardEntry = -1;
    m_ButtonsEntry = -1;

    if (info != nullptr && info->offers_automatic)
    {
        // The count before the append is the position the new item gets.
        m_AutomaticEntry = m_EntryCount;
        AppendEntry(qzeasysetup_TextAutomatic.GetText(), kCodeAutomatic);
    }
    // Only the dual-rate switch can be set to "Off" from the list.
    if (info != nullptr && info->function_type == kDualRateFunction)
    {
        AppendEntry(qzeasysetup_TextOff.GetText(), kCodeOff);
    }
    m_KeyboardEntry = m_EntryCount;
    AppendEntry(qzeasysetup_TextUseKeyboard.GetText(), kCodeKeyboard);
    const int32_t kind = m_Controller->GetDevice().kind;
    // For any other device kind m_ButtonsEntry stays -1.
    if (kind == qzsysinputdevice_info::kJoystick)
    {
        m_ButtonsEntry = m_EntryCount;
        AppendEntry(qzeasysetup_TextUseButton.GetText(), kCodeButtons);
    }

    const int32_t layout = ReadLayout(*m_Controller);
    // The keyboard layout gets no channel entries, so its list ends with the special ones.
    if (layout == qzcontroller_rc::kLayoutKeyboard)
    {
        return;
    }
    // Functions that are not stick functions are not offered the sticks in the easy set-up.
    const bool hideSticks = !m_Advanced &&
                            (layout == qzcontroller_rc::kLayoutRc || layout == qzcontroller_rc::kLayoutGamepad) &&
                            (info == nullptr || info->stick == 0);
    for (int32_t j = 0; j < kChannels; ++j)
    {
        m_Controller->RefreshDevice();
        // The count is asked for again on each pass, after the refresh, so the loop stops if the
        // device has lost channels meanwhile. With 6 axes and 8 channels, channels 0 to 5 can be
        // offered, 6 and 7 are skipped below, and the loop is over by 8.
        if (j >= m_Controller->GetChannelCount())
        {
            break;
        }
        // Buttons are bound through "Buttons" and the prompt, never as channels.
        if (j >= m_Controller->GetAxisCount())
        {
            continue;
        }
        // For this device kind channel 6 is the last one offered, even if more axes are reported.
        if (kind == qzsysinputdevice_info::kUsbGameController && j > kUsbGameControllerLastChannel)
        {
            continue;
        }
        // A channel counts as a stick if the controller's stick map names it, not because of its
        // number. With a map of 2, 3, 0, 5, channels 0, 2, 3 and 5 are sticks and channel 1 is
        // not.
        bool isStick = false;
        for (int32_t p = 0; p < kStickChannels; ++p)
        {
            isStick = isStick || m_Controller->GetStickOrderingMap(p) == j;
        }
        if (hideSticks && isStick)
        {
            continue;
        }
        AppendEntry(m_Controller->GetChannelName(j), j);
    }
}

// Brings the whole row in line with the controller. It writes nothing to the binding itself,
// though ReadLayout may correct the device type on the way.
void qzguieasysetupline::Refresh()
{
    if (m_Controller == nullptr)
    {
        return;
    }
    // What Refresh shows comes back as change events; applying them again would repeat edits, or (a cleared
    // list, a rounded percentage) make new ones.
    const bool wasRefreshing = m_Refreshing;
    // The earlier state is put back at the end rather than cleared, so a call made while the flag
    // is already set does not lift it too soon.
    m_Refreshing = true;
    const qzfunctioninfo* info = Record(m_Function);
    const int32_t mode = qzeasychannelmodeframe_ReadOutputMode(*m_Controller, m_Function);
    const qzconfiginfo_rc& slot = m_Controller->GetCurrentSlot(m_Function);
    const int32_t channel = slot.output_map;
    const bool onChannel = channel >= 0 && channel < kChannels;

    // A negative sign is shown as inverted, the counterpart of OnChildEvent, which stores -1 for a
    // ticked box and 1 otherwise.
    invert_box->SendEvent(slot.output_sign < 0.0f ? 38 : 39, nullptr);
    if (m_Advanced)
    {
        if (m_Controller->GetChannelCount() > 0)
        {
            const int32_t axes = m_Controller->GetAxisCount();
            for (int32_t i = 0; i < kChannels; ++i)
            {
                qzguiradiobutton* button = channel_buttons->GetButton(i);
                // As in the list, only axes can be picked as channels; the buttons from the axis
                // count upwards are closed.
                if (i < axes)
                {
                    button->Open();
                }
                else
                {
                    button->Close();
                }
            }
        }
        if (mode == qzconfiginfo_rc::kChannel && onChannel)
        {
            channel_buttons->SetSelection(channel);
        }
        else
        {
            channel_buttons->ClearSelection();
        }
    }
    // Inverting is offered only for a channel, so the box is hidden for keys, buttons and
    // automatic.
    if (mode == qzconfiginfo_rc::kChannel)
    {
        invert_box->Open();
    }
    else
    {
        invert_box->Close();
    }
    if (m_Advanced)
    {
        if (info != nullptr && info->expo_rate)
        {
            expo_box->Open();
            rate_box->Open();
        }
        else
        {
            expo_box->Close();
            rate_box->Close();
        }
    }
    mode_frame->SetOutputMode(mode);

    qzguiselectablegroup* group = channel_box->GetList()->GetGroup();
    switch (mode)
    {
    case qzconfiginfo_rc::kChannel:
        // This test has to come first, because the next one uses the channel as an index into
        // m_ChannelEntries. A channel of -1 leaves the box empty.
        if (!onChannel)
        {
            channel_box->SetText(qzstring());
            group->ClearSelection();
        }
        else if (m_ChannelEntries[channel] < 0)
        {
            // A channel the list does not offer (a stick in the easy form, a channel the device lost) is still
            // the binding; its name says so.
            group->ClearSelection();
            channel_box->SetText(m_Controller->GetChannelName(channel));
        }
        else
        {
            qzeasychannelmodeframe_Choose(*channel_box, m_ChannelEntries[channel]);
        }
        break;
    case qzconfiginfo_rc::kButtons:
        // The text is set by itself because the list may lack this entry: the mode can be kButtons
        // on a device whose list was built without it.
        channel_box->SetText(qzeasysetup_TextUseButton.GetText());
        qzeasychannelmodeframe_Choose(*channel_box, m_ButtonsEntry);
        break;
    case qzconfiginfo_rc::kKeys:
        channel_box->SetText(qzeasysetup_TextUseKeyboard.GetText());
        qzeasychannelmodeframe_Choose(*channel_box, m_KeyboardEntry);
        break;
    case qzconfiginfo_rc::kAutomatic:
        channel_box->SetText(qzeasysetup_TextAutomatic.GetText());
        qzeasychannelmodeframe_Choose(*channel_box, m_AutomaticEntry);
        break;
    default:
        // Matches the list, where "Off" exists only for the dual-rate switch; other unassigned
        // functions show an empty box.
        channel_box->SetText(info != nullptr && info->function_type == kDualRateFunction ? qzeasysetup_TextOff.GetText()
                                                                                         : qzstring());
        group->ClearSelection();
        break;
    }
    if (m_Advanced)
    {
        ShowRates(m_Controller->GetDualRateActive());
    }

    // Each refresh starts from the enabled state, and the tests below take it away again. Without
    // this, a line once disabled would stay so after its binding or device changed.
    channel_box->Enable();
    function_box->Enable();
    function_box->SetHitMode(0);
    const int32_t layout = ReadLayout(*m_Controller);
    const int32_t analog = qzeasychannelmodeframe_ReadAnalogMode(*m_Controller, m_Function);
    // A keyboard-layout function on a mouse axis is fixed: its list shows the binding and its bar takes no click.
    if (layout == qzcontroller_rc::kLayoutKeyboard && analog == 0 && slot.output_map >= 0)
    {
        channel_box->Disable();
        channel_box->SetText(m_Controller->GetAssignmentText(m_Function, false));
        function_box->SetHitMode(3);
    }
    // With fewer than two entries there is nothing to choose. A keyboard layout whose list holds
    // just "Keyboard" is such a case.
    if (group->GetMembers().GetCount() < 2)
    {
        channel_box->Disable();
    }
    m_Refreshing = wasRefreshing;
}

// Puts the stored expo and rate of one set into the percent boxes. Callers must have an advanced
// line with a controller, and set m_Refreshing so that the rounded values are not written back.
void qzguieasysetupline::ShowRates(int32_t rateSet)
{
    // The values are laid out by slot, then rate set, then function, with two sets of kFunctions
    // in a slot. Slot 1, set 1, function 3 is therefore at 3 * kFunctions + 3.
    const int32_t index = qzcontroller_rc::kFunctions * (rateSet != 0 ? 1 : 0) + m_Function;
    const int32_t slot = m_Controller->GetActualSlot();
    const int32_t base = 2 * qzcontroller_rc::kFunctions * slot;
    // A function index out of range would land in the neighbouring set or slot, so it is refused
    // before the values are read.
    if (m_Function < 0 || m_Function >= qzcontroller_rc::kFunctions)
    {
        return;
    }
    expo_box->GetEditor()->SetValue(Percent(m_Controller->GetExpo(base + index)));
    rate_box->GetEditor()->SetValue(Percent(m_Controller->GetRate(base + index)));
}

// Writes into the controller's current slot, for this function and the sub-functions below it, so
// they share the value typed on this line.
void qzguieasysetupline::WriteRates(bool expo, int32_t rateSet, float value)
{
    ForFunctionAndLinks(m_Function,
                        [&](int32_t f)
                        {
                            if (expo)
                            {
                                m_Controller->SetCurrentExpo(rateSet, f, value);
                            }
                            else
                            {
                                m_Controller->SetCurrentRate(rateSet, f, value);
                            }
                        });
}

void qzguieasysetupline::OpenPrompt(int32_t kind)
{
    qzeasyassignprompt* prompt = qzeasysetup_assignprompt;
    if (prompt == nullptr || m_Controller == nullptr)
    {
        return;
    }
    // The prompt is one object shared by the lines. Actions left from its last use are removed
    // first; otherwise the line that opened it before would be refreshed too, and repeated
    // openings would pile up actions here.
    prompt->RemoveActions(46);
    prompt->Setup(m_Controller, m_Function, m_Advanced, kind);
    prompt->SendEvent(32, nullptr);
    // The prompt's 46 comes back as this line's 36, which refreshes it.
    qzguiobject_ConnectWith(prompt, 46, this, 36, prompt);
}

// Turns a widget's event into an edit of the controller. Events are dropped while Refresh is
// filling the widgets, and the sender's address alone decides which branch runs.
void qzguieasysetupline::OnChildEvent(qzguiobject* sender)
{
    if (m_Controller == nullptr || m_Refreshing || sender == nullptr)
    {
        return;
    }
    const qzfunctioninfo* info = Record(m_Function);
    // This is the mode before any edit below, which the branches rely on to see what the user is
    // changing from.
    const int32_t mode = qzeasychannelmodeframe_ReadOutputMode(*m_Controller, m_Function);
    if (channel_buttons != nullptr && sender == channel_buttons)
    {
        const int32_t selected = channel_buttons->GetSelectedIndex();
        if (selected >= 0)
        {
            m_Controller->SetFunctionInputType(m_Function, qzconfiginfo_rc::kChannel);
            m_Controller->SetFunctionChannel(m_Function, selected);
        }
        else if (mode == qzconfiginfo_rc::kChannel)
        {
            // Deselecting the radio button of a bound channel releases the function: it goes back
            // to automatic if it offers that, otherwise to unassigned. In another mode an empty
            // selection is normal and nothing is written.
            m_Controller->SetFunctionInputType(m_Function, info != nullptr && info->offers_automatic
                                                               ? qzconfiginfo_rc::kAutomatic
                                                               : qzconfiginfo_rc::kUnassigned);
        }
        Refresh();
    }
    if (sender == invert_box)
    {
        m_Controller->SetFunctionSign(m_Function, invert_box->IsChecked() ? -1.0f : 1.0f);
    }
    if (sender == mode_frame && mode != qzconfiginfo_rc::kChannel && channel_buttons != nullptr)
    {
        // If this comes back as a change event, the branch for channel_buttons finds no selection
        // and a mode other than kChannel, so it writes no binding and only refreshes.
        channel_buttons->ClearSelection();
    }
    if (sender == channel_box)
    {
        const int32_t entry = qzeasychannelmodeframe_GetChoice(*channel_box);
        // No selection counts as "off" and releases the function.
        const int32_t code = entry >= 0 ? GetEntryCode(entry) : kCodeOff;
        switch (code)
        {
        case kCodeOff:
            // Setting a channel sets the mode for it, so the mode comes last.
            m_Controller->SetFunctionChannel(m_Function, -1);
            m_Controller->SetFunctionInputType(m_Function, qzconfiginfo_rc::kUnassigned);
            break;
        case kCodeAutomatic:
            m_Controller->SetFunctionInputType(m_Function, qzconfiginfo_rc::kAutomatic);
            break;
        case kCodeButtons:
            m_Controller->SetFunctionInputType(m_Function, qzconfiginfo_rc::kButtons);
            break;
        case kCodeKeyboard:
            m_Controller->SetFunctionInputType(m_Function, qzconfiginfo_rc::kKeys);
            break;
        // Any other code is a channel number: the entry with code 4 binds channel 4.
        default:
            m_Controller->SetFunctionInputType(m_Function, qzconfiginfo_rc::kChannel);
            m_Controller->SetFunctionChannel(m_Function, code);
            break;
        }
        Refresh();
    }
    if (sender == qzeasysetup_assignprompt && qzeasysetup_assignprompt != nullptr)
    {
        // The row is only read again here, to show what the controller holds after the prompt.
        Refresh();
    }
    if (sender == function_bar)
    {
        OpenPrompt(kPromptChannel);
    }
    // The button and the key icon of a position lead to the same prompt kind; only first or second
    // matters.
    if (sender == mode_frame->GetSecondButtonIcon() || sender == mode_frame->GetSecondKeyIcon())
    {
        OpenPrompt(kPromptSecond);
    }
    if (sender == mode_frame->GetFirstButtonIcon() || sender == mode_frame->GetFirstKeyIcon())
    {
        OpenPrompt(kPromptFirst);
    }
    if (expo_box != nullptr && sender == expo_box)
    {
        // The box holds whole percent and the controller a fraction, so 45 is stored as 0.45, in
        // the rate set that is active now.
        WriteRates(true, m_Controller->GetDualRateActive(), float(expo_box->GetEditor()->GetValue()) * 0.01f);
    }
    if (rate_box != nullptr && sender == rate_box)
    {
        WriteRates(false, m_Controller->GetDualRateActive(), float(rate_box->GetEditor()->GetValue()) * 0.01f);
    }
}

// Brings the live parts of the row up to date. It must be called repeatedly, as nothing else here
// notices that the pilot has flipped the dual-rate switch.
void qzguieasysetupline::UpdateLine()
{
    if (m_Controller == nullptr)
    {
        return;
    }
    function_bar->GetModel().SetValue(m_Controller->GetLastFunctionValue(m_Function));
    const int32_t rateSet = m_Controller->GetDualRateActive();
    // An easy line has no percent boxes, so it takes the other branch and just notes the set.
    if (m_Advanced && rateSet != m_ShownRateSet)
    {
        const int32_t oldSet = m_ShownRateSet;
        m_ShownRateSet = rateSet;
        // A value being typed when the switch flipped belongs to the set that was shown: the typed text is
        // applied (into the new set), moved into the old set, and the new set gets its own value back.
        for (const bool expo : {true, false})
        {
            qzguivalueupdownbox<int32_t>* box = expo ? expo_box : rate_box;
            if (box->HasFocus() == 0)
            {
                continue;
            }
            const int32_t index = 2 * qzcontroller_rc::kFunctions * m_Controller->GetActualSlot() +
                                  qzcontroller_rc::kFunctions * rateSet + m_Function;
            // The new set's own value is saved before the typed one passes through it. Say set 0
            // has 0.30, set 1 has 0.50 and 45 was typed before the flip to set 1: kept is 0.50,
            // set 1 briefly becomes 0.45, set 0 receives 0.45 and set 1 gets 0.50 back.
            const float kept = expo ? m_Controller->GetExpo(index) : m_Controller->GetRate(index);
            box->GetEditor()->SendEvent(58, nullptr);
            WriteRates(expo, rateSet, float(box->GetEditor()->GetValue()) * 0.01f);
            const float typed = expo ? m_Controller->GetExpo(index) : m_Controller->GetRate(index);
            WriteRates(expo, oldSet, typed);
            WriteRates(expo, rateSet, kept);
            // Only one box can have the focus, so the other need not be looked at.
            break;
        }
        const qzvector4f colour =
            rateSet == 0 ? qzvector4f{0.0f, 0.0f, 0.0f, 1.0f} : qzvector4f{0.1f, 0.2f, 0.8f, 1.0f};
        // Black stands for set 0 and blue for the other, so the user can see which set the boxes
        // edit.
        expo_box->GetEditor()->SetColour(colour);
        rate_box->GetEditor()->SetColour(colour);
        const bool wasRefreshing = m_Refreshing;
        // Without the flag the rounded display would be stored as an edit: 0.456 is shown as 46
        // and would come back as 0.46.
        m_Refreshing = true;
        ShowRates(rateSet);
        m_Refreshing = wasRefreshing;
    }
    else
    {
        m_ShownRateSet = rateSet;
    }
    // Called for its correction of an invalid device type, so the test below sees a valid one.
    ReadLayout(*m_Controller);
    if (m_Controller->GetDeviceType() == qzcontroller_rc::kLayoutKeyboard)
    {
        qzeasychannelmodeframe_ReadAnalogMode(*m_Controller, m_Function);
    }
}
