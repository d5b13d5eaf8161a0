#pragma once
#include <utility>

// A command record: built in a command queue's arena, run once by the queue's executing thread and destroyed
// right after (or destroyed unrun when the queue is emptied). A kind carries its payload after the base.
class qzcommand
{
public:
    qzcommand() = default;
    qzcommand(const qzcommand&) = delete;
    qzcommand& operator=(const qzcommand&) = delete;
    virtual ~qzcommand() = default;

    virtual void Execute() = 0;
};

// A command that runs a callable it holds by value (a lambda with its captures).
template <typename F> class qzcommand_function final : public qzcommand
{
public:
    explicit qzcommand_function(F function)
        : m_Function(std::move(function))
    {
    }

    void Execute() override { m_Function(); }

private:
    F m_Function;
};
