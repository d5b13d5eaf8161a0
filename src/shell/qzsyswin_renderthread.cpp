/*
 * Runs the render thread: it starts a renderer and the user interface, runs frames until an exit
 * or a stop is asked for, then shuts the front end down. A frame takes the window events collected
 * since the last one, applies them to the application, the window state and the front end, runs
 * the front end's frame and waits for the frame-rate limit, all under the frame mutex. Vulkan and
 * OpenGL stand in for each other when the first choice does not start. The outcome reaches the
 * window thread through the hand-over state, and replacement start functions must be set before
 * StartRenderer reads them.
 */
#include "shell/qzsyswin_renderthread.h"

#include "core/qzversion.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzsysthread.h"
#include "core/threads/qzsystimer.h"
#include "platform/qzplatform_video.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer.h"
#include "shell/qzapplication.h"
#include "shell/qzshell_frontend.h"
#include "shell/qzsyswin.h"
#include "shell/qzsyswin_eventlist.h"
#include "shell/qzsyswin_framepacer.h"
#include "shell/qzsyswin_mutex.h"
#include "shell/qzsyswin_windowstate.h"
#include "xgl/shaders/qzxglshader_folder.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
constexpr const char* kPipelineCacheFile = "qz_vk_plc.dat";
// The USB serial adapter the stick mover is built on.
constexpr uint16_t kStickMoverVendor = 0x0403;
constexpr uint16_t kStickMoverProduct = 0x6015;
// Key codes of the digits 1, 2 and 3.
constexpr int32_t kKeyOne = 49;
constexpr int32_t kKeyTwo = 50;
constexpr int32_t kKeyThree = 51;

// Null differs between the two: without a Vulkan start there is no Vulkan to try, without an
// OpenGL start StartOpenGL below is used.
std::atomic<qzsyswin::vulkan_start> vulkanStart = nullptr;
std::atomic<qzsyswin::opengl_start> openglStart = nullptr;

bool StartOpenGL(bool verticalSync, const std::atomic<bool>* stop, qzstring& failure)
{
    auto* renderer = new qzrenderer_opengl();
    // Made current before Init, so a renderer that fails is still the current one on return;
    // StartRenderer then clears it.
    qzrenderer::MakeCurrent(renderer);
    if (renderer->Init(verticalSync, stop))
    {
        return true;
    }
    failure = renderer->GetInitFailure();
    return false;
}

// RCSIM_GL_DEBUG=1: the driver's debug messages go to the log from the renderer's start on.
void EnableRequestedGlDebugOutput()
{
    const char* value = std::getenv("RCSIM_GL_DEBUG");
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (value == nullptr || std::strcmp(value, "1") != 0 || renderer == nullptr)
    {
        return;
    }
    renderer->gl_DebugOutputEnable(true);
    qzsysdebug::Debug(false, QZ_PRODUCT_NAME, "%s",
                      renderer->gl_HasDebugOutput() ? "(gl debug output on)\n"
                                                    : "(gl debug output asked for; the driver offers none)\n");
}

// The base front end stands in while the application has none (tests of the thread alone).
qzshell_frontend& GetFrontEnd()
{
    static qzshell_frontend standIn;
    qzapplication* application = qzapplication::GetInstance();
    qzshell_frontend* frontEnd = application != nullptr ? application->GetFrontEnd() : nullptr;
    return frontEnd != nullptr ? *frontEnd : standIn;
}

double SetWindowSize(qzapplication& application, int32_t width, int32_t height)
{
    application.m_WindowWidth = width;
    application.m_WindowHeight = height;
    // Height over width: 1280x720 gives 0.5625. A width of 0 gives 1.0 instead of a division by
    // zero.
    application.m_WindowAspect = width > 0 ? double(height) / double(width) : 1.0;
    return application.m_WindowAspect;
}

