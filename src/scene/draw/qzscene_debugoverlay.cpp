/*
 * Draws the debug views that lie over a finished frame, each switched by its own bit of the pass
 * mask. DrawDebugOverlay loads the vertex-colour shader and culls into debug_drawlists, then runs
 * the views in a fixed order and ends with the photo views. The line, box, contact and mesh views
 * build coloured vertices on the CPU and pass them to StreamVertices, which copies them into the
 * renderer's own record and draws them. They all share debug_line_vertices and m_StreamVertices,
 * so each view has to empty or refill the first before adding to it.
 */
#include "core/numerics/qzmatrix3d.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "physics/visual/qzdebugdraw.h"
#include "physics/visual/qzxglmesh.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_debugmarker.h"
#include "scene/draw/qzscene_drawlist.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/draw/qzscene_drawstates.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <algorithm>
#include <string>

namespace
{
constexpr double kDebugCullDistance = 10000000000.0; // m: the debug views reach every object
constexpr uint64_t kTriangleBatch = 8192;            // vertices; a list beyond this is drawn and emptied
constexpr double kContactMarkLength = 0.1;           // m, the line below each contact point
constexpr uint8_t kLines = 0;
constexpr uint8_t kTriangles = 1;

// Blending off, back faces culled; the physics lines and collision meshes test and write depth, the views drawn
// over them do neither (the contact points) or only write (the boxes).
constexpr qzrenderer_pipelinestate kDepthOn = qzscene_MakeDrawState(0, 0, 1, 0, 1, 0, 2, 0, 0, 0);
constexpr qzrenderer_pipelinestate kDepthTestOff = qzscene_MakeDrawState(0, 0, 1, 0, 1, 0, 2, 1, 0, 0);
constexpr qzrenderer_pipelinestate kDepthOff = qzscene_MakeDrawState(0, 0, 1, 0, 1, 0, 2, 1, 1, 0);

constexpr qzdebugdraw_colour kBoxColour{1.0f, 1.0f, 0.0f, 1.0f};
constexpr qzdebugdraw_colour kContactColour{0.0f, 1.0f, 0.0f, 1.0f};

// The kind lists whose world boxes are drawn, in drawing order.
constexpr int32_t kBoxKindLists[] = {3, 4, 9, 6, 7, 5, 0};

// The debug views run with or without a renderer; this check keeps it out of each of them.
void SetDrawState(qzrenderer* renderer, qzrenderer_state* ctx, const qzrenderer_pipelinestate& state)
{
    if (renderer != nullptr)
    {
        renderer->gl_PipelineStateSet(ctx, state);
    }
}

// Loads the view matrix alone, so vertices streamed afterwards are read as world coordinates.
// Views that draw in an object's own space call SetModelviewAndModelMatrix instead.
void SetCameraView(qzrenderer_state* ctx, const qzcamera& camera)
{
    if (ctx != nullptr)
    {
        ctx->SetModelviewMatrix(camera.view);
    }
}

// Narrows to float. World positions lose detail far from the origin: around 10000000 m a float
// moves in steps of 1 m, so a contact mark of 0.1 m would shrink to nothing there.
void Append(qzlist<qzdebugdraw_vertex, 4>& list, const qzdebugdraw_colour& colour, const qzvector3d& p)
{
    const float point[3] = {float(p.x), float(p.y), float(p.z)};
    qzdebugdraw_AppendVertex(list, colour, point);
}

// The matrix is stored by columns with the translation in elements 12 to 14. The point counts as
// having w = 1 and elements 3, 7, 11 and 15 are not read, so only affine matrices give a correct
// result.
qzvector3d TransformOverlayPoint(const qzmatrix4d& m, const qzvector3d& p)
{
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

// The twelve edges of an axis-aligned box as 24 vertices: four along x, four along y, four along z.
void AppendBox(qzlist<qzdebugdraw_vertex, 4>& list, const qzvector3d& lo, const qzvector3d& hi)
{
    // The bits of the corner number choose the high side: 1 for x, 2 for y, 4 for z. Corner 5 is
    // therefore (hi.x, lo.y, hi.z).
    const auto corner = [&lo, &hi](int i) -> qzvector3d {
        return {(i & 1) != 0 ? hi.x : lo.x, (i & 2) != 0 ? hi.y : lo.y, (i & 4) != 0 ? hi.z : lo.z};
    };
    for (const int axis : {1, 2, 4})
    {
        for (int i = 0; i < 8; ++i)
        {
            // Each edge is added once, from the end whose axis bit is clear. For axis 2 the
            // corners 0, 1, 4 and 5 pair with 2, 3, 6 and 7.
            if ((i & axis) == 0)
            {
                Append(list, kBoxColour, corner(i));
                Append(list, kBoxColour, corner(i | axis));
            }
        }
    }
}

// Draws the list through the current renderer; nothing without one or for an empty list. The two records share
// one layout, colour then position, but the renderer streams its own.
void StreamVertices(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                    const qzlist<qzdebugdraw_vertex, 4>& list, qzlist<qzrenderer_vertex1>& scratch)
{
    // The copy below goes field by field; the size check catches a member added to only one of the
    // two records.
    static_assert(sizeof(qzdebugdraw_vertex) == sizeof(qzrenderer_vertex1));
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr || list.count == 0)
    {
        return;
    }
    // The scratch list belongs to the caller and keeps the last batch after the draw, so it is
    // emptied here before it is filled again.
    scratch.Clear();
    for (const qzdebugdraw_vertex& v : list)
    {
        scratch.PushBack(qzrenderer_vertex1{{v.r, v.g, v.b, v.a}, {v.x, v.y, v.z, v.w}});
    }
    renderer->gl_DrawStreamedLayout1(ctx, shader, primitive, scratch);
}
} // namespace

