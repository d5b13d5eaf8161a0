#include "physics/aerofuselage.h"

#include "core/qzmember_declare.h"
#include "physics/qzaeroflow.h"
#include "physics/qzatmosphere.h"
#include "physics/qzbodymath.h"
#include "physics/qzmember_reference.h"
#include "physics/rigidbody.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kSpeedOfSoundSquaredPerKelvin = 402.455316; // γ·R of air, m²/(s²·K)
constexpr double kMinSampleSpeed = 1e-6;                     // m/s; below it the flow has no direction
} // namespace

void aerofuselage::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("R0", &aerofuselage::m_R0, 0x10));
    type.AddMember(qzmember_Declare("X0", &aerofuselage::m_X0));
    type.AddMember(qzmember_Declare("Y0", &aerofuselage::m_Y0));
    type.AddMember(qzmember_Declare("Z0", &aerofuselage::m_Z0));
    type.AddMember(qzmember_DeclareReference("Body", &aerofuselage::m_Body, 0x810000));
    type.AddMember(qzmember_Declare("StationX", &aerofuselage::m_StationX));
    type.AddMember(qzmember_Declare("StationY", &aerofuselage::m_StationY));
    type.AddMember(qzmember_Declare("StationZ", &aerofuselage::m_StationZ));
    type.AddMember(qzmember_Declare("StationWidth", &aerofuselage::m_StationWidth));
    type.AddMember(qzmember_Declare("StationHeight", &aerofuselage::m_StationHeight));
    type.AddMember(qzmember_Declare("StationShape", &aerofuselage::m_StationShape));
    type.AddMember(qzmember_Declare("Cdx", &aerofuselage::m_Cdx, 0x7));
    type.AddMember(qzmember_Declare("Cdy", &aerofuselage::m_Cdy, 0x7));
    type.AddMember(qzmember_Declare("Cdz", &aerofuselage::m_Cdz, 0x7));
    type.AddMember(qzmember_Declare("Cly", &aerofuselage::m_Cly, 0x7));
    type.AddMember(qzmember_Declare("Clz", &aerofuselage::m_Clz, 0x7));
    type.AddMember(qzmember_Declare("Cm", &aerofuselage::m_Cm));
    type.AddMember(qzmember_Declare("Offset", &aerofuselage::m_Offset));
    type.AddMember(qzmember_Declare("HasSwimmer", &aerofuselage::m_HasSwimmer));
}

QZ_REGISTER_TYPE(aerofuselage);

void aerofuselage::SetAxes(const qzvector3d& x0, const qzvector3d& y0, const qzvector3d& z0)
{
    m_X0 = x0;
    m_Y0 = y0;
    m_Z0 = z0;
}

void aerofuselage::SetCoefficients(double cdx, double cdy, double cdz, double cly, double clz)
{
    m_Cdx = cdx;
    m_Cdy = cdy;
    m_Cdz = cdz;
    m_Cly = cly;
    m_Clz = clz;
}

int32_t aerofuselage::GetStationCount() const
{
    const uint64_t n = std::min({static_cast<uint64_t>(kMaxStations), m_StationX.count, m_StationY.count,
                                 m_StationZ.count, m_StationWidth.count, m_StationHeight.count});
    return static_cast<int32_t>(n);
}

void aerofuselage::ApplyScale(double lengthFactor, double)
{
    const int32_t n = GetStationCount();
    m_Offset *= lengthFactor;
    m_R0 = qzbodymath_Scale(m_R0, lengthFactor);
    for (qzlist<double>* list : {&m_StationX, &m_StationY, &m_StationZ, &m_StationWidth, &m_StationHeight})
    {
        for (int32_t i = 0; i < n; ++i)
        {
            (*list)[static_cast<uint64_t>(i)] *= lengthFactor;
        }
    }
}

void aerofuselage::Initialise()
{
    const int32_t n = GetStationCount();
    while (m_StationShape.count < static_cast<uint64_t>(n))
    {
        if (!m_StationShape.PushBack(0u))
        {
            break; // out of memory: the codes are not read by the forces
        }
    }
    m_SegmentCount = 0;
    if (m_Body == nullptr)
    {
        return;
    }
    const rigidbody& body = *m_Body;
    m_BodyX = body.ModelToBodyVector(m_X0);
    m_BodyY = body.ModelToBodyVector(m_Y0);
    m_BodyZ = body.ModelToBodyVector(m_Z0);
    m_BodyR0 = body.ModelToBody(m_R0);
    m_SegmentCount = n > 1 ? n - 1 : 0;
    for (int32_t i = 0; i < m_SegmentCount; ++i)
    {
        const uint64_t a = static_cast<uint64_t>(i);
        const uint64_t b = a + 1;
        const qzvector3d midpoint = {((m_StationX[a] + m_Offset) + (m_StationX[b] + m_Offset)) / 2.0,
                                     (m_StationY[a] + m_StationY[b]) / 2.0, (m_StationZ[a] + m_StationZ[b]) / 2.0};
        m_Midpoints[a] = body.ModelToBody(midpoint);
        const double length = std::fabs(m_StationX[b] - m_StationX[a]);
        for (int32_t j = 0; j < 2; ++j)
        {
            qzvector3d sample = m_Midpoints[a];
            sample.x += (0.5 * j - 0.25) * length;
            m_Samples[2 * a + static_cast<uint64_t>(j)] = sample;
        }
        // Each sample stands for half the segment.
        m_SideAreas[a] = (m_StationHeight[a] + m_StationHeight[b]) * length / 4.0;
        m_TopAreas[a] = (m_StationWidth[a] + m_StationWidth[b]) * length / 4.0;
        m_FrontAreas[a] = (m_StationWidth[a] * m_StationHeight[a] + m_StationWidth[b] * m_StationHeight[b]) / 2.0;
    }
}

