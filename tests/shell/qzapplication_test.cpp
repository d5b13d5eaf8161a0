#include "core/strings/qzstring_u8.h"
#include "shell/qzapplication.h"
#include "shell/qzshell_frontend.h"
#include "shell/qzstring_u8_tostd.h"
#include "shell/qzsyswin_windowstate.h"
#include "support/qztest_application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

namespace
{
// A front end that remembers how it was made and answers with the settings a test gives it.
struct recording_frontend : qzshell_frontend
{
    static inline int made = 0;
    static inline std::string language;
    static inline bool loadConfiguration = false;
    static inline qzshell_windowsettings settings;

    static qzshell_frontend* Make(const qzstring_u8& lang, bool load)
    {
        ++made;
        language = ToStd(lang);
        loadConfiguration = load;
        return new recording_frontend();
    }

    qzshell_windowsettings GetWindowSettings() const override { return settings; }
};
} // namespace

TEST(qzapplication, ExitRequestNeverLeavesQuitOnceSet)
{
    std::atomic<int32_t> request = qzapplication::kRun;
    std::atomic<bool> wrongAfterQuit = false;
    auto writer = [&](int32_t value, int quitRound)
    {
        bool sawQuit = false;
        for (int round = 0; round < 10000; ++round)
        {
            const int32_t wanted = round == quitRound ? qzapplication::kQuit : value;
            const int32_t old = qzapplication::ExchangeExitRequest(request, wanted);
            sawQuit = sawQuit || old == qzapplication::kQuit || wanted == qzapplication::kQuit;
            if (sawQuit && request.load() != qzapplication::kQuit)
            {
                wrongAfterQuit = true;
            }
        }
    };
    std::thread restarts(writer, qzapplication::kRestart, -1);
    std::thread quits(writer, qzapplication::kRestart, 5000);
    restarts.join();
    quits.join();
    EXPECT_FALSE(wrongAfterQuit.load());
    EXPECT_EQ(request.load(), qzapplication::kQuit);
}

TEST(qzapplication, CommandLineJoinsArgumentsWithSingleBlanks)
{
    const char* arguments[] = {"rcsim", "-lang=de", nullptr, "-noconfig"};
    EXPECT_EQ(ToStd(qzapplication::JoinCommandLine(4, arguments)), "-lang=de -noconfig");
    EXPECT_EQ(ToStd(qzapplication::JoinCommandLine(1, arguments)), "");
    EXPECT_EQ(ToStd(qzapplication::JoinCommandLine(3, nullptr)), "");
}

TEST(qzapplication, LanguageOptionTakesTwoLettersWhateverTheirCase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"-LANG=DE", "de"}, {"-x -Lang=Fr -y", "fr"}, {"-lang=d", "en"}, {"-lang=", "en"},
        {"", "en"},         {"lang=de", "en"},
    };
    for (const auto& [line, language] : cases)
    {
        SCOPED_TRACE(line);
        EXPECT_EQ(ToStd(qzapplication::ChooseLanguage(qzstring_u8::ConstructFromCString(line), "en")), language);
    }
}

TEST(qzapplication, NoConfigOptionIsExactAndCaseSensitive)
{
    const std::pair<const char*, bool> cases[] = {
        {"-noconfig", true}, {"-lang=de -noconfig -x", true}, {"-NOCONFIG", false}, {"-noconfi", false}, {"", false},
    };
    for (const auto& [line, found] : cases)
    {
        SCOPED_TRACE(line);
        EXPECT_EQ(qzapplication::HasNoConfigOption(qzstring_u8::ConstructFromCString(line)), found);
    }
}

TEST(qzapplication, UnmeasuredMonitorBecomes560By350)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double cases[][4] = {
        {0, 0, 560, 350}, {0.5, 300, 560, 350}, {600, 0.99, 560, 350}, {nan, 300, 560, 350}, {600, 340, 600, 340}};
    for (const auto& c : cases)
    {
        double size[2] = {c[0], c[1]};
        qzapplication::NormaliseMonitorSize(size);
        EXPECT_EQ(size[0], c[2]);
        EXPECT_EQ(size[1], c[3]);
    }
}

