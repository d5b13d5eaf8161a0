/*
 * Ties the picture to the quick-launch skin and turns an icon name into an element index by a
 * linear search of that skin's name list.
 */
#include "gui/dialogs/qzguiquicklaunchicon.h"

#include "gui/base/qzguiskin.h"

qzguiquicklaunchicon::qzguiquicklaunchicon()
{
    ApplySkin();
}

const qzguiskin& qzguiquicklaunchicon::GetSkin() const
{
    return qzguiskin_QuickLaunchIcon();
}

int32_t qzguiquicklaunchicon::FindElement(const qzstring& name)
{
    const qzlist<qzstring>& names = qzguiskin_QuickLaunchIcon().element_names;
    for (uint64_t i = 0; i < names.count; ++i)
    {
        // The first match wins, so a later element with the same name is never found.
        if (names[i].Compare(name) == 0)
        {
            return static_cast<int32_t>(i);
        }
    }
    return 0;
}
