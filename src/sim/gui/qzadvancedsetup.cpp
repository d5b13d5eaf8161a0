/*
 * Runs the window that lists the controller's functions, one line each, and lets the user change
 * their assignments directly in the controller. A timer drives Tick, which polls the device and
 * updates lines, monitor bars and hint. Edits arrive in OnChildEvent, which refreshes dependent
 * lines and then works out which stick mode the assignments amount to. While the window fills the
 * lines itself, m_RefreshingLines is set so that their echoes are not taken for edits.
 * TakeSnapshot must come before the editing, because Cancel restores the controller from that
 * copy.
 */
#include "sim/gui/qzadvancedsetup.h"

#include "core/memory/qzmemory.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguidownframe.h"
#include "gui/widgets/qzguiflat.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguikeyselecticon.h"
#include "gui/widgets/qzguilist.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguinode.h"
#include "gui/widgets/qzguinodebox.h"
#include "gui/widgets/qzguitree.h"
#include "gui/widgets/qzguivaluebar.h"
#include "gui/widgets/qzguiwhitebox.h"
#include "input/qzconfiginfo_rc.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_texts.h"
#include "input/qzfunctioninfo.h"
#include "sim/gui/qzeasychannelmodeframe.h"
#include "sim/gui/qzeasynameenterframe.h"
#include "sim/gui/qzeasysetup_texts.h"
#include "sim/gui/qzeasystep5.h"
#include "sim/gui/qzguieasysetupline.h"

#include <cmath>
#include <string>

namespace
{
constexpr int32_t kModes = 9; // "Custom" and the eight transmitter modes
constexpr int32_t kStickFunction = 1;
constexpr int32_t kHeadingFunction = 4;
constexpr int32_t kAirplaneKind = 1;
constexpr int32_t kHeliKind = 2;
// Signs are floats, so they are compared with a margin: 0.9995 passes for 1, while -1 does not.
constexpr float kSignTolerance = 0.001f;
constexpr int32_t kDualRateBoxBarWidth = 46;

const qzvector4f kBlack{0.0f, 0.0f, 0.0f, 1.0f};

struct heading_cell
{
    const qzlocalizedtext& text;
    int32_t width;
    int32_t captionPlacement;
    qzguimargin margin;
    int32_t sizing;
};

qzguitext* BlackText(const qzstring& text)
{
    return new qzguitext(text, 0, 14, kBlack.x, kBlack.y, kBlack.z, kBlack.w, 0.0f, 0);
}

qzstring Decimal(int64_t value)
{
    const std::string digits = std::to_string(value);
    return qzstring::ConstructFromChars(digits.size(), digits.c_str());
}

// Returns null outside the table, so callers may ask for the entry after the last one or for a
// line's function without checking the range first.
const qzfunctioninfo* Info(int32_t function)
{
    return function >= 0 && function < qzfunctioninfo::kTableSize ? qzfunctioninfo_table[function] : nullptr;
}

// A node that starts collapsed: its child area hidden, its box showing the collapsed state.
void Collapse(qzguinode* node)
{
    if (node == nullptr)
    {
        return;
    }
    node->GetChildList()->Close();
    node->GetNodeBox()->SetBoxState(qzguinodebox::kCollapsed);
    // The child list and the box were changed directly, so the node is told to lay itself out
    // again.
    node->RelayoutNode();
}
} // namespace

