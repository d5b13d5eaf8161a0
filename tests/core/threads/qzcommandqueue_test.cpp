/*
 * Checks a command queue that places records in a bump-allocated arena, lists them as pending and
 * runs them in batches. Posting builds a command in such a record and lists it; a run executes the
 * listed commands in order and destroys them. Commands posted during a run go into another arena
 * and wait for the next run, so several cases call Execute twice. Results come back through
 * pointers and references to locals, which have to outlive the commands.
 */
#include "core/threads/qzcommandqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace
{
// A command that notes its run and its destruction and owns heap storage, so a leak shows under ASan.
class noting_command final : public qzcommand
{
public:
    noting_command(std::vector<int>* runs, int* destroyed, int id)
        : m_Runs(runs)
        , m_Destroyed(destroyed)
        , m_Id(id)
        , m_Owned(std::make_unique<int[]>(64))
    {
    }

    ~noting_command() override { ++*m_Destroyed; }

    void Execute() override { m_Runs->push_back(m_Id); }

private:
    std::vector<int>* m_Runs;
    int* m_Destroyed;
    int m_Id;
    std::unique_ptr<int[]> m_Owned;
};

// A command captures this sum with its two inputs and works it out again when it runs, so a record
// overwritten in between shows as a mismatch. The last constant keeps an all-zero record from
// passing: thread 0 and sequence 0 give 0x5DEECE66D, not 0.
uint64_t Checksum(uint64_t thread, uint64_t sequence)
{
    return (thread * 0x9E3779B97F4A7C15ull) ^ (sequence * 0xC2B2AE3D27D4EB4Full) ^ 0x5DEECE66Dull;
}
} // namespace

TEST(qzcommandqueue, AllocateRoundsUpAndRefusesWhatWouldPassTheArenaEnd)
{
    struct allocate_case
    {
        std::vector<uint32_t> sizes;
        std::vector<std::optional<uint64_t>> offsets; // of each record, or none when refused
    };

    // A record starts at the first multiple of 16 above the bump offset, and its end has to stay
    // below 8192. After 17 bytes at 16 the bump is 33, so the next record starts at 48. A size of
    // 8175 ends at 8191 and fits; 8176 would end at 8192 and is refused. Adding 16 to the two
    // largest sizes in 32 bits would wrap to 0 and 15, which must not pass as a fit.
    const allocate_case cases[] = {
        {{0}, {16}},
        {{0, 0}, {16, 32}},
        {{1, 0}, {16, 32}},
        {{17, 1}, {16, 48}},
        {{8175}, {16}},
        {{8176}, {std::nullopt}},
        {{0xFFFFFFF0u}, {std::nullopt}},
        {{0xFFFFFFFFu}, {std::nullopt}},
        {{4000, 4144}, {16, 4032}},
        {{4000, 4160}, {16, std::nullopt}},
    };
    for (const allocate_case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.sizes));
        qzcommandqueue queue;
        const auto* origin = static_cast<const unsigned char*>(nullptr);
        for (size_t i = 0; i < c.sizes.size(); ++i)
        {
            const uint64_t before = queue.GetBumpOffset();
            void* storage = queue.Allocate(c.sizes[i]);
            if (!c.offsets[i])
            {
                EXPECT_EQ(storage, nullptr);
                EXPECT_EQ(queue.GetBumpOffset(), before);
                continue;
            }
            ASSERT_NE(storage, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(storage) % 16, 0u);
            if (origin == nullptr)
            {
                // The arena's base is worked back from the first accepted record, so the distance
                // check below measures later records against that one.
                origin = static_cast<const unsigned char*>(storage) - *c.offsets[i];
            }
            EXPECT_EQ(static_cast<const unsigned char*>(storage) - origin, static_cast<ptrdiff_t>(*c.offsets[i]));
            EXPECT_EQ(queue.GetBumpOffset(), *c.offsets[i] + c.sizes[i]);
        }
    }
}

