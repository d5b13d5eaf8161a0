/*
 * Switches between flying with the mouse and using the GUI, and turns mouse motion into controller
 * counters. BeginMouseSteering and EndMouseSteering mirror each other over shared state: the input
 * state, GUI activity, mouse capture, pointer visibility, the pause flag and the console hint.
 * Which pilot steers is not stored; GetMouseSteeringPlayer looks it up among the active pilots on
 * each call. FeedMouseCounters works on the controller registry and does not ask the input state,
 * so its caller decides when motion counts.
 */
#include "sim/qzsim_mousesteering.h"

#include "core/numerics/qzvector4d.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/sys/qzsysdebug.h"
#include "gui/base/qzgui_state.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzsimgui.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_consolewindow.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_inputhost.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "system/qzsysinputdevice_mouse.h"

#include <algorithm>
#include <cmath>

namespace
{
// The text itself is the handle of a hint: RemoveBothHints passes the same GetText() to take the
// message down again.
QZ_LOCALIZED_TEXT(s_TextMouseActivate, "sim", "TextMouseActivate",
                  "Simulation paused. Press left mouse button to activate mouse steering");
QZ_LOCALIZED_TEXT(s_TextMouseRelease, "sim", "TextMouseRelease",
                  "Press left mouse button to release mouse from steering");

constexpr qzvector4d kActivateColour = {0.1, 1.0, 0.1, 1.0};
constexpr qzvector4d kReleaseColour = {1.0, 1.0, 0.2, 1.0};
constexpr double kPointerHideDelay = 2.0 + 1.0; // s before the GUI's pointer fades once steering starts

// The pilot's controller when it is still one of the registry's (a rebuild deletes them all) and has the mouse.
qzsysinputdevice_mouse* MouseOf(const qzsimplayer& pilot)
{
    const qzcontroller_rc* controller = pilot.GetController();
    // The registry check has to come before the controller is used, since a pilot can still hold
    // the pointer of a deleted one.
    if (controller == nullptr || !qzcontrollers_IsRegistered(controller))
    {
        return nullptr;
    }
    return controller->GetMouseDevice();
}

// 15 × sensitivity × d in single precision, toward zero. A sensitivity from a controller file may be anything:
// the step is bounded before it becomes an integer.
int32_t CounterStep(float sensitivity, int32_t d)
{
    const float step = float(qzsim::kMouseGain) * sensitivity * float(d);
    // Infinity or NaN gives no step at all; NaN would pass through the clamp and has no defined
    // conversion to an integer.
    if (!std::isfinite(step))
    {
        return 0;
    }
    // Twice the counter's limit loses nothing: from -32768 a step of 65536 already reaches +32768,
    // and FeedMouseCounters cuts off the rest.
    const float limit = 2.0f * float(qzsysinputdevice_mouse::kPositionLimit);
    // The cast drops the fraction: sensitivity 0.5 and d = 3 give 22.5, so 22, and d = -3 gives
    // -22.
    return int32_t(std::clamp(step, -limit, limit));
}

void RemoveBothHints()
{
    qzsim::RemoveConsoleMessage(s_TextMouseRelease.GetText());
    qzsim::RemoveConsoleMessage(s_TextMouseActivate.GetText());
}
} // namespace