// The order of the steps counts: the monitor frame exists before the headings that take a width
// from it, the function lines before the dual-rate box that borrows from one of them, and all of
// these before SetController fills them.
qzadvancedsetup::qzadvancedsetup()
    : qzguiwindow(0)
{
    SetResizeBorder(qzguimargin(4));
    SetSizing(4, 3);
    GetContentFrame()->SetSizing(4, GetContentFrame()->GetSizing(1));
    SetNaturalSize(kWidth, kHeight);
    SetTitle(qzeasysetup_TextAdvancedSetupTitle.GetText());
    AddCloseButton();
    // The timer's event 36 comes without a sender, and OnChildEvent takes a null sender as the
    // call for Tick.
    AddTimer(1, 0.02, 36, 0.0, -1);

    m_Buttons = new qzguiokcancelframe;
    AddChild(m_Buttons, 6, {}, 1);
    m_Buttons->GetOKButton()->SetText(qzeasysetup_TextSaveConfig.GetText());
    qzguiobject_Connect(m_Buttons, 46, this, 46);
    qzguiobject_Connect(m_Buttons, 47, this, 47);
    m_Hint = BlackText(qzstring());
    m_Buttons->AddChild(m_Hint, 4, {12, 12, 8, 8}, 0);

    m_Monitor = new qzguiframe;
    m_Monitor->SetSizing(4, 4);
    m_Monitor->SetExtraPadding({0, 6, 0, 0});
    auto* upper = new qzguiframe;
    upper->SetSizing(2, 4);
    AddChild(upper, 12, {}, 1);
    upper->SetExtraPadding(qzguimargin(2));
    BuildHeadings(upper);

    m_ConfigBox = new qzeasynameenterframe;
    // The box's event 37 is turned into the window's 36 with the box as sender; OnChildEvent
    // answers by loading the controller into the lines again.
    qzguiobject_ConnectWith(m_ConfigBox, 37, this, 36, m_ConfigBox);

    m_AirplaneModes = MakeModeList(qzeasysetup_TextAirplane.GetText());
    m_HeliModes = MakeModeList(qzeasysetup_TextHeli.GetText());
    m_StickModeBox = new qzguiframebox(qzeasysetup_TextChooseMode.GetText());
    m_StickModeBox->SetSizing(0, 0);
    m_StickModeBox->SetNaturalSize(288, 104);
    m_StickModeBox->AddChild(m_AirplaneModes, 13, qzguimargin(4), 1);
    m_StickModeBox->AddChild(m_HeliModes, 13, qzguimargin(4), 1);

    BuildMonitor();

    m_ListArea = new qzguidownframe;
    m_ListArea->SetSizing(2, 1);
    m_ListArea->EnableScrollBarY();
    AddChild(m_ListArea, 12, {}, 1);
    // BuildDualRateBox looks for its line among those made here, so this call must come first.
    BuildFunctionList();
    BuildDualRateBox();

    upper->AddChild(m_ConfigBox, 5, {12, 16, 2, 2}, 1);
    upper->AddChild(m_DualRateBox, 5, {12, 12, 2, 2}, 1);
    upper->AddChild(m_Monitor, 5, {}, 1);
    upper->AddChild(m_StickModeBox, 5, {12, 12, 2, 2}, 1);

    // Starting with the placeholder gives the window something to show and Tick something to poll
    // until a real controller is set.
    SetController(qzeasysetup_placeholder);
    m_ListArea->InvalidateLayout();
}

// The snapshot is the window's own copy and goes with it. The controller is only referred to and
// is left alone.
qzadvancedsetup::~qzadvancedsetup()
{
    qzmemory_Destroy(m_Snapshot);
    m_Snapshot = nullptr;
}

// The entries of the table are the columns from left to right, and their index is also the index
// into m_Headings.
void qzadvancedsetup::BuildHeadings(qzguiframe* upper)
{
    m_HeaderRow = new qzguiframe;
    m_HeaderRow->SetSizing(4, 4);
    // clang-format off
    const heading_cell cells[kHeadings] = {
        {qzeasysetup_TextOutput,          268, 2, {4, 0, 0, 0}, 0},
        {qzeasysetup_TextChannelFlat,     128, 1, {},           3},
        {qzeasysetup_TextChannelFlatEasy, 128, 2, {},           0},
        {qzeasysetup_TextKeyRange,        116, 2, {},           0},
        {qzeasysetup_TextMode,            148, 2, {},           0},
        {qzeasysetup_TextInversShort,      40, 2, {},           0},
        {qzeasysetup_TextExpo,             64, 2, {},           0},
        {qzeasysetup_TextRate,             64, 2, {0, 1, 0, 0}, 0},
    };
    // clang-format on
    for (int32_t i = 0; i < kHeadings; ++i)
    {
        auto* heading = new qzguiflat(0);
        heading->SetSizing(cells[i].sizing, cells[i].sizing);
        heading->SetNaturalSize(cells[i].width, 28);
        heading->AddChild(BlackText(cells[i].text.GetText()), cells[i].captionPlacement, {}, 1);
        m_HeaderRow->AddChild(heading, 4, cells[i].margin, 1);
        m_Headings[i] = heading;
    }
    upper->AddChild(m_HeaderRow, 14, {36, 0, 6, 0}, 1);
    // The "Channel" column holds a radio button per axis channel, as many as the monitor shows bars.
    m_Headings[1]->SetSizeSources(m_Monitor, nullptr);
}

