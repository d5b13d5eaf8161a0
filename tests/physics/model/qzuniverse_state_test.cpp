/*
 * Checks the snapshot that copies the states of a list of components into one array of doubles and
 * one of bytes, and later writes them back. The arrays are sized once from the list, and the
 * components' parts lie one after another in list order, so Capture and Restore must walk the same
 * list with unchanged counts. The test component records each call, which shows which components
 * were asked and with what time. Group keeps the components alive while the list holds plain
 * pointers to them.
 */
#include "core/memory/qzmemory.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// A component with n continuous states and b discrete bytes that records what the snapshot asks of it.
class qztest_stateful : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qztest_stateful, qzuniverse, "qztest_stateful");

    // The counts announced to the base must match the vectors, because the snapshot reserves room
    // by the counts while the copies below use the vectors' sizes.
    qztest_stateful(int32_t n = 0, int32_t b = 0)
    {
        SetContinuousStateCount(n);
        SetDiscreteStateSize(b);
        states.assign(static_cast<size_t>(n), 0.0);
        discrete.assign(static_cast<size_t>(b), 0);
    }

    void GetStates(double* y) override
    {
        ++getCalls;
        std::memcpy(y, states.data(), states.size() * sizeof(double));
    }

    void SetStates(double t, const double* y) override
    {
        // The time is kept only so that a test can see what Restore passes in.
        setTimes.push_back(t);
        std::memcpy(states.data(), y, states.size() * sizeof(double));
    }

    void SaveDiscreteState(uint8_t* bytes) override
    {
        ++saveCalls;
        std::memcpy(bytes, discrete.data(), discrete.size());
    }

    void RestoreDiscreteState(const uint8_t* bytes) override
    {
        ++restoreCalls;
        std::memcpy(discrete.data(), bytes, discrete.size());
    }

    void Grow(int32_t n) // a component whose state count changed after the snapshot was made
    {
        // Both the announced count and the vector change together, for the same reason as in the
        // constructor.
        SetContinuousStateCount(n);
        states.assign(static_cast<size_t>(n), 0.0);
    }

    std::vector<double> states;
    std::vector<uint8_t> discrete;
    std::vector<double> setTimes;
    int getCalls = 0;
    int saveCalls = 0;
    int restoreCalls = 0;
};

void qztest_stateful::DeclareMembers(qztype&)
{
}

struct Group
{
    qzuniverse* Add(int32_t n, int32_t b)
    {
        // Each component is allocated on its own, so the pointers in the list stay valid when the
        // vector of owners grows.
        owned.push_back(std::make_unique<qztest_stateful>(n, b));
        list.PushBack(owned.back().get());
        return owned.back().get();
    }

    qztest_stateful& operator[](size_t i) { return *owned[i]; }

    std::vector<std::unique_ptr<qztest_stateful>> owned;
    qzlist<qzuniverse*> list;
};
} // namespace

TEST(qzuniverse_state, IsSizedBySumsOverTheListAndNeverCaptured)
{
    Group group;
    group.Add(2, 0);
    group.Add(0, 3);
    group.Add(4, 5);
    qzuniverse_state state(group.list);
    // 2 + 0 + 4 doubles and 0 + 3 + 5 bytes.
    EXPECT_EQ(state.values.count, 6u);
    EXPECT_EQ(state.bytes.count, 8u);
    // The time a snapshot holds until its first Capture.
    EXPECT_EQ(state.time, -1e10);
    for (double v : state.values)
    {
        EXPECT_EQ(v, 0.0);
    }
}

TEST(qzuniverse_state, ListWithoutStatesStoresOnlyTheTime)
{
    Group group;
    group.Add(0, 0);
    group.Add(0, 0);
    qzuniverse_state state(group.list);
    EXPECT_EQ(state.values.count, 0u);
    EXPECT_EQ(state.bytes.count, 0u);
    EXPECT_TRUE(state.Capture(4.5, group.list));
    EXPECT_EQ(state.time, 4.5);
    EXPECT_TRUE(state.Restore(group.list));
    // With both counts at zero, none of the four state methods is called, though Capture and
    // Restore still report success.
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(group[i].getCalls, 0);
        EXPECT_EQ(group[i].saveCalls, 0);
        EXPECT_TRUE(group[i].setTimes.empty());
        EXPECT_EQ(group[i].restoreCalls, 0);
    }
}

