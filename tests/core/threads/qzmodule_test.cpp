/*
 * Checks how modules register themselves in a list and how InitAll and ShutdownAll walk it. Each
 * test module joins the registry it is given on construction and notes its Init and Shutdown calls
 * in a shared journal. InitAll sorts the list, logs it, initialises the modules and logs the
 * outcome; ShutdownAll walks the list in the order that sort left. The cases compare journal and
 * log with the expected texts, and declare registry and journal before the modules that refer to
 * them.
 */
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"
#include "support/qztest_logsandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A module of a test-local registry that records when it was initialised and shut down.
class standin_module : public qzmodule
{
public:
    // The base constructor does the registering, so the order of declaration in a case is the
    // order of registration. In the cases below, results of 1 and 0 log no error, while -1 does.
    standin_module(qzmodule::list& registry, std::vector<std::string>& journal, const char* name, int32_t order,
                   int32_t result = 1)
        : qzmodule(registry)
        , m_Journal(journal)
        , m_Name(name)
        , m_Order(order)
        , m_Result(result)
    {
    }

    int32_t Init() override
    {
        m_Journal.push_back(std::string("init ") + (m_Name != nullptr ? m_Name : "null"));
        return m_Result;
    }

    int32_t Shutdown() override
    {
        m_Journal.push_back(std::string("shutdown ") + (m_Name != nullptr ? m_Name : "null"));
        // Reports failure every time, so a ShutdownAll that stopped at a bad result would leave
        // entries missing from the journal.
        return -1;
    }

    const char* GetName() const override { return m_Name; }

    int32_t GetOrder() const override { return m_Order; }

private:
    std::vector<std::string>& m_Journal;
    const char* m_Name;
    int32_t m_Order;
    int32_t m_Result;
};

// The log lines with their 38-character prefixes removed.
std::vector<std::string> LoggedTexts()
{
    const std::string buffer = qztest_logsandbox::ReadBuffer();
    std::vector<std::string> texts;
    std::string::size_type start = 0;
    while (start < buffer.size())
    {
        std::string::size_type end = buffer.find('\n', start);
        // A last line without a newline runs to the end of the buffer; start then becomes size + 1
        // and the loop ends.
        end = end == std::string::npos ? buffer.size() : end;
        const std::string line = buffer.substr(start, end - start);
        // substr(38) would throw on a shorter line, so such a line is kept whole.
        texts.push_back(line.size() >= 38 ? line.substr(38) : line);
        start = end + 1;
    }
    return texts;
}
} // namespace

TEST(qzmodule, InitialisesTheSystemModulesInTheirSortedOrder)
{
    qztest_logsandbox sandbox;
    qzmodule::list registry;
    std::vector<std::string> journal;
    // Registered in the order of their initialisers.
    standin_module random(registry, journal, "qzrandom", 5);
    standin_module file(registry, journal, "qzfile", 4);
    standin_module atmosphere(registry, journal, "qzatmosphere", 1);
    standin_module timer(registry, journal, "qzsystimer", 1);
    standin_module joystick(registry, journal, "qzsysinputdevicejoystick", 10);
    qzmodule::InitAll(registry);

    // The two modules of order 1 keep their registration order here, unlike the ties in the next
    // test.
    EXPECT_EQ(journal, (std::vector<std::string>{"init qzatmosphere", "init qzsystimer", "init qzfile", "init qzrandom",
                                                 "init qzsysinputdevicejoystick"}));
    EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{"(5 modules) (qzatmosphere,1) (qzsystimer,1) (qzfile,4) "
                                                       "(qzrandom,5) (qzsysinputdevicejoystick,10) ",
                                                       "init modules=done"}));
    const std::string buffer = qztest_logsandbox::ReadBuffer();
    EXPECT_EQ(buffer.substr(12, 10), "-qzmodule:");
    EXPECT_EQ(sandbox.ReadFile(), buffer);
}

TEST(qzmodule, SortsByOrderValueWithTheExactTieOrder)
{
    struct Case
    {
        std::vector<std::pair<const char*, int32_t>> registered;
        std::vector<std::string> expected;
    };

    // Ties do not keep their registration order in these rows: a, b comes out as b, a, and t, r, a
    // as a, t, r. A stable sort would give a, b and fail the first row, so replacing the sort can
    // change the start order of modules with equal values.
    const Case cases[] = {
        {{{"a", 1}, {"b", 1}}, {"init b", "init a"}},
        {{{"c", 3}, {"b", 2}, {"a", 1}}, {"init a", "init b", "init c"}},
        {{{"x", 2}, {"y", 2}, {"z", 2}}, {"init z", "init y", "init x"}},
        {{{"t", 1}, {"r", 5}, {"a", 1}}, {"init a", "init t", "init r"}},
    };
    for (const Case& c : cases)
    {
        qztest_logsandbox sandbox;
        qzmodule::list registry;
        std::vector<std::string> journal;
        // Held by pointer so that a module's address stays the same while the vector grows, since
        // the registry keeps pointers to modules.
        std::vector<std::unique_ptr<standin_module>> modules;
        for (const auto& [name, order] : c.registered)
        {
            modules.push_back(std::make_unique<standin_module>(registry, journal, name, order));
        }
        qzmodule::InitAll(registry);
        EXPECT_EQ(journal, c.expected) << c.registered.size() << " modules, first " << c.registered[0].first;
    }
}

