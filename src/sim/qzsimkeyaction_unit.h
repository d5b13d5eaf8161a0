#pragma once
#include "sim/qzsimcommand_call.h"
#include "sim/qzsimkeyaction.h"

// The unit key action: each press posts function(pilot, 1.0) through qzsim::PostCall.
class qzsimkeyaction_unit final : public qzsimkeyaction
{
public:
    // Null when the allocation failed; the key then does nothing.
    static qzsimkeyaction_unit* Create(qzsimcommand_call::Function function);

    explicit qzsimkeyaction_unit(qzsimcommand_call::Function function);

    void Invoke(qzsimplayer* pilot) const override;

    bool IsFixed() const override { return true; }

private:
    qzsimcommand_call::Function m_Function = nullptr;
    double m_Value = 1.0;
};
