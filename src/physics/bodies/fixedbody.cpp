/*
 * Presents a body at rest as a fourteen-value state and reads back only the pose, so velocity and
 * rotation rates carried by the states are dropped.
 */
#include "physics/bodies/fixedbody.h"

#include <algorithm>

void fixedbody::DeclareMembers(qztype&)
{
}

QZ_REGISTER_TYPE(fixedbody);

void fixedbody::GetStates(double* y)
{
    y[0] = m_Position.x;
    y[1] = m_Position.y;
    y[2] = m_Position.z;
    std::fill(y + 3, y + 6, 0.0);
    y[6] = m_Orientation.w;
    y[7] = m_Orientation.x;
    y[8] = m_Orientation.y;
    y[9] = m_Orientation.z;
    std::fill(y + 10, y + 14, 0.0);
}

void fixedbody::SetStates(double, const double* y)
{
    m_Position = {y[0], y[1], y[2]};
    m_Velocity = {};
    m_Orientation = {y[6], y[7], y[8], y[9]};
    m_AngularVelocity = {};
    // m_Axes is derived from the quaternion and must follow it here, or the two would disagree.
    m_Axes = qzmatrix3d::FromQuaternion(m_Orientation);
    m_AngularMomentum = {};
    ResetAccumulators();
}

void fixedbody::GetDerivatives(double, const double*, double* dy)
{
    std::fill(dy, dy + kStateCount, 0.0);
    m_Acceleration = {};
}