TEST(qzmodule, OneModuleIsNotSortedAndKeepsThePlural)
{
    qztest_logsandbox sandbox;
    qzmodule::list registry;
    std::vector<std::string> journal;
    standin_module only(registry, journal, "qzonly", 7);
    qzmodule::InitAll(registry);
    EXPECT_EQ(journal, (std::vector<std::string>{"init qzonly"}));
    EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{"(1 modules) (qzonly,7) ", "init modules=done"}));
}

TEST(qzmodule, EmptyRegistryLogsNothing)
{
    qztest_logsandbox sandbox;
    qzmodule::list registry;
    qzmodule::InitAll(registry);
    // An empty list writes neither the count line nor the "init modules=" line.
    EXPECT_EQ(qztest_logsandbox::ReadBuffer(), "");
    EXPECT_EQ(sandbox.ReadFile(), "");
}

TEST(qzmodule, FailedInitIsLoggedOnceAndTheRestStillInitialise)
{
    qztest_logsandbox sandbox;
    qzmodule::list registry;
    std::vector<std::string> journal;
    standin_module first(registry, journal, "qzfirst", 1);
    standin_module failing(registry, journal, "qzfailing", 2, -1);
    standin_module zero(registry, journal, "qzzero", 3, 0);
    standin_module last(registry, journal, "qzlast", 4);
    qzmodule::InitAll(registry);
    EXPECT_EQ(journal, (std::vector<std::string>{"init qzfirst", "init qzfailing", "init qzzero", "init qzlast"}));
    const std::vector<std::string> texts = LoggedTexts();
    // The error message completes the "init modules=" line, which puts "done" on a line of its
    // own: list, error and done make three. The 0 returned by qzzero adds no error.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "init modules=ERROR:  (module init qzfailing failed)");
    EXPECT_EQ(texts[2], "done");
}

TEST(qzmodule, NullNamePrintsNothing)
{
    qztest_logsandbox sandbox;
    qzmodule::list registry;
    std::vector<std::string> journal;
    standin_module unnamed(registry, journal, nullptr, 3, -1);
    qzmodule::InitAll(registry);
    // The null name leaves nothing before the comma in (,3) and two spaces in a row between "init"
    // and "failed".
    EXPECT_EQ(LoggedTexts(),
              (std::vector<std::string>{"(1 modules) (,3) ", "init modules=ERROR:  (module init  failed)", "done"}));
}

TEST(qzmodule, ShutdownAllRunsInRegistryOrderAndIgnoresResults)
{
    qztest_logsandbox sandbox;
    qzmodule::list registry;
    std::vector<std::string> journal;
    standin_module late(registry, journal, "qzlate", 9);
    standin_module early(registry, journal, "qzearly", 1);
    qzmodule::InitAll(registry);
    const std::string logged = qztest_logsandbox::ReadBuffer();
    journal.clear();
    qzmodule::ShutdownAll(registry);
    // qzlate was registered first, but its order of 9 made InitAll sort it second. Shutdown runs
    // forwards through that sorted list, not in reverse of the initialisation.
    EXPECT_EQ(journal, (std::vector<std::string>{"shutdown qzearly", "shutdown qzlate"}));
    EXPECT_EQ(qztest_logsandbox::ReadBuffer(), logged);
}

TEST(qzmodule, DestroyingAModuleEmptiesItsRegistry)
{
    qzmodule::list registry;
    std::vector<std::string> journal;
    {
        standin_module gone(registry, journal, "qzgone", 1);
        standin_module kept(registry, journal, "qzkept", 2);
        EXPECT_EQ(registry.GetCount(), 2u);
    }
    EXPECT_EQ(registry.GetCount(), 0u);
}

TEST(qzmodule, ProgramRegistryHoldsTheCoreModules)
{
    std::vector<std::string> names;
    for (const qzmodule* module : qzmodule::GetModuleList())
    {
        // A module in the program registry needs a non-null name here, as a std::string cannot be
        // built from null.
        names.push_back(module->GetName());
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "qzsystimer"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "qzrandom"), names.end());
}

TEST(qzmodule, ComparesByOrderValue)
{
    qzmodule::list registry;
    std::vector<std::string> journal;
    standin_module low(registry, journal, "low", 1);
    standin_module high(registry, journal, "high", 5);
    standin_module same(registry, journal, "same", 1);
    // The result is a sign and not the difference: 5 against 1 gives 1, not 4.
    EXPECT_EQ(qzmodule_CompareOrder(&high, &low), 1);
    EXPECT_EQ(qzmodule_CompareOrder(&low, &high), -1);
    EXPECT_EQ(qzmodule_CompareOrder(&low, &same), 0);
}
