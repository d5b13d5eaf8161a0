/*
 * Keeps the list of the simulator's controllers and runs them each frame for up to two pilots. A
 * rescan destroys the list, searches the hardware again, rebuilds the list from the devices found
 * plus the keyboard, loads the settings and hands each pilot a controller. The frame update then
 * sets link quality, steps every controller and blends aileron into rudder near the ground.
 * Pilots, messages and the load screen are reached through a host that may be absent. The list and
 * its generation are unlocked statics, so rescans and updates must not overlap.
 */
#include "sim/qzcontrollers.h"

#include "core/memory/qzlist.h"
#include "core/memory/qzmemory.h"
#include "core/numerics/qzrandom.h"
#include "core/qzlistener.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstringhash.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "sim/qzcontrollers_host.h"
#include "sim/qzcontrollers_pilot.h"
#include "sim/qzsim_userfolders.h"
#include "system/qzsysinputdevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr const char* kControllersTextContext = "ve5_controller";

QZ_LOCALIZED_TEXT(s_FailureText, kControllersTextContext, "TextControllerFailureText",
                  "RC failure! (Controller reliability is set to less than 100%)");
// The two parts enclose the function's display name, giving one message such as: Resetting Channel
// 'NAME'.
QZ_LOCALIZED_TEXT(s_ResetText1, kControllersTextContext, "ML_ResetControllerText1", "Resetting Channel '");
QZ_LOCALIZED_TEXT(s_ResetText2, kControllersTextContext, "ML_ResetControllerText2", "'");
QZ_LOCALIZED_TEXT(s_ResetHint, kControllersTextContext, "ML_ResetControllerHint",
                  "Please move Switch(es) to correct position.");

// Hashed from the function names, so the spelling must match the names the controllers use.
constexpr uint64_t kRudder = qzstringhash("Rudder").value;
constexpr uint64_t kAileron = qzstringhash("Aileron").value;
// Slots 0 and 1; ChooseController's rule for the second pilot is written for exactly these two.
constexpr int32_t kPilots = 2;
constexpr double kRescanSeconds = 1.0;
constexpr double kRescanPause = 0.05; // s between load-screen draws

// Owns the controllers: qzcontrollers_rebuild adds them and qzcontrollers_destroy_all frees them.
// Pilots hold bare pointers into it.
qzlist<qzcontroller_rc*> s_Controllers;
// Not owned and may be null; whoever sets it must clear it before the host goes away.
qzcontrollers_host* s_ControllersHost = nullptr;
void (*s_DestroyHook)() = nullptr;
// Raised each time the list is torn down, not when it is rebuilt, so code that keeps a controller
// pointer can compare generations to learn that the pointer is out of date.
uint64_t s_Generation = 0;

// Either sign is enough: an attached mouse device or the keyboard and mouse kind.
bool IsKeyboardMouse(const qzcontroller_rc& controller)
{
    return controller.GetMouseDevice() != nullptr ||
           controller.GetDevice().kind == qzcontroller_rc::kDeviceKeyboardMouse;
}

// Without a host there are no pilots, so callers need only the one null check.
qzcontrollers_pilot* Pilot(int32_t slot)
{
    return s_ControllersHost != nullptr ? s_ControllersHost->GetPilot(slot) : nullptr;
}

// The pilot's controller when it is still registered; a stale pointer counts as none.
qzcontroller_rc* ControllerOf(const qzcontrollers_pilot& pilot)
{
    qzcontroller_rc* controller = pilot.GetController();
    return qzcontrollers_IsRegistered(controller) ? controller : nullptr;
}

