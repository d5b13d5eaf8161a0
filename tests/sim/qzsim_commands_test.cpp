/*
 * Tests the simulator's command queue: the order of execution, a full queue and the release of
 * what commands hold. Posted functions write to one log, reached through PostedCalls, which the
 * tests compare after Execute. The memory tests note the count of live blocks first and expect the
 * same count once the commands are gone. The simulator's queue is global, so the fixture empties
 * it before and after each test.
 */
#include "core/memory/qzfunction.h"
#include "core/memory/qzmemory.h"
#include "core/threads/qzcommandqueue.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsimcommand_call2.h"
#include "sim/qzsimkeyaction_function.h"
#include "support/qztest_commandqueue.h"
#include "support/qztest_records.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<std::string>& PostedCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// The context is read as a C string and the value is cut to a whole number, so the text first with
// 1.0 is logged as "first 1".
void Record(void* context, double value)
{
    PostedCalls().push_back(std::string(static_cast<const char*>(context)) + " " + std::to_string(int(value)));
}

// Posts from inside a running command, to show that the follower waits for the next Execute and
// does not join the current batch.
void PostFollower(void*, double)
{
    PostedCalls().push_back("poster");
    qzsim::PostCall(&Record, const_cast<char*>("follower"), 2.0);
}

// A text too long for the inline buffer, so that copying it allocates.
qzstring LongText(const char* text)
{
    return qzstring::ConstructFromChars(200, (std::string(text) + std::string(60, '.')).c_str());
}

class qzsim_commands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qzsim::GetCommandQueue().Clear();
        // Done before a test takes its count of live blocks, so that blocks obtained here already
        // belong to the baseline.
        qztest_WarmCommandQueue(qzsim::GetCommandQueue());
        PostedCalls().clear();
        PostedCalls().reserve(32); // the log's own growth would show in the counts of live blocks
    }

    void TearDown() override { qzsim::GetCommandQueue().Clear(); }
};
} // namespace

TEST_F(qzsim_commands, PostedCallsRunInPostingOrderAndOnesPostedWhileRunningRunNextTime)
{
    ASSERT_NE(qzsim::PostCall(&Record, const_cast<char*>("first"), 1.0), nullptr);
    ASSERT_NE(qzsim::PostCall(&PostFollower, nullptr, 0.0), nullptr);
    ASSERT_NE(qzsim::PostCall(&Record, const_cast<char*>("third"), 3.0), nullptr);
    EXPECT_TRUE(PostedCalls().empty());
    qzsim::GetCommandQueue().Execute();
    EXPECT_EQ(PostedCalls(), (std::vector<std::string>{"first 1", "poster", "third 3"}));
    qzsim::GetCommandQueue().Execute();
    EXPECT_EQ(PostedCalls(), (std::vector<std::string>{"first 1", "poster", "third 3", "follower 2"}));
}

TEST_F(qzsim_commands, FullQueueDropsTheCallSilently)
{
    ASSERT_TRUE(qztest_FillCommandQueue(qzsim::GetCommandQueue()));
    // Null tells the caller that the call was not taken. The Execute below makes room, so the
    // later post succeeds.
    EXPECT_EQ(qzsim::PostCall(&Record, const_cast<char*>("dropped"), 1.0), nullptr);
    qzsim::GetCommandQueue().Execute();
    EXPECT_TRUE(PostedCalls().empty());
    EXPECT_NE(qzsim::PostCall(&Record, const_cast<char*>("fits again"), 1.0), nullptr);
}

TEST_F(qzsim_commands, TwoTextCallPassesPilotAndTextsAndFreesThemAfterTheBatch)
{
    // Static, so that the lambda can set it without a capture.
    static qzsimplayer* seenPilot = nullptr;
    const int64_t liveBefore = qzmemory_GetLiveBlocks();
    {
        // A made-up address that is compared but not dereferenced.
        qzsimplayer* pilot = reinterpret_cast<qzsimplayer*>(uintptr_t(0x1000));
        qzcommandqueue& queue = qzsim::GetCommandQueue();
        ASSERT_NE(queue.Post<qzsimcommand_call2>(
                      [](qzsimplayer* p, const qzstring& first, const qzstring& second)
                      {
                          seenPilot = p;
                          // The cuts remove the dots that LongText appended, which leaves
                          // "track|desc".
                          PostedCalls().push_back(qztest_Narrow(first).substr(0, 5) + "|" +
                                                  qztest_Narrow(second).substr(0, 4));
                      },
                      pilot, LongText("track"), LongText("desc")),
                  nullptr);
        queue.Execute();
        EXPECT_EQ(seenPilot, pilot);
    }
    EXPECT_EQ(PostedCalls(), (std::vector<std::string>{"track|desc"}));
    // Each text from LongText allocates, so one that was not released would raise this count.
    EXPECT_EQ(qzmemory_GetLiveBlocks(), liveBefore);
}

TEST_F(qzsim_commands, DestroyingAQueueWithPendingTextAndCallableCommandsRunsNoneAndFreesThem)
{
    const int64_t liveBefore = qzmemory_GetLiveBlocks();
    {
        // The inner block destroys the queue, the callable and the captured text before the final
        // count is taken.
        auto queue = std::make_unique<qzcommandqueue>();
        const std::string big(100, 'x'); // a capture that makes the callable live on the heap
        const qzfunction<void()> callable = [big] { PostedCalls().push_back("callable " + big); };
        // Makes sure that the callable owns a heap block, without which its release could not be
        // observed.
        ASSERT_FALSE(callable.IsInline());
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_NE(queue->Post<qzsimcommand_call2>([](qzsimplayer*, const qzstring&, const qzstring&)
                                                      { PostedCalls().push_back("call2"); },
                                                      nullptr, LongText("a"), LongText("b")),
                      nullptr);
            ASSERT_NE(queue->Post<qzsimcommand_callable>(callable), nullptr);
        }
        // Shows that the six pending commands do hold blocks, so that the return to the baseline
        // below proves something.
        EXPECT_GT(qzmemory_GetLiveBlocks(), liveBefore);
    }
    EXPECT_TRUE(PostedCalls().empty());
    EXPECT_EQ(qzmemory_GetLiveBlocks(), liveBefore);
}
