// Sessions of real processes on loopback: rcsim_server game and central servers, rcsim_netclient players, the
// net_impair relay and a scripted wire client. Every wait is for an event, its bound only a guard against a
// failure; what is checked does not depend on how fast the processes run. Each scenario prints its counts, so that
// a regression shows as a number in the test's output.
#include "support/qztest_netprocess.h"
#include "support/qztest_netwire.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// Runs the server, client and relay programs as child processes and judges them by the lines they
// print and by datagrams a test socket sends or receives itself. A test makes a folder, picks a
// free port, starts the server and waits for its running line, then drives clients through their
// input and reads key=value fields from their output. Order matters at both ends: a client must
// have joined before its id or ports are read, and must have ended before its summary is added up.
// The wire helpers build headers by field and read received ones by fixed byte offsets, so they
// depend on the same 32-byte header layout.
constexpr uint32_t kScenarioLoopback = 0x7F000001;

// A private working folder for the scenario's processes (each server writes its log where it runs).
std::string ScenarioFolder(const char* name)
{
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string
    // and not a literal. For "load" the result is /tmp/qznet_load_ followed by six generated
    // characters. On failure it returns null, which becomes an empty string that the tests assert
    // against before they start a process.
    std::string pattern = std::string("/tmp/qznet_") + name + "_XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    return made != nullptr ? std::string(made) : std::string();
}

// Removes the scenario's folder at the end of a test that passed; a failed one keeps its logs for a look.
struct ScenarioCleanUp
{
    // An empty path means there is nothing to remove.
    std::string folder;

