/*
 * Places a landing pad's decal and helper geometry, and scores landings on the pad.
 * LoadPadGeometry loads each of the two scenes and wraps every geometry in a placed object kept
 * beside it in the pad. EvaluateLanding works from the pad's pivot, axes and ranges alone, so it
 * needs no geometry to be loaded. It has two ways of scoring: linear and one-sided pads judge
 * offset, distance along the pad and heading, the other kinds only the distance from the pivot.
 */
#include "core/numerics/qzmatrix3f.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_landingpad.h"
#include "extras/qz_scenery_placedobject.h"
#include "sim/qzsim_loadmodel.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr char kLandingModule[] = "qz_scenery_extras";
// A pad decal is modelled 5 m square: the scale takes it to the pad's width and range.
constexpr double kPadModelScale = 0.2;
// Keeps the square root of a vertical axis finite; its direction criterion is then 0.
constexpr double kLandingTiny = 1.1754943508222875e-38;

// Nothing is put between folder and name, so the folder must end in a slash: "objects/" and "pad"
// give "objects/pad.qzb". The 4 is the length of the extension.
qzstring LandingJoined(const qzstring& folder, const qzstring& name)
{
    qzstring path = folder;
    path.Append(name);
    path.AppendChars(4, ".qzb");
    return path;
}

// The cast is not checked at run time: it relies on the scene's entries being qzxglgeometry
// objects.
qzxglgeometry* LandingGeometry(qzxglscene& scene, uint64_t index)
{
    return static_cast<qzxglgeometry*>(scene.geometries[index]);
}

void LandingHide(qz_scenery_placedobject& placed)
{
    placed.SetVisible(false);
    placed.SetSolid(false);
}
} // namespace

void qz_scenery_extras::LoadPadGeometry(qz_scenery_landingpad& pad)
{
    if (pad.geometry_name.GetLength() != 0)
    {
        // The objects point into the geometry: they go first.
        pad.pad_objects.Clear();
        pad.pad_geometry.Clear();
        const qzscenery* scenery = qzsim::GetScenery();
        const qzstring folder = pad.autoposition ? qzstring("objects/")
                                                 : (scenery != nullptr ? scenery->GetFolder() : qzstring("scenery/"));
        const qzstring path = LandingJoined(folder, pad.geometry_name);
        qzsysdebug::Debug(false, kLandingModule, "Loading Spot Landing Geometry '%s'\n", path);
        qzsim::LoadObjectGeometry(path, pad.pad_geometry, false);
        const qzvector3f pivot = {float(pad.landing_pivot.x), float(pad.landing_pivot.y), float(pad.landing_pivot.z)};
        // A pad 10 m wide with a range of 15 m gets the scales 2 and 3; the height is left as
        // modelled.
        const qzvector3f scale = {float(pad.landing_width * kPadModelScale), float(pad.landing_range * kPadModelScale),
                                  1.0f};
        for (uint64_t i = 0; i < pad.pad_geometry.geometries.GetCount(); ++i)
        {
            qzxglgeometry* geometry = LandingGeometry(pad.pad_geometry, i);
            qz_scenery_placedobject placed;
            if (pad.autoposition)
            {
                placed.PlaceOnGround(geometry, pivot, qz_scenery_gate::HeadingRotationF(float(pad.angle)), scale,
                                     float(pad.decal_offset));
            }
            else
            {
                placed.Place(geometry, geometry->matrix, false);
                LandingHide(placed);
            }
            pad.pad_objects.PushBack(std::move(placed));
        }
    }
    if (pad.helper_name.GetLength() != 0)
    {
        pad.helper_objects.Clear();
        pad.helper_geometry.Clear();
        qzsim::LoadObjectGeometry(LandingJoined(qzstring("objects/"), pad.helper_name), pad.helper_geometry, false);
        for (uint64_t i = 0; i < pad.helper_geometry.geometries.GetCount(); ++i)
        {
            qzxglgeometry* geometry = LandingGeometry(pad.helper_geometry, i);
            // The shift is made on a copy of the file's matrix. Elements 12 to 14 are its
            // translation, so the helper keeps its modelled turn and its offset from the pivot.
            qzmatrix4d transform = geometry->matrix;
            transform.m[12] += pad.landing_pivot.x;
            transform.m[13] += pad.landing_pivot.y;
            transform.m[14] += pad.landing_pivot.z;
            qz_scenery_placedobject placed;
            placed.Place(geometry, transform, false);
            LandingHide(placed);
            pad.helper_objects.PushBack(std::move(placed));
        }
    }
}

