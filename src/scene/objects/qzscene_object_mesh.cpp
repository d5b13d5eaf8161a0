/*
 * Keeps a static geometry's bounds in object and world space and decides for each pass whether it
 * is drawn. The constructor and SetTransform derive the world bounds from the local ones; the
 * world box and sphere getters and the culling only read the stored result. Cull runs its tests in
 * a fixed order and hands the surviving parts to the draw lists, each with its depth along the
 * view direction.
 */
#include "scene/objects/qzscene_object_mesh.h"

#include "renderer/qzcamera.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/qzscene.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <cmath>

namespace
{
// Projects the vector from the camera to the centre onto the view direction. The result is signed:
// a centre behind the camera gives a negative depth, and a sideways shift leaves it unchanged.
double DepthAlong(const qzvector3d& centre, const qzcamera& camera)
{
    return (centre.x - camera.position.x) * camera.direction.x + (centre.y - camera.position.y) * camera.direction.y +
           (centre.z - camera.position.z) * camera.direction.z;
}

double SquaredDistance(const qzvector3d& a, const qzvector3d& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Lets the constructor's initialiser list read the name before the body gets to test the geometry
// for null.
qzstring_u8 NameOf(const qzxglgeometry* geometry)
{
    return geometry != nullptr ? geometry->name : qzstring_u8();
}
} // namespace

qzscene_object_mesh::qzscene_object_mesh(qzxglgeometry* meshGeometry, const qzmatrix4d& meshTransform,
                                         uint64_t kindFlags, bool castsShadow, int32_t partMode, bool distanceLimited)
    : qzscene_object(meshGeometry, meshTransform, NameOf(meshGeometry), kindFlags, castsShadow, partMode)
    , distance_limited(distanceLimited ? 1 : 0)
{
    if (meshGeometry != nullptr)
    {
        meshGeometry->GetBoundingSphere(local_bounds.centre, local_bounds.radius);
        meshGeometry->GetBoundingBox(local_bounds.box_min, local_bounds.box_max);
    }
    world_bounds = qzscene_bounds::TransformBounds(local_bounds, transform);
}

void qzscene_object_mesh::GetCorners(qzscene_corners& corners)
{
    qzscene_bounds::TransformBoxCorners(local_bounds.box_min, local_bounds.box_max, transform, corners);
}

void qzscene_object_mesh::GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax)
{
    boxMin = world_bounds.box_min;
    boxMax = world_bounds.box_max;
}

void qzscene_object_mesh::GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius)
{
    sphereCentre = world_bounds.centre;
    sphereRadius = world_bounds.radius;
}

void qzscene_object_mesh::SetTransform(const qzmatrix4d& matrix)
{
    // The base call goes first, because the lines below transform by the stored matrix and not by
    // the argument.
    qzscene_object::SetTransform(matrix);
    world_bounds = qzscene_bounds::TransformBounds(local_bounds, transform);
    for (qzscene_object_part& part : parts)
    {
        part.world_bounds = qzscene_bounds::TransformBounds(part.local_bounds, transform);
    }
}

bool qzscene_object_mesh::Cull(qzcamera& cullCamera, const qzcamera& detailCamera, bool inside, bool shadowPass,
                               double distance, qzscene_drawlists* drawLists, int32_t kindList)
{
    const qzvector3d& centre = world_bounds.centre;
    const double radius = world_bounds.radius;
    // A NaN position fails no comparison below; with inside set and in a shadow pass nothing else would stop it.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z) || !std::isfinite(radius))
    {
        return false;
    }
    if (!inside && !qzscene_bounds::IsVisible(world_bounds, cullCamera))
    {
        return false;
    }
    // Squares are compared to spare the root. The radius widens the limit: with a distance of 1000
    // and a radius of 50 the object goes only once its centre is more than 1050 away, when its
    // whole sphere is beyond the limit.
    if (distance_limited != 0 &&
        SquaredDistance(centre, cullCamera.position) > (distance + radius) * (distance + radius))
    {
        return false;
    }
    if (!shadowPass)
    {
        const qzscene_cullsettings& settings = qzscene::GetCurrentCullSettings();
        if (!settings.IsDetailVisible(centre, radius, detailCamera, lod_scale) ||
            !settings.IsWithinViewDistance(centre, radius, cullCamera))
        {
            return false;
        }
    }
    // A null list asks for the visibility answer alone.
    if (drawLists == nullptr)
    {
        return true;
    }
    const int32_t group = int32_t(sort_group);
    if (parts.count == 1)
    {
        qzscene_object_part& part = parts[0];
        drawLists->AddDrawEntry(kindList, part.blended, this, transform,
                                DepthAlong(part.world_bounds.centre, cullCamera), part.patch, part.patch->shader_ids,
                                group);
        return true;
    }
    for (qzscene_object_part& part : parts)
    {
        if (qzscene_bounds::IsVisible(part.world_bounds, cullCamera))
        {
            drawLists->AddDrawEntry(kindList, part.blended, this, transform,
                                    DepthAlong(part.world_bounds.centre, cullCamera), part.patch,
                                    part.patch->shader_ids, group);
        }
    }
    // True means that the object passed its tests, even when no part was inside the frustum and
    // nothing was added.
    return true;
}
