#pragma once
#include "core/strings/qzstringhash.h"
#include "physics/model/qzuniverse.h"

// Signal block that reads one control function of the pilot's controller, named in the definition by a model
// input name and kept as its hash; 0 without a controller or when the controller lacks the function. Owned by its
// model; compute thread (the controller updates its values before the step).
class control_input : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(control_input, qzuniverse, "control_input");

    static qztype& GetType() { return qztype::Get<control_input>(); }

    double GetOutput() const;

private:
    qzstringhash m_Input;
};
