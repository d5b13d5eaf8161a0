#pragma once
#include "core/threads/qzsystimer.h"
#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "platform/qzsyswin_handover.h"
#include "scene/qzscene.h"
#include "scene/sky/qzscene_skyimpostor.h"
#include "sim/qzsim_configrenderhost.h"
#include "sim/qzsim_standalone.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

// What the whole-frame benchmarks of both back ends share: the window of the benchmark's size, the render thread
// with the window thread's part of the start-up, the processor clock and the run from the data folder over a fresh
// user folder. Benchmarks only; main thread unless said.

constexpr int32_t kFrameBenchWidth = 1280;
constexpr int32_t kFrameBenchHeight = 720;

// A brief run (run-benchmarks --brief: does it start, draw and end) draws two frames a stage, not the full count.
inline int32_t qzsim_FrameBenchFrames(int32_t full)
{
    static const bool brief = std::getenv("QZ_BENCH_BRIEF") != nullptr;
    return brief ? 2 : full;
}

// The program's render host over the configuration, for a window of the benchmark's size (the program asks its
// application object, which the benchmark has none of).
class qzsim_framebench_renderhost : public qzsim_configrenderhost
{
public:
    using qzsim_configrenderhost::qzsim_configrenderhost;

    void GetWindowSize(int32_t& width, int32_t& height) const override
    {
        width = kFrameBenchWidth;
        height = kFrameBenchHeight;
    }
};

// Steps the program one frame at the clock's time since its last step, as the main loop does.
struct qzsim_framebench_stepper
{
    explicit qzsim_framebench_stepper(qzsim_standalone& stepped)
        : program(stepped)
    {
    }

    void operator()()
    {
        const double now = qzsystimer::GetTime();
        program.Frame(now, now - previous);
        previous = now;
    }

    qzsim_standalone& program;
    double previous = qzsystimer::GetTime();
};

// Processor time of the whole process (every driver thread included), s: on a shared machine a steadier figure of
// the work a frame costs than its wall time.
inline double qzsim_FrameBenchProcessTime()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// The sky impostor's faces and whole pictures drawn so far (0 and 0 without a scene or an impostor): the timed
// frames' share is the difference across them.
inline std::array<uint64_t, 2> qzsim_FrameBenchImpostorCounts()
{
    const qzscene* scene = qzscene::GetCurrent();
    const qzscene_skyimpostor* impostor = scene != nullptr ? scene->sky_impostor : nullptr;
    return impostor != nullptr ? std::array<uint64_t, 2>{impostor->faces_drawn, impostor->refreshes_done}
                               : std::array<uint64_t, 2>{0, 0};
}

// The counters impostor_faces_per_s and impostor_refreshes_per_s: the faces and pictures drawn during the timed
// frames over their wall-clock time timed, s.
inline void qzsim_FrameBenchSetImpostorCounters(benchmark::State& state, uint64_t faces, uint64_t refreshes,
                                                double timed)
{
    const double seconds = timed > 0.0 ? timed : 1.0;
    state.counters["impostor_faces_per_s"] = double(faces) / seconds;
    state.counters["impostor_refreshes_per_s"] = double(refreshes) / seconds;
}

inline bool qzsim_FrameBenchCreateWindow(bool vulkan)
{
    qzplatform_window::Destroy();
    return qzplatform_window::Create("rcsim bench", 0, 0, kFrameBenchWidth, kFrameBenchHeight, vulkan);
}

// The video system and a window of the back end's kind; false without an X display.
inline bool qzsim_FrameBenchOpenWindow(bool vulkan)
{
    static const bool video = []
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || display[0] == 0)
        {
            return false;
        }
        setenv("RCSIM_HEADLESS", "1", 1);
        return qzplatform_video::Start();
    }();
    return video && qzsim_FrameBenchCreateWindow(vulkan);
}

// Runs body on a render thread while this thread answers the renderer's requests for a new window, as the window
// thread does.
inline void qzsim_FrameBenchRunAsRenderThread(const std::function<void()>& body, bool vulkan)
{
    qzsyswin_handover::RunAsRenderThread(body, [vulkan] { qzsim_FrameBenchCreateWindow(vulkan); });
}

// Runs draw(user folder) on a render thread from the data folder (RCSIM_DATA names another, so that two trees'
// content can be compared) over a fresh user folder, removed after unless RCSIM_BENCH_KEEP is set. The error text,
// empty on success.
inline std::string qzsim_FrameBenchRunInDataFolder(bool vulkan, const std::function<void(const std::string&)>& draw)
{
    const std::filesystem::path user =
        std::filesystem::temp_directory_path() / ("rcsim_framebench_" + std::to_string(getpid()));
    std::error_code ignored;
    std::filesystem::create_directories(user, ignored);
    char start[4096];
    const std::string cwd = getcwd(start, sizeof(start)) != nullptr ? start : ".";
    const char* data = std::getenv("RCSIM_DATA");
    if (chdir(data != nullptr && data[0] != 0 ? data : QZ_DATA_DIR) != 0)
    {
        return "data folder not found";
    }
    qzsim_FrameBenchRunAsRenderThread([&] { draw((user / "rcsim").string()); }, vulkan);
    if (std::getenv("RCSIM_BENCH_KEEP") == nullptr)
    {
        std::filesystem::remove_all(user, ignored);
    }
    return chdir(cwd.c_str()) != 0 ? "cannot return to the working folder" : "";
}

// Opens the window, runs draw(user folder) in the data folder on a render thread and plays the frame times it left
// in frames back as the benchmark's iterations. False, with the benchmark skipped for the reason (noDisplay without
// a window; else error, which a failure to run in the data folder replaces), when no frame was drawn.
inline bool qzsim_FrameBenchPlay(benchmark::State& state, bool vulkan, const char* noDisplay, std::string& error,
                                 const std::vector<double>& frames, const std::function<void(const std::string&)>& draw)
{
    if (!qzsim_FrameBenchOpenWindow(vulkan))
    {
        state.SkipWithError(noDisplay);
        return false;
    }
    const std::string folderError = qzsim_FrameBenchRunInDataFolder(vulkan, draw);
    if (!folderError.empty())
    {
        error = folderError;
    }
    if (!error.empty() || frames.empty())
    {
        state.SkipWithError(error.empty() ? "no frame drawn" : error.c_str());
        return false;
    }
    uint64_t next = 0;
    for (auto _ : state)
    {
        state.SetIterationTime(frames[next++ % frames.size()]);
    }
    return true;
}
