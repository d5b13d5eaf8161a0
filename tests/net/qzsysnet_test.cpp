/*
 * Exercises the session object by direct calls, with no socket and no server loop. The tests add
 * and remove players, hand the lead over, queue messages for the server and count sequence
 * numbers, then read the public fields, the player list and the queues to see the effect. Where a
 * method would send, a callback records the message instead. The event queue is also filled by one
 * thread and emptied by another under the object's mutex, and finally pushed past its bound.
 */
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Small pools: the tests need no room for traffic.
std::unique_ptr<qzsysnet> MakeSysnetObject(double* clock = nullptr)
{
    qzsysnet::Clock time = nullptr;
    if (clock != nullptr)
    {
        // The lambda keeps the pointer, not the time, so a test can change the clock after
        // construction. The double has to outlive the object.
        time = [clock] { return *clock; };
    }
    return std::make_unique<qzsysnet>(4, 4, std::move(time));
}

qzsysnet_playerinfo NamedSysnetRecord(const char* name)
{
    return qzsysnet_playerinfo::Build(qzstring::ConstructFromChars(100, name), false, 1, 0.05, qzstring(""),
                                      qzsysnet_gameconditions());
}

// Holds copies of what the send callback saw, so the checks can run after ElectMaster has
// returned.
struct SentSysnetMessage
{
    uint32_t address;
    int32_t port;
    bool reliable;
    int32_t flag;
    std::string text;
    uint32_t size;
    uint8_t type;
    int8_t from;
};
} // namespace

TEST(qzsysnet, FreshObjectStartsEmpty)
{
    auto net = MakeSysnetObject();
    EXPECT_EQ(net->own_player_id.load(), -1);
    EXPECT_TRUE(net->GetThread().name == qzstring("network_thread_server"));
    EXPECT_EQ(net->own_record.model_id, -1);
    EXPECT_EQ(net->master_game_info.model_id, -1);
    EXPECT_TRUE(net->GetPlayers().IsEmpty());
    EXPECT_EQ(net->GetEventQueue().GetCount(), 0u);
    EXPECT_EQ(net->GetOutgoingQueue().GetCount(), 0u);
    // Both capacities are the pool sizes MakeSysnetObject passes to the constructor.
    EXPECT_EQ(net->GetReceiveSlots().GetCapacity(), 4u);
    EXPECT_EQ(net->GetSendSlots().GetCapacity(), 4u);
    EXPECT_STREQ(net->GetChannel(), "client");
}

TEST(qzsysnet, PoolIdsComeInOrderAndAReleasedIdFirst)
{
    auto net = MakeSysnetObject();
    const qzsysnet_playerinfo record = NamedSysnetRecord("p");
    EXPECT_EQ(net->AddPlayer(-1, 1, 1, record, true), 1);
    EXPECT_EQ(net->AddPlayer(-1, 1, 2, record, false), 2);
    EXPECT_EQ(net->AddPlayer(-1, 1, 3, record, false), 3);
    // Ids 1, 2 and 3 are taken. Once 2 is released it is handed out again before the unused 4.
    net->RemovePlayer(2);
    EXPECT_EQ(net->AddPlayer(-1, 1, 4, record, false), 2);
    EXPECT_EQ(net->AddPlayer(-1, 1, 5, record, false), 4);
}

TEST(qzsysnet, SeventeenthPlayerIsRefused)
{
    auto net = MakeSysnetObject();
    const qzsysnet_playerinfo record = NamedSysnetRecord("p");
    for (int i = 1; i <= 16; ++i)
    {
        ASSERT_EQ(net->AddPlayer(-1, 1, i, record, false), i);
    }
    // Cleared after the sixteen additions, so a true value below could only come from the refused
    // one.
    net->player_list_changed = false;
    EXPECT_EQ(net->AddPlayer(-1, 1, 17, record, false), -1);
    EXPECT_EQ(net->GetPlayers().GetCount(), 16u);
    EXPECT_FALSE(net->player_list_changed);
}

TEST(qzsysnet, AddPlayerRefusesIdsOutsideTheRangeOrListed)
{
    auto net = MakeSysnetObject();
    const qzsysnet_playerinfo record = NamedSysnetRecord("p");
    ASSERT_EQ(net->AddPlayer(5, 1, 1, record, false), 5);
    // Ids run from 1 to 16: 0 lies below, 17, 31 and 127 lie above, and 5 is already listed.
    for (const int32_t id : {0, 5, 17, 31, 127})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(net->AddPlayer(id, 1, 1, record, false), -1);
    }
    EXPECT_EQ(net->GetPlayers().GetCount(), 1u);
    // The pool skips an id that was handed in directly.
    for (int32_t expected : {1, 2, 3, 4, 6})
    {
        EXPECT_EQ(net->AddPlayer(-1, 1, 1, record, false), expected);
    }
}

