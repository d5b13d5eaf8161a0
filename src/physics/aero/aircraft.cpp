#include "physics/aero/aircraft.h"

#include "physics/aero/qzairdata_body.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/signal/telemetry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
double AircraftDot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

qzvector3d AircraftCross(const qzvector3d& a, const qzvector3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
} // namespace

void aircraft::DeclareMembers(qztype&)
{
}

aircraft::aircraft()
{
    m_Random.Seed(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)));
}

void aircraft::UpdateAirData(const qzvector3d& position, double time, double timeStep)
{
    m_AxisX = {1.0, 0.0, 0.0};
    m_AxisZ = {0.0, 0.0, 1.0};
    m_AxisY = AircraftCross(m_AxisZ, m_AxisX);

    m_GroundHeight = qzsimenvironment::QueryGroundHeight(position);

    m_Wind = {};
    if (qzwindinterface* wind = qzwindinterface::GetCurrent())
    {
        wind->GetWind(m_Wind, time, position, 0, GetObjectID(), 0.001);
    }

    UpdateStall(timeStep);
}

void aircraft::UpdateStall(double timeStep)
{
    // Without a stalling wing (or before the loader names the body) there is no stall logic at all.
    // The body of the model's telemetry is the model's main body; SetBody serves models built without one.
    const qzairdata_body* body = m_Body;
    if (const telemetry* hub = GetTelemetry(); hub != nullptr && hub->GetBody() != nullptr)
    {
        body = hub->GetBody();
    }
    const double threshold = m_StallThreshold;
    if (body == nullptr || !(threshold > 0.01))
    {
        m_StallLevel = 0.0;
        return;
    }

    qzvector3d velocity;
    qzvector3d axisY;
    qzvector3d axisZ;
    body->GetAirDataMotion(velocity, axisY, axisZ);

    // Relative airflow, normalised only above 1 m/s: slow airflow must not look like a full stall.
    qzvector3d r = {velocity.x - m_Wind.x, velocity.y - m_Wind.y, velocity.z - m_Wind.z};
    const double speed = std::sqrt(AircraftDot(r, r));
    if (speed > 1.0)
    {
        r = {r.x / speed, r.y / speed, r.z / speed};
    }

    // The stall builds to 1 in 0.5 s and keeps the side it started with.
    if (AircraftDot(r, axisZ) < -threshold)
    {
        m_StallLevel = std::clamp(m_StallLevel + 2.0 * timeStep, 0.0, 1.0);
        return;
    }

    // It decays in 1 s; the side stays until the level is below 0.1.
    const double level = m_StallLevel - timeStep;
    if (level < 0.0)
    {
        m_StallLevel = 0.0;
    }
    else
    {
        m_StallLevel = std::min(level, 1.0);
        if (m_StallLevel >= 0.1)
        {
            return;
        }
    }

    // A dither of ±0.01 around the side given by the sideslip along the second axis and the bank.
    const double dither = m_Random.Next() * 4.656612873077393e-12; // 0.02 / 2^32: [0, 0.02)
    const double d = dither - 0.01 - AircraftDot(r, axisY) - axisY.z;
    m_StallSide = d > 0.0 ? 1.0 : -1.0;
}
