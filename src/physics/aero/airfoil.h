#pragma once
#include "physics/model/qzuniverse.h"

#include <cstdint>

// Lift, drag and moment coefficients of a section, in that order.
struct airfoil_coefficients
{
    double Cl = 0.0;
    double Cd = 0.0;
    double Cm = 0.0;
};

// The eighteen section coefficients in their registration order; values index GetCoefficient.
enum class airfoil_coefficient : uint32_t
{
    Cl0,
    Cd0,
    Cm0,
    ClAlpha,
    CdAlpha,
    CmAlpha,
    ClFlap,
    CdFlap,
    CmFlap,
    Cd0Base,
    ClAlphaBase,
    CdAlphaBase,
    CmAlphaBase,
    ClFlapBase,
    AttachedCenter,
    AttachedRange,
    StallRange,
    AttachedCenterFlap,
};

// Section data of a wing profile: attached flow, fully separated flow and the stall band between them.
// A passive component without states; wings, propellers, blades and paddles reference it (never own it)
// and ask it for coefficients. Owned by its model (or by the airfoil library, or static as a class's
// default). GetCoefficients changes nothing but the caller's memory, so the compute thread and the
// editor's plots may call it at once.
class airfoil : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(airfoil, qzuniverse, "airfoil");

    static constexpr uint32_t kCoefficientCount = 18;

    // The defaults of every coefficient and Name "Default".
    airfoil();
    ~airfoil() override;

    static qztype& GetType() { return qztype::Get<airfoil>(); }

    // x, n: the flow direction's components along the chord (positive when the leading edge meets the flow
    // first) and along the normal; attachedSwitch below 1 forces separated flow; flap: the flap term.
    // memory: the caller's stall weight; when given, the blend uses the value it holds and it receives the
    // weight of this flow, so the weight lags by one call. Accepts any input; allocates nothing.
    airfoil_coefficients GetCoefficients(double x, double n, double attachedSwitch, double flap,
                                         double* memory = nullptr) const;

    // GetCoefficients of count flows at once, for the stations of a blade or a wing: flow i uses sections[i·step]
    // (step 0: one section for all), x[i], n[i], flap[i] (null: 0) and memory[i] (null: no stall weight), into
    // cl[i], cd[i] and cm[i].
    static void GetCoefficients(const airfoil* sections, int32_t step, int32_t count, const double* x, const double* n,
                                double attachedSwitch, const double* flap, double* memory, double* cl, double* cd,
                                double* cm);

    // 1 inside the attached band |n - centre| <= range, 0 beyond range + stallRange, a smooth step between.
    static double AttachedFlowWeight(double n, double centre, double range, double stallRange);

    // Brings every coefficient into its editing range; not a number becomes the lower bound.
    void ClampCoefficients();

    // Indexed access for blending and copying whole sets; an index out of range reads 0 and writes nothing.
    double GetCoefficient(airfoil_coefficient index) const;
    void SetCoefficient(airfoil_coefficient index, double value);
    void CopyCoefficients(const airfoil& source);

    static double GetCoefficientLowerBound(airfoil_coefficient index);
    static double GetCoefficientUpperBound(airfoil_coefficient index);

private:
    // The field behind a coefficient index; null for an index out of range.
    static double airfoil::*GetMember(airfoil_coefficient index);

    double m_Cl0 = 0.0;
    double m_Cd0 = 0.01;
    double m_Cm0 = 0.0;
    double m_ClAlpha = 6.28; // per unit normal component
    double m_CdAlpha = 0.4;  // per squared normal component
    double m_CmAlpha = 0.0;
    double m_ClFlap = 1.5;
    double m_CdFlap = 0.0;
    double m_CmFlap = -0.2;
    double m_Cd0Base = 0.005;
    double m_ClAlphaBase = 2.4;
    double m_CdAlphaBase = 1.8;
    double m_CmAlphaBase = -0.45;
    double m_ClFlapBase = 0.0;
    double m_AttachedCenter = 0.0; // normal-component units
    double m_AttachedRange = 0.15; // half width of the attached band
    double m_StallRange = 0.2;     // width of the transition beyond the band
    double m_AttachedCenterFlap = -0.12;
};
