/*
 * Runs the session's share of a simulator frame. simnet_Update sends what changed on the own side,
 * copies a batch of queued client events out and acts on them, and last moves the other players'
 * models. The own record is shared with the client object and is touched here only under the
 * client's mutex, while the event handlers run without it and lock for themselves. A master's
 * weather and time of day are clamped before they reach the settings. A handler that ends the
 * session stops the rest of the frame step. Calls into the rest of the simulator go partly through
 * a table of replaceable services.
 */
#include "sim/net/simnet_session.h"

#include "core/sys/qzsysdebug.h"
#include "gui/widgets/qzguicheckbox.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_bytes.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_vcclient.h"
#include "physics/model/qzmodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzguiviewwindow.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimview.h"
#include "sim/net/qzwindowmultiplayerhost.h"
#include "sim/net/qzwindowmultiplayerjoin.h"
#include "sim/net/simnet.h"
#include "sim/net/simnet_players.h"
#include "sim/net/simnet_texts.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_launchaids.h"
#include "sim/qzsim_loadmodel.h"
#include "sim/qzsim_menucommands.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "world/qzsim_scenery.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
constexpr char kSessionModule[] = "simnet";
constexpr uint8_t kSessionStateSubtype = 13;
constexpr uint8_t kSessionChatSubtype = 15;
constexpr uint32_t kSessionEventBatch = 64; // events a frame; the rest waits for the next frame
// Characters of a chat line that are sent; the closing zero comes on top, so a payload has at most
// 256 bytes.
constexpr uint32_t kSessionChatBytes = 255;
constexpr uint32_t kSessionRefusalBytes = 128;
constexpr uint32_t kSessionNameUnits = 31;
// Smallest difference that counts as a change. Scale and time of day are sent as float, so an
// exact comparison with the double setting could find a change in every frame.
constexpr double kSessionValueTolerance = 0.001;
constexpr double kSessionMaxWindSpeed = 30.0; // m/s, the conditions window's range
constexpr double kSessionCumulusLow = 500.0;  // m
constexpr double kSessionCumulusHigh = 5000.0;
constexpr double kSessionCirrusLow = 7000.0;
constexpr double kSessionCirrusHigh = 12000.0;
constexpr simnet_colour kSessionWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The copied events of a frame, made once.
struct session_scratch
{
    qzsysnet_message events[kSessionEventBatch];
};

// One buffer for the whole program and no lock: events may be handled on the frame's thread only,
// and the next batch overwrites the copies.
session_scratch& SessionScratch()
{
    static session_scratch* scratch = new session_scratch(); // lives to the end of the program
    return *scratch;
}

// False before LoadScenery is reached when the name is not plain or has no folder.
// SessionJoinAccepted then leaves the session.
bool SessionDefaultLoadScenery(const qzstring& name)
{
    // Only whether a folder is found matters here; LoadScenery gets the name, not the folder.
    qzstring folder;
    // A name from the network reaches the file system only as one plain folder name.
    if (!qzsim::IsPlainName(name) || !qzsim::FindSceneryFolder(name, folder))
    {
        return false;
    }
    return qzsim::LoadScenery(name);
}

// Stores the values in the settings first and applies them from there. SessionSendOwnChanges
// compares these settings with the own block, so values applied without being stored would not be
// seen by it.
void SessionDefaultApply(const qzsceneryconditions& conditions, double timeOfDay)
{
    qzsettings_simulator& settings = qzsim::GetSettings();
    settings.conditions.Assign(conditions);
    settings.time_of_day = timeOfDay;
    qzsim::ApplyConditions(settings.conditions);
    const qzsceneryconditions& c = settings.conditions;
    // The maximum thermal height passed here stays the local one when a master's conditions
    // arrive, because simnet_SanitizeConditions does not take it over.
    qzsim::SetWind(c.wind_speed, c.wind_direction, c.wind_variation, c.wind_turbulence, c.wind_thermals,
                   c.wind_thermal_max_height);
}

