/*
 * Models a wing as strips along its span and applies their lift, drag and moment to a rigid body.
 * Initialise turns the user's defining station lists into 8 to 15 computing stations with fixed
 * body-frame geometry and blended airfoil coefficients. Compute reads the lagged downwash and
 * airfoil weights from m_States, sums the station forces and leaves new targets for both.
 * GetDerivatives turns the gap between targets and states into rates, and SetStates brings the
 * integrated values back, so Initialise comes first and Compute must run before GetDerivatives.
 * ApplyScale and PropertiesChanged edit the defining data; the computing stations follow at the
 * next Initialise.
 */
#include "physics/aerowing.h"

#include "core/qzmember_declare.h"
#include "physics/aeropropeller.h"
#include "physics/aircraft.h"
#include "physics/qzatmosphere.h"
#include "physics/qzbodymath.h"
#include "physics/qzdebugdraw.h"
#include "physics/qzmember_reference.h"
#include "physics/qzmodel_summary.h"
#include "physics/qzsimenvironment.h"
#include "physics/qzwindinterface.h"
#include "physics/rigidbody.h"
#include "physics/telemetry.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kMinusOneOverPi = -0.3183098861837907;
// Bounds the stack arrays in DistributeStations and BuildStations. DetermineDefiningCount enforces
// it, so longer station lists are cut to their first 16 entries.
constexpr int32_t kMaxDefiningStations = 16;
// A lower bound only: with 10 or more defining stations each panel gets one computing station, so
// 16 defining stations give 15.
constexpr int32_t kMinComputingStations = 8;

double Length(const qzvector3d& a)
{
    return std::sqrt(qzbodymath_Dot(a, a));
}

// A zero vector stays zero, so a degenerate panel gives no direction instead of not-a-number.
qzvector3d Normalise(const qzvector3d& a)
{
    const double length = Length(a);
    // The negated comparison also catches a not-a-number length, which a plain test for zero would
    // let through to the division.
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

// Only grows the list, never shortens it. The count must not be negative: the cast to unsigned
// would turn it into a huge number and the loop would run on.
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
    // Starts at zero, so a service that writes nothing here leaves calm air.
    qzvector3d wind = {};
    service.GetWind(wind, time, position, 0, id, 0.001);
    return wind;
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
    // Read through a pointer in Compute, where null means no outside downwash. DownWashMean below
    // is the value this wing offers in turn, refreshed by SetStates.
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
    // The state count is fixed whatever the number of stations, so the offsets of the two state
    // blocks stay put when a wing is rebuilt with more or fewer stations.
    SetContinuousStateCount(kStateCount);
}

aerowing::~aerowing() = default;

// One shared instance, built at the first call and alive until the program ends. Wings using it
// hold only its address, so changing its coefficients affects each of them at its next Initialise.
airfoil& aerowing::GetDefaultAirfoil()
{
    static airfoil defaultAirfoil;
    return defaultAirfoil;
}

// Null is accepted, as Initialise replaces it with the default airfoil. The stations hold blended
// copies of the coefficients, so a new pair takes effect only when Initialise runs again.
void aerowing::SetAirfoils(airfoil* root, airfoil* tip)
{
    m_AirfoilRoot = root;
    m_AirfoilTip = tip;
}

void aerowing::AccumulateSummary(qzmodel_summary& summary)
{
    summary.RaiseForemostWingStation(GetLargestLeadingEdgeX());
}

// The kinds follow the layout of m_States: first a downwash triple for each slot, then one airfoil
// weight for each slot. GetStates, SetStates and GetDerivatives depend on the same order, so a
// change to it has to be made in all of them.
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

void aerowing::SetStates(double, const double* y)
{
    // Slots past the stations belong to no station: they keep the zeros Initialise gave them, which also add
    // nothing to the sum.
    const int32_t used = m_StationCount;
    std::copy(y, y + 3 * used, m_States);
    std::copy(y + 3 * kSlotCount, y + 3 * kSlotCount + used, m_States + 3 * kSlotCount);
    qzvector3d sum;
    for (int32_t i = 0; i < m_StationCount; ++i)
    {
        sum = qzbodymath_Add(sum, Triple(y, i));
    }
    // The divisor is the number of slots, not of stations, so unused slots pull the mean down.
    // Using m_StationCount instead would change the strength of the downwash passed on to whatever
    // reads this value.
    m_DownWashMean = qzbodymath_Scale(sum, 1.0 / kSlotCount);
}

