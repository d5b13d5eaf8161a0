/*
 * Carries out the base answers to the key commands, mostly by forwarding to the player, the GUI or
 * the simulator's free functions. Leaving the flight and opening the key menu are deferred
 * instead: the command only records a request, which the flight module later collects through the
 * Take functions. The installed host, both requests and the multiplayer handler are statics shared
 * by all host objects, whereas the record of messages already logged belongs to each object. None
 * of this is locked, so it relies on the calls staying on one thread.
 */
#include "sim/qzsim_commandhost.h"

#include "core/sys/qzsysdebug.h"
#include "physics/visual/qzdebugdraw.h"
#include "scene/qzscene.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzwindowgeneralsettings.h"
#include "sim/qzsim_extrashost.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_inputhost.h"
#include "sim/qzsim_launchaids.h"
#include "sim/qzsim_loadmodel.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_menucommands.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_recordinghost.h"
#include "sim/qzsim_vrlook.h"
#include "sim/qzsimplayer.h"

namespace
{
constexpr char kModule[] = "qzsim_commandhost";

qzsim_commandhost s_BaseCommandHost;
qzsim_commandhost* s_CommandHost = nullptr;
bool s_LeaveRequested = false;
const char* s_ScreenRequested = nullptr; // a module name of static storage
qzsim_commandhost::multiplayer_handler s_MultiplayerHandler = nullptr;
} // namespace

void qzsim_commandhost::SetMultiplayerHandler(multiplayer_handler handler)
{
    // Stored outside the host object, so the handler stays set when another host is installed.
    s_MultiplayerHandler = handler;
}

void qzsim_commandhost::OpenMultiplayer(multiplayer what)
{
    if (s_MultiplayerHandler == nullptr)
    {
        NotBuilt("multiplayer windows");
        return;
    }
    s_MultiplayerHandler(what);
}

void qzsim_commandhost::NotBuilt(const char* command)
{
    // The insert both tests and records: its second result is true only for a new text. The set
    // holds strings, so equal names at different addresses count as one.
    if (m_Logged.insert(command).second)
    {
        qzsysdebug::Debug(false, kModule, "%s not built yet\n", command);
    }
}

namespace
{
void OpenSettingsPage(qzwindowgeneralsettings::page which)
{
    if (!qzsim::GetInputHost().IsVrRunning())
    {
        qzwindowgeneralsettings_OpenPage(which);
    }
}
} // namespace

void qzsim_commandhost::UpdateClouds(const qzsim_cloudlayers& layers)
{
    qzscene* scene = qzscene::GetCurrent();
    if (scene == nullptr)
    {
        return;
    }
    qzlist<qzscene_cloudlayer> list;
    // A count above kMaximum is cut off there, so the loop doesn't run past the layers that may be
    // filled.
    for (int32_t i = 0; i < layers.count && i < qzsim_cloudlayers::kMaximum; ++i)
    {
        const qzsim_cloudlayer& from = layers.layers[i];
        qzscene_cloudlayer& to = *list.EmplaceBack();
        to.kind = from.kind;
        to.height = from.height;
        to.size_x = from.extent_x;
        to.size_y = from.extent_y;
        to.scale = from.scale;
        to.density = from.density;
    }
    // The clouds make their meshes in the renderer's shared objects and need no command buffer of their own.
    scene->UpdateClouds(nullptr, list, qzsim_cloudlayers::kOrigin);
}

void qzsim_commandhost::OpenConditionsWindow()
{
    OpenSettingsPage(qzwindowgeneralsettings::kConditionsPage);
}

void qzsim_commandhost::OpenWindWindow()
{
    OpenSettingsPage(qzwindowgeneralsettings::kWindPage);
}

void qzsim_commandhost::OpenSimulationSettings()
{
    OpenSettingsPage(qzwindowgeneralsettings::kSimulationPage);
}

void qzsim_commandhost::RefreshMenuState()
{
    qzsimgui::RefreshMenuState();
}

void qzsim_commandhost::ToggleFlightPath(qzsimplayer& pilot)
{
    qzsim::ToggleFlightPath(pilot);
}

void qzsim_commandhost::TogglePositionGuideline(qzsimplayer& pilot)
{
    qzsim::TogglePositionGuide(pilot);
}

void qzsim_commandhost::ResetModel(qzsimplayer& pilot, bool moveViewer, int32_t step, bool useAids)
{
    pilot.ResetModel(moveViewer, step, useAids);
}

