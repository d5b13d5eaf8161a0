/*
 * Keeps the render thread's records of the other players in a session and moves their aircraft. A
 * join event copies a player out of the client object's list and loads a model, state events fill
 * that player's ring, and simnet_UpdatePlayers replays the ring slightly in the past, blending two
 * samples around a target time. In the other direction simnet_SendOwnState broadcasts the pilot's
 * own records. The handlers share s_PlayersList, which owns its records, and reach the client,
 * scene, chat and loader through a replaceable set of services. A player has to be listed by the
 * join before state, clock or game-info events for that id have any effect.
 */
#include "sim/net/simnet_players.h"

#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "core/sys/qzsysdebug.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_bytes.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_printable.h"
#include "physics/bodies/qzquaternion.h"
#include "physics/collision/qzcollision.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmessagepump_interpolate.h"
#include "renderer/qzrenderer.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimview.h"
#include "sim/net/qzguiviewwindow_chat.h"
#include "sim/net/simnet.h"
#include "sim/net/simnet_texts.h"
#include "sim/qzscenemodel_sounds.h"
#include "sim/qzsim_aircraftlist.h"
#include "sim/qzsim_loadmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "world/qzdefaultcontent.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace
{
constexpr char kPlayersModule[] = "simnet";
// Sent by simnet_SendOwnState and required by simnet_ChooseSamples, so both ends must agree on it;
// a ring message with another subtype is skipped in the replay.
constexpr uint32_t kPlayersStateSubtype = 13;
constexpr uint32_t kPlayersChatSubtype = 15;
// The kinds are compared with the low 16 bits of a record's header; bits 16 to 23 carry the
// sender's model id plus one.
constexpr uint32_t kPlayersTimeKind = 20;
constexpr uint32_t kPlayersPositionKind = 5;
constexpr uint32_t kPlayersVelocityKind = 6;
constexpr uint32_t kPlayersOrientationKind = 7;
constexpr double kPlayersMinScale = 0.5;    // the aircraft scaling range
constexpr double kPlayersMaxScale = 2.0;    //
constexpr double kPlayersDefaultGap = 0.05; // s: update interval of a record whose own is unusable
// Upper limit for the interval a remote record may ask for. The replay runs two intervals behind,
// so this keeps it at most 20 s in the past.
constexpr double kPlayersMaxGap = 10.0;     // s
constexpr double kPlayersScaleTolerance = 0.001;

// clang-format off
const simnet_colour kPlayersColours[16] = {
    {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f},
    {1.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.5f, 1.0f}, {0.5f, 1.0f, 0.5f, 1.0f},
    {0.5f, 0.5f, 1.0f, 1.0f}, {0.5f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.5f, 1.0f, 1.0f}, {0.5f, 1.0f, 0.0f, 1.0f},
    {0.0f, 1.0f, 0.5f, 1.0f}, {1.0f, 0.5f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f},
};
// clang-format on

qzlist<qzsysnet_player*> s_PlayersList;

// Scratch of the replay and of the state sent, made once.
struct players_scratch
{
    qzmessagepump earlier{qzmessagepump::kDefaultLimit};
    // Also receives the result of the interpolation, so its content is no longer the plain later
    // sample after a blend.
    qzmessagepump later{qzmessagepump::kDefaultLimit};
    qzmessagepump outgoing{qzmessagepump::kDefaultLimit};
    // The huge negative start makes the first interval check pass whatever the frame clock shows.
    double last_send = -1e30; // s, frame clock of the last state sent

    players_scratch()
    {
        earlier.Reserve(qzmessagepump::kDefaultLimit);
        later.Reserve(qzmessagepump::kDefaultLimit);
    }
};

players_scratch& PlayersScratch()
{
    static players_scratch* scratch = new players_scratch(); // lives to the end of the program
    return *scratch;
}

qzsysnet* PlayersDefaultClient()
{
    return simnet_GetClient(qzsim::GetPlayer(0));
}

// Scans the aircraft folders only while the list is still empty, then looks for an entry whose
// folder name equals the catalogue name. The base name is used only together with such a match;
// otherwise the default aircraft serves as both names, still with the requested scale.
int32_t PlayersDefaultLoad(const qzstring& catalogue, const qzstring& base, double scale)
{
    // A name the catalogue does not hold loads the default aircraft, not a failure.
    const qzlist<qzsim_aircraftentry>& list =
        qzsim::GetAircraftList().IsEmpty() ? qzsim::ScanAircraftFolders() : qzsim::GetAircraftList();
    for (const qzsim_aircraftentry& entry : list)
    {
        if (entry.folder_name == catalogue)
        {
            return qzsim::LoadRemoteModel(catalogue, base, qzstring(), scale);
        }
    }
    const qzstring fallback(qzdefaultcontent::kAircraft);
    return qzsim::LoadRemoteModel(fallback, fallback, qzstring(), scale);
}

void PlayersDefaultChat(const qzstring& sender, const qzstring& text, const simnet_colour& colour)
{
    // The cast gives null when there is no window or it is of another type; the line is then left
    // out of the window, but a test run still logs it.
    if (auto* chat = dynamic_cast<qzguiviewwindow_chat*>(qzsimview::GetWindow(0, qzsimview::kChat)))
    {
        const float rgba[4] = {colour.r, colour.g, colour.b, colour.a};
        chat->AddLine(text, sender, rgba);
    }
    if (qzsim_testswitch::Get().GetMode() != qzsim_testswitch::mode::off)
    {
        // A smoke test reads the chat from the log: the window itself is only pixels.
        qzsysdebug::Debug(false, kPlayersModule, "chat sender=%s text=%s\n", sender, text);
    }
}

void PlayersDefaultSounds(qzscenemodel& model, bool silent, double now)
{
    qzscenemodel_UpdateSoundObjects(model, false, silent, now, qzsim::GetSettings().vario_volume);
}

// Begin and end must come in pairs around a model load; simnet_LoadPlayerModel has no early return
// between them for that reason. Without a current renderer both do nothing.
void PlayersStaging(bool begin)
{
    if (qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        void* shared = renderer->GetSharedObject();
        if (begin)
        {
            renderer->gl_StagingBuffersBegin(shared);
        }
        else
        {
            renderer->gl_StagingBuffersEnd(shared);
        }
    }
}

simnet_playerservices MakePlayersServices()
{
    simnet_playerservices services;
    services.client = &PlayersDefaultClient;
    services.scene = [] { return qzscene::GetCurrent(); };
    services.load_aircraft = &PlayersDefaultLoad;
    services.chat_line = &PlayersDefaultChat;
    services.refresh_menus = [] { qzsimgui::RefreshMenuState(); };
    services.update_sounds = &PlayersDefaultSounds;
    services.staging_begin = [] { PlayersStaging(true); };
    services.staging_end = [] { PlayersStaging(false); };
    return services;
}

simnet_playerservices& PlayersServices()
{
    // Built at the first call. A later reset assigns into this same object, so references handed
    // out earlier stay valid.
    static simnet_playerservices services = MakePlayersServices();
    return services;
}

// A record of a received pump: header, payload size and payload offset; false at the end or at a record whose
// size is not a multiple of 4 or passes the bytes left.
bool PlayersNextRecord(const uint8_t* data, uint64_t length, uint64_t offset, uint32_t& header, uint32_t& size)
{
    // Tested first because the subtraction below is unsigned: with fewer than 8 bytes left, length
    // - offset - 8 would wrap to a huge number and let a bad size through.
    if (offset + 8 > length)
    {
        return false;
    }
    header = qzsysnet_GetUInt32(data + offset);
    size = qzsysnet_GetUInt32(data + offset + 4);
    // With length 40 and offset 16 there are 16 payload bytes left, so a size of 16 passes and 20
    // ends the walk. A size of 0 is a valid record. Callers step on by 8 + size, which therefore
    // cannot pass the end of the data.
    return size % 4 == 0 && size <= length - offset - 8;
}

// The caller must have checked that 24 bytes are there. The copy avoids reading doubles through a
// pointer that may not be aligned for them.
qzvector3d PlayersReadVector(const uint8_t* payload)
{
    double v[3];
    std::memcpy(v, payload, sizeof(v));
    return qzvector3d{v[0], v[1], v[2]};
}

void PlayersRemoveModel(qzsysnet_player& player)
{
    // A model is found only when there is a scene, so the scene needs no null check here. The id
    // is reset even when no model was found, which marks the player as having none.
    if (qzscenemodel* model = simnet_FindPlayerModel(player))
    {
        PlayersServices().scene()->RemoveSceneModel(model);
    }
    player.local_model_id = -1;
}

// Compares addresses, not player ids; -1 when the record is not listed.
int64_t PlayersIndexOf(const qzsysnet_player* player)
{
    for (uint64_t i = 0; i < s_PlayersList.GetCount(); ++i)
    {
        if (s_PlayersList[i] == player)
        {
            return int64_t(i);
        }
    }
    return -1;
}

// The views of pilot 0 follow a player by its place in the list: a player leaving before it moves it up one.
void PlayersFollowedLeaves(int64_t index)
{
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    if (pilot == nullptr || index < 0)
    {
        return;
    }
    // If place 3 is followed and the player at place 1 leaves, the view continues with place 2,
    // which is the same player after the removal. If place 3 itself leaves, following ends and the
    // viewer position is set anew. A followed place before the leaving one stays as it is.
    const int32_t followed = pilot->GetFollowedParticipant();
    if (followed == int32_t(index))
    {
        pilot->SetFollowedParticipant(-1);
        pilot->ResetViewerPosition(pilot->GetViewerPosition());
    }
    else if (followed > int32_t(index))
    {
        pilot->SetFollowedParticipant(followed - 1);
    }
}

bool PlayersOwnMaster()
{
    qzsysnet* client = PlayersServices().client();
    if (client == nullptr)
    {
        return false;
    }
    // The client's network thread works on the same object, so its own record is read under the
    // client's mutex.
    std::lock_guard<std::mutex> lock(client->GetMutex());
    return client->own_record.master != 0;
}

// Hands the sample's records to the model, or without a model keeps position, velocity and orientation.
void PlayersApplySample(qzsysnet_player& player, const qzmessagepump& sample, double now)
{
    // Callers must have checked that the player has simulator data; it is used here without a
    // test.
    qzsysnet_player_simulator& sim = *player.GetSimulator();
    const uint8_t* data = sample.GetData();
    const uint64_t length = sample.GetLength();
    uint32_t header = 0;
    uint32_t size = 0;
    qzscenemodel* model = simnet_FindPlayerModel(player);
    if (model != nullptr)
    {
        for (uint64_t offset = 0; PlayersNextRecord(data, length, offset, header, size); offset += 8 + size)
        {
            // Keeps only the records of the aircraft the player announced. In a header of
            // 0x00030005 the model field is 3, meaning model id 2, and the kind is 5. The
            // comparison is made in 8 bits because the field has no room for more.
            if (uint8_t((header >> 16 & 0xFFu) - 1u) != uint8_t(player.remote_model_id))
            {
                continue;
            }
            // Swaps the sender's model id for the local one and keeps the kind: with local model
            // 6, the header 0x00030005 becomes the identifier 0x00070005.
            const uint32_t identifier = (uint32_t(player.local_model_id + 1) << 16) | (header & 0xFFFFu);
            model->ReceiveMessage(identifier, data + offset + 8, int32_t(size + 8));
        }
        // The pose is taken back from the model after it has processed the records, so the
        // simulator data match what is drawn.
        sim.position = model->state.position;
        sim.velocity = model->state.velocity;
        sim.orientation = model->state.orientation;
        sim.angular_rate = model->state.angular_rate;
        PlayersServices().update_sounds(*model, sim.visible == 0, now);
        return;
    }
    // Without a model there is nothing to filter by, so the model field is ignored here. When a
    // kind occurs more than once the last record wins, and the angular rate keeps its old value.
    for (uint64_t offset = 0; PlayersNextRecord(data, length, offset, header, size); offset += 8 + size)
    {
        const uint32_t kind = header & 0xFFFFu;
        const uint8_t* payload = data + offset + 8;
        // The size test guards the fixed 24-byte read; a shorter record is passed over and the old
        // value stays.
        if ((kind == kPlayersPositionKind || kind == kPlayersVelocityKind) && size >= 24)
        {
            qzvector3d v = PlayersReadVector(payload);
            // An invalid vector from the network becomes zero, so it cannot spread into later
            // calculations.
            if (qzvector3d_IsInvalid(v))
            {
                v = qzvector3d{};
            }
            (kind == kPlayersPositionKind ? sim.position : sim.velocity) = v;
        }
        else if (kind == kPlayersOrientationKind && size >= 32)
        {
            double q[4];
            std::memcpy(q, payload, sizeof(q));
            sim.orientation = qzquaternion_IsInvalid(q) ? qzquaterniond{} : qzquaterniond{q[0], q[1], q[2], q[3]};
        }
    }
}
} // namespace

