/*
 * Exercises the stick mover against pseudo-terminals in place of hardware. The fixture lists fake
 * USB ports in a sysfs tree, links their names to terminal slaves and points qzsysasm at both
 * folders, while the test plays the device at the other end. A mover is opened, may be probed, and
 * sends once StartWriter has run and SetPositions has given it values; destroying it ends the
 * writer and closes the port. Writer, device and setter run on separate threads, so the checks
 * look at order and content with generous time limits.
 */
#include "core/memory/qzmemory.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_ptypair.h"
#include "support/qztest_systree.h"
#include "support/qztest_tempfolder.h"
#include "system/qzsysasm.h"
#include "system/qzsysasm_stickmover.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using frame = std::vector<uint8_t>;

frame Message(double a, double b, double c, double d)
{
    uint8_t bytes[qzsysasm_stickmover::kMessageSize] = {};
    qzsysasm_stickmover::BuildPositionMessage({a, b, c, d}, {0, 0, 0, 0}, bytes);
    return frame(bytes, bytes + sizeof(bytes));
}

// The pulse widths of a position message.
std::vector<int> Widths(const frame& message)
{
    std::vector<int> widths;
    for (int i = 0; i < 4; ++i)
    {
        // The high byte comes first: 0x05 and 0xDC make 5 * 256 + 220 = 1500, the centre.
        widths.push_back(message[1 + 2 * i] * 256 + message[2 + 2 * i]);
    }
    return widths;
}

// Ports under a test folder: a fake sysfs tree listing them and links to pseudo-terminal slaves.
class qzsysasm_stickmover_pty : public ::testing::Test
{
protected:
    // The folders are a setting shared by the whole process, so they go back to the defaults for
    // the tests that follow.
    void TearDown() override { qzsysasm_SetFolders("/", "/dev/"); }

    // The returned reference stays valid when further ports are added: m_Pairs holds pointers, and
    // only those move when the vector grows.
    qztest_ptypair& AddPort(const std::string& name)
    {
        m_Tree.AddUsb(name, "Serial " + name);
        m_Pairs.push_back(std::make_unique<qztest_ptypair>(m_Folder.GetPath() / "dev", name));
        qzsysasm_SetFolders(qzstring_u8::ConstructFromCString(m_Tree.GetRoot().c_str()),
                            qzstring_u8::ConstructFromCString((m_Folder.GetPath().string() + "/dev/").c_str()));
        return *m_Pairs.back();
    }

    static qzstring Name(const std::string& name)
    {
        qzstring text;
        text.AppendChars(name.size(), name.c_str());
        return text;
    }

    // Reads whole frames until count distinct consecutive ones were seen.
    qztest_tempfolder m_Folder{"qzsysasm_stickmover"};
    // Members are initialised in the order they are declared, so m_Folder has to stand before the
    // tree that is built inside it.
    qztest_systree m_Tree{m_Folder.GetPath() / "root"};
    std::vector<std::unique_ptr<qztest_ptypair>> m_Pairs;

    // The folder has to exist before AddPort puts a link into it.
    void SetUp() override { std::filesystem::create_directories(m_Folder.GetPath() / "dev"); }
};
} // namespace

