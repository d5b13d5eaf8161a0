#include "physics/aero/qzpropeller.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/airfoil.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/qzbodymath_pair.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/signal/telemetry.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double kPropellerPi = 3.14159265358979323846;
constexpr int32_t kStations = qzpropeller::kStationCount;
static_assert(kStations % 2 == 0, "the station passes take two stations at a time");
constexpr int32_t kMaxBlades = 8;
constexpr double kSmallestSpeed = 0.001; // m/s; a slower station flows at 45° instead of a 0/0 direction

// v/|v|; a vector of no length (or not finite) stays zero, so a degenerate station adds no lift.
qzvector3d PropellerNormalised(const qzvector3d& v)
{
    const double length = std::sqrt(qzbodymath_Dot(v, v));
    if (!(length > 1e-300) || !std::isfinite(length))
    {
        return {0.0, 0.0, 0.0};
    }
    return qzbodymath_Scale(v, 1.0 / length);
}

// An axis property made unit; one of no usable length keeps fallback, so no later step divides by zero.
bool NormaliseAxis(qzvector3d& axis, const qzvector3d& fallback)
{
    const qzvector3d unit = PropellerNormalised(axis);
    if (qzbodymath_Dot(unit, unit) == 0.0)
    {
        axis = fallback;
        return false;
    }
    axis = unit;
    return true;
}

// NormalisedBy for two stations: v/|v| by one division, zero for a length not above 1e-300 or not finite.
qzbodymath_pair NormalisedBy(const qzbodymath_pair& v, __m128d length)
{
    const __m128d usable = _mm_and_pd(_mm_cmpgt_pd(length, _mm_set1_pd(1e-300)),
                                      _mm_cmplt_pd(length, _mm_set1_pd(std::numeric_limits<double>::infinity())));
    const __m128d reciprocal = _mm_div_pd(_mm_set1_pd(1.0), length);
    return {_mm_and_pd(usable, _mm_mul_pd(v.x, reciprocal)), _mm_and_pd(usable, _mm_mul_pd(v.y, reciprocal)),
            _mm_and_pd(usable, _mm_mul_pd(v.z, reciprocal))};
}

// Stations j and j + 1 of three component fields.
void Store(const qzbodymath_pair& v, double (*fields)[kMaxBlades * kStations], int32_t j)
{
    qzbodymath_StorePair(v, fields[0], fields[1], fields[2], j);
}

qzbodymath_pair Load(const double (*fields)[kMaxBlades * kStations], int32_t j)
{
    return qzbodymath_LoadPair(fields[0], fields[1], fields[2], j);
}
} // namespace

