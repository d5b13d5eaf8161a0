#pragma once
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

// Signal block: Input0 × Input1, pulled from the bound sources on every read (an unbound input reads 0). Owned
// by its model; compute thread.
class product : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(product, qzuniverse, "product");

    static qztype& GetType() { return qztype::Get<product>(); }

    double GetOutput() const { return m_Input0.Get() * m_Input1.Get(); }

private:
    qzgetinput<double> m_Input0;
    qzgetinput<double> m_Input1;
};
