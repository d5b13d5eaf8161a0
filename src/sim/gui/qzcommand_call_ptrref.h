#pragma once
#include "core/threads/qzcommand.h"

// A deferred GUI action that gets the address of its own copy of a pointer: function(&copy), so the function may
// change or clear the copy without touching the poster's. Built in the simulator's command queue by
// qzsimgui::PostCallPtrRef; render thread.
class qzcommand_call_ptrref final : public qzcommand
{
public:
    using Function = void (*)(void** argument);

    qzcommand_call_ptrref(Function function, void* argument);

    void Execute() override;

private:
    Function m_Function = nullptr;
    void* m_Argument = nullptr; // the copy whose address the function gets
};