void aerofuselage::Compute(double t)
{
    if (m_Body == nullptr)
    {
        return;
    }
    rigidbody& body = *m_Body;
    const qzvector3d& p = body.GetPosition();
    const qzmatrix3d& axes = body.GetAxes();
    // One wind value for the whole fuselage, taken at its reference point.
    const qzvector3d wind = qzaeroflow_GetWind(*this, t, qzbodymath_Add(p, body.BodyToWorldVector(m_BodyR0)));

    const double rho = qzatmosphere_GetDensity(p);
    const double soundSpeedSquared = kSpeedOfSoundSquaredPerKelvin * qzatmosphere_GetTemperature(p);
    const qzvector3d air = qzbodymath_Subtract(body.GetVelocity(), wind);
    const double mach = std::sqrt(qzbodymath_Dot(air, air) / soundSpeedSquared);
    // Drag rises by half near the speed of sound and falls back on either side.
    const double compressibility = 0.5 / (100.0 * (mach - 1.0) * (mach - 1.0) + 1.0) + 1.0;

    const int32_t k = m_SegmentCount;
    if (k == 0)
    {
        return;
    }
    // The samples work in the body frame, where the axes and sample points are fixed; the sums are turned
    // back into the world once.
    const qzvector3d airBody = qzbodymath_MultiplyTransposed(axes, air);
    const qzvector3d omegaBody = qzbodymath_MultiplyTransposed(axes, body.GetAngularVelocity());
    const double torqueFactor = 1.0 - m_Cm;
    const double frontDrag = m_Cdx / k;

    // Two passes: the flow at every sample with its lift and drag factors, then the forces. Each sample's chain of
    // square root and divisions is long; short independent passes let the processor overlap the samples. Plain
    // fields without initialisers: the first pass writes every entry the second reads.
    struct flow_at_sample
    {
        double uHat[3]; // unit u
        double ax;      // unit flow along the length axis
        double lift;    // N per unit of the cross-flow direction
        double drag;    // N per m/s of u
    };

    flow_at_sample flows[2 * (kMaxStations - 1)];
    // The samples' flows apart in components (an even count): their lengths and reciprocals two at a time.
    double ux[2 * (kMaxStations - 1)];
    double uy[2 * (kMaxStations - 1)];
    double uz[2 * (kMaxStations - 1)];
    double speeds[2 * (kMaxStations - 1)];
    double reciprocals[2 * (kMaxStations - 1)];
    for (int32_t i = 0; i < 2 * k; ++i)
    {
        const qzvector3d& sample = m_Samples[static_cast<uint64_t>(i)];
        const qzvector3d u = qzbodymath_Add(airBody, qzbodymath_Cross(omegaBody, sample));
        ux[i] = u.x;
        uy[i] = u.y;
        uz[i] = u.z;
    }
    qzbodymath_LengthsAndReciprocals(ux, uy, uz, 2 * k, speeds, reciprocals);
    for (int32_t i = 0; i < k; ++i)
    {
        const uint64_t a = static_cast<uint64_t>(i);
        const double sideArea = m_SideAreas[a];
        const double topArea = m_TopAreas[a];
        const double frontArea = m_FrontAreas[a];
        for (int32_t j = 0; j < 2; ++j)
        {
            const int32_t index = 2 * i + j;
            flow_at_sample& flow = flows[index];
            const qzvector3d u = {ux[index], uy[index], uz[index]};
            const double speed = speeds[index];
            const qzvector3d uHat = speed >= kMinSampleSpeed ? qzbodymath_Scale(u, reciprocals[index]) : qzvector3d{};
            const double ax = qzbodymath_Dot(uHat, m_BodyX);
            const double ay = qzbodymath_Dot(uHat, m_BodyY);
            const double az = qzbodymath_Dot(uHat, m_BodyZ);
            qzbodymath_Store(uHat, flow.uHat);
            flow.ax = ax;
            flow.lift = (topArea * az * m_Clz * az + sideArea * ay * m_Cly * ay) * 0.5 * rho /
                        (az * az + ay * ay + 1e-6) * speed * speed;
            flow.drag = (frontDrag * ax * ax * frontArea + sideArea * ay * m_Cdy * ay + topArea * az * m_Cdz * az) *
                        (-0.5 * rho) * speed;
        }
    }
    qzvector3d forceSum;
    qzvector3d torqueSum;
    for (int32_t i = 0; i < 2 * k; ++i)
    {
        const flow_at_sample& flow = flows[i];
        const qzvector3d u = {ux[i], uy[i], uz[i]};
        const qzvector3d cross = qzbodymath_Subtract(m_BodyX, qzbodymath_Scale(qzbodymath_Load(flow.uHat), flow.ax));
        const qzvector3d force = qzbodymath_Add(qzbodymath_Scale(cross, flow.ax * flow.lift),
                                                qzbodymath_Scale(u, flow.drag * compressibility));
        forceSum = qzbodymath_Add(forceSum, force);
        torqueSum = qzbodymath_Add(torqueSum, qzbodymath_Cross(m_Samples[static_cast<uint64_t>(i)], force));
    }
    body.AddForce(qzbodymath_Multiply(axes, forceSum));
    body.AddTorque(qzbodymath_Scale(qzbodymath_Multiply(axes, torqueSum), torqueFactor));
}