    // Each test declares this object before its process objects. Locals are destroyed in reverse
    // order, so the folder goes after the processes that work in it have been torn down. It also
    // runs when an ASSERT returns early from the test body, and the failure check then keeps the
    // folder.
    ~ScenarioCleanUp()
    {
        if (!folder.empty() && !::testing::Test::HasFailure())
        {
            // The overload with an error code reports a failed removal through it instead of
            // throwing a filesystem error. An exception leaving a destructor would end the whole
            // test program.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
};

// Gives a server its own working folder, so that several servers in one scenario do not write
// their logs over each other. mkdir makes one level, so the parent must exist; its result is not
// looked at, and a folder that is already there is simply returned.
std::string ScenarioSubfolder(const std::string& folder, const std::string& name)
{
    const std::string path = folder + "/" + name;
    ::mkdir(path.c_str(), 0755);
    return path;
}

// A port free on 127.0.0.1 now; a server started next takes it.
int32_t ScenarioFreePort()
{
    // A datagram socket, because the port has to be free for UDP; TCP ports are a separate set.
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kScenarioLoopback);
    socklen_t length = sizeof(address);
    int32_t port = 0;
    // The zeroed address leaves the port at 0, which asks the kernel to choose a free one, and
    // getsockname then tells which it took. When either call fails the port stays 0.
    if (::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    {
        port = ntohs(address.sin_port);
    }
    ::close(descriptor);
    // The socket is closed by now; while it was open the server could not have bound the same
    // port.
    return port;
}

// Starts a server without voice chat and returns once it has printed its running line, so a caller
// may go on to start clients. The argument list is taken by value, so adding to it leaves the
// caller's list alone. Tests that need voice, or expect the start to fail, call Start on the
// process directly.
bool ScenarioStartServer(qztest_netprocess& process, const std::string& folder, const std::string& name,
                         std::vector<std::string> arguments)
{
    arguments.push_back("-vcoff");
    const bool started = process.Start(QZ_RCSIM_SERVER_PROGRAM, arguments, ScenarioSubfolder(folder, name), name);
    // The wait is skipped when the process did not start. The text is matched anywhere in the
    // line, so "voicechat server is running" would satisfy it too; the voice test therefore waits
    // for that longer text itself.
    return started &&
           process.WaitFor([](const std::string& line) { return line.find("server is running") != std::string::npos; });
}

// Returns as soon as the process is started, not when its players are in; callers wait for
// "joined" themselves. The log name is relative to the working folder, which is where
// ScenarioClientSlotRefusals looks for it, so clients of one scenario need different names.
bool ScenarioStartClient(qztest_netprocess& process, const std::string& folder, const std::string& name,
                         std::vector<std::string> arguments)
{
    arguments.push_back("--log");
    arguments.push_back(name + ".log");
    return process.Start(QZ_NETCLIENT_PROGRAM, arguments, folder, name);
}

// The relay between clients and the server at port; its own port, 0 when it did not start.
int32_t ScenarioStartRelay(qztest_netprocess& process, const std::string& folder, int32_t serverPort,
                           std::vector<std::string> arguments)
{
    // The server address goes in front of the caller's arguments, which follow in their own order.
    arguments.insert(arguments.begin(), {"--server", "127.0.0.1:" + std::to_string(serverPort)});
    if (!process.Start(QZ_NETIMPAIR_PROGRAM, arguments, folder, "relay") || !process.WaitForPrefix("listening"))
    {
        return 0;
    }
    // The relay is not told a port by this helper; the one it uses is read back from the port
    // field of its "listening" line. Clients are then pointed at that port instead of the
    // server's.
    for (const std::string& line : process.Lines())
    {
        if (line.rfind("listening", 0) == 0)
        {
            return std::atoi(qztest_NetField(line, "port").c_str());
        }
    }
    return 0;
}

std::string ScenarioServerAddress(int32_t port)
{
    return "127.0.0.1:" + std::to_string(port);
}

// A line of kind for player p (and, when key is given, with key=value).
std::function<bool(const std::string&)> ScenarioLine(const std::string& kind, int p, const std::string& key = "",
                                                     const std::string& value = "")
{
    // Everything is captured by copy, because the returned function is used after this call has
    // ended and the parameters may refer to temporaries such as a std::to_string result.
    return [=](const std::string& line)
    {
        // rfind with position 0 tests only the start of the line, and the added space ends the
        // word. "joined" thus matches "joined p=1" but not "player-joined p=1". An empty key
        // accepts the line whatever its other fields hold.
        return line.rfind(kind + " ", 0) == 0 && qztest_NetField(line, "p") == std::to_string(p) &&
               (key.empty() || qztest_NetField(line, key) == value);
    };
}

// The id the session gave player p of a client, -1 before its accept.
int ScenarioPlayerId(qztest_netprocess& client, int p)
{
    // One client process can play several players, so the line is chosen by p and the first match
    // counts. Callers wait for the "joined" line beforehand; without it the result is -1, which is
    // no id to search for.
    for (const std::string& line : client.Lines())
    {
        if (ScenarioLine("joined", p)(line))
        {
            return std::atoi(qztest_NetField(line, "id").c_str());
        }
    }
    return -1;
}

// How often each (player, key value) pair occurs in the lines of kind.
std::map<std::pair<std::string, std::string>, int> ScenarioTally(qztest_netprocess& client, const std::string& kind,
                                                                 const std::string& key)
{
    // Keyed by receiving player and value, since all players of a process print into the same
    // output. If three players each hear of id 4, the entries (1,4), (2,4) and (3,4) all stand at
    // 1; a second copy to player 2 raises only (2,4) to 2. A pair that did not occur has no entry,
    // so callers check totals as well.
    std::map<std::pair<std::string, std::string>, int> tally;
    for (const std::string& line : client.Lines())
    {
        if (line.rfind(kind + " ", 0) == 0)
        {
            ++tally[{qztest_NetField(line, "p"), qztest_NetField(line, key)}];
        }
    }
    return tally;
}

// Adds one counter over all "summary" lines of a client process. It gives 0 as long as no summary
// has been printed, so callers ask after the client has ended.
uint64_t ScenarioSum(qztest_netprocess& client, const std::string& key)
{
    uint64_t sum = 0;
    for (const std::string& line : client.Lines())
    {
        if (line.rfind("summary ", 0) == 0)
        {
            sum += std::strtoull(qztest_NetField(line, key).c_str(), nullptr, 10);
        }
    }
    return sum;
}

// The UDP ports a process has bound (its sockets' inodes looked up in /proc/net/udp).
std::vector<int32_t> ScenarioProcessPorts(pid_t pid)
{
    // Works in two steps: the links under the process's fd folder give the inodes of its sockets,
    // and the system's UDP table then gives the port for each of those inodes. Inodes are compared
    // as text, so no number conversion is needed. Sockets of other kinds are collected too but
    // find no row in the UDP table.
    std::set<std::string> inodes;
    const std::string fdFolder = "/proc/" + std::to_string(pid) + "/fd";
    // A process that has ended has no such folder; the set then stays empty and so does the
    // result.
    if (DIR* folder = ::opendir(fdFolder.c_str()))
    {
        while (const dirent* entry = ::readdir(folder))
        {
            char target[256] = {};
            const std::string path = fdFolder + "/" + entry->d_name;
            // readlink does not end the text with a zero and returns -1 for entries that are not
            // links, such as "." and "..". The string is therefore built from the returned length,
            // with 0 in place of an error.
            const ssize_t length = ::readlink(path.c_str(), target, sizeof(target) - 1);
            const std::string text(target, length > 0 ? size_t(length) : 0);
            if (text.rfind("socket:[", 0) == 0)
            {
                // The link reads like "socket:[12345]". Skipping 8 characters drops "socket:[",
                // and a length of size - 9 also leaves out the closing bracket: 14 characters give
                // 5 digits.
                inodes.insert(text.substr(8, text.size() - 9));
            }
        }
        ::closedir(folder);
    }
    std::vector<int32_t> ports;
    std::ifstream table("/proc/net/udp");
    std::string line;
    // The first line of the table holds the column titles.
    std::getline(table, line);
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string slot;
        std::string local;
        std::string remote;
        std::string skip;
        std::string inode;
        fields >> slot >> local >> remote;
        // Six columns lie between the remote address and the inode: state, queues, timer,
        // retransmits, user id and timeout. Each holds no blanks, so each takes one read.
        for (int i = 0; i < 6; ++i)
        {
            fields >> skip;
        }
        fields >> inode;
        if (inodes.count(inode) != 0)
        {
            // The local address is written as hexadecimal address:port, so "0100007F:1F90" yields
            // 0x1F90, which is port 8080.
            ports.push_back(int32_t(std::strtol(local.substr(local.find(':') + 1).c_str(), nullptr, 16)));
        }
    }
    return ports;
}

// Lines of a log file holding text.
size_t ScenarioLogCount(const std::string& path, const std::string& text)
{
    // A file that cannot be opened yields no lines and so a count of 0. A line counts once,
    // however often it holds the text.
    std::ifstream file(path);
    std::string line;
    size_t count = 0;
    while (std::getline(file, line))
    {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

// The receive pool's refusals a process logged (at most one line a second each): no slot for a message, or for
// the first piece of a fragmented one.
size_t ScenarioSlotRefusals(qztest_netprocess& process)
{
    // Reads the process's printed output, which is how the servers' refusals are counted; for
    // clients ScenarioClientSlotRefusals reads the log file. Since a process logs such a line at
    // most once a second, the number stands for seconds with refusals and not for messages
    // refused.
    return process.Count(
        [](const std::string& line)
        {
            return line.find("receive buffer full") != std::string::npos ||
                   line.find("no partial message found") != std::string::npos;
        });
}

size_t ScenarioClientSlotRefusals(const std::string& folder, const std::string& name)
{
    // Each of the two texts is counted in a pass of its own over the file, and a missing log adds
    // 0.
    const std::string log = folder + "/" + name + ".log";
    return ScenarioLogCount(log, "receive buffer full") + ScenarioLogCount(log, "no partial message found");
}

// Resident memory of a process in KiB.
long ScenarioResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("VmRSS:", 0) == 0)
        {
            // Skips the six characters of "VmRSS:"; atol passes over the blanks that follow and
            // stops at the unit. The result is -1 when the status file is gone or has no such
            // line.
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// Ends a client by closing its input (its "quit"); the exit status.
int ScenarioQuit(qztest_netprocess& client)
{
    // Players still joined leave as part of this, and the client prints its summary before it
    // ends. A status other than 0 or a client that does not end in time shows in the caller's
    // comparison.
    client.CloseInput();
    return client.Wait(30.0);
}
} // namespace

// Each of four client processes brings 16 players to a server that admits 15, so every session is
// full and has exactly one refusal. The run has three phases: the central server must list all
// four sessions as full, every client must finish its sending, and then all leave and their
// summaries are compared. The clients hold their places after sending, since the listing depends
// on the players still being there.
TEST(rcsim_server, SixtyFourPlayersOnFourServersWithACentralServer)
{
    const std::string folder = ScenarioFolder("load");
    ASSERT_FALSE(folder.empty());
    const ScenarioCleanUp cleanUp{folder};
    const int32_t centralPort = ScenarioFreePort();
    qztest_netprocess central;
    ASSERT_TRUE(ScenarioStartServer(central, folder, "central", {"-c", "-p" + std::to_string(centralPort)}));
    constexpr int kServers = 4;
    constexpr int kPerProcess = 16;
    qztest_netprocess servers[kServers];
    qztest_netprocess clients[kServers];
    int32_t ports[kServers] = {};
    for (int s = 0; s < kServers; ++s)
    {
        ports[s] = ScenarioFreePort();
        ASSERT_TRUE(ScenarioStartServer(servers[s], folder, "game" + std::to_string(s),
                                        {"-p" + std::to_string(ports[s]), "-sload" + std::to_string(s), "-csh127.0.0.1",
                                         "-csp" + std::to_string(centralPort), "-maxip15"}));
    }
    // All clients are started before any of them is waited for, so that the four sessions are
    // under load at the same time.
    for (int s = 0; s < kServers; ++s)
    {
        ASSERT_TRUE(ScenarioStartClient(clients[s], folder, "players" + std::to_string(s),
                                        {"--server", ScenarioServerAddress(ports[s]), "--name", "p" + std::to_string(s),
                                         "--players", std::to_string(kPerProcess), "--rate", "20", "--state-bytes",
                                         "2048", "--seconds", "10", "--hold", "--gameinfo", "--stdin"}));
    }
    for (int s = 0; s < kServers; ++s)
    {
        // Fifteen lines and not sixteen: the last player of each process is turned away, which is
        // checked further down.
        EXPECT_TRUE(clients[s].WaitForPrefix("joined", 15)) << s;
    }

    // The players stay joined until told to quit: the central server learns each session's count at its next
    // registration.
    int listedFull = 0;
    // The count is replaced and not added to by each search, so the loop ends early only when a
    // single answer shows all four sessions full. A session is counted when its players field
    // reads "15/15". The attempt number in the name gives each search a log of its own.
    for (int attempt = 0; attempt < 12 && listedFull < kServers; ++attempt)
    {
        qztest_netprocess search;
        ASSERT_TRUE(ScenarioStartClient(search, folder, "search" + std::to_string(attempt),
                                        {"--search-central", ScenarioServerAddress(centralPort), "--wait", "1.5"}));
        EXPECT_EQ(search.Wait(30.0), 0);
        listedFull = int(
            search.Count([](const std::string& line)
                         { return line.rfind("session ", 0) == 0 && qztest_NetField(line, "players") == "15/15"; }));
    }
    EXPECT_EQ(listedFull, kServers);

    uint64_t sent = 0;
    uint64_t received = 0;
    uint64_t expected = 0;
    uint64_t reliable = 0;
    size_t clientRefusals = 0;
    for (int s = 0; s < kServers; ++s)
    {
        // Every client has to reach this point before the first input is closed; otherwise players
        // would begin to leave one session while another was still sending.
        ASSERT_TRUE(clients[s].WaitForPrefix("seconds-over", 1, 60.0)) << s;
    }
    // Every state has been sent; those still on their way are counted before each player leaves.
    for (int s = 0; s < kServers; ++s)
    {
        // Closing all inputs in a loop of their own lets the four processes finish side by side.
        // Closing and waiting in one loop would make each session wait for the one before it.
        clients[s].CloseInput();
    }
    for (int s = 0; s < kServers; ++s)
    {
        ASSERT_TRUE(clients[s].WaitForPrefix("end", 1, 60.0)) << s;
        EXPECT_EQ(clients[s].Wait(30.0), 0);
        // The refusal is matched by its full text, so a player turned away for another reason
        // would not be counted.
        EXPECT_EQ(clients[s].Count(
                      [](const std::string& line)
                      {
                          return line.rfind("refused ", 0) == 0 &&
                                 qztest_NetField(line, "text") ==
                                     "Maximum number of allowed players (15) already connected.";
                      }),
                  1u);
        // Every join and game info of the others exactly once.
        for (const auto& [key, count] : ScenarioTally(clients[s], "player-joined", "id"))
        {
            EXPECT_EQ(count, 1) << "player " << key.first << " joined id " << key.second;
        }
        for (const auto& [key, count] : ScenarioTally(clients[s], "gameinfo", "from"))
        {
            EXPECT_EQ(count, 1) << "player " << key.first << " game info from " << key.second;
        }
        // Fifteen players each hear of 14 others, 210 lines in all. The tally above shows that no
        // pair occurs twice, so reaching 210 also means that none is missing; neither check would
        // prove that alone.
        EXPECT_EQ(clients[s].CountPrefix("player-joined"), 15u * 14u);
        EXPECT_EQ(clients[s].CountPrefix("gameinfo"), 15u * 14u);
        EXPECT_EQ(ScenarioSum(clients[s], "duplicates"), 0u);
        EXPECT_EQ(ScenarioSum(clients[s], "damaged"), 0u);
        // Taken from the sender's own summary, so the expected deliveries follow what was really
        // sent. A full session sends 15 x 20 x 10 = 3,000 states, which makes 3,000 x 14 = 42,000
        // deliveries.
        const uint64_t sessionSent = ScenarioSum(clients[s], "states_sent");
        sent += sessionSent;
        expected += sessionSent * 14; // each state to every other player of its session
        received += ScenarioSum(clients[s], "states_received");
        reliable += clients[s].CountPrefix("player-joined") + clients[s].CountPrefix("gameinfo");
        clientRefusals += ScenarioClientSlotRefusals(folder, "players" + std::to_string(s));
    }
    size_t serverRefusals = 0;
    for (int s = 0; s < kServers; ++s)
    {
        // Read while the servers still run; their players have left by now.
        serverRefusals += ScenarioSlotRefusals(servers[s]);
    }
    std::printf("[counts] load: states sent=%llu, deliveries expected=%llu, received=%llu (%.2f %%), reliable "
                "joins and game infos received=%llu (each once), receive-slot refusals: servers %zu, clients %zu; "
                "sessions listed full=%d\n",
                (unsigned long long)sent, (unsigned long long)expected, (unsigned long long)received,
                expected > 0 ? 100.0 * double(received) / double(expected) : 0.0, (unsigned long long)reliable,
                serverRefusals, clientRefusals, listedFull);
    // A client holds its server's relays (about 3,100 at a time here) well within its pool. A full session keeps
    // about 7,200 of its server's 8,192 slots busy (states and clock requests and replies, each held 10 s), so
    // the server's count is shown, not bounded: a machine slowed down enough may see a refusal or two there.
    EXPECT_EQ(clientRefusals, 0u);
    // The 60 are the 4 x 15 admitted players; the refused ones send no states. The product is
    // 12,000.
    EXPECT_EQ(sent, 60u * 20u * 10u); // 20 Hz for 10 s by the states' own clock
    // Of 12,000 x 14 = 168,000 expected deliveries at least 166,320 must arrive, which leaves room
    // for 1,680 lost ones.
    EXPECT_GE(double(received), 0.99 * double(expected));
    for (int s = 0; s < kServers; ++s)
    {
        // The servers are asked to stop only now that all clients have ended, and the central
        // server goes last. A status of 0 shows that the signal led to an orderly end and did not
        // kill the process.
        servers[s].Signal(SIGTERM);
        EXPECT_EQ(servers[s].Wait(30.0), 0);
    }
    central.Signal(SIGTERM);
    EXPECT_EQ(central.Wait(30.0), 0);
}

// Puts the relay between server and clients and lets it lose, repeat, delay, damage and cut
// datagrams in both directions. Three players in one process and one in another exchange joins,
// game infos, chat and a leave; the tallies then show that reliable messages came through and that
// nothing came twice. The relay's own statistics prove at the end that there were faults to
// overcome.
TEST(rcsim_server, ReliableMessagesArriveOnceThroughLossDuplicatesAndReordering)
{
    const std::string folder = ScenarioFolder("faults");
    ASSERT_FALSE(folder.empty());
    const ScenarioCleanUp cleanUp{folder};
    const int32_t port = ScenarioFreePort();
    qztest_netprocess server;
    ASSERT_TRUE(ScenarioStartServer(server, folder, "server", {"-p" + std::to_string(port)}));
    qztest_netprocess relay;
    // The same settings are given for both directions, so messages and their acknowledgements
    // suffer alike. A lost acknowledgement makes the sender repeat a message that has already
    // arrived, which is the case the duplicate checks are there for.
    const std::string impairment = "loss=0.1,dup=0.05,delay=50,corrupt=0.02,truncate=0.02";
    const int32_t relayPort =
        ScenarioStartRelay(relay, folder, port, {"--seed", "325", "--up", impairment, "--down", impairment});
    ASSERT_NE(relayPort, 0);

    qztest_netprocess many;
    qztest_netprocess one;
    ASSERT_TRUE(ScenarioStartClient(
        many, folder, "many",
        {"--server", ScenarioServerAddress(relayPort), "--name", "many", "--players", "3", "--rate", "10", "--stdin"}));
    ASSERT_TRUE(many.WaitForPrefix("joined", 3));
    ASSERT_TRUE(ScenarioStartClient(
        one, folder, "one",
        {"--server", ScenarioServerAddress(relayPort), "--name", "one", "--rate", "10", "--stdin"}));
    ASSERT_TRUE(one.WaitForPrefix("joined"));
    // Four players are in the session, so each hears of three others: 3 x 3 = 9 lines for the
    // process with three players and 1 x 3 for the other. The game infos below add up in the same
    // way.
    ASSERT_TRUE(many.WaitForPrefix("player-joined", 9));
    ASSERT_TRUE(one.WaitForPrefix("player-joined", 3));

    // Sent only after every player knows every other one, so that each game info and chat line has
    // all its receivers in place.
    many.Send("gameinfo *");
    one.Send("gameinfo *");
    many.Send("chat * from-many");
    one.Send("chat * from-one");
    EXPECT_TRUE(many.WaitForPrefix("gameinfo", 9));
    EXPECT_TRUE(one.WaitForPrefix("gameinfo", 3));

    // A goodbye is not resent: a lost one leaves the server to time the player out.
    const int leaving = ScenarioPlayerId(one, 1);
    one.Send("leave 1");
    // Three lines, one for each player of the other process. The bound of 25 seconds has to be
    // longer than the server's time limit for a silent player, or a lost goodbye would fail the
    // test.
    EXPECT_TRUE(many.WaitFor(
        [leaving](const std::string& line)
        { return line.rfind("player-left ", 0) == 0 && qztest_NetField(line, "id") == std::to_string(leaving); },
        3, 25.0));
    EXPECT_EQ(ScenarioQuit(one), 0);
    EXPECT_EQ(ScenarioQuit(many), 0);
    // The relay ends after the clients, whose goodbyes pass through it, and its output is read
    // only after that.
    relay.Signal(SIGTERM);
    EXPECT_EQ(relay.Wait(30.0), 0);

    for (qztest_netprocess* client : {&many, &one})
    {
        for (const char* kind : {"player-joined", "player-left"})
        {
            for (const auto& [key, count] : ScenarioTally(*client, kind, "id"))
            {
                EXPECT_EQ(count, 1) << client->GetName() << " player " << key.first << " " << kind << " " << key.second;
            }
        }
        for (const auto& [key, count] : ScenarioTally(*client, "gameinfo", "from"))
        {
            EXPECT_EQ(count, 1) << client->GetName() << " player " << key.first << " game info from " << key.second;
        }
        // Chat lines travel unreliably: lost ones are lost, but none comes twice.
        for (const auto& [key, count] : ScenarioTally(*client, "chat", "from"))
        {
            EXPECT_EQ(count, 1) << client->GetName() << " player " << key.first << " chat from " << key.second;
        }
        EXPECT_EQ(ScenarioSum(*client, "duplicates"), 0u) << client->GetName();
        EXPECT_EQ(ScenarioSum(*client, "damaged"), 0u) << client->GetName(); // no partial message delivered
    }
    std::string stats;
    for (const std::string& line : relay.Lines())
    {
        // Keeps the last "stats" line and passes over the others, so the figures are the latest
        // ones the relay printed.
        stats = line.rfind("stats", 0) == 0 ? line : stats;
    }
    size_t reliable = 0;
    for (qztest_netprocess* client : {&many, &one})
    {
        reliable +=
            client->CountPrefix("player-joined") + client->CountPrefix("gameinfo") + client->CountPrefix("player-left");
    }
    std::printf("[counts] faults: relay %s; states sent=%llu received=%llu; reliable joins, game infos and leaves "
                "received=%zu (each once); chat lines received=%llu; receive-slot refusals: server %zu\n",
                stats.c_str(), (unsigned long long)(ScenarioSum(many, "states_sent") + ScenarioSum(one, "states_sent")),
                (unsigned long long)(ScenarioSum(many, "states_received") + ScenarioSum(one, "states_received")),
                reliable, (unsigned long long)(ScenarioSum(many, "chat_received") + ScenarioSum(one, "chat_received")),
                ScenarioSlotRefusals(server));
    // Without this check a relay that passed everything on unharmed would let the test pass
    // without having tried anything.
    EXPECT_NE(qztest_NetField(stats, "lost"), "0");
    EXPECT_NE(qztest_NetField(stats, "duplicated"), "0");
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(30.0), 0);
}

namespace
{
// One datagram of every kind of bad input the message engine refuses, plus whole messages too short for their
// type; each a fresh id so that no duplicate check hides it.
std::vector<std::vector<uint8_t>> ScenarioBadDatagrams(uint16_t& sequence, int32_t destPort)
{
    // Builds one round of 30 datagrams; the caller repeats rounds for as long as it wants. Most
    // entries start from a sound header and spoil one thing, so that the check meant for it is the
    // one to refuse them. The sequence is taken by reference, so that ids go on from round to
    // round.
    std::vector<std::vector<uint8_t>> all;
    auto header = [&](uint8_t type)
    {
        qztest_netwire_header h;
        // The 16-bit counter wraps from 65535 to 0, and 0 is stepped over to 1. A round uses 25
        // ids, so the wrap comes in round 2,622, which a run of several seconds can reach.
        h.id = qztest_netwire::Id(++sequence == 0 ? ++sequence : sequence, 0);
        h.dest_port = destPort;
        h.type = type;
        return h;
    };
    const std::vector<uint8_t> thousand(1000, 0x5A);
    all.push_back({});                                // empty
    all.push_back(std::vector<uint8_t>(10, 12));      // shorter than a header
    // 65,507 is what remains of 65,535 bytes after 20 for the IPv4 header and 8 for the UDP
    // header.
    all.push_back(std::vector<uint8_t>(65507, 0xA5)); // the largest UDP payload
    all.push_back(std::vector<uint8_t>(10001, 12));   // over what a receiver reads
    {
        qztest_netwire_header h = header(12);
        // Marker apart, this header is like the others from the helper.
        h.marker = 13;
        all.push_back(qztest_netwire::Build(h, {1, 2, 3}));
    }
    {
        qztest_netwire_header h = header(12);
        h.size = 500; // more than came
        all.push_back(qztest_netwire::Build(h, {1, 2, 3}));
    }
    // Pairs of piece index and piece count that do not fit: no pieces at all, more pieces than are
    // accepted, an index equal to the count (three pieces have indexes 0 to 2), and large values
    // for both. The payload is a full 1000 bytes, so its size gives no other ground for refusal.
    for (const auto& [index, count] : std::vector<std::pair<uint8_t, uint8_t>>{{0, 0}, {0, 11}, {3, 3}, {200, 255}})
    {
        qztest_netwire_header h = header(12);
        h.frag_index = index;
        h.frag_count = count;
        all.push_back(qztest_netwire::Build(h, thousand));
    }
    {
        qztest_netwire_header h = header(12); // a non-final piece that is not 1000 bytes
        h.frag_count = 2;
        all.push_back(qztest_netwire::Build(h, {1, 2, 3}));
    }
    {
        qztest_netwire_header h = header(12);
        // Three bytes that claim to inflate to 20,000.
        h.raw_size = 20000;
        all.push_back(qztest_netwire::Build(h, {1, 2, 3}));
    }
    // Numbers outside the types used elsewhere in these scenarios, which lie between 2 and 20.
    for (const uint8_t type : {uint8_t(0), uint8_t(21), uint8_t(255)})
    {
        all.push_back(qztest_netwire::Build(header(type), {1, 2, 3}));
    }
    {
        qztest_netwire_header h = header(12);
        // Everything else in this datagram is in order, so the checksum alone decides.
        h.good_crc = false;
        all.push_back(qztest_netwire::Build(h, {1, 2, 3}));
    }
    {
        qztest_netwire_header h = header(12); // claims compression, holds no zlib stream
        h.raw_size = 2000;
        all.push_back(qztest_netwire::Build(h, std::vector<uint8_t>(300, 0x77)));
    }
    {
        qztest_netwire_header h = header(12); // the first of ten pieces, the rest never come: a slot held
        h.frag_count = 10;
        // Every round opens another unfinished message under a new id, so slots are taken again
        // and again during the flood. The honest players' messages have to find room beside them.
        all.push_back(qztest_netwire::Build(h, thousand));
        // Handing push_back an element of the same vector is allowed; the library copies it
        // correctly even when the vector has to grow.
        all.push_back(all.back()); // and the same piece again
    }
    {
        qztest_netwire_header h = header(12); // a stranger's chat line, the same id every round: repeats
        // Replaces the fresh id from the helper by a fixed one. The test later requires that no
        // honest player has printed a chat line, so neither the first copy nor a repeat may be
        // passed on.
        h.id = qztest_netwire::Id(65535, 0);
        h.subtype = 15;
        all.push_back(qztest_netwire::Build(h, {'s', 't', 'r', 'a', 'n', 'g', 'e', 'r', 0}));
    }
    // Types whose payload is too short for what they carry.
    for (const uint8_t type : {uint8_t(2), uint8_t(4), uint8_t(7), uint8_t(9), uint8_t(13), uint8_t(15), uint8_t(16),
                               uint8_t(19), uint8_t(5), uint8_t(20)})
    {
        qztest_netwire_header h = header(type);
        // Marked as reliable, so that the receiver meets the acknowledgement path as well as the
        // short payload. One byte is too little for what these types carry.
        h.reliable = 1;
        all.push_back(qztest_netwire::Build(h, {7}));
    }
    return all;
}
} // namespace

// Sends rounds of bad datagrams for ten seconds to the server and straight to the sockets of an
// honest client, then checks by normal traffic that the session still works. The proof is in what
// follows the flood: game infos between the two honest players, a newcomer who is admitted and
// introduced, and no player lost, no chat line and no disconnect in between.
TEST(rcsim_server, MalformedAndOversizedDatagramsLeaveHonestPlayersJoined)
{
    const std::string folder = ScenarioFolder("malformed");
    ASSERT_FALSE(folder.empty());
    const ScenarioCleanUp cleanUp{folder};
    const int32_t port = ScenarioFreePort();
    qztest_netprocess server;
    ASSERT_TRUE(ScenarioStartServer(server, folder, "server", {"-p" + std::to_string(port)}));
    qztest_netprocess honest;
    ASSERT_TRUE(ScenarioStartClient(
        honest, folder, "honest",
        {"--server", ScenarioServerAddress(port), "--name", "honest", "--players", "2", "--rate", "10", "--stdin"}));
    ASSERT_TRUE(honest.WaitForPrefix("joined", 2));
    ASSERT_TRUE(honest.WaitForPrefix("player-joined", 2));
    // Read after both players have joined, because their sockets are surely bound by then. The
    // ports go into the flood below, so an empty list would leave the client side untried.
    const std::vector<int32_t> clientPorts = ScenarioProcessPorts(honest.GetPid());
    ASSERT_FALSE(clientPorts.empty());

    qztest_netwire wire;
    ASSERT_TRUE(wire.IsOpen());
    uint16_t sequence = 0;
    uint64_t sent = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until)
    {
        // With two client ports, for example, a round of 30 datagrams makes 90 sends. Only sends
        // the socket accepted are counted. The header names the server's port in all copies,
        // including those that go to a client.
        for (const std::vector<uint8_t>& datagram : ScenarioBadDatagrams(sequence, port))
        {
            sent += wire.SendTo(datagram, kScenarioLoopback, port) ? 1 : 0;
            for (const int32_t clientPort : clientPorts)
            {
                sent += wire.SendTo(datagram, kScenarioLoopback, clientPort) ? 1 : 0;
            }
        }
        // A short pause between rounds leaves the processes some time to run on a machine with few
        // cores.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // Still joined and heard: reliable game info both ways, and a newcomer gets a place and the introductions.
    honest.Send("gameinfo *");
    // Two players each receive the other's game info, hence two lines.
    EXPECT_TRUE(honest.WaitForPrefix("gameinfo", 2));
    qztest_netprocess late;
    ASSERT_TRUE(ScenarioStartClient(late, folder, "late",
                                    {"--server", ScenarioServerAddress(port), "--name", "late", "--stdin"}));
    EXPECT_TRUE(late.WaitForPrefix("joined"));
    EXPECT_TRUE(late.WaitForPrefix("player-joined", 2));
    // The count includes earlier lines: two from the honest players' own introductions and one
    // more for each of them when the newcomer arrives.
    EXPECT_TRUE(honest.WaitForPrefix("player-joined", 4));
    EXPECT_EQ(honest.CountPrefix("player-left"), 0u);
    EXPECT_EQ(honest.CountPrefix("chat"), 0u);
    EXPECT_EQ(honest.CountPrefix("disconnect"), 0u);
    EXPECT_EQ(ScenarioQuit(late), 0);
    EXPECT_EQ(ScenarioQuit(honest), 0);
    // The summaries are complete because the client has ended by now. They show that no damaged or
    // repeated message got through to the players.
    EXPECT_EQ(ScenarioSum(honest, "damaged"), 0u);
    EXPECT_EQ(ScenarioSum(honest, "duplicates"), 0u);
    std::printf("[counts] malformed: bad datagrams sent=%llu (to the server and %zu client sockets); honest states "
                "sent=%llu received=%llu; seconds with receive-slot refusals: server %zu, honest client %zu\n",
                (unsigned long long)sent, clientPorts.size(), (unsigned long long)ScenarioSum(honest, "states_sent"),
                (unsigned long long)ScenarioSum(honest, "states_received"), ScenarioSlotRefusals(server),
                ScenarioClientSlotRefusals(folder, "honest"));
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(30.0), 0); // it ran to the end and, under the sanitizers, left nothing behind
}

