/*
 * Answers for one scene model by reading it at the moment of each call, so no state is cached
 * here. The model pointer is used without a null check, so the view must point at a live model
 * before a method that reads it is called. Placement, velocities and visibility are passed
 * straight to the scene model, while the two send methods publish its state stamped with the
 * scene's time and the system timer.
 */
#include "sim/qzsim_scenefollowedmodel.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/threads/qzsystimer.h"
#include "physics/model/qzmodel.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/qzsim_groundmodel.h"

namespace
{
// Multiplies each matrix row by the column vector. Rows (0,-1,0), (1,0,0), (0,0,1) turn (1,0,0)
// into (0,1,0).
qzvector3d Rotated(const qzmatrix3d& m, const qzvector3d& v)
{
    return qzvector3d{m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z,
                      m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                      m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z};
}
} // namespace

qzvector3d qzsim_scenefollowedmodel::GetPosition() const
{
    return m_Model->state.position;
}

qzvector3d qzsim_scenefollowedmodel::GetVelocity() const
{
    return m_Model->state.velocity;
}

// Gives the same vector as GetVelocity; for scene models the two do not differ.
qzvector3d qzsim_scenefollowedmodel::GetMotion() const
{
    return m_Model->state.velocity;
}

qzquaterniond qzsim_scenefollowedmodel::GetOrientation() const
{
    return m_Model->state.orientation;
}

qzvector3d qzsim_scenefollowedmodel::GetAngularRate() const
{
    return m_Model->state.angular_rate;
}

double qzsim_scenefollowedmodel::GetReach() const
{
    return m_Model->radius;
}

double qzsim_scenefollowedmodel::GetMaximumSpeed() const
{
    return m_Model->speed_max;
}

int32_t qzsim_scenefollowedmodel::GetFlags() const
{
    return m_Model->model_flags;
}

// Appends to the list without clearing it, unlike GetEngineSpeeds.
void qzsim_scenefollowedmodel::CollectCameras(qzlist<qzsim_modelcamera>& cameras) const
{
    const qzmatrix3d body = qzmatrix3d::FromQuaternion(m_Model->state.orientation);
    for (const qzscenemodel_camera& published : m_Model->state.cameras)
    {
        qzsim_modelcamera camera;
        camera.key = published.number;
        camera.tag = published.reserved;
        camera.close_view = published.cockpit == 1;
        // The camera's position is relative to the model and in its axes, so it is rotated before
        // the model's position is added. With the model at (10,0,5), a rotated offset of (1,0,2)
        // puts the camera at (11,0,7).
        const qzvector3d offset = Rotated(body, published.position);
        camera.position = qzvector3d{m_Model->state.position.x + offset.x, m_Model->state.position.y + offset.y,
                                     m_Model->state.position.z + offset.z};
        // Orientation and direction vectors are passed on as published, without the body rotation.
        camera.orientation = published.orientation;
        camera.reference_forward = published.forward;
        camera.reference_up = published.up;
        camera.initial_forward = published.forward;
        cameras.PushBack(camera);
    }
}

void qzsim_scenefollowedmodel::SetVisible(bool visible)
{
    m_Model->SetVisible(visible ? 1 : 0);
}

qzmodel* qzsim_scenefollowedmodel::GetModel()
{
    // Null for a remote model even if it has a physics model, so callers must check.
    return m_Model->remote != 0 ? nullptr : m_Model->model;
}

double qzsim_scenefollowedmodel::GetMinimumSpeed() const
{
    return m_Model->speed_min;
}

double qzsim_scenefollowedmodel::GetSize() const
{
    return m_Model->radius;
}

void qzsim_scenefollowedmodel::GetGroundModel(qzsim_groundmodel& ground) const
{
    ground.name = std::string(m_Model->name.GetData(), m_Model->name.GetLength());
    ground.position = m_Model->state.position;
    ground.half_diagonal = m_Model->radius;
    ground.radius = m_Model->radius;
    // Clearing first keeps a reused record from holding another model's points; without a physics
    // model the list stays empty.
    ground.contact_points.Clear();
    if (m_Model->model != nullptr)
    {
        for (const qzvector4d& point : m_Model->model->GetInformation().m_ContactPoints)
        {
            ground.contact_points.PushBack(point);
        }
    }
}

void qzsim_scenefollowedmodel::SetPlacement(const qzvector3d& position, const qzmatrix3d& rotation)
{
    m_Model->SetPose(position, rotation);
}

// Unlike SendState, this also sends for a remote model and marks the pose as changed. A model
// outside a scene is stamped with scene time 0.
void qzsim_scenefollowedmodel::SendResetState()
{
    const double sceneTime = m_Model->scene != nullptr ? m_Model->scene->time.load() : 0.0;
    m_Model->SendState(sceneTime, qzsystimer::GetTime());
    m_Model->pose_changed = 1;
}

void qzsim_scenefollowedmodel::SendState()
{
    // A shown-only model has no components of its own: its records come from its sender.
    if (m_Model->remote != 0)
    {
        return;
    }
    const double sceneTime = m_Model->scene != nullptr ? m_Model->scene->time.load() : 0.0;
    m_Model->SendState(sceneTime, qzsystimer::GetTime());
}

void qzsim_scenefollowedmodel::SetVelocities(const qzvector3d& linear, const qzvector3d& angular)
{
    m_Model->SetVelocity(linear, angular);
}

int32_t qzsim_scenefollowedmodel::GetCrashState() const
{
    const int32_t status = m_Model->state.status;
    // Only 1 and 2 pass through; a status of 3, for example, is reported as 0.
    return status == 1 || status == 2 ? status : 0;
}

void qzsim_scenefollowedmodel::SetPhysicsActive(bool active)
{
    m_Model->active = active ? 1 : 0;
}

bool qzsim_scenefollowedmodel::HasGroundContact() const
{
    return m_Model->state.kind17_flag != 0;
}

bool qzsim_scenefollowedmodel::IsWaitingInLauncher() const
{
    // True only between being attached to the launcher and the start of the launch.
    return m_Model->launcher_attached != 0 && m_Model->launch_started == 0;
}

qzstring qzsim_scenefollowedmodel::GetDisplayName() const
{
    return m_Model->display_name;
}

void qzsim_scenefollowedmodel::GetEngineSpeeds(qzlist<double>& speeds) const
{
    speeds.Clear();
    for (const qzscenemodel_engine& engine : m_Model->engines)
    {
        speeds.PushBack(engine.GetRotationSpeed());
    }
}
