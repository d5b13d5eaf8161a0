#include "world/qzscenery_scene.h"

namespace
{
qzscenery_scene*& Installed()
{
    static qzscenery_scene* scene = nullptr;
    return scene;
}
} // namespace

qzscenery_scene* qzscenery_scene::Get()
{
    return Installed();
}

void qzscenery_scene::Set(qzscenery_scene* scene)
{
    Installed() = scene;
}

int32_t qzscenery_scene::AddStaticMesh(qzxglgeometry*, const qzmatrix4d&)
{
    return -1;
}

int32_t qzscenery_scene::AddAlphamapMesh(qzxglgeometry*, const qzmatrix4d&)
{
    return -1;
}

int32_t qzscenery_scene::AddTransparentMesh(qzxglgeometry*, const qzmatrix4d&, bool, int32_t)
{
    return -1;
}

int32_t qzscenery_scene::AddListMesh(int32_t, uint64_t, int32_t, uint32_t, qzxglgeometry*, const qzmatrix4d&)
{
    return -1;
}
