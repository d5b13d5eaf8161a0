/*
 * Supplies the transmitter display with two values per stick axis. Each axis is mapped to a
 * function, the function's name to an autopilot channel, and that channel's last blend is read
 * without changing the block. Install hands ReadSets over as the callback.
 */
#include "extras/qz_autopilot_trainersource.h"

#include "extras/qz_autopilot.h"
#include "input/qzfunctioninfo.h"
#include "physics/signal/qzcontrollerinterface.h"
#include "sim/gui/qzguiviewwindow_transmitter.h"
#include "sim/gui/qztransmittersticks.h"
#include "sim/qzsimplayer.h"

bool qz_autopilot_trainersource::ReadSets(const qzsimplayer& player, int32_t kind, int32_t mode, double a[4],
                                          double b[4])
{
    // Cleared before the first return, so a caller that ignores the result still reads zeros.
    for (int32_t axis = 0; axis < qztransmittersticks::kAxisCount; ++axis)
    {
        a[axis] = 0.0;
        b[axis] = 0.0;
    }
    const qz_autopilot* block = qz_autopilot::GetBlock(player.GetSlot());
    if (block == nullptr || !block->IsEnabled() || block->GetController() == nullptr)
    {
        return false;
    }
    for (int32_t axis = 0; axis < qztransmittersticks::kAxisCount; ++axis)
    {
        const uint32_t function = qztransmittersticks::FunctionOfAxis(axis, kind, mode);
        // The function number is unsigned, so one upper bound covers the range; table slots may
        // also be null.
        if (function >= uint32_t(qzfunctioninfo::kTableSize) || qzfunctioninfo_table[function] == nullptr)
        {
            continue;
        }
        const qzfunctioninfo& info = *qzfunctioninfo_table[function];
        const int32_t channel = qz_autopilot::FindControlIndex(info.name);
        // Apply refreshes both figures only for bound and assisted channels; without this test old
        // ones would be shown.
        if (channel >= 0 && block->GetChannel(channel).binding != 0 && block->GetChannel(channel).assisted != 0)
        {
            a[axis] = block->GetChannel(channel).applied;
            b[axis] = block->GetChannel(channel).pilot_value;
        }
        else
        {
            // Not blended: the pilot alone moves it, and both sets show so.
            a[axis] = double(block->GetController()->GetFunctionValue(info.name_hash));
            b[axis] = a[axis];
        }
    }
    return true;
}

void qz_autopilot_trainersource::Install()
{
    qzguiviewwindow_transmitter::SetTrainerSource(&ReadSets);
}
