// The built console server as a process on 127.0.0.1: its console output comes through a pipe, and every wait is
// for a line it writes or for an answer of the network, bounded only so that a failure ends.
#include "core/strings/qzstring.h"
#include "core/threads/qzsystimer.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_serverinfo.h"
#include "net/qzsysnet_startup.h"
#include "net/qzsysnet_udpsocket.h"
#include "support/qztest_netclient.h"
#include "support/qztest_tempfolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
constexpr uint32_t kServerProcessLoopback = 0x7F000001;
constexpr double kServerProcessPatience = 60.0; // s: only a failing test waits this long

int32_t ServerProcessFreePort()
{
    qzsysnet_udpsocket probe;
    return probe.Open(kServerProcessLoopback, 0, false) ? probe.GetLocalPort() : 0;
}

bool ServerProcessPortIsFree(int32_t port)
{
    qzsysnet_udpsocket probe;
    return probe.Open(kServerProcessLoopback, port, false);
}

// A game port whose next port, the voice port, is free too.
int32_t ServerProcessFreePortPair()
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const int32_t port = ServerProcessFreePort();
        if (port != 0 && port < 65535 && ServerProcessPortIsFree(port + 1))
        {
            return port;
        }
    }
    return 0;
}

// One rcsim_server process with its standard output on a pipe, in a folder of its own.
class ServerProcess
{
public:
    ServerProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
                  const std::string& preload = std::string())
        : m_Folder("rcsim_server")
    {
        std::vector<std::string> environment = extraEnvironment;
        std::string sanitizer = "ASAN_OPTIONS=verify_asan_link_order=0";
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text = *entry;
            if (text.rfind("ASAN_OPTIONS=", 0) == 0)
            {
                sanitizer += ":" + text.substr(13);
            }
            else if (text.rfind("RCSIM_SERVER_PASSWORD=", 0) != 0 && text.rfind("LD_PRELOAD=", 0) != 0)
            {
                environment.push_back(text);
            }
        }
        environment.push_back(sanitizer);
        if (!preload.empty())
        {
            environment.push_back("LD_PRELOAD=" + preload);
        }
        std::vector<char*> envp;
        for (std::string& text : environment)
        {
            envp.push_back(text.data());
        }
        envp.push_back(nullptr);
        std::vector<std::string> words = {QZ_RCSIM_SERVER_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
        {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);

        int pipeEnds[2] = {-1, -1};
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        const std::string folder = m_Folder.GetPath().string();
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (posix_spawn(&m_Child, words[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        {
            m_Child = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        m_Output = pipeEnds[0];
    }

    ~ServerProcess()
    {
        if (m_Child > 0 && !m_Ended)
        {
            kill(m_Child, SIGKILL);
            int status = 0;
            waitpid(m_Child, &status, 0);
        }
        if (m_Output >= 0)
        {
            close(m_Output);
        }
    }

    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool IsRunning() const { return m_Child > 0 && !m_Ended; }

    // Reads the output until it holds text; false after seconds or at the end of the output.
    bool WaitForOutput(const std::string& text, double seconds = kServerProcessPatience)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (m_Text.find(text) == std::string::npos)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(int(left.count())))
            {
                return m_Text.find(text) != std::string::npos;
            }
        }
        return true;
    }

    // Waits up to seconds for the process to end and reads the rest of its output: its exit code, or -1 when it
    // did not end in time or ended by a signal.
    int WaitForExit(double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (!m_Ended)
        {
            const pid_t done = waitpid(m_Child, &status, WNOHANG);
            if (done == m_Child)
            {
                m_Ended = true;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline)
            {
                return -1;
            }
            ReadSome(5);
        }
        while (ReadSome(1000))
        {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool Terminate() { return kill(m_Child, SIGTERM) == 0; }

    const std::string& GetText() const { return m_Text; }

    std::string ReadLogFile() const
    {
        std::ifstream in(m_Folder.File("qz_server.log"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    // False at the end of the output.
    bool ReadSome(int milliseconds)
    {
        pollfd entry{m_Output, POLLIN, 0};
        if (poll(&entry, 1, milliseconds) <= 0)
        {
            return true;
        }
        char buffer[4096];
        const ssize_t got = read(m_Output, buffer, sizeof(buffer));
        if (got <= 0)
        {
            return false;
        }
        m_Text.append(buffer, size_t(got));
        return true;
    }

    qztest_tempfolder m_Folder;
    pid_t m_Child = -1;
    int m_Output = -1;
    bool m_Ended = false;
    std::string m_Text;
};

bool ServerProcessUntil(const std::function<bool()>& condition, const std::function<void()>& retry = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kServerProcessPatience);
    for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i)
    {
        if (condition())
        {
            return true;
        }
        if (retry && i % 100 == 99)
        {
            retry();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

int32_t ServerProcessEvents(qzsysnet& client, uint8_t type)
{
    std::lock_guard<std::mutex> lock(client.GetMutex());
    int32_t count = 0;
    for (uint64_t i = 0; i < client.GetEventQueue().GetCount(); ++i)
    {
        count += client.GetEventQueue()[i].GetType() == type ? 1 : 0;
    }
    return count;
}

bool ServerProcessFound(qzsysnet& client, int32_t port, const qzstring& name)
{
    std::lock_guard<std::mutex> lock(client.GetMutex());
    for (const qzsysnet_serverinfo& entry : client.GetFoundSessions())
    {
        if (entry.port == port && entry.address == kServerProcessLoopback && entry.GetName() == name)
        {
            return true;
        }
    }
    return false;
}
} // namespace

// A central server and a game server that registers with it, as two processes; a client's internet search
// finds the game server, joins it, and is told the session closed when the game server is ended.
TEST(rcsim_server, GameServerFoundThroughTheCentralServerClosesInOrder)
{
    qzsystimer_Start();
    qzsysnet_Shutdown();
    // The default central port when nothing else on this machine holds it; else a free one given with -csp.
    const int32_t centralPort = ServerProcessPortIsFree(51000) ? 51000 : ServerProcessFreePort();
    const int32_t gamePort = ServerProcessFreePortPair();
    ASSERT_NE(centralPort, 0);
    ASSERT_NE(gamePort, 0);
    const std::string port = std::to_string(centralPort);
    const std::vector<std::string> centralPortOption =
        centralPort == 51000 ? std::vector<std::string>{} : std::vector<std::string>{"-csp" + port};

    std::vector<std::string> centralArguments = {"-c", "-p" + port, "-vcoff"};
    centralArguments.insert(centralArguments.end(), centralPortOption.begin(), centralPortOption.end());
    ServerProcess central(centralArguments, {});
    ASSERT_TRUE(central.IsRunning());
    ASSERT_TRUE(central.WaitForOutput("central server is running")) << central.GetText();
    EXPECT_TRUE(central.WaitForOutput("central root server = ':" + port + "'\n"));
    EXPECT_TRUE(central.WaitForOutput("(port=" + port + ")"));

    // The password from the environment: never on the command line, never in the output.
    std::vector<std::string> gameArguments = {"-p" + std::to_string(gamePort), "-sNorthField", "-csh127.0.0.1"};
    gameArguments.insert(gameArguments.end(), centralPortOption.begin(), centralPortOption.end());
    ServerProcess game(gameArguments, {"RCSIM_SERVER_PASSWORD=fly123"});
    ASSERT_TRUE(game.IsRunning());
    ASSERT_TRUE(game.WaitForOutput("server is running (ip=")) << game.GetText();
    EXPECT_TRUE(game.WaitForOutput("password='(set)'"));
    EXPECT_TRUE(game.WaitForOutput("central root server = '127.0.0.1:" + port + "'\n"));

    qzstring error;
    ASSERT_EQ(qzsysnet_Startup(qzstring("127.0.0.1"), error, centralPort), 1);
    ASSERT_TRUE(qzsysnet_WaitForCentralServer(kServerProcessPatience));
    auto client = std::make_unique<qzsysnet>(512, 512);
    qztest_StartNetClient(*client);
    // The game server is listed once it has registered and answered the central server's probe.
    ASSERT_TRUE(client->SendDiscovery(false, 0));
    ASSERT_TRUE(ServerProcessUntil([&] { return ServerProcessFound(*client, gamePort, qzstring("NorthField")); },
                                   [&] { client->SendDiscovery(false, 0); }))
        << game.GetText() << central.GetText();

    ASSERT_TRUE(client->QueueJoin(qzsysnet_playerinfo::Build(qzstring("pilot\x07one"), true, 1, 0.05,
                                                             qzstring("fly123"), qzsysnet_gameconditions()),
                                  qzstring("127.0.0.1"), gamePort, false));
    ASSERT_TRUE(
        ServerProcessUntil([&] { return ServerProcessEvents(*client, 4) + ServerProcessEvents(*client, 5) > 0; }));
    ASSERT_EQ(ServerProcessEvents(*client, 4), 1);
    // The main loop prints the list within its second; the bell in the name shows as '?'.
    ASSERT_TRUE(game.WaitForOutput("playerlist (1 players):\n")) << game.GetText();
    ASSERT_TRUE(game.WaitForOutput("  player 1:  id=1  name='pilot?one'  master=1  ip=127.0.0.1:"));

    ASSERT_TRUE(game.Terminate());
    EXPECT_EQ(game.WaitForExit(2.0), 0) << game.GetText();
    EXPECT_TRUE(ServerProcessUntil([&] { return ServerProcessEvents(*client, 1) == 1; }));
    EXPECT_TRUE(game.GetText().find("fly123") == std::string::npos);
    // The console and the file show the same lines, prefixes without module names.
    const std::string log = game.ReadLogFile();
    EXPECT_EQ(log, game.GetText());
    EXPECT_EQ(log.find("-server:"), std::string::npos);
    EXPECT_EQ(log.find("-qzsysnet"), std::string::npos);

    ASSERT_TRUE(central.Terminate());
    EXPECT_EQ(central.WaitForExit(2.0), 0) << central.GetText();
    client.reset();
    qzsysnet_Shutdown();
}

// Without sockets the start fails: the error lines, and exit code 1.
TEST(rcsim_server, AFailedStartEndsWithExitCodeOne)
{
    ServerProcess server({"-p" + std::to_string(ServerProcessFreePort()), "-vcoff"}, {}, QZ_NOSOCKET_PRELOAD);
    ASSERT_TRUE(server.IsRunning());
    EXPECT_EQ(server.WaitForExit(kServerProcessPatience), 1);
    EXPECT_NE(server.GetText().find("ERROR:  unable to start server due to the following error:\n"), std::string::npos)
        << server.GetText();
    EXPECT_NE(server.GetText().find(":                           Unable to initialize the socket layer.\n"),
              std::string::npos);
    EXPECT_EQ(server.ReadLogFile(), server.GetText());
}

// -vcoff starts no voice-chat server and writes no voice-chat line; without it the voice server runs on the game
// port + 1.
TEST(rcsim_server, VoiceChatRunsBesideTheGamePortUnlessSwitchedOff)
{
    const int32_t gamePort = ServerProcessFreePortPair();
    ASSERT_NE(gamePort, 0);
    {
        ServerProcess server({"-p" + std::to_string(gamePort), "-vcoff"}, {});
        ASSERT_TRUE(server.WaitForOutput("server is running (ip="));
        ASSERT_TRUE(server.Terminate());
        EXPECT_EQ(server.WaitForExit(2.0), 0);
        EXPECT_EQ(server.GetText().find("voicechat"), std::string::npos) << server.GetText();
        EXPECT_EQ(server.GetText().find("virtual server"), std::string::npos);
    }
    ServerProcess server({"-p" + std::to_string(gamePort)}, {});
    ASSERT_TRUE(server.WaitForOutput("voicechat server is running (")) << server.GetText();
    EXPECT_TRUE(server.WaitForOutput(":" + std::to_string(gamePort + 1) + ")\n"));
    ASSERT_TRUE(server.Terminate());
    EXPECT_EQ(server.WaitForExit(2.0), 0);
}
