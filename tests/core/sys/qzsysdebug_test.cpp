#include "core/numerics/qzvector2f.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzsystimer.h"
#include "support/qztest_logsandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using log_sandbox = qztest_logsandbox;

std::string ReadBuffer()
{
    return qztest_logsandbox::ReadBuffer();
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size())
    {
        const std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos)
        {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string Expand(const qzstring_view& format, const qzsysdebug_parameters& parameters)
{
    qzstring_u8 text;
    qzsysdebug_Expand(text, format, parameters);
    return std::string(text.GetData(), text.GetLength());
}

// Adds one message as Debug would, with a given time, under the log mutex.
void AppendAt(double seconds, const qzstring_view& module, const std::string& message)
{
    qzsysdebug_slot slot;
    slot.text.AppendRaw(message.data(), message.size());
    std::lock_guard lock(qzsysdebug_GetMutex());
    qzsysdebug_AppendToBuffer(slot, seconds, module);
}

qzsysdebug_parameters::entry Entry(uint8_t kind, uint64_t value, int32_t length = 0)
{
    return {value, length, kind};
}

uint64_t Address(const void* pointer)
{
    return uint64_t(reinterpret_cast<uintptr_t>(pointer));
}
} // namespace

TEST(qzsysdebug, PrefixesLinesWithSecondsAndModulePaddedTo38Columns)
{
    struct Case
    {
        double seconds;
        qzstring_view module;
        std::string message;
        std::string expected;
    };

    const Case cases[] = {
        {3.5, "qzrandom", "hello\n", "        3.50-qzrandom:                hello\n"},
        {12.5, "qzfile", "ERROR:  (bad)\n", "       12.50-qzfile:                  ERROR:  (bad)\n"},
        {0.0, "a_module_name_of_25_chars", "x\n", "        0.00-a_module_name_of_25_chars:x\n"},
        {1.0, "twentyfour_characters_xy", "x\n", "        1.00-twentyfour_characters_xy:x\n"},
        {-1.0, qzstring_view("qzfile", 2), "x\n", "       -1.00-qz:                      x\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        log_sandbox sandbox;
        AppendAt(c.seconds, c.module, c.message);
        EXPECT_EQ(ReadBuffer(), c.expected);
    }
}

// The console server's form: the time and a colon, padded to the same 38 columns, for every module.
TEST(qzsysdebug, PrefixWithoutModuleNamesIsTheTimeAndAColon)
{
    log_sandbox sandbox;
    qzsysdebug_SetModuleNames(false);
    AppendAt(3.5, "qzrandom", "hello\n");
    AppendAt(12.25, "server", "ERROR:  (bad)\nsecond\n");
    qzsysdebug_SetModuleNames(true);
    EXPECT_EQ(ReadBuffer(), "        3.50:                         hello\n"
                            "       12.25:                         ERROR:  (bad)\n"
                            "       12.25:                         second\n");
    EXPECT_TRUE(qzsysdebug_GetModuleNames());
}

TEST(qzsysdebug, ErrorMessageFromDebugStartsWithTheErrorWord)
{
    log_sandbox sandbox;
    qzsysdebug::Debug(true, "qzfile", "(cannot open '%s')\n", "a.txt");
    const std::string text = ReadBuffer();
    ASSERT_GT(text.size(), 38u);
    EXPECT_EQ(text.substr(12, 8), "-qzfile:");
    EXPECT_EQ(text.substr(38), "ERROR:  (cannot open 'a.txt')\n");
}

TEST(qzsysdebug, ExpandsConversionsByTheKindOfTheirArgument)
{
    const double pi = 3.14159;
    const float half = 0.5f;
    const qzvector3d position{1.0, 2.0, 3.0};
    const qzvector2f pair{0.25f, -1.5f};
    const qzstring_view view("abcdef", 3);
    const qzstring_u8 bytes("bytes");
    const char* cstring = "zero-terminated";
    const char chars[] = {'a', 'b', 'c', 'd'};
    qzstring unicode("a?b");
    unicode[1] = u'\u263A';
    qzstring_path path;
    path.AppendChars(3, "a?b");
    path[1] = u'\u263A';

    char reference[64];
    std::snprintf(reference, sizeof(reference), "%5.2f", pi);
    char full[128];
    std::snprintf(full, sizeof(full), "%.70f", pi);
    const std::string longest(full, 63); // the bounded formatter keeps 63 characters

    struct Case
    {
        qzstring_view format;
        std::vector<qzsysdebug_parameters::entry> entries;
        std::string expected;
    };

    using P = qzsysdebug_parameters;
    const Case cases[] = {
        {"%5.2f", {Entry(P::kDouble, Address(&pi))}, reference},
        {"%d", {Entry(P::kUInt64, UINT64_MAX)}, "18446744073709551615"},
        {"%x", {Entry(P::kInt64, 255)}, "255"},
        {"%s", {Entry(P::kInt64, uint64_t(-42))}, "-42"},
        {"%u", {Entry(P::kUInt8, 0x1C8)}, "200"},
        {"%.3f", {Entry(P::kFloat, Address(&half))}, "0.500"},
        {"%0005.1f", {Entry(P::kFloat, Address(&half))}, "000.5"},
        {"[%00005.1f]", {Entry(P::kFloat, Address(&half))}, "[]"},
        {"%ld", {Entry(P::kInt64, 5)}, "5"},
        {"%*d", {Entry(P::kInt64, 5)}, "5"},
        {"%.1f", {Entry(P::kVector3d, Address(&position))}, "(1.0 2.0 3.0)"},
        {"%.2f", {Entry(P::kVector2f, Address(&pair))}, "(0.25 -1.50)"},
        {"<%s>", {Entry(P::kView, Address(&view))}, "<abc>"},
        {"%s", {Entry(P::kBytes, Address(&bytes))}, "bytes"},
        {"%s", {Entry(P::kString, Address(&unicode))}, "a?b"},
        {"%s", {Entry(P::kPath, Address(&path))}, "a:b"},
        {"%s", {Entry(P::kChars, Address(chars), 3)}, "abc"},
        {"[%s]", {Entry(P::kChars, Address(chars), 0)}, "[]"},
        {"%s", {Entry(P::kCString, Address(cstring))}, "zero-terminated"},
        {"%s", {Entry(P::kCString, Address(cstring), 4)}, "zero"},
        {"[%s]", {Entry(P::kCString, 0)}, "[]"},
        {"[%s]", {Entry(P::kString, 0)}, "[]"},
        {"[%d]", {Entry(17, 5)}, "[]"},
        {"[%d]", {Entry(255, 5)}, "[]"},
        {"100%% done", {}, "100% done"},
        {"%%%d", {Entry(P::kInt64, 7)}, "%7"},
        {"ends in %", {}, "ends in "},
        {"stops %5.2 here", {Entry(P::kInt64, 1)}, "stops "},
        {"%d and %d", {Entry(P::kInt64, 7)}, "7 and 0"},
        {"%.70f", {Entry(P::kDouble, Address(&pi))}, longest},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.format.text, c.format.length));
        qzsysdebug_parameters parameters;
        for (size_t i = 0; i < c.entries.size(); ++i)
        {
            parameters.entries[i] = c.entries[i];
        }
        EXPECT_EQ(Expand(c.format, parameters), c.expected);
    }
}