// Items are added in mode order from 0 to 8, so an item's index is the mode number, on which
// ApplyListMode relies. The list names itself as sender, which tells airplane and helicopter
// apart.
qzguilistbox* qzadvancedsetup::MakeModeList(const qzstring& caption)
{
    auto* list = new qzguilistbox;
    list->SetNaturalSize(100, 0);
    for (int32_t mode = 0; mode < kModes; ++mode)
    {
        list->AddItem(qzcontroller_rc_texts::StickMode(mode));
    }
    list->AddChild(BlackText(caption), 20, {8, 8, 0, 0}, 1);
    qzguiobject_ConnectWith(list, 36, this, 36, list);
    return list;
}

// Creates the fixed number of cells once, captioned "1", "2" and so on. Refresh later replaces the
// captions with channel names and hides the cells the device has no axis for.
void qzadvancedsetup::BuildMonitor()
{
    for (int32_t i = 0; i < kMonitorChannels; ++i)
    {
        auto* cell = new qzguiwhitebox;
        cell->SetSizing(0, 0);
        cell->SetNaturalSize(28, 132);
        m_Monitor->AddChild(cell, 4, {1, 1, 0, 0}, 1);
        auto* bar = new qzguivaluebar(1, 0, false);
        bar->SetSizing(1, 1);
        bar->SetTexts(Decimal(i + 1), qzstring("-"), qzstring("+"));
        cell->AddChild(bar, 2, {}, 1);
        m_MonitorCells[i] = cell;
        m_MonitorBars[i] = bar;
    }
}

// Finds the node that an item heads by walking up its parents.
qzguinode* qzadvancedsetup::NodeOf(const qzguiitem* header)
{
    // A node's item sits in a cell of the node's table.
    for (const qzguiobject* at = header != nullptr ? header->GetParent() : nullptr; at != nullptr; at = at->GetParent())
    {
        if (auto* node = dynamic_cast<const qzguinode*>(at))
        {
            // The nearest node decides. An item that merely lies inside that node, without being
            // its head, gives null, so the surrounding group is not collapsed by mistake.
            return node->GetItem() == header ? const_cast<qzguinode*>(node) : nullptr;
        }
    }
    return nullptr;
}

// Walks the function table in order up to its first null entry. Headings open a node, other
// functions become lines, and a function followed by sub-functions heads a nested node that starts
// collapsed.
void qzadvancedsetup::BuildFunctionList()
{
    m_FunctionList = new qzguitree(false);
    m_FunctionList->SetSizing(4, 4);
    m_FunctionList->HoldLayout();
    m_LineCount = 0;
    bool inGroup = false;
    for (int32_t i = 0; i < qzfunctioninfo::kTableSize && qzfunctioninfo_table[i] != nullptr; ++i)
    {
        const qzfunctioninfo& info = *qzfunctioninfo_table[i];
        const qzfunctioninfo* next = Info(i + 1);
        if (info.display_name.GetText().GetLength() == 0 || info.function_type == 0)
        {
            continue;
        }
        if (info.function_type == kHeadingFunction)
        {
            // Ends the previous heading's node, so that the new heading stands beside it and not
            // inside it.
            m_FunctionList->CloseNode();
            qzguitext* heading = BlackText(info.display_name.GetText());
            m_FunctionList->AddNode(heading);
            qzguimargin margin = heading->GetBaseMargin();
            margin.top += 3;
            heading->SetLayoutMargin(margin);
            // Compared by the internal name and not the display name, which can differ with the
            // language.
            if (info.name == qzstring("AUX"))
            {
                Collapse(NodeOf(heading));
            }
            continue;
        }
        // The array of lines is full: the walk ends, and the remaining functions get no line.
        if (m_LineCount >= kMaxLines)
        {
            break;
        }
        // The table index serves as the line's function number, by which FindLine and Info find
        // the two again.
        auto* line = new qzguieasysetupline(i, true);
        m_Lines[m_LineCount++] = line;
        // Looking one entry ahead decides the nesting. For main A, subs A1 and A2, then main B: A
        // opens a node because A1 follows, A1 is added inside it, A2 is added and closes the node
        // because B is no sub-function, and B becomes a plain item.
        if (next != nullptr && next->is_sub_function)
        {
            if (!inGroup)
            {
                // The line heads a node of its sub-function lines, hidden until asked for.
                m_FunctionList->AddNode(line);
                inGroup = true;
                Collapse(NodeOf(line));
            }
            else
            {
                m_FunctionList->AddItem(line, {});
            }
        }
        else
        {
            m_FunctionList->AddItem(line, {});
            if (inGroup)
            {
                m_FunctionList->CloseNode();
                inGroup = false;
            }
        }
        // One edit is reported twice: with the line as sender, to refresh its sub-functions, and
        // with the function list as sender, to recognise the stick modes.
        qzguiobject_ConnectWith(line, 36, this, 36, line);
        qzguiobject_ConnectWith(line, 36, this, 36, m_FunctionList);
    }
    m_FunctionList->ReleaseLayout();
    m_ListArea->AddChild(m_FunctionList, 12, {}, 1);
    m_ListArea->ResetScrollBars();
}

