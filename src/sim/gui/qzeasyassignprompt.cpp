/*
 * Waits for one input and writes it into a controller function. Setup must run before Open,
 * because it stores the controller, function and kind that the later steps use. Input then arrives
 * on two paths: OnChildEvent steps the channel detector and hands what MayTake accepts to
 * TakeButton or TakeAxis, while OnKeyDown handles typed keys. Both paths end in Finish, or in
 * AskSecond when a function with two inputs has just received its first; that runs Setup again for
 * the second.
 */
#include "sim/gui/qzeasyassignprompt.h"

#include "core/memory/qzlist.h"
#include "core/memory/qzmemory.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguitimer.h"
#include "gui/dialogs/qzguicancelframe.h"
#include "input/qzchanneldetector.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "sim/gui/qzeasysetup_texts.h"
#include "sim/qzsim_consolewindow.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_inputhost.h"
#include "system/qzsyskeycodes.h"

namespace
{
constexpr qzvector4f kPromptTextColour{0.0f, 0.0f, 0.0f, 1.0f};
constexpr qzvector4d kRefusalColour{1.0, 0.1, 0.1, 1.0};
constexpr double kRefusalSeconds = 5.0;
constexpr double kAllowedSeconds = 6.0;
constexpr double kBlinkDelay = 0.2; // s until the blink's second toggle
constexpr float kPressed = 0.1f;    // a button channel below this is released
constexpr int32_t kGameControllerKind = 1;
constexpr int32_t kGameControllerChannels = 7; // channels 0..6

// Gives null for an index outside the table, such as the -1 that means no function, so callers
// test the result and not the index.
const qzfunctioninfo* FunctionAt(int32_t function)
{
    return function >= 0 && function < qzfunctioninfo::kTableSize ? qzfunctioninfo_table[function] : nullptr;
}

// The leading space lets the result follow a name directly: Gear and Up give Gear 'Up'.
qzstring Quoted(const qzstring& text)
{
    qzstring result(" '");
    result.Append(text);
    result.Append(qzstring("'"));
    return result;
}

// Compares exact codes, so the key must already have gone through FoldKey.
bool IsAllowedKey(int32_t key)
{
    for (uint64_t i = 0; i < qzcontroller_rc_allowed_keys.GetCount(); ++i)
    {
        if (qzcontroller_rc_allowed_keys[i] == key)
        {
            return true;
        }
    }
    return false;
}
} // namespace

qzeasyassignprompt::qzeasyassignprompt()
{
    SetNaturalSize(300, 200);
    SetSizing(0, 3);
    SetModal(true);
    AddCloseButton();

    m_ButtonRow = new qzguicancelframe;
    AddChild(m_ButtonRow, 6, {}, 1);
    qzguiobject_Connect(m_ButtonRow, 47, this, 47);

    m_Prompt = qzguitext::ConstructLabel(qzstring(), 0, kPromptTextColour, 0);
    AddChild(m_Prompt, 12, qzguimargin(8), 1);
    m_FunctionText = new qzguitext(qzstring(), 2, 14, kPromptTextColour.x, kPromptTextColour.y, kPromptTextColour.z,
                                   kPromptTextColour.w, 0.0f, 0);
    AddChild(m_FunctionText, 7, qzguimargin(8), 1);
    m_Note = new qzguitext(qzstring(), 0, 14, kPromptTextColour.x, kPromptTextColour.y, kPromptTextColour.z,
                           kPromptTextColour.w, 0.0f, 0);
    AddChild(m_Note, 14, qzguimargin(8), 1);

    m_Detector = qzmemory_Create<qzchanneldetector>(0);
}

// The detector is not a child widget of the window, so it is destroyed here explicitly.
qzeasyassignprompt::~qzeasyassignprompt()
{
    qzmemory_Destroy(m_Detector);
}

