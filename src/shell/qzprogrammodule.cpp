/*
 * Passes a module's back action to its manager, if it has one.
 */
#include "shell/qzprogrammodule.h"

#include "shell/qzprogrammodule_registry.h"

void qzprogrammodule::OnBack()
{
    if (m_Registry != nullptr)
    {
        m_Registry->GoBack();
    }
}