// The state argument is ignored and m_States is used, so SetStates must have been called with the
// same state. Both blocks are first-order lags: a state closes the gap to its target at a rate
// proportional to the gap, and comes to rest when they are equal.
void aerowing::GetDerivatives(double, const double*, double* dy)
{
    // Slots past the stations rest at zero with zero targets (see Initialise), so their derivatives are zero.
    const int32_t used = m_StationCount;
    for (int32_t i = 0; i < 3 * used; ++i)
    {
        // The targets are those left by the last Compute. With a target of 1.0 and a state of 0.4,
        // the rate is 0.6 times kInducedRate.
        dy[i] = (m_InducedTargets[i] - m_States[i]) * kInducedRate;
    }
    for (int32_t i = 3 * used; i < 3 * kSlotCount; ++i)
    {
        dy[i] = 0.0;
    }
    for (int32_t i = 0; i < used; ++i)
    {
        dy[3 * kSlotCount + i] = kWeightRate * (m_WeightTargets[i] - m_States[3 * kSlotCount + i]);
    }
    for (int32_t i = used; i < kSlotCount; ++i)
    {
        dy[3 * kSlotCount + i] = 0.0;
    }

    if (m_Body == nullptr || !qzdebugdraw::Get().IsDrawing())
    {
        return;
    }
    const qzdebugdraw_colour yellow = {1.0f, 1.0f, 0.0f, 1.0f};
    for (int32_t i = 0; i < std::min(m_StationCount, 8); ++i)
    {
        const aerowing_station& station = m_Stations[i];
        const qzvector3d point = m_Body->BodyToWorldPoint(station.point);
        const qzvector3d chord = m_Body->BodyToWorldVector(station.chord);
        // The station's point lies a quarter chord behind the leading edge, so a quarter forward
        // and three quarters back draws the full chord from leading to trailing edge.
        qzdebugdraw_Line(qzbodymath_Add(point, qzbodymath_Scale(chord, 0.25 * station.chord_length)),
                         qzbodymath_Subtract(point, qzbodymath_Scale(chord, 0.75 * station.chord_length)), yellow);
    }
}

// Besides counting, this pads the three optional lists with zeros, so that callers may index every
// station list up to the returned count. The shortest of the four geometry lists decides: counts
// of 5, 5, 4 and 6 give 4.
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

// Lengths grow with the factor and areas with its square: a factor of 2 turns a span of 10 and an
// area of 20 into 20 and 80. Incidences and flap fractions are ratios and stay as they are.
// m_ReferenceSpan keeps its old value until BuildStations sets it again.
void aerowing::ApplyScale(double lengthFactor, double)
{
    DetermineDefiningCount();
    for (qzlist<double>* list : {&m_StationY, &m_StationZ, &m_StationLE, &m_StationTE})
    {
        for (double& value : *list)
        {
            value *= lengthFactor;
        }
    }
    m_Span *= lengthFactor;
    m_Area *= lengthFactor * lengthFactor;
    m_AreaFlap *= lengthFactor * lengthFactor;
}

