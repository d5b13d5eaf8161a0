/*
 * Holds the state shared by the whole program and prepares each start of it. The constructor sets
 * up the user folder, empties the log and starts the modules; after that Init runs once per start,
 * replaces the front end and derives the next window's geometry from the new one's settings. Exit
 * requests and the running flag are atomics, so other threads can set them while the program runs.
 * Mouse events are turned into pointer commands in window fractions, using the last position and
 * the held buttons kept between events. The hooks must be installed before the step that reads
 * them.
 */
#include "shell/qzapplication.h"

#include "core/qzversion.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysmisc.h"
#include "core/threads/qzmodule.h"
#include "platform/qzplatform_video.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzshell_frontend.h"
#include "shell/qzsyswin.h"
#include "shell/qzsyswin_windowstate.h"
#include "shell/rcsim_frontend.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
// Owned through this pointer: DestroyInstance deletes whatever it holds.
std::atomic<qzapplication*> instance = nullptr;
// Null selects the default for this hook and the next. This one is read at every Init, the folder
// hook once in the constructor.
std::atomic<qzapplication::frontend_factory> frontEndFactory = nullptr;
std::atomic<qzapplication::userfolder_setup> userFolderSetup = nullptr;

std::string ToUtf8(const qzstring& text)
{
    // The length is passed on explicitly, so the copy does not depend on a terminating zero.
    qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    return std::string(bytes.GetData(), bytes.GetLength());
}

// Stands in for the simulator's user-folder set-up until it exists: makes the folder and its "config/" and
// moves the log there. On failure the log stays where main put it.
void CreateUserFolders(const qzstring& folder)
{
    // Happens when neither environment variable gives an absolute path; nothing is created and the
    // log is not moved.
    if (folder.IsEmpty())
    {
        return;
    }
    const std::string path = ToUtf8(folder);
    std::error_code error;
    // Creates missing parents as well, and a folder that already exists is no error. The
    // error_code form reports a failure here instead of throwing.
    std::filesystem::create_directories(path + "config", error);
    if (error)
    {
        qzsysdebug::Debug(true, "qzapplication", "(user folder '%s' not created: %s)\n", path.c_str(),
                          error.message().c_str());
        return;
    }
    qzstring log = folder;
    // The count must match the length of the literal.
    log.AppendChars(6, "qz.log");
    qzsysdebug_SetLogFileName(log);
}

// Ignores both the language and the configuration flag.
qzshell_frontend* MakeDefaultFrontEnd(const qzstring_u8&, bool)
{
    return new qzshell_frontend();
}

bool IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}
} // namespace

qzapplication::qzapplication(const qzstring_u8& commandLine, const qzstring_u8& title, int32_t windowWidth,
                             int32_t windowHeight)
    : m_Title(title)
    , m_CommandLine(commandLine)
    , m_WindowWidth(windowWidth)
    , m_WindowHeight(windowHeight)
    , m_WindowAspect(windowWidth > 0 ? double(windowHeight) / double(windowWidth) : 1.0)
{
    // The program already works in its data folder (main), so data paths resolve before anything is read.
    userfolder_setup setup = userFolderSetup.load();
    (setup != nullptr ? setup : &CreateUserFolders)(GetUserDataFolder());
    // The log is emptied before the modules start, so their init line opens this run's file.
    qzsyslog_Init(false, false);
    qzmodule::InitAll();
}

qzapplication::~qzapplication()
{
    // Goes before the modules shut down, because the front end's destructor still saves the
    // settings.
    delete m_FrontEnd;
    m_FrontEnd = nullptr;
    qzmodule::ShutdownAll();
}

void qzapplication::DestroyFrontEnd()
{
    qzshell_frontend* frontEnd = m_FrontEnd;
    // Cleared before the delete, so GetFrontEnd already answers null while the destructor runs.
    m_FrontEnd = nullptr;
    delete frontEnd;
}

qzapplication* qzapplication::GetInstance()
{
    return instance.load();
}

void qzapplication::SetInstance(qzapplication* application)
{
    instance.store(application);
}

