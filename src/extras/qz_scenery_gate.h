#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix3f.h"
#include "core/numerics/qzvector3d.h"
#include "extras/qz_scenery_placedobject.h"

#include <cstdint>
#include <string_view>

// An oriented window that a model has to fly through in its forward direction: a race gate, pylon turn, chicane
// or start line, the passage under a limbo bar or a heli precision gate. Classifies one step of a flight against
// it. Owned by its course; render thread, inside the frame step.
class qz_scenery_gate
{
public:
    // Kinds, as indices of the kind table.
    static constexpr int32_t kStandard = 0;
    static constexpr int32_t kStart = 1;
    static constexpr int32_t kFinish = 2;
    static constexpr int32_t kLevel = 3;
    static constexpr int32_t kKnife = 4;
    static constexpr int32_t kTurnLeft = 5;
    static constexpr int32_t kTurnRight = 6;
    static constexpr int32_t kChicane = 7;
    static constexpr int32_t kQuadro = 8;
    static constexpr int32_t kStartLine = 9;
    static constexpr int32_t kOtherContest = 10;
    static constexpr int32_t kKindCount = 11;

    // Results of TestCrossing.
    static constexpr int32_t kNoCrossing = 0;
    static constexpr int32_t kTurnReached = 1;
    static constexpr int32_t kPassed = 2;
    static constexpr int32_t kMissed = 3;
    static constexpr int32_t kBackwardsOtherContest = 4;
    static constexpr int32_t kCrossedElsewhere = 5;

    // Index of the exact (case-sensitive) kind name; 0 for any other name, the empty one included.
    static int32_t KindFromName(std::string_view name);
    // The geometry names a course places for a kind; "" for none and outside the table.
    static const char* GetPylonName(int32_t kind);
    static const char* GetArrowName(int32_t kind);
    static const char* GetPlaneName(int32_t kind);

    // The rotation about z of a heading in degrees (clockwise seen from above): column 0 (cos a, -sin a, 0) is the
    // lateral direction, column 1 (sin a, cos a, 0) the heading, so the y axis turns onto the heading. Every piece
    // of contest geometry takes its headings through one of these two.
    static qzmatrix3d HeadingRotation(double degrees);
    static qzmatrix3f HeadingRotationF(float degrees);

    // Lateral and forward from the heading rotation, then Init with the kind of the name.
    qz_scenery_gate(const qzvector3d& basePoint, double heading, double width, double gateHeight,
                    std::string_view kindName, double tiltDegrees);
    qz_scenery_gate() = default;
    qz_scenery_gate(const qz_scenery_gate&) = delete;
    qz_scenery_gate& operator=(const qz_scenery_gate&) = delete;
    qz_scenery_gate(qz_scenery_gate&&) noexcept = default;
    qz_scenery_gate& operator=(qz_scenery_gate&&) noexcept = default;

    // The opening, the wider miss band and the pylon points of the kind; the points list is emptied first.
    void Init(const qzvector3d& basePoint, const qzvector3d& forwardDirection, const qzvector3d& lateralDirection,
              double width, double gateHeight, int32_t gateKind, double tiltDegrees);

    // Classifies the step from previous to current, 0 to 5 (the k results). A step with a position or a gate
    // direction that is not finite never counts: 0.
    int32_t TestCrossing(const qzvector3d& current, const qzvector3d& previous) const;
    // As above; for results 2 to 5 crossing receives where the step meets the gate plane, relative to the base
    // point; otherwise it is left alone.
    int32_t TestCrossing(const qzvector3d& current, const qzvector3d& previous, qzvector3d& crossing) const;

    int32_t kind = kStandard;
    qzvector3d position;          // m, the base point; a course may replace its z by its pylons' mean height
    double height = 0.0;          // m above the base point, the top of the opening
    qzvector3d forward;           // the direction to fly through
    qzvector3d lateral;           // forward turned 90 degrees to the right
    double lateral_minimum = 0.0; // m along lateral from the base point: the opening
    double lateral_maximum = 0.0;
    double wide_minimum = 0.0; // m: the band in which a crossing is a miss
    double wide_maximum = 0.0;
    double wide_height = 0.0;  // m: a miss only below this
    qzlist<qzvector3d> points; // where the pylons stand
    double tilt = 0.0;         // degrees, roll of the pylon geometry about forward
    int32_t number = 0;        // within its course
    qzlist<qz_scenery_placedobject> pylon_objects;
    qzlist<qz_scenery_placedobject> arrow_objects;
    qzlist<qz_scenery_placedobject> plane_objects;
};
