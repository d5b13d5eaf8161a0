#pragma once
#include "core/strings/qzstring.h"
#include "core/threads/qzcommand.h"

class qzsimplayer;

// A deferred call function(pilot, first, second) with copies of two texts (a recording's file and description),
// posted by the recording window. The texts are freed when the command is destroyed, run or not.
class qzsimcommand_call2 final : public qzcommand
{
public:
    using Function = void (*)(qzsimplayer* pilot, const qzstring& first, const qzstring& second);

    qzsimcommand_call2(Function function, qzsimplayer* pilot, const qzstring& first, const qzstring& second);

    void Execute() override;

private:
    Function m_Function = nullptr;
    qzsimplayer* m_Pilot = nullptr;
    qzstring m_First;
    qzstring m_Second;
};