// Picks by id first, then any calibrated device, then the first in the list. Null comes back only
// for an empty list. A pilot with no id at all gets a controller by position instead.
qzcontroller_rc* ChooseController(int32_t slot, const qzcontrollers_pilot& pilot)
{
    const int32_t count = int32_t(s_Controllers.GetCount());
    if (count == 0)
    {
        return nullptr;
    }
    const qzcontroller_rc* held = ControllerOf(pilot);
    // The controller in use outranks the stored id, so a new assignment does not move a pilot off
    // a device that still works.
    const qzstring wanted = held != nullptr ? qzcontrollers_GetIdText(*held) : pilot.GetUniqueControllerId();
    if (wanted.IsEmpty())
    {
        // Slot 1 takes the second controller if there is one. With one transmitter and the
        // keyboard behind it, index 1 is the keyboard, so the pilot gets the transmitter at index
        // 0 instead.
        qzcontroller_rc* byPosition = s_Controllers[uint64_t(std::min(slot, count - 1))];
        return IsKeyboardMouse(*byPosition) ? s_Controllers[0] : byPosition;
    }
    for (qzcontroller_rc* controller : s_Controllers)
    {
        if (qzcontrollers_GetIdText(*controller) == wanted)
        {
            return controller;
        }
    }
    // The device is gone: a calibrated device, but never the first pilot's for the second.
    const qzcontrollers_pilot* first = slot == 1 ? Pilot(0) : nullptr;
    // Null for the first pilot, or when the first pilot has no registered controller; the test
    // below then excludes nothing.
    const qzcontroller_rc* taken = first != nullptr ? ControllerOf(*first) : nullptr;
    for (qzcontroller_rc* controller : s_Controllers)
    {
        if (!IsKeyboardMouse(*controller) && controller->GetIsCalibrated() != 0 && controller != taken)
        {
            return controller;
        }
    }
    // With no calibrated device to offer, the first entry serves; it may be uncalibrated or the
    // keyboard.
    return s_Controllers[0];
}

// Whether word occurs in names bounded by the text's ends or blanks, whatever the letter case.
bool ContainsWord(const qzstring& names, const qzstring& word)
{
    const uint64_t n = names.GetLength();
    const uint64_t w = word.GetLength();
    if (w == 0 || w > n)
    {
        return false;
    }
    const char16_t* text = names.GetData();
    const char16_t* find = word.GetData();
    // Folds only a to z; other letters must match exactly.
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    for (uint64_t start = 0; start + w <= n; ++start)
    {
        // Skips starts inside a longer name: "Gear" is found in "Flaps Gear" but not in
        // "GearDoor". Only a blank separates names, not a comma or a tab.
        if ((start > 0 && text[start - 1] != u' ') || (start + w < n && text[start + w] != u' '))
        {
            continue;
        }
        uint64_t i = 0;
        while (i < w && fold(text[start + i]) == fold(find[i]))
        {
            ++i;
        }
        if (i == w)
        {
            return true;
        }
    }
    return false;
}
} // namespace

void qzcontrollers_SetHost(qzcontrollers_host* host)
{
    s_ControllersHost = host;
}

qzcontrollers_pilot* qzcontrollers_GetPilot(int32_t slot)
{
    return Pilot(slot);
}

void qzcontrollers_SetDestroyHook(void (*hook)())
{
    s_DestroyHook = hook;
}

// At least eight lower-case hex digits, so id 0x1a2b becomes 00001a2b and longer ids keep all
// their digits. Pilots are matched to devices by comparing this text, so a changed format would no
// longer match the ids they hold.
qzstring qzcontrollers_GetIdText(const qzcontroller_rc& controller)
{
    char digits[24] = {};
    std::snprintf(digits, sizeof(digits), "%08llx", static_cast<unsigned long long>(controller.GetDevice().id));
    return qzstring::ConstructFromChars(sizeof(digits), digits);
}

int32_t qzcontrollers_GetCount()
{
    return int32_t(s_Controllers.GetCount());
}

// An index outside the list gives null, negative ones included; the sign is tested before the
// cast, which would turn -1 into a huge number.
qzcontroller_rc* qzcontrollers_GetAt(int32_t index)
{
    return index >= 0 && uint64_t(index) < s_Controllers.GetCount() ? s_Controllers[uint64_t(index)] : nullptr;
}

// Compares addresses without reading through the pointer, so it may be asked about a controller
// that has already been destroyed.
bool qzcontrollers_IsRegistered(const qzcontrollerinterface* controller)
{
    if (controller == nullptr)
    {
        return false;
    }
    for (const qzcontroller_rc* registered : s_Controllers)
    {
        if (registered == controller)
        {
            return true;
        }
    }
    return false;
}