simnet_colour simnet_GetPlayerColour(int32_t id)
{
    // The unsigned cast keeps the index in 0..15 for negative ids too: id 18 gives colour 2, id -1
    // gives colour 15.
    return kPlayersColours[uint32_t(id) % 16u];
}

// Splits a name in two ways. A modified aircraft ends in two underscores and three digits, and its
// base is the text before that ending; the catalogue name is the text before the first double
// underscore anywhere. So "abc__012" gives base and catalogue "abc", while "a__b__001" gives base
// "a__b" and catalogue "a".
simnet_modelname simnet_SplitModelName(const qzstring& name)
{
    simnet_modelname result;
    const uint64_t length = name.GetLength();
    bool modified = length >= 5 && name[length - 5] == u'_' && name[length - 4] == u'_';
    // Only the last three characters are tested for digits; one other character there makes the
    // whole name an unmodified one.
    for (uint64_t i = length >= 3 ? length - 3 : 0; modified && i < length; ++i)
    {
        modified = name[i] >= u'0' && name[i] <= u'9';
    }
    result.modified = modified;
    if (modified)
    {
        // A name of exactly five characters is nothing but the ending, so the base stays empty;
        // the test also keeps length - 6 from wrapping below zero. The underscores start at length
        // - 5, so length - 6 is the last index of the base.
        if (length > 5)
        {
            name.GetSubstring(0, length - 6, result.base);
        }
    }
    else
    {
        result.base = name;
    }
    const int64_t cut = name.Find(qzstring("__"));
    // A name that starts with the double underscore matches neither branch and leaves the
    // catalogue name empty.
    if (cut < 0)
    {
        result.catalogue = name;
    }
    else if (cut > 0)
    {
        name.GetSubstring(0, uint64_t(cut) - 1, result.catalogue);
    }
    return result;
}

