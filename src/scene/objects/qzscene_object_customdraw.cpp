/*
 * Gives objects without geometry a sphere to be culled and measured by. The constructor and
 * SetTransform copy the translation of the transform into world_centre, and the box, sphere and
 * culling methods read that copy together with world_radius. Cull passes both to the routine
 * shared with the geometry-based aids, which adds the draw entry.
 */
#include "scene/objects/qzscene_object_customdraw.h"

#include "scene/objects/qzscene_object_extras.h"

qzscene_object_customdraw::qzscene_object_customdraw(const qzstring_u8& objectName, const qzmatrix4d& objectTransform)
    : qzscene_object(nullptr, objectTransform, objectName, 32, false, kPartsByPatch)
{
    enabled = 1;
    // A virtual call made by the base constructor would not reach this class's SetTransform, so
    // the centre is set here as well.
    world_centre = {transform.m[12], transform.m[13], transform.m[14]};
}

bool qzscene_object_customdraw::IsOwnedByScene(int32_t) const
{
    return false;
}

void qzscene_object_customdraw::GetCorners(qzscene_corners& corners)
{
    qzscene_bounds::TransformBoxCorners(
        {local_centre.x - local_radius, local_centre.y - local_radius, local_centre.z - local_radius},
        {local_centre.x + local_radius, local_centre.y + local_radius, local_centre.z + local_radius}, transform,
        corners);
}

void qzscene_object_customdraw::GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax)
{
    // At the default radius of 1, a centre of (10, 0, 5) gives a box from (9, -1, 4) to (11, 1,
    // 6).
    boxMin = {world_centre.x - world_radius, world_centre.y - world_radius, world_centre.z - world_radius};
    boxMax = {world_centre.x + world_radius, world_centre.y + world_radius, world_centre.z + world_radius};
}

void qzscene_object_customdraw::GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius)
{
    sphereCentre = world_centre;
    sphereRadius = world_radius;
}

void qzscene_object_customdraw::SetTransform(const qzmatrix4d& matrix)
{
    // The base call comes first because the centre is read from the stored transform.
    qzscene_object::SetTransform(matrix);
    world_centre = {transform.m[12], transform.m[13], transform.m[14]};
}

bool qzscene_object_customdraw::Cull(qzcamera& cullCamera, const qzcamera& detailCamera, bool inside, bool shadowPass,
                                     double, qzscene_drawlists* drawLists, int32_t kindList)
{
    // At the default bias of -1000, an object 50 m ahead is entered at depth -950.
    return qzscene_object_extras::CullSphere(*this, world_centre, world_radius, lod_scale, true, depth_bias, cullCamera,
                                             detailCamera, inside, shadowPass, drawLists, kindList);
}