uint64_t qzcontrollers_GetGeneration()
{
    return s_Generation;
}

// Appends to the list without emptying it, so qzcontrollers_destroy_all must have run first or
// every device would appear twice.
void qzcontrollers_rebuild()
{
    qzsysinputdevice_infolist devices;
    qzsysinputdevice::ListDevices(devices);
    for (const qzsysinputdevice_info& device : devices)
    {
        // Only kinds 0 to 3 become controllers; other devices are left out.
        if (device.kind < 0 || device.kind > 3)
        {
            continue;
        }
        if (qzcontroller_rc* controller = qzmemory_Create<qzcontroller_rc>(device))
        {
            s_Controllers.PushBack(controller);
        }
    }
    // Added after the devices, so that choosing by position and falling back to index 0 reach real
    // hardware first.
    if (qzcontroller_rc* keyboard = qzcontroller_rc::ConstructDefault())
    {
        s_Controllers.PushBack(keyboard);
    }
    const qzstring folder = qzsim::GetUserConfigFolder();
    for (qzcontroller_rc* controller : s_Controllers)
    {
        // A device without a file keeps its defaults and stays uncalibrated; the set-up offers the wizard.
        controller->Load(folder, ".qzc");
    }
    // Keys held down across a rebuild would otherwise still count as pressed for the new
    // controllers.
    if (s_ControllersHost != nullptr)
    {
        s_ControllersHost->ClearPressedKeys();
    }
    qzcontroller_rc_SetStandardAllowedKeys();
}

// With rebuild false the list stays empty and the pilots have no controller until
// qzcontrollers_rebuild and an assignment follow.
void qzcontrollers_rescan(bool rebuild)
{
    if (s_ControllersHost != nullptr)
    {
        s_ControllersHost->BeginLoadScreen("searching for input devices, please wait...");
        s_ControllersHost->DrawLoadScreen();
    }
    // Listeners are told while the old controllers still exist; the next call frees them, ahead of
    // the search for devices.
    qzlistener::Broadcast(qzlistener_ForwardModelChange);
    qzcontrollers_destroy_all();
    qzsysinputdevice::SearchDevices(s_ControllersHost != nullptr ? s_ControllersHost->GetSearchSettings()
                                                                 : qzsysinputdevice::usb_settings());
    if (s_ControllersHost != nullptr)
    {
        // Devices that attach slowly get a second to show up while the load screen keeps drawing.
        const double start = s_ControllersHost->GetSeconds();
        // Draws at least once, then about every 0.05 s until a second has passed. The host's clock
        // has to advance during Sleep, or the loop does not end.
        do
        {
            s_ControllersHost->DrawLoadScreen();
            s_ControllersHost->Sleep(kRescanPause);
        } while (s_ControllersHost->GetSeconds() - start < kRescanSeconds);
    }
    if (rebuild)
    {
        qzcontrollers_rebuild();
        qzcontrollers_refresh_assignments();
    }
    if (s_ControllersHost != nullptr)
    {
        s_ControllersHost->EndLoadScreen();
    }
}

void qzcontrollers_assign_players()
{
    // Slot 0 goes first because the choice for slot 1 looks at what the first pilot holds.
    for (int32_t slot = 0; slot < kPilots; ++slot)
    {
        qzcontrollers_pilot* pilot = Pilot(slot);
        if (pilot == nullptr)
        {
            continue;
        }
        // With an empty list nothing is chosen and the pilot is left as it was.
        if (qzcontroller_rc* chosen = ChooseController(slot, *pilot))
        {
            pilot->SetController(chosen, qzcontrollers_GetIdText(*chosen));
        }
    }
}