TEST(qzsysnet, RemovingAnUnknownIdChangesNothing)
{
    auto net = MakeSysnetObject();
    ASSERT_EQ(net->AddPlayer(-1, 1, 1, NamedSysnetRecord("p"), true), 1);
    // Reset so that only the removal below could set it; an unknown id must not report a changed
    // list.
    net->player_list_changed = false;
    net->RemovePlayer(9);
    EXPECT_EQ(net->GetPlayers().GetCount(), 1u);
    EXPECT_FALSE(net->player_list_changed);
}

TEST(qzsysnet, ClientIdsNeverEnterThePool)
{
    auto net = MakeSysnetObject();
    const qzsysnet_playerinfo record = NamedSysnetRecord("p");
    ASSERT_EQ(net->AddPlayer(3, 1, 1, record, false), 3);
    // Had this put 3 into the pool, it would come back first as a released id, or turn up twice.
    // The pool still counts 1, 2, 3, 4.
    net->RemovePlayer(3);
    EXPECT_EQ(net->AddPlayer(-1, 1, 1, record, false), 1);
    EXPECT_EQ(net->AddPlayer(-1, 1, 1, record, false), 2);
    EXPECT_EQ(net->AddPlayer(-1, 1, 1, record, false), 3);
    EXPECT_EQ(net->AddPlayer(-1, 1, 1, record, false), 4);
}

TEST(qzsysnet, MasterLeavingHandsOverToTheLongestStandingPlayer)
{
    auto net = MakeSysnetObject();
    // The last argument makes Ann the master; the record itself is built with the flag off.
    ASSERT_EQ(net->AddPlayer(-1, 0x7F000001, 7001, NamedSysnetRecord("Ann"), true), 1);
    ASSERT_EQ(net->AddPlayer(-1, 0x7F000002, 7002, NamedSysnetRecord("Bob"), false), 2);
    ASSERT_EQ(net->AddPlayer(-1, 0x7F000003, 7003, NamedSysnetRecord("Cy"), false), 3);

    std::vector<SentSysnetMessage> sent;
    const qzsysnet::SendStep capture = [&sent](qzsysnet_message& message, uint32_t address, int32_t port, bool reliable)
    {
        SentSysnetMessage entry{
            address, port, reliable, 0, "", message.GetSize(), message.GetType(), message.GetFromPlayer()};
        // The payload is a 32-bit flag at 0 followed by a 64-byte text field at 4, which gives the
        // size of 68 checked below.
        message.ReadInt32(0, entry.flag);
        qzstring text;
        message.ReadText(4, 64, text);
        for (uint64_t i = 0; i < text.GetLength(); ++i)
        {
            entry.text.push_back(char(text.GetData()[i]));
        }
        sent.push_back(entry);
    };
    // Ann is taken off the list before anything is sent, so two messages go out, not three. Bob,
    // next in joining order, gets flag 1 and his own wording; Cy gets flag 0 and Bob's name.
    net->ElectMaster(1, capture);

    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].address, 0x7F000002u);
    EXPECT_EQ(sent[0].port, 7002);
    EXPECT_EQ(sent[0].flag, 1);
    EXPECT_EQ(sent[0].text, "I am now master.");
    EXPECT_EQ(sent[1].address, 0x7F000003u);
    EXPECT_EQ(sent[1].flag, 0);
    EXPECT_EQ(sent[1].text, "Player Bob is now master.");
    for (const SentSysnetMessage& message : sent)
    {
        EXPECT_TRUE(message.reliable);
        EXPECT_EQ(message.size, 68u);
        EXPECT_EQ(message.type, 7);
        EXPECT_EQ(message.from, 1);
    }
    const qzlist<qzsysnet_player> players = net->CopyPlayerList();
    ASSERT_EQ(players.GetCount(), 2u);
    EXPECT_TRUE(players[0].IsMaster());
    EXPECT_FALSE(players[1].IsMaster());

    // A player who is not the master leaves: the master stays and is not told it has just become one.
    ASSERT_EQ(net->AddPlayer(9, 0x7F000004, 7004, NamedSysnetRecord("Di"), false), 9);
    sent.clear();
    net->ElectMaster(9, capture);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].flag, 1);
    EXPECT_EQ(sent[0].text, "I am still master.");
    EXPECT_EQ(sent[1].text, "Player Bob is still master.");

    // Nobody flagged: the others learn "<nobody>".
    sent.clear();
    // With Bob's flag cleared, Cy's leaving does not promote him: a successor is picked only when
    // the player who leaves was the master. Bob is the one player left to be told.
    net->GetPlayers()[0]->record.master = 0;
    net->ElectMaster(3, capture);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].flag, 0);
    EXPECT_EQ(sent[0].text, "Player <nobody> is now master.");

    sent.clear();
    // The last player leaves, so there is nobody to tell.
    net->ElectMaster(2, capture);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(net->GetPlayers().IsEmpty());
}

