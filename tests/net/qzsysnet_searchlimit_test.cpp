// The per-address limit of answered session searches.
#include "net/qzsysnet_searchlimit.h"

#include <gtest/gtest.h>

#include <memory>

TEST(qzsysnet_searchlimit, FourASecondForEachAddress)
{
    qzsysnet_searchlimit limit;

    struct Case
    {
        uint32_t address;
        double now;
        bool allowed;
    };

    const Case cases[] = {
        {0x7F000001, 10.0, true},  {0x7F000001, 10.2, true}, {0x7F000001, 10.4, true},   {0x7F000001, 10.6, true},
        {0x7F000001, 10.8, false}, {0x7F000002, 10.8, true}, {0x7F000001, 10.99, false}, {0x7F000001, 11.0, true},
        {0x7F000001, 11.1, true},  {0x7F000001, 5.0, true}, // a clock that went back starts a new window
    };
    for (const Case& entry : cases)
    {
        EXPECT_EQ(limit.Allow(entry.address, entry.now), entry.allowed) << entry.address << " " << entry.now;
    }
}

TEST(qzsysnet_searchlimit, AFloodOfAddressesCannotResetAnotherAddressCount)
{
    auto limit = std::make_unique<qzsysnet_searchlimit>();
    for (int i = 0; i < qzsysnet_searchlimit::kPerSecond; ++i)
    {
        ASSERT_TRUE(limit->Allow(0x7F000001, 10.0));
    }
    // Every other entry taken by forged addresses within the same second; the next new address finds no room.
    for (uint32_t i = 1; i < qzsysnet_searchlimit::kSources; ++i)
    {
        EXPECT_TRUE(limit->Allow(0x7F100000 + i, 10.5));
    }
    EXPECT_FALSE(limit->Allow(0x7F200000, 10.5));
    EXPECT_FALSE(limit->Allow(0x7F000001, 10.6));
    // A second later the entries are free again.
    EXPECT_TRUE(limit->Allow(0x7F200000, 11.6));
    EXPECT_TRUE(limit->Allow(0x7F000001, 11.6));
}
