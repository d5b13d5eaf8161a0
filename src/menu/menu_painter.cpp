/*
 * Defines the painter pointer the menu screens share, null until other code sets it.
 */
#include "menu/menu_painter.h"

qzpaint* menu_painter = nullptr;