// The name comes from another machine and leads to a folder name. A control character, a slash, a
// backslash, a colon or two dots in a row refuses the whole name; nothing is stripped or replaced.
bool simnet_IsSafeModelName(const qzstring& name)
{
    for (uint64_t i = 0; i < name.GetLength(); ++i)
    {
        const char16_t unit = name[i];
        if (unit < 32 || unit == 127 || unit == u'/' || unit == u'\\' || unit == u':')
        {
            return false;
        }
    }
    return name.Find(qzstring("..")) < 0;
}

// NaN, infinity, zero and negative values count as no scale at all and give 1.0; other values are
// limited to the range, so 0.1 becomes 0.5 and 3.0 becomes 2.0.
double simnet_SanitizeModelScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0.0)
    {
        return 1.0;
    }
    return scale < kPlayersMinScale ? kPlayersMinScale : (scale > kPlayersMaxScale ? kPlayersMaxScale : scale);
}

// The first time record decides: when it is too short for two doubles the search ends with false
// instead of going on. The outputs are written only on success.
bool simnet_ReadStateTime(const uint8_t* payload, uint32_t length, double& sceneTime, double& clock)
{
    uint32_t header = 0;
    uint32_t size = 0;
    for (uint64_t offset = 0; PlayersNextRecord(payload, length, offset, header, size); offset += 8 + size)
    {
        if ((header & 0xFFFFu) == kPlayersTimeKind)
        {
            if (size < 16)
            {
                return false;
            }
            sceneTime = qzsysnet_GetFloat64(payload + offset + 8);
            clock = qzsysnet_GetFloat64(payload + offset + 16);
            return true;
        }
    }
    return false;
}