namespace qzsim
{
int32_t GetMouseSteeringPlayer()
{
    const active_players active = GetActivePlayers();
    for (int32_t i = 0; i < active.count; ++i)
    {
        if (MouseOf(*active.players[i]) != nullptr)
        {
            return active.players[i]->GetSlot();
        }
    }
    return -1;
}

bool BeginMouseSteering()
{
    const active_players active = GetActivePlayers();
    for (int32_t i = 0; i < active.count; ++i)
    {
        qzsysinputdevice_mouse* mouse = MouseOf(*active.players[i]);
        if (mouse != nullptr)
        {
            // Every active mouse pilot is centred, not just the one who gets the hint, so steering
            // starts without the deflection left from last time.
            mouse->SetPosition(0, 0);
        }
    }
    RemoveBothHints();
    const int32_t slot = GetMouseSteeringPlayer();
    if (slot < 0)
    {
        return false;
    }
    qzsim_inputstate& input = GetInput();
    qzsim_inputhost& host = GetInputHost();
    input.input_state = qzsim_inputstate::kSteering;
    input.gui_input = false;
    qzsysdebug::Debug(false, "sim", "mouse steering on for pilot %d\n", slot + 1);
    qzsimgui::SetGuiActive(false);
    // The flag keeps capture and release paired: a second begin while the mouse is held does not
    // capture it again.
    if (!input.captured)
    {
        host.CaptureMouse(true);
    }
    qzgui_LastInputTime = host.GetClock() + kPointerHideDelay;
    input.captured = true;
    qzgui_PointerAlpha = 0.0f;
    qzsim_frame::Get().paused = false;
    host.ShowConsoleMessage(slot, s_TextMouseRelease.GetText(), kReleaseColour, kReleaseHintTime);
    return true;
}

void EndMouseSteering()
{
    qzsim_inputstate& input = GetInput();
    qzsim_inputhost& host = GetInputHost();
    // Read before the state is overwritten below; it only decides whether the log line is written,
    // as the rest runs from any state.
    const bool wasSteering = input.input_state == qzsim_inputstate::kSteering;
    input.input_state = qzsim_inputstate::kIdle;
    input.gui_input = true;
    qzsimgui::SetGuiActive(true);
    if (wasSteering)
    {
        qzsysdebug::Debug(false, "sim", "mouse steering off\n");
    }
    // The GUI saw the press that ended steering but never its release. It comes where the GUI has the pointer,
    // where the window puts the cursor back: a corner would show the pointer there until the next move.
    host.FocusGuiRoot();
    host.OfferGuiMouse(kMouseLeftRelease, qzgui_MouseX, qzgui_MouseY, 0, 0);
    qzgui_LastInputTime = host.GetClock();
    qzgui_PointerAlpha = 1.0f;
    if (input.captured)
    {
        host.CaptureMouse(false);
    }
    input.captured = false;
    qzsim_frame::Get().paused = true;
    // Old hints go before the new one is shown, because the removal would take the activate hint
    // down as well.
    RemoveBothHints();
    const int32_t slot = GetMouseSteeringPlayer();
    if (slot >= 0)
    {
        host.ShowConsoleMessage(slot, s_TextMouseActivate.GetText(), kActivateColour, kActivateHintTime);
    }
}

void ShowMouseSteeringHint(int32_t slot)
{
    // Shown before the check, so the hint appears even when no mouse pilot is found. With one,
    // EndMouseSteering clears both hints and shows this one again for the pilot it finds.
    GetInputHost().ShowConsoleMessage(slot, s_TextMouseActivate.GetText(), kActivateColour, kActivateHintTime);
    if (GetMouseSteeringPlayer() >= 0)
    {
        EndMouseSteering();
    }
}

void RemoveMouseSteeringHints()
{
    RemoveBothHints();
}

void FeedMouseCounters(int32_t dx, int32_t dy)
{
    const int32_t count = qzcontrollers_GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        qzcontroller_rc* controller = qzcontrollers_GetAt(i);
        // A device type beyond the keyboard layout is set back to the RC layout, and that
        // controller takes no part in this event.
        if (controller->GetDeviceType() > qzcontroller_rc::kLayoutKeyboard)
        {
            controller->SetDeviceType(qzcontroller_rc::kLayoutRc);
            continue;
        }
        qzsysinputdevice_mouse* mouse = controller->GetMouseDevice();
        if (controller->GetDeviceType() != qzcontroller_rc::kLayoutKeyboard || mouse == nullptr)
        {
            continue;
        }
        const float sensitivity = mouse->GetSensitivity();
        // 64-bit sums: SetPosition keeps the result within ±32768.
        const int64_t x = int64_t(mouse->GetX()) + CounterStep(sensitivity, dx);
        const int64_t y = int64_t(mouse->GetY()) + CounterStep(sensitivity, dy);
        const int64_t limit = qzsysinputdevice_mouse::kPositionLimit;
        // A counter at 32760 with a step of 15 stops at 32768.
        mouse->SetPosition(int32_t(std::clamp(x, -limit, limit)), int32_t(std::clamp(y, -limit, limit)));
    }
}
} // namespace qzsim
