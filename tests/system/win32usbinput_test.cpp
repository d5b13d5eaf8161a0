/*
 * Drives the USB input device against a simulated interface, mostly on a fake clock and with the
 * reader pumped by hand. Opening a device sends its start-up commands and waits for the serial
 * number. After that, reports pushed into the simulated side are moved into a ring by the reader
 * and decoded into channels and axes by Update, so a test has to push, drain and update in that
 * order. Commands travel the other way: QueueCommand stores them and the next PumpReader sends
 * them. One test near the end runs real reader threads to cover closing and opening at the same
 * time.
 */
#include "core/memory/qzmemory.h"
#include "platform/qzplatform_hid.h"
#include "support/qztest_joysticks.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_usbinterface.h"
#include "system/qzsysinputdevice.h"
#include "system/win32usbinput.h"
#include "system/win32usbinput_simulated.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Lets unique_ptr give a device back through qzmemory_Destroy; the default delete would bypass
// that allocator.
struct usbtest_destroy
{
    void operator()(win32usbinput* device) const { qzmemory_Destroy(device); }
};

using usbtest_device = std::unique_ptr<win32usbinput, usbtest_destroy>;

// One simulated interface with its fake-clock environment, and the device opened on it.
struct usbtest_rig
{
    // The environment is built on the side, so the side has to be declared before it. A device
    // opened here is given the environment's address and must go before the rig does, which the
    // tests ensure by declaring the device after the rig.
    explicit usbtest_rig(const win32usbinput_simulated::desc& description, bool readerThread = false)
        : side(description)
        , environment(side, readerThread)
    {
    }

    // Asks for instance 0 of the product given by kind and game_controller. These two must match
    // the description the side was built with, or Create finds no interface. Their defaults fit
    // the radio variant of kind 0; a test that builds its rig directly for another variant has to
    // set them itself.
    usbtest_device Open(const qzsysinputdevice::usb_settings& settings = {})
    {
        return usbtest_device(win32usbinput::Create(kind, game_controller, 0, settings, &environment));
    }

    win32usbinput_simulated side;
    qztest_usbenvironment environment;
    int32_t kind = 0;
    bool game_controller = false;
};

win32usbinput_simulated::desc UsbTestDesc(bool gameController = false, int32_t kind = 0)
{
    win32usbinput_simulated::desc description;
    description.interface_kind = kind;
    description.game_controller = gameController;
    return description;
}

// Sets the rig's kind and variant from the same arguments as the description, so that Open looks
// for the interface that is really simulated. The rig lives on the heap, so its parts keep their
// addresses when the pointer is handed on.
std::unique_ptr<usbtest_rig> MakeUsbTestRig(bool gameController = false, int32_t kind = 0)
{
    auto rig = std::make_unique<usbtest_rig>(UsbTestDesc(gameController, kind));
    rig->kind = kind;
    rig->game_controller = gameController;
    return rig;
}

// Sends the reports and decodes them with one Update.
int32_t DeliverUsbTestReports(usbtest_rig& rig, win32usbinput& device, const std::vector<std::vector<uint8_t>>& reports)
{
    for (const std::vector<uint8_t>& bytes : reports)
    {
        // Exactly eight bytes are copied, so each inner vector must hold at least eight; a shorter
        // one would be read past its end.
        uint8_t report[8] = {};
        std::memcpy(report, bytes.data(), 8);
        rig.side.PushReport(report);
    }
    // Update decodes only what the reader has already taken in, so the drain has to come first.
    qztest_usbinterface_Drain(device, rig.side);
    qzsysinputdevice_info info;
    // Returns the number of reports decoded. The axes filled in on the way are dropped, so a test
    // that wants them has to call Update itself.
    return device.Update(info);
}

// Copies the commands received so far into standard vectors, so that whole sequences can be
// compared with one ==.
std::vector<std::vector<uint8_t>> UsbTestCommands(win32usbinput_simulated& side)
{
    std::vector<std::vector<uint8_t>> all;
    for (const qzlist<uint8_t>& command : side.GetCommands())
    {
        all.emplace_back(command.begin(), command.end());
    }
    return all;
}
} // namespace

TEST(win32usbinput, TablesArePermutationsOfTheirOwn)
{
    for (int32_t kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        const uint8_t* table = win32usbinput::GetTable(kind);
        ASSERT_NE(table, nullptr);
        // 256 entries without a repeat use each byte value exactly once. That is what makes an
        // inverse table possible.
        bool seen[256] = {};
        for (int32_t i = 0; i < 256; ++i)
        {
            EXPECT_FALSE(seen[table[i]]) << "value " << int(table[i]) << " twice";
            seen[table[i]] = true;
        }
        // The remainder pairs 0 with 1, 1 with 2 and 2 with 0, so the three tables are all
        // compared with one another.
        EXPECT_NE(std::memcmp(table, win32usbinput::GetTable((kind + 1) % 3), 256), 0);
    }
    EXPECT_EQ(win32usbinput::GetTable(3), nullptr);
}

