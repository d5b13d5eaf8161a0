/*
 * Runs the simulator's side of a multiplayer session: it owns the network client of a pilot slot
 * and the server hosted in this process, and turns window, menu and command actions into calls on
 * them. Hosting starts the server and then joins it through the loopback address, on the same path
 * as a join to a remote session. That path creates the client on demand, queues the join and waits
 * for an answer, which it leaves queued for the session step. Time, sleeping, messages and server
 * start go through a replaceable service table. simnet_Install hooks these functions into the GUI
 * and frame loop.
 */
#include "sim/net/simnet.h"

#include "core/numerics/qzvector3d.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzsystimer.h"
#include "gui/widgets/qzguicheckbox.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_bytes.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_printable.h"
#include "net/qzsysnet_startup.h"
#include "net/qzsysnet_vcclient.h"
#include "physics/model/qzmodel.h"
#include "shell/loadscreen.h"
#include "sim/gui/qzguiviewwindow.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_menurefresh.h"
#include "sim/gui/qzsimview.h"
#include "sim/net/qzguiviewwindow_chat.h"
#include "sim/net/qzguiviewwindow_multiplayerinfo.h"
#include "sim/net/qzwindowmultiplayerhost.h"
#include "sim/net/qzwindowmultiplayerjoin.h"
#include "sim/net/simnet_players.h"
#include "sim/net/simnet_session.h"
#include "sim/net/simnet_testsession.h"
#include "sim/net/simnet_texts.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_programframehost.h"
#include "sim/qzsim_shellsimulator.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "world/qzsceneryconditions.h"
#include "world/qzsim_joinaddress.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{
constexpr char kSimnetModule[] = "simnet";
constexpr double kJoinWaitSeconds = 10.0;
// At 0.1 s a round, the full 10 s wait comes to about 100 looks.
constexpr double kJoinWaitRound = 0.1; // s between two looks at the event queue
constexpr double kLanInterval = 0.05;  // s between two model states on a local network
constexpr double kInternetInterval = 0.25;

// One client object per pilot slot; only slot 0 ever gets one, since every join and search is made for it.
std::unique_ptr<qzsysnet> s_SimnetClients[2];
// Lives beside the client in the same process: a hosting pilot has both, and his client talks to
// this server over the network like a remote one.
std::unique_ptr<qzsysnet> s_SimnetHostedServer;
// Raised by a join, a disconnect or simnet_SetMultiplayerChanged, and lowered when
// simnet_TakeMultiplayerChanged reads it. It is a plain bool without a lock, so its users must
// share one thread.
bool s_SimnetMultiplayerChanged = false;
// Starts far in the past so that the first frame in test mode already logs its line.
double s_SimnetLastTestLine = -1e10; // s of the frame clock

// Builds the default table. Callers can overwrite single entries through simnet_GetServices, and
// simnet_ResetServices puts this set back.
simnet_services MakeSimnetServices()
{
    simnet_services services;
    services.clock = [] { return qzsystimer::GetTime(); };
    // A negative duration is raised to zero before the sleep.
    services.sleep = [](double seconds)
    { std::this_thread::sleep_for(std::chrono::duration<double>(seconds > 0.0 ? seconds : 0.0)); };
    // There is no load screen by default, so users of this entry must accept null, as
    // simnet_SendJoin does.
    services.load_screen = [] { return static_cast<loadscreen*>(nullptr); };
    services.start_server = [](qzsysnet& server, const qzstring& sessionName, int32_t port, int32_t players, bool voice,
                               int32_t voicePort, const qzstring& password, qzstring& keyPair, qzstring& errorText)
    {
        const qzsettings_simulator& settings = qzsim::GetSettings();
        return server.StartServer(sessionName, port, players, voice, voicePort, false,
                                  settings.network_central_server_host, int32_t(settings.network_central_server_port),
                                  password, keyPair, errorText);
    };
    services.start_client_thread = [](qzsysnet& client)
    {
        // The stop flag is cleared before the thread starts, because the loop receives that flag
        // and could otherwise end at once. The lambda holds the client by reference, so the client
        // must outlive the thread.
        qzsysthread& holder = client.GetThread();
        holder.stop = false;
        holder.thread = std::thread([&client] { client.ClientLoop(client.GetThread().stop); });
    };
    services.show_message = [](const qzstring& title, const qzstring& text)
    { qzsimgui::ShowMessageWindow(title, text); };
    services.refresh_menus = [] { qzsimgui::RefreshMenuState(); };
    return services;
}

