#include "sim/qzsim_input.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/sys/qzsysdebug.h"
#include "gui/base/qzgui_state.h"
#include "input/qzcontroller_rc.h"
#include "scene/objects/qzscene_object_billboard.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_inputhost.h"
#include "sim/qzsim_keycommands.h"
#include "sim/qzsim_launchaids.h"
#include "sim/qzsim_mousedrag.h"
#include "sim/qzsim_mousesteering.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/views/qzsimscreenview.h"
#include "sim/views/qzview_master.h"
#include "world/photo_sphere.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <cmath>

namespace
{
constexpr int32_t kKeyTab = 263;
constexpr int32_t kKeyBackTab = 270;
constexpr int32_t kEscapeKey = 260;
constexpr int32_t kAltKey = 0x800; // Alt pressed alone arrives as its flag
constexpr int32_t kClickMoves = 4; // a release after fewer move events is a click, not a drag
constexpr double kMasterDragGain = 0.0005;
constexpr double kWheelZoomStep = 0.02;
constexpr double kWheelTurn = 0.0349;       // rad a wheel unit turns a held aircraft: 2° (a notch is 2 units)
constexpr double kMoveHeightShare = 0.5;    // of the aircraft's size: how far below it a move looks for ground
constexpr double kRotateHeightShare = 0.01; // likewise while rotating: only what it already touches
constexpr double kWheelHeightShare = 0.1;   // likewise while the wheel turns it
constexpr int32_t kFloatPlaneFlag = 0x40;   // the model information's kind flag of a model that floats

// Focus-item results that leave the key to the controllers.
constexpr int32_t kKeyUnused = 0;
constexpr int32_t kKeyFocusFrame = 2;
constexpr int32_t kKeyPassedOn = 3;

qzsim_inputstate s_Input;

qzsim_inputhost s_AbsentHost;
qzsim_inputhost* s_InputHost = nullptr;

// The viewport under (x, y), y up: split mode 1 stacks viewport 0 over 1, mode 2 puts 0 left of 1; 0 when
// none holds the point.
int32_t ViewportAt(int32_t x, int32_t y, int32_t width, int32_t height, int32_t splitMode)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
    {
        return 0;
    }
    if (splitMode == 1)
    {
        return y >= height / 2 ? 0 : 1;
    }
    if (splitMode == 2)
    {
        return x < width / 2 ? 0 : 1;
    }
    return 0;
}

// A plain key reaches pilot 0's controller and Ctrl with a key pilot 1's (as HandleKey hands them out); a key
// that controller binds to a function is the pilot's stick, not a key command (Q is rudder and sound).
bool KeyDrivesPilotControls(int32_t key, int32_t modifiers)
{
    const int32_t slot = modifiers == 0 ? 0 : (modifiers == qzsim::kFlagCtrl ? 1 : -1);
    const qzsimplayer* pilot = slot >= 0 && slot < qzsim::GetActivePlayerCount() ? qzsim::GetPlayer(slot) : nullptr;
    const qzcontroller_rc* controller = pilot != nullptr ? pilot->GetController() : nullptr;
    return controller != nullptr && controller->BindsKey(key);
}

bool IsFixedViewActive(qzsimplayer* pilot)
{
    return pilot != nullptr && pilot->GetActiveView() == &pilot->GetFixedView();
}

qzview* ActiveMasterView(qzsimplayer* pilot)
{
    if (pilot == nullptr || pilot->GetMasterView() == nullptr || pilot->GetActiveView() != pilot->GetMasterView())
    {
        return nullptr;
    }
    return pilot->GetActiveView();
}

void ReleaseCapture(qzsim_inputstate& input)
{
    if (input.captured)
    {
        qzsim::GetInputHost().CaptureMouse(false);
        input.captured = false;
    }
}

