/*
 * Shows the pose last given to SetEye, once Update has lifted the eye to at least 0.1 m above the
 * ground height it gets.
 */
#include "sim/views/qzview_no_model.h"

qzview_no_model::qzview_no_model()
    : qzview_no_model("view_no_model", GetText(qzview_text::FollowNoModel))
{
}

qzview_no_model::qzview_no_model(const qzstring& id, const qzstring& displayName)
    : qzview(id, displayName)
{
}

void qzview_no_model::SetEye(const qzvector3d& eye, const qzvector3d& velocity, const qzquaterniond& orientation,
                             const qzvector3d& forward, const qzvector3d& upward)
{
    m_Position = eye;
    m_Velocity = velocity;
    m_Orientation = orientation;
    m_Forward = forward;
    m_Up = upward;
}

void qzview_no_model::SetZoom(double halfWidth)
{
    qzview::SetZoom(halfWidth);
    // ZoomStep, GetZoom and Update work from m_Zoom, so it has to follow the value passed to the
    // base.
    m_Zoom = halfWidth;
}

void qzview_no_model::ZoomStep(double step)
{
    m_Zoom = StepZoom(m_Zoom, step, 1.0, kZoomMinimum, kZoomMaximum);
}

void qzview_no_model::Update(double aspect, double, qzview_groundquery ground)
{
    const double h = QueryGround(ground, qzvector3d{m_Position.x, m_Position.y, m_Position.z + 0.1}, false);
    // Ground at 100 m and an eye at 99.5 m give 100.1 m; the raised height stays in m_Position
    // until the next SetEye.
    if (m_Position.z < h + 0.1)
    {
        m_Position.z = h + 0.1;
    }
    FinishUpdate(m_Position, m_Forward, m_Up, m_Zoom, aspect);
}
