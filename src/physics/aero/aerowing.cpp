/*
 * Computes the air forces of a wing from a row of stations in body axes and lets the wing's own
 * downwash and its airfoil weights lag behind the flow. Initialise turns the defining lists into
 * computing stations and then into arrays that Compute reads two stations at a time. In a step,
 * SetStates takes in the integrator's values, Compute uses them to find the forces and writes new
 * targets, and GetDerivatives moves the states towards those targets, so the three must run in
 * that order. ApplyScale and PropertiesChanged edit the defining lists, and the computing stations
 * follow when Initialise runs again.
 */
#include "physics/aero/aerowing.h"

#include "core/types/qzmember_declare.h"
#include "physics/aero/aeropropeller.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/qzbodymath_pair.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzdebugdraw.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kMinusOneOverPi = -0.3183098861837907;
// Sixteen defining stations make 15 panels, so BuildStations yields at most 15 computing stations.
// kSlotCount must exceed that, because Compute works in pairs and touches one slot past an odd
// count.
constexpr int32_t kMaxDefiningStations = 16;
// DistributeStations splits panels until there are this many stations; a wing with more panels
// than this keeps one station for each.
constexpr int32_t kMinComputingStations = 8;

double WingVectorLength(const qzvector3d& a)
{
    return std::sqrt(qzbodymath_Dot(a, a));
}

// A zero vector stays zero, so a degenerate panel gives no direction instead of not-a-number.
qzvector3d WingNormalise(const qzvector3d& a)
{
    const double length = WingVectorLength(a);
    // The negated test also catches a not-a-number length, which then returns the input unscaled.
    if (!(length > 0.0))
    {
        return a;
    }
    return qzbodymath_Scale(a, 1.0 / length);
}

// A slipstream with its vertical part scaled by the ground's weakening (1 away from the ground).
qzvector3d WeakenVertical(const qzvector3d& wash, double ground)
{
    return {wash.x, wash.y, wash.z * ground};
}

// Works by appending alone: a list that already has count entries or more is left as it is,
// surplus included.
template <typename T> void ExtendWithZeros(qzlist<T>& list, int32_t count)
{
    while (list.GetCount() < static_cast<uint64_t>(count))
    {
        list.PushBack(T{});
    }
}

// The aerodynamic wind query: flags 0, cached per model by its air data's id (0 without one).
qzvector3d GetWind(qzwindinterface& service, int32_t id, double time, const qzvector3d& position)
{
    qzvector3d wind = {};
    service.GetWind(wind, time, position, 0, id, 0.001);
    return wind;
}

// A vector into entry i of three arrays, one a component.
void Spread(const qzvector3d& v, double* x, double* y, double* z, int32_t i)
{
    x[i] = v.x;
    y[i] = v.y;
    z[i] = v.z;
}

// Copies count states from anywhere into an aligned array, two per operation.
void CopyStates(const double* from, double* to, int32_t count)
{
    int32_t i = 0;
    for (; i + 1 < count; i += 2)
    {
        _mm_store_pd(to + i, _mm_loadu_pd(from + i));
    }
    // The last value of an odd count goes alone, so nothing past count is read or written.
    if (i < count)
    {
        to[i] = from[i];
    }
}

// Two stations' triples x0 y0 z0 x1 y1 z1 (16-byte aligned) apart and back.
qzbodymath_pair LoadTriples(const double* triples)
{
    const __m128d a = _mm_load_pd(triples);
    const __m128d b = _mm_load_pd(triples + 2);
    const __m128d c = _mm_load_pd(triples + 4);
    // The three registers hold x0 y0, z0 x1 and y1 z1. Selector 2 takes the first register's low
    // and the second's high lane, selector 1 the reverse, which gives x0 x1, y0 y1 and z0 z1.
    return {_mm_shuffle_pd(a, b, 2), _mm_shuffle_pd(a, c, 1), _mm_shuffle_pd(b, c, 2)};
}

// The exact inverse of LoadTriples: the registers written are x0 y0, z0 x1 and y1 z1, so the two
// functions must change together.
void StoreTriples(const qzbodymath_pair& v, double* triples)
{
    _mm_store_pd(triples, _mm_unpacklo_pd(v.x, v.y));
    _mm_store_pd(triples + 2, _mm_shuffle_pd(v.z, v.x, 2));
    _mm_store_pd(triples + 4, _mm_unpackhi_pd(v.y, v.z));
}

// The masks are all ones or all zeros, so a bitwise and with a double keeps it whole or turns it
// into zero. The array must be 16-byte aligned and i even, or the aligned load faults.
__m128d LoadMask(const uint64_t* masks, int32_t i)
{
    return _mm_castsi128_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(masks + i)));
}
} // namespace

void aerowing::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &aerowing::m_Body, 0x810000));
    type.AddMember(qzmember_Declare("Span", &aerowing::m_Span, 0x17));
    type.AddMember(qzmember_Declare("Area", &aerowing::m_Area, 0x77));
    type.AddMember(qzmember_Declare("AreaFlap", &aerowing::m_AreaFlap, 0x70));
    type.AddMember(qzmember_Declare("Incidence", &aerowing::m_Incidence, 0x97));
    type.AddMember(qzmember_DeclareReference("Propeller", &aerowing::m_Propeller, 0x10000));
    type.AddMember(qzmember_Declare("PropwashPercentage", &aerowing::m_PropwashPercentage, 0xF4));
    type.AddMember(qzmember_Declare("PropwashOmega", &aerowing::m_PropwashOmega, 0));
    type.AddMember(qzmember_Declare("PropwashRotation", &aerowing::m_PropwashRotation, 0));
    type.AddMember(qzmember_Declare("PropwashInput", &aerowing::m_PropwashInput, 0x4000000));
    type.AddMember(qzmember_DeclareReference("DownWashInput", &aerowing::m_DownWashInput, 0x10000));
    type.AddMember(qzmember_Declare("DownWashMean", &aerowing::m_DownWashMean, 0x8000000));
    type.AddMember(qzmember_Declare("DownWashPercentage", &aerowing::m_DownWashPercentage, 0));
    type.AddMember(
        qzmember_DeclareReference<qzmember_reference_text::Name>("AirfoilRoot", &aerowing::m_AirfoilRoot, 0x10000));
    type.AddMember(
        qzmember_DeclareReference<qzmember_reference_text::Name>("AirfoilTip", &aerowing::m_AirfoilTip, 0x10000));
    type.AddMember(qzmember_Declare("StationY", &aerowing::m_StationY, 0));
    type.AddMember(qzmember_Declare("StationLE", &aerowing::m_StationLE, 0));
    type.AddMember(qzmember_Declare("StationTE", &aerowing::m_StationTE, 0));
    type.AddMember(qzmember_Declare("StationZ", &aerowing::m_StationZ, 0));
    type.AddMember(qzmember_Declare("StationIncidence", &aerowing::m_StationIncidence, 0));
    type.AddMember(qzmember_Declare("StationFlap", &aerowing::m_StationFlap, 0));
    type.AddMember(qzmember_Declare("StationFlapFraction", &aerowing::m_StationFlapFraction, 0));
    type.AddMember(qzmember_Declare("AspectRatioMultiplier", &aerowing::m_AspectRatioMultiplier, 0));
    type.AddMember(qzmember_Declare("Flap0Control", &aerowing::m_Flap0Control, 0x4000000));
    type.AddMember(qzmember_Declare("Flap1Control", &aerowing::m_Flap1Control, 0x4000000));
    type.AddMember(qzmember_Declare("BrakeControl", &aerowing::m_BrakeControl, 0x4000000));
    type.AddMember(qzmember_Declare("Flap0Area", &aerowing::m_Flap0Area, 0));
    type.AddMember(qzmember_Declare("Flap1Area", &aerowing::m_Flap1Area, 0));
    type.AddMember(qzmember_Declare("RotationalChordFraction", &aerowing::m_RotationalChordFraction, 0));
    type.AddMember(qzmember_Declare("NoSplash", &aerowing::m_NoSplash, 0));
    type.AddMember(qzmember_Declare("GroundEffectFactor", &aerowing::m_GroundEffectFactor, 0));
    type.AddMember(qzmember_Declare("GroundEffectScale", &aerowing::m_GroundEffectScale, 0));
    type.AddMember(qzmember_Declare("BetaSlope", &aerowing::m_BetaSlope, 0));
    type.AddMember(qzmember_Declare("BetaMax", &aerowing::m_BetaMax, 0));
    type.AddMember(qzmember_Declare("Stall", &aerowing::m_Stall, 0));
}