// True when the GUI used the input.
bool OfferToGui(int32_t code, int32_t x, int32_t y, int32_t wheel, int32_t flags)
{
    qzsim_inputhost& host = qzsim::GetInputHost();
    const float scale = host.GetGuiScale() > 0.0f ? host.GetGuiScale() : 1.0f;
    return host.OfferGuiMouse(code, int32_t(float(x) / scale), int32_t(float(y) / scale), wheel, flags) != 0;
}

// In a headset the window's mouse only pauses: while paused it works the GUI, else a press stops the flight.
void HandleVrMouse(int32_t code, int32_t x, int32_t y, int32_t wheel, int32_t flags)
{
    qzsim_frame& frame = qzsim_frame::Get();
    if (frame.paused)
    {
        qzgui_LastInputTime = qzsim::GetInputHost().GetClock();
        qzgui_PointerAlpha = 1.0f;
        OfferToGui(code, x, y, wheel, flags);
        return;
    }
    if (code == qzsim::kMouseLeftPress || code == qzsim::kMouseRightPress)
    {
        if (qzsim::GetMouseSteeringPlayer() >= 0)
        {
            qzsim::EndMouseSteering();
        }
        frame.paused = true;
    }
}

// The pilot shown in a viewport: with two pilots flying the viewport's own, else pilot 0 in every viewport.
qzsimplayer* ViewportPilot(int32_t viewport)
{
    return qzsim::GetPlayer(qzsim::GetActivePlayerCount() == 2 ? viewport : 0);
}

qzsim_viewport ViewportArea(int32_t viewport, int32_t width, int32_t height, int32_t splitMode)
{
    const qzrenderer_rect region = qzsimscreenview::ComputeRegion(splitMode, viewport, width, height);
    return qzsim_viewport{region.x, region.y, region.width, region.height};
}

qzsim_dragfactors DragFactors()
{
    return qzsim_dragfactors::FromSettings(qzsim::GetSettings().mouse_factors);
}

// The aircraft under the pointer among the flying pilots' (each in its fixed view: only there is an aircraft
// grabbed), seen through the camera of the viewport's pilot; the first hit wins and chooses the pointer.
void PickAircraft(int32_t x, int32_t y, const qzsim_viewport& area)
{
    s_Input.target_pilot = nullptr;
    s_Input.hit_code = qzsim::kHitNone;
    qzsimplayer* viewer = s_Input.viewport_pilot;
    if (!IsFixedViewActive(viewer))
    {
        return;
    }
    const qzcamera& camera = *viewer->GetActiveView();
    const qzsim::active_players active = qzsim::GetActivePlayers();
    for (int32_t i = 0; i < active.count; ++i)
    {
        qzsimplayer* pilot = active.players[i];
        const qzsim_followedmodel* aircraft = IsFixedViewActive(pilot) ? pilot->GetAircraft() : nullptr;
        if (aircraft == nullptr)
        {
            continue;
        }
        const int32_t hit = qzsim::PickAircraftZone(camera, area, aircraft->GetPosition(), aircraft->GetSize(),
                                                    aircraft->IsWaitingInLauncher(), x, y);
        if (hit != qzsim::kHitNone)
        {
            static constexpr int32_t kShapes[] = {0, qzsim::kPointerMove, qzsim::kPointerRotate, qzsim::kPointerLift};
            s_Input.target_pilot = pilot;
            s_Input.hit_code = hit;
            qzgui_PointerShape = kShapes[hit];
            return;
        }
    }
}

void TintMarker(photo_sphere& sphere, float level)
{
    sphere.tint_color = qzvector4f{level, level, level, level};
    if (sphere.marker_object != nullptr)
    {
        sphere.marker_object->color = qzvector4d{level, level, level, level};
    }
}

