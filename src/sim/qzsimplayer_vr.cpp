#include "renderer/qzcamera.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_vreyes.h"
#include "sim/qzsimplayer.h"
#include "sim/views/qzview.h"
#include "world/photo_sphere.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

qzcamera qzsimplayer::BuildCamera(rcsim_vrholder* vr, int32_t eye, bool photo) const
{
    qzcamera camera = BuildCamera();
    if (vr == nullptr || m_ActiveView == nullptr)
    {
        return camera;
    }
    qzsim_vreyes::inputs in;
    if (!qzsim_vreyes::ReadBackend(vr, in))
    {
        return camera;
    }
    in.position = camera.position;
    if (m_ActiveView == &m_ViewFixed)
    {
        // The pilot on the field turns with the headset alone: the view's own aim would turn the world twice.
        const qzscenery* scenery = qzsim::GetScenery();
        if (photo && scenery != nullptr && m_ViewerPositionIndex >= 0 &&
            uint64_t(m_ViewerPositionIndex) < scenery->photo_spheres.GetCount())
        {
            in.position = scenery->photo_spheres[uint64_t(m_ViewerPositionIndex)].sphere_view_position;
        }
        in.photo = photo;
        in.look = m_VrLookDirection;
    }
    else
    {
        // Every other view carries the head: it turns and moves from the view's camera as the view sets it.
        in.level = false;
        in.look = camera.direction;
        in.up = camera.up;
    }
    in.near_distance = camera.near_distance;
    in.far_distance = camera.far_distance;
    if (m_Settings != nullptr)
    {
        m_Settings->Read(
            [&in](const qzsettings_sim& settings)
            {
                in.size_factor = settings.vr_size_factor;
                in.scale_factor = settings.vr_scale_factor;
            });
    }
    qzcamera eyeCamera = qzsim_vreyes::BuildEyeCamera(in, eye);
    eyeCamera.inside = camera.inside;
    eyeCamera.name_hash = camera.name_hash;
    return eyeCamera;
}
