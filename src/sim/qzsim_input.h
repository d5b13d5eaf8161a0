#pragma once
#include <cstdint>

class qzsim_inputhost;
class qzsimplayer;

// The flight module's mouse and keyboard state; the pointer's shape, fading and opacity are the GUI's
// (qzgui_PointerShape, qzgui_LastInputTime, qzgui_PointerAlpha). One instance (qzsim::GetInput); render thread, where
// the shell hands the window's input events over before the frame. The frame step reads the input state; the mouse
// counters it feeds live in the mouse device.
struct qzsim_inputstate
{
    static constexpr int32_t kKeyCount = 4096;

    // Input states; the frame step halts the simulation in any but idle, turning the camera and steering.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kMovingAircraft = 1;
    static constexpr int32_t kRotatingAircraft = 2;
    static constexpr int32_t kLiftingAircraft = 4;
    static constexpr int32_t kTurningCamera = 5;
    static constexpr int32_t kSteering = 6;

    int32_t input_state = kIdle;
    bool gui_input = true;                 // the GUI takes pointer input; cleared while steering
    bool captured = false;                 // the window holds the mouse
    bool left_held = false;                // between a left press and its release
    int32_t move_count = 0;                // move events since the last left press: below 4 a release is a click
    int32_t press_x = 0;                   // window pixels, y up: the last event while idle
    int32_t press_y = 0;                   //
    qzsimplayer* held_pilot = nullptr;     // whose aircraft or view a drag acts on
    qzsimplayer* viewport_pilot = nullptr; // of the viewport under the mouse
    qzsimplayer* target_pilot = nullptr;   // whose aircraft the pointer is over (or drags)
    int32_t hit_code = 0;                  // where on that aircraft: 1 move, 2 rotate, 3 lift; 4 a viewer marker
    int32_t marker_index = -1;             // the photo sphere whose marker the pointer is over
    int32_t screenshot_request = 0;        // 1 after Ctrl+S; the frame's screenshot code clears it
    uint8_t pressed_keys[kKeyCount] = {};  // set on a key's first press, cleared by its release
};

// The shell's key and mouse callbacks and the pressed-key table. Render thread only.
namespace qzsim
{
// Mouse event codes from the shell; y grows upwards.
constexpr int32_t kMouseMove = 0;
constexpr int32_t kMouseLeftDouble = 1;
constexpr int32_t kMouseLeftRelease = 2;
constexpr int32_t kMouseLeftPress = 3;
constexpr int32_t kMouseRightPress = 6;
constexpr int32_t kMouseWheel = 10;

// The pointer shapes of the GUI's list that the flight module chooses.
constexpr int32_t kPointerMarker = 7;
constexpr int32_t kPointerMove = 8;
constexpr int32_t kPointerRotate = 9;
constexpr int32_t kPointerLift = 10;
constexpr int32_t kPointerCamera = 11;

// Modifier flags of key and mouse events.
constexpr int32_t kFlagShift = 0x200;
constexpr int32_t kFlagCtrl = 0x400;

qzsim_inputstate& GetInput();
void ResetInput(); // back to the start state (a new start-up, tests); the host stays

void SetInputHost(qzsim_inputhost* host); // not owned; null: the absent answers, the shell's capture
qzsim_inputhost& GetInputHost();

// A key press: Ctrl+S asks for a screenshot; the master view and the focused GUI item may take it; a key's first
// press reaches every controller; Escape may close the recording or an extras window; a key the GUI did not use
// runs its key command. modifiers: 0x200 Shift, 0x400 Ctrl, 0x800 Alt; character: what the key types.
void HandleKey(int32_t key, int32_t modifiers, int32_t character);
// A mouse event: code as above, the window position (y up), the movement, the wheel (2 a notch) and the
// modifier flags. Feeds the mouse-steering counters, and a click starts or ends mouse steering. In the fixed view a
// left drag on an aircraft moves, rotates or lifts it (the simulation halts meanwhile), elsewhere it turns the
// camera; a click on a viewer marker of a photo scenery stands the pilot there; the wheel zooms the view.
void HandleMouse(int32_t code, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t wheel, int32_t ctrlState);

// The key-release path: clears the key's pressed flag (0..4095); true when it was set.
bool ClearPressedKey(int32_t key);
void ClearPressedKeys();
// Releases on every controller the functions the key holds.
void ReleaseControllerKey(int32_t key);
} // namespace qzsim
