#include "core/qzversion.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> bytes = qztest_tempfolder::Read(path);
    return std::string(bytes.begin(), bytes.end());
}
} // namespace

// The built program on the test's X server: it empties the previous log, opens its window and ends cleanly
// on SIGTERM. A program that never opens its window fails after a generous wait; one that never ends fails on the
// test timeout.
TEST(rcsim, OpensItsWindowAndEndsOnTerminate)
{
    qztest_tempfolder data("rcsim_data");
    qztest_tempfolder user("rcsim_xdg");
    const std::string log = user.File("rcsim/qz.log");
    std::filesystem::create_directories(user.File("rcsim"));
    std::ofstream(log) << "line of the previous run\n";

    std::vector<std::string> environment = {"RCSIM_HEADLESS=1", "RCSIM_DATA=" + data.GetPath().string(),
                                            "XDG_DATA_HOME=" + user.GetPath().string()};
    // The preload comes before the sanitizer runtime that the program links; that order is fine for this purpose.
    std::string preload = std::string("LD_PRELOAD=") + QZ_LIBRARYPIN_PRELOAD;
    std::string sanitizer = "ASAN_OPTIONS=verify_asan_link_order=0";
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        if (text.rfind("LD_PRELOAD=", 0) == 0)
        {
            preload += ":" + text.substr(11);
        }
        else if (text.rfind("ASAN_OPTIONS=", 0) == 0)
        {
            sanitizer += ":" + text.substr(13);
        }
        else if (text.rfind("RCSIM_", 0) != 0 && text.rfind("XDG_DATA_HOME=", 0) != 0)
        {
            environment.push_back(text);
        }
    }
    environment.push_back(preload);
    environment.push_back(sanitizer);
    std::vector<char*> envp;
    for (std::string& text : environment)
    {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);
    std::string program = QZ_RCSIM_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    // Without stored settings the window opens full screen; a display that refuses opens a window instead.
    auto opened = [&]
    {
        const std::string text = ReadText(log);
        return text.find("  (fullscreen)") != std::string::npos || text.find("  (windowed mode)") != std::string::npos;
    };
    // Generous: sanitizers and a busy machine slow the start, and the wait ends as soon as the window is there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!opened())
    {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
        {
            FAIL() << "rcsim ended before its window opened:\n" << ReadText(log);
        }
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "rcsim opened no window within 120 s:\n" << ReadText(log);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string text = ReadText(log);
    EXPECT_EQ(text.find("previous run"), std::string::npos);
    EXPECT_NE(text.find(std::string("Program version ") + qzversion::GetVersionNumberText() + "\n"), std::string::npos);
    EXPECT_NE(text.find("memory=(physical="), std::string::npos);
    EXPECT_NE(text.find("init window:"), std::string::npos);
    EXPECT_NE(text.find("FUNC Shutdown"), std::string::npos);
    EXPECT_EQ(text.find("(fatal error initializing.)"), std::string::npos) << text;
    // The simulator's set-up made the whole user folder, not only the shell's "config/".
    for (const char* folder : {"aircraft", "aircraft_mod", "scenery", "config", "music", "screenshots", "recordings"})
    {
        EXPECT_TRUE(std::filesystem::is_directory(user.File(std::string("rcsim/") + folder))) << folder;
    }
}
