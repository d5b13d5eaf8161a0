/*
 * Connects a source object to a target through bindings, sends events to the source and records
 * what the target receives and which callbacks run. A binding executes when the sent id equals its
 * own source id; ids 68 and 1 also act as wildcards that pass events on without executing.
 * Dispatch is synchronous, so each test can check its results right after SendEvent.
 */
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiobject.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Records every event it receives (also those without a handler) with its parameter.
class EventLog : public qzguiobject
{
public:
    // Logs the event first and then passes it to the base class, so that bindings on the target
    // itself still fire.
    void SendEvent(int id, void* parameter) override
    {
        received.emplace_back(id, parameter);
        qzguiobject::SendEvent(id, parameter);
    }

    std::vector<std::pair<int, void*>> received;
};
} // namespace

TEST(qzguiaction, DispatchExecutesOnItsIdAndForwardsOnWildcards)
{
    int eventParameter = 0;
    int fixedParameter = 0;
    void* const e = &eventParameter;
    void* const f = &fixedParameter;

    // One binding and one event sent through it. With equal wildcard ids the sent id passes
    // through: 68 to 68 turns 3 into 3, and 1 to 1 passes 2 and 18 but drops 0 and 19. With
    // another target id that id is sent instead, so 68 to 5 turns 40 into 5. Sending 68 to a
    // binding on 68 both executes and forwards, hence two events; sending 1 to a binding on 1
    // gives just one.
    struct Case
    {
        const char* name;
        int sourceEvent;
        int targetEvent;
        bool fixed;                                 // the binding carries a parameter of its own
        int sent;                                   // id sent to the source
        bool executes;                              // callback C runs
        std::vector<std::pair<int, bool>> received; // id, with the fixed parameter
    };

    // clang-format off
    const Case cases[] = {
        {"exact id",                        5, 46, false, 5,  true,  {{46, false}}},
        {"other id",                        5, 46, false, 6,  false, {}},
        {"exact id, fixed parameter",       5, 46, true,  5,  true,  {{46, true}}},
        {"exact id, no target event",       5, 0,  false, 5,  true,  {}},
        {"68 to 68 forwards the id",        68, 68, false, 3, false, {{3, false}}},
        {"68 to 68 above 65",               68, 68, true, 90, false, {{90, true}}},
        {"68 to 68 with event 0",           68, 68, false, 0, false, {{0, false}}},
        {"68 to 5 makes clicks",            68, 5, false, 40, false, {{5, false}}},
        {"68 to 5 from event 0",            68, 5, false, 0,  false, {{5, false}}},
        {"1 to 1 forwards 2",               1, 1, false, 2,   false, {{2, false}}},
        {"1 to 1 forwards 18",              1, 1, false, 18,  false, {{18, false}}},
        {"1 to 1 drops 19",                 1, 1, false, 19,  false, {}},
        {"1 to 1 drops 0",                  1, 1, false, 0,   false, {}},
        {"1 to 7 fires for 2",              1, 7, false, 2,   false, {{7, false}}},
        {"1 to 7 fires for 66",             1, 7, true, 66,   false, {{7, true}}},
        {"1 to 7 not for 0",                1, 7, false, 0,   false, {}},
        {"1 to 7 not for 1",                1, 7, false, 1,   true,  {{7, false}}},
        {"68 on its own id 68 both",        68, 68, false, 68, true, {{68, false}, {68, false}}},
        {"68 to 33 on 68 both",             68, 33, false, 68, true, {{33, false}, {33, false}}},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzguiobject source;
        EventLog target;
        int executed = 0;
        // A null parameter means the binding has none of its own, and the target then gets the
        // parameter of the event.
        qzguiobject_ConnectWith(&source, c.sourceEvent, &target, c.targetEvent, c.fixed ? f : nullptr)
            ->SetCallbackC([&executed](qzguiaction*, void*) { ++executed; });
        source.SendEvent(c.sent, e);
        EXPECT_EQ(executed, c.executes ? 1 : 0);
        std::vector<std::pair<int, void*>> expected;
        for (const auto& [id, fixed] : c.received)
        {
            // The row "exact id, fixed parameter" expects 46 with the address f; the same row
            // without it expects 46 with e.
            expected.emplace_back(id, fixed ? f : e);
        }
        EXPECT_EQ(target.received, expected);
    }
}