simnet_services& SimnetServices()
{
    // Built at the first call rather than at program start, so it does not depend on the order in
    // which static objects are initialized.
    static simnet_services services = MakeSimnetServices();
    return services;
}

// Returns the address of the owning pointer, not the client, so that simnet_InitClient can fill an
// empty slot. Null means no pilot or a slot outside 0..1; a valid slot without a client gives a
// non-null address of an empty pointer.
std::unique_ptr<qzsysnet>* ClientSlotOf(const qzsimplayer* pilot)
{
    if (pilot == nullptr || pilot->GetSlot() < 0 || pilot->GetSlot() > 1)
    {
        return nullptr;
    }
    return &s_SimnetClients[pilot->GetSlot()];
}

// A dotted IPv4 text (four decimal numbers 0..255) as an address in host order.
bool ParseDottedAddress(const qzstring& text, uint32_t& address)
{
    std::string bytes;
    for (const char16_t unit : text)
    {
        if (unit == 0 || unit > 127)
        {
            return false;
        }
        bytes.push_back(char(unit));
    }
    in_addr parsed{};
    if (::inet_pton(AF_INET, bytes.c_str(), &parsed) != 1)
    {
        return false;
    }
    address = ntohl(parsed.s_addr);
    return true;
}

// The own record's block: the selected aircraft, its scale, the scenery, the time of day and the conditions.
qzsysnet_gameconditions BuildOwnBlock(const qzsimplayer& pilot)
{
    const qzsettings_simulator& settings = qzsim::GetSettings();
    qzsysnet_gameconditions block;
    qzsysnet_PutText(block.model_name, sizeof(block.model_name), 31, settings.model_settings0.model, 1);
    // The pilot's configured scaling is only the fallback: when pilot 0 has an aircraft with a
    // loaded model, that model's actual scale replaces it.
    double scale = pilot.GetAircraftSizeScaling();
    if (qzsimplayer* first = qzsim::GetPlayer(0))
    {
        if (qzsim_followedmodel* aircraft = first->GetAircraft())
        {
            if (qzmodel* model = aircraft->GetModel())
            {
                scale = model->GetSizeScale();
            }
        }
    }
    block.model_scale = float(scale);
    qzsysnet_PutText(block.scenery_name, sizeof(block.scenery_name), 31, settings.scenery, 1);
    block.time_of_day = float(settings.time_of_day);
    simnet_ConditionsToWire(block, settings.conditions);
    return block;
}

void ShowJoinFailure(const qzstring& reason)
{
    qzstring text = simnet_TextJoin2.GetText();
    text.Append(reason);
    SimnetServices().show_message(simnet_TextJoin1.GetText(), text);
}

// The join's answer (accepted or refused) is queued: the session step takes it from there.
bool HasJoinAnswer(qzsysnet& client)
{
    // The event queue is shared with the client's thread, so it is read under the client's mutex.
    // The answer is only looked for, not removed, since taking it out here would hide it from the
    // session step.
    std::lock_guard<std::mutex> lock(client.GetMutex());
    qzsysnet_message_queue& events = client.GetEventQueue();
    for (uint64_t i = 0; i < events.GetCount(); ++i)
    {
        const uint8_t type = events[i].GetType();
        if (type == uint8_t(qzsysnet_type::kJoinAccepted) || type == uint8_t(qzsysnet_type::kJoinRefused))
        {
            return true;
        }
    }
    return false;
}

void RunMultiplayerCommand(qzsim_commandhost::multiplayer what)
{
    switch (what)
    {
    case qzsim_commandhost::multiplayer::info:
        simnet_OnOpenInfoWindow();
        break;
    case qzsim_commandhost::multiplayer::chat:
        simnet_OnOpenChat();
        break;
    case qzsim_commandhost::multiplayer::player_tags:
        simnet_OnShowPlayerTags();
        break;
    }
}
} // namespace

void simnet_OnPlaybackVolume(qzsimplayer* pilot, double value)
{
    if (qzsysnet* client = simnet_GetClient(pilot))
    {
        // The setting stores what the voice client returns, not the value asked for, so the two
        // agree even if the client adjusts it. Without a client the setting stays unchanged.
        qzsim::GetSettings().network_vc_playback_volume_rel = float(client->GetVoiceClient().SetPlaybackVolume(value));
    }
}

