#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

// Signal block that shows Input × Scaling as a debug label "Description value Unit" in every evaluation. Owned
// by its model; compute thread.
class probe : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(probe, qzuniverse, "probe");

    static qztype& GetType() { return qztype::Get<probe>(); }

    probe();

    void Compute(double t) override; // one label, dropped when the label queue is full

private:
    qzgetinput<double> m_Input;
    qzstring m_Description;
    qzstring m_Unit;
    double m_Scaling = 1.0;
};