TEST(qzcommandqueue, PendingListGrowsFromEightToTwenty)
{
    qzcommandqueue queue;
    std::vector<int> runs;
    int destroyed = 0;
    for (int i = 0; i < 9; ++i)
    {
        ASSERT_NE(queue.Post<noting_command>(&runs, &destroyed, i), nullptr);
        // The ninth post, i = 8, finds all eight slots taken and grows the list to twenty; the run
        // below shows that the earlier entries kept their order.
        EXPECT_EQ(queue.GetPendingCapacity(), i < 8 ? 8u : 20u);
    }
    queue.Execute();
    EXPECT_EQ(runs, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(destroyed, 9);
}

TEST(qzcommandqueue, CommandsPostedWhileRunningWaitForTheNextRun)
{
    qzcommandqueue queue;
    std::vector<int> runs;
    int destroyed = 0;
    queue.PostFunction(
        [&]
        {
            runs.push_back(1);
            // Posted from inside the batch, so it is still pending when the batch ends with runs
            // at {1, 2}.
            queue.Post<noting_command>(&runs, &destroyed, 3);
            queue.Execute(); // inside a batch: does nothing
        });
    queue.Post<noting_command>(&runs, &destroyed, 2);
    queue.Execute();
    EXPECT_EQ(runs, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.GetPendingCount(), 1u);
    queue.Execute();
    EXPECT_EQ(runs, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(destroyed, 2);
}

TEST(qzcommandqueue, BatchStorageIsHandedOutAgainOnlyAfterTheBatch)
{
    qzcommandqueue queue;
    const uint64_t kMagic = 0xA5A5A5A55A5A5A5Aull;
    std::vector<uint64_t> seen;
    std::vector<const void*> posted;
    // The first command fills the other arena while the rest of its batch waits; the rest must stay intact.
    const void* first = queue.PostFunction(
        [&]
        {
            // The loop ends when the arena has no room left and PostFunction returns null.
            while (const qzcommand* filler = queue.PostFunction([] {}))
            {
                posted.push_back(filler);
            }
        });
    for (uint64_t i = 0; i < 20; ++i)
    {
        // Each value differs by i, so an overwritten record or a wrong running order shows at its
        // own index.
        queue.PostFunction([&seen, i, magic = kMagic] { seen.push_back(magic ^ i); });
    }
    queue.Execute();
    ASSERT_EQ(seen.size(), 20u);
    for (uint64_t i = 0; i < 20; ++i)
    {
        EXPECT_EQ(seen[i], kMagic ^ i);
    }
    ASSERT_FALSE(posted.empty());
    for (const void* filler : posted)
    {
        EXPECT_TRUE(filler < first || filler >= static_cast<const unsigned char*>(first) + 8192);
    }
    queue.Execute(); // runs the fillers; the first arena is free again
    // Getting the first address back shows that the arena was started over from its beginning.
    EXPECT_EQ(queue.PostFunction([] {}), first);
}

TEST(qzcommandqueue, RecordAllocatedBeforeARunAndPushedAfterItSurvives)
{
    qzcommandqueue queue;
    void* storage = queue.Allocate(sizeof(qzcommand_function<std::function<void()>>));
    ASSERT_NE(storage, nullptr);
    queue.Execute(); // the record's arena is left with it still unpushed
    uint64_t payload = 0x1234567890ABCDEFull;
    bool intact = false;
    auto* late = new (storage) qzcommand_function<std::function<void()>>(
        [&queue, &intact, payload]
        {
            // Posting first: were the record's arena started over, the fillers would land on this record.
            while (queue.PostFunction([] {}) != nullptr)
            {
            }
            // Reads the command's own copy of payload after the fillers were posted; intact also
            // stays false if the command never ran.
            intact = payload == 0x1234567890ABCDEFull;
        });
    queue.Push(late);
    queue.Execute();
    EXPECT_TRUE(intact);
    queue.Execute();
}

TEST(qzcommandqueue, DestroyingOrClearingRunsNoPendingCommand)
{
    std::vector<int> runs;
    int destroyed = 0;
    {
        qzcommandqueue queue;
        for (int i = 0; i < 30; ++i)
        {
            queue.Post<noting_command>(&runs, &destroyed, i);
        }
        queue.Clear();
        EXPECT_EQ(destroyed, 30);
        EXPECT_EQ(queue.GetPendingCount(), 0u);
        EXPECT_EQ(queue.GetBumpOffset(), 0u);
        // These five are left to the queue's destructor, which takes the count from 30 to 35
        // without running them.
        for (int i = 0; i < 5; ++i)
        {
            queue.Post<noting_command>(&runs, &destroyed, i);
        }
    }
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(destroyed, 35);
}

TEST(qzcommandqueue, ContextCallAndConditionsCarryTheirValues)
{
    static_assert(sizeof(qzcommand_contextcall) == 32);
    static_assert(sizeof(qzcommand_conditions) <= 72);
    qzcommandqueue queue;

    struct received
    {
        void* context = nullptr;
        uint64_t value = 0;
    };

    // Static, because the callbacks capture nothing and could not use ordinary locals.
    static received call;
    static double conditions[6] = {};
    int context = 0;
    queue.PostContextCall([](void* c, uint64_t v) { call = {c, v}; }, &context, 0xFEDCBA9876543210ull);
    queue.PostConditions(
        [](double a, double b, double c, double d, double e, double f)
        {
            const double values[6] = {a, b, c, d, e, f};
            std::copy(std::begin(values), std::end(values), conditions);
        },
        {0.5, -1.0, 2.25, 1e300, -0.0, 7.0});
    queue.Execute();
    EXPECT_EQ(call.context, &context);
    EXPECT_EQ(call.value, 0xFEDCBA9876543210ull);
    EXPECT_EQ(conditions[0], 0.5);
    EXPECT_EQ(conditions[3], 1e300);
    EXPECT_EQ(conditions[5], 7.0);
}

TEST(qzcommandqueue, FourPostersAndOneRunnerRunEachAcceptedCommandOnce)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 10000;
    qzcommandqueue queue;
    std::vector<std::vector<uint8_t>> accepted(kThreads, std::vector<uint8_t>(kPerThread, 0));
    std::vector<std::vector<int>> ran(kThreads, std::vector<int>(kPerThread, 0)); // the runner's only
    int damaged = 0;                                                              // the runner's only
    std::atomic<int> finished = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
    {
        posters.emplace_back(
            [&, t]
            {
                for (int s = 0; s < kPerThread; ++s)
                {
                    const uint64_t sum = Checksum(t, s);
                    const qzcommand* posted = queue.PostFunction(
                        [&ran, &damaged, t, s, sum]
                        {
                            if (sum != Checksum(t, s))
                            {
                                ++damaged;
                                // Returns before t and s are used as indexes, since they sit in
                                // the same record as the sum and may be damaged too.
                                return;
                            }
                            ++ran[t][s];
                        });
                    // A full arena makes the post return null. That is allowed here, and such a
                    // command then has to show zero runs.
                    accepted[t][s] = posted != nullptr ? 1 : 0;
                }
                // Raised after this poster's last post, so once the runner reads 4 nothing more
                // can arrive and one further run empties the queue.
                ++finished;
            });
    }
    std::thread runner(
        [&]
        {
            while (finished.load() < kThreads)
            {
                queue.Execute();
            }
            queue.Execute(); // what was posted after the last look
        });
    for (std::thread& poster : posters)
    {
        poster.join();
    }
    // The runner writes damaged and ran without a lock, so they are read after this join.
    runner.join();
    EXPECT_EQ(damaged, 0);
    int acceptedCount = 0;
    for (int t = 0; t < kThreads; ++t)
    {
        for (int s = 0; s < kPerThread; ++s)
        {
            EXPECT_EQ(ran[t][s], accepted[t][s]) << "thread " << t << " command " << s;
            acceptedCount += accepted[t][s];
        }
    }
    // Without this check a queue that refused every post would pass, with 0 equal to 0 throughout.
    EXPECT_GT(acceptedCount, 0);
}
