/*
 * Checks the arithmetic behind the transmitter picture: which stick code sits on which gimbal axis
 * in each of the nine modes, how far a stick tilts for a value, where its matrix puts the tip, and
 * how four axis values are found in the input table. Expected results are spelled out in kModes
 * and in local case lists and compared with the static functions of qztransmittersticks. The mode
 * is an argument of the calls that depend on it, and the tests share only the constant tables.
 */
#include "core/numerics/qzmatrix4d.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "sim/gui/qztransmittersticks.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace
{
// The transmitter's tables as its picture of the gimbals has them: the axis of stick codes 1 to 4, the code (minus
// 1) shown on axes 0 to 3, and the sign of codes 1 to 4.
struct modecase
{
    // Indexed by stick code minus 1. Each row is a permutation of 0 to 3, which is what makes an
    // inverse possible.
    int32_t axis_of_code[4];
    // Indexed by axis. In mode 1 axis_of_code starts with 2, so code 1 is on axis 2, and
    // code_on_axis[2] is therefore 0.
    int32_t code_on_axis[4];
    double sign_of_code[4];
};

// The row number is the mode. Rows 5 to 8 repeat rows 1 to 4 except for the sign of code 1, so a
// change to one half must be made in the other too.
const modecase kModes[9] = {
    {{0, 2, 1, 3}, {0, 2, 1, 3}, {1, 1, 1, 1}},  {{2, 0, 1, 3}, {1, 2, 0, 3}, {1, 1, 1, 1}},
    {{0, 2, 1, 3}, {0, 2, 1, 3}, {1, 1, 1, 1}},  {{2, 0, 3, 1}, {1, 3, 0, 2}, {1, 1, 1, 1}},
    {{0, 2, 3, 1}, {0, 3, 1, 2}, {1, 1, 1, 1}},  {{2, 0, 1, 3}, {1, 2, 0, 3}, {-1, 1, 1, 1}},
    {{0, 2, 1, 3}, {0, 2, 1, 3}, {-1, 1, 1, 1}}, {{2, 0, 3, 1}, {1, 3, 0, 2}, {-1, 1, 1, 1}},
    {{0, 2, 3, 1}, {0, 3, 1, 2}, {-1, 1, 1, 1}},
};

// Where the tip of a stick of length 100 ends up.
void Tip(const qzmatrix4d& m, double& x, double& y, double& z)
{
    // Sends the point (0, 0, 100) through the matrix: the third column scaled by 100, plus the
    // translation in the fourth.
    x = m.Get(0, 2) * 100.0 + m.Get(0, 3);
    y = m.Get(1, 2) * 100.0 + m.Get(1, 3);
    z = m.Get(2, 2) * 100.0 + m.Get(2, 3);
}
} // namespace

TEST(qztransmittersticks, TablesAreTheSetUpsAndTheCodeOnAxisIsTheirInverse)
{
    for (int32_t mode = 0; mode < 9; ++mode)
    {
        SCOPED_TRACE(mode);
        for (int32_t code = 1; code <= 4; ++code)
        {
            // Compared with the input set-up's own table as well as with kModes, so a change to
            // either one alone fails here.
            EXPECT_EQ(qztransmittersticks::AxisOfCode(mode, code), stick_mode_axis[mode][code - 1]);
            EXPECT_EQ(qztransmittersticks::AxisOfCode(mode, code), kModes[mode].axis_of_code[code - 1]);
            EXPECT_EQ(qztransmittersticks::SignOfCode(mode, code), double(stick_mode_sign[mode][code - 1]));
            EXPECT_EQ(qztransmittersticks::SignOfCode(mode, code), kModes[mode].sign_of_code[code - 1]);
            // Inverse both ways.
            EXPECT_EQ(qztransmittersticks::CodeOnAxis(mode, qztransmittersticks::AxisOfCode(mode, code)), code);
        }
        for (int32_t axis = 0; axis < 4; ++axis)
        {
            EXPECT_EQ(qztransmittersticks::CodeOnAxis(mode, axis) - 1, kModes[mode].code_on_axis[axis]);
            EXPECT_EQ(qztransmittersticks::AxisOfCode(mode, qztransmittersticks::CodeOnAxis(mode, axis)), axis);
        }
    }
    // A mode or code out of range gives -1, because 0 is a valid axis. An axis out of range gives
    // 0, because codes start at 1.
    EXPECT_EQ(qztransmittersticks::AxisOfCode(9, 1), -1);
    EXPECT_EQ(qztransmittersticks::AxisOfCode(-1, 1), -1);
    EXPECT_EQ(qztransmittersticks::AxisOfCode(2, 5), -1);
    EXPECT_EQ(qztransmittersticks::CodeOnAxis(2, 4), 0);
}

TEST(qztransmittersticks, ModesFiveToEightMoveOnlyTheThrottleTheOtherWay)
{
    for (int32_t mode = 1; mode <= 4; ++mode)
    {
        SCOPED_TRACE(mode);
        // Four different magnitudes, so two axes swapped by mistake cannot cancel out.
        const double values[4] = {0.5, -0.25, 0.75, -1.0};
        double normal[4];
        double reversed[4];
        qztransmittersticks::Angles(mode, values, normal);
        qztransmittersticks::Angles(mode + 4, values, reversed);
        for (int32_t axis = 0; axis < 4; ++axis)
        {
            const bool throttle = qztransmittersticks::CodeOnAxis(mode, axis) == 1;
            EXPECT_EQ(reversed[axis], throttle ? -normal[axis] : normal[axis]) << axis;
        }
    }
}

