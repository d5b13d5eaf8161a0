/*
 * Sets up a pilot record's defaults and ties file keys to the fields of one shared staging slot.
 * Registration stores addresses inside that slot, so loads and saves through these keys touch the
 * slot and not a pilot's own record.
 */
#include "sim/settings/config_player.h"

#include "core/types/qzmember_declare.h"

config_player::config_player()
{
    // Neither of these two fields has a key below, so a load leaves them as the staging record
    // holds them.
    special_start_position.type_all = true;
    special_start_position.acft_radius = start_position::kRadius;
}

qztype& config_player::GetType()
{
    // The type describes the slot, so an object passed with it must be a whole slot and not a bare
    // config_player.
    return qztype::Get<config_player_slot>();
}

config_player_slot& config_player::GetStaging()
{
    // Built on the first call and kept at one address until the program ends, which the registered
    // pointers depend on.
    static config_player_slot staging;
    return staging;
}

void config_player::Assign(const config_player& source)
{
    // Every member copies deeply: the start position's texts and mode list too.
    *this = source;
}

void config_player_slot::DeclareMembers(qztype& type)
{
    // These must be references into the static slot: a copy would leave the type holding addresses
    // of a dead local.
    config_player& r = config_player::GetStaging().record;
    start_position& p = r.special_start_position;
    type.AddMember(qzmember_DeclareStatic("network_name", &r.network_name));
    type.AddMember(qzmember_DeclareStatic("startpos_special_mode", &p.special_mode));
    // The key says matrix but has always held the position alone.
    type.AddMember(qzmember_DeclareStatic("startpos_aircraft_world_matrix", &p.acft_position));
    type.AddMember(qzmember_DeclareStatic("startpos_aircraft_orientation", &p.acft_angle));
    type.AddMember(qzmember_DeclareStatic("startpos_viewer_world_matrix", &p.viewer_matrix));
    type.AddMember(qzmember_DeclareStatic("startpos_winch_position", &p.winch_position));
    type.AddMember(qzmember_DeclareStatic("startpos_winch_orientation", &p.winch_orientation));
    type.AddMember(qzmember_DeclareStatic("startpos_pulley_position", &p.pulley_position));
    type.AddMember(qzmember_DeclareStatic("startpos_pulley_orientation", &p.pulley_orientation));
    type.AddMember(qzmember_DeclareStatic("unique_controller_id", &r.unique_controller_id));
    type.AddMember(qzmember_DeclareStatic("show_flightinfo", &r.show_flightinfo));
    type.AddMember(qzmember_DeclareStatic("show_aircraft", &r.show_aircraft));
    type.AddMember(qzmember_DeclareStatic("show_wind", &r.show_wind));
    type.AddMember(qzmember_DeclareStatic("show_vario", &r.show_vario));
    type.AddMember(qzmember_DeclareStatic("vario_sound", &r.vario_sound));
    type.AddMember(qzmember_DeclareStatic("show_speed", &r.show_speed));
    type.AddMember(qzmember_DeclareStatic("show_radar", &r.show_radar));
    type.AddMember(qzmember_DeclareStatic("show_radio", &r.show_radio));
    type.AddMember(qzmember_DeclareStatic("show_modelfunctions", &r.show_modelfunctions));
    type.AddMember(qzmember_DeclareStatic("show_multiplayer_info", &r.show_multiplayer_info));
    type.AddMember(qzmember_DeclareStatic("show_chat", &r.show_chat));
    type.AddMember(qzmember_DeclareStatic("show_player_tags", &r.show_player_tags));
    // Each key is paired with its array entry by hand. A new window needs an enumerator before
    // kWindowCount, which sizes the array, and a line here; without the line its position is not
    // part of the registered type.
    window_position* w = r.window_positions;
    type.AddMember(qzmember_DeclareStatic("window_pos_flightinfo", &w[config_player::kFlightInfo]));
    type.AddMember(qzmember_DeclareStatic("window_pos_aircraft", &w[config_player::kAircraft]));
    type.AddMember(qzmember_DeclareStatic("window_pos_wind", &w[config_player::kWind]));
    type.AddMember(qzmember_DeclareStatic("window_pos_vario", &w[config_player::kVario]));
    type.AddMember(qzmember_DeclareStatic("window_pos_speed", &w[config_player::kSpeed]));
    type.AddMember(qzmember_DeclareStatic("window_pos_radar", &w[config_player::kRadar]));
    type.AddMember(qzmember_DeclareStatic("window_pos_radio", &w[config_player::kRadio]));
    type.AddMember(qzmember_DeclareStatic("window_pos_modelfunctions", &w[config_player::kModelFunctions]));
    type.AddMember(qzmember_DeclareStatic("window_pos_multiplayer", &w[config_player::kMultiplayer]));
}
