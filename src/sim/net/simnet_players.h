#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "sim/gui/qzguiviewwindow_radar.h"
#include "sim/qzsim_programframehost.h"
#include "sim/qzsimplayer.h"

#include <cstdint>
#include <vector>

class qzscene;
class qzscenemodel;
class qzsysnet;
class qzsysnet_player;
struct qzsysnet_message;
struct qzsysnet_player_simulator;

// The other players of a session as the simulator shows them: one record per player (a copy of the client
// object's entry with the simulator part), the aircraft model loaded for it, the ring of its last 128 state
// messages and the replay of its state two update intervals behind its clock, interpolated between the two
// stored states around that time. Everything on the thread of the simulator's frame step.

// Chat and tag colour of a player id; ids past the table wrap around (16 takes the colour of 0).
struct simnet_colour
{
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

simnet_colour simnet_GetPlayerColour(int32_t id);

// How a received model name is loaded: the catalogue name is the name cut before its first "__"; the base name
// drops a closing "__" and three digits, which mark a model the player changed.
struct simnet_modelname
{
    qzstring catalogue;
    qzstring base;
    bool modified = false;
};

simnet_modelname simnet_SplitModelName(const qzstring& name);
// A name from another player may only name a catalogue entry: one with '/', '\', "..", ':' or control characters
// is not looked up at all.
bool simnet_IsSafeModelName(const qzstring& name);
// A scale from another player: not a number, infinite or not positive becomes 1, the rest is kept within the
// aircraft scaling range.
double simnet_SanitizeModelScale(double scale);

// The kind-20 record of a state payload: scene time and frame clock of the sender. The walk stops at a record
// whose size is not a multiple of 4 or passes the bytes left; false without such a record or when it carries
// fewer than 16 bytes.
bool simnet_ReadStateTime(const uint8_t* payload, uint32_t length, double& sceneTime, double& clock);

// The two ring slots that bracket the target time: earlier the newest at or before it (after the lower bound),
// later the oldest at or after it (before remote now); -1 for none. newest_scene is the scene time of the
// newest clock seen (-1: none).
struct simnet_samplechoice
{
    int32_t earlier = -1;
    int32_t later = -1;
    double earlier_clock = 0.0;
    double later_clock = 0.0;
    double newest_clock = -1.0;
    double newest_scene = -1.0;
    int32_t slots_walked = 0;
};

simnet_samplechoice simnet_ChooseSamples(const qzsysnet_player_simulator& ring, double target, double lower,
                                         double remoteNow);
// Weight of the earlier sample at target between the two clocks; 1 when the clocks are equal.
double simnet_EarlierWeight(double target, double earlierClock, double laterClock);

// What the players reach outside themselves; the program keeps the defaults, tests replace them.
struct simnet_playerservices
{
    // The client object whose player list joins are copied from (pilot 0's); null: none.
    qzfunction<qzsysnet*()> client;
    qzfunction<qzscene*()> scene;
    // Loads a display-only aircraft: catalogue name, base name, scale; the scene-model id or -1.
    qzfunction<int32_t(const qzstring& catalogue, const qzstring& base, double scale)> load_aircraft;
    // A line in the chat window of slot 0.
    qzfunction<void(const qzstring& sender, const qzstring& text, const simnet_colour& colour)> chat_line;
    qzfunction<void()> refresh_menus;
    // The sounds of a player's aircraft: silent stops every one, else the vario is stopped and the rest play.
    qzfunction<void(qzscenemodel& model, bool silent, double now)> update_sounds;
    // Bracket a model load on the renderer's shared object.
    qzfunction<void()> staging_begin;
    qzfunction<void()> staging_end;
};

simnet_playerservices& simnet_GetPlayerServices();
void simnet_ResetPlayerServices();

// The network-player list in join order.
const qzlist<qzsysnet_player*>& simnet_GetNetworkPlayers();
qzsysnet_player* simnet_FindPlayer(int32_t id);
// The scene model of a player; null while it has none.
qzscenemodel* simnet_FindPlayerModel(const qzsysnet_player& player);

// Where the model of the player at index of the list is, for the views that follow it; false when there is no
// such player or it has no model.
bool simnet_ReadParticipantPose(int32_t index, qzsimplayer::participant_pose& pose);

// A player's shown flag: its aircraft drawn and heard and its blip on the radar. Every player starts shown; the
// multiplayer info window's show boxes set it. Shown is false, and setting does nothing, for an unknown id.
bool simnet_IsPlayerShown(int32_t id);
void simnet_SetPlayerShown(int32_t id, bool shown);
// The radar's traffic source: the model of every shown player that has one, in the colour of its id.
void simnet_ListRadarTraffic(std::vector<qzguiviewwindow_radar::traffic>& out);

// Event handlers: join (type 9), leave (type 7), state (type 12, sub-type not 15), clock offset (type 16).
void simnet_OnPlayerJoined(const qzsysnet_message& event);
void simnet_OnPlayerLeft(const qzsysnet_message& event);
void simnet_StoreState(const qzsysnet_message& event);
void simnet_StoreClockOffset(const qzsysnet_message& event);
// A game info (type 13) of a listed player: its ring emptied, then the model part; the conditions are the caller's.
void simnet_OnGameInfo(const qzsysnet_message& event);
// The model part of a game info: a new model when the name or the scale (beyond 0.001) changed.
void simnet_OnGameInfoModel(qzsysnet_player& player, const qzsysnet_message& event);
// Loads a player's aircraft in place of none; the new local model id, negative when none could be loaded.
int32_t simnet_LoadPlayerModel(qzsysnet_player& player, const qzstring& modelName, double scale, int32_t remoteModelId);
// Moves every player's model to its replayed state; now is the frame clock (s).
void simnet_UpdatePlayers(double now);
// The first player marked master; null: none.
qzsysnet_player* simnet_FindActivePlayer();
// The master's simulation time (s) as pilot 0's client estimates it, for the ocean: master with time set while the
// client takes part in a session that another simulator masters, unknown when no listed player is master, own
// without a session or as its master (time unchanged).
qzsim_programframehost::mastertime simnet_GetMasterTime(double& time);
// The master flags of the records follow the client object's player list (after a master hand-over).
void simnet_FollowMasterFlags();
// The session ended: every model removed, every record freed.
void simnet_RemoveAllPlayers();

// The own aircraft's records of this frame (those that may leave the machine) as one state broadcast, at most
// once an update interval and only while others are in the session.
void simnet_SendOwnState(qzsysnet& client, double now);