QZ_REGISTER_TYPE(aerowing);

aerowing::aerowing()
    : m_AirfoilRoot(&GetDefaultAirfoil())
    , m_AirfoilTip(&GetDefaultAirfoil())
{
    // The count covers every slot, not just the stations in use, so it can be fixed here before
    // any geometry is known and does not change when the wing is rebuilt.
    SetContinuousStateCount(kStateCount);
}

aerowing::~aerowing() = default;

// One section, built at the first call, is shared by every wing that names no airfoil. A change to
// it reaches a wing when BuildStations next copies its coefficients.
airfoil& aerowing::GetDefaultAirfoil()
{
    static airfoil defaultAirfoil;
    return defaultAirfoil;
}

// Takes effect at the next Initialise, which blends the two sections into the stations. A null
// pointer is accepted here, since Initialise replaces it with the default section.
void aerowing::SetAirfoils(airfoil* root, airfoil* tip)
{
    m_AirfoilRoot = root;
    m_AirfoilTip = tip;
}

void aerowing::AccumulateSummary(qzmodel_summary& summary)
{
    summary.RaiseForemostWingStation(GetLargestLeadingEdgeX());
}

// Fixes the state layout the other state methods index by: slot i keeps its induced velocity at 3i
// to 3i + 2, and its weight at 3 * kSlotCount + i.
void aerowing::DescribeStates(int32_t* kinds)
{
    for (int32_t i = 0; i < 3 * kSlotCount; ++i)
    {
        kinds[i] = 3 << 16;
    }
    for (int32_t i = 3 * kSlotCount; i < kStateCount; ++i)
    {
        kinds[i] = 2 << 16;
    }
}

void aerowing::GetStates(double* y)
{
    for (int32_t i = 0; i < kStateCount; ++i)
    {
        y[i] = m_States[i];
    }
}

// Copies the integrator's states into m_States, where Compute and GetDerivatives read them, and
// forms the mean downwash on the way. The mean divides by kSlotCount rather than by the stations
// in use, so an unused slot counts as a zero.
void aerowing::SetStates(double, const double* y)
{
    // Slots past the stations belong to no station: they keep the zeros Initialise gave them, which also add
    // nothing to the sum. The x and y sums share a register's lanes, each still added station by station.
    const int32_t used = m_StationCount;
    __m128d sumXY = _mm_setzero_pd();
    double sumZ = 0.0;
    int32_t i = 0;
    for (; i + 1 < used; i += 2)
    {
        // Two stations' triples x0 y0 | z0 x1 | y1 z1.
        const __m128d a = _mm_loadu_pd(y + 3 * i);
        const __m128d b = _mm_loadu_pd(y + 3 * i + 2);
        const __m128d c = _mm_loadu_pd(y + 3 * i + 4);
        _mm_store_pd(m_States + 3 * i, a);
        _mm_store_pd(m_States + 3 * i + 2, b);
        _mm_store_pd(m_States + 3 * i + 4, c);
        // The shuffle picks x1 from b and y1 from c, so the register adds x0 y0 first and x1 y1
        // second, as a loop over single stations would.
        sumXY = _mm_add_pd(_mm_add_pd(sumXY, a), _mm_shuffle_pd(b, c, 1));
        // The low lane of b is z0, and unpacking c brings z1 down into the low lane. Two separate
        // additions keep the rounding of the one-by-one sum.
        sumZ = _mm_cvtsd_f64(_mm_add_sd(_mm_add_sd(_mm_set_sd(sumZ), b), _mm_unpackhi_pd(c, c)));
    }
    if (i < used)
    {
        m_States[3 * i] = y[3 * i];
        m_States[3 * i + 1] = y[3 * i + 1];
        m_States[3 * i + 2] = y[3 * i + 2];
        // An odd last station is added alone; this load takes its x and y, and the next line its
        // z.
        sumXY = _mm_add_pd(sumXY, _mm_loadu_pd(y + 3 * i));
        sumZ = sumZ + y[3 * i + 2];
    }
    CopyStates(y + 3 * kSlotCount, m_States + 3 * kSlotCount, used);
    alignas(16) double xy[2];
    _mm_store_pd(xy, _mm_mul_pd(sumXY, _mm_set1_pd(1.0 / kSlotCount)));
    m_DownWashMean = {xy[0], xy[1], sumZ * (1.0 / kSlotCount)};
}

