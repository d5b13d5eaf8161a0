#include "shell/iorvinel_standinscreen.h"

#include "shell/qzapplication.h"
#include "shell/qzprogrammodule_registry.h"

namespace
{
// The registry whose flight module a stand-in main menu opened: coming back from it to a (new) stand-in main menu
// of that registry ends the program, as its Escape would. The menu is deleted on leave, so this outlives it.
const qzprogrammodule_registry* s_FlightOpenedBy = nullptr;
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
    if (m_FirstFrameSeen)
    {
        return;
    }
    m_FirstFrameSeen = true;
    if (qzprogrammodule_registry* registry = GetRegistry(); registry != nullptr)
    {
        s_FlightOpenedBy = registry;
        registry->Open(qzstring_u8("sim"));
    }
}

void iorvinel_standinscreen::Activate(float)
{
    m_BackFromFlight = m_OpensFlight && GetRegistry() != nullptr && s_FlightOpenedBy == GetRegistry();
    if (m_BackFromFlight)
    {
        s_FlightOpenedBy = nullptr;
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
