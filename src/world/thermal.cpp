/*
 * Simulates a thermal as a leaning column between a foot and a head, and gives its wind at a
 * point. In a physics step SetStates stores the integrated state and clears the rates, Compute
 * sums new ones from the wind, and GetDerivatives hands them back, in that order. Spawn starts a
 * column at strength 0; SetStates ends it once the strength has turned negative. AddWind reads
 * only the atomic fields.
 */
#include "world/thermal.h"

#include "core/numerics/qzrandom.h"
#include "world/qzwindfield.h"
#include "world/qzwindfield_thermals.h"
#include "world/qzwindfield_wind.h"

#include <cmath>

namespace
{
// A function-local static is built on first use, so the list exists before the first constructor
// adds to it.
qzlist<thermal*, 8>& Thermals()
{
    static qzlist<thermal*, 8> thermals;
    return thermals;
}

// Relaxed access keeps one number whole but sets no order between fields, so x, y and z are three
// independent reads.
double Relaxed(const std::atomic<double>& value)
{
    return value.load(std::memory_order_relaxed);
}

void Store(std::atomic<double>& value, double v)
{
    value.store(v, std::memory_order_relaxed);
}

double ThermalUniform()
{
    return qzrandom_generator.NextUniform();
}
} // namespace

// Registers no members; the integrator reaches the state through GetStates and SetStates.
void thermal::DeclareMembers(qztype&)
{
}

QZ_REGISTER_TYPE(thermal);

thermal::thermal()
{
    SetContinuousStateCount(kStateCount);
    Thermals().PushBack(this);
}

thermal::~thermal()
{
    qzlist<thermal*, 8>& thermals = Thermals();
    for (uint64_t i = 0; i < thermals.count; ++i)
    {
        if (thermals[i] == this)
        {
            thermals.RemoveAt(i);
            break;
        }
    }
}

const qzlist<thermal*, 8>& thermal::GetThermals()
{
    return Thermals();
}

qzvector3d thermal::GetBottom() const
{
    return {Relaxed(m_Bottom[0]), Relaxed(m_Bottom[1]), Relaxed(m_Bottom[2])};
}

qzvector3d thermal::GetTop() const
{
    return {Relaxed(m_Top[0]), Relaxed(m_Top[1]), Relaxed(m_Top[2])};
}

void thermal::SetBottom(const qzvector3d& p)
{
    Store(m_Bottom[0], p.x);
    Store(m_Bottom[1], p.y);
    Store(m_Bottom[2], p.z);
}

void thermal::SetTop(const qzvector3d& p)
{
    Store(m_Top[0], p.x);
    Store(m_Top[1], p.y);
    Store(m_Top[2], p.z);
}

// Repeats the initial values in the class, so a changed default must be changed in both places.
void thermal::Reset()
{
    m_Active.store(0, std::memory_order_relaxed);
    SetBottom({0.0, 0.0, 100000.0});
    SetTop({0.0, 0.0, 100100.0});
    m_BottomVelocity = {};
    m_TopVelocity = {};
    m_TargetStrength = 0.0;
    Store(m_Strength, 0.0);
    m_StrengthRate = 0.0;
    Store(m_Radius, 50.0);
    m_RiseTime = 2.0;
    m_DecayTime = 10.0;
    m_Age = 0.0;
    m_Fade = 0.0;
    Store(m_Swirl, 0.0);
    m_SwirlRate = 0.0;
    Store(m_SwirlAngle, 0.0);
}

// The index order must agree with SetStates and GetDerivatives, and the number of entries with
// kStateCount.
void thermal::GetStates(double* y)
{
    const qzvector3d bottom = GetBottom();
    const qzvector3d top = GetTop();
    y[0] = bottom.x;
    y[1] = bottom.y;
    y[2] = bottom.z;
    y[3] = top.x;
    y[4] = top.y;
    y[5] = top.z;
    y[6] = GetStrength();
    y[7] = m_Age;
    y[8] = m_SwirlAngle.load(std::memory_order_relaxed);
}

void thermal::SetStates(double, const double* y)
{
    SetBottom({y[0], y[1], y[2]});
    SetTop({y[3], y[4], y[5]});
    Store(m_Strength, y[6]);
    m_Age = y[7];
    Store(m_SwirlAngle, y[8]);
    // Compute sums into these.
    m_BottomVelocity = {};
    m_TopVelocity = {};
    m_StrengthRate = 0.0;
    // The margin below zero keeps a newly spawned thermal, whose strength is exactly 0, alive.
    if (y[6] < -0.001)
    {
        m_Active.store(0, std::memory_order_relaxed);
    }
}

