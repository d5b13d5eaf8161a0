#include "xgl/geometry/qzxgl_mergepatches.h"

#include "core/memory/qzlist.h"
#include "core/sys/qzsysdebug.h"
#include "xgl/geometry/qzxglpatch.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t R = qzxglpatch::kStripRestart;
constexpr double kPatchScaleTolerance = 0.001;

bool PatchHasStrip(const qzxglpatch& patch)
{
    return !patch.strip_index_list.IsEmpty();
}

// The source's triangles as a strip: its own strip, or its list triangles each closed by a restart.
void StripOf(const qzxglpatch& patch, qzlist<uint32_t>& strip)
{
    strip.Clear();
    if (PatchHasStrip(patch))
    {
        strip.Assign(patch.strip_index_list);
        return;
    }
    const uint64_t triangles = patch.GetTriangleCount();
    strip.Reserve(triangles * 4);
    for (uint64_t t = 0; t < triangles; ++t)
    {
        if (t != 0)
        {
            strip.PushBack(R);
        }
        strip.PushBack(patch.index_list.data[3 * t]);
        strip.PushBack(patch.index_list.data[3 * t + 1]);
        strip.PushBack(patch.index_list.data[3 * t + 2]);
    }
}

uint32_t Shifted(uint32_t index, uint64_t base)
{
    return index == R ? R : uint32_t(index + base);
}

} // namespace

qzxglpatch& qzxgl_MergePatches(qzxglpatch& target, const qzstring_u8& name, const qzxgl_patchgroup& group)
{
    target = qzxglpatch(name);
    if (group.count == 0 || group.data[0].patch == nullptr)
    {
        return target;
    }
    const qzxglpatch& first = *group.data[0].patch;
    target.material_id = first.material_id;
    target.material = first.material;
    target.vf_size = first.vf_size;
    std::copy(std::begin(first.vertex_attrib_size), std::end(first.vertex_attrib_size), target.vertex_attrib_size);
    std::copy(std::begin(first.vertex_attrib_offset), std::end(first.vertex_attrib_offset),
              target.vertex_attrib_offset);

    // First pass: which sources count, and room for all of them.
    qzlist<const qzxgl_patchgroupentry*> sources;
    sources.Reserve(group.count);
    uint64_t floats = 0;
    uint64_t listIndices = 0;
    uint64_t stripIndices = 0;
    bool strips = false;
    for (uint64_t i = 0; i < group.count; ++i)
    {
        const qzxglpatch* patch = group.data[i].patch;
        if (patch == nullptr || patch->GetVertexCount() == 0)
        {
            qzsysdebug::Debug(true, "qzxgl", "(patch has no vertices)\n");
            continue;
        }
        sources.PushBack(&group.data[i]);
        floats += patch->GetVertexCount() * uint64_t(patch->vf_size);
        listIndices += 3 * patch->GetTriangleCount();
        stripIndices += 3 + (PatchHasStrip(*patch) ? patch->strip_index_list.count : 4 * patch->GetTriangleCount());
        strips = strips || PatchHasStrip(*patch);
    }
    target.vertices.Reserve(floats);
    if (strips)
    {
        target.strip_index_list.Reserve(stripIndices);
    }
    else
    {
        target.index_list.Reserve(listIndices);
    }

    // Second pass: vertices moved into place, indices shifted by the vertices before them.
    qzlist<uint32_t> strip;
    uint64_t base = 0;
    uint64_t runStart = 0; // where the strip's current run (since the last restart) began
    for (uint64_t s = 0; s < sources.count; ++s)
    {
        const qzxgl_patchgroupentry& entry = *sources.data[s];
        const qzxglpatch& patch = *entry.patch;
        const uint64_t vertexCount = patch.GetVertexCount();
        const uint64_t firstVertex = target.GetVertexCount();
        for (uint64_t i = 0; i < vertexCount * uint64_t(patch.vf_size); ++i)
        {
            target.vertices.PushBack(patch.vertices.data[i]);
        }
        const qzvector3d& scale = entry.scale;
        if (std::fabs(scale.x - 1.0) > kPatchScaleTolerance || std::fabs(scale.y - 1.0) > kPatchScaleTolerance ||
            std::fabs(scale.z - 1.0) > kPatchScaleTolerance)
        {
            target.ScalePositions(scale, firstVertex, vertexCount);
        }
        if (!entry.transform.IsIdentity())
        {
            target.TransformVertices(entry.transform, firstVertex, vertexCount);
        }
        if (!strips)
        {
            const uint64_t count = 3 * patch.GetTriangleCount();
            for (uint64_t i = 0; i < count; ++i)
            {
                target.index_list.PushBack(uint32_t(patch.index_list.data[i] + base));
            }
            base += vertexCount;
            continue;
        }
        StripOf(patch, strip);
        qzlist<uint32_t>& out = target.strip_index_list;
        // A bridge repeats the last index and the next strip's first; all its windows are degenerate. The next
        // strip must begin at an even window of its run, or every one of its triangles turns over; the run counts
        // from the last restart, not from the strip's start.
        if (!strip.IsEmpty() && !out.IsEmpty() && out.data[out.count - 1] != R && strip.data[0] != R)
        {
            const uint32_t next = Shifted(strip.data[0], base);
            out.PushBack(out.data[out.count - 1]);
            out.PushBack(next);
            if ((out.count - runStart) % 2 != 0)
            {
                out.PushBack(next);
            }
        }
        for (uint32_t index : strip)
        {
            if (index == R)
            {
                runStart = out.count + 1;
            }
            out.PushBack(Shifted(index, base));
        }
        base += vertexCount;
    }
    target.num_faces = uint32_t(std::min<uint64_t>(target.index_list.count / 3, UINT32_MAX));
    return target;
}
