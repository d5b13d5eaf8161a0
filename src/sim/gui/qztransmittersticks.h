#pragma once
#include "core/numerics/qzmatrix4d.h"

#include <cstdint>

class qzcontroller_rc;

// The transmitter window's gimbal geometry: which control function each of its four displayed axes shows in a
// display mode, the sign of each stick code there, and the tilt of the two sticks from the axis values. Axis 0 and
// 1 are the left stick's vertical and horizontal movement, axis 2 and 3 the right one's; ±1 tilts a stick ±30°.
// The axes and signs are the controller set-up's stick-mode tables. Any thread: no state.
class qztransmittersticks
{
public:
    static constexpr int32_t kModeCount = 9;
    static constexpr int32_t kAxisCount = 4;
    static constexpr double kTilt = 30.0;    // degrees at a value of 1
    static constexpr double kPivotX = 250.0; // the sticks' pivots at (∓250, −32, 0) in the window's view
    static constexpr double kPivotY = -32.0;

    // The displayed axis of stick code 1 to 4 (throttle, elevator, rudder, aileron); −1 outside the tables.
    static int32_t AxisOfCode(int32_t mode, int32_t code);
    // The stick code 1 to 4 shown on axis 0 to 3; 0 outside the tables.
    static int32_t CodeOnAxis(int32_t mode, int32_t axis);
    // +1 or −1; modes 5 to 8 reverse code 1. 1 outside the tables.
    static double SignOfCode(int32_t mode, int32_t code);
    // A mode from a controller or a list box, kept to 0..8 (anything else shows as mode 0).
    static int32_t ValidMode(int32_t mode);

    // The tilts in degrees from the four axis values: [0] left stick about x, [1] left about y, [2] right about x,
    // [3] right about y.
    static void Angles(int32_t mode, const double values[kAxisCount], double angles[kAxisCount]);
    // The model matrix of stick 0 (left) or 1 (right): its pivot × rotation about x × rotation about y.
    static qzmatrix4d StickMatrix(int32_t stick, double angleX, double angleY);

    // The function index each axis shows for a model kind (1 airplane, 2 helicopter); above 127 for none.
    static uint32_t FunctionOfAxis(int32_t axis, int32_t modelKind, int32_t mode);
    // The controller's current values of the axes' functions; 0 without controller or function.
    static void ControllerValues(const qzcontroller_rc* controller, int32_t modelKind, int32_t mode,
                                 double values[kAxisCount]);
    // The values of the axes' functions from a model's input table (float values stored bitwise, keys the hashed
    // function names); a missing key gives 0.
    static void TableValues(const int32_t tableValues[128], const uint64_t tableKeys[128], int32_t modelKind,
                            int32_t mode, double values[kAxisCount]);
};
