/*
 * Drives a module registry frame by frame and checks which module is current, which calls it gets
 * and in what order. Each test declares a journal before its registry, registers factories that
 * make test modules under a name, asks for a name and steps; the switch takes place inside a step,
 * not at the request. The modules write what they receive into the journal, and the tests compare
 * that with what the registry itself reports. The journal must outlive the registry, because
 * modules still write to it when they are destroyed.
 */
#include "core/strings/qzstring_u8.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzstring_u8_tostd.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// What the test modules saw, in order.
struct modulejournal
{
    // Each entry is the module's tag, a space and the event, such as "menu_main frame", so one
    // journal can serve several modules and still show which one was called.
    std::vector<std::string> calls;
    int made = 0;
    // Made minus destroyed is the number of test modules still alive; the tests use it to tell a
    // reused module from a new one.
    int destroyed = 0;
    float aspect = 0.0f;
    qzprogrammodule_frame frame;
    // Shared by the pointer and wheel events: a press or a wheel writes slots 0 and 1 only, a move
    // writes all six.
    float values[6] = {};
};

class test_module final : public qzprogrammodule
{
public:
    test_module(modulejournal& log, std::string tag, bool keep)
        : m_Log(log)
        , m_Tag(std::move(tag))
    {
        // With 1 the registry destroys the module when it switches away from it; with 0 the module
        // stays with its registration and is used again.
        m_DeleteOnLeave = keep ? 0 : 1;
        ++m_Log.made;
    }

    ~test_module() override { ++m_Log.destroyed; }

    void Activate(float aspect) override
    {
        m_Log.aspect = aspect;
        Note("activate");
    }

    void Deactivate() override { Note("deactivate"); }

    void Frame(const qzprogrammodule_frame& frame) override
    {
        m_Log.frame = frame;
        Note("frame");
    }

    void OnKeyPress(double, int32_t key, int32_t character, uint8_t ctrl, uint8_t, uint8_t) override
    {
        Note("key " + std::to_string(key) + " " + std::to_string(character) + " " + std::to_string(ctrl));
        // Key 1 is the trigger for posting a command from inside a command. A module that was not
        // made through a registry may have none, hence the null check.
        if (key == 1 && GetRegistry() != nullptr)
        {
            GetRegistry()->PostEnter(); // posted while the batch runs
        }
    }

    void OnPointerPress(double, int32_t pointer, int32_t, float x, float y, float) override
    {
        m_Log.values[0] = x;
        m_Log.values[1] = y;
        Note("press " + std::to_string(pointer));
    }

    void OnPointerMove(double, int32_t, int32_t, float x, float y, float dx, float dy, float size) override
    {
        const float seen[6] = {x, y, dx, dy, size, 0.0f};
        // Copies the sixth element too, so a move resets the unused last slot to 0.
        std::copy(std::begin(seen), std::end(seen), m_Log.values);
        Note("move");
    }

    void OnWheel(double, float x, float y, double wheel) override
    {
        m_Log.values[0] = x;
        m_Log.values[1] = y;
        Note("wheel " + std::to_string(static_cast<int>(wheel)));
    }

    void OnEnter() override { Note("enter"); }

    void OnEscape() override { Note("escape"); }

private:
    void Note(const std::string& what) { m_Log.calls.push_back(m_Tag + " " + what); }

    // A reference, so the journal has to be destroyed after the last module; locals go in reverse
    // order of declaration, which is why the journal comes first in the tests.
    modulejournal& m_Log;
    std::string m_Tag;
};

// Registers a test module under name; keep: the registration keeps it between uses.
void Register(qzprogrammodule_registry& registry, modulejournal& log, const char* name, bool keep = false,
              float lowest = 0.0f, float highest = 0.0f)
{
    // The factory keeps the name as a bare pointer and the registry and journal by reference, and
    // it runs later, inside a step. All three must live as long as the registration; the tests
    // pass string literals.
    registry.RegisterModule(qzstring_view::FromCString(name),
                            [&log, &registry, name, keep, lowest, highest]() -> qzprogrammodule*
                            {
                                // A highest limit of 0 leaves the registry's default range alone.
                                // The limits are set while the module is being made, so they
                                // already hold for the viewport of that same step.
                                if (highest > 0.0f)
                                {
                                    registry.SetAspectLimits(lowest, highest);
                                }
                                return new test_module(log, name, keep);
                            });
}

