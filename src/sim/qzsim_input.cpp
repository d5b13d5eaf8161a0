#include "sim/qzsim_input.h"

#include "gui/qzgui_state.h"
#include "input/qzcontroller_rc.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_inputhost.h"
#include "sim/qzsim_keycommands.h"
#include "sim/qzsim_launchaids.h"
#include "sim/qzsim_mousesteering.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "sim/views/qzview_master.h"

namespace
{
constexpr int32_t kKeyTab = 263;
constexpr int32_t kKeyBackTab = 270;
constexpr int32_t kEscapeKey = 260;
constexpr int32_t kAltKey = 0x800; // Alt pressed alone arrives as its flag
constexpr int32_t kClickMoves = 4; // a release after fewer move events is a click, not a drag
constexpr double kMasterDragGain = 0.0005;
constexpr int32_t kPointerCamera = 11;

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

void HandleLeftRelease()
{
    s_Input.left_held = false;
    if (s_Input.input_state == qzsim_inputstate::kSteering)
    {
        qzsim::EndMouseSteering();
        return;
    }
    ReleaseCapture(s_Input);
    s_Input.input_state = qzsim_inputstate::kIdle;
    qzgui_PointerShape = 0;
    s_Input.held_pilot = nullptr;
    if (s_Input.move_count < kClickMoves && qzsim::BeginMouseSteering() && IsFixedViewActive(s_Input.viewport_pilot))
    {
        s_Input.viewport_pilot->GetFixedView().SetTracking(true);
    }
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
    const int32_t viewport = ViewportAt(x, y, width, height, host.GetSplitScreenMode());

    // Idle: the GUI first. Otherwise only steering keeps the event from the GUI, which gets it last.
    bool guiLater = false;
    if (s_Input.input_state == qzsim_inputstate::kIdle)
    {
        if (OfferToGui(code, x, y, wheel, ctrlState))
        {
            return;
        }
        // No aircraft is picked yet: the drags come with their own work, so the press only chooses the pilot.
        s_Input.viewport_pilot = GetPlayer(viewport);
        s_Input.press_x = x;
        s_Input.press_y = y;
        s_Input.held_pilot = GetActivePlayerCount() == 1 ? GetPlayer(0) : s_Input.viewport_pilot;
    }
    else if (s_Input.input_state != qzsim_inputstate::kSteering)
    {
        guiLater = true;
    }
    switch (code)
    {
    case kMouseMove:
        ++s_Input.move_count;
        if (s_Input.input_state != qzsim_inputstate::kSteering)
        {
            qzgui_LastInputTime = host.GetClock();
            qzgui_PointerAlpha = 1.0f;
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
        HandleLeftRelease();
        break;
    case kMouseLeftPress:
        s_Input.move_count = 0;
        s_Input.left_held = true;
        if (s_Input.input_state == qzsim_inputstate::kIdle && IsFixedViewActive(s_Input.viewport_pilot))
        {
            qzgui_PointerShape = kPointerCamera;
        }
        break;
    case kMouseRightPress:
        if (s_Input.input_state != qzsim_inputstate::kSteering)
        {
            ReleaseCapture(s_Input);
            s_Input.input_state = qzsim_inputstate::kIdle;
            qzgui_PointerShape = 0;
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