void qzapplication::DestroyInstance()
{
    // The pointer is swapped out first: GetInstance answers null during the destruction, and a
    // second call deletes null, which does nothing.
    delete instance.exchange(nullptr);
}

bool qzapplication::Init(double (&monitorSize)[2], const qzstring_u8& options)
{
    (void)options; // restarts hand their options over through m_RestartOptions
    // Changes the caller's array too, so both sides go on with the same size.
    NormaliseMonitorSize(monitorSize);
    // Only a pending restart is cleared; a quit that arrived meanwhile stays for the window thread to see.
    int32_t expected = kRestart;
    m_ExitRequest.compare_exchange_strong(expected, kRun);
    m_Running.exchange(true);
    m_StartMode = 0;
    m_MonitorSize[0] = monitorSize[0];
    m_MonitorSize[1] = monitorSize[1];

    const qzstring_u8 preferred = qzsysmisc::GetPreferredUiLanguage();
    qzsysdebug::Debug(false, QZ_PRODUCT_NAME, "preferred language = '%s'\n", preferred);
    const qzstring_u8 language = ChooseLanguage(m_CommandLine, preferred);

    qzsyswin_windowstate& state = qzsyswin::GetWindowState();
    state.hide_cursor = true;
    const bool loadConfiguration = !HasNoConfigOption(m_CommandLine);

    // The old front end must be gone before the new one is made: its destructor saves the
    // settings, which the new one may then load.
    delete m_FrontEnd;
    m_FrontEnd = nullptr;
    frontend_factory factory = frontEndFactory.load();
    m_FrontEnd = (factory != nullptr ? factory : &MakeDefaultFrontEnd)(language, loadConfiguration);

    state.min_client_width = 1200;
    state.min_client_height = 768;

    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    qzplatform_video::GetDesktopSize(screenWidth, screenHeight);
    // Without a front end, default-constructed settings stand in, so the geometry is still chosen.
    const qzshell_windowsettings settings =
        m_FrontEnd != nullptr ? m_FrontEnd->GetWindowSettings() : qzshell_windowsettings();
    const bool vrSession = m_FrontEnd != nullptr && m_FrontEnd->HasVrSystem();
    // Overwrites the window size given to the constructor; outside stored fullscreen it becomes 0
    // × 0, not known yet.
    ChooseGeometry(settings, vrSession, screenWidth, screenHeight, state, m_WindowWidth, m_WindowHeight,
                   m_WindowAspect);
    return true;
}

