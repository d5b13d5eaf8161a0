/*
 * Passes a screen request on to the registry, or drops it when there is none.
 */
#include "menu/menu_openscreen.h"

#include "shell/qzprogrammodule_registry.h"

void menu_OpenScreen(qzprogrammodule_registry* registry, const qzstring_u8& name)
{
    if (registry != nullptr)
    {
        registry->Open(name);
    }
}