TEST(win32usbinput, ScramblingComesBackWholeThroughTheInterfacesInverse)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(304);
    for (int32_t kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        const uint8_t* table = win32usbinput::GetTable(kind);
        uint8_t inverse[256] = {};
        win32usbinput_simulated::InvertTable(table, inverse);
        // Faults are counted and checked after the loop, so a broken table gives one number
        // instead of up to 100000 messages.
        int32_t commandFaults = 0;
        int32_t reportFaults = 0;
        int32_t unchanged = 0;
        for (int32_t i = 0; i < 100000; ++i)
        {
            uint8_t plain[8] = {};
            for (uint8_t& b : plain)
            {
                b = uint8_t(random());
            }
            uint8_t bytes[8];
            std::memcpy(bytes, plain, 8);
            win32usbinput::ScrambleCommand(table, bytes);
            // Byte 0 is left out because it travels in the clear, as the next line checks; only
            // bytes 1 to 7 are scrambled.
            unchanged += std::memcmp(bytes + 1, plain + 1, 7) == 0 ? 1 : 0;
            commandFaults += bytes[0] != plain[0] ? 1 : 0;
            win32usbinput_simulated::UnscrambleCommand(inverse, bytes);
            commandFaults += std::memcmp(bytes, plain, 8) != 0 ? 1 : 0;

            std::memcpy(bytes, plain, 8);
            // Reports use the tables the other way round: the interface scrambles with the inverse
            // and the device restores with the table, while for commands the device scrambles with
            // the table.
            win32usbinput_simulated::ScrambleReport(inverse, bytes);
            reportFaults += bytes[0] != plain[0] ? 1 : 0;
            win32usbinput::DescrambleReport(table, bytes);
            reportFaults += std::memcmp(bytes, plain, 8) != 0 ? 1 : 0;
        }
        EXPECT_EQ(commandFaults, 0);
        EXPECT_EQ(reportFaults, 0);
        // By chance a random input may come out as it went in, so a few unchanged ones among the
        // 100000 are allowed.
        EXPECT_LT(unchanged, 10); // the scrambler does change what it sends
    }
}

TEST(win32usbinput, DecodesTheTwelveBitGroupOfChannelsZeroToThree)
{
    auto rig = MakeUsbTestRig();
    usbtest_device device = rig->Open();
    ASSERT_TRUE(device);
    // Bytes 2 to 5 are the upper eight bits of the four channels, and the last two bytes hold the
    // lower four bits, upper half first. Channel 0 is FF with the A of A5, channel 1 is 00 with
    // its 5, channel 2 is 80 with the 5 of 5A and channel 3 is 01 with its A.
    const std::vector<uint8_t> report = {0x03, 0x04, 0xFF, 0x00, 0x80, 0x01, 0xA5, 0x5A};
    ASSERT_EQ(DeliverUsbTestReports(*rig, *device, {report}), 1);
    const int32_t expected[4] = {65440, 80, 32848, 416}; // 0xFFA, 0x005, 0x805, 0x01A shifted left by 4
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(device->GetChannel(i), expected[i]) << i;
    }
    // The helper dropped the axes of its own Update, so the same report is sent again with an info
    // that is kept.
    qzsysinputdevice_info info;
    rig->side.PushReport({0x03, 0x04, 0xFF, 0x00, 0x80, 0x01, 0xA5, 0x5A});
    qztest_usbinterface_Drain(*device, rig->side);
    ASSERT_EQ(device->Update(info), 1);
    // Eight axes although the report fills four channels: the number of axes does not depend on
    // which channels have arrived.
    ASSERT_EQ(info.axes.GetCount(), 8u);
    // An axis is its channel divided by 32768, so a 16-bit channel gives values from 0 to just
    // under 2.
    EXPECT_DOUBLE_EQ(info.axes[0].value, 65440.0 / 32768.0);
    EXPECT_DOUBLE_EQ(info.axes[3].value, 416.0 / 32768.0);
    EXPECT_TRUE(info.buttons.IsEmpty());
}