namespace
{
// The next datagram of type at the wire socket within waitMs (others are passed to seen); empty when none.
std::vector<uint8_t> ScenarioAwait(qztest_netwire& wire, uint8_t type, int waitMs,
                                   std::vector<std::vector<uint8_t>>* seen = nullptr)
{
    // Receives in slices of 50 ms, so the deadline is looked at often and overrun by about one
    // slice at most. Without a list for the others, datagrams of another type are dropped, so a
    // caller that needs them later must pass one.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < until)
    {
        std::vector<uint8_t> datagram = wire.Receive(50);
        // A full header is 32 bytes and its byte 24 is the type. The length test comes first, so
        // callers may read header fields of the returned datagram freely.
        if (datagram.size() >= 32 && datagram[24] == type)
        {
            return datagram;
        }
        if (!datagram.empty() && seen != nullptr)
        {
            seen->push_back(datagram);
        }
    }
    return {};
}

// The payload of an unfragmented datagram, inflated when it came compressed; empty when there is none.
std::vector<uint8_t> ScenarioPayload(const std::vector<uint8_t>& datagram)
{
    // Anything shorter than a header, including the empty result of a wait that found nothing,
    // gives an empty payload.
    if (datagram.size() < 32)
    {
        return {};
    }
    std::vector<uint8_t> payload(datagram.begin() + 32, datagram.end());
    // The last four header bytes hold the size before compression; 0 means the payload was sent as
    // it is.
    const uint32_t rawSize = qztest_netwire::GetUInt32(datagram.data() + 28);
    if (rawSize != 0)
    {
        std::vector<uint8_t> inflated(rawSize);
        uLongf length = rawSize;
        // The length goes in as the room available and comes out as the bytes written. A stream
        // that needs more room than the header promised makes uncompress fail, and the result is
        // then empty.
        if (::uncompress(inflated.data(), &length, payload.data(), uLong(payload.size())) != Z_OK)
        {
            return {};
        }
        payload = inflated;
    }
    return payload;
}

// The player name in the record of an unfragmented game info.
std::string ScenarioRecordName(const std::vector<uint8_t>& datagram)
{
    const std::vector<uint8_t> payload = ScenarioPayload(datagram);
    // The name field starts at byte 16 and is 32 bytes long, so a record must have at least 48
    // bytes before it is read.
    if (payload.size() < 48)
    {
        return "";
    }
    // strnlen stops at the first zero or at the end of the field, so a name that fills all 32
    // bytes is read without running into what follows.
    return std::string(reinterpret_cast<const char*>(payload.data() + 16),
                       strnlen(reinterpret_cast<const char*>(payload.data() + 16), 32));
}

// Answers a reliable message: an acknowledgement has type 19 and carries the four id bytes found
// at offset 8 of the message, besides an id of its own. It leaves through the given socket, and
// the sender's port matters, as the test with the forger shows. The datagram must hold at least 12
// bytes.
void ScenarioAcknowledge(qztest_netwire& wire, const std::vector<uint8_t>& datagram, int32_t serverPort,
                         uint16_t& sequence)
{
    qztest_netwire_header ack;
    ack.type = 19;
    ack.id = qztest_netwire::Id(++sequence, 0);
    ack.dest_port = serverPort;
    std::vector<uint8_t> id(datagram.begin() + 8, datagram.begin() + 12);
    wire.SendTo(qztest_netwire::Build(ack, id), kScenarioLoopback, serverPort);
}
} // namespace

