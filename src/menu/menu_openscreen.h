#pragma once
#include "core/strings/qzstring_u8.h"

class qzprogrammodule_registry;

// Asks the module manager for the screen of that name, the current screen going onto the back stack so that going
// back returns to it. Nothing while that name is already requested (a second press before the switch), and
// nothing without a manager. Render thread.
void menu_OpenScreen(qzprogrammodule_registry* registry, const qzstring_u8& name);