void qzpropeller::DeclarePropellerMembers(qztype& type, bool variablePitch)
{
    constexpr uint32_t kInput = qzmemberbase::kFlagInputLink;
    constexpr uint32_t kOutput = qzmemberbase::kFlagOutput;
    type.AddMember(qzmember_Declare("R0", &qzpropeller::m_R0, 0x14));
    type.AddMember(qzmember_Declare("X0", &qzpropeller::m_X0));
    type.AddMember(qzmember_Declare("Y0", &qzpropeller::m_Y0));
    type.AddMember(qzmember_Declare("Z0", &qzpropeller::m_Z0));
    type.AddMember(qzmember_Declare("Radius", &qzpropeller::m_Radius, 0x177));
    type.AddMember(qzmember_Declare("Pitch", &qzpropeller::m_Pitch, 0x167));
    type.AddMember(qzmember_Declare("Twist", &qzpropeller::m_Twist));
    type.AddMember(qzmember_Declare("CutOut", &qzpropeller::m_CutOut));
    type.AddMember(qzmember_Declare("Inertia", &qzpropeller::m_Inertia));
    type.AddMember(qzmember_Declare("LateralDragCoefficient", &qzpropeller::m_LateralDragCoefficient));
    type.AddMember(qzmember_DeclareReference("Body", &qzpropeller::m_Body,
                                             qzmemberbase::kFlagComponentReference | qzmemberbase::kFlagEditorParent));
    type.AddMember(qzmember_DeclareReference<qzmember_reference_text::Name>("Airfoil", &qzpropeller::m_Airfoil));
    type.AddMember(qzmember_Declare("EngineRotationSpeed", &qzpropeller::m_EngineRotationSpeed, kInput));
    type.AddMember(qzmember_Declare("AddTorque", &qzpropeller::m_AddTorque, kInput));
    type.AddMember(qzmember_Declare("AddInertia", &qzpropeller::m_AddInertia, kInput));
    type.AddMember(qzmember_Declare("PitchControl", &qzpropeller::m_PitchControl, kInput));
    type.AddMember(qzmember_Declare("PitchChange", &qzpropeller::m_PitchChange));
    type.AddMember(qzmember_Declare("NumberBlades", &qzpropeller::m_NumberBlades));
    type.AddMember(qzmember_Declare("AspectRatio", &qzpropeller::m_AspectRatio));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "Damage", [](void* object, double value) { static_cast<qzpropeller*>(object)->Damage(value); }, kOutput));
    type.AddMember(qzmember_Declare("LateralForceCoefficient", &qzpropeller::m_LateralForceCoefficient));
    type.AddMember(qzmember_Declare("Folding", &qzpropeller::m_Folding));
    type.AddMember(qzmember_Declare("TorqueReduction", &qzpropeller::m_TorqueReduction));
    type.AddMember(qzmember_Declare("LinearTwist", &qzpropeller::m_LinearTwist));
    if (variablePitch)
    {
        type.AddMember(qzmember_Declare("VariablePitch", &qzpropeller::m_VariablePitch));
    }
    type.AddMember(qzmember_DeclareOutput<qzvector3d>(
        "GetWash", [](const void* object) { return static_cast<const qzpropeller*>(object)->GetWash(); }, kOutput));
    type.AddMember(qzmember_DeclareOutput<qzvector3d>(
        "GetPosition", [](const void* object) { return static_cast<const qzpropeller*>(object)->GetPosition(); },
        kOutput));
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetRadius", [](const void* object) { return static_cast<const qzpropeller*>(object)->GetRadius(); }, kOutput));
    type.AddMember(qzmember_Declare("DamageOnCrash", &qzpropeller::m_DamageOnCrash, kInput));
    type.AddMember(qzmember_Declare("SideThrust", &qzpropeller::m_SideThrust, 0x97));
    type.AddMember(qzmember_Declare("DownThrust", &qzpropeller::m_DownThrust, 0x97));
    type.AddMember(qzmember_Declare("RotationSpeedStall", &qzpropeller::m_RotationSpeedStall));
    type.SetCategory(32);
}

qzpropeller::qzpropeller()
{
    SetContinuousStateCount(2);
    SetDiscreteStateSize(1);
}

void qzpropeller::UseDefaultAirfoil(airfoil& section)
{
    section.SetCoefficient(airfoil_coefficient::Cd0, 0.04);
    m_Airfoil = &section;
}

void qzpropeller::DescribeStates(int32_t* kinds)
{
    kinds[0] = 2 << 16;
    kinds[1] = 2 << 16;
}

void qzpropeller::GetStates(double* y)
{
    y[0] = m_InducedVelocity;
    y[1] = m_RotationAngle;
}

void qzpropeller::SetStates(double, const double* y)
{
    m_InducedVelocity = y[0];
    m_RotationAngle = y[1];
}

void qzpropeller::GetDerivatives(double, const double*, double* dy)
{
    dy[0] = m_InducedVelocityRate;
    // The blades follow the shaft also while stalled or damaged.
    dy[1] = m_RotationSpeed;
}

void qzpropeller::SaveDiscreteState(uint8_t* bytes)
{
    bytes[0] = m_Damaged ? 1 : 0;
}

void qzpropeller::RestoreDiscreteState(const uint8_t* bytes)
{
    m_Damaged = bytes[0] != 0;
}

void qzpropeller::ApplyScale(double lengthFactor, double massFactor)
{
    m_R0 = qzbodymath_Scale(m_R0, lengthFactor);
    m_Radius *= lengthFactor;
    m_Pitch *= lengthFactor;
    m_Inertia *= massFactor * std::pow(lengthFactor, 5.0);
}

void qzpropeller::WriteMessages(qzmessagepump& pump)
{
    pump.SendFloat64(m_SpeedMessageID, m_RotationSpeed);
    pump.SendFloat64(m_AngleMessageID, m_RotationAngle);
    pump.SendFloat64(m_DamagedMessageID, m_Damaged ? 1.0 : 0.0);
}

