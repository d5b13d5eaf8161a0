/*
 * Lets the user assign the remaining functions to channels, one line per function. The constructor
 * builds all lines once; afterwards they are only opened and closed, by FilterLines for the
 * selected tab or by ApplyModelFilter for the placed model. Every event that arrives with a
 * controller present, whoever sent it, also runs the full refresh of lines, bars and hints in
 * OnChildEvent. A change in the channel count makes the lines refill their channel lists. A
 * keyboard layout gets a sensitivity slider in place of the channel bars.
 */
#include "sim/gui/qzeasystep5.h"

#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiprevnextcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguipicture.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguitab.h"
#include "gui/widgets/qzguitabframe.h"
#include "gui/widgets/qzguivalue.h"
#include "gui/widgets/qzguivaluebar.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasychannelmodeframe.h"
#include "sim/gui/qzeasysetup_texts.h"
#include "sim/gui/qzguieasysetupline.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

#include <algorithm>

namespace
{
constexpr qzvector4f kRudderHintColour{1.0f, 0.1f, 0.1f, 1.0f};
constexpr float kLowestSensitivity = 0.333f;
constexpr float kHighestSensitivity = 3.0f;
constexpr int32_t kStickFunctionType = 1;
constexpr int32_t kProportionalFunction = 2;
constexpr int32_t kSwitchFunction = 3;
constexpr int32_t kUsbGameController = 1; // device kind whose channels above 6 carry nothing to assign
constexpr int32_t kLastGameControllerChannel = 6;

const qzfunctioninfo* LineFunctionInfo(const qzguieasysetupline* line)
{
    // Not null for any line, because the constructor makes lines only from non-null table entries.
    return qzfunctioninfo_table[line->GetFunction()];
}

bool IsTwoStickLayout(int32_t layout)
{
    return layout == qzcontroller_rc::kLayoutRc || layout == qzcontroller_rc::kLayoutGamepad;
}

const qzstring& Empty()
{
    // Static, because HintFor returns a reference that must outlive the call.
    static const qzstring empty;
    return empty;
}
} // namespace

