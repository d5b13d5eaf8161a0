#include "physics/model/qzmodel.h"
#include "renderer/qzcamera.h"
#include "scene/models/qzscenemodel.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene.h"
#include "scene/sky/qzscene_sky.h"

void qzscene::PreRender(const qzcamera& camera, double simulationTime, uint64_t flags, int32_t photoSphereIndex)
{
    MarkerBegin("qzscene prerender begin");
    if (sky != nullptr)
    {
        sky->UpdateLighting(camera.position);
        ambient_colour = sky->ambient_colour;
        lights.Clear();
        lights.PushBack({sky->light_direction, sky->light_colour, sky->light_specular});
    }
    else if (photoSphereIndex >= 0 && uint64_t(photoSphereIndex) < photo_spheres.count)
    {
        const qzscene_photosphere& sphere = photo_spheres[uint64_t(photoSphereIndex)];
        const qzvector4d& d = sphere.light_direction;
        lights.Clear();
        lights.PushBack({qzvector3d{d.x, d.y, d.z}, sphere.diffuse_colour, sphere.specular_colour});
        ambient_colour = sphere.ambient_scene_colour;
    }
    // Otherwise (no sky, no such sphere) the previous light stays: an empty list would leave the views unlit and
    // the shadow passes without a direction.
    if (!lights.IsEmpty())
    {
        light_direction = lights[0].direction;
    }

    // Nodes read their messages while they update, so every model delivers before any object moves.
    for (qzscenemodel* sceneModel : models)
    {
        if (sceneModel != nullptr && sceneModel->model != nullptr)
        {
            sceneModel->model->DeliverMessages();
        }
    }
    for (qzscene_object* object : graphics_objects)
    {
        object->Update(camera, simulationTime);
    }
    for (qzscene_object* object : training_aid_objects)
    {
        object->Update(camera, simulationTime);
    }

    if ((flags & kFlagWater) != 0)
    {
        MarkerBegin("qzscene render watermaps begin");
        PrepareWater(camera, simulationTime);
        MarkerEnd("qzscene render watermaps end");
    }
    prerender_camera_position = camera.position;
    MarkerEnd("qzscene prerender end");
}
