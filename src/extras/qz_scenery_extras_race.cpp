/*
 * Furnishes a race course with its objects, using named parts from one geometry file.
 * LoadRaceGeometry loads that file into a scene kept by the course, then goes over the gates three
 * times: pylons first, then each gate's plane and arrow, then guide arrows along the curves
 * between gates. The first pass also resolves the ground under the gate points and sets the gate
 * heights that the later passes build on, so the order matters. Parts are found by name, turned by
 * a frame made from the gate's lateral and forward axes, and appended to the gate's own lists.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix3f.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_placedobject.h"
#include "extras/qz_scenery_race.h"
#include "sim/qzsim_loadmodel.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string_view>
#include <vector>

namespace
{
constexpr char kRaceGeometryModule[] = "qz_scenery_extras";
constexpr char kRaceGuideArrow[] = "ArrowGreen";
constexpr double kRaceDegrees = std::numbers::pi / 180.0;
constexpr double kRaceDiagonal = 0.7071067811865476; // cos 45°

// Guide arrows stand about two pylon heights apart along the curve, at least 0.05 and at most one mid-point of
// the curve's parameter apart.
constexpr double kRaceArrowStepMin = 0.05;
constexpr double kRaceArrowStepMax = 0.34;
// Taken in place of a step above 0.34, so that a short curve gets one centred arrow. With pylon
// height 20 and tangent length 100 the step is 40 / 100 = 0.4, which becomes 0.5: one arrow at s =
// 0.5, and the next step reaches 1.0 and ends the walk.
constexpr double kRaceArrowStepWide = 0.5;

// The first geometry of the file with exactly this name; null for the empty name or none. Names that were asked
// for and are missing are logged once a load.
qzxglgeometry* FindRacePart(qzxglscene& scene, std::string_view name, const qzstring& path,
                            std::vector<std::string_view>& missing)
{
    // A gate kind without such a part gives an empty name; that is no error and is not logged.
    if (name.empty())
    {
        return nullptr;
    }
    for (qzxglgeometry_base* base : scene.geometries)
    {
        const qzstring_u8& own = base->GetName();
        if (std::string_view(reinterpret_cast<const char*>(own.GetData()), own.GetLength()) == name)
        {
            return static_cast<qzxglgeometry*>(base);
        }
    }
    for (const std::string_view known : missing)
    {
        if (known == name)
        {
            return nullptr;
        }
    }
    // The list holds views, not copies, so a name passed in must outlive the whole load.
    missing.push_back(name);
    qzsysdebug::Debug(false, kRaceGeometryModule, "WARNING: part '%s' not found in race geometry '%s'\n",
                      std::string(name).c_str(), path);
    return nullptr;
}

qzvector3d RaceAdd(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

qzvector3d RaceSub(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

qzvector3d RaceScale(const qzvector3d& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}

double RaceLength(const qzvector3d& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// Turned by ±45° about the vertical, clockwise seen from above for the negative turn.
qzvector3d RaceTurnLeft45(const qzvector3d& v)
{
    // A length-keeping rotation of x and y: (1, 0) becomes (0.707, 0.707), and z stays as it is.
    return {kRaceDiagonal * (v.x - v.y), kRaceDiagonal * (v.x + v.y), v.z};
}

qzvector3d RaceTurnRight45(const qzvector3d& v)
{
    return {kRaceDiagonal * (v.x + v.y), kRaceDiagonal * (v.y - v.x), v.z};
}

// The frame whose columns are the given axes.
qzmatrix3d RaceFrame(const qzvector3d& x, const qzvector3d& y, const qzvector3d& z)
{
    qzmatrix3d frame;
    // Stored column by column: the x axis fills elements 0 to 2, y 3 to 5 and z 6 to 8. Swapping
    // rows and columns here would give the inverse turn.
    const double m[9] = {x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z};
    std::copy(std::begin(m), std::end(m), std::begin(frame.m));
    return frame;
}

// The geometry's own transform, then the frame, moved to the point.
qzmatrix4d RacePlacement(const qzxglgeometry& geometry, const qzmatrix3d& frame, const qzvector3d& point)
{
    qzmatrix4d placed;
    qzmatrix4d::MultiplyMatrix3d(frame, geometry.matrix, placed);
    // Added, not assigned: the product may already carry the geometry's own translation, and this
    // keeps it. Elements 12 to 14 are the translation column.
    placed.m[12] += point.x;
    placed.m[13] += point.y;
    placed.m[14] += point.z;
    return placed;
}

qzvector3f RaceToFloat(const qzvector3d& v)
{
    return {float(v.x), float(v.y), float(v.z)};
}

// Pylon k of n stands turned k/n of a full turn about the vertical, so a gate's two pylons face each other, and
// rolled by the gate's tilt about its forward axis. The rotations are composed in float32, as the meshes are.
qzmatrix3d RacePylonFrame(const qz_scenery_gate& gate, uint64_t k, uint64_t n)
{
    const qzvector3f lateral = RaceToFloat(gate.lateral);
    const qzvector3f forward = RaceToFloat(gate.forward);
    qzmatrix3f frame;
    const float m[9] = {lateral.x, lateral.y, lateral.z, forward.x, forward.y, forward.z, 0.0f, 0.0f, 1.0f};
    std::copy(std::begin(m), std::end(m), std::begin(frame.m));
    // The caller's loop runs k below n, so n is at least 1 here. For two pylons, k = 1 gives 360 /
    // 2 = 180 degrees; for four it gives 90.
    const float turn = float(double(k) * 360.0 / double(n));
    const qzmatrix3f spin =
        qzmatrix3f::FromAxisAngle(-turn * std::numbers::pi_v<float> / 180.0f, qzvector3f{0.0f, 0.0f, 1.0f});
    const qzmatrix3f roll = qzmatrix3f::FromAxisAngle(float(gate.tilt * kRaceDegrees), forward);
    // Applied from right to left: gate frame, spin, then roll. Rolling last about the gate's
    // forward axis tilts all pylons of a gate the same way, however far each one is spun.
    const qzmatrix3f rotation = qzmatrix3f::Multiply(roll, qzmatrix3f::Multiply(spin, frame));
    qzmatrix3d out;
    std::copy(std::begin(rotation.m), std::end(rotation.m), std::begin(out.m));
    return out;
}

// For parts that are only seen: unlike the pylons they are not added to the collision world. If
// Place fails, the list stays as it was.
void PlaceRaceHelper(qzxglgeometry* geometry, const qzmatrix4d& transform, qzlist<qz_scenery_placedobject>& list)
{
    qz_scenery_placedobject placed;
    if (placed.Place(geometry, transform, false))
    {
        list.PushBack(std::move(placed));
    }
}

// The curve from gate i to gate j (a cubic through both base points, leaving i and arriving at j along their
// forward directions, swung out round turn pylons) with copies of the arrow along it, appended to gate j.
void PlaceGuideArrows(const qz_scenery_race& course, const qz_scenery_gate& from, qz_scenery_gate& to,
                      qzxglgeometry* arrow)
{
    qzvector3d p0 = from.position;
    qzvector3d p1 = to.position;
    // Measured between the gate positions before any shift for turn pylons; it scales both end
    // directions, so the curve's swing grows with the gates' distance.
    const double d = RaceLength(RaceSub(p1, p0));
    qzvector3d t0 = RaceScale(from.forward, d);
    qzvector3d t1 = RaceScale(to.forward, d);
    if (from.kind == qz_scenery_gate::kTurnLeft)
    {
        p0 = RaceAdd(p0, RaceScale(from.lateral, course.pylon_height));
        t0 = RaceTurnLeft45(t0);
    }
    else if (from.kind == qz_scenery_gate::kTurnRight)
    {
        t0 = RaceTurnRight45(t0);
    }
    if (to.kind == qz_scenery_gate::kTurnLeft)
    {
        p1 = RaceAdd(p1, RaceScale(to.lateral, course.pylon_height));
        t1 = RaceTurnRight45(t1);
    }
    else if (to.kind == qz_scenery_gate::kTurnRight)
    {
        t1 = RaceTurnLeft45(t1);
    }
    // The point at s is (1 - s) p0 + s p1 + s (1 - s) bend. Equal end directions give a zero bend
    // and so a straight line.
    const qzvector3d bend = RaceSub(t0, t1);
    const qzvector3d chord = RaceSub(p1, p0);
    double s = 0.0;
    double ds = 0.0;
    do
    {
        // The derivative of that point by s: chord + (1 - 2s) bend. Its length is the distance
        // covered per unit of s, which the step below relies on.
        const qzvector3d tangent = RaceSub(chord, RaceScale(bend, 2.0 * s - 1.0));
        const double length = RaceLength(tangent);
        // The first pass, at s = 0, only works out a step, so no arrow stands in the gate being
        // left. A zero tangent has no direction and gets no arrow.
        if (s > 0.001 && length > 0.0)
        {
            const qzvector3d point =
                RaceAdd(RaceAdd(RaceScale(p0, 1.0 - s), RaceScale(p1, s)), RaceScale(bend, s * (1.0 - s)));
            const qzvector3d t = RaceScale(tangent, 1.0 / length);
            const double side = std::sqrt(t.y * t.y + t.x * t.x);
            // A vertical tangent has no horizontal side: the arrow keeps east as its side.
            const qzvector3d lateral = side > 0.0 ? qzvector3d{t.y / side, -t.x / side, 0.0} : qzvector3d{1, 0, 0};
            // The cross product of side and tangent completes a right-handed frame: side (1, 0, 0)
            // and tangent (0, 1, 0) give up (0, 0, 1).
            const qzvector3d up = {lateral.y * t.z - lateral.z * t.y, lateral.z * t.x - lateral.x * t.z,
                                   lateral.x * t.y - lateral.y * t.x};
            PlaceRaceHelper(arrow, RacePlacement(*arrow, RaceFrame(lateral, t, up), point), to.arrow_objects);
        }
        // Two pylon heights turned into a step of s. Height 20 and a straight 200 m curve give
        // 0.2, so arrows at 0.2, 0.4, 0.6 and 0.8. The small addend keeps the division finite at
        // zero length.
        ds = 2.0 * course.pylon_height / (length + 1e-6);
        if (ds > kRaceArrowStepMax)
        {
            ds = kRaceArrowStepWide;
        }
        // Written as a negated comparison so that a step that is not a number is caught too. The
        // minimum keeps s growing even for a pylon height of zero or less, and limits a curve to
        // 19 arrows.
        if (!(ds > kRaceArrowStepMin))
        {
            ds = kRaceArrowStepMin;
        }
        s += ds;
    } while (s < 1.0 - ds / 2.0);
}
} // namespace

// Returns false when the geometry file could not be loaded; the gates are grounded even then.
bool qz_scenery_extras::LoadRaceGeometry(qz_scenery_race& course)
{
    if (course.course_geometry != nullptr)
    {
        return true;
    }
    qzsysdebug::Debug(false, kRaceGeometryModule, "loading pylon race geometry '%s'\n", course.geometry_path);
    // Set before the load, so a later call returns early whatever the load gave, and pylons are
    // not placed a second time.
    course.course_geometry = std::make_unique<qzxglscene>();
    qzxglscene& scene = *course.course_geometry;
    // Without its file the course is still flown, unseen.
    const bool loaded = qzsim::LoadObjectGeometry(course.geometry_path, scene, true);
    if (!loaded)
    {
        qzsysdebug::Debug(true, kRaceGeometryModule, "(race geometry '%s' not found or empty)\n", course.geometry_path);
    }
    std::vector<std::string_view> missing;

    for (qz_scenery_gate* gate : course.gates)
    {
        const uint64_t count = gate->points.count;
        double sumZ = 0.0;
        for (qzvector3d& point : gate->points)
        {
            qz_scenery_placedobject::ResolveGroundMarker(point);
            sumZ += point.z;
        }
        if (count > 0)
        {
            // The mean of the resolved points: heights 100 and 104 give 102. Planes, gate arrows
            // and guide curves all start from this position. A gate without points keeps its
            // height.
            gate->position.z = sumZ / double(count);
        }
        qzxglgeometry* pylon =
            loaded ? FindRacePart(scene, qz_scenery_gate::GetPylonName(gate->kind), course.geometry_path, missing)
                   : nullptr;
        if (pylon == nullptr)
        {
            continue;
        }
        for (uint64_t k = 0; k < count; ++k)
        {
            qz_scenery_placedobject placed;
            if (!placed.Place(pylon, RacePlacement(*pylon, RacePylonFrame(*gate, k, count), gate->points[k]),
                              gate->kind != qz_scenery_gate::kStartLine))
            {
                continue;
            }
            // Must come before the move below, which hands the placed object over to the gate's
            // list.
            placed.AddToCollisionWorld();
            gate->pylon_objects.PushBack(std::move(placed));
        }
    }
    if (!loaded)
    {
        return false;
    }

    // A second pass, since it needs the scene and the gate heights set above. These parts stand
    // upright: the gate's tilt is not applied to them.
    for (qz_scenery_gate* gate : course.gates)
    {
        const qzmatrix3d frame = RaceFrame(gate->lateral, gate->forward, {0.0, 0.0, 1.0});
        if (qzxglgeometry* plane =
                FindRacePart(scene, qz_scenery_gate::GetPlaneName(gate->kind), course.geometry_path, missing))
        {
            PlaceRaceHelper(plane, RacePlacement(*plane, frame, gate->position), gate->plane_objects);
        }
        if (qzxglgeometry* arrow =
                FindRacePart(scene, qz_scenery_gate::GetArrowName(gate->kind), course.geometry_path, missing))
        {
            PlaceRaceHelper(arrow, RacePlacement(*arrow, frame, gate->position), gate->arrow_objects);
        }
    }

    qzxglgeometry* guide = FindRacePart(scene, kRaceGuideArrow, course.geometry_path, missing);
    const uint64_t gateCount = course.gates.count;
    // Joins each gate to the next one flown. With a start line S, gates A, B, C and at least one
    // lap, the curves are A to B, B to C and C to A; with no laps the last one is dropped.
    for (uint64_t i = 0; guide != nullptr && i < gateCount; ++i)
    {
        if (course.gates[i]->kind == qz_scenery_gate::kStartLine)
        {
            continue;
        }
        uint64_t j = i + 1;
        if (j >= gateCount)
        {
            if (course.number_of_laps <= 0)
            {
                break;
            }
            j = 0;
        }
        // The start line is not a gate to fly at, so the curve goes on to the gate behind it. If
        // it was the last gate, the check below ends the loop.
        if (course.gates[j]->kind == qz_scenery_gate::kStartLine)
        {
            ++j;
        }
        if (j >= gateCount)
        {
            break;
        }
        PlaceGuideArrows(course, *course.gates[i], *course.gates[j], guide);
    }
    return true;
}