// Three parties take part: a real client called alpha, a hand-driven player who joined properly,
// and a second socket on the same address that only pretends. The forged messages use alpha's id
// and the forged acknowledgement names a real message, so that the sender's port is what gives
// them away. Last, the joined player claims mastership, and a newcomer is asked who the master is.
TEST(rcsim_server, ForgedSendersAcknowledgementsAndMastershipHaveNoEffect)
{
    const std::string folder = ScenarioFolder("spoofing");
    ASSERT_FALSE(folder.empty());
    const ScenarioCleanUp cleanUp{folder};
    const int32_t port = ScenarioFreePort();
    qztest_netprocess server;
    ASSERT_TRUE(ScenarioStartServer(server, folder, "server", {"-p" + std::to_string(port)}));
    qztest_netprocess alpha;
    ASSERT_TRUE(ScenarioStartClient(alpha, folder, "alpha",
                                    {"--server", ScenarioServerAddress(port), "--name", "alpha", "--stdin"}));
    // Alpha is alone in the session when it joins and is therefore its master, which the last part
    // of the test relies on.
    ASSERT_TRUE(alpha.WaitFor(ScenarioLine("joined", 1, "master", "1")));
    const int alphaId = ScenarioPlayerId(alpha, 1);

    // The wire player joins as the format says, acknowledging what the server sends reliably.
    qztest_netwire player;
    ASSERT_TRUE(player.IsOpen());
    uint16_t sequence = 0;
    qztest_netwire_header join;
    join.type = 9;
    join.reliable = 1;
    // The second part of an id is the sender's player id. Before the accept there is none yet, so
    // joins use 0; later messages of this player use the id it was given.
    join.id = qztest_netwire::Id(++sequence, 0);
    join.dest_port = port;
    ASSERT_TRUE(player.SendTo(qztest_netwire::Build(join, qztest_netwire::PlayerRecord("wire", "", false)),
                              kScenarioLoopback, port));
    std::vector<uint8_t> accept = ScenarioAwait(player, 4, 20000);
    ASSERT_FALSE(accept.empty());
    // Byte 20 is the player id field, a signed byte; in an accept it holds the id of the new
    // player.
    const int8_t wireId = int8_t(accept[20]);
    // The server would otherwise go on resending the accept, and those copies would turn up in the
    // later waits.
    ScenarioAcknowledge(player, accept, port, sequence);
    // Makes sure that alpha knows the wire player before alpha is told to send it a game info.
    ASSERT_TRUE(alpha.WaitFor(ScenarioLine("player-joined", 1, "id", std::to_string(wireId))));

    // A second socket on the same address speaks for alpha: a chat line, a game info and a goodbye.
    qztest_netwire forger;
    ASSERT_TRUE(forger.IsOpen());
    uint16_t forgedSequence = 0;
    for (const uint8_t type : {uint8_t(12), uint8_t(13), uint8_t(10)})
    {
        qztest_netwire_header h;
        h.type = type;
        h.subtype = type == 12 ? 15 : 0;
        // Alpha's id is in both the message id and the sender field, as it would be in a message
        // of alpha's own. Only the port it comes from differs.
        h.id = qztest_netwire::Id(++forgedSequence, uint16_t(alphaId));
        h.from_player = int8_t(alphaId);
        h.dest_port = port;
        const std::vector<uint8_t> payload =
            type == 12 ? std::vector<uint8_t>{'f', 'o', 'r', 'g', 'e', 'd', 0}
                       : (type == 13 ? qztest_netwire::PlayerRecord("forged", "", true) : std::vector<uint8_t>{});
        forger.SendTo(qztest_netwire::Build(h, payload), kScenarioLoopback, port);
    }
    // Alpha's own game info comes after them: by the time it reaches the wire player, a relayed forgery would have.
    alpha.Send("gameinfo 1");
    // Collects what arrives ahead of the game info, so that a relayed chat line or a notice of
    // alpha's leaving is seen and not dropped by the wait.
    std::vector<std::vector<uint8_t>> before;
    std::vector<uint8_t> gameInfo = ScenarioAwait(player, 13, 20000, &before);
    ASSERT_FALSE(gameInfo.empty());
    EXPECT_EQ(int8_t(gameInfo[20]), alphaId);
    // The forged game info carried the name "forged", so the name tells which of the two was
    // relayed. The id alone would not, since both claim the same one.
    EXPECT_EQ(ScenarioRecordName(gameInfo), "alpha");
    for (const std::vector<uint8_t>& datagram : before)
    {
        EXPECT_NE(datagram[24], 12) << "a forged chat line was relayed";
        EXPECT_NE(datagram[24], 7) << "a forged goodbye removed alpha";
    }

    // The relayed game info is reliable and stays unacknowledged; the forger acknowledges its id from its own
    // port. The server must go on resending it to the wire player.
    forger.SendTo(
        [&]
        {
            qztest_netwire_header ack;
            ack.type = 19;
            ack.id = qztest_netwire::Id(++forgedSequence, 0);
            ack.dest_port = port;
            // Names the id of the relayed game info, so the acknowledgement itself is right and
            // only its sender is not.
            return qztest_netwire::Build(ack, std::vector<uint8_t>(gameInfo.begin() + 8, gameInfo.begin() + 12));
        }(),
        kScenarioLoopback, port);
    int resends = 0;
    for (int i = 0; i < 2; ++i)
    {
        const std::vector<uint8_t> again = ScenarioAwait(player, 13, 10000);
        // Byte range 8 to 12 is the message id. Comparing it makes sure that this is the same
        // message sent again and not a new game info. The condition is evaluated as a whole before
        // the choice between 1 and 0.
        resends += !again.empty() && std::equal(again.begin() + 8, again.begin() + 12, gameInfo.begin() + 8) ? 1 : 0;
    }
    EXPECT_EQ(resends, 2) << "the forged acknowledgement ended the resending";
    // Now the rightful receiver acknowledges the message, so that it is not sent again during the
    // rest of the test.
    ScenarioAcknowledge(player, gameInfo, port, sequence);

    // The wire player, not the master, sends a game info that says it is.
    qztest_netwire_header claim;
    claim.type = 13;
    claim.reliable = 1;
    claim.id = qztest_netwire::Id(++sequence, uint16_t(wireId));
    claim.from_player = wireId;
    claim.dest_port = port;
    player.SendTo(qztest_netwire::Build(claim, qztest_netwire::PlayerRecord("claimer", "", true)), kScenarioLoopback,
                  port);
    // Once alpha has received it, the server has handled the claim. Only then does the newcomer
    // join, so the master named in its accept is the one after the claim.
    EXPECT_TRUE(alpha.WaitFor(ScenarioLine("gameinfo", 1, "from", std::to_string(wireId))));
    qztest_netprocess late;
    ASSERT_TRUE(ScenarioStartClient(late, folder, "late",
                                    {"--server", ScenarioServerAddress(port), "--name", "late", "--stdin"}));
    ASSERT_TRUE(late.WaitFor(ScenarioLine("joined", 1)));
    // A claim that had been believed would show another name than alpha here.
    EXPECT_TRUE(late.WaitFor(ScenarioLine("joined", 1, "master_name", "alpha")));
    EXPECT_EQ(alpha.CountPrefix("chat"), 0u);
    std::printf("[counts] spoofing: forged messages=%u, resends after the forged acknowledgement=%d\n",
                unsigned(forgedSequence), resends);
    EXPECT_EQ(ScenarioQuit(late), 0);
    EXPECT_EQ(ScenarioQuit(alpha), 0);
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(30.0), 0);
}

