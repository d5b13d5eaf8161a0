#include "net/qzsysnet_message.h"
#include "net/qzsysnet_message_queue.h"

#include <gtest/gtest.h>

#include <memory>

TEST(qzsysnet_message_queue, GrowsByHalfPlusFourAndKeepsOrder)
{
    qzsysnet_message_queue queue;
    auto record = std::make_unique<qzsysnet_message>();
    record->SetSize(2);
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
