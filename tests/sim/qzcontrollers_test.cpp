/*
 * Checks the controller registry, which turns attached input devices into controllers, hands them
 * to two pilots and updates them. The usual path is to register devices, rebuild the list, assign
 * the players, then update or destroy and look at what the host recorded. Pilots, clock, screen
 * events and messages are all read back from that host. The device and controller lists outlast a
 * single call, so the fixture clears up around each of its tests. The two tests at the top need no
 * fixture and check plain formulas.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstringhash.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "physics/model/qzmodel.h"
#include "physics/signal/receiver.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_userfolders.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_controllerhost.h"
#include "support/qztest_inputdevice.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_records.h"
#include "support/qztest_tempfolder.h"
#include "support/qztest_virtualstick.h"
#include "system/qzsysinputdevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace
{
// GetFunctionValue takes the hash of a function's name, worked out here at compile time, while
// slots and SetFunctionValue take the index that qzfunctioninfo_FindByName returns.
constexpr uint64_t kRudder = qzstringhash("Rudder").value;
constexpr uint64_t kAileron = qzstringhash("Aileron").value;

// A null controller becomes "none" instead of being dereferenced, so a pilot left without one
// shows up as a readable mismatch.
std::string Id(const qzcontroller_rc* controller)
{
    return controller != nullptr ? qztest_Narrow(qzcontrollers_GetIdText(*controller)) : "none";
}

std::vector<std::string> Ids()
{
    std::vector<std::string> ids;
    for (int32_t i = 0; i < qzcontrollers_GetCount(); ++i)
    {
        ids.push_back(Id(qzcontrollers_GetAt(i)));
    }
    return ids;
}

// Each test starts with no devices and no controllers, and leaves none behind.
class qzcontrollers : public ::testing::Test
{
protected:
    void SetUp() override { qzsysinputdevice::DeleteDevices(); }

    void TearDown() override
    {
        // The host goes while the devices still exist. Left to the fixture's destructor it would
        // go only after TearDown, when they are already deleted.
        m_Host.reset();
        qzsysinputdevice::DeleteDevices();
    }

    std::unique_ptr<qztest_controllerhost> m_Host = std::make_unique<qztest_controllerhost>();
};
} // namespace

// The loss is 1 minus the reliability, and distance and nearness to the ground scale it up. With
// reliability 0.9 the loss is 0.1: at 4000 m it triples, giving 0.7, and on the ground it doubles,
// giving 0.8. A reliability of 0.99 counts as perfect even at 4000 m, while 0.98 already loses.
TEST(qzcontrollers_LinkQuality, FallsWithDistanceAndNearTheGround)
{
    struct link_case
    {
        double reliability;
        double distance; // m
        double height;   // m
        double expected;
    };

    // clang-format off
    const link_case cases[] = {
        {0.99, 4000.0, 0.0, 1.0},
        {1.0, 0.0, 0.0, 1.0},
        {0.98, 0.0, 10.0, 0.98},
        {0.9, 4000.0, 5.0, 0.7},
        {0.9, 4000.0, 300.0, 0.7},
        {0.5, 0.0, 5.0, 0.5},
        {0.5, 1000.0, 5.0, 0.0},
        {0.9, 0.0, 0.0, 0.8},          // twice the loss on the ground
        {0.9, 0.0, 2.5, 1.0 - 0.4 / 3.0},
        {0.9, 0.0, -3.0, 0.8},         // below the ground counts as on it
        {0.9, 0.0, -5.0, 0.8},
        {0.9, 0.0, -1000.0, 0.8},
        {0.9, -50.0, 10.0, 0.9},
    };
    // clang-format on
    for (const link_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.reliability << " " << c.distance << " " << c.height);
        // The ground's effect is gone at 5 m but does not fade in a straight line: at 2.5 m the
        // loss is 0.4 / 3, about 0.133, where a linear fade would give 0.15. A negative distance
        // leaves the plain 0.9.
        EXPECT_NEAR(qzcontrollers_LinkQuality(c.reliability, c.distance, c.height), c.expected, 1e-12);
    }
}

TEST(qzcontrollers_GroundRudder, BlendsTheAileronInBelowOneRadius)
{
    struct rudder_case
    {
        double height;
        double radius;
        float expected;
    };

    // With rudder 0.1 and aileron 0.4 the values follow 0.1 + 0.4 * (1 - (height / radius)^2): at
    // half a radius the share is 0.75, giving 0.1 + 0.3 = 0.4. From a full radius upward nothing
    // is added, and below the ground the height counts as 0.
    const rudder_case cases[] = {{0.0, 2.0, 0.5f},  {1.0, 2.0, 0.4f}, {2.0, 2.0, 0.1f}, {3.0, 2.0, 0.1f},
                                 {-1.0, 2.0, 0.5f}, {0.0, 0.0, 0.1f}, {0.0, -1.0, 0.1f}};
    for (const rudder_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.radius);
        const float rudder = qzcontrollers_GroundRudder(0.1f, 0.4f, c.height, c.radius);
        // A radius of 0 would make height / radius 0 / 0, a NaN. For a radius of 0 or less the
        // rudder has to come back unchanged instead.
        EXPECT_TRUE(std::isfinite(rudder));
        EXPECT_NEAR(rudder, c.expected, 1e-6);
    }
}

// Six devices are registered and the kinds 7 and -1 produce nothing, which leaves four controllers
// in registration order and the keyboard at the end. Ids need not be unique: 0x20 comes from two
// kinds and stays in the list twice.
TEST_F(qzcontrollers, RebuildMakesOneControllerPerKnownDeviceThenTheKeyboard)
{
    qztest_inputdevice::Register(2, 0x20);
    qztest_inputdevice::Register(7, 0x70); // an unknown kind
    qztest_inputdevice::Register(0, 0x1234abcd5);
    qztest_inputdevice::Register(3, 0x30);
    qztest_inputdevice::Register(1, 0x20); // the same id again
    qztest_inputdevice::Register(-1, 0x40);
    qzcontroller_rc_allowed_keys.Clear();
    qzcontrollers_rebuild();
    // Id text is hexadecimal, padded to eight digits, and a longer id keeps all its digits, as the
    // nine of 1234abcd5 show. The last entry is compared with itself, so this fixes only its
    // place; the checks below tell that it is the keyboard.
    EXPECT_EQ(Ids(),
              (std::vector<std::string>{"00000020", "1234abcd5", "00000030", "00000020", Id(qzcontrollers_GetAt(4))}));
    ASSERT_EQ(qzcontrollers_GetCount(), 5);
    EXPECT_NE(qzcontrollers_GetAt(4)->GetMouseDevice(), nullptr);
    EXPECT_EQ(qzcontrollers_GetAt(4)->GetDevice().kind, qzcontroller_rc::kDeviceKeyboardMouse);
    EXPECT_EQ(qzcontrollers_GetAt(5), nullptr);
    EXPECT_EQ(qzcontrollers_GetAt(-1), nullptr);
    EXPECT_EQ(m_Host->m_PressedKeyClears, 1);
    std::vector<int32_t> keys(qzcontroller_rc_allowed_keys.begin(), qzcontroller_rc_allowed_keys.end());
    EXPECT_EQ(keys, (std::vector<int32_t>{70, 71, 54, 55, 56, 57, 48}));
}

TEST_F(qzcontrollers, WithNoDeviceBothPilotsGetTheKeyboard)
{
    qzcontrollers_rebuild();
    ASSERT_EQ(qzcontrollers_GetCount(), 1);
    qzcontrollers_assign_players();
    EXPECT_EQ(m_Host->m_Pilots[0].m_Controller, qzcontrollers_GetAt(0));
    EXPECT_EQ(m_Host->m_Pilots[1].m_Controller, qzcontrollers_GetAt(0));
    EXPECT_EQ(qztest_Narrow(m_Host->m_Pilots[1].m_UniqueId), Id(qzcontrollers_GetAt(0)));
}

// A pilot is matched by the stored id, or by position when none is stored. If the stored id is
// gone, the first calibrated controller is taken, the second pilot passing over the first pilot's,
// and failing that the first of the list.
TEST_F(qzcontrollers, AssignPlayersByStoredIdPositionOrCalibratedFallback)
{
    struct assign_case
    {
        const char* name;
        std::vector<uint64_t> devices; // kind 0, in registry order
        std::vector<bool> calibrated;  // per device
        std::string stored[2];         // unique_controller_id of each pilot
        std::string expected[2];       // id text of the controller each pilot gets
    };

    // Take devices 10, 11 and 12 with 11 and 12 calibrated and both ids gone: the first pilot gets
    // 11, the second passes over it and gets 12. The last resort may be shared: with nothing
    // calibrated both get 10. A keyboard at the second pilot's position is not handed out while a
    // device exists, so one device serves both.
    const assign_case cases[] = {
        {"by position", {0x10, 0x11}, {false, false}, {"", ""}, {"00000010", "00000011"}},
        {"position 1 is the keyboard", {0x10}, {false}, {"", ""}, {"00000010", "00000010"}},
        {"stored ids", {0x10, 0x11}, {false, false}, {"00000011", "00000010"}, {"00000011", "00000010"}},
        {"gone: first calibrated, never the first pilot's",
         {0x10, 0x11, 0x12},
         {false, true, true},
         {"dead", "beef"},
         {"00000011", "00000012"}},
        {"gone, the only calibrated one is taken: first of the list",
         {0x10, 0x11},
         {false, true},
         {"dead", "beef"},
         {"00000011", "00000010"}},
        {"gone, and the first of the list is the first pilot's",
         {0x11, 0x10},
         {true, false},
         {"00000011", "beef"},
         {"00000011", "00000011"}},
        {"gone, nothing calibrated", {0x10, 0x11}, {false, false}, {"dead", "beef"}, {"00000010", "00000010"}},
    };
    for (const assign_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A pilot still holding a registered controller is matched by that controller's id, ahead
        // of the stored one, so the previous case's controllers must be gone before this case's
        // ids can decide.
        qzcontrollers_destroy_all();
        qzsysinputdevice::DeleteDevices();
        for (uint64_t id : c.devices)
        {
            qztest_inputdevice::Register(0, id);
        }
        qzcontrollers_rebuild();
        for (size_t i = 0; i < c.calibrated.size(); ++i)
        {
            qzcontrollers_GetAt(int32_t(i))->SetIsCalibrated(c.calibrated[i] ? 1 : 0);
        }
        for (int p = 0; p < 2; ++p)
        {
            m_Host->m_Pilots[p].m_UniqueId = qzstring::ConstructFromChars(64, c.stored[p].c_str());
        }
        qzcontrollers_assign_players();
        for (int p = 0; p < 2; ++p)
        {
            EXPECT_EQ(Id(m_Host->m_Pilots[p].m_Controller), c.expected[p]) << "pilot " << p;
            // The id of the controller actually given is written back, so a stored id such as dead
            // does not survive the call. That is also why every case sets both ids again.
            EXPECT_EQ(qztest_Narrow(m_Host->m_Pilots[p].m_UniqueId), c.expected[p]) << "pilot " << p;
        }
    }
}

TEST_F(qzcontrollers, PilotsKeepTheirDevicesThroughARebuildAndMissingPilotsAreSkipped)
{
    qztest_inputdevice::Register(0, 0x10);
    qztest_inputdevice::Register(0, 0x11);
    qzcontrollers_rebuild();
    // This is the second device's id, so a match by position, which would give 00000010, cannot
    // pass for a match by id.
    m_Host->m_Pilots[0].m_UniqueId = "00000011";
    m_Host->m_HasPilot[1] = false;
    qzcontrollers_assign_players();
    EXPECT_EQ(Id(m_Host->m_Pilots[0].m_Controller), "00000011");
    EXPECT_EQ(m_Host->m_Pilots[1].m_Controller, nullptr);

    // A pilot still holding a controller is asked by that controller's id, and a pointer the registry no longer
    // holds is never read: the stored id decides.
    m_Host->m_Pilots[0].m_UniqueId = "00000010";
    qzcontrollers_assign_players();
    EXPECT_EQ(Id(m_Host->m_Pilots[0].m_Controller), "00000011");
    qzcontroller_rc* stale = qzcontrollers_GetAt(1);
    qzcontrollers_destroy_all();
    EXPECT_EQ(m_Host->m_Pilots[0].m_Releases, 1);
    EXPECT_EQ(m_Host->m_Pilots[1].m_Releases, 0);
    EXPECT_FALSE(qzcontrollers_IsRegistered(stale));
    m_Host->m_Pilots[0].m_Controller = stale; // what a pilot without the release would hold
    qzcontrollers_rebuild();
    qzcontrollers_assign_players();
    // The assignment before the destruction had replaced the stored 00000010 by 00000011, so this
    // result shows that the id was used: going by position would have given 00000010.
    EXPECT_EQ(Id(m_Host->m_Pilots[0].m_Controller), "00000011");
    EXPECT_TRUE(qzcontrollers_IsRegistered(m_Host->m_Pilots[0].m_Controller));
}

TEST_F(qzcontrollers, AnEmptyListAssignsNothing)
{
    qzcontrollers_assign_players();
    EXPECT_EQ(m_Host->m_Pilots[0].m_Controller, nullptr);
    EXPECT_EQ(m_Host->m_Pilots[1].m_Controller, nullptr);
    EXPECT_EQ(qzcontrollers_GetCount(), 0);
    // No rebuild has run, so the list lacks even the keyboard. There is nothing to compare; the
    // update only has to get through an empty list with both pilots unassigned.
    qzcontrollers_update(0.01, 0.0);
}

TEST_F(qzcontrollers, DestroyAllReleasesThePilotsAndFreesEveryController)
{
    // The first round grows the lists that keep their storage; the second must give back all it took.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // Counted before the device is registered, so the comparison below holds only once the
        // devices are deleted as well.
        const int64_t liveBefore = qzmemory_GetLiveBlocks();
        qztest_inputdevice::Register(0, 0x10);
        qzcontrollers_rebuild();
        qzcontrollers_assign_players();
        ASSERT_EQ(m_Host->m_Pilots[0].m_Controller, qzcontrollers_GetAt(0));
        qzcontrollers_destroy_all();
        EXPECT_EQ(qzcontrollers_GetCount(), 0);
        EXPECT_EQ(m_Host->m_Pilots[0].m_Controller, nullptr);
        EXPECT_EQ(m_Host->m_Pilots[1].m_Controller, nullptr);
        EXPECT_EQ(m_Host->m_Pilots[0].m_Releases, round + 1);
        qzsysinputdevice::DeleteDevices();
        if (round == 1)
        {
            EXPECT_EQ(qzmemory_GetLiveBlocks(), liveBefore);
        }
    }
}

// The generation lets code that keeps a controller pointer notice that the list was torn down
// since. The checks ask for a different number, not for a step of one.
TEST_F(qzcontrollers, EveryDestroyAllStartsANewGenerationAndNothingElseDoes)
{
    qztest_inputdevice::Register(0, 0x10);
    const uint64_t before = qzcontrollers_GetGeneration();
    qzcontrollers_rebuild();
    qzcontrollers_assign_players();
    qzcontrollers_update(0.01, 0.0);
    EXPECT_EQ(qzcontrollers_GetGeneration(), before);
    qzcontrollers_destroy_all();
    const uint64_t destroyed = qzcontrollers_GetGeneration();
    EXPECT_NE(destroyed, before);
    qzcontrollers_rebuild();
    EXPECT_EQ(qzcontrollers_GetGeneration(), destroyed);
    qzcontrollers_destroy_all();
    const uint64_t again = qzcontrollers_GetGeneration();
    EXPECT_NE(again, destroyed);
    // With nothing left to delete it still moves: the holder cannot know what happened in between.
    qzcontrollers_destroy_all();
    EXPECT_NE(qzcontrollers_GetGeneration(), again);
}

TEST_F(qzcontrollers, RescanShowsTheLoadScreenForASecondAndRebuildsWhenAsked)
{
    qzcontrollers_rebuild();
    m_Host->m_Pilots[0].m_Placed = true;
    qzcontrollers_rescan(false);
    // With false the old controllers are destroyed and none are made, not even the keyboard.
    EXPECT_EQ(qzcontrollers_GetCount(), 0);
    // The wait lasts at least one second and overruns it by less than one step of 0.05 s, with
    // 1e-9 allowed for rounding. One second takes 20 such steps, and 21 draws are one more than
    // that.
    EXPECT_GE(m_Host->m_Clock, 1.0);
    EXPECT_LT(m_Host->m_Clock, 1.0 + 0.05 + 1e-9);
    EXPECT_GE(m_Host->m_Draws, 21);
    EXPECT_EQ(m_Host->m_Events, (std::vector<std::string>{"begin searching for input devices, please wait...", "end"}));
    m_Host->m_Events.clear();
    qzcontrollers_rescan(true);
    EXPECT_EQ(qzcontrollers_GetCount(), 1);
    EXPECT_EQ(m_Host->m_Pilots[0].m_Controller, qzcontrollers_GetAt(0));
    // Only the placed pilot is set up again, so there is no setup 1. Setup comes before the menus,
    // and both happen while the load screen is still up, since end comes last.
    EXPECT_EQ(m_Host->m_Events, (std::vector<std::string>{"begin searching for input devices, please wait...",
                                                          "setup 0", "menus", "end"}));
}

TEST_F(qzcontrollers, UpdateSetsTheLinkOfPlacedPilotsAndShowsTheFirstFailure)
{
    qztest_inputdevice::Register(0, 0x10);
    qztest_inputdevice::Register(0, 0x11);
    qzcontrollers_rebuild();
    qzcontrollers_assign_players();
    // Link quality is kept on the controller, so the pilots need different ones: a shared one
    // could not read 0.7 for the first and 1.0 for the second.
    ASSERT_NE(m_Host->m_Pilots[0].m_Controller, m_Host->m_Pilots[1].m_Controller);
    qztest_pilot& placed = m_Host->m_Pilots[0];
    placed.m_Placed = true;
    placed.m_Distance = 4000.0;
    placed.m_Height = 10.0;
    m_Host->m_Reliability = 0.9;
    qzcontrollers_update(0.01, 0.0);
    EXPECT_NEAR(placed.m_Controller->GetLinkQuality(), 0.7, 1e-12);
    EXPECT_EQ(m_Host->m_Pilots[1].m_Controller->GetLinkQuality(), 1.0) << "not placed";

    // At link quality 0 the first failure comes after a second and shows its message at once, in red.
    m_Host->m_Reliability = 0.0;
    placed.m_Distance = 0.0;
    // 150 frames of 0.01 s make 1.5 s: past the first second, when the failure begins, and short
    // enough for a single message.
    for (int frame = 0; frame < 150; ++frame)
    {
        qzcontrollers_update(0.01, 0.0);
    }
    ASSERT_EQ(m_Host->m_Messages.size(), 1u);
    const qztest_controllerhost::message& m = m_Host->m_Messages[0];
    EXPECT_EQ(m.text, "RC failure! (Controller reliability is set to less than 100%)");
    EXPECT_EQ(m.c.r, 1.0f);
    EXPECT_EQ(m.c.g, 0.1f);
    EXPECT_EQ(m.c.b, 0.1f);
    EXPECT_EQ(m.seconds, 6.0);
    EXPECT_EQ(m.player, 0);
}

TEST_F(qzcontrollers, GroundSteeringBlendsAileronIntoRudderForTheKeyboard)
{
    qzcontrollers_rebuild();
    qzcontrollers_assign_players();
    qzcontroller_rc* keyboard = qzcontrollers_GetAt(0);
    const int32_t aileron = qzfunctioninfo_FindByName("Aileron");
    const qzconfiginfo_rc& slot = keyboard->GetCurrentSlot(aileron);
    // Only in this mode is output_map a channel number, which the override below relies on.
    ASSERT_EQ(slot.output_channel_mode, qzconfiginfo_rc::kChannel);
    keyboard->SetChannelOverride(slot.output_map, 0.5f);
    qztest_pilot& pilot = m_Host->m_Pilots[0];
    pilot.m_Radius = 2.0;

    struct steer_case
    {
        bool placed;
        double height;
        double share; // of the aileron added to the rudder
    };

    // The radius is 2, so 1 m is half of it and the share is 1 - 0.5^2 = 0.75. The first two cases
    // differ only in whether the pilot is placed; without that nothing is blended.
    const steer_case cases[] = {
        {false, 0.0, 0.0}, {true, 0.0, 1.0}, {true, 1.0, 0.75}, {true, 2.0, 0.0}, {true, -4.0, 1.0}};
    for (const steer_case& c : cases)
    {
        SCOPED_TRACE(c.height);
        pilot.m_Placed = c.placed;
        pilot.m_Height = c.height;
        qzcontrollers_update(0.01, 0.0);
        const float a = keyboard->GetFunctionValue(kAileron);
        // With an aileron of 0 the next check would hold for any share.
        EXPECT_NE(a, 0.0f);
        EXPECT_NEAR(keyboard->GetFunctionValue(kRudder), a * c.share, 1e-6);
    }
}

TEST_F(qzcontrollers, UpdateAllocatesNothing)
{
    qztest_inputdevice::Register(0, 0x10)->AddAxis("X").AddAxis("Y").AddButton("B");
    qzcontrollers_rebuild();
    qzcontrollers_assign_players();
    m_Host->m_KeepMessages = false;
    m_Host->m_Reliability = 0.0;
    for (qztest_pilot& pilot : m_Host->m_Pilots)
    {
        pilot.m_Placed = true;
        pilot.m_Height = 0.0;
    }
    // One frame runs outside the measurement, so storage taken on first use does not count against
    // the loop.
    qzcontrollers_update(0.01, 0.0);
    const int64_t before = qzmemory_GetAllocationCount();
    for (int frame = 0; frame < 1000; ++frame)
    {
        qzcontrollers_update(0.01, 0.0);
    }
    EXPECT_EQ(qzmemory_GetAllocationCount(), before);
    // The first failure comes only after a second, so it falls within the 10 s of measured frames.
    // Without this check the test could pass without ever showing a message.
    EXPECT_GE(m_Host->m_MessageCount, 1);
}

TEST_F(qzcontrollers, ResettingSwitchesNamesTheMovedOnesTheModelUses)
{
    qzcontrollers_rebuild();
    qzcontrollers_assign_players();
    qzcontroller_rc* keyboard = qzcontrollers_GetAt(0);
    const int32_t gear = qzfunctioninfo_FindByName("Retractable-Gear");
    ASSERT_GE(gear, 0);
    const std::string gearText =
        "Resetting Channel '" + qztest_Narrow(qzfunctioninfo_table[gear]->display_name.GetText()) + "'";
    const std::string hint = "Please move Switch(es) to correct position.";
    qztest_pilot& pilot = m_Host->m_Pilots[1];

    struct reset_case
    {
        const char* name;
        bool placed;
        const char* inputNames;
        float gearValue;
        bool mouseIdle;
        int32_t gearMode;
        std::vector<std::string> expected;
    };

    const int32_t keys = qzconfiginfo_rc::kKeys;
    const int32_t channel = qzconfiginfo_rc::kChannel;
    // Names are matched as whole words split at spaces, without regard to case: retractable-GEAR
    // counts, Retractable-GearX does not. A value of -1 is the rest position and gives no message.
    // The hint follows only when a channel drives the gear, not keys, and a busy mouse or a pilot
    // who is not placed silences everything.
    const reset_case cases[] = {
        {"moved and used", true, " Elevator retractable-GEAR ", 1.0f, true, keys, {gearText}},
        {"the only name", true, "Retractable-Gear", 1.0f, true, keys, {gearText}},
        {"analog switch", true, " Retractable-Gear ", 1.0f, true, channel, {gearText, hint}},
        {"already at rest", true, " Retractable-Gear ", -1.0f, true, keys, {}},
        {"not a whole word", true, " Retractable-GearX Retractable ", 1.0f, true, keys, {}},
        {"mouse busy", true, " Retractable-Gear ", 1.0f, false, channel, {}},
        {"not placed", false, " Retractable-Gear ", 1.0f, true, keys, {}},
    };
    for (const reset_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Host->m_Messages.clear();
        pilot.m_Placed = c.placed;
        pilot.m_InputNames = qzstring::ConstructFromChars(200, c.inputNames);
        m_Host->m_MouseIdle = c.mouseIdle;
        // Mode and value live in the one keyboard controller all cases share, so each case writes
        // both before the call.
        keyboard->GetCurrentSlotForEdit(gear)->output_channel_mode = c.gearMode;
        keyboard->SetFunctionValue(uint32_t(gear), c.gearValue);
        qzcontrollers_reset_switches(pilot, false);
        std::vector<std::string> texts;
        for (const qztest_controllerhost::message& m : m_Host->m_Messages)
        {
            texts.push_back(m.text);
            EXPECT_EQ(m.player, 1);
            EXPECT_EQ(m.c.r + m.c.g + m.c.b + m.c.a, 4.0f);
            EXPECT_EQ(m.seconds, 6.0);
        }
        EXPECT_EQ(texts, c.expected);
    }
}

TEST_F(qzcontrollers, VirtualStickSteersTheReceiverAndItsLossFallsBackToTheKeyboard)
{
    qztest_virtualstick stick(qztest_virtualstick::Describe("Registry Test Stick", 4, 8, 0));
    if (!stick.IsReady())
    {
        GTEST_SKIP() << "virtual joysticks are not available";
    }
    qztest_logsandbox sandbox;
    qztest_tempfolder folder("qzcontrollers");
    // The user folders are moved into the temporary folder before any configuration is saved or
    // loaded, so the test works on files of its own.
    qzsim::CreateUserFolders(qzstring::ConstructFromChars(1024, folder.File("user").c_str()));
    const qzstring config = qzsim::GetUserConfigFolder();
    ASSERT_FALSE(config.IsEmpty());
    {
        // The prepared file: the stick's defaults, its axes calibrated to their whole travel, no expo.
        qztest_controller_ptr prepared(qzmemory_Create<qzcontroller_rc>(stick.GetBareInfo()));
        for (int32_t axis = 0; axis < 4; ++axis)
        {
            prepared->SetCalibration(axis, {-65536, 65536, 0, 0});
        }
        const int32_t elevator = qzfunctioninfo_FindByName("Elevator");
        // Expo would bend the half-way value checked later away from 0.5.
        prepared->SetCurrentExpo(0, elevator, 0.0f);
        prepared->SetCurrentExpo(1, elevator, 0.0f);
        prepared->SetIsCalibrated(1);
        ASSERT_TRUE(prepared->Save(config, ".qzc"));
    }

    qzmodel model;
    auto* rx = qzmemory_Create<receiver>();
    model.GetComponents().PushBack(rx);
    rx->SetChannelInputName(0, qzstring("Elevator"));
    qztest_pilot& pilot = m_Host->m_Pilots[0];
    pilot.m_Model = &model;
    // The host outlives the model: the pilot lets go of it whichever way the test ends.
    const std::unique_ptr<qztest_pilot, void (*)(qztest_pilot*)> forget(&pilot,
                                                                        [](qztest_pilot* p) { p->m_Model = nullptr; });
    pilot.m_Placed = true;
    m_Host->m_HasPilot[1] = false;

    qzcontrollers_rebuild();
    ASSERT_EQ(qzcontrollers_GetCount(), 2);
    qzcontrollers_assign_players();
    qzcontroller_rc* device = qzcontrollers_GetAt(0);
    ASSERT_EQ(pilot.m_Controller, device);
    EXPECT_EQ(device->GetIsCalibrated(), 1) << "loaded from the prepared file";
    EXPECT_EQ(rx->GetController(), device);

    const int32_t elevator = qzfunctioninfo_FindByName("Elevator");
    const qzconfiginfo_rc& slot = device->GetCurrentSlot(elevator);
    ASSERT_EQ(slot.output_channel_mode, qzconfiginfo_rc::kChannel);
    // The channel number doubles as the number of the axis moved below, so it has to be one of the
    // stick's four.
    ASSERT_GE(slot.output_map, 0);
    ASSERT_LT(slot.output_map, 4);
    stick.GetStick().SetAxis(slot.output_map, 16384); // half way
    // The update turns the stick's axes into function values, and only then can the receiver copy
    // them to its channels. The other way round the channel would lag a frame behind.
    qzcontrollers_update(0.01, 0.0);
    rx->Refresh();
    const float value = device->GetFunctionValue(qzstringhash("Elevator").value);
    // The slot may reverse the axis, so its sign enters the expected value, which is half of
    // kFullScale either way.
    EXPECT_NEAR(value, slot.output_sign * 0.5f * qzcontroller_rc::kFullScale, 0.001f);
    EXPECT_EQ(rx->GetChannel(0), double(value));

    // The stick goes: the pilot falls back to the keyboard, and nothing keeps the deleted controller.
    const std::string storedId = qztest_Narrow(pilot.m_UniqueId);
    stick.GetStick().Detach();
    qzcontrollers_rescan(true);
    ASSERT_EQ(qzcontrollers_GetCount(), 1);
    EXPECT_EQ(pilot.m_Controller, qzcontrollers_GetAt(0));
    // The receiver holds a controller pointer of its own, which has to move to the new controller
    // along with the pilot's.
    EXPECT_EQ(rx->GetController(), qzcontrollers_GetAt(0));
    EXPECT_NE(qztest_Narrow(pilot.m_UniqueId), storedId);
    qzcontrollers_update(0.01, 0.0);
    rx->Refresh();

    // The keyboard/mouse controller has no file: saving leaves the folder with the prepared file alone.
    qzcontrollers_save_all();
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(qztest_Narrow(config)))
    {
        ++files;
    }
    // The one file is the prepared one; a file for the keyboard would make it two.
    EXPECT_EQ(files, 1);
}
