#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring.h"
#include "world/qzsceneryconditions.h"

#include <cstdint>
#include <vector>

class qzsysnet;
struct qzsysnet_gameconditions;

// The frame's share of a running session for the pilot in slot 0 (the only one with a client object): the
// multiplayer info window refreshed, a change of the own aircraft or (from the master) of the flight conditions
// sent as game info, the own aircraft's state broadcast once an update interval, then the queued events applied
// in order (join answers, a server gone, players, states, chat lines, game infos, clock offsets) and the network
// players moved. Runs on the frame step's thread, between the air data and the controllers.

// What the step reaches outside the session; the program keeps the defaults, tests replace them.
struct simnet_sessionservices
{
    // The master sends no conditions while the general settings window is shown.
    qzfunction<bool()> settings_window_shown;
    // A master's scenery other than the loaded one: false when it is no plain folder name or not installed.
    qzfunction<bool(const qzstring& name)> load_scenery;
    // Received conditions and time of day (0..1) become the current ones: applied, the wind set from them.
    qzfunction<void(const qzsceneryconditions& conditions, double timeOfDay)> apply_conditions;
    // An accepted join brings back the pilot's chat and multiplayer info windows as the pilot left them.
    qzfunction<void()> restore_windows;
    // The own aircraft: false when the pilot has none in the scene; else its scene-model id, the selected model's
    // name and its scale.
    qzfunction<bool(int32_t& modelId, qzstring& name, double& scale)> own_aircraft;
    // An accepted join with voice: the client object's voice client connects to the voice server (address in host
    // order) with the playback volume, the activation level and the identity setting (made when empty).
    qzfunction<void(qzsysnet& client, uint32_t address, int32_t port, double playback, float activation,
                    qzstring& identity, const qzstring& name)>
        connect_voice;
};

simnet_sessionservices& simnet_GetSessionServices();
void simnet_ResetSessionServices();

// The per-frame step; now is the frame clock (s).
void simnet_Update(double now);
// The chat window's input: the line shown with the own name and sent to the others (not back to this simulator).
// Nothing without a session or for an empty text.
void simnet_OnChatText(const qzstring& text);

// The wire form of a chat line: the low 8 bits of each unit (256 and above as '?'), at most 255 of them, then a
// zero byte.
std::vector<uint8_t> simnet_ChatPayload(const qzstring& text);
// A received chat line as the window shows it: up to the first zero byte or the payload's end, control characters
// as '?', the GUI's colour marks defused.
qzstring simnet_ChatTextFromPayload(const uint8_t* payload, uint32_t length);
// Conditions from another simulator: a value that is not finite keeps the current one, the rest is held to the
// conditions window's ranges. The same for a time of day (0..1).
qzsceneryconditions simnet_SanitizeConditions(const qzsceneryconditions& received, const qzsceneryconditions& current);
double simnet_SanitizeTimeOfDay(double received, double current);
// Whether the block's conditions and time of day differ from the current ones beyond the sending thresholds
// (0.001 for wind, visibility and time of day, 0.01 for the cloud values).
bool simnet_ConditionsDiffer(const qzsysnet_gameconditions& block, const qzsceneryconditions& current,
                             double timeOfDay);
