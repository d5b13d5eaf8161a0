/*
 * Connects one geometry of a visual node to culling and drawing. The constructor settles the
 * geometry, the parts and their local bounds; Update then takes the node's current transform and
 * derives the world bounds from it. Cull tests those world bounds, so it works with the placement
 * left by the last Update, and adds entries for the visible parts. PrepareDraw has the last word
 * on each patch, through the node and then the visibility callback.
 */
#include "scene/objects/qzscene_object_graphics.h"

#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzgraphics_drawrequest.h"
#include "renderer/qzcamera.h"
#include "renderer/qzfrustum.h"
#include "renderer/qzrenderer.h"
#include "scene/draw/qzscene_cullsettings.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/geometry/qzxglpatch.h"

#include <cmath>

namespace
{
constexpr uint64_t kGraphicsKind = 32;

bool IsInteriorMaterial(const qzxglpatch* patch)
{
    // The search ignores case and accepts the word anywhere, so a material named "Car_Interior_2"
    // matches. A missing patch or material counts as not interior.
    return patch != nullptr && patch->material != nullptr &&
           qzstring::ConstructFromBytes(patch->material->name).FindNoCase("interior") >= 0;
}

double GraphicsDot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Rᵀ v, R the rotation part of m: a world direction carried into the object's axes.
qzvector3d IntoObject(const qzmatrix4d& m, const qzvector3d& v)
{
    // The transpose undoes R only while its columns are perpendicular and of unit length. The
    // translation is left out, so a position must be made relative to the object before it comes
    // here.
    return {m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[4] * v.x + m.m[5] * v.y + m.m[6] * v.z,
            m.m[8] * v.x + m.m[9] * v.y + m.m[10] * v.z};
}

qzvector3d BoxCorner(const qzvector3d& boxMin, const qzvector3d& boxMax, int i)
{
    // Bits 0, 1 and 2 of i choose the maximum on x, y and z: i = 5 (binary 101) gives max x, min
    // y, max z. Values 0 to 7 cover all eight corners.
    return {(i & 1) != 0 ? boxMax.x : boxMin.x, (i & 2) != 0 ? boxMax.y : boxMin.y, (i & 4) != 0 ? boxMax.z : boxMin.z};
}
} // namespace

qzscene_object_graphics::qzscene_object_graphics(const qzstring_u8& objectName, qzgraphics* graphicsNode,
                                                 qzxglgeometry* objectGeometry, const qzmatrix4d& baseTransform,
                                                 bool castsShadow, const visibilitycallback& callback, int32_t modelId,
                                                 bool ownModel, qzscenemodel* sceneModel,
                                                 const qzscene_cullsettings* cullSettings)
    : qzscene_object(objectGeometry, baseTransform, objectName, kGraphicsKind, castsShadow, kPartsByPatch)
    , node(graphicsNode)
    , base_transform(baseTransform)
    , visibility_callback(callback)
    , model_id(modelId)
    , own_model(ownModel ? 1 : 0)
    , model(sceneModel)
    , settings(cullSettings)
{
    qzxglgeometry* custom = node != nullptr ? node->GetCustomGeometry() : nullptr;
    if (custom != nullptr)
    {
        if (objectGeometry != nullptr)
        {
            qzsysdebug::Debug(false, "qzscene",
                              "WARNING:  graphics has custom geometry. do not mix with geometry '%s'!\n",
                              objectGeometry->name);
        }
        // From here on the custom geometry replaces the one passed in, both for the bounds below
        // and for the node's visibility question in Cull.
        geometry = custom;
        // The scene's mesh maker (through the model) builds the renderer meshes, keeping the patch data.
        if (model != nullptr && model->scene != nullptr)
        {
            model->scene->CreateMeshes(*custom);
        }
        if (!custom->patch_list.IsEmpty())
        {
            // The base constructor was given objectGeometry, so the part for the custom geometry
            // is added by hand, from its first patch.
            qzscene_object_part part;
            part.geometry = custom;
            // This points into the geometry's own list, so the patch must stay where it is for as
            // long as the part is used.
            part.patch = &custom->patch_list[0];
            part.interior = 0;
            part.blended = 0;
            part.local_bounds = local_bounds;
            part.world_bounds = world_bounds;
            part.depth_bias = node->GetDepthOffset(custom);
            parts.PushBack(part);
        }
    }

    qzvector3d centre;
    double radius = -1.0;
    // Bounds supplied by the node take precedence over those of the geometry.
    const bool customBounds = node != nullptr && node->GetBoundingSphere(centre, radius);
    if (customBounds)
    {
        local_bounds.centre = centre;
        local_bounds.radius = radius;
        // The box is the cube around the sphere: centre (0, 0, 2) with radius 3 gives (-3, -3, -1)
        // to (3, 3, 5).
        local_bounds.box_min = {centre.x - radius, centre.y - radius, centre.z - radius};
        local_bounds.box_max = {centre.x + radius, centre.y + radius, centre.z + radius};
    }
    else if (geometry != nullptr)
    {
        geometry->GetBoundingSphere(local_bounds.centre, local_bounds.radius);
        geometry->GetBoundingBox(local_bounds.box_min, local_bounds.box_max);
    }
    world_bounds = qzscene_bounds::TransformBounds(local_bounds, transform);

    for (qzscene_object_part& part : parts)
    {
        part.interior = IsInteriorMaterial(part.patch) ? 1 : 0;
        if (customBounds)
        {
            // The node's sphere stands for the whole object, so every part takes it over and the
            // parts are then culled alike.
            part.local_bounds = local_bounds;
        }
        part.world_bounds = qzscene_bounds::TransformBounds(part.local_bounds, transform);
    }
}