void HandleKeyRelease(qzshell_frontend& frontEnd, const qzsyswin_event& event, double time)
{
    const int32_t key = event.value[0];
    const bool ctrl = event.value[2] != 0;
    const bool alt = event.value[4] != 0;
    // The shortcuts act on the release, with ctrl or alt held, and do not swallow it: ctrl+2
    // toggles the log switch and is still posted to the front end below.
    if (ctrl || alt)
    {
        if (key == kKeyOne)
        {
            frontEnd.ToggleDebugSwitch(qzshell_frontend::debug_switch::developer_fps);
        }
        else if (key == kKeyTwo)
        {
            frontEnd.ToggleDebugSwitch(qzshell_frontend::debug_switch::log);
        }
        else if (key == kKeyThree)
        {
            // The next frame saves a screenshot of the whole screen.
            frontEnd.SetScreenshotCountdown(1);
        }
    }
    frontEnd.PostKeyRelease(time, key, event.value[1], uint8_t(event.value[2] != 0), uint8_t(event.value[3] != 0),
                            uint8_t(alt));
}

void HandleFullscreenSize(qzapplication& application, qzshell_frontend& frontEnd, const qzsyswin_event& event)
{
    const int32_t width = event.value[0];
    const int32_t height = event.value[1];
    // The application's size and the window state are set before the renderer and the front end
    // are told, so both find the new values when they look.
    SetWindowSize(application, width, height);
    qzsyswin_windowstate& state = qzsyswin::GetWindowState();
    state.fullscreen = true;
    state.fullscreen_frequency = event.value[2];
    state.monitor_id = event.value[3];
    qzsysdebug::Debug(false, QZ_PRODUCT_NAME, "event resize fullscreen: size=%dx%d  f=%d  mid=%d\n", width, height,
                      event.value[2], event.value[3]);
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr)
    {
        renderer->gl_Resize(application.m_ImmediatePresent != 0, width, height);
    }
    frontEnd.HandleFullscreenSize(width, height, event.value[2], event.value[3]);
    if (renderer != nullptr)
    {
        renderer->gl_Finish();
    }
}

bool HasVulkanOption(const qzstring_u8& commandLine)
{
    // A space on either side lets one search match the option as a whole word, also at the start
    // or end of the line: "-vulkan" alone is found, "-vulkanx" is not.
    qzstring_u8 padded(" ");
    padded.Append(commandLine);
    padded.AppendChars(1, " ");
    return padded.Find(qzstring_u8(" -vulkan ")) >= 0;
}

void HandleDeviceChange(qzshell_frontend& frontEnd)
{
    const bool present = frontEnd.IsPortDevicePresent(kStickMoverVendor, kStickMoverProduct);
    if (present)
    {
        qzsysdebug::Debug(false, QZ_PRODUCT_NAME, "ftdi device found. trying to look for stickmover...\n");
    }
    // Called with false as well, so the front end also hears that the adapter is absent.
    frontEnd.ReplaceStickMover(present);
    frontEnd.PostDeviceChange();
}

