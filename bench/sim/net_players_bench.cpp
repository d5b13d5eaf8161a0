// The network players' frame: 15 players, each with a full ring of 128 states of 2 KB (time, position with
// velocity, orientation, angular rate and 1.9 KB of other records), replayed into bare scene models once a frame.
// The sample walk reads only each slot's time record; two payloads a player are copied and blended.
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_playerinfo.h"
#include "physics/model/qzmessagepump.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/net/simnet_players.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t kBenchPlayers = 15;
constexpr int32_t kBenchStates = 128;
constexpr double kBenchInterval = 0.05; // s

// Rebuilds the message as one player's state at the given clock. All records are first gathered in
// a local pump, whose content then becomes the payload in one piece. The message is cleared first
// because the caller uses the same one for every state.
void BenchPlayersState(qzsysnet_message& event, int32_t from, double clock)
{
    qzmessagepump pump;
    pump.SendTime(qzmessagepump::MakeID(1, 20), clock, clock);
    // Each velocity is the time derivative of its position: 10 for clock * 10, the cosine for the
    // sine and 0 for the constant 50. Blending between two states therefore works on consistent
    // motion.
    pump.SendPositionVelocity(qzmessagepump::MakeID(1, 5), qzvector3d{clock * 10.0, std::sin(clock), 50.0},
                              qzmessagepump::MakeID(1, 6), qzvector3d{10.0, std::cos(clock), 0.0});
    // The squares of sine and cosine add up to 1, so the quaternion has unit length at any clock.
    pump.SendQuaternion(qzmessagepump::MakeID(1, 7), qzquaterniond{std::cos(clock), 0.0, 0.0, std::sin(clock)});
    pump.SendVector3(qzmessagepump::MakeID(1, 8), qzvector3d{0.0, 0.0, 1.0});
    // 1,876 bytes of padding that bring the state up to its size.
    const std::vector<uint8_t> filler(1900 - 24, 7);
    pump.SendBytes(qzmessagepump::MakeID(1, 1100), filler.data(), uint32_t(filler.size()));
    event.Clear();
    event.SetType(qzsysnet_type::kBroadcast);
    event.SetSubtype(13);
    event.SetFromPlayer(from);
    event.AppendPayload(pump.GetData(), uint32_t(pump.GetLength()));
}

void BM_NetPlayersUpdate(benchmark::State& state)
{
    qzscene scene(nullptr);
    qzsysnet client;
    simnet_playerservices& services = simnet_GetPlayerServices();
    // The services outlive this function, but these callbacks hold references to the local client
    // and scene. They must be reset before the function returns.
    services.client = [&client] { return &client; };
    services.scene = [&scene] { return &scene; };
    // Ignores the names and the scale and adds a model without components. The ID is read after
    // the model has been added to the scene.
    services.load_aircraft = [&scene](const qzstring&, const qzstring&, double)
    {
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
    auto event = std::make_unique<qzsysnet_message>();
    for (int32_t id = 1; id <= kBenchPlayers; ++id)
    {
        // The order matters: the client must know the player before the join is handled, and the
        // join comes before the first stored state.
        client.AddPlayer(id, 0x7F000001, 7100,
                         qzsysnet_playerinfo::Build(qzstring("pilot"), false, 0, kBenchInterval, qzstring(), block),
                         false);
        event->Clear();
        event->SetType(qzsysnet_type::kJoin);
        event->SetFromPlayer(id);
        simnet_OnPlayerJoined(*event);
        for (int32_t i = 0; i < kBenchStates; ++i)
        {
            // The clocks run from 0 to 127 * 0.05 = 6.35 s, which fills the ring exactly once.
            BenchPlayersState(*event, id, kBenchInterval * i);
            simnet_StoreState(*event);
        }
    }
    // 0.05 * 120 = 6.0 s, eight intervals short of the state count. The replay clock starts at 0.2
    // s and so has stored states on both sides throughout.
    const double span = kBenchInterval * (kBenchStates - 8);
    double now = 4.0 * kBenchInterval;
    for (auto _ : state)
    {
        simnet_UpdatePlayers(now);
        now += 1.0 / 60.0;
        // Goes back to 0.2 s once past 6.0 s, after about 348 frames. Without this a long run
        // would leave the stored states behind and time something other than blending.
        now = now > span ? 4.0 * kBenchInterval : now;
    }
    state.counters["players"] = kBenchPlayers;
    // The players go first, while the callbacks still reach a live client and scene.
    simnet_RemoveAllPlayers();
    simnet_ResetPlayerServices();
}
} // namespace

BENCHMARK(BM_NetPlayersUpdate)->Unit(benchmark::kMicrosecond);
