/*
 * Runs the same 20000 pseudo-random inserts and removals on the table and a std::map, comparing
 * the Insert result and the count along the way. Values are compared only at the end, by looking
 * up the keys left in the map. The fixed seed makes a failing step repeatable.
 */
#include "net/qzsysnet_keytable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>

TEST(qzsysnet_keytable, AgreesWithAnOrderedMapThroughInsertsAndRemovals)
{
    // Few addresses and ports with running ids, as the receive slots see them: long probe runs, many shifts.
    qzsysnet_keytable table(2400); // every key below fits
    std::map<std::tuple<uint32_t, int32_t, uint32_t>, int32_t> reference;
    std::mt19937 random(317);
    for (int step = 0; step < 20000; ++step)
    {
        // 3 addresses x 2 ports x 400 ids make 2400 possible keys, the number given to the
        // constructor.
        const qzsysnet_slotkey key{uint32_t(0x7F000001u + random() % 3), int32_t(7100 + random() % 2),
                                   uint32_t(random() % 400)};
        const auto mapped = std::make_tuple(key.address, key.port, key.id);
        if (random() % 3 != 0)
        {
            const bool present = reference.count(mapped) != 0;
            ASSERT_EQ(table.Insert(key, step), !present) << step;
            if (!present)
            {
                // Duplicates keep their first value here, so the final lookups also catch an
                // Insert that overwrites.
                reference[mapped] = step;
            }
        }
        else
        {
            // The key may be absent, and then the count must not change.
            table.Remove(key);
            reference.erase(mapped);
        }
        ASSERT_EQ(table.GetCount(), reference.size()) << step;
    }
    for (const auto& [mapped, value] : reference)
    {
        const qzsysnet_slotkey key{std::get<0>(mapped), std::get<1>(mapped), std::get<2>(mapped)};
        const int32_t* found = table.Find(key);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, value);
    }
    EXPECT_EQ(table.Find(qzsysnet_slotkey{1, 2, 3}), nullptr);
}
