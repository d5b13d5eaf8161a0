/*
 * Computes lift, drag and moment coefficients of a wing section from the flow's chordwise part x,
 * its normal part n and the flap. Two simple models, one for attached and one for separated flow,
 * are evaluated side by side and blended by a weight that falls from 1 to 0 as n leaves the
 * attached band. The caller may hold that weight between calls, which lets a stall lag behind the
 * flow. A batch form does the same for many flows, in pairs where they share one section. The
 * coefficients are also reachable by index, through tables that must stay in one order.
 */
#include "physics/aero/airfoil.h"

#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath_pair.h"

#include <emmintrin.h>

#include <cfloat>
#include <cmath>

namespace
{
// 20 degrees in radians; the next constant is 15 degrees.
constexpr double kPiOver9 = 0.3490658503988659;
constexpr double kPiOver12 = 0.2617993877991494;

// Inclusive bounds of one coefficient, used for clamping and handed out by the two bound getters.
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
    if (!(value >= low))
    {
        return low;
    }
    return value > high ? high : value;
}

// A section's coefficients in both lanes, for the batch.
struct section_pair
{
    __m128d cl0;
    __m128d cd0;
    __m128d cm0;
    __m128d clAlpha;
    __m128d cdAlpha;
    __m128d cmAlpha;
    __m128d clFlap;
    __m128d cdFlap;
    __m128d cmFlap;
    __m128d cd0Base;
    __m128d clAlphaBase;
    __m128d cdAlphaBase;
    // Stored negated because the one-flow form negates the coefficient before multiplying by n;
    // the pair form keeps that order of operations.
    __m128d minusCmAlphaBase;
    __m128d clFlapBase;
    __m128d attachedCenter;
    __m128d attachedRange;
    __m128d stallRange;
    __m128d attachedCenterFlap;
};

