// The simulator's settings files: the input is each of main.mcf, a scenery's conditions file, a flight-time
// list, a pilot's file and the aircraft scaling table in a user folder of this process, read by its loader.
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "qzfuzz_input.h"
#include "sim/qzsim_userfolders.h"
#include "sim/settings/config_player.h"
#include "sim/settings/qzflighttimes.h"
#include "sim/settings/qzsim_aircraftscaling.h"
#include "sim/settings/qzsim_settingsfiles.h"

#include <cstddef>
#include <cstdint>

namespace
{
// The user folder, made once per process as the program makes it; its log stays in /dev/null.
const std::string& UserFolder()
{
    static const std::string folder = []
    {
        const uint8_t none = 0;
        const std::string marker = qzfuzz_WriteFile("user.marker", &none, 0);
        const std::string user = marker.substr(0, marker.size() - 11) + "user/";
        qzsim::CreateUserFolders(qzfuzz_String(user));
        qzsysdebug_SetLogFileName(qzstring("/dev/null"));
        return user;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string user = UserFolder();
    const qzstring userText = qzfuzz_String(user);
    const char* const names[] = {"user/config/main.mcf", "user/config/scenery_fuzz.qzc",
                                 "user/config/flighttime_aircraft.mcf", "user/config/player0.mcf",
                                 "user/config/aircraft_scaling.qzc"};
    for (const char* name : names)
    {
        qzfuzz_WriteFile(name, data, size);
    }
    qzsim::LoadMainSettings(userText, true, qzstring());
    qzsim::LoadSceneryConditions(qzstring("fuzz"));
    qzflighttimes times;
    qzsim::LoadFlightTimes(qzstring("flighttime_aircraft"), times);
    times.AddTime(qzstring("Trainer40"), 1.0);
    config_player player;
    const start_position* start = nullptr;
    qzsim::LoadPlayerConfig(nullptr, player, start, qzfuzz_String(user + "config/player0.mcf"));
    qzsim::ForgetAircraftScaling();
    qzsim::GetAircraftScaling(qzstring("trainer40/default"), qzfuzz_String(user + "config/"));
    return 0;
}