// Assigns controllers first, so that the set-up opened for each placed pilot deals with the new
// one. Without a host only the assignment is attempted.
void qzcontrollers_refresh_assignments()
{
    qzcontrollers_assign_players();
    if (s_ControllersHost == nullptr)
    {
        return;
    }
    for (int32_t slot = 0; slot < kPilots; ++slot)
    {
        const qzcontrollers_pilot* pilot = Pilot(slot);
        if (pilot != nullptr && pilot->IsPlaced())
        {
            s_ControllersHost->OpenControllerSetupForPlayer(slot);
        }
    }
    s_ControllersHost->RefreshMenuState();
}

void qzcontrollers_destroy_all()
{
    // Raised before the hook runs, so the hook already sees the new generation while the old
    // controllers are still alive.
    ++s_Generation;
    if (s_DestroyHook != nullptr)
    {
        s_DestroyHook();
    }
    for (int32_t slot = 0; slot < kPilots; ++slot)
    {
        // Pilots let go before anything is freed, so none is left holding a destroyed controller.
        if (qzcontrollers_pilot* pilot = Pilot(slot))
        {
            pilot->ReleaseController();
        }
    }
    while (!s_Controllers.IsEmpty())
    {
        qzcontroller_rc* last = s_Controllers[s_Controllers.GetCount() - 1];
        // Taken off the list before it is destroyed, so qzcontrollers_IsRegistered cannot answer
        // true for a dead controller.
        s_Controllers.PopBack();
        qzmemory_Destroy(last);
    }
}

void qzcontrollers_save_all()
{
    const qzstring folder = qzsim::GetUserConfigFolder();
    for (qzcontroller_rc* controller : s_Controllers)
    {
        controller->Save(folder, ".qzc");
    }
}

// Loss grows with the square root of distance, and at most doubles near the ground: the height
// factor is 2 at height 0 and 1 from height 5 up. Reliability 0.9 at distance 1000 on the ground
// gives 1 - 2 * 2 * 0.1 = 0.6. From 0.99 the link is perfect at any range. The result is not held
// at zero: reliability 0 at distance 0 on the ground gives -1.
double qzcontrollers_LinkQuality(double reliability, double distance, double height)
{
    if (reliability >= 0.99)
    {
        return 1.0;
    }
    // Below the ground counts as on it: h + 5 would otherwise pass zero and flip the loss's sign.
    const double h = std::max(height, 0.0);
    const double d = std::max(distance, 0.0);
    return 1.0 - std::max(10.0 / (h + 5.0), 1.0) * (std::sqrt(d * 0.001) + 1.0) * (1.0 - reliability);
}

// Adds aileron to rudder, in full on the ground and fading to nothing at one radius. With radius 2
// and height 1 the share is 1 - 1/4 = 0.75, so rudder 0.1 and aileron 0.4 give 0.4. The sum is not
// limited.
float qzcontrollers_GroundRudder(float rudder, float aileron, double height, double radius)
{
    const double g = std::max(height, 0.0);
    // Written as a negated comparison so that a height that is not a number also returns the plain
    // rudder; a radius of 0 ends here too, before the division.
    if (!(g < radius))
    {
        return rudder;
    }
    return float(rudder + aileron * (1.0 - g * g / (radius * radius)));
}

