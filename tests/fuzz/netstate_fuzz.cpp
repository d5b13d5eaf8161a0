// State messages of another player as the network hands them to the simulator: stored in the player's ring of
// 128, then replayed at several frame clocks (the sample walk, the interpolation and the records handed to the
// player's model). Input: flags (bit 0: the player has a model), float64 frame clock, then messages, each
// sub-type, payload length (two bytes, little-endian) and payload.
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_bytes.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_playerinfo.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/net/simnet_players.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
    {
        return 0;
    }
    const bool withModel = (data[0] & 1) != 0;
    const double now = qzsysnet_GetFloat64(data + 1);
    qzscene scene(nullptr);
    // Events are handed over, never received: pools of a few records, not the 100 MB a real client reserves
    // (which the sanitizers' shadow memory would make every input pay for).
    qzsysnet client(4, 4);
    simnet_playerservices& services = simnet_GetPlayerServices();
    services.client = [&client] { return &client; };
    services.scene = [&scene] { return &scene; };
    services.load_aircraft = [&scene, withModel](const qzstring&, const qzstring&, double)
    {
        if (!withModel)
        {
            return -1;
        }
        qzscenemodel* model = new qzscenemodel(&scene, qzstring_u8("remote"));
        scene.AddSceneModel(model, 0, 0, 0, 0);
        return model->id;
    };
    services.chat_line = [](const qzstring&, const qzstring&, const simnet_colour&) {};
    services.refresh_menus = [] {};
    services.update_sounds = [](qzscenemodel&, bool, double) {};
    services.staging_begin = [] {};
    services.staging_end = [] {};

    qzsysnet_gameconditions block;
    std::memcpy(block.model_name, "trainer40", 9);
    block.model_scale = 1.0f;
    client.AddPlayer(2, 0x7F000001, 7100,
                     qzsysnet_playerinfo::Build(qzstring("wingman"), false, 0, 0.05, qzstring(), block), false);
    qzsysnet_message join;
    join.SetType(qzsysnet_type::kJoin);
    join.SetFromPlayer(2);
    simnet_OnPlayerJoined(join);

    qzsysnet_message* event = new qzsysnet_message();
    size_t at = 9;
    while (at + 3 <= size)
    {
        const uint8_t subtype = data[at];
        uint32_t length = uint32_t(data[at + 1]) | uint32_t(data[at + 2]) << 8;
        at += 3;
        length = length < size - at ? length : uint32_t(size - at);
        event->Clear();
        event->SetType(qzsysnet_type::kBroadcast);
        event->SetSubtype(subtype);
        event->SetFromPlayer(2);
        event->AppendPayload(data + at, length);
        simnet_StoreState(*event);
        at += length;
    }
    delete event;

    simnet_UpdatePlayers(now);
    if (const qzsysnet_player* player = simnet_FindPlayer(2))
    {
        // Around the newest state, so that the walk finds samples on both sides of the target.
        const simnet_samplechoice choice = simnet_ChooseSamples(*player->GetSimulator(), 0.0, -1e300, 1e300);
        if (std::isfinite(choice.newest_clock))
        {
            simnet_UpdatePlayers(choice.newest_clock + 0.1);
            simnet_UpdatePlayers(choice.newest_clock + 0.05);
            simnet_UpdatePlayers(choice.newest_clock + 0.12);
        }
    }
    simnet_RemoveAllPlayers();
    simnet_ResetPlayerServices();
    return 0;
}