// Searches the whole ring for the closest samples around the target: the earlier one in (lower,
// target], the later one in [target, remoteNow). A slot of -1 tells the caller that a side was not
// found. The newest scene time is collected on the way, whether or not its sample lies in a
// window.
simnet_samplechoice simnet_ChooseSamples(const qzsysnet_player_simulator& ring, double target, double lower,
                                         double remoteNow)
{
    simnet_samplechoice choice;
    // The two clocks start at the window limits, so the comparisons below test the limit and the
    // best match so far in one step.
    choice.earlier_clock = lower;
    choice.later_clock = remoteNow;
    constexpr int32_t kSlots = int32_t(qzsysnet_player_simulator::kRingSize);
    // ring_index is the slot written next, so stepping back before each read begins at the latest
    // stored message and reaches the oldest last.
    int32_t slot = ring.ring_index;
    for (int32_t n = 0; n < kSlots; ++n)
    {
        slot = slot == 0 ? kSlots - 1 : slot - 1; // newest first
        ++choice.slots_walked;
        const qzsysnet_message& message = ring.ring[slot];
        // Skips slots that hold no state broadcast.
        if (message.GetType() != uint8_t(qzsysnet_type::kBroadcast) || message.GetSubtype() != kPlayersStateSubtype)
        {
            continue;
        }
        double scene = 0.0;
        double t = 0.0;
        if (!simnet_ReadStateTime(message.GetPayload(), message.GetPayloadLength(), scene, t) || !std::isfinite(t))
        {
            continue;
        }
        if (t > choice.newest_clock)
        {
            choice.newest_scene = scene;
            choice.newest_clock = t;
        }
        // The comparison is strict, so of two samples with the same clock the one stored last is
        // kept.
        if (t <= target && t > choice.earlier_clock)
        {
            choice.earlier = slot;
            choice.earlier_clock = t;
            // A sample exactly at the target falls through and becomes the later one as well. Both
            // clocks are then equal, and simnet_UpdatePlayers uses the sample without blending.
            if (t < target)
            {
                continue;
            }
        }
        if (t >= target && t < choice.later_clock)
        {
            choice.later = slot;
            choice.later_clock = t;
        }
    }
    return choice;
}

// Linear weight of the earlier sample. With clocks 10.0 and 10.2 and a target of 10.05, a quarter
// of the span has passed, so the earlier sample gets 0.75 and the later one the remaining 0.25.
double simnet_EarlierWeight(double target, double earlierClock, double laterClock)
{
    const double span = laterClock - earlierClock;
    // Written as a negated comparison so that a NaN span also ends here and not in the division.
    if (!(span > 0.0))
    {
        return 1.0; // the same clock: the earlier sample alone
    }
    return 1.0 - (target - earlierClock) / span;
}

simnet_playerservices& simnet_GetPlayerServices()
{
    return PlayersServices();
}

void simnet_ResetPlayerServices()
{
    PlayersServices() = MakePlayersServices();
}

const qzlist<qzsysnet_player*>& simnet_GetNetworkPlayers()
{
    return s_PlayersList;
}

qzsysnet_player* simnet_FindPlayer(int32_t id)
{
    for (qzsysnet_player* player : s_PlayersList)
    {
        if (player->id == id)
        {
            return player;
        }
    }
    return nullptr;
}

qzscenemodel* simnet_FindPlayerModel(const qzsysnet_player& player)
{
    qzscene* scene = PlayersServices().scene();
    // A negative id means that no model is loaded, so the scene is not asked at all.
    return scene != nullptr && player.local_model_id >= 0 ? scene->FindModel(player.local_model_id) : nullptr;
}