constexpr double kFrame = 1.0 / 60.0;

// Runs one frame of 1/60 s. The aspect is height divided by width, so 1024 by 768 gives 0.75 and a
// wider window gives a smaller number.
void Step(qzprogrammodule_registry& registry, int32_t width = 1024, int32_t height = 768)
{
    registry.Run(0.0, kFrame, width, height, static_cast<float>(height) / static_cast<float>(width));
}
} // namespace

TEST(qzprogrammodule_registry, FadeHoldsTheSwitchWhileTheLevelStaysAboveTheMark)
{
    for (const float speed : {4.0f, 0.0f})
    {
        SCOPED_TRACE(speed);
        modulejournal log;
        qzprogrammodule_registry registry;
        Register(registry, log, "menu_main");
        Register(registry, log, "other");
        registry.Request("menu_main");
        Step(registry);
        // Set only after the first switch, so the menu opens at once and the fade level starts its
        // climb from 0.
        registry.SetFadeSpeed(speed);
        // At speed 4 each step adds 4/60, so 15 steps reach level 1; the other 15 show that it
        // stops there.
        for (int i = 0; i < 30; ++i)
        {
            Step(registry);
        }
        EXPECT_EQ(registry.GetFadeLevel(), speed > 0.0f ? 1.0f : 0.0f); // the level moves only with a fade speed
        registry.Request("other");
        int framesOfOld = 0;
        int steps = 0;
        // The limit of 100 steps turns a switch that never comes into a failed check instead of an
        // endless loop.
        while (ToStd(registry.GetCurrentName()) != "other" && steps < 100)
        {
            log.calls.clear();
            Step(registry);
            ++steps;
            // Counts a step only if the old module's frame was its sole call, so the step that
            // makes the switch is left out.
            framesOfOld += log.calls == std::vector<std::string>{"menu_main frame"} ? 1 : 0;
        }
        // From level 1 at 4 per second and 60 frames per second, the 16th step passes -0.05: about 0.26 s.
        EXPECT_EQ(steps, speed > 0.0f ? 16 : 1);
        // With the fade the old module runs in 15 of the 16 steps; without it the first step
        // already switches and the count is 0.
        EXPECT_EQ(framesOfOld, steps - 1);
        // The level goes below zero on the way to the switch, but the new module starts from
        // exactly 0, so its fade-in again takes 15 steps.
        EXPECT_EQ(registry.GetFadeLevel(), 0.0f);
        for (int i = 0; i < 15; ++i)
        {
            Step(registry);
        }
        EXPECT_EQ(registry.GetFadeLevel(), speed > 0.0f ? 1.0f : 0.0f);
    }
}

TEST(qzprogrammodule_registry, UnknownOrEmptyModulesFallBackToTheMainMenu)
{
    // One name was never registered, the other has a factory that returns null. Both must give the
    // same message and end in the main menu.
    const char* const names[] = {"nowhere", "broken"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        modulejournal log;
        qzprogrammodule_registry registry;
        Register(registry, log, "menu_main");
        registry.RegisterModule("broken", []() -> qzprogrammodule* { return nullptr; });
        qztest_logcapture capture;
        registry.Request(qzstring_u8::ConstructFromCString(name));
        Step(registry);
        EXPECT_TRUE(capture.Contains(std::string("(no module named '") + name + "' found)\n")) << capture.GetText();
        EXPECT_EQ(ToStd(registry.GetCurrentName()), "menu_main");
        // The failed request is used up too; left pending, it would be tried again on the next
        // step.
        EXPECT_EQ(ToStd(registry.GetRequestedName()), "");
    }
}

TEST(qzprogrammodule_registry, NoMainMenuEndsTheProcessWithCode13)
{
    // This style starts the test program afresh for the child process, so threads that are already
    // running here cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qzprogrammodule_registry registry;
            registry.Request("nowhere");
            Step(registry);
        },
        testing::ExitedWithCode(13), "");
    // Here the main menu is registered but cannot be made. The fallback is the very module that
    // failed, so the registry has to end the process rather than try it again.
    EXPECT_EXIT(
        {
            qzprogrammodule_registry registry;
            registry.RegisterModule("menu_main", []() -> qzprogrammodule* { return nullptr; });
            registry.Request("menu_main");
            Step(registry);
        },
        testing::ExitedWithCode(13), "");
}