void qzscene_object_graphics::GetCorners(qzscene_corners& corners)
{
    // The local box is transformed here, so the corners turn with the object instead of being
    // those of the world box.
    qzscene_bounds::TransformBoxCorners(local_bounds.box_min, local_bounds.box_max, transform, corners);
}

void qzscene_object_graphics::GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax)
{
    boxMin = world_bounds.box_min;
    boxMax = world_bounds.box_max;
}

void qzscene_object_graphics::GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius)
{
    sphereCentre = world_bounds.centre;
    sphereRadius = world_bounds.radius;
}

void qzscene_object_graphics::Update(const qzcamera& camera, double)
{
    if (node == nullptr)
    {
        return;
    }
    // Called before the bounds are looked at, so a node without bounds still gets its per-frame
    // call.
    node->PrepareView(camera);
    // Without bounds the object is never moved.
    if (local_bounds.radius < 0.0)
    {
        return;
    }
    // Must come before GetTransform is read below, so that the object gets the node's refreshed
    // placement.
    node->UpdateTransform();
    const qzgraphics_drawlistoverride blend = node->GetDrawListOverride();
    // Node transform on the left: a geometry point is placed inside the node first.
    qzmatrix4d::Multiply(node->GetTransform(), base_transform, transform);
    // Both world bounds and part bounds derive from the product just computed; Cull and GetDepth
    // would otherwise use the old position.
    world_bounds = qzscene_bounds::TransformBounds(local_bounds, transform);
    for (qzscene_object_part& part : parts)
    {
        // When apply is 0, the part keeps the blended value it already has.
        if (blend.apply != 0)
        {
            part.blended = blend.value;
        }
        part.world_bounds = qzscene_bounds::TransformBounds(part.local_bounds, transform);
    }
}

void qzscene_object_graphics::UploadCustomGeometry(qzxglgeometry& custom)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    for (qzxglpatch& patch : custom.patch_list)
    {
        // Custom geometry keeps its patch data, and each patch has a vertex buffer of its own.
        if (patch.mesh_data && !patch.vertices.IsEmpty())
        {
            // The size is in bytes while the count is in floats: 300 floats make 1200 bytes.
            renderer->gl_VertexBufferUpdate(nullptr, patch.mesh_data->renderer_mesh, 0, patch.vertices.data,
                                            uint32_t(patch.vertices.count * sizeof(float)));
        }
    }
}

