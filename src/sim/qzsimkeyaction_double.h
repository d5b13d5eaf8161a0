#pragma once
#include "core/threads/qzcommand.h"
#include "sim/qzsimkeyaction.h"

// The time-of-day key action: each press steps the time of day by its minutes (+5 or -5 in the key table).
class qzsimkeyaction_double final : public qzsimkeyaction
{
public:
    using Function = void (*)(double value);

    // Null when the allocation failed; the key then does nothing.
    static qzsimkeyaction_double* Create(double minutes);

    qzsimkeyaction_double(Function function, double value);

    void Invoke(qzsimplayer* pilot) const override;

    bool IsFixed() const override { return false; }

private:
    Function m_Function = nullptr;
    double m_Value = 0.0; // minutes
};

// The command it posts: function(value).
class qzsimcommand_function final : public qzcommand
{
public:
    qzsimcommand_function(qzsimkeyaction_double::Function function, double value);

    void Execute() override;

private:
    qzsimkeyaction_double::Function m_Function = nullptr;
    double m_Value = 0.0;
};
