#include "physics/aero/aerofuselage.h"

#include "core/types/qzmember_declare.h"
#include "physics/aero/qzaeroflow.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/qzbodymath_pair.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kSpeedOfSoundSquaredPerKelvin = 402.455316; // γ·R of air, m²/(s²·K)
constexpr double kMinSampleSpeed = 1e-6;                     // m/s; below it the flow has no direction

// ((a·b)·c)·d, lane by lane.
__m128d ProductInOrder(__m128d a, __m128d b, __m128d c, __m128d d)
{
    return _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(a, b), c), d);
}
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
        sample_pair& pair = m_SamplePairs[a];
        for (int32_t j = 0; j < 2; ++j)
        {
            pair.x[j] = m_Midpoints[a].x + (0.5 * j - 0.25) * length;
            pair.y[j] = m_Midpoints[a].y;
            pair.z[j] = m_Midpoints[a].z;
            // Each sample stands for half the segment.
            pair.side[j] = (m_StationHeight[a] + m_StationHeight[b]) * length / 4.0;
            pair.top[j] = (m_StationWidth[a] + m_StationWidth[b]) * length / 4.0;
            pair.front[j] = (m_StationWidth[a] * m_StationHeight[a] + m_StationWidth[b] * m_StationHeight[b]) / 2.0;
        }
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

    // Two samples per operation (a segment's pair), each lane through the one-sample operations in their order, so
    // the figures are those of the one-at-a-time form. Three short passes (flow and its length; direction, lift and
    // drag; forces and sums): each pair's chain of square root and divisions is long, and independent passes let
    // the processor overlap the pairs. The sums take lane 0 before lane 1, sample by sample.
    struct flow_pair
    {
        qzbodymath_pair u;
        __m128d speed;
        qzbodymath_pair unit; // u / |u|, zero below the smallest speed
        __m128d ax;           // unit flow along the length axis
        __m128d liftScale;    // ax · lift, N per unit of the cross-flow direction
        __m128d flowScale;    // drag · compressibility, N per m/s of u
    };

    flow_pair flows[kMaxStations - 1];
    const auto samplePoints = [](const sample_pair& pair) -> qzbodymath_pair {
        return {_mm_loadu_pd(pair.x), _mm_loadu_pd(pair.y), _mm_loadu_pd(pair.z)};
    };
    const qzbodymath_pair airPair = qzbodymath_Broadcast(airBody);
    const qzbodymath_pair omegaPair = qzbodymath_Broadcast(omegaBody);
    const __m128d one = _mm_set1_pd(1.0);
    for (int32_t i = 0; i < k; ++i)
    {
        flow_pair& flow = flows[i];
        flow.u = qzbodymath_Add(airPair, qzbodymath_Cross(omegaPair, samplePoints(m_SamplePairs[i])));
        flow.speed = _mm_sqrt_pd(qzbodymath_Dot(flow.u, flow.u));
        flow.unit = qzbodymath_Scale(flow.u, _mm_div_pd(one, flow.speed));
    }

    const __m128d half = _mm_set1_pd(0.5);
    const __m128d rhoPair = _mm_set1_pd(rho);
    const __m128d dragScale = _mm_set1_pd(-0.5 * rho);
    const __m128d compressibilityPair = _mm_set1_pd(compressibility);
    const qzbodymath_pair lengthAxis = qzbodymath_Broadcast(m_BodyX);
    const qzbodymath_pair sideAxis = qzbodymath_Broadcast(m_BodyY);
    const qzbodymath_pair topAxis = qzbodymath_Broadcast(m_BodyZ);
    for (int32_t i = 0; i < k; ++i)
    {
        const sample_pair& pair = m_SamplePairs[i];
        flow_pair& flow = flows[i];
        const __m128d speed = flow.speed;
        const __m128d moving = _mm_cmpge_pd(speed, _mm_set1_pd(kMinSampleSpeed));
        flow.unit = qzbodymath_Select(moving, flow.unit, {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()});
        const __m128d ax = qzbodymath_Dot(flow.unit, lengthAxis);
        const __m128d ay = qzbodymath_Dot(flow.unit, sideAxis);
        const __m128d az = qzbodymath_Dot(flow.unit, topAxis);
        const __m128d sideArea = _mm_loadu_pd(pair.side);
        const __m128d topArea = _mm_loadu_pd(pair.top);
        const __m128d frontArea = _mm_loadu_pd(pair.front);
        const __m128d liftSum = _mm_add_pd(ProductInOrder(topArea, az, _mm_set1_pd(m_Clz), az),
                                           ProductInOrder(sideArea, ay, _mm_set1_pd(m_Cly), ay));
        const __m128d crossFlow = _mm_add_pd(_mm_add_pd(_mm_mul_pd(az, az), _mm_mul_pd(ay, ay)), _mm_set1_pd(1e-6));
        const __m128d lift =
            _mm_mul_pd(_mm_mul_pd(_mm_div_pd(_mm_mul_pd(_mm_mul_pd(liftSum, half), rhoPair), crossFlow), speed), speed);
        const __m128d dragSum = _mm_add_pd(_mm_add_pd(ProductInOrder(_mm_set1_pd(frontDrag), ax, ax, frontArea),
                                                      ProductInOrder(sideArea, ay, _mm_set1_pd(m_Cdy), ay)),
                                           ProductInOrder(topArea, az, _mm_set1_pd(m_Cdz), az));
        flow.ax = ax;
        flow.liftScale = _mm_mul_pd(ax, lift);
        flow.flowScale = ProductInOrder(dragSum, dragScale, speed, compressibilityPair);
    }

    // Lift along the length axis less its part along the flow, drag along the flow.
    qzbodymath_pairsums sums;
    for (int32_t i = 0; i < k; ++i)
    {
        const flow_pair& flow = flows[i];
        const qzbodymath_pair crossing = qzbodymath_Subtract(lengthAxis, qzbodymath_Scale(flow.unit, flow.ax));
        const qzbodymath_pair force =
            qzbodymath_Add(qzbodymath_Scale(crossing, flow.liftScale), qzbodymath_Scale(flow.u, flow.flowScale));
        const qzbodymath_pair torque = qzbodymath_Cross(samplePoints(m_SamplePairs[i]), force);
        qzbodymath_AddLow(sums, force, torque);
        qzbodymath_AddHigh(sums, force, torque);
    }
    const qzvector3d forceSum = qzbodymath_SumA(sums);
    const qzvector3d torqueSum = qzbodymath_SumB(sums);
    body.AddForce(qzbodymath_Multiply(axes, forceSum));
    body.AddTorque(qzbodymath_Scale(qzbodymath_Multiply(axes, torqueSum), torqueFactor));
}
