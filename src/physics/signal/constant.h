#pragma once
#include "physics/model/qzuniverse.h"

// Signal block: a fixed value, set as Input or Value (whichever the definition gives last). Owned by its model;
// compute thread.
class constant : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(constant, qzuniverse, "constant");

    static qztype& GetType() { return qztype::Get<constant>(); }

    double GetOutput() const { return m_Value; }

private:
    double m_Value = 0.0;
};
