/*
 * Keeps the flight module's key commands in one ordered table and runs the row that fits a pressed
 * key and its modifiers. The table is built once during static initialisation and its rows then
 * stay put. RunKeyCommand walks it from the top and stops at the first match, so the order of the
 * rows decides between equal keys. Pilot actions receive the addressed pilot as an untyped
 * context, the others receive null. The small functions behind the rows mostly pass the request to
 * the command host, or change the pilot, the frame state or the settings directly.
 */
#include "sim/qzsim_keycommands.h"

#include "core/memory/qzmemory.h"
#include "core/qzlistener.h"
#include "file/qzmusic.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_inputhost.h"
#include "sim/qzsim_mousesteering.h"
#include "sim/qzsim_music.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_screenshot.h"
#include "sim/qzsimkeyaction_double.h"
#include "sim/qzsimkeyaction_function.h"
#include "sim/qzsimkeyaction_plain.h"
#include "sim/qzsimkeyaction_unit.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/views/qzview.h"
#include "system/qzsyssound.h"

#include <vector>

namespace
{
// The special keys, 0x100 + their index in the key-name list.
constexpr int32_t kUp = 0x100;
constexpr int32_t kDown = 0x101;
constexpr int32_t kLeft = 0x102;
constexpr int32_t kRight = 0x103;
constexpr int32_t kEscape = 0x104;
constexpr int32_t kPageUp = 0x105;
constexpr int32_t kPageDown = 0x106;
constexpr int32_t kTab = 0x107;
constexpr int32_t kBackspace = 0x108;
constexpr int32_t kReturn = 0x10d;
constexpr int32_t kF1 = 0x10f; // F1..F12 follow on
constexpr int32_t kSpace = 0x12f;
// Modifier bits lie above the key code, so a row's key is the two joined with |, and RunKeyCommand
// splits them again with its masks.
constexpr int32_t kShift = qzsim::kModifierShift;
constexpr int32_t kCtrl = qzsim::kModifierCtrl;

// Zoom change of one call at value 1.0; Z adds it and Shift+Z subtracts it.
constexpr double kZoomStep = 0.02;
constexpr double kViewerSpeed = 10.0;    // m/s of frame time, the viewer keys
constexpr double kThrowKeyHeight = 50.0; // m
constexpr double kHandLaunchHeight = 2.0;

// Key code of function key n, counted from 1: F(1) is 0x10f and F(12) is 0x10f + 12 - 1 = 0x11a.
constexpr int32_t F(int32_t n)
{
    return kF1 + n - 1;
}

// Undoes the untyped hand-over of the action. The pointer must have come from a qzsimplayer, which
// holds for the pilot RunKeyCommand passes on; the callers dereference the result unchecked.
qzsimplayer* PilotOf(void* context)
{
    return static_cast<qzsimplayer*>(context);
}

// Scales the viewer keys to the length of the frame: at 10 m/s and value 1.0, a call in a 0.02 s
// frame moves 10 * 0.02 = 0.2 m.
double FrameTime()
{
    return qzsim_frame::Get().frame_time;
}

// Runs the change through the configuration's Write. Without a configuration the callable is not
// run at all, so a caller that gets a result out of it must give that result a start value.
template <typename Write> void WriteShellSettings(Write&& write)
{
    if (module_config* config = qzsim::GetConfig())
    {
        config->Write(write);
    }
}

// Pilot commands: context the pilot the key addressed (never null once posted), value 1.0 for the unit kind.

void ResetModelHere(void* context)
{
    // An open contest or training window takes the key first (a race's Space readies it); the model goes back to
    // its start only when none does.
    if (qzlistener::RequestReset())
    {
        qzsim::GetCommandHost().ResetModel(*PilotOf(context), false, 0, true);
    }
}

void MoveModelToViewer(void* context)
{
    qzsim::GetCommandHost().MoveModelToViewer(*PilotOf(context));
}

// Shared by the throw and the hand launch, which differ only in height. Launch aids are detached
// first, so that the model is not lifted while still on one.
void RaiseBy(qzsimplayer& pilot, double height)
{
    qzsim::GetCommandHost().DetachLaunchAids(pilot);
    pilot.RaiseModel(height);
}

void ThrowModel(void* context)
{
    RaiseBy(*PilotOf(context), kThrowKeyHeight);
}

void HandLaunch(void* context)
{
    RaiseBy(*PilotOf(context), kHandLaunchHeight);
}

// The third argument is the step through the starting positions: -1 here, 1 for the next one, and
// 0 in ResetModelHere, which keeps the position.
void PreviousStart(void* context)
{
    qzsim::GetCommandHost().ResetModel(*PilotOf(context), true, -1, false);
}

void NextStart(void* context)
{
    qzsim::GetCommandHost().ResetModel(*PilotOf(context), true, 1, false);
}

void FixedViewer(void* context)
{
    PilotOf(context)->MoveViewerToModel();
}

// Follow, pivot and cockpit view do nothing in a photo scenery. The key still counts as used,
// because RunKeyCommand reports the matching row and not what its function did.
void FollowView(void* context)
{
    if (!qzsim::IsPhotoScenery())
    {
        PilotOf(context)->SelectFollowView();
    }
}

void PivotView(void* context)
{
    if (!qzsim::IsPhotoScenery())
    {
        PilotOf(context)->SelectAroundView();
    }
}

void CockpitView(void* context)
{
    if (!qzsim::IsPhotoScenery())
    {
        PilotOf(context)->SelectNextListView();
    }
}

// The value scales the step, so an action called with 0.5 zooms by 0.01. Both directions go
// through qzsim::ZoomStep, which also stores the new zoom.
void ZoomIn(void* context, double value)
{
    qzsim::ZoomStep(*PilotOf(context), kZoomStep * value);
}

void ZoomOut(void* context, double value)
{
    qzsim::ZoomStep(*PilotOf(context), -kZoomStep * value);
}

void FlightPath(void* context)
{
    qzsim::GetCommandHost().ToggleFlightPath(*PilotOf(context));
}

void PositionGuide(void* context)
{
    qzsim::GetCommandHost().TogglePositionGuideline(*PilotOf(context));
}

// A negative distance brings the viewer closer to the model, a positive one takes it away.
void MoveTowards(void* context, double value)
{
    PilotOf(context)->MoveViewerForward(-kViewerSpeed * FrameTime() * value);
}

void MoveAway(void* context, double value)
{
    PilotOf(context)->MoveViewerForward(kViewerSpeed * FrameTime() * value);
}

// The first argument is the sideways distance, negative for left; the second is the vertical one
// and stays 0 here.
void RotateLeft(void* context, double value)
{
    PilotOf(context)->MoveViewerSideways(-kViewerSpeed * FrameTime() * value, 0.0);
}

void RotateRight(void* context, double value)
{
    PilotOf(context)->MoveViewerSideways(kViewerSpeed * FrameTime() * value, 0.0);
}

// In a photo scenery the viewer steps between the photo spheres; elsewhere it moves vertically.
void ViewerUpOrNext(qzsimplayer& pilot, int32_t step, double vertical)
{
    // A photo sphere is a discrete place, so this branch goes one index on per call and uses
    // neither the vertical speed nor the frame time.
    if (qzsim::IsPhotoScenery())
    {
        pilot.SelectViewerPosition(pilot.GetViewerPositionIndex() + step);
        // The headset pilot now stands elsewhere: turn it toward the aircraft (or the sphere's own direction).
        if (qzsim::GetInputHost().IsVrRunning())
        {
            qzsim::GetCommandHost().SetVRLookDirection(pilot);
        }
        return;
    }
    pilot.MoveViewerSideways(0.0, vertical * FrameTime());
}

// Up is negative in the vertical argument: value 1.0 gives -10 m/s, or -0.2 m in a 0.02 s frame.
// In a photo scenery the same key goes to the next sphere, index + 1.
void ViewerUp(void* context, double value)
{
    ViewerUpOrNext(*PilotOf(context), 1, -kViewerSpeed * value);
}

void ViewerDown(void* context, double value)
{
    ViewerUpOrNext(*PilotOf(context), -1, kViewerSpeed * value);
}

// The window is a template argument, so each one yields a separate function with the plain
// void(void*) signature, which a table row can hold without a capture.
template <qzsim_commandhost::infowindow Window> void InfoWindow(void* context)
{
    qzsim::GetCommandHost().ToggleInfoWindow(*PilotOf(context), Window);
}

// With the headset running the key is used up without starting or stopping a recording.
void Recording(void* context)
{
    if (!qzsim::GetInputHost().IsVrRunning())
    {
        qzsim::GetCommandHost().ToggleRecording(*PilotOf(context));
    }
}

void JumpBack(void* context)
{
    qzsim::GetCommandHost().JumpBackInTime(*PilotOf(context));
}

// General commands.

void RecenterVR()
{
    if (qzsim::GetInputHost().IsVrRunning())
    {
        qzsim::GetCommandHost().RecenterVR();
    }
}

void ToggleDebugStats()
{
    WriteShellSettings([](qzsettings_sim& settings) { settings.debug_show_stats = !settings.debug_show_stats; });
}

void ToggleDebugLog()
{
    WriteShellSettings([](qzsettings_sim& settings) { settings.debug_show_log = !settings.debug_show_log; });
}

// Sets a flag and counts nothing, so several presses before the frame gets to it result in one
// screenshot.
void RequestScreenshot()
{
    qzsim::GetInput().screenshot_request = 1;
}

// A general command gets no pilot from the key, so this one and the next take player 0 themselves
// and do nothing while there is none.
void FixedViewerHere()
{
    if (qzsimplayer* pilot = qzsim::GetPlayer(0); pilot != nullptr && !qzsim::IsPhotoScenery())
    {
        qzsim::GetCommandHost().FixedViewerHere(*pilot);
    }
}

void MasterViewAtAircraft()
{
    if (qzsimplayer* pilot = qzsim::GetPlayer(0); pilot != nullptr && !qzsim::IsPhotoScenery())
    {
        qzsim::GetCommandHost().MasterViewAtAircraft(*pilot);
    }
}

using plain_function = qzsimkeyaction_plain::Function;
using unit_function = qzsimcommand_call::Function;
using general_function = void (*)();

// The four makers return a new action as a bare pointer; the table row it is put in takes
// ownership.
qzsimkeyaction* Plain(plain_function function)
{
    return qzsimkeyaction_plain::Create(function);
}

qzsimkeyaction* Unit(unit_function function)
{
    return qzsimkeyaction_unit::Create(function);
}

// Takes a plain function pointer, so the lambdas used in the table must not capture anything.
qzsimkeyaction* General(general_function function)
{
    return qzsimkeyaction_function::Create(qzfunction<void()>(function));
}

qzsimkeyaction* Minutes(double minutes)
{
    return qzsimkeyaction_double::Create(minutes);
}

// Fills the static table by appending, so a second call would double every row; Table() makes sure
// it runs once. GetKeyCommands hands out a pointer without a length, so kKeyCommandCount must be
// kept in step when rows are added or removed.
std::vector<qzsim_keycommand>& BuildTable()
{
    static std::vector<qzsim_keycommand> table;
    table.reserve(qzsim::kKeyCommandCount);
    auto add = [](int32_t key, const char16_t* text, qzsimkeyaction* action) { table.emplace_back(key, text, action); };
    // A heading is a row with key 0 and no action. RunKeyCommand skips rows without an action, so
    // a heading cannot catch a key.
    auto heading = [&add](const char16_t* text) { add(0, text, nullptr); };
    using info = qzsim_commandhost::infowindow;
    using multiplayer = qzsim_commandhost::multiplayer;

    heading(u"Virtual Reality");
    add(kReturn, u"Recenter view to model", General(&RecenterVR));
    heading(u"Model placement");
    add(kSpace, u"Reposition model", Plain(&ResetModelHere));
    add('U', u"Move model to Viewer", Plain(&MoveModelToViewer));
    add('H', u"Throw model 50m into air", Plain(&ThrowModel));
    add('J', u"Simulate hand launch", Plain(&HandLaunch));
    add('V', u"Previous Starting position", Plain(&PreviousStart));
    add('B', u"Next Starting position", Plain(&NextStart));
    heading(u"Camera Settings");
    add('1', u"Fixed Viewer Position", Plain(&FixedViewer));
    add('2', u"Follow Mode", Plain(&FollowView));
    add('3', u"Pivot View Mode", Plain(&PivotView));
    add('4', u"Cockpit View", Plain(&CockpitView));
    add('Z', u"Zoom In", Unit(&ZoomIn));
    // Shift is part of the comparison for both kinds of action, so the plain Z row above does not
    // take Shift+Z.
    add(kShift | 'Z', u"Zoom Out", Unit(&ZoomOut));
    add('I', u"Switch Split-Screen Mode", General(&qzsim::CycleSplitscreen));
    add('X', u"Toggle flight path", Plain(&FlightPath));
    add('L', u"Toggle position guide", Plain(&PositionGuide));
    heading(u"3D Fixed View Camera Mode");
    add(kUp, u"Move towards model", Unit(&MoveTowards));
    add(kDown, u"Move away from model", Unit(&MoveAway));
    add(kLeft, u"Rotate viewer around model", Unit(&RotateLeft));
    add(kRight, u"Rotate viewer around model", Unit(&RotateRight));
    add(kPageUp, u"Move viewer up", Unit(&ViewerUp));
    add(kPageDown, u"Move viewer down", Unit(&ViewerDown));
    heading(u"3D Pivot and Cockpit Mode");
    // The arrow and page keys of this group and of the next two repeat rows further up with the
    // same modifiers and functions. The first match wins, so these rows never run and only carry
    // the texts for their modes. A different function here would have no effect.
    add(kUp, u"Move towards model", Unit(&MoveTowards));
    add(kDown, u"Move away from model", Unit(&MoveAway));
    add(kLeft, u"Rotate around model", Unit(&RotateLeft));
    add(kRight, u"Rotate around model", Unit(&RotateRight));
    add(kPageUp, u"Move viewer up", Unit(&ViewerUp));
    add(kPageDown, u"Move viewer down", Unit(&ViewerDown));
    heading(u"3D Follow Mode");
    add(kUp, u"Fly closer behind model", Unit(&MoveTowards));
    add(kDown, u"Fly farther behind model", Unit(&MoveAway));
    heading(u"MultiPano");
    add(kPageUp, u"Next View Position", Unit(&ViewerUp));
    add(kPageDown, u"Previous View Position", Unit(&ViewerDown));
    heading(u"Settings and Help");
    add(F(1), u"Show this help", General([] { qzsim::GetCommandHost().OpenKeyMenu(); }));
    add(F(2), u"Set Conditions (Time, Weather)", General([] { qzsim::GetCommandHost().OpenConditionsWindow(); }));
    add(F(3), u"Adjust Wind", General([] { qzsim::GetCommandHost().OpenWindWindow(); }));
    add(F(4), u"Simulation settings", General([] { qzsim::GetCommandHost().OpenSimulationSettings(); }));
    heading(u"Info Windows");
    add(kShift | 'I', u"View Flight Info", Plain(&InfoWindow<info::flight_info>));
    add(kShift | 'B', u"View Binoculars", Plain(&InfoWindow<info::binoculars>));
    add(kShift | 'V', u"View Vario", Plain(&InfoWindow<info::vario>));
    add(kShift | 'W', u"View compass rose & wind", Plain(&InfoWindow<info::compass>));
    add(kShift | 'E', u"View Radio", Plain(&InfoWindow<info::radio>));
    add(kShift | 'M', u"View Model Functions", Plain(&InfoWindow<info::model_functions>));
    add(kShift | 'S', u"View Speed", Plain(&InfoWindow<info::speed>));
    add(kShift | 'R', u"View Radar Window", Plain(&InfoWindow<info::radar>));
    heading(u"Miscellaneous");
    add(kCtrl | 'S', u"Make screenshot", General(&RequestScreenshot));
    heading(u"Time of day (4D sceneries only)");
    // The signed minutes are stored in the action itself, so both directions share one action
    // type.
    add('T', u"Change time +5 minutes", Minutes(5.0));
    add(kShift | 'T', u"Change time -5 minutes", Minutes(-5.0));
    heading(u"Multiplayer");
    add(kShift | 'N', u"Open Multiplayer Info Window",
        General([] { qzsim::GetCommandHost().OpenMultiplayer(multiplayer::info); }));
    add(kShift | 'K', u"Open Multiplayer Chat",
        General([] { qzsim::GetCommandHost().OpenMultiplayer(multiplayer::chat); }));
    add(kShift | 'P', u"Show Multiplayer Player tags",
        General([] { qzsim::GetCommandHost().OpenMultiplayer(multiplayer::player_tags); }));
    heading(u"Commonly used Functions");
    add('Q', u"Sound On/Off", General(&qzsim::ToggleSound));
    add('M', u"Music On/Off", General(&qzsim::ToggleMusic));
    add('P', u"Pause", General(&qzsim::TogglePause));
    heading(u"Recording");
    add('R', u"Start/Stop recording", Plain(&Recording));
    heading(u"Rewind");
    add(kBackspace, u"Go back 5 seconds in time", Plain(&JumpBack));
    heading(u"Glider Towing");
    add(kTab, u"Glider-Tow", General([] { qzsim::GetCommandHost().GliderTow(); }));
    add(kEscape, u"Quit", General(&qzsim::EscapeAction));
    heading(u"Developer");
    // Ctrl+F1 passes over the F1 help row above because general actions need exactly their own
    // modifiers. A pilot action on plain F1 would instead take Ctrl as the choice of the second
    // pilot.
    add(kCtrl | F(1), u"", General(&ToggleDebugStats));
    add(kCtrl | F(2), u"", General(&ToggleDebugLog));
    add(kCtrl | F(3), u"", General(&qzsim::ToggleScreenshotMode));
    add(kCtrl | F(5), u"Show physics info", General([] { qzsim::GetCommandHost().TogglePhysicsInfo(); }));
    add(kCtrl | F(9), u"", General(&FixedViewerHere));
    add(kCtrl | F(11), u"", General(&MasterViewAtAircraft));
    add(kCtrl | F(12), u"Reload current model", General([] { qzsim::GetCommandHost().ReloadModel(); }));
    return table;
}

// The reference is initialised on the first call, also when that comes from another file's static
// initialisation, so the table is complete whenever it is asked for.
std::vector<qzsim_keycommand>& Table()
{
    static std::vector<qzsim_keycommand>& table = BuildTable();
    return table;
}

// The table exists before the program entry, so the key menu and the language loader find every text.
const bool s_TableBuilt = !Table().empty();
} // namespace