// Rows are rebuilt before values and texts are filled in, so that these reach the new rows. Values
// are refreshed on each call, the other two on request; a hook that is not set is skipped.
void SessionUpdateInfoWindow(bool texts, bool rebuild)
{
    qzguiviewwindow* info = qzsimview::GetWindow(0, qzsimview::kMultiplayerInfo);
    const qzsimview::refresh_hooks& hooks = qzsimview::GetRefreshHooks();
    if (info == nullptr)
    {
        return;
    }
    if (rebuild && hooks.rebuild_multiplayer_rows != nullptr)
    {
        hooks.rebuild_multiplayer_rows(info);
    }
    if (hooks.update_multiplayer_values != nullptr)
    {
        hooks.update_multiplayer_values(info);
    }
    if (texts && hooks.update_multiplayer_texts != nullptr)
    {
        hooks.update_multiplayer_texts(info);
    }
}

// Opens the window and sets its check mark together, or does neither when one of them does not
// exist, so the two cannot come to disagree here.
void SessionOpenChecked(qzsimview::window_kind kind)
{
    qzguiviewwindow* window = qzsimview::GetWindow(0, kind);
    qzguicheckbox* check = qzsimview::GetCheckMark(0, kind);
    if (window != nullptr && check != nullptr)
    {
        window->Open();
        check->SetChecked(true);
    }
}

void SessionDefaultRestoreWindows()
{
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    if (pilot == nullptr)
    {
        return;
    }
    if (pilot->GetConfig().show_chat)
    {
        SessionOpenChecked(qzsimview::kChat);
        SessionUpdateInfoWindow(true, false);
    }
    if (pilot->GetConfig().show_multiplayer_info)
    {
        SessionOpenChecked(qzsimview::kMultiplayerInfo);
    }
    // Runs whether or not the info window was just opened; SessionUpdateInfoWindow returns by
    // itself when the window does not exist.
    SessionUpdateInfoWindow(true, true);
}

// The outputs are written only on success. False means that pilot 0 has no aircraft or that the
// scene does not hold its model.
bool SessionDefaultOwnAircraft(int32_t& modelId, qzstring& name, double& scale)
{
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    qzscene* scene = simnet_GetPlayerServices().scene();
    if (pilot == nullptr || scene == nullptr || pilot->GetAircraftId() < 0 ||
        scene->FindModel(pilot->GetAircraftId()) == nullptr)
    {
        return false;
    }
    modelId = pilot->GetAircraftId();
    name = qzsim::GetSettings().model_settings0.model;
    // The pilot's scaling is the fallback; the size scale of the model itself replaces it when the
    // aircraft has one.
    scale = pilot->GetAircraftSizeScaling();
    if (qzsim_followedmodel* aircraft = pilot->GetAircraft())
    {
        if (qzmodel* model = aircraft->GetModel())
        {
            scale = model->GetSizeScale();
        }
    }
    return true;
}

// Builds the table of defaults, for the first use and again for simnet_ResetSessionServices.
simnet_sessionservices MakeSessionServices()
{
    simnet_sessionservices services;
    services.settings_window_shown = []
    {
        const qzguiwindow* window = qzsimgui::GetSlots().general_settings_window;
        return window != nullptr && window->IsShown();
    };
    services.load_scenery = &SessionDefaultLoadScenery;
    services.apply_conditions = &SessionDefaultApply;
    services.restore_windows = &SessionDefaultRestoreWindows;
    services.own_aircraft = &SessionDefaultOwnAircraft;
    services.connect_voice = [](qzsysnet& client, uint32_t address, int32_t port, double playback, float activation,
                                qzstring& identity, const qzstring& name)
    {
        // The voice server asks for the voice password setting, else for the session's password.
        qzstring setting = qzsim::GetSettings().network_vc_password;
        if (setting.IsEmpty())
        {
            // The lock covers only the copy of the password and is released before the connection
            // is made.
            std::lock_guard<std::mutex> lock(client.GetMutex());
            setting = client.session_password;
        }
        std::string password;
        for (const char16_t unit : setting)
        {
            // One byte per character: a code up to 255 is kept, a higher one such as 8364 becomes
            // '?'.
            password.push_back(unit > 255 ? '?' : char(unit));
        }
        client.GetVoiceClient().Connect(address, port, playback, activation, identity, name, password,
                                        client.own_player_id.load());
    };
    return services;
}

simnet_sessionservices& SessionServices()
{
    static simnet_sessionservices services = MakeSessionServices();
    return services;
}

void SessionChat(const qzstring& sender, const qzstring& text, const simnet_colour& colour)
{
    simnet_GetPlayerServices().chat_line(sender, text, colour);
}

