/*
 * Scrolls the vertical bar: events 40 and 41 move one step up or down, 44 and 45 one view, the
 * rest going to the base.
 */
#include "gui/widgets/qzguiscrollbary.h"

int qzguiscrollbary::HandleEvent(int id, void* parameter)
{
    switch (id)
    {
    case 37: // periodic: nothing to do
        return 1;
    case 40:
        Step(-GetStepSize());
        return 1;
    case 41:
        Step(GetStepSize());
        return 1;
    case 44:
        Page(-1);
        return 1;
    case 45:
        Page(1);
        return 1;
    default:
        return qzguiscrollbaraxis::HandleEvent(id, parameter);
    }
}