bool simnet_IsPlayerShown(int32_t id)
{
    const qzsysnet_player* player = simnet_FindPlayer(id);
    return player != nullptr && player->GetSimulator() != nullptr && player->GetSimulator()->visible != 0;
}

void simnet_SetPlayerShown(int32_t id, bool shown)
{
    qzsysnet_player* player = simnet_FindPlayer(id);
    if (player != nullptr && player->GetSimulator() != nullptr)
    {
        // Records the choice only; the next simnet_UpdatePlayers carries it over to the model.
        player->GetSimulator()->visible = shown ? 1 : 0;
    }
}

void simnet_ListRadarTraffic(std::vector<qzguiviewwindow_radar::traffic>& out)
{
    out.clear();
    for (const qzsysnet_player* player : s_PlayersList)
    {
        const qzscenemodel* model = simnet_IsPlayerShown(player->id) ? simnet_FindPlayerModel(*player) : nullptr;
        // A model that has not received a sample yet has no real position and is left out.
        // simnet_IsPlayerShown has already made sure that the simulator data exist.
        if (model == nullptr || player->GetSimulator()->placed == 0)
        {
            continue;
        }
        qzguiviewwindow_radar::traffic entry;
        entry.position = model->state.position;
        entry.velocity = model->state.velocity;
        entry.orientation = model->state.orientation;
        const simnet_colour colour = simnet_GetPlayerColour(player->id);
        entry.colour[0] = colour.r;
        entry.colour[1] = colour.g;
        entry.colour[2] = colour.b;
        entry.colour[3] = colour.a;
        out.push_back(entry);
    }
}

// The index is a place in the list, not a player id, matching the followed participant of the
// pilot. The pose is left untouched when false is returned.
bool simnet_ReadParticipantPose(int32_t index, qzsimplayer::participant_pose& pose)
{
    if (index < 0 || uint64_t(index) >= s_PlayersList.GetCount())
    {
        return false;
    }
    const qzscenemodel* model = simnet_FindPlayerModel(*s_PlayersList[uint64_t(index)]);
    if (model == nullptr)
    {
        return false;
    }
    pose.position = model->state.position;
    pose.velocity = model->state.velocity;
    pose.orientation = model->state.orientation;
    pose.reach = model->radius;
    return true;
}

void simnet_OnPlayerJoined(const qzsysnet_message& event)
{
    qzsysnet* client = PlayersServices().client();
    if (client == nullptr)
    {
        return;
    }
    const int32_t id = event.GetFromPlayer();
    // The event supplies just the id; name, model and conditions come from this copy of the
    // client's list, which stays valid while the client goes on changing its own. A player no
    // longer in it is ignored.
    const qzlist<qzsysnet_player> entries = client->CopyPlayerList();
    const qzsysnet_player* entry = nullptr;
    for (const qzsysnet_player& candidate : entries)
    {
        entry = candidate.id == id ? &candidate : entry;
    }
    if (entry == nullptr)
    {
        return;
    }
    if (qzsysnet_player* stale = simnet_FindPlayer(id))
    {
        // One record per id: a join for a listed id replaces the old record, whose leave never came.
        PlayersFollowedLeaves(PlayersIndexOf(stale));
        PlayersRemoveModel(*stale);
        s_PlayersList.RemoveAt(uint64_t(PlayersIndexOf(stale)));
        delete stale;
    }
    qzsysnet_player* player = new qzsysnet_player();
    if (!player->CopyForSimulator(*entry, entry->record.model_id))
    {
        delete player;
        return;
    }
    // Listed before the model is loaded, so a player whose model fails stays in the session
    // without one and still has a position from the received records.
    s_PlayersList.PushBack(player);
    simnet_SetMultiplayerChanged();
    const qzstring model = qzsysnet_GetText(entry->record.conditions.model_name, 32);
    if (simnet_LoadPlayerModel(*player, model, entry->record.conditions.model_scale, entry->record.model_id) < 0)
    {
        qzsysdebug::Debug(true, kPlayersModule, "unable to load network player model '%s'\n",
                          qzsysnet_Printable(model));
        return;
    }
    qzsysdebug::Debug(false, kPlayersModule,
                      "netmessage:  network player '%s' joined:  (id=%d)  (my_model_id=%d)  (your_model_id=%d)  "
                      "(model=%s) (scenery=%s)\n",
                      qzsysnet_Printable(player->record.GetName()), player->id, player->local_model_id,
                      player->remote_model_id, qzsysnet_Printable(model),
                      qzsysnet_Printable(qzsysnet_GetText(entry->record.conditions.scenery_name, 32)));
}

