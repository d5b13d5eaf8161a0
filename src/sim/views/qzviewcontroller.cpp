/*
 * Routes camera building and step input to whichever view is active, and copes with there being
 * none. The head pose is laid over the view's camera in BuildCamera and is never written back to
 * the view. SetHeadPose only stores the pose; it has no effect until head tracking is switched on.
 */
#include "sim/views/qzviewcontroller.h"

#include "physics/bodies/qzbodymath.h"
#include "shell/module_config.h"
#include "sim/views/qzview.h"

qzviewcontroller::qzviewcontroller(module_config* config)
    : m_Config(config)
{
}

void qzviewcontroller::SetActiveView(qzview* view)
{
    m_ActiveView = view;
    if (view == nullptr)
    {
        // Clearing the view leaves the remembered name in the settings as it was.
        return;
    }
    view->Activate(0);
    if (m_Config != nullptr)
    {
        const qzstring& id = view->GetId();
        m_Config->Write([&id](qzsettings_sim& settings) { settings.view_name = id; });
    }
}

void qzviewcontroller::SetHeadPose(const qzvector3d& offset, const qzmatrix3d& rotation)
{
    m_HeadOffset = offset;
    m_HeadRotation = rotation;
}

qzcamera qzviewcontroller::BuildCamera() const
{
    if (m_ActiveView == nullptr)
    {
        return qzcamera();
    }
    if (!m_HeadTracked)
    {
        return m_ActiveView->BuildCamera();
    }
    qzcamera camera = m_ActiveView->BuildHeadTrackedCamera();
    // The view's axes as rows of A; the rows of A × head rotation are the head's axes.
    const qzvector3d forward = qzbodymath_MultiplyTransposed(m_HeadRotation, camera.direction);
    const qzvector3d upward = qzbodymath_MultiplyTransposed(m_HeadRotation, camera.up);
    // The offset runs along the view's axes before the head turns them, so they must be read
    // before SetPose. An offset of (0.1, 0, 0.05) moves the eye 0.1 m forward and 0.05 m up.
    qzvector3d eye = camera.position;
    eye = qzbodymath_Add(eye, qzbodymath_Scale(camera.direction, m_HeadOffset.x));
    eye = qzbodymath_Add(eye, qzbodymath_Scale(camera.left, m_HeadOffset.y));
    eye = qzbodymath_Add(eye, qzbodymath_Scale(camera.up, m_HeadOffset.z));
    camera.SetPose(eye, forward, upward);
    return camera;
}

void qzviewcontroller::Step(double dx, double dy)
{
    if (m_ActiveView == nullptr)
    {
        return;
    }
    // Asked again at every step, so a changed setting counts from the next one; without a
    // configuration object the input passes unreversed.
    bool invert = false;
    if (m_Config != nullptr)
    {
        m_Config->Read([&invert](const qzsettings_sim& settings) { invert = settings.invert_view_controls; });
    }
    if (invert)
    {
        m_ActiveView->Step(-dx, -dy);
    }
    else
    {
        m_ActiveView->Step(dx, dy);
    }
}
