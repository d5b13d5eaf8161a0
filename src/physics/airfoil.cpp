/*
 * Computes lift, drag and moment coefficients of a wing section by blending two sets of curves,
 * one for attached and one for separated flow. The array form of GetCoefficients calls the single
 * form once per element, and that one takes its blend from AttachedFlowWeight. The coefficients
 * can also be reached by index: GetMember turns an index into a field, and its table must keep the
 * same order as kRanges. SetCoefficient stores values as given; bringing them into range is a
 * separate call to ClampCoefficients.
 */
#include "physics/airfoil.h"

#include "core/qzmember_declare.h"

#include <cmath>

namespace
{
constexpr double kPiOver9 = 0.3490658503988659;
constexpr double kPiOver12 = 0.2617993877991494;

// Both bounds are inclusive: Clamp leaves a value equal to either one unchanged.
struct airfoil_range
{
    double low;
    double high;
};

// Editing ranges in coefficient order.
// clang-format off
constexpr airfoil_range kRanges[airfoil::kCoefficientCount] = {
    {-1.0, 1.0},            // Cl0
    {0.0, 1.0},             // Cd0
    {-1.0, 1.0},            // Cm0
    {0.0, 10.0},            // ClAlpha
    {0.0, 2.0},             // CdAlpha
    {-1.0, 1.0},            // CmAlpha
    {0.0, 10.0},            // ClFlap
    {0.0, 2.0},             // CdFlap
    {-1.0, 1.0},            // CmFlap
    {0.0, 1.0},             // Cd0Base
    {0.0, 10.0},            // ClAlphaBase
    {0.0, 10.0},            // CdAlphaBase
    {-1.0, 1.0},            // CmAlphaBase
    {0.0, 10.0},            // ClFlapBase
    {-kPiOver9, kPiOver9},  // AttachedCenter
    {0.0, kPiOver9},        // AttachedRange
    {0.0, kPiOver9},        // StallRange
    {-kPiOver12, kPiOver12} // AttachedCenterFlap
};

// clang-format on

// A value that is not a number takes the lower bound.
double Clamp(double value, double low, double high)
{
    // Every comparison with NaN is false, so the negated test catches it; a plain value < low
    // would let it through to the return below.
    if (!(value >= low))
    {
        return low;
    }
    return value > high ? high : value;
}
} // namespace

void airfoil::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Cl0", &airfoil::m_Cl0, 0x7));
    type.AddMember(qzmember_Declare("Cd0", &airfoil::m_Cd0, 0x7));
    type.AddMember(qzmember_Declare("Cm0", &airfoil::m_Cm0, 0x7));
    type.AddMember(qzmember_Declare("ClAlpha", &airfoil::m_ClAlpha, 0x1A4));
    type.AddMember(qzmember_Declare("CdAlpha", &airfoil::m_CdAlpha, 0x1A4));
    type.AddMember(qzmember_Declare("CmAlpha", &airfoil::m_CmAlpha, 0x1A4));
    type.AddMember(qzmember_Declare("ClFlap", &airfoil::m_ClFlap, 0x1A4));
    type.AddMember(qzmember_Declare("CdFlap", &airfoil::m_CdFlap, 0x1A4));
    type.AddMember(qzmember_Declare("CmFlap", &airfoil::m_CmFlap, 0x1A4));
    type.AddMember(qzmember_Declare("Cd0Base", &airfoil::m_Cd0Base, 0x0));
    type.AddMember(qzmember_Declare("ClAlphaBase", &airfoil::m_ClAlphaBase, 0x1A0));
    type.AddMember(qzmember_Declare("CdAlphaBase", &airfoil::m_CdAlphaBase, 0x1A0));
    type.AddMember(qzmember_Declare("CmAlphaBase", &airfoil::m_CmAlphaBase, 0x1A0));
    type.AddMember(qzmember_Declare("ClFlapBase", &airfoil::m_ClFlapBase, 0x1A0));
    type.AddMember(qzmember_Declare("AttachedCenter", &airfoil::m_AttachedCenter, 0x97));
    type.AddMember(qzmember_Declare("AttachedRange", &airfoil::m_AttachedRange, 0x97));
    type.AddMember(qzmember_Declare("StallRange", &airfoil::m_StallRange, 0x97));
    type.AddMember(qzmember_Declare("AttachedCenterFlap", &airfoil::m_AttachedCenterFlap, 0x0));
}