// Returns the number of computing stations and writes each panel's share to perPanel. Expects at
// least two defining stations. Two of them form one panel, which gets all 8; three with
// slenderness 6 and 2 end up with 6 and 2 stations, which leaves every piece at a slenderness of
// 1.
int32_t aerowing::DistributeStations(int32_t definingCount, int32_t* perPanel) const
{
    const int32_t panels = definingCount - 1;
    double slenderness[kMaxDefiningStations] = {};
    for (int32_t j = 0; j < panels; ++j)
    {
        const double dy = m_StationY[j + 1] - m_StationY[j];
        const double dz = m_StationZ[j + 1] - m_StationZ[j];
        const double chords = (m_StationLE[j + 1] - m_StationTE[j + 1]) + (m_StationLE[j] - m_StationTE[j]);
        // Slenderness is the panel's length over its mean chord. The small addend keeps a panel
        // without chord from dividing by zero; it merely counts as very slender.
        slenderness[j] = std::sqrt(dz * dz + dy * dy) / (chords * 0.5 + 1e-6);
        perPanel[j] = 1;
    }
    // Each extra station goes where it shortens the most slender remaining piece; ties go to the lower panel.
    for (int32_t extra = 0; extra < (kMinComputingStations + 1) - definingCount; ++extra)
    {
        int32_t best = 0;
        for (int32_t j = 1; j < panels; ++j)
        {
            // The strict comparison is what sends ties to the lower panel. It keeps the
            // distribution the same from run to run for equal panels.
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

// Works in the model frame first, where the defining lists are given, and turns the result into
// the body frame at the end. It needs n of at least 2 and both airfoil pointers set, as the root
// and tip coefficients are read through them.
void aerowing::BuildStations(int32_t n)
{
    int32_t perPanel[kMaxDefiningStations] = {};
    m_StationCount = DistributeStations(n, perPanel);

    const int32_t last = n - 1;
    const double spanY = m_StationY[last] - m_StationY[0];
    const double spanZ = m_StationZ[last] - m_StationZ[0];
    const double span = std::sqrt(spanZ * spanZ + spanY * spanY);
    // The root is the end nearer to the model's centre line, so a wing may be listed from root to
    // tip or from tip to root. At equal distances, as on a full wing from -5 to 5, the first
    // station counts as the root.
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
            // Stations sit in the middle of equal slices of the panel: with m = 4 the fractions g
            // are 1/8, 3/8, 5/8 and 7/8. No station therefore lies on a panel's edge, and each
            // stands for 1/m of its area.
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
            // Incidence is a slope, not an angle: 0.1 on a level panel with rising y gives a chord
            // along (1, 0, 0.1) before normalising. turnAxis is the normal of the untwisted panel,
            // so a positive value always tips the leading edge towards the lift side.
            station.chord = Normalise(qzbodymath_Add({1.0, 0.0, 0.0}, qzbodymath_Scale(turnAxis, incidence)));
            // The sign depends on the order of the defining stations: rising y gives an upward
            // normal, falling y a downward one. The lift coefficient acts along this vector, so
            // reversing the lists turns the wing upside down.
            station.normal = Normalise(qzbodymath_Cross(station.chord, panelSpan));
            // Flap settings are not blended. The panel's lower defining station decides for all
            // its computing stations, and the last defining station's flap entries have no effect.
            // Bits 0 and 1 choose the control, bit 3 puts the station under the brake.
            station.flap = m_StationFlap[j];
            station.half_flap_fraction = 0.5 * m_StationFlapFraction[j];

            const double blend =
                qzbodymath_Clamp(Length(qzbodymath_Subtract(station.point, rootPoint)) / span, 0.0, 1.0);
            for (uint32_t c = 0; c < airfoil::kCoefficientCount; ++c)
            {
                const auto index = static_cast<airfoil_coefficient>(c);
                // A linear mix by distance from the root: halfway along a straight wing each
                // coefficient is the average of root and tip. The result is a copy, so Compute no
                // longer needs the two source airfoils.
                m_StationAirfoils[i].SetCoefficient(index, (1.0 - blend) * m_AirfoilRoot->GetCoefficient(index) +
                                                               blend * m_AirfoilTip->GetCoefficient(index));
            }
            m_LargestLeadingEdgeX = std::max(m_LargestLeadingEdgeX, m_StationLE[j]);
            area += station.area;
        }
    }

    // Overwrites the user's area and span with the values that follow from the geometry.
    // PropertiesChanged relies on this: a later difference between m_Span and m_ReferenceSpan
    // means that the span was edited.
    m_Area = area;
    m_ReferenceSpan = span;
    m_Span = span;
    // A wing without area or span keeps the default aspect ratio and no mean chord, so every term stays finite.
    if (area > 0.0 && span > 0.0)
    {
        m_AspectRatio = span * span / area;
        m_MeanChord = area / span;
    }
    else
    {
        m_MeanChord = 0.0;
    }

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
        // Derived after the turn into the body frame, so they match the converted vectors. For a
        // chord along x and a normal along z, side is y and side_normal is x again: the chord-wise
        // axis, at right angles to the normal.
        station.side = qzbodymath_Cross(station.normal, station.chord);
        station.side_normal = qzbodymath_Cross(station.side, station.normal);
    }
}

