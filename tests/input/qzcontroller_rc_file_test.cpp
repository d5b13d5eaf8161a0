/*
 * Checks that a qzcontroller_rc survives being written to its text file and read back, and that
 * odd, damaged or absent files leave it in a usable state. The fixture ties a controller to a fake
 * device whose kind and id give the file name, so Save, Load and the helpers working on File()
 * meet in one temporary folder. Round trips load into a second controller from Fresh(), while
 * hand-made texts go through LoadText. The repairs are checked on loaded controllers and also
 * directly on the configuration object, where Validate has to run after each read.
 */
#include "core/crypto/qzsha1.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/types/qzmember_codec.h"
#include "core/types/qztyped_pointer.h"
#include "file/qz2file.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_config.h"
#include "input/qzcontroller_rc_shorthands.h"
#include "input/qzfunctioninfo_indices.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_inputdevice.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "support/qztest_virtualstick.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
qzstring Wide(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

std::string DataFile(const char* name)
{
    return (std::filesystem::path(QZ_INPUT_TEST_DATA) / name).string();
}

std::string ReadAll(const std::string& path)
{
    const std::vector<uint8_t> bytes = qztest_tempfolder::Read(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteAll(const std::string& path, const std::string& text)
{
    qztest_tempfolder::Write(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// An RC controller over a fake two-axis device (id 0xabc, file rc0_00000abc.qzc) and a folder for its file.
class qzcontroller_rc_file : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = qztest_inputdevice::Register(0, 0xabc);
        m_Device->AddAxis("1").AddAxis("2");
        m_Controller = Fresh();
    }

    void TearDown() override
    {
        // The controller was built on the device, so it goes before the devices are deleted.
        m_Controller.reset();
        qzsysinputdevice::DeleteDevices();
    }

    // Another controller on the same device has the same file stem, so it loads what m_Controller
    // saved.
    controller_ptr Fresh() const { return controller_ptr(qzmemory_Create<qzcontroller_rc>(m_Device->GetBareInfo())); }

    // Ends in a slash; together with the stem and the extension it makes the path that File()
    // returns.
    qzstring Folder() const { return Wide(m_Folder.GetPath().string() + "/"); }

    // Has to match the kind and id given in SetUp, or the tests would read and write a different
    // file than the controller does.
    std::string File() const { return m_Folder.File("rc0_00000abc.qzc"); }

    bool Save(qzcontroller_rc& c) const { return c.Save(Folder(), qzstring(".qzc")); }

    bool Load(qzcontroller_rc& c) const { return c.Load(Folder(), qzstring(".qzc")); }

    // Loads text as the controller's file into a fresh controller.
    controller_ptr LoadText(const std::string& text, bool* result = nullptr) const
    {
        // Replaces whatever file an earlier call left, so one test can load several texts in a
        // row. m_Controller is not touched.
        WriteAll(File(), text);
        controller_ptr c = Fresh();
        const bool loaded = Load(*c);
        if (result != nullptr)
        {
            *result = loaded;
        }
        return c;
    }

    // Not deleted by the fixture itself; DeleteDevices in TearDown disposes of the registered
    // devices.
    qztest_inputdevice* m_Device = nullptr;
    controller_ptr m_Controller;
    qztest_tempfolder m_Folder{"qzcontroller_rc_file"};
};

// Random valid contents for every stored field.
void Randomise(qzcontroller_rc& c, uint32_t seed)
{
    std::mt19937 random(seed);
    // Both ends are included, so pick(0, 2) gives 0, 1 or 2.
    auto pick = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    // Values whose bits are easily lost in text: negative zero, numbers below FLT_MIN, and 0.1,
    // which has no exact binary form. They all lie in 0..1, so they are valid expo values too.
    const float edgeValues[] = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), 1e-40f, FLT_MIN, 0.5f,
                                1.0f, 0.1f};
    for (int32_t ch = 0; ch < 128; ++ch)
    {
        c.SetCalibration(
            ch, {pick(INT32_MIN, INT32_MAX), pick(INT32_MIN, INT32_MAX), pick(INT32_MIN, INT32_MAX), pick(0, 2)});
        // Both arguments are drawn at random instead of using ch, so a channel may be set several
        // times or not at all.
        c.SetStickOrdering(pick(0, 127), pick(0, 127));
        c.SetStickOrderingSign(ch, pick(0, 1) != 0 ? 1.0f : -1.0f);
    }
    c.SetIsCalibrated(pick(0, 1));
    c.SetDeviceType(pick(0, 3));
    // 3.0 is the highest sensitivity that loading keeps; a file with 100 is cut to it.
    c.SetSensitivity(std::uniform_real_distribution<float>(0.333f, 3.0f)(random));
    // Covers outer spaces, bytes above 127, a long name and an empty one. The literals are split
    // after the hex escapes because an escape takes in every hex digit that follows: without the
    // split, the b of the third piece would become part of \xdc.
    const char* names[] = {"  leading and trailing  ",
                           "\xc4"
                           "pfel \xdc"
                           "bung \xe9"
                           "t\xe9",
                           "123456789012345678901234567890", ""};
    for (int32_t s = 0; s < 4; ++s)
    {
        c.SetConfigurationName(s, qzstring::ConstructFromChars(UINT64_MAX, names[s]));
    }
    for (int32_t e = 0; e < 8; ++e)
    {
        c.SetMode(e, pick(0, 8));
    }
    for (int32_t i = 0; i < qzcontroller_rc::kSlots; ++i)
    {
        qzconfiginfo_rc slot(pick(0, 5));
        // The standard name is carried over from the controller, as a slot built here would
        // otherwise replace it.
        slot.standard_name = c.GetSlot(i).standard_name;
        slot.analog_mode = pick(0, 3);
        slot.output_map = pick(-1, 127);
        // The primes 97, 89 and 83 spread the extreme values over different slots, so they seldom
        // meet in one slot; slot 0 gets all three.
        slot.lower_bound = i % 97 == 0 ? FLT_MAX : std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
        slot.upper_bound = i % 89 == 0 ? -FLT_MAX : std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
        // Must be finite and not 0, because loading replaces a zero range.
        slot.bound_range = i % 83 == 0 ? qzcontroller_rc::kFullScale : 0.949f;
        slot.digital_mode = pick(0, 5);
        slot.key1 = pick(-1, 4095);
        slot.key2 = pick(-1, 4095);
        slot.button1 = pick(-1, 127);
        slot.button2 = pick(-1, 127);
        // Eighths such as 37 / 8 = 4.625 are exact in binary, while every seventh slot takes the
        // smallest positive float.
        slot.speed = i % 7 == 0 ? std::numeric_limits<float>::denorm_min() : float(pick(0, 100)) / 8.0f;
        slot.output_sign = pick(0, 1) != 0 ? 1.0f : -1.0f;
        c.SetSlot(i, slot);
    }
    for (int32_t i = 0; i < qzcontroller_rc::kRateValues; ++i)
    {
        // Every third entry takes an edge value, picked by its index modulo 8: entry 3 gets 1e-40f
        // and entry 6 gets 1.0f.
        c.SetExpo(i, i % 3 == 0 ? edgeValues[size_t(i) % std::size(edgeValues)]
                                : std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
        // 1.5 is the highest rate that loading accepts.
        c.SetRate(i,
                  i % 5 == 0 ? qzcontroller_rc::kFullScale : std::uniform_real_distribution<float>(0.0f, 1.5f)(random));
    }
    c.SelectSlot(pick(0, 3));
}
} // namespace

// The stem is a prefix for the kind, then 0_, then the id in lower-case hex, padded with zeros to
// eight digits. Longer ids are written in full, so 0x123456789a keeps its ten digits. A kind
// without a prefix, 7 here, leaves just 0_00000010.
TEST_F(qzcontroller_rc_file, FileStems)
{
    struct row
    {
        int32_t kind;
        uint64_t id;
        const char* stem;
    };

    const row rows[] = {
        {2, 0x12ab, "joy0_000012ab"},
        {3, 1, "gamepad0_00000001"},
        {0, 0xabc, "rc0_00000abc"},
        {1, 0xffffffff, "ugp0_ffffffff"},
        {2, 0x123456789a, "joy0_123456789a"},
        {7, 0x10, "0_00000010"},
        {2, UINT64_MAX, "joy0_ffffffffffffffff"},
    };
    for (const row& r : rows)
    {
        qzsysinputdevice_info info;
        info.kind = r.kind;
        info.id = r.id;
        controller_ptr c(qzmemory_Create<qzcontroller_rc>(info));
        EXPECT_EQ(Text(c->GetFileStem()), r.stem);
    }
}

TEST_F(qzcontroller_rc_file, KeyboardMouseControllerHasNoFile)
{
    controller_ptr keyboard(qzcontroller_rc::ConstructDefault());
    EXPECT_EQ(Text(keyboard->GetFileStem()), "");
    // Loading resets the switches, and with them the overrides, even when the file is missing.
    // This override would therefore show whether Load got that far before it gave up for lack of a
    // file name.
    keyboard->SetChannelOverride(0, 0.5f);
    controller_ptr before(qzcontroller_rc::ConstructCopy(*keyboard));
    EXPECT_FALSE(Save(*keyboard));
    EXPECT_FALSE(Load(*keyboard));
    EXPECT_TRUE(qztest_ControllersEqual(*keyboard, *before)) << "nothing touched, not even the switches";
    EXPECT_TRUE(std::filesystem::is_empty(m_Folder.GetPath()));
}

TEST_F(qzcontroller_rc_file, RoundTripKeepsEveryStoredFieldBitForBit)
{
    for (uint32_t seed : {1u, 2u})
    {
        SCOPED_TRACE(seed);
        Randomise(*m_Controller, seed);
        // Save refreshes the backups of stick functions whose configuration's mode is 0; do that first.
        for (int32_t s = 0; s < 4; ++s)
        {
            // Each configuration has two mode entries, 2s and 2s + 1. Both get a mode other than
            // 0, so Save leaves the backup slots as Randomise filled them and the controller still
            // equals its file.
            m_Controller->SetMode(2 * s, 1);
            m_Controller->SetMode(2 * s + 1, 1);
        }
        ASSERT_TRUE(Save(*m_Controller));
        const std::string first = ReadAll(File());
        controller_ptr loaded = Fresh();
        ASSERT_TRUE(Load(*loaded));
        EXPECT_TRUE(qztest_StoredControllerFieldsEqual(*loaded, *m_Controller));
        for (int32_t i = 0; i < qzcontroller_rc::kSlots; ++i)
        {
            // channel_name is not restored by loading, so it has to be empty in a fresh controller
            // that has just loaded.
            ASSERT_TRUE(loaded->GetSlot(i).channel_name.IsEmpty()) << i;
        }
        // Equal bytes show that loading changed nothing that Save writes, including fields the
        // comparison above might not look at.
        ASSERT_TRUE(Save(*loaded));
        EXPECT_TRUE(ReadAll(File()) == first) << "a second save writes the same bytes";
    }
}

TEST(qzcontroller_rc_config, FloatTextFormReadsBackBitForBit)
{
    std::mt19937 random(20261213);
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 FLT_MAX,
                                 -FLT_MAX,
                                 FLT_MIN,
                                 std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::denorm_min(),
                                 qzcontroller_rc::kFullScale,
                                 0.1f};
    // The eleven values listed above plus a million random ones.
    while (values.size() < 1000000 + 11)
    {
        // Random bit patterns reach all exponents and both signs, which an even spread over a
        // range of values would not. NaN and infinity are dropped here; the infinities are in the
        // list.
        const uint32_t bits = random();
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof(f));
        if (std::isfinite(f))
        {
            values.push_back(f);
        }
    }
    int failures = 0;
    qzstring text;
    for (float f : values)
    {
        text.Clear();
        qzmember_codec<float>::ToText(text, f);
        // Starts at 1 so that a FromText which stores nothing shows up as a difference for the
        // zeros and the other listed values.
        float back = 1.0f;
        qzmember_codec<float>::FromText(back, text);
        // Comparing bytes tells -0.0 from 0.0, which == treats as equal. Every difference is
        // counted, but only the first five are reported, to keep the output short.
        if (std::memcmp(&back, &f, sizeof(f)) != 0 && ++failures <= 5)
        {
            ADD_FAILURE() << Text(text) << " read back differently";
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(qzcontroller_rc_file, HandWrittenFileLoadsKnownValuesInEveryLayout)
{
    const std::string golden = ReadAll(DataFile("controller_handwritten.qzc"));
    ASSERT_FALSE(golden.empty());

    // Variants that must read the same: CRLF line ends, comment lines, members in another order.
    std::string crlf;
    std::string commented;
    for (char ch : golden)
    {
        // The golden text is expected to have plain newlines, each of which becomes a carriage
        // return and newline here.
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        commented += ch == '\n' ? std::string("\n        // a remark\n") : std::string(1, ch);
    }
    std::vector<std::string> lines;
    for (size_t start = 0; start < golden.size();)
    {
        // Each line keeps its newline, so the pieces can be joined again in any order. The text
        // has to end with a newline for this to work.
        const size_t end = golden.find('\n', start);
        lines.push_back(golden.substr(start, end - start + 1));
        start = end + 1;
    }
    // The first two lines open the file and the config block and the last two close them, so these
    // four stay in place while the lines between them move.
    std::string shuffled = lines[0] + lines[1];
    for (size_t i = lines.size() - 3; i >= 2; --i) // single-line members from the back, blocks kept whole
    {
        // rfind with position 0 tests for a prefix. Eight spaces directly before the bracket
        // select the members of the config itself; those inside a nested block are indented
        // further and do not match.
        if (lines[i].rfind("        <[", 0) == 0 && lines[i].find("]>") != std::string::npos)
        {
            shuffled += lines[i];
        }
    }
    for (size_t i = 2; i < lines.size() - 2; ++i)
    {
        // The exact opposite of the test above, in the original order, so each remaining line is
        // added once and the lines of a block stay together.
        if (!(lines[i].rfind("        <[", 0) == 0 && lines[i].find("]>") != std::string::npos))
        {
            shuffled += lines[i];
        }
    }
    shuffled += lines[lines.size() - 2] + lines[lines.size() - 1];

    for (const std::string* text : std::vector<const std::string*>{&golden, &crlf, &commented, &shuffled})
    {
        // The variants are told apart by address, since their contents do not name them.
        SCOPED_TRACE(text == &golden      ? "golden"
                     : text == &crlf      ? "crlf"
                     : text == &commented ? "comments"
                                          : "shuffled");
        bool loaded = false;
        controller_ptr c = LoadText(*text, &loaded);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(c->GetIsCalibrated(), 1);
        EXPECT_EQ(c->GetCalibration(0).raw_min, -30000);
        EXPECT_EQ(c->GetCalibration(1).raw_max, 31000);
        EXPECT_EQ(c->GetCalibration(1).raw_center, -200);
        EXPECT_EQ(c->GetCalibration(0).uncalibrated, 0);
        EXPECT_EQ(c->GetCalibration(2).uncalibrated, 1) << "beyond the listed values: the controller's";
        // Sticks 0 and 2 are swapped by the file, while entry 5 still maps to itself.
        EXPECT_EQ(c->GetStickOrderingMap(0), 2);
        EXPECT_EQ(c->GetStickOrderingMap(2), 0);
        EXPECT_EQ(c->GetStickOrderingMap(5), 5);
        EXPECT_EQ(c->GetStickOrderingSign(0), -1.0f);
        EXPECT_EQ(c->GetActualSlot(), 0);
        EXPECT_EQ(c->GetDeviceType(), 2);
        EXPECT_EQ(c->GetSensitivity(), 1.5f);
        EXPECT_EQ(Text(c->GetConfigurationName(0)), "Glider");
        EXPECT_EQ(Text(c->GetConfigurationName(1)), "Heli 3D");
        const int32_t modes[] = {1, 2, 3, 4, 0, 0, 5, 6};
        for (int32_t e = 0; e < 8; ++e)
        {
            EXPECT_EQ(c->GetMode(e), modes[e]) << e;
        }
        const qzconfiginfo_rc& throttle = c->GetCurrentSlot(kThrottle);
        EXPECT_EQ(throttle.output_channel_mode, 1);
        EXPECT_EQ(throttle.analog_mode, 1);
        EXPECT_EQ(throttle.output_map, 1);
        EXPECT_EQ(throttle.lower_bound, 0.051f);
        EXPECT_EQ(throttle.bound_range, 0.949f);
        EXPECT_EQ(throttle.digital_mode, 3);
        // Keys are stored as character codes.
        EXPECT_EQ(throttle.key1, 'Q');
        EXPECT_EQ(throttle.key2, 'E');
        EXPECT_EQ(throttle.speed, 0.5f);
        EXPECT_EQ(throttle.output_sign, -1.0f);
        EXPECT_EQ(c->GetCurrentSlot(6).output_map, 1) << "elements not in the file keep the defaults";
        EXPECT_EQ(c->GetExpo(0), 0.25f);
        EXPECT_EQ(c->GetExpo(1), 0.5f);
        EXPECT_EQ(c->GetExpo(2), 0.0f);
        EXPECT_EQ(c->GetRate(0), 0.75f);
        EXPECT_EQ(c->GetRate(1), 1.0f) << "a missing rate keeps the controller's, not 0";
    }
}

TEST_F(qzcontroller_rc_file, SaveOfAKnownControllerMatchesTheCheckedInText)
{
    // The controller is used just as SetUp made it, so its defaults are part of the expected text.
    // A deliberate change to the defaults or to the format needs a new head file, a new digest and
    // a new size below.
    ASSERT_TRUE(Save(*m_Controller));
    const std::string saved = ReadAll(File());
    // The whole file is large; its head is checked in as text and the whole by its SHA-1.
    const std::string head = ReadAll(DataFile("controller_saved_head.qzc"));
    ASSERT_FALSE(head.empty());
    // Compared first because a difference here can be read as text, whereas the digest only tells
    // that something differs.
    EXPECT_EQ(saved.substr(0, head.size()), head);
    uint8_t digest[21] = {};
    qzsha1_Digest(digest, saved.data(), saved.size());
    // 20 bytes give 40 hex digits, plus the terminator.
    char hex[41] = {};
    for (int i = 0; i < 20; ++i)
    {
        // Each call writes two digits and a terminator that the next call overwrites; the last one
        // puts its terminator at index 40.
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    }
    std::string expected = ReadAll(DataFile("controller_saved.sha1"));
    // Drops whatever follows the digits in the file, such as a newline.
    expected = expected.substr(0, 40);
    EXPECT_EQ(std::string(hex), expected) << "size " << saved.size();
    EXPECT_EQ(saved.size(), 673678u);
}

TEST_F(qzcontroller_rc_file, MemberRules)
{
    const std::string header = "<[file][][]\n    <[qzcontroller_rc_config][][]\n";
    const std::string footer = "    >\n>\n";
    // Mode has eight entries, so the ninth and tenth values are dropped and must not spill into
    // other fields.
    controller_ptr ten = LoadText(header + "        <[array_int32][Mode][1 2 3 4 5 6 7 8 1 2 ]>\n" + footer);
    for (int32_t e = 0; e < 8; ++e)
    {
        EXPECT_EQ(ten->GetMode(e), e + 1);
    }
    controller_ptr five = LoadText(header + "        <[array_int32][Mode][1 2 3 4 5 ]>\n" + footer);
    EXPECT_EQ(five->GetMode(4), 5);
    EXPECT_EQ(five->GetMode(5), 2) << "entries 5 to 7 keep the controller's values";
    EXPECT_EQ(five->GetMode(7), 2);

    // Capturing starts after the loads above, so the log holds just the load with the unknown
    // member.
    qztest_logcapture log;
    controller_ptr unknown = LoadText(header + "        <[int32][NoSuchKey][5]>\n" + footer);
    EXPECT_TRUE(log.Contains("NoSuchKey")) << log.GetText();

    // Save copies the user's own stick assignment into the backups where the mode is 0.
    m_Controller->SetMode(0, 0);
    // Entry 1 is the helicopter mode of configuration 0. Being other than 0, it keeps Save from
    // copying the pitch assignment.
    m_Controller->SetMode(1, 3);
    m_Controller->SetFunctionChannel(kThrottle, 1);
    m_Controller->SetFunctionChannel(28, 1); // Pitch
    ASSERT_TRUE(Save(*m_Controller));
    // The backup of a function of configuration 0 lies 512 slots above it. Entry 0 is 0, so the
    // throttle's channel 1 has been copied there.
    EXPECT_EQ(m_Controller->GetSlot(512 + kThrottle).output_map, 1);
    EXPECT_EQ(m_Controller->GetSlot(512 + 28).output_channel_mode, 0) << "helicopter mode 3: backups untouched";
}

TEST_F(qzcontroller_rc_file, MissingOrEmptyFileChangesNothingButStillResetsSwitches)
{
    // The first pass runs without a file, the second with one of zero bytes; both must behave the
    // same.
    for (bool empty : {false, true})
    {
        SCOPED_TRACE(empty);
        if (empty)
        {
            WriteAll(File(), "");
        }
        // Set again on each pass, because the Load of the pass before has cleared it.
        m_Controller->SetChannelOverride(0, 0.5f);
        m_Controller->GetCurrentSlotForEdit(kThrottle)->output_map = 1;
        EXPECT_FALSE(Load(*m_Controller));
        EXPECT_EQ(m_Controller->GetCurrentSlot(kThrottle).output_map, 1);
        EXPECT_EQ(m_Controller->GetChannelOverride(0), qzcontroller_rc::kNoOverride) << "switch reset ran";
    }
}

TEST_F(qzcontroller_rc_file, UnreadableFileKeepsTheControllerAndACopy)
{
    // A value other than the default 1, so that a controller falling back to its defaults would be
    // noticed.
    m_Controller->SetSensitivity(2.0f);
    const std::string garbage = "\x01\x02\x03 binary garbage that is no property file at all \xff\xfe";
    WriteAll(File(), garbage);
    controller_ptr before(qzcontroller_rc::ConstructCopy(*m_Controller));
    qztest_logcapture log;
    EXPECT_FALSE(Load(*m_Controller));
    EXPECT_TRUE(qztest_StoredControllerFieldsEqual(*m_Controller, *before));
    EXPECT_TRUE(log.Contains("cannot be read")) << log.GetText();
    EXPECT_TRUE(log.Contains("rc0_00000abc.qzc")) << log.GetText();
    // The unreadable text is kept under the full file name with .bad added, so a later save cannot
    // destroy the user's data.
    EXPECT_EQ(ReadAll(File() + ".bad"), garbage);
}

TEST_F(qzcontroller_rc_file, BadValuesAreReplacedWithOneWarningEach)
{
    const std::string header = "<[file][][]\n    <[qzcontroller_rc_config][][]\n";
    const std::string footer = "    >\n>\n";
    // Wraps one int32 member into element 0 of ConfigInfo, which ends up as slot 0 of the
    // controller.
    auto slotText = [](const std::string& member, const std::string& value)
    {
        return "        <[array_qzconfiginfo_rc][ConfigInfo][]\n            <[qzconfiginfo_rc][element][0]\n"
               "                <[int32][" +
               member + "][" + value + "]>\n            >\n        >\n";
    };

    struct row
    {
        const char* member;
        std::string text;
        std::function<void(const qzcontroller_rc&)> check;
    };

    // 1048576 characters, of which loading keeps 256.
    const std::string hugeName(1 << 20, 'x');
    // Each row gives the member the warning has to name, the text and a check of the result.
    // Mostly a bad value gives way to the controller's own, but some are brought to the nearest
    // usable one: a sensitivity of 100 becomes 3, while infinity becomes the default 1.
    const row rows[] = {
        {"ActualSlot", "        <[int32][ActualSlot][-1]>\n",
         [](const qzcontroller_rc& c) { EXPECT_EQ(c.GetActualSlot(), 0); }},
        {"ActualSlot", "        <[int32][ActualSlot][7]>\n",
         [](const qzcontroller_rc& c) { EXPECT_EQ(c.GetActualSlot(), 0); }},
        {"Mode", "        <[array_int32][Mode][99 -1 3 ]>\n",
         [](const qzcontroller_rc& c)
         {
             // 99 and -1 are no modes and leave the default 2 in place, while the valid 3 behind
             // them is still taken.
             EXPECT_EQ(c.GetMode(0), 2);
             EXPECT_EQ(c.GetMode(1), 2);
             EXPECT_EQ(c.GetMode(2), 3);
         }},
        {"DeviceType", "        <[int32][DeviceType][-3]>\n",
         [](const qzcontroller_rc& c) { EXPECT_EQ(c.GetDeviceType(), 0); }},
        {"IsCalibrated", "        <[int32][IsCalibrated][5]>\n",
         [](const qzcontroller_rc& c) { EXPECT_EQ(c.GetIsCalibrated(), 0); }},
        {"Uncalibrated", "        <[array_int32][Uncalibrated][0 9 ]>\n",
         [](const qzcontroller_rc& c) { EXPECT_EQ(c.GetCalibration(1).uncalibrated, 1); }},
        {"StickOrderingMap", "        <[array_int32][StickOrderingMap][1000 -4 ]>\n",
         [](const qzcontroller_rc& c)
         {
             // Entries outside the channel range fall back to mapping each stick to itself.
             EXPECT_EQ(c.GetStickOrderingMap(0), 0);
             EXPECT_EQ(c.GetStickOrderingMap(1), 1);
         }},
        {"StickOrderingSign", "        <[array_float32][StickOrderingSign][nan 0 -inf -0.5 ]>\n",
         [](const qzcontroller_rc& c)
         {
             // Zero and values that are not finite become +1; a finite value such as -0.5 keeps
             // its sign and becomes -1.
             EXPECT_EQ(c.GetStickOrderingSign(0), 1.0f);
             EXPECT_EQ(c.GetStickOrderingSign(1), 1.0f);
             EXPECT_EQ(c.GetStickOrderingSign(2), 1.0f);
             EXPECT_EQ(c.GetStickOrderingSign(3), -1.0f);
         }},
        {"Sensitivity", "        <[float32][Sensitivity][inf]>\n",
         [](const qzcontroller_rc& c) { EXPECT_EQ(c.GetSensitivity(), 1.0f); }},
        {"Sensitivity", "        <[float32][Sensitivity][100]>\n",
         [](const qzcontroller_rc& c) { EXPECT_EQ(c.GetSensitivity(), 3.0f); }},
        {"ConfigurationName2", "        <[string8][ConfigurationName2][" + hugeName + "]>\n",
         [](const qzcontroller_rc& c) { EXPECT_EQ(c.GetConfigurationName(2).GetLength(), 256u); }},
        {"ConfigInfo", slotText("output_map", "5000"),
         [](const qzcontroller_rc& c) { EXPECT_EQ(c.GetSlot(0).output_map, -1); }},
        {"ConfigInfo", slotText("key1", "1000000000"),
         [](const qzcontroller_rc& c) { EXPECT_EQ(c.GetSlot(0).key1, -1); }},
        {"ConfigInfo", slotText("output_channel_mode", "9"),
         [](const qzcontroller_rc& c) { EXPECT_EQ(c.GetSlot(0).output_channel_mode, 0); }},
        {"ConfigInfo", slotText("digital_mode", "-1"),
         [](const qzcontroller_rc& c) { EXPECT_EQ(c.GetSlot(0).digital_mode, 0); }},
        {"ConfigInfo", slotText("button2", "99999999999"),
         [](const qzcontroller_rc& c) { EXPECT_EQ(c.GetSlot(0).button2, -1); }},
        {"ConfigInfo",
         "        <[array_qzconfiginfo_rc][ConfigInfo][]\n            <[qzconfiginfo_rc][element][0]\n"
         "                <[int32][analog_mode][2]>\n                <[float32][bound_range][0]>\n"
         "                <[float32][speed][-3]>\n                <[float32][output_sign][nan]>\n            >\n"
         "        >\n",
         [](const qzcontroller_rc& c)
         {
             // A range of 0 is replaced by 0.949, and with analog_mode 2 the upper bound becomes
             // -0.051, which is -1 + 0.949. The row has three bad values in one element but still
             // expects a single warning.
             EXPECT_EQ(c.GetSlot(0).upper_bound, -0.051f);
             EXPECT_EQ(c.GetSlot(0).bound_range, 0.949f);
             EXPECT_EQ(c.GetSlot(0).speed, 1.0f);
             EXPECT_EQ(c.GetSlot(0).output_sign, 1.0f);
         }},
        {"Expo", "        <[array_float32][Expo][nan 2 -1 0.5 ]>\n",
         [](const qzcontroller_rc& c)
         {
             EXPECT_EQ(c.GetExpo(0), 0.0f);
             EXPECT_EQ(c.GetExpo(1), 0.0f);
             EXPECT_EQ(c.GetExpo(2), 0.0f);
             EXPECT_EQ(c.GetExpo(3), 0.5f);
         }},
        {"Rate", "        <[array_float32][Rate][inf 1.6 1.5 ]>\n",
         [](const qzcontroller_rc& c)
         {
             EXPECT_EQ(c.GetRate(0), 1.0f);
             EXPECT_EQ(c.GetRate(1), 1.0f);
             // 1.5 is the limit and is kept, whereas 1.6 falls back to 1.
             EXPECT_EQ(c.GetRate(2), 1.5f);
         }},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.member);
        qztest_logcapture log;
        bool loaded = false;
        controller_ptr c = LoadText(header + r.text + footer, &loaded);
        // Bad values do not make the load fail; they are repaired and the rest of the file counts.
        EXPECT_TRUE(loaded);
        r.check(*c);
        const std::string warning = std::string("member '") + r.member + "'";
        // Counted per member and not per value: the Mode row has two bad entries and one warning.
        EXPECT_EQ(log.Count(warning), 1) << log.GetText().substr(0, 2000);
        EXPECT_TRUE(log.Contains("rc0_00000abc.qzc"));
    }
}

// A closing bracket ends a value in the file format, so Save writes a round one in its place. Left
// as it is, it would cut the name short and disturb the members that follow, which the rate and
// the sensitivity check here.
TEST_F(qzcontroller_rc_file, ABracketInANameKeepsTheMembersBehindIt)
{
    m_Controller->SetConfigurationName(0, qzstring("Club [Sunday] setup"));
    m_Controller->SetCurrentRate(0, 6, 0.25f);
    m_Controller->SetSensitivity(2.5f);
    ASSERT_TRUE(Save(*m_Controller));
    controller_ptr loaded = Fresh();
    ASSERT_TRUE(Load(*loaded));
    EXPECT_EQ(Text(loaded->GetConfigurationName(0)), "Club [Sunday) setup");
    EXPECT_EQ(loaded->GetRate(6), 0.25f);
    EXPECT_EQ(loaded->GetSensitivity(), 2.5f);
}

TEST_F(qzcontroller_rc_file, TruncatedAndMutatedFilesNeverBreakTheController)
{
    const std::string golden = ReadAll(DataFile("controller_handwritten.qzc"));
    ASSERT_FALSE(golden.empty());
    std::mt19937 random(125126127);
    // Memory from qzmemory_Create has to go back through qzmemory_Destroy, so the pointer carries
    // its own deleter.
    std::unique_ptr<qzcontroller_rc_config, void (*)(qzcontroller_rc_config*)> config(
        qzmemory_Create<qzcontroller_rc_config>(), [](qzcontroller_rc_config* c) { qzmemory_Destroy(c); });
    // The reader knows the object through its type description and address, and fills in the
    // members it finds there.
    const qztyped_pointer target{&qztype::Get<qzcontroller_rc_config>(), config.get()};
    const qzstring_path path("mutated.qzc");
    const char alphabet[] = "<>[]\n /-.0123456789enaifx\xff";
    for (int round = 0; round < 10000; ++round)
    {
        std::string text = golden;
        switch (round % 4)
        {
        case 0:
            // The new length is at most size - 1, so at least one byte is lost and the text can
            // even become empty.
            text.resize(size_t(random() % text.size()));
            break;
        case 1:
            for (int n = 0; n < 4; ++n)
            {
                // The - 1 leaves out the terminator of the literal. The same position may be drawn
                // twice, so up to four characters change.
                text[size_t(random() % text.size())] = alphabet[random() % (sizeof(alphabet) - 1)];
            }
            break;
        case 2:
            // Removes up to 39 characters; erase stops at the end of the text by itself.
            text.erase(size_t(random() % text.size()), size_t(random() % 40));
            break;
        default:
            // Inserts up to 7 copies of one character from the first twelve of the alphabet:
            // brackets, white space, / - . and the digits 0 to 2.
            text.insert(size_t(random() % text.size()), std::string(size_t(random() % 8), alphabet[random() % 12]));
            break;
        }
        // Every round goes through the reader and the repairs; every 100th through a whole controller load. A cut
        // text fails the read but keeps what came before the cut, which the repairs must make safe all the same.
        qz2file reader;
        (void)reader.ReadText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), target);
        // The limits below hold only after this call, since the reader may have stored whatever
        // the damaged text said.
        config->Validate(path);
        ASSERT_GE(config->ActualSlot, 0);
        ASSERT_LE(config->ActualSlot, 3);
        for (const qzconfiginfo_rc& slot : config->ConfigInfo)
        {
            ASSERT_GE(slot.output_map, -1);
            ASSERT_LE(slot.output_map, 127);
            ASSERT_TRUE(std::isfinite(slot.bound_range) && slot.bound_range != 0.0f);
        }
        if (round % 100 == 0)
        {
            WriteAll(File(), text);
            // The result is ignored, because a damaged text may well fail to load; what counts is
            // that the controller still works afterwards.
            Load(*m_Controller);
            m_Controller->Update();
            ASSERT_TRUE(std::isfinite(m_Controller->GetFunctionValueAt(kThrottle)));
        }
    }
}