void qzpropeller::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

void qzpropeller::RegisterMessageNames(qzmessage_names& names)
{
    m_SpeedMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".RotationSpeed")));
    m_AngleMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".RotationAngle")));
    m_DamagedMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".Damaged")));
}

void qzpropeller::Damage(double)
{
    // Folding blades fold away on a touch at low speed instead of breaking.
    if (m_Folding && m_RotationSpeed <= 20.0)
    {
        return;
    }
    m_Damaged = true;
    if (telemetry* hub = GetTelemetry())
    {
        hub->SetCrash();
    }
    m_DamageOnCrash.Set(0.0);
}

qzvector3d qzpropeller::GetWash() const
{
    const qzvector3d axis = m_Body != nullptr ? m_Body->BodyToWorldVector(m_AxisX) : m_AxisX;
    return qzbodymath_Scale(axis, 2.0 * m_InducedVelocity);
}

qzvector3d qzpropeller::GetPosition() const
{
    return m_Body != nullptr ? m_Body->BodyToWorldPoint(m_Hub) : m_R0;
}

void qzpropeller::InitialiseGeometry()
{
    bool usable = NormaliseAxis(m_X0, {1.0, 0.0, 0.0});
    usable = NormaliseAxis(m_Y0, {0.0, 1.0, 0.0}) && usable;
    usable = NormaliseAxis(m_Z0, {0.0, 0.0, 1.0}) && usable;
    if (!usable)
    {
        qzsysdebug::Debug(false, GetObjectType().GetName(),
                          "WARNING: propeller '%s' has an axis X0, Y0 or Z0 of no length; the default axis is used\n",
                          GetName());
    }
    if (m_Body != nullptr)
    {
        m_Hub = m_Body->ModelToBody(m_R0);
        m_AxisX = m_Body->ModelToBodyVector(m_X0);
        m_AxisY = m_Body->ModelToBodyVector(m_Y0);
        m_AxisZ = m_Body->ModelToBodyVector(m_Z0);
    }
    else
    {
        qzsysdebug::Debug(false, GetObjectType().GetName(),
                          "WARNING: propeller '%s' has no Body; it produces no force\n", GetName());
        m_Hub = m_R0;
        m_AxisX = m_X0;
        m_AxisY = m_Y0;
        m_AxisZ = m_Z0;
    }
    if (m_NumberBlades < 2)
    {
        m_NumberBlades = 2;
    }
    if (m_NumberBlades > kMaxBlades)
    {
        m_NumberBlades = kMaxBlades;
    }
    for (uint32_t i = 0; i < m_NumberBlades; ++i)
    {
        const double azimuth = 2.0 * kPropellerPi * i / m_NumberBlades;
        m_BladeCos[i] = std::cos(azimuth);
        m_BladeSin[i] = std::sin(azimuth);
    }
    m_Damaged = false;
}

void qzpropeller::SetSideThrustFromAxis()
{
    if (std::fabs(m_X0.x) < 0.001)
    {
        m_SideThrust = m_X0.y > 0.7 ? -kPropellerPi / 2.0 : (m_X0.y < -0.7 ? kPropellerPi / 2.0 : 0.0);
    }
    else
    {
        m_SideThrust = -std::atan(m_X0.y / m_X0.x);
    }
}

void qzpropeller::RebuildAxes(bool backward)
{
    const double cosSide = std::cos(m_SideThrust);
    const double sinSide = std::sin(m_SideThrust);
    const double cosDown = std::cos(m_DownThrust);
    const double sinDown = std::sin(m_DownThrust);
    if (backward)
    {
        m_X0 = PropellerNormalised({-cosSide * cosDown, sinSide * cosDown, sinDown});
    }
    else
    {
        m_X0 = PropellerNormalised({cosSide * cosDown, -sinSide * cosDown, -sinDown});
    }
    m_Y0 = PropellerNormalised(qzbodymath_Cross(m_Z0, m_X0));
    m_Z0 = qzbodymath_Cross(m_X0, m_Y0);
}

