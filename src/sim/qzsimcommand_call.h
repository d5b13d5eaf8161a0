#pragma once
#include "core/threads/qzcommand.h"

// A deferred call function(context, value), posted through qzsim::PostCall (the unit key action among others).
class qzsimcommand_call : public qzcommand
{
public:
    using Function = void (*)(void* context, double value);

    qzsimcommand_call(Function function, void* context, double value);

    void Execute() override;

private:
    Function m_Function = nullptr;
    void* m_Context = nullptr;
    double m_Value = 0.0;
};

// The same call as a kind of its own, posted by the recording window.
class qzsimcommand_callwindow final : public qzsimcommand_call
{
public:
    using qzsimcommand_call::qzsimcommand_call;
};