// The photo sphere whose viewer marker lies under the pointer, lit up; -1 without one. Only a scenery with more
// than one sphere has markers to pick; the pilot's own is not drawn.
int32_t PickMarker(int32_t x, int32_t y, const qzsim_viewport& area, const qzsim_viewport& window)
{
    qzscenery* scenery = qzsim::GetScenery();
    const qzsimplayer* pilot = s_Input.viewport_pilot;
    if (scenery == nullptr || scenery->photo_spheres.GetCount() < 2 || pilot == nullptr ||
        pilot->GetActiveView() == nullptr)
    {
        return -1;
    }
    const qzcamera& camera = *pilot->GetActiveView();
    int32_t found = -1;
    for (uint64_t i = 0; i < scenery->photo_spheres.GetCount(); ++i)
    {
        photo_sphere& sphere = scenery->photo_spheres[i];
        TintMarker(sphere, 0.75f);
        if (int64_t(i) == pilot->GetViewerPositionIndex() || found >= 0)
        {
            continue;
        }
        const qzvector3d& eye = sphere.sphere_view_position;
        const qzvector3d point{eye.x, eye.y, eye.z + sphere.eye_z_offset};
        if (qzsim::IsOnMarker(camera, area, window, point, x, y))
        {
            found = int32_t(i);
            TintMarker(sphere, 1.0f);
        }
    }
    return found;
}

void Capture()
{
    if (!s_Input.captured)
    {
        qzsim::GetInputHost().CaptureMouse(true);
        s_Input.captured = true;
    }
}

// The aircraft a drag or the wheel acts on: the picked one while dragging, else the held pilot's.
qzsimplayer* HeldAircraftPilot()
{
    const int32_t state = s_Input.input_state;
    if (state == qzsim_inputstate::kMovingAircraft || state == qzsim_inputstate::kRotatingAircraft ||
        state == qzsim_inputstate::kLiftingAircraft)
    {
        return s_Input.target_pilot;
    }
    return s_Input.held_pilot;
}

// The topmost surface at the point's spot is water (a point set on the surface would miss it searching down).
bool IsWater(const qzvector3d& point)
{
    return qzsim::GetGroundHeight(point, true).kind == qzsim::kGroundWater;
}

// Whether the aircraft let go here would come to rest on water rather than fly off: as PlaceHeldModel sees it,
// touching a surface with half its size below it, or hanging less than that over water.
bool RestsOnWater(const qzsim_followedmodel& aircraft, const qzvector3d& at, const qzmatrix3d& rotation)
{
    const qzsim::ground_height below = qzsim::GetGroundHeight(at, true);
    if (below.kind != qzsim::kGroundWater)
    {
        return false;
    }
    const double clearance = kMoveHeightShare * aircraft.GetSize();
    qzsim_groundmodel ground;
    aircraft.GetGroundModel(ground);
    ground.position = at;
    return at.z - below.height < clearance ||
           qzsim::NeedsGroundPlacement(ground, qzvector3d{at.x, at.y, at.z - clearance}, rotation);
}

// A drag never takes the model below the ground (or water) under it.
qzvector3d AboveGround(qzvector3d position)
{
    const qzsim::ground_height ground = qzsim::GetGroundHeight(position, true);
    if (ground.kind != 0 && position.z < ground.height)
    {
        position.z = ground.height;
    }
    return position;
}