double qzscene_object_graphics::GetDepth(const qzscene_object_part& part, const qzcamera& camera) const
{
    // Each part is measured from its own centre, so the parts of one object can sort apart from
    // each other.
    const qzvector3d& c = part.world_bounds.centre;
    const qzvector3d offset{c.x - camera.position.x, c.y - camera.position.y, c.z - camera.position.z};
    // The node's offset is added to the projected distance: 20 m ahead with an offset of -0.5
    // gives 19.5. The node is used without a test, so callers must have ruled out null, as Cull
    // does.
    return GraphicsDot(offset, camera.direction) + node->GetDepthOffset(part.geometry);
}

bool qzscene_object_graphics::Cull(qzcamera& cullCamera, const qzcamera& detailCamera, bool inside, bool shadowPass,
                                   double, qzscene_drawlists* drawLists, int32_t kindList)
{
    if (parts.count == 0 || node == nullptr)
    {
        return false;
    }
    // The whole object is tested first; the caller sets inside when it already knows the object
    // lies within the frustum.
    if (!inside && !qzscene_bounds::IsVisible(world_bounds, cullCamera))
    {
        return false;
    }
    // Stands in when the object was made without settings. It has to live as long as the reference
    // below, hence a local of the whole function.
    const qzscene_cullsettings defaults;
    const qzscene_cullsettings& cull = settings != nullptr ? *settings : defaults;
    if (shadowPass)
    {
        // In a shadow pass size alone decides here, with no detail or distance test. A radius
        // equal to the minimum still casts.
        if (world_bounds.radius < cull.ShadowMinRadius)
        {
            return false;
        }
    }
    else if (!cullCamera.inside)
    {
        // Reached only for cameras not marked inside; those that are skip both the detail and the
        // distance test. An orthographic detail camera skips only the detail test.
        if (!detailCamera.orthographic &&
            !cull.IsDetailVisible(world_bounds.centre, world_bounds.radius, detailCamera, cull.GraphicsLodScale))
        {
            return false;
        }
        if (!cull.IsWithinViewDistance(world_bounds.centre, world_bounds.radius, cullCamera))
        {
            return false;
        }
    }
    if (!node->IsGeometryVisible(geometry, cullCamera))
    {
        return false;
    }
    qzxglgeometry* custom = node->GetCustomGeometry();
    // Placed after the tests, so a hidden object does not have its geometry rebuilt. It comes
    // before the list check, so a call that only asks for visibility still refreshes the vertices.
    if (custom != nullptr && node->UpdateCustomGeometry())
    {
        UploadCustomGeometry(*custom);
    }
    if (drawLists == nullptr)
    {
        return true;
    }
    // The object has already passed as a whole, so a single part is added without testing its own
    // bounds.
    if (parts.count == 1)
    {
        const qzscene_object_part& part = parts[0];
        drawLists->AddDrawEntry(kindList, part.blended, this, transform, GetDepth(part, cullCamera), part.patch,
                                part.patch->shader_ids, int32_t(sort_group));
        return true;
    }
    for (const qzscene_object_part& part : parts)
    {
        // With several parts each is tested on its own: first its world bounds, then the oriented
        // box test, which has to build a frustum.
        if (qzscene_bounds::IsVisible(part.world_bounds, cullCamera) &&
            IsBoxInCameraSpace(part.local_bounds, cullCamera))
        {
            drawLists->AddDrawEntry(kindList, part.blended, this, transform, GetDepth(part, cullCamera), part.patch,
                                    part.patch->shader_ids, int32_t(sort_group));
        }
    }
    // The answer concerns the object as a whole, so it is true even if no part passed its own
    // test.
    return true;
}