// airfoil::GetCoefficients of flows i and i + 1, both lanes through the same operations in the same order as the
// one-flow form, so the figures are its own. The rare cases (flow from the trailing edge, a weight below 1) are
// mended lane by lane with exact selects or the scalar weight.
void EvaluatePair(const section_pair& s, int32_t i, const double* x, const double* n, const double* flap,
                  double* memory, bool attachedAllowed, double* cl, double* cd, double* cm)
{
    const __m128d zero = _mm_setzero_pd();
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d signBit = _mm_set1_pd(-0.0);
    const __m128d vx = qzbodymath_LoadStoredSingly(x + i);
    const __m128d vn = qzbodymath_LoadStoredSingly(n + i);
    // The not-greater-or-equal compare is also true for not-a-number, which matches the one-flow
    // test !(x >= 0.0).
    const __m128d reversed = _mm_cmpnge_pd(vx, zero);
    // Negation flips the sign bit, as the scalar form does.
    const __m128d f =
        _mm_xor_pd(flap != nullptr ? qzbodymath_LoadStoredSingly(flap + i) : zero, _mm_and_pd(reversed, signBit));

    const __m128d clSeparated = _mm_sub_pd(_mm_mul_pd(s.clFlapBase, f), _mm_mul_pd(s.clAlphaBase, vn));
    const __m128d cdSeparated = _mm_add_pd(s.cd0Base, _mm_mul_pd(_mm_mul_pd(s.cdAlphaBase, vn), vn));
    __m128d cmSeparated = _mm_mul_pd(s.minusCmAlphaBase, vn);
    // The shift is worked out only when a lane is reversed, and the select leaves a forward lane's
    // moment untouched. At x = -1 and a separated lift of 0.8 the moment changes by -0.4.
    if (_mm_movemask_pd(reversed) != 0)
    {
        const __m128d shifted =
            _mm_add_pd(cmSeparated, _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(-0.5), vx), vx), clSeparated));
        cmSeparated = qzbodymath_Select(reversed, shifted, cmSeparated);
    }

    const __m128d clAttached = _mm_sub_pd(_mm_add_pd(s.cl0, _mm_mul_pd(s.clFlap, f)), _mm_mul_pd(s.clAlpha, vn));
    const __m128d cdAttached = _mm_add_pd(_mm_add_pd(s.cd0, _mm_mul_pd(_mm_mul_pd(s.cdFlap, f), f)),
                                          _mm_mul_pd(_mm_mul_pd(s.cdAlpha, vn), vn));
    const __m128d cmAttached = _mm_sub_pd(_mm_add_pd(s.cm0, _mm_mul_pd(s.cmFlap, f)), _mm_mul_pd(s.cmAlpha, vn));
    const __m128d centre = _mm_add_pd(s.attachedCenter, _mm_mul_pd(s.attachedCenterFlap, f));

    // The weight of this flow: 1 inside the attached band (the usual case); other lanes take the scalar form.
    __m128d current = one;
    const __m128d distance = _mm_andnot_pd(signBit, _mm_sub_pd(vn, centre));
    // A mask of 3 means both lanes lie within the band. Not-a-number also passes this compare and
    // keeps weight 1, as in AttachedFlowWeight.
    if (_mm_movemask_pd(_mm_cmpngt_pd(distance, s.attachedRange)) != 3)
    {
        // _mm_set_pd takes the high lane first, so the weight of flow i + 1 is the first argument.
        current =
            _mm_set_pd(airfoil::AttachedFlowWeight(qzbodymath_High(vn), qzbodymath_High(centre),
                                                   qzbodymath_High(s.attachedRange), qzbodymath_High(s.stallRange)),
                       airfoil::AttachedFlowWeight(_mm_cvtsd_f64(vn), _mm_cvtsd_f64(centre),
                                                   _mm_cvtsd_f64(s.attachedRange), _mm_cvtsd_f64(s.stallRange)));
    }
    __m128d weight;
    if (memory != nullptr)
    {
        // The stored weight must be read before it is overwritten: it shapes this evaluation,
        // while the weight of the present flow is left behind for the caller.
        weight = qzbodymath_LoadStoredSingly(memory + i);
        _mm_storeu_pd(memory + i, current);
    }
    else
    {
        // Without memory, flow that does not come from the front counts as fully separated; the
        // mask clears the weight for x of zero, below zero or not-a-number.
        weight = _mm_and_pd(_mm_cmpgt_pd(vx, zero), current);
    }
    // Comes after the store, so the memory keeps following the flow even while attached flow is
    // switched off.
    if (!attachedAllowed)
    {
        weight = zero;
    }

    const __m128d sum = _mm_add_pd(_mm_add_pd(clSeparated, cdSeparated), cmSeparated);
    // False for infinity and not-a-number. Such a lane must take the blend, where zero times an
    // infinite separated figure gives not-a-number, just as in the one-flow form.
    const __m128d finite = _mm_cmple_pd(_mm_andnot_pd(signBit, sum), _mm_set1_pd(DBL_MAX));
    const __m128d attached = _mm_and_pd(_mm_cmpeq_pd(weight, one), finite);
    if (_mm_movemask_pd(attached) == 3)
    {
        _mm_storeu_pd(cl + i, clAttached);
        _mm_storeu_pd(cd + i, cdAttached);
        _mm_storeu_pd(cm + i, cmAttached);
        return;
    }
    const __m128d separated = _mm_sub_pd(one, weight);
    // With weight 0.75, attached lift 1.2 and separated lift 0.8 the result is 0.9 + 0.2 = 1.1.
    const __m128d clBlend = _mm_add_pd(_mm_mul_pd(weight, clAttached), _mm_mul_pd(separated, clSeparated));
    const __m128d cdBlend = _mm_add_pd(_mm_mul_pd(weight, cdAttached), _mm_mul_pd(separated, cdSeparated));
    const __m128d cmBlend = _mm_add_pd(_mm_mul_pd(weight, cmAttached), _mm_mul_pd(separated, cmSeparated));
    if (_mm_movemask_pd(attached) == 0)
    {
        // Both lanes blend (a lagged weight is rarely exactly 1).
        _mm_storeu_pd(cl + i, clBlend);
        _mm_storeu_pd(cd + i, cdBlend);
        _mm_storeu_pd(cm + i, cmBlend);
        return;
    }
    // One lane is fully attached and the other is not, so each picks its own result.
    _mm_storeu_pd(cl + i, qzbodymath_Select(attached, clAttached, clBlend));
    _mm_storeu_pd(cd + i, qzbodymath_Select(attached, cdAttached, cdBlend));
    _mm_storeu_pd(cm + i, qzbodymath_Select(attached, cmAttached, cmBlend));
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

