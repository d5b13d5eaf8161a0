#pragma once
#include "core/threads/qzcommand.h"

// A deferred GUI action: function(). Built in the simulator's command queue by qzsimgui::PostCall; render thread.
class qzcommand_call final : public qzcommand
{
public:
    using Function = void (*)();

    explicit qzcommand_call(Function function);

    void Execute() override;

private:
    Function m_Function = nullptr;
};
