/*
 * Turns four stick axis values into the two sticks' tilt angles and model matrices. The values
 * come from a live controller or from a model's hashed input table; both paths ask FunctionOfAxis
 * which function an axis shows, and write 0 where there is none. Angles then applies the mode's
 * signs, and StickMatrix takes one stick's pair of angles.
 */
#include "sim/gui/qztransmittersticks.h"

#include "core/numerics/qzvector3d.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"

#include <bit>
#include <numbers>

int32_t qztransmittersticks::ValidMode(int32_t mode)
{
    return mode >= 0 && mode < kModeCount ? mode : 0;
}

int32_t qztransmittersticks::AxisOfCode(int32_t mode, int32_t code)
{
    if (mode < 0 || mode >= kModeCount || code < 1 || code > kAxisCount)
    {
        return -1;
    }
    // Codes count from 1 and table columns from 0, so code 4 reads column 3.
    return stick_mode_axis[mode][code - 1];
}

// Inverts AxisOfCode by trying each code, so the two directions cannot disagree.
int32_t qztransmittersticks::CodeOnAxis(int32_t mode, int32_t axis)
{
    for (int32_t code = 1; code <= kAxisCount; ++code)
    {
        if (AxisOfCode(mode, code) == axis)
        {
            return code;
        }
    }
    return 0;
}

double qztransmittersticks::SignOfCode(int32_t mode, int32_t code)
{
    if (mode < 0 || mode >= kModeCount || code < 1 || code > kAxisCount)
    {
        return 1.0;
    }
    // Only the entry's sign counts, so the result is exactly 1 or -1 whatever its size.
    return stick_mode_sign[mode][code - 1] < 0.0f ? -1.0 : 1.0;
}

void qztransmittersticks::Angles(int32_t mode, const double values[kAxisCount], double angles[kAxisCount])
{
    // Must come before the lookups: mode 9 would otherwise get sign 1 on each axis instead of mode
    // 0's signs.
    mode = ValidMode(mode);
    for (int32_t axis = 0; axis < kAxisCount; ++axis)
    {
        // The vertical axes tilt about x, forward (positive) away from the pilot; the horizontal ones about y.
        const double direction = axis % 2 == 0 ? -kTilt : kTilt;
        // With sign 1, a value of 0.5 gives -15 degrees on axis 0 and 15 on axis 1; sign -1 swaps
        // these.
        angles[axis] = values[axis] * SignOfCode(mode, CodeOnAxis(mode, axis)) * direction;
    }
}

qzmatrix4d qztransmittersticks::StickMatrix(int32_t stick, double angleX, double angleY)
{
    constexpr double kRadians = std::numbers::pi / 180.0;
    qzmatrix4d pivot; // column-major: the translation is the last column
    pivot.m[12] = stick == 0 ? -kPivotX : kPivotX;
    pivot.m[13] = kPivotY;
    qzmatrix4d tilted;
    qzmatrix4d::Multiply(pivot, qzmatrix4d::FromAxisAngle(angleX * kRadians, qzvector3d{1.0, 0.0, 0.0}), tilted);
    qzmatrix4d result;
    // The y rotation is multiplied in last, so it acts on the stick first, about an axis that then
    // tilts with x.
    qzmatrix4d::Multiply(tilted, qzmatrix4d::FromAxisAngle(angleY * kRadians, qzvector3d{0.0, 1.0, 0.0}), result);
    return result;
}

uint32_t qztransmittersticks::FunctionOfAxis(int32_t axis, int32_t modelKind, int32_t mode)
{
    // Returning the table size for "none" lets callers reject it with the same bound check that
    // guards their indexing.
    const uint32_t function = qzfunctioninfo_FindByStick(axis, modelKind, ValidMode(mode));
    // Place 0 is a heading, never a stick function: the finder's "none".
    return function == 0 ? uint32_t(qzfunctioninfo::kTableSize) : function;
}

void qztransmittersticks::ControllerValues(const qzcontroller_rc* controller, int32_t modelKind, int32_t mode,
                                           double values[kAxisCount])
{
    for (int32_t axis = 0; axis < kAxisCount; ++axis)
    {
        const uint32_t function = FunctionOfAxis(axis, modelKind, mode);
        values[axis] = controller != nullptr && function < uint32_t(qzfunctioninfo::kTableSize)
                           ? double(controller->GetFunctionValueAt(int32_t(function)))
                           : 0.0;
    }
}

void qztransmittersticks::TableValues(const int32_t tableValues[128], const uint64_t tableKeys[128], int32_t modelKind,
                                      int32_t mode, double values[kAxisCount])
{
    for (int32_t axis = 0; axis < kAxisCount; ++axis)
    {
        values[axis] = 0.0;
        const uint32_t function = FunctionOfAxis(axis, modelKind, mode);
        if (function >= uint32_t(qzfunctioninfo::kTableSize) || qzfunctioninfo_table[function] == nullptr)
        {
            continue;
        }
        const uint64_t key = qzfunctioninfo_table[function]->name_hash;
        for (int32_t i = 0; i < 128; ++i)
        {
            // A zero key never matches, so the axis keeps its 0; with duplicate keys the first
            // slot wins.
            if (tableKeys[i] == key && key != 0)
            {
                // The integer holds a float's bits: 1065353216 (0x3F800000) reads as 1.0, where a
                // numeric conversion would give the huge integer.
                values[axis] = double(std::bit_cast<float>(tableValues[i]));
                break;
            }
        }
    }
}
