/*
 * Shows the control functions of the pilot's aircraft as rows that are all created up front and
 * then opened or closed. Refresh chooses the rows by the controller's assignments and the model's
 * input table, sets the title and ends with UpdateAssignmentTexts, which can also run alone when
 * only the source of the values changes. DrawContents copies the input table again for each draw
 * and hands it to the rows. Install registers the window's factory and gives the simulator the
 * function through which it asks for a Refresh.
 */
#include "sim/gui/qzguiviewwindow_modelfunctions.h"

#include "core/strings/qzlocalizedtext.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguivaluebar.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_programframehost.h"
#include "sim/qzsimplayer.h"

namespace
{
constexpr char kModelFunctionsTextSource[] = __FILE__;
constexpr char kModelFunctionsTextContext[] = "simview";
qzlocalizedtext s_TextFunctions(kModelFunctionsTextSource, kModelFunctionsTextContext, "FunctionsText", u"Functions");
qzlocalizedtext s_TextNoFunctions(kModelFunctionsTextSource, kModelFunctionsTextContext, "NoFunctionsAvailableText",
                                  u"No special functions");
qzlocalizedtext s_TextConfigure(kModelFunctionsTextSource, kModelFunctionsTextContext, "ConfigureFunctionsText",
                                u"Assign Controls");
qzlocalizedtext s_TextNetwork(kModelFunctionsTextSource, kModelFunctionsTextContext, "ViewNetworkText", u"network");
qzlocalizedtext s_TextRecorded(kModelFunctionsTextSource, kModelFunctionsTextContext, "ViewRecText", u"recorded");

constexpr int32_t kStickType = 1;
constexpr int32_t kPanelWidth = 372; // pixels
constexpr int32_t kPanelHeight = 22;
constexpr int32_t kPreferredSlot = 2;
constexpr int32_t kUnlimitedPanelSize = 10000000;
constexpr int32_t kContentLimit = 10000;
constexpr int32_t kFunctionsClickEvent = 5;
constexpr int32_t kFunctionsChangeEvent = 36;
constexpr int32_t kFunctionsOkEvent = 46;

// The input table of a model: values (float bits) and keys.
struct inputtable
{
    int32_t values[qzscenemodel_state::kInputCount] = {};
    uint64_t keys[qzscenemodel_state::kInputCount] = {};

    explicit inputtable(const qzscenemodel& model) { model.CopyInputTable(values, keys); }
};
} // namespace

qzguiviewwindow_modelfunctions::qzguiviewwindow_modelfunctions(qzsimplayer* player)
    : qzguiviewwindow(player)
{
    SetPreferredSlot(kPreferredSlot);
    SetSizing(4, 4);
    SetMinSize(0, 0);
    SetMaxSize(kUnlimitedPanelSize, kUnlimitedPanelSize);
    SetHitMode(2);
    qzguiframe* area = GetContentArea();
    area->SetSizing(4, 4);
    area->SetMinSize(0, 0);
    area->SetMaxSize(kContentLimit, kContentLimit);
    area->SetHitMode(3);

    // The table may hold null entries, and functions that are not listed get no row. The rows keep
    // the table's order, which is also their order on the screen.
    for (const qzfunctioninfo* info : qzfunctioninfo_table)
    {
        if (info == nullptr || !qzmodelfunctionrow::IsListed(*info))
        {
            continue;
        }
        // The reference holds only until the next emplace_back, which may move the rows. What
        // outlives this pass, the child frame and the event connection, therefore uses the row's
        // own pointers and not its address.
        qzmodelfunctionrow& row = m_Rows.emplace_back(*info);
        area->AddChild(row.row, 12, {0, 0, 1, 1}, 1);
        // Closed until Refresh finds that the aircraft has the function.
        row.row->Close();
        // The bar answers a click with a change the window does not act on.
        qzguiobject_ConnectWith(row.bar, kFunctionsClickEvent, this, kFunctionsChangeEvent, row.bar);
    }

    m_NoFunctions = new qzguiframe;
    m_NoFunctions->SetSizing(0, 4);
    m_NoFunctions->SetNaturalSize(kPanelWidth, kPanelHeight);
    m_NoFunctions->AddChild(new qzguitext(s_TextNoFunctions.GetText(), 0, 14, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0), 1,
                            qzguimargin(3), 1);
    area->AddChild(m_NoFunctions, 12, {0, 0, 1, 1}, 1);

    m_Assign = new qzguibutton(s_TextConfigure.GetText());
    m_Assign->SetFocusMode(0);
    // Added to the window and not to the content area, so it stays apart from the rows.
    AddChild(m_Assign, 6, {0, 0, 1, 1}, 1);
    qzguiobject_Connect(m_Assign, kFunctionsClickEvent, this, kFunctionsOkEvent);
}

qzguiviewwindow_modelfunctions::~qzguiviewwindow_modelfunctions() = default;

// Looked up anew for each use and not kept, so that a model taken out of the scene leaves no stale
// pointer here. A negative id stands for no aircraft.
qzscenemodel* qzguiviewwindow_modelfunctions::FindAircraft() const
{
    const qzsimplayer* player = GetPlayer();
    qzscene* scene = qzscene::GetCurrent();
    if (player == nullptr || scene == nullptr || player->GetAircraftId() < 0)
    {
        return nullptr;
    }
    return scene->FindModel(player->GetAircraftId());
}

