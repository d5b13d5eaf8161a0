/*
 * Packs patches into shared mesh data, creates the renderer's meshes from it and draws single
 * patches out of it. Both sharing entry points run one template, which first assigns mesh data
 * patch by patch and then optimises it. Sharing has to come before creation, because creation may
 * free the lists that packing reads. Drawing finds a patch's part again through its mesh data and
 * its range index.
 */
#include "xgl/geometry/qzxglpatch_meshdata.h"

#include "renderer/qzrenderer.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/geometry/qzxglpatch.h"

#include <memory>

namespace
{
// Which earlier patch of the same layout supplies the mesh data. The choice changes the result
// only when such patches hold different mesh data; if they all share one, both values lead to it.
enum class match
{
    first,
    last,
};

// Shares mesh data among the patches of one layout; at(i) is the i-th patch or null.
template <typename At> void ShareMeshData(uint64_t count, At at, match pick, bool baseVertex)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        qzxglpatch* patch = at(i);
        // A patch that already has mesh data is not packed again, though later patches can still
        // join it. IsValid is asked before GetVertexFormat, which returns the empty format for a
        // layout that does not fit.
        if (patch == nullptr || patch->mesh_data || !patch->IsValid())
        {
            continue;
        }
        const qzxglvertexformat& format = patch->GetVertexFormat();
        std::shared_ptr<qzxglmeshdata> holder;
        for (uint64_t j = 0; j < i; ++j)
        {
            const qzxglpatch* earlier = at(j);
            if (earlier != nullptr && earlier->mesh_data && earlier->mesh_data->vertex_format.IsSameLayout(format))
            {
                holder = earlier->mesh_data;
                if (pick == match::first)
                {
                    break;
                }
            }
        }
        qzxglmeshdata_AddPatch(*patch, holder, baseVertex);
    }
    // A separate loop, so that optimising starts only after the last patch has had its chance to
    // join. Mesh data shared by three patches is passed in three times.
    for (uint64_t i = 0; i < count; ++i)
    {
        qzxglpatch* patch = at(i);
        if (patch != nullptr && patch->mesh_data)
        {
            OptimizeVertexFormatAndIndexList(*patch->mesh_data);
        }
    }
}
} // namespace

void qzxglpatch_ShareMeshData(qzlist<qzxglpatch>& patches, bool baseVertex)
{
    ShareMeshData(
        patches.count, [&patches](uint64_t i) { return &patches.data[i]; }, match::last, baseVertex);
}

void qzxglpatch_SharePointerMeshData(qzlist<qzxglpatch*>& patches, bool baseVertex)
{
    ShareMeshData(
        patches.count, [&patches](uint64_t i) { return patches.data[i]; }, match::first, baseVertex);
}

void qzxglpatch_CreateRendererMeshes(qzrenderer& renderer, void* handle, qzlist<qzxglpatch>& patches,
                                     const qzstring_u8& name, bool freeSource, bool dynamic, bool dynamicIndices)
{
    for (qzxglpatch& patch : patches)
    {
        if (!patch.mesh_data)
        {
            std::shared_ptr<qzxglmeshdata> holder;
            qzxglmeshdata_AddPatch(patch, holder, renderer.gl_HasBaseVertexDraws());
        }
        // The first patch to reach shared mesh data creates its renderer mesh; later sharers find
        // renderer_object set and skip this.
        if (patch.mesh_data && !patch.mesh_data->renderer_mesh.renderer_object)
        {
            renderer.gl_MeshCreateFromPatch(handle, name, *patch.mesh_data, dynamic, dynamic, dynamicIndices);
            patch.mesh_data->FreeSourceData();
        }
        if (freeSource && !dynamic)
        {
            patch.FreeSourceData();
        }
    }
}

void qzxglpatch_DrawRange(qzrenderer& renderer, qzrenderer_state* ctx, qzxglshader& shader, const qzxglpatch& patch)
{
    qzxglmeshdata* meshData = patch.mesh_data.get();
    if (meshData == nullptr || patch.draw_range_index < 0 ||
        uint64_t(patch.draw_range_index) >= meshData->draw_ranges.count)
    {
        return;
    }
    const qzxgldrawrange& range = meshData->draw_ranges[uint64_t(patch.draw_range_index)];
    qzrenderer_submesh subMesh;
    subMesh.mesh_data = meshData;
    subMesh.count = range.index_count;
    subMesh.first = range.first_index;
    // The mesh data kept the patch's own indices only where the renderer adds the first vertex itself.
    subMesh.base_vertex = renderer.gl_HasBaseVertexDraws() ? int32_t(range.first_vertex) : 0;
    subMesh.primitive = range.primitive;
    subMesh.restart = range.restart;
    renderer.gl_DrawSubMesh(ctx, shader, subMesh);
}
