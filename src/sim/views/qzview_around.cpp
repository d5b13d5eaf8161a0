/*
 * Circles the followed model, with angles measured from its heading. Inputs change target angles
 * and a target distance factor; Update moves the current values towards them, places the eye,
 * lifts it clear of the ground and looks back at the model. SetModel has to supply the model's
 * state before Update for the orbit to follow it.
 */
#include "sim/views/qzview_around.h"

#include "sim/views/qzview_math.h"

#include <cmath>

using namespace qzview_math;

namespace
{
constexpr double kHalfTurn = 3.141592653589793;
constexpr double kYawStep = 0.17453292519943295;   // 10°
constexpr double kPitchStep = 0.08726646259971647; // 5°
constexpr double kAroundGroundClearance = 0.2;     // m
} // namespace

qzview_around::qzview_around()
    : qzview("view_around", GetText(qzview_text::External))
{
}

void qzview_around::SetZoom(double halfWidth)
{
    qzview::SetZoom(halfWidth);
    m_Zoom = halfWidth;
}

void qzview_around::Click(double, double)
{
    // Current and target angles are set together, so the view snaps behind the model without a
    // swing; distance and zoom stay.
    m_Yaw = kHalfTurn;
    m_TargetYaw = kHalfTurn;
    m_Pitch = 0.0;
    m_TargetPitch = 0.0;
}

void qzview_around::Step(double dx, double dy)
{
    // The yaw is never wrapped: wrapping would make the smoothing swing the long way round.
    if (std::fabs(dx) > 1e-4)
    {
        m_TargetYaw += dx > 0.0 ? kYawStep : -kYawStep;
    }
    if (std::fabs(dy) > 1e-4)
    {
        m_TargetPitch = Clamp(m_TargetPitch + (dy > 0.0 ? kPitchStep : -kPitchStep), -kPitchLimit, kPitchLimit);
    }
}

void qzview_around::Dolly(double amount)
{
    m_TargetDistanceFactor = Clamp(m_TargetDistanceFactor + amount, 0.0, 1.0);
}

void qzview_around::ZoomStep(double step)
{
    m_Zoom = StepZoom(m_Zoom, step, 1.0, kZoomMinimum, kZoomMaximum);
}

void qzview_around::Activate(int32_t)
{
    m_Yaw = m_TargetYaw;
    m_Pitch = m_TargetPitch;
}

void qzview_around::Update(double aspect, double dt, qzview_groundquery ground)
{
    // The share of the remaining gap closed this frame: a dt of 0.02 s closes 0.4 of it. The upper
    // limit of 1 prevents overshoot on long frames, the lower one keeps very short frames moving.
    const double k = Clamp(20.0 * dt, 0.1, 1.0);
    m_Yaw += (m_TargetYaw - m_Yaw) * k;
    m_Pitch += (m_TargetPitch - m_Pitch) * k;
    m_DistanceFactor += (m_TargetDistanceFactor - m_DistanceFactor) * Clamp(10.0 * dt, 0.1, 1.0);

    const qzvector3d offset = Normalized(
        qzvector3d{std::cos(m_Pitch) * std::cos(m_Yaw), std::cos(m_Pitch) * std::sin(m_Yaw), -std::sin(m_Pitch)});
    const double heading = Heading(m_Model.orientation);
    const double c = std::cos(heading);
    const double s = std::sin(heading);
    qzvector3d d{offset.x * c - offset.y * s, offset.x * s + offset.y * c, offset.z};

    // Ranges from 0.5 to 3.5 model sizes; the initial factor 0.5 gives 2 sizes.
    const double distance = (3.0 * Clamp(m_DistanceFactor, 0.0, 1.0) + 0.5) * m_Model.size;
    qzvector3d eye = Add(m_Model.position, Scale(d, distance));
    // The query starts at the model's height rather than the eye's, so a surface above the model
    // at that spot is not taken for the ground.
    const double h = QueryGround(ground, qzvector3d{eye.x, eye.y, m_Model.position.z}, false);
    if (eye.z - h < kAroundGroundClearance)
    {
        eye.z = h + kAroundGroundClearance;
        // Lifting the eye changes the line to the model, so the direction is taken anew to keep
        // the model centred.
        d = Direction(m_Model.position, eye);
    }
    FinishUpdate(eye, Scale(d, -1.0), qzvector3d{0.0, 0.0, 1.0}, m_Zoom, aspect);
}