// The section declares no states of its own; a lagged weight belongs to the caller, who passes it
// in through memory. That is why one section can serve many flows.
airfoil::airfoil()
{
    SetContinuousStateCount(0);
    SetDiscreteStateSize(0);
    SetName(qzstring("Default"));
}

airfoil::~airfoil() = default;

// Evaluates one flow. A non-null memory supplies the weight to use and receives the weight this
// flow calls for; with null the flow's own weight applies at once. EvaluatePair repeats these
// steps, so a change to the formulas or their order has to be made in both.
airfoil_coefficients airfoil::GetCoefficients(double x, double n, double attachedSwitch, double flap,
                                              double* memory) const
{
    // Flow from the trailing edge sees the flap deflected the other way.
    const bool reversed = !(x >= 0.0);
    if (reversed)
    {
        flap = -flap;
    }

    // Lift grows as n becomes more negative, in both models. Drag takes n squared and so rises for
    // either sign.
    const double clSeparated = m_ClFlapBase * flap - m_ClAlphaBase * n;
    const double cdSeparated = m_Cd0Base + m_CdAlphaBase * n * n;
    double cmSeparated = -m_CmAlphaBase * n;
    if (reversed)
    {
        // The centre of pressure moves towards the (now leading) trailing edge.
        cmSeparated += -0.5 * x * x * clSeparated;
    }

    // With Cl0 0.2, ClAlpha 5, n -0.1 and no flap, the attached lift is 0.2 + 0.5 = 0.7.
    const double clAttached = m_Cl0 + m_ClFlap * flap - m_ClAlpha * n;
    const double cdAttached = m_Cd0 + m_CdFlap * flap * flap + m_CdAlpha * n * n;
    const double cmAttached = m_Cm0 + m_CmFlap * flap - m_CmAlpha * n;

    // The flap moves the middle of the attached band, and with it the n at which stall begins. For
    // reversed flow the flap has already changed sign here.
    const double centre = m_AttachedCenter + m_AttachedCenterFlap * flap;

    double weight = 0.0;
    if (memory != nullptr)
    {
        // Taken before the next line replaces it. On this path the sign of x plays no part in the
        // weight.
        weight = *memory;
        *memory = AttachedFlowWeight(n, centre, m_AttachedRange, m_StallRange);
    }
    else if (x > 0.0)
    {
        weight = AttachedFlowWeight(n, centre, m_AttachedRange, m_StallRange);
    }
    // A switch below 1 or not-a-number forces separated flow, but only after the memory has been
    // updated.
    if (!(attachedSwitch >= 1.0))
    {
        weight = 0.0;
    }

    // Fully attached flow (the usual case) takes the attached coefficients as they are: the blend would add
    // exact zeros.
    if (weight == 1.0 && std::isfinite(clSeparated + cdSeparated + cmSeparated))
    {
        // Reached only when the separated figures are finite, since zero times infinity would make
        // the blend not-a-number rather than the attached value.
        return {clAttached, cdAttached, cmAttached};
    }
    const double separated = 1.0 - weight;
    return {weight * clAttached + separated * clSeparated, weight * cdAttached + separated * cdSeparated,
            weight * cmAttached + separated * cmSeparated};
}

