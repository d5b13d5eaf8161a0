#include "physics/power/fueltank.h"

#include "core/numerics/qzvector3d.h"
#include "core/types/qzmember_declare.h"

#include <algorithm>
#include <cmath>

void fueltank::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Capacity", &fueltank::m_Capacity, 7));
    type.AddMember(qzmember_DeclareOutput<double>(
        "FuelQuantity", [](const void* object) { return static_cast<const fueltank*>(object)->GetFuelQuantity(); },
        0x8000007));
    type.AddMember(qzmember_DeclareOutput<qzvector3d>(
        "FuelNormal", [](const void* object) { return static_cast<const fueltank*>(object)->GetFuelNormal(); },
        0x8000007));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "AddCapacity", [](void* object, double value) { static_cast<fueltank*>(object)->AddCapacity(value); },
        0x8000007));
    type.SetCategory(1);
}

QZ_REGISTER_TYPE(fueltank);

fueltank::fueltank()
{
    SetContinuousStateCount(1);
}

void fueltank::GetStates(double* y)
{
    y[0] = m_Quantity;
}

void fueltank::SetStates(double, const double* y)
{
    m_Quantity = y[0];
    m_ConsumptionRate = 1.0;
}

void fueltank::GetDerivatives(double, const double*, double* dy)
{
    // An empty tank stays empty rather than running into negative fuel.
    dy[0] = m_Quantity > 0.0 ? -m_ConsumptionRate : 0.0;
}

void fueltank::StepAccepted(double* y)
{
    // The last sub-step before empty may overshoot by up to one rate × step: it lands on 0. The member follows the
    // vector, so what SetStates would set from it is unchanged.
    if (!(y[0] >= 0.0))
    {
        y[0] = 0.0;
        m_Quantity = 0.0;
    }
}

void fueltank::ApplyScale(double lengthFactor, double)
{
    m_Capacity *= lengthFactor * lengthFactor * lengthFactor;
}

void fueltank::Initialise()
{
    m_Quantity = m_Capacity;
}

double fueltank::GetFuelQuantity() const
{
    return std::max(m_Quantity, 0.0);
}

qzvector3d fueltank::GetFuelNormal() const
{
    return {m_Capacity, GetFuelQuantity(), 0.666};
}
