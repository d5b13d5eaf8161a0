#pragma once
#include "core/threads/qzcommand.h"
#include "sim/qzsimkeyaction.h"

// The plain key action: each press posts function(pilot).
class qzsimkeyaction_plain final : public qzsimkeyaction
{
public:
    using Function = void (*)(void* value);

    // Null when the allocation failed; the key then does nothing.
    static qzsimkeyaction_plain* Create(Function function);

    explicit qzsimkeyaction_plain(Function function);

    void Invoke(qzsimplayer* pilot) const override;

    bool IsFixed() const override { return true; }

private:
    Function m_Function = nullptr;
};

// The command it posts: function(value).
class qzsimcommand_plain final : public qzcommand
{
public:
    qzsimcommand_plain(qzsimkeyaction_plain::Function function, void* value);

    void Execute() override;

private:
    qzsimkeyaction_plain::Function m_Function = nullptr;
    void* m_Value = nullptr;
};
