#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzsetoutput.h"
#include "physics/model/qzuniverse.h"

// A throw-away carrier of two link members through which code outside a model reads a vector output, or
// pushes a value into a component, named by text: the model binds one member to the named target with the
// target member's ConnectInput, uses it once and destroys the carrier. Never part of a model; lives for one
// call on the caller's thread.
class freeconnect : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(freeconnect, qzuniverse, "freeconnect");

    static qztype& GetType() { return qztype::Get<freeconnect>(); }

    // Unbound, both read as nothing: GetVector3 gives (0, 0, 0) and SetValue pushes nowhere.
    qzvector3d ReadVector3() const { return m_GetVector3.Get(); }

    void PushValue(double value) const { m_SetValue.Set(value); }

private:
    // Declared in this order so that SetValue is released first.
    qzgetinput<qzvector3d> m_GetVector3;
    qzsetoutput<double> m_SetValue;
};