// Draws whatever debug_line_vertices holds and leaves it filled; the caller empties it before the
// next use. The photo views call this with both primitives, the other views with lines.
void qzscene::DrawLineVertices(qzrenderer_state* ctx, uint8_t primitive)
{
    StreamVertices(ctx, shader_vcolor, primitive, debug_line_vertices, m_StreamVertices);
}

// The bits are tested independently, so views can be combined, and a later view is drawn over an
// earlier one. viewIndex only matters to the photo views, where it picks the photo sphere.
void qzscene::DrawDebugOverlay(qzrenderer_state* ctx, qzcamera& camera, const qzlist<qzscene_light>& lightList,
                               uint64_t passMask, int32_t viewIndex)
{
    (void)lightList;
    qzrenderer* renderer = qzrenderer::GetCurrent();
    qzscene_debugmarker::Begin("qzscene debugoverlay begin");
    shader_vcolor.Load();
    // Only DrawDebugPhotoViews reads these lists. The views before it walk the scene's own lists,
    // so the world boxes, for one, also appear for objects that this culling rejects.
    CullObjects(camera, passMask, false, camera, kDebugCullDistance, debug_drawlists);
    if (renderer != nullptr && ctx != nullptr)
    {
        renderer->SetProjectionMatrix(ctx, camera.projection);
    }

    if ((passMask & qzscene_passmask::kDebugPhysicsLines) != 0)
    {
        SetDrawState(renderer, ctx, kDepthOn);
        SetCameraView(ctx, camera);
        qzdebugdraw& debugDraw = qzdebugdraw::Get();
        if (debugDraw.IsOn())
        {
            // When the copy fails the list may still hold vertices of another view; emptying it
            // makes the draw below return without drawing them as physics lines.
            if (!debugDraw.CopyDrawVertices(debug_line_vertices))
            {
                debug_line_vertices.Clear();
            }
            DrawLineVertices(ctx, kLines);
        }
        SetDrawState(renderer, ctx, kDepthTestOff);
    }

    if ((passMask & qzscene_passmask::kDebugCollisionMeshes) != 0)
    {
        SetCameraView(ctx, camera);
        const qzmatrix4d identity;
        for (qzscene_object* object : kind_lists[3])
        {
            // The geometry is tested first, so an object without any is skipped before it is
            // culled.
            if (object->geometry != nullptr &&
                object->Cull(camera, camera, false, false, kDebugCullDistance, nullptr, 3))
            {
                DrawDebugTriangles(ctx, object->geometry->mesh_collision, object->transform, identity, camera,
                                   shader_vcolor, debug_line_vertices);
            }
        }
        // Here the mesh points pass through geometry->matrix before the object's transform, while
        // those of kind list 3 are used as they stand. The last argument of Cull follows the list
        // too: 3 above, 6 here.
        for (qzscene_object* object : graphics_objects)
        {
            if (object->geometry != nullptr &&
                object->Cull(camera, camera, false, false, kDebugCullDistance, nullptr, 6))
            {
                DrawDebugTriangles(ctx, object->geometry->mesh_collision, object->transform, object->geometry->matrix,
                                   camera, shader_vcolor, debug_line_vertices);
            }
        }
    }

    if ((passMask & qzscene_passmask::kDebugWorldBoxes) != 0)
    {
        // The state the physics lines leave, set here as well so the boxes do not depend on which views ran.
        SetDrawState(renderer, ctx, kDepthTestOff);
        SetCameraView(ctx, camera);
        // One draw per kind list, without the batch limit of the triangles: 100 objects give 2400
        // vertices in a single call. An empty list draws nothing.
        for (const int32_t kindList : kBoxKindLists)
        {
            debug_line_vertices.Clear();
            for (qzscene_object* object : kind_lists[kindList])
            {
                qzvector3d lo;
                qzvector3d hi;
                object->GetWorldBox(lo, hi);
                AppendBox(debug_line_vertices, lo, hi);
            }
            DrawLineVertices(ctx, kLines);
        }
    }

    if ((passMask & qzscene_passmask::kDebugContactPoints) != 0)
    {
        // Only the models of physics group 0 get contact marks, one draw per model.
        for (qzscenemodel* sceneModel : physics_groups[0])
        {
            // Emptied before the model is tested, so an entry without a model does not repeat the
            // marks of the one before it.
            debug_line_vertices.Clear();
            if (sceneModel->model != nullptr)
            {
                const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(sceneModel->state.orientation);
                const qzvector3d& position = sceneModel->state.position;
                for (const qzvector4d& point : sceneModel->model->GetInformation().m_ContactPoints)
                {
                    // Rotates the model-space point by columns and adds the position. Unrotated at
                    // (10, 0, 2), the point (1, 0, -1) lands at (11, 0, 1) and its mark runs down
                    // to z = 0.9.
                    const double* r = rotation.m;
                    const qzvector3d world{position.x + r[0] * point.x + r[3] * point.y + r[6] * point.z,
                                           position.y + r[1] * point.x + r[4] * point.y + r[7] * point.z,
                                           position.z + r[2] * point.x + r[5] * point.y + r[8] * point.z};
                    Append(debug_line_vertices, kContactColour, world);
                    Append(debug_line_vertices, kContactColour,
                           qzvector3d{world.x, world.y, world.z - kContactMarkLength});
                }
            }
            SetCameraView(ctx, camera);
            if (renderer != nullptr)
            {
                // DrawScene turns the stencil on and does not turn it off itself, so without this
                // the marks would go through whatever stencil setting the scene left.
                renderer->gl_StencilEnable(ctx, false);
            }
            SetDrawState(renderer, ctx, kDepthOff);
            DrawLineVertices(ctx, kLines);
        }
    }
    // Called whatever the mask holds; the photo views test their own bits.
    DrawDebugPhotoViews(ctx, camera, passMask, viewIndex);
    qzscene_debugmarker::End("qzscene debugoverlay end");
}

