#pragma once
#include <cstdint>

// Mouse steering: a pilot whose controller is the keyboard/mouse controller flies with the mouse. A click in
// the window starts it (the mouse is captured and its motion feeds the mouse device's two counters, read as
// the axes "Mouse X" and "Mouse Y"), the next click ends it and pauses the simulation until the next click.
// State in qzsim::GetInput(); render thread only.
namespace qzsim
{
constexpr int32_t kMouseGain = 15;       // counter steps per pixel at sensitivity 1
constexpr double kReleaseHintTime = 6.0; // s on the console
constexpr double kActivateHintTime = 600.0;

// The slot of the first active pilot (aircraft in the scene) whose registered controller has the mouse device;
// -1 without one.
int32_t GetMouseSteeringPlayer();
// False, with nothing changed but the counters and the hints, when no pilot steers with the mouse; else the
// mouse is captured, the pause cleared and the input state is steering.
bool BeginMouseSteering();
// Back to idle, the capture released and the simulation paused; the "press to activate" hint when a mouse
// pilot is still there.
void EndMouseSteering();

// The frame step's hint: the pilot in slot learns that a click starts steering, and steering ends.
void ShowMouseSteeringHint(int32_t slot);
// Both hints leave the console.
void RemoveMouseSteeringHints();

// A move event: every keyboard/mouse-layout controller's counters move by 15 × sensitivity × (dx, dy),
// each step truncated toward zero and each counter kept within ±32768.
void FeedMouseCounters(int32_t dx, int32_t dy);
} // namespace qzsim