void simnet_OnPushToTalk(qzsimplayer* pilot, int32_t value)
{
    if (qzsysnet* client = simnet_GetClient(pilot))
    {
        client->GetVoiceClient().SetPushToTalk(value);
    }
}

void simnet_OnClientVolume(qzsimplayer* pilot, const qzsysnet_player* player, double value)
{
    qzsysnet* client = simnet_GetClient(pilot);
    if (client != nullptr && player != nullptr)
    {
        // The voice client finds the player by name, not by network id.
        client->GetVoiceClient().SetClientVolume(player->record.GetName(), value);
    }
}

void simnet_OnVoiceActivationLevel(qzsimplayer* pilot, float value)
{
    if (qzsysnet* client = simnet_GetClient(pilot))
    {
        qzsim::GetSettings().network_vc_speaking_volume_rel = client->GetVoiceClient().SetActivationLevel(value);
    }
}

simnet_services& simnet_GetServices()
{
    return SimnetServices();
}

void simnet_ResetServices()
{
    SimnetServices() = MakeSimnetServices();
}

// The positions in wind and sky are the wire format: simnet_ConditionsFromWire reads the same
// indices, so a change of order must be made in both functions and breaks exchange with peers that
// use the old order. The other fields of the block are left as they are.
void simnet_ConditionsToWire(qzsysnet_gameconditions& block, const qzsceneryconditions& conditions)
{
    block.wind[0] = float(conditions.wind_direction);
    block.wind[1] = float(conditions.wind_speed);
    block.wind[2] = float(conditions.wind_turbulence);
    block.wind[3] = float(conditions.wind_variation);
    block.wind[4] = float(conditions.wind_thermals);
    block.sky[0] = float(conditions.visibility);
    block.sky[1] = float(conditions.clouds.cumulus_density);
    block.sky[2] = float(conditions.clouds.cumulus_height);
    block.sky[3] = float(conditions.clouds.cumulus_mediocris_density);
    block.sky[4] = float(conditions.clouds.cumulus_mediocris_height);
    block.sky[5] = float(conditions.clouds.cirrus_density);
    block.sky[6] = float(conditions.clouds.cirrus_height);
}

qzsceneryconditions simnet_ConditionsFromWire(const qzsysnet_gameconditions& block)
{
    // Starts from default conditions, so whatever the block does not carry keeps its default
    // instead of the local setting.
    qzsceneryconditions conditions;
    conditions.wind_direction = block.wind[0];
    conditions.wind_speed = block.wind[1];
    conditions.wind_turbulence = block.wind[2];
    conditions.wind_variation = block.wind[3];
    conditions.wind_thermals = block.wind[4];
    conditions.visibility = block.sky[0];
    conditions.clouds.cumulus_density = block.sky[1];
    conditions.clouds.cumulus_height = block.sky[2];
    conditions.clouds.cumulus_mediocris_density = block.sky[3];
    conditions.clouds.cumulus_mediocris_height = block.sky[4];
    conditions.clouds.cirrus_density = block.sky[5];
    conditions.clouds.cirrus_height = block.sky[6];
    return conditions;
}

void simnet_InitClient(qzsimplayer* pilot)
{
    std::unique_ptr<qzsysnet>* slot = ClientSlotOf(pilot);
    // An existing client is kept, which lets each join and search call this function first without
    // losing a connection.
    if (slot == nullptr || *slot != nullptr)
    {
        return;
    }
    *slot = std::make_unique<qzsysnet>();
    qzsysnet& client = **slot;
    const qzsettings_simulator& settings = qzsim::GetSettings();
    uint32_t broadcast = 0;
    // The broadcast address is set before the client's thread starts. An empty setting silently
    // keeps the client's own default; a text that does not parse keeps it too, but logs a warning.
    if (ParseDottedAddress(settings.network_lan_broadcast_address, broadcast))
    {
        client.lan_broadcast_address = broadcast;
    }
    else if (!settings.network_lan_broadcast_address.IsEmpty())
    {
        qzsysdebug::Debug(true, "qzsysnet",
                          "WARNING: network_lan_broadcast_address '%s' is not a dotted IPv4 address: "
                          "255.255.255.255 is used\n",
                          settings.network_lan_broadcast_address);
    }
    qzstring errorText;
    if (qzsysnet_Startup(settings.network_central_server_host, errorText,
                         int32_t(settings.network_central_server_port)) < 0)
    {
        return;
    }
    SimnetServices().start_client_thread(client);
    qzsysdebug::Debug(false, "qzsysnet", "client initialized\n");
}