// A finite value is clamped, anything else gives way to the current one: with the range 0 to 30 a
// wind speed of 45 becomes 30, while NaN keeps the present wind. The test has to come first, since
// std::clamp does not bring a NaN into the range.
double SessionHold(double value, double current, double low, double high)
{
    return std::isfinite(value) ? std::clamp(value, low, high) : current;
}

// At most the first units characters: with 31, indexes 0 to 30 are kept. The limit must be at
// least 1, because units - 1 would wrap around for 0.
qzstring SessionCut(const qzstring& text, uint64_t units)
{
    if (text.GetLength() <= units)
    {
        return text;
    }
    qzstring cut;
    text.GetSubstring(0, units - 1, cut);
    return cut;
}

// Step 3: a changed own aircraft, or conditions changed at the master, go out as game info.
void SessionSendOwnChanges(qzsysnet& client)
{
    int32_t modelId = -1;
    qzstring name;
    double scale = 1.0;
    // Nothing goes out before the session has given an own player id or while there is no own
    // aircraft. The own record stays untouched then, so a change made meanwhile is found by a
    // later call.
    if (client.own_player_id.load() < 0 || !SessionServices().own_aircraft(modelId, name, scale))
    {
        return;
    }
    const bool settingsShown = SessionServices().settings_window_shown();
    const qzsettings_simulator& settings = qzsim::GetSettings();
    qzsysnet_playerinfo record;
    bool changed = false;
    {
        // The own block serves as the memory of what was sent last. Comparing, updating and
        // copying it happen under one lock, and the queueing afterwards works on the copy.
        std::lock_guard<std::mutex> lock(client.GetMutex());
        qzsysnet_gameconditions& block = client.own_record.conditions;
        const qzstring sent = qzsysnet_GetText(block.model_name, sizeof(block.model_name));
        // The name is cut before the comparison because it was cut when stored: a 40-character
        // name would otherwise differ from its 31 stored characters in every frame and be sent
        // each time.
        if (sent != SessionCut(name, kSessionNameUnits) ||
            std::fabs(double(block.model_scale) - scale) > kSessionValueTolerance)
        {
            changed = true;
            simnet_SetMultiplayerChanged();
            // Cleared first, so that no bytes of a longer old name stay behind a shorter new one.
            std::memset(block.model_name, 0, sizeof(block.model_name));
            qzsysnet_PutText(block.model_name, sizeof(block.model_name), kSessionNameUnits, name, 1);
            block.model_scale = float(scale);
            client.own_record.model_id = modelId;
            simnet_LogName("model has changed to '%s'. sending info to all other players\n", name);
        }
        // Only the master publishes conditions. While the settings window is shown its edits wait,
        // and they go out together in the first frame after it is closed.
        if (client.own_record.master != 0 && !settingsShown &&
            simnet_ConditionsDiffer(block, settings.conditions, settings.time_of_day))
        {
            changed = true;
            const qzstring scenery = qzsysnet_GetText(block.scenery_name, sizeof(block.scenery_name));
            qzsysdebug::Debug(false, kSessionModule,
                              "conditions have changed. sending info to all other players (scenery=%s)  "
                              "(tof=%f %f)\n",
                              scenery, double(block.time_of_day), settings.time_of_day);
            simnet_ConditionsToWire(block, settings.conditions);
            // Stored on its own because the settings keep the time of day outside the conditions.
            // If it were left out, simnet_ConditionsDiffer would report the same difference again
            // in the next frame.
            block.time_of_day = float(settings.time_of_day);
        }
        record = client.own_record;
    }
    // A changed aircraft and changed conditions share one record, so a frame queues at most one
    // game info here.
    if (changed)
    {
        client.QueueGameInfo(record);
    }
}

// Takes a master's conditions and time of day over: into the own block and the simulator.
void SessionTakeConditions(qzsysnet& client, const qzsysnet_gameconditions& received)
{
    // The present settings supply the values for fields that arrive as NaN or infinite, so they
    // must be read before apply_conditions overwrites them.
    const qzsettings_simulator& settings = qzsim::GetSettings();
    const qzsceneryconditions conditions =
        simnet_SanitizeConditions(simnet_ConditionsFromWire(received), settings.conditions);
    const double timeOfDay = simnet_SanitizeTimeOfDay(received.time_of_day, settings.time_of_day);
    {
        // The own block follows the settings, so that if this simulator becomes master later,
        // SessionSendOwnChanges does not take the conditions it received for a change of its own.
        std::lock_guard<std::mutex> lock(client.GetMutex());
        simnet_ConditionsToWire(client.own_record.conditions, conditions);
        client.own_record.conditions.time_of_day = float(timeOfDay);
    }
    SessionServices().apply_conditions(conditions, timeOfDay);
}

