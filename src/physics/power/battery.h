#pragma once
#include "physics/model/qzuniverse.h"

#include <cstdint>

// A pack of cells in series: a charge and a terminal voltage that follows the open-circuit voltage of
// the cells over a fixed discharge curve with a 1 ms lag. Owned by its model; compute thread.
class battery : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(battery, qzuniverse, "battery");

    battery();
    ~battery() override = default;

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void Initialise() override;

    // Open-circuit voltage of one cell at a state of charge (charge over a full cell's charge), V.
    static double GetCellVoltage(double stateOfCharge);

    double GetCharge() const { return m_Charge; }

    double GetVoltage() const { return m_Voltage; }

    double GetCurrentSum() const { return m_CurrentSum; }

private:
    int32_t m_CellsSerial = 8;
    int32_t m_CellsParallel = 1;    // stored; the model does not use it
    double m_CellVoltage = 1.2;     // V, nominal; stored, not used
    double m_CellCapacity = 9720.0; // A·s, a full cell (2.7 Ah)
    double m_Voltage = 9.6;         // V, terminal voltage; continuous state 1
    double m_Charge = 0.0;          // A·s; continuous state 0
    double m_CurrentSum = 0.0;      // A, drawn from the pack in this evaluation
};
