/*
 * Forwards each voice call to the sound system that is current at that moment. The system is
 * looked up again on every call and no pointer to it is kept, so a system installed or removed
 * between two calls takes effect at the next one. With no system or a null instance, the commands
 * do nothing and IsPlaying answers false, so callers need no checks of their own.
 */
#include "scene/models/qzscene_soundvoices.h"

#include "system/qzsyssound.h"

bool qzscene_soundvoices::IsPlaying(qzsoundinstance* instance)
{
    qzsyssound* system = qzsyssound::GetCurrent();
    // The null tests must stay ahead of the call: the short circuit keeps a null system from being
    // dereferenced.
    return system != nullptr && instance != nullptr && system->IsPlaying(instance);
}

void qzscene_soundvoices::Play(qzsoundinstance* instance, bool loop, double speed, double volume)
{
    if (qzsyssound* system = qzsyssound::GetCurrent(); system != nullptr && instance != nullptr)
    {
        system->Play(instance, loop, speed, volume);
    }
}

void qzscene_soundvoices::Play3D(qzsoundinstance* instance, bool loop, const qzvector3d& position,
                                 const qzvector3d& velocity, double speed, double volume)
{
    if (qzsyssound* system = qzsyssound::GetCurrent(); system != nullptr && instance != nullptr)
    {
        system->Play3D(instance, loop, position, velocity, speed, volume);
    }
}

void qzscene_soundvoices::Update2D(qzsoundinstance* instance, double speed, double volume)
{
    if (qzsyssound* system = qzsyssound::GetCurrent(); system != nullptr && instance != nullptr)
    {
        system->Update2D(instance, speed, volume);
    }
}

void qzscene_soundvoices::Update3D(qzsoundinstance* instance, const qzvector3d& position, const qzvector3d& velocity,
                                   double speed, double volume)
{
    if (qzsyssound* system = qzsyssound::GetCurrent(); system != nullptr && instance != nullptr)
    {
        system->Update3D(instance, position, velocity, speed, volume);
    }
}

void qzscene_soundvoices::Stop(qzsoundinstance* instance)
{
    if (qzsyssound* system = qzsyssound::GetCurrent(); system != nullptr && instance != nullptr)
    {
        system->Stop(instance);
    }
}
