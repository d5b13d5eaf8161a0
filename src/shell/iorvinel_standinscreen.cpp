#include "shell/iorvinel_standinscreen.h"

#include "shell/qzapplication.h"
#include "shell/qzprogrammodule_registry.h"

namespace
{
// The flight module was opened once: coming back to the stand-in main menu ends the program, as its Escape would.
bool s_FlightOpened = false;
} // namespace

void iorvinel_standinscreen::Frame(const qzprogrammodule_frame&)
{
    if (!m_OpensFlight)
    {
        return;
    }
    if (m_BackFromFlight)
    {
        m_BackFromFlight = false;
        OnEscape();
        return;
    }
    if (m_FirstFrameSeen || s_FlightOpened)
    {
        return;
    }
    s_FlightOpened = true;
    m_FirstFrameSeen = true;
    if (qzprogrammodule_registry* registry = GetRegistry(); registry != nullptr)
    {
        registry->Open(qzstring_u8("sim"));
    }
}

void iorvinel_standinscreen::Activate(float)
{
    m_BackFromFlight = m_OpensFlight && s_FlightOpened;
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