TEST(qzsysnet, QueueJoinStoresTheServerAndQueuesTheRecord)
{
    double now = 12.5;
    auto net = MakeSysnetObject(&now);
    // Forty characters, of which 31 are kept: the name field has 32 bytes and the last one ends
    // the text.
    const qzsysnet_playerinfo record = NamedSysnetRecord("A-very-long-player-name-of-forty-chars!!");
    ASSERT_TRUE(net->QueueJoin(record, qzstring("127.0.0.1"), 7100, true));
    EXPECT_EQ(net->session_address, 0x7F000001u);
    EXPECT_EQ(net->session_port, 7100);
    EXPECT_TRUE(net->voice);
    EXPECT_TRUE(net->join_pending);
    EXPECT_FALSE(net->join_answered);
    // Taken from the clock handed in, which stands at 12.5.
    EXPECT_EQ(net->join_time, 12.5);
    EXPECT_EQ(net->own_name.GetLength(), 31u);
    EXPECT_TRUE(net->own_name == qzstring("A-very-long-player-name-of-fort"));
    EXPECT_EQ(std::memcmp(net->own_record.name, record.name, 32), 0);
    ASSERT_EQ(net->GetOutgoingQueue().GetCount(), 1u);
    const qzsysnet_message& queued = net->GetOutgoingQueue()[0];
    EXPECT_EQ(queued.GetType(), 9);
    // No id has been assigned yet, so the request carries 0 as its sender and not the -1 that
    // own_player_id starts with.
    EXPECT_EQ(queued.GetFromPlayer(), 0);
    EXPECT_EQ(queued.GetSize(), 368u);
    EXPECT_EQ(queued.reliable_request, 1);
    EXPECT_EQ(queued.to_server, 1);

    // Text that is no address does not make the call fail. It still returns true, and the address
    // becomes all ones.
    ASSERT_TRUE(net->QueueJoin(record, qzstring("not an address"), 7100, false));
    EXPECT_EQ(net->session_address, 0xFFFFFFFFu);
}

TEST(qzsysnet, QueuesBroadcastsAndGameInfoForTheServer)
{
    auto net = MakeSysnetObject();
    net->own_player_id = 4;
    const uint8_t state[3] = {7, 8, 9};
    ASSERT_TRUE(net->QueueBroadcast(13, state, 3));
    ASSERT_TRUE(net->QueueGameInfo(NamedSysnetRecord("me")));
    // One byte more than a payload can hold. The call is refused and leaves nothing behind, so the
    // count below is 2.
    std::vector<uint8_t> tooBig(qzsysnet_kPayloadArea + 1, 0);
    EXPECT_FALSE(net->QueueBroadcast(13, tooBig.data(), uint32_t(tooBig.size())));
    ASSERT_EQ(net->GetOutgoingQueue().GetCount(), 2u);
    const qzsysnet_message& broadcast = net->GetOutgoingQueue()[0];
    EXPECT_EQ(broadcast.GetType(), 12);
    EXPECT_EQ(broadcast.GetSubtype(), 13);
    EXPECT_EQ(broadcast.GetMarker(), 12);
    EXPECT_EQ(broadcast.GetFromPlayer(), 4);
    EXPECT_EQ(broadcast.GetSize(), 3u);
    EXPECT_EQ(broadcast.GetPayload()[2], 9);
    // A broadcast is queued without a request for reliable delivery, unlike the game info below.
    EXPECT_EQ(broadcast.reliable_request, 0);
    EXPECT_EQ(broadcast.to_server, 1);
    const qzsysnet_message& info = net->GetOutgoingQueue()[1];
    EXPECT_EQ(info.GetType(), 13);
    EXPECT_EQ(info.GetFromPlayer(), 4);
    EXPECT_EQ(info.GetSize(), 368u);
    EXPECT_EQ(info.reliable_request, 1);
    EXPECT_EQ(info.to_server, 1);
}

TEST(qzsysnet, GameInfoLeavesThePasswordOut)
{
    // The own record keeps the password the join gave; the game info sent from it must not carry it.
    auto net = MakeSysnetObject();
    const qzsysnet_playerinfo own =
        qzsysnet_playerinfo::Build(qzstring("me"), false, 1, 0.05, qzstring("secret"), qzsysnet_gameconditions());
    ASSERT_TRUE(net->QueueGameInfo(own));
    ASSERT_EQ(net->GetOutgoingQueue().GetCount(), 1u);
    qzsysnet_playerinfo sent;
    ASSERT_TRUE(net->GetOutgoingQueue()[0].ReadPlayerInfo(0, sent));
    EXPECT_EQ(sent.GetName(), qzstring("me"));
    // Compares the whole field, not just its first byte, so that characters left behind a
    // terminator would show too.
    const uint8_t none[sizeof(sent.password)] = {};
    EXPECT_EQ(std::memcmp(sent.password, none, sizeof(none)), 0);
}