void qzadvancedsetup::BuildDualRateBox()
{
    m_DualRateBox = new qzguiframebox(qzeasysetup_TextDualRate.GetText());
    m_DualRateBox->SetSizing(0, 0);
    m_DualRateBox->SetNaturalSize(250, 104);
    m_DualRateLine = FindLine(qzfunctioninfo_FindByName(qzstring("Dual-Rate")));
    // Without a Dual-Rate line the box stays empty and m_DualRateLine null.
    if (m_DualRateLine == nullptr)
    {
        return;
    }
    qzguiwhitebox* functionBox = m_DualRateLine->GetFunctionBox();
    // The line's own widgets are moved into the box, so they go on working with the line that made
    // them.
    m_DualRateBox->AddChild(functionBox, 4, qzguimargin(6), 1);
    functionBox->SetNaturalSize(kDualRateBoxBarWidth, functionBox->GetHeight());
    functionBox->SetSize(kDualRateBoxBarWidth, functionBox->GetHeight());
    m_DualRateBox->AddChild(m_DualRateLine->GetChannelBox(), 4, qzguimargin(6), 1);
    m_DualRateBox->AddChild(m_DualRateLine->GetModeFrame()->GetSecondKeyIcon(), 4, qzguimargin(6), 1);
    m_DualRateLine->GetFunctionBar()->SetTexts(qzeasysetup_TextDualRateOn.GetText(), qzstring(), qzstring());
    // Only the rest of the line is hidden. It stays in m_Lines and is still refreshed and updated
    // with the others, which keeps the borrowed widgets current.
    m_DualRateLine->Close();
}

qzguieasysetupline* qzadvancedsetup::FindLine(int32_t function) const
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

// Returns -1 for a sender that is not a line, which lets OnChildEvent go on to its other cases.
int32_t qzadvancedsetup::IndexOfLine(const qzguiobject* sender) const
{
    for (int32_t i = 0; i < m_LineCount; ++i)
    {
        if (m_Lines[i] == sender)
        {
            return i;
        }
    }
    return -1;
}

// Null stands for the placeholder. Passing the present controller again is useful too: it reloads
// the lines after a change in the configuration box.
void qzadvancedsetup::SetController(qzcontroller_rc* controller)
{
    m_Controller = controller != nullptr ? controller : qzeasysetup_placeholder;
    SetNaturalSize(kWidth, kHeight);
    // The old value is saved and put back instead of simply clearing the flag, so a call made
    // while lines are already being refreshed does not end that protection early.
    const bool wasRefreshing = m_RefreshingLines;
    m_RefreshingLines = true;
    for (int32_t i = 0; i < m_LineCount; ++i)
    {
        m_Lines[i]->SetController(m_Controller);
    }
    m_RefreshingLines = wasRefreshing;
    Refresh();
}