// Each state follows a first-order lag: its derivative is the gap to its target times a fixed
// rate. The time and state arguments are ignored in favour of m_States, so SetStates must have
// received the same state vector and Compute must have refreshed the targets.
void aerowing::GetDerivatives(double, const double*, double* dy)
{
    // Slots past the stations rest at zero with zero targets (see Initialise), so the same lines give their
    // derivatives exact zeros, without a length-dependent fill.
    const __m128d inducedRate = _mm_set1_pd(kInducedRate);
#pragma GCC unroll 4
    for (int32_t i = 0; i < 3 * kSlotCount; i += 2)
    {
        // The aligned loads require m_InducedTargets and m_States to start on 16 bytes, while dy
        // belongs to the caller and is written unaligned. A target of 2 and a state of 1.5 give
        // 0.5 times the rate.
        const __m128d difference = _mm_sub_pd(_mm_load_pd(m_InducedTargets + i), _mm_load_pd(m_States + i));
        _mm_storeu_pd(dy + i, _mm_mul_pd(difference, inducedRate));
    }
    const __m128d weightRate = _mm_set1_pd(kWeightRate);
    const double* weights = m_States + 3 * kSlotCount;
    double* weightRates = dy + 3 * kSlotCount;
#pragma GCC unroll 4
    for (int32_t i = 0; i < kSlotCount; i += 2)
    {
        const __m128d difference = _mm_sub_pd(_mm_load_pd(m_WeightTargets + i), _mm_load_pd(weights + i));
        _mm_storeu_pd(weightRates + i, _mm_mul_pd(weightRate, difference));
    }

    if (m_Body == nullptr || !qzdebugdraw::Get().IsDrawing())
    {
        return;
    }
    const qzdebugdraw_colour yellow = {1.0f, 1.0f, 0.0f, 1.0f};
    for (int32_t k = 0; k < std::min(m_StationCount, 8); ++k)
    {
        const aerowing_station& station = m_Stations[k];
        const qzvector3d point = m_Body->BodyToWorldPoint(station.point);
        const qzvector3d chord = m_Body->BodyToWorldVector(station.chord);
        // station.point lies on the quarter chord, so the line runs a quarter of the chord
        // forwards and three quarters back: a 0.2 m chord draws 0.05 m ahead of the point and 0.15
        // m behind it.
        qzdebugdraw_Line(qzbodymath_Add(point, qzbodymath_Scale(chord, 0.25 * station.chord_length)),
                         qzbodymath_Subtract(point, qzbodymath_Scale(chord, 0.75 * station.chord_length)), yellow);
    }
}

// The shortest of the four geometry lists decides the count, so lengths 5, 5, 4 and 5 give 4
// stations. The incidence and flap lists are optional and are padded with zeros, after which
// callers may index all seven lists up to the returned count.
int32_t aerowing::DetermineDefiningCount()
{
    uint64_t count = std::min({m_StationY.GetCount(), m_StationLE.GetCount(), m_StationTE.GetCount(),
                               m_StationZ.GetCount(), static_cast<uint64_t>(kMaxDefiningStations)});
    const int32_t n = static_cast<int32_t>(count);
    ExtendWithZeros(m_StationIncidence, n);
    ExtendWithZeros(m_StationFlap, n);
    ExtendWithZeros(m_StationFlapFraction, n);
    return n;
}

void aerowing::ApplyScale(double lengthFactor, double)
{
    // Called for its padding, not its result. The loop below scales the whole lists, including
    // entries beyond the defining count.
    DetermineDefiningCount();
    for (qzlist<double>* list : {&m_StationY, &m_StationZ, &m_StationLE, &m_StationTE})
    {
        for (double& value : *list)
        {
            value *= lengthFactor;
        }
    }
    // m_ReferenceSpan keeps the old span until BuildStations runs again, so Initialise has to come
    // before PropertiesChanged; otherwise the ratio there would stretch the stations a second
    // time. Incidences and flap fractions have no length in them and stay.
    m_Span *= lengthFactor;
    m_Area *= lengthFactor * lengthFactor;
    m_AreaFlap *= lengthFactor * lengthFactor;
}

// Returns the total and fills perPanel with at least one station for each panel. Starting from n -
// 1 panels and adding 9 - n extras gives 8 stations for up to 9 defining ones; beyond that the
// extra loop does not run and the total is n - 1. It needs at least two defining stations.
int32_t aerowing::DistributeStations(int32_t definingCount, int32_t* perPanel) const
{
    const int32_t panels = definingCount - 1;
    double slenderness[kMaxDefiningStations] = {};
    for (int32_t j = 0; j < panels; ++j)
    {
        const double dy = m_StationY[j + 1] - m_StationY[j];
        const double dz = m_StationZ[j + 1] - m_StationZ[j];
        const double chords = (m_StationLE[j + 1] - m_StationTE[j + 1]) + (m_StationLE[j] - m_StationTE[j]);
        // Panel length over its mean chord; the small term keeps a panel without chord from
        // dividing by zero.
        slenderness[j] = std::sqrt(dz * dz + dy * dy) / (chords * 0.5 + 1e-6);
        perPanel[j] = 1;
    }
    // Each extra station goes where it shortens the most slender remaining piece; ties go to the lower panel.
    for (int32_t extra = 0; extra < (kMinComputingStations + 1) - definingCount; ++extra)
    {
        int32_t best = 0;
        for (int32_t j = 1; j < panels; ++j)
        {
            // The strict comparison gives ties to the lower panel. With slenderness 6 and 2, the
            // six extras of a three-station wing go to panels 0, 0, 0, 1, 0, 0, which leaves 6 and
            // 2 stations.
            if (slenderness[j] / perPanel[j] > slenderness[best] / perPanel[best])
            {
                best = j;
            }
        }
        ++perPanel[best];
    }
    int32_t total = 0;
    for (int32_t j = 0; j < panels; ++j)
    {
        total += perPanel[j];
    }
    return total;
}