qzsysnet* simnet_GetClient(const qzsimplayer* pilot)
{
    std::unique_ptr<qzsysnet>* slot = ClientSlotOf(pilot);
    return slot != nullptr ? slot->get() : nullptr;
}

qzsysnet* simnet_GetHostedServer()
{
    return s_SimnetHostedServer.get();
}

// Takes a slot number instead of a pilot so that it can serve directly as the id source installed
// in simnet_Install. It gives -1 for a slot out of range or without a client; the id is atomic, so
// no lock is taken.
int32_t simnet_GetPlayerId(int32_t pilotSlot)
{
    if (pilotSlot < 0 || pilotSlot > 1 || s_SimnetClients[pilotSlot] == nullptr)
    {
        return -1;
    }
    return s_SimnetClients[pilotSlot]->own_player_id.load();
}

bool simnet_IsConnected(const qzsimplayer* pilot)
{
    // A client object alone is no connection, since a search creates one too; only an own id of 0
    // or more counts.
    const qzsysnet* client = simnet_GetClient(pilot);
    return client != nullptr && client->own_player_id.load() >= 0;
}

// Needs both the server object and an own id: between starting the server and the acceptance of
// the own join this is still false.
bool simnet_IsHosting(const qzsimplayer* pilot)
{
    return simnet_IsConnected(pilot) && s_SimnetHostedServer != nullptr;
}

// Blocks the calling thread until the join is answered or the wait runs out. It reads the
// aircraft, scenery and state interval from the settings, so simnet_JoinFromDialog must store the
// interval before calling it.
void simnet_SendJoin(qzsimplayer* pilot, const qzstring& name, const qzstring& serverAddress, int32_t port,
                     const qzstring& password, bool voice, bool host)
{
    // With the slot known to be valid here, simnet_InitClient below is certain to leave a client
    // in it, which makes the later dereference of simnet_GetClient valid.
    if (pilot == nullptr || ClientSlotOf(pilot) == nullptr)
    {
        return;
    }
    if (simnet_IsConnected(pilot))
    {
        simnet_LogName("player '%s' already connected.\n", name);
        return;
    }
    // The network layer would take a text that does not parse as the all-ones address, which its socket can
    // only fail to send to: the user hears of it at once instead of after the 10 s wait.
    uint32_t address = 0;
    if (!ParseDottedAddress(serverAddress, address))
    {
        simnet_LogName("player '%s' not joined: the server address is not a dotted IPv4 address\n", name);
        ShowJoinFailure(qzstring("Invalid server address."));
        return;
    }
    simnet_services& services = SimnetServices();
    loadscreen* screen = services.load_screen();
    if (screen != nullptr)
    {
        screen->Begin(simnet_TextJoin.GetText());
    }
    simnet_InitClient(pilot);
    qzsysnet& client = *simnet_GetClient(pilot);
    qzsysdebug::Debug(false, kSimnetModule, "player '%s' sends join message  tbase=%.2fs  server=%s:%d\n", name,
                      services.clock(), serverAddress, port);

    // The record is a snapshot of the pilot's aircraft, scenery and conditions at the moment of
    // joining.
    const qzsysnet_playerinfo record =
        qzsysnet_playerinfo::Build(name, host, pilot->GetAircraftId(), qzsim::GetSettings().network_mp_delta_time,
                                   password, BuildOwnBlock(*pilot));
    client.QueueJoin(record, serverAddress, port, voice);
    {
        // The join message carries the password; the own record, which later goes out as game info, does not.
        std::lock_guard<std::mutex> lock(client.GetMutex());
        std::memset(client.own_record.password, 0, sizeof(client.own_record.password));
        // Kept in memory only: the session's voice server asks for it when no voice password is set.
        client.session_password = password;
    }
    pilot->GetConfig().network_name = name;
    s_SimnetMultiplayerChanged = true;

    // The wait is counted from after the message was queued, so creating the client does not use
    // up any of the 10 s.
    const double start = services.clock();
    // Ends at a queued answer, at an own id already assigned, or after 10 s; the last case shows
    // no message here. Replaced clock and sleep services must work together: if the clock stands
    // still and no answer comes, the loop does not end.
    while (!HasJoinAnswer(client))
    {
        if (client.own_player_id.load() >= 0 || services.clock() - start >= kJoinWaitSeconds)
        {
            break;
        }
        if (screen != nullptr)
        {
            screen->Draw();
        }
        services.sleep(kJoinWaitRound);
    }
    // Runs after each way out of the wait, and the load screen begun above is closed in the same
    // way, so a refusal or timeout does not leave it open.
    services.refresh_menus();
    if (screen != nullptr)
    {
        screen->End();
    }
}