TEST(qzguiaction, DispatchWithoutATargetOnlyExecutes)
{
    qzguiobject source;
    int executed = 0;
    qzguiobject_Connect(&source, 68, nullptr, 68)->SetCallbackC([&executed](qzguiaction*, void*) { ++executed; });
    qzguiobject_Connect(&source, 1, nullptr, 7)->SetCallbackC([&executed](qzguiaction*, void*) { ++executed; });
    source.SendEvent(5, nullptr);
    source.SendEvent(68, nullptr);
    // Event 5 falls under both wildcards, but with no target there is nowhere to forward it and
    // nothing runs. Event 68 equals the id of the first binding only, so the count ends at 1.
    EXPECT_EQ(executed, 1);
}

TEST(qzguiaction, ExecuteCallsCEDBAThenSendsTheTargetEvent)
{
    std::vector<std::string> calls;
    EventLog target;
    int fixed = 0;
    int eventParameter = 0;
    qzguiobject source;
    // The binding has its own parameter, which callbacks A and D and the target receive. Only C is
    // given the parameter of the event.
    qzguiaction* binding = qzguiobject_ConnectWith(&source, 5, &target, 46, &fixed);
    binding->SetCallbackA(
        [&](qzguiobject* t, void* p)
        {
            EXPECT_EQ(t, &target);
            EXPECT_EQ(p, &fixed);
            calls.push_back("A");
        });
    binding->SetCallbackB(
        [&](qzguiobject* t)
        {
            EXPECT_EQ(t, &target);
            calls.push_back("B");
        });
    binding->SetCallbackC(
        [&](qzguiaction* b, void* p)
        {
            EXPECT_EQ(b, binding);
            EXPECT_EQ(p, &eventParameter);
            // C runs first, so the target cannot have received anything yet.
            EXPECT_TRUE(target.received.empty());
            calls.push_back("C");
        });
    binding->SetCallbackD(
        [&](void* p)
        {
            EXPECT_EQ(p, &fixed);
            calls.push_back("D");
        });
    binding->SetCallbackE([&](int value) { calls.push_back("E" + std::to_string(value)); }, 42);
    // A binding on the target writes to the same list, which places the arrival of event 46 after
    // callback A.
    qzguiobject_Connect(&target, 46, nullptr, 0)->SetCallbackB([&](qzguiobject*) { calls.push_back("sent"); });

    source.SendEvent(5, &eventParameter);
    EXPECT_EQ(calls, (std::vector<std::string>{"C", "E42", "D", "B", "A", "sent"}));
    EXPECT_EQ(target.received, (std::vector<std::pair<int, void*>>{{46, &fixed}}));
    EXPECT_EQ(binding->GetTypeName(), "qzguiaction");
}

TEST(qzguiaction, BindingAddedDuringADispatchRunsInThatDispatch)
{
    qzguiobject source;
    std::vector<std::string> calls;
    qzguiobject_Connect(&source, 5, nullptr, 0)
        ->SetCallbackB(
            [&](qzguiobject*)
            {
                calls.push_back("first");
                // Adds the second binding only while there is one, so that a further dispatch
                // would not keep adding more.
                if (source.GetBindings().count == 1)
                {
                    // The list grows while the dispatch walks it. An end fixed before the loop
                    // would miss this binding, and "added" would not appear.
                    qzguiobject_Connect(&source, 5, nullptr, 0)
                        ->SetCallbackB([&](qzguiobject*) { calls.push_back("added"); });
                }
            });
    source.SendEvent(5, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}