// The scenery could not be loaded: the user is told and the session left.
void SessionLeaveForScenery(const qzstring& scenery)
{
    simnet_LogName("the session's scenery '%s' is not installed here: leaving the session\n", scenery);
    simnet_GetServices().show_message(qzwindowmultiplayer_JoinErrorTitle(),
                                      qzwindowmultiplayer_SceneryNotFoundText(scenery));
    simnet_DisconnectAll();
}

// Type 4; false when the session was left.
bool SessionJoinAccepted(qzsysnet& client, const qzsysnet_message& event)
{
    // Comes first, so that a chat window the pilot wants open is there for the line that follows.
    SessionServices().restore_windows();
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    const qzstring ownName = pilot != nullptr ? pilot->GetConfig().network_name : qzstring();
    SessionChat(ownName, simnet_IsHosting(pilot) ? simnet_TextConnectedHost.GetText() : simnet_TextConnected.GetText(),
                kSessionWhite);
    const uint8_t* payload = event.GetPayload();
    const uint32_t length = event.GetPayloadLength();
    bool master = true;
    qzstring ownScenery;
    {
        std::lock_guard<std::mutex> lock(client.GetMutex());
        // The payload begins with the own record, and a master's record may follow it. One too
        // short for the first leaves the own record as it was.
        if (length >= qzsysnet_playerinfo::kBytes)
        {
            client.own_record.Read(payload);
        }
        master = client.own_record.master != 0;
        ownScenery = qzsysnet_GetText(client.own_record.conditions.scenery_name, kSessionNameUnits);
    }
    const uint32_t blockBytes = qzsysnet_gameconditions::kBytes;
    // The master's record lies directly behind the own one, so the payload must hold two whole
    // records before the second is read.
    if (!master && length >= 2 * qzsysnet_playerinfo::kBytes)
    {
        qzsysnet_playerinfo masterInfo;
        masterInfo.Read(payload + qzsysnet_playerinfo::kBytes);
        const qzsysnet_gameconditions& block = masterInfo.conditions;
        const qzstring scenery = qzsysnet_GetText(block.scenery_name, kSessionNameUnits);
        qzsysdebug::Debug(false, kSessionModule, "scenery=%s  sim_gameinfo_size=%d\n", scenery, blockBytes);
        // The comparison comes first, so a scenery that is already in use is not loaded again;
        // only a failed load leaves the session.
        if (scenery != qzsim::GetSettings().scenery && !SessionServices().load_scenery(scenery))
        {
            SessionLeaveForScenery(scenery);
            return false;
        }
        // Has to run before the merge below: it puts the clamped wind, sky and time into the own
        // block, and the merge saves them from there and lays them over the master's raw values.
        SessionTakeConditions(client, block);
        {
            std::lock_guard<std::mutex> lock(client.GetMutex());
            qzsysnet_gameconditions& own = client.own_record.conditions;
            // Kept aside because the assignment below overwrites the whole block. With the
            // master's aircraft left in it, the next SessionSendOwnChanges could take the own
            // aircraft for changed and send it again.
            uint8_t modelName[sizeof(own.model_name)];
            std::memcpy(modelName, own.model_name, sizeof(modelName));
            const float scale = own.model_scale;
            const float timeOfDay = own.time_of_day;
            qzsysnet_gameconditions sanitized = own;
            // Taking the whole block brings over the fields that are not put back afterwards, such
            // as the scenery name.
            own = block;
            // The master's block with the values as taken over, and the own aircraft kept.
            std::memcpy(own.wind, sanitized.wind, sizeof(own.wind));
            std::memcpy(own.sky, sanitized.sky, sizeof(own.sky));
            own.time_of_day = timeOfDay;
            std::memcpy(own.model_name, modelName, sizeof(modelName));
            own.model_scale = scale;
            ownScenery = qzsysnet_GetText(own.scenery_name, kSessionNameUnits);
        }
        qzsysdebug::Debug(false, kSessionModule, "i not master -> scenery=%s  sim_gameinfo_size=%d\n", ownScenery,
                          blockBytes);
    }
    else
    {
        qzsysdebug::Debug(false, kSessionModule, "i am master -> scenery=%s  sim_gameinfo_size=%d\n", ownScenery,
                          blockBytes);
    }
    if (client.voice)
    {
        // The session's voice server listens beside it, on the game port plus one.
        qzsettings_simulator& settings = qzsim::GetSettings();
        qzstring name;
        {
            std::lock_guard<std::mutex> lock(client.GetMutex());
            name = client.own_record.GetName();
        }
        // Called with the mutex released: the default connect_voice locks it to read the session
        // password, and a std::mutex locked twice by one thread would hang. The identity is passed
        // as a reference to the setting itself, so whatever the service writes there lands in the
        // settings.
        SessionServices().connect_voice(client, client.session_address, client.session_port + 1,
                                        settings.network_vc_playback_volume_rel,
                                        settings.network_vc_speaking_volume_rel, settings.network_vc_identity, name);
    }
    // Makes the next simnet_Update rebuild the rows of the info window.
    simnet_SetMultiplayerChanged();
    return true;
}

