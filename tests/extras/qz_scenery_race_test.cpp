/*
 * Builds small courses through AddGate and checks what they then hold: the gates each call makes,
 * their numbers, the lap list and the limit on the gate count. BuildLapList works from the gates
 * already added, so a test adds its gates first and builds the list afterwards. No model is flown
 * here.
 */
#include "core/numerics/qzvector3d.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_race.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

// Four pylons 10 m apart leave three gaps, and a gate stands in the middle of each: (-5 + 5) / 2 =
// 0, then 10 and 20. The heading flips from gate to gate.
TEST(qz_scenery_race, AChicaneOfFourPylonsZigzagsThreeGatesAlongItsHeading)
{
    qz_scenery_race race;
    ASSERT_TRUE(race.AddGate({0.0, 0.0, 0.0}, 0.0, 10.0, 10.0, "chicane", 90.0, 4, 0.0));
    ASSERT_EQ(race.gates.GetCount(), 3u);

    struct expected_gate
    {
        double y;       // m along the heading
        double heading; // degrees: forward is (sin a, cos a)
        uint64_t pylons;
    };

    const expected_gate expected[] = {{0.0, 90.0, 2}, {10.0, -90.0, 1}, {20.0, 90.0, 1}};
    for (uint64_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const qz_scenery_gate& gate = *race.gates[i];
        const double radians = expected[i].heading * std::numbers::pi / 180.0;
        EXPECT_EQ(gate.kind, qz_scenery_gate::kChicane);
        EXPECT_NEAR(gate.position.x, 0.0, 1e-12);
        EXPECT_NEAR(gate.position.y, expected[i].y, 1e-12);
        EXPECT_NEAR(gate.forward.x, std::sin(radians), 1e-12);
        EXPECT_NEAR(gate.forward.y, std::cos(radians), 1e-12);
        EXPECT_EQ(gate.points.GetCount(), expected[i].pylons);
        EXPECT_EQ(gate.number, int32_t(i + 1));
    }
    // The pylons stand at y -5, 5, 15 and 25: each later gate shares the pylon before it and keeps its far one,
    // and its miss band lies on the far side only.
    EXPECT_NEAR(race.gates[1]->points[0].y, 15.0, 1e-12);
    // Gate 2 faces -x, so its far pylon at y 15 is on its right and the minimum is the zero bound.
    // Gate 3 faces +x with its far pylon at y 25 on its left, so there it is the maximum.
    EXPECT_EQ(race.gates[1]->wide_minimum, 0.0);
    EXPECT_NEAR(race.gates[2]->points[0].y, 25.0, 1e-12);
    EXPECT_EQ(race.gates[2]->wide_maximum, 0.0);
}

TEST(qz_scenery_race, AChicaneWithFewerThanTwoPylonsMakesNoGate)
{
    qz_scenery_race race;
    // Too few pylons still returns true: false is the answer of a full course, as the gate limit
    // test shows.
    EXPECT_TRUE(race.AddGate({}, 0.0, 10.0, 10.0, "chicane", 90.0, 1, 0.0));
    EXPECT_TRUE(race.AddGate({}, 0.0, 10.0, 10.0, "chicane", 90.0, -5, 0.0));
    EXPECT_TRUE(race.gates.IsEmpty());
}

TEST(qz_scenery_race, AStartLineSharesTheNumberOfTheGateAfterIt)
{
    qz_scenery_race race;
    for (const char* kind : {"standard", "startline", "level", "knife"})
    {
        race.AddGate({}, 0.0, 10.0, 10.0, kind, 90.0, 90, 0.0);
    }
    ASSERT_EQ(race.gates.GetCount(), 4u);
    EXPECT_EQ(race.gates[0]->number, 1);
    EXPECT_EQ(race.gates[1]->number, 2);
    // The start line took 2 without using it up, so the level gate gets 2 again.
    EXPECT_EQ(race.gates[2]->number, 2);
    EXPECT_EQ(race.gates[3]->number, 3);
    EXPECT_EQ(race.gate_counter, 3);
}

TEST(qz_scenery_race, TheLapListFliesEveryGateOnceALapAndEndsAtTheFirst)
{
    qz_scenery_race race;
    for (double x : {0.0, 100.0, 200.0})
    {
        race.AddGate({x, 0.0, 0.0}, 0.0, 10.0, 10.0, "standard", 90.0, 90, 0.0);
    }
    qz_scenery_gate* a = race.gates[0];
    qz_scenery_gate* b = race.gates[1];
    qz_scenery_gate* c = race.gates[2];

    race.BuildLapList(2);
    const qz_scenery_gate* expected[] = {a, b, c, a, b, c, a};
    // Two laps of three gates plus the closing pass of the first: 2 * 3 + 1 = 7.
    ASSERT_EQ(race.lap_list.GetCount(), 7u);
    for (uint64_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(race.lap_list[i], expected[i]) << i;
    }
    // A course without laps never reports progress.
    race.BuildLapList(0);
    EXPECT_TRUE(race.lap_list.IsEmpty());
}

TEST(qz_scenery_race, ACourseHoldsAtMostItsGateLimit)
{
    qz_scenery_race race;
    for (int32_t i = 0; i < 10; ++i)
    {
        ASSERT_TRUE(race.AddGate({}, 0.0, 10.0, 10.0, "chicane", 90.0, qz_scenery_race::kMaxPylons, 0.0));
    }
    EXPECT_FALSE(race.AddGate({}, 0.0, 10.0, 10.0, "chicane", 90.0, qz_scenery_race::kMaxPylons, 0.0));
    EXPECT_FALSE(race.AddGate({}, 0.0, 10.0, 10.0, "standard", 0.0, 90, 0.0));
    EXPECT_EQ(race.gates.GetCount(), qz_scenery_race::kMaxGates);
}
