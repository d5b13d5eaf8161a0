/*
 * Picks the horizontal direction pilot 0 faces in the headset and stores it with the pilot.
 * SetVRLookDirection gathers the photo sphere, the aircraft and the runways into plain inputs,
 * Compute chooses among them without touching the scene, and a true result is written back to the
 * pilot. Recentring comes first and happens even when there is no pilot 0 to turn.
 */
#include "sim/qzsim_vrlook.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/sys/qzsysdebug.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "shell/rcsim_vrholder.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "world/photo_sphere.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <cmath>
#include <limits>

namespace
{
// A model with this flag is looked at directly; Compute skips the runway choice for it.
constexpr int32_t kVrLookGliderFlag = 0x8;
} // namespace

namespace qzsim_vrlook
{
bool Compute(const inputs& in, qzvector3d& direction)
{
    // The x and y of the look vector. The branches below may leave it at any length; the end of
    // the method scales it to 1.
    double b = 0.0;
    double c = 0.0;
    if (in.has_sphere_direction)
    {
        b = in.sphere_direction[0];
        c = in.sphere_direction[1];
        qzsysdebug::Debug(false, "sim", "look with photo sphere %u default direction = %.2f %.2f\n", in.sphere_index, b,
                          c);
    }
    else
    {
        if (!in.has_aircraft)
        {
            return false;
        }
        b = in.aircraft_position.x - in.viewer.x;
        c = in.aircraft_position.y - in.viewer.y;
        const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(in.aircraft_orientation);
        double hx = rotation.m[0];
        double hy = rotation.m[1];
        const double heading = std::sqrt(hx * hx + hy * hy);
        // An aircraft pointing straight up or down has no heading; hx and hy then stay near zero,
        // fail the alignment test below and leave the look on the aircraft.
        if (heading > std::numeric_limits<double>::epsilon())
        {
            hx /= heading;
            hy /= heading;
        }
        if (!in.glider && !in.runways.empty())
        {
            qzsysdebug::Debug(false, "sim", "viewer position = %.2f %.2f %.2f  viewer distance to model=%.2f\n",
                              in.viewer.x, in.viewer.y, in.viewer.z, std::sqrt(b * b + c * c));
            qzsysdebug::Debug(false, "sim", "model direction = %.2f %.2f\n", hx, hy);
            // Starting at the reach makes the limit part of the search: a runway at exactly 200 m
            // is not taken.
            double best = kRunwayReach;
            const qzsim_runway* chosen = nullptr;
            for (const qzsim_runway& runway : in.runways)
            {
                // For unit vectors 0.9 is about 26 degrees between heading and landing direction;
                // a runway at exactly 0.9 is skipped.
                if (hx * runway.direction.x + hy * runway.direction.y <= kRunwayAlignment)
                {
                    continue;
                }
                const double dx = runway.centre.x - in.viewer.x;
                const double dy = runway.centre.y - in.viewer.y;
                const double distance = std::sqrt(dx * dx + dy * dy);
                // Only a strictly nearer runway replaces one: of two at the same distance the first stays.
                if (distance < best)
                {
                    best = distance;
                    chosen = &runway;
                }
            }
            if (chosen != nullptr)
            {
                const double dx = chosen->centre.x - in.viewer.x;
                const double dy = chosen->centre.y - in.viewer.y;
                // Across the runway from the viewer's side.
                const double sign = chosen->axis.x * dx + chosen->axis.y * dy > 0.0 ? 1.0 : -1.0;
                // With the centre 30 m along +y from the viewer and an axis of (0, -1), the dot
                // product is -30, so the sign turns the look to (0, 1), toward the runway.
                b = sign * chosen->axis.x;
                c = sign * chosen->axis.y;
                qzsysdebug::Debug(false, "sim", "look at runway = %.2f %.2f\n", b, c);
            }
        }
    }
    const double d = std::sqrt(b * b + c * c);
    // The vector vanishes when the aircraft is straight above or below the viewer, or when a
    // sphere gives (0, 0).
    if (d > std::numeric_limits<double>::epsilon())
    {
        direction = qzvector3d{b / d, c / d, 0.0};
    }
    else
    {
        direction = qzvector3d{0.0, 0.0, 1.0};
    }
    return true;
}
} // namespace qzsim_vrlook

namespace qzsim
{
void SetVRLookDirection(rcsim_vrholder* vr, const qzvector3d& viewer, bool recentre)
{
    if (vr == nullptr)
    {
        return;
    }
    if (recentre)
    {
        vr->Recenter();
    }
    qzsimplayer* pilot = GetPlayer(0);
    if (pilot == nullptr)
    {
        return;
    }
    qzsim_vrlook::inputs in;
    in.viewer = viewer;
    const qzscenery* scenery = GetScenery();
    const int32_t sphere = pilot->GetViewerPositionIndex();
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (scenery != nullptr && sphere >= 0 && uint64_t(sphere) < scenery->photo_spheres.GetCount() &&
        scenery->photo_spheres[uint64_t(sphere)].has_vr_look_direction)
    {
        in.has_sphere_direction = true;
        in.sphere_index = uint32_t(sphere);
        in.sphere_direction[0] = scenery->photo_spheres[uint64_t(sphere)].vr_look_direction.x;
        in.sphere_direction[1] = scenery->photo_spheres[uint64_t(sphere)].vr_look_direction.y;
    }
    const qzscene* scene = qzscene::GetCurrent();
    const qzscenemodel* aircraft = scene != nullptr ? scene->FindModel(pilot->GetAircraftId()) : nullptr;
    if (aircraft != nullptr)
    {
        in.has_aircraft = true;
        in.aircraft_position = aircraft->state.position;
        in.aircraft_orientation = aircraft->state.orientation;
        in.glider = (aircraft->model_flags & kVrLookGliderFlag) != 0;
        // Runways are gathered together with the aircraft because Compute judges them by its
        // heading.
        in.runways = qzsim_runways::Get();
    }
    qzvector3d direction;
    // Without a sphere direction and without an aircraft the pilot keeps the way it looked.
    if (qzsim_vrlook::Compute(in, direction))
    {
        pilot->SetVrLookDirection(direction);
    }
}
} // namespace qzsim