void HandleEvents(qzapplication& application, const qzsyswin_eventlist::list& events, double time)
{
    qzshell_frontend& frontEnd = GetFrontEnd();
    // Events are handled in the order they were posted and share the frame's one time stamp,
    // however long ago each of them arrived.
    for (const qzsyswin_event& event : events)
    {
        const int32_t* v = event.value;
        switch (event.kind)
        {
        case qzsyswin_event::kKeyPress:
            frontEnd.HandleKeyEvent(time, v[0], v[1], v[2] != 0, v[3] != 0, v[4] != 0);
            break;
        case qzsyswin_event::kKeyRelease:
            HandleKeyRelease(frontEnd, event, time);
            break;
        case qzsyswin_event::kMouse:
            frontEnd.HandleMouseEvent(time, v[6], v[0], v[1], v[2], v[3], v[4]);
            break;
        case qzsyswin_event::kWindowResized:
        {
            qzsyswin_windowstate& state = qzsyswin::GetWindowState();
            for (int i = 0; i < 4; ++i)
            {
                state.frame[i] = v[i];
            }
            SetWindowSize(application, v[4], v[5]);
            state.fullscreen = false;
            frontEnd.HandleWindowResize(v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        }
        case qzsyswin_event::kFullscreenSize:
            HandleFullscreenSize(application, frontEnd, event);
            break;
        case qzsyswin_event::kDeviceChange:
            HandleDeviceChange(frontEnd);
            break;
        default:
            break; // a kind this program does not know changes nothing
        }
    }
}

// Vulkan made current, with the pipeline cache in the user folder; false with the reason.
bool StartVulkan(qzapplication* application, qzshell_frontend& frontEnd, bool verticalSync,
                 const std::atomic<bool>* stop, qzstring_u8& reason)
{
    // The user folder is looked up on the first start that needs it and kept in the application
    // for later ones.
    if (application != nullptr && application->m_UserFolder.IsEmpty())
    {
        application->m_UserFolder = qzapplication::GetUserDataFolder();
    }
    qzstring cache;
    if (application != nullptr)
    {
        cache = application->m_UserFolder;
    }
    // 13 is the length of the file name and has to change with it. Without an application the path
    // is the bare name.
    cache.AppendChars(13, kPipelineCacheFile);
    qzstring failure;
    const qzsyswin::vulkan_start start = vulkanStart.load();
    qzrenderer* vulkan = start != nullptr ? start(frontEnd.HasVrSystem(), verticalSync, cache, failure, stop) : nullptr;
    reason = start != nullptr ? qzstring_u8::ConstructFromString(failure) : qzstring_u8("no vulkan back end");
    if (vulkan == nullptr)
    {
        return false;
    }
    qzrenderer::MakeCurrent(vulkan);
    return true;
}
} // namespace