TEST(qzsysdebug, ConversionsBeyondTheTwelfthPrintNothing)
{
    const qzsysdebug_parameters parameters = qzsysdebug_parameters::Make(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    EXPECT_EQ(Expand("%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d.", parameters), "1,2,3,4,5,6,7,8,9,10,11,12,.");
}

TEST(qzsysdebug, FillsKindsFromTypedArguments)
{
    const qzstring name("name");
    const qzvector3d position{1.0, 2.0, 3.0};
    const std::string_view chars("chars");
    // Address kinds point at the arguments, which must outlive the record.
    const double d = 1.5;
    const float f = 2.5f;
    const qzsysdebug_parameters parameters =
        qzsysdebug_parameters::Make(int32_t(-3), uint32_t(7), uint8_t(200), d, f, name, position, "text", chars);
    using P = qzsysdebug_parameters;
    const uint8_t kinds[] = {P::kInt64,  P::kUInt64,   P::kUInt8,   P::kDouble, P::kFloat,
                             P::kString, P::kVector3d, P::kCString, P::kChars};
    EXPECT_EQ(parameters.count, 9u);
    for (size_t i = 0; i < std::size(kinds); ++i)
    {
        EXPECT_EQ(parameters.entries[i].kind, kinds[i]) << "entry " << i;
    }
    EXPECT_EQ(parameters.entries[9].kind, P::kInt64);
    EXPECT_EQ(parameters.entries[9].value, 0u);
    EXPECT_EQ(Expand("%d %u %d %.1f %.1f %s %.0f %s %s", parameters), "-3 7 200 1.5 2.5 name (1 2 3) text chars");
}

TEST(qzsysdebug, EveryLineOfAMessageGetsItsOwnPrefix)
{
    log_sandbox sandbox;
    qzsysdebug::Debug(false, "qzmodule", "first\nsecond\n");
    const std::vector<std::string> lines = SplitLines(ReadBuffer());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(12), "-qzmodule:                first");
    EXPECT_EQ(lines[1].substr(12), "-qzmodule:                second");
}