// The order matters: the links are set before the controllers run so that this frame's failures use them,
// switch edges feed the digital step, Update reads what it left, the failure step overrides Update's values,
// and the ground steering comes last so that it blends the values the receivers will read.
void qzcontrollers_update(double dt, double simulationTime)
{
    for (int32_t slot = 0; slot < kPilots; ++slot)
    {
        const qzcontrollers_pilot* pilot = Pilot(slot);
        qzcontroller_rc* controller = pilot != nullptr && pilot->IsPlaced() ? ControllerOf(*pilot) : nullptr;
        if (controller != nullptr)
        {
            // The host needs no check here: a pilot can only have come from one.
            controller->SetLinkQuality(qzcontrollers_LinkQuality(s_ControllersHost->GetTransmitterReliability(),
                                                                 pilot->GetViewDistance(),
                                                                 pilot->GetHeightAboveGround()));
        }
    }
    // Every registered controller is stepped, whether or not a pilot holds it.
    for (qzcontroller_rc* controller : s_Controllers)
    {
        controller->StepSwitchEdges();
        controller->StepDigital(dt);
        controller->Update(dt, simulationTime);
        if (controller->StepFailure(dt, qzrandom_generator) && s_ControllersHost != nullptr)
        {
            s_ControllersHost->ShowConsoleMessage(s_FailureText.GetText(), {1.0f, 0.1f, 0.1f, 1.0f}, 6.0, 0);
        }
    }
    for (int32_t slot = 0; slot < kPilots; ++slot)
    {
        const qzcontrollers_pilot* pilot = Pilot(slot);
        qzcontroller_rc* controller = pilot != nullptr && pilot->IsPlaced() ? ControllerOf(*pilot) : nullptr;
        // A controller with its own analog rudder keeps the pilot's input unblended.
        if (controller == nullptr || !controller->LacksAnalogRudder())
        {
            continue;
        }
        const double height = pilot->GetHeightAboveGround();
        const double radius = pilot->GetBoundingRadius();
        if (std::max(height, 0.0) < radius)
        {
            controller->SetFunctionValueByHash(
                kRudder, qzcontrollers_GroundRudder(controller->GetFunctionValue(kRudder),
                                                    controller->GetFunctionValue(kAileron), height, radius));
        }
    }
}

// Puts the switches into their start position, then reports and releases those that moved
// noticeably and that the aircraft's receiver uses. Does nothing unless the pilot is placed and
// has a registered controller.
void qzcontrollers_reset_switches(qzcontrollers_pilot& pilot, bool inFlightStart)
{
    qzcontroller_rc* controller = pilot.IsPlaced() ? ControllerOf(pilot) : nullptr;
    if (controller == nullptr)
    {
        return;
    }
    // The values must be taken before the reset, since they show which switches it moved. Both
    // loops stop at the table's first null entry, so index i means the same function in each.
    float before[qzcontroller_rc::kFunctions] = {};
    for (int32_t i = 0; i < qzcontroller_rc::kFunctions && qzfunctioninfo_table[i] != nullptr; ++i)
    {
        before[i] = controller->GetFunctionValue(qzfunctioninfo_table[i]->name_hash);
    }
    controller->ResetSwitchStates(inFlightStart);
    const bool tell = s_ControllersHost != nullptr && s_ControllersHost->IsMouseInteractionIdle();
    const qzcontrollers_host::colour white;
    bool analogSwitch = false;
    for (int32_t i = 0; i < qzcontroller_rc::kFunctions && qzfunctioninfo_table[i] != nullptr; ++i)
    {
        const qzfunctioninfo& function = *qzfunctioninfo_table[i];
        const float after = controller->GetFunctionValue(function.name_hash);
        // A function passes only if it is marked for reset, changed by more than 0.1 and is named
        // among the receiver's inputs; a change from 0 to 0.05 goes unreported.
        if (function.reset_on_restart == 0 || !(std::fabs(after - before[i]) > 0.1f) ||
            !ContainsWord(pilot.GetReceiverInputNames(), function.name))
        {
            continue;
        }
        if (tell)
        {
            qzstring text = s_ResetText1.GetText();
            text.Append(function.display_name.GetText());
            text.Append(s_ResetText2.GetText());
            s_ControllersHost->ShowConsoleMessage(text, white, 6.0, pilot.GetIndex());
        }
        qzconfiginfo_rc* slot = controller->GetCurrentSlotForEdit(i);
        // Tested before the step below, which may overwrite the mode.
        if (slot->output_channel_mode == qzconfiginfo_rc::kChannel)
        {
            analogSwitch = true;
        }
        // A mode above kAutomatic is unassigned, so the old switch position does not at once undo
        // the reset.
        if (slot->output_channel_mode > qzconfiginfo_rc::kAutomatic)
        {
            slot->output_channel_mode = qzconfiginfo_rc::kUnassigned;
        }
    }
    // Shown once after the loop, however many switches were reset.
    if (analogSwitch && tell)
    {
        s_ControllersHost->ShowConsoleMessage(s_ResetHint.GetText(), white, 6.0, pilot.GetIndex());
    }
}