bool qzpropeller::BeginCompute()
{
    m_RotationSpeed = m_EngineRotationSpeed.Get();
    // A speed that is not a finite number counts as standing still: integrated into the angle it would
    // poison every later azimuth, and so the body, long after the input recovered.
    if (!std::isfinite(m_RotationSpeed))
    {
        m_RotationSpeed = 0.0;
    }
    if (m_Damaged || !(m_RotationSpeed >= m_RotationSpeedStall) || m_Body == nullptr)
    {
        m_InducedVelocityRate = -100.0 * m_InducedVelocity;
        m_Thrust = 0.0;
        m_ShaftTorque = 0.0;
        m_AddInertia.Set(m_Inertia);
        return false;
    }
    return true;
}

void qzpropeller::MakeDisc(double t, qzpropeller_disc& disc) const
{
    disc.hub = m_Body->BodyToWorldVector(m_Hub);
    disc.hubPoint = qzbodymath_Add(m_Body->GetPosition(), disc.hub);
    disc.axisX = m_Body->BodyToWorldVector(m_AxisX);
    disc.axisY = m_Body->BodyToWorldVector(m_AxisY);
    disc.axisZ = m_Body->BodyToWorldVector(m_AxisZ);
    disc.wind = {0.0, 0.0, 0.0};
    if (qzwindinterface* wind = qzwindinterface::GetCurrent())
    {
        const int32_t asker = GetAirData() != nullptr ? GetAirData()->GetObjectID() : -1;
        wind->GetWind(disc.wind, t, disc.hubPoint, 0, asker, 0.001);
    }
    disc.hubAir = qzbodymath_Subtract(m_Body->GetPointVelocity(disc.hub), disc.wind);
    disc.density = qzatmosphere_GetDensity(m_Body->GetPosition());
}

const double* qzpropeller::GetStationRadii()
{
    if (m_Radius != m_RadiiRadius || m_CutOut != m_RadiiCutOut)
    {
        const __m128d radius = _mm_set1_pd(m_Radius);
        const __m128d cutOut = _mm_set1_pd(m_CutOut);
        const __m128d bladeShare = _mm_set1_pd(1.0 - m_CutOut);
        for (int32_t j = 0; j < kStations; j += 2)
        {
            const __m128d index = _mm_set_pd(j + 1.0, j);
            const __m128d along = _mm_div_pd(_mm_mul_pd(bladeShare, index), _mm_set1_pd(7.0));
            _mm_store_pd(m_StationRadii + j, _mm_mul_pd(radius, _mm_add_pd(cutOut, along)));
        }
        m_RadiiRadius = m_Radius;
        m_RadiiCutOut = m_CutOut;
        m_SlopesPitch = std::numeric_limits<double>::quiet_NaN();
    }
    return m_StationRadii;
}

const double* qzpropeller::GetPitchSlopes()
{
    const double* radii = GetStationRadii();
    if (m_Pitch != m_SlopesPitch)
    {
        const __m128d pitch = _mm_set1_pd(m_Pitch);
        for (int32_t j = 0; j < kStations; j += 2)
        {
            _mm_store_pd(m_PitchSlopes + j,
                         _mm_div_pd(pitch, _mm_mul_pd(_mm_set1_pd(2.0 * kPropellerPi), _mm_load_pd(radii + j))));
        }
        m_SlopesPitch = m_Pitch;
    }
    return m_PitchSlopes;
}

