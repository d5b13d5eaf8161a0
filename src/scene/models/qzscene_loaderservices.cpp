/*
 * Connects the model loader's service interface to the mesh library, the renderer and the sound
 * system. The loader sees base geometries and scenes, so the geometry methods cast down to the
 * full types and skip or refuse what is not one. The class keeps no state of its own: the current
 * renderer and sound system are looked up on each call that needs them.
 */
#include "scene/models/qzscene_loaderservices.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer.h"
#include "system/qzsoundinstance.h"
#include "system/qzsyssound.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxgl_mergegeometries.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"
#include "xgl/geometry/qzxglscene.h"

int32_t qzscene_loaderservices::LoadGeometry(const qzstring& path, const void* textureContext,
                                             qzxglscene_base& scene) const
{
    auto* full = dynamic_cast<qzxglscene*>(&scene);
    if (full == nullptr)
    {
        return -2; // a bare scene cannot hold drawn geometry
    }
    // The scene's model loader hands over its paint folders, searched for textures before the mesh's own folder.
    const auto* folders = static_cast<const qzlist<qzstring_path>*>(textureContext);
    const uint64_t before = full->geometries.count;
    const int32_t status = qzxgl_LoadGeometry(qzstring_path::ConstructFromString(path), folders, true, nullptr, *full);
    // Success is reported as the number of geometries added: 3 before and 5 after give 2. Another
    // status is passed on unchanged, so a caller must tell error codes from counts.
    return status == 1 ? int32_t(full->geometries.count - before) : status;
}

uint64_t qzscene_loaderservices::CountPatches(const qzlist<qzxglgeometry_base*>& geometries) const
{
    uint64_t patches = 0;
    for (const qzxglgeometry_base* base : geometries)
    {
        // The cast gives null for a bare geometry and for a null entry, so both count as no
        // patches.
        if (const auto* geometry = dynamic_cast<const qzxglgeometry*>(base))
        {
            patches += geometry->patch_list.count;
        }
    }
    return patches;
}

bool qzscene_loaderservices::MergeNodeGeometries(qzlist<qzxglgeometry_base*>& nodeGeometries,
                                                 qzxglscene_base& scene) const
{
    qzlist<qzxglgeometry*> sources;
    for (qzxglgeometry_base* base : nodeGeometries)
    {
        auto* geometry = dynamic_cast<qzxglgeometry*>(base);
        if (geometry == nullptr)
        {
            // Leaving here, before the merge, keeps the caller's list and the scene as they were.
            return false; // only full geometries carry patches to merge
        }
        sources.PushBack(geometry);
    }
    qzlist<qzxglgeometry*> merged;
    if (qzxgl_MergeNodeGeometries(sources, merged, scene.geometries) == nullptr)
    {
        return false;
    }
    // The node's list is rewritten only after the merge has succeeded; on failure it still names
    // the old geometries.
    nodeGeometries.Clear();
    for (qzxglgeometry* geometry : merged)
    {
        nodeGeometries.PushBack(geometry);
    }
    return true;
}

void qzscene_loaderservices::ShareMeshData(const qzlist<qzxglgeometry_base*>& geometries) const
{
    // The shared data keeps a patch's own indices only where the renderer adds the first vertex itself; without a
    // renderer the indices are shifted, which every renderer can draw.
    const qzrenderer* renderer = qzrenderer::GetCurrent();
    const bool baseVertex = renderer != nullptr && renderer->gl_HasBaseVertexDraws();
    for (qzxglgeometry_base* base : geometries)
    {
        if (auto* geometry = dynamic_cast<qzxglgeometry*>(base))
        {
            qzxglpatch_ShareMeshData(geometry->patch_list, baseVertex);
        }
    }
}

qzsoundinstance* qzscene_loaderservices::LoadSound(const qzstring& name, const qzstring& soundFolder,
                                                   const qzstring& modelFolder, bool log) const
{
    qzsyssound* system = qzsyssound::GetCurrent();
    if (system == nullptr)
    {
        return nullptr;
    }
    // Starts as null, so the caller gets null if the sound system does not set an instance.
    qzsoundinstance* instance = nullptr;
    system->LoadSound(instance, qzstring_u8::ConstructFromString(name), qzstring_path::ConstructFromString(soundFolder),
                      qzstring_path::ConstructFromString(modelFolder), log);
    return instance;
}

void qzscene_loaderservices::DeleteSound(qzsoundinstance* instance) const
{
    qzsoundinstance_Delete(instance);
}