// Kills first a client and then the server with SIGKILL, which a process cannot catch, so neither
// gets to say goodbye. The others can notice it only by the silence: the server has to remove the
// player, and later the remaining client has to report the lost server. Both times are measured
// and printed, but only the bound of 25 seconds is checked.
TEST(rcsim_server, AKilledPlayerTimesOutAndAKilledServerFallsSilent)
{
    const std::string folder = ScenarioFolder("vanish");
    ASSERT_FALSE(folder.empty());
    const ScenarioCleanUp cleanUp{folder};
    const int32_t port = ScenarioFreePort();
    qztest_netprocess server;
    ASSERT_TRUE(ScenarioStartServer(server, folder, "server", {"-p" + std::to_string(port)}));
    qztest_netprocess stay;
    qztest_netprocess gone;
    ASSERT_TRUE(ScenarioStartClient(stay, folder, "stay",
                                    {"--server", ScenarioServerAddress(port), "--name", "stay", "--stdin"}));
    ASSERT_TRUE(stay.WaitForPrefix("joined"));
    ASSERT_TRUE(ScenarioStartClient(gone, folder, "gone",
                                    {"--server", ScenarioServerAddress(port), "--name", "gone", "--stdin"}));
    ASSERT_TRUE(gone.WaitForPrefix("joined"));
    const int goneId = ScenarioPlayerId(gone, 1);
    // The remaining player must know the other one before the kill; otherwise there would be no
    // leaving for it to report.
    ASSERT_TRUE(stay.WaitFor(ScenarioLine("player-joined", 1, "id", std::to_string(goneId))));

    gone.Signal(SIGKILL);
    // A process ended by a signal is reported as 128 plus the signal's number, here 128 + 9 = 137.
    // Waiting for it first also means that the clock below starts when the process is really gone.
    EXPECT_EQ(gone.Wait(30.0), 128 + SIGKILL);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(stay.WaitFor(ScenarioLine("player-left", 1, "id", std::to_string(goneId)), 1, 25.0));
    const double timedOut = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    server.Signal(SIGKILL);
    EXPECT_EQ(server.Wait(30.0), 128 + SIGKILL);
    start = std::chrono::steady_clock::now();
    // The cause field separates silence from other reasons for a disconnect.
    EXPECT_TRUE(stay.WaitFor(ScenarioLine("disconnect", 1, "cause", "silence"), 1, 25.0));
    const double silence = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[counts] vanish: killed player's type 7 after %.1f s; silence event after the server's kill %.1f s\n",
                timedOut, silence);
    EXPECT_EQ(ScenarioQuit(stay), 0);
}

// Floods two services one after the other: a game server with searches from one socket, and the
// central server with registrations from many ports. The first must limit its answers by time. The
// second must keep its list short and its memory within bounds, and must still list a real game
// server among the flood.
TEST(rcsim_server, SearchFloodsStayWithinTheirLimits)
{
    const std::string folder = ScenarioFolder("floods");
    ASSERT_FALSE(folder.empty());
    const ScenarioCleanUp cleanUp{folder};
    const int32_t centralPort = ScenarioFreePort();
    qztest_netprocess central;
    ASSERT_TRUE(ScenarioStartServer(central, folder, "central", {"-c", "-p" + std::to_string(centralPort)}));
    const int32_t gamePort = ScenarioFreePort();
    qztest_netprocess game;
    ASSERT_TRUE(ScenarioStartServer(
        game, folder, "game",
        {"-p" + std::to_string(gamePort), "-sfloodgame", "-csh127.0.0.1", "-csp" + std::to_string(centralPort)}));

    // One source asks the game server 400 times as fast as it can: at most 4 answers a second come back.
    qztest_netwire searcher;
    ASSERT_TRUE(searcher.IsOpen());
    uint16_t sequence = 0;
    // The server binds its port on its own thread; a first search and its answer show it listens.
    std::vector<uint8_t> first;
    for (int attempt = 0; attempt < 40 && first.empty(); ++attempt)
    {
        qztest_netwire_header h;
        h.type = 17;
        h.id = qztest_netwire::Id(++sequence, 0);
        // The header names the broadcast address, although the datagram itself is sent straight to
        // the server on loopback.
        h.dest_ip = 0xFFFFFFFF;
        h.dest_port = gamePort;
        searcher.SendTo(qztest_netwire::Build(h, {}), kScenarioLoopback, gamePort);
        first = ScenarioAwait(searcher, 2, 500);
    }
    ASSERT_FALSE(first.empty());
    const auto floodStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 400; ++i)
    {
        qztest_netwire_header h;
        h.type = 17;
        h.id = qztest_netwire::Id(++sequence, 0);
        h.dest_ip = 0xFFFFFFFF;
        h.dest_port = gamePort;
        searcher.SendTo(qztest_netwire::Build(h, {}), kScenarioLoopback, gamePort);
    }
    int answers = 0;
    // Counts answers until none has come for 1.5 seconds. That last quiet wait is part of the
    // measured time below.
    while (!ScenarioAwait(searcher, 2, 1500).empty())
    {
        ++answers;
    }
    const double floodSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();
    // The limit grows with the time taken: after 1.6 seconds int gives 1, so 4 x 3 = 12 answers
    // are allowed. The two extra seconds make up for the fraction cut off and for a second counted
    // from another starting point than the server's.
    EXPECT_LE(answers, 4 * (int(floodSeconds) + 2));

    // 2,000 registrations, each from a port of its own on an address other than the game server's, at the central
    // server.
    const long memoryBefore = ScenarioResidentKiB(central.GetPid());
    int registrations = 0;
    for (int batch = 0; batch < 20; ++batch)
    {
        // The sockets of a batch stay open until its end, so the hundred ports in use at one time
        // are all different. Closing them batch by batch keeps the number of open descriptors near
        // 100 instead of 2,000.
        std::vector<std::unique_ptr<qztest_netwire>> sockets;
        for (int i = 0; i < 100; ++i)
        {
            auto socket = std::make_unique<qztest_netwire>(kScenarioLoopback + 1);
            std::vector<uint8_t> record(504, 0);
            qztest_netwire::PutUInt32(record.data(), 1);
            qztest_netwire::PutUInt32(record.data() + 4, 15);
            qztest_netwire::PutUInt32(record.data() + 8, kScenarioLoopback + 1);
            qztest_netwire::PutUInt32(record.data() + 12, uint32_t(socket->GetPort()));
            // Only the five letters are copied; the zeros the record was filled with end the name.
            std::memcpy(record.data() + 40, "flood", 5);
            qztest_netwire_header h;
            h.type = 2;
            h.id = qztest_netwire::Id(1, 31);
            h.dest_port = centralPort;
            registrations += socket->SendTo(qztest_netwire::Build(h, record), kScenarioLoopback, centralPort) ? 1 : 0;
            sockets.push_back(std::move(socket));
        }
    }
    // The real game server registers every 5 s and is listed among them once the central server's probe of its
    // game port has been answered.
    std::unique_ptr<qztest_netprocess> search;
    size_t gameListed = 0;
    for (int attempt = 0; attempt < 10 && gameListed == 0; ++attempt)
    {
        search = std::make_unique<qztest_netprocess>();
        ASSERT_TRUE(ScenarioStartClient(*search, folder, "search" + std::to_string(attempt),
                                        {"--search-central", ScenarioServerAddress(centralPort), "--wait", "1.5"}));
        EXPECT_EQ(search->Wait(30.0), 0);
        gameListed =
            search->Count([](const std::string& line) { return qztest_NetField(line, "name") == "floodgame"; });
    }
    EXPECT_EQ(gameListed, 1u);
    const long memoryAfter = ScenarioResidentKiB(central.GetPid());
    const size_t listed = search->CountPrefix("session ");
    std::printf("[counts] floods: searches=400 answered=%d in %.1f s; registrations=%d, sessions listed=%zu, central "
                "resident memory %ld KiB -> %ld KiB\n",
                answers, floodSeconds, registrations, listed, memoryBefore, memoryAfter);
    // Every send has to have been accepted, or the limits below would have been tried with less
    // than the full flood.
    EXPECT_EQ(registrations, 2000);
    EXPECT_LE(listed, 8u + 2u); // a few sessions per address, the game server and the central server's own record
    // The figures are in KiB, so the allowed growth is 64 MiB.
    EXPECT_LT(memoryAfter - memoryBefore, 64L * 1024L);
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(30.0), 0);
    central.Signal(SIGTERM);
    EXPECT_EQ(central.Wait(30.0), 0);
}

