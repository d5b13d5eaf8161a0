/*
 * Feeds a pilot's control into the signal network by looking its hash up in the controller on each
 * read.
 */
#include "physics/signal/control_input.h"

#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/signal/qzcontrollerinterface.h"

void control_input::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &control_input::m_Input));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const control_input*>(object)->GetOutput(); },
        0x8000007));
    type.SetCategory(0x20);
}

QZ_REGISTER_TYPE(control_input);

double control_input::GetOutput() const
{
    // Neither pointer is kept between reads, so a controller that appears or goes away is noticed
    // at the next read.
    const aircraft* airData = GetAirData();
    const qzcontrollerinterface* controller = airData != nullptr ? airData->GetController() : nullptr;
    return controller != nullptr ? static_cast<double>(controller->GetFunctionValue(m_Input.GetValue())) : 0.0;
}
