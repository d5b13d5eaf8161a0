/*
 * Tests one sphere against the static scenery in two phases. GatherStatic runs first, stores the
 * radius and collects the scenery near the path of the centre; CollideStatic then walks that near
 * list as often as forces are computed and turns touching triangles into contacts. Both rebuild
 * the world centre from the body position and an offset passed in, not from the centre that
 * SetShape stores.
 */
#include "physics/collision/qzcontactsolver_sphere.h"

#include "physics/collision/qzcollision_object.h"

#include <cmath>

void qzcontactsolver_sphere::SetShape(const qzvector3d& centre, double radius)
{
    m_Centre = centre;
    m_Radius = radius;
}

void qzcontactsolver_sphere::GatherStatic(const qzvector3d& bodyPosition, const qzmatrix3d& axes,
                                          const qzvector3d& velocity, const qzvector3d& centreOffset, double radius,
                                          double interval)
{
    // CollideStatic takes no radius and tests with this one, so a changed radius takes effect from
    // the next gather.
    m_Radius = radius;
    const double* m = axes.m;
    const qzvector3d& o = centreOffset;
    // The rows of axes are the body axes in world coordinates: an offset of (1, 0, 0) adds m[0],
    // m[1], m[2]. CollideStatic expects its offset already turned this way.
    const qzvector3d c = {bodyPosition.x + m[0] * o.x + m[3] * o.y + m[6] * o.z,
                          bodyPosition.y + m[1] * o.x + m[4] * o.y + m[7] * o.z,
                          bodyPosition.z + m[2] * o.x + m[5] * o.y + m[8] * o.z};
    const qzvector3d end = {c.x + interval * velocity.x, c.y + interval * velocity.y, c.z + interval * velocity.z};
    const double offsetLength = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
    // An offset of (0.3, 0.4, 0) has length 0.5, so with radius 0.5 the query radius is 1.1.
    GatherNear(c, end, (offsetLength + radius) * 1.1);
}

bool qzcontactsolver_sphere::CollideStatic(const qzvector3d& bodyPosition, const qzvector3d& centreOffset)
{
    const qzvector3d c = {bodyPosition.x + centreOffset.x, bodyPosition.y + centreOffset.y,
                          bodyPosition.z + centreOffset.z};
    if (!BeginStaticTest(bodyPosition, c))
    {
        return false;
    }
    const qzcollision_nearstatic& nearStatic = GetNearStatic();
    for (uint64_t k = 0; k < nearStatic.count; ++k)
    {
        const qzcollision_nearobject& near = nearStatic.entries[k];
        // Converted once per object, since all its triangles are tested against the same local
        // centre.
        const qzvector3f local = ToLocal(*near.object, c);
        for (uint64_t i = 0; i < near.triangle_count; ++i)
        {
            // A true result ends both loops at once; the list is still closed through
            // FinishStaticTest.
            if (AddSphereContact(*near.object, *near.triangles[i], local, m_Radius, bodyPosition))
            {
                return FinishStaticTest();
            }
        }
    }
    return FinishStaticTest();
}