void qzpropeller::SumStations(const qzpropeller_disc& disc, const double* radii, const double* slopes, bool bladeSpeed,
                              qzvector3d& force, qzvector3d& moment) const
{
    force = {0.0, 0.0, 0.0};
    moment = {0.0, 0.0, 0.0};
    const airfoil* section = m_Airfoil;
    const uint32_t blades = m_NumberBlades;
    // Initialise keeps 2 to kMaxBlades blades; checked again since the scratch fields below hold kMaxBlades.
    if (section == nullptr || blades < 1 || blades > kMaxBlades)
    {
        return;
    }
    const double radius = m_Radius;
    const double cutOut = m_CutOut;
    // Each station stands for an eighth of the blade span, of chord R / AspectRatio.
    const double k = (1.0 - cutOut) * radius * (radius / 8.0) / m_AspectRatio * disc.density / 2.0;
    const qzvector3d bodySpin = m_Body->GetAngularVelocity();
    // The air at the hub with the induced inflow; a station adds its radius times its blade's spin term.
    const qzvector3d hubFlow =
        qzbodymath_Subtract(qzbodymath_Add(qzbodymath_Add(m_Body->GetVelocity(), qzbodymath_Cross(bodySpin, disc.hub)),
                                           qzbodymath_Scale(disc.axisX, m_InducedVelocity)),
                            disc.wind);
    // The station passes take two stations per SSE2 operation, each lane doing the one-station arithmetic in its
    // order, so the figures are those of one station at a time. Scratch fields are aligned and written and read
    // whole pairs at a time: a pair loaded from two scalar stores still in flight would wait for both.
    const qzbodymath_pair hubFlowPair = qzbodymath_Broadcast(hubFlow);
    const qzbodymath_pair axisPair = qzbodymath_Broadcast(disc.axisX);
    const double bladeRate = bladeSpeed ? m_RotationSpeed : 0.0;
    const double cosAngle = std::cos(m_RotationAngle);
    const double sinAngle = std::sin(m_RotationAngle);

    // Two passes around the section's coefficients (one call for all blades): the flow, chord, lift direction and
    // coefficient inputs of every station, then the forces. Station j of blade i is entry i·kStations + j. Plain
    // fields without initialisers: each pass writes every entry the next one reads.
    constexpr int32_t kEntries = kMaxBlades * kStations;
    alignas(16) double alongs[kEntries];
    alignas(16) double acrosses[kEntries];
    alignas(16) double speeds[kEntries];
    alignas(16) double flows[3][kEntries];
    alignas(16) double lifts[3][kEntries];
    double spanUnits[kMaxBlades][3];
    for (uint32_t blade = 0; blade < blades; ++blade)
    {
        // ψ = θ + 2π·i/N by the sum formulas, so one cos and sin serve all blades.
        const double c = cosAngle * m_BladeCos[blade] - sinAngle * m_BladeSin[blade];
        const double s = sinAngle * m_BladeCos[blade] + cosAngle * m_BladeSin[blade];
        const qzvector3d spanUnit = qzbodymath_Add(qzbodymath_Scale(disc.axisY, c), qzbodymath_Scale(disc.axisZ, s));
        const qzvector3d motion = qzbodymath_Subtract(qzbodymath_Scale(disc.axisZ, c), qzbodymath_Scale(disc.axisY, s));
        const qzvector3d spin =
            qzbodymath_Add(qzbodymath_Cross(bodySpin, spanUnit), qzbodymath_Scale(motion, bladeRate));
        // Every station's chord lies between the motion and the axis, so chord × axis points along motion × axis
        // whatever the slope: the blade has one span direction.
        const qzvector3d span = PropellerNormalised(qzbodymath_Cross(motion, disc.axisX));
        qzbodymath_Store(spanUnit, spanUnits[blade]);

        const qzbodymath_pair spinPair = qzbodymath_Broadcast(spin);
        const qzbodymath_pair motionPair = qzbodymath_Broadcast(motion);
        const qzbodymath_pair spanPair = qzbodymath_Broadcast(span);
        for (int32_t j = 0; j < kStations; j += 2)
        {
            const int32_t entry = static_cast<int32_t>(blade) * kStations + j;
            const qzbodymath_pair u = qzbodymath_Add(hubFlowPair, qzbodymath_Scale(spinPair, _mm_load_pd(radii + j)));
            const qzbodymath_pair chordRaw =
                qzbodymath_Add(motionPair, qzbodymath_Scale(axisPair, _mm_load_pd(slopes + j)));
            const __m128d speed = _mm_sqrt_pd(qzbodymath_Dot(u, u));
            const qzbodymath_pair chord = NormalisedBy(chordRaw, _mm_sqrt_pd(qzbodymath_Dot(chordRaw, chordRaw)));
            const qzbodymath_pair normal = qzbodymath_Cross(spanPair, chord);
            qzbodymath_pair direction = qzbodymath_Scale(u, _mm_div_pd(_mm_set1_pd(1.0), speed));
            // A station slower than kSmallestSpeed flows at 45° between normal and chord instead of a 0/0
            // direction; rare, so the pair takes the branch only then.
            const __m128d flowing = _mm_cmpge_pd(speed, _mm_set1_pd(kSmallestSpeed));
            if (_mm_movemask_pd(flowing) != 3)
            {
                direction = qzbodymath_Select(flowing, direction,
                                              qzbodymath_Scale(qzbodymath_Add(normal, chord), _mm_set1_pd(0.7071)));
            }
            const __m128d across = qzbodymath_Dot(direction, normal);
            _mm_store_pd(alongs + entry, qzbodymath_Dot(direction, chord));
            _mm_store_pd(acrosses + entry, across);
            // The lift direction: the normal less its part along the flow, unit.
            const qzbodymath_pair lift = qzbodymath_Subtract(normal, qzbodymath_Scale(direction, across));
            _mm_store_pd(speeds + entry, speed);
            Store(u, flows, entry);
            Store(NormalisedBy(lift, _mm_sqrt_pd(qzbodymath_Dot(lift, lift))), lifts, entry);
        }
    }
    const int32_t entries = static_cast<int32_t>(blades) * kStations;
    double cl[kEntries];
    double cd[kEntries];
    double cm[kEntries];
    airfoil::GetCoefficients(section, 0, entries, alongs, acrosses, 11.0, nullptr, nullptr, cl, cd, cm);

    const __m128d kPair = _mm_set1_pd(k);
    for (uint32_t blade = 0; blade < blades; ++blade)
    {
        // The blade's force and Σ r·f (the moment is span unit × this), summed station after station.
        qzbodymath_pairsums sums;
        for (int32_t j = 0; j < kStations; j += 2)
        {
            const int32_t entry = static_cast<int32_t>(blade) * kStations + j;
            const __m128d speed = _mm_load_pd(speeds + entry);
            const __m128d liftScale =
                _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(kPair, _mm_set_pd(cl[entry + 1], cl[entry])), speed), speed);
            const __m128d dragScale = _mm_mul_pd(_mm_mul_pd(kPair, _mm_set_pd(cd[entry + 1], cd[entry])), speed);
            const qzbodymath_pair f = qzbodymath_Subtract(qzbodymath_Scale(Load(lifts, entry), liftScale),
                                                          qzbodymath_Scale(Load(flows, entry), dragScale));
            const qzbodymath_pair lever = qzbodymath_Scale(f, _mm_load_pd(radii + j));
            qzbodymath_AddLow(sums, f, lever);
            qzbodymath_AddHigh(sums, f, lever);
        }
        const qzvector3d bladeForce = qzbodymath_SumA(sums);
        const qzvector3d leverSum = qzbodymath_SumB(sums);
        force = qzbodymath_Add(force, bladeForce);
        moment = qzbodymath_Add(moment, qzbodymath_Cross(qzbodymath_Load(spanUnits[blade]), leverSum));
    }
}

