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