void simnet_JoinFromDialog(const simnet_sessionparams& params, bool host)
{
    qzsettings_simulator& settings = qzsim::GetSettings();
    // Must precede simnet_SendJoin, which puts this interval into the join record: 0.05 s means 20
    // model states a second on a local network, 0.25 s means 4 over the internet.
    settings.network_mp_delta_time = params.lan ? kLanInterval : kInternetInterval;
    // The address is stored first and then read back as four numbers, because the settings keep it
    // number by number while the dialog supplies one text.
    qzsim::SetJoinAddress(params.server_address, params.port);
    for (int i = 0; i < 4; ++i)
    {
        settings.network_server_ip_address[i] = qzsim::GetJoinAddressNumber(i);
    }
    settings.network_server_ip_port = uint32_t(qzsim::GetJoinPort());
    simnet_SendJoin(qzsim::GetPlayer(0), params.player_name, params.server_address, params.port, params.password,
                    params.voice_chat, host);
}

void simnet_HostSession(const simnet_sessionparams& params)
{
    qzsettings_simulator& settings = qzsim::GetSettings();
    settings.network_mp_delta_time = params.lan ? kLanInterval : kInternetInterval;
    const qzstring playerName = params.player_name.IsEmpty() ? qzstring("Pilotino") : params.player_name;
    const qzstring sessionName =
        params.session_name.IsEmpty() ? qzstring("rcsim Multiplayer Session") : params.session_name;
    // Limits the count to 2..15: 1 becomes 2, 8 stays 8, and both 16 and 40 become 15.
    const int32_t players = params.max_players < 2 ? 2 : (params.max_players >= 16 ? 15 : params.max_players);
    settings.network_myserver_session_name = sessionName;
    settings.network_myserver_ip_port = uint32_t(params.port);
    settings.network_myserver_max_players = uint32_t(players);
    settings.network_myserver_password = params.password;
    settings.network_myserver_vc_enabled = params.voice_chat;

    // Destroys a previous server before the new one is built. The assignment alone would construct
    // the new object first, and both would exist for a moment.
    s_SimnetHostedServer.reset();
    s_SimnetHostedServer = std::make_unique<qzsysnet>();
    // Set before the start so that the server has its voice password from the beginning.
    s_SimnetHostedServer->voice_password = settings.network_vc_password;
    qzstring errorText;
    // Voice uses the port after the session's, so 51000 gives 51001. The key pair setting is
    // passed as a changeable reference, which lets the server write a key pair back into the
    // settings.
    if (SimnetServices().start_server(*s_SimnetHostedServer, sessionName, params.port, players, params.voice_chat,
                                      params.port + 1, params.password, settings.network_vc_server_keypair,
                                      errorText) < 0)
    {
        qzstring text = simnet_TextFailure2.GetText();
        text.Append(errorText);
        SimnetServices().show_message(simnet_TextFailure.GetText(), text);
        return;
    }
    // The join works on a copy with the default name filled in and the loopback address, since the
    // host reaches his own server on this machine.
    simnet_sessionparams own = params;
    own.player_name = playerName;
    own.server_address = qzstring("127.0.0.1");
    simnet_JoinFromDialog(own, true);
}