void thermal::Compute(double t)
{
    if (!IsActive())
    {
        return;
    }
    const qzvector3d bottom = GetBottom();
    const qzvector3d top = GetTop();
    const double strength = GetStrength();
    qzvector3d w;
    // Thermals are left out because the column's own lift is added separately in wz; with them it
    // would count twice.
    qzwindfield_GetWind(t, top, w, kWindNoTurbulence | kWindNoThermals, GetObjectID(), 0.1);

    // The foot follows only once the column is taller than about one radius.
    double c = (top.z - bottom.z) * 0.1 / GetRadius() - 0.1;
    // With a height of 5 radii c is 0.4, cubed 0.064; from 9 radii on it stays at 0.8, cubed
    // 0.512. The foot thus takes at most about half the head's drift, and the column leans.
    c = c < 0.0 ? 0.0 : (c > 0.8 ? 0.8 : c);
    c = c * c * c;
    const double wz = w.z + double(qzwindfield_GetSettings().thermals) * strength;
    m_BottomVelocity.x += c * w.x;
    m_BottomVelocity.y += c * w.y;
    m_BottomVelocity.z += c * wz;
    m_TopVelocity.x += w.x;
    m_TopVelocity.y += w.y;
    m_TopVelocity.z += wz;

    double growth = 0.0;
    if (m_Age < m_RiseTime)
    {
        // Closes the remaining gap, so growth slows near the target: target 3, strength 1 and rise
        // time 2 give 1 m/s².
        growth = (m_TargetStrength - strength) / m_RiseTime;
    }
    else
    {
        growth = -(m_Age - m_RiseTime) * (m_TargetStrength - strength - 1.0) / (m_DecayTime * m_DecayTime);
    }
    m_SwirlRate = strength * GetSwirl();
    // Strong wind and distance from the model wear the thermal down.
    m_StrengthRate = growth - 0.01 * (w.x * w.x + w.y * w.y + wz * wz) - m_Fade;

    const double ground = double(qzwindfield_GetGroundHeight(bottom));
    if (bottom.z < ground)
    {
        // A foot 2 m below ground gets an extra 2 m/s upwards, so it eases back instead of
        // jumping.
        m_BottomVelocity.z += ground - bottom.z;
    }
}

void thermal::GetDerivatives(double, const double*, double* dy)
{
    dy[0] = m_BottomVelocity.x;
    dy[1] = m_BottomVelocity.y;
    dy[2] = m_BottomVelocity.z;
    dy[3] = m_TopVelocity.x;
    dy[4] = m_TopVelocity.y;
    dy[5] = m_TopVelocity.z;
    dy[6] = m_StrengthRate;
    dy[7] = 1.0;
    dy[8] = m_SwirlRate;
}

void thermal::AddWind(const qzvector3d& position, qzvector3f& accumulator) const
{
    if (!IsActive())
    {
        return;
    }
    const qzvector3d bottom = GetBottom();
    const qzvector3d top = GetTop();
    // A column of zero height yields NaN or infinity here; the negated range test rejects both.
    const double a = (position.z - bottom.z) / (top.z - bottom.z);
    if (!(a >= 0.0 && a <= 1.0))
    {
        return;
    }
    const double radius = GetRadius();
    // Distance from the leaning axis at this height, blended between foot and head.
    const double dx = (position.x - bottom.x) * (1.0 - a) + (position.x - top.x) * a;
    const double dy = (position.y - bottom.y) * (1.0 - a) + (position.y - top.y) * a;
    const double r2 = (dx * dx + dy * dy) / (radius * radius);
    if (!(r2 <= 8.0))
    {
        return;
    }
    double t = std::sqrt(a);
    if (t > 0.9)
    {
        // Starts at a = 0.81, where the root is 0.9; a root of 0.95 falls to 0.45.
        t -= 10.0 * (t - 0.9); // the updraft fades out over the top tenth of the column
        if (t < 0.0)
        {
            return;
        }
    }
    const double strength = GetStrength();
    // 1 on the axis, 0.5 at one radius. With strength 4 and a = 0.25 the updraft there is 0.5 ×
    // 0.5 × 4 = 1 m/s.
    const double p = 1.0 / (r2 * r2 + 1.0);
    const double v = strength * GetSwirl() * t * p;
    // Sideways to the offset, so the air circles the axis, counter-clockwise for a positive swirl.
    accumulator.x += float(-dy * v);
    accumulator.y += float(dx * v);
    accumulator.z += float(t * p * strength);
}

// The order of the draws decides which number shapes what, so moving one changes every thermal of
// a given random sequence. Fade and swirl angle keep their values.
void thermal::Spawn(const qzvector3d& spot, double size, double height, double strength)
{
    const qzwindfield_thermalscales& scales = qzwindfield_GetThermalScales();
    const double radius = (ThermalUniform() + 0.5) * size;
    Store(m_Radius, radius);
    Store(m_Strength, 0.0);
    m_StrengthRate = 0.0;
    m_Age = 0.0;
    m_TargetStrength = (ThermalUniform() + 0.5) * strength;
    SetBottom(spot);
    SetTop({spot.x, spot.y, spot.z + (ThermalUniform() + 0.5) * height});
    m_RiseTime = (ThermalUniform() + 0.5) * scales.riseScale;
    m_DecayTime = (ThermalUniform() + 0.5) * scales.decayScale;
    m_SwirlRate = 0.0;
    // A draw of 0.25 gives −0.5 / radius; the sign sets the sense of rotation.
    Store(m_Swirl, (2.0 * ThermalUniform() - 1.0) / radius);
    m_Active.store(1, std::memory_order_relaxed);
}
