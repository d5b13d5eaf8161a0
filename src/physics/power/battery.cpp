#include "physics/power/battery.h"

#include "core/types/qzmember_declare.h"

#include <algorithm>

void battery::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("CellsSerial", &battery::m_CellsSerial, 7));
    type.AddMember(qzmember_Declare("CellsParallel", &battery::m_CellsParallel, 7));
    type.AddMember(qzmember_Declare("CellVoltage", &battery::m_CellVoltage, 7));
    type.AddMember(qzmember_Declare("CellCapacity", &battery::m_CellCapacity, 7));
    type.AddMember(qzmember_Declare("Voltage", &battery::m_Voltage, 7));
    type.SetCategory(0);
}

QZ_REGISTER_TYPE(battery);

battery::battery()
{
    SetContinuousStateCount(2);
}

void battery::DescribeStates(int32_t* kinds)
{
    kinds[0] = 2 << 16;
    kinds[1] = 2 << 16;
}

void battery::GetStates(double* y)
{
    y[0] = m_Charge;
    y[1] = m_Voltage;
}

void battery::SetStates(double, const double* y)
{
    m_Charge = y[0];
    m_Voltage = y[1];
    m_CurrentSum = 0.0;
}

double battery::GetCellVoltage(double stateOfCharge)
{
    const double a = std::max(stateOfCharge, 0.0);
    const double b = 1.0 / (50.0 * a + 1.0);
    return 1.32 - 0.1 * (1.0 - a) - 1.23 * b * b + 0.16 / (25.0 * (1.0 - a) + 1.0);
}

void battery::GetDerivatives(double, const double*, double* dy)
{
    // Nothing in the system adds to the current sum yet (the motors use their own supply voltage), so the
    // charge keeps its initial value and the voltage settles on a full pack's.
    dy[0] = -m_CurrentSum;
    // A pack without capacity counts as empty rather than dividing by zero.
    const double stateOfCharge = m_CellCapacity > 0.0 ? m_Charge / m_CellCapacity : 0.0;
    // The terminal voltage follows the open-circuit voltage with a time constant of 1 ms.
    dy[1] = (GetCellVoltage(stateOfCharge) * m_CellsSerial - m_Voltage) * 1000.0;
}

void battery::Initialise()
{
    m_Charge = m_CellCapacity; // one cell's charge: the cells in parallel do not enter
}
