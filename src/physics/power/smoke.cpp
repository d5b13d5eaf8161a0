/*
 * Simulates a fixed pool of smoke puffs emitted from a point on a body. In an evaluation SetStates
 * loads the states and clears the rates, Compute adds drag, buoyancy, fading and ground push, and
 * GetDerivatives copies the result out, in that order. EndStep does the discrete work: it thins
 * trail links near the ground, emits puffs into faded slots and refreshes the wind and ground
 * values that Compute reads from its arrays. Initialise sizes the arrays, and the step methods
 * return early while HasStorage is false. WriteMessages sends the puffs out.
 */
#include "physics/power/smoke.h"

#include "core/numerics/qzmath.h"
#include "core/numerics/qzrandom.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/qzgroundinterface.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/signal/plugable.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr int32_t kSmokeKindPosition = 3; // linked 3 ahead, to its velocity
constexpr int32_t kSmokeKindVelocity = 4;
constexpr int32_t kSmokeKindScalar = 2;
constexpr double kSmokeFreeRadius = 0.00001;  // m; a smaller puff is free
constexpr double kSmokeFreeDensity = 0.001;   // below it a puff is free
constexpr double kSmokeDrag = 0.66;           // per m, times CustomDragFactor
constexpr double kSmokeBuoyancy = 0.1;        // m/s² per degree
constexpr double kSmokeCooling = 0.1;         // 1/s
constexpr double kSmokeGroundInterval = 0.05; // s of simulated time between ground-force evaluations
constexpr double kSmokeLargeRadius = 40.0;    // m; larger puffs fade faster
// A drag law without a cap runs away once an explicit step overshoots: a puff thrown at an absurd relative speed
// (a model teleported, a broken wind) would reach infinity within a few steps. Beyond the speed of sound the law
// means nothing anyway.
constexpr double kSmokeMaxRelativeSpeed = 340.0; // m/s
// A lifetime of 0 (ExhaustLifeTime 0 with the smoke off) would divide by zero in the fading.
constexpr double kSmokeMinLifetime = 1e-6; // s

double SmokeClampUnit(double x)
{
    // Not-a-number fails both tests and gives −1, as an unplugged switch at its low end.
    if (!(x >= -1.0))
    {
        return -1.0;
    }
    return x > 1.0 ? 1.0 : x;
}

double SmokeReadValue(const plugable* value)
{
    // A channel is a bare float64 in its receiver; a plugable starts with its value, so both read alike.
    return *reinterpret_cast<const double*>(value);
}

bool SmokeIsFinite(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

double SmokeLength(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}

// Shared by all smoke objects, so which puffs of one trail are thinned also depends on how many
// trail puffs the others emit.
uint32_t s_SmokeTrailCount = 0; // q; compute thread only, like the random generator
} // namespace

