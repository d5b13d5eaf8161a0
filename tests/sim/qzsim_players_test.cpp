/*
 * Checks which pilots the simulator hands out from its slots, which of them count as active, and
 * how a control function name is matched against an aircraft's channel list. Each test fills both
 * slots through players_fixture, then adds aircraft ids and scene models step by step.
 */
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

#include <gtest/gtest.h>

namespace
{
// Both slots filled for the test's lifetime.
struct players_fixture
{
    players_fixture()
    {
        qzsim::SetPlayer(0, &first);
        qzsim::SetPlayer(1, &second);
    }

    // Runs before the members are destroyed, so the slots never point to a dead pilot.
    ~players_fixture()
    {
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        qzsim::SetActivePlayerCount(1);
    }

    qzsim_fakescene scene;
    qzsimplayer first{0, nullptr};
    qzsimplayer second{1, nullptr};
};
} // namespace

TEST(qzsim_players, SlotsBeyondTheSecondHoldNoPilot)
{
    players_fixture f;
    EXPECT_EQ(qzsim::GetPlayer(0), &f.first);
    EXPECT_EQ(qzsim::GetPlayer(1), &f.second);
    EXPECT_EQ(qzsim::GetPlayer(2), nullptr);
    EXPECT_EQ(qzsim::GetPlayer(-1), nullptr);
}

TEST(qzsim_players, ActivePilotsAreThoseWithAnAircraftInTheScene)
{
    players_fixture f;
    f.first.SetAircraftId(3); // failed to load: not in the scene
    EXPECT_EQ(qzsim::GetActivePlayers().count, 0);
    EXPECT_EQ(qzsim::GetActivePlayerSlots().count, 0u);

    // Naming the entry is enough to put aircraft 3 into the scene.
    f.scene.models[3];
    f.second.SetAircraftId(4);
    f.scene.models[4];
    // Both aircraft are in the scene now, but the pilot count is still 1.
    EXPECT_EQ(qzsim::GetActivePlayers().count, 1); // the second pilot does not fly yet
    qzsim::SetActivePlayerCount(2);
    const qzsim::active_players players = qzsim::GetActivePlayers();
    ASSERT_EQ(players.count, 2);
    EXPECT_EQ(players.players[1], &f.second);
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    EXPECT_EQ(slots.count, 2u);
    EXPECT_EQ(slots.slots[1], 1);
}

TEST(qzsim_players, ControlFunctionsMatchWholeNamesOnly)
{
    players_fixture f;
    f.first.SetAircraftId(3);
    // Names are separated by spaces, with one at each end of the list too.
    f.scene.models[3].model.GetInformation().m_UsedInputChannels = qzstring(" Flap-Left Throttle ");
    const std::pair<const char*, bool> cases[] = {{"Flap", false},    {"Flap-Left", true}, {" Flap-Left ", true},
                                                  {"Throttle", true}, {"Left", false},     {"", false}};
    // A part of a hyphenated name does not match, spaces around the name asked for are ignored,
    // and an empty name matches nothing.
    for (const auto& [name, used] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(qzsim::ModelUsesControlFunction(0, qzstring::ConstructFromChars(64, name)), used);
    }
    EXPECT_FALSE(qzsim::ModelUsesControlFunction(1, qzstring("Throttle"))); // no aircraft
    EXPECT_FALSE(qzsim::ModelUsesControlFunction(2, qzstring("Throttle")));
}