TEST(qzprogrammodule_registry, RequestingTheCurrentMenuMakesItAnew)
{
    modulejournal log;
    qzprogrammodule_registry registry;
    Register(registry, log, "menu_main");
    registry.Request("menu_main");
    Step(registry);
    log.calls.clear();
    // Asking for the current name is not ignored: the old instance is left and destroyed and a
    // second one is made.
    registry.Request("menu_main");
    Step(registry);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"menu_main deactivate", "menu_main activate", "menu_main frame"}));
    EXPECT_EQ(log.made, 2);
    EXPECT_EQ(log.destroyed, 1);
}

TEST(qzprogrammodule_registry, KeptModuleIsReusedUntilItsNameIsRegisteredAgain)
{
    modulejournal log;
    {
        // Lives in an inner block so that its destructor has run before the last check compares
        // the two counters.
        qzprogrammodule_registry registry;
        Register(registry, log, "menu_main");
        Register(registry, log, "sim", true);
        for (const char* name : {"sim", "menu_main", "sim", "menu_main"})
        {
            registry.Request(qzstring_u8::ConstructFromCString(name));
            Step(registry);
        }
        EXPECT_EQ(log.made, 3); // the flight module once, the menu twice
        // The first menu was destroyed when sim was entered again; the second is still current,
        // and the sim module is kept.
        EXPECT_EQ(log.destroyed, 1);
        Register(registry, log, "sim", true);
        EXPECT_EQ(log.destroyed, 2); // the kept module went with its registration
        registry.Request("sim");
        Step(registry);
        EXPECT_EQ(log.made, 4);
        // Registering the current kept module again leaves no module to run.
        Register(registry, log, "sim", true);
        EXPECT_EQ(registry.GetCurrent(), nullptr);
        // A step without a current module must still work, and it updates the frame to the new
        // window size.
        Step(registry, 640, 480);
        EXPECT_EQ(registry.GetFrame().width, 640);
    }
    EXPECT_EQ(log.made, log.destroyed);
}

TEST(qzprogrammodule_registry, ViewportKeepsTheModulesAspectRange)
{
    struct viewport_case
    {
        const char* name;
        int32_t width;
        int32_t height;
        float lowest; // 0: the default range
        float highest;
        // Filled by position: two times first, then x, y, width and height. Only the last four are
        // compared.
        qzprogrammodule_frame expected;
        float aspect; // handed to Activate
    };

    // The lowest aspect is a float, so the width comes out a little above 960. That tiny excess
    // matters: the left edge is just under 120 and is cut to 119.
    const double wide = 400.0 / static_cast<double>(qzprogrammodule_registry::kLowestAspect); // 960.00002...
    const viewport_case cases[] = {
        {"3:1 menu",
         1200,
         400,
         0.0f,
         0.0f,
         {0.0, kFrame, static_cast<int32_t>((1200 - wide) * 0.5), 0, static_cast<int32_t>(wide), 400},
         qzprogrammodule_registry::kLowestAspect},
        {"portrait menu", 800, 1200, 0.0f, 0.0f, {0.0, kFrame, 0, 200, 800, 800}, 1.0f},
        {"4:3 menu", 1024, 768, 0.0f, 0.0f, {0.0, kFrame, 0, 0, 1024, 768}, 0.75f},
        {"3:1 flight", 1200, 400, 0.0625f, 16.0f, {0.0, kFrame, 0, 0, 1200, 400}, 400.0f / 1200.0f},
        {"portrait flight", 800, 1200, 0.0625f, 16.0f, {0.0, kFrame, 0, 0, 800, 1200}, 1.5f},
    };
    EXPECT_EQ(cases[0].expected.x, 119); // (1200 - 960.00002) / 2, cut
    EXPECT_EQ(cases[0].expected.width, 960);
    // For the portrait menu, 1200 / 800 = 1.5 is above the highest aspect of 1, so the height is
    // cut to 800 and (1200 - 800) / 2 = 200 rows stay free above it. The flight range is wide
    // enough to leave both windows whole.
    for (const viewport_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        modulejournal log;
        qzprogrammodule_registry registry;
        Register(registry, log, "menu_main", false, c.lowest, c.highest);
        registry.Request("menu_main");
        Step(registry, c.width, c.height);
        // Activate gets the aspect after limiting: the 3:1 window has 0.333, but the menu is told
        // the lowest allowed value.
        EXPECT_EQ(log.aspect, c.aspect);
        const qzprogrammodule_frame& frame = registry.GetFrame();
        EXPECT_EQ(frame.x, c.expected.x);
        EXPECT_EQ(frame.y, c.expected.y);
        EXPECT_EQ(frame.width, c.expected.width);
        EXPECT_EQ(frame.height, c.expected.height);
        EXPECT_EQ(log.frame.width, c.expected.width);
        EXPECT_EQ(log.frame.screen_width, c.width); // the whole window, around the viewport
        EXPECT_EQ(log.frame.screen_height, c.height);
    }
}

