#pragma once
#include "core/types/qzgetinput.h"
#include "physics/model/qzsound.h"

// A sound signal block: Input0 × Input1, read on demand (an unbound input reads 0). Owned by its model; render
// thread.
class soundmultiply : public qzsound
{
public:
    QZ_DECLARE_TYPE(soundmultiply, qzsound, "soundmultiply");

    qztype& GetObjectType() const override;

    double GetOutput() const { return m_Input0.Get() * m_Input1.Get(); }

private:
    qzgetinput<double> m_Input0;
    qzgetinput<double> m_Input1;
};