TEST(qztransmittersticks, AValueOfOneTiltsThirtyDegrees)
{
    struct tiltcase
    {
        int32_t axis;
        double value;
        double angle[4];
    };

    // One unit is 30 degrees. Axes 0 and 2 turn against the sign of their value, axes 1 and 3 with
    // it: 0.5 on axis 1 gives 15, -1 on axis 2 gives +30.
    const tiltcase cases[] = {
        {0, 1.0, {-30.0, 0.0, 0.0, 0.0}},
        {3, -1.0, {0.0, 0.0, 0.0, -30.0}},
        {1, 0.5, {0.0, 15.0, 0.0, 0.0}},
        {2, -1.0, {0.0, 0.0, 30.0, 0.0}},
    };
    for (const tiltcase& c : cases)
    {
        SCOPED_TRACE(c.axis);
        double values[4] = {0.0, 0.0, 0.0, 0.0};
        values[c.axis] = c.value;
        double angles[4];
        qztransmittersticks::Angles(2, values, angles);
        for (int32_t i = 0; i < 4; ++i)
        {
            EXPECT_DOUBLE_EQ(angles[i], c.angle[i]) << i;
        }
    }
    // A mode outside the tables shows as mode 0.
    const double values[4] = {1.0, 0.0, 0.0, 0.0};
    double angles[4];
    qztransmittersticks::Angles(42, values, angles);
    EXPECT_DOUBLE_EQ(angles[0], -30.0);
}

TEST(qztransmittersticks, StickMatricesStandAtThePivotsAndTilt)
{
    double x, y, z;
    // With no tilt the tip stands straight above the pivot, so x and y are the pivot itself and z
    // is the stick's length.
    Tip(qztransmittersticks::StickMatrix(0, 0.0, 0.0), x, y, z);
    EXPECT_NEAR(x, -250.0, 1e-9);
    EXPECT_NEAR(y, -32.0, 1e-9);
    EXPECT_NEAR(z, 100.0, 1e-9);
    // −30° about x: the tip leans towards +y (up the picture), by sin 30°.
    Tip(qztransmittersticks::StickMatrix(1, -30.0, 0.0), x, y, z);
    EXPECT_NEAR(x, 250.0, 1e-9);
    EXPECT_NEAR(y, -32.0 + 50.0, 1e-9);
    EXPECT_NEAR(z, 100.0 * std::cos(30.0 * 3.14159265358979323846 / 180.0), 1e-9);
    // +30° about y: the tip leans towards +x.
    Tip(qztransmittersticks::StickMatrix(1, 0.0, 30.0), x, y, z);
    EXPECT_NEAR(x, 250.0 + 50.0, 1e-9);
    EXPECT_NEAR(y, -32.0, 1e-9);
}

TEST(qztransmittersticks, ValuesComeFromTheControllerOrTheInputTable)
{
    // Mode 2 airplane: axis 0 throttle, axis 1 rudder, axis 2 elevator, axis 3 aileron.
    int32_t tableValues[128] = {};
    uint64_t tableKeys[128] = {};
    const uint32_t elevator = qztransmittersticks::FunctionOfAxis(2, 1, 2);
    const uint32_t aileron = qztransmittersticks::FunctionOfAxis(3, 1, 2);
    // Both results index the function table below, so a value out of range has to end the test
    // here.
    ASSERT_LT(elevator, 128u);
    ASSERT_LT(aileron, 128u);
    EXPECT_EQ(qzfunctioninfo_table[elevator]->stick, 2);
    EXPECT_EQ(qzfunctioninfo_table[aileron]->stick, 4);
    // Slots 7 and 90 have no relation to the axes: the value must be found by its key, not by its
    // position.
    tableKeys[7] = qzfunctioninfo_table[elevator]->name_hash;
    // The input table stores integers that carry the bits of a float, hence the bit_cast instead
    // of a conversion, which would turn 0.5 into 0.
    tableValues[7] = std::bit_cast<int32_t>(0.5f);
    tableKeys[90] = qzfunctioninfo_table[aileron]->name_hash;
    tableValues[90] = std::bit_cast<int32_t>(-0.25f);
    double values[4];
    qztransmittersticks::TableValues(tableValues, tableKeys, 1, 2, values);
    EXPECT_EQ(values[0], 0.0); // no throttle key: 0
    EXPECT_EQ(values[1], 0.0);
    EXPECT_EQ(values[2], 0.5);
    EXPECT_EQ(values[3], -0.25);

    // Without controller every axis rests.
    qztransmittersticks::ControllerValues(nullptr, 1, 2, values);
    for (double v : values)
    {
        // The array still held 0.5 and -0.25 from the call before, so the zeros must really have
        // been written.
        EXPECT_EQ(v, 0.0);
    }
}
