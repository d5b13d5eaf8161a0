/*
 * Takes a sound instance apart in a fixed order: system first, then handle, then the instance
 * itself.
 */
#include "system/qzsoundinstance.h"

#include "core/memory/qzmemory.h"
#include "system/qzsoundhandle.h"
#include "system/qzsyssound.h"

void qzsoundinstance_Delete(qzsoundinstance* instance)
{
    qzsoundinstance_Delete(instance, qzsyssound::GetCurrent());
}

void qzsoundinstance_Delete(qzsoundinstance* instance, qzsyssound* system)
{
    if (instance == nullptr)
    {
        return;
    }
    if (system != nullptr)
    {
        // Runs while the instance still has its handle, which is destroyed just below.
        system->ReleaseSound(instance);
    }
    qzmemory_Destroy(instance->m_Handle);
    qzmemory_Destroy(instance);
}
