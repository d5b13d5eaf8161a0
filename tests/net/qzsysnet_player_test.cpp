/*
 * Checks how a player entry is built and how it is copied for the simulator. A new entry holds
 * network data only; CopyForSimulator takes over that data, resets the local model, sets the
 * remote model from its argument and adds a simulator part. An ordinary copy drops that part again
 * but keeps the network data.
 */
#include "core/strings/qzstring.h"
#include "net/qzsysnet_player.h"

#include <gtest/gtest.h>

#include <memory>

TEST(qzsysnet_player, ConstructsWithTheNetworkPartOnly)
{
    qzsysnet_playerinfo info;
    info.model_id = 9;
    const qzsysnet_player player(4, 0x7F000001, 7100, info, true, 3.5);
    EXPECT_EQ(player.id, 4);
    EXPECT_EQ(player.address, 0x7F000001u);
    EXPECT_EQ(player.port, 7100);
    EXPECT_EQ(player.last_heard, 3.5);
    EXPECT_EQ(player.record.model_id, 9);
    EXPECT_TRUE(player.IsMaster());
    EXPECT_EQ(player.local_model_id, -1);
    EXPECT_EQ(player.remote_model_id, -1);
    EXPECT_EQ(player.last_sync_request, -1e10);
    EXPECT_EQ(player.GetSimulator(), nullptr);
}

TEST(qzsysnet_player, CopyForSimulatorAddsTheSimulatorPartAtItsStart)
{
    qzsysnet_player entry(2, 0x7F000001, 7100, qzsysnet_playerinfo(), false, 1.0);
    entry.local_model_id = 5;
    entry.mean_clock_offset = 0.25;
    // The sample in slot 29 must arrive as well.
    entry.sample_state[29] = 2;
    auto copy = std::make_unique<qzsysnet_player>();
    ASSERT_TRUE(copy->CopyForSimulator(entry, 77));
    EXPECT_EQ(copy->id, 2);
    EXPECT_EQ(copy->mean_clock_offset, 0.25);
    EXPECT_EQ(copy->sample_state[29], 2);
    // The entry's local model 5 is not carried over.
    EXPECT_EQ(copy->local_model_id, -1);
    EXPECT_EQ(copy->remote_model_id, 77);
    const qzsysnet_player_simulator* simulator = copy->GetSimulator();
    ASSERT_NE(simulator, nullptr);
    EXPECT_EQ(simulator->ring_index, 0);
    EXPECT_EQ(simulator->filter, 0.2);
    EXPECT_EQ(simulator->visible, 1);
    EXPECT_EQ(simulator->orientation.w, 1.0);

    // Makes one ring slot and the index dirty. The pointer taken earlier must see both cleared, so
    // ClearMessageRing works in place and does not replace the simulator part.
    copy->GetSimulator()->ring[5].SetType(qzsysnet_type::kBroadcast);
    copy->GetSimulator()->ring[5].SetSize(10);
    copy->GetSimulator()->ring_index = 6;
    copy->ClearMessageRing();
    EXPECT_EQ(simulator->ring[5].GetType(), 0);
    EXPECT_EQ(simulator->ring[5].GetSize(), 0u);
    EXPECT_EQ(simulator->ring_index, 0);

    // A plain copy, as handed to other threads, carries no simulator part.
    const qzsysnet_player plain(*copy);
    EXPECT_EQ(plain.GetSimulator(), nullptr);
    EXPECT_EQ(plain.remote_model_id, 77);
}
