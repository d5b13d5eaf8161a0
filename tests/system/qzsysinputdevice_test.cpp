/*
 * Runs the input device registry against fake joysticks. A test adds sticks to the fixture first,
 * then SearchDevices builds the device list, ListDevices copies it out and UpdateDevice refreshes
 * one descriptor by its id. The registry is shared by the whole process, so the fixture empties it
 * after each test. The last test polls from two threads while the main thread keeps searching.
 */
#include "support/qztest_joysticks.h"
#include "support/qztest_logcapture.h"
#include "system/qzsysinputdevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace
{
class qzsysinputdevice_fake : public ::testing::Test
{
protected:
    // TearDown runs before the fixture's members are destroyed, so the devices are deleted while
    // m_Sticks still exists.
    void TearDown() override { qzsysinputdevice::DeleteDevices(); }

    static std::string Text(const qzstring_u8& text) { return std::string(text.GetData(), text.GetLength()); }

    qztest_joysticks m_Sticks;
};
} // namespace

TEST_F(qzsysinputdevice_fake, WithNoDeviceTheSearchFindsNothing)
{
    qztest_logcapture log;
    qzsysinputdevice::SearchDevices({});
    EXPECT_TRUE(log.Contains("qzsysinputdevice:")) << log.GetText();
    EXPECT_TRUE(log.Contains("searching for input devices...\n"));
    EXPECT_TRUE(log.Contains("no input devices found\n"));
    EXPECT_FALSE(log.Contains("ERROR"));
    qzsysinputdevice_infolist list;
    qzsysinputdevice::ListDevices(list);
    EXPECT_TRUE(list.IsEmpty());
    // An id that is not found must make UpdateDevice return false and leave the descriptor as it
    // was; 1 is the id the first game controller would have.
    for (uint64_t id : {0ull, 1ull, 4294967295ull})
    {
        qzsysinputdevice_info info;
        info.id = id;
        info.name = "kept";
        EXPECT_FALSE(qzsysinputdevice::UpdateDevice(info));
        EXPECT_EQ(Text(info.name), "kept");
    }
}

TEST_F(qzsysinputdevice_fake, LogsEveryIdAsSixteenHexDigits)
{
    m_Sticks.Add("Pad", 0, 0, 0).info.game_controller = true;
    m_Sticks.Add("Stick", 2, 0, 1);
    qztest_logcapture log;
    qzsysinputdevice::SearchDevices({});
    qzsysinputdevice_infolist list;
    qzsysinputdevice::ListDevices(list);
    ASSERT_EQ(list.GetCount(), 2u);
    char stick[17] = {};
    // The stick's id is not known beforehand, so the expected text is built from the listed one;
    // 17 chars hold sixteen digits and the closing zero.
    std::snprintf(stick, sizeof(stick), "%016llx", static_cast<unsigned long long>(list[1].id));
    EXPECT_TRUE(log.Contains("2 devices found= (0000000000000001) (XBox 360 Controller 1) (" + std::string(stick) +
                             ") (Stick)\n"))
        << log.GetText();
}

TEST_F(qzsysinputdevice_fake, ASecondSearchReplacesEveryDeviceOfTheFirst)
{
    m_Sticks.Add("Stick", 2, 1, 4, 1);
    m_Sticks.Add("Other", 3, 0, 2, 2);
    qzsysinputdevice::SearchDevices({});
    EXPECT_EQ(m_Sticks.GetOpenCount(), 2);
    qzsysinputdevice_infolist first;
    qzsysinputdevice::ListDevices(first);
    qzsysinputdevice::SearchDevices({});
    // Had the second search left the first one's devices open, the count would be 4.
    EXPECT_EQ(m_Sticks.GetOpenCount(), 2) << "the first search's devices were closed";
    qzsysinputdevice_infolist second;
    qzsysinputdevice::ListDevices(second);
    ASSERT_EQ(second.GetCount(), 2u);
    EXPECT_EQ(second[0].id, first[0].id);
    EXPECT_EQ(second[1].id, first[1].id);
    qzsysinputdevice::DeleteDevices();
    EXPECT_EQ(m_Sticks.GetOpenCount(), 0);
}

TEST_F(qzsysinputdevice_fake, UpdateDeviceReplacesTheListsAndKeepsKindIdAndName)
{
    m_Sticks.Add("Stick", 2, 0, 3).reading.buttons[2] = 1;
    qzsysinputdevice::SearchDevices({});
    qzsysinputdevice_infolist list;
    qzsysinputdevice::ListDevices(list);
    ASSERT_EQ(list.GetCount(), 1u);
    qzsysinputdevice_info info = list[0];
    // Kind and name are changed and the axes emptied here to show which fields UpdateDevice
    // writes: the lists come back full, the other two keep the caller's values.
    info.kind = 7;
    info.name = "renamed by the controller";
    info.axes.Clear();
    ASSERT_TRUE(qzsysinputdevice::UpdateDevice(info));
    EXPECT_EQ(info.kind, 7);
    EXPECT_EQ(info.id, list[0].id);
    EXPECT_EQ(Text(info.name), "renamed by the controller");
    ASSERT_EQ(info.axes.GetCount(), 2u);
    ASSERT_EQ(info.buttons.GetCount(), 3u);
    EXPECT_EQ(info.buttons[2].pressed, 1);
    EXPECT_EQ(info.buttons[2].name_hash, list[0].buttons[2].name_hash);
}

TEST_F(qzsysinputdevice_fake, UpdatesFromTwoThreadsDuringSearchesAreSerialised)
{
    m_Sticks.Add("Stick", 4, 1, 8, 1).reading.axes[0] = 32767;
    m_Sticks.Add("Pad", 0, 0, 0, 2).info.game_controller = true;
    qzsysinputdevice::SearchDevices({});
    qzsysinputdevice_infolist list;
    qzsysinputdevice::ListDevices(list);
    ASSERT_EQ(list.GetCount(), 2u);

    std::atomic<bool> stop = false;
    std::atomic<int> found = 0;
    // The descriptor is taken by value, so each thread refreshes its own copy and the registry is
    // what they share.
    auto poll = [&](qzsysinputdevice_info info)
    {
        while (!stop.load())
        {
            if (qzsysinputdevice::UpdateDevice(info))
            {
                ++found;
            }
        }
    };
    std::thread a(poll, list[0]);
    std::thread b(poll, list[1]);
    // Each search replaces the devices while the two threads may be in the middle of an update.
    for (int i = 0; i < 50; ++i)
    {
        qzsysinputdevice::SearchDevices({});
    }
    // The flag must be set before the joins, as the polling loops end on nothing else.
    stop = true;
    a.join();
    b.join();
    // The game controller is listed first although it was added second, so the stick stands at
    // index 1. Its raw 32767 must still read as 1.0 after all the searches.
    qzsysinputdevice_info stick = list[1];
    ASSERT_TRUE(qzsysinputdevice::UpdateDevice(stick));
    EXPECT_EQ(stick.axes[0].value, 1.0);
    EXPECT_EQ(m_Sticks.GetOpenCount(), 2);
}
