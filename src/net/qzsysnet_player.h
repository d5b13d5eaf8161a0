#pragma once
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_playerinfo.h"

#include <cstdint>

// The simulator's part of a network player: the ring of received model states, its index, and how the model
// is shown. Allocated only for the simulator's copies, so that the network thread's entries stay small.
struct qzsysnet_player_simulator
{
    static constexpr uint32_t kRingSize = 128;

    qzsysnet_message ring[kRingSize];
    int32_t ring_index = 0;
    uint8_t visible = 1;
    uint8_t placed = 0; // a received state has placed the model; before it, it stands at a default place, unshown
    // The last state the player's model showed (or, without a model, the last state received).
    qzvector3d position;       // m
    qzvector3d velocity;       // m/s
    qzquaterniond orientation; // identity
    qzvector3d angular_rate;   // rad/s
    double master_time = 0.0;  // s: estimate of the player's scene time now
    double filter = 0.2;       // s: low-pass filtered difference behind that estimate
};

// One entry of a network object's player list, also the simulator's network player. The network thread's
// entries carry only the network part; CopyForSimulator gives the simulator its own entry with the simulator
// part. Copies (the player list handed to other threads) carry the network part only. One owner at a time.
class qzsysnet_player
{
public:
    static constexpr uint32_t kSyncSlots = 30;

    qzsysnet_player() = default;
    // Master flag into the record's master byte; last heard = now.
    qzsysnet_player(int32_t playerId, uint32_t playerAddress, int32_t playerPort, const qzsysnet_playerinfo& info,
                    bool isMaster, double now);
    qzsysnet_player(const qzsysnet_player& other);
    qzsysnet_player& operator=(const qzsysnet_player& other);
    ~qzsysnet_player();

    // Every field of entry (its simulator part too, when it has one), then local model id -1, the given remote
    // model id and the simulator part at its start: ring index 0, filter 0.2, visible. False when the simulator
    // part could not be allocated.
    bool CopyForSimulator(const qzsysnet_player& entry, int32_t remoteModelId);
    // Every record of the ring free, ring index 0. Nothing without a simulator part.
    void ClearMessageRing();

    bool IsMaster() const { return record.master != 0; }

    qzsysnet_player_simulator* GetSimulator() { return m_Simulator; }

    const qzsysnet_player_simulator* GetSimulator() const { return m_Simulator; }

    int32_t id = 0;
    int32_t local_model_id = -1;
    int32_t remote_model_id = -1;
    uint32_t address = 0; // IPv4, host order; on a client the server's
    int32_t port = 0;
    double last_heard = 0.0; // s
    qzsysnet_playerinfo record;
    double mean_clock_offset = 0.0;        // s: the player's clock minus ours
    double mean_round_trip = 0.0;          // s
    double last_sync_request = -1e10;      // s: far past, so the first request goes out at once
    int32_t ring_position = 0;             // 0..29
    int32_t sample_state[kSyncSlots] = {}; // 0 empty, 1 request sent, 2 reply received
    double request_time[kSyncSlots] = {};  // s, own clock
    double reply_time[kSyncSlots] = {};    // s, own clock
    double remote_time[kSyncSlots] = {};   // s, the other player's clock

private:
    void CopyNetworkPart(const qzsysnet_player& other);

    qzsysnet_player_simulator* m_Simulator = nullptr; // owned; null on the network thread's entries
};
