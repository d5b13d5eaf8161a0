#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"
#include "sim/settings/qzsettings_model.h"
#include "world/qzsceneryconditions.h"

#include <cstdint>

// The simulator settings kept from one run to the next: both pilots' aircraft, the scenery, sound, network,
// display switches and USB interface values (main.mcf), plus the flight conditions, time of day and high
// scores of the current scenery (its own conditions file) and values that stay in memory. One current
// instance and one staging instance bound to the scenery conditions keys. Render thread; no lock.
class qzsettings_simulator
{
public:
    QZ_DECLARE_TYPE(qzsettings_simulator, void, "qzsettings_simulator");

    static constexpr uint64_t kHighScoreCount = 64;

    qzsettings_simulator();

    static qztype& GetType() { return qztype::Get<qzsettings_simulator>(); }

    // Deep copy of every field, kept in files or not.
    void Assign(const qzsettings_simulator& source);
    // Takes the source's texts, swaps the lists and copies the rest: the source stays valid, its texts empty
    // and its lists holding this record's former elements. Resets the current settings to a fresh record.
    void MoveAssign(qzsettings_simulator& source);
    // The model folder of a pilot's aircraft: model_path followed by model; slot 1 the second pilot's, any other
    // slot the first's.
    qzstring GetModelPath(int32_t slot) const;

    // The pilot's model settings by the same rule.
    const qzsettings_model& GetModelSettings(int32_t slot) const
    {
        return slot == 1 ? model_settings1 : model_settings0;
    }

    qzsettings_model model_settings0; // pilot 0's aircraft
    qzsettings_model model_settings1; // pilot 1's aircraft
    qzstring scenery;                 // scenery folder name
    int32_t splitscreen = 0;          // 0 none, 1 horizontal, 2 vertical
    float music_volume = 0.25f;
    float extras_volume = 0.75f;
    float vario_volume = 0.75f;
    bool music_on = true;
    bool music_restart_after_crash = true;
    int32_t music_play_mode = 0; // 0 none, 1 next in list order, 2 a random other song
    qzlist<qzstring> music_list;
    double network_mp_delta_time = 0.25; // s between two model-state broadcasts
    qzstring network_myserver_session_name;
    uint32_t network_myserver_ip_port = 51000;
    uint32_t network_myserver_max_players = 8;
    qzstring network_myserver_password; // from the host dialog; never written to a file
    bool network_myserver_vc_enabled = true;
    uint32_t network_server_ip_address[4] = {127, 0, 0, 1}; // most significant part first
    uint32_t network_server_ip_port = 51000;
    qzstring network_vc_identity;
    qzstring network_vc_server_keypair;
    qzstring network_vc_password; // what the voice server asks of its clients; empty: the session's password
    float network_vc_playback_volume_rel = 0.75f;
    float network_vc_speaking_volume_rel = 0.0f;
    qzstring network_central_server_host; // empty: no central server, so no lookup and no internet search
    uint32_t network_central_server_port = 51000;
    qzstring network_lan_broadcast_address; // where LAN searches go; tests set a loopback broadcast address
    // Where sceneries can be downloaded, named when a session's scenery is not installed; empty: not named.
    qzstring network_scenery_download_address;
    qzstring user_folder; // not in a file: kept across a reset; the configuration folder is this + "config/"
    bool show_windfield = false;
    bool show_smoke = true;
    bool show_mouse_steering_position = true;
    bool show_virtualgrid = false;
    bool show_f3agrid = false; // aerobatic box grid
    bool show_position_guideline = false;
    bool use_modeleditor = true;
    bool use_multiplayer = true;
    qzsceneryconditions conditions;                // current flight conditions
    qzlist<qzsceneryconditions> condition_presets; // the loaded scenery's, filled by the scenery reader
    double time_of_day = 0.0;                      // 0..1
    qzlist<double> hiscores;                       // contest high scores of the scenery
    qzlist<double> hiscores_heli_precision;
    double mouse_factors[8] = {15.0, 15.0, 2.0, 0.0, 10.0, 10.0, 100.0, 15.0}; // scale factors of mouse steering
    bool show_controller_warning = true;
    // Parameters of the USB interface cable and the USB game-controller adapter, for the device search.
    int32_t usb_cable_pulse_min = 4000;
    int32_t usb_cable_pulse_max = 12000;
    int32_t usb_cable_pulse_mul = 8;
    int32_t usb_cable_pulse_len = 55;
    int32_t usb_padlink_min = 0;
    int32_t usb_padlink_max = 32760;
    int32_t usb_padlink_mul = 2;
};