TEST(qzsysdebug, MessageWithoutNewlineLeavesTheLineOpen)
{
    log_sandbox sandbox;
    qzsysdebug::Debug(false, "qzmodule", "init modules=");
    qzsysdebug::Debug(false, "qzrandom", "(qzrandom=%u) ", 12u);
    qzsysdebug::Debug(false, "qzmodule", "done\n");
    const std::vector<std::string> lines = SplitLines(ReadBuffer());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(12), "-qzmodule:                init modules=(qzrandom=12) done");
    EXPECT_EQ(sandbox.ReadFile(), ReadBuffer());
}

TEST(qzsysdebug, EmptyMessageWritesNothingToTheFile)
{
    log_sandbox sandbox;
    qzsysdebug::Debug(false, "qzmodule", "");
    qzsysdebug::Debug(false, "qzmodule", "%s", "");
    EXPECT_EQ(ReadBuffer(), "");
    EXPECT_EQ(sandbox.ReadFile(), "");
}

TEST(qzsysdebug, DropsZeroBytesOfTheText)
{
    log_sandbox sandbox;
    const char chars[] = {'a', 0, 'b'};
    qzsysdebug::Debug(false, "m", "%s\n", std::string_view(chars, 3));
    EXPECT_EQ(ReadBuffer().substr(38), "ab\n");
}

TEST(qzsysdebug, FullBufferRestartsAndLastLinesShowOnlyNewerLines)
{
    log_sandbox sandbox;
    const std::string filler(100, 'x');
    while (ReadBuffer().size() <= 65536)
    {
        qzsysdebug::Debug(false, "old", "%s\n", std::string_view(filler));
    }
    qzsysdebug_GetLastLines(3);
    qzsysdebug::Debug(false, "new", "one\ntwo\n");
    EXPECT_EQ(ReadBuffer().size(), 2u * 38 + 8);
    const qzlist<qzstring_u8>& lines = qzsysdebug_GetLastLines(2);
    ASSERT_EQ(lines.GetCount(), 2u);
    EXPECT_EQ(std::string(lines[0].GetData(), lines[0].GetLength()).substr(12), "-new:                     one");
    EXPECT_EQ(std::string(lines[1].GetData(), lines[1].GetLength()).substr(12), "-new:                     two");
}

TEST(qzsysdebug, LastLinesOfAShortBufferFillTheFirstEntriesOldestFirst)
{
    log_sandbox sandbox;
    AppendAt(1.0, "m", "first\nsecond\n");
    const qzlist<qzstring_u8>& lines = qzsysdebug_GetLastLines(5);
    ASSERT_EQ(lines.GetCount(), 5u);
    EXPECT_EQ(std::string(lines[0].GetData(), lines[0].GetLength()), "        1.00-m:                       first");
    EXPECT_EQ(std::string(lines[1].GetData(), lines[1].GetLength()), "        1.00-m:                       second");
    EXPECT_EQ(lines[2].GetLength(), 0u);
    const qzlist<qzstring_u8>& newest = qzsysdebug_GetLastLines(1);
    // The buffer did not change, so the table is not refreshed, only cut to one entry.
    ASSERT_EQ(newest.GetCount(), 1u);
    EXPECT_EQ(std::string(newest[0].GetData(), newest[0].GetLength()).substr(38), "first");
    AppendAt(2.0, "m", "third\n");
    EXPECT_EQ(std::string(newest[0].GetData(), newest[0].GetLength()).substr(38), "first");
    qzsysdebug_GetLastLines(1);
    EXPECT_EQ(std::string(newest[0].GetData(), newest[0].GetLength()).substr(38), "third");
}

