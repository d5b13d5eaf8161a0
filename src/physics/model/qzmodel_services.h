#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

class qzsoundinstance;
class qzstring;
class qzxglgeometry_base;
class qzxglscene_base;

// What the model loader needs of the mesh library, the renderer and the sound system, which live above the
// simulation: loading a mesh file into the model's scene, merging a visual node's geometries, sharing the drawn
// patches' mesh data, and the glider sounds. The program installs one implementation at start; without one a
// load runs headless (no geometry, no merge, no sounds). Loading thread only.
class qzmodel_services
{
public:
    virtual ~qzmodel_services() = default;

    // The installed implementation, or null; not owned. Installing replaces the previous one.
    static const qzmodel_services* Get();
    static void Set(const qzmodel_services* services);

    // Appends the mesh file's scene to scene (textureContext is the caller's, passed through). The number of
    // geometries loaded; -1 when the file does not exist, -2 when it could not be read.
    virtual int32_t LoadGeometry(const qzstring& path, const void* textureContext, qzxglscene_base& scene) const = 0;
    // The drawable patches of the geometries together.
    virtual uint64_t CountPatches(const qzlist<qzxglgeometry_base*>& geometries) const = 0;
    // Merges a visual node's geometries into one in scene (the sources are deleted from it) and makes the node's
    // list hold the merged geometry. False, nothing changed, when they cannot be merged.
    virtual bool MergeNodeGeometries(qzlist<qzxglgeometry_base*>& nodeGeometries, qzxglscene_base& scene) const = 0;
    // Shares the mesh data of every patch of the geometries, in order, with the current renderer's capability
    // (none without a renderer).
    virtual void ShareMeshData(const qzlist<qzxglgeometry_base*>& geometries) const = 0;
    // A sound instance of the named file (the model folder first, then the sound folder), or null.
    virtual qzsoundinstance* LoadSound(const qzstring& name, const qzstring& soundFolder, const qzstring& modelFolder,
                                       bool log) const = 0;
    virtual void DeleteSound(qzsoundinstance* instance) const = 0;
};
