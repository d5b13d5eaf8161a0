#include "sim/settings/config_scenery.h"

#include "core/qzmember_declare.h"

qzsettings_simulator& config_scenery::GetStaging()
{
    static qzsettings_simulator staging;
    return staging;
}

void config_scenery::DeclareMembers(qztype& type)
{
    qzsettings_simulator& s = GetStaging();
    qzsceneryconditions& c = s.conditions;
    type.AddMember(qzmember_DeclareStatic("time_of_day", &s.time_of_day));
    type.AddMember(qzmember_DeclareStatic("wind_direction", &c.wind_direction));
    type.AddMember(qzmember_DeclareStatic("wind_speed", &c.wind_speed));
    type.AddMember(qzmember_DeclareStatic("wind_variation", &c.wind_variation));
    type.AddMember(qzmember_DeclareStatic("wind_turbulence", &c.wind_turbulence));
    type.AddMember(qzmember_DeclareStatic("wind_thermals", &c.wind_thermals));
    type.AddMember(qzmember_DeclareStatic("wind_thermal_max_height", &c.wind_thermal_max_height));
    type.AddMember(qzmember_DeclareStatic("visibility", &c.visibility));
    type.AddMember(qzmember_DeclareStatic("clouds", &c.clouds));
    type.AddMember(qzmember_DeclareStatic("hiscores", &s.hiscores));
    type.AddMember(qzmember_DeclareStatic("hiscores_heli_precision", &s.hiscores_heli_precision));
}
