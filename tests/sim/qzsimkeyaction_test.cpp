/*
 * Checks that invoking a key action only posts a command to the simulator's queue, and that the
 * effect appears when the queue executes. The test callables append to one shared log and the time
 * step writes time_of_day in the settings, so the tests compare these before and after RunQueue. A
 * fresh_queue is made first in a test, because it empties the queue and the log before actions
 * exist. Two tests also compare the count of live memory blocks around posting, to prove that no
 * copy of a callable is left behind.
 */
#include "core/memory/qzmemory.h"
#include "core/threads/qzcommandqueue.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsimkeyaction.h"
#include "sim/qzsimkeyaction_double.h"
#include "sim/qzsimkeyaction_function.h"
#include "sim/qzsimkeyaction_plain.h"
#include "sim/qzsimkeyaction_unit.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_commandqueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The static is constructed at the first call, so the log exists before a callable writes to it.
std::vector<std::string>& ActionCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Actions come from a Create function and go back through qzmemory_Destroy, not delete. unique_ptr
// skips the deleter when it holds null.
struct action_deleter
{
    void operator()(qzsimkeyaction* action) const { qzmemory_Destroy(action); }
};

using action_pointer = std::unique_ptr<qzsimkeyaction, action_deleter>;

// Each test starts and ends with an empty simulator queue and call log.
class fresh_queue
{
public:
    fresh_queue()
    {
        qzsim::GetCommandQueue().Clear();
        // Done before a test reads its block count, so whatever the queue allocates here lies
        // outside the comparison.
        qztest_WarmCommandQueue(qzsim::GetCommandQueue());
        ActionCalls().clear();
        ActionCalls().reserve(32); // the log's own growth would show in the counts of live blocks
    }

    // Clears rather than executes: a test that stops at a failed ASSERT may leave commands holding
    // references to its locals, and those are gone by now, since the fresh_queue was declared
    // before them.
    ~fresh_queue() { qzsim::GetCommandQueue().Clear(); }

    // A copy's destructor would empty the queue in the middle of a test.
    fresh_queue(const fresh_queue&) = delete;
    fresh_queue& operator=(const fresh_queue&) = delete;
};

void RunQueue()
{
    qzsim::GetCommandQueue().Execute();
}

// Each kind with a function that logs what it was called with.
std::vector<std::pair<std::string, action_pointer>> EveryKind()
{
    std::vector<std::pair<std::string, action_pointer>> actions;
    actions.emplace_back("generic", action_pointer(qzsimkeyaction_function::Create(
                                        qzfunction<void()>([] { ActionCalls().push_back("generic"); }))));
    actions.emplace_back("time step", action_pointer(qzsimkeyaction_double::Create(5.0)));
    actions.emplace_back("plain",
                         action_pointer(qzsimkeyaction_plain::Create(
                             [](void* value) { ActionCalls().push_back(value == nullptr ? "plain null" : "plain"); })));
    actions.emplace_back("unit",
                         action_pointer(qzsimkeyaction_unit::Create(
                             [](void* context, double value) {
                                 ActionCalls().push_back(std::string(context == nullptr ? "unit null " : "unit ") +
                                                         std::to_string(value));
                             })));
    return actions;
}
} // namespace

TEST(qzsimkeyaction, EachKindPostsItsCommandAndAnswersItsFixedFlag)
{
    const fresh_queue fresh;
    qzsim::GetSettings().time_of_day = 0.5;
    // In the order of EveryKind; the comparison of names in the loop fails if the two drift apart.
    const std::vector<std::pair<std::string, bool>> fixedFlags = {
        {"generic", false}, {"time step", false}, {"plain", true}, {"unit", true}};
    std::vector<std::pair<std::string, action_pointer>> actions = EveryKind();
    for (size_t i = 0; i < actions.size(); ++i)
    {
        SCOPED_TRACE(actions[i].first);
        ASSERT_NE(actions[i].second, nullptr);
        EXPECT_EQ(actions[i].first, fixedFlags[i].first);
        EXPECT_EQ(actions[i].second->IsFixed(), fixedFlags[i].second);
        actions[i].second->Invoke(nullptr);
    }
    EXPECT_TRUE(ActionCalls().empty());
    EXPECT_EQ(qzsim::GetSettings().time_of_day, 0.5);
    RunQueue();
    // Three entries for four actions: the time step changes only the settings. Invoke(nullptr)
    // hands the unit kind a null context and the value 1.0.
    EXPECT_EQ(ActionCalls(), (std::vector<std::string>{"generic", "plain null", "unit null " + std::to_string(1.0)}));
    // Minutes become a fraction of a day: 5 / 1440 = 0.0034722, so 0.5 goes to 0.5034722.
    EXPECT_DOUBLE_EQ(qzsim::GetSettings().time_of_day, 0.5 + 5.0 / 1440.0);
}

