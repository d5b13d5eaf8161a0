#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"

#include <atomic>
#include <cstdint>

class rcsim_frontend;
class qzshell_frontend;
struct qzshell_windowsettings;
struct qzsyswin_windowstate;

// The one application object: what every thread of the running program shares about it (title, command
// line, user folder, monitor and window sizes, limits) and the two values every thread watches, the running
// flag and the exit request. Created by main before the window thread runs and destroyed at its end; its
// constructor resets the log and starts the core modules, its destructor shuts them down. Fields are written
// on the main thread before the render thread starts, or by the render thread's event handling.
class qzapplication
{
public:
    enum exit_request : int32_t
    {
        kRun = 0,
        kRestart = 1,
        kQuit = 2,
    };

    // Window size 0 × 0 means not known yet.
    qzapplication(const qzstring_u8& commandLine, const qzstring_u8& title, int32_t windowWidth, int32_t windowHeight);
    ~qzapplication();

    qzapplication(const qzapplication&) = delete;
    qzapplication& operator=(const qzapplication&) = delete;

    // The process-wide object; null before main makes it and after the window thread ends.
    // Fractions of the screen kept free: left, right, top, bottom.
    const float* GetScreenInsets() const { return m_ScreenInsets; }

    static qzapplication* GetInstance();
    static void SetInstance(qzapplication* application);
    static void DestroyInstance();

    // The per-start initialisation of the restart loop: language, configuration flag, a new front end and the
    // window geometry. monitorSize is in millimetres and raised to 560 × 350 when unmeasured. Always true.
    bool Init(double (&monitorSize)[2], const qzstring_u8& options);

    // Stores the request unless the program is already quitting: a quit is never lowered.
    void RequestExit(int32_t request) { ExchangeExitRequest(m_ExitRequest, request); }

    int32_t GetExitRequest() const { return m_ExitRequest.load(); }

    bool IsRunning() const { return m_Running.load(); }

    void SetRunning(bool running) { m_Running.exchange(running); }

    qzshell_frontend* GetFrontEnd() const { return m_FrontEnd; }

    // Deletes the front end (its destructor saves the settings) and clears the pointer.
    void DestroyFrontEnd();

    // The program's arguments (argv[1] on) joined with single blanks; empty for none or a null vector.
    static qzstring_u8 JoinCommandLine(int argc, const char* const* argv);

    // A mouse event of the window (code 0 move, 1/2/3 left double-click/release/press, 4/5/6 the same right,
    // 10 and 11 wheel) into pointer and wheel commands in fractions of the window, then always a raw mouse
    // command. While the mouse is captured the position follows the motion and stays inside the window. Render
    // thread.
    void HandleMouseEvent(double time, int32_t code, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t wheel,
                          rcsim_frontend& frontEnd);

    // Pieces of Init, pure so that they can be checked alone.
    static int32_t ExchangeExitRequest(std::atomic<int32_t>& value, int32_t request); // returns the old value
    static qzstring_u8 ChooseLanguage(const qzstring_u8& commandLine, const qzstring_u8& preferred);
    static bool HasNoConfigOption(const qzstring_u8& commandLine);
    static void NormaliseMonitorSize(double (&monitorSize)[2]);
    // Writes the window state and the application's window size for the next window. screen: the primary
    // screen in pixels (VR window placement only).
    static void ChooseGeometry(const qzshell_windowsettings& settings, bool vrSession, int32_t screenWidth,
                               int32_t screenHeight, qzsyswin_windowstate& state, int32_t& windowWidth,
                               int32_t& windowHeight, double& windowAspect);

    // The user data folder with a trailing "/": $XDG_DATA_HOME/rcsim/, else ~/.local/share/rcsim/; empty when
    // neither variable names an absolute folder.
    static qzstring GetUserDataFolder();

    // Hooks the program installs before the first application object is made.
    using frontend_factory = qzshell_frontend* (*)(const qzstring_u8& language, bool loadConfiguration);
    using userfolder_setup = void (*)(const qzstring& folder);
    static void SetFrontEndFactory(frontend_factory factory); // null: the shell's default front end
    static void SetUserFolderSetup(userfolder_setup setup);   // null: the shell's own folder set-up

    // clang-format off
    std::atomic<bool> m_Running = false;
    std::atomic<int32_t> m_ExitRequest = kRun; // written by exchange only
    qzstring_u8 m_Title;
    qzstring_u8 m_CommandLine;
    qzstring m_UserFolder;             // empty until the front end fills it
    qzstring_u8 m_RestartOptions;      // options a menu leaves for the next start
    int32_t m_StartMode = 0;
    double m_MonitorSize[2] = {400.0, 300.0}; // mm
    float m_ScreenInsets[4] = {};      // fractions kept free: left, right, top, bottom
    int32_t m_PhysicalMemory = 0;      // MB
    int32_t m_WindowWidth = 0;         // client pixels; 0 while not known
    int32_t m_WindowHeight = 0;
    double m_WindowAspect = 1.0;       // height / width; 1 while the width is not known
    int32_t m_ImmediatePresent = 0;
    int32_t m_FrameRateLimit = 0;      // frames per second; below 30 no limit; 0 also asks for vertical sync
    double m_PointerSize = 0.004;
    int32_t m_MouseLast[2] = {};       // window pixels, y up; render thread
    bool m_LeftHeld = false;
    bool m_RightHeld = false;
    // clang-format on

private:
    qzshell_frontend* m_FrontEnd = nullptr; // owned; replaced at every start
};
