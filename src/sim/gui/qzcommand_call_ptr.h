#pragma once
#include "core/threads/qzcommand.h"

// A deferred GUI action with a pointer: function(argument). Built in the simulator's command queue by
// qzsimgui::PostCallPtr; render thread.
class qzcommand_call_ptr final : public qzcommand
{
public:
    using Function = void (*)(void* argument);

    qzcommand_call_ptr(Function function, void* argument);

    void Execute() override;

private:
    Function m_Function = nullptr;
    void* m_Argument = nullptr;
};
