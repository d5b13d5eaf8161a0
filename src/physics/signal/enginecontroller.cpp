/*
 * Corrects a throttle command in proportion to the gap between a target and the measured rotation
 * speed. It keeps no state: the output is worked out from both inputs on each read, so no earlier
 * call has to prepare it.
 */
#include "physics/signal/enginecontroller.h"

#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"

#include <cmath>

void enginecontroller::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &enginecontroller::m_Input, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("RotationSpeed", &enginecontroller::m_RotationSpeed, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const enginecontroller*>(object)->GetOutput(); },
        qzmemberbase::kFlagOutput, {"Input", "RotationSpeed"}));
    type.AddMember(qzmember_Declare("MaximumSpeed", &enginecontroller::m_MaximumSpeed));
    type.AddMember(qzmember_Declare("Elasticity", &enginecontroller::m_Elasticity));
    type.SetCategory(0);
}

QZ_REGISTER_TYPE(enginecontroller);

void enginecontroller::ApplyScale(double lengthFactor, double)
{
    // Rotation speeds of a model scaled in length by s go as 1/√s (equal tip Froude number).
    m_MaximumSpeed /= std::sqrt(lengthFactor);
}

double enginecontroller::GetOutput() const
{
    const double input = m_Input.Get();
    // Maps -1..1 onto 0..1, so a centred command asks for half of MaximumSpeed, as does an
    // unconnected input.
    const double target = m_Input.IsConnected() ? qzbodymath_Clamp((input + 1.0) * 0.5, 0.0, 1.0) : 0.5;
    const double error = target * m_MaximumSpeed - m_RotationSpeed.Get();
    // With the defaults, input 0.5 and speed 60 give a target of 75, an error of 15 and an output
    // of 0.515.
    return qzbodymath_Clamp(input + error * m_Elasticity, -1.0, 1.0);
}