// Type 5 (also the join time-out).
void SessionJoinRefused(const qzsysnet_message& event)
{
    // The reason is bounded twice: no more than 128 bytes are read from the payload, and the
    // converted text is cut to 127 characters before it is shown.
    const uint32_t length = std::min(event.GetPayloadLength(), kSessionRefusalBytes);
    qzstring reason = qzwindowmultiplayer_ShownText(qzsysnet_GetText(event.GetPayload(), length));
    qzstring text = simnet_TextJoin2.GetText();
    text.Append(SessionCut(reason, kSessionRefusalBytes - 1));
    simnet_GetServices().show_message(simnet_TextJoin1.GetText(), text);
    simnet_DisconnectAll();
}

void SessionChatLine(const qzsysnet_message& event)
{
    // A line from an id that is not in the list is dropped, as there is no name to show for it.
    const qzsysnet_player* player = simnet_FindPlayer(event.GetFromPlayer());
    if (player == nullptr)
    {
        return;
    }
    const qzstring sender = qzwindowmultiplayer_ShownText(SessionCut(player->record.GetName(), kSessionNameUnits));
    SessionChat(sender, simnet_ChatTextFromPayload(event.GetPayload(), event.GetPayloadLength()),
                simnet_GetPlayerColour(player->id));
}

void SessionGameInfo(qzsysnet& client, const qzsysnet_message& event)
{
    const qzsysnet_player* player = simnet_FindPlayer(event.GetFromPlayer());
    if (player == nullptr)
    {
        return;
    }
    // The master flag comes from the listed record, not from the message, so what the message says
    // about its sender's role does not count here. A payload too short for a record skips the
    // conditions but is still passed on below.
    if (player->record.master != 0 && event.GetPayloadLength() >= qzsysnet_playerinfo::kBytes)
    {
        qzsysnet_playerinfo received;
        received.Read(event.GetPayload());
        SessionTakeConditions(client, received.conditions);
    }
    simnet_OnGameInfo(event);
}

// Step 4: the frame's events in queue order, at most 64 (the rest stays queued); false when the session ended.
bool SessionHandleEvents(qzsysnet& client)
{
    session_scratch& scratch = SessionScratch();
    uint32_t count = 0;
    {
        // Held for copying and removing only. Handlers such as SessionTakeConditions lock the same
        // mutex again, so running them under this lock would hang.
        std::lock_guard<std::mutex> lock(client.GetMutex());
        qzsysnet_message_queue& events = client.GetEventQueue();
        // With 100 events waiting, 64 are copied and removed, and the other 36 stay in their order
        // for the next frame.
        for (; count < events.GetCount() && count < kSessionEventBatch; ++count)
        {
            events[count].CopyTo(scratch.events[count]);
        }
        events.RemoveFirst(count);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const qzsysnet_message& event = scratch.events[i];
        switch (qzsysnet_type(event.GetType()))
        {
        case qzsysnet_type::kJoinAccepted:
            if (!SessionJoinAccepted(client, event))
            {
                // The rest of the batch is dropped with the session: these events have already
                // left the queue.
                return false;
            }
            break;
        case qzsysnet_type::kJoinRefused:
            SessionJoinRefused(event);
            return false;
        case qzsysnet_type::kServerClosing:
        case qzsysnet_type::kDisconnectRequest:
            // The session is gone: its players with it, and nothing else of this frame's events.
            simnet_GetServices().show_message(simnet_TextServerQuit1.GetText(), simnet_TextServerQuit2.GetText());
            simnet_DisconnectAll();
            return false;
        case qzsysnet_type::kJoin:
            simnet_OnPlayerJoined(event);
            break;
        case qzsysnet_type::kPlayerLeft:
            simnet_OnPlayerLeft(event);
            break;
        case qzsysnet_type::kBroadcast:
            // Sub-type 15 is chat; a broadcast with another sub-type goes to simnet_StoreState.
            if (event.GetSubtype() == kSessionChatSubtype)
            {
                SessionChatLine(event);
            }
            else
            {
                simnet_StoreState(event);
            }
            break;
        case qzsysnet_type::kGameInfo:
            SessionGameInfo(client, event);
            break;
        case qzsysnet_type::kSynchReply:
            simnet_StoreClockOffset(event);
            break;
        // A type without a case is ignored, and it is gone for good, since the batch was removed
        // from the queue.
        default:
            break;
        }
    }
    return true;
}
} // namespace