// Everything is closed first, so the early return leaves no row, panel or button of an earlier
// aircraft showing; the title then stays as it was.
void qzguiviewwindow_modelfunctions::Refresh()
{
    for (qzmodelfunctionrow& row : m_Rows)
    {
        row.row->Close();
    }
    m_NoFunctions->Close();
    m_Assign->Close();

    qzsimplayer* player = GetPlayer();
    const int32_t slot = player != nullptr ? player->GetSlot() : -1;
    const qzscenemodel* aircraft = FindAircraft();
    // The slot's range is tested before it is used for the lookup. The lookup then confirms that
    // the simulator still has this very player in the slot.
    if (slot < 0 || slot > 1 || qzsim::GetPlayer(slot) != player || aircraft == nullptr ||
        player->GetController() == nullptr)
    {
        return;
    }
    const qzcontroller_rc& controller = *player->GetController();
    const inputtable table(*aircraft);
    bool wantsButton = false;
    for (qzmodelfunctionrow& row : m_Rows)
    {
        // A row opens only if it passes all the tests: the controller knows the name, a function
        // of type 5 has a usable assignment, and the model's input table has the function.
        const int32_t function = controller.FindFunction(row.name);
        if (function < 0)
        {
            continue;
        }
        const qzconfiginfo_rc& assignment = controller.GetCurrentSlot(function);
        if (row.function->function_type == 5 && !qzmodelfunctionrow::IsAssignmentUsable(assignment))
        {
            continue;
        }
        if (!row.IsInTable(table.keys))
        {
            continue;
        }
        row.row->Open();
        // The analog mode counts as 0 outside 0..3; the pilot's configuration is left as it is.
        const int32_t mode = assignment.analog_mode >= 0 && assignment.analog_mode <= 3 ? assignment.analog_mode : 0;
        // Rows of the stick type call for the button only in modes 1 and 3. A stored mode of 7 is
        // read as 0 and does not; a row of another type does in any mode.
        if (row.function->function_type != kStickType || mode == 1 || mode == 3)
        {
            wantsButton = true;
        }
    }
    // Exactly one of the two opens. An aircraft whose open rows are all of the stick type in mode
    // 0 or 2 shows these rows together with the panel.
    if (wantsButton)
    {
        m_Assign->Open();
    }
    else
    {
        m_NoFunctions->Open();
    }
    // Built on a copy, so the model's own name is not changed: "Alpha" gives "Alpha Functions" in
    // English.
    qzstring title = aircraft->display_name;
    title.AppendChar(u' ');
    title.Append(s_TextFunctions.GetText());
    SetTitle(title);
    UpdateAssignmentTexts();
}

void qzguiviewwindow_modelfunctions::UpdateAssignmentTexts()
{
    const qzsimplayer* player = GetPlayer();
    const int32_t slot = player != nullptr ? player->GetSlot() : -1;
    const qzscenemodel* aircraft = FindAircraft();
    const bool inSlot = slot >= 0 && slot <= 1 && qzsim::GetPlayer(slot) == player;
    // Playback counts only with a model to play: a recorder in the playing state with model id -1
    // still leaves the pilot's own assignments on show.
    const bool playingBack = player != nullptr && player->GetRecorderState() == qzsimplayer::kRecorderPlaying &&
                             player->GetPlaybackModelId() >= 0;
    // The pilot's own controls drive the model only if all of this holds: a valid slot, an
    // aircraft, no playback and a model that is not remote.
    if (inSlot && aircraft != nullptr && !playingBack && aircraft->remote == 0)
    {
        const qzcontroller_rc* controller = player->GetController();
        if (controller == nullptr)
        {
            return;
        }
        for (qzmodelfunctionrow& row : m_Rows)
        {
            const int32_t function = controller->FindFunction(row.name);
            // A function the controller does not know keeps its old text; Refresh leaves such a
            // row closed.
            if (function >= 0)
            {
                row.assignment->SetText(controller->GetAssignmentText(function, true));
            }
        }
        return;
    }
    // The values come from a recording or from the session.
    const bool networked = player != nullptr && player->GetNetworkSlot() >= 0;
    for (qzmodelfunctionrow& row : m_Rows)
    {
        row.assignment->SetText(networked ? s_TextNetwork.GetText() : s_TextRecorded.GetText());
    }
}

void qzguiviewwindow_modelfunctions::DrawContents()
{
    const qzscenemodel* aircraft = FindAircraft();
    if (aircraft == nullptr)
    {
        return;
    }
    // One copy serves all rows, so the bars of a draw belong together. Closed rows are given their
    // values too.
    const inputtable table(*aircraft);
    for (qzmodelfunctionrow& row : m_Rows)
    {
        row.ShowValue(table.values, table.keys);
    }
}

void qzguiviewwindow_modelfunctions::RefreshPilot(qzsimplayer& pilot)
{
    const int32_t slot = pilot.GetSlot();
    // The cast yields null both for an empty slot and for a window of another class, and then
    // nothing is refreshed.
    if (auto* window =
            dynamic_cast<qzguiviewwindow_modelfunctions*>(qzsimview::GetWindow(slot, qzsimview::kModelFunctions)))
    {
        window->Refresh();
    }
}

void qzguiviewwindow_modelfunctions::Install()
{
    qzsimview::SetFactory(qzsimview::kModelFunctions,
                          [](qzsimplayer* player, qzpaint*) -> qzguiviewwindow*
                          { return new qzguiviewwindow_modelfunctions(player); });
    // The simulator gets a plain function and needs no knowledge of the window class; RefreshPilot
    // finds the window anew at each call.
    qzsim::SetModelFunctionsRefresh(&RefreshPilot);
}