double qz_scenery_extras::EvaluateLanding(qz_scenery_landingpad& pad, const qzvector3d& position,
                                          const qzvector3d& axis, int32_t racer)
{
    if (racer < 0 || racer >= qz_scenery_contest::kRacerCount)
    {
        qzsysdebug::Debug(true, kLandingModule, "(EvaluateLanding: racer %d is not a slot 0 to 3)\n", racer);
        return 0.0;
    }
    // Cleared first, so that a landing outside the limits counts as 0 and does not add the slot's
    // previous score to the total again.
    pad.last[racer] = 0.0;
    const qzvector3d d = {position.x - pad.landing_pivot.x, position.y - pad.landing_pivot.y,
                          position.z - pad.landing_pivot.z};
    const qzvector3d& direction = pad.landing_direction;
    if (pad.kind == qz_scenery_landingpad::kLinear || pad.kind == qz_scenery_landingpad::kOneSided)
    {
        const qzvector3d& side = pad.side_axis;
        // A share of the width, for a side axis of length 1: with a width of 10 m, landing 4 m to
        // either side gives 0.4. The score ends at 1, so the pad reaches a full landing_width to
        // each side of its centre line.
        const double sideOffset = std::fabs(d.x * side.x + d.y * side.y + d.z * side.z) / pad.landing_width;
        const double along = d.x * direction.x + d.y * direction.y + d.z * direction.z;
        const double horizontal = std::sqrt(axis.x * axis.x + axis.y * axis.y + kLandingTiny);
        const double aligned = (axis.x / horizontal) * direction.x + (axis.y / horizontal) * direction.y;
        // A criterion of 1 scores nothing, so a one-sided pad gives 0 unless the model points
        // along the landing direction and came down beyond the pivot. A linear pad takes both
        // ways: with a range of 20 m, 5 m before or past the pivot is 0.25.
        double criterion = 1.0;
        if (pad.kind == qz_scenery_landingpad::kLinear)
        {
            criterion = std::fabs(along) / pad.landing_range;
        }
        else if (aligned > 0.0 && along > 0.0)
        {
            criterion = along / pad.landing_range;
        }
        // Full when aligned either way along the pad, nothing from about 35.26 degrees off (cos² = 2/3).
        const double directionCriterion = std::max(0.0, 3.0 * aligned * aligned - 2.0);
        qzsysdebug::Debug(false, kLandingModule,
                          "Landing: side_offset = %.2f, criterion = %.2f, direction_criterion = %.2f\n", sideOffset,
                          criterion, directionCriterion);
        // An infinite or NaN criterion, as a range of zero would give, fails these comparisons and
        // leaves the score at 0.
        if (sideOffset < 1.0 && criterion >= 0.0 && criterion <= 1.0)
        {
            // For example, a criterion of 0.25 with perfect alignment gives 75; a side offset of
            // 0.75 then halves it to 37.5.
            double score = (1.0 - criterion) * 100.0 * directionCriterion;
            // Full score across the middle half of the width, falling to nothing at its edge.
            if (sideOffset > 0.5)
            {
                score *= 1.0 - (sideOffset - 0.5) * 2.0;
            }
            pad.last[racer] = score;
        }
    }
    else
    {
        // Height difference counts in this distance and the model's heading does not. With a
        // full_score_range of 2 m and a landing_range of 10 m, landing 7 m away gives r = 0.5 and
        // 50 points; up to 2 m scores 100, from 12 m on 0.
        const double distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const double r = std::clamp((distance - pad.full_score_range) / pad.landing_range, 0.0, 1.0);
        pad.last[racer] = (1.0 - r) * 100.0;
    }
    pad.total[racer] += pad.last[racer];
    return pad.total[racer];
}