QZ_REGISTER_TYPE(airfoil);

// No integrator state is needed: the one value that lasts between calls, the attached-flow weight,
// is in memory the caller passes in, so one airfoil can serve many sections.
airfoil::airfoil()
{
    SetContinuousStateCount(0);
    SetDiscreteStateSize(0);
    SetName(qzstring("Default"));
}

airfoil::~airfoil() = default;

// Evaluates both sets of curves and mixes them by one weight. The object itself is not changed;
// only *memory is written, when given.
airfoil_coefficients airfoil::GetCoefficients(double x, double n, double attachedSwitch, double flap,
                                              double* memory) const
{
    // Flow from the trailing edge sees the flap deflected the other way.
    const bool reversed = !(x >= 0.0);
    // An x of exactly 0 does not count as reversed, but NaN does, because the test is negated.
    if (reversed)
    {
        flap = -flap;
    }

    // n enters lift and moment with a minus sign, so a positive n lowers both when the slopes are
    // positive. With ClFlapBase 1, flap 0.1, ClAlphaBase 2 and n 0.05 the lift is 0.1 - 0.1 = 0.
    const double clSeparated = m_ClFlapBase * flap - m_ClAlphaBase * n;
    const double cdSeparated = m_Cd0Base + m_CdAlphaBase * n * n;
    double cmSeparated = -m_CmAlphaBase * n;
    // The extra moment grows with x squared, so it starts from zero as the flow reverses. At x =
    // -1 and a separated lift of 0.8 it is -0.4.
    if (reversed)
    {
        // The centre of pressure moves towards the (now leading) trailing edge.
        cmSeparated += -0.5 * x * x * clSeparated;
    }

    const double clAttached = m_Cl0 + m_ClFlap * flap - m_ClAlpha * n;
    const double cdAttached = m_Cd0 + m_CdFlap * flap * flap + m_CdAlpha * n * n;
    const double cmAttached = m_Cm0 + m_CmFlap * flap - m_CmAlpha * n;

    // The flap moves the middle of the attached range; in reversed flow its sign has already been
    // turned here.
    const double centre = m_AttachedCenter + m_AttachedCenterFlap * flap;

    double weight = 0.0;
    if (memory != nullptr)
    {
        // The weight used now is the one stored by the previous call, and the new one is kept for
        // the next, so the blend lags n by one call. The caller must set the slot before the first
        // call.
        weight = *memory;
        *memory = AttachedFlowWeight(n, centre, m_AttachedRange, m_StallRange);
    }
    else if (x > 0.0)
    {
        weight = AttachedFlowWeight(n, centre, m_AttachedRange, m_StallRange);
    }
    // This comes after the memory update, so the stored weight keeps following n while the switch
    // is below 1.
    if (!(attachedSwitch >= 1.0))
    {
        weight = 0.0;
    }

    // The two weights add up to 1. With weight 0.25, attached lift 1.0 and separated lift 0.6 the
    // result is 0.25 + 0.45 = 0.7.
    const double separated = 1.0 - weight;
    return {weight * clAttached + separated * clSeparated, weight * cdAttached + separated * cdSeparated,
            weight * cmAttached + separated * cmSeparated};
}

void airfoil::GetCoefficients(const airfoil* sections, int32_t step, int32_t count, const double* x, const double* n,
                              double attachedSwitch, const double* flap, double* memory, double* cl, double* cd,
                              double* cm)
{
    for (int32_t i = 0; i < count; ++i)
    {
        // A step of 1 takes one airfoil per element, a step of 0 shares the first among them. A
        // null flap counts as no deflection; memory, when given, needs one slot per element.
        const airfoil_coefficients c = sections[i * step].GetCoefficients(
            x[i], n[i], attachedSwitch, flap != nullptr ? flap[i] : 0.0, memory != nullptr ? memory + i : nullptr);
        cl[i] = c.Cl;
        cd[i] = c.Cd;
        cm[i] = c.Cm;
    }
}

