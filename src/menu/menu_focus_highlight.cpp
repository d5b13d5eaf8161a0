/*
 * Defines the focus-frame flag the menus share, zero until other code sets it.
 */
#include "menu/menu_focus_highlight.h"

uint8_t menu_focus_highlight = 0;