void simnet_OnPlayerLeft(const qzsysnet_message& event)
{
    qzsysnet_player* player = simnet_FindPlayer(event.GetFromPlayer());
    if (player == nullptr)
    {
        return;
    }
    // Only the record is removed from the list below; the object itself lives until the end,
    // because the colour of the chat line still needs its id.
    const qzstring name = player->record.GetName();
    // Only a leaving master passes the mastership on: a master that stays is not announced as a new one.
    const bool leaverWasMaster = player->IsMaster();
    qzsysdebug::Debug(false, kPlayersModule, "netmessage:  network player (%d,%s) disconnect\n", player->id,
                      qzsysnet_Printable(name));
    PlayersRemoveModel(*player);
    const int64_t index = PlayersIndexOf(player);
    PlayersFollowedLeaves(index);
    s_PlayersList.RemoveAt(uint64_t(index));
    simnet_SetMultiplayerChanged();
    // The leaver must be out of the list and the flags renewed from the client before the new
    // master is looked up; otherwise the search could return the leaver or miss the successor.
    simnet_FollowMasterFlags();

    qzstring line = name;
    line.Append(simnet_TextHasDisconnected.GetText());
    const qzsysnet_player* master = leaverWasMaster ? simnet_FindActivePlayer() : nullptr;
    if (leaverWasMaster && PlayersOwnMaster())
    {
        line.AppendChars(2, ". ");
        line.Append(simnet_TextIAmMaster.GetText());
    }
    else if (master != nullptr)
    {
        line.AppendChars(2, ". ");
        line.Append(master->record.GetName());
        line.Append(simnet_TextPlayerXIsMaster.GetText());
    }
    PlayersServices().chat_line(name, line, simnet_GetPlayerColour(player->id));
    PlayersServices().refresh_menus();
    delete player;
}

void simnet_StoreState(const qzsysnet_message& event)
{
    qzsysnet_player* player = simnet_FindPlayer(event.GetFromPlayer());
    if (player == nullptr || player->GetSimulator() == nullptr)
    {
        return;
    }
    qzsysnet_player_simulator& sim = *player->GetSimulator();
    // Overwrites the oldest slot once the ring is full. The index moves on after the copy and so
    // keeps pointing at the next slot to write, which simnet_ChooseSamples relies on.
    event.CopyTo(sim.ring[sim.ring_index]);
    sim.ring_index = (sim.ring_index + 1) % int32_t(qzsysnet_player_simulator::kRingSize);
}

void simnet_StoreClockOffset(const qzsysnet_message& event)
{
    qzsysnet_player* player = simnet_FindPlayer(event.GetFromPlayer());
    double roundTrip = 0.0;
    double offset = 0.0;
    // Both values are read before either is stored, so a message that is too short leaves the old
    // pair in place.
    if (player == nullptr || !event.ReadFloat64(0, roundTrip) || !event.ReadFloat64(8, offset))
    {
        return;
    }
    // A value that is not finite would carry every later time with it.
    player->mean_round_trip = std::isfinite(roundTrip) ? roundTrip : 0.0;
    player->mean_clock_offset = std::isfinite(offset) ? offset : 0.0;
}

void simnet_OnGameInfo(const qzsysnet_message& event)
{
    qzsysnet_player* player = simnet_FindPlayer(event.GetFromPlayer());
    if (player == nullptr)
    {
        return;
    }
    // Done before the model is compared, so it happens for every readable or unreadable game info
    // of a listed player, even when the model stays the same.
    player->ClearMessageRing();
    simnet_OnGameInfoModel(*player, event);
}

void simnet_OnGameInfoModel(qzsysnet_player& player, const qzsysnet_message& event)
{
    qzsysnet_playerinfo received;
    if (!event.ReadPlayerInfo(0, received))
    {
        return;
    }
    const qzstring oldName = qzsysnet_GetText(player.record.conditions.model_name, 32);
    const qzstring newName = qzsysnet_GetText(received.conditions.model_name, 32);
    const float oldScale = player.record.conditions.model_scale;
    const float newScale = received.conditions.model_scale;
    if (oldName == newName && std::fabs(double(oldScale) - double(newScale)) <= kPlayersScaleTolerance)
    {
        return;
    }
    // The id stays until the load replaces it, so that the chat line tells a change from a join.
    if (qzscenemodel* model = simnet_FindPlayerModel(player))
    {
        PlayersServices().scene()->RemoveSceneModel(model);
    }
    simnet_SetMultiplayerChanged();
    // The scale is stored at once, but the name only after a successful load. After a failure the
    // record still has the old name, so the next game info with the new name tries again.
    player.record.conditions.model_scale = newScale;
    const qzstring scenery = qzsysnet_GetText(received.conditions.scenery_name, 32);
    if (simnet_LoadPlayerModel(player, newName, newScale, received.model_id) < 0)
    {
        qzsysdebug::Debug(true, kPlayersModule, "unable to load model of network player '%s':  (model='%s')\n",
                          qzsysnet_Printable(player.record.GetName()), qzsysnet_Printable(newName));
        return;
    }
    qzsysdebug::Debug(false, kPlayersModule,
                      "netmessage:  network player '%s' changes model:  (id=%d)  (my_model_id=%d)  "
                      "(your_model_id=%d)  (model='%s'->'%s')  (scenery='%s')\n",
                      qzsysnet_Printable(player.record.GetName()), player.id, player.local_model_id,
                      player.remote_model_id, qzsysnet_Printable(oldName), qzsysnet_Printable(newName),
                      qzsysnet_Printable(scenery));
}

