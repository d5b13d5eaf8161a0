/*
 * Holds a chase camera on a leash of variable length. The camera position persists between frames;
 * Update shortens the leash only when the model has drawn too far away, lifts the eye over the
 * ground and passes it to FinishUpdate. Activate puts the position back to the origin, which makes
 * the next Update place the camera behind the model again.
 */
#include "sim/views/qzview_follow.h"

#include "sim/views/qzview_math.h"

#include <algorithm>

using namespace qzview_math;

qzview_follow::qzview_follow()
    : qzview("view_follow", GetText(qzview_text::Follow))
{
}

void qzview_follow::SetZoom(double halfWidth)
{
    qzview::SetZoom(halfWidth);
    m_Zoom = Clamp(halfWidth, kZoomMinimum, kZoomMaximum);
}

void qzview_follow::SetSpeed(double speed, double ratio)
{
    m_Speed = speed;
    m_Ratio = ratio;
}

void qzview_follow::Dolly(double amount)
{
    m_DistanceFactor = Clamp(m_DistanceFactor + amount, 0.0, 1.0);
}

void qzview_follow::ZoomStep(double step)
{
    m_Zoom = StepZoom(m_Zoom, step, 1.0, kZoomMinimum, kZoomMaximum);
}

double qzview_follow::GetWantedDistance() const
{
    const double f = m_DistanceFactor - 0.5;
    // With the factor at 0.5, f is 0, so a 10 m model at 50 m/s gets 50 × 0.2 + 10 × 2 = 30 m; the
    // ends of the factor give 12.5 m and 47.5 m.
    return Length(m_Model.velocity) * (0.2 + 0.1 * f) + m_Model.size * (2.0 + 3.0 * f);
}

void qzview_follow::Update(double aspect, double, qzview_groundquery ground)
{
    const double wanted = GetWantedDistance();
    // A camera lost to a broken model state is placed again once the state is sound.
    if (Length(m_CameraPosition) < 0.001 || !IsFinite(m_CameraPosition))
    {
        const qzvector3d forward = Axis(m_Model.orientation, 0);
        m_CameraPosition = qzvector3d{m_Model.position.x - forward.x * wanted, m_Model.position.y - forward.y * wanted,
                                      m_Model.position.z};
    }
    const double distance = Length(Subtract(m_CameraPosition, m_Model.position));
    if (distance > wanted)
    {
        m_CameraPosition =
            Add(m_Model.position, Scale(Subtract(m_CameraPosition, m_Model.position), wanted / distance));
    }
    const qzvector3d above{m_CameraPosition.x, m_CameraPosition.y, m_CameraPosition.z + 0.1};
    qzvector3d eye = m_CameraPosition;
    // Only the copy is lifted, so terrain does not alter the leash position carried to the next
    // frame.
    eye.z = std::max(eye.z, QueryGround(ground, above, false) + 0.1);
    FinishUpdate(eye, Direction(eye, m_Model.position), qzvector3d{0.0, 0.0, 1.0}, m_Zoom, aspect);
}