namespace qzsyswin
{
void SetVulkanStart(vulkan_start start)
{
    vulkanStart.store(start);
}

void SetOpenGLStart(opengl_start start)
{
    openglStart.store(start);
}

// Tries the asked-for back end first and the other one after it: Vulkan then OpenGL when the
// option or the setting asks for Vulkan, otherwise OpenGL then Vulkan. Neither is tried twice. On
// true a renderer is current; on false none is, and the hand-over holds OpenGL's failure.
bool StartRenderer(const std::atomic<bool>* stop)
{
    qzapplication* application = qzapplication::GetInstance();
    // A limit of 0 leaves the pace to the display's vertical sync, as the pacer does not wait
    // then; with 60 the sync is off and the pacer spaces frames about 16.7 ms apart.
    const bool verticalSync = application != nullptr && application->m_FrameRateLimit == 0;
    qzshell_frontend& frontEnd = GetFrontEnd();
    const bool vulkanOption = application != nullptr && HasVulkanOption(application->m_CommandLine);
    const bool vulkanAsked = vulkanOption || frontEnd.GetUseVulkan();
    qzstring_u8 vulkanReason;
    if (vulkanAsked)
    {
        if (StartVulkan(application, frontEnd, verticalSync, stop, vulkanReason))
        {
            return true;
        }
        // The window thread hears only the final outcome: a Vulkan message it acted on would end a program that
        // can still run.
        qzsysdebug::Debug(true, QZ_PRODUCT_NAME, "(vulkan renderer failed, trying opengl: '%s')\n",
                          vulkanReason.GetTerminatedData());
    }
    // Whatever state a Vulkan attempt left is wiped before OpenGL starts, so that the window
    // thread does not act on it.
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    const opengl_start start = openglStart.load();
    qzstring failure;
    if ((start != nullptr ? start : &StartOpenGL)(verticalSync, stop, failure))
    {
        qzxglshader_folder::Set("shader_opengl/");
        EnableRequestedGlDebugOutput();
        return true;
    }
    // Drops the failed OpenGL renderer as the current one before Vulkan is tried or the failure is
    // reported.
    qzrenderer::MakeCurrent(nullptr);
    if (!vulkanAsked && vulkanStart.load() != nullptr)
    {
        // OpenGL was chosen (in the settings, or by a switch in the running program) and does not start here.
        qzsysdebug::Debug(false, QZ_PRODUCT_NAME, "WARNING: opengl renderer failed, trying vulkan\n");
        if (StartVulkan(application, frontEnd, verticalSync, stop, vulkanReason))
        {
            return true;
        }
        qzsysdebug::Debug(true, QZ_PRODUCT_NAME, "(vulkan renderer failed too: '%s')\n",
                          vulkanReason.GetTerminatedData());
    }
    // OpenGL's failure message is the one the window thread's box shows.
    qzsyswin_handover::SetFailed(failure);
    // Set after the failure text, so that a window thread which sees this state finds the text
    // already there.
    qzsyswin_handover::SetState(qzsyswin_handover::kNoRenderer);
    return false;
}

bool RunFrame(qzsyswin_framepacer& pacer)
{
    // Checked before the mutex is taken, so a paused render thread never holds up the window
    // thread. The events stay pending until the pause ends.
    if (GetWindowState().render_pause.load())
    {
        return false;
    }
    qzapplication* application = qzapplication::GetInstance();
    // Held to the end of the function, the limiter's wait included: at a limit of 60, a thread
    // that wants this mutex may wait some 16 ms or longer. The event mutex is taken inside it, in
    // that order.
    std::lock_guard frame(GetFrameMutex());
    const double time = qzsystimer::GetTime();
    // The window thread appends while the frame runs; it waits for no longer than this swap.
    qzsyswin_eventlist::list events;
    GetEvents().TakeAll(events);
    // Without an application the events just taken are dropped.
    if (application != nullptr)
    {
        HandleEvents(*application, events, time);
    }
    const double dt = pacer.TakeFrameTime(time);
    GetFrontEnd().Frame(time, dt);
    pacer.Limit(application != nullptr ? application->m_FrameRateLimit : 0);
    return true;
}

int32_t RenderThread(qzsysthread& holder)
{
    qzapplication* application = qzapplication::GetInstance();
    if (!StartRenderer(&holder.stop))
    {
        // No frame will ever run, so the program is asked to quit rather than restart.
        application->RequestExit(qzapplication::kQuit);
        return -1;
    }
    {
        // The user interface starts under the frame mutex, as a frame would run. The block gives
        // the mutex back before the loop, since RunFrame locks it again on this same thread and it
        // is not recursive.
        std::lock_guard frame(GetFrameMutex());
        const bool configurationLoaded = !qzapplication::HasNoConfigOption(application->m_CommandLine);
        qzshell_frontend& frontEnd = GetFrontEnd();
        frontEnd.StartUserInterface(configurationLoaded, frontEnd.GetLanguage());
    }
    // Made anew for each run of the thread, so the first frame after a restart has a frame time of
    // 0 and no wait left over from the run before.
    qzsyswin_framepacer pacer(
        &qzsystimer::GetTime, [] { std::this_thread::yield(); },
        [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); });
    // Both conditions are looked at between frames only; a frame that has begun is finished first.
    while (application->GetExitRequest() == qzapplication::kRun && !holder.stop.load())
    {
        if (!RunFrame(pacer))
        {
            // While paused the thread sleeps rather than spins, and notices the end of the pause
            // within about 5 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The front end shuts down while the renderer is still current. It is given the exit request,
    // which is still kRun when only the stop flag ended the loop.
    GetFrontEnd().Shutdown(application->GetExitRequest());
    qzrenderer::MakeCurrent(nullptr);
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    // Ends the window thread's wait for its next event.
    qzplatform_video::PostWake();
    qzsysdebug::Debug(false, "qzsyswin", "render thread exited\n");
    return 1;
}
} // namespace qzsyswin