TEST(qzprogrammodule_registry, TestLogNamesEachModuleThatBecomesCurrent)
{
    for (const bool on : {true, false})
    {
        SCOPED_TRACE(on);
        modulejournal log;
        qzprogrammodule_registry registry;
        Register(registry, log, "menu_main");
        Register(registry, log, "sim", true);
        registry.SetTestLog(on);
        qztest_logcapture capture;
        registry.Request("menu_main");
        Step(registry);
        registry.Open("sim");
        Step(registry);
        Step(registry); // no switch, no line
        registry.GoBack();
        Step(registry);
        registry.Request("menu_absent"); // falls back to the main menu, which is what the line names
        Step(registry);
        // Four modules become current: the menu, sim, the menu after going back, and the menu made
        // anew by the fallback. The last one gets its line although the name does not change.
        EXPECT_EQ(capture.Count("test screen name="), on ? 4 : 0);
        EXPECT_EQ(capture.Count("test screen name=menu_main\n"), on ? 3 : 0);
        EXPECT_EQ(capture.Count("test screen name=sim\n"), on ? 1 : 0);
    }
}

TEST(qzprogrammodule_registry, PointerCoordinatesAreCorrectedToTheViewport)
{
    struct correction_case
    {
        int32_t width;
        int32_t height;
        // Positions and moves are fractions of the window, with 0.5 in the middle.
        double x, y, dx, dy;
    };

    const correction_case cases[] = {
        {1200, 400, 0.1, 0.7, 0.03, -0.02}, // wider than the range: x and dx
        {800, 1200, 0.9, 0.2, -0.01, 0.05}, // taller: y and dy
        {1024, 768, 0.3, 0.6, 0.01, 0.01},  // inside: unchanged
    };
    for (const correction_case& c : cases)
    {
        SCOPED_TRACE(c.width);
        modulejournal log;
        qzprogrammodule_registry registry;
        Register(registry, log, "menu_main");
        registry.Request("menu_main");
        Step(registry, c.width, c.height);
        registry.PostPointerMove(0.0, 0, 0, c.x, c.y, c.dx, c.dy, 0.004);
        Step(registry, c.width, c.height);
        // Divided as floats and only then widened, just as Step does it. A division in double
        // would differ in the last digits, and the checks below are exact.
        const double a = static_cast<float>(c.height) / static_cast<float>(c.width);
        const double lo = qzprogrammodule_registry::kLowestAspect;
        const double hi = qzprogrammodule_registry::kHighestAspect;
        double x = c.x;
        double y = c.y;
        double dx = c.dx;
        double dy = c.dy;
        if (a < lo)
        {
            // Stretches around the middle of the window. For 1200 by 400 the factor is about
            // 0.4167 / 0.3333 = 1.25, so x = 0.1 becomes (0.1 - 0.5) * 1.25 + 0.5 = 0, the left
            // edge of the viewport.
            x = (x - 0.5) * lo / a + 0.5;
            // A move is a difference, so it is scaled without the shift to the middle: 0.03
            // becomes 0.0375.
            dx = dx * lo / a;
        }
        else if (a > hi)
        {
            y = (y - 0.5) * a / hi + 0.5;
            dy = dy * a / hi;
        }
        EXPECT_EQ(log.values[0], static_cast<float>(x));
        EXPECT_EQ(log.values[1], static_cast<float>(y));
        EXPECT_EQ(log.values[2], static_cast<float>(dx));
        EXPECT_EQ(log.values[3], static_cast<float>(dy));
        // The pointer size is passed on as it came, whatever the window's shape.
        EXPECT_EQ(log.values[4], 0.004f);
        registry.PostWheel(0.0, c.x, c.y, 120.0);
        Step(registry, c.width, c.height);
        EXPECT_EQ(log.values[0], static_cast<float>(x));
        EXPECT_EQ(log.values[1], static_cast<float>(y));
    }
}