void smoke::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &smoke::m_Body, 0x810000));
    type.AddMember(qzmember_Declare("ProductionPoint", &smoke::m_ProductionPoint));
    type.AddMember(qzmember_Declare("ProductionVelocity", &smoke::m_ProductionVelocity));
    type.AddMember(qzmember_Declare("ProductionTemperature", &smoke::m_ProductionTemperature));
    type.AddMember(qzmember_Declare("ExhaustDensity", &smoke::m_ExhaustDensity));
    type.AddMember(qzmember_Declare("SmokeDensity", &smoke::m_SmokeDensity));
    type.AddMember(qzmember_Declare("ProductionInterval", &smoke::m_ProductionInterval));
    type.AddMember(qzmember_Declare("ProductionRadius", &smoke::m_ProductionRadius));
    type.AddMember(qzmember_Declare("ProductionRange", &smoke::m_ProductionRange));
    type.AddMember(qzmember_Declare("RandomRange", &smoke::m_RandomRange));
    type.AddMember(qzmember_Declare("ExhaustLifeTime", &smoke::m_ExhaustLifeTime));
    type.AddMember(qzmember_Declare("PropellerInfluence", &smoke::m_PropellerInfluence));
    type.AddMember(qzmember_Declare("ThrottleMin", &smoke::m_ThrottleMin));
    type.AddMember(qzmember_Declare("Diffusion", &smoke::m_Diffusion));
    type.AddMember(qzmember_DeclareReference("Input", &smoke::m_Input));
    type.AddMember(qzmember_DeclareReference("Throttle", &smoke::m_Throttle));
    type.AddMember(qzmember_Declare("ThrottleInput", &smoke::m_ThrottleInput, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("WashInput", &smoke::m_WashInput, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("RadiusInput", &smoke::m_RadiusInput, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("PositionInput", &smoke::m_PositionInput, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("IsRotor", &smoke::m_IsRotor));
    type.AddMember(qzmember_Declare("CustomDragFactor", &smoke::m_CustomDragFactor));
}

QZ_REGISTER_TYPE(smoke);

// The product of two numbers in −1..1 has mean 0 and crowds towards 0, so large deviations are
// rare: draws of 0.75 and 0.25 give 0.5 · −0.5 = −0.25. Each call takes two draws, so adding or
// reordering calls changes the random sequence for everything after it.
double smoke::RandomPair()
{
    const double u1 = qzrandom_generator.NextUniform();
    const double u2 = qzrandom_generator.NextUniform();
    return (2.0 * u1 - 1.0) * (2.0 * u2 - 1.0);
}

uint32_t smoke::GetTrailCount()
{
    return s_SmokeTrailCount;
}

void smoke::SetTrailCount(uint32_t count)
{
    s_SmokeTrailCount = count;
}

void smoke::DescribeStates(int32_t* kinds)
{
    if (!HasStorage())
    {
        return;
    }
    for (int32_t i = 0; i < kPuffs; ++i)
    {
        int32_t* puff = kinds + kStatesPerPuff * i;
        for (int32_t k = 0; k < 3; ++k)
        {
            // The low 16 bits hold the distance to the linked state: slot k is a position and slot
            // k + 3 its velocity.
            puff[k] = kSmokeKindPosition << 16 | 3;
            puff[3 + k] = kSmokeKindVelocity << 16;
        }
        for (int32_t k = 6; k < kStatesPerPuff; ++k)
        {
            puff[k] = kSmokeKindScalar << 16;
        }
    }
    kinds[kStatesPerPuff * kPuffs] = 0;
}

// Each puff takes position 0..2, velocity 3..5, radius 6, angle 7, density 8, age 9 and
// temperature 10; one activity value follows the last puff. DescribeStates, SetStates and
// GetDerivatives rely on the same order, so a change here has to be made in all four.
void smoke::GetStates(double* y)
{
    if (!HasStorage())
    {
        return;
    }
    for (int32_t i = 0; i < kPuffs; ++i)
    {
        double* puff = y + kStatesPerPuff * i;
        qzbodymath_Store(m_Positions[i], puff);
        qzbodymath_Store(m_Velocities[i], puff + 3);
        puff[6] = m_Radii[i];
        puff[7] = m_Angles[i];
        puff[8] = m_Densities[i];
        puff[9] = m_Ages[i];
        puff[10] = m_Temperatures[i];
    }
    y[kStatesPerPuff * kPuffs] = m_Activity;
}

void smoke::SetStates(double t, const double* y)
{
    if (!HasStorage())
    {
        return;
    }
    // Compute adds into these, so they start from zero in every evaluation, also in one whose states are not taken.
    for (int32_t i = 0; i < kPuffs; ++i)
    {
        m_Accelerations[i] = {};
        m_RadiusRates[i] = 0.0;
        m_DensityRates[i] = 0.0;
        m_TemperatureRates[i] = 0.0;
    }
    const double activity = y[kStatesPerPuff * kPuffs];
    // Until EndStep has raised the activity, incoming states are dropped and the arrays keep what
    // ResetPuffs wrote, so old states cannot undo a new start. The negated test also sends
    // not-a-number this way.
    if (!(activity >= 0.001))
    {
        m_Activity = 0.0;
        return;
    }
    for (int32_t i = 0; i < kPuffs; ++i)
    {
        const double* puff = y + kStatesPerPuff * i;
        m_Positions[i] = qzbodymath_Load(puff);
        m_Velocities[i] = qzbodymath_Load(puff + 3);
        m_Radii[i] = puff[6];
        m_Angles[i] = puff[7];
        m_Densities[i] = puff[8];
        m_Ages[i] = puff[9];
        m_Temperatures[i] = puff[10];
        // The opacity falls in a straight line to half its emitted value at the end of the
        // lifetime: emitted 0.8, lifetime 10 and age 10 give 0.4. It is rebuilt from
        // m_EmittedOpacities in each evaluation, so a change to m_Opacities alone does not last.
        double opacity = (m_Lifetimes[i] - 0.5 * m_Ages[i]) * m_EmittedOpacities[i] / m_Lifetimes[i];
        if (m_Radii[i] > 2.0 && opacity < 0.05)
        {
            // Faint puffs lose more as they grow: radius 3 turns 0.04 into 0.02. The divisor is 1
            // at radius 2, so growing past that size causes no jump.
            opacity /= m_Radii[i] - 1.0;
        }
        m_Opacities[i] = opacity;
    }
    m_Time = t;
    m_Activity = activity;
}

// The peak density marks a slot as used; ResetPuffs frees a slot by setting it to 0. The age test
// keeps a new trail puff alive while its density is still near 0, since otherwise Compute would
// skip it and it could never fade in.
bool smoke::IsLive(int32_t i) const
{
    return m_Radii[i] >= kSmokeFreeRadius && m_PeakDensities[i] >= kSmokeFreeDensity &&
           (m_Ages[i] <= m_ProductionInterval || m_Densities[i] >= kSmokeFreeDensity);
}

void smoke::Compute(double t)
{
    if (!HasStorage())
    {
        return;
    }
    m_Time = t;
    // The absolute difference lets a jump back in time trigger the ground force too.
    const bool groundForces = std::fabs(t - m_GroundTime) > kSmokeGroundInterval;
    if (groundForces)
    {
        m_GroundTime = t;
    }
    const double interval = m_ProductionInterval;
    for (int32_t i = 0; i < kPuffs; ++i)
    {
        if (!IsLive(i))
        {
            continue;
        }
        qzvector3d& acceleration = m_Accelerations[i];
        qzvector3d relative = qzbodymath_Subtract(m_AirVelocities[i], m_Velocities[i]);
        double speed = SmokeLength(relative);
        if (speed > kSmokeMaxRelativeSpeed)
        {
            relative = qzbodymath_Scale(relative, kSmokeMaxRelativeSpeed / speed);
            speed = kSmokeMaxRelativeSpeed;
        }
        // Drag grows with the square of the relative speed, as relative already carries one
        // factor: at 10 m/s and a CustomDragFactor of 1 it is 10 · 10 · 0.66 = 66 m/s² towards the
        // air's velocity.
        acceleration =
            qzbodymath_Add(acceleration, qzbodymath_Scale(relative, speed * m_CustomDragFactor * kSmokeDrag));
        // The temperature decays to 0, so it acts as an excess over the surrounding air: 50
        // degrees lift with 5 m/s², and that lift fades with a time constant of 10 s.
        acceleration.z += kSmokeBuoyancy * m_Temperatures[i];
        m_TemperatureRates[i] = -kSmokeCooling * m_Temperatures[i];
        m_RadiusRates[i] = m_Diffusion;
        const double peak = m_PeakDensities[i];
        // A trail puff starts at density 0 and climbs to its peak in two intervals: peak 1 and
        // interval 0.1 s give 5 per second, full after 0.2 s. Then it loses its peak evenly over
        // one lifetime. Exhaust puffs live three intervals, so the lifetime test keeps them out of
        // the climb; they start at their peak.
        if (peak > m_Densities[i] && m_Ages[i] < 2.0 * interval && m_Lifetimes[i] > 5.0 * interval)
        {
            m_DensityRates[i] += 0.5 * peak / interval;
        }
        else if (m_Ages[i] > 2.0 * interval)
        {
            m_DensityRates[i] -= peak / m_Lifetimes[i];
        }
        if (groundForces)
        {
            const qzvector3d& normal = m_GroundNormals[i];
            // h is the centre's height in radii, less 0.3, so the push starts when the centre is
            // closer to the ground than 0.3 radii. A puff of radius 2 with its centre 0.2 above
            // the ground has h = −0.2 and is pushed with 20 m/s² along the normal; the second term
            // damps its speed along that normal.
            const double h = (m_Positions[i].z - m_GroundHeights[i]) / m_Radii[i] - 0.3;
            if (h < 0.0)
            {
                acceleration = qzbodymath_Subtract(acceleration, qzbodymath_Scale(normal, 100.0 * h));
                const double along = qzbodymath_Dot(normal, m_Velocities[i]);
                acceleration = qzbodymath_Subtract(acceleration, qzbodymath_Scale(normal, 50.0 * along));
            }
        }
        if (m_Radii[i] > kSmokeLargeRadius)
        {
            // At radius 80 this takes 40 · 0.025 = 1 peak per second on top of the normal fading.
            m_DensityRates[i] -= (m_Radii[i] - kSmokeLargeRadius) * peak * 0.025;
        }
    }
}

void smoke::GetDerivatives(double, const double*, double* dy)
{
    if (!HasStorage())
    {
        return;
    }
    for (int32_t i = 0; i < kPuffs; ++i)
    {
        double* puff = dy + kStatesPerPuff * i;
        qzbodymath_Store(m_Velocities[i], puff);
        qzbodymath_Store(m_Accelerations[i], puff + 3);
        puff[6] = m_RadiusRates[i];
        // Rotation slows as the puff grows: at radius 2 it is a fifth of the spin. The added 1
        // keeps the divisor above zero for a tiny puff.
        puff[7] = m_Spins[i] / (m_Radii[i] * m_Radii[i] + 1.0);
        puff[8] = m_DensityRates[i];
        puff[9] = 1.0;
        puff[10] = m_TemperatureRates[i];
    }
    // The activity is a flag carried among the states; a zero rate lets integration pass it on
    // unchanged.
    dy[kStatesPerPuff * kPuffs] = 0.0;
}

// Time scales with the root of length, which leaves accelerations as they were: a factor of 4
// doubles the interval. Initialise derives m_BodyPoint from m_ProductionPoint, so the scaling has
// to come before the first Initialise to move the emission point.
void smoke::ApplyScale(double lengthFactor, double)
{
    m_ProductionPoint = qzbodymath_Scale(m_ProductionPoint, lengthFactor);
    m_ProductionRadius *= lengthFactor;
    m_ProductionInterval *= std::sqrt(lengthFactor);
}

void smoke::Initialise()
{
    // A repeated call only clears the puffs; the array sizes and the body-frame point and velocity
    // stay as the first call set them.
    if (m_Initialised)
    {
        ResetPuffs();
        m_Activity = 0.0;
        return;
    }
    m_Initialised = true;
    SetContinuousStateCount(kStatesPerPuff * kPuffs + 1);
    const uint64_t n = kPuffs;
    for (qzlist<qzvector3d>* list : {&m_Positions, &m_Velocities, &m_Accelerations, &m_AirVelocities, &m_GroundNormals})
    {
        list->Resize(n);
    }
    for (qzlist<double>* list : {&m_Radii, &m_Angles, &m_Densities, &m_Ages, &m_Temperatures, &m_PeakDensities,
                                 &m_Opacities, &m_EmittedOpacities, &m_Lifetimes, &m_RadiusRates, &m_Spins,
                                 &m_DensityRates, &m_TemperatureRates, &m_GroundHeights, &m_RefreshTimes})
    {
        list->Resize(n, 0.0);
    }
    m_Chain.Resize(uint64_t(kChainBytes), uint8_t(0));
    if (m_Body != nullptr)
    {
        m_BodyPoint = m_Body->ModelToBody(m_ProductionPoint);
        m_BodyVelocity = m_Body->ModelToBodyVector(m_ProductionVelocity);
    }
    else
    {
        qzsysdebug::Debug(false, "smoke", "WARNING: smoke '%s' has no Body; it emits nothing\n", GetName());
    }
    m_Activity = 0.0;
    // Has to follow the conversion of the production point, because ResetPuffs places the puffs at
    // m_BodyPoint.
    ResetPuffs();
}

void smoke::ResetPuffs()
{
    if (!HasStorage())
    {
        return;
    }
    for (int32_t i = 0; i < kPuffs; ++i)
    {
        // Random times from 0.01 to 0.03 s spread the wind and ground lookups over several steps
        // instead of having the whole pool ask at once.
        m_RefreshTimes[i] = 0.01 + 0.02 * qzrandom_generator.NextUniform();
        m_Radii[i] = 0.0001;
        m_Densities[i] = 0.0;
        m_PeakDensities[i] = 0.0;
        m_Opacities[i] = 0.0;
        m_EmittedOpacities[i] = 0.0;
        // The body-frame values as they stand: a free puff is never drawn, so where it sits does not matter.
        m_Positions[i] = m_BodyPoint;
        // A large age lets the first emission pass its interval test at once, although no puff has
        // been emitted yet.
        m_Ages[i] = 100.0;
        m_Temperatures[i] = 0.0;
        m_Angles[i] = 0.0;
        m_Velocities[i] = {};
        m_Accelerations[i] = {};
        m_AirVelocities[i] = {};
        m_RadiusRates[i] = 0.0;
        m_Spins[i] = 0.0;
        m_DensityRates[i] = 0.0;
        m_TemperatureRates[i] = 0.0;
        m_GroundHeights[i] = 0.0;
        m_GroundNormals[i] = {0.0, 0.0, 1.0};
        // The chain bytes hold three blocks of kPuffs each: the subdivision count, the previous
        // puff and the next puff. A puff that names itself as neighbour has none on that side.
        m_Chain[i] = 1;
        m_Chain[kPuffs + i] = uint8_t(i);
        m_Chain[2 * kPuffs + i] = uint8_t(i);
        m_Lifetimes[i] = 100000.0;
    }
    m_NewestTrail = kPuffs - 1;
    m_NewestExhaust = kPuffs - 1;
}

void smoke::EndStep()
{
    if (!HasStorage())
    {
        return;
    }
    for (int32_t i = 0; i < kPuffs; ++i)
    {
        // Only puffs with a count above 2 are thinned, so the count never falls below 2 here and
        // the gain's divisor is at least 2.
        const int32_t count = m_Chain[i];
        if (count <= 2)
        {
            continue;
        }
        const int32_t j = m_Chain[kPuffs + i];
        const qzvector3d& p = m_Positions[i];
        const qzvector3d& q = m_Positions[j];
        const double r = m_Radii[i];
        const double dx = p.x - q.x;
        const double dy = p.y - q.y;
        if (!((p.z - m_GroundHeights[i]) / r < 0.3 && m_Velocities[i].z < -0.25 * count * r &&
              dx * dx + dy * dy < r * m_Radii[j] * count * 0.1 * count))
        {
            continue;
        }
        // Losing one subdivision raises the density in proportion, so that count times density
        // stays the same: going from 4 to 3 multiplies it by 4/3.
        const double gain = double(count) / double(count - 1);
        m_Densities[i] *= gain;
        m_PeakDensities[i] *= gain;
        m_Chain[i] = uint8_t(count - 1);
        // A puff hitting the ground spreads sideways: part of its fall goes along the ground.
        qzvector3d kick;
        kick.x = RandomPair() * m_Velocities[i].z;
        kick.y = RandomPair() * m_Velocities[i].z;
        kick.z = RandomPair() * m_Velocities[i].z;
        const qzvector3d& normal = m_GroundNormals[i];
        // Removing the part along the normal leaves a kick that runs along the ground surface
        // only.
        kick = qzbodymath_Subtract(kick, qzbodymath_Scale(normal, qzbodymath_Dot(normal, kick)));
        m_Velocities[i] = qzbodymath_Add(m_Velocities[i], qzbodymath_Scale(kick, 0.71));
    }

    if (m_Activity < 0.001)
    {
        // The first step after Initialise only raises the activity; emission starts with the next
        // EndStep.
        m_Activity += 1.0;
    }
    else if (m_Body != nullptr)
    {
        const double interval = m_ProductionInterval;
        if (m_Ages[m_NewestTrail] > interval)
        {
            // The newest trail puff is excluded because its density may still be near 0, and the
            // search would take it for a free slot.
            const int32_t slot = FindSlot(m_NewestTrail);
            if (slot >= 0)
            {
                EmitTrailPuff(slot);
            }
        }
        if (m_Ages[m_NewestExhaust] > interval / kSubdivisions)
        {
            // m_NewestTrail is read again here, since a trail puff emitted just above has density
            // 0 and must not be overwritten. Exhaust puffs come kSubdivisions times as often as
            // trail puffs.
            const int32_t slot = FindSlot(m_NewestTrail);
            if (slot >= 0)
            {
                EmitExhaustPuff(slot);
            }
        }
    }

    for (int32_t i = 0; i < kPuffs; ++i)
    {
        if (IsLive(i) && m_RefreshTimes[i] < m_Time)
        {
            RefreshEnvironment(i);
        }
    }
}

int32_t smoke::FindSlot(int32_t exclude) const
{
    // The threshold doubles from 0.0001 to 0.0064, seven passes, so the faintest puffs are reused
    // first. With no slot below the last value the result is −1; the caller then emits nothing and
    // tries again at the next EndStep.
    for (double threshold = 0.0001; threshold <= 0.01; threshold *= 2.0)
    {
        for (int32_t j = 0; j < kPuffs; ++j)
        {
            if (j != exclude && m_Densities[j] < threshold)
            {
                return j;
            }
        }
    }
    return -1;
}

void smoke::RefreshEnvironment(int32_t i)
{
    m_RefreshTimes[i] = m_Time + 0.01 + 0.02 * qzrandom_generator.NextUniform();
    qzvector3d wind;
    if (qzwindinterface* service = qzwindinterface::GetCurrent())
    {
        service->GetWind(wind, m_Time, m_Positions[i], 0, -1, 0.0);
    }
    // A broken wind field must not poison the puffs' states.
    m_AirVelocities[i] = SmokeIsFinite(wind) ? wind : qzvector3d{};
    qzvector3d normal = {0.0, 0.0, 1.0};
    if (qzgroundinterface* ground = qzgroundinterface::GetCurrent())
    {
        m_GroundHeights[i] = ground->GetHeight(m_Positions[i]);
        ground->GetHeightAndNormalForSize(m_Positions[i], m_Radii[i], normal);
    }
    else
    {
        m_GroundHeights[i] = 0.0;
    }
    m_GroundNormals[i] = normal;
    // The wash needs its vector, radius and centre, so it is added only with all three connected.
    // It is checked apart from the wind, so a wash that is not finite leaves the wind in place.
    if (m_WashInput.IsConnected() && m_RadiusInput.IsConnected() && m_PositionInput.IsConnected())
    {
        const qzvector3d wash = m_IsRotor ? RotorWash(m_Positions[i]) : PropellerWash(m_Positions[i]);
        if (SmokeIsFinite(wash))
        {
            m_AirVelocities[i] = qzbodymath_Add(m_AirVelocities[i], wash);
        }
    }
}

void smoke::GetControlFactors(double& smokeFactor, double& throttleFactor) const
{
    smokeFactor = 1.0;
    throttleFactor = 1.0;
    if (m_Input != nullptr)
    {
        // Maps −1..1 to 0..1, so a centred control gives half the smoke.
        smokeFactor = 0.5 * (1.0 + SmokeClampUnit(SmokeReadValue(m_Input)));
    }
    if (m_Throttle != nullptr)
    {
        // ThrottleMin shifts the whole range: at 0.2 the factor runs from 0.2 to 1.2. The
        // m_ThrottleInput branch ignores it and runs from 0 to 1, and it is used only when no
        // Throttle is set.
        throttleFactor = 0.5 * SmokeClampUnit(SmokeReadValue(m_Throttle)) + m_ThrottleMin + 0.5;
    }
    else if (m_ThrottleInput.IsConnected() && m_ThrottleInput.source != nullptr)
    {
        throttleFactor = 0.5 * (1.0 + SmokeClampUnit(m_ThrottleInput.Get()));
    }
}

// Fills what trail and exhaust puffs share. The caller still has to set the lifetime, the peak
// density and the emitted opacity, and to cut the links left from the slot's earlier use. m_Body
// must not be null; EndStep tests that before emitting.
void smoke::EmitCommon(int32_t i, double smokeFactor, double throttleFactor)
{
    const rigidbody& body = *m_Body;
    const qzvector3d arm = body.BodyToWorldVector(m_BodyPoint);
    m_Positions[i] = qzbodymath_Add(body.GetPosition(), arm);
    // The emission point moves with the body and also swings around its centre, hence the cross
    // product with the arm; the exhaust speed on top follows the throttle.
    qzvector3d velocity = qzbodymath_Add(body.GetVelocity(), qzbodymath_Cross(body.GetAngularVelocity(), arm));
    velocity = qzbodymath_Add(velocity, body.BodyToWorldVector(qzbodymath_Scale(m_BodyVelocity, throttleFactor)));
    velocity.x += RandomPair() * m_ProductionRange;
    velocity.y += RandomPair() * m_ProductionRange;
    velocity.z += RandomPair() * m_ProductionRange;
    m_Velocities[i] = qzbodymath_Scale(velocity, 1.0 + m_RandomRange * RandomPair());
    m_Accelerations[i] = {};
    m_AirVelocities[i] = {};
    // A ground far below keeps the ground force off until RefreshEnvironment has fetched the real
    // height.
    m_GroundHeights[i] = -10000.0;
    m_GroundNormals[i] = {0.0, 0.0, 1.0};
    m_Radii[i] = (1.0 + m_RandomRange * RandomPair()) * m_ProductionRadius;
    m_Angles[i] = 2.0 * std::numbers::pi * qzrandom_generator.NextUniform();
    m_Spins[i] = 3.0 * m_RandomRange * RandomPair();
    m_Ages[i] = 0.0;
    m_Temperatures[i] = m_ProductionTemperature;
    m_Chain[i] = 1;
    const double exhaust = (1.0 + m_RandomRange * RandomPair()) * m_ExhaustDensity;
    // The exhaust part is there even with the smoke off; the smoke control scales only the second
    // part.
    double opacity = exhaust + (1.0 + m_RandomRange * RandomPair()) * smokeFactor * m_SmokeDensity;
    m_Densities[i] = 1.0;
    if (m_Throttle != nullptr || m_ThrottleInput.IsConnected())
    {
        opacity *= throttleFactor;
    }
    m_Opacities[i] = opacity;
}

// Both neighbours become chain ends and are not joined to each other, so no link spans the gap:
// cutting 5 out of 4-5-6 leaves three single puffs. For a puff without neighbours the writes
// change nothing.
void smoke::Unchain(int32_t i)
{
    uint8_t* previous = m_Chain.data + kPuffs;
    uint8_t* next = m_Chain.data + 2 * kPuffs;
    const uint8_t after = next[i];
    const uint8_t before = previous[i];
    previous[after] = after;
    next[before] = before;
    previous[i] = uint8_t(i);
    next[i] = uint8_t(i);
}

void smoke::EmitTrailPuff(int32_t i)
{
    double smokeFactor = 1.0;
    double throttleFactor = 1.0;
    GetControlFactors(smokeFactor, throttleFactor);
    EmitCommon(i, smokeFactor, throttleFactor);
    const double interval = m_ProductionInterval;
    // The lifetime fits the pool. Exhaust puffs live three intervals and come kSubdivisions per
    // interval, so they hold about 3 · kSubdivisions slots; two more stay spare, and a trail puff
    // may live as many intervals as slots remain. With the smoke off only the ExhaustLifeTime
    // share of that is left.
    const double lifetime =
        (kPuffs - 3 * kSubdivisions - 2) * interval * ((1.0 - m_ExhaustLifeTime) * smokeFactor + m_ExhaustLifeTime);
    m_Lifetimes[i] = std::fmax(lifetime, kSmokeMinLifetime);

    // Subdivisions follow the puff's speed through the air, so that a fast trail stays closed.
    const rigidbody& body = *m_Body;
    const qzvector3d arm = body.BodyToWorldVector(m_BodyPoint);
    // EmitCommon has just zeroed the air velocity of slot i, so the newest exhaust puff supplies
    // the local air.
    qzvector3d relative = qzbodymath_Subtract(body.GetVelocity(), m_AirVelocities[m_NewestExhaust]);
    relative = qzbodymath_Subtract(relative, body.BodyToWorldVector(m_BodyVelocity));
    relative = qzbodymath_Subtract(relative, qzbodymath_Cross(body.GetAngularVelocity(), arm));
    // One more subdivision for every four radii travelled in an interval: 40 m/s, 0.1 s and radius
    // 0.5 give 8 · 0.25 + 1 = 3. The conversion to a byte drops the fraction.
    double count = SmokeLength(relative) * (interval / m_ProductionRadius) * 0.25 + 1.0;
    // Limited in floating point before the conversion: a huge or not-a-number count has no integer.
    if (!(count >= 1.0))
    {
        count = 1.0;
    }
    count = std::fmin(count, double(kSubdivisions));
    m_Chain[i] = uint8_t(count);

    // The old links have to go before the new ones are written; done afterwards, the cut would
    // separate the puff from the trail it has just joined.
    Unchain(i);
    m_Chain[kPuffs + i] = uint8_t(m_NewestTrail);
    m_Chain[2 * kPuffs + m_NewestTrail] = uint8_t(i);
    m_Chain[2 * kPuffs + i] = uint8_t(i);
    const uint32_t q = ++s_SmokeTrailCount;

    // Undivided puffs of a slow trail live shorter but denser, staggered so the trail thins evenly.
    if (m_Chain[i] <= 1)
    {
        for (int32_t k = 1; k <= kThinningLevels; ++k)
        {
            // Each level whose power of two does not divide q halves the lifetime and doubles the
            // density, which keeps their product. With two levels, q = 4 lives in full, q = 6 half
            // as long at double density, and an odd q a quarter as long at four times the density.
            if (q % (1u << k) != 0)
            {
                m_Lifetimes[i] *= 0.5;
                m_Densities[i] *= 2.0;
            }
        }
    }
    // The peak has to be saved before the density is cleared, as Compute climbs back towards it.
    m_PeakDensities[i] = m_Densities[i];
    m_Densities[i] = 0.0;
    m_EmittedOpacities[i] = m_Opacities[i];
    m_NewestTrail = i;
}

void smoke::EmitExhaustPuff(int32_t i)
{
    double smokeFactor = 1.0;
    double throttleFactor = 1.0;
    GetControlFactors(smokeFactor, throttleFactor);
    EmitCommon(i, smokeFactor, throttleFactor);
    m_Lifetimes[i] = std::fmax(3.0 * m_ProductionInterval, kSmokeMinLifetime);
    m_Chain[i] = 1;
    // The slot may have belonged to the trail, whose neighbours must not keep pointing at it.
    Unchain(i);
    m_Densities[i] *= 1.8;
    m_PeakDensities[i] = m_Densities[i];
    m_EmittedOpacities[i] = m_Opacities[i];
    m_NewestExhaust = i;
}

void smoke::ReadWash(qzvector3d& wash, qzvector3d& centre, double& radius) const
{
    wash = m_WashInput.Get();
    centre = m_PositionInput.Get();
    radius = m_RadiusInput.Get();
    if (!(radius > 0.0))
    {
        // A zero, negative or not-a-number radius is replaced because the wash formulas divide by
        // it or build the ring core from it.
        radius = 0.01;
    }
}

qzvector3d smoke::RotorWash(const qzvector3d& point) const
{
    qzvector3d wash;
    qzvector3d centre;
    double radius = 0.0;
    ReadWash(wash, centre, radius);
    const qzvector3d q = qzbodymath_Scale(wash, -1.0);
    // The small addend keeps the division for the axis defined when there is no wash.
    const double strength = SmokeLength(q) + 0.000001;
    const qzvector3d axis = qzbodymath_Scale(q, 1.0 / strength);
    const double core = 0.1 * radius;
    // The wake below the disc as two rings, the second pushed along by the flow.
    qzvector3d sum;
    qzvector3d ring;
    const auto addRings = [&](const qzvector3d& at, const qzvector3d& along)
    {
        qzmath_VortexRingVelocity(ring, at, along, strength, radius, core, point);
        sum = qzbodymath_Add(sum, ring);
        // The shift grows with flow and size: strength 10 and radius 5 move the second ring by 10
        // along its axis.
        const qzvector3d pushed = qzbodymath_Add(at, qzbodymath_Scale(along, 0.2 * strength * radius));
        qzmath_VortexRingVelocity(ring, pushed, along, strength, radius, core, point);
        sum = qzbodymath_Add(sum, ring);
    };
    addRings(centre, axis);
    // The ground as a mirror: image rings make the flow run along it instead of through it.
    qzvector3d normal = {0.0, 0.0, 1.0};
    double height = 0.0;
    if (qzgroundinterface* ground = qzgroundinterface::GetCurrent())
    {
        height = ground->GetHeightAndNormalForSize(centre, 2.0 * radius, normal);
    }
    // The vertical height times the normal's z is the distance to the sloped ground plane: 10
    // above a slope with z = 0.8 gives 8. The image lies twice that far along the normal, and
    // mirroring q flips only its part along the normal. Without a ground service the plane is z =
    // 0.
    const double m = (centre.z - height) * normal.z;
    const qzvector3d image = qzbodymath_Subtract(centre, qzbodymath_Scale(normal, 2.0 * m));
    const qzvector3d mirrored = qzbodymath_Subtract(q, qzbodymath_Scale(normal, 2.0 * qzbodymath_Dot(q, normal)));
    addRings(image, qzbodymath_Scale(mirrored, 1.0 / strength));
    return qzbodymath_Scale(sum, kRotorWashGain);
}

qzvector3d smoke::PropellerWash(const qzvector3d& point) const
{
    qzvector3d wash;
    qzvector3d centre;
    double radius = 0.0;
    ReadWash(wash, centre, radius);
    qzvector3d q = qzbodymath_Scale(wash, -1.0);
    qzvector3d normal = {0.0, 0.0, 1.0};
    double height = 0.0;
    if (qzgroundinterface* ground = qzgroundinterface::GetCurrent())
    {
        height = ground->GetHeightAndNormalForSize(centre, 2.0 * radius, normal);
    }
    const double m = (centre.z - height) * normal.z;
    const qzvector3d image = qzbodymath_Subtract(centre, qzbodymath_Scale(normal, 2.0 * m));
    qzvector3d mirrored = qzbodymath_Subtract(q, qzbodymath_Scale(normal, 2.0 * qzbodymath_Dot(q, normal)));
    // The jet widens and slows with distance from the disc, the faster one reaching further.
    const double reach = 0.5 * SmokeLength(q) + 1.0;
    const double radiusSquared = radius * radius;
    const qzvector3d fromCentre = qzbodymath_Subtract(point, centre);
    // Within one radius of the centre the flow keeps its full strength. At three radii e1 is 8,
    // and a flow of 14 has a reach of 8, so it drops to half.
    const double e1 = qzbodymath_Dot(fromCentre, fromCentre) / radiusSquared - 1.0;
    if (e1 > 0.0)
    {
        q = qzbodymath_Scale(q, 1.0 / (e1 / reach + 1.0));
    }
    const qzvector3d fromImage = qzbodymath_Subtract(point, image);
    const double e2 = qzbodymath_Dot(fromImage, fromImage) / radiusSquared - 1.0;
    if (e2 > 0.0)
    {
        mirrored = qzbodymath_Scale(mirrored, 1.0 / (e2 / reach + 1.0));
    }
    // At the ground plane the jet and its image have equal strength and opposite parts along the
    // normal, so their sum runs along the ground.
    return qzbodymath_Scale(qzbodymath_Add(q, mirrored), m_PropellerInfluence);
}

// The puffs are dropped, not carried to the new pose, so no trail is left at the old place. The
// activity stays, so emission can resume at the next EndStep.
void smoke::Place(const qzvector3d&, const qzmatrix3d&)
{
    ResetPuffs();
}

bool smoke::SendArray(qzmessagepump& pump, int32_t id, const double* values) const
{
    const uint32_t size = uint32_t(kPuffs * sizeof(double));
    // When the pump declines the message nothing may be appended. WriteMessages ignores the
    // result, so one declined array does not hold back the others.
    if (!pump.BeginMessage(uint32_t(id), true, true, qzmessagepump::ValueType::Float64Array, size))
    {
        return false;
    }
    pump.Append(values, size);
    return true;
}

void smoke::WriteMessages(qzmessagepump& pump)
{
    if (!HasStorage())
    {
        return;
    }
    // The newest exhaust puff sits in the nozzle, so the drawn trail starts there at every frame's pose.
    if (m_Body != nullptr)
    {
        // This writes into the simulated arrays, not into a copy, so the next GetStates also
        // returns the moved position and radius.
        m_Positions[m_NewestExhaust] = m_Body->BodyToWorldPoint(m_BodyPoint);
        m_Radii[m_NewestExhaust] = m_ProductionRadius;
    }
    static_assert(sizeof(qzvector3d) == 3 * sizeof(double), "positions go out as packed vectors");
    const uint32_t positionBytes = uint32_t(kPuffs * sizeof(qzvector3d));
    if (pump.BeginMessage(uint32_t(m_PositionsID), true, true, qzmessagepump::ValueType::Vector3Array, positionBytes))
    {
        pump.Append(m_Positions.data, positionBytes);
    }
    SendArray(pump, m_RadiiID, m_Radii.data);
    SendArray(pump, m_AnglesID, m_Angles.data);
    SendArray(pump, m_DensitiesID, m_Densities.data);
    SendArray(pump, m_OpacitiesID, m_Opacities.data);
    // The counts and both link blocks go out together, in the layout that ResetPuffs sets up.
    pump.SendBytesMarked(uint32_t(m_InterpolationsID), m_Chain.data, uint32_t(kChainBytes));
}

void smoke::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

// The ids are built from the object's name and have to be fetched before WriteMessages sends under
// them.
void smoke::RegisterMessageNames(qzmessage_names& names)
{
    m_PositionsID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".Positions"));
    m_RadiiID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".Radii"));
    m_AnglesID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".Angles"));
    m_DensitiesID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".Densities"));
    m_OpacitiesID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".Opacities"));
    m_InterpolationsID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".Interpolations"));
}