// Evaluates count flows into cl, cd and cm. Flow i uses sections[i * step], so a step of 0 shares
// the first section and 1 gives each flow its own. A null flap means no deflection; a non-null
// memory holds one weight per flow.
void airfoil::GetCoefficients(const airfoil* sections, int32_t step, int32_t count, const double* x, const double* n,
                              double attachedSwitch, const double* flap, double* memory, double* cl, double* cd,
                              double* cm)
{
    // Copies each coefficient into both lanes, so one loaded section serves both flows of every
    // pair.
    const auto broadcast = [](const airfoil& a)
    {
        section_pair p;
        p.cl0 = _mm_set1_pd(a.m_Cl0);
        p.cd0 = _mm_set1_pd(a.m_Cd0);
        p.cm0 = _mm_set1_pd(a.m_Cm0);
        p.clAlpha = _mm_set1_pd(a.m_ClAlpha);
        p.cdAlpha = _mm_set1_pd(a.m_CdAlpha);
        p.cmAlpha = _mm_set1_pd(a.m_CmAlpha);
        p.clFlap = _mm_set1_pd(a.m_ClFlap);
        p.cdFlap = _mm_set1_pd(a.m_CdFlap);
        p.cmFlap = _mm_set1_pd(a.m_CmFlap);
        p.cd0Base = _mm_set1_pd(a.m_Cd0Base);
        p.clAlphaBase = _mm_set1_pd(a.m_ClAlphaBase);
        p.cdAlphaBase = _mm_set1_pd(a.m_CdAlphaBase);
        p.minusCmAlphaBase = _mm_set1_pd(-a.m_CmAlphaBase);
        p.clFlapBase = _mm_set1_pd(a.m_ClFlapBase);
        p.attachedCenter = _mm_set1_pd(a.m_AttachedCenter);
        p.attachedRange = _mm_set1_pd(a.m_AttachedRange);
        p.stallRange = _mm_set1_pd(a.m_StallRange);
        p.attachedCenterFlap = _mm_set1_pd(a.m_AttachedCenterFlap);
        return p;
    };
    int32_t i = 0;
    if (step == 0 && count >= 2)
    {
        // One section for every flow (a blade): its coefficients are loaded once and two flows go per operation.
        // Sections that differ per flow (a wing) stay one at a time: gathering two sections' coefficients into
        // pairs cost more than it saved.
        const section_pair section = broadcast(sections[0]);
        // Stops while a full pair remains: for 5 flows it handles 0 and 1, then 2 and 3, and
        // leaves flow 4 to the loop below.
        for (; i + 1 < count; i += 2)
        {
            EvaluatePair(section, i, x, n, flap, memory, attachedSwitch >= 1.0, cl, cd, cm);
        }
    }
    // Takes the odd flow left by the pairs, or all flows when the pair loop did not run.
    for (; i < count; ++i)
    {
        const airfoil_coefficients c = sections[i * step].GetCoefficients(
            x[i], n[i], attachedSwitch, flap != nullptr ? flap[i] : 0.0, memory != nullptr ? memory + i : nullptr);
        cl[i] = c.Cl;
        cd[i] = c.Cd;
        cm[i] = c.Cm;
    }
}

