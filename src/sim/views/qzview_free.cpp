/*
 * Glides a camera towards a pose given from outside. SetTarget only stores the goal; each Update
 * moves the kept pose a share of the way and passes it to FinishUpdate. Activate starts from the
 * pose held in position, direction and up.
 */
#include "sim/views/qzview_free.h"

#include "sim/views/qzview_math.h"

using namespace qzview_math;

qzview_free::qzview_free()
    : qzview("view_free", GetText(qzview_text::Free))
{
}

void qzview_free::SetTarget(const qzvector3d& targetPosition, const qzvector3d& forward, const qzvector3d& upward)
{
    m_TargetPosition = targetPosition;
    m_TargetForward = forward;
    m_TargetUp = upward;
}

void qzview_free::Activate(int32_t)
{
    m_Position = position;
    // The target is set along with the position, otherwise the next Update would glide back
    // towards an old goal.
    m_TargetPosition = position;
    m_Forward = direction;
    m_TargetForward = direction;
    m_TargetUp = up;
    m_Zoom = window_width * 0.5;
}

void qzview_free::Update(double aspect, double dt, qzview_groundquery ground)
{
    const double h = QueryGround(ground, m_TargetPosition, true);
    // Position follows more slowly than direction: at dt = 0.02 the factors are 0.1 and 0.25, the
    // latter being 0.4 before the cap.
    m_Position = Approach(m_Position, m_TargetPosition, Clamp(5.0 * dt, 0.01, 0.25));
    const double k = Clamp(20.0 * dt, 0.01, 0.25);
    // A blend of two unit vectors is shorter than one, hence the normalising.
    m_Forward = Normalized(Approach(m_Forward, m_TargetForward, k));
    m_Up = Normalized(Approach(m_Up, m_TargetUp, k));
    // High above the ground the near plane moves out, so the depth buffer covers the far horizon.
    const bool high = m_TargetPosition.z - h > 100.0;
    FinishUpdate(m_Position, m_Forward, m_Up, m_Zoom, aspect, high ? 1.0 : 0.25, high ? 500000.0 : 300000.0);
}