// Works in model coordinates first, then moves the finished stations into the body's. It needs n
// of at least 2, the lists padded by DetermineDefiningCount and both airfoil pointers set, which
// Initialise sees to.
void aerowing::BuildStations(int32_t n)
{
    int32_t perPanel[kMaxDefiningStations] = {};
    m_StationCount = DistributeStations(n, perPanel);

    const int32_t last = n - 1;
    const double spanY = m_StationY[last] - m_StationY[0];
    const double spanZ = m_StationZ[last] - m_StationZ[0];
    const double span = std::sqrt(spanZ * spanZ + spanY * spanY);
    // The root is the end of the list nearer the model's x axis, and equal distances pick the
    // first station. The airfoil blend below is measured from that end's quarter-chord point.
    const bool rootFirst = m_StationY[0] * m_StationY[0] + m_StationZ[0] * m_StationZ[0] <=
                           m_StationY[last] * m_StationY[last] + m_StationZ[last] * m_StationZ[last];
    const int32_t root = rootFirst ? 0 : last;
    const qzvector3d rootPoint = {0.25 * m_StationTE[root] + 0.75 * m_StationLE[root], m_StationY[root],
                                  m_StationZ[root]};

    double area = 0.0;
    int32_t i = 0;
    for (int32_t j = 0; j < n - 1; ++j)
    {
        const double dy = m_StationY[j + 1] - m_StationY[j];
        const double dz = m_StationZ[j + 1] - m_StationZ[j];
        const double panelLength = std::sqrt(dz * dz + dy * dy);
        const qzvector3d panelSpan = {0.0, dy, dz};
        // A panel without length has no span direction to turn the chord about.
        const qzvector3d turnAxis =
            panelLength > 0.0 ? qzvector3d{0.0, -dz / panelLength, dy / panelLength} : qzvector3d{};
        const int32_t m = perPanel[j];
        for (int32_t step = 0; step < m; ++step, ++i)
        {
            // Stations sit at the centres of m equal pieces of the panel: m = 4 gives 0.125,
            // 0.375, 0.625 and 0.875. The chord varies linearly, so the pieces' areas add up to
            // exactly the panel's.
            const double g = (2.0 * step + 1.0) / (2.0 * m);
            const double h = 1.0 - g;
            aerowing_station& station = m_Stations[i];
            station.point = {h * (0.75 * m_StationLE[j] + 0.25 * m_StationTE[j]) +
                                 g * (0.75 * m_StationLE[j + 1] + 0.25 * m_StationTE[j + 1]),
                             h * m_StationY[j] + g * m_StationY[j + 1], h * m_StationZ[j] + g * m_StationZ[j + 1]};
            station.chord_length =
                h * (m_StationLE[j] - m_StationTE[j]) + g * (m_StationLE[j + 1] - m_StationTE[j + 1]);
            station.area = panelLength * station.chord_length / m;
            const double incidence = h * m_StationIncidence[j] + g * m_StationIncidence[j + 1];
            // The incidence is used as a slope: 0.05 on a flat panel gives the direction (1, 0,
            // 0.05) before normalising. For stations listed by growing y, a positive value lifts
            // the leading edge.
            station.chord = WingNormalise(qzbodymath_Add({1.0, 0.0, 0.0}, qzbodymath_Scale(turnAxis, incidence)));
            // With the chord along +x and the panel along +y the normal points to +z; listing the
            // stations by falling y turns it over.
            station.normal = WingNormalise(qzbodymath_Cross(station.chord, panelSpan));
            // The flap code and fraction are those of the panel's first defining station and are
            // not interpolated, so the entries of the last defining station go unused.
            station.flap = m_StationFlap[j];
            station.half_flap_fraction = 0.5 * m_StationFlapFraction[j];

            const double blend =
                qzbodymath_Clamp(WingVectorLength(qzbodymath_Subtract(station.point, rootPoint)) / span, 0.0, 1.0);
            for (uint32_t c = 0; c < airfoil::kCoefficientCount; ++c)
            {
                const auto index = static_cast<airfoil_coefficient>(c);
                // The coefficients are blended linearly and stored by value, so a later edit to
                // the root or tip section needs another Initialise to reach the stations.
                m_StationAirfoils[i].SetCoefficient(index, (1.0 - blend) * m_AirfoilRoot->GetCoefficient(index) +
                                                               blend * m_AirfoilTip->GetCoefficient(index));
            }
            m_LargestLeadingEdgeX = std::max(m_LargestLeadingEdgeX, m_StationLE[j]);
            area += station.area;
        }
    }

    // Area and Span now describe what was built, overwriting the values held before.
    // m_ReferenceSpan remembers the built span, so PropertiesChanged can tell how far Span has
    // been edited since.
    m_Area = area;
    m_ReferenceSpan = span;
    m_Span = span;
    // A wing without area or span keeps the default aspect ratio and no mean chord, so every term stays finite.
    if (area > 0.0 && span > 0.0)
    {
        // A span of 2 m and an area of 0.5 m² give an aspect ratio of 8 and a mean chord of 0.25
        // m.
        m_AspectRatio = span * span / area;
        m_MeanChord = area / span;
    }
    else
    {
        m_MeanChord = 0.0;
    }

    // Points take the full transform and directions the vector one. Without a body the stations
    // stay in model coordinates, where Compute does not use them, so a body attached later calls
    // for another Initialise.
    if (m_Body != nullptr)
    {
        for (int32_t s = 0; s < m_StationCount; ++s)
        {
            aerowing_station& station = m_Stations[s];
            station.point = m_Body->ModelToBody(station.point);
            station.chord = m_Body->ModelToBodyVector(station.chord);
            station.normal = m_Body->ModelToBodyVector(station.normal);
        }
    }
    for (int32_t s = 0; s < m_StationCount; ++s)
    {
        aerowing_station& station = m_Stations[s];
        // The axes are derived after the change of frame, so they are body axes too. With the
        // normal along z and the chord along x, side is y and side_normal is x again, the
        // chord-wise axis pointing forwards.
        station.side = qzbodymath_Cross(station.normal, station.chord);
        station.side_normal = qzbodymath_Cross(station.side, station.normal);
    }
}

void aerowing::BuildStationArrays()
{
    // Clearing first gives the empty slots zero geometry and empty masks. Compute relies on that
    // when an odd count makes its last pair read one slot too far.
    m_Arrays = {};
    for (int32_t i = 0; i < m_StationCount; ++i)
    {
        const aerowing_station& station = m_Stations[i];
        Spread(station.point, m_Arrays.point_x, m_Arrays.point_y, m_Arrays.point_z, i);
        Spread(station.normal, m_Arrays.normal_x, m_Arrays.normal_y, m_Arrays.normal_z, i);
        Spread(station.side, m_Arrays.side_x, m_Arrays.side_y, m_Arrays.side_z, i);
        Spread(station.side_normal, m_Arrays.side_normal_x, m_Arrays.side_normal_y, m_Arrays.side_normal_z, i);
        m_Arrays.area[i] = station.area;
        m_Arrays.chord_length[i] = station.chord_length;
        m_Arrays.half_flap_fraction[i] = station.half_flap_fraction;
        // The low two bits choose one flap channel: 1 is flap 0, 2 is flap 1, and 0 or 3 is
        // neither. Bit 8 adds the brake, so code 9 means flap 0 with brake.
        m_Arrays.flap0[i] = (station.flap & 3) == 1 ? ~uint64_t{0} : 0;
        m_Arrays.flap1[i] = (station.flap & 3) == 2 ? ~uint64_t{0} : 0;
        m_Arrays.brake[i] = (station.flap & 8) != 0 ? ~uint64_t{0} : 0;
    }
}

// Rebuilds everything Compute needs from the defining lists. The airfoil pointers have to be
// filled in before BuildStations reads them, and BuildStationArrays has to follow it because it
// copies the finished stations.
void aerowing::Initialise()
{
    if (m_Stall > 0.01 && GetAirData() != nullptr)
    {
        GetAirData()->SetStallThreshold(m_Stall);
    }
    if (m_AirfoilRoot == nullptr)
    {
        m_AirfoilRoot = &GetDefaultAirfoil();
    }
    if (m_AirfoilTip == nullptr)
    {
        m_AirfoilTip = &GetDefaultAirfoil();
    }

    const int32_t n = DetermineDefiningCount();
    m_LargestLeadingEdgeX = -1000.0;
    // The sum of the y positions tells by its sign which side the wing lies on. Compute multiplies
    // it by the stall side, and a wing symmetric about y = 0 sums to zero and so does not drop.
    m_SideValue = 0.0;
    double incidenceSum = 0.0;
    for (int32_t j = 0; j < n; ++j)
    {
        m_SideValue += m_StationY[j];
        incidenceSum += m_StationIncidence[j];
    }
    if (n > 0)
    {
        // Incidence becomes the mean of the stations, the reference against which
        // PropertiesChanged measures an edit. With no stations the old value stands and a division
        // by zero is avoided.
        m_Incidence = incidenceSum / n;
    }

    // Reset before the test, so a wing reduced to fewer than two defining stations keeps none of
    // its former stations.
    m_StationCount = 0;
    if (n >= 2)
    {
        BuildStations(n);
    }
    else
    {
        // No panel: only the pitch damping would act, and without a chord it is zero.
        m_MeanChord = 0.0;
    }
    BuildStationArrays();

    // Weights restart from zero at every Initialise, while the induced velocities of stations
    // still in use carry over.
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        m_States[3 * kSlotCount + i] = 0.0;
        m_WeightTargets[i] = 0.0;
    }
    // Slots without a station induce nothing: a wing rebuilt with fewer stations keeps no stale downwash, and
    // the sweeps over the states may stop at the stations.
    for (int32_t i = 3 * m_StationCount; i < 3 * kSlotCount; ++i)
    {
        m_States[i] = 0.0;
        m_InducedTargets[i] = 0.0;
    }
}