void aerowing::Initialise()
{
    if (m_Stall > 0.01 && GetAirData() != nullptr)
    {
        GetAirData()->SetStallThreshold(m_Stall);
    }
    // Must happen before BuildStations, which reads the coefficients through both pointers.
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
    m_SideValue = 0.0;
    double incidenceSum = 0.0;
    for (int32_t j = 0; j < n; ++j)
    {
        // The sum tells on which side the wing lies. A wing symmetric about the centre line adds
        // up to zero, and Compute then never treats it as the stalled side.
        m_SideValue += m_StationY[j];
        incidenceSum += m_StationIncidence[j];
    }
    if (n > 0)
    {
        m_Incidence = incidenceSum / n;
    }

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

    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        // The airfoil weights restart from zero at each Initialise, while the downwash of stations
        // still in use keeps its last value.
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

// Carries edits of span, area and mean incidence back into the defining lists, keeping the wing's
// shape. The old values come from m_ReferenceSpan, m_MeanChord and the incidence list, so the wing
// must have been built once; without a reference span nothing happens.
void aerowing::PropertiesChanged()
{
    const int32_t n = DetermineDefiningCount();
    if (n < 1 || !(m_ReferenceSpan > 0.0))
    {
        return;
    }
    const double ratio = m_Span / m_ReferenceSpan;
    const double midY = 0.5 * (m_StationY[0] + m_StationY[n - 1]);
    const double midZ = 0.5 * (m_StationZ[0] + m_StationZ[n - 1]);
    double incidenceSum = 0.0;
    for (int32_t j = 0; j < n; ++j)
    {
        // Stretches about the midpoint between the first and last station, so the middle of the
        // wing stays in place. A span edited from 10 to 12 gives a ratio of 1.2 and moves a
        // station 5 from the middle to 6.
        m_StationY[j] = (m_StationY[j] - midY) * ratio + midY;
        m_StationZ[j] = (m_StationZ[j] - midZ) * ratio + midZ;
        incidenceSum += m_StationIncidence[j];
    }

    m_ReferenceSpan *= ratio;
    // m_ReferenceSpan already holds the new span here, so this is the new mean chord over the old
    // one. With a mean chord of 2, a span of 10 and an area edited from 20 to 30 it is 1.5;
    // doubling only the span gives 0.5, as the area has to stay the same.
    const double chordFactor = m_Area / (m_ReferenceSpan * m_MeanChord);
    // A zero mean chord or span gives infinity or not-a-number, which would spoil the edge lists
    // for good. The span change above is kept; chords and incidences stay untouched.
    if (!std::isfinite(chordFactor))
    {
        return;
    }
    const double incidenceShift = m_Incidence - incidenceSum / n;
    for (int32_t j = 0; j < n; ++j)
    {
        // Chords are scaled about the quarter-chord point, where the forces act, so that line does
        // not move. Edges at 1 and -1 with a factor of 1.5 go to 1.25 and -1.75, and the point
        // stays at 0.5.
        const double quarter = 0.75 * m_StationLE[j] + 0.25 * m_StationTE[j];
        m_StationLE[j] = (m_StationLE[j] - quarter) * chordFactor + quarter;
        m_StationTE[j] = (m_StationTE[j] - quarter) * chordFactor + quarter;
        // Adds the same shift to each station, which moves the mean to m_Incidence and keeps the
        // twist between stations.
        m_StationIncidence[j] += incidenceShift;
    }
}

// Reads only the lagged states, never the targets it writes, so the downwash that a force causes
// acts on the wing later through the integrator. That breaks the loop between lift and downwash
// without iterating.
void aerowing::Compute(double t)
{
    // Cleared before the early return, so a wing without a body reports no force instead of the
    // last one.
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
        // On the ground the downwash loses the full GroundEffectFactor, at a height of halfSpans
        // half of it. With a factor of 0.6 that leaves 0.4 and 0.7.
        inducedGround = 1.0 - m_GroundEffectFactor / (height / halfSpans + 1.0);
        const double h2 = height * height;
        // The constant 0.0625 is one sixteenth, so the term is the fourth power of half the
        // height. The weakening is halved at a height of 2 and almost gone at 6, whatever the
        // span.
        washGround = 1.0 - m_GroundEffectFactor / (1.0 + 0.0625 * h2 * h2);
    }

    // A rolling or looping model carries its propwash away from the wing. PropwashOmega 0 is the limit.
    const double rate = Length(omega);
    double washDamping = rate > 0.0 ? 0.0 : 1.0;
    if (m_PropwashOmega > 0.0)
    {
        // A turn rate equal to PropwashOmega halves the propwash; three times that rate leaves a
        // quarter.
        washDamping = 1.0 / (rate / m_PropwashOmega + 1.0);
    }
    const double washShare = washDamping * m_PropwashPercentage;

    // Indexed by the low two bits of a station's flap value. Entries 0 and 3 are zero, so those
    // stations need no branch: they get neither deflection nor area growth.
    const double controls[4] = {0.0, m_Flap0Control.Get(), m_Flap1Control.Get(), 0.0};
    const double areaGrowth[4] = {0.0, m_Flap0Area, m_Flap1Area, 0.0};
    const double brake = qzbodymath_Clamp(m_BrakeControl.Get(), 0.0, 1.0);

    qzwindinterface* windService = qzwindinterface::GetCurrent();
    const int32_t windId = air != nullptr ? air->GetObjectID() : 0;
    const double rho = qzatmosphere_GetDensity(p);
    const qzvector3d bodyWind = windService != nullptr ? GetWind(*windService, windId, t, p) : qzvector3d{};
    const double soundSpeed = std::sqrt(kSpeedOfSoundSquaredPerK * qzatmosphere_GetTemperature(p));
    const double mach = Length(qzbodymath_Subtract(v, bodyWind)) / soundSpeed;
    // A drag factor that peaks at 1.5 at the speed of sound and falls off to both sides: 1.25 at
    // Mach 0.9 and about 1.02 at Mach 0.5. It applies to drag only.
    const double compressibility = 0.5 / (100.0 * (mach - 1.0) * (mach - 1.0) + 1.0) + 1.0;
    const double halfRho = 0.5 * rho;

    // The stalled side of the model loses attached flow and gains drag.
    const bool wingDrop = air != nullptr && air->GetStallSide() * m_SideValue > 0.001;
    const double dropLevel = wingDrop ? air->GetStallLevel() : 0.0;
    const double dropStrength = wingDrop ? air->GetStallingFactor() : 0.0;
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
    // A propeller takes precedence: the connected input counts only when no propeller is set, so
    // the two slipstreams are never added up.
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
    // Without wind or external propwash the flow differs between stations only by rotation and
    // induced downwash, and the costly lookup at each station's world position is left out.
    const bool perStationFlow = windService != nullptr || externalWash;

    // Passes over the stations instead of one loop: the flow (square root, divisions), the sections' coefficients
    // in one call, their corrections, then the forces. Each station's chain is long, and short independent passes
    // let the processor overlap the stations. Plain fields and no initialisers: every pass writes a station's entry
    // before the next one reads it.
    struct flow_at_station
    {
        double u[3];         // m/s, air relative to the station, body frame
        double direction[3]; // unit u
        double flapped[3];   // the normal turned by the flap
        double q;            // m/s, |u|
        double s;            // direction along the span
    };

    flow_at_station flows[kSlotCount];
    double x[kSlotCount];    // direction along the chord-wise axis
    double n[kSlotCount];    // along the flapped normal
    double flap[kSlotCount]; // the sections' flap term
    double cl[kSlotCount];
    double cd[kSlotCount];
    double cm[kSlotCount];
    const int32_t count = m_StationCount;
    // The flows' components apart, so that their lengths and reciprocals are taken two stations at a time.
    double ux[kSlotCount];
    double uy[kSlotCount];
    double uz[kSlotCount];
    double qs[kSlotCount];
    double reciprocals[kSlotCount];

    for (int32_t i = 0; i < count; ++i)
    {
        const aerowing_station& station = m_Stations[i];
        // The motion of the station through the air: the body's velocity plus that from its
        // rotation, with downwash and wind subtracted. Drag therefore acts against u, and a
        // positive chord-wise part means flight with the leading edge first.
        qzvector3d u = qzbodymath_Add(commonBody, qzbodymath_Cross(omegaBody, station.point));
        const qzvector3d induced =
            inducedGround != 1.0 ? qzbodymath_Scale(Triple(m_States, i), inducedGround) : Triple(m_States, i);
        // The downwash states are kept in world axes, as the targets at the end of this method
        // are, so they have to be turned into the body frame here. The lag then does not rotate
        // with the model.
        u = qzbodymath_Subtract(u, qzbodymath_MultiplyTransposed(axes, induced));
        if (perStationFlow)
        {
            const qzvector3d at = qzbodymath_Add(p, qzbodymath_Multiply(axes, station.point));
            qzvector3d local;
            if (windService != nullptr)
            {
                local = qzbodymath_Scale(GetWind(*windService, windId, t, at), -1.0);
            }
            if (externalWash)
            {
                const qzvector3d d = qzbodymath_Subtract(at, washOrigin);
                // The part of d at right angles to the slipstream, times the square of its speed.
                // Working with the square avoids normalising the slipstream, which may be zero.
                qzvector3d radial = qzbodymath_Subtract(qzbodymath_Scale(d, inputWashSquared),
                                                        qzbodymath_Scale(inputWash, qzbodymath_Dot(inputWash, d)));
                // Close to the slipstream's axis the radial direction is undefined. The tiny
                // vector is then left as it is, so the swirl fades out instead of jumping between
                // directions.
                if (qzbodymath_Dot(radial, radial) > 0.001)
                {
                    radial = Normalise(radial);
                }
                // radial is a unit vector across the slipstream, so the swirl's speed is
                // PropwashRotation times that of the slipstream: 0.1 adds a sideways flow of a
                // tenth.
                const qzvector3d swirled = qzbodymath_Add(
                    inputWash, qzbodymath_Scale(qzbodymath_Cross(radial, inputWash), m_PropwashRotation));
                local = qzbodymath_Add(local, qzbodymath_Scale(WeakenVertical(swirled, washGround), washShare));
            }
            u = qzbodymath_Add(u, qzbodymath_MultiplyTransposed(axes, local));
        }
        ux[i] = u.x;
        uy[i] = u.y;
        uz[i] = u.z;
    }
    // The call below works on pairs, so an odd count reads one entry past the last station. It is
    // filled with zeros, as the arrays start uninitialised.
    if ((count & 1) != 0)
    {
        ux[count] = 0.0;
        uy[count] = 0.0;
        uz[count] = 0.0;
    }
    qzbodymath_LengthsAndReciprocals(ux, uy, uz, count, qs, reciprocals);

    for (int32_t i = 0; i < count; ++i)
    {
        const aerowing_station& station = m_Stations[i];
        flow_at_station& flow = flows[i];
        const qzvector3d u = {ux[i], uy[i], uz[i]};
        const double q = qs[i];
        // Still air gives a zero direction instead of using the reciprocal of a zero length. x and
        // n are then zero as well, and the forces vanish with q.
        const qzvector3d direction = q > 0.0 ? qzbodymath_Scale(u, reciprocals[i]) : qzvector3d{};

        // A station without flap deflection keeps its normal, and the chord-wise axis side × normal with it.
        const double turn = controls[station.flap & 3] * station.half_flap_fraction;
        qzvector3d flapped = station.normal;
        qzvector3d chordwise = station.side_normal;
        if (turn != 0.0)
        {
            // Leans the normal back from the chord, which acts like added incidence. A control of
            // 0.4 with a half fraction of 0.25 gives a turn of 0.1, and the remaining 0.75 of the
            // control, 0.3, goes to the section as its flap term.
            flapped = Normalise(qzbodymath_Subtract(station.normal, qzbodymath_Scale(station.side_normal, turn)));
            chordwise = qzbodymath_Cross(station.side, flapped);
        }
        qzbodymath_Store(u, flow.u);
        qzbodymath_Store(direction, flow.direction);
        qzbodymath_Store(flapped, flow.flapped);
        flow.q = q;
        flow.s = qzbodymath_Dot(station.side, direction);
        x[i] = qzbodymath_Dot(chordwise, direction);
        n[i] = qzbodymath_Dot(flapped, direction);
        flap[i] = (1.0 - station.half_flap_fraction) * controls[station.flap & 3];
        // The sections read the lagged weight and leave the weight of this flow: the target of the lag.
        const double lagged = m_States[3 * kSlotCount + i];
        // Doubles as input and output: it goes into GetCoefficients as the lagged weight and comes
        // back as the target for GetDerivatives. On the stalled side the reduced weight is what
        // the sections see.
        m_WeightTargets[i] = wingDrop ? dropWeight * lagged : lagged;
    }
    airfoil::GetCoefficients(m_StationAirfoils, 1, count, x, n, 11.0, flap, m_WeightTargets, cl, cd, cm);

    for (int32_t i = 0; i < count; ++i)
    {
        const aerowing_station& station = m_Stations[i];
        if ((station.flap & 8) != 0)
        {
            // The brake takes away lift only: 0.25 leaves three quarters of it, 1 none. The drag
            // coefficient is not touched.
            cl[i] = (1.0 - brake) * cl[i];
        }

        // Sideslip counts only while the air meets the leading edge; in backward flow the lift
        // stays unchanged.
        if (x[i] > 0.0 && sideslip)
        {
            const double s = flows[i].s;
            const double lateral = station.point.y + bodyLateral;
            if (lateral * s > 0.0)
            {
                const double o = betaGain * std::fabs(s) * std::fabs(n[i]);
                // Both corrections level off, so a strong sideslip cannot run away: lift on the
                // leading half grows at most by the factor 1 + BetaMax, and on the trailing half
                // falls at most to 1 - 0.2 * BetaMax.
                cl[i] = cl[i] * (1.0 + 2.0 * m_BetaMax * o * o / (2.0 * o * o + 1.0));
            }
            else
            {
                const double l = betaGain * std::fabs(s);
                cl[i] = cl[i] * (1.0 - 0.4 * m_BetaMax * l * l / (2.0 * l * l + 1.0));
            }
        }

        if (wingDrop)
        {
            cd[i] = cd[i] + dropDrag;
        }
    }

    qzvector3d forceSum;
    qzvector3d torqueSum;
    for (int32_t i = 0; i < count; ++i)
    {
        const aerowing_station& station = m_Stations[i];
        const flow_at_station& flow = flows[i];
        const uint32_t control = station.flap & 3;
        const double q = flow.q;
        // A Flap0Area of 0.2 at full control adds a fifth to the station's area, and with it to
        // lift, drag and moment.
        const double areaEffective = station.area * (1.0 + controls[control] * areaGrowth[control]);
        const double pressureArea = halfRho * areaEffective;
        // The part of the flapped normal at right angles to the flow, deliberately left
        // unnormalised: its length is the cosine of the flow angle, so lift fades as the air comes
        // straight at the surface.
        const qzvector3d liftDirection =
            qzbodymath_Subtract(qzbodymath_Load(flow.flapped), qzbodymath_Scale(qzbodymath_Load(flow.direction), n[i]));
        // Lift takes q twice, drag only once, because flow.u already has the length q. Both thus
        // grow with the square of the speed.
        const qzvector3d force =
            qzbodymath_Subtract(qzbodymath_Scale(liftDirection, cl[i] * pressureArea * q * q),
                                qzbodymath_Scale(qzbodymath_Load(flow.u), pressureArea * cd[i] * q * compressibility));
        const double moment = -pressureArea * station.chord_length * cm[i] * q * q;
        forceSum = qzbodymath_Add(forceSum, force);
        // Forces act at the quarter-chord point, so their lever arm is station.point; the
        // section's own moment is added about the span axis.
        torqueSum = qzbodymath_Add(
            torqueSum, qzbodymath_Add(qzbodymath_Cross(station.point, force), qzbodymath_Scale(station.side, moment)));

        // Lifting-line downwash: the bound vortex's circulation over the wing's aspect ratio. A station
        // without area (or a wing set to no aspect ratio) induces nothing.
        const double denominator = (q + 0.001) * pressureArea * m_AspectRatio * m_AspectRatioMultiplier;
        const qzvector3d target =
            denominator > 0.0 ? qzbodymath_Multiply(axes, qzbodymath_Scale(force, kMinusOneOverPi / denominator))
                              : qzvector3d{};
        m_InducedTargets[3 * i] = target.x;
        m_InducedTargets[3 * i + 1] = target.y;
        m_InducedTargets[3 * i + 2] = target.z;
    }
    forceSum = qzbodymath_Multiply(axes, forceSum);
    torqueSum = qzbodymath_Multiply(axes, torqueSum);

    m_Body->AddForce(forceSum);
    m_Body->AddTorque(torqueSum);
    m_LastForce = forceSum;
    m_LastTorque = torqueSum;

    const qzvector3d axisY = m_Body->GetAxisY();
    // The speed that the pitch rate gives a point half a mean chord from the axis. Both vectors
    // are in world axes, unlike those in the station passes.
    const double pitch = 0.5 * m_MeanChord * qzbodymath_Dot(omega, axisY);
    // The product of the value and its magnitude grows with the square but keeps the sign, so the
    // torque always opposes the pitch rate. It is added after m_LastTorque was stored, which
    // therefore holds the stations' part alone.
    const double damping = -0.5 * rho * std::fabs(pitch) * pitch * (m_MeanChord * m_RotationalChordFraction) *
                           (m_MeanChord * m_ReferenceSpan);
    m_Body->AddTorque(qzbodymath_Scale(axisY, damping));
}