TEST(qzprogrammodule_registry, CommandsRunInPostingOrderBeforeTheFrame)
{
    modulejournal log;
    qzprogrammodule_registry registry;
    Register(registry, log, "menu_main");
    registry.PostEscape(); // no module yet: nothing happens
    registry.Request("menu_main");
    Step(registry);
    log.calls.clear();
    // Key 1 makes the module post an enter while this batch is being run.
    registry.PostKeyPress(0.0, 1, 97, 1, 0, 0);
    registry.PostPointerPress(0.0, 2, 0, 0.5, 0.5, 0.004);
    registry.PostEscape();
    Step(registry);
    // The enter is absent here: a command posted during a batch waits for the next step, so a
    // module that keeps posting cannot hold up the frame.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"menu_main key 1 97 1", "menu_main press 2", "menu_main escape",
                                                   "menu_main frame"}));
    log.calls.clear();
    Step(registry);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"menu_main enter", "menu_main frame"}));
}

TEST(qzprogrammodule_registry, BackStackAndReopenOnResize)
{
    modulejournal log;
    qzprogrammodule_registry registry;
    Register(registry, log, "menu_main");
    Register(registry, log, "menu_settings");
    registry.RequestReopenOnResize(1024.0, 768.0); // no module: nothing
    EXPECT_EQ(ToStd(registry.GetRequestedName()), "");
    registry.GoBack(); // empty stack: nothing
    EXPECT_EQ(ToStd(registry.GetRequestedName()), "");
    registry.Request("menu_main");
    Step(registry);
    registry.Open("menu_settings");
    Step(registry);
    EXPECT_EQ(ToStd(registry.GetCurrentName()), "menu_settings");
    registry.GetCurrent()->OnBack();
    EXPECT_EQ(ToStd(registry.GetRequestedName()), "menu_main");
    // The name leaves the stack when the request is made, not when the switch happens.
    EXPECT_EQ(registry.GetBackStack().GetCount(), 0u);
    // With the stack now empty, going back again must not wipe out the request that is still
    // pending.
    registry.GoBack();
    EXPECT_EQ(ToStd(registry.GetRequestedName()), "menu_main");
    Step(registry);

    // The same size was reported earlier with no module current; that report does not count, so
    // this one still asks for a reopen.
    registry.RequestReopenOnResize(1024.0, 768.0);
    EXPECT_EQ(ToStd(registry.GetRequestedName()), "menu_main");
    Step(registry);
    registry.RequestReopenOnResize(1024.9, 768.5); // less than a pixel
    EXPECT_EQ(ToStd(registry.GetRequestedName()), "");
    // Only half a pixel above the 768.5 just reported but a whole one above 768, and it asks: a
    // change too small to count does not hide the next one.
    registry.RequestReopenOnResize(1024.0, 769.0);
    EXPECT_EQ(ToStd(registry.GetRequestedName()), "menu_main");
}

TEST(qzprogrammodule_registry, OpenStacksTheCurrentNameOncePerRequest)
{
    modulejournal log;
    qzprogrammodule_registry registry;
    Register(registry, log, "menu_main");
    Register(registry, log, "menu_settings");
    Register(registry, log, "menu_support");
    registry.Open("menu_main"); // nothing current yet: nothing to come back to
    EXPECT_EQ(registry.GetBackStack().GetCount(), 0u);
    EXPECT_EQ(ToStd(registry.GetRequestedName()), "menu_main");
    Step(registry);

    // Two presses of one button before the switch.
    registry.Open("menu_settings");
    // The name is already requested, so nothing is stacked; otherwise the user would have to go
    // back twice to leave one screen.
    registry.Open("menu_settings");
    EXPECT_EQ(registry.GetBackStack().GetCount(), 1u);
    EXPECT_EQ(ToStd(registry.GetRequestedName()), "menu_settings");
    // Another button before the switch: the later one wins and the menu is stacked again.
    registry.Open("menu_support");
    // Must stop the test on failure, because the next lines index both entries.
    ASSERT_EQ(registry.GetBackStack().GetCount(), 2u);
    EXPECT_EQ(ToStd(registry.GetBackStack()[0]), "menu_main");
    EXPECT_EQ(ToStd(registry.GetBackStack()[1]), "menu_main");
    Step(registry);
    EXPECT_EQ(ToStd(registry.GetCurrentName()), "menu_support");
}