// Also runs while the window is open, when AskSecond moves on to the second input. A null
// controller is accepted: the digital mode then counts as 0 and the texts are still set.
void qzeasyassignprompt::Setup(qzcontroller_rc* controller, int32_t function, bool unrestricted, int32_t kind)
{
    m_Unrestricted = unrestricted;
    m_Controller = controller;
    m_Function = function;
    m_Kind = kind;
    m_Detector->Reset(controller);
    if (controller != nullptr)
    {
        controller->ResetSwitchStates(false);
    }

    int32_t digitalMode = 0;
    if (qzconfiginfo_rc* slot = controller != nullptr ? controller->GetCurrentSlotForEdit(function) : nullptr)
    {
        // Configuration files may hold any number here; the key and button rules know 0..5.
        if (slot->digital_mode < 0 || slot->digital_mode > 5)
        {
            // Corrects the controller's slot itself and not only the local value: a stored 9
            // becomes 0, and OnCancel does not put it back.
            slot->digital_mode = 0;
        }
        digitalMode = slot->digital_mode;
    }

    const qzfunctioninfo* info = FunctionAt(function);
    qzstring name = info != nullptr ? info->display_name.GetText() : qzstring();
    qzstring functionText = name;
    if (kind == kAnyInput)
    {
        m_Prompt->SetText(qzeasycalibration_TextAssignChannel.GetText());
        if (info != nullptr)
        {
            // Step and move functions seen in the advanced set-up name their low end.
            const bool lowEnd = unrestricted && (digitalMode == 3 || digitalMode == 4);
            // With digital mode 3 the low label shows only when unrestricted is set; the same
            // function in a restricted prompt shows its high label.
            functionText.Append(Quoted(lowEnd ? info->low_label.GetText() : info->high_label.GetText()));
        }
    }
    else
    {
        m_Prompt->SetText(qzeasycalibration_TextAssignKeyButton.GetText());
        if (info != nullptr && controller != nullptr && controller->GetKeyCount(function) > 1)
        {
            // The labels match where the input is stored: the first key or button is the low end,
            // the second the high end. A function with a single key shows its name alone.
            functionText.Append(Quoted(kind == kSecondInput ? info->high_label.GetText() : info->low_label.GetText()));
        }
    }
    m_FunctionText->SetText(functionText);

    qzstring title = qzeasycalibration_TextAssignFunction.GetText();
    title.Append(name);
    SetTitle(title);
}

// Either the -1 or the null controller is enough to make OnChildEvent and OnKeyDown take nothing.
// The detector is reset with null too, because Setup gave it the same controller.
void qzeasyassignprompt::ForgetController()
{
    m_Controller = nullptr;
    m_Function = -1;
    m_Detector->Reset(nullptr);
}

void qzeasyassignprompt::Open()
{
    qzstring note = qzeasycalibration_TextAssignNote.GetText();
    note.Append(qzstring("\n"));
    note.Append(qzcontroller_rc_GetAllowedKeysText());
    m_Note->SetText(note);
    // A blink still pending from a second input given within 0.2 s would restart with the window and leave
    // it looking inactive.
    qzlist<qzguitimer*> blinks;
    for (qzguitimer* timer : GetTimers())
    {
        // Matches just the one-shot 63 that AskSecond adds, so the periodic tick timer stays.
        if (timer != nullptr && timer->GetKind() == qzguitimer::kOnce && timer->GetEvent() == 63)
        {
            blinks.PushBack(timer);
        }
    }
    // Removal waits for a second pass, so the walk over the window's timers has ended before one
    // is taken out.
    for (qzguitimer* timer : blinks)
    {
        RemoveTimer(timer);
    }
    qzguiwindow::Open();
    // Setup may have run some time before the opening, so detection starts afresh here.
    m_Detector->Reset(m_Controller);
}

// The sender is ignored: whichever event arrives advances the detector by one step. A negative
// channel means there is nothing to take yet.
void qzeasyassignprompt::OnChildEvent(qzguiobject* /*sender*/)
{
    if (m_Function < 0 || m_Controller == nullptr)
    {
        return;
    }
    const int32_t channel = m_Detector->Step();
    if (channel < 0 || !MayTake(channel))
    {
        return;
    }
    m_LastChannel = channel;
    if (m_Controller->IsButtonChannel(channel))
    {
        TakeButton(channel);
    }
    else
    {
        TakeAxis(channel, m_Detector->GetDirection());
    }
}

// Needs a non-null controller, which OnChildEvent has checked. The layout and device rules apply
// only to a restricted prompt; the test for a pressed button applies to both.
bool qzeasyassignprompt::MayTake(int32_t channel) const
{
    if (!m_Unrestricted)
    {
        const int32_t layout = m_Controller->GetDeviceType();
        const qzfunctioninfo* info = FunctionAt(m_Function);
        // Only functions whose stick is 0 are kept off the four stick channels; a stick function
        // may take one of them.
        if (layout != qzcontroller_rc::kLayoutJoystick && layout != qzcontroller_rc::kLayoutKeyboard &&
            info != nullptr && info->stick == 0)
        {
            for (int32_t position = 0; position < 4; ++position)
            {
                if (m_Controller->GetStickOrderingMap(position) == channel)
                {
                    return false;
                }
            }
        }
        // Channel 6 passes and channel 7 is refused, whether it is an axis or a button.
        if (m_Controller->GetDevice().kind == kGameControllerKind && channel >= kGameControllerChannels)
        {
            return false;
        }
    }
    if (m_Controller->IsButtonChannel(channel))
    {
        // The range test comes first, so no value is read for a channel at or beyond kChannels. A
        // value of 0.05 counts as released, 0.1 as pressed.
        return channel < qzcontroller_rc::kChannels && m_Controller->GetChannelValue(channel) >= kPressed;
    }
    return true;
}

