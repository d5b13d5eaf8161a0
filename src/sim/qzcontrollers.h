#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>

class qzcontroller_rc;
class qzcontrollerinterface;
class qzcontrollers_host;
class qzcontrollers_pilot;

// The simulator's controllers: one per input device of kind 0 to 3 in the device list's order, then the
// keyboard/mouse controller, always last and always present after a rebuild. The registry owns them, loads and
// saves their files, gives each pilot one and runs them once a frame. Render thread only.

// The simulator above wires its host in at start-up; null (the default) leaves pilots, console and load screen
// out.
void qzcontrollers_SetHost(qzcontrollers_host* host);

// The pilot of slot 0 or 1 through the host; null without a host or for an empty slot.
qzcontrollers_pilot* qzcontrollers_GetPilot(int32_t slot);
// Called at the start of every qzcontrollers_destroy_all, before any controller goes, so that windows holding a
// controller can forget it; null (the default) calls nothing.
void qzcontrollers_SetDestroyHook(void (*hook)());
// Builds and loads the controllers; the list must be empty (callers destroy first).
void qzcontrollers_rebuild();
// Searches the input devices again behind the load screen (at least one second); with rebuild set, rebuilds
// and refreshes the assignments afterwards.
void qzcontrollers_rescan(bool rebuild);
// Gives each pilot the controller of its remembered device, else a fallback.
void qzcontrollers_assign_players();
// Assigns, opens the set-up of each pilot whose aircraft is placed and refreshes the menus.
void qzcontrollers_refresh_assignments();
// Unbinds the pilots and deletes every controller, last first.
void qzcontrollers_destroy_all();
void qzcontrollers_save_all();
// The per-frame step: link quality, switch edges, digital step, update and radio failures of every
// controller, then ground steering. dt in s (the flight module's clamped frame time). Allocates nothing.
void qzcontrollers_update(double dt, double simulationTime);

// Resets the switch functions of the pilot's controller for a model start and names on the console those that
// moved and the model uses. Nothing when the aircraft is not placed or the pilot has no registered controller.
void qzcontrollers_reset_switches(qzcontrollers_pilot& pilot, bool inFlightStart);

int32_t qzcontrollers_GetCount();
qzcontroller_rc* qzcontrollers_GetAt(int32_t index); // null outside the list
// Whether controller is still one of the list: windows and deferred commands holding a controller ask before
// using it, since a rebuild deletes them all.
bool qzcontrollers_IsRegistered(const qzcontrollerinterface* controller);
// Moves on at every qzcontrollers_destroy_all. A rebuild's controller may take a deleted one's address, so a
// holder that keeps a controller past the current command (a deferred command) keeps the generation beside it,
// and a controller held from another generation is gone even when IsRegistered finds its address.
uint64_t qzcontrollers_GetGeneration();
// The device id in lower-case hexadecimal, at least 8 digits.
qzstring qzcontrollers_GetIdText(const qzcontroller_rc& controller);

// 1 for a reliability of 0.99 or more; else 1 - max(10 / (h + 5), 1) (sqrt(d / 1000) + 1)(1 - r), with d the
// view distance and h the height above ground in m.
double qzcontrollers_LinkQuality(double reliability, double distance, double height);
// The rudder with the aileron blended in near the ground: fully at height 0, none from one radius up.
float qzcontrollers_GroundRudder(float rudder, float aileron, double height, double radius);