TEST(win32usbinput, SwitchReportsSetTheGameControllersSwitchChannels)
{
    // Bit n drives channel 6 + n, so 0x06 sets channels 7 and 8. Channel 5 joins bits 1 and 2 into
    // one three-way switch: bit 1 gives 65535, bit 2 alone gives 0 and neither gives the middle,
    // 32768. With both set, as in 0x06, bit 1 wins.
    struct
    {
        uint8_t bits;
        int32_t channel5;
        int32_t channels6to11[6];
    } const cases[] = {
        {0x06, 65535, {0, 65535, 65535, 0, 0, 0}},
        {0x00, 32768, {0, 0, 0, 0, 0, 0}},
        {0x04, 0, {0, 0, 65535, 0, 0, 0}},
        {0x3F, 65535, {65535, 65535, 65535, 65535, 65535, 65535}},
    };

    // One device takes the reports in turn, so 0x00 after 0x06 also shows that released switches
    // go back to 0.
    auto rig = MakeUsbTestRig(true);
    usbtest_device device = rig->Open();
    ASSERT_TRUE(device);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.bits));
        ASSERT_EQ(DeliverUsbTestReports(*rig, *device, {{0x01, 0, 0, 0, 0, 0, 0, c.bits}}), 1);
        EXPECT_EQ(device->GetChannel(5), c.channel5);
        for (int32_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(device->GetChannel(6 + i), c.channels6to11[i]) << 6 + i;
        }
    }
}

TEST(win32usbinput, TheRadioVariantIgnoresSwitchReports)
{
    auto rig = MakeUsbTestRig(false);
    usbtest_device device = rig->Open();
    ASSERT_TRUE(device);
    // The report still counts as decoded, hence the 1; it just leaves the channels alone.
    ASSERT_EQ(DeliverUsbTestReports(*rig, *device, {{0x01, 0, 0, 0, 0, 0, 0, 0x06}}), 1);
    for (int32_t i = 0; i < win32usbinput::kChannels; ++i)
    {
        EXPECT_EQ(device->GetChannel(i), 0) << i;
    }
}