// Actions are released through the memory module, not with a plain delete.
void qzsim_keycommand::action_deleter::operator()(qzsimkeyaction* keyAction) const
{
    qzmemory_Destroy(keyAction);
}

// Takes ownership of keyAction, which is null for a heading. keyCode holds the key and its
// modifier bits together.
qzsim_keycommand::qzsim_keycommand(int32_t keyCode, const char16_t* defaultText, qzsimkeyaction* keyAction)
    : key(keyCode)
    , text(__FILE__, "qzsim::qzsimcommand", "none", defaultText)
    , action(keyAction)
{
}

namespace qzsim
{
// The pointer stays valid while the program runs, as nothing adds to or removes from the table
// once it is built.
qzsim_keycommand* GetKeyCommands()
{
    return Table().data();
}

// Returns true when a row matched, even if its function had nothing to do, and false when the key
// belongs to no command.
bool RunKeyCommand(int32_t key, int32_t modifiers)
{
    // The modifiers come in their own argument. A larger or negative key would carry bits outside
    // the key code and could not equal any masked row key.
    if (key < 0 || key > kKeyCodeMask)
    {
        return false;
    }
    // Drops flags that are not modifiers, since the exact comparison below would fail on them.
    const int32_t pressed = modifiers & kModifierMask;
    for (qzsim_keycommand& entry : Table())
    {
        if (entry.action == nullptr || (entry.key & kKeyCodeMask) != key)
        {
            continue;
        }
        const int32_t own = entry.key & kModifierMask;
        // Actions that are not fixed act without a pilot and need exactly the row's modifiers:
        // Ctrl+P does not pause. They are invoked with null, so a function that dereferences its
        // context must belong to an action that reports IsFixed.
        if (!entry.action->IsFixed())
        {
            if (own != pressed)
            {
                continue;
            }
            entry.action->Invoke(nullptr);
            return true;
        }
        // For pilot actions only Shift and Alt must agree. Ctrl is left out because it selects the
        // pilot: with Ctrl held (0x400), (0x400 >> 10) & 1 gives slot 1, so H throws the first
        // pilot's model and Ctrl+H the second's.
        constexpr int32_t kCompared = kModifierShift | kModifierAlt;
        if ((own & kCompared) != (pressed & kCompared))
        {
            continue;
        }
        // Ctrl on a key of its own addresses the second pilot.
        const int32_t slot = (own & (kModifierCtrl | kModifierAlt)) != 0 ? 0 : ((pressed >> 10) & 1);
        // With a single active pilot, slot 1 gives null: Ctrl+H then throws nothing, but the key
        // counts as used and no later row is tried.
        qzsimplayer* pilot = slot < GetActivePlayerCount() ? GetPlayer(slot) : nullptr;
        if (pilot != nullptr)
        {
            entry.action->Invoke(pilot);
        }
        return true;
    }
    return false;
}

void TogglePause()
{
    qzsim_frame& frame = qzsim_frame::Get();
    frame.paused = !frame.paused;
}

void ToggleSound()
{
    // Stays false when there is no configuration, as the lambda is then not run.
    bool on = false;
    WriteShellSettings(
        [&on](qzsettings_sim& settings)
        {
            settings.sound_on = !settings.sound_on;
            on = settings.sound_on;
        });
    qzsyssound* sound = qzsyssound::GetCurrent();
    // Without a configuration nothing was toggled, and going on would read the start value as
    // "off" and disable the sound.
    if (sound == nullptr || GetConfig() == nullptr)
    {
        return;
    }
    // Enable and Disable are called only when the device's state differs from the new setting.
    if (on && !sound->IsEnabled())
    {
        sound->Enable();
    }
    else if (!on && sound->IsEnabled())
    {
        sound->Disable();
    }
}

void ToggleMusic()
{
    // The setting flips even when no song is loaded; only the player's part below depends on one.
    qzsettings_simulator& settings = GetSettings();
    const bool wasOn = settings.music_on;
    settings.music_on = !wasOn;
    qzmusic* music = GetMusic();
    if (music == nullptr || !music->IsSongLoaded())
    {
        return;
    }
    // Resumes only a paused song when the setting goes on, and pauses only a running one when it
    // goes off. A song that is neither playing nor paused is not started here.
    if (music->IsPaused() && !wasOn)
    {
        music->ResumeSong();
    }
    else if (music->IsPlaying() && !music->IsPaused() && wasOn)
    {
        music->PauseSong();
    }
}

void CycleSplitscreen()
{
    int32_t& mode = GetSettings().splitscreen;
    // Fewer than two active pilots cannot share the screen, so the key then forces the mode to 0.
    if (GetActivePlayerCount() < 2)
    {
        mode = 0;
    }
    else
    {
        // Goes 0, 2, 1 and back to 0: none, left/right, upper/lower. A stored value above 2 is
        // brought back to 2.
        mode = mode <= 0 ? 2 : (mode > 2 ? 2 : mode - 1);
    }
    GetCommandHost().RefreshMenuState();
}

void EscapeAction()
{
    // Read before anything else, so the decision at the end rests on the state at the key press
    // whatever ending the steering does to it.
    const bool wasPaused = qzsim_frame::Get().paused;
    // Steering ends on every Escape, even when an open window then takes the key.
    if (GetInput().input_state == qzsim_inputstate::kSteering)
    {
        EndMouseSteering();
    }
    qzsim_commandhost& host = GetCommandHost();
    // One press closes at most one window; the flight is left or paused only when none was open.
    if (host.CancelFirstOpenWindow())
    {
        return;
    }
    if (!GetInputHost().IsVrRunning())
    {
        host.LeaveFlight();
        return;
    }
    // With the headset running Escape switches between pause and flight instead of leaving: from
    // pause it starts mouse steering and runs on, otherwise it ends the steering and pauses.
    if (wasPaused)
    {
        BeginMouseSteering();
        qzsim_frame::Get().paused = false;
    }
    else
    {
        // Asks for a steering player and not for the input state, so steering that was already
        // ended above is not ended twice.
        if (GetMouseSteeringPlayer() >= 0)
        {
            EndMouseSteering();
        }
        qzsim_frame::Get().paused = true;
    }
}

// Zooms the pilot's active view and stores the result; without an active view nothing changes.
void ZoomStep(qzsimplayer& pilot, double step)
{
    qzview* view = pilot.GetActiveView();
    if (view == nullptr)
    {
        return;
    }
    view->ZoomStep(step);
    if (module_config* config = GetConfig())
    {
        // Stores the zoom read back from the view, not the step, under the view's own id, so each
        // view keeps its own value. Without a configuration the zoom still applies but is not
        // stored.
        config->SetViewListValue(view->GetId(), view->GetZoom());
    }
}
} // namespace qzsim