// One move event of an aircraft drag: the new pose through the viewport pilot's camera, then placed.
void DragAircraft(double dx, double dy, double windowSize, bool ctrl)
{
    qzsimplayer* target = s_Input.target_pilot;
    qzsimplayer* viewer = s_Input.viewport_pilot;
    qzsim_followedmodel* aircraft = target != nullptr ? target->GetAircraft() : nullptr;
    if (aircraft == nullptr || viewer == nullptr || viewer->GetActiveView() == nullptr)
    {
        return;
    }
    const qzcamera& camera = *viewer->GetActiveView();
    const bool following = viewer->GetFixedView().IsTracking();
    const qzsim_dragfactors factors = DragFactors();
    const qzvector3d position = aircraft->GetPosition();
    const double reach = aircraft->GetReach();
    const double size = aircraft->GetSize();
    qzmatrix3d rotation = qzmatrix3d::FromQuaternion(aircraft->GetOrientation());
    qzvector3d placed = position;
    double heightOffset = 0.0;
    switch (s_Input.input_state)
    {
    case qzsim_inputstate::kMovingAircraft:
        placed = AboveGround(qzsim::DragMove(camera, position, reach, dx, dy, windowSize, following, factors));
        heightOffset = kMoveHeightShare * size;
        // A land model set down on water sinks: it stays at its last spot over land until the hand brings it back
        // along the shore. A floatplane may sit on water.
        if ((aircraft->GetFlags() & kFloatPlaneFlag) == 0 && !IsWater(position) &&
            RestsOnWater(*aircraft, placed, rotation))
        {
            placed = position;
        }
        break;
    case qzsim_inputstate::kLiftingAircraft:
        placed = AboveGround(qzsim::DragLift(camera, position, reach, dx, dy, windowSize, following, factors));
        // Lowered onto a surface of another kind (land onto water) it stays where it was.
        if (placed.z < position.z && IsWater(position) != IsWater(placed))
        {
            placed = position;
        }
        break;
    case qzsim_inputstate::kRotatingAircraft:
    {
        qzsim_groundmodel ground;
        aircraft->GetGroundModel(ground);
        const qzvector3d test{position.x, position.y, position.z - 0.5 * size};
        const bool grounded = qzsim::NeedsGroundPlacement(ground, test, rotation);
        rotation = qzsim::DragRotate(rotation, dx, dy, windowSize, ctrl, grounded, factors);
        heightOffset = kRotateHeightShare * size;
        break;
    }
    default:
        return;
    }
    target->PlaceHeldModel(placed, rotation, heightOffset);
}

// A drag in the fixed view away from any aircraft turns its camera: it stops following the model and looks
// where the camera looks now.
void BeginCameraTurn()
{
    qzsimplayer* pilot = s_Input.held_pilot;
    if (!IsFixedViewActive(pilot))
    {
        return;
    }
    s_Input.input_state = qzsim_inputstate::kTurningCamera;
    Capture();
    qzview_fixed& view = pilot->GetFixedView();
    view.SetFixedLookDirection(view.direction);
    view.SetTracking(false);
    qzsysdebug::Debug(false, "sim", "fixed view of pilot %d turns from %.3f\n", pilot->GetSlot() + 1, view.direction);
}

void TurnCamera(double dx, double dy, double windowSize)
{
    qzsimplayer* pilot = s_Input.held_pilot;
    if (!IsFixedViewActive(pilot))
    {
        return;
    }
    qzview_fixed& view = pilot->GetFixedView();
    view.SetFixedLookDirection(qzsim::TurnLook(view, view.GetFixedLookDirection(), dx, dy, windowSize, DragFactors()));
    view.SetTracking(false);
}

void LogDragEnd(int32_t state, qzsimplayer* target, qzsimplayer* held)
{
    if (state == qzsim_inputstate::kTurningCamera && held != nullptr)
    {
        qzsysdebug::Debug(false, "sim", "fixed view of pilot %d looks along %.3f\n", held->GetSlot() + 1,
                          held->GetFixedView().GetFixedLookDirection());
        return;
    }
    const qzsim_followedmodel* aircraft = target != nullptr ? target->GetAircraft() : nullptr;
    if (aircraft != nullptr && state != qzsim_inputstate::kIdle && state != qzsim_inputstate::kSteering)
    {
        qzsysdebug::Debug(false, "sim", "aircraft of pilot %d dragged to %.2f\n", target->GetSlot() + 1,
                          aircraft->GetPosition());
    }
}

// Back to idle from any drag: the held aircraft flies again, the pointer is free and shows its standard shape.
void EndDrag()
{
    const int32_t state = s_Input.input_state;
    qzsimplayer* target = s_Input.target_pilot;
    LogDragEnd(state, target, s_Input.held_pilot);
    // Only a model the drag stopped is woken: one merely under the pointer stays as the frame left it.
    qzsim_followedmodel* aircraft = target != nullptr ? target->GetAircraft() : nullptr;
    if (aircraft != nullptr &&
        (state == qzsim_inputstate::kMovingAircraft || state == qzsim_inputstate::kRotatingAircraft ||
         state == qzsim_inputstate::kLiftingAircraft))
    {
        aircraft->SetPhysicsActive(true);
    }
    ReleaseCapture(s_Input);
    s_Input.input_state = qzsim_inputstate::kIdle;
    qzgui_PointerShape = 0;
    s_Input.held_pilot = nullptr;
    s_Input.target_pilot = nullptr;
    s_Input.hit_code = qzsim::kHitNone;
}