TEST(qzsysasm_stickmover, PositionMessages)
{
    // The last byte is the low byte of the sum of the others: 2 + 4 * (5 + 220) = 902 = 0x386,
    // hence 0x86.
    EXPECT_EQ(Message(0, 0, 0, 0), (frame{0x02, 0x05, 0xDC, 0x05, 0xDC, 0x05, 0xDC, 0x05, 0xDC, 0, 0, 0, 0, 0x86}));
    // Positions are limited to the range -1 to 1 and mapped to 1500 + 500 * value, so 2 gives the
    // same 2000 as 1.
    EXPECT_EQ(Widths(Message(2, -2, 1, -1)), (std::vector<int>{2000, 1000, 2000, 1000}));
    // The fraction is cut off: 0.0011 gives 1500.55 and is sent as 1500, while -0.0011 gives
    // 1499.45 and is sent as 1499.
    EXPECT_EQ(Widths(Message(0.35, -0.35, 0.0011, -0.0011)), (std::vector<int>{1675, 1325, 1500, 1499}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN compares false with every number, so its outcome is pinned: it ends at the lower
    // limit.
    EXPECT_EQ(Widths(Message(nan, 0, 0, 0))[0], 1000);
    uint8_t bytes[qzsysasm_stickmover::kMessageSize] = {};
    // The second group is limited to -1 to 1 as well, then scaled by 100 into a signed byte. So
    // -3.0 becomes -100, and -0.009 becomes -0.9 and is cut to 0.
    qzsysasm_stickmover::BuildPositionMessage({0, 0, 0, 0}, {0.5, -3.0, 2.0, -0.009}, bytes);
    EXPECT_EQ(bytes[9], 50);
    EXPECT_EQ(int8_t(bytes[10]), -100);
    EXPECT_EQ(bytes[11], 100);
    EXPECT_EQ(bytes[12], 0) << "cut towards zero";
}

TEST_F(qzsysasm_stickmover_pty, OpenSetsTheLineRawAt57600EightNoneOne)
{
    qztest_ptypair& pair = AddPort("ttyUSB0");
    ASSERT_TRUE(pair.IsOpen());
    qzsysasm_stickmover mover;
    ASSERT_TRUE(mover.Open(Name("ttyUSB0")));
    // Line settings belong to the terminal and not to one descriptor, so a second open of the
    // slave sees what the mover set. O_NOCTTY keeps the terminal from becoming the controlling one
    // of the test process.
    const int slave = ::open(pair.GetSlaveName().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    termios t = {};
    ASSERT_EQ(::tcgetattr(slave, &t), 0);
    ::close(slave);
    EXPECT_EQ(cfgetispeed(&t), speed_t(B57600));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B57600));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
    // CLOCAL ignores the modem status lines and CREAD enables the receiver; without the latter no
    // answer from the device could be read.
    EXPECT_NE(t.c_cflag & CLOCAL, tcflag_t(0));
    EXPECT_NE(t.c_cflag & CREAD, tcflag_t(0));
    // The traffic is binary. Canonical mode would hold input back until a line ends, and bytes
    // that happen to equal control characters could raise signals.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
    EXPECT_EQ(t.c_oflag & OPOST, tcflag_t(0));
    // ICRNL would turn a received 13 into 10, and IXON would take 17 and 19 out of the stream as
    // flow control.
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON), tcflag_t(0));
}