TEST(win32usbinput, DataReportsFillTheirChannelsPerVariant)
{
    // Group values 0x123, 0x456, 0x789, 0xABC on the 16-bit scale.
    const std::vector<uint8_t> group5 = {0x03, 0x05, 0x12, 0x45, 0x78, 0xAB, 0x36, 0x9C};
    const std::vector<uint8_t> group6 = {0x03, 0x06, 0x12, 0x45, 0x78, 0xAB, 0x36, 0x9C};
    // Plain 16-bit words with the low byte first: 34 12 is 0x1234. They are already on the full
    // scale and are not shifted.
    const std::vector<uint8_t> words = {0x03, 0x02, 0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80};
    // Carries the same data as the two groups above, so a decoder that took type 0x33 for a group
    // would show up in the channels.
    const std::vector<uint8_t> unknown = {0x03, 0x33, 0x12, 0x45, 0x78, 0xAB, 0x36, 0x9C};

    // A game controller takes only channel 4 from group 5 and nothing from group 6, because its
    // channels 5 to 11 come from the switch report. The radio takes four channels from each group.
    // The unknown type changes nothing but still counts as decoded.
    struct
    {
        bool game_controller;
        std::vector<uint8_t> report;
        int32_t channels[12];
    } const cases[] = {
        {false, words, {0x1234, 0xFFFF, 0x8000, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {false, group5, {0, 0, 0, 0, 0x1230, 0x4560, 0x7890, 0xABC0, 0, 0, 0, 0}},
        {true, group5, {0, 0, 0, 0, 0x1230, 0, 0, 0, 0, 0, 0, 0}},
        {false, group6, {0, 0, 0, 0, 0, 0, 0, 0, 0x1230, 0x4560, 0x7890, 0xABC0}},
        {true, group6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {false, unknown, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.report[1]) + (c.game_controller ? " game controller" : " radio"));
        auto rig = MakeUsbTestRig(c.game_controller);
        usbtest_device device = rig->Open();
        ASSERT_TRUE(device);
        ASSERT_EQ(DeliverUsbTestReports(*rig, *device, {c.report}), 1);
        for (int32_t i = 0; i < 12; ++i)
        {
            EXPECT_EQ(device->GetChannel(i), c.channels[i]) << i;
        }
    }
}

TEST(win32usbinput, ReportsOfTheWrongLengthAreIgnored)
{
    auto rig = MakeUsbTestRig();
    usbtest_device device = rig->Open();
    ASSERT_TRUE(device);
    // Pushed as 7 and as 12 bytes, one length on each side of the 8 a report has. Neither may be
    // padded or cut to fit.
    const uint8_t bytes[12] = {0x01, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    rig->side.PushRaw(bytes, 7);
    rig->side.PushRaw(bytes, 12);
    qztest_usbinterface_Drain(*device, rig->side);
    qzsysinputdevice_info info;
    EXPECT_EQ(device->Update(info), 0);
    // A report of the wrong length is no reason to give the device up.
    EXPECT_TRUE(device->IsActive());
}

TEST(win32usbinput, TheSerialNumberCountsOnlyWithinTwoSeconds)
{
    struct
    {
        int32_t silent_reads; // 0.1 s each, then 0.01 s for the poll's own wait
        bool answers;
        // 0xFFFFFFFF stands for no serial number in time. The device opens all the same, and the
        // value becomes its id.
        uint32_t id;
    } const cases[] = {
        {0, true, 0x52430001},
        {15, true, 0x52430001},
        {20, true, 0xFFFFFFFF},
        {0, false, 0xFFFFFFFF},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.silent_reads);
        win32usbinput_simulated::desc description = UsbTestDesc();
        description.silent_reads = c.silent_reads;
        description.answers_serial = c.answers;
        usbtest_rig rig(description);
        qztest_logcapture log;
        usbtest_device device = rig.Open();
        ASSERT_TRUE(device);
        EXPECT_EQ(device->GetInfo().id, uint64_t(c.id));
        // The serial number is kept as information number 1, the same value the id was taken from.
        EXPECT_EQ(device->GetDeviceInformation(1), c.id);
        if (c.id == 0xFFFFFFFF)
        {
            EXPECT_GE(rig.environment.GetTime(), 2.0);
            // A silent step takes 0.1 + 0.01 = 0.11 s. Fifteen of them end at 1.65 s, in time for
            // the answer. With twenty the wait gives up at the first step past 2 s, 19 × 0.11 =
            // 2.09 s, which lies below the limit of 2.2.
            EXPECT_LT(rig.environment.GetTime(), 2.2);
            EXPECT_TRUE(log.Contains("ffffffff\n")) << log.GetText();
        }
        else
        {
            EXPECT_LT(rig.environment.GetTime(), 2.0);
            EXPECT_TRUE(log.Contains("searching usb interface (0,0)=")) << log.GetText();
            EXPECT_TRUE(log.Contains("(radiointerface) 52430001\n")) << log.GetText();
        }
    }
}

TEST(win32usbinput, AnInformationIndexOfSixteenOrMoreChangesNothing)
{
    auto rig = MakeUsbTestRig();
    usbtest_device device = rig->Open();
    ASSERT_TRUE(device);
    uint32_t before[16] = {};
    for (int32_t i = 0; i < 16; ++i)
    {
        // Taken after opening, since the start-up exchange has already filled in at least the
        // serial number.
        before[i] = device->GetDeviceInformation(i);
    }
    // 16 is the first index past the end and 255 the largest a byte can hold. Both reports count
    // as decoded, but neither may write to the table.
    ASSERT_EQ(DeliverUsbTestReports(*rig, *device, {{0x03, 0x50, 16, 0, 1, 2, 3, 4}, {0x03, 0x50, 255, 0, 1, 2, 3, 4}}),
              2);
    for (int32_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(device->GetDeviceInformation(i), before[i]) << i;
    }
    // 15 is the last valid index. The value is in the last four bytes with the lowest first, so 01
    // 02 03 04 reads as 0x04030201.
    ASSERT_EQ(DeliverUsbTestReports(*rig, *device, {{0x03, 0x50, 15, 0, 1, 2, 3, 4}}), 1);
    EXPECT_EQ(device->GetDeviceInformation(15), 0x04030201u);
    EXPECT_EQ(device->GetInfo().id, 0x52430001u); // the id is fixed at opening
}

TEST(win32usbinput, PublishesAsManyAxesAsTheRadioReports)
{
    struct
    {
        bool game_controller;
        int32_t answer;
        // The radio's answer is capped at the 12 channels there are, so 20 gives 12, and an answer
        // of 0 gives no axes at all. The game controller publishes 12 even when told 8.
        uint64_t axes;
    } const cases[] = {{false, 8, 8}, {false, 12, 12}, {false, 20, 12}, {false, 0, 0}, {true, 8, 12}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.answer) + (c.game_controller ? " game controller" : " radio"));
        win32usbinput_simulated::desc description = UsbTestDesc(c.game_controller);
        description.channel_count = c.answer;
        usbtest_rig rig(description);
        rig.game_controller = c.game_controller;
        usbtest_device device = rig.Open();
        ASSERT_TRUE(device);
        // The game controller is never asked; it gets the count unasked here.
        ASSERT_EQ(DeliverUsbTestReports(rig, *device, {{0x03, 0x70, uint8_t(c.answer), 0, 0, 0, 0, 0}}), 1);
        qzsysinputdevice_info info;
        // One more report is needed because the helper's Update consumed the last one together
        // with its axes.
        rig.side.PushReport({0x03, 0x04, 0, 0, 0, 0, 0, 0});
        qztest_usbinterface_Drain(*device, rig.side);
        ASSERT_EQ(device->Update(info), 1);
        ASSERT_EQ(info.axes.GetCount(), c.axes);
        for (uint64_t i = 0; i < c.axes; ++i)
        {
            // Both names of an axis are its channel number in decimal, counted from 0.
            const std::string name = std::to_string(i);
            EXPECT_EQ(std::string(info.axes[i].name.GetData()), name);
            EXPECT_EQ(std::string(info.axes[i].short_name.GetData()), name);
            EXPECT_EQ(info.axes[i].source_id, 0);
            EXPECT_EQ(info.axes[i].flags, 0);
        }
    }
}

