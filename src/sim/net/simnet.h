#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring.h"

#include <cstdint>

namespace qzsimgui
{
struct session_state;
}

class loadscreen;
class qzsceneryconditions;
class qzsimplayer;
class qzsysnet;
class qzsysnet_player;
struct qzsysnet_gameconditions;

// The simulator's part in a multiplayer session: the pilot's client network object, joining (with the wait for
// the answer behind the load screen), hosting a session in-process, leaving, and the small handlers the menus,
// the key commands and the multiplayer windows call. The pilot of every handler without a pilot argument is the
// pilot in slot 0. Render thread; the client and server objects run their own network threads.

// What the host and join windows hand over.
struct simnet_sessionparams
{
    qzstring session_name; // host: the session's name
    int32_t max_players = 0;
    qzstring player_name;
    qzstring server_address; // dotted IPv4 text
    int32_t port = 0;
    bool lan = false;        // a local network (else the internet)
    bool voice_chat = false; // host: run a voice server; join: connect the voice client
    qzstring password;
};

// What the session code reaches outside itself; the program leaves the defaults, tests replace them.
struct simnet_services
{
    // Program clock (s) and the join wait's pause (s).
    qzfunction<double()> clock;
    qzfunction<void(double seconds)> sleep;
    // The front end's load screen; null: none drawn.
    qzfunction<loadscreen*()> load_screen;
    // Starts the hosted server (qzsysnet::StartServer with the central server's host and port).
    qzfunction<int32_t(qzsysnet& server, const qzstring& sessionName, int32_t port, int32_t players, bool voice,
                       int32_t voicePort, const qzstring& password, qzstring& keyPair, qzstring& errorText)>
        start_server;
    // Starts a client object's network thread (the client loop on the object's own thread holder).
    qzfunction<void(qzsysnet& client)> start_client_thread;
    // The simulator GUI's message window (nothing while one is shown) and its menu refresh.
    qzfunction<void(const qzstring& title, const qzstring& text)> show_message;
    qzfunction<void()> refresh_menus;
};

simnet_services& simnet_GetServices();
// Back to the program's services.
void simnet_ResetServices();

// The game-conditions block: five wind values, visibility and six cloud values as float32, and back (a
// conditions record with its defaults carrying the block's values).
void simnet_ConditionsToWire(qzsysnet_gameconditions& block, const qzsceneryconditions& conditions);
qzsceneryconditions simnet_ConditionsFromWire(const qzsysnet_gameconditions& block);

// Creates and starts the pilot's client object when it has none: the network start-up with the central
// server's host setting, the LAN search address from its setting, then the client thread ("client
// initialized"). A failed start-up leaves the object without a thread.
void simnet_InitClient(qzsimplayer* pilot);
// The pilot's client object (null: none) and the hosted server object (null: none).
qzsysnet* simnet_GetClient(const qzsimplayer* pilot);
qzsysnet* simnet_GetHostedServer();
// The client object's own player id; -1 without a client or before the session accepted the join.
int32_t simnet_GetPlayerId(int32_t pilotSlot);
bool simnet_IsConnected(const qzsimplayer* pilot);
bool simnet_IsHosting(const qzsimplayer* pilot);

// Joins a session and waits behind the load screen, at most 10 s, for the answer (which stays queued for the
// session step). An address that is not dotted IPv4 text is refused with the join failure message; a pilot
// already connected only gets a log line.
void simnet_SendJoin(qzsimplayer* pilot, const qzstring& name, const qzstring& serverAddress, int32_t port,
                     const qzstring& password, bool voice, bool host);
// The join window's join (host false) and hosting's last step (host true): update interval and last address
// stored, then the join for the pilot in slot 0.
void simnet_JoinFromDialog(const simnet_sessionparams& params, bool host);
// The host window's host: defaults and limits applied, settings stored, the hosted server started and joined;
// a failed start shows the hosting failure message.
void simnet_HostSession(const simnet_sessionparams& params);
// Leaves the session: the multiplayer windows closed (their flags kept), the client and hosted server objects
// deleted (their threads joined), the menus refreshed.
void simnet_DisconnectAll();
// Program exit: whatever is left of a session goes.
void simnet_Shutdown();

// Handlers of the menus, key commands and windows.
void simnet_OnLeave();
void simnet_OnSelectViewPlayer(int32_t index);
bool simnet_OnSearchLan(int32_t port);
bool simnet_OnSearchInternet(int32_t port);
void simnet_OnOpenInfoWindow();
void simnet_OnOpenChat();
void simnet_OnShowPlayerTags();
// The voice controls of the pilot's client object; nothing without pilot or client object. The playback volume
// (0..1) and the activation level (-30..30) are stored clamped in their settings; a player is one of the network
// players (null: nothing).
void simnet_OnPlaybackVolume(qzsimplayer* pilot, double value);
void simnet_OnPushToTalk(qzsimplayer* pilot, int32_t value);
void simnet_OnClientVolume(qzsimplayer* pilot, const qzsysnet_player* player, double value);
void simnet_OnVoiceActivationLevel(qzsimplayer* pilot, float value);

// The menu refresh's view of the session of the pilot in slot 0: false (no session) without a client object.
bool simnet_ReadSession(qzsimgui::session_state& session);

// Logs a format with one text under "simnet".
void simnet_LogName(const char* format, const qzstring& name);

// Set once a join has been queued or the session was left: the session step rebuilds the multiplayer info
// window's list; its reader clears it.
bool simnet_TakeMultiplayerChanged();
// The network-player list, a player's model, the own aircraft or the connection changed.
void simnet_SetMultiplayerChanged();

// The frame step's session step: the pending test session, the session step (simnet_Update), and under the test
// switch, once a second of the frame clock (s), the line
// "session connected=<0|1> hosting=<0|1> players=<other players the client object lists> voice=<voice status>"
// and one line
// "netplayer id=<id> pos=<x>,<y>,<z>" per network player.
void simnet_FrameStep(double now);

// The session code into the program: the host and join windows, the frame's session step and the master's time for
// the ocean, the command host's multiplayer commands, the menu bar's leave and look-at entries, the menu refresh's
// session and multiplayer info window, the info windows' player id, the pilot's network slot and the flight module's
// end.
void simnet_Install();
