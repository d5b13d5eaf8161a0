#pragma once
#include "physics/model/qzmodel_services.h"

// The model loader's services on the mesh library, the current renderer and the current sound system. The program
// installs one at start (qzmodel_services::Set); loading thread.
class qzscene_loaderservices : public qzmodel_services
{
public:
    // The texture context is the scene's list of paint folders (qzlist<qzstring_path>), or null.
    int32_t LoadGeometry(const qzstring& path, const void* textureContext, qzxglscene_base& scene) const override;
    uint64_t CountPatches(const qzlist<qzxglgeometry_base*>& geometries) const override;
    bool MergeNodeGeometries(qzlist<qzxglgeometry_base*>& nodeGeometries, qzxglscene_base& scene) const override;
    void ShareMeshData(const qzlist<qzxglgeometry_base*>& geometries) const override;
    qzsoundinstance* LoadSound(const qzstring& name, const qzstring& soundFolder, const qzstring& modelFolder,
                               bool log) const override;
    void DeleteSound(qzsoundinstance* instance) const override;
};