// Reshapes the defining lists to match edited Span, Area and Incidence values. It compares them
// with the last build, so Initialise must have run before and must run again after: m_MeanChord is
// not updated here, and a second call would apply the chord factor twice.
void aerowing::PropertiesChanged()
{
    const int32_t n = DetermineDefiningCount();
    if (n < 1 || !(m_ReferenceSpan > 0.0))
    {
        return;
    }
    // A Span edited from 2 to 3 gives 1.5. The stations spread about the middle of the first and
    // last one, so the wing's centre stays in place: with the middle at 0, a station at 1 moves to
    // 1.5.
    const double ratio = m_Span / m_ReferenceSpan;
    const double midY = 0.5 * (m_StationY[0] + m_StationY[n - 1]);
    const double midZ = 0.5 * (m_StationZ[0] + m_StationZ[n - 1]);
    double incidenceSum = 0.0;
    for (int32_t j = 0; j < n; ++j)
    {
        m_StationY[j] = (m_StationY[j] - midY) * ratio + midY;
        m_StationZ[j] = (m_StationZ[j] - midZ) * ratio + midZ;
        incidenceSum += m_StationIncidence[j];
    }

    m_ReferenceSpan *= ratio;
    // The factor that brings the area to m_Area at the new span. Span 3, mean chord 0.25 and a
    // wanted area of 0.5 give 0.667, so widening a wing at constant area narrows its chords.
    const double chordFactor = m_Area / (m_ReferenceSpan * m_MeanChord);
    // A mean chord or span of zero ends here; the stations have been spread by then, but chords
    // and incidences stay unchanged.
    if (!std::isfinite(chordFactor))
    {
        return;
    }
    // Every station gets the same shift, which keeps the twist: a mean of 0.02 and a wanted 0.05
    // add 0.03 to each.
    const double incidenceShift = m_Incidence - incidenceSum / n;
    for (int32_t j = 0; j < n; ++j)
    {
        // The chord grows about its quarter point, so the line of lift does not move. Edges at 0.1
        // and -0.1 have it at 0.05, and a factor of 2 moves them to 0.15 and -0.25.
        const double quarter = 0.75 * m_StationLE[j] + 0.25 * m_StationTE[j];
        m_StationLE[j] = (m_StationLE[j] - quarter) * chordFactor + quarter;
        m_StationTE[j] = (m_StationTE[j] - quarter) * chordFactor + quarter;
        m_StationIncidence[j] += incidenceShift;
    }
}