bool qzscene_object_graphics::IsBoxInCameraSpace(const qzscene_bounds& localBounds, const qzcamera& camera) const
{
    if (localBounds.IsBoxEmpty())
    {
        return false;
    }
    // Subtracting the object's translation and then rotating gives the camera's place in local
    // space: for an unrotated object at (10, 0, 0), a camera at (12, 0, 0) stands at (2, 0, 0).
    const qzvector3d relative{camera.position.x - transform.m[12], camera.position.y - transform.m[13],
                              camera.position.z - transform.m[14]};
    qzfrustum frustum;
    // The camera is carried into object space so that the part's box stays aligned with the axes,
    // which keeps the face tests below to simple comparisons.
    frustum.SetFromCameraPose(camera, IntoObject(transform, relative), IntoObject(transform, camera.direction),
                              IntoObject(transform, camera.left), IntoObject(transform, camera.up));
    const qzvector3d& lo = localBounds.box_min;
    const qzvector3d& hi = localBounds.box_max;
    for (int32_t p = 0; p < frustum.plane_count; ++p)
    {
        const qzfrustum::plane& plane = frustum.planes[p];
        bool anyInside = false;
        for (int i = 0; i < 8 && !anyInside; ++i)
        {
            // The normals point into the frustum, so a result of zero or more is the inner side.
            // One such corner is enough for this plane and ends the loop.
            anyInside = GraphicsDot(plane.normal, BoxCorner(lo, hi, i)) - plane.distance >= 0.0;
        }
        // All eight corners lie behind the same plane, so no point of the box can be in view.
        if (!anyInside)
        {
            return false;
        }
    }
    // The box may still straddle no plane while the frustum lies wholly beside it: test the frustum's corners
    // against the box's six faces.
    const auto allBeyond = [&frustum](auto beyond)
    {
        for (int32_t i = 0; i < frustum.corner_count; ++i)
        {
            if (!beyond(frustum.corners[i]))
            {
                return false;
            }
        }
        // Without corners the loop would find nothing to object to and the box would be hidden;
        // demanding at least one keeps it visible.
        return frustum.corner_count > 0;
    };
    // All corners must lie beyond the same face to rule the box out. With hi.x = 4 and frustum
    // corners from x = 5 to 9 the part is hidden; a single corner at x = 3 means this face no
    // longer decides.
    return !(allBeyond([&](const qzvector3d& c) { return c.x < lo.x; }) ||
             allBeyond([&](const qzvector3d& c) { return c.y < lo.y; }) ||
             allBeyond([&](const qzvector3d& c) { return c.z < lo.z; }) ||
             allBeyond([&](const qzvector3d& c) { return c.x > hi.x; }) ||
             allBeyond([&](const qzvector3d& c) { return c.y > hi.y; }) ||
             allBeyond([&](const qzvector3d& c) { return c.z > hi.z; }));
}

bool qzscene_object_graphics::PrepareDraw(qzrenderer_state*, qzxglpatch* patch, const qzcamera& camera,
                                          int32_t passIndex)
{
    // A node transform that is not a number is caught by its first element, and the object is not
    // drawn.
    if (node == nullptr || std::isnan(node->GetTransform().m[0]))
    {
        return false;
    }
    qzgraphics_drawrequest request;
    // The node gets the model's view values through the request; without a model the request keeps
    // its defaults.
    if (model != nullptr)
    {
        request.centre_and_scaling = {model->view_values[0], model->view_values[1], model->view_values[2],
                                      model->view_values[3]};
    }
    // The node can refuse the draw, in which case the callback is not asked.
    if (!node->BeforeDraw(request))
    {
        return false;
    }
    // No callback means not drawn, even though the object may have passed Cull.
    if (visibility_callback.IsEmpty())
    {
        return false;
    }
    return visibility_callback(*this, patch, camera, passIndex);
}

bool qzscene_object_graphics::IsPartVisible(const qzscene_cullsettings& cull, const qzscene_object_graphics& object,
                                            const qzxglpatch* patch, const qzcamera& camera, int32_t passIndex)
{
    for (const qzscene_object_part& part : object.parts)
    {
        // The first part that holds the patch decides; later ones are not looked at.
        if (part.patch != patch)
        {
            continue;
        }
        // Exterior parts pass in every pass and for every camera.
        if (part.interior == 0)
        {
            return true;
        }
        if (cull.ShadowSkipInterior && passIndex == 2)
        {
            return false;
        }
        // The size limit applies only to cameras not marked inside. With InteriorMinRadius at 0.5,
        // a part of radius 0.3 is hidden from them and one of exactly 0.5 is shown.
        return camera.inside || !(part.world_bounds.radius < cull.InteriorMinRadius);
    }
    // A patch that belongs to none of the parts is let through.
    return true;
}