TEST(win32usbinput, SendsTheStartUpCommandsOfItsVariant)
{
    qzsysinputdevice::usb_settings settings;
    settings.pulse_min = 4000;    // 0x0FA0
    settings.pulse_max = 0x12EE0; // cut to 16 bits: 0x2EE0
    settings.pulse_mul = 8;
    settings.pulse_len = 55;
    settings.padlink_min = 0;
    settings.padlink_max = 32760; // 0x7FF8
    settings.padlink_mul = 0x102; // cut to 8 bits: 2
    // Settings go out with the low byte first: 4000 is 0x0FA0 and becomes A0 0F, the cut 0x2EE0
    // becomes E0 2E, and the pulse length of 55 is the 0x37 in the third command. The last two
    // commands ask for information 0 and 1, the second being the serial number.
    const std::vector<std::vector<uint8_t>> radio = {
        {0x02, 0x40, 0x04, 0x00, 0x40, 0x65, 0x00, 0x00}, {0x02, 0x20, 0xA0, 0x0F, 0xE0, 0x2E, 0x08, 0x00},
        {0x02, 0x21, 0x01, 0x01, 0x00, 0x37, 0x08, 0x00}, {0x02, 0x70, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x02, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x02, 0x50, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}};
    // The game controller gets the padlink values in place of the pulse ones, so 0x7FF8 appears as
    // F8 7F. It is sent neither command 0x21 nor the channel count request 0x70.
    const std::vector<std::vector<uint8_t>> gameController = {{0x02, 0x40, 0x04, 0x00, 0x40, 0x65, 0x00, 0x00},
                                                              {0x02, 0x20, 0x00, 0x00, 0xF8, 0x7F, 0x02, 0x00},
                                                              {0x02, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                                                              {0x02, 0x50, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}};
    for (int32_t kind = 0; kind < 2; ++kind)
    {
        for (bool variant : {false, true})
        {
            SCOPED_TRACE(std::to_string(kind) + (variant ? " game controller" : " radio"));
            auto rig = MakeUsbTestRig(variant, kind);
            usbtest_device device = rig->Open(settings);
            ASSERT_TRUE(device);
            // The same lists hold for both kinds although their tables differ, because the
            // simulated side hands back the commands in plain form. The order of the commands is
            // part of the check.
            EXPECT_EQ(UsbTestCommands(rig->side), variant ? gameController : radio);
        }
    }
}

TEST(win32usbinput, TheGameControllerRefusesCommand0x21)
{
    for (bool variant : {false, true})
    {
        SCOPED_TRACE(variant);
        auto rig = MakeUsbTestRig(variant);
        usbtest_device device = rig->Open();
        ASSERT_TRUE(device);
        // Drops the start-up commands, which would otherwise be counted below.
        rig->side.ClearCommands();
        const uint8_t command[8] = {0x02, 0x21, 1, 1, 0, 55, 8, 0};
        // QueueCommand answers 1 for a command it accepted and 0 for one it refused. Nothing is
        // sent yet; that takes the PumpReader that follows.
        EXPECT_EQ(device->QueueCommand(command), variant ? 0 : 1);
        device->PumpReader();
        EXPECT_EQ(UsbTestCommands(rig->side).size(), variant ? 0u : 1u);
    }
}

TEST(win32usbinput, NamesAndKindsFollowTheInterface)
{
    struct
    {
        int32_t kind;
        bool game_controller;
        const char* name;
        // Follows the variant alone: both kinds give 0 for the radio and 1 for the game
        // controller.
        int32_t device_kind;
    } const cases[] = {{0, false, "USB Interface #1", 0},
                       {0, true, "USB GamePadlink #1", 1},
                       {1, false, "USB Dummy Interface #1", 0},
                       {1, true, "USB Dummy GamePadlink #1", 1}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto rig = MakeUsbTestRig(c.game_controller, c.kind);
        usbtest_device device = rig->Open();
        ASSERT_TRUE(device);
        EXPECT_EQ(std::string(device->GetInfo().name.GetData()), c.name);
        EXPECT_EQ(device->GetInfo().kind, c.device_kind);
        EXPECT_EQ(device->GetProductId(), win32usbinput::GetProductId(c.kind, c.game_controller));
    }
}

TEST(win32usbinput, ASecondCreateForAnOpenProductYieldsNothing)
{
    auto rig = MakeUsbTestRig();
    usbtest_device first = rig->Open();
    ASSERT_TRUE(first);
    qztest_logcapture log;
    // The product is already open in this process, so Create returns nothing and writes no line
    // about it.
    EXPECT_FALSE(rig->Open());
    EXPECT_FALSE(log.Contains("win32usbinput")) << log.GetText();
    // Closing is enough to free the product. The first object still exists when the next Open
    // succeeds.
    first->Close();
    usbtest_device again = rig->Open();
    EXPECT_TRUE(again);
}

TEST(win32usbinput, AnInterfaceGoneBeforeTheOpenYieldsNoDevice)
{
    auto rig = MakeUsbTestRig();
    // Set before the open, so the interface is lost between the set-up and the first access.
    rig->side.SetVanished(true);
    qztest_logcapture log;
    EXPECT_FALSE(rig->Open());
    EXPECT_FALSE(rig->environment.GetTime() > 0.0); // no serial wait for an absent interface
    EXPECT_FALSE(log.Contains("win32usbinput")) << log.GetText();
    // Another instance or another product is not there at all.
    EXPECT_EQ(win32usbinput::Create(0, false, 1, {}, &rig->environment), nullptr);
    // The side simulates the radio of kind 0, so the game controller is a different product.
    EXPECT_EQ(win32usbinput::Create(0, true, 0, {}, &rig->environment), nullptr);
    // Kinds run from 0 to 2; a kind past them has to be turned down without a device.
    EXPECT_EQ(win32usbinput::Create(3, false, 0, {}, &rig->environment), nullptr);
}

TEST(win32usbinput, ARefusedOpenLogsTheUdevHintOnce)
{
    // Lists one interface whose node this user may not open.
    class usbtest_refusing final : public qzplatform_hid
    {
    public:
        // Answers with whatever vendor and product were asked for, so both Create calls below find
        // an interface and get as far as opening it.
        void Enumerate(uint16_t vendor, uint16_t product, qzlist<qzplatform_hid_info>& found) override
        {
            qzplatform_hid_info info;
            info.path = "/dev/hidraw7";
            info.vendor = vendor;
            info.product = product;
            found.PushBack(info);
        }

        // The status tells a node that exists but may not be opened from one that is gone; only
        // this case leads to the hint.
        qzplatform_hid_device* Open(const qzstring_u8& /*path*/, open_status& status) override
        {
            status = open_status::permission_denied;
            return nullptr;
        }
    };

    usbtest_refusing refusing;
    win32usbinput_environment environment(refusing);
    // When gtest repeats the tests within one process, the hint has already been given, so later
    // runs have to expect none.
    static bool firstRun = true; // the hint is once per process
    qztest_logcapture log;
    EXPECT_EQ(win32usbinput::Create(0, false, 0, {}, &environment), nullptr);
    // A different product on the same node. The hint must still appear once for both calls
    // together.
    EXPECT_EQ(win32usbinput::Create(0, true, 0, {}, &environment), nullptr);
    EXPECT_EQ(log.Count("(cannot open /dev/hidraw7: permission denied;"), firstRun ? 1 : 0) << log.GetText();
    EXPECT_FALSE(log.Contains("searching usb interface"));
    firstRun = false;
}

TEST(win32usbinput, DecodesTheNewest512ReportsOldestFirst)
{
    auto rig = MakeUsbTestRig();
    usbtest_device device = rig->Open();
    ASSERT_TRUE(device);
    std::vector<std::vector<uint8_t>> reports;
    // 88 + 512 = 600 reports go in and the ring keeps 512, so exactly these 88 are overwritten. If
    // one were decoded, channels 8 to 11 would no longer be 0.
    for (int32_t i = 0; i < 88; ++i)
    {
        reports.push_back({0x03, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}); // lost: channels 8 to 11 stay 0
    }
    for (int32_t i = 0; i < 512; ++i)
    {
        // The running number goes to channels 0 to 3, so the channel shows which report was
        // decoded last.
        const int32_t value[4] = {i, i, i, i};
        uint8_t report[8] = {};
        qztest_usbinterface_MakeGroupReport(report, 0x04, value);
        reports.emplace_back(report, report + 8);
    }
    EXPECT_EQ(DeliverUsbTestReports(*rig, *device, reports), 512);
    // The last report carried 511, and the 12-bit values are shifted left by 4. Any other order of
    // decoding would leave a smaller number.
    EXPECT_EQ(device->GetChannel(0), 511 << 4);
    EXPECT_EQ(device->GetChannel(8), 0);
    qzsysinputdevice_info info;
    // The first Update took in all that was waiting, so nothing is left to decode.
    EXPECT_EQ(device->Update(info), 0);
}

TEST(win32usbinput, DecodesInOrderAcrossTheRingsWrap)
{
    auto rig = MakeUsbTestRig();
    usbtest_device device = rig->Open();
    ASSERT_TRUE(device);
    qzsysinputdevice_info info;
    // Moves the write position to the last slot of the 4096-byte ring. It loops up to a position
    // instead of a fixed count, because the reports received while opening have already moved it.
    while (device->GetWritePosition() != 4088)
    {
        // Type 0x33 takes up a slot without setting a channel, so the channels are still untouched
        // when the real reports arrive.
        rig->side.PushReport({0x03, 0x33, 0, 0, 0, 0, 0, 0});
        device->PumpReader();
        device->Update(info);
    }
    // At 4088 all four channels, at 0 three of them, at 8 channel 4 only: only the order oldest first leaves
    // channel 0 from the second and channel 3 from the first.
    ASSERT_EQ(DeliverUsbTestReports(*rig, *device,
                                    {{0x03, 0x04, 0x10, 0x10, 0x10, 0x10, 0x00, 0x00},
                                     {0x03, 0x02, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12},
                                     {0x03, 0x05, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00}}),
              3);
    // 4088 plus three reports of 8 bytes is 4112, which wraps at 4096 to 16.
    EXPECT_EQ(device->GetWritePosition(), 16);
    EXPECT_EQ(device->GetChannel(0), 0x1234);
    // The upper byte 0x10 with a lower half of 0 is 0x100, shifted left by 4 to 0x1000. The second
    // report reaches only channels 0 to 2, so this value must survive it.
    EXPECT_EQ(device->GetChannel(3), 0x1000);
    EXPECT_EQ(device->GetChannel(4), 0x2000);
}

TEST(win32usbinput, FortySilentWaitsStopTheReader)
{
    for (bool unplugged : {false, true})
    {
        SCOPED_TRACE(unplugged);
        auto rig = MakeUsbTestRig();
        usbtest_device device = rig->Open();
        ASSERT_TRUE(device);
        qztest_logcapture log;
        // Measured from here, since opening the device may already have moved the clock.
        const double start = rig->environment.GetTime();
        if (unplugged)
        {
            rig->side.Unplug();
        }
        // The first 39 silent waits are tolerated and the 40th stops the reader. At 0.1 s each
        // that makes the 4 s checked below.
        for (int32_t i = 0; i < 39; ++i)
        {
            ASSERT_TRUE(device->PumpReader()) << i;
        }
        EXPECT_FALSE(log.Contains("usbcable timeout"));
        EXPECT_FALSE(device->PumpReader());
        // A reader that has stopped stays stopped, and pumping it again must not log the time-out
        // a second time.
        EXPECT_FALSE(device->PumpReader());
        EXPECT_EQ(log.Count("usbcable timeout\n"), 1) << log.GetText();
        // Errors return at once; the reader waits them out like time-outs.
        EXPECT_NEAR(rig->environment.GetTime() - start, 4.0, 1e-9);
        qzsysinputdevice_info info;
        // The first Update after the stop closes the device and says so once with -1; later ones
        // return 0, the same as when no report has come.
        EXPECT_EQ(device->Update(info), -1);
        EXPECT_EQ(device->Update(info), 0);
        EXPECT_EQ(device->Update(info), 0);
        // A closed device accepts no commands, since no reader is left to send them.
        EXPECT_EQ(device->QueueCommand({0x02, 0x70, 0, 0, 0, 0, 0, 0}), 0);
    }
}

TEST(win32usbinput, AFailedWriteDropsTheRestOfItsBatch)
{
    auto rig = MakeUsbTestRig();
    usbtest_device device = rig->Open();
    ASSERT_TRUE(device);
    rig->side.ClearCommands();
    qztest_logcapture log;
    // Only the next single write fails. Three commands are queued below, so if the batch went on
    // after the failure, two of them would still arrive.
    rig->side.FailWrites(1);
    for (uint8_t index = 2; index < 5; ++index)
    {
        ASSERT_EQ(device->QueueCommand({0x02, 0x50, index, 0, 0, 0, 0, 0}), 1);
    }
    // One pump takes the three commands as a batch. The first fails and the others are dropped,
    // not kept for a later try.
    device->PumpReader();
    EXPECT_EQ(log.Count("usbcable send failed\n"), 1) << log.GetText();
    EXPECT_TRUE(UsbTestCommands(rig->side).empty());
    // The failure costs only that batch: the device stays open, and a command queued afterwards
    // goes through alone.
    ASSERT_EQ(device->QueueCommand({0x02, 0x50, 7, 0, 0, 0, 0, 0}), 1);
    device->PumpReader();
    const std::vector<std::vector<uint8_t>> sent = {{0x02, 0x50, 7, 0, 0, 0, 0, 0}};
    EXPECT_EQ(UsbTestCommands(rig->side), sent);
}

TEST(win32usbinput, TheRadioIsAskedForItsChannelCountEveryTwoSeconds)
{
    for (bool variant : {false, true})
    {
        SCOPED_TRACE(variant);
        auto rig = MakeUsbTestRig(variant);
        usbtest_device device = rig->Open();
        ASSERT_TRUE(device);
        rig->side.ClearCommands();
        qzsysinputdevice_info info;
        // Exactly 2 s is not yet enough, so with steps of one second a request goes out at every
        // third update, 3 in 9. The game controller is never asked.
        for (int32_t second = 0; second < 9; ++second)
        {
            rig->side.PushReport({0x03, 0x33, 0, 0, 0, 0, 0, 0});
            qztest_usbinterface_Drain(*device, rig->side);
            device->Update(info);
            rig->environment.Advance(1.0);
        }
        // Update only queues the request, so one more pump is needed to send what the last round
        // may have left waiting.
        device->PumpReader();
        // 9 updates one second apart: the keep-alive goes at more than 2 s since the last, 3 times.
        const std::vector<std::vector<uint8_t>> keepAlive(variant ? 0 : 3, {0x02, 0x70, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(UsbTestCommands(rig->side), keepAlive);
    }
}

TEST(win32usbinput, CloseThroughUpdateWhileAnotherCreateRunsIsClean)
{
    win32usbinput_simulated::desc description = UsbTestDesc(false, 0);
    description.streaming = true;
    description.report_interval = 0.001;
    // Runs its reader on a thread of its own, unlike the other rigs, and so does the second one
    // below.
    usbtest_rig first(description, true);
    // Another kind means another product, so the second open is not turned away because of the
    // first.
    description.interface_kind = 1;
    usbtest_rig second(description, true);
    second.kind = 1;

    usbtest_device closing = first.Open();
    ASSERT_TRUE(closing);
    first.side.Unplug();
    // Waits until the reader thread has noticed the loss and stopped by itself. Only then does the
    // Update below have something to close.
    while (closing->IsActive())
    {
        std::this_thread::yield();
    }
    usbtest_device created;
    // Create runs on this thread while Update closes the first device on the main one, so both
    // work on the list of open interfaces at the same time.
    std::thread searching([&] { created = second.Open(); });
    qzsysinputdevice_info info;
    const int32_t result = closing->Update(info);
    // The other thread writes to created, so it must have finished before that pointer is read.
    searching.join();
    EXPECT_EQ(result, -1);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->GetProductId(), 0xE017);
    // Destroying the device has to free its product without an explicit Close; otherwise the Open
    // that follows would yield nothing.
    created.reset();
    EXPECT_TRUE(second.Open()); // out of the open-interface list again
}

TEST(qzsysinputdevice, TheSearchOpensTheSimulatedInterface)
{
    win32usbinput_simulated::desc description;
    description.streaming = true;
    win32usbinput_simulated side(description);
    win32usbinput_environment environment(side);
    // SearchDevices is given no environment and uses the current one. It therefore has to be set
    // before the search and stay set until the devices are deleted.
    win32usbinput_environment::SetCurrent(&environment);
    qztest_joysticks noSticks;
    qztest_logcapture log;
    qzsysinputdevice::SearchDevices({});
    qzsysinputdevice_infolist list;
    qzsysinputdevice::ListDevices(list);
    // Comes before the checks and while the side and the environment still exist, since the
    // devices work through them. The list is filled beforehand and read afterwards.
    qzsysinputdevice::DeleteDevices();
    // Reset ahead of the assertions: a failing one leaves the function at once and would leave the
    // current pointer aimed at a local object that is gone.
    win32usbinput_environment::SetCurrent(nullptr);
    // At least one and not exactly one, as only the first entry matters here: the USB interface
    // has to head the list.
    ASSERT_GE(list.GetCount(), 1u);
    EXPECT_EQ(std::string(list[0].name.GetData()), "USB Interface #1");
    EXPECT_EQ(list[0].kind, qzsysinputdevice_info::kUsbRadio);
    EXPECT_EQ(list[0].id, 0x52430001u);
    // The log shows the id as 16 hexadecimal digits, so the 32-bit serial number appears with
    // eight leading zeros.
    EXPECT_TRUE(log.Contains("(0000000052430001) (USB Interface #1)")) << log.GetText();
}
