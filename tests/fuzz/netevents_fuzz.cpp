// Received events of every type as the client's network thread queues them, through the session step: join
// answers, server loss, players joining and leaving, states, chat lines, game infos (the master's conditions) and
// clock offsets. Input: flags (bit 0: the master's scenery is installed, bit 1: the listed player is master),
// float64 frame clock, then events, each type, sub-type, sender id, payload length (two bytes, little-endian) and
// payload. The step runs twice, so that events past 64 are handled as well.
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_bytes.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_playerinfo.h"
#include "scene/qzscene.h"
#include "sim/net/simnet.h"
#include "sim/net/simnet_players.h"
#include "sim/net/simnet_session.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
    {
        return 0;
    }
    const bool installed = (data[0] & 1) != 0;
    const bool master = (data[0] & 2) != 0;
    const double now = qzsysnet_GetFloat64(data + 1);
    qzscene scene(nullptr);
    // Events are handed over, never received: pools of a few records, not the 100 MB a real client reserves
    // (which the sanitizers' shadow memory would make every input pay for).
    qzsysnet client(4, 4);
    simnet_playerservices& players = simnet_GetPlayerServices();
    players.client = [&client] { return &client; };
    players.scene = [&scene] { return &scene; };
    players.load_aircraft = [](const qzstring&, const qzstring&, double) { return -1; };
    players.chat_line = [](const qzstring&, const qzstring&, const simnet_colour&) {};
    players.refresh_menus = [] {};
    players.update_sounds = [](qzscenemodel&, bool, double) {};
    players.staging_begin = [] {};
    players.staging_end = [] {};
    simnet_sessionservices& session = simnet_GetSessionServices();
    session.settings_window_shown = [] { return false; };
    session.load_scenery = [installed](const qzstring&) { return installed; };
    session.apply_conditions = [](const qzsceneryconditions&, double) {};
    session.restore_windows = [] {};
    session.own_aircraft = [](int32_t&, qzstring&, double&) { return false; };
    simnet_services& services = simnet_GetServices();
    services.show_message = [](const qzstring&, const qzstring&) {};
    services.refresh_menus = [] {};

    client.own_player_id = 1;
    qzsysnet_gameconditions block;
    std::memcpy(block.model_name, "trainer40", 9);
    block.model_scale = 1.0f;
    client.AddPlayer(2, 0x7F000001, 7100,
                     qzsysnet_playerinfo::Build(qzstring("wingman"), master, 0, 0.05, qzstring(), block), master);
    qzsysnet_message* event = new qzsysnet_message();
    size_t at = 9;
    {
        std::lock_guard<std::mutex> lock(client.GetMutex());
        event->SetType(qzsysnet_type::kJoin);
        event->SetFromPlayer(2);
        qzsysnet::PushEvent(client.GetEventQueue(), *event);
        while (at + 5 <= size)
        {
            const uint8_t type = data[at];
            const uint8_t subtype = data[at + 1];
            const int8_t from = int8_t(data[at + 2]);
            uint32_t length = uint32_t(data[at + 3]) | uint32_t(data[at + 4]) << 8;
            at += 5;
            length = length < size - at ? length : uint32_t(size - at);
            event->Clear();
            event->SetType(qzsysnet_type(type));
            event->SetSubtype(subtype);
            event->SetFromPlayer(from);
            event->AppendPayload(data + at, length);
            qzsysnet::PushReceivedEvent(client.GetEventQueue(), *event);
            at += length;
        }
    }
    delete event;

    simnet_Update(now);
    simnet_Update(now + 0.05);
    simnet_RemoveAllPlayers();
    simnet_ResetPlayerServices();
    simnet_ResetSessionServices();
    simnet_ResetServices();
    simnet_TakeMultiplayerChanged();
    return 0;
}
