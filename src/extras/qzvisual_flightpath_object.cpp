/*
 * Stores trail vertices in rings of fixed capacity and draws each ring as one strip. Until a ring
 * is full it grows like a plain list; after that a new vertex replaces the oldest, and start marks
 * where the oldest now lies. Since the stored order then no longer follows the trail, DrawCustom
 * has each ring copied oldest first into a scratch list and streams that.
 */
#include "extras/qzvisual_flightpath_object.h"

#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/qzscene.h"

namespace
{
constexpr uint8_t kFlightPathStrip = 2;

qzrenderer_vertex1 TrailVertex(const qzvector4f& colour, const qzvector3d& point)
{
    return qzrenderer_vertex1{{colour.x, colour.y, colour.z, colour.w},
                              {float(point.x), float(point.y), float(point.z), 1.0f}};
}
} // namespace

void qzvisual_flightpath_ring::Append(const qzvector4f& colour, const qzvector3d& point)
{
    const qzrenderer_vertex1 vertex = TrailVertex(colour, point);
    if (int64_t(vertices.count) < kCapacity)
    {
        vertices.PushBack(vertex);
        return;
    }
    // With a capacity of 4 holding a, b, c, d, a fifth vertex e takes slot 0 and start becomes 1,
    // so the order reads b, c, d, e.
    vertices[uint64_t(start)] = vertex;
    start = (start + 1) % kCapacity;
}

qzrenderer_vertex1* qzvisual_flightpath_ring::FromNewest(int64_t age)
{
    // The remainder of a negative number is negative in C++, hence the added count below: with 4
    // vertices and start 0, age 0 gives -1, then 3, the last slot.
    const int64_t count = int64_t(vertices.count);
    if (age < 0 || age >= count)
    {
        return nullptr;
    }
    // The newest vertex sits just before the start (the end of the list until the ring is full).
    const int64_t index = ((start - 1 - age) % count + count) % count;
    return &vertices[uint64_t(index)];
}

void qzvisual_flightpath_ring::CopyInOrder(qzlist<qzrenderer_vertex1>& out) const
{
    out.Clear();
    const uint64_t count = vertices.count;
    for (uint64_t i = 0; i < count; ++i)
    {
        // An empty ring never gets here, so the remainder by count cannot divide by zero.
        out.PushBack(vertices[(uint64_t(start) + i) % count]);
    }
}

void qzvisual_flightpath_ring::Reset()
{
    // start must return to 0 with the list emptied, because a ring that is still filling is read
    // from slot 0.
    start = 0;
    capacity = kCapacity;
    vertices.Clear();
}

qzvisual_flightpath_object::qzvisual_flightpath_object()
    : qzscene_object_customdraw(qzstring_u8("flightpath"), qzmatrix4d())
{
    world_radius = -1.0;
    for (qzvisual_flightpath_ring& ring : rings)
    {
        // Room for the full capacity is taken once, so appending in flight need not enlarge the
        // list.
        ring.vertices.Reserve(uint64_t(qzvisual_flightpath_ring::kCapacity));
    }
}

bool qzvisual_flightpath_object::PrepareDraw(qzrenderer_state*, qzxglpatch*, const qzcamera&, int32_t passIndex)
{
    // DrawCustom refuses the same passes, so the two limits must change together.
    return passIndex < 2;
}

qzrenderer_pipelinestate qzvisual_flightpath_object::GetDrawState()
{
    qzrenderer_pipelinestate state;
    state.blend = qzrenderer_blendstate::Alpha();
    state.cull_mode = 0;
    state.depth_test_disabled = 0;
    // The trail is hidden by nearer objects but writes no depth, so its translucent strips do not
    // cut each other out.
    state.depth_write_disabled = 1;
    state.depth_function = 0;
    return state;
}

void qzvisual_flightpath_object::DrawCustom(qzrenderer_state* ctx, const qzcamera& camera, const qzmatrix4d&,
                                            qzxglpatch*, int32_t passIndex, const qzrenderer_pipelinestate&,
                                            const qzxgltexture_set&)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (ctx == nullptr || renderer == nullptr || passIndex >= 2)
    {
        return;
    }
    // The vertices are world points; the view matrix alone, taken relative to the camera, places them.
    const qzmatrix4d world;
    ctx->SetModelviewAndModelMatrix(world, qzscene::ComputeModelview(camera, world));
    renderer->gl_PipelineStateSet(ctx, GetDrawState());
    for (const qzvisual_flightpath_ring& ring : rings)
    {
        if (ring.vertices.count == 0)
        {
            continue;
        }
        // The scratch list is refilled for every ring, so a ring has to be drawn before the next
        // is copied.
        ring.CopyInOrder(m_Strip);
        renderer->gl_DrawStreamedLayout1(ctx, shader, kFlightPathStrip, m_Strip);
    }
}