// Open does not take the snapshot, so this has to be called before the edits Cancel is to undo.
// The new copy is made before the old one is destroyed; without a controller the snapshot becomes
// null and Cancel restores nothing.
void qzadvancedsetup::TakeSnapshot()
{
    qzcontroller_rc* copy = m_Controller != nullptr ? qzcontroller_rc::ConstructCopy(*m_Controller) : nullptr;
    qzmemory_Destroy(m_Snapshot);
    m_Snapshot = copy;
}

// Drops the snapshot along with the controller, so that a later Cancel cannot write the old
// device's settings into the placeholder.
void qzadvancedsetup::ForgetController()
{
    qzmemory_Destroy(m_Snapshot);
    m_Snapshot = nullptr;
    if (m_Controller != qzeasysetup_placeholder)
    {
        SetController(qzeasysetup_placeholder);
    }
}

void qzadvancedsetup::RefreshLines()
{
    const bool wasRefreshing = m_RefreshingLines;
    m_RefreshingLines = true;
    for (int32_t i = 0; i < m_LineCount; ++i)
    {
        m_Lines[i]->Refresh();
    }
    m_RefreshingLines = wasRefreshing;
}

// Brings all parts of the window in line with the controller: function lines, monitor cells, the
// two mode lists and the configuration box.
void qzadvancedsetup::Refresh()
{
    if (m_Controller == nullptr)
    {
        return;
    }
    RefreshLines();
    m_Controller->RefreshDevice();
    const int32_t axes = m_Controller->GetAxisCount();
    for (int32_t i = 0; i < kMonitorChannels; ++i)
    {
        // Only axes appear in the monitor; buttons are bound through the key and button icons.
        if (i < axes)
        {
            m_MonitorBars[i]->SetTexts(m_Controller->GetChannelName(i), qzstring("-"), qzstring("+"));
            m_MonitorBars[i]->SetReference(0.0f);
            m_MonitorBars[i]->SetFillMode(qzguivaluebar::kFromReference);
            m_MonitorCells[i]->Open();
        }
        else
        {
            m_MonitorCells[i]->Close();
        }
    }
    // Modes are stored in pairs for each slot, airplane first: slot 3 keeps its airplane mode at 6
    // and its helicopter mode at 7.
    const int32_t slot = m_Controller->GetActualSlot();
    qzeasychannelmodeframe_Choose(*m_AirplaneModes, m_Controller->GetMode(2 * slot));
    qzeasychannelmodeframe_Choose(*m_HeliModes, m_Controller->GetMode(2 * slot + 1));
    m_ConfigBox->SetController(m_Controller);
    // Cells may have been shown or hidden, and the width of heading 1 follows the monitor, so that
    // heading is laid out again as well.
    InvalidateLayout();
    m_Headings[1]->InvalidateLayout();
}

void qzadvancedsetup::Open()
{
    // Scroll position and configuration box are reset only when the window was hidden; opening it
    // while it is shown leaves the user's place in the list.
    if (!IsShown())
    {
        m_ListArea->ResetScrollBars();
        m_ConfigBox->SetController(m_Controller);
    }
    qzguiwindow::Open();
    // Without a controller the layout counts as a joystick's, which hides the stick modes.
    const int32_t layout = m_Controller != nullptr ? m_Controller->GetDeviceType() : qzcontroller_rc::kLayoutJoystick;
    // Only transmitters and gamepads have sticks that the modes arrange.
    if (layout == qzcontroller_rc::kLayoutRc || layout == qzcontroller_rc::kLayoutGamepad)
    {
        m_StickModeBox->Open();
    }
    else
    {
        m_StickModeBox->Close();
    }
}

// The edits were made in the controller itself, so there is nothing to carry over.
void qzadvancedsetup::OnOK()
{
    Close();
}

void qzadvancedsetup::OnCancel()
{
    if (m_Snapshot != nullptr && m_Controller != nullptr)
    {
        // The saved values are assigned into the same object, so pointers to the controller held
        // by the lines and others remain valid.
        m_Controller->Assign(*m_Snapshot);
    }
    Close();
}