int32_t simnet_LoadPlayerModel(qzsysnet_player& player, const qzstring& modelName, double scale, int32_t remoteModelId)
{
    simnet_playerservices& services = PlayersServices();
    services.staging_begin();
    simnet_modelname names = simnet_SplitModelName(modelName);
    if (!simnet_IsSafeModelName(modelName))
    {
        // Never near a path: the default aircraft stands in, as for any name the catalogue lacks.
        names.catalogue = qzstring(qzdefaultcontent::kAircraft);
        names.base = names.catalogue;
    }
    const int32_t id = services.load_aircraft(names.catalogue, names.base, simnet_SanitizeModelScale(scale));
    // Has to be read before the new id is stored: it decides whether the chat line speaks of a
    // join or of a model change.
    const bool hadModel = player.local_model_id >= 0;
    const qzstring name = player.record.GetName();
    qzstring line = name;
    if (id < 0)
    {
        line.Append(hadModel ? simnet_TextHasChangedModelUnkown.GetText() : simnet_TextHasJoinedUnkown.GetText());
    }
    else if (!hadModel)
    {
        line.Append(names.modified ? simnet_TextHasJoinedModified.GetText() : simnet_TextHasJoined.GetText());
    }
    else
    {
        line.Append(names.modified ? simnet_TextHasChangedModelModified.GetText()
                                   : simnet_TextHasChangedModel.GetText());
    }
    // Shows the name as it was received, even when the default aircraft was loaded in its place.
    line.Append(modelName);
    if (id >= 0)
    {
        // PlayersApplySample filters incoming records by this id, so it must change together with
        // the model.
        player.remote_model_id = remoteModelId;
        qzsysnet_PutText(player.record.conditions.model_name, 32, 31, modelName, 1);
    }
    // Stored on failure too; the negative id then marks the player as having no model.
    player.local_model_id = id;
    if (qzsysnet_player_simulator* sim = player.GetSimulator(); sim != nullptr && id >= 0)
    {
        // The new model stays hidden until simnet_UpdatePlayers has applied a sample; otherwise it
        // would be drawn at its initial position.
        sim->placed = 0;
        if (qzscenemodel* model = simnet_FindPlayerModel(player))
        {
            model->SetVisible(0);
        }
    }
    services.chat_line(name, line, simnet_GetPlayerColour(player.id));
    services.refresh_menus();
    services.staging_end();
    return id;
}

// Computes for each player a target time in the past, picks the samples around it and applies one
// sample or a blend of two. The delay gives the next update time to arrive, so the motion is
// interpolated between known states, not guessed ahead.
void simnet_UpdatePlayers(double now)
{
    players_scratch& scratch = PlayersScratch();
    for (qzsysnet_player* player : s_PlayersList)
    {
        qzsysnet_player_simulator* sim = player->GetSimulator();
        if (sim == nullptr)
        {
            continue;
        }
        qzscenemodel* model = simnet_FindPlayerModel(*player);
        if (model != nullptr)
        {
            model->SetVisible(sim->visible != 0 && sim->placed != 0 ? 1 : 0);
        }
        // The interval comes from the player's record: an unusable one must not stall the replay.
        double interval = player->record.interval;
        if (!std::isfinite(interval) || interval <= 0.0)
        {
            interval = kPlayersDefaultGap;
        }
        interval = interval > kPlayersMaxGap ? kPlayersMaxGap : interval;
        const double remoteNow = now + player->mean_clock_offset - player->mean_round_trip;
        // Example: now 100, clock offset 3, round trip 0.04 and interval 0.05 give a remoteNow of
        // 102.96, a target of 102.86 and a lower limit of 102.76. Earlier samples are thus
        // accepted up to two intervals before the target.
        const double target = remoteNow - 2.0 * interval;
        const double lower = target - 2.0 * interval;
        const simnet_samplechoice choice = simnet_ChooseSamples(*sim, target, lower, remoteNow);

        const double local = now - player->mean_clock_offset;
        sim->master_time = local - sim->filter;
        // Running average of the distance between the local clock and the newest scene time, with
        // 5 % of the new value: from 2.0 and a measured 3.0 it moves to 2.05. Subtracting it gives
        // a master time that follows the received one without its jitter. This runs before the
        // sample check, so the time goes on even when there is nothing to replay.
        sim->filter = 0.05 * (local - choice.newest_scene) + 0.95 * sim->filter;

        if (choice.earlier < 0)
        {
            continue; // nothing at or before the target: the model keeps its last state
        }
        const qzsysnet_message& earlier = sim->ring[choice.earlier];
        // The samples are copied because the interpolation writes into its first pump; the ring
        // must keep the originals for the following frames.
        scratch.earlier.Clear();
        scratch.earlier.Append(earlier.GetPayload(), earlier.GetPayloadLength());
        const qzmessagepump* sample = &scratch.earlier;
        // Without a later sample, or with both at the same clock, the earlier one is applied
        // unchanged.
        if (choice.later >= 0 && choice.later_clock > choice.earlier_clock)
        {
            const qzsysnet_message& later = sim->ring[choice.later];
            scratch.later.Clear();
            scratch.later.Append(later.GetPayload(), later.GetPayloadLength());
            const double w = simnet_EarlierWeight(target, choice.earlier_clock, choice.later_clock);
            qzmessagepump_Interpolate(scratch.later, 1.0 - w, scratch.earlier,
                                      choice.later_clock - choice.earlier_clock);
            sample = &scratch.later;
        }
        PlayersApplySample(*player, *sample, now);
        // Shown only after the sample has been applied, so the first frame already has the right
        // position. Later frames set the visibility at the top of the loop.
        if (sim->placed == 0 && model != nullptr)
        {
            model->SetVisible(sim->visible);
        }
        sim->placed = 1;
    }
}

