#pragma once
#include "physics/model/qzuniverse.h"

#include <cstdint>

struct qzvector3d;

// A tank whose fuel quantity runs down at a fixed rate from its capacity; other components read it.
// No engine draws from it. Owned by its model; compute thread during the step.
class fueltank : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(fueltank, qzuniverse, "fueltank");

    fueltank();
    ~fueltank() override = default;

    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void StepAccepted(double* y) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override;

    // The published AddCapacity function.
    void AddCapacity(double amount) { m_Capacity += amount; }

    // The quantity a gauge reads: never below 0.
    double GetFuelQuantity() const;

    // (Capacity, quantity, 0.666).
    qzvector3d GetFuelNormal() const;

    double GetCapacity() const { return m_Capacity; }

private:
    double m_Capacity = 100.0;      // fuel quantity of a full tank
    double m_Quantity = 0.0;        // the one continuous state
    double m_ConsumptionRate = 0.0; // quantity per second, 1 from every SetStates
};