// Expects a controller; OnChildEvent has checked for one before calling.
void qzadvancedsetup::Tick()
{
    qzcontroller_rc& controller = *m_Controller;
    controller.RefreshDevice();
    if (controller.GetChannelCount() == 0)
    {
        qzeasysetup_ShowRcOffInfo(&controller);
    }
    controller.Update(0.0, 0.0);
    controller.RefreshDevice();
    const int32_t count = controller.GetChannelCount();
    // Compared with the count of the previous tick. Going from 8 to 0 is only recorded; coming
    // back from 0 to 8 counts as a change again, so the channel lists are refilled even though the
    // number is the same as before.
    if (count != m_LastChannelCount)
    {
        m_LastChannelCount = count;
        // A device that went quiet keeps its lines until it reports channels again.
        if (count != 0)
        {
            const bool wasRefreshing = m_RefreshingLines;
            m_RefreshingLines = true;
            for (int32_t i = 0; i < m_LineCount; ++i)
            {
                m_Lines[i]->FillChannelList();
            }
            m_RefreshingLines = wasRefreshing;
            Refresh();
        }
    }
    for (int32_t i = 0; i < m_LineCount; ++i)
    {
        m_Lines[i]->UpdateLine();
    }
    for (int32_t i = 0; i < kMonitorChannels; ++i)
    {
        m_MonitorBars[i]->GetModel().SetValue(controller.GetChannelValue(i));
    }
    const qzguiobject* hovered = qzgui_Hover;
    const std::string_view type = hovered != nullptr ? hovered->GetTypeName() : std::string_view();
    // The type name is tested first, because the cast is valid only for a value bar.
    const bool horizontal =
        type == "qzguivaluebar" && static_cast<const qzguivaluebar*>(hovered)->GetOrientation() == 0;
    const qzstring& hint = qzeasystep5::HintFor(type, horizontal);
    // The text is set only when it differs, since this runs on each tick and the hint seldom
    // changes.
    if (!(m_Hint->GetText() == hint))
    {
        m_Hint->SetText(hint);
    }
}

// Passes the chosen mode to the controller and rereads only the lines it can affect, the stick
// functions of the given model kind. An index outside 0 to 8, such as no choice, changes nothing.
void qzadvancedsetup::ApplyListMode(qzguilistbox* list, int32_t modelKind)
{
    const int32_t mode = qzeasychannelmodeframe_GetChoice(*list);
    if (mode < 0 || mode >= kModes)
    {
        return;
    }
    m_Controller->SetStickMode(mode, modelKind);
    // Without the flag the refreshed lines would report changes through the function list and set
    // off the recognition in the middle of applying a mode.
    const bool wasRefreshing = m_RefreshingLines;
    m_RefreshingLines = true;
    for (int32_t i = 0; i < m_LineCount; ++i)
    {
        const qzfunctioninfo* info = Info(m_Lines[i]->GetFunction());
        if (info != nullptr && info->stick != 0 && info->model_kind == modelKind)
        {
            m_Lines[i]->Refresh();
        }
    }
    m_RefreshingLines = wasRefreshing;
}

// The timer, the mode lists and the configuration box are handled even while lines are being
// refreshed; the flag holds back only the events of the lines and the function list.
void qzadvancedsetup::OnChildEvent(qzguiobject* sender)
{
    if (m_Controller == nullptr)
    {
        return;
    }
    if (sender == nullptr)
    {
        Tick();
        return;
    }
    if (sender == m_AirplaneModes)
    {
        ApplyListMode(m_AirplaneModes, kAirplaneKind);
        return;
    }
    if (sender == m_HeliModes)
    {
        ApplyListMode(m_HeliModes, kHeliKind);
        return;
    }
    if (sender == m_ConfigBox)
    {
        SetController(m_Controller);
        return;
    }
    // What the window itself shows the lines comes back from them; only the user's edits count.
    if (m_RefreshingLines)
    {
        return;
    }
    const int32_t index = IndexOfLine(sender);
    if (index >= 0)
    {
        const qzfunctioninfo* info = Info(m_Lines[index]->GetFunction());
        if (info != nullptr && !info->is_sub_function)
        {
            // Its sub-functions followed the edit through the links; their lines come next in the table.
            m_RefreshingLines = true;
            for (int32_t i = index + 1; i < m_LineCount; ++i)
            {
                const qzfunctioninfo* sub = Info(m_Lines[i]->GetFunction());
                if (sub == nullptr || !sub->is_sub_function)
                {
                    break;
                }
                m_Lines[i]->Refresh();
            }
            // The flag may simply be cleared here, since the check above has returned if it was
            // already set.
            m_RefreshingLines = false;
        }
        return;
    }
    if (sender == m_FunctionList)
    {
        RecognizeStickModes();
    }
}