void HandleLeftRelease()
{
    s_Input.left_held = false;
    if (s_Input.input_state == qzsim_inputstate::kSteering)
    {
        qzsim::EndMouseSteering();
        return;
    }
    const bool click = s_Input.move_count < kClickMoves;
    // A click on a marker stands the pilot there, also when the hand shook it into a camera turn.
    const bool onMarker = s_Input.hit_code == qzsim::kHitMarker && s_Input.marker_index >= 0 &&
                          (s_Input.input_state != qzsim_inputstate::kTurningCamera || click);
    qzsimplayer* held = s_Input.held_pilot;
    const int32_t marker = s_Input.marker_index;
    EndDrag();
    if (onMarker && held != nullptr)
    {
        held->SelectViewerPosition(marker);
    }
    s_Input.marker_index = -1;
    // The release that comes with losing the focus is no click: steering would capture a pointer the user took away.
    if (click && qzsim::GetInputHost().IsWindowActive() && qzsim::BeginMouseSteering() &&
        IsFixedViewActive(s_Input.viewport_pilot))
    {
        s_Input.viewport_pilot->GetFixedView().SetTracking(true);
    }
}

void HandleLeftPress(int32_t x, int32_t y)
{
    s_Input.move_count = 0;
    s_Input.left_held = true;
    if (s_Input.input_state != qzsim_inputstate::kIdle)
    {
        return;
    }
    s_Input.press_x = x;
    s_Input.press_y = y;
    static constexpr int32_t kStates[] = {qzsim_inputstate::kIdle, qzsim_inputstate::kMovingAircraft,
                                          qzsim_inputstate::kRotatingAircraft, qzsim_inputstate::kLiftingAircraft};
    const int32_t hit = s_Input.hit_code;
    qzsim_followedmodel* aircraft = s_Input.target_pilot != nullptr ? s_Input.target_pilot->GetAircraft() : nullptr;
    if (hit >= qzsim::kHitMove && hit <= qzsim::kHitLift && aircraft != nullptr)
    {
        s_Input.input_state = kStates[hit];
        aircraft->SetPhysicsActive(false);
        Capture();
        return;
    }
    if (IsFixedViewActive(s_Input.viewport_pilot) && hit != qzsim::kHitMarker)
    {
        qzgui_PointerShape = qzsim::kPointerCamera;
    }
}

// The wheel turns a held aircraft while the physics display is on, else zooms the view under the pointer and
// stores its zoom.
void HandleWheel(int32_t wheel)
{
    qzsimplayer* holder = HeldAircraftPilot();
    qzsim_followedmodel* aircraft = holder != nullptr ? holder->GetAircraft() : nullptr;
    if (aircraft != nullptr && qzsim::GetInputHost().ShowsPhysicsInfo())
    {
        const qzmatrix3d turn = qzmatrix3d::FromAxisAngle(wheel * kWheelTurn, qzvector3d{0.0, 0.0, 1.0});
        qzmatrix3d rotation;
        qzmatrix3d::Multiply(turn, rotation, qzmatrix3d::FromQuaternion(aircraft->GetOrientation()));
        holder->PlaceHeldModel(aircraft->GetPosition(), rotation, kWheelHeightShare * aircraft->GetSize());
        return;
    }
    qzsimplayer* pilot = s_Input.viewport_pilot != nullptr ? s_Input.viewport_pilot : qzsim::GetPlayer(0);
    if (pilot == nullptr || pilot->GetActiveView() == nullptr)
    {
        return;
    }
    qzsim::ZoomStep(*pilot, wheel > 0 ? kWheelZoomStep : -kWheelZoomStep);
    qzsysdebug::Debug(false, "sim", "view %s of pilot %d zoom %.4f\n", pilot->GetActiveView()->GetId(),
                      pilot->GetSlot() + 1, pilot->GetActiveView()->GetZoom());
}
} // namespace

