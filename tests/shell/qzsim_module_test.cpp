#include "shell/qzprogrammodule_registry.h"
#include "shell/qzshell_simulator.h"
#include "shell/qzsim_module.h"
#include "support/qztest_application.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullsimulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// A simulator that checks the alternation: a frame step while a compute step runs is counted as an overlap.
class fakesimulator : public qztest_nullsimulator
{
public:
    void ComputeStep(double) override
    {
        m_InCompute.store(true);
        if (frames.load() == 0)
        {
            computes_before_first_frame.fetch_add(1);
        }
        computes.fetch_add(1);
        m_InCompute.store(false);
    }

    void FrameStep(double, double, rcsim_vrholder*) override
    {
        if (m_InCompute.load())
        {
            overlaps.fetch_add(1);
        }
        frames.fetch_add(1);
    }

    void HandleKey(int32_t key, int32_t modifiers, int32_t) override { Add("key " + Pair(key, modifiers)); }

    void HandleMouse(int32_t code, int32_t, int32_t, int32_t, int32_t, int32_t wheel, int32_t ctrl) override
    {
        Add("mouse " + std::to_string(code) + " " + Pair(wheel, ctrl));
    }

    bool ClearPressedKey(int32_t key) override
    {
        Add("clear " + std::to_string(key));
        return pressed;
    }

    void ReleaseControllerKey(int32_t key) override { Add("controllers " + std::to_string(key)); }

    bool OfferGuiKey(int32_t key, int32_t modifiers, int32_t) override
    {
        Add("gui " + Pair(key, modifiers));
        return true;
    }

    std::vector<std::string> Take()
    {
        std::lock_guard lock(m_Lock);
        return std::move(m_Calls);
    }

    std::atomic<int> computes = 0;
    std::atomic<int> computes_before_first_frame = 0;
    std::atomic<int> frames = 0;
    std::atomic<int> overlaps = 0;
    bool pressed = true;

private:
    static std::string Pair(int32_t a, int32_t b) { return std::to_string(a) + " " + std::to_string(b); }

    void Add(const std::string& call)
    {
        std::lock_guard lock(m_Lock);
        m_Calls.push_back(call);
    }

    std::atomic<bool> m_InCompute = false;
    std::mutex m_Lock;
    std::vector<std::string> m_Calls;
};

// A simulator whose F1 asks for the key shortcuts screen, as the key table's command does.
class screensimulator : public qztest_nullsimulator
{
public:
    static constexpr int32_t kKeyF1 = 0x100 + 33;

    void HandleKey(int32_t key, int32_t, int32_t) override
    {
        if (key == kKeyF1)
        {
            m_Requested = "menu_keys";
        }
    }

    void FrameStep(double, double, rcsim_vrholder*) override { ++frames; }

    const char* TakeScreenRequest() override { return std::exchange(m_Requested, nullptr); }

    int frames = 0;

private:
    const char* m_Requested = nullptr;
};

// What a menu does with Escape: back to the previous screen.
class menu_screen_standin : public qzprogrammodule
{
public:
    void OnEscape() override { OnBack(); }
};

struct runningapplication
{
    runningapplication() { application.Get().SetRunning(true); }

    qztest_application application;
};

} // namespace

TEST(qzsim_module, FrameStepsAndComputeStepsStrictlyAlternate)
{
    runningapplication app;
    fakesimulator simulator;
    qzsim_module module(simulator, nullptr);
    module.Activate(0.5f);
    qzprogrammodule_frame frame;
    for (int i = 0; i < 10000; ++i)
    {
        module.Frame(frame);
    }
    module.Deactivate();
    EXPECT_FALSE(module.IsComputeRunning());
    EXPECT_EQ(simulator.overlaps.load(), 0);
    EXPECT_EQ(simulator.frames.load(), 10000);
    EXPECT_EQ(simulator.computes_before_first_frame.load(), 1);
    // The first step and one released by each frame; the last released ones may be cut off by leaving.
    EXPECT_GE(simulator.computes.load(), 10000);
    EXPECT_LE(simulator.computes.load(), 10002);
}

TEST(qzsim_module, LeavingAndReenteringSimRestartsTheComputeThreadOnTheSameModule)
{
    runningapplication app;
    fakesimulator simulator;
    qzprogrammodule_registry modules;
    modules.RegisterModule("sim", [&]() { return qzsim_module::Create(modules, simulator, nullptr); });
    modules.RegisterModule("menu", []() { return new qzprogrammodule(); });
    qztest_logcapture log;
    qzprogrammodule* first = nullptr;
    for (const char* name : {"sim", "menu", "sim"})
    {
        modules.Request(qzstring_u8::ConstructFromCString(name));
        modules.Run(0.0, 0.016, 1600, 100, 0.0625f);
        if (first == nullptr)
        {
            first = modules.GetCurrent();
            // The flight range takes even a very wide screen as it is.
            EXPECT_FLOAT_EQ(modules.GetEffectiveAspect(), 0.0625f);
        }
    }
    EXPECT_EQ(modules.GetCurrent(), first);
    modules.Request(qzstring_u8("menu"));
    modules.Run(0.0, 0.016, 1600, 100, 0.0625f);
    const std::string text = log.GetText();
    size_t begins = 0;
    for (size_t at = text.find("compute thread begin"); at != std::string::npos;
         at = text.find("compute thread begin", at + 1))
    {
        ++begins;
    }
    EXPECT_EQ(begins, 2u);
    EXPECT_TRUE(log.Contains("compute thread end"));
}

