/*
 * Tests what the program learns about its machine: the monitor's physical size from EDID data, the
 * system name from os-release, and version numbers from a kernel release string. MakeEdid builds
 * valid blocks, ToList turns them into the list type the parsers take, and fake_root lays out
 * files in a temporary folder whose path stands in for the file system root. The operating system
 * description is state shared between tests: DetectOperatingSystem fills it and GetOperatingSystem
 * returns it, so each test detects before it reads or compares.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "shell/qzstring_u8_tostd.h"
#include "shell/qzsyswin_systemfacts.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace
{
// A complete 128-byte EDID 1.4 block with a 1920×1080 first timing of the given image size and a valid checksum.
std::vector<uint8_t> MakeEdid(int widthMm, int heightMm)
{
    // Bytes not written below stay zero, among them the extension count at 126, so the block
    // stands alone.
    std::vector<uint8_t> e(128, 0);
    const uint8_t head[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x47, 0x53, 0x34, 0x12};
    std::copy(std::begin(head), std::end(head), e.begin());
    const uint8_t basics[] = {1,    30,   1,    4,    0x80, 60,   34,   120,  0x06, 0xEE,
                              0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    std::copy(std::begin(basics), std::end(basics), e.begin() + 16);
    std::fill(e.begin() + 38, e.begin() + 54, 0x01); // no standard timings
    const uint8_t timing[] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00};
    std::copy(std::begin(timing), std::end(timing), e.begin() + 54);
    // The image size has 12 bits per direction: the low bytes go to 66 and 67, and the upper four
    // bits share byte 68, width in the high half. For 597 x 336 (0x255 x 0x150) the three bytes
    // are 0x55, 0x50 and 0x21. Both values must lie in 0 to 4095: a greater height would run into
    // the width's bits, and a greater width would be cut off.
    e[66] = static_cast<uint8_t>(widthMm & 0xFF);
    e[67] = static_cast<uint8_t>(heightMm & 0xFF);
    e[68] = static_cast<uint8_t>(((widthMm >> 8) << 4) | (heightMm >> 8));
    e[71] = 0x1E;
    const uint8_t dummy[] = {0, 0, 0, 0x10, 0};
    // Four 18-byte descriptors start at byte 54. The timing takes the first, and these offsets (54
    // + 18 = 72, then 90 and 108) are the other three.
    for (int at : {72, 90, 108})
    {
        std::copy(std::begin(dummy), std::end(dummy), e.begin() + at);
    }
    // Has to follow all other writes because it covers bytes 0 to 126. The last byte makes all 128
    // add up to 0 modulo 256: a sum of 0x30 gives 0xD0, and a sum of 0 gives 0x100, which the cast
    // cuts to 0.
    uint8_t sum = 0;
    for (int i = 0; i < 127; ++i)
    {
        sum = static_cast<uint8_t>(sum + e[i]);
    }
    e[127] = static_cast<uint8_t>(0x100 - sum);
    return e;
}

qzlist<uint8_t> ToList(const std::vector<uint8_t>& bytes)
{
    qzlist<uint8_t> list;
    for (uint8_t b : bytes)
    {
        list.PushBack(b);
    }
    return list;
}

// Goes through uint8_t so that characters above 0x7F arrive as 128 to 255 even where char is
// signed.
qzlist<uint8_t> ToList(const std::string& text)
{
    return ToList(std::vector<uint8_t>(text.begin(), text.end()));
}

// A fake root with files at relative paths.
class fake_root
{
public:
    // The path must not begin with a slash: joining an absolute path drops the folder in front of
    // it, and the file would land outside the temporary folder. Parent directories are made first
    // because a file cannot be created in a missing one.
    void Add(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        const std::filesystem::path path = m_Folder.GetPath() / relative;
        std::filesystem::create_directories(path.parent_path());
        qztest_tempfolder::Write(path.string(), bytes);
    }

    void Add(const std::string& relative, const std::string& text) const
    {
        Add(relative, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // Lays out one output as sysfs does, with the line end after the status. An empty edid vector
    // stands for an output that reports no EDID.
    void AddOutput(const std::string& name, const char* status, const std::vector<uint8_t>& edid) const
    {
        Add("sys/class/drm/" + name + "/status", std::string(status) + "\n");
        Add("sys/class/drm/" + name + "/edid", edid);
    }

    // Ends in a slash because the relative paths given to Add have none in front, so root and path
    // can be joined by plain appending.
    qzstring_u8 Root() const
    {
        const std::string text = m_Folder.GetPath().string() + "/";
        return qzstring_u8::ConstructFromChars(text.size(), text.c_str());
    }

private:
    // Adding files changes the disk and not this member, which is why the methods are const and
    // tests can hold a const fake_root.
    qztest_tempfolder m_Folder{"qzsyswin_root"};
};
} // namespace

TEST(qzsyswin_systemfacts, EdidImageSizeNeedsAWholeBlockWithItsChecksum)
{
    // The flipped bit is in byte 100, inside a filler descriptor and away from the size at 66 to
    // 68, so only the checksum can give this block away.
    std::vector<uint8_t> badSum = MakeEdid(597, 336);
    badSum[100] ^= 0x01;
    std::vector<uint8_t> longer = MakeEdid(597, 336);
    longer.resize(256, 0xAA); // an extension block's bytes do not count
    // 127 bytes: the size fields are all there, but the checksum byte is gone.
    std::vector<uint8_t> shorter = MakeEdid(597, 336);
    shorter.pop_back();

    struct edid_case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool read;
        int32_t width;
        int32_t height;
    };

    // 160 x 90 leaves the shared upper bits at zero, while 4095 x 4095 sets all 24 size bits and
    // is the largest size the fields can hold.
    const edid_case cases[] = {
        {"597x336", MakeEdid(597, 336), true, 597, 336},
        {"160x90", MakeEdid(160, 90), true, 160, 90},
        {"4095x4095", MakeEdid(4095, 4095), true, 4095, 4095},
        {"extension", longer, true, 597, 336},
        {"short", shorter, false, 0, 0},
        {"bad checksum", badSum, false, 0, 0},
        {"empty", {}, false, 0, 0},
    };
    for (const edid_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_EQ(qzsyswin::ReadEdidImageSize(ToList(c.bytes), width, height), c.read);
        // After a refused block the outputs are not compared, so this test promises nothing about
        // their values.
        if (c.read)
        {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
    }
}

TEST(qzsyswin_systemfacts, EdidDecodeReadsTheSameImageSize)
{
    // The shell returns non-zero when it cannot find the tool. The test is then skipped, since it
    // has no second decoder to compare with.
    if (std::system("command -v edid-decode >/dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "edid-decode is not installed (scripts/install-deps)";
    }
    qztest_tempfolder folder("qzsyswin_edid");
    // In the first and last pair the upper bits of width and height differ (2 and 1, then 4 and
    // 2), so mixing up the halves of byte 68 would show.
    for (const auto& [w, h] : {std::pair{597, 336}, std::pair{160, 90}, std::pair{1210, 680}})
    {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const std::vector<uint8_t> edid = MakeEdid(w, h);
        const std::string path = folder.File("edid.bin");
        qztest_tempfolder::Write(path, edid);
        std::string output;
        // Error output is merged in so that it appears in the failure message. If popen fails,
        // output stays empty and the search below fails the test.
        if (FILE* pipe = popen(("edid-decode '" + path + "' 2>&1").c_str(), "r"))
        {
            char buffer[512];
            // One call returns at most 511 characters; a longer line comes in pieces that the
            // appending joins again.
            while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
            {
                output += buffer;
            }
            pclose(pipe);
        }
        // The sub-matches point into output, which must stay unchanged until both comparisons are
        // done.
        std::smatch match;
        // A dot does not match a line end, so both numbers come from the line of the first
        // detailed timing.
        ASSERT_TRUE(std::regex_search(output, match, std::regex(R"(DTD 1:.*\((\d+) mm x (\d+) mm\))"))) << output;
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(qzsyswin::ReadEdidImageSize(ToList(edid), width, height));
        EXPECT_EQ(std::to_string(width), match[1].str());
        EXPECT_EQ(std::to_string(height), match[2].str());
    }
}

// An output counts when it is connected and its EDID can be read. Among several the last one wins,
// so card1-DP-2 with 597 x 336 beats card0-DP-1 with 300 x 200. A size of 160 x 90 is read but
// refused, which gives 0 x 0 and a log line of its own.
TEST(qzsyswin_systemfacts, MonitorSizeComesFromTheLastConnectedOutput)
{
    struct output
    {
        const char* name;
        const char* status;
        std::vector<uint8_t> edid;
    };

    struct monitor_case
    {
        const char* name;
        std::vector<output> outputs;
        std::array<double, 2> size;
        // Null means that no monitor size line may be logged.
        const char* logged;
    };

    const std::vector<uint8_t> shortEdid(100, 0);
    const monitor_case cases[] = {
        {"one of two connected",
         {{"card0-HDMI-A-1", "connected", MakeEdid(597, 336)}, {"card0-HDMI-A-2", "disconnected", MakeEdid(300, 200)}},
         {597.0, 336.0},
         "monitor size = 597 336\n"},
        {"last connected decides",
         {{"card0-DP-1", "connected", MakeEdid(300, 200)}, {"card1-DP-2", "connected", MakeEdid(597, 336)}},
         {597.0, 336.0},
         "monitor size = 597 336\n"},
        {"bogus", {{"card0-eDP-1", "connected", MakeEdid(160, 90)}}, {0.0, 0.0}, "bogus monitor size = 160 90\n"},
        {"short edid", {{"card0-VGA-1", "connected", shortEdid}}, {0.0, 0.0}, nullptr},
        {"connected without edid", {{"card0-VGA-1", "connected", {}}}, {0.0, 0.0}, nullptr},
        {"only disconnected", {{"card0-DP-1", "disconnected", MakeEdid(597, 336)}}, {0.0, 0.0}, nullptr},
        {"no sysfs", {}, {0.0, 0.0}, nullptr},
    };
    for (const monitor_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fake_root root;
        // Every case gets this entry, so even the one without outputs has a drm directory to list.
        root.Add("sys/class/drm/card0/dev", "226:0\n"); // the card itself is not an output
        for (const output& o : c.outputs)
        {
            root.AddOutput(o.name, o.status, o.edid);
        }
        qztest_logcapture log;
        // Starting from -1 proves that an expected 0 was really written.
        double size[2] = {-1.0, -1.0};
        qzsyswin::GetMonitorPhysicalSize(size, root.Root());
        EXPECT_EQ(size[0], c.size[0]);
        EXPECT_EQ(size[1], c.size[1]);
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.logged)) << log.GetText();
        }
        else
        {
            // This shorter text is also part of the bogus line, so its absence rules out both
            // messages.
            EXPECT_FALSE(log.Contains("monitor size")) << log.GetText();
        }
    }
}

// Each text is a whole file. Either kind of quote is removed and backslash escapes are undone, the
// key has to match from the start of its line, and a value whose quote never closes keeps that
// quote.
TEST(qzsyswin_systemfacts, OsReleaseNameUndoesItsQuoting)
{
    const std::pair<const char*, const char*> cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Fedora Linux 39'\n", "Fedora Linux 39"},
        {"PRETTY_NAME=Alpine\n", "Alpine"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"\n", "Say \"hi\" \\ $HOME"},
        {"ID=x\r\nPRETTY_NAME=\"Windows line ends\"\r\n", "Windows line ends"},
        {"# PRETTY_NAME=\"comment\"\nXPRETTY_NAME=\"other\"\n", ""},
        {"PRETTY_NAME=\"unterminated\n", "\"unterminated"},
        {"", ""},
    };
    for (const auto& [text, name] : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(ToStd(qzsyswin::ParseOsReleaseName(ToList(std::string(text)))), name);
    }
}

// Reading stops at the first part that is not a number and the rest become 0: 4.19.250+ gives 4,
// 19, 250, while 6.x.1 gives 6, 0, 0 and its final 1 is not used.
TEST(qzsyswin_systemfacts, ReleaseGivesItsFirstThreeNumbers)
{
    const std::pair<const char*, std::array<int32_t, 3>> cases[] = {
        {"6.1.0-13-amd64", {6, 1, 0}},
        {"5.15", {5, 15, 0}},
        {"4.19.250+", {4, 19, 250}},
        {"", {0, 0, 0}},
        {"abc", {0, 0, 0}},
        {"6.x.1", {6, 0, 0}},
    };
    for (const auto& [release, expected] : cases)
    {
        SCOPED_TRACE(release);
        int32_t numbers[3] = {-1, -1, -1};
        qzsyswin::ParseRelease(qzstring_u8::ConstructFromCString(release), numbers);
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ((std::array<int32_t, 3>{numbers[0], numbers[1], numbers[2]}), expected);
    }
}

// The name comes from etc/os-release, else from usr/lib/os-release, else it is plain Linux. Each
// block detects again with its own root, which replaces the description left by the block before.
TEST(qzsyswin_systemfacts, OperatingSystemNameFromOsReleaseOrLinux)
{
    {
        const fake_root root;
        root.Add("etc/os-release", "PRETTY_NAME=\"Test OS 1\"\n");
        qzsyswin::DetectOperatingSystem(root.Root());
        EXPECT_EQ(ToStd(qzsyswin::GetOperatingSystem().name), "Test OS 1");
    }
    {
        const fake_root root;
        root.Add("usr/lib/os-release", "PRETTY_NAME=\"Vendor OS\"\n");
        qzsyswin::DetectOperatingSystem(root.Root());
        EXPECT_EQ(ToStd(qzsyswin::GetOperatingSystem().name), "Vendor OS");
    }
    {
        const fake_root root;
        qztest_logcapture log;
        qzsyswin::DetectOperatingSystem(root.Root());
        const qzsyswin_osdescription description = qzsyswin::GetOperatingSystem();
        EXPECT_EQ(ToStd(description.name), "Linux");
        EXPECT_TRUE(log.Contains(")= Linux\n")) << log.GetText();
    }
    // Without an argument the description is that of the machine running the test, so only loose
    // bounds can be checked.
    qzsyswin::DetectOperatingSystem();
    const qzsyswin_osdescription own = qzsyswin::GetOperatingSystem();
    EXPECT_GT(own.name.GetLength(), 0u);
    EXPECT_GT(own.major, 0); // every kernel release begins with its major number
}

TEST(qzsyswin_systemfacts, VersionComparesMajorMinorAndPatchTogether)
{
    // Another test may have left a made-up description behind, so detect anew before reading it.
    qzsyswin::DetectOperatingSystem();
    const qzsyswin_osdescription own = qzsyswin::GetOperatingSystem();
    EXPECT_TRUE(qzsyswin::IsVersionAtLeast(0, 0, 0));
    EXPECT_TRUE(qzsyswin::IsVersionAtLeast(own.major, own.minor, 0));
    // A lower major number decides alone: on a 6.1 kernel 5.999.999 still counts as reached, which
    // a check of each part by itself would deny.
    EXPECT_TRUE(qzsyswin::IsVersionAtLeast(own.major - 1, 999, 999));
    EXPECT_FALSE(qzsyswin::IsVersionAtLeast(own.major, own.minor + 1, 0));
    EXPECT_FALSE(qzsyswin::IsVersionAtLeast(own.major + 1, 0, 0));
}

TEST(qzsyswin_systemfacts, CompatibilityCheckLogsAndNeverStopsTheStart)
{
    EXPECT_EQ(qzsyswin::InitCom(), 1);
    // Marker values: the failed query has to leave the caller's variables as they were.
    int32_t major = 7;
    int32_t minor = 8;
    qzstring_u8 text = "kept";
    EXPECT_FALSE(qzsyswin::QueryRealWindowsVersion(major, minor, text));
    EXPECT_EQ(major, 7);
    EXPECT_EQ(ToStd(text), "kept");

    const fake_root root;
    root.Add("etc/os-release", "PRETTY_NAME=\"Test OS\"\n");
    qzsyswin::DetectOperatingSystem(root.Root());
    const qzsyswin_osdescription own = qzsyswin::GetOperatingSystem();
    qztest_logcapture log;
    EXPECT_FALSE(qzsyswin_CheckCompatibilityMode());
    // The reported numbers are taken from the current description, so the text fits whatever it
    // holds. 4294967295 is -1 printed as an unsigned 32-bit number, and the real version stays at
    // that because the query fails.
    const std::string expected =
        "checking if running in windows compatibility mode:  (reported=" + std::to_string(own.major) + "." +
        std::to_string(own.minor) + ")  (real=4294967295.4294967295 'none')\n";
    EXPECT_TRUE(log.Contains(expected)) << log.GetText();
    EXPECT_FALSE(log.Contains("compatiblity mode!"));
}
