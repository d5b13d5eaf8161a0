/*
 * Passes the wind fields' requests for a helper model on to the simulator: loading through
 * qzsim::LoadHelperObject, finding and removing by id through the aircraft host. No state is kept
 * here.
 */
#include "sim/qzsim_windhelperhost.h"

#include "core/strings/qzstring.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_loadmodel.h"

#include <cstdint>

namespace
{
// Turns a null text into an empty string, so the loader gets a string for each argument.
qzstring Text(const char* text)
{
    return qzstring::ConstructFromChars(UINT64_MAX, text != nullptr ? text : "");
}
} // namespace

int32_t qzsim_windhelperhost::LoadHelperObject(const char* name, const char* modelName, const char* folder,
                                               const char* extra, const char* soundFolder)
{
    return qzsim::LoadHelperObject(Text(name), Text(modelName), Text(folder), Text(extra), Text(soundFolder));
}

bool qzsim_windhelperhost::HasSceneModel(int32_t id)
{
    return qzsim::GetAircraftHost().FindSceneModel(id) != nullptr;
}

void qzsim_windhelperhost::RemoveSceneModel(int32_t id)
{
    // The scene may have gone, and the id with it, before the scenery's wind fields.
    if (HasSceneModel(id))
    {
        qzsim::GetAircraftHost().RemoveSceneModel(id);
    }
}