void qzapplication::HandleMouseEvent(double time, int32_t code, int32_t x, int32_t y, int32_t dx, int32_t dy,
                                     int32_t wheel, rcsim_frontend& frontEnd)
{
    // A window not sized yet counts as one pixel, so no fraction divides by zero.
    const int32_t width = std::max(1, m_WindowWidth);
    const int32_t height = std::max(1, m_WindowHeight);
    // With the last x at 1910, a motion of 30 and a width of 1920, x becomes 1919. The minimum
    // size of 1 also keeps the upper bound of the clamp from falling below 0.
    if (qzsyswin::GetWindowState().mouse_captured)
    {
        // The captured cursor stands still; the pointer is where the motion took it, up to the last pixel.
        x = std::clamp(m_MouseLast[0] + dx, 0, width - 1);
        y = std::clamp(m_MouseLast[1] + dy, 0, height - 1);
    }
    const double u = double(x) / width;
    const double v = double(y) / height;
    // Taken before m_MouseLast is updated below; afterwards the difference would be zero.
    const double moveU = double(x - m_MouseLast[0]) / width;
    const double moveV = double(y - m_MouseLast[1]) / height;
    const bool moved = x != m_MouseLast[0] || y != m_MouseLast[1];
    qzprogrammodule_registry& modules = frontEnd.GetModules();
    // Pointer 0 is the left button and 1 the right. The position is stored so that the first drag
    // step is measured from the press point.
    const auto press = [&](int32_t pointer, bool& held)
    {
        held = true;
        m_MouseLast[0] = x;
        m_MouseLast[1] = y;
        modules.PostPointerPress(time, pointer, pointer, u, v, m_PointerSize);
    };
    // A release without a recorded press is dropped, for instance one whose press went to another
    // window.
    const auto release = [&](int32_t pointer, bool& held)
    {
        if (held)
        {
            held = false;
            modules.PostPointerRelease(time, pointer, pointer, u, v, moveU, moveV, m_PointerSize);
        }
    };
    // Posts a complete click and leaves the held flag alone, so the button's own release that
    // follows is not posted a second time.
    const auto doubleClick = [&](int32_t pointer)
    {
        modules.PostPointerPress(time, pointer, pointer, u, v, m_PointerSize);
        modules.PostPointerRelease(time, pointer, pointer, u, v, 0.0, 0.0, m_PointerSize);
    };
    switch (code)
    {
    // Motion is posted once for each held button, so with both down two moves go out; with none
    // held just the front end's pointer follows.
    case 0:
        if (m_LeftHeld && moved)
        {
            modules.PostPointerMove(time, 0, 0, u, v, moveU, moveV, m_PointerSize);
        }
        if (m_RightHeld && moved)
        {
            modules.PostPointerMove(time, 1, 1, u, v, moveU, moveV, m_PointerSize);
        }
        // While the mouse is captured this is also the base to which the next motion is added.
        m_MouseLast[0] = x;
        m_MouseLast[1] = y;
        frontEnd.SetPointer(u, v);
        break;
    case 1:
        doubleClick(0);
        break;
    case 2:
        release(0, m_LeftHeld);
        break;
    case 3:
        press(0, m_LeftHeld);
        break;
    case 4:
        doubleClick(1);
        break;
    case 5:
        release(1, m_RightHeld);
        break;
    case 6:
        press(1, m_RightHeld);
        break;
    case 10:
    case 11:
        // A wheel value of 120 is passed on as 0.12.
        frontEnd.PostWheelEvent(time, u, v, wheel * 0.001);
        break;
    default:
        break; // the middle button and unknown codes reach the module only as the raw command
    }
    // Sent after the pointer commands. x and y are the captured position where that applies, dx
    // and dy the motion as it came in.
    modules.PostMouse(time, code, x, y, dx, dy, wheel);
}

int32_t qzapplication::ExchangeExitRequest(std::atomic<int32_t>& value, int32_t request)
{
    int32_t current = value.load();
    // A failed exchange reloads current, so a quit stored by another thread in the meantime ends
    // the loop. With 2 stored, a request of 1 changes nothing and returns 2; with 1 stored, a
    // request of 2 is stored and returns 1.
    while (current != kQuit && !value.compare_exchange_weak(current, request))
    {
    }
    return current;
}

qzstring_u8 qzapplication::JoinCommandLine(int argc, const char* const* argv)
{
    qzstring_u8 line;
    // Starts at 1 to leave out the program name. Arguments are not quoted, so one that contains
    // blanks can no longer be told from several.
    for (int i = 1; i < argc && argv != nullptr; ++i)
    {
        if (argv[i] == nullptr)
        {
            continue;
        }
        if (!line.IsEmpty())
        {
            line.AppendChars(1, " ");
        }
        line.AppendChars(std::strlen(argv[i]), argv[i]);
    }
    return line;
}

qzstring_u8 qzapplication::ChooseLanguage(const qzstring_u8& commandLine, const qzstring_u8& preferred)
{
    // Lowercased in a copy, so "-LANG=DE" works and yields "de".
    qzstring_u8 lower = commandLine;
    lower.ToLower();
    const int64_t at = lower.Find(qzstring_u8("-lang="));
    // Two letters must follow; a shorter tail would name no language file.
    if (at < 0 || uint64_t(at) + 8 > lower.GetLength())
    {
        return preferred;
    }
    // The option is six characters long and the two after it are the language. "-lang=de" has
    // length 8 and just passes the test above, "-lang=d" falls back to the preferred language, and
    // "-lang=deu" gives "de".
    return qzstring_u8::ConstructFromChars(2, lower.GetData() + at + 6);
}

bool qzapplication::HasNoConfigOption(const qzstring_u8& commandLine)
{
    // Matches anywhere in the line, also inside a longer argument; unlike in ChooseLanguage, the
    // line is not lowercased first.
    return commandLine.Find(qzstring_u8("-noconfig")) >= 0;
}

