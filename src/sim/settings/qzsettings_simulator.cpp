/*
 * Builds the default settings record, binds part of it to file keys, and copies or moves whole
 * records. The flight conditions and presets, time of day, score lists, mouse factors, session
 * password and user folder get no key here, yet Assign and MoveAssign carry them too. A new field
 * therefore needs a default and a line in MoveAssign, and a key only if this type's file is to
 * keep it; Assign picks it up by itself.
 */
#include "sim/settings/qzsettings_simulator.h"

#include "core/qzversion.h"
#include "core/types/qzmember_declare.h"
#include "world/qzdefaultcontent.h"

#include <algorithm>
#include <iterator>

namespace
{
// The string move may hand the destination's old heap text back; the source is to end up empty.
void TakeSettingText(qzstring& to, qzstring& from)
{
    // The order matters: the text has to be moved out before the source is cleared.
    to.MoveAssign(from);
    from.Clear();
}
} // namespace

// Sets the defaults that the field initialisers in the class do not give. The session name is
// joined from adjacent literals, so QZ_PRODUCT_NAME must be a string literal. The second pilot's
// aircraft stays empty, as do the first pilot's configuration, paint and display name.
qzsettings_simulator::qzsettings_simulator()
    : scenery(qzdefaultcontent::kScenery)
    , network_myserver_session_name(QZ_PRODUCT_NAME " Multiplayer Session")
    , network_lan_broadcast_address("255.255.255.255")
    , hiscores(kHighScoreCount)
    , hiscores_heli_precision(kHighScoreCount)
{
    model_settings0.model_path = qzstring(qzdefaultcontent::kAircraftFolder);
    model_settings0.model = qzstring(qzdefaultcontent::kAircraft);
    // The geometry is named too: an empty one would send a fresh user's first start down the failed-load path.
    model_settings0.model_geometry = qzstring(qzdefaultcontent::kAircraft);
}

// The key texts are what stands in the file: a field may be renamed freely, but a changed key no
// longer matches files already written.
void qzsettings_simulator::DeclareMembers(qztype& type)
{
    using R = qzsettings_simulator;
    // Both pilots' choices are records of their own, with the keys that qzsettings_model declares.
    type.AddMember(qzmember_Declare("model_settings0", &R::model_settings0));
    type.AddMember(qzmember_Declare("model_settings1", &R::model_settings1));
    type.AddMember(qzmember_Declare("scenery", &R::scenery));
    type.AddMember(qzmember_Declare("splitscreen", &R::splitscreen));
    type.AddMember(qzmember_Declare("show_windfield", &R::show_windfield));
    type.AddMember(qzmember_Declare("show_controller_warning", &R::show_controller_warning));
    type.AddMember(qzmember_Declare("show_mouse_steering_position", &R::show_mouse_steering_position));
    type.AddMember(qzmember_Declare("show_smoke", &R::show_smoke));
    type.AddMember(qzmember_Declare("show_virtualgrid", &R::show_virtualgrid));
    type.AddMember(qzmember_Declare("show_f3agrid", &R::show_f3agrid));
    type.AddMember(qzmember_Declare("show_position_guideline", &R::show_position_guideline));
    type.AddMember(qzmember_Declare("music_on", &R::music_on));
    type.AddMember(qzmember_Declare("music_volume", &R::music_volume));
    type.AddMember(qzmember_Declare("extras_volume", &R::extras_volume));
    type.AddMember(qzmember_Declare("vario_volume", &R::vario_volume));
    type.AddMember(qzmember_Declare("music_restart_after_crash", &R::music_restart_after_crash));
    type.AddMember(qzmember_Declare("music_play_mode", &R::music_play_mode));
    type.AddMember(qzmember_Declare("music_list", &R::music_list));
    type.AddMember(qzmember_Declare("use_modeleditor", &R::use_modeleditor));
    type.AddMember(qzmember_Declare("use_multiplayer", &R::use_multiplayer));
    type.AddMember(qzmember_Declare("network_mp_delta_time", &R::network_mp_delta_time));
    type.AddMember(qzmember_Declare("network_myserver_session_name", &R::network_myserver_session_name));
    type.AddMember(qzmember_Declare("network_myserver_ip_port", &R::network_myserver_ip_port));
    type.AddMember(qzmember_Declare("network_myserver_max_players", &R::network_myserver_max_players));
    type.AddMember(qzmember_Declare("network_myserver_vc_enabled", &R::network_myserver_vc_enabled));
    // The four address parts are bound together as one array member under a single key.
    type.AddMember(qzmember_Declare("network_server_ip_address", &R::network_server_ip_address));
    type.AddMember(qzmember_Declare("network_server_ip_port", &R::network_server_ip_port));
    type.AddMember(qzmember_Declare("network_vc_server_keypair", &R::network_vc_server_keypair));
    type.AddMember(qzmember_Declare("network_vc_identity", &R::network_vc_identity));
    type.AddMember(qzmember_Declare("network_vc_password", &R::network_vc_password));
    type.AddMember(qzmember_Declare("network_vc_playback_volume_rel", &R::network_vc_playback_volume_rel));
    type.AddMember(qzmember_Declare("network_vc_speaking_volume_rel", &R::network_vc_speaking_volume_rel));
    type.AddMember(qzmember_Declare("network_central_server_host", &R::network_central_server_host));
    type.AddMember(qzmember_Declare("network_central_server_port", &R::network_central_server_port));
    type.AddMember(qzmember_Declare("network_lan_broadcast_address", &R::network_lan_broadcast_address));
    type.AddMember(qzmember_Declare("network_scenery_download_address", &R::network_scenery_download_address));
    type.AddMember(qzmember_Declare("usb_cable_pulse_min", &R::usb_cable_pulse_min));
    type.AddMember(qzmember_Declare("usb_cable_pulse_max", &R::usb_cable_pulse_max));
    type.AddMember(qzmember_Declare("usb_cable_pulse_mul", &R::usb_cable_pulse_mul));
    type.AddMember(qzmember_Declare("usb_cable_pulse_len", &R::usb_cable_pulse_len));
    type.AddMember(qzmember_Declare("usb_padlink_min", &R::usb_padlink_min));
    type.AddMember(qzmember_Declare("usb_padlink_max", &R::usb_padlink_max));
    type.AddMember(qzmember_Declare("usb_padlink_mul", &R::usb_padlink_mul));
}

