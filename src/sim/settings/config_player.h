#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"
#include "sim/settings/window_position.h"
#include "world/start_position.h"

class config_player_slot;
class qzsimplayer;

// One pilot's own record, embedded in the pilot: network name, controller, the start position last flown
// from, which info windows show and where. Files reach it through one staging record whose keys are bound
// to its fields: copy a pilot's record into GetStaging() before writing and back after reading.
// Render thread, one load or save at a time.
class config_player
{
public:
    // Indices of window_positions, in the order their keys are registered.
    enum window : uint32_t
    {
        kFlightInfo,
        kAircraft,
        kWind,
        kVario,
        kSpeed,
        kRadar,
        kRadio,
        kModelFunctions,
        kMultiplayer,
        kWindowCount
    };

    config_player();

    // The registered type: a {owner, record} slot, made with a null owner and a default record.
    static qztype& GetType();
    // The module-wide slot whose record the keys are bound to; readers and writers pass its address.
    static config_player_slot& GetStaging();

    // Copies every field, the whole special start position included.
    void Assign(const config_player& source);

    qzstring network_name;
    bool aerobatic_grid[2] = {false, false}; // state of the two aerobatic grid commands; not in files
    start_position special_start_position;   // where the pilot last flew from
    qzstring unique_controller_id;
    bool show_flightinfo = false;
    bool show_aircraft = false;
    bool show_wind = false;
    bool show_vario = false;
    bool show_speed = false;
    bool show_radar = false;
    bool show_radio = false;
    bool show_modelfunctions = true;
    bool show_player_tags = true;
    bool show_chat = true;
    bool show_further_info = true; // toggled by the in-flight windows; not in files
    bool show_multiplayer_info = true;
    bool vario_sound = true;
    window_position window_positions[kWindowCount];
};

// The registry's object for a pilot's record: the pilot it belongs to, in front of the record.
class config_player_slot
{
public:
    QZ_DECLARE_TYPE(config_player_slot, void, "config_player");

    qzsimplayer* owner = nullptr; // the pilot being read or written; null outside a load or save
    config_player record;
};