void qzsim_commandhost::DetachLaunchAids(qzsimplayer& pilot)
{
    // The launch aids belong to the scene aircraft, not to the player, so the pilot's aircraft is
    // looked up first.
    qzsim::RemoveLaunchAids(qzsim::GetSceneAircraft(pilot));
}

void qzsim_commandhost::GliderTow()
{
    qzsim::GliderTow();
}

void qzsim_commandhost::ToggleRecording(qzsimplayer& pilot)
{
    if (pilot.GetRecorderState() == qzsimplayer::kRecorderRecording)
    {
        pilot.StopRecordingOrPlayback();
        return;
    }
    pilot.StartRecording();
}

void qzsim_commandhost::JumpBackInTime(qzsimplayer& pilot)
{
    pilot.JumpBackInTime(qzsim_frame::Get().simulation_time);
}

void qzsim_commandhost::TogglePhysicsInfo()
{
    qzdebugdraw& debugDraw = qzdebugdraw::Get();
    debugDraw.SetOn(!debugDraw.IsOn());
}

void qzsim_commandhost::FixedViewerHere(qzsimplayer& pilot)
{
    pilot.FixedViewerHere();
}

void qzsim_commandhost::MasterViewAtAircraft(qzsimplayer& pilot)
{
    pilot.MasterViewAtAircraft();
}

void qzsim_commandhost::MoveModelToViewer(qzsimplayer& pilot)
{
    // Must come before the move, or a winch or tow would still hold the aircraft when it changes
    // place. The call is virtual, so a derived host's own way of detaching is used.
    DetachLaunchAids(pilot);
    pilot.MoveModelToViewer();
}

void qzsim_commandhost::ReloadModel()
{
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    if (pilot == nullptr)
    {
        return;
    }
    // 1: loaded but not placed (the old one had crashed), so it would stay wherever the loader left it.
    if (qzsim::LoadModel(*pilot, true) == 1)
    {
        // The viewer stays where it is, step 0 keeps the current start position, and no prepared
        // launch is set off.
        pilot->ResetModel(false, 0, false);
    }
    // The menus follow the reloaded model, as after the picker's load.
    RefreshMenuState();
}

bool qzsim_commandhost::CancelFirstOpenWindow()
{
    return qzsimgui::CancelFirstOpenWindow();
}

bool qzsim_commandhost::EscapeWindows()
{
    // The recording window is asked first; the extras windows get the key only when it did not
    // take it, so one press is not used twice.
    if (qzsim::GetRecordingHost().EscapeWindow())
    {
        return true;
    }
    return qzsim::GetExtrasHost().EscapeActiveWindow();
}

void qzsim_commandhost::LeaveFlight()
{
    s_LeaveRequested = true;
}

void qzsim_commandhost::OpenKeyMenu()
{
    // A later request replaces one not yet taken. Only the pointer is kept, which is enough for a
    // string literal because it lives as long as the program.
    s_ScreenRequested = "menu_keys";
}

namespace qzsim
{
bool TakeLeaveRequest()
{
    // Copied before the flag is cleared, so a request is reported once. Two LeaveFlight calls
    // before the next take count as one.
    const bool requested = s_LeaveRequested;
    s_LeaveRequested = false;
    return requested;
}

const char* TakeScreenRequest()
{
    const char* requested = s_ScreenRequested;
    s_ScreenRequested = nullptr;
    return requested;
}

void SetCommandHost(qzsim_commandhost* host)
{
    s_CommandHost = host;
}

qzsim_commandhost& GetCommandHost()
{
    return s_CommandHost != nullptr ? *s_CommandHost : s_BaseCommandHost;
}
} // namespace qzsim

namespace
{
// The VR system of the current frame, as the front end hands it to the main object.
rcsim_vrholder* CommandHostVr()
{
    const qzsim_main* main = qzsim_main::GetCurrent();
    // The static_cast checks nothing at run time, so main->vr must really point to an
    // rcsim_vrholder. Without a main object the result is null, which the callers pass on.
    return main != nullptr ? static_cast<rcsim_vrholder*>(main->vr) : nullptr;
}
} // namespace

void qzsim_commandhost::RecenterVR()
{
    if (const qzsimplayer* pilot = qzsim::GetPlayer(0))
    {
        // The last argument is what sets this apart from SetVRLookDirection below: true recentres
        // the headset as well, false only aims the view.
        qzsim::SetVRLookDirection(CommandHostVr(), pilot->GetViewerPosition(), true);
    }
}

void qzsim_commandhost::SetVRLookDirection(qzsimplayer& pilot)
{
    qzsim::SetVRLookDirection(CommandHostVr(), pilot.GetViewerPosition(), false);
}