void qzpropeller::ApplyLateralDrag(const qzpropeller_disc& disc, double thrust, qzvector3d& force) const
{
    qzvector3d inPlane =
        qzbodymath_Subtract(disc.hubAir, qzbodymath_Scale(disc.axisX, qzbodymath_Dot(disc.hubAir, disc.axisX)));
    const double length = std::sqrt(qzbodymath_Dot(inPlane, inPlane));
    // Without in-plane airspeed the near-zero vector stays as it is and the drag vanishes with it.
    if (length > 0.001)
    {
        inPlane = qzbodymath_Scale(inPlane, 1.0 / length);
    }
    if (thrust > 0.0)
    {
        force = qzbodymath_Subtract(
            force, qzbodymath_Scale(inPlane, qzbodymath_Dot(disc.hubAir, inPlane) * thrust * m_LateralDragCoefficient));
    }
}

void qzpropeller::RelaxInducedVelocity(const qzpropeller_disc& disc, double thrust, double axialSpeed)
{
    const double area = kPropellerPi * m_Radius * m_Radius;
    const double massFlow = disc.density * area * (axialSpeed + m_InducedVelocity);
    // Momentum theory with the disc speed bounded below by R/2, so a static start does not divide by 0.
    const double floor = disc.density * area * m_Radius / 2.0;
    if (!(floor > 0.0))
    {
        // No air yet (a model placed before the air data reached it): no flow to induce; 0/0 made the whole model
        // NaN, which a placement in flight with the throttle open met at once.
        m_InducedVelocityRate = -m_InducedVelocity;
        return;
    }
    if (massFlow >= 0.0)
    {
        m_InducedVelocityRate = thrust / 2.0 / std::max(massFlow, floor) - m_InducedVelocity;
    }
    else
    {
        m_InducedVelocityRate = -thrust / 2.0 / std::min(massFlow, -floor) - m_InducedVelocity;
    }
}