// Draws a mesh's faces as filled triangles, tested against depth. objectTransform goes into the
// modelview, while extraMatrix is applied to each point here on the CPU. A mesh without points or
// faces returns before lineVertices is touched; otherwise the list is emptied at the start and is
// empty again on return.
void qzscene::DrawDebugTriangles(qzrenderer_state* ctx, const qzxglmesh& mesh, const qzmatrix4d& objectTransform,
                                 const qzmatrix4d& extraMatrix, const qzcamera& camera, qzxglshader& shader,
                                 qzlist<qzdebugdraw_vertex, 4>& lineVertices)
{
    if (mesh.point_list.count == 0 || mesh.face_indices_list.count == 0)
    {
        return;
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (ctx != nullptr)
    {
        // The vertices stay in the object's space and the camera position is taken off in double
        // precision, so an object far from the origin does not lose detail in the float vertices.
        ctx->SetModelviewAndModelMatrix(objectTransform, ComputeModelview(camera, objectTransform));
    }
    if (renderer != nullptr)
    {
        renderer->gl_StencilEnable(ctx, false);
    }
    SetDrawState(renderer, ctx, kDepthOn);
    const auto flush = [&]()
    {
        StreamVertices(ctx, shader, kTriangles, lineVertices, m_StreamVertices);
        lineVertices.Clear();
    };
    lineVertices.Clear();
    const uint64_t pointCount = mesh.point_list.count;
    // Whole triangles only: 10 indices give 3, and the one left over is ignored.
    const uint64_t triangles = mesh.face_indices_list.count / 3;
    for (uint64_t i = 0; i < triangles; ++i)
    {
        const uint32_t* face = mesh.face_indices_list.data + 3 * i;
        // A damaged mesh file may name points that do not exist.
        if (face[0] >= pointCount || face[1] >= pointCount || face[2] >= pointCount)
        {
            continue;
        }
        // The green part steps with the face number so that neighbouring triangles can be told
        // apart: face 0 gets 0.5, face 1 0.55, face 9 0.95, and face 10 starts again at 0.5.
        const qzdebugdraw_colour colour{1.0f, float(0.5 + 0.05 * double(i % 10)), 0.0f, 1.0f};
        for (int corner = 0; corner < 3; ++corner)
        {
            const qzvector3f& p = mesh.point_list.data[face[corner]];
            Append(lineVertices, colour, TransformOverlayPoint(extraMatrix, qzvector3d{p.x, p.y, p.z}));
        }
        // Tested after a whole triangle, so a batch never splits one. The first count above the
        // limit is 8193, after 2731 triangles.
        if (lineVertices.count > kTriangleBatch)
        {
            flush();
        }
    }
    // Sends the last, partly filled batch; if the loop has just flushed, the list is empty and
    // nothing is drawn.
    flush();
}

// Two views of the photo scenery: the collision meshes tinted by object name, and the tiles of the
// sphere that belongs to this view. Without a sphere for viewIndex neither is drawn.
void qzscene::DrawDebugPhotoViews(qzrenderer_state* ctx, qzcamera& camera, uint64_t passMask, int32_t viewIndex)
{
    constexpr qzrenderer_pipelinestate kPhotoDebugBlend = qzscene_MakeDrawState(1, 0, 4, 7, 4, 7, 2, 0, 0, 0);
    // Differs from kPhotoDebugBlend only in the eighth and ninth arguments, the same two that
    // separate kDepthOn from kDepthOff.
    constexpr qzrenderer_pipelinestate kPhotoDebugSphere = qzscene_MakeDrawState(1, 0, 4, 7, 4, 7, 2, 1, 1, 0);
    constexpr qzdebugdraw_colour kWireColour{1.0f, 1.0f, 1.0f, 1.0f};
    qzrenderer* renderer = qzrenderer::GetCurrent();
    // A negative index is ruled out before the cast to unsigned. An index equal to the count gives
    // a null sphere, which both views test for.
    const bool hasSphere = viewIndex >= 0 && uint64_t(viewIndex) < photo_spheres.count;
    qzscene_photosphere* sphere = hasSphere ? &photo_spheres[uint64_t(viewIndex)] : nullptr;

    bool listed = false;
    for (const qzscene_drawlists::kind_lists& kinds : debug_drawlists.kinds)
    {
        // An entry of any kind counts here, although only the blended lists of kinds 1 and 2 are
        // drawn below.
        listed = listed || kinds.opaque.entries.count != 0 || kinds.blended.entries.count != 0;
    }
    if ((passMask & qzscene_passmask::kDebugPhotoCollision) != 0 && listed && sphere != nullptr &&
        sphere->tiles.count != 0)
    {
        SetDrawState(renderer, ctx, kPhotoDebugBlend);
        if (renderer != nullptr)
        {
            // The tinted triangles can coincide with surfaces the scene has already drawn;
            // shifting their depth keeps the two from flickering against each other.
            renderer->gl_PolygonOffsetEnable(ctx, -4.0f, -4.0f);
        }
        for (const int32_t kindList : {1, 2})
        {
            qzscene_drawlist& list = debug_drawlists.kinds[kindList].blended;
            if (list.entries.count == 0)
            {
                continue;
            }
            // The walk below follows list.index, so the sort has to come first for the blended
            // meshes to be drawn in order.
            list.SortByDepthPassKey();
            for (qzscene_drawentry* entry : list.index)
            {
                const qzscene_object* object = entry->object;
                if (object == nullptr || object->geometry == nullptr)
                {
                    continue;
                }
                const qzxglmesh& mesh = object->geometry->mesh_collision;
                const uint64_t pointCount = mesh.point_list.count;
                const uint64_t triangles = mesh.face_indices_list.count / 3;
                if (pointCount == 0 || triangles == 0)
                {
                    continue;
                }
                if (ctx != nullptr)
                {
                    // The transform comes from the draw entry, not from the object, so the mesh
                    // appears where the entry was listed.
                    ctx->SetModelviewAndModelMatrix(entry->transform, ComputeModelview(camera, entry->transform));
                }
                // Fills the shared list with the whole mesh and draws it in one call. A face gives
                // 3 vertices when filled and 6 as lines; faces that name missing points are left
                // out.
                const auto addTriangles = [&](const qzdebugdraw_colour& colour, bool asLines)
                {
                    debug_line_vertices.Clear();
                    for (uint64_t i = 0; i < triangles; ++i)
                    {
                        const uint32_t* face = mesh.face_indices_list.data + 3 * i;
                        if (face[0] >= pointCount || face[1] >= pointCount || face[2] >= pointCount)
                        {
                            continue;
                        }
                        for (int corner = 0; corner < 3; ++corner)
                        {
                            const qzvector3f& a = mesh.point_list.data[face[corner]];
                            Append(debug_line_vertices, colour, qzvector3d{a.x, a.y, a.z});
                            if (asLines)
                            {
                                // The remainder closes the outline: corner 2 is joined to corner
                                // 0.
                                const qzvector3f& b = mesh.point_list.data[face[(corner + 1) % 3]];
                                Append(debug_line_vertices, colour, qzvector3d{b.x, b.y, b.z});
                            }
                        }
                    }
                    DrawLineVertices(ctx, asLines ? kLines : kTriangles);
                };
                // The wires go first, and the fill, at half opacity, is then blended over them.
                addTriangles(kWireColour, true);
                addTriangles(GetPhotoDebugTint(object->name), false);
            }
        }
        if (renderer != nullptr)
        {
            // Switched off again so that the shift does not reach the sphere tiles or later draws.
            renderer->gl_PolygonOffsetDisable(ctx);
        }
    }

    if ((passMask & qzscene_passmask::kDebugPhotoSphereWire) != 0 && sphere != nullptr)
    {
        SetDrawState(renderer, ctx, kPhotoDebugSphere);
        sphere->DrawTiles(ctx, camera, true, false, shader_photosphere_rgb, shader_photosphere_am);
    }
}

// Each tag found in the name switches on one colour channel: "Wall_NoCollision_NoShadow" gives (1,
// 0, 1, 0.5), and a name without tags gives black at half opacity.
qzdebugdraw_colour qzscene::GetPhotoDebugTint(const qzstring_u8& objectName)
{
    // Lower case, narrowed to bytes and cut, as the scenery's name rules read it.
    std::string name;
    // A tag that runs past the first 255 characters is not found.
    const uint64_t length = std::min<uint64_t>(objectName.GetLength(), 255);
    for (uint64_t i = 0; i < length; ++i)
    {
        // Only the letters A to Z are folded; every other byte passes unchanged, whatever the
        // locale.
        const char c = objectName.GetData()[i];
        name.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
    const auto has = [&name](const char* text) { return name.find(text) != std::string::npos ? 1.0f : 0.0f; };
    return qzdebugdraw_colour{has("_nocollision"), has("_alphamap"), has("_noshadow"), 0.5f};
}