TEST_F(qzcontroller_rc_file, VirtualJoystickCalibrationSurvivesARestart)
{
    qztest_virtualstick stick(qztest_virtualstick::Describe("Controller File Stick", 4, 2, 0));
    if (!stick.IsReady())
    {
        GTEST_SKIP() << "virtual joysticks are not available";
    }
    controller_ptr c(qzmemory_Create<qzcontroller_rc>(stick.GetBareInfo()));
    const std::string stem = Text(c->GetFileStem());
    // Only the prefix is fixed, as the id in the stem comes from the virtual device.
    EXPECT_EQ(stem.rfind("joy0_", 0), 0u) << stem;
    c->BeginCalibration();
    for (int32_t ch = 0; ch < 4; ++ch)
    {
        // Every axis gets its own values, so mixed-up channels would be noticed; axis 2 gets
        // -59998, 60998 and 600. The limits do not fit into 16 bits, which shows that the file
        // keeps the wider numbers.
        c->SetCalibration(ch, {-60000 + ch, 61000 - ch, 300 * ch, 0});
    }
    c->SetIsCalibrated(1);
    c->Poll(); // buttons take their fixed range on every poll, as the loaded controller's will
    ASSERT_TRUE(Save(*c));
    EXPECT_TRUE(std::filesystem::exists(m_Folder.File(stem + ".qzc")));
    // Built from the same device as after a restart, so it finds the file through the same stem.
    controller_ptr rebuilt(qzmemory_Create<qzcontroller_rc>(stick.GetBareInfo()));
    ASSERT_TRUE(Load(*rebuilt));
    EXPECT_EQ(rebuilt->GetIsCalibrated(), 1);
    // Goes over all 128 channels, so the buttons and the unused channels are compared as well as
    // the four axes.
    for (int32_t ch = 0; ch < 128; ++ch)
    {
        const qzcontroller_rc::calibration a = c->GetCalibration(ch);
        const qzcontroller_rc::calibration b = rebuilt->GetCalibration(ch);
        ASSERT_EQ(a.raw_min, b.raw_min) << ch;
        ASSERT_EQ(a.raw_max, b.raw_max) << ch;
        ASSERT_EQ(a.raw_center, b.raw_center) << ch;
        ASSERT_EQ(a.uncalibrated, b.uncalibrated) << ch;
    }
}