qzsysnet_player* simnet_FindActivePlayer()
{
    for (qzsysnet_player* player : s_PlayersList)
    {
        if (player->IsMaster())
        {
            return player;
        }
    }
    return nullptr;
}

qzsim_programframehost::mastertime simnet_GetMasterTime(double& time)
{
    qzsysnet* client = PlayersServices().client();
    // Outside a joined session the program runs on its own time.
    if (client == nullptr || client->own_player_id.load() < 0)
    {
        return qzsim_programframehost::mastertime::own;
    }
    {
        // The inner block releases the mutex before the player list is searched.
        std::lock_guard<std::mutex> lock(client->GetMutex());
        if (client->own_record.master != 0)
        {
            return qzsim_programframehost::mastertime::own;
        }
    }
    const qzsysnet_player* master = simnet_FindActivePlayer();
    const qzsysnet_player_simulator* sim = master != nullptr ? master->GetSimulator() : nullptr;
    if (sim == nullptr)
    {
        // Joined, but no listed master is known yet; the caller's time value is not written.
        return qzsim_programframehost::mastertime::unknown;
    }
    time = sim->master_time;
    return qzsim_programframehost::mastertime::master;
}

// Copies the master flags from the client's list by player id. A player the client does not list
// keeps the old flag.
void simnet_FollowMasterFlags()
{
    qzsysnet* client = PlayersServices().client();
    if (client == nullptr)
    {
        return;
    }
    const qzlist<qzsysnet_player> entries = client->CopyPlayerList();
    for (qzsysnet_player* player : s_PlayersList)
    {
        for (const qzsysnet_player& entry : entries)
        {
            if (entry.id == player->id)
            {
                player->record.master = entry.record.master;
            }
        }
    }
}

void simnet_RemoveAllPlayers()
{
    // The list holds dangling pointers from the first delete until Clear, so nothing called in
    // this loop may search it.
    for (qzsysnet_player* player : s_PlayersList)
    {
        PlayersRemoveModel(*player);
        delete player;
    }
    s_PlayersList.Clear();
    PlayersScratch().last_send = -1e30; // the next session sends its first state at once
    if (qzsimplayer* pilot = qzsim::GetPlayer(0); pilot != nullptr && pilot->GetFollowedParticipant() >= 0)
    {
        pilot->SetFollowedParticipant(-1);
        pilot->ResetViewerPosition(pilot->GetViewerPosition());
    }
}

namespace
{
// The own aircraft's records of the frame go to the other players once an update interval: its scene-model id
// in the identifiers, records kept on this machine left out.
} // namespace

void simnet_SendOwnState(qzsysnet& client, double now)
{
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    qzscene* scene = PlayersServices().scene();
    // Nothing is sent without another player, an accepted join or an own aircraft in the scene.
    if (s_PlayersList.IsEmpty() || client.own_player_id.load() < 0 || pilot == nullptr || scene == nullptr ||
        pilot->GetAircraftId() < 0 || scene->FindModel(pilot->GetAircraftId()) == nullptr)
    {
        return;
    }
    players_scratch& scratch = PlayersScratch();
    scratch.outgoing.Clear();
    const uint8_t* data = scene->last_messages.GetData();
    const uint64_t length = scene->last_messages.GetLength();
    uint32_t header = 0;
    uint32_t size = 0;
    for (uint64_t offset = 0; PlayersNextRecord(data, length, offset, header, size); offset += 8 + size)
    {
        // Takes the own aircraft's records with the same id coding as on receipt. When the pump
        // accepts no more, the walk stops and the records gathered so far are still sent.
        if (uint8_t((header >> 16 & 0xFFu) - 1u) == uint8_t(pilot->GetAircraftId()) &&
            (header & qzmessagepump::kLocalOnlyBit) == 0 && !scratch.outgoing.AppendPump(data + offset, 8 + size))
        {
            break;
        }
    }
    const double interval = qzsim::GetSettings().network_mp_delta_time;
    // The records are gathered at every call but sent only once more than an interval has passed.
    // With 0.05 s and frames of 0.016 s, a send at 10.000 is followed by one at 10.064, since
    // 10.048 is still too early. The time between is not made up, and the records of skipped
    // frames are dropped.
    if (scratch.outgoing.GetLength() != 0 && now - scratch.last_send > interval)
    {
        client.QueueBroadcast(uint8_t(kPlayersStateSubtype), scratch.outgoing.GetData(),
                              uint32_t(scratch.outgoing.GetLength()));
        scratch.last_send = now;
    }
}
