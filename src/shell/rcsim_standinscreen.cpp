/*
 * Handles Escape by the screen's name: "menu_main" asks the application to quit, any other name
 * goes back.
 */
#include "shell/rcsim_standinscreen.h"

#include "shell/qzapplication.h"

void rcsim_standinscreen::OnEscape()
{
    if (GetName() == qzstring_u8("menu_main"))
    {
        qzapplication* application = qzapplication::GetInstance();
        if (application != nullptr)
        {
            application->RequestExit(qzapplication::kQuit);
        }
        return;
    }
    OnBack();
}