TEST(qzsysdebug, WritesLongMessagesWhole)
{
    log_sandbox sandbox;
    const std::string text(3000, 'y');
    qzsysdebug::Debug(false, "m", "%s\n", std::string_view(text));
    const std::string file = sandbox.ReadFile();
    ASSERT_EQ(file.size(), 38u + 3001u);
    EXPECT_EQ(file.substr(38), text + "\n");
}

TEST(qzsysdebug, InitTruncatesTheFileAndEchoesToStandardOutput)
{
    log_sandbox sandbox;
    qzsysdebug::Debug(false, "m", "before\n");
    EXPECT_FALSE(sandbox.ReadFile().empty());
    qzsyslog_Init(true, false);
    EXPECT_TRUE(sandbox.ReadFile().empty());
    testing::internal::CaptureStdout();
    qzsysdebug::Debug(false, "m", "echoed\n");
    std::fflush(stdout);
    const std::string echoed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(echoed.substr(38), "echoed\n");
    EXPECT_EQ(sandbox.ReadFile(), echoed);
}

TEST(qzsysdebug, UnopenableFileLeavesTheBufferWorking)
{
    log_sandbox sandbox;
    log_sandbox::SetFileName(sandbox.GetFolder());
    qzsyslog_Init(false, false);
    qzsysdebug::Debug(false, "m", "kept\n");
    EXPECT_EQ(ReadBuffer().substr(38), "kept\n");
    EXPECT_TRUE(std::filesystem::is_directory(sandbox.GetFolder()));
}

TEST(qzsysdebug, LogFileNameCanBeReplaced)
{
    log_sandbox sandbox;
    EXPECT_EQ(qzsysdebug_GetLogFileName().GetLength(), sandbox.GetFolder().size() + 7);
    log_sandbox::SetFileName(sandbox.GetFolder() + "/other.log");
    qzsysdebug::Debug(false, "m", "moved\n");
    std::ifstream in(sandbox.GetFolder() + "/other.log");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.substr(38), "moved");
}

namespace
{
// 32 threads log 2,000 numbered lines each; every line of the file must be whole, with one prefix.
void CheckManyThreads(bool asynchronous)
{
    constexpr uint32_t kThreads = 32;
    constexpr uint32_t kMessages = 2000;
    log_sandbox sandbox;
    qzsyslog_Init(false, asynchronous);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t]
            {
                for (uint32_t m = 0; m < kMessages; ++m)
                {
                    qzsysdebug::Debug(false, "qzlogtest", "thread %u message %u\n", t, m);
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    qzsysdebug_Flush();
    const std::vector<std::string> lines = SplitLines(sandbox.ReadFile());
    ASSERT_EQ(lines.size(), size_t(kThreads) * kMessages);
    std::vector<int64_t> lastOfThread(kThreads, -1);
    uint64_t bad = 0;
    for (const std::string& line : lines)
    {
        unsigned int t = 0;
        unsigned int m = 0;
        char tail = 0;
        if (line.size() < 38 || line.compare(12, 11, "-qzlogtest:") != 0 ||
            std::sscanf(line.c_str() + 38, "thread %u message %u%c", &t, &m, &tail) != 2 || t >= kThreads)
        {
            ++bad;
            continue;
        }
        // Each thread's lines appear in its own order.
        bad += int64_t(m) != lastOfThread[t] + 1;
        lastOfThread[t] = m;
    }
    EXPECT_EQ(bad, 0u);
}
} // namespace

TEST(qzsysdebug, ManyThreadsWriteWholeLines)
{
    CheckManyThreads(false);
}

TEST(qzsysdebug, AsynchronousWriterKeepsEachThreadsOrder)
{
    CheckManyThreads(true);
}

TEST(qzsysdebug, MoreCallersThanSlotsWaitForAFreeSlot)
{
    constexpr uint32_t kThreads = 300;
    constexpr uint32_t kMessages = 5;
    log_sandbox sandbox;
    // With the asynchronous writer every slot stays claimed until written, so the slots run out.
    qzsyslog_Init(false, true);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t]
            {
                for (uint32_t m = 0; m < kMessages; ++m)
                {
                    qzsysdebug::Debug(false, "qzlogtest", "caller %u message %u\n", t, m);
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    qzsysdebug_Flush();
    EXPECT_EQ(SplitLines(sandbox.ReadFile()).size(), size_t(kThreads) * kMessages);
}