// Works by elimination: each mode starts as possible for both model kinds, and each stick function
// strikes out the modes its present assignment contradicts. What survives is the mode the
// assignments amount to.
void qzadvancedsetup::RecognizeStickModes()
{
    if (m_Controller == nullptr)
    {
        return;
    }
    qzcontroller_rc& controller = *m_Controller;
    bool airplane[kModes];
    bool heli[kModes];
    for (int32_t m = 0; m < kModes; ++m)
    {
        airplane[m] = heli[m] = true;
    }
    for (int32_t i = 0; i < qzfunctioninfo::kTableSize && qzfunctioninfo_table[i] != nullptr; ++i)
    {
        const qzfunctioninfo& info = *qzfunctioninfo_table[i];
        const int32_t stick = info.stick;
        // The range 1 to 4 must hold, because stick - 1 is used as an index into the mode tables.
        if (stick < 1 || stick > 4 || info.function_type != kStickFunction)
        {
            continue;
        }
        qzconfiginfo_rc* slot = controller.GetCurrentSlotForEdit(i);
        // A function without a slot rules out nothing. If none had one, all modes would survive
        // and mode 1 would be recognised.
        if (slot == nullptr)
        {
            continue;
        }
        for (int32_t m = 1; m < kModes; ++m)
        {
            // The table names the axis that mode m expects for this stick, and the controller's
            // ordering map turns it into the device's own channel.
            const int32_t channel = controller.GetStickOrderingMap(stick_mode_axis[m][stick - 1]);
            const bool onChannel = slot->output_map == channel;
            if (onChannel && (slot->output_channel_mode < 0 || slot->output_channel_mode > qzconfiginfo_rc::kAutomatic))
            {
                // A damaged file's mode; it then matches no stick mode.
                slot->output_channel_mode = qzconfiginfo_rc::kUnassigned;
            }
            // A match needs all three: the expected channel, the plain channel mode and the
            // expected direction. An assignment reversed from 1 to -1 differs by 2 and strikes the
            // mode out.
            const bool matches = onChannel && slot->output_channel_mode == qzconfiginfo_rc::kChannel &&
                                 std::fabs(slot->output_sign - stick_mode_sign[m][stick - 1]) <= kSignTolerance;
            if (!matches)
            {
                // A function strikes out modes only for its own model kind, so a changed
                // helicopter stick leaves the airplane's result as it was.
                airplane[m] = airplane[m] && info.model_kind != kAirplaneKind;
                heli[m] = heli[m] && info.model_kind != kHeliKind;
            }
        }
    }
    // Several modes match only when the stick map repeats a channel; the lowest wins.
    int32_t airplaneMode = 0;
    int32_t heliMode = 0;
    // Counting down lets the lowest match be written last: if 2 and 5 survive, 5 is stored and
    // then replaced by 2. If none survives the result stays 0, "Custom".
    for (int32_t m = kModes - 1; m >= 1; --m)
    {
        airplaneMode = airplane[m] ? m : airplaneMode;
        heliMode = heli[m] ? m : heliMode;
    }
    ApplyRecognizedMode(airplaneMode, kAirplaneKind);
    ApplyRecognizedMode(heliMode, kHeliKind);
}

void qzadvancedsetup::ApplyRecognizedMode(int32_t mode, int32_t modelKind)
{
    qzcontroller_rc& controller = *m_Controller;
    // Most edits do not alter the recognised mode. Returning here leaves the assignments and the
    // backup for "Custom" untouched.
    if (mode == controller.GetStickMode(modelKind))
    {
        return;
    }
    // The backup has to come before SetStickMode switches to mode 0, while the assignments are
    // still the ones the user made.
    if (mode == 0)
    {
        // The assignments the user made become the user's own, which "Custom" brings back.
        controller.BackupStickAssignments(modelKind);
    }
    controller.SetStickMode(mode, modelKind);
    qzeasychannelmodeframe_Choose(*GetModeList(modelKind), mode);
}
