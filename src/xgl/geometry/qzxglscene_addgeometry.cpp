/*
 * Turns loose draw pieces into one geometry of the scene. AddGeometry first collects mergeable
 * pieces into groups, then has BuildPatch make a patch and find or add a material for each group,
 * and finally hands the patches to a new geometry. MergeDuplicateMaterials then folds equal
 * materials and sets the patches' material pointers. Until that last step a built patch carries
 * only a material index.
 */
#include "core/memory/qzmemory.h"
#include "core/sys/qzsysdebug.h"
#include "xgl/geometry/qzxgl_drawpatch.h"
#include "xgl/geometry/qzxglscene.h"

namespace
{
// Only float attributes can be built into a patch: its vertices are a float list.
bool HasOnlyFloatAttributes(const qzxglvertexformat& format)
{
    for (uint64_t i = 0; i < format.count && i < qzxglvertexformat::kMaxAttributes; ++i)
    {
        if (qzxglvertexformat::GetComponentType(format.attributes[i]) != qzxglvertexformat::kTypeFloat)
        {
            return false;
        }
    }
    return true;
}

// Appends piece to group: its vertices after the group's, its indices offset by the group's vertices before.
void AppendPiece(qzxgl_drawpatch& group, const qzxgl_drawpatch& piece)
{
    const uint32_t stride = group.vertex_format.stride;
    // Has to be computed before the piece's vertices are added. The stride is in bytes and a float
    // takes 4: 80 floats at stride 32 are 10 vertices, so the piece's index 0 becomes 10. A zero
    // stride gives base 0 instead of a division by zero.
    const uint32_t base = stride != 0 ? uint32_t(group.vertices.count * 4 / stride) : 0;
    for (float value : piece.vertices)
    {
        if (group.vertices.count == group.vertices.capacity)
        {
            // Asks for half as much again plus 16, so a long run of single appends reallocates
            // rarely; the 16 gets an empty list started.
            group.vertices.Reserve(group.vertices.capacity * 3 / 2 + 16);
        }
        group.vertices.PushBack(value);
    }
    for (uint32_t index : piece.indices)
    {
        group.indices.PushBack(index + base);
    }
}
} // namespace

qzxglgeometry* qzxglscene::AddGeometry(const qzstring_u8& name, const qzmatrix4d& matrix,
                                       qzlist<qzxgl_drawpatch>& pieces)
{
    qzlist<qzxgl_drawpatch, 4> groups;
    for (qzxgl_drawpatch& piece : pieces)
    {
        qzxgl_drawpatch* target = nullptr;
        for (qzxgl_drawpatch& group : groups)
        {
            // The first group that accepts the piece wins. Pieces A, B and a second A-like one end
            // as two groups, with the third piece appended to the first.
            if (group.CanMergeWith(piece))
            {
                target = &group;
                break;
            }
        }
        if (target != nullptr)
        {
            AppendPiece(*target, piece);
        }
        else
        {
            groups.EmplaceBack(std::move(piece));
        }
    }

    qzlist<qzxglpatch> patches;
    for (qzxgl_drawpatch& group : groups)
    {
        if (!HasOnlyFloatAttributes(group.vertex_format))
        {
            qzsysdebug::Debug(true, "qzxgl",
                              "(geometry '%s' and patch '%s' -> do not use non float data type when creating "
                              "qzxglpatch!)\n",
                              name, group.name);
            continue;
        }
        qzxglpatch patch = BuildPatch(group);
        if (patch.GetVertexCount() != 0)
        {
            patches.PushBack(std::move(patch));
        }
    }
    if (patches.IsEmpty())
    {
        qzsysdebug::Debug(true, "qzxgl", "(AddGeometry '%s' failed:  mesh_datas_in=%u  mesh_datas_optimized=%u)\n",
                          name, uint32_t(pieces.count), uint32_t(groups.count));
        return nullptr;
    }
    auto* geometry = qzmemory_Create<qzxglgeometry>(name, matrix, patches);
    if (geometry == nullptr)
    {
        return nullptr;
    }
    if (geometries.count == geometries.capacity)
    {
        geometries.Reserve(geometries.capacity * 3 / 2 + 8);
    }
    geometries.PushBack(geometry);
    // Must follow the PushBack, since only patches of listed geometries are renumbered. BuildPatch
    // may also have grown material_list and moved its elements, and the relinking at the end of
    // this call renews the pointers of older patches too.
    MergeDuplicateMaterials();
    return geometry;
}

qzxglpatch qzxglscene::BuildPatch(const qzxgl_drawpatch& group)
{
    int32_t materialId = -1;
    for (uint64_t i = 0; i < material_list.count; ++i)
    {
        if (material_list[i].MatchesDrawPatch(group))
        {
            materialId = int32_t(i);
            break;
        }
    }
    if (materialId < 0)
    {
        material_list.EmplaceBack(group.material_name, group.shader_hint, group.texture_list, group.uniform_list);
        materialId = int32_t(material_list.count - 1);
    }

    qzxglpatch patch(group.name);
    patch.material_id = materialId;
    if (group.weld != 0)
    {
        const uint32_t f = group.GetFloatsPerVertex();
        // Whole vertices only: 96 floats at 8 per vertex are 12. A layout of zero floats counts as
        // no vertices.
        const uint64_t vertexCount = f != 0 ? group.vertices.count / f : 0;
        qzxgl_drawpatch::WeldVertices(group.vertices, vertexCount, f, group.indices, patch.vertices, patch.index_list);
    }
    else
    {
        patch.vertices = group.vertices;
        patch.index_list = group.indices;
    }
    // Set once the lists are filled, because this also derives the face count.
    patch.SetVertexFormat(group.vertex_format);
    return patch;
}

void qzxglscene::MergeDuplicateMaterials()
{
    for (uint64_t i = 0; material_list.count >= 2 && i < material_list.count; ++i)
    {
        uint64_t j = i + 1;
        while (j < material_list.count)
        {
            if (!material_list[j].Equals(material_list[i]))
            {
                ++j;
                continue;
            }
            // Ids equal to j move to the earlier material, and larger ones drop by one to match
            // the removal below. With materials X, X, Y and j = 1, id 1 becomes 0 and id 2 becomes
            // 1, leaving X, Y. An id of -1 matches neither case and stays.
            for (qzxglgeometry_base* base : geometries)
            {
                auto* geometry = dynamic_cast<qzxglgeometry*>(base);
                for (uint64_t p = 0; geometry != nullptr && p < geometry->patch_list.count; ++p)
                {
                    int32_t& id = geometry->patch_list[p].material_id;
                    if (id == int32_t(j))
                    {
                        id = int32_t(i);
                    }
                    else if (id > int32_t(j))
                    {
                        --id;
                    }
                }
            }
            material_list.RemoveAt(j);
            // Removal slides the next material into slot j, so j must not simply advance.
            // Restarting after i tests that one too, at the cost of repeating some comparisons.
            j = i + 1;
        }
    }
    // Also with a single material: a built patch has no material pointer until here.
    LinkMaterials();
}