// Gives 1 within range of the centre, 0 beyond range + stallRange, and a smooth fall between. With
// range 0.2 and stallRange 0.1, a distance of 0.25 gives w = 0.5 and a weight of 0.5.
double airfoil::AttachedFlowWeight(double n, double centre, double range, double stallRange)
{
    const double distance = std::fabs(n - centre);
    if (!(distance > range))
    {
        return 1.0;
    }
    // This also covers a stallRange of 0: any distance past range returns here, before the
    // division by stallRange.
    if (distance >= range + stallRange)
    {
        return 0.0;
    }
    const double w = (range + stallRange - distance) / stallRange;
    // Two parabolas and a line, joined with equal value and slope at w = 1/4 and 3/4.
    if (w < 0.25)
    {
        // At w = 1/4 this reaches 1/6 with slope 4/3, which is where the line starts.
        return 2.6666666666666665 * w * w;
    }
    if (w > 0.75)
    {
        return 1.0 - 2.6666666666666665 * (1.0 - w) * (1.0 - w);
    }
    return 0.5 + 1.3333333333333333 * (w - 0.5);
}

void airfoil::ClampCoefficients()
{
    for (uint32_t i = 0; i < kCoefficientCount; ++i)
    {
        // GetMember cannot return null here, since i stays below kCoefficientCount.
        double& value = this->*GetMember(static_cast<airfoil_coefficient>(i));
        value = Clamp(value, kRanges[i].low, kRanges[i].high);
    }
}

double airfoil::GetCoefficient(airfoil_coefficient index) const
{
    double airfoil::*member = GetMember(index);
    return member != nullptr ? this->*member : 0.0;
}

// An index outside the table is ignored, and the value is not clamped.
void airfoil::SetCoefficient(airfoil_coefficient index, double value)
{
    double airfoil::*member = GetMember(index);
    if (member != nullptr)
    {
        this->*member = value;
    }
}

// Copies the indexed coefficients only; the name stays that of this airfoil.
void airfoil::CopyCoefficients(const airfoil& source)
{
    for (uint32_t i = 0; i < kCoefficientCount; ++i)
    {
        double airfoil::*member = GetMember(static_cast<airfoil_coefficient>(i));
        this->*member = source.*member;
    }
}

// An index outside the table gives 0 for both bounds.
double airfoil::GetCoefficientLowerBound(airfoil_coefficient index)
{
    const auto i = static_cast<uint32_t>(index);
    return i < kCoefficientCount ? kRanges[i].low : 0.0;
}

double airfoil::GetCoefficientUpperBound(airfoil_coefficient index)
{
    const auto i = static_cast<uint32_t>(index);
    return i < kCoefficientCount ? kRanges[i].high : 0.0;
}

double airfoil::*airfoil::GetMember(airfoil_coefficient index)
{
    static constexpr double airfoil::*kMembers[kCoefficientCount] = {
        &airfoil::m_Cl0,           &airfoil::m_Cd0,         &airfoil::m_Cm0,
        &airfoil::m_ClAlpha,       &airfoil::m_CdAlpha,     &airfoil::m_CmAlpha,
        &airfoil::m_ClFlap,        &airfoil::m_CdFlap,      &airfoil::m_CmFlap,
        &airfoil::m_Cd0Base,       &airfoil::m_ClAlphaBase, &airfoil::m_CdAlphaBase,
        &airfoil::m_CmAlphaBase,   &airfoil::m_ClFlapBase,  &airfoil::m_AttachedCenter,
        &airfoil::m_AttachedRange, &airfoil::m_StallRange,  &airfoil::m_AttachedCenterFlap,
    };
    // The cast to unsigned turns a negative index into a large one, so a single comparison rejects
    // both kinds of bad index.
    const auto i = static_cast<uint32_t>(index);
    return i < kCoefficientCount ? kMembers[i] : nullptr;
}
