/*
 * Builds and copies player entries, keeping the network part apart from the large simulator part.
 * Plain copies go through CopyNetworkPart and never touch the simulator pointer; CopyForSimulator
 * is the one place that allocates that part.
 */
#include "net/qzsysnet_player.h"

#include "core/memory/qzmemory.h"

#include <cstring>

qzsysnet_player::qzsysnet_player(int32_t playerId, uint32_t playerAddress, int32_t playerPort,
                                 const qzsysnet_playerinfo& info, bool isMaster, double now)
    : id(playerId)
    , address(playerAddress)
    , port(playerPort)
    , last_heard(now)
    , record(info)
{
    // Overrides whatever master byte came in with info.
    record.master = isMaster ? 1 : 0;
}

qzsysnet_player::qzsysnet_player(const qzsysnet_player& other)
{
    // m_Simulator keeps its default of null, so the two entries never own the same part.
    CopyNetworkPart(other);
}

qzsysnet_player& qzsysnet_player::operator=(const qzsysnet_player& other)
{
    if (this != &other)
    {
        CopyNetworkPart(other);
    }
    return *this;
}

qzsysnet_player::~qzsysnet_player()
{
    qzmemory_Destroy(m_Simulator);
}

// Fields are listed by hand: a new network field must be added here, or copies lose it.
void qzsysnet_player::CopyNetworkPart(const qzsysnet_player& other)
{
    id = other.id;
    local_model_id = other.local_model_id;
    remote_model_id = other.remote_model_id;
    address = other.address;
    port = other.port;
    last_heard = other.last_heard;
    record = other.record;
    mean_clock_offset = other.mean_clock_offset;
    mean_round_trip = other.mean_round_trip;
    last_sync_request = other.last_sync_request;
    ring_position = other.ring_position;
    std::memcpy(sample_state, other.sample_state, sizeof(sample_state));
    std::memcpy(request_time, other.request_time, sizeof(request_time));
    std::memcpy(reply_time, other.reply_time, sizeof(reply_time));
    std::memcpy(remote_time, other.remote_time, sizeof(remote_time));
}

bool qzsysnet_player::CopyForSimulator(const qzsysnet_player& entry, int32_t remoteModelId)
{
    if (m_Simulator == nullptr)
    {
        // Allocated before anything is copied, so a failure leaves this entry unchanged.
        m_Simulator = qzmemory_Create<qzsysnet_player_simulator>();
        if (m_Simulator == nullptr)
        {
            return false;
        }
    }
    if (&entry != this)
    {
        CopyNetworkPart(entry);
        if (entry.m_Simulator != nullptr)
        {
            *m_Simulator = *entry.m_Simulator;
        }
    }
    // Set after the copy, which would otherwise overwrite both ids with those of entry.
    local_model_id = -1;
    remote_model_id = remoteModelId;
    // Only the index is reset here; ClearMessageRing is what frees the ring's messages.
    m_Simulator->ring_index = 0;
    m_Simulator->filter = 0.2;
    m_Simulator->visible = 1;
    return true;
}

void qzsysnet_player::ClearMessageRing()
{
    if (m_Simulator == nullptr)
    {
        return;
    }
    // Zeroes 128 records of over 10,000 bytes each, about 1.3 MB per call.
    for (qzsysnet_message& message : m_Simulator->ring)
    {
        message.Clear();
    }
    m_Simulator->ring_index = 0;
}
