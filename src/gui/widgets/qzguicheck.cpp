#include "gui/widgets/qzguicheck.h"

#include "gui/base/qzguiskin.h"

qzguicheck::qzguicheck()
    : qzguicheckbox(qzstring())
{
    // The base built itself with the check-box skin; the check's own replaces it now that GetSkin answers it.
    ApplySkin();
    SetSizing(0, 0);
    SetChecked(false);
}

const qzguiskin& qzguicheck::GetSkin() const
{
    return qzguiskin_Check();
}