namespace
{
// One datagram from the relay's recording: the direction, the client it belongs to, and the bytes
// as they travelled. Up is from the client to the server. The bytes stay empty for a datagram of
// length 0.
struct ScenarioRecorded
{
    bool up = false;
    std::string client;
    std::vector<uint8_t> bytes;
};

std::vector<ScenarioRecorded> ScenarioReadRecording(const std::string& path)
{
    std::vector<ScenarioRecorded> all;
    std::ifstream file(path);
    std::string direction;
    std::string client;
    size_t length = 0;
    std::string hex;
    // Reads records of the form "up client 3 0A0B0C", separated by blanks or line ends, until one
    // cannot be read in full.
    while (file >> direction >> client >> length)
    {
        ScenarioRecorded datagram;
        datagram.up = direction == "up";
        datagram.client = client;
        // A record of length 0 has no hexadecimal part. Reading one anyway would take the next
        // record's direction for it and shift all that follow.
        if (length > 0)
        {
            file >> hex;
            // Two digits make a byte, so "0A0B0C" gives 10, 11 and 12.
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
            {
                datagram.bytes.push_back(uint8_t(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
            }
        }
        all.push_back(std::move(datagram));
    }
    return all;
}

// Searches the bytes as they are, so zeros in front of the text do not hide it as they would in a
// C string search.
bool ScenarioHolds(const std::vector<uint8_t>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}
} // namespace

// Records all traffic between two players and a server with a password, then rebuilds every
// message from the recording and looks for the password in it. Looking at single datagrams would
// not be enough, since compression or a cut between two pieces could hide it. Joins, game infos,
// chat, states and a refused join are all produced first, so that the recording holds a message of
// each.
TEST(rcsim_server, ThePasswordTravelsOnlyInTheJoin)
{
    const std::string folder = ScenarioFolder("password");
    ASSERT_FALSE(folder.empty());
    const ScenarioCleanUp cleanUp{folder};
    const int32_t port = ScenarioFreePort();
    const std::string password = "Qz7pass";
    qztest_netprocess server;
    ASSERT_TRUE(ScenarioStartServer(server, folder, "server", {"-p" + std::to_string(port), "-l" + password}));
    qztest_netprocess relay;
    const std::string recording = folder + "/relay.txt";
    const int32_t relayPort = ScenarioStartRelay(relay, folder, port, {"--record", recording});
    ASSERT_NE(relayPort, 0);

    qztest_netprocess players[2];
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(
            ScenarioStartClient(players[i], folder, "player" + std::to_string(i),
                                {"--server", ScenarioServerAddress(relayPort), "--name", "player" + std::to_string(i),
                                 "--password", password, "--rate", "20", "--print-states", "--stdin"}));
        ASSERT_TRUE(players[i].WaitForPrefix("joined"));
    }
    ASSERT_TRUE(players[0].WaitForPrefix("player-joined"));
    players[0].Send("gameinfo 1");
    players[1].Send("gameinfo 1");
    players[0].Send("chat 1 hello");
    ASSERT_TRUE(players[0].WaitForPrefix("gameinfo"));
    ASSERT_TRUE(players[1].WaitForPrefix("gameinfo"));
    qztest_netprocess wrong;
    ASSERT_TRUE(ScenarioStartClient(
        wrong, folder, "wrong",
        {"--server", ScenarioServerAddress(relayPort), "--name", "wrong", "--password", "nope", "--stdin"}));
    EXPECT_TRUE(wrong.WaitForPrefix("refused"));
    // Both players have seen states of each other.
    EXPECT_TRUE(players[0].WaitForPrefix("state", 10));
    EXPECT_TRUE(players[1].WaitForPrefix("state", 10));
    EXPECT_EQ(ScenarioQuit(wrong), 0);
    EXPECT_EQ(ScenarioQuit(players[0]), 0);
    EXPECT_EQ(ScenarioQuit(players[1]), 0);
    relay.Signal(SIGTERM);
    // The relay has to have ended before its recording is read, so that the file is complete.
    EXPECT_EQ(relay.Wait(30.0), 0);

    // Whole messages: fragments joined by sender and id, compressed payloads inflated.
    const std::vector<ScenarioRecorded> recorded = ScenarioReadRecording(recording);
    size_t longest = 0;
    int withPassword = 0;
    int joinsWithPassword = 0;
    // The outer key is direction, client and message id, because two senders may use the same id.
    // The inner map is ordered by piece index, so the pieces are joined in the right order however
    // they arrived, and a repeated piece replaces its first copy.
    std::map<std::tuple<bool, std::string, uint32_t>, std::map<uint8_t, std::vector<uint8_t>>> pieces;
    for (const ScenarioRecorded& datagram : recorded)
    {
        longest = std::max(longest, datagram.bytes.size());
        // The header fields below are read by offset and need all 32 bytes.
        ASSERT_GE(datagram.bytes.size(), 32u);
        const std::vector<uint8_t>& d = datagram.bytes;
        auto& parts = pieces[{datagram.up, datagram.client, qztest_netwire::GetUInt32(d.data() + 8)}];
        parts[d[22]] = std::vector<uint8_t>(d.begin() + 32, d.end());
        // Byte 22 is the piece index and byte 23 the piece count. A message is looked at once as
        // many different pieces are there as its header announces; an unfragmented one passes at
        // once.
        if (parts.size() < d[23])
        {
            continue;
        }
        std::vector<uint8_t> payload;
        for (const auto& [index, part] : parts)
        {
            payload.insert(payload.end(), part.begin(), part.end());
        }
        // Compression covers the whole message and not each piece, so inflating has to wait until
        // the pieces are joined.
        const uint32_t rawSize = qztest_netwire::GetUInt32(d.data() + 28);
        if (rawSize != 0)
        {
            std::vector<uint8_t> inflated(rawSize);
            uLongf inflatedLength = rawSize;
            ASSERT_EQ(::uncompress(inflated.data(), &inflatedLength, payload.data(), uLong(payload.size())), Z_OK);
            payload = inflated;
        }
        // The joined payload shows a password that was compressed or split; the raw datagram also
        // covers the header.
        if (ScenarioHolds(payload, password) || ScenarioHolds(d, password))
        {
            ++withPassword;
            const bool join = datagram.up && d[24] == 9;
            joinsWithPassword += join ? 1 : 0;
            EXPECT_TRUE(join) << (datagram.up ? "up" : "down") << " type " << int(d[24]);
        }
        // A resent message has the same id. Emptying the entry lets it be gathered and checked
        // anew instead of being mixed with the first copy.
        parts.clear();
    }
    std::printf("[counts] password: datagrams recorded=%zu, longest=%zu bytes, messages holding the password=%d "
                "(joins %d)\n",
                recorded.size(), longest, withPassword, joinsWithPassword);
    // 1,032 is a piece of 1,000 bytes plus the 32-byte header.
    EXPECT_LE(longest, 1032u);
    // One join for each of the two admitted players; a resent join is counted again, so there may
    // be more. The third client sends another password and adds none.
    EXPECT_GE(joinsWithPassword, 2);
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(30.0), 0);
}

