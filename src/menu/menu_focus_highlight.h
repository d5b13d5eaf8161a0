#pragma once
#include <cstdint>

// Whether the menus frame the focused control: set when the user interface starts and again by a tap that moves
// the focus. Render thread.
extern uint8_t menu_focus_highlight;