TEST(qzsimkeyaction, GenericActionPostsAnIndependentCopyEachTime)
{
    const fresh_queue fresh;
    const std::string big(80, 'c'); // a heap-held callable with state of its own
    int runs = 0;
    // count is held by value, so it belongs to one copy of the callable; runs is held by reference
    // and counts over all copies.
    action_pointer action(qzsimkeyaction_function::Create(qzfunction<void()>(
        [big, &runs, count = 0]() mutable
        {
            ++count;
            ++runs;
            ActionCalls().push_back(std::to_string(count) + " " + std::to_string(big.size()));
        })));
    ASSERT_NE(action, nullptr);
    // Read once the action exists, so its own block is in both figures and only a posted copy that
    // was not freed would raise the second.
    const int64_t liveBefore = qzmemory_GetLiveBlocks();
    for (int i = 0; i < 3; ++i)
    {
        action->Invoke(nullptr);
    }
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 3u);
    RunQueue();
    // Each copy starts from the action's own state; none of them changed it.
    EXPECT_EQ(ActionCalls(), (std::vector<std::string>{"1 80", "1 80", "1 80"}));
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(qzmemory_GetLiveBlocks(), liveBefore);
    // Had a run changed the action's own callable, this one would log a count above 1.
    action->Invoke(nullptr);
    RunQueue();
    EXPECT_EQ(ActionCalls().back(), "1 80");
}

TEST(qzsimkeyaction, FullQueueMakesEveryKindPostNothingAndLeakNothing)
{
    const fresh_queue fresh;
    qzsim::GetSettings().time_of_day = 0.25;
    std::vector<std::pair<std::string, action_pointer>> actions = EveryKind();
    // Filled after the actions are made and before the block count, so the memory of both is in
    // the baseline.
    ASSERT_TRUE(qztest_FillCommandQueue(qzsim::GetCommandQueue()));
    const int64_t liveBefore = qzmemory_GetLiveBlocks();
    // No SCOPED_TRACE here: the framework's trace stack would count among the live blocks.
    for (const auto& [name, action] : actions)
    {
        action->Invoke(nullptr);
        EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 1u) << name; // the filler alone
    }
    EXPECT_EQ(qzmemory_GetLiveBlocks(), liveBefore);
    RunQueue();
    EXPECT_TRUE(ActionCalls().empty());
    EXPECT_EQ(qzsim::GetSettings().time_of_day, 0.25);
}

TEST(qzsimkeyaction, TimeStepWrapsAroundMidnight)
{
    const fresh_queue fresh;

    struct step_case
    {
        double start;
        double minutes;
        double expected;
    };

    // 0.995 + 0.0069444 passes 1 and comes out as 0.0019444. A start outside the day is pulled in
    // before the step: 1.5 counts as 0.999, and -0.2 as 0.
    const step_case cases[] = {{0.995, 10.0, 0.995 + 10.0 / 1440.0 - 1.0},
                               {0.0, -5.0, 1.0 - 5.0 / 1440.0},
                               {0.5, 5.0, 0.5 + 5.0 / 1440.0},
                               {1.5, 5.0, 0.999 + 5.0 / 1440.0 - 1.0},
                               {-0.2, -5.0, 1.0 - 5.0 / 1440.0}};
    for (const step_case& c : cases)
    {
        SCOPED_TRACE(c.start);
        qzsim::GetSettings().time_of_day = c.start;
        action_pointer action(qzsimkeyaction_double::Create(c.minutes));
        ASSERT_NE(action, nullptr);
        action->Invoke(nullptr);
        RunQueue();
        EXPECT_NEAR(qzsim::GetSettings().time_of_day, c.expected, 1e-12);
    }
    // The figures of the time-of-day table: 0.995 + 10 min and 0 − 5 min.
    qzsim::GetSettings().time_of_day = 0.995;
    // Called directly, so the new time stands at once without running the queue.
    qzsim::StepTimeOfDay(10.0);
    EXPECT_NEAR(qzsim::GetSettings().time_of_day, 0.0019444, 1e-7);
    qzsim::GetSettings().time_of_day = 0.0;
    qzsim::StepTimeOfDay(-5.0);
    EXPECT_NEAR(qzsim::GetSettings().time_of_day, 0.99652777, 1e-8);
}