TEST(qzuniverse_state, CaptureMutateRestoreGivesBackEveryStateAndByte)
{
    Group group;
    group.Add(2, 0); // states, no bytes: the byte offset must not move for it
    group.Add(0, 3); // bytes only
    group.Add(3, 2);
    group[0].states = {1.5, -2.0};
    group[1].discrete = {7, 8, 9};
    group[2].states = {10.0, 20.0, 30.0};
    group[2].discrete = {0xAB, 0xCD};

    // The layout is values 0 to 1 for the first component and 2 to 4 for the third; bytes 0 to 2
    // for the second and 3 to 4 for the third.
    qzuniverse_state state(group.list);
    ASSERT_TRUE(state.Capture(12.0, group.list));
    EXPECT_EQ(state.time, 12.0);
    EXPECT_EQ(std::vector<double>(state.values.begin(), state.values.end()),
              (std::vector<double>{1.5, -2.0, 10.0, 20.0, 30.0}));
    EXPECT_EQ(std::vector<uint8_t>(state.bytes.begin(), state.bytes.end()),
              (std::vector<uint8_t>{7, 8, 9, 0xAB, 0xCD}));
    // A component without bytes is not asked to save any, and one without states is not asked for
    // them.
    EXPECT_EQ(group[0].saveCalls, 0);
    EXPECT_EQ(group[1].getCalls, 0);

    // Every value is changed, with the sizes kept, so that only a real write by Restore can bring
    // the old ones back.
    group[0].states = {0.0, 0.0};
    group[1].discrete = {0, 0, 0};
    group[2].states = {-1.0, -1.0, -1.0};
    group[2].discrete = {1, 1};
    ASSERT_TRUE(state.Restore(group.list));

    EXPECT_EQ(group[0].states, (std::vector<double>{1.5, -2.0}));
    EXPECT_EQ(group[1].discrete, (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_EQ(group[2].states, (std::vector<double>{10.0, 20.0, 30.0}));
    EXPECT_EQ(group[2].discrete, (std::vector<uint8_t>{0xAB, 0xCD}));
    EXPECT_EQ(group[0].restoreCalls, 0);
    EXPECT_TRUE(group[1].setTimes.empty());
}

TEST(qzuniverse_state, RestoreHandsTimeZeroWhateverWasCaptured)
{
    Group group;
    group.Add(1, 0);
    group.Add(2, 1);
    qzuniverse_state state(group.list);
    // Capture stores 37.25, but SetStates still receives 0.0, so a component can't learn the
    // captured time from that argument.
    state.Capture(37.25, group.list);
    state.Restore(group.list);
    EXPECT_EQ(group[0].setTimes, std::vector<double>{0.0});
    EXPECT_EQ(group[1].setTimes, std::vector<double>{0.0});
}

TEST(qzuniverse_state, ListThatOutgrewTheSnapshotStopsInsteadOfWritingPast)
{
    Group group;
    group.Add(1, 1);
    group.Add(2, 0);
    qzuniverse_state state(group.list);
    group[0].states = {3.0};
    // The snapshot has room for 1 + 2 = 3 values. The second component now needs five starting at
    // index 1, which would end at 6.
    group[1].Grow(5);
    group[1].states = {1, 2, 3, 4, 5};
    EXPECT_FALSE(state.Capture(1.0, group.list));
    EXPECT_EQ(state.values[0], 3.0); // the component before the misfit was still captured
    // The size is checked before GetStates is called, so the misfit never gets to write. A false
    // result can therefore leave a snapshot that is partly new.
    EXPECT_EQ(group[1].getCalls, 0);
    // Restore stops at the same component; SetStates would otherwise read five values where only
    // two remain.
    EXPECT_FALSE(state.Restore(group.list));
    EXPECT_TRUE(group[1].setTimes.empty());
}

TEST(qzuniverse_state, CreateAndDeleteBalanceTheCountedAllocator)
{
    Group group;
    group.Add(3, 4);
    // Counted after the group is filled, so its own allocations don't disturb the balance.
    const int64_t before = qzmemory_GetLiveBlocks();
    qzuniverse_state* state = qzuniverse_state::Create(group.list);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->values.count, 3u);
    EXPECT_EQ(state->bytes.count, 4u);
    qzuniverse_state::Delete(state);
    EXPECT_EQ(qzmemory_GetLiveBlocks(), before);
    // Deleting null is allowed.
    qzuniverse_state::Delete(nullptr);
}
