/*
 * Checks growth, order and removal from the front by pushing one reused record whose fields change
 * between pushes. Each entry must hold its own copy, or earlier entries would show the last values
 * written. Clear must drop the entries but keep the capacity.
 */
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_message_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(qzsysnet_message_queue, GrowsByHalfPlusFourAndKeepsOrder)
{
    qzsysnet_message_queue queue;
    auto record = std::make_unique<qzsysnet_message>();
    record->SetSize(2);
    // Expected capacity after each push: the first gives 4, the fifth 4 + 2 + 4 = 10 and the
    // eleventh 10 + 5 + 4 = 19.
    const uint64_t capacities[] = {4, 4, 4, 4, 10, 10, 10, 10, 10, 10, 19};
    for (uint32_t i = 0; i < 11; ++i)
    {
        record->GetPayload()[0] = uint8_t(i);
        record->source_port = int32_t(i);
        ASSERT_TRUE(queue.Push(*record));
        EXPECT_EQ(queue.GetCapacity(), capacities[i]) << i;
    }
    for (uint32_t i = 0; i < 11; ++i)
    {
        EXPECT_EQ(queue[i].GetPayload()[0], i);
        EXPECT_EQ(queue[i].source_port, int32_t(i));
        EXPECT_EQ(queue[i].GetSize(), 2u);
    }
    queue.Clear();
    EXPECT_EQ(queue.GetCount(), 0u);
    EXPECT_EQ(queue.GetCapacity(), 19u);
}

TEST(qzsysnet_message_queue, RemoveFirstKeepsTheRestInOrder)
{
    // Removing 9 of 5 entries must leave an empty queue, with no wrap-around of the unsigned
    // count.
    struct
    {
        uint64_t removed;
        std::vector<int32_t> left;
    } const cases[] = {{0, {0, 1, 2, 3, 4}}, {2, {2, 3, 4}}, {5, {}}, {9, {}}};

    for (const auto& c : cases)
    {
        qzsysnet_message_queue queue;
        auto record = std::make_unique<qzsysnet_message>();
        for (int32_t i = 0; i < 5; ++i)
        {
            record->source_port = i;
            ASSERT_TRUE(queue.Push(*record));
        }
        queue.RemoveFirst(c.removed);
        std::vector<int32_t> left;
        for (uint64_t i = 0; i < queue.GetCount(); ++i)
        {
            left.push_back(queue[i].source_port);
        }
        EXPECT_EQ(left, c.left) << c.removed;
    }
}