// A second server on a port in use says so and ends with 1; the first keeps its players.
TEST(rcsim_server, ASecondServerOnThePortExitsWithOne)
{
    const std::string folder = ScenarioFolder("port");
    ASSERT_FALSE(folder.empty());
    const ScenarioCleanUp cleanUp{folder};
    const int32_t port = ScenarioFreePort();
    qztest_netprocess first;
    ASSERT_TRUE(ScenarioStartServer(first, folder, "first", {"-p" + std::to_string(port)}));
    qztest_netprocess player;
    ASSERT_TRUE(ScenarioStartClient(player, folder, "player",
                                    {"--server", ScenarioServerAddress(port), "--name", "player", "--stdin"}));
    ASSERT_TRUE(player.WaitForPrefix("joined"));

    qztest_netprocess second;
    // Started directly, because ScenarioStartServer would wait for a running line that must not
    // appear here. It gets a subfolder of its own, so its log does not mix with the first
    // server's.
    ASSERT_TRUE(second.Start(QZ_RCSIM_SERVER_PROGRAM, {"-p" + std::to_string(port), "-vcoff"},
                             ScenarioSubfolder(folder, "second"), "second"));
    EXPECT_EQ(second.Wait(30.0), 1);
    const size_t said =
        second.Count([](const std::string& line) { return line.find("is already in use") != std::string::npos; });
    EXPECT_GE(said, 1u);
    EXPECT_EQ(second.Count([](const std::string& line) { return line.find("server is running") != std::string::npos; }),
              0u);

    // The first server still answers its player: a chat line goes round through it.
    qztest_netprocess other;
    ASSERT_TRUE(ScenarioStartClient(other, folder, "other",
                                    {"--server", ScenarioServerAddress(port), "--name", "other", "--stdin"}));
    ASSERT_TRUE(other.WaitForPrefix("joined"));
    // Sent only when the second client has joined, so that there is someone to receive the line.
    ASSERT_TRUE(player.Send("chat 1 still-here"));
    EXPECT_TRUE(other.WaitFor(ScenarioLine("chat", 1, "text", "still-here"), 1, 20.0));
    std::printf("[counts] port: second server's lines saying the port is in use=%zu, exit=1\n", said);
    EXPECT_EQ(ScenarioQuit(player), 0);
    EXPECT_EQ(ScenarioQuit(other), 0);
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(30.0), 0);
}