simnet_sessionservices& simnet_GetSessionServices()
{
    return SessionServices();
}

// Assigns over the one static table, so references handed out by simnet_GetSessionServices stay
// valid and see the defaults again.
void simnet_ResetSessionServices()
{
    SessionServices() = MakeSessionServices();
}

// One frame step, with now as the frame clock in seconds. Without a client object nothing happens.
// The order matters: own changes and own state are queued first, then events are handled, and the
// models move last.
void simnet_Update(double now)
{
    qzsysnet* client = simnet_GetPlayerServices().client();
    if (client == nullptr)
    {
        return;
    }
    // A voice connection that failed ends voice chat alone; the session goes on.
    int32_t voiceCode = 0;
    std::string voiceText;
    if (client->GetVoiceClient().TakeErrorReport(voiceCode, voiceText))
    {
        client->GetVoiceClient().Disconnect();
        qzsysdebug::Debug(true, "qzsysnet-vcclient", "voice chat server error (%d): '%s'\n", voiceCode,
                          voiceText.c_str());
    }
    // The id is negative until a session has accepted this player, and the info window is left
    // alone until then.
    if (client->own_player_id.load() >= 0)
    {
        // Values are refreshed in each frame of a session; the rows are rebuilt only after
        // something called simnet_SetMultiplayerChanged.
        const bool rebuild = simnet_TakeMultiplayerChanged();
        SessionUpdateInfoWindow(false, rebuild);
        if (rebuild)
        {
            std::lock_guard<std::mutex> lock(client->GetMutex());
            client->player_list_changed = false;
        }
    }
    // A new aircraft or new conditions are queued ahead of this frame's own state.
    SessionSendOwnChanges(*client);
    simnet_SendOwnState(*client, now);
    // Handled before the models are moved, so that states received by now are already in the
    // players' rings when simnet_UpdatePlayers reads them. After the session has ended there are
    // no players left to move.
    if (!SessionHandleEvents(*client))
    {
        return;
    }
    simnet_UpdatePlayers(now);
}

// Shows the line in the own chat window and then broadcasts it. The own window gets the whole
// text, the others at most its first 255 characters. Empty text, or text entered outside a
// session, is ignored.
void simnet_OnChatText(const qzstring& text)
{
    qzsysnet* client = simnet_GetPlayerServices().client();
    if (client == nullptr || client->own_player_id.load() < 0 || text.IsEmpty())
    {
        return;
    }
    qzstring name;
    {
        std::lock_guard<std::mutex> lock(client->GetMutex());
        name = client->own_record.GetName();
    }
    SessionChat(SessionCut(name, kSessionNameUnits), text, kSessionWhite);
    const std::vector<uint8_t> payload = simnet_ChatPayload(text);
    client->QueueBroadcast(kSessionChatSubtype, payload.data(), uint32_t(payload.size()));
}