// Ends a session from whatever state it is in; without players, client or server the resets do
// nothing. The windows go first, while the players and client they show still exist, then the
// network players, the clients and finally the server.
void simnet_DisconnectAll()
{
    if (qzsimplayer* pilot = qzsim::GetPlayer(0))
    {
        if (pilot->GetConfig().show_multiplayer_info)
        {
            if (qzguiviewwindow* info = qzsimview::GetWindow(0, qzsimview::kMultiplayerInfo))
            {
                info->Close();
                // The window is closed from code rather than by its check box, so the mark is
                // cleared by hand to keep both in step.
                if (qzguicheckbox* check = qzsimview::GetCheckMark(0, qzsimview::kMultiplayerInfo))
                {
                    check->SetChecked(false);
                }
            }
        }
        qzsimview::CloseChatWindow(pilot);
    }
    s_SimnetMultiplayerChanged = true;
    simnet_RemoveAllPlayers();
    for (std::unique_ptr<qzsysnet>& client : s_SimnetClients)
    {
        client.reset();
    }
    s_SimnetHostedServer.reset();
    SimnetServices().refresh_menus();
    qzsysdebug::Debug(false, kSimnetModule, "netmessage:  disconnect. deleting all network player\n");
}

// The program's end: the same teardown order as simnet_DisconnectAll but without touching windows,
// menus or messages. The network layer is shut down last, once the clients and the server that use
// it are gone.
void simnet_Shutdown()
{
    simnet_RemoveAllPlayers();
    for (std::unique_ptr<qzsysnet>& client : s_SimnetClients)
    {
        client.reset();
    }
    s_SimnetHostedServer.reset();
    qzsysnet_Shutdown();
}

void simnet_OnLeave()
{
    simnet_DisconnectAll();
}

void simnet_OnSelectViewPlayer(int32_t index)
{
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    // Choosing the player already followed does nothing, so the viewer position is not reset
    // needlessly.
    if (pilot == nullptr || index == pilot->GetFollowedParticipant())
    {
        return;
    }
    pilot->SetFollowedParticipant(index);
    pilot->ResetViewerPosition(pilot->GetViewerPosition());
    SimnetServices().refresh_menus();
}

// Creates the client on the first search, so no join is needed beforehand. False means there is no
// pilot, and so no client, or that the request could not be sent.
bool simnet_OnSearchLan(int32_t port)
{
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    simnet_InitClient(pilot);
    qzsysnet* client = simnet_GetClient(pilot);
    return client != nullptr && client->SendDiscovery(true, port);
}

bool simnet_OnSearchInternet(int32_t port)
{
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    simnet_InitClient(pilot);
    qzsysnet* client = simnet_GetClient(pilot);
    return client != nullptr && client->SendDiscovery(false, port);
}

void simnet_OnOpenInfoWindow()
{
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    if (simnet_IsConnected(pilot))
    {
        qzsimview::ToggleMultiplayerInfoWindow(pilot);
    }
}

void simnet_OnOpenChat()
{
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    if (simnet_IsConnected(pilot))
    {
        qzsimview::ToggleChatWindow(pilot);
    }
}

void simnet_OnShowPlayerTags()
{
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    if (simnet_IsConnected(pilot))
    {
        qzsimview::TogglePlayerTags(pilot);
    }
}

// Returns false without touching the session when pilot 0 has no client; a client that has not
// joined gives true with connected false.
bool simnet_ReadSession(qzsimgui::session_state& session)
{
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    qzsysnet* client = simnet_GetClient(pilot);
    if (client == nullptr)
    {
        return false;
    }
    const int32_t ownId = client->own_player_id.load();
    session.connected = ownId >= 0;
    session.hosting = session.connected && s_SimnetHostedServer != nullptr;
    {
        // The own record is also changed under this mutex, for example when simnet_SendJoin clears
        // the password.
        std::lock_guard<std::mutex> lock(client->GetMutex());
        session.master = client->own_record.master != 0;
    }
    // The pilot needs no null check here, because simnet_GetClient gives no client for a null
    // pilot.
    session.viewed = pilot->GetFollowedParticipant();
    // The caller may pass a state it has used before, so old entries are dropped before the list
    // is filled again.
    session.players.clear();
    for (const qzsysnet_player* player : simnet_GetNetworkPlayers())
    {
        qzsimgui::session_player entry;
        entry.name = player->record.GetName();
        entry.model =
            qzsysnet_GetText(player->record.conditions.model_name, sizeof(player->record.conditions.model_name));
        entry.model_id = player->local_model_id;
        session.players.push_back(entry);
    }
    return true;
}

// The format must hold exactly one %s, since the name is the only argument handed on.
void simnet_LogName(const char* format, const qzstring& name)
{
    // Names and texts may come from other players: control characters never reach the log.
    qzsysdebug::Debug(false, kSimnetModule, qzstring_view::FromCString(format), qzsysnet_Printable(name));
}

