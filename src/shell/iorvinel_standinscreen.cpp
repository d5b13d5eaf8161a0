#include "shell/iorvinel_standinscreen.h"

#include "shell/qzapplication.h"
#include "shell/qzprogrammodule_registry.h"

void iorvinel_standinscreen::Frame(const qzprogrammodule_frame&)
{
    if (!m_OpensFlight || m_FirstFrameSeen)
    {
        return;
    }
    m_FirstFrameSeen = true;
    if (qzprogrammodule_registry* registry = GetRegistry(); registry != nullptr)
    {
        registry->Open(qzstring_u8("sim"));
    }
}

void iorvinel_standinscreen::OnEscape()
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
