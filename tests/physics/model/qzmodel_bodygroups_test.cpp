/*
 * Checks how bodies joined in pairs gather into numbered groups, and when a join is refused. Pairs
 * are fed to Join, and the table is read back through Find, GetCount, GetEnd and GetBody. The
 * bodies are made-up addresses that turn back into letters, so a whole table compares as one
 * string.
 */
#include "physics/model/qzmodel_bodygroups.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
qzuniverse* Body(int i)
{
    // Only compared, never used.
    return reinterpret_cast<qzuniverse*>(uintptr_t(0x1000 + 16 * i));
}

// An emptied group prints as [], so a number left behind by a merge still shows.
std::string Describe(const qzmodel_bodygroups& groups, int32_t first)
{
    std::string text;
    for (int32_t g = first; g < groups.GetEnd(); ++g)
    {
        text += "[";
        for (int32_t i = 0; i < groups.GetCount(g); ++i)
        {
            // Reverses Body: index 2 has address 0x1020, and 0x20 / 16 = 2 gives 'C'.
            text += char('A' + (reinterpret_cast<uintptr_t>(groups.GetBody(g, i)) - 0x1000) / 16);
        }
        text += "]";
    }
    return text;
}
} // namespace

TEST(qzmodel_bodygroups, JoinsFollowTheGroupingRule)
{
    struct Case
    {
        const char* joins; // pairs of letters
        int32_t first;
        const char* groups;
    };

    const Case cases[] = {
        {"AB", 0, "[AB]"},
        {"ABCB", 1, "[ABC]"},      // only b1's group exists: b0 appended
        {"ABBC", 0, "[ABC]"},      // only b0's group exists: b1 appended
        {"ABCDBC", 0, "[ABCD][]"}, // b1's group appended to b0's and emptied
        {"ABCDCB", 0, "[][CDAB]"}, // the other way round
        {"ABCDBCEF", 0, "[ABCD][][EF]"},
        {"ABBA", 0, "[AB]"}, // already together
        {"AA", 0, ""},       // a body joined to itself
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.joins);
        qzmodel_bodygroups groups(c.first);
        for (const char* p = c.joins; *p != 0; p += 2)
        {
            // Neither a group number nor the -1 that Find gives for an unplaced body, so the
            // comparison below fails if Join leaves group unset, even for "AA".
            int32_t group = -2;
            EXPECT_TRUE(groups.Join(Body(p[0] - 'A'), Body(p[1] - 'A'), group));
            EXPECT_EQ(groups.Find(Body(p[0] - 'A')), group);
        }
        EXPECT_EQ(Describe(groups, c.first), c.groups);
    }
}

TEST(qzmodel_bodygroups, RefusesBeyondTheTable)
{
    qzmodel_bodygroups chain(0);
    int32_t group = -1;
    for (int i = 1; i < 32; ++i)
    {
        ASSERT_TRUE(chain.Join(Body(0), Body(i), group));
    }
    EXPECT_FALSE(chain.Join(Body(0), Body(32), group));
    EXPECT_EQ(group, 0);
    EXPECT_EQ(chain.GetCount(0), 32);
    EXPECT_EQ(chain.Find(Body(32)), -1);

    qzmodel_bodygroups many(1); // numbered from 1: 31 groups
    for (int i = 0; i < 31; ++i)
    {
        ASSERT_TRUE(many.Join(Body(2 * i), Body(2 * i + 1), group));
    }
    EXPECT_FALSE(many.Join(Body(100), Body(101), group));
    // A refused join still writes group: 1 to 31 are taken, and it reports 32, the same as GetEnd.
    EXPECT_EQ(group, 32);
    EXPECT_EQ(many.GetEnd(), 32);

    qzmodel_bodygroups two(0); // 17 + 16 bodies cannot merge
    for (int i = 1; i < 17; ++i)
    {
        ASSERT_TRUE(two.Join(Body(0), Body(i), group));
        ASSERT_TRUE(two.Join(Body(100), Body(100 + i), group));
    }
    ASSERT_TRUE(two.Join(Body(0), Body(17), group));
    // 18 + 17 = 35 bodies would pass the limit of 32, and the refusal must leave both groups as
    // they were.
    EXPECT_FALSE(two.Join(Body(0), Body(100), group));
    EXPECT_EQ(two.GetCount(0), 18);
    EXPECT_EQ(two.GetCount(1), 17);
}