// One byte per character with a closing zero: "Hi" gives 72, 105, 0, and a text of 300 characters
// gives 256 bytes. Codes from 256 up become '?'.
std::vector<uint8_t> simnet_ChatPayload(const qzstring& text)
{
    std::vector<uint8_t> bytes;
    const uint64_t count = std::min<uint64_t>(text.GetLength(), kSessionChatBytes);
    bytes.reserve(count + 1);
    for (uint64_t i = 0; i < count; ++i)
    {
        const char16_t unit = text[i];
        bytes.push_back(unit >= 256 ? uint8_t('?') : uint8_t(unit));
    }
    bytes.push_back(0);
    return bytes;
}

// Counterpart of simnet_ChatPayload; characters that were sent as '?' stay that way.
qzstring simnet_ChatTextFromPayload(const uint8_t* payload, uint32_t length)
{
    return qzwindowmultiplayer_ShownText(qzsysnet_GetText(payload, length));
}

// Starts from a copy of the current conditions, so a field not assigned below, such as the maximum
// thermal height, keeps its local value. Fields are treated one by one, so a bad value does not
// discard the good ones: a cumulus height of 200 becomes 500, a cirrus height of 15000 becomes
// 12000, and an infinite visibility leaves the present one.
qzsceneryconditions simnet_SanitizeConditions(const qzsceneryconditions& received, const qzsceneryconditions& current)
{
    qzsceneryconditions out;
    out.Assign(current);
    out.wind_direction = SessionHold(received.wind_direction, current.wind_direction, -180.0, 180.0);
    out.wind_speed = SessionHold(received.wind_speed, current.wind_speed, 0.0, kSessionMaxWindSpeed);
    out.wind_turbulence = SessionHold(received.wind_turbulence, current.wind_turbulence, 0.0, 1.0);
    out.wind_variation = SessionHold(received.wind_variation, current.wind_variation, 0.0, 1.0);
    out.wind_thermals = SessionHold(received.wind_thermals, current.wind_thermals, 0.0, 1.0);
    out.visibility = SessionHold(received.visibility, current.visibility, 0.0, 1.0);
    const qzsettings_clouds& r = received.clouds;
    const qzsettings_clouds& c = current.clouds;
    qzsettings_clouds& o = out.clouds;
    o.cumulus_density = SessionHold(r.cumulus_density, c.cumulus_density, 0.0, 1.0);
    o.cumulus_height = SessionHold(r.cumulus_height, c.cumulus_height, kSessionCumulusLow, kSessionCumulusHigh);
    o.cumulus_mediocris_density = SessionHold(r.cumulus_mediocris_density, c.cumulus_mediocris_density, 0.0, 1.0);
    o.cumulus_mediocris_height =
        SessionHold(r.cumulus_mediocris_height, c.cumulus_mediocris_height, kSessionCumulusLow, kSessionCumulusHigh);
    o.cirrus_density = SessionHold(r.cirrus_density, c.cirrus_density, 0.0, 1.0);
    o.cirrus_height = SessionHold(r.cirrus_height, c.cirrus_height, kSessionCirrusLow, kSessionCirrusHigh);
    return out;
}

// Time of day runs from 0 to 1: 1.2 becomes 1, and NaN keeps the current time.
double simnet_SanitizeTimeOfDay(double received, double current)
{
    return SessionHold(received, current, 0.0, 1.0);
}

// True when the block no longer matches the settings closely enough and the master has to send
// again. The maximum thermal height is not compared.
bool simnet_ConditionsDiffer(const qzsysnet_gameconditions& block, const qzsceneryconditions& current, double timeOfDay)
{
    // Converted back from the wire form first, so that both sides are compared in the units of the
    // settings.
    const qzsceneryconditions sent = simnet_ConditionsFromWire(block);
    const double pairs[][2] = {
        {sent.wind_direction, current.wind_direction},   {sent.wind_speed, current.wind_speed},
        {sent.wind_turbulence, current.wind_turbulence}, {sent.wind_variation, current.wind_variation},
        {sent.wind_thermals, current.wind_thermals},     {sent.visibility, current.visibility},
        {double(block.time_of_day), timeOfDay},
    };
    for (const auto& pair : pairs)
    {
        // Each pair is judged alone, so small differences do not add up. A time of day of 0.500
        // against 0.502 counts as changed, 0.5000 against 0.5005 does not.
        if (std::fabs(pair[0] - pair[1]) > kSessionValueTolerance)
        {
            return true;
        }
    }
    // Reached only when wind, visibility and time agree; the clouds then decide by their own
    // comparison.
    return qzsettings_clouds::Differs(sent.clouds, current.clouds);
}
