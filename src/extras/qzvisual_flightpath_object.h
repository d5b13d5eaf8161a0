#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4f.h"
#include "renderer/qzrenderer_records.h"
#include "scene/objects/qzscene_object_customdraw.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"

#include <cstdint>

// One band of the flight-path trail: the newest kCapacity vertices, the oldest overwritten in place once full so
// that a full ring never allocates again.
struct qzvisual_flightpath_ring
{
    static constexpr int64_t kCapacity = 4000;

    // Appends, or once full overwrites the oldest vertex and moves the start past it.
    void Append(const qzvector4f& colour, const qzvector3d& point);
    // The vertex age places from the newest (0 is the newest); null when the ring holds fewer.
    qzrenderer_vertex1* FromNewest(int64_t age);
    // Every vertex, oldest first, into out (emptied first).
    void CopyInOrder(qzlist<qzrenderer_vertex1>& out) const;
    void Reset();

    int64_t start = 0; // the oldest vertex once the ring is full
    int64_t capacity = kCapacity;
    qzlist<qzrenderer_vertex1, 4> vertices; // grows by capacity x 3/2 + 4 until reserved
};

// The trail's render object: three rings (the ribbon between the wing tips, then a thin band along each tip)
// drawn as triangle strips in camera-relative world coordinates, blended, without depth writes or culling, in the
// view passes only. Owned by its qzvisual_flightpath; render thread.
class qzvisual_flightpath_object : public qzscene_object_customdraw
{
public:
    static constexpr int32_t kRings = 3;

    qzvisual_flightpath_object();

    // Shadow (2) and water (3, 4) passes never show the trail.
    bool PrepareDraw(qzrenderer_state* ctx, qzxglpatch* patch, const qzcamera& camera, int32_t passIndex) override;
    void DrawCustom(qzrenderer_state* ctx, const qzcamera& camera, const qzmatrix4d& entryTransform, qzxglpatch* patch,
                    int32_t passIndex, const qzrenderer_pipelinestate& drawState,
                    const qzxgltexture_set& passTextures) override;

    // The state a strip draws with: blended by source alpha (alpha kept from the source), no culling, depth
    // tested with the normal function but not written, so the trail never hides what lies behind it.
    static qzrenderer_pipelinestate GetDrawState();

    qzvisual_flightpath_ring rings[kRings];
    qzxglshader_simple_vcolor shader;

private:
    qzlist<qzrenderer_vertex1> m_Strip; // reused for each ring's oldest-first copy
};
