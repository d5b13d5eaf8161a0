/*
 * Keeps thermals going around the flying model. Unless the sole wind field is indoor, each run of
 * qzwindfield_UpdateThermals derives the scales from the model's radius, sets every thermal's fade
 * by its distance from a point ahead, and offers each inactive one a single random spot. Ahead and
 * qzwindfield_FindThermalSpot read the shared scales, so these are set before either is called.
 * The helper model's id is kept here too, and belongs to the host that gave it.
 */
#include "world/qzwindfield_thermals.h"

#include "core/numerics/qzrandom.h"
#include "core/sys/qzsysdebug.h"
#include "world/qzwindfield.h"
#include "world/qzwindfield_helperhost.h"
#include "world/thermal.h"

#include <algorithm>
#include <cmath>

namespace
{
qzwindfield_thermalscales g_Scales;
qzwindfield_helperhost* g_Host = nullptr;
int32_t g_Helper = -1; // scene-model id of the helper model

double Uniform()
{
    return qzrandom_generator.NextUniform();
}

// Where the model will be in 4 × s seconds.
qzvector3d Ahead(const qzvector3d& position, const qzvector3d& velocity)
{
    // At s = 1 the area is 400 m and the lead 4 s, so 20 m/s puts the point 80 m ahead.
    const double lead = g_Scales.area * 0.01;
    return {position.x + lead * velocity.x, position.y + lead * velocity.y, position.z + lead * velocity.z};
}
} // namespace

const qzwindfield_thermalscales& qzwindfield_GetThermalScales()
{
    return g_Scales;
}

bool qzwindfield_FindThermalSpot(const qzvector3d& modelPosition, const qzvector3d& modelVelocity, qzvector3d& spot)
{
    const qzvector3d ahead = Ahead(modelPosition, modelVelocity);
    const double area = g_Scales.area;
    const double u1 = Uniform();
    const double u2 = Uniform();
    const double u3 = Uniform();
    spot.x = ahead.x + 2.0 * area * u1 - area;
    spot.y = ahead.y + 2.0 * area * u2 - area;
    // With size 40 and u3 from 0 to 1 this runs from 240 m below the model to 40 m above it; the
    // clamp then keeps it at least 1 m over the ground.
    spot.z = modelPosition.z + (7.0 * u3 - 6.0) * g_Scales.size;
    const float lowest = qzwindfield_GetGroundHeight(spot) + 1.0f;
    if (spot.z < double(lowest))
    {
        spot.z = double(lowest);
    }
    // Not inside another thermal's reach: six radii across, two up and down.
    for (const thermal* other : thermal::GetThermals())
    {
        if (!other->IsActive())
        {
            continue;
        }
        const qzvector3d foot = other->GetBottom();
        const double radius = other->GetRadius();
        const double across = 6.0 * radius;
        const double up = 2.0 * radius;
        const double dx = foot.x - spot.x;
        const double dy = foot.y - spot.y;
        const double dz = foot.z - spot.z;
        // Radius 40, dx = 120, dy = 0 and dz = 40 give 0.25 + 0.25 = 0.5, so the spot is refused;
        // it still holds the refused position then.
        if ((dx * dx + dy * dy) / (across * across) + dz * dz / (up * up) < 1.0)
        {
            return false;
        }
    }
    return true;
}

void qzwindfield_UpdateThermals(const qzvector3d& modelPosition, const qzvector3d& modelVelocity,
                                const qzvector3d& light, double modelRadius)
{
    const qzlist<qzwindfield*, 8>& fields = qzwindfield_GetFields();
    if (fields.count == 1 && fields[0]->m_Indoor != 0)
    {
        return;
    }
    // A radius of 12 gives s = 4, size 160 and area 1600; below a radius of 3 the scales stop
    // shrinking.
    const double s = std::max(modelRadius / 3.0, 1.0);
    g_Scales.size = 40.0 * s;
    g_Scales.area = 400.0 * s;
    g_Scales.riseScale = 60.0 * std::sqrt(s);
    g_Scales.decayScale = 300.0 * s;
    const qzvector3d ahead = Ahead(modelPosition, modelVelocity);
    const double area2 = g_Scales.area * g_Scales.area;

    for (thermal* t : thermal::GetThermals())
    {
        // Thermals far from where the model will be wear down faster.
        const auto distance = [&](const qzvector3d& p)
        {
            const double dx = p.x - ahead.x;
            const double dy = p.y - ahead.y;
            const double dz = 2.0 * (p.z - ahead.z);
            return dx * dx + dy * dy + dz * dz;
        };
        // The nearer end counts. At area 400, 800 m away on the level gives 0.7 * 640000 / 160000
        // - 1 = 1.8; the fade starts beyond about 1.2 areas.
        const double d = 0.7 * std::min(distance(t->GetBottom()), distance(t->GetTop()));
        t->SetFade(d > area2 ? d / area2 - 1.0 : 0.0);

        qzvector3d spot;
        // The active test comes first, so running thermals draw no random numbers. A thermal whose
        // spot is refused tries again at the next run.
        if (t->IsActive() || !qzwindfield_FindThermalSpot(modelPosition, modelVelocity, spot))
        {
            continue;
        }
        qzvector3d n = {0.0, 0.0, 1.0};
        if (fields.count > 0)
        {
            const qzvector3f sampled = fields[0]->SampleLevel(spot, float(g_Scales.size));
            n = {double(sampled.x), double(sampled.y), double(sampled.z)};
        }
        // Ground facing the light, the sun high: strong thermals; ground turned away: none.
        const double o = -(n.x * light.x + n.y * light.y + n.z * light.z) * (2.0 - light.z);
        // Flat ground under light straight down gives o = 1 * 3 = 3 and passes 120 to Spawn; level
        // light gives 0 and no thermal.
        if (o >= 0.2)
        {
            t->Spawn(spot, g_Scales.size, 2.0 * g_Scales.size, 40.0 * o);
        }
    }
}

void qzwindfield_SetHelperHost(qzwindfield_helperhost* host)
{
    g_Host = host;
    // The old id means nothing to a new host, so the next load starts afresh.
    g_Helper = -1;
}

void qzwindfield_LoadThermalHelper()
{
    // An id alone is not enough: the model may have left the scene since, and is then loaded again
    // under a new id.
    if (g_Host == nullptr || (g_Helper >= 0 && g_Host->HasSceneModel(g_Helper)))
    {
        return;
    }
    g_Helper = g_Host->LoadHelperObject("thermals", "thermals", "objects/helpers/", "", "sound/");
    if (g_Helper < 0)
    {
        qzsysdebug::Debug(false, "qzwindfield",
                          "WARNING: no thermals: the helper model 'objects/helpers/thermals' could not be loaded\n");
    }
}

void qzwindfield_RemoveThermalHelper()
{
    if (g_Host != nullptr && g_Helper >= 0)
    {
        g_Host->RemoveSceneModel(g_Helper);
    }
    g_Helper = -1;
}

int32_t qzwindfield_GetThermalHelper()
{
    return g_Helper;
}
