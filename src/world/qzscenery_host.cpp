/*
 * Gives scenery code one access point to the services of the surrounding program, with fallbacks
 * when no host is installed. The fallback methods ignore their input and do nothing or return
 * fixed values, except that the current conditions are read from the shared scenery conditions.
 */
#include "world/qzscenery_host.h"

#include "world/qzsceneryconditions.h"
#include "world/qzsceneryconditions_scenery.h"

namespace
{
// Returned by reference so that Set can replace the pointer Get reads; the local static is
// initialised on first use.
qzscenery_host*& InstalledHost()
{
    static qzscenery_host* host = nullptr;
    return host;
}
} // namespace

qzscenery_host& qzscenery_host::Get()
{
    static qzscenery_host defaults;
    qzscenery_host* host = InstalledHost();
    return host != nullptr ? *host : defaults;
}

void qzscenery_host::Set(qzscenery_host* host)
{
    // Only the pointer is stored and the previous host is not deleted, so an installed host must
    // outlive its use; null brings back the defaults.
    InstalledHost() = host;
}

void qzscenery_host::SetLoadScreenText(const qzstring& text)
{
    static_cast<void>(text);
}

qzstring qzscenery_host::GetLanguageCode() const
{
    return qzstring("en");
}

qzscenery_extension* qzscenery_host::CreateContestObjects(const qzfile_chunkref& definition)
{
    static_cast<void>(definition);
    return nullptr;
}

qzscenery_extension* qzscenery_host::CreateHeliCourse(const qzfile_chunkref& definition)
{
    static_cast<void>(definition);
    return nullptr;
}

void qzscenery_host::StopRecordingAndPlayback()
{
}

void qzscenery_host::BeginLoadScreen(const qzstring& text)
{
    static_cast<void>(text);
}

void qzscenery_host::EndLoadScreen()
{
}

bool qzscenery_host::IsSoundOn() const
{
    return false;
}

void qzscenery_host::SuspendSound()
{
}

void qzscenery_host::ResumeSound()
{
}

void qzscenery_host::SetSceneryName(const qzstring& name)
{
    static_cast<void>(name);
}

qzstring qzscenery_host::GetUserDataFolder() const
{
    return qzstring();
}

void qzscenery_host::SaveFlightTimes(const qzstring& stem)
{
    static_cast<void>(stem);
}

void qzscenery_host::SaveSceneryConditions()
{
}

void qzscenery_host::LoadSceneryConditions(const qzstring& sceneryName)
{
    static_cast<void>(sceneryName);
}

void qzscenery_host::ApplyConditions()
{
}

qzsceneryconditions qzscenery_host::GetCurrentConditions() const
{
    return qzsceneryconditions_scenery::Get().conditions;
}

double qzscenery_host::GetTimeOfDay() const
{
    // qzscenery_GetSunTime turns this into hour 0.
    return 0.0;
}

bool qzscenery_host::AreTreesEnabled() const
{
    return true;
}

int32_t qzscenery_host::GetTreeQuality() const
{
    // Quality 1 drops five plants in every run of ten: counter steps 0 to 4 go, 5 to 9 stay.
    return 1;
}

void qzscenery_host::DeletePlayersSceneryHelpers()
{
}