void qzeasyassignprompt::TakeAxis(int32_t channel, float sign)
{
    const qzfunctioninfo* info = FunctionAt(m_Function);
    // Bar style 2 shows its bound the other way round, so the detected direction is too.
    const bool reversed = info != nullptr && info->bar_style == 2;
    m_Controller->SetFunctionInputType(m_Function, qzconfiginfo_rc::kChannel);
    m_Controller->SetFunctionChannel(m_Function, channel);
    // A detected sign of 1 is stored as -1 for bar style 2 and as 1 for other styles.
    m_Controller->SetFunctionSign(m_Function, reversed ? -sign : sign);
    Finish();
}

// Asked for any input, a function with two buttons stores channel 5 as button 1, clears button 2
// and asks again; channel 7 then becomes button 2 and the prompt finishes. Asked for the first
// input alone, it leaves button 2 as it was.
void qzeasyassignprompt::TakeButton(int32_t channel)
{
    m_Controller->SetFunctionInputType(m_Function, qzconfiginfo_rc::kButtons);
    if (m_Controller->GetKeyCount(m_Function) > 1)
    {
        if (m_Kind == kFirstInput)
        {
            m_Controller->SetFunctionButton1(m_Function, channel);
        }
        else if (m_Kind == kSecondInput)
        {
            m_Controller->SetFunctionButton2(m_Function, channel);
        }
        else
        {
            m_Controller->SetFunctionButton1(m_Function, channel);
            // Clearing the second button keeps an old one from staying paired with the new first
            // button if the user cancels the second question.
            m_Controller->SetFunctionButton2(m_Function, -1);
            AskSecond();
            return;
        }
    }
    else
    {
        // A one-button function toggles or holds from its high-direction button.
        m_Controller->SetFunctionButton2(m_Function, channel);
    }
    Finish();
}

void qzeasyassignprompt::AskSecond()
{
    // Reports the first assignment now, since a cancel at the second question raises no 46.
    SendEvent(46, nullptr);
    SendEvent(63, nullptr);
    // The second 63 undoes the toggle sent just above, so the window gets its normal look back
    // after 0.2 s.
    AddTimer(qzguitimer::kOnce, kBlinkDelay, 63, 0.0, 1);
    // Changes the kind to kSecondInput, which makes the next key or button fill the second place
    // and then finish.
    Setup(m_Controller, m_Function, m_Unrestricted, kSecondInput);
}

void qzeasyassignprompt::Finish()
{
    SendEvent(33, nullptr);
    SendEvent(46, nullptr);
}

// Closes without 46. A first input already stored before AskSecond stays in the controller.
void qzeasyassignprompt::OnCancel()
{
    SendEvent(33, nullptr);
}

// Returns 1 for a key it has assigned; otherwise the base window's result is passed on.
int qzeasyassignprompt::OnKeyDown(int key, int modifiers, int character)
{
    if (m_Function < 0 || m_Controller == nullptr)
    {
        return qzguiwindow::OnKeyDown(key, modifiers, character);
    }
    const int32_t folded = qzcontroller_rc::FoldKey(key);
    if (IsAllowedKey(folded))
    {
        m_Controller->SetFunctionInputType(m_Function, qzconfiginfo_rc::kKeys);
        if (m_Controller->GetKeyCount(m_Function) > 1)
        {
            if (m_Kind == kFirstInput)
            {
                m_Controller->SetFunctionKey1(m_Function, folded);
            }
            else if (m_Kind == kSecondInput)
            {
                m_Controller->SetFunctionKey2(m_Function, folded);
            }
            else
            {
                m_Controller->SetFunctionKey1(m_Function, folded);
                // An empty key is 0, where an empty button is -1, because 0 is a valid channel
                // number.
                m_Controller->SetFunctionKey2(m_Function, 0);
                AskSecond();
                return 1;
            }
        }
        else
        {
            // A function with one key keeps it in the second place, as TakeButton does with a
            // single button.
            m_Controller->SetFunctionKey2(m_Function, folded);
        }
        Finish();
        return 1;
    }

    qzstring refusal = qzeasycalibration_TextKeyNotAllowed.GetText();
    // Names the key as it was pressed, not its folded form. The assignment is unchanged and the
    // prompt goes on waiting.
    refusal.Append(qzsyskeycodes_GetKeyText(key, false));
    refusal.Append(qzeasycalibration_TextKeyNotAllowed2.GetText());
    qzsim_inputhost& host = qzsim::GetInputHost();
    host.ShowConsoleMessage(0, refusal, kRefusalColour, kRefusalSeconds);
    // One list on the console, however many keys were refused.
    qzstring allowed = qzeasycalibration_TextAllowed.GetText();
    allowed.Append(qzcontroller_rc_GetAllowedKeysText());
    qzsim::RemoveConsoleMessage(allowed);
    host.ShowConsoleMessage(0, allowed, kRefusalColour, kAllowedSeconds);
    return qzguiwindow::OnKeyDown(key, modifiers, character);
}

// Does nothing while no prompt exists.
void qzeasysetup_ForgetPromptController()
{
    if (qzeasysetup_assignprompt != nullptr)
    {
        qzeasysetup_assignprompt->ForgetController();
    }
}
