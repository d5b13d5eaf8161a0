/*
 * Integrates one position that chases a value looked up in a table of straight segments.
 * Initialise fixes the usable point count, GetTarget does the lookup, and GetDerivatives turns the
 * distance to the target into a rate. As that rate is taken from m_Position, SetStates has to run
 * before it in each evaluation.
 */
#include "physics/power/servolinear.h"

#include "core/types/qzmember_declare.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/power/servoclassic.h"

#include <algorithm>

void servolinear::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &servolinear::m_Input, 0x4000004));
    type.AddMember(qzmember_Declare("OutputSpeed", &servolinear::m_OutputSpeed, 7));
    type.AddMember(qzmember_Declare("Position", &servolinear::m_Position, 4));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const servolinear*>(object)->m_Position; }, 0x8000007));
    type.AddMember(qzmember_Declare("InputPosition", &servolinear::m_InputPosition, 0));
    type.AddMember(qzmember_Declare("OutputPosition", &servolinear::m_OutputPosition, 0));
    type.SetCategory(10);
}

QZ_REGISTER_TYPE(servolinear);

servolinear::servolinear()
{
    SetContinuousStateCount(1);
}

double servolinear::GetTarget(double u) const
{
    // The lists may have been edited since Initialise; never read past either.
    const uint64_t n = std::min<uint64_t>({m_PointCount, m_InputPosition.count, m_OutputPosition.count});
    // m_PointCount starts at 0, so before Initialise or SetPointCount the target is 0 whatever the
    // lists hold.
    if (n == 0)
    {
        return 0.0;
    }
    const double* x = m_InputPosition.data;
    const double* y = m_OutputPosition.data;
    // The end tests come first, so a NaN input and descending abscissae still give a table value.
    if (!(u > x[0]))
    {
        return y[0];
    }
    if (u >= x[n - 1])
    {
        // With a single point the two end tests cover every input, so the loop below runs with at
        // least two.
        return y[n - 1];
    }
    for (uint64_t i = 0; i + 1 < n; ++i)
    {
        if (x[i] <= u && u <= x[i + 1])
        {
            // With X 0, 10 and Y 2, 4, an input of 2.5 gives f = 0.25 and a target of 2.5. In an
            // ascending table a repeated abscissa never divides by zero: the segment ending there
            // matches first, with f = 1.
            const double f = (u - x[i]) / (x[i + 1] - x[i]);
            return (1.0 - f) * y[i] + f * y[i + 1];
        }
    }
    // Not reached: between the ends some segment always crosses u upwards.
    return y[n - 1];
}

void servolinear::DescribeStates(int32_t* kinds)
{
    kinds[0] = 2 << 16;
}

void servolinear::GetStates(double* y)
{
    y[0] = m_Position;
}

void servolinear::SetStates(double, const double* y)
{
    m_Position = y[0];
}

void servolinear::GetDerivatives(double, const double*, double* dy)
{
    dy[0] = servoclassic::GetRate(m_OutputSpeed, GetTarget() - m_Position);
}

void servolinear::Initialise()
{
    // The shorter list decides, so that each point in use has both coordinates.
    m_PointCount = static_cast<uint32_t>(std::min(m_InputPosition.count, m_OutputPosition.count));
}

void servolinear::WriteMessages(qzmessagepump& pump)
{
    pump.SendFloat64(static_cast<uint32_t>(m_MessageID), m_Position);
}

void servolinear::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

void servolinear::RegisterMessageNames(qzmessage_names& names)
{
    m_MessageID = names.GetMessageID(GetName().Concat(".Output"));
}