qzeasystep5::qzeasystep5(qzeasycalibration* wizard)
    : qzguieasystep(wizard, 5)
{
    m_ListFrame = new qzguiframe;
    m_ListFrame->SetSizing(4, 4);
    if (qzguiframe* header = wizard->GetHeaderRow())
    {
        m_ListFrame->AddChild(header, 12, {0, 0, 1, 1}, 1);
    }
    for (int32_t i = 0; i < qzfunctioninfo::kTableSize && m_LineCount < kLines; ++i)
    {
        const qzfunctioninfo* info = qzfunctioninfo_table[i];
        if (info == nullptr)
        {
            break;
        }
        // Keeps function types 1 to 3 that are not sub-functions, so FindLine returns null for
        // everything else.
        if (info->function_type < kStickFunctionType || info->function_type > kSwitchFunction || info->is_sub_function)
        {
            continue;
        }
        auto* line = new qzguieasysetupline(i, false);
        m_ListFrame->AddChild(line, 12, {0, 0, 1, 1}, 1);
        // Lines are packed from index 0, and the other loops rely on entries below m_LineCount
        // being non-null.
        m_Lines[m_LineCount++] = line;
    }
    auto* page = new qzguiframe;
    page->SetSizing(2, 2);
    page->AddChild(m_ListFrame, 7, qzguimargin(6), 1);
    page->EnableScrollBarY();
    m_Tabs = new qzguitabframe(1);
    m_Tabs->AddTab(qzeasysetup_TextAirplanes.GetText(), page, {});
    // Both tabs show the one list; the tab only filters it.
    m_Tabs->AddTab(qzeasysetup_TextHelis.GetText(), nullptr, {});
    qzguiobject_ConnectWith(m_Tabs, 36, this, 36, m_Tabs);
    // The list takes the height the hidden picture leaves; a tab frame fitted to its height stays a tab row.
    m_Tabs->SetSizing(3, 2);
    GetRightSide()->AddChild(m_Tabs, 7, {}, 1);
    m_Tabs->OnChildEvent(m_Tabs->GetTabs()[0]);

    m_ResetButton = new qzguibutton(qzeasysetup_TextSetToDefault.GetText());
    qzguiobject_ConnectWith(m_ResetButton, 5, this, 36, m_ResetButton);
    GetDescriptionBox()->AddChild(m_ResetButton, 6, {12, 12, 8, 8}, 1);
    m_ResetButton->Close();

    m_Hint = new qzguitext(qzstring(), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    GetButtonFrame()->AddChild(m_Hint, 4, {12, 12, 8, 8}, 0);

    m_SensitivityBox = new qzguiframebox(qzeasysetup_TextSensitivity.GetText());
    m_SensitivitySlider = new qzguislider<float>(0);
    m_SensitivitySlider->GetValueEditor()->SetRange(kLowestSensitivity, kHighestSensitivity, 0.01f, 0.1f);
    // While this flag is set, OnChildEvent does not copy the slider's value to the controller, so
    // a value set by code is not stored as the user's choice.
    m_ShowingSensitivity = true;
    m_SensitivitySlider->GetValueEditor()->SetValue(1.0f);
    m_ShowingSensitivity = false;
    m_SensitivitySlider->SetTexts(qzeasysetup_TextLow.GetText(), qzeasysetup_TextHigh.GetText());
    qzguiobject_ConnectWith(m_SensitivitySlider, 36, this, 36, m_SensitivitySlider);
    m_SensitivityBox->AddChild(m_SensitivitySlider, 4, qzguimargin(8), 1);
    GetRightSide()->AddChild(m_SensitivityBox, 6, {}, 1);
    m_SensitivityBox->Close();

    // The leading line break puts the hint on a line of its own.
    qzstring note("\n");
    note.Append(qzeasysetup_TextRudderHint.GetText());
    m_RudderHint = qzguitext::ConstructLabel(note, 0, kRudderHintColour, 0);
    GetDescriptionBox()->AddChild(m_RudderHint, 12, {}, 1);
    m_RudderHint->Close();

    // Closing the picture leaves its height to the function list.
    GetPicture()->Close();
    GetChannelBox()->Close();
}

qzguieasysetupline* qzeasystep5::FindLine(int32_t function) const
{
    for (int32_t i = 0; i < m_LineCount; ++i)
    {
        if (m_Lines[i]->GetFunction() == function)
        {
            return m_Lines[i];
        }
    }
    return nullptr;
}

void qzeasystep5::HideModeBoxes(qzguieasysetupline* line)
{
    // A line may have no mode frame. OnChildEvent calls this after each UpdateLine, so the boxes
    // end every tick closed whatever the line update did.
    if (qzeasychannelmodeframe* modes = line->GetModeFrame())
    {
        modes->GetAnalogModeBox()->Close();
        modes->GetDigitalModeBox()->Close();
    }
}

void qzeasystep5::RefreshLines()
{
    for (int32_t i = 0; i < m_LineCount; ++i)
    {
        m_Lines[i]->Refresh();
    }
}

void qzeasystep5::RebuildLines()
{
    for (int32_t i = 0; i < m_LineCount; ++i)
    {
        // The list is filled before Refresh, so the refresh works on the new channels.
        m_Lines[i]->FillChannelList();
        m_Lines[i]->Refresh();
    }
}

bool qzeasystep5::PlayerModelPlaced() const
{
    const qzsimplayer* player = qzsim::GetPlayer(GetWizard()->GetModelPlayer());
    return player != nullptr && player->GetAircraft() != nullptr;
}

const qzstring& qzeasystep5::HintFor(std::string_view typeName, bool horizontal)
{
    // The strings must match what the widgets' GetTypeName returns; renaming a widget type would
    // silently drop its hint. A vertical value bar gets no hint, as only horizontal ones pass the
    // test below.
    if (typeName == "qzguikeyselecticon")
    {
        return qzeasysetup_TextClickHereKey.GetText();
    }
    if (typeName == "qzguibuttonicon")
    {
        return qzeasysetup_TextClickHereButton.GetText();
    }
    if (typeName == "qzguivaluebar" && horizontal)
    {
        return qzeasysetup_TextClickHereFunction.GetText();
    }
    if (typeName == "qzguinodebox")
    {
        return qzeasysetup_TextClickHereNode.GetText();
    }
    return Empty();
}

void qzeasystep5::Open()
{
    for (int32_t i = 0; i < m_LineCount; ++i)
    {
        m_Lines[i]->Refresh();
        HideModeBoxes(m_Lines[i]);
    }
    RefreshChannelBars();
    if (qzcontroller_rc* controller = GetController())
    {
        controller->ResetSwitchStates(false);
    }
    // No tab event is sent when the first tab is already selected, so the mask and the filter are
    // also set directly below.
    if (m_Tabs->GetCurrentIndex() != 0)
    {
        m_Tabs->OnChildEvent(m_Tabs->GetTabs()[0]);
    }
    m_TabMask = kTabAirplanes;
    FilterLines();
    // Without it the user could not reach the layout's defaults again.
    m_ResetButton->Open();
    qzguieasystep::Open();
}

void qzeasystep5::FilterLines()
{
    // Everything is closed first, so the loop below only has to open what matches.
    for (int32_t i = 0; i < m_LineCount; ++i)
    {
        m_Lines[i]->Close();
    }
    const int32_t layout = CheckedLayout();
    const bool placed = PlayerModelPlaced();
    // Without a placed model the loop does not run, and the list stays empty.
    for (int32_t i = 0; i < m_LineCount && placed; ++i)
    {
        const qzfunctioninfo* info = LineFunctionInfo(m_Lines[i]);
        // The sticks of a transmitter or gamepad were assigned in the stick step; proportional auxiliaries
        // appear only for a model that uses them.
        const bool typeShown = info->function_type == kSwitchFunction ||
                               (info->function_type == kStickFunctionType && !IsTwoStickLayout(layout));
        // model_kind is a set of bits: 0 fits every model, 1 airplanes, 2 helicopters and 3 both.
        // On the helicopter tab the mask is 2, so kind 1 gives 0 and is hidden.
        const bool kindShown = info->model_kind == 0 || (info->model_kind & m_TabMask) != 0;
        if (typeShown && kindShown)
        {
            m_Lines[i]->Open();
        }
    }
    // ApplyModelFilter closes the tab row, so it has to be opened again here.
    m_Tabs->GetTabRow()->Open();
    InvalidateLayout();
}

// Shows the lines the placed model really uses, instead of filtering by tab. Unlike FilterLines it
// can also show proportional functions.
void qzeasystep5::ApplyModelFilter()
{
    for (int32_t i = 0; i < m_LineCount; ++i)
    {
        m_Lines[i]->Close();
    }
    m_Tabs->GetTabRow()->Close();
    const int32_t player = GetWizard()->GetModelPlayer();
    // Only player slots 0 and 1 are looked up; any other slot, or no placed model, leaves the list
    // empty and the tab row closed.
    if ((player != 0 && player != 1) || !PlayerModelPlaced())
    {
        return;
    }
    const uint32_t slot = uint32_t(player);
    // A model with this function gets the "Flaps" line even if it does not report using "Flaps"
    // itself.
    const bool splitFlaps = qzsim::ModelUsesControlFunction(slot, qzstring("Flap-Left"));
    const bool stickLayout = IsTwoStickLayout(CheckedLayout());
    for (int32_t i = 0; i < m_LineCount; ++i)
    {
        const qzfunctioninfo* info = LineFunctionInfo(m_Lines[i]);
        // Split flaps are driven through the one "Flaps" function.
        if (splitFlaps && info->name == qzstring("Flaps"))
        {
            m_Lines[i]->Open();
            continue;
        }
        // On these layouts the stick functions were already bound in step 3.
        if (stickLayout && info->function_type == kStickFunctionType)
        {
            continue;
        }
        if (qzsim::ModelUsesControlFunction(slot, info->name))
        {
            m_Lines[i]->Open();
        }
    }
    InvalidateLayout();
}

void qzeasystep5::RefreshChannelBars()
{
    qzguieasystep::RefreshChannelBars();
    RefreshLines();
    qzcontroller_rc* controller = GetController();
    const int32_t layout = CheckedLayout();
    if (controller != nullptr)
    {
        // Capped at kChannelBars so that GetChannelColumn is never asked for a column that does
        // not exist.
        const int32_t count = std::min(controller->GetChannelCount(), kChannelBars);
        const bool gameController = controller->GetDevice().kind == kUsbGameController;
        for (int32_t c = 0; c < count; ++c)
        {
            bool stick = false;
            for (int32_t p = 0; p < 4 && IsTwoStickLayout(layout); ++p)
            {
                // On two-stick layouts, a channel in any of the four stick-map positions is
                // already taken and its column is hidden. On other layouts the loop does not run,
                // so no channel counts as a stick.
                stick = stick || controller->GetStickOrderingMap(p) == c;
            }
            // For a game controller, channel 6 is the last one that can stay visible; 7 and up are
            // closed.
            if (stick || (gameController && c > kLastGameControllerChannel))
            {
                GetChannelColumn(c)->Close();
            }
        }
    }
    if (layout == qzcontroller_rc::kLayoutKeyboard)
    {
        GetChannelBox()->Close();
        m_SensitivityBox->Open();
        if (controller != nullptr)
        {
            // Showing the stored value is no edit: a value beyond the slider's range must not be clamped back.
            m_ShowingSensitivity = true;
            m_SensitivitySlider->GetValueEditor()->SetValue(controller->GetSensitivity());
            m_ShowingSensitivity = false;
        }
    }
    else
    {
        GetChannelBox()->Open();
        m_SensitivityBox->Close();
    }
}

void qzeasystep5::SetController(qzcontroller_rc* controller)
{
    qzguieasystep::SetController(controller);
    for (int32_t i = 0; i < m_LineCount; ++i)
    {
        m_Lines[i]->SetController(controller);
    }
    // Remembering the count here keeps the next tick from rebuilding the lines unless the count
    // changes after this point.
    m_LastChannelCount = controller != nullptr ? controller->GetChannelCount() : 0;
}

void qzeasystep5::OnChildEvent(qzguiobject* sender)
{
    qzcontroller_rc* controller = GetController();
    if (controller == nullptr)
    {
        return;
    }
    if (sender != nullptr && sender == m_ResetButton)
    {
        controller->ResetFunctions();
        RefreshLines();
    }
    if (controller->GetChannelCount() == 0)
    {
        qzeasysetup_ShowRcOffInfo(controller);
    }
    controller->Update();
    // Read after Update, so a change is noticed in the same tick. A drop to 0 is remembered but
    // rebuilds nothing: going from 8 to 0 and back to 8, the lines are rebuilt on the return.
    const int32_t count = controller->GetChannelCount();
    if (count != m_LastChannelCount)
    {
        m_LastChannelCount = count;
        if (count != 0)
        {
            RebuildLines();
            RefreshChannelBars();
        }
    }
    for (int32_t i = 0; i < m_LineCount; ++i)
    {
        m_Lines[i]->UpdateLine();
        HideModeBoxes(m_Lines[i]);
    }
    ShowCalibratedValues();
    const qzguiobject* hovered = qzgui_Hover;
    const std::string_view type = hovered != nullptr ? hovered->GetTypeName() : std::string_view();
    // The type test comes first and makes the cast valid. It also covers the case of nothing
    // hovered, when type is empty.
    const bool horizontal =
        type == "qzguivaluebar" && static_cast<const qzguivaluebar*>(hovered)->GetOrientation() == 0;
    const qzstring& hint = HintFor(type, horizontal);
    // The text is set only when it differs, since this runs on every tick.
    if (!(m_Hint->GetText() == hint))
    {
        m_Hint->SetText(hint);
    }
    if (sender != nullptr && sender == m_SensitivitySlider && !m_ShowingSensitivity)
    {
        controller->SetSensitivity(m_SensitivitySlider->GetValueEditor()->GetValue());
    }
    if (controller->LacksAnalogRudder())
    {
        m_RudderHint->Open();
        m_RudderHint->SendToBack();
    }
    else
    {
        m_RudderHint->Close();
    }
    if (sender != nullptr && sender == m_Tabs)
    {
        // Turns the tab index into the model_kind bit: tab 0 gives 1 and tab 1 gives 2.
        // FilterLines reads the mask, so it has to be set first.
        m_TabMask = m_Tabs->GetCurrentIndex() + 1;
        FilterLines();
        RefreshChannelBars();
    }
}

void qzeasystep5::OnNext()
{
    qzeasycalibration* wizard = GetWizard();
    Close();
    // The earlier steps call NextStep; this one sends the wizard event 46 instead.
    wizard->SendEvent(46, nullptr);
}
