/*
 * Keeps the one installed scene pointer and gives scene methods bodies that add nothing and report
 * failure. The scenery build fetches the pointer once and hands it to each group's step, so the
 * scene must stay alive until the build ends. Before Set is called the pointer is null, and the
 * build then makes collision entries only.
 */
#include "world/qzscenery_scene.h"

#include "core/strings/qzstringhash.h"
#include "xgl/textures/qztexture_ref.h"

namespace
{
qzscenery_scene*& InstalledScene()
{
    // Returned by reference so that Set can assign through it.
    static qzscenery_scene* scene = nullptr;
    return scene;
}
} // namespace

qzscenery_scene* qzscenery_scene::Get()
{
    return InstalledScene();
}

void qzscenery_scene::Set(qzscenery_scene* scene)
{
    // Only the pointer is replaced; the previous scene is not deleted.
    InstalledScene() = scene;
}

int32_t qzscenery_scene::AddLake(qzxglgeometry&, const qzmatrix4d&)
{
    // The scenery's AddObjectId drops negative ids, so -1 leaves no object recorded.
    return -1;
}

int32_t qzscenery_scene::AddStaticMesh(qzxglgeometry&, const qzmatrix4d&)
{
    return -1;
}

int32_t qzscenery_scene::AddAlphaMapMesh(qzxglgeometry&, const qzmatrix4d&)
{
    return -1;
}

int32_t qzscenery_scene::AddMeshObject(qzxglgeometry&, const qzmatrix4d&, bool, int32_t)
{
    return -1;
}

int32_t qzscenery_scene::AddListMesh(int32_t, qzxglgeometry&, const qzmatrix4d&, uint64_t, int32_t, int32_t)
{
    return -1;
}

const qztexture_ref& qzscenery_scene::GetDefaultTextureReference()
{
    return qztexture_ref::GetEmpty();
}

int32_t qzscenery_scene::AddPhotoMarker(photo_sphere&, const qztexture_ref&, const qzvector3d&)
{
    return -1;
}

bool qzscenery_scene::ReplaceTreeRenderer(const qzstring&)
{
    return false;
}

bool qzscenery_scene::FindPlantType(qzstringhash, int32_t&, int32_t&)
{
    return false;
}

bool qzscenery_scene::BuildTreeData(const qzlist<qzscenery_plantinstance>&)
{
    return false;
}

int32_t qzscenery_scene::LoadMovableObject(const qzstring&, const qzstring&)
{
    return -1;
}

void qzscenery_scene::PoseSceneModel(int32_t, const qzvector3d&, const qzmatrix3d&)
{
}
