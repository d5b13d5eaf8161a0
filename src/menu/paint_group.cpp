/*
 * Passes its rectangle on to paint_control and adds nothing of its own.
 */
#include "menu/paint_group.h"

paint_group::paint_group(float x, float y, float width, float height)
    : paint_control(x, y, width, height)
{
}
