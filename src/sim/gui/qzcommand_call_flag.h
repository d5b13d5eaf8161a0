#pragma once
#include "core/threads/qzcommand.h"

// A deferred GUI action with a flag: function(flag). Built in the simulator's command queue by qzsimgui::PostCallFlag;
// render thread.
class qzcommand_call_flag final : public qzcommand
{
public:
    using Function = void (*)(bool flag);

    qzcommand_call_flag(Function function, bool flag);

    void Execute() override;

private:
    Function m_Function = nullptr;
    bool m_Flag = false;
};