namespace qzsim
{
qzsim_inputstate& GetInput()
{
    return s_Input;
}

void ResetInput()
{
    s_Input = qzsim_inputstate();
}

void SetInputHost(qzsim_inputhost* host)
{
    s_InputHost = host;
}

qzsim_inputhost& GetInputHost()
{
    return s_InputHost != nullptr ? *s_InputHost : s_AbsentHost;
}

void HandleKey(int32_t key, int32_t modifiers, int32_t character)
{
    if ((key == 'S' || key == 's') && modifiers == kFlagCtrl)
    {
        s_Input.screenshot_request = 1;
        return;
    }
    qzview* master = ActiveMasterView(GetPlayer(0));
    if (master != nullptr &&
        master->HandleKey(key, (modifiers & kFlagShift) != 0 ? 1 : 0, (modifiers & kFlagCtrl) != 0 ? 1 : 0, 0))
    {
        return;
    }
    qzsim_inputhost& host = GetInputHost();
    int32_t focusKey = key;
    int32_t focusFlags = modifiers;
    if (key == kKeyTab && modifiers == kFlagShift)
    {
        focusKey = kKeyBackTab;
        focusFlags = 0;
    }
    else if (key == kAltKey && modifiers == kAltKey)
    {
        focusFlags = 0;
    }
    int32_t result = host.OfferFocusKey(focusKey, focusFlags, character);
    if (result < 0)
    {
        result = kKeyUnused;
    }
    else if (result == kKeyFocusFrame)
    {
        host.ShowFocusFrame();
    }
    // Only the first press of a held key reaches the controllers: the shell repeats presses while a key is down.
    if ((result == kKeyUnused || result == kKeyPassedOn) && key >= 0 && key < qzsim_inputstate::kKeyCount &&
        s_Input.pressed_keys[key] == 0)
    {
        s_Input.pressed_keys[key] = 1;
        const qzsimplayer* second = GetPlayer(1);
        const qzcontroller_rc* secondController = second != nullptr ? second->GetController() : nullptr;
        const int32_t count = qzcontrollers_GetCount();
        for (int32_t i = 0; i < count; ++i)
        {
            qzcontroller_rc* controller = qzcontrollers_GetAt(i);
            // Ctrl with a key is the second pilot's way to reach its keys.
            const bool ctrlForSecond = controller == secondController && modifiers == kFlagCtrl;
            controller->OnKeyDown(key, ctrlForSecond ? 0 : modifiers, -2);
        }
    }
    // Escape closes the recording or an extras window before it can leave the flight.
    if (key == kEscapeKey && GetCommandHost().EscapeWindows())
    {
        return;
    }
    if (result != kKeyUnused || KeyDrivesPilotControls(key, modifiers))
    {
        return;
    }
    RunKeyCommand(key, modifiers);
}

void HandleMouse(int32_t code, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t wheel, int32_t ctrlState)
{
    qzsim_inputhost& host = GetInputHost();
    if (host.IsVrRunning())
    {
        HandleVrMouse(code, x, y, wheel, ctrlState);
        return;
    }
    if (code == kMouseMove)
    {
        FeedMouseCounters(dx, dy);
    }
    qzview* master = ActiveMasterView(GetPlayer(0));
    if (master != nullptr && s_Input.left_held)
    {
        const double sign = host.IsViewControlInverted() ? -1.0 : 1.0;
        master->Drag(sign * dx * kMasterDragGain, -sign * dy * kMasterDragGain);
    }
    int32_t width = 0;
    int32_t height = 0;
    host.GetWindowSize(width, height);
    const int32_t splitMode = host.GetSplitScreenMode();
    const int32_t viewport = ViewportAt(x, y, width, height, splitMode);
    const qzsim_viewport area = ViewportArea(viewport, width, height, splitMode);
    const qzsim_viewport window{0, 0, width, height};
    // Pixel steps scale by the window's size, so a drag across the window does the same at any resolution.
    const double windowSize = 0.5 * (double(width) + double(height));

    // Idle: the GUI first. Otherwise only steering keeps the event from the GUI, which gets it last.
    bool guiLater = false;
    if (s_Input.input_state == qzsim_inputstate::kIdle)
    {
        if (OfferToGui(code, x, y, wheel, ctrlState))
        {
            return;
        }
        s_Input.viewport_pilot = ViewportPilot(viewport);
        s_Input.held_pilot = GetActivePlayerCount() == 1 ? GetPlayer(0) : s_Input.viewport_pilot;
        PickAircraft(x, y, area);
        s_Input.marker_index = -1;
        if (s_Input.hit_code == kHitNone)
        {
            s_Input.marker_index = PickMarker(x, y, area, window);
            if (s_Input.marker_index >= 0)
            {
                s_Input.hit_code = kHitMarker;
                qzgui_PointerShape = kPointerMarker;
            }
        }
    }
    else if (s_Input.input_state != qzsim_inputstate::kSteering)
    {
        guiLater = true;
    }
    switch (code)
    {
    case kMouseMove:
        ++s_Input.move_count;
        if (s_Input.input_state == qzsim_inputstate::kSteering)
        {
            break;
        }
        qzgui_LastInputTime = host.GetClock();
        qzgui_PointerAlpha = 1.0f;
        if (s_Input.input_state == qzsim_inputstate::kIdle && s_Input.left_held)
        {
            BeginCameraTurn();
        }
        else if (s_Input.input_state == qzsim_inputstate::kTurningCamera)
        {
            qzgui_PointerShape = kPointerCamera;
            TurnCamera(dx, dy, windowSize);
        }
        else if (s_Input.input_state != qzsim_inputstate::kIdle)
        {
            DragAircraft(dx, dy, windowSize, (ctrlState & kFlagCtrl) != 0);
        }
        break;
    case kMouseLeftDouble:
        if (s_Input.input_state == qzsim_inputstate::kSteering)
        {
            EndMouseSteering();
            // The double-click's own release must not start the steering again at once.
            s_Input.move_count = kClickMoves;
        }
        break;
    case kMouseLeftRelease:
        // A drag that held the pointer puts the cursor back where it was pressed: the GUI's pointer goes there too.
        if (s_Input.captured && s_Input.input_state != qzsim_inputstate::kSteering)
        {
            x = s_Input.press_x;
            y = s_Input.press_y;
        }
        HandleLeftRelease();
        break;
    case kMouseLeftPress:
        HandleLeftPress(x, y);
        break;
    case kMouseRightPress:
        if (s_Input.input_state != qzsim_inputstate::kSteering)
        {
            EndDrag();
        }
        break;
    case kMouseWheel:
        if (s_Input.input_state != qzsim_inputstate::kSteering && wheel != 0)
        {
            HandleWheel(wheel);
        }
        break;
    default:
        break;
    }
    if (s_Input.input_state == qzsim_inputstate::kIdle && guiLater)
    {
        OfferToGui(code, x, y, wheel, ctrlState);
    }
}

bool ClearPressedKey(int32_t key)
{
    if (key < 0 || key >= qzsim_inputstate::kKeyCount || s_Input.pressed_keys[key] == 0)
    {
        return false;
    }
    s_Input.pressed_keys[key] = 0;
    return true;
}

void ClearPressedKeys()
{
    for (uint8_t& pressed : s_Input.pressed_keys)
    {
        pressed = 0;
    }
}

void ReleaseControllerKey(int32_t key)
{
    const int32_t count = qzcontrollers_GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        if (qzcontroller_rc* controller = qzcontrollers_GetAt(i))
        {
            controller->OnKeyUp(key, 0, -2);
        }
    }
}
} // namespace qzsim