void qzapplication::NormaliseMonitorSize(double (&monitorSize)[2])
{
    // Written as negated comparisons so that not-a-number counts as unmeasured. One bad side
    // replaces both: 600 × 0 becomes 560 × 350.
    if (!(monitorSize[0] >= 1.0) || !(monitorSize[1] >= 1.0))
    {
        monitorSize[0] = 560.0;
        monitorSize[1] = 350.0;
    }
}

// The cases are tried in order: a VR mirror window, then fullscreen when no configuration was
// read, then the stored settings. The first two return early.
void qzapplication::ChooseGeometry(const qzshell_windowsettings& settings, bool vrSession, int32_t screenWidth,
                                   int32_t screenHeight, qzsyswin_windowstate& state, int32_t& windowWidth,
                                   int32_t& windowHeight, double& windowAspect)
{
    // Zero tells the later steps that the size is not known; just the stored fullscreen mode below
    // fills it in.
    windowWidth = 0;
    windowHeight = 0;
    windowAspect = 1.0;
    if (vrSession && !settings.vr_render_native_view_on_screen)
    {
        // A 3:2 window in the middle of the screen shows the headset's mirror.
        int32_t width = 0;
        int32_t height = 0;
        // Sized from the shorter side and cut to whole pixels. A 1920 × 1080 screen gives a width
        // of 1133 and a height of 756, so the frame runs from 393, 162 to 1526, 918.
        if (screenWidth < screenHeight)
        {
            width = int32_t(0.7 * screenWidth);
            height = int32_t(screenWidth * 0.4666666666666666);
        }
        else
        {
            width = int32_t(screenHeight * 1.0499999999999998);
            height = int32_t(0.7 * screenHeight);
        }
        const uint32_t left = uint32_t(screenWidth - width) / 2;
        const uint32_t top = uint32_t(screenHeight - height) / 2;
        state.frame[0] = int32_t(left);
        state.frame[1] = int32_t(top);
        state.frame[2] = int32_t(left) + width;
        state.frame[3] = int32_t(top) + height;
        state.fullscreen = false;
        // No window exists yet, so the capture itself waits for the window; the mark makes it stick.
        state.mouse_captured = true;
        return;
    }
    // The stored frame is not used here, and state.frame keeps what it held.
    if (settings.defaults_only)
    {
        state.fullscreen = true;
        state.fullscreen_frequency = 0;
        state.monitor_id = 0;
        return;
    }
    for (int i = 0; i < 4; ++i)
    {
        // Copied for fullscreen too, so the window state also knows the windowed frame.
        state.frame[i] = settings.window_frame[i];
    }
    // Reset first, since the state outlives a restart and may still say fullscreen from the start
    // before.
    state.fullscreen = false;
    if (settings.window_fullscreen)
    {
        state.fullscreen = true;
        windowWidth = settings.window_fullscreen_width;
        windowHeight = settings.window_fullscreen_height;
        windowAspect = windowWidth > 0 ? double(windowHeight) / double(windowWidth) : 1.0;
        state.fullscreen_frequency = settings.window_fullscreen_frequency;
        state.monitor_id = settings.window_fullscreen_monitor_id;
    }
}

qzstring qzapplication::GetUserDataFolder()
{
    std::string folder;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is ignored, as if unset. "/data" gives "/data/rcsim/"; otherwise
    // HOME "/home/u" gives "/home/u/.local/share/rcsim/".
    if (IsAbsolute(data))
    {
        folder = std::string(data) + "/rcsim/";
    }
    else if (IsAbsolute(home))
    {
        folder = std::string(home) + "/.local/share/rcsim/";
    }
    qzstring result;
    result.AppendChars(folder.size(), folder.c_str());
    return result;
}

void qzapplication::SetFrontEndFactory(frontend_factory factory)
{
    // Takes effect at the next Init; a front end that already exists stays.
    frontEndFactory.store(factory);
}

void qzapplication::SetUserFolderSetup(userfolder_setup setup)
{
    // Has no effect on an application object already constructed.
    userFolderSetup.store(setup);
}
