#pragma once
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

// Signal block: Input held between Minimum and Maximum; a limit is read again when it applies, and an unbound one
// reads 0. Owned by its model; compute thread.
class clamp : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(clamp, qzuniverse, "clamp");

    static qztype& GetType() { return qztype::Get<clamp>(); }

    // Input not at least Minimum (NaN included) gives Minimum; above Maximum gives Maximum.
    double GetOutput() const;

private:
    qzgetinput<double> m_Input;
    qzgetinput<double> m_Minimum;
    qzgetinput<double> m_Maximum;
};
