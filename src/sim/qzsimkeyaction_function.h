#pragma once
#include "core/memory/qzfunction.h"
#include "core/threads/qzcommand.h"
#include "sim/qzsimkeyaction.h"

// The generic key action: each press posts its own copy of a callable.
class qzsimkeyaction_function final : public qzsimkeyaction
{
public:
    // Null when the allocation failed; the key then does nothing.
    static qzsimkeyaction_function* Create(const qzfunction<void()>& function);

    explicit qzsimkeyaction_function(const qzfunction<void()>& function);

    void Invoke(qzsimplayer* pilot) const override;

    bool IsFixed() const override { return false; }

private:
    qzfunction<void()> m_Function;
};

// The command a generic key action posts: a copy of its callable; an empty callable does nothing.
class qzsimcommand_callable final : public qzcommand
{
public:
    explicit qzsimcommand_callable(const qzfunction<void()>& function);

    void Execute() override;

private:
    qzfunction<void()> m_Function;
};