// Returns 1 up to range away from centre, 0 from range + stallRange onwards and a smooth fall
// between. With centre 0, range 0.2 and stallRange 0.1, an n of 0.25 gives w = 0.5 and weight 0.5,
// while 0.28 gives w = 0.2 and about 0.107.
double airfoil::AttachedFlowWeight(double n, double centre, double range, double stallRange)
{
    const double distance = std::fabs(n - centre);
    // Negated so that a distance that is not a number counts as attached.
    if (!(distance > range))
    {
        return 1.0;
    }
    // Also protects the division below: with a stallRange of zero, any distance beyond range
    // already returns here.
    if (distance >= range + stallRange)
    {
        return 0.0;
    }
    const double w = (range + stallRange - distance) / stallRange;
    // Two parabolas and a line, joined with equal value and slope at w = 1/4 and 3/4.
    if (w < 0.25)
    {
        return 2.6666666666666665 * w * w;
    }
    if (w > 0.75)
    {
        return 1.0 - 2.6666666666666665 * (1.0 - w) * (1.0 - w);
    }
    // At w = 0.25 this line gives 1/6, the same as the lower parabola; at 0.75 both neighbours
    // give 5/6.
    return 0.5 + 1.3333333333333333 * (w - 0.5);
}

// Brings every coefficient into its editing range. Neither SetCoefficient nor the evaluation does
// this, so values set by index stay as given until this is called. A StallRange of 0.5, for
// example, drops to about 0.349.
void airfoil::ClampCoefficients()
{
    for (uint32_t i = 0; i < kCoefficientCount; ++i)
    {
        // The loop index stays below kCoefficientCount, so GetMember cannot return null here.
        double& value = this->*GetMember(static_cast<airfoil_coefficient>(i));
        value = Clamp(value, kRanges[i].low, kRanges[i].high);
    }
}

// An index outside the table reads as 0 instead of failing.
double airfoil::GetCoefficient(airfoil_coefficient index) const
{
    double airfoil::*member = GetMember(index);
    return member != nullptr ? this->*member : 0.0;
}

void airfoil::SetCoefficient(airfoil_coefficient index, double value)
{
    double airfoil::*member = GetMember(index);
    // An index outside the table is ignored and changes nothing.
    if (member != nullptr)
    {
        this->*member = value;
    }
}

// Copies the indexed coefficients only; other properties, such as the name, stay those of this
// section.
void airfoil::CopyCoefficients(const airfoil& source)
{
    for (uint32_t i = 0; i < kCoefficientCount; ++i)
    {
        double airfoil::*member = GetMember(static_cast<airfoil_coefficient>(i));
        this->*member = source.*member;
    }
}

double airfoil::GetCoefficientLowerBound(airfoil_coefficient index)
{
    const auto i = static_cast<uint32_t>(index);
    // An unknown index yields 0 here and from the upper bound alike, an empty range.
    return i < kCoefficientCount ? kRanges[i].low : 0.0;
}

double airfoil::GetCoefficientUpperBound(airfoil_coefficient index)
{
    const auto i = static_cast<uint32_t>(index);
    return i < kCoefficientCount ? kRanges[i].high : 0.0;
}

// Maps an index to the field it stands for, so that reading, writing, copying and clamping share
// one table. Returns null for an index past the end.
double airfoil::*airfoil::GetMember(airfoil_coefficient index)
{
    // The order must match both airfoil_coefficient and kRanges; a swapped entry would clamp one
    // coefficient with another's bounds.
    static constexpr double airfoil::*kMembers[kCoefficientCount] = {
        &airfoil::m_Cl0,           &airfoil::m_Cd0,         &airfoil::m_Cm0,
        &airfoil::m_ClAlpha,       &airfoil::m_CdAlpha,     &airfoil::m_CmAlpha,
        &airfoil::m_ClFlap,        &airfoil::m_CdFlap,      &airfoil::m_CmFlap,
        &airfoil::m_Cd0Base,       &airfoil::m_ClAlphaBase, &airfoil::m_CdAlphaBase,
        &airfoil::m_CmAlphaBase,   &airfoil::m_ClFlapBase,  &airfoil::m_AttachedCenter,
        &airfoil::m_AttachedRange, &airfoil::m_StallRange,  &airfoil::m_AttachedCenterFlap,
    };
    // The unsigned cast turns a negative index into a huge one, so the single upper test rejects
    // it too.
    const auto i = static_cast<uint32_t>(index);
    return i < kCoefficientCount ? kMembers[i] : nullptr;
}
