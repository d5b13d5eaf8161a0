/*
 * Tests how a scenery gate classifies the step from a previous to a current position, and how its
 * kind, opening, names and heading rotation are set up. Hand-worked tables pin the result codes,
 * signs and dimensions, while a randomized test compares TestCrossing with a separate long double
 * calculation. That calculation reads the axes, kind and limits from the gate under test, so it
 * checks the classification only; the tables are what catch a wrong axis or band. The tests share
 * no mutable state and can run in any order.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix3f.h"
#include "core/numerics/qzvector3d.h"
#include "extras/qz_scenery_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string_view>

namespace qz_scenery_gate_testing
{
constexpr double kGateNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kGateInf = std::numeric_limits<double>::infinity();

// One row of the step table. The positions are stored in travel order, previous then current,
// whereas TestCrossing takes current first, so swapping the two at the call would reverse every
// step.
struct step_case
{
    const char* what;
    std::string_view kind_name;
    double heading; // degrees
    double width;
    double height;
    qzvector3d previous;
    qzvector3d current;
    int32_t expected;
};

// The independent reference: where the segment from q to p meets the plane through b with normal f, found in
// long double from q's side, and the class of that point by the gate's bands.
struct reference
{
    // Starts false so that an early return near a boundary leaves the step undecided, and the
    // caller skips it whatever result holds.
    bool decided = false; // false when a value lies too close to a boundary to call
    int32_t result = 0;
    long double x = 0.0L, y = 0.0L, z = 0.0L; // crossing relative to the base point
};

// The long double arguments promote the components of b, so the products and sums are not rounded
// to double first.
long double DotLong(long double ax, long double ay, long double az, const qzvector3d& b)
{
    return ax * b.x + ay * b.y + az * b.z;
}

// The margin is absolute and far larger than double rounding at the coordinates used here. Outside
// it, the gate's double arithmetic and the reference must fall on the same side of a boundary.
bool NearEdge(long double a, long double b)
{
    return std::fabs(a - b) < 1e-7L;
}

// Here p is the current position and q the previous one, the same order as TestCrossing. The turn
// rule comes first and returns at once, so a rounded pylon is never also judged as a plane
// crossing.
reference ReferenceCrossing(const qz_scenery_gate& gate, const qzvector3d& p, const qzvector3d& q)
{
    reference r;
    // Casting the first operand makes the subtraction itself run in long double; casting the
    // difference would keep the double rounding.
    const long double px = (long double)p.x - gate.position.x, py = (long double)p.y - gate.position.y,
                      pz = (long double)p.z - gate.position.z;
    const long double qx = (long double)q.x - gate.position.x, qy = (long double)q.y - gate.position.y,
                      qz = (long double)q.z - gate.position.z;
    const long double sx = px - qx, sy = py - qy, sz = pz - qz;
    // Turn kinds can be satisfied by moving sideways past the pylon, without crossing the gate's
    // plane. For a left turn at the origin with heading 0, going from (-1, 0, 5) to (1, 0, 5)
    // gives sideways = 2, opposite side signs and a squared distance of 26, so the turn is
    // reached.
    if (gate.kind == qz_scenery_gate::kTurnLeft || gate.kind == qz_scenery_gate::kTurnRight)
    {
        const long double sideways = DotLong(sx, sy, sz, gate.lateral);
        const long double sideP = DotLong(px, py, pz, gate.lateral);
        const long double sideQ = DotLong(qx, qy, qz, gate.lateral);
        const long double distance2 = px * px + py * py + pz * pz;
        // Any of these values near its boundary makes the whole step undecided, even if the plane
        // test below could have settled it.
        if (NearEdge(sideways, 0) || NearEdge(sideP, 0) || NearEdge(sideQ, 0) || NearEdge(distance2, 2500))
        {
            return r;
        }
        // The direction matters: a left turn needs movement along lateral, a right turn movement
        // against it. The distance limit of 50 is measured in three dimensions from the current
        // position only.
        const bool way = gate.kind == qz_scenery_gate::kTurnLeft ? sideways > 0 : sideways < 0;
        if (way && (sideP < 0) != (sideQ < 0) && distance2 < 2500)
        {
            r.decided = true;
            r.result = qz_scenery_gate::kTurnReached;
            return r;
        }
    }
    const long double aheadP = DotLong(px, py, pz, gate.forward);
    const long double aheadQ = DotLong(qx, qy, qz, gate.forward);
    // Beyond this point both distances are at least 1e-7 from zero, which also keeps the divisor
    // below away from zero once their signs differ.
    if (NearEdge(aheadP, 0) || NearEdge(aheadQ, 0))
    {
        return r;
    }
    r.decided = true;
    if ((aheadP < 0) == (aheadQ < 0))
    {
        r.result = qz_scenery_gate::kNoCrossing;
        return r;
    }
    // Fraction of the step, measured from q, at which the distance along forward becomes zero.
    // With aheadQ = -1 and aheadP = 3 it is 1 / 4, a quarter of the way from q to p.
    const long double s = -aheadQ / (aheadP - aheadQ);
    r.x = qx + s * sx;
    r.y = qy + s * sy;
    r.z = qz + s * sz;
    const long double up = r.z;
    const long double side = DotLong(r.x, r.y, r.z, gate.lateral);
    const bool forwards = DotLong(sx, sy, sz, gate.forward) > 0;
    // All limits are checked, including those that would not affect this kind or direction. That
    // drops a few more steps than needed but keeps the rule simple.
    for (const long double edge : {0.0L, (long double)gate.height, (long double)gate.wide_height})
    {
        r.decided = r.decided && !NearEdge(up, edge);
    }
    for (const double edge : {gate.lateral_minimum, gate.lateral_maximum, gate.wide_minimum, gate.wide_maximum})
    {
        r.decided = r.decided && !NearEdge(side, edge);
    }
    // The comparisons are strict, so a crossing exactly on an edge is outside the opening. The
    // table's edge rows rely on this: x = 5 with width 10 is a miss, not a pass.
    const bool inside = up > 0 && up < gate.height && side > gate.lateral_minimum && side < gate.lateral_maximum;
    if (inside && forwards)
    {
        r.result = qz_scenery_gate::kPassed;
    }
    else if (inside)
    {
        // Going backwards through the opening depends on the kind. Kinds not named here, such as
        // standard, level or the turns, count it as a miss.
        switch (gate.kind)
        {
        case qz_scenery_gate::kOtherContest:
            r.result = qz_scenery_gate::kBackwardsOtherContest;
            break;
        case qz_scenery_gate::kStart:
        case qz_scenery_gate::kFinish:
        case qz_scenery_gate::kQuadro:
        case qz_scenery_gate::kStartLine:
            r.result = qz_scenery_gate::kCrossedElsewhere;
            break;
        default:
            r.result = qz_scenery_gate::kMissed;
            break;
        }
    }
    else if (forwards && up < gate.wide_height && side > gate.wide_minimum && side < gate.wide_maximum)
    {
        r.result = qz_scenery_gate::kMissed;
    }
    else
    {
        r.result = qz_scenery_gate::kCrossedElsewhere;
    }
    return r;
}
} // namespace qz_scenery_gate_testing

using namespace qz_scenery_gate_testing;

// Expected values are literal numbers, so renumbering the result constants fails here. With width
// and height 10 the opening is 5 to each side and the miss band reaches 15 sideways and 30 up: x =
// 8 gives 3, while x = 20 or z = 35 gives 5.
TEST(qz_scenery_gate, ClassifiesTheStepsOfTheGateTable)
{
    // clang-format off
    const step_case cases[] = {
        {"through the middle",        "standard",      0, 10, 10, {0, -1, 5},    {0, 1, 5},    2},
        {"through it backwards",      "standard",      0, 10, 10, {0, 1, 5},     {0, -1, 5},   3},
        {"beside the opening",        "standard",      0, 10, 10, {8, -1, 5},    {8, 1, 5},    3},
        {"beyond the miss band",      "standard",      0, 10, 10, {20, -1, 5},   {20, 1, 5},   5},
        {"above the miss band",       "standard",      0, 10, 10, {0, -1, 35},   {0, 1, 35},   5},
        {"staying on one side",       "standard",      0, 10, 10, {0, -3, 5},    {0, -1, 5},   0},
        {"on the lateral edge",       "standard",      0, 10, 10, {5, -1, 5},    {5, 1, 5},    3},
        {"on the bottom edge",        "standard",      0, 10, 10, {0, -1, 0},    {0, 1, 0},    3},
        {"on the top edge",           "standard",      0, 10, 10, {0, -1, 10},   {0, 1, 10},   3},
        {"headed east",               "standard",     90, 10, 10, {-1, 0, 5},    {1, 0, 5},    2},
        {"headed east, stays west",  "standard",     90, 10, 10, {-3, -1, 5},   {-3, 1, 5},   0},
        {"turn pylon rounded",        "turn_left",     0, 10, 20, {-1, 0, 5},    {1, 0, 5},    1},
        {"far out on the open side",  "turn_left",     0, 10, 20, {500, -1, 5},  {500, 1, 5},  2},
        {"on the closed side",        "turn_left",     0, 10, 20, {-1, -1, 5},   {-1, 1, 5},   3},
        {"far out on the closed side","turn_left",     0, 10, 20, {-100, -1, 5}, {-100, 1, 5}, 5},
        {"right turn rounded",        "turn_right",    0, 10, 20, {1, 0, 5},     {-1, 0, 5},   1},
        {"right turn, open side",     "turn_right",    0, 10, 20, {-500, -1, 5}, {-500, 1, 5}, 2},
        {"right turn, closed side",   "turn_right",    0, 10, 20, {1, -1, 5},    {1, 1, 5},    3},
        {"capital letter: standard",  "Chicane",       0, 10, 10, {8, -1, 5},    {8, 1, 5},    3},
        {"other contest backwards",   "other_contest", 0, 10, 10, {0, 1, 5},     {0, -1, 5},   4},
        {"start backwards",           "start",         0, 10, 10, {0, 1, 5},     {0, -1, 5},   5},
        {"start line, high up",       "startline",     0, 10, 10, {0, -1, 500},  {0, 1, 500},  2},
    };
    // clang-format on
    for (const step_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qz_scenery_gate gate({0, 0, 0}, c.heading, c.width, c.height, c.kind_name, 0.0);
        EXPECT_EQ(gate.TestCrossing(c.current, c.previous), c.expected);
    }
}

// A plain sign test would accept some of these steps: NaN < 0 is false and -1 < 0 is true, so the
// ends seem to lie on opposite sides of the plane. The gate must return kNoCrossing instead, also
// when its own heading is NaN.
TEST(qz_scenery_gate, NonFiniteStepsNeverCount)
{
    const qz_scenery_gate gate({0, 0, 0}, 0.0, 10.0, 10.0, "standard", 0.0);
    const qz_scenery_gate turn({0, 0, 0}, 0.0, 10.0, 20.0, "turn_left", 0.0);
    const qz_scenery_gate broken({0, 0, 0}, kGateNaN, 10.0, 10.0, "standard", 0.0);

    // clang-format off
    const struct
    {
        const char* what;
        // Refers to one of the gates above, which must outlive the table.
        const qz_scenery_gate& gate;
        qzvector3d previous;
        qzvector3d current;
    } cases[] = {
        {"NaN height now",            gate,   {0, -1, 5},     {0, 1, kGateNaN}},
        {"NaN lateral before",        gate,   {kGateNaN, -1, 5},  {0, 1, 5}},
        {"NaN along the heading",     gate,   {0, -1, 5},     {0, kGateNaN, 5}},
        {"infinite step",             gate,   {0, -kGateInf, 5},  {0, 1, 5}},
        {"NaN at a turn pylon",       turn,   {-1, 0, 5},     {kGateNaN, 0, 5}},
        {"gate of a NaN heading",     broken, {0, -1, 5},     {0, 1, 5}},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.gate.TestCrossing(c.current, c.previous), qz_scenery_gate::kNoCrossing);
    }
}

TEST(qz_scenery_gate, RandomStepsAgreeWithALongDoubleSegmentPlaneCrossing)
{
    // The fixed seed makes a failing index from the trace reproducible with the same build.
    std::mt19937_64 random(280);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int32_t> kinds(0, qz_scenery_gate::kKindCount - 1);
    // The array needs one name per kind. Too many names fail to compile, but after a rise in
    // kKindCount the unfilled entries would be null pointers and must not reach the gate's name
    // parameter.
    const char* const names[qz_scenery_gate::kKindCount] = {"standard", "start",     "finish",       "level",
                                                            "knife",    "turn_left", "turn_right",   "chicane",
                                                            "quadro",   "startline", "other_contest"};
    int32_t decided = 0;
    int32_t seen[6] = {};
    for (int32_t i = 0; i < 10000; ++i)
    {
        const qzvector3d base = {100.0 * unit(random), 100.0 * unit(random), 20.0 * unit(random)};
        const qz_scenery_gate gate(base, 180.0 * unit(random), 16.0 + 14.0 * unit(random), 16.0 + 14.0 * unit(random),
                                   names[kinds(random)], 0.0);
        // Steps start within 40 of the base sideways and from 10 below to 50 above it, so that
        // openings, miss bands and the space beyond them are all hit.
        const qzvector3d previous = {base.x + 40.0 * unit(random), base.y + 40.0 * unit(random),
                                     base.z + 20.0 + 30.0 * unit(random)};
        const qzvector3d current = {previous.x + 30.0 * unit(random), previous.y + 30.0 * unit(random),
                                    previous.z + 5.0 * unit(random)};
        const reference expected = ReferenceCrossing(gate, current, previous);
        if (!expected.decided)
        {
            continue;
        }
        ++decided;
        SCOPED_TRACE(i);
        // Starting from NaN exposes a crossing that was not written, because EXPECT_NEAR fails on
        // NaN.
        qzvector3d crossing = {kGateNaN, kGateNaN, kGateNaN};
        const int32_t result = gate.TestCrossing(current, previous, crossing);
        // The assertion ends the test on a mismatch, so the index into seen below is one of the
        // reference's results, 0 to 5.
        ASSERT_EQ(result, expected.result);
        ++seen[result];
        // Results 0 and 1 come without a plane crossing in the reference, so there is no point to
        // compare. For the others the gate reports the point relative to its base, not in world
        // coordinates.
        if (result >= qz_scenery_gate::kPassed)
        {
            EXPECT_NEAR(crossing.x, double(expected.x), 1e-9);
            EXPECT_NEAR(crossing.y, double(expected.y), 1e-9);
            EXPECT_NEAR(crossing.z, double(expected.z), 1e-9);
        }
    }
    // Guards against a test that passes by skipping: at most 99 of the 10000 steps may be
    // undecided, and each result must occur at least once.
    EXPECT_GT(decided, 9900);
    for (int32_t result = 0; result < 6; ++result)
    {
        EXPECT_GT(seen[result], 0) << "result " << result << " never came up";
    }
}

// Matching is case-sensitive and does not trim, so "Chicane", an empty name and "turn_left " with
// its trailing space all become kind 0. A geometry a kind lacks is an empty string, never null,
// since EXPECT_STREQ tells the two apart.
TEST(qz_scenery_gate, KindNamesAreExactAndSelectTheirGeometries)
{
    // clang-format off
    const struct
    {
        std::string_view name;
        int32_t kind;
        const char* pylon;
        const char* arrow;
        const char* plane;
    } cases[] = {
        {"standard",      0,  "Pylon",      "ArrowGreen", ""},
        {"start",         1,  "PylonStart", "ArrowStart", ""},
        {"finish",        2,  "PylonStart", "ArrowStart", ""},
        {"level",         3,  "PylonLevel", "ArrowLevel", ""},
        {"knife",         4,  "PylonKnife", "ArrowKnife", ""},
        {"turn_left",     5,  "PylonTurn",  "ArrowLeft",  "PlaneLeft"},
        {"turn_right",    6,  "PylonTurn",  "ArrowRight", "PlaneRight"},
        {"chicane",       7,  "PylonTurn",  "ArrowGreen", ""},
        {"quadro",        8,  "Pylon",      "",           ""},
        {"startline",     9,  "StartLine",  "ArrowStart", "PlaneStart"},
        {"other_contest", 10, "",           "",           ""},
        {"Chicane",       0,  "Pylon",      "ArrowGreen", ""},
        {"",              0,  "Pylon",      "ArrowGreen", ""},
        {"turn_left ",    0,  "Pylon",      "ArrowGreen", ""},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t kind = qz_scenery_gate::KindFromName(c.name);
        EXPECT_EQ(kind, c.kind);
        EXPECT_STREQ(qz_scenery_gate::GetPylonName(kind), c.pylon);
        EXPECT_STREQ(qz_scenery_gate::GetArrowName(kind), c.arrow);
        EXPECT_STREQ(qz_scenery_gate::GetPlaneName(kind), c.plane);
    }
    // Kinds just outside the valid range, on either side, must give an empty name too.
    EXPECT_STREQ(qz_scenery_gate::GetPylonName(-1), "");
    EXPECT_STREQ(qz_scenery_gate::GetPlaneName(qz_scenery_gate::kKindCount), "");
}

// With width 8 and height 5, a standard gate opens 4 to each side, and its miss band reaches 12
// sideways and 15 up. For turns and the start line the opening is 500 high while the miss band is
// only 5 high.
TEST(qz_scenery_gate, InitSetsTheOpeningMissBandAndPylonsByKind)
{
    const qzvector3d base = {10, 20, 3};

    // clang-format off
    const struct
    {
        std::string_view kind_name;
        double lateral_minimum, lateral_maximum, wide_minimum, wide_maximum, wide_height, height;
        int32_t point_count;
    } cases[] = {
        {"standard",   -4,     4,      -12, 12, 15,  5,   2},
        {"knife",      -4,     4,      -12, 12, 15,  5,   2},
        {"turn_left",  -0.1,   10000,  -15, 12, 5,   500, 1},
        {"turn_right", -10000, -0.1,   -12, 15, 5,   500, 1},
        {"startline",  -4,     4,      -12, 12, 5,   500, 1},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind_name);
        // Headed east: lateral points south.
        const qz_scenery_gate gate(base, 90.0, 8.0, 5.0, c.kind_name, 12.0);
        EXPECT_DOUBLE_EQ(gate.lateral_minimum, c.lateral_minimum);
        EXPECT_DOUBLE_EQ(gate.lateral_maximum, c.lateral_maximum);
        EXPECT_DOUBLE_EQ(gate.wide_minimum, c.wide_minimum);
        EXPECT_DOUBLE_EQ(gate.wide_maximum, c.wide_maximum);
        EXPECT_DOUBLE_EQ(gate.wide_height, c.wide_height);
        EXPECT_DOUBLE_EQ(gate.height, c.height);
        EXPECT_EQ(gate.tilt, 12.0);
        // Must stop the test on a mismatch, because the lines below index into points.
        ASSERT_EQ(gate.points.GetCount(), uint64_t(c.point_count));
        if (c.point_count == 1)
        {
            EXPECT_EQ(gate.points[0].x, base.x);
            EXPECT_EQ(gate.points[0].y, base.y);
            continue;
        }
        // Pylons stand at the lateral limits, minimum first. Lateral is (0, -1) here, so -4 gives
        // y = 20 + 4 = 24 and +4 gives y = 20 - 4 = 16.
        EXPECT_NEAR(gate.points[0].x, 10.0, 1e-12);
        EXPECT_NEAR(gate.points[0].y, 24.0, 1e-12);
        EXPECT_NEAR(gate.points[1].x, 10.0, 1e-12);
        EXPECT_NEAR(gate.points[1].y, 16.0, 1e-12);
        EXPECT_EQ(gate.points[1].z, 3.0);
    }
}

TEST(qz_scenery_gate, HeadingRotationTurnsTheYAxisOntoTheHeading)
{
    // Includes a negative heading and one beyond a full turn, so callers need not normalize the
    // angle.
    for (const double heading : {0.0, 30.0, 90.0, 180.0, -45.0, 400.0})
    {
        SCOPED_TRACE(heading);
        const double a = heading * std::numbers::pi / 180.0;
        // Element order m[0..8]: the rows of the heading rotation as the scenery's angles are written.
        const double expected[9] = {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1};
        const qzmatrix3d r = qz_scenery_gate::HeadingRotation(heading);
        const qzmatrix3f f = qz_scenery_gate::HeadingRotationF(float(heading));
        for (int k = 0; k < 9; ++k)
        {
            EXPECT_NEAR(r.m[k], expected[k], 1e-15);
            // The looser tolerance allows for float rounding of the angle: 400 degrees is about 7
            // radians, where neighbouring floats are roughly 5e-7 apart.
            EXPECT_NEAR(f.m[k], expected[k], 2e-6);
        }
        // v' = R v with v the y axis is column 1.
        EXPECT_NEAR(r.Get(0, 1), std::sin(a), 1e-15);
        EXPECT_NEAR(r.Get(1, 1), std::cos(a), 1e-15);
        EXPECT_EQ(r.Get(2, 1), 0.0);
    }
    const qzmatrix3d north = qz_scenery_gate::HeadingRotation(0.0);
    const qzmatrix3d east = qz_scenery_gate::HeadingRotation(90.0);
    EXPECT_EQ(north.Get(1, 1), 1.0);
    // Heading 90 must take the y axis to +x. The comparisons allow a tolerance because pi / 2 is
    // not exact in double, so its cosine comes out tiny rather than zero.
    EXPECT_NEAR(east.Get(0, 1), 1.0, 1e-15);
    EXPECT_NEAR(east.Get(1, 1), 0.0, 1e-15);
}