// Reading clears the flag, so one change is reported once: a second call returns false until
// something raises it again. With two readers, each would miss the changes the other took.
bool simnet_TakeMultiplayerChanged()
{
    const bool changed = s_SimnetMultiplayerChanged;
    s_SimnetMultiplayerChanged = false;
    return changed;
}

void simnet_SetMultiplayerChanged()
{
    s_SimnetMultiplayerChanged = true;
}

// The session is updated before the log lines, so they show this frame's state. Outside test mode
// the function ends after the update; in test mode it logs at most once per second of the time
// passed in.
void simnet_FrameStep(double now)
{
    simnet_TestSessionStep();
    simnet_Update(now);
    if (qzsim_testswitch::Get().GetMode() == qzsim_testswitch::mode::off || now - s_SimnetLastTestLine < 1.0)
    {
        return;
    }
    s_SimnetLastTestLine = now;
    qzsimgui::session_state session;
    // The result can be ignored: without a client the state keeps its initial values and those are
    // logged.
    simnet_ReadSession(session);
    qzsysnet* client = simnet_GetClient(qzsim::GetPlayer(0));
    const int32_t voice = client != nullptr ? client->GetVoiceClient().GetStatus() : 0;
    qzsysdebug::Debug(false, kSimnetModule, "session connected=%d hosting=%d players=%d voice=%d\n",
                      session.connected ? 1 : 0, session.hosting ? 1 : 0, int32_t(session.players.size()), voice);
    for (const qzsysnet_player* player : simnet_GetNetworkPlayers())
    {
        // A network player can be listed before it has a simulator, and then has no position to
        // log.
        if (player->GetSimulator() == nullptr)
        {
            continue;
        }
        const qzvector3d& position = player->GetSimulator()->position;
        qzsysdebug::Debug(false, kSimnetModule, "netplayer id=%d pos=%.2f,%.2f,%.2f\n", player->id, position.x,
                          position.y, position.z);
    }
}

// Only registers functions: no client, server or socket is made here, and a client first appears
// with a join or a search. The hooks look up pilot 0 when they are called, so no pilot has to
// exist yet.
void simnet_Install()
{
    qzsimgui::hooks& gui = qzsimgui::GetHooks();
    gui.create_multiplayer_host_window = &qzwindowmultiplayerhost::Create;
    gui.create_multiplayer_join_window = &qzwindowmultiplayerjoin::Create;
    qzsimview::SetFactory(qzsimview::kChat, &qzguiviewwindow_chat::Create);
    qzguiviewwindow_multiplayerinfo::Install();
    qzsim_programframehost::SetNetworkStep(&simnet_FrameStep);
    qzsim_programframehost::SetMasterTimeSource(&simnet_GetMasterTime);
    qzsim_commandhost::SetMultiplayerHandler(&RunMultiplayerCommand);
    qzsimgui::menubar_hooks& bar = qzsimgui::GetMenuBarHooks();
    bar.leave_multiplayer = [] { simnet_OnLeave(); };
    bar.look_at_player = [](int32_t index) { simnet_OnSelectViewPlayer(index); };
    qzsimgui::GetMenuRefreshHooks().read_session = [](qzsimgui::session_state& session)
    { return simnet_ReadSession(session); };
    qzsimgui::GetMenuRefreshHooks().refresh_multiplayer_info = []
    {
        // The cast gives null both when the window is not there and when it is of another type, so
        // the refresh then does nothing.
        if (auto* info =
                dynamic_cast<qzguiviewwindow_multiplayerinfo*>(qzsimview::GetWindow(0, qzsimview::kMultiplayerInfo)))
        {
            info->UpdateValues();
            info->UpdateTexts();
        }
    };
    // The view and the pilot class below get the same id source, so both see -1 for a slot without
    // a client.
    qzsimview::GetRefreshHooks().multiplayer_player_id = &simnet_GetPlayerId;
    qzsimplayer::SetNetworkSlotSource(&simnet_GetPlayerId);
    // The simulator's session end takes the same path as the menu's leave action, windows and menu
    // refresh included.
    qzsim_shellsimulator::SetSessionEnd(&simnet_DisconnectAll);
    qzsimplayer::SetParticipantSource(&simnet_ReadParticipantPose);
}
