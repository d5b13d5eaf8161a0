/*
 * Checks the listener list, the reset vote and the broadcast. Constructing a listener enters it in
 * one shared list and destroying it takes it out, so the tests never register by hand and their
 * local listeners are gone when each test ends. A recording listener appends its callbacks to a
 * vector shared within the test, so one comparison covers order and arguments.
 */
#include "core/qzlistener.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Records every operation as "<name>:<operation>"; raises the reset counter when told to.
class qztest_listener final : public qzlistener
{
public:
    // The vector is held by reference and must outlive the listener, which is why the tests
    // declare it first.
    qztest_listener(std::string name, std::vector<std::string>& calls, bool vetoReset = false)
        : m_Name(std::move(name))
        , m_Calls(calls)
        , m_VetoReset(vetoReset)
    {
    }

    void OnCreateWindows() override { Record("CreateWindows"); }

    void OnShutdown() override { Record("Shutdown"); }

    void OnFrame(double advanced, double total) override
    {
        // std::to_string prints six decimals, so 0.5 is recorded as "0.500000".
        Record("Frame " + std::to_string(advanced) + " " + std::to_string(total));
    }

    void OnResetRequest(int32_t* counter) override
    {
        // Recorded before the counter is raised, so the entry shows the value that earlier
        // listeners left behind.
        Record("ResetRequest " + std::to_string(*counter));
        if (m_VetoReset)
        {
            ++*counter;
        }
    }

    void OnModelPlaced(int32_t pilot) override { Record("ModelPlaced " + std::to_string(pilot)); }

    void OnSceneryDefinition(qztree* definition) override
    {
        Record(definition == nullptr ? "SceneryDefinition null" : "SceneryDefinition");
    }

    void OnSceneryLoaded() override { Record("SceneryLoaded"); }

    void OnModelChange() override { Record("ModelChange"); }

private:
    void Record(const std::string& operation) { m_Calls.push_back(m_Name + ":" + operation); }

    std::string m_Name;
    std::vector<std::string>& m_Calls;
    bool m_VetoReset = false;
};
} // namespace

TEST(qzlistener, WithoutListenersAResetRequestResets)
{
    // The reset is only certain with an empty list, so a listener left over from elsewhere ends
    // the test here.
    ASSERT_EQ(qzlistener::GetList().count, 0u);
    EXPECT_TRUE(qzlistener::RequestReset());
    qzlistener::Broadcast(qzlistener_ForwardModelChange); // nothing to reach
}

TEST(qzlistener, OneListenerRaisingTheCounterStopsTheReset)
{
    std::vector<std::string> calls;
    qztest_listener first("a", calls, true);
    qztest_listener second("b", calls);
    // The first listener sees 0 and raises it to 1; the second sees 1 and leaves it. A final count
    // other than zero means no reset.
    EXPECT_FALSE(qzlistener::RequestReset());
    // Every listener is asked, even after the counter became non-zero.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:ResetRequest 0", "b:ResetRequest 1"}));
}

TEST(qzlistener, ListenersThatLeaveTheCounterAtZeroLetTheResetHappen)
{
    std::vector<std::string> calls;
    qztest_listener first("a", calls);
    qztest_listener second("b", calls);
    EXPECT_TRUE(qzlistener::RequestReset());
    EXPECT_EQ(calls.size(), 2u);
}

TEST(qzlistener, DestroyingAMiddleListenerKeepsTheOrder)
{
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<qztest_listener>> listeners;
    for (const char* name : {"a", "b", "c", "d"})
    {
        listeners.push_back(std::make_unique<qztest_listener>(name, calls));
    }
    // Destroys only "b". The list must close the gap as a, c, d; filling it with the last entry
    // would give a, d, c and fail below.
    listeners.erase(listeners.begin() + 1);
    // A reference to the live list, so the count read after clear() is the current one.
    const qzlistener::list_type& list = qzlistener::GetList();
    ASSERT_EQ(list.count, 3u);
    for (size_t i = 0; i < listeners.size(); ++i)
    {
        EXPECT_EQ(list.data[i], listeners[i].get());
    }
    listeners.clear();
    EXPECT_EQ(list.count, 0u);
}

TEST(qzlistener, BroadcastReachesEveryListenerOnceInOrder)
{
    std::vector<std::string> calls;
    qztest_listener first("a", calls);
    qztest_listener second("b", calls);
    qztest_listener third("c", calls);
    qzlistener::Broadcast(qzlistener_ForwardModelChange);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:ModelChange", "b:ModelChange", "c:ModelChange"}));
}

TEST(qzlistener, SendersCallEachOperationWithItsArguments)
{
    std::vector<std::string> calls;
    qztest_listener listener("a", calls);
    for (qzlistener* each : qzlistener::GetList())
    {
        each->OnCreateWindows();
        each->OnFrame(0.5, 12.0);
        each->OnModelPlaced(1);
        each->OnSceneryDefinition(nullptr);
        each->OnSceneryLoaded();
        // The recording listener does not override this or the two reserved operations, so they
        // add nothing to the expected calls.
        each->OnRefreshMenus(); // the base's empty defaults
        each->OnReserved1();
        each->OnReserved2();
        each->OnShutdown();
    }
    // The forwarder is called directly for one listener; starting from 7 shows that it passes the
    // caller's counter on.
    int32_t counter = 7;
    qzlistener_ForwardResetRequest(listener, &counter);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:CreateWindows", "a:Frame 0.500000 12.000000", "a:ModelPlaced 1",
                                               "a:SceneryDefinition null", "a:SceneryLoaded", "a:Shutdown",
                                               "a:ResetRequest 7"}));
}