void qzsettings_simulator::Assign(const qzsettings_simulator& source)
{
    // Every member copies deeply (texts, lists and their elements); self-assignment is harmless.
    *this = source;
}

// Lists every field by hand, because texts are taken over and lists swapped rather than copied; a
// field left out here would silently keep its old value in the destination.
void qzsettings_simulator::MoveAssign(qzsettings_simulator& source)
{
    // A move onto itself would otherwise clear every text through TakeSettingText.
    if (&source == this)
    {
        return;
    }
    model_settings0.MoveAssign(source.model_settings0);
    model_settings1.MoveAssign(source.model_settings1);
    TakeSettingText(scenery, source.scenery);
    splitscreen = source.splitscreen;
    music_volume = source.music_volume;
    extras_volume = source.extras_volume;
    vario_volume = source.vario_volume;
    music_on = source.music_on;
    music_restart_after_crash = source.music_restart_after_crash;
    music_play_mode = source.music_play_mode;
    // A swap hands the former elements to the source. If this record holds songs A and B and the
    // source holds C, this one ends with C and the source with A and B.
    music_list.Swap(source.music_list);
    network_mp_delta_time = source.network_mp_delta_time;
    TakeSettingText(network_myserver_session_name, source.network_myserver_session_name);
    network_myserver_ip_port = source.network_myserver_ip_port;
    network_myserver_max_players = source.network_myserver_max_players;
    TakeSettingText(network_myserver_password, source.network_myserver_password);
    network_myserver_vc_enabled = source.network_myserver_vc_enabled;
    // Built-in arrays cannot be assigned, so the four parts are copied one by one.
    std::copy(std::begin(source.network_server_ip_address), std::end(source.network_server_ip_address),
              network_server_ip_address);
    network_server_ip_port = source.network_server_ip_port;
    TakeSettingText(network_vc_identity, source.network_vc_identity);
    TakeSettingText(network_vc_server_keypair, source.network_vc_server_keypair);
    TakeSettingText(network_vc_password, source.network_vc_password);
    network_vc_playback_volume_rel = source.network_vc_playback_volume_rel;
    network_vc_speaking_volume_rel = source.network_vc_speaking_volume_rel;
    TakeSettingText(network_central_server_host, source.network_central_server_host);
    network_central_server_port = source.network_central_server_port;
    TakeSettingText(network_lan_broadcast_address, source.network_lan_broadcast_address);
    TakeSettingText(network_scenery_download_address, source.network_scenery_download_address);
    // The folder moves like any other text. A freshly built record has an empty one, so a caller
    // that resets the settings and wants to keep the folder must carry it over itself.
    TakeSettingText(user_folder, source.user_folder);
    show_windfield = source.show_windfield;
    show_smoke = source.show_smoke;
    show_mouse_steering_position = source.show_mouse_steering_position;
    show_virtualgrid = source.show_virtualgrid;
    show_f3agrid = source.show_f3agrid;
    show_position_guideline = source.show_position_guideline;
    use_modeleditor = source.use_modeleditor;
    use_multiplayer = source.use_multiplayer;
    conditions.MoveAssign(source.conditions);
    condition_presets.Swap(source.condition_presets);
    time_of_day = source.time_of_day;
    // The list objects stay in place and only their contents change hands, so the addresses that
    // the scenery conditions keys hold into the staging record remain valid. If staging is the
    // source, it is left with this record's former scores and has to be filled again before the
    // next write.
    hiscores.Swap(source.hiscores);
    hiscores_heli_precision.Swap(source.hiscores_heli_precision);
    // The eight factors are a built-in array as well and have no file key, so a moved record
    // brings its own along.
    std::copy(std::begin(source.mouse_factors), std::end(source.mouse_factors), mouse_factors);
    show_controller_warning = source.show_controller_warning;
    usb_cable_pulse_min = source.usb_cable_pulse_min;
    usb_cable_pulse_max = source.usb_cable_pulse_max;
    usb_cable_pulse_mul = source.usb_cable_pulse_mul;
    usb_cable_pulse_len = source.usb_cable_pulse_len;
    usb_padlink_min = source.usb_padlink_min;
    usb_padlink_max = source.usb_padlink_max;
    usb_padlink_mul = source.usb_padlink_mul;
}

// Joins the two texts as they stand and adds no separator: "aircraft/" and "foo" give
// "aircraft/foo", but "aircraft" and "foo" would give "aircraftfoo". When both are empty, as for
// the second pilot by default, the result is empty.
qzstring qzsettings_simulator::GetModelPath(int32_t slot) const
{
    const qzsettings_model& settings = GetModelSettings(slot);
    // A copy is extended, so the stored folder setting stays unchanged.
    qzstring path = settings.model_path;
    path.Append(settings.model);
    return path;
}