// Finds the flow at each station, asks the airfoils for coefficients, and adds the summed force
// and torque to the body. It also writes m_InducedTargets and m_WeightTargets for GetDerivatives,
// and reads the lagged states SetStates left.
void aerowing::Compute(double t)
{
    // Cleared before the body test, so a wing without a body reports zero rather than the result
    // of an earlier step.
    m_LastForce = {};
    m_LastTorque = {};
    if (m_Body == nullptr)
    {
        return;
    }
    const aircraft* air = GetAirData();
    const qzvector3d p = m_Body->GetPosition();
    const qzvector3d v = m_Body->GetVelocity();
    const qzvector3d omega = m_Body->GetAngularVelocity();
    const qzmatrix3d& axes = m_Body->GetAxes();

    // Ground effect. Below the ground counts as on it, and a wing without span has none.
    const double ground = air != nullptr ? air->GetGroundHeight() : qzsimenvironment::QueryGroundHeight(p);
    const double height = std::max(p.z - ground, 0.0);
    const double halfSpans = 0.5 * m_Span * m_GroundEffectScale;
    double inducedGround = 1.0;
    double washGround = 1.0;
    if (halfSpans > 0.0)
    {
        // With a factor of 0.8 the wing's own downwash is scaled by 0.2 on the ground, by 0.6 at a
        // height of halfSpans, and by nearly 1 far above.
        inducedGround = 1.0 - m_GroundEffectFactor / (height / halfSpans + 1.0);
        const double h2 = height * height;
        // The slipstream's factor depends on the fourth power of height and not on the span:
        // 0.0625 times 2 to the fourth is 1, so at a height of 2 m half of the reduction is left.
        washGround = 1.0 - m_GroundEffectFactor / (1.0 + 0.0625 * h2 * h2);
    }

    // A rolling or looping model carries its propwash away from the wing. PropwashOmega 0 is the limit.
    const double rate = WingVectorLength(omega);
    double washDamping = rate > 0.0 ? 0.0 : 1.0;
    if (m_PropwashOmega > 0.0)
    {
        // A turn rate equal to PropwashOmega halves the wash, and three times that rate leaves a
        // quarter.
        washDamping = 1.0 / (rate / m_PropwashOmega + 1.0);
    }
    // Used as a plain factor despite the name: 1 passes the whole wash. DownWashPercentage works
    // the same way.
    const double washShare = washDamping * m_PropwashPercentage;

    const double brake = qzbodymath_Clamp(m_BrakeControl.Get(), 0.0, 1.0);

    qzwindinterface* windService = qzwindinterface::GetCurrent();
    const int32_t windId = air != nullptr ? air->GetObjectID() : 0;
    const double rho = qzatmosphere_GetDensity(p);
    const qzvector3d bodyWind = windService != nullptr ? GetWind(*windService, windId, t, p) : qzvector3d{};
    const double soundSpeed = std::sqrt(kSpeedOfSoundSquaredPerK * qzatmosphere_GetTemperature(p));
    const double mach = WingVectorLength(qzbodymath_Subtract(v, bodyWind)) / soundSpeed;
    // Multiplies the drag alone: 1.5 at Mach 1, 1.25 at Mach 0.9 and about 1.02 at Mach 0.5.
    const double compressibility = 0.5 / (100.0 * (mach - 1.0) * (mach - 1.0) + 1.0) + 1.0;
    const double halfRho = 0.5 * rho;

    // The stalled side of the model loses attached flow and gains drag.
    const bool wingDrop = air != nullptr && air->GetStallSide() * m_SideValue > 0.001;
    const double dropLevel = wingDrop ? air->GetStallLevel() : 0.0;
    const double dropStrength = wingDrop ? air->GetStallingFactor() : 0.0;
    // A strength of 1 at level 0.5 halves the weight passed to the airfoils and adds 0.175 to each
    // station's drag coefficient. With no wing drop these are 1 and 0.
    const double dropWeight = 1.0 - dropStrength * dropLevel;
    const double dropDrag = 0.35 * dropStrength * dropLevel;

    // The same for every station: the propeller's slipstream (twice its induced velocity along the axis; a
    // reversed one blows nothing) with its vertical part weakened near the ground, and the downwash input.
    qzvector3d propellerWash;
    if (m_Propeller != nullptr)
    {
        const qzvector3d wash = m_Propeller->GetInducedVelocity() > 0.0 ? m_Propeller->GetWash() : qzvector3d{};
        propellerWash = qzbodymath_Scale(WeakenVertical(wash, washGround), washShare);
    }
    // A referenced propeller takes precedence; a connected PropwashInput is read just when there
    // is none.
    const bool externalWash = m_Propeller == nullptr && m_PropwashInput.IsConnected();
    const qzvector3d inputWash = externalWash ? m_PropwashInput.Get() : qzvector3d{};
    const double inputWashSquared = qzbodymath_Dot(inputWash, inputWash);
    const qzvector3d downWash = m_DownWashInput != nullptr
                                    ? qzbodymath_Scale(*m_DownWashInput, inducedGround * m_DownWashPercentage)
                                    : qzvector3d{};

    // An external propwash spreads from the model's main body.
    const telemetry* hub = GetTelemetry();
    const qzvector3d washOrigin = hub != nullptr && hub->GetBody() != nullptr ? hub->GetBody()->GetPosition() : p;
    // Sideslip raises the lift of the leading half of the wing and lowers the trailing one. BetaMax 0 is the
    // limit of no change.
    const bool sideslip = m_BetaMax != 0.0;
    const double betaGain = sideslip ? m_BetaSlope / m_BetaMax : 0.0;
    const double bodyLateral = m_Body->GetR0().y;

    // The stations work in the body frame, where their geometry is fixed: the flow common to all of them is
    // turned into it once, and the sums are turned back once.
    qzvector3d common = v;
    if (m_Propeller != nullptr)
    {
        common = qzbodymath_Add(common, propellerWash);
    }
    if (m_DownWashInput != nullptr)
    {
        common = qzbodymath_Subtract(common, downWash);
    }
    const qzvector3d commonBody = qzbodymath_MultiplyTransposed(axes, common);
    const qzvector3d omegaBody = qzbodymath_MultiplyTransposed(axes, omega);
    const bool perStationFlow = windService != nullptr || externalWash;

    // Passes over the stations, two stations per operation: the flow, its lengths, directions and the flapped
    // normals, the sections' coefficients in one call, then their corrections and the forces. Each station's chain
    // is long, and short independent passes let the processor overlap the stations. The scratch arrays need no
    // initialisers: every pass writes a pair's entries before the next one reads them. With an odd count the last
    // pair's second lane is the first empty slot, whose geometry is zero; it is kept out of the sums and targets.
    const station_arrays& g = m_Arrays;
    const int32_t count = m_StationCount;
    alignas(16) double ux[kSlotCount]; // m/s, air relative to the station, body frame
    alignas(16) double uy[kSlotCount];
    alignas(16) double uz[kSlotCount];
    alignas(16) double qs[kSlotCount];         // m/s, |u|
    alignas(16) double directionX[kSlotCount]; // unit u
    alignas(16) double directionY[kSlotCount];
    alignas(16) double directionZ[kSlotCount];
    alignas(16) double flappedX[kSlotCount]; // the normal turned by the flap
    alignas(16) double flappedY[kSlotCount];
    alignas(16) double flappedZ[kSlotCount];
    alignas(16) double sideways[kSlotCount]; // direction along the span
    alignas(16) double control[kSlotCount];  // the station's flap command
    alignas(16) double x[kSlotCount];        // direction along the chord-wise axis
    alignas(16) double n[kSlotCount];        // along the flapped normal
    alignas(16) double flap[kSlotCount];     // the sections' flap term
    // These three carry no alignment, unlike the arrays above, so the last pass must not read them
    // with an aligned load.
    double cl[kSlotCount];
    double cd[kSlotCount];
    double cm[kSlotCount];

    const qzbodymath_matrixpair axesPair = qzbodymath_Broadcast(axes);
    const qzbodymath_pair commonPair = qzbodymath_Broadcast(commonBody);
    const qzbodymath_pair omegaPair = qzbodymath_Broadcast(omegaBody);
    const __m128d inducedGroundPair = _mm_set1_pd(inducedGround);
    for (int32_t i = 0; i < count; i += 2)
    {
        const qzbodymath_pair point = qzbodymath_LoadPair(g.point_x, g.point_y, g.point_z, i);
        // The scalar form skips the ground's factor away from the ground; times 1 is exact.
        const qzbodymath_pair induced = qzbodymath_Scale(LoadTriples(m_States + 3 * i), inducedGroundPair);
        // Turning adds omega × point to the common flow. The induced velocities are kept in world
        // axes, so they are turned into the body frame before they are subtracted.
        const qzbodymath_pair u = qzbodymath_Subtract(qzbodymath_Add(commonPair, qzbodymath_Cross(omegaPair, point)),
                                                      qzbodymath_MultiplyTransposed(axesPair, induced));
        qzbodymath_StorePair(u, ux, uy, uz, i);
    }
    if (perStationFlow)
    {
        // The wind query takes one position at a time and the external wash depends on where the
        // station is, so this pass runs station by station. Both are gathered in world axes and
        // turned into the body frame together.
        for (int32_t i = 0; i < count; ++i)
        {
            const qzvector3d point = {g.point_x[i], g.point_y[i], g.point_z[i]};
            const qzvector3d at = qzbodymath_Add(p, qzbodymath_Multiply(axes, point));
            qzvector3d local;
            if (windService != nullptr)
            {
                local = qzbodymath_Scale(GetWind(*windService, windId, t, at), -1.0);
            }
            if (externalWash)
            {
                const qzvector3d d = qzbodymath_Subtract(at, washOrigin);
                // The part of d across the wash, times the wash speed squared. A wash of (10, 0,
                // 0) and d of (1, 2, 0) give (100, 200, 0) minus (100, 0, 0), which is (0, 200,
                // 0).
                qzvector3d radial = qzbodymath_Subtract(qzbodymath_Scale(d, inputWashSquared),
                                                        qzbodymath_Scale(inputWash, qzbodymath_Dot(inputWash, d)));
                // Near the wash's axis, or with hardly any wash, the vector stays short instead of
                // being divided by almost nothing, so the swirl fades out there.
                if (qzbodymath_Dot(radial, radial) > 0.001)
                {
                    radial = WingNormalise(radial);
                }
                // The swirl is perpendicular to both the radius and the wash. Off the axis its
                // speed is PropwashRotation times the wash speed, so a factor of 0.1 on a 10 m/s
                // wash adds 1 m/s.
                const qzvector3d swirled = qzbodymath_Add(
                    inputWash, qzbodymath_Scale(qzbodymath_Cross(radial, inputWash), m_PropwashRotation));
                local = qzbodymath_Add(local, qzbodymath_Scale(WeakenVertical(swirled, washGround), washShare));
            }
            const qzvector3d u = qzbodymath_Add({ux[i], uy[i], uz[i]}, qzbodymath_MultiplyTransposed(axes, local));
            ux[i] = u.x;
            uy[i] = u.y;
            uz[i] = u.z;
        }
    }

    const __m128d zero = _mm_setzero_pd();
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d flap0Control = _mm_set1_pd(m_Flap0Control.Get());
    const __m128d flap1Control = _mm_set1_pd(m_Flap1Control.Get());
    const __m128d dropWeightPair = _mm_set1_pd(dropWeight);
    for (int32_t i = 0; i < count; i += 2)
    {
        const qzbodymath_pair u = qzbodymath_LoadPair(ux, uy, uz, i);
        const __m128d q = _mm_sqrt_pd(qzbodymath_Dot(u, u));
        _mm_store_pd(qs + i, q);
        // A still station has no direction (zero, not the infinite reciprocal's not-a-number).
        const __m128d moving = _mm_cmpgt_pd(q, zero);
        const qzbodymath_pair direction =
            qzbodymath_Select(moving, qzbodymath_Scale(u, _mm_div_pd(one, q)), {zero, zero, zero});

        // A station without flap deflection keeps its normal, and the chord-wise axis side × normal with it.
        const __m128d command =
            _mm_or_pd(_mm_and_pd(LoadMask(g.flap0, i), flap0Control), _mm_and_pd(LoadMask(g.flap1, i), flap1Control));
        const __m128d halfFraction = _mm_load_pd(g.half_flap_fraction + i);
        // Half the flap fraction of the command tilts the normal, and the rest goes to the
        // airfoils as the flap term stored below. With command 0.2 and fraction 0.5 the normal
        // tilts by 0.05 and the flap term is 0.15, together the full 0.2.
        const __m128d turn = _mm_mul_pd(command, halfFraction);
        const qzbodymath_pair normal = qzbodymath_LoadPair(g.normal_x, g.normal_y, g.normal_z, i);
        const qzbodymath_pair side = qzbodymath_LoadPair(g.side_x, g.side_y, g.side_z, i);
        const qzbodymath_pair sideNormal = qzbodymath_LoadPair(g.side_normal_x, g.side_normal_y, g.side_normal_z, i);
        qzbodymath_pair flapped = normal;
        qzbodymath_pair chordwise = sideNormal;
        const __m128d turned = _mm_cmpneq_pd(turn, zero);
        // The turn is worked out when at least one lane needs it; the selects then leave an
        // undeflected partner exactly as it was.
        if (_mm_movemask_pd(turned) != 0)
        {
            // Normalise: a zero vector stays as it is.
            const qzbodymath_pair raw = qzbodymath_Subtract(normal, qzbodymath_Scale(sideNormal, turn));
            const __m128d length = _mm_sqrt_pd(qzbodymath_Dot(raw, raw));
            const qzbodymath_pair unit =
                qzbodymath_Select(_mm_cmpgt_pd(length, zero), qzbodymath_Scale(raw, _mm_div_pd(one, length)), raw);
            flapped = qzbodymath_Select(turned, unit, normal);
            // The chord-wise axis is rebuilt from the tilted normal so that x and n below are
            // measured in the same turned frame.
            chordwise = qzbodymath_Select(turned, qzbodymath_Cross(side, flapped), sideNormal);
        }
        qzbodymath_StorePair(direction, directionX, directionY, directionZ, i);
        qzbodymath_StorePair(flapped, flappedX, flappedY, flappedZ, i);
        _mm_store_pd(control + i, command);
        _mm_store_pd(sideways + i, qzbodymath_Dot(side, direction));
        _mm_store_pd(x + i, qzbodymath_Dot(chordwise, direction));
        _mm_store_pd(n + i, qzbodymath_Dot(flapped, direction));
        _mm_store_pd(flap + i, _mm_mul_pd(_mm_sub_pd(one, halfFraction), command));
        // The sections read the lagged weight and leave the weight of this flow: the target of the lag.
        const __m128d lagged = _mm_load_pd(m_States + 3 * kSlotCount + i);
        // Must be stored before the airfoil call, which receives this array as its weights.
        _mm_store_pd(m_WeightTargets + i, wingDrop ? _mm_mul_pd(dropWeightPair, lagged) : lagged);
    }
    if ((count & 1) != 0)
    {
        // The empty slot: its lag rests at zero, and its coefficients, read with the last pair, are plain numbers.
        m_WeightTargets[count] = 0.0;
        cl[count] = 0.0;
        cd[count] = 0.0;
        cm[count] = 0.0;
    }
    // One call serves all stations: it takes the flow components, flap terms and weights of the
    // pass above, and fills the coefficients the next pass reads.
    airfoil::GetCoefficients(m_StationAirfoils, 1, count, x, n, 11.0, flap, m_WeightTargets, cl, cd, cm);

    const __m128d keepLift = _mm_set1_pd(1.0 - brake);
    const __m128d two = _mm_set1_pd(2.0);
    const __m128d betaGainPair = _mm_set1_pd(betaGain);
    const __m128d leadingGrowth = _mm_set1_pd(2.0 * m_BetaMax);
    const __m128d trailingLoss = _mm_set1_pd(0.4 * m_BetaMax);
    const __m128d lateralShift = _mm_set1_pd(bodyLateral);
    const __m128d dropDragPair = _mm_set1_pd(dropDrag);
    const __m128d flap0Growth = _mm_set1_pd(m_Flap0Area);
    const __m128d flap1Growth = _mm_set1_pd(m_Flap1Area);
    const __m128d halfRhoPair = _mm_set1_pd(halfRho);
    const __m128d compressibilityPair = _mm_set1_pd(compressibility);
    const __m128d signBit = _mm_set1_pd(-0.0);
    const __m128d speedOffset = _mm_set1_pd(0.001);
    const __m128d aspectRatio = _mm_set1_pd(m_AspectRatio);
    const __m128d aspectRatioMultiplier = _mm_set1_pd(m_AspectRatioMultiplier);
    const __m128d minusOneOverPi = _mm_set1_pd(kMinusOneOverPi);
    // The force and torque sums in station order, as the scalar loop adds them.
    qzbodymath_pairsums sums;
    for (int32_t i = 0; i < count; i += 2)
    {
        // The brake takes lift from the stations whose code has the brake bit, in proportion: 0.25
        // leaves three quarters, and 1 leaves none. Their drag and moment coefficients are not
        // touched by it.
        __m128d liftCoefficient =
            qzbodymath_Select(LoadMask(g.brake, i), _mm_mul_pd(keepLift, qzbodymath_LoadStoredSingly(cl + i)),
                              qzbodymath_LoadStoredSingly(cl + i));
        __m128d dragCoefficient = qzbodymath_LoadStoredSingly(cd + i);
        const __m128d momentCoefficient = qzbodymath_LoadStoredSingly(cm + i);
        const __m128d normalPart = _mm_load_pd(n + i);
        if (sideslip)
        {
            // The sideslip correction applies to flow meeting the leading edge; a lane with the
            // flow from behind keeps its coefficient.
            const __m128d ahead = _mm_cmpgt_pd(_mm_load_pd(x + i), zero);
            if (_mm_movemask_pd(ahead) != 0)
            {
                const __m128d s = _mm_load_pd(sideways + i);
                const __m128d l = _mm_mul_pd(betaGainPair, qzbodymath_Abs(s));
                const __m128d o = _mm_mul_pd(l, qzbodymath_Abs(normalPart));
                // Grows from 1 towards 1 + BetaMax: with BetaMax 0.5, o = 1 gives 1 + 1/3. Because
                // o includes the flow along the normal, the gain vanishes when the flow lies in
                // the wing's plane.
                const __m128d leadGain =
                    _mm_add_pd(one, _mm_div_pd(_mm_mul_pd(_mm_mul_pd(leadingGrowth, o), o),
                                               _mm_add_pd(_mm_mul_pd(_mm_mul_pd(two, o), o), one)));
                // Falls from 1 towards 1 - 0.2 * BetaMax: with BetaMax 0.5, l = 1 gives 1 - 0.2/3,
                // about 0.93. Unlike the gain above, it does not depend on the flow along the
                // normal.
                const __m128d trailGain =
                    _mm_sub_pd(one, _mm_div_pd(_mm_mul_pd(_mm_mul_pd(trailingLoss, l), l),
                                               _mm_add_pd(_mm_mul_pd(_mm_mul_pd(two, l), l), one)));
                const __m128d lateral = _mm_add_pd(_mm_load_pd(g.point_y + i), lateralShift);
                // A station leads when its lateral position and the sideways motion have the same
                // sign. Adding the body's own y makes that position count from the model's centre
                // rather than from the body's.
                const __m128d leading = _mm_cmpgt_pd(_mm_mul_pd(lateral, s), zero);
                const __m128d gain = qzbodymath_Select(leading, leadGain, trailGain);
                liftCoefficient = qzbodymath_Select(ahead, _mm_mul_pd(liftCoefficient, gain), liftCoefficient);
            }
        }
        if (wingDrop)
        {
            dragCoefficient = _mm_add_pd(dragCoefficient, dropDragPair);
        }

        const __m128d command = _mm_load_pd(control + i);
        const __m128d growth =
            _mm_or_pd(_mm_and_pd(LoadMask(g.flap0, i), flap0Growth), _mm_and_pd(LoadMask(g.flap1, i), flap1Growth));
        // The flap command also changes the area: a growth of 0.3 at command 0.5 gives 1.15 times
        // the area, and a negative command reduces it.
        const __m128d areaEffective = _mm_mul_pd(_mm_load_pd(g.area + i), _mm_add_pd(one, _mm_mul_pd(command, growth)));
        const __m128d pressureArea = _mm_mul_pd(halfRhoPair, areaEffective);
        const __m128d q = _mm_load_pd(qs + i);
        const qzbodymath_pair direction = qzbodymath_LoadPair(directionX, directionY, directionZ, i);
        // Removing the part along the flow leaves a vector perpendicular to it. It is deliberately
        // not a unit vector here: its length shrinks to zero as the flow turns towards the normal,
        // and the lift with it.
        const qzbodymath_pair liftDirection = qzbodymath_Subtract(qzbodymath_LoadPair(flappedX, flappedY, flappedZ, i),
                                                                  qzbodymath_Scale(direction, normalPart));
        // Lift needs the speed squared because its direction carries no speed. The drag factor has
        // q once, since it multiplies u, whose length is the other q.
        const __m128d liftFactor = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(liftCoefficient, pressureArea), q), q);
        const __m128d dragFactor =
            _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(pressureArea, dragCoefficient), q), compressibilityPair);
        const qzbodymath_pair force =
            qzbodymath_Subtract(qzbodymath_Scale(liftDirection, liftFactor),
                                qzbodymath_Scale(qzbodymath_LoadPair(ux, uy, uz, i), dragFactor));
        // Flipping the sign bit negates the pressure area, so a positive moment coefficient turns
        // the wing about minus the side axis.
        const __m128d moment = _mm_mul_pd(
            _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_xor_pd(pressureArea, signBit), _mm_load_pd(g.chord_length + i)),
                                  momentCoefficient),
                       q),
            q);
        const qzbodymath_pair point = qzbodymath_LoadPair(g.point_x, g.point_y, g.point_z, i);
        const qzbodymath_pair side = qzbodymath_LoadPair(g.side_x, g.side_y, g.side_z, i);
        // The torque is taken about the body's origin: the lever arm of the force plus the
        // section's own moment.
        const qzbodymath_pair torque = qzbodymath_Add(qzbodymath_Cross(point, force), qzbodymath_Scale(side, moment));
        qzbodymath_AddLow(sums, force, torque);
        if (i + 1 < count)
        {
            qzbodymath_AddHigh(sums, force, torque);
        }

        // Lifting-line downwash: the bound vortex's circulation over the wing's aspect ratio. A station
        // without area (or a wing set to no aspect ratio) induces nothing, nor does the empty slot of an odd count.
        const __m128d denominator = _mm_mul_pd(
            _mm_mul_pd(_mm_mul_pd(_mm_add_pd(q, speedOffset), pressureArea), aspectRatio), aspectRatioMultiplier);
        // For lift alone this comes to CL * q / (pi * aspect ratio), directed against the force:
        // CL 0.5, 10 m/s and an aspect ratio of 8 give about 0.2 m/s. The speed offset keeps it
        // finite in still air, and the result is turned into world axes, as the states are kept.
        const qzbodymath_pair target =
            qzbodymath_Multiply(axesPair, qzbodymath_Scale(force, _mm_div_pd(minusOneOverPi, denominator)));
        // Where the denominator is not positive, the select discards the infinite or not-a-number
        // quotient, which would otherwise enter the states through GetDerivatives.
        StoreTriples(qzbodymath_Select(_mm_cmpgt_pd(denominator, zero), target, {zero, zero, zero}),
                     m_InducedTargets + 3 * i);
    }
    const qzvector3d forceSum = qzbodymath_Multiply(axes, qzbodymath_SumA(sums));
    const qzvector3d torqueSum = qzbodymath_Multiply(axes, qzbodymath_SumB(sums));

    m_Body->AddForce(forceSum);
    m_Body->AddTorque(torqueSum);
    // The reported force and torque are those of the stations; the pitch damping added below is
    // not part of them.
    m_LastForce = forceSum;
    m_LastTorque = torqueSum;

    const qzvector3d axisY = m_Body->GetAxisY();
    // The speed of a point half a mean chord from the pitch axis: a chord of 0.25 m turning at 8
    // rad/s gives 1 m/s.
    const double pitch = 0.5 * m_MeanChord * qzbodymath_Dot(omega, axisY);
    // One factor of pitch keeps its sign, so the torque opposes the rotation in either direction
    // while growing with its square. At 1 m/s, density 1.2, chord 0.25, fraction 1 and span 2 it
    // is -0.075 N·m.
    const double damping = -0.5 * rho * std::fabs(pitch) * pitch * (m_MeanChord * m_RotationalChordFraction) *
                           (m_MeanChord * m_ReferenceSpan);
    m_Body->AddTorque(qzbodymath_Scale(axisY, damping));
}