TEST(qzsim_module, F1StacksSimOnceOpensTheKeyScreenAndEscapeThereReturnsToTheSameFlight)
{
    runningapplication app;
    screensimulator simulator;
    qzprogrammodule_registry modules;
    modules.RegisterModule("sim", [&]() { return qzsim_module::Create(modules, simulator, nullptr); });
    modules.RegisterModule("menu_keys", []() { return new menu_screen_standin(); });
    modules.Request(qzstring_u8("sim"));
    modules.Run(0.0, 0.016, 800, 450, 0.5625f);
    qzprogrammodule* flight = modules.GetCurrent();
    ASSERT_NE(flight, nullptr);
    // With a fade the flight keeps running until the switch: a second F1 meanwhile asks for nothing new.
    modules.SetFadeSpeed(4.0f);
    for (int press = 0; press < 2; ++press)
    {
        modules.PostKeyPress(0.0, screensimulator::kKeyF1, 0, 0, 0, 0);
        modules.Run(0.0, 0.016, 800, 450, 0.5625f);
    }
    EXPECT_EQ(std::string(modules.GetRequestedName().GetData(), modules.GetRequestedName().GetLength()), "menu_keys");
    ASSERT_EQ(modules.GetBackStack().GetCount(), 1u);
    EXPECT_EQ(std::string(modules.GetBackStack()[0].GetData(), modules.GetBackStack()[0].GetLength()), "sim");
    for (int i = 0; i < 100 && modules.GetCurrent() == flight; ++i)
    {
        modules.Run(0.0, 0.016, 800, 450, 0.5625f);
    }
    ASSERT_NE(modules.GetCurrent(), flight);
    const int framesBefore = simulator.frames;

    modules.PostEscape();
    for (int i = 0; i < 100 && modules.GetCurrent() != flight; ++i)
    {
        modules.Run(0.0, 0.016, 800, 450, 0.5625f);
    }
    EXPECT_EQ(modules.GetCurrent(), flight);
    EXPECT_TRUE(modules.GetBackStack().IsEmpty());
    EXPECT_TRUE(static_cast<qzsim_module*>(flight)->IsComputeRunning());
    modules.Run(0.0, 0.016, 800, 450, 0.5625f);
    EXPECT_GT(simulator.frames, framesBefore);
    modules.Clear();
}

TEST(qzsim_module, KeysAndMouseReachTheSimulatorAndTheGui)
{
    fakesimulator simulator;
    qzsim_module module(simulator, nullptr);
    module.OnKeyPress(0.0, 65, 'a', 1, 0, 0);
    module.OnMouse(0.0, 10, 0, 0, 0, 0, 25);
    module.OnKeyRelease(0.0, 263, 0, 0, 1, 0);
    module.OnMouse(0.0, 10, 0, 0, 0, 0, -25);
    simulator.pressed = false;
    module.OnKeyRelease(0.0, 66, 'b', 1, 1, 0);
    module.OnKeyRelease(0.0, 5000, 0, 0, 0, 0);
    const std::vector<std::string> expected = {"key 65 1024",     "mouse 10 2 1024", "clear 263",
                                               "controllers 263", "gui 270 0",       "mouse 10 -2 0",
                                               "clear 66",        "gui 66 1536",     "gui 5000 0"};
    EXPECT_EQ(simulator.Take(), expected);
}

TEST(qzsim_module, ExitRequestAtAnyMomentNeverHangs)
{
    // One application for every run; a restart request is the exit request that can be taken back.
    runningapplication app;
    // A hang fails here instead of stalling the whole run. The watchdog looks at progress, not at the total
    // time, so a slow, loaded machine does not turn into a failure.
    std::atomic<int> finished = 0;
    auto runs = std::async(std::launch::async,
                           [&finished]
                           {
                               std::mt19937 random(7);
                               for (int run = 0; run < 1000; ++run)
                               {
                                   qzapplication::GetInstance()->RequestExit(qzapplication::kRun);
                                   fakesimulator simulator;
                                   qzsim_module module(simulator, nullptr);
                                   module.Activate(0.5f);
                                   const int spins = int(random() % 200) * 256;
                                   std::thread requester(
                                       [spins]
                                       {
                                           // Counted, not yielded: on a busy core each yield gives the core away
                                           // for a whole time slice, and a thousand runs took minutes.
                                           std::atomic<int> counted = 0;
                                           for (int i = 0; i < spins; ++i)
                                           {
                                               counted.fetch_add(1, std::memory_order_relaxed);
                                           }
                                           qzapplication::GetInstance()->RequestExit(qzapplication::kRestart);
                                       });
                                   qzprogrammodule_frame frame;
                                   while (qzapplication::GetInstance()->GetExitRequest() == qzapplication::kRun)
                                   {
                                       module.Frame(frame);
                                   }
                                   // A frame after the request must not wait for a step that never comes.
                                   module.Frame(frame);
                                   requester.join();
                                   module.Deactivate();
                                   finished.fetch_add(1);
                               }
                           });
    int seen = -1;
    while (runs.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    {
        const int now = finished.load();
        if (now == seen)
        {
            // No run ended within a minute: the hung run cannot be joined, so end the program to show it.
            std::fprintf(stderr, "qzsim_module: exit request left a thread waiting\n");
            std::abort();
        }
        seen = now;
    }
}
