/*
 * Publishes the fields of a scenery's description to the type system, each as a pair of text name
 * and member pointer. The lists are registered as whole members; what stands inside a start
 * position or a wind preset is declared by that type's own DeclareMembers.
 */
#include "world/scenery_info.h"

#include "core/types/qzmember_declare.h"

// Text and field are separate: renaming a C++ field leaves its registered name as it was until the
// string here is changed too.
void scenery_info::DeclareMembers(qztype& type)
{
    using R = scenery_info;
    type.AddMember(qzmember_Declare("time_of_day", &R::time_of_day));
    type.AddMember(qzmember_Declare("visibility", &R::visibility));
    type.AddMember(qzmember_Declare("height_offset", &R::height_offset));
    type.AddMember(qzmember_Declare("sun_backlight_strength", &R::sun_backlight_strength));
    type.AddMember(qzmember_Declare("has_ocean", &R::has_ocean));
    type.AddMember(qzmember_Declare("ocean_level_base", &R::ocean_level_base));
    type.AddMember(qzmember_Declare("ocean_level_delta", &R::ocean_level_delta));
    type.AddMember(qzmember_Declare("f3a_grid", &R::f3a_grid));
    type.AddMember(qzmember_Declare("f3a_grid_angle", &R::f3a_grid_angle));
    type.AddMember(qzmember_Declare("f3a_grid_position", &R::f3a_grid_position));
    type.AddMember(qzmember_Declare("start_positions", &R::start_positions));
    type.AddMember(qzmember_Declare("photo_spheres", &R::photo_spheres));
    type.AddMember(qzmember_Declare("dynamic_objects", &R::dynamic_objects));
    type.AddMember(qzmember_Declare("wind_settings", &R::wind_settings));
    type.AddMember(qzmember_Declare("windfields", &R::windfields));
    type.AddMember(qzmember_Declare("descriptions_ml", &R::descriptions_ml));
}

QZ_REGISTER_TYPE(scenery_info);