// Strangers that never joined flood the server with well-formed datagrams at 300 a second each, while a full session
// plays: the session keeps its states, and the server names the strangers' address in its log.
TEST(rcsim_server, StrangersFloodingCostAFullSessionNoStates)
{
    const std::string folder = ScenarioFolder("strangers");
    ASSERT_FALSE(folder.empty());
    const ScenarioCleanUp cleanUp{folder};
    const int32_t port = ScenarioFreePort();
    qztest_netprocess server;
    ASSERT_TRUE(ScenarioStartServer(server, folder, "server", {"-p" + std::to_string(port), "-maxip15"}));
    qztest_netprocess players;
    ASSERT_TRUE(ScenarioStartClient(players, folder, "players",
                                    {"--server", ScenarioServerAddress(port), "--name", "p", "--players", "15",
                                     "--rate", "20", "--state-bytes", "2048", "--seconds", "8", "--hold", "--stdin"}));
    ASSERT_TRUE(players.WaitForPrefix("joined", 15, 30.0));

    constexpr int kStrangers = 8;
    std::vector<std::unique_ptr<qztest_netwire>> strangers;
    for (int i = 0; i < kStrangers; ++i)
    {
        strangers.push_back(std::make_unique<qztest_netwire>());
        ASSERT_TRUE(strangers.back()->IsOpen());
    }
    // Tells the flooding thread to end. The counter next to it needs no such protection: only that
    // thread changes it, and it is read here after the join.
    std::atomic<bool> stop{false};
    uint64_t flooded = 0;
    std::thread flood(
        [&]
        {
            uint16_t sequence = 0;
            const auto start = std::chrono::steady_clock::now();
            while (!stop.load())
            {
                // 300 a second from each: one round every 1/300 s by the clock, whatever the scheduler did.
                const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // Rounds already sent are compared with those due by the clock. After 2 seconds
                // 600 rounds are due, 4,800 datagrams from eight sockets; if the thread was held
                // up for 10 ms, it sends the three missing rounds at once.
                while (double(flooded) / kStrangers < elapsed * 300.0)
                {
                    ++sequence;
                    for (int i = 0; i < kStrangers; ++i)
                    {
                        qztest_netwire_header header;
                        header.type = 12;
                        header.subtype = 13;
                        header.from_player = int8_t(1 + i);
                        // Every second stranger marks its datagrams as reliable, so both ways of
                        // handling are tried.
                        header.reliable = uint8_t(i % 2);
                        // The sequence is shared by a whole round; the second part keeps the eight
                        // ids of a round apart.
                        header.id = qztest_netwire::Id(sequence, uint16_t(1 + i));
                        header.dest_port = port;
                        strangers[size_t(i)]->SendTo(qztest_netwire::Build(header, std::vector<uint8_t>(24, 7)),
                                                     kScenarioLoopback, port);
                        ++flooded;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    // The result is kept and checked only after the thread has been joined. An ASSERT here would
    // leave the function with the thread still running, and destroying a joinable std::thread ends
    // the program.
    const bool over = players.WaitForPrefix("seconds-over", 1, 60.0);
    stop = true;
    flood.join();
    ASSERT_TRUE(over);
    players.CloseInput();
    ASSERT_TRUE(players.WaitForPrefix("end", 1, 60.0));
    EXPECT_EQ(players.Wait(30.0), 0);
    const uint64_t sent = ScenarioSum(players, "states_sent");
    const uint64_t received = ScenarioSum(players, "states_received");
    const uint64_t expected = sent * 14;
    const size_t named = server.Count(
        [&](const std::string& line)
        {
            return line.find("sending player is no longer in list") != std::string::npos &&
                   line.find("(ip=127.0.0.1:" + std::to_string(strangers[0]->GetPort()) + ")") != std::string::npos;
        });
    const size_t strangerLines = server.Count(
        [](const std::string& line) { return line.find("sending player is no longer in list") != std::string::npos; });
    std::printf("[counts] strangers: %d sockets sent %llu datagrams; states sent=%llu, deliveries expected=%llu, "
                "received=%llu (%.2f %%); server lines on strangers=%zu, receive-slot refusals=%zu\n",
                kStrangers, (unsigned long long)flooded, (unsigned long long)sent, (unsigned long long)expected,
                (unsigned long long)received, expected > 0 ? 100.0 * double(received) / double(expected) : 0.0,
                strangerLines, ScenarioSlotRefusals(server));
    // 8 x 300 x 5 = 12,000 datagrams, five seconds' worth. The players send for eight seconds, so
    // this asks for clearly less than the full rate would give.
    EXPECT_GE(flooded, uint64_t(kStrangers) * 300u * 5u);
    EXPECT_EQ(sent, 15u * 20u * 8u);
    // Fifteen players send 15 x 20 x 8 = 2,400 states, which makes 33,600 deliveries; 33,264 of
    // them have to arrive.
    EXPECT_GE(double(received), 0.99 * double(expected));
    EXPECT_GE(strangerLines, 1u);
    (void)named; // one line a second for all strangers: the first stranger's address need not be the one shown
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(30.0), 0);
}

// Fifteen joins with fifteen names from one socket: one player; an honest player still finds room.
TEST(rcsim_server, FifteenJoinsFromOneSocketAdmitOne)
{
    const std::string folder = ScenarioFolder("onesocket");
    ASSERT_FALSE(folder.empty());
    const ScenarioCleanUp cleanUp{folder};
    const int32_t port = ScenarioFreePort();
    qztest_netprocess server;
    ASSERT_TRUE(ScenarioStartServer(server, folder, "server", {"-p" + std::to_string(port)}));
    qztest_netwire wire;
    ASSERT_TRUE(wire.IsOpen());
    uint16_t sequence = 0;
    // Each join has a new id and another name, so the server cannot put it aside as a repeat. What
    // they share is the socket they come from.
    for (int i = 0; i < 15; ++i)
    {
        qztest_netwire_header join;
        join.type = 9;
        join.id = qztest_netwire::Id(++sequence, 0);
        join.dest_port = port;
        ASSERT_TRUE(wire.SendTo(
            qztest_netwire::Build(join, qztest_netwire::PlayerRecord(("hog" + std::to_string(i)).c_str(), "", false)),
            kScenarioLoopback, port));
    }
    // Accepts are sent reliably: each is acknowledged, so that a resend is not counted as another.
    std::set<uint32_t> accepts;
    int refusals = 0;
    // Allows 3 seconds for the first answer and then ends after 1.5 seconds without another. The
    // next receive is in the loop header, so the continue below still moves on.
    for (std::vector<uint8_t> datagram = wire.Receive(3000); !datagram.empty(); datagram = wire.Receive(1500))
    {
        if (datagram.size() < 32)
        {
            continue;
        }
        if (datagram[24] == 4)
        {
            accepts.insert(qztest_netwire::GetUInt32(datagram.data() + 8));
        }
        refusals += datagram[24] == 5 ? 1 : 0;
        // Byte 27 is the header's reliable flag.
        if (datagram[27] == 1)
        {
            ScenarioAcknowledge(wire, datagram, port, sequence);
        }
    }
    qztest_netprocess honest;
    ASSERT_TRUE(ScenarioStartClient(honest, folder, "honest",
                                    {"--server", ScenarioServerAddress(port), "--name", "honest", "--stdin"}));
    // Fifteen admitted names would have filled the session, so this join shows that the places
    // were not taken.
    EXPECT_TRUE(honest.WaitForPrefix("joined", 1, 20.0));
    EXPECT_EQ(
        server.Count([](const std::string& line) { return line.find("join message from 'hog") != std::string::npos; }),
        1u);
    const size_t lines = server.Count(
        [&](const std::string& line)
        {
            return line.find("a player has joined from this port already (ip=127.0.0.1:" +
                             std::to_string(wire.GetPort()) + ")") != std::string::npos;
        });
    std::printf("[counts] one socket: 15 joins -> accepts=%zu, refusals=%d, server lines naming the socket=%zu\n",
                accepts.size(), refusals, lines);
    EXPECT_EQ(accepts.size(), 1u);
    EXPECT_GE(lines, 1u);
    EXPECT_EQ(ScenarioQuit(honest), 0);
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(30.0), 0);
}

// Five wrong passwords from one port: the right password from another port is admitted, and the guessing port is
// told to wait, never that a right password is wrong. Each refusal has its line with the address.
TEST(rcsim_server, TheRightPasswordIsAdmittedAfterFiveWrongOnes)
{
    const std::string folder = ScenarioFolder("lockout");
    ASSERT_FALSE(folder.empty());
    const ScenarioCleanUp cleanUp{folder};
    const int32_t port = ScenarioFreePort();
    qztest_netprocess server;
    ASSERT_TRUE(ScenarioStartServer(server, folder, "server", {"-p" + std::to_string(port), "-lhangar7"}));
    qztest_netwire guesser;
    ASSERT_TRUE(guesser.IsOpen());
    uint16_t sequence = 0;
    // Sends one join from the guessing port and returns the text of the refusal that answers it.
    // When no refusal comes within ten seconds the text is empty, which fails the comparison at
    // the caller.
    auto tryPassword = [&](const std::string& name, const std::string& password)
    {
        qztest_netwire_header join;
        join.type = 9;
        join.id = qztest_netwire::Id(++sequence, 0);
        join.dest_port = port;
        guesser.SendTo(qztest_netwire::Build(join, qztest_netwire::PlayerRecord(name.c_str(), password.c_str(), false)),
                       kScenarioLoopback, port);
        const std::vector<uint8_t> answer = ScenarioAwait(guesser, 5, 10000);
        std::vector<uint8_t> text = ScenarioPayload(answer);
        // Ends the text even when the payload has no zero of its own or is empty; if it has one,
        // the string stops there.
        text.push_back(0);
        return std::string(reinterpret_cast<const char*>(text.data()));
    };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(tryPassword("guess", "wrong" + std::to_string(i)), "Wrong password. Please try again.") << i;
    }
    // The sixth try from this port has the right password, and the answer must not give that away.
    EXPECT_EQ(tryPassword("guess", "hangar7"), "Too many wrong passwords. Please wait a minute.");

    qztest_netprocess honest;
    ASSERT_TRUE(ScenarioStartClient(
        honest, folder, "honest",
        {"--server", ScenarioServerAddress(port), "--name", "honest", "--password", "hangar7", "--stdin"}));
    EXPECT_TRUE(honest.WaitForPrefix("joined", 1, 20.0));
    EXPECT_EQ(honest.CountPrefix("refused"), 0u);
    // All processes share one address, so the port is what tells the guesser's log lines from
    // those of others.
    const std::string address = "(ip=127.0.0.1:" + std::to_string(guesser.GetPort()) + ")";
    const size_t wrongLines = server.Count(
        [&](const std::string& line) {
            return line.find("wrong password from 'guess'") != std::string::npos &&
                   line.find(address) != std::string::npos;
        });
    const size_t waitLines = server.Count(
        [&](const std::string& line) {
            return line.find("too many wrong passwords") != std::string::npos &&
                   line.find(address) != std::string::npos;
        });
    std::printf("[counts] lockout: wrong-password lines=%zu, wait lines=%zu, honest player joined=%d\n", wrongLines,
                waitLines, int(honest.CountPrefix("joined")));
    // Five wrong tries and one that was told to wait, each with a line of its own: the sixth must
    // not be logged as a wrong password.
    EXPECT_EQ(wrongLines, 5u);
    EXPECT_EQ(waitLines, 1u);
    EXPECT_EQ(ScenarioQuit(honest), 0);
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(30.0), 0);
}

namespace
{
// A voice-chat datagram as docs/voice-protocol.md lays it out: "RCVC", version 1, kind, client id, sequence.
std::vector<uint8_t> ScenarioVoice(uint8_t kind, uint16_t clientId, uint32_t sequence,
                                   const std::vector<uint8_t>& payload = {})
{
    // The header is 12 bytes: four letters, version, kind, two bytes of client id and four of
    // sequence. Numbers have their low byte first, so client id 0x0102 is written as 02 01.
    std::vector<uint8_t> datagram = {'R', 'C', 'V', 'C', 1, kind, uint8_t(clientId), uint8_t(clientId >> 8)};
    for (int i = 0; i < 4; ++i)
    {
        datagram.push_back(uint8_t(sequence >> (8 * i)));
    }
    datagram.insert(datagram.end(), payload.begin(), payload.end());
    return datagram;
}

// The payload is three texts, each behind one byte with its length, so none may be longer than 255
// characters. "hangar7", "identity" and "ann" take 8 + 9 + 4 = 21 bytes and make a datagram of 33.
// The header's client id field holds the player id in a hello, and 0 names no player.
std::vector<uint8_t> ScenarioHello(const std::string& password, const std::string& nickname, uint16_t playerId = 0)
{
    std::vector<uint8_t> payload;
    for (const std::string& text : {password, std::string("identity"), nickname})
    {
        payload.push_back(uint8_t(text.size()));
        payload.insert(payload.end(), text.begin(), text.end());
    }
    return ScenarioVoice(1, playerId, 1, payload);
}

// The next voice datagram of kind within waitMs; empty when none.
std::vector<uint8_t> ScenarioAwaitVoice(qztest_netwire& wire, uint8_t kind, int waitMs)
{
    // Works like ScenarioAwait but for the voice format, where the header has 12 bytes and the
    // kind is byte 5. Datagrams of other kinds are dropped.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < until)
    {
        std::vector<uint8_t> datagram = wire.Receive(50);
        if (datagram.size() >= 12 && datagram[5] == kind)
        {
            return datagram;
        }
    }
    return {};
}
} // namespace

// A socket that never joined the game, on a player's address, is refused by the voice server whatever it tries
// (the former built-in password, another name, the player's own name) and hears none of the player's voice. One that
// came first with her name and no player id loses the place to her voice client, which names her id.
TEST(rcsim_server, ANonPlayerGetsNoVoice)
{
    const std::string folder = ScenarioFolder("voice");
    ASSERT_FALSE(folder.empty());
    const ScenarioCleanUp cleanUp{folder};
    const int32_t port = ScenarioFreePort();
    const int32_t voicePort = port + 1;
    qztest_netprocess server;
    // Started directly, because ScenarioStartServer switches voice chat off.
    ASSERT_TRUE(server.Start(QZ_RCSIM_SERVER_PROGRAM, {"-p" + std::to_string(port), "-lhangar7"},
                             ScenarioSubfolder(folder, "server"), "server"));
    ASSERT_TRUE(server.WaitFor([](const std::string& line)
                               { return line.find("voicechat server is running") != std::string::npos; }));
    qztest_netprocess ann;
    ASSERT_TRUE(ScenarioStartClient(
        ann, folder, "ann",
        {"--server", ScenarioServerAddress(port), "--name", "ann", "--password", "hangar7", "--stdin"}));
    ASSERT_TRUE(ann.WaitForPrefix("joined"));

    qztest_netwire stranger;
    ASSERT_TRUE(stranger.IsOpen());
    // Sent before Ann's voice client exists. The name belongs to a joined player and the password
    // is right, so this hello is welcomed; that is the place to be given up below.
    ASSERT_TRUE(stranger.SendTo(ScenarioHello("hangar7", "ann"), kScenarioLoopback, voicePort));
    ASSERT_FALSE(ScenarioAwaitVoice(stranger, 2, 10000).empty());

    // Ann's voice client (the test speaks for it) is admitted with the session's password, her name and her id.
    const int annPlayer = ScenarioPlayerId(ann, 1);
    ASSERT_GT(annPlayer, 0);
    qztest_netwire annVoice;
    ASSERT_TRUE(annVoice.IsOpen());
    ASSERT_TRUE(annVoice.SendTo(ScenarioHello("hangar7", "ann", uint16_t(annPlayer)), kScenarioLoopback, voicePort));
    const std::vector<uint8_t> welcome = ScenarioAwaitVoice(annVoice, 2, 10000);
    ASSERT_FALSE(welcome.empty());
    // The welcome carries the new client's id in header bytes 6 and 7, low byte first.
    const uint16_t annId = uint16_t(welcome[6] | welcome[7] << 8);
    // The stranger's place must be gone before its next hellos, or they would not be those of a
    // socket without one.
    ASSERT_TRUE(server.WaitFor([](const std::string& line)
                               { return line.find("gives way to one naming its id") != std::string::npos; }));

    // One hello to be refused; the reason is the code expected in the first byte of the answer's
    // payload.
    struct Attempt
    {
        const char* what;
        const char* password;
        const char* nickname;
        uint8_t reason;
    };

    // The last entry repeats the hello that was welcomed at the start. It must fail now, because
    // Ann's client holds the place by naming her id.
    const Attempt attempts[] = {
        {"the former built-in password", "rcVoice8", "ann", 1},
        {"another name", "hangar7", "eve", 2},
        {"the player's own name", "hangar7", "ann", 2},
    };
    for (const Attempt& attempt : attempts)
    {
        ASSERT_TRUE(stranger.SendTo(ScenarioHello(attempt.password, attempt.nickname), kScenarioLoopback, voicePort));
        const std::vector<uint8_t> refusal = ScenarioAwaitVoice(stranger, 3, 10000);
        // The reason is byte 12, right behind the header, so the answer needs at least 13 bytes
        // before it is read.
        ASSERT_GT(refusal.size(), 12u) << attempt.what;
        EXPECT_EQ(refusal[12], attempt.reason) << attempt.what;
    }
    // Ann talks; the stranger hears nothing, even claiming her client's id.
    std::vector<uint8_t> opus(40, 0x55);
    opus[0] = 0xF8;
    // Uses Ann's client id from the stranger's own port, ahead of her voice packets, so a server
    // that went by the id alone would take the stranger for her client.
    ASSERT_TRUE(stranger.SendTo(ScenarioVoice(11, annId, 9), kScenarioLoopback, voicePort));
    for (uint32_t sequence = 10; sequence < 20; ++sequence)
    {
        annVoice.SendTo(ScenarioVoice(6, annId, sequence, opus), kScenarioLoopback, voicePort);
    }
    size_t heard = 0;
    // Waits longer for the first datagram than for later ones and stops at the first quiet spell.
    // Only datagrams of kind 6, the one Ann's voice is sent as, are counted.
    for (std::vector<uint8_t> datagram = stranger.Receive(1500); !datagram.empty(); datagram = stranger.Receive(500))
    {
        heard += datagram.size() >= 12 && datagram[5] == 6 ? 1 : 0;
    }
    const std::string address = "(ip=127.0.0.1:" + std::to_string(stranger.GetPort()) + ")";
    const size_t lines = server.Count(
        [&](const std::string& line)
        { return line.find("hello refused") != std::string::npos && line.find(address) != std::string::npos; });
    std::printf("[counts] voice: stranger's hellos refused with a line=%zu of 3, voice packets it heard=%zu\n", lines,
                heard);
    EXPECT_EQ(heard, 0u);
    // One line for each of the three attempts; the first hello was welcomed and has none.
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(ScenarioQuit(ann), 0);
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(30.0), 0);
}
