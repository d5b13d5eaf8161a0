/*
 * These tests check a process-wide clock that counts nanoseconds and reports seconds since its
 * start. Most of them call StartOnce first, so they can run in any order within one process. The
 * unstarted state is checked in a child process, and the last test starts the clock through the
 * registered module's Init and reads the log line this writes.
 */
#include "core/threads/qzsystimer.h"
#include "support/qztest_logsandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
// A nonzero frequency marks a running clock, which is left alone so that its start count stays the
// same for tests already relying on it.
void StartOnce()
{
    if (qzsystimer_frequency == 0)
    {
        qzsystimer_Start();
    }
}
} // namespace

TEST(qzsystimer, ReadsZeroBeforeTheStart)
{
    // The clock is process-wide and other tests start it, so the unstarted state is read in a fresh copy of
    // this program that runs nothing else first.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style runs the program again for the child instead of only forking, so the
    // child does not inherit a started clock. The previous style is put back afterwards for other
    // death tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool unstarted = qzsystimer_frequency == 0 && qzsystimer::GetTime() == 0.0 &&
                                   qzsystimer_inversefrequency == 0.0 && qzsystimer_startcount == 0;
            std::_Exit(unstarted ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(qzsystimer, CountsNanosecondsOfTheMonotonicClock)
{
    StartOnce();
    EXPECT_EQ(qzsystimer_frequency, 1000000000);
    EXPECT_EQ(qzsystimer_inversefrequency, 1e-9);
    EXPECT_GT(qzsystimer_startcount, 0);
}

TEST(qzsystimer, NeverDecreases)
{
    StartOnce();
    double previous = qzsystimer::GetTime();
    EXPECT_GE(previous, 0.0);
    int decreases = 0;
    for (int i = 0; i < 1000000; ++i)
    {
        const double now = qzsystimer::GetTime();
        // The comparison adds 1 for each step backwards, so a million readings end in a single
        // check.
        decreases += now < previous;
        previous = now;
    }
    EXPECT_EQ(decreases, 0);
}

TEST(qzsystimer, MeasuresASleep)
{
    StartOnce();
    // A loaded machine may oversleep by any amount, so the upper bound is the same monotonic clock read
    // around the sleep, not a wall-clock guess.
    const auto outerBefore = std::chrono::steady_clock::now();
    // Both inner readings lie between the outer ones, so the measured time cannot exceed the outer
    // time except by rounding, which the 1e-6 allows for.
    const double before = qzsystimer::GetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double elapsed = qzsystimer::GetTime() - before;
    const std::chrono::duration<double> outer = std::chrono::steady_clock::now() - outerBefore;
    EXPECT_GE(elapsed, 0.05);
    EXPECT_LE(elapsed, outer.count() + 1e-6);
}

TEST(qzsystimer, ConvertsCounterValuesToSecondsSinceTheStart)
{
    StartOnce();
    const int64_t start = qzsystimer_startcount;
    EXPECT_EQ(qzsystimer_SecondsAt(start), 0.0);
    // 1500000000 counts at 1000000000 per second make 1.5 seconds.
    EXPECT_EQ(qzsystimer_SecondsAt(start + 1500000000), 1.5);
    EXPECT_EQ(qzsystimer_SecondsAt(start + 10000000), 0.01);
}

TEST(qzsystimer, ModuleInitStartsTheClockAndLogsTheFrequency)
{
    qztest_logsandbox sandbox;
    qzmodule* module = nullptr;
    for (qzmodule* registered : qzmodule::GetModuleList())
    {
        if (std::string(registered->GetName()) == "qzsystimer")
        {
            module = registered;
        }
    }
    // Stops the test before the null pointer is used if no module has that name.
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetOrder(), 1);
    EXPECT_EQ(module->Init(), 1);
    EXPECT_EQ(qzsystimer_frequency, 1000000000);
    const std::string buffer = qztest_logsandbox::ReadBuffer();
    // Makes sure the substr calls below start inside the buffer, as substr throws when its start
    // lies past the end.
    ASSERT_GT(buffer.size(), 38u);
    EXPECT_EQ(buffer.substr(12, 12), "-qzsystimer:");
    EXPECT_EQ(buffer.substr(38), "(qzsystimer=f=1000000000) ");
    EXPECT_LT(qzsystimer::GetTime(), 1.0);
}
