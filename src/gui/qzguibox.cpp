/*
 * Gives the box its class skin and applies it at construction.
 */
#include "gui/qzguibox.h"

#include "gui/qzguiskin.h"

qzguibox::qzguibox()
{
    ApplySkin();
}

const qzguiskin& qzguibox::GetSkin() const
{
    return qzguiskin_Box();
}
