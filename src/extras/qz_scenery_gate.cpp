/*
 * Turns a gate description into a plane with an opening and a wider miss band, then judges single
 * flight steps against it. The constructor derives the lateral and forward directions from a
 * heading and hands them to Init, which sets the limits that the crossing test reads, so a
 * default-constructed gate needs Init before its results mean anything. The test works relative to
 * the base point: it looks for a turn round a pylon first, then for a change of side of the gate
 * plane, and last sorts the meeting point by opening, band and flight direction.
 */
#include "extras/qz_scenery_gate.h"

#include "core/numerics/qzvector3f.h"
#include "world/qzscenery_rotation.h"

#include <cmath>
#include <numbers>

namespace
{
// One row of the kind table. The row's index is the kind number, so the rows must stay in the
// order of the k constants in the header.
struct gate_kind_entry
{
    std::string_view name;
    const char* pylon;
    const char* arrow;
    const char* plane;
};

// clang-format off
constexpr gate_kind_entry kGateKinds[qz_scenery_gate::kKindCount] = {
    {"standard",      "Pylon",      "ArrowGreen", ""},
    {"start",         "PylonStart", "ArrowStart", ""},
    {"finish",        "PylonStart", "ArrowStart", ""},
    {"level",         "PylonLevel", "ArrowLevel", ""},
    {"knife",         "PylonKnife", "ArrowKnife", ""},
    {"turn_left",     "PylonTurn",  "ArrowLeft",  "PlaneLeft"},
    {"turn_right",    "PylonTurn",  "ArrowRight", "PlaneRight"},
    {"chicane",       "PylonTurn",  "ArrowGreen", ""},
    {"quadro",        "Pylon",      "",           ""},
    {"startline",     "StartLine",  "ArrowStart", "PlaneStart"},
    {"other_contest", "",           "",           ""},
};
// clang-format on

// A turn pylon counts as rounded only when the step passes its line within this distance.
constexpr double kTurnRadiusSquared = 50.0 * 50.0; // m²
// The open side of a turn pylon reaches this far; the closed side starts just past the pylon.
constexpr double kTurnReach = 10000.0; // m
// The opening takes in the pylon's own line: for a left turn it runs from -0.1 m to 10000 m along
// lateral.
constexpr double kTurnInner = 0.1;     // m
// A turn pylon and a start line are open upwards: their opening is many times the given height.
constexpr double kOpenHeightFactor = 100.0;

// Null for a kind outside 0 to 10, which the three name getters below turn into an empty string.
const gate_kind_entry* KindEntry(int32_t kind)
{
    return kind >= 0 && kind < qz_scenery_gate::kKindCount ? &kGateKinds[kind] : nullptr;
}

double Project(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

qzvector3d Difference(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

bool IsFinitePoint(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

int32_t qz_scenery_gate::KindFromName(std::string_view name)
{
    for (int32_t kindIndex = 0; kindIndex < kKindCount; ++kindIndex)
    {
        if (kGateKinds[kindIndex].name == name)
        {
            return kindIndex;
        }
    }
    return kStandard;
}

const char* qz_scenery_gate::GetPylonName(int32_t kindIndex)
{
    const gate_kind_entry* entry = KindEntry(kindIndex);
    return entry != nullptr ? entry->pylon : "";
}

const char* qz_scenery_gate::GetArrowName(int32_t kindIndex)
{
    const gate_kind_entry* entry = KindEntry(kindIndex);
    return entry != nullptr ? entry->arrow : "";
}

const char* qz_scenery_gate::GetPlaneName(int32_t kindIndex)
{
    const gate_kind_entry* entry = KindEntry(kindIndex);
    return entry != nullptr ? entry->plane : "";
}

qzmatrix3d qz_scenery_gate::HeadingRotation(double degrees)
{
    return qzscenery_RotationFromHeading(degrees);
}

qzmatrix3f qz_scenery_gate::HeadingRotationF(float degrees)
{
    // The same angle arithmetic as the scenery's double form, in float32.
    return qzmatrix3f::FromAxisAngle(-degrees * (std::numbers::pi_v<float> / 180.0f), qzvector3f{0.0f, 0.0f, 1.0f});
}

qz_scenery_gate::qz_scenery_gate(const qzvector3d& basePoint, double heading, double width, double gateHeight,
                                 std::string_view kindName, double tiltDegrees)
{
    const qzmatrix3d rotation = HeadingRotation(heading);
    // The matrix is stored column by column: elements 0 to 2 are its first column, 3 to 5 its
    // second.
    const qzvector3d lateralDirection = {rotation.m[0], rotation.m[1], rotation.m[2]};
    const qzvector3d forwardDirection = {rotation.m[3], rotation.m[4], rotation.m[5]};
    Init(basePoint, forwardDirection, lateralDirection, width, gateHeight, KindFromName(kindName), tiltDegrees);
}

void qz_scenery_gate::Init(const qzvector3d& basePoint, const qzvector3d& forwardDirection,
                           const qzvector3d& lateralDirection, double width, double gateHeight, int32_t gateKind,
                           double tiltDegrees)
{
    kind = gateKind;
    position = basePoint;
    forward = forwardDirection;
    lateral = lateralDirection;
    tilt = tiltDegrees;
    height = gateHeight;
    // Common limits first; the switch below overrides some of them. A width of 10 m and a height
    // of 5 m give an opening from -5 to 5 m and a miss band from -15 to 15 m, 15 m high.
    lateral_minimum = -width / 2.0;
    lateral_maximum = width / 2.0;
    wide_minimum = -1.5 * width;
    wide_maximum = 1.5 * width;
    wide_height = 3.0 * gateHeight;
    points.Clear();
    switch (kind)
    {
    // The opening lies to the right of the single pylon. With a height of 5 m it reaches 500 m up,
    // while flying forwards up to 15 m to the left of the pylon and below 5 m is a miss.
    case kTurnLeft:
        points.PushBack(basePoint);
        lateral_minimum = -kTurnInner;
        lateral_maximum = kTurnReach;
        wide_minimum = -3.0 * gateHeight;
        wide_height = gateHeight;
        height = kOpenHeightFactor * gateHeight;
        break;
    case kTurnRight:
        points.PushBack(basePoint);
        lateral_minimum = -kTurnReach;
        lateral_maximum = -kTurnInner;
        wide_maximum = 3.0 * gateHeight;
        wide_height = gateHeight;
        height = kOpenHeightFactor * gateHeight;
        break;
    // The width still bounds the opening here; only its height is opened up, and the miss band
    // drops to the given height.
    case kStartLine:
        points.PushBack(basePoint);
        wide_height = gateHeight;
        height = kOpenHeightFactor * gateHeight;
        break;
    default:
    {
        // Two pylons, half the width to either side of the base point; the one on the negative
        // lateral side is stored first.
        const double half = width / 2.0;
        points.PushBack(
            qzvector3d{basePoint.x - half * lateral.x, basePoint.y - half * lateral.y, basePoint.z - half * lateral.z});
        points.PushBack(
            qzvector3d{basePoint.x + half * lateral.x, basePoint.y + half * lateral.y, basePoint.z + half * lateral.z});
        break;
    }
    }
}

int32_t qz_scenery_gate::TestCrossing(const qzvector3d& current, const qzvector3d& previous) const
{
    qzvector3d crossing;
    return TestCrossing(current, previous, crossing);
}

int32_t qz_scenery_gate::TestCrossing(const qzvector3d& current, const qzvector3d& previous, qzvector3d& crossing) const
{
    // A broken model state (NaN, infinity) would fall through every comparison below into "crossed elsewhere";
    // it must never count as a crossing.
    if (!IsFinitePoint(current) || !IsFinitePoint(previous))
    {
        return kNoCrossing;
    }
    // From here on positions are relative to the base point, so crossing.z is directly the height
    // above it.
    const qzvector3d toCurrent = Difference(current, position);
    const qzvector3d toPrevious = Difference(previous, position);
    const qzvector3d step = Difference(current, previous);

    // The turn test comes before the plane test, so a step that does both reports the turn and
    // leaves crossing untouched.
    if (kind == kTurnLeft || kind == kTurnRight)
    {
        const double sideways = Project(step, lateral);
        const bool turningWay = kind == kTurnLeft ? sideways > 0.0 : sideways < 0.0;
        // The step crosses the vertical plane through the pylon along the forward direction.
        const bool passesPylonLine = Project(toPrevious, lateral) * Project(toCurrent, lateral) < 0.0;
        // The distance runs from the step's end to the base point in three dimensions, so height
        // counts too: 40 m out and 40 m up is about 57 m, too far.
        if (turningWay && passesPylonLine && Project(toCurrent, toCurrent) < kTurnRadiusSquared)
        {
            return kTurnReached;
        }
    }

    // Signed distances from the gate plane; only opposite signs, hence a negative product, mean
    // that the step went through it.
    const double aheadCurrent = Project(toCurrent, forward);
    const double aheadPrevious = Project(toPrevious, forward);
    // A gate with a broken direction, or a step too far out to measure, crosses nothing.
    if (!std::isfinite(aheadCurrent) || !std::isfinite(aheadPrevious) || aheadCurrent * aheadPrevious >= 0.0)
    {
        return kNoCrossing;
    }

    // Weight of the previous point. With 3 m now and -1 m before, t is 3 / 4, and -1 * 0.75 + 3 *
    // 0.25 = 0 puts the mix on the plane. The signs differ here, so the divisor is not zero.
    const double t = aheadCurrent / (aheadCurrent - aheadPrevious);
    crossing = {toPrevious.x * t + toCurrent.x * (1.0 - t), toPrevious.y * t + toCurrent.y * (1.0 - t),
                toPrevious.z * t + toCurrent.z * (1.0 - t)};
    const double up = crossing.z;
    const double side = Project(crossing, lateral);
    const bool forwards = Project(step, forward) > 0.0;

    if (up > 0.0 && up < height && side > lateral_minimum && side < lateral_maximum)
    {
        if (forwards)
        {
            return kPassed;
        }
        // Going backwards through the opening is a miss for the kinds under default, turn pylons
        // included; the listed kinds have their own results.
        switch (kind)
        {
        case kOtherContest:
            return kBackwardsOtherContest;
        case kStart:
        case kFinish:
        case kQuadro:
        case kStartLine:
            return kCrossedElsewhere;
        default:
            return kMissed;
        }
    }
    // The band has no lower limit, so a forward crossing below the base point can be a miss too.
    // For the 10 m by 5 m gate, 8 m to the side and 3 m up lands here.
    if (forwards && up < wide_height && side > wide_minimum && side < wide_maximum)
    {
        return kMissed;
    }
    return kCrossedElsewhere;
}