TEST(qzsysnet, SequenceRunsFromOneAndSkipsZero)
{
    auto net = MakeSysnetObject();
    EXPECT_EQ(net->NextSequence(), 1u);
    // The first call gave 1 and this loop uses up 2 to 65534. The next call gives 65535, and the
    // one after it goes back to 1, passing over 0.
    for (uint32_t i = 2; i < 65535; ++i)
    {
        net->NextSequence();
    }
    EXPECT_EQ(net->NextSequence(), 65535u);
    EXPECT_EQ(net->NextSequence(), 1u);
}

TEST(qzsysnet, EventsPushedOnOneThreadArriveInOrderOnAnother)
{
    constexpr uint32_t kEvents = 100000;
    constexpr uint64_t kBacklog = 64; // the producer waits above it: memory stays bounded whatever the scheduling
    auto net = MakeSysnetObject();
    std::condition_variable drained;
    std::condition_variable filled;
    bool done = false;

    std::thread producer(
        [&]
        {
            // One message is rewritten for every event, with the running number as its payload.
            // The order check would therefore also fail if queued events shared this object.
            qzsysnet_message event;
            event.SetType(qzsysnet_type::kBroadcast);
            event.SetSize(4);
            for (uint32_t i = 0; i < kEvents; ++i)
            {
                qzsysnet_PutUInt32(event.GetPayload(), i);
                // The wait and the push happen under the same lock, so the count cannot rise
                // between the test against the backlog and the new event.
                std::unique_lock<std::mutex> lock(net->GetMutex());
                drained.wait(lock, [&] { return net->GetEventQueue().GetCount() < kBacklog; });
                qzsysnet::PushEvent(net->GetEventQueue(), event);
                filled.notify_one();
            }
            // The flag is set under the mutex because the consumer tests it there; otherwise the
            // consumer could miss the change and sleep on.
            std::lock_guard<std::mutex> lock(net->GetMutex());
            done = true;
            filled.notify_one();
        });

    uint32_t expected = 0;
    bool inOrder = true;
    qzsysnet_message_queue taken;
    while (true)
    {
        {
            std::unique_lock<std::mutex> lock(net->GetMutex());
            filled.wait(lock, [&] { return done || net->GetEventQueue().GetCount() > 0; });
            // Being done is not enough to stop: events pushed before the flag was set must be
            // taken first.
            if (net->GetEventQueue().GetCount() == 0 && done)
            {
                break;
            }
            // The swap takes the whole batch at once and leaves the empty queue in its place. The
            // lock is then released, so the producer can go on while the batch is checked.
            taken.Swap(net->GetEventQueue());
            drained.notify_one();
        }
        for (uint64_t i = 0; i < taken.GetCount(); ++i)
        {
            // The expected number runs on across batches, so a lost, repeated or swapped event
            // makes the result false.
            inOrder = inOrder && qzsysnet_GetUInt32(taken[i].GetPayload()) == expected;
            ++expected;
        }
        // Has to be empty before the next swap, or the events already checked would go back into
        // the object's queue.
        taken.Clear();
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expected, kEvents);
}

TEST(qzsysnet, AFullEventQueueDropsOnlyStateBroadcasts)
{
    qzsysnet_message_queue queue;
    auto record = std::make_unique<qzsysnet_message>();
    record->SetType(qzsysnet_type::kBroadcast);
    record->SetSubtype(qzsysnet::kStateSubtype);
    // Fills the queue exactly to its bound; up to there state broadcasts are accepted too.
    for (uint64_t i = 0; i < qzsysnet::kEventQueueBound; ++i)
    {
        ASSERT_TRUE(qzsysnet::PushReceivedEvent(queue, *record));
    }
    EXPECT_FALSE(qzsysnet::PushReceivedEvent(queue, *record));
    // The type is still a broadcast, so the subtype alone decides that this one is kept.
    record->SetSubtype(15); // a chat line
    EXPECT_TRUE(qzsysnet::PushReceivedEvent(queue, *record));
    record->SetType(qzsysnet_type::kPlayerLeft);
    EXPECT_TRUE(qzsysnet::PushReceivedEvent(queue, *record));
    // The bound is no hard limit: the two events that may not be lost lie above it, and the
    // refused one is not counted.
    EXPECT_EQ(queue.GetCount(), qzsysnet::kEventQueueBound + 2);
}
