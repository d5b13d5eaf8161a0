/*
 * Gives the white box focus mode 2 once, at construction.
 */
#include "sim/gui/qzguifilebox.h"

qzguifilebox::qzguifilebox()
{
    SetFocusMode(2);
}
