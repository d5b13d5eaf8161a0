/*
 * Steps the horizontal bar on events 42 and 43 from its arrow buttons, and supplies frames with
 * both kinds of bar.
 */
#include "gui/widgets/qzguiscrollbarx.h"

#include "gui/widgets/qzguiscrollbary.h"

int qzguiscrollbarx::HandleEvent(int id, void* parameter)
{
    switch (id)
    {
    case 42:
        Step(-GetStepSize());
        return 1;
    case 43:
        Step(GetStepSize());
        return 1;
    default:
        return qzguiscrollbaraxis::HandleEvent(id, parameter);
    }
}

void qzguiscrollbars_Install()
{
    qzguiframe_SetScrollBarMaker(
        [](qzguiframe* owner, int axis) -> qzguiscrollbar*
        {
            if (axis == 0)
            {
                return new qzguiscrollbarx(owner);
            }
            // The constructor only stores the owner; attaching the bar is left to the caller.
            return new qzguiscrollbary(owner);
        });
}
