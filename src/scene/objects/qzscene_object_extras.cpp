/*
 * Culls training-aid objects by one sphere and turns the survivors into draw entries. The
 * constructor takes the sphere from the geometry in local space, and SetTransform carries its
 * centre into the world, where the bounds queries and Cull read it. CullSphere is static and takes
 * its sphere and bias as arguments, so objects outside this class hierarchy can use the same
 * tests.
 */
#include "scene/objects/qzscene_object_extras.h"

#include "renderer/qzcamera.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/qzscene.h"
#include "xgl/geometry/qzxglgeometry.h"

namespace
{
// Runs in the constructor's initializer list, before the body can test the pointer, so the null
// case has to be handled here.
qzstring_u8 ExtrasNameOf(const qzxglgeometry* geometry)
{
    return geometry != nullptr ? geometry->name : qzstring_u8("unknown");
}

qzvector3d ExtrasApply(const qzmatrix4d& matrix, const qzvector3d& point)
{
    // The matrix is stored by columns with the translation in m[12] to m[14], and the point counts
    // as having a fourth coordinate of 1.
    const double* m = matrix.m;
    return {m[0] * point.x + m[4] * point.y + m[8] * point.z + m[12],
            m[1] * point.x + m[5] * point.y + m[9] * point.z + m[13],
            m[2] * point.x + m[6] * point.y + m[10] * point.z + m[14]};
}
} // namespace

qzscene_object_extras::qzscene_object_extras(qzxglgeometry* extrasGeometry, const qzmatrix4d& extrasTransform,
                                             int32_t partMode)
    : qzscene_object(extrasGeometry, extrasTransform, ExtrasNameOf(extrasGeometry), 32, false, partMode)
{
    if (extrasGeometry != nullptr)
    {
        extrasGeometry->GetBoundingSphere(local_centre, local_radius);
    }
    world_radius = local_radius;
    // Needs the local centre fetched above; without a geometry that centre keeps its initial
    // value.
    world_centre = ExtrasApply(transform, local_centre);
}

bool qzscene_object_extras::IsOwnedByScene(int32_t) const
{
    return false;
}

void qzscene_object_extras::GetCorners(qzscene_corners& corners)
{
    const qzvector3d r{local_radius, local_radius, local_radius};
    qzscene_bounds::TransformBoxCorners({local_centre.x - r.x, local_centre.y - r.y, local_centre.z - r.z},
                                        {local_centre.x + r.x, local_centre.y + r.y, local_centre.z + r.z}, transform,
                                        corners);
}

void qzscene_object_extras::GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax)
{
    boxMin = {world_centre.x - world_radius, world_centre.y - world_radius, world_centre.z - world_radius};
    boxMax = {world_centre.x + world_radius, world_centre.y + world_radius, world_centre.z + world_radius};
}

void qzscene_object_extras::GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius)
{
    sphereCentre = world_centre;
    sphereRadius = world_radius;
}

void qzscene_object_extras::SetTransform(const qzmatrix4d& matrix)
{
    qzscene_object::SetTransform(matrix);
    // The sphere's centre may lie off the geometry's origin, so the whole matrix is applied, not
    // just the translation. A local centre (1, 0, 0), turned 90 degrees about z and moved by (10,
    // 0, 0), ends at (10, 1, 0).
    world_centre = ExtrasApply(transform, local_centre);
}

bool qzscene_object_extras::Cull(qzcamera& cullCamera, const qzcamera& detailCamera, bool inside, bool shadowPass,
                                 double, qzscene_drawlists* drawLists, int32_t kindList)
{
    // HasCustomDraw is virtual, so a subclass that draws itself gets an entry even without parts;
    // the bias of 0 leaves its depth unchanged.
    return CullSphere(*this, world_centre, world_radius, lod_scale, HasCustomDraw(), 0.0, cullCamera, detailCamera,
                      inside, shadowPass, drawLists, kindList);
}

bool qzscene_object_extras::CullSphere(qzscene_object& object, const qzvector3d& centre, double radius, double lodScale,
                                       bool selfDrawn, double depthBias, qzcamera& cullCamera,
                                       const qzcamera& detailCamera, bool inside, bool shadowPass,
                                       qzscene_drawlists* drawLists, int32_t kindList)
{
    const qzscene_cullsettings& settings = qzscene::GetCurrentCullSettings();
    // Training aids thin out with distance in shadow passes as well, unlike scenery meshes.
    if (!detailCamera.orthographic && !settings.IsDetailVisible(centre, radius, detailCamera, lodScale))
    {
        return false;
    }
    // With inside set, the caller vouches that the sphere is within the frustum, so the refresh
    // and the plane test are both skipped.
    if (!inside)
    {
        // The frustum is brought up to date with the camera before it is tested.
        qzscene_bounds::RefreshFrustum(cullCamera);
        if (!cullCamera.frustum.IsSphereInside(centre, radius))
        {
            return false;
        }
    }
    if (!shadowPass && !settings.IsWithinViewDistance(centre, radius, cullCamera))
    {
        return false;
    }
    // Without lists the call only answers whether the object is visible.
    if (drawLists == nullptr)
    {
        return true;
    }
    // Depth is measured along the view direction, not as a straight distance. For a camera at the
    // origin looking along +x, a centre at (30, 40, 0) has depth 30 although it is 50 away; behind
    // the camera the value is negative.
    const double depth = (centre.x - cullCamera.position.x) * cullCamera.direction.x +
                         (centre.y - cullCamera.position.y) * cullCamera.direction.y +
                         (centre.z - cullCamera.position.z) * cullCamera.direction.z;
    const int32_t group = int32_t(object.sort_group);
    // Parts take precedence over self-drawing: an object that has them gets no patchless entry,
    // and depthBias is not applied.
    if (object.parts.count != 0)
    {
        for (qzscene_object_part& part : object.parts)
        {
            // A part may have no patch; its entry then carries no shader ids either.
            drawLists->AddDrawEntry(kindList, part.blended, &object, object.transform, depth, part.patch,
                                    part.patch != nullptr ? part.patch->shader_ids : nullptr, group);
        }
        return true;
    }
    if (!selfDrawn)
    {
        return true; // a geometry-less extras object draws nothing
    }
    const uint8_t blended = (object.kind_flags & kSelfDrawnBlended) != 0 ? 1 : 0;
    drawLists->AddDrawEntry(kindList, blended, &object, object.transform, depth + depthBias, nullptr, nullptr, group);
    return true;
}
