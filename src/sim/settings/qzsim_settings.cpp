#include "sim/settings/qzsim_settings.h"

#include "sim/settings/config_player.h"
#include "sim/settings/config_scenery.h"
#include "sim/settings/qzflighttimes.h"
#include "sim/settings/qzsettings_model.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/window_position.h"

namespace qzsim
{
qzsettings_simulator& GetSettings()
{
    static qzsettings_simulator current;
    return current;
}

void StepTimeOfDay(double minutes)
{
    double& timeOfDay = GetSettings().time_of_day;
    // Below 1 so that one step forward from the end of the day lands early in the next.
    double t = timeOfDay >= 0.0 ? (timeOfDay <= 0.999 ? timeOfDay : 0.999) : 0.0;
    t += minutes / 1440.0;
    if (t >= 1.0)
    {
        t -= 1.0;
    }
    else if (t < 0.0)
    {
        t += 1.0;
    }
    timeOfDay = t;
}
} // namespace qzsim

// The settings records register here, in one file, so that their order is fixed: each staging record is
// built before the type that binds its fields, and at exit everything dies in the reverse order, the
// binding types before the records they point into.
QZ_REGISTER_TYPE(qzsettings_model);
QZ_REGISTER_TYPE(qzsettings_simulator);

namespace
{
[[maybe_unused]] const qzsettings_simulator& s_StagingSettings = config_scenery::GetStaging();
}

QZ_REGISTER_TYPE(config_scenery);

namespace
{
[[maybe_unused]] const config_player_slot& s_StagingPlayer = config_player::GetStaging();
}

QZ_REGISTER_TYPE(window_position);
QZ_REGISTER_TYPE(config_player_slot);
QZ_REGISTER_TYPE(qzflighttime);
QZ_REGISTER_TYPE(qzflighttimes);
