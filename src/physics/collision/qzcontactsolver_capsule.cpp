/*
 * Collides a capsule with the static scenery by placing spheres along its axis. GatherStatic
 * stores the radius and collects the objects near the path of the coming interval; CollideStatic
 * then tests the samples against those objects' triangles and relies on both. SetShape keeps the
 * body-frame ends and axis for readers of the record, while the two other methods take the ends
 * from their caller.
 */
#include "physics/collision/qzcontactsolver_capsule.h"

#include "physics/collision/qzcollision_object.h"
#include "physics/collision/qzcontactsolver_math.h"

#include <cmath>

namespace
{
constexpr double kCapsuleDegenerateLength = 2.220446049250313e-16; // m

// The samples sit at j / 7 of the axis, the factor rounded to single precision as the tests run.
constexpr float kSampleStep = 1.0f / 7.0f;
} // namespace

void qzcontactsolver_capsule::SetShape(const qzvector3d& endA, const qzvector3d& endB, double radius)
{
    m_EndA = endA;
    m_EndB = endB;
    m_Radius = radius;
    const qzvector3d d = {endB.x - endA.x, endB.y - endA.y, endB.z - endA.z};
    const double length = qzcontactsolver_Length(d);
    // Dividing by a length near zero would give a useless axis, so a fixed unit vector stands in.
    m_Axis = length > kCapsuleDegenerateLength ? qzvector3d{d.x / length, d.y / length, d.z / length}
                                               : qzvector3d{0.0, 0.0, 1.0};
}

void qzcontactsolver_capsule::GatherStatic(const qzvector3d& bodyPosition, const qzmatrix3d& axes,
                                           const qzvector3d& velocity, const qzvector3d& endA, const qzvector3d& endB,
                                           double radius, double interval)
{
    m_Radius = radius;
    const double sweep = qzcontactsolver_Length(velocity) * interval + radius;
    const double size = qzcontactsolver_Length({endA.x - endB.x, endA.y - endB.y, endA.z - endB.z}) / 2.0 + radius;
    // Either segment covers the swept capsule, and the choice keeps the smaller search radius.
    // With half length 1, radius 0.2, speed 10 and interval 0.01, sweep is 0.3 and size 1.2, so
    // the axis is searched with radius 0.33.
    if (sweep >= size)
    {
        const qzvector3d middle = {(endA.x + endB.x) / 2.0, (endA.y + endB.y) / 2.0, (endA.z + endB.z) / 2.0};
        const qzvector3d start = qzcontactsolver_BodyToWorld(bodyPosition, axes, middle);
        const qzvector3d end = {start.x + interval * velocity.x, start.y + interval * velocity.y,
                                start.z + interval * velocity.z};
        GatherNear(start, end, 1.1 * size);
        return;
    }
    GatherNear(qzcontactsolver_BodyToWorld(bodyPosition, axes, endA),
               qzcontactsolver_BodyToWorld(bodyPosition, axes, endB), 1.1 * sweep);
}

bool qzcontactsolver_capsule::CollideStatic(const qzvector3d& bodyPosition, const qzvector3d& endA,
                                            const qzvector3d& endB)
{
    // BeginStaticTest has to stand first: it clears the list even when the body position then
    // proves invalid.
    if (!BeginStaticTest(endA, endB) || qzvector3d_IsInvalid(bodyPosition))
    {
        return false;
    }
    const qzcollision_nearstatic& nearStatic = GetNearStatic();
    for (uint64_t k = 0; k < nearStatic.count; ++k)
    {
        const qzcollision_nearobject& near = nearStatic.entries[k];
        const qzvector3f a = ToLocal(*near.object, endA);
        const qzvector3f b = ToLocal(*near.object, endB);
        const qzvector3f ab = {b.x - a.x, b.y - a.y, b.z - a.z};
        for (uint64_t i = 0; i < near.triangle_count; ++i)
        {
            for (int j = 0; j < kSamples; ++j)
            {
                // j runs from 0 to 7, so the samples reach from end A to end B, both included.
                const float t = static_cast<float>(j) * kSampleStep;
                const qzvector3f p = {a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t};
                // One triangle can add a contact for several samples; a full list ends the test at
                // once, and the contacts found so far still get registered.
                if (AddSphereContact(*near.object, *near.triangles[i], p, m_Radius, bodyPosition))
                {
                    return FinishStaticTest();
                }
            }
        }
    }
    return FinishStaticTest();
}