TEST_F(qzsysasm_stickmover_pty, OpenRefusesMissingHeldAndOverlongPorts)
{
    qztest_ptypair& pair = AddPort("ttyUSB0");
    const int holder = ::open((m_Folder.GetPath() / "dev" / "ttyUSB0").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    // flock ties the lock to the open file description, so this holder shuts the mover out even
    // though both live in one process.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    qztest_logcapture log;
    qzsysasm_stickmover mover;
    EXPECT_FALSE(mover.Open(Name("ttyUSB0")));
    EXPECT_FALSE(mover.Open(Name("ttyUSB9")));
    EXPECT_FALSE(mover.Open(Name(std::string(300, 'x'))));
    // One line each for the held port, the missing one and the name of 300 characters. None of
    // them is reported as an error.
    EXPECT_EQ(log.Count("unable to open com port '"), 3) << log.GetText();
    EXPECT_TRUE(log.Contains("/dev/ttyUSB0'\n"));
    EXPECT_FALSE(log.Contains("ERROR"));
    ::close(holder);
    (void)pair;
}

TEST_F(qzsysasm_stickmover_pty, FindTakesTheAnsweringPortAndSendsTheTestPattern)
{
    qztest_ptypair& held = AddPort("ttyUSB0");
    qztest_ptypair& silent = AddPort("ttyUSB1");
    qztest_ptypair& answering = AddPort("ttyUSB2");
    const int holder = ::open((m_Folder.GetPath() / "dev" / "ttyUSB0").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    // The device answers the probe with one byte once it has read it.
    std::thread device(
        [&]
        {
            // The device has to run beside Find, which waits for the answer while it holds this
            // thread.
            const frame probe = answering.Read(qzsysasm_stickmover::kMessageSize, std::chrono::seconds(10));
            // The probe ends in the same kind of sum as a position message: its first byte is the
            // only other non-zero one, so it appears again at the end.
            if (probe == frame{0xC2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC2})
            {
                // 0x55 is 85, the value expected in the log line below.
                answering.Write({0x55});
            }
        });
    qztest_logcapture log;
    qzsysasm_stickmover* mover = qzsysasm_stickmover::Find();
    device.join();
    ASSERT_NE(mover, nullptr) << log.GetText();
    EXPECT_TRUE(log.Contains("scannning port 'ttyUSB0'\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("unable to open com port '"));
    EXPECT_TRUE(log.Contains("scannning port 'ttyUSB1'\n"));
    EXPECT_TRUE(log.Contains("scannning port 'ttyUSB2'\n"));
    EXPECT_TRUE(log.Contains("read 1 bytes:  85\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("stick mover found at port 'ttyUSB2'\n"));

    // The silent port was released after its read time-out; the probe was all it got.
    EXPECT_EQ(silent.Read(100, std::chrono::milliseconds(100)).size(), qzsysasm_stickmover::kMessageSize);
    EXPECT_TRUE(silent.IsSlaveClosed());
    EXPECT_FALSE(answering.IsSlaveClosed());

    // Each step of the pattern is held for 100 ms while the writer sends every 10 ms; a writer held up longer
    // than a step (a loaded machine) skips it. What is certain: the frames follow the pattern's order and the
    // last, the centre, stays.
    const std::vector<std::vector<int>> pattern = {{1325, 1325, 1325, 1325},
                                                   {1675, 1325, 1675, 1325},
                                                   {1675, 1675, 1675, 1675},
                                                   {1325, 1675, 1325, 1675},
                                                   {1500, 1500, 1500, 1500}};
    std::vector<frame> frames;
    // Collecting ends with the first centre frame. At 10 ms a frame the cap of 2000 allows about
    // 20 seconds, so it matters only if the centre never arrives.
    for (int i = 0; i < 2000 && (frames.empty() || Widths(frames.back()) != pattern.back()); ++i)
    {
        const frame f = answering.Read(qzsysasm_stickmover::kMessageSize, std::chrono::seconds(10));
        ASSERT_EQ(f.size(), qzsysasm_stickmover::kMessageSize);
        // Consecutive repeats are dropped, which leaves one entry for each change of position.
        if (frames.empty() || frames.back() != f)
        {
            frames.push_back(f);
        }
    }
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(Widths(frames.back()), pattern.back());
    // The index only moves forward. If the second step was skipped it goes from 0 to 2 and carries
    // on, but a frame from an earlier step finds no match ahead, drives the index to the end and
    // fails.
    size_t step = 0;
    for (const frame& f : frames)
    {
        while (step < pattern.size() && Widths(f) != pattern[step])
        {
            ++step;
        }
        EXPECT_LT(step, pattern.size()) << "a frame out of the pattern's order";
    }

    qzmemory_Destroy(mover);
    EXPECT_TRUE(answering.IsSlaveClosed());
    ::close(holder);
    (void)held;
}

TEST_F(qzsysasm_stickmover_pty, WriterSendsOnlyAfterTheFirstPositionsAndThenKeepsSending)
{
    qztest_ptypair& pair = AddPort("ttyUSB0");
    auto* mover = qzmemory_Create<qzsysasm_stickmover>();
    ASSERT_TRUE(mover->Open(Name("ttyUSB0")));
    std::thread device(
        [&]
        {
            // Taking the probe off the line leaves it empty, so the check for silence below sees
            // only what the writer sends.
            pair.Read(qzsysasm_stickmover::kMessageSize, std::chrono::seconds(10));
            pair.Write({1});
        });
    ASSERT_TRUE(mover->Probe());
    device.join();
    mover->StartWriter();
    EXPECT_TRUE(pair.Read(1, std::chrono::milliseconds(100)).empty()) << "nothing before the first positions";

    // Positions set from another thread while the writer runs.
    std::atomic<bool> stop = false;
    std::thread setter(
        [&]
        {
            while (!stop)
            {
                mover->SetPositions(0.2, 0.2, 0.2, 0.2);
            }
            // The same thread sets this after its loop has ended, so no 0.2 can follow it.
            mover->SetPositions(1, -1, 0.5, 0);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stop = true;
    setter.join();
    // The latest positions arrive and keep arriving unchanged.
    const frame latest = Message(1, -1, 0.5, 0);
    int repeats = 0;
    for (int i = 0; i < 500 && repeats < 3; ++i)
    {
        // The time-out only guards against a hang: the writer sends every 10 ms.
        const frame f = pair.Read(qzsysasm_stickmover::kMessageSize, std::chrono::seconds(10));
        ASSERT_EQ(f.size(), qzsysasm_stickmover::kMessageSize);
        // Older frames still waiting in the line, or a frame mixing old and new values, set the
        // count back to 0.
        repeats = f == latest ? repeats + 1 : 0;
    }
    EXPECT_EQ(repeats, 3);
    qzmemory_Destroy(mover);
    EXPECT_TRUE(pair.IsSlaveClosed());
}

TEST_F(qzsysasm_stickmover_pty, DeletingEndsABlockedWriter)
{
    qztest_ptypair& pair = AddPort("ttyUSB0");
    auto* mover = qzmemory_Create<qzsysasm_stickmover>();
    ASSERT_TRUE(mover->Open(Name("ttyUSB0")));
    // Fill the line towards the device, which never reads, so the writer's writes wait for their time-out.
    const int filler = ::open(pair.GetSlaveName().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const uint8_t block[512] = {};
    // With O_NONBLOCK a full buffer makes write fail instead of wait, and that ends the loop.
    while (::write(filler, block, sizeof(block)) > 0)
    {
    }
    ::close(filler);
    mover->StartWriter();
    mover->SetPositions(0, 0, 0, 0);
    // Gives the writer time to get into a write that cannot finish, so that destruction meets it
    // there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto before = std::chrono::steady_clock::now();
    qzmemory_Destroy(mover);
    // Generous: one write time-out is 190 ms; an unbounded write would never return.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_TRUE(pair.IsSlaveClosed());
}