TEST(qzapplication, GeometryFollowsVrDefaultsStoredFrameOrFullScreen)
{
    qzshell_windowsettings stored;
    stored.defaults_only = false;
    stored.window_frame[0] = 10;
    stored.window_frame[1] = 20;
    stored.window_frame[2] = 1210;
    stored.window_frame[3] = 820;
    qzshell_windowsettings storedFull = stored;
    storedFull.window_fullscreen = true;
    storedFull.window_fullscreen_width = 1600;
    storedFull.window_fullscreen_height = 900;
    storedFull.window_fullscreen_frequency = 75;
    storedFull.window_fullscreen_monitor_id = 2;
    qzshell_windowsettings nativeView;
    nativeView.vr_render_native_view_on_screen = true;

    struct geometry_case
    {
        const char* name;
        qzshell_windowsettings settings;
        bool vr;
        int32_t screen[2];
        bool fullscreen;
        int32_t frame[4];
        int32_t size[2];
        double aspect;
        int32_t frequency;
        int32_t monitor;
        bool captured;
    };

    // clang-format off
    const geometry_case cases[] = {
        {"vr landscape", qzshell_windowsettings(), true, {1920, 1080}, false, {393, 162, 1526, 918}, {0, 0}, 1.0, 0, 0, true},
        {"vr portrait", qzshell_windowsettings(), true, {1080, 1920}, false, {162, 708, 918, 1211}, {0, 0}, 1.0, 0, 0, true},
        {"vr native view, defaults", nativeView, true, {1920, 1080}, true, {0, 0, 0, 0}, {0, 0}, 1.0, 0, 0, false},
        {"defaults only", qzshell_windowsettings(), false, {1920, 1080}, true, {0, 0, 0, 0}, {0, 0}, 1.0, 0, 0, false},
        {"stored frame", stored, false, {1920, 1080}, false, {10, 20, 1210, 820}, {0, 0}, 1.0, 0, 0, false},
        {"stored full screen", storedFull, false, {1920, 1080}, true, {10, 20, 1210, 820}, {1600, 900}, 0.5625, 75, 2, false},
    };
    // clang-format on
    for (const geometry_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzsyswin_windowstate state;
        int32_t width = -1;
        int32_t height = -1;
        double aspect = -1.0;
        qzapplication::ChooseGeometry(c.settings, c.vr, c.screen[0], c.screen[1], state, width, height, aspect);
        EXPECT_EQ(state.fullscreen, c.fullscreen);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(state.frame[i], c.frame[i]) << i;
        }
        EXPECT_EQ(width, c.size[0]);
        EXPECT_EQ(height, c.size[1]);
        EXPECT_DOUBLE_EQ(aspect, c.aspect);
        EXPECT_EQ(state.fullscreen_frequency, c.frequency);
        EXPECT_EQ(state.monitor_id, c.monitor);
        EXPECT_EQ(state.mouse_captured, c.captured);
    }
}

TEST(qzapplication, ConstructionMakesUserFolderAndEmptiesItsLog)
{
    qztest_tempfolder data("qztest_xdg_previous");
    const std::string folder = data.GetPath().string() + "/rcsim/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "qz.log") << "line of the previous run\n";
    setenv("XDG_DATA_HOME", data.GetPath().c_str(), 1);
    qzapplication* application = new qzapplication(qzstring_u8(), qzstring_u8("rcsim test"), 0, 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder + "config"));
    const qzstring log = qzsysdebug_GetLogFileName();
    EXPECT_EQ(ToStd(qzstring_u8::ConstructFromString(log)), folder + "qz.log");
    const std::vector<uint8_t> content = qztest_tempfolder::Read(folder + "qz.log");
    EXPECT_EQ(std::string(content.begin(), content.end()).find("previous run"), std::string::npos);
    EXPECT_EQ(application->GetExitRequest(), qzapplication::kRun);
    EXPECT_FALSE(application->IsRunning());
    EXPECT_DOUBLE_EQ(application->m_WindowAspect, 1.0);
    delete application;
    unsetenv("XDG_DATA_HOME");
    qzsysdebug_SetLogFileName(qzstring("qz.log"));
}

TEST(qzapplication, InitMakesFrontEndFromTheCommandLine)
{
    qztest_application test("-LANG=DE -noconfig");
    qzapplication::SetFrontEndFactory(&recording_frontend::Make);
    recording_frontend::made = 0;
    recording_frontend::settings = qzshell_windowsettings();
    qzapplication& application = test.Get();
    application.RequestExit(qzapplication::kRestart);
    double monitor[2] = {0, 0};
    EXPECT_TRUE(application.Init(monitor, qzstring_u8()));
    EXPECT_EQ(recording_frontend::made, 1);
    EXPECT_EQ(recording_frontend::language, "de");
    EXPECT_FALSE(recording_frontend::loadConfiguration);
    EXPECT_EQ(application.GetExitRequest(), qzapplication::kRun);
    EXPECT_TRUE(application.IsRunning());
    EXPECT_EQ(application.m_MonitorSize[0], 560.0);
    EXPECT_EQ(application.m_MonitorSize[1], 350.0);
    EXPECT_EQ(qzsyswin::GetWindowState().min_client_width, 1200);
    EXPECT_TRUE(qzsyswin::GetWindowState().hide_cursor);

    // A quit that arrived before the start stays a quit.
    application.RequestExit(qzapplication::kQuit);
    application.RequestExit(qzapplication::kRestart);
    EXPECT_TRUE(application.Init(monitor, qzstring_u8()));
    EXPECT_EQ(recording_frontend::made, 2);
    EXPECT_EQ(application.GetExitRequest(), qzapplication::kQuit);
}

TEST(qzapplication, EmptyCommandLineHasNoOptions)
{
    qztest_application test("");
    qzapplication::SetFrontEndFactory(&recording_frontend::Make);
    double monitor[2] = {400, 300};
    test.Get().Init(monitor, qzstring_u8());
    EXPECT_TRUE(recording_frontend::loadConfiguration);
    EXPECT_EQ(recording_frontend::language.size(), 2u);
}
