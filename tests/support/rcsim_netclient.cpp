// rcsim_netclient: a headless session client for tests. One process plays one or many players, each a client
// network object with its own network thread, exactly as the simulator's client runs it. It joins a session,
// broadcasts synthetic model states at a rate, sends chat lines and game info, leaves on command, and prints
// every event as one line on standard output. The log goes to a file, never to standard output.
//
// Command line:
//   rcsim_netclient --server ADDRESS:PORT [options]     join a session
//   rcsim_netclient --search-central HOST:PORT          ask a central server for its sessions, print them, end
//   rcsim_netclient --search-lan PORT [--broadcast ADDRESS]  search the local network (default 127.255.255.255)
// Options:
//   --name NAME          player name (default "netclient"); with --players N > 1 the players are NAME-1..NAME-N;
//                        a session refuses a name it already has, so two processes in one session need two names
//   --password TEXT      session password given with the join
//   --players N          players in this process, 1..64 (default 1)
//   --rate HZ            model states a second per joined player (default 0: none)
//   --state-bytes N      payload of each model state, 16..9967 (default 2048)
//   --seconds S          after every join is answered: run S seconds, then leave and end (default 0: until a
//                        "quit" command, end of standard input with --stdin, or SIGINT/SIGTERM)
//   --hold               with --seconds: after the S seconds the states stop but the players stay joined until
//                        "quit", end of standard input or a signal
//   --chat TEXT          each player sends this chat line once every player of the process has its answer
//                        (may be given more than once)
//   --gameinfo           each player sends its game info once every player of the process has its answer
//   --print-states       one "state" line per received model state (off: counted only)
//   --stdin              read commands from standard input, one a line:
//                          chat P TEXT | gameinfo P | leave P | quit       (P: player index 1..N, or * for all)
//   --log FILE           log file (default "rcsim_netclient.log" in the working directory)
//   --wait S             seconds a search waits for answers (default 3)
//
// Output: one event a line, "KIND key=value ...", the player index first (p=, 1-based). Names are single words
// (spaces as '_', "-" when empty); free texts come last on their line, as text=...; bytes outside 32..126 show as
// '?'. The kinds, stable for scripts:
//   start players=N server=ADDRESS:PORT
//   joined p=I id=ID master=0|1 master_name=NAME      (master_name: the session master as the accept names it)
//   refused p=I text=REASON                     (a refusal, or the join's time-out)
//   player-joined p=I id=ID name=NAME
//   player-left p=I id=ID master=0|1 text=TEXT   (master=1: this player is master now)
//   gameinfo p=I from=ID count=K master=0|1 model=MODEL scenery=SCENERY name=NAME
//                                               (count: the sender's game infos so far when it is an rcsim_netclient,
//                                                else 0)
//   chat p=I from=ID text=TEXT
//   state p=I from=ID seq=S bytes=B             (only with --print-states; seq=0 for a simulator's own state)
//   toplayer p=I from=ID bytes=B
//   closing p=I                                 (the server closes the session)
//   disconnect p=I cause=server|silence         (asked to go by the server, or the server fell silent)
//   left p=I
//   seconds-over                                (the --seconds have passed; no more states)
//   session name=NAME players=N/M address=ADDRESS:PORT   (search answers)
//   summary p=I id=ID states_sent=N states_received=N duplicates=N damaged=N chat_received=N
//           gameinfo_received=N joins=N leaves=N
//   end
// "duplicates" counts model states delivered twice (same sender and sequence number), "damaged" states that
// differ from what their sender made (every peer must use the same --state-bytes): both must stay 0.
// Exit status: 0, or 2 for a wrong command line.
//
// Examples:
//   the other player of an rcsim hosting on port 7100, driven line by line from a script:
//     rcsim_netclient --server 127.0.0.1:7100 --name bob --rate 20 --stdin      then e.g. "chat 1 hello", "quit"
//   a full session's load for ten seconds:
//     rcsim_netclient --server 127.0.0.1:7100 --name load --players 15 --rate 20 --gameinfo --seconds 10
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"
#include "core/threads/qzsystimer.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_bytes.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_message_queue.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_serverinfo.h"
#include "net/qzsysnet_startup.h"

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr uint8_t kNetClientStateSubtype = 13;
constexpr uint8_t kNetClientChatSubtype = 15;
constexpr uint32_t kNetClientStateMagic = 0x54534352; // "RCST"
constexpr uint32_t kNetClientMaxPlayers = 64;

std::atomic<bool> g_NetClientEnd = false;

void NetClientOnSignal(int)
{
    g_NetClientEnd = true;
}

struct NetClientOptions
{
    std::string serverAddress;
    int32_t serverPort = 0;
    std::string centralHost;
    int32_t centralPort = 0;
    int32_t lanPort = 0;
    std::string broadcast = "127.255.255.255";
    std::string name = "netclient";
    std::string password;
    uint32_t players = 1;
    double rate = 0.0;
    uint32_t stateBytes = 2048;
    double seconds = 0.0;
    double wait = 3.0;
    std::vector<std::string> chats;
    bool gameInfo = false;
    bool printStates = false;
    bool commands = false;
    bool hold = false;
    std::string log = "rcsim_netclient.log";
};

// A wire text as one word of an output line: as NetClientText, spaces as '_'; "-" when empty.
std::string NetClientWord(const uint8_t* bytes, uint32_t length)
{
    std::string word;
    for (uint32_t i = 0; i < length && bytes[i] != 0; ++i)
    {
        word.push_back(bytes[i] > 32 && bytes[i] <= 126 ? char(bytes[i]) : (bytes[i] == 32 ? '_' : '?'));
    }
    return word.empty() ? "-" : word;
}

// Bytes of a wire text or payload fit for one output line.
std::string NetClientText(const uint8_t* bytes, uint32_t length)
{
    std::string text;
    for (uint32_t i = 0; i < length && bytes[i] != 0; ++i)
    {
        text.push_back(bytes[i] >= 32 && bytes[i] <= 126 ? char(bytes[i]) : '?');
    }
    return text;
}

bool NetClientSplitAddress(const std::string& text, std::string& address, int32_t& port)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
    {
        return false;
    }
    address = text.substr(0, colon);
    char* end = nullptr;
    const long value = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != 0 || value < 1 || value > 65535)
    {
        return false;
    }
    port = int32_t(value);
    return true;
}

bool NetClientRead(int argc, char** argv, NetClientOptions& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string value = hasValue ? argv[i + 1] : "";
        if (argument == "--server" && hasValue)
        {
            if (!NetClientSplitAddress(value, options.serverAddress, options.serverPort))
            {
                return false;
            }
            ++i;
        }
        else if (argument == "--search-central" && hasValue)
        {
            if (!NetClientSplitAddress(value, options.centralHost, options.centralPort))
            {
                return false;
            }
            ++i;
        }
        else if (argument == "--search-lan" && hasValue)
        {
            options.lanPort = std::atoi(value.c_str());
            ++i;
        }
        else if (argument == "--broadcast" && hasValue)
        {
            options.broadcast = value;
            ++i;
        }
        else if (argument == "--name" && hasValue)
        {
            options.name = value;
            ++i;
        }
        else if (argument == "--password" && hasValue)
        {
            options.password = value;
            ++i;
        }
        else if (argument == "--players" && hasValue)
        {
            options.players = uint32_t(std::atoi(value.c_str()));
            ++i;
        }
        else if (argument == "--rate" && hasValue)
        {
            options.rate = std::atof(value.c_str());
            ++i;
        }
        else if (argument == "--state-bytes" && hasValue)
        {
            options.stateBytes = uint32_t(std::atoi(value.c_str()));
            ++i;
        }
        else if (argument == "--seconds" && hasValue)
        {
            options.seconds = std::atof(value.c_str());
            ++i;
        }
        else if (argument == "--wait" && hasValue)
        {
            options.wait = std::atof(value.c_str());
            ++i;
        }
        else if (argument == "--chat" && hasValue)
        {
            options.chats.push_back(value);
            ++i;
        }
        else if (argument == "--log" && hasValue)
        {
            options.log = value;
            ++i;
        }
        else if (argument == "--gameinfo")
        {
            options.gameInfo = true;
        }
        else if (argument == "--print-states")
        {
            options.printStates = true;
        }
        else if (argument == "--stdin")
        {
            options.commands = true;
        }
        else if (argument == "--hold")
        {
            options.hold = true;
        }
        else
        {
            return false;
        }
    }
    const bool oneRole = (options.serverPort != 0) + (options.centralPort != 0) + (options.lanPort != 0) == 1;
    return oneRole && options.players >= 1 && options.players <= kNetClientMaxPlayers && options.rate >= 0.0 &&
           options.rate <= 1000.0 && options.stateBytes >= 16 && options.stateBytes <= qzsysnet_kMaxPayload &&
           options.seconds >= 0.0 && options.lanPort >= 0 && options.lanPort <= 65535;
}

// One played player: its network object and what it has counted.
struct NetClientPlayer
{
    uint32_t index = 0; // 1-based
    std::unique_ptr<qzsysnet> net;
    bool joined = false;
    bool answered = false;
    bool ended = false; // left, refused, or its session ended
    uint32_t stateSequence = 0;
    uint32_t gameInfoCount = 0;
    uint64_t statesSent = 0;
    uint64_t statesReceived = 0;
    uint64_t duplicates = 0;
    uint64_t damaged = 0;
    uint64_t chatReceived = 0;
    uint64_t gameInfoReceived = 0;
    uint64_t joins = 0;
    uint64_t leaves = 0;
    std::set<std::pair<int32_t, uint32_t>> seen; // (sender id, state sequence)
    qzsysnet_message_queue events;
};

void NetClientStartThread(qzsysnet& net)
{
    qzsysthread& holder = net.GetThread();
    holder.stop = false;
    holder.thread = std::thread([&net] { net.ClientLoop(net.GetThread().stop); });
}

qzsysnet_playerinfo NetClientRecord(const NetClientOptions& options, const NetClientPlayer& player)
{
    const std::string name = options.players == 1 ? options.name : options.name + "-" + std::to_string(player.index);
    qzsysnet_gameconditions conditions;
    const std::string model = "netclient-" + std::to_string(player.gameInfoCount);
    std::memcpy(conditions.model_name, model.c_str(), model.size() < 31 ? model.size() : 31);
    std::memcpy(conditions.scenery_name, "default-field", 13);
    conditions.model_scale = 1.0f;
    return qzsysnet_playerinfo::Build(qzstring::ConstructFromChars(4096, name.c_str()), false, 1, 0.05,
                                      qzstring::ConstructFromChars(4096, options.password.c_str()), conditions);
}

// A synthetic state: magic, sequence, then bytes that compress well, except every fourth state, whose noise
// does not compress and so travels in fragments.
void NetClientBuildState(std::vector<uint8_t>& state, uint32_t sequence, uint32_t index)
{
    qzsysnet_PutUInt32(state.data(), kNetClientStateMagic);
    qzsysnet_PutUInt32(state.data() + 4, sequence);
    qzsysnet_PutUInt32(state.data() + 8, index);
    uint32_t noise = sequence * 2654435761u + index;
    for (size_t i = 12; i < state.size(); ++i)
    {
        if (sequence % 4 == 0)
        {
            noise = noise * 1664525u + 1013904223u;
            state[i] = uint8_t(noise >> 24);
        }
        else
        {
            state[i] = uint8_t(i / 64 + sequence);
        }
    }
}

void NetClientSendChat(NetClientPlayer& player, const std::string& text)
{
    std::string line = text.substr(0, 255);
    player.net->QueueBroadcast(kNetClientChatSubtype, line.c_str(), uint32_t(line.size() + 1));
}

void NetClientSendGameInfo(const NetClientOptions& options, NetClientPlayer& player)
{
    ++player.gameInfoCount;
    player.net->QueueGameInfo(NetClientRecord(options, player));
}

void NetClientLeave(NetClientPlayer& player)
{
    if (player.ended)
    {
        return;
    }
    player.net->GetThread().StopAndJoin(); // the loop's end says goodbye to the session
    player.ended = true;
    std::printf("left p=%u\n", player.index);
}

void NetClientHandle(const NetClientOptions& options, NetClientPlayer& player, const qzsysnet_message& event)
{
    const uint32_t p = player.index;
    const int32_t from = event.GetFromPlayer();
    switch (qzsysnet_type(event.GetType()))
    {
    case qzsysnet_type::kJoinAccepted:
    {
        qzsysnet_playerinfo record;
        event.ReadPlayerInfo(0, record);
        player.joined = true;
        player.answered = true;
        // The session master's game info follows unless this player is the master.
        qzsysnet_playerinfo master;
        const bool hasMaster = event.ReadPlayerInfo(qzsysnet_playerinfo::kBytes, master);
        std::printf("joined p=%u id=%d master=%d master_name=%s\n", p, from, int(record.master),
                    hasMaster ? NetClientWord(master.name, 32).c_str() : NetClientWord(record.name, 32).c_str());
        break;
    }
    case qzsysnet_type::kJoinRefused:
    {
        const uint32_t length = event.GetPayloadLength();
        const uint32_t start = length >= qzsysnet_kRefusalBytes ? length - qzsysnet_kRefusalBytes : 0;
        std::printf("refused p=%u text=%s\n", p, NetClientText(event.GetPayload() + start, length - start).c_str());
        player.answered = true;
        if (!player.joined)
        {
            player.ended = true;
        }
        break;
    }
    case qzsysnet_type::kJoin:
    {
        qzsysnet_playerinfo record;
        event.ReadPlayerInfo(0, record);
        ++player.joins;
        std::printf("player-joined p=%u id=%d name=%s\n", p, from, NetClientWord(record.name, 32).c_str());
        break;
    }
    case qzsysnet_type::kPlayerLeft:
    {
        int32_t flag = 0;
        event.ReadInt32(0, flag);
        const uint32_t length = event.GetPayloadLength();
        ++player.leaves;
        std::printf("player-left p=%u id=%d master=%d text=%s\n", p, from, flag != 0 ? 1 : 0,
                    length > 4 ? NetClientText(event.GetPayload() + 4, length - 4).c_str() : "");
        break;
    }
    case qzsysnet_type::kGameInfo:
    {
        qzsysnet_playerinfo record;
        if (event.ReadPlayerInfo(0, record))
        {
            ++player.gameInfoReceived;
            const std::string model = NetClientText(record.conditions.model_name, 32);
            const char* count = model.rfind("netclient-", 0) == 0 ? model.c_str() + 10 : "0";
            std::printf("gameinfo p=%u from=%d count=%s master=%d model=%s scenery=%s name=%s\n", p, from, count,
                        int(record.master), NetClientWord(record.conditions.model_name, 32).c_str(),
                        NetClientWord(record.conditions.scenery_name, 32).c_str(),
                        NetClientWord(record.name, 32).c_str());
        }
        break;
    }
    case qzsysnet_type::kBroadcast:
        if (event.GetSubtype() == kNetClientChatSubtype)
        {
            ++player.chatReceived;
            std::printf("chat p=%u from=%d text=%s\n", p, from,
                        NetClientText(event.GetPayload(), event.GetPayloadLength()).c_str());
        }
        else if (event.GetSubtype() == kNetClientStateSubtype &&
                 (event.GetPayloadLength() < 12 || qzsysnet_GetUInt32(event.GetPayload()) != kNetClientStateMagic))
        {
            // A simulator's own model state: counted, not checked.
            ++player.statesReceived;
            if (options.printStates)
            {
                std::printf("state p=%u from=%d seq=0 bytes=%u\n", p, from, event.GetPayloadLength());
            }
        }
        else if (event.GetSubtype() == kNetClientStateSubtype)
        {
            const uint32_t sequence = qzsysnet_GetUInt32(event.GetPayload() + 4);
            // A state is whole when it is exactly what its sender made of its sequence number and index.
            std::vector<uint8_t> expected(options.stateBytes);
            NetClientBuildState(expected, sequence, qzsysnet_GetUInt32(event.GetPayload() + 8));
            if (event.GetPayloadLength() != expected.size() ||
                std::memcmp(event.GetPayload(), expected.data(), expected.size()) != 0)
            {
                ++player.damaged;
            }
            if (!player.seen.insert({from, sequence}).second)
            {
                ++player.duplicates;
            }
            ++player.statesReceived;
            if (options.printStates)
            {
                std::printf("state p=%u from=%d seq=%u bytes=%u\n", p, from, sequence, event.GetPayloadLength());
            }
        }
        break;
    case qzsysnet_type::kToPlayer:
        std::printf("toplayer p=%u from=%d bytes=%u\n", p, from, event.GetPayloadLength());
        break;
    case qzsysnet_type::kServerClosing:
        std::printf("closing p=%u\n", p);
        break;
    case qzsysnet_type::kDisconnectRequest:
        // The loop's own silence event has no source; the server's request has one.
        std::printf("disconnect p=%u cause=%s\n", p, event.source_address == 0 ? "silence" : "server");
        if (event.source_address == 0)
        {
            player.ended = true;
        }
        break;
    default:
        break;
    }
}

// Runs a command line from standard input; false for "quit".
bool NetClientCommand(const NetClientOptions& options, std::vector<std::unique_ptr<NetClientPlayer>>& players,
                      const std::string& line)
{
    const size_t first = line.find(' ');
    const std::string verb = line.substr(0, first);
    if (verb == "quit")
    {
        return false;
    }
    std::string target;
    std::string rest;
    if (first != std::string::npos)
    {
        const size_t second = line.find(' ', first + 1);
        target = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        rest = second == std::string::npos ? "" : line.substr(second + 1);
    }
    for (auto& player : players)
    {
        if (target != "*" && target != std::to_string(player->index))
        {
            continue;
        }
        if (!player->joined || player->ended)
        {
            continue;
        }
        if (verb == "chat")
        {
            NetClientSendChat(*player, rest);
        }
        else if (verb == "gameinfo")
        {
            NetClientSendGameInfo(options, *player);
        }
        else if (verb == "leave")
        {
            NetClientLeave(*player);
        }
    }
    return true;
}

int NetClientSearch(const NetClientOptions& options)
{
    qzstring error;
    qzsysnet_Startup(qzstring::ConstructFromChars(4096, options.centralHost.c_str()), error,
                     options.centralPort != 0 ? options.centralPort : 51000);
    auto net = std::make_unique<qzsysnet>(256, 64);
    net->own_name = qzstring("search");
    uint32_t broadcast = 0;
    if (options.lanPort != 0)
    {
        std::string address;
        int32_t unused = 0;
        NetClientSplitAddress(options.broadcast + ":1", address, unused);
        broadcast = ntohl(inet_addr(address.c_str()));
        net->lan_broadcast_address = broadcast;
    }
    NetClientStartThread(*net);
    const bool lan = options.lanPort != 0;
    if (!lan && !qzsysnet_WaitForCentralServer(options.wait))
    {
        std::printf("end\n");
        return 0;
    }
    net->SendDiscovery(lan, lan ? options.lanPort : 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.wait);
    while (std::chrono::steady_clock::now() < until && !g_NetClientEnd.load())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    {
        std::lock_guard<std::mutex> lock(net->GetMutex());
        for (const qzsysnet_serverinfo& found : net->GetFoundSessions())
        {
            std::printf("session name=%s players=%d/%d address=%u.%u.%u.%u:%d\n",
                        NetClientText(found.name, sizeof(found.name)).c_str(), found.player_count, found.max_players,
                        found.address >> 24, (found.address >> 16) & 255, (found.address >> 8) & 255,
                        found.address & 255, found.port);
        }
    }
    net.reset();
    qzsysnet_Shutdown();
    std::printf("end\n");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    NetClientOptions options;
    if (!NetClientRead(argc, argv, options))
    {
        std::fprintf(stderr, "usage: rcsim_netclient --server ADDRESS:PORT [--name NAME] [--password TEXT] "
                             "[--players N] [--rate HZ] [--state-bytes N] [--seconds S] [--chat TEXT] [--gameinfo] "
                             "[--print-states] [--stdin] [--log FILE]\n"
                             "       rcsim_netclient --search-central HOST:PORT [--wait S]\n"
                             "       rcsim_netclient --search-lan PORT [--broadcast ADDRESS] [--wait S]\n");
        return 2;
    }
    signal(SIGINT, NetClientOnSignal);
    signal(SIGTERM, NetClientOnSignal);
    signal(SIGPIPE, SIG_IGN);
    qzsysdebug_SetLogFileName(qzstring::ConstructFromChars(4096, options.log.c_str()));
    qzsyslog_Init(false, false);
    qzsystimer_Start();
    qzmodule::InitAll();
    if (options.serverPort == 0)
    {
        const int result = NetClientSearch(options);
        qzmodule::ShutdownAll();
        return result;
    }

    qzstring error;
    qzsysnet_Startup(qzstring(), error);
    std::printf("start players=%u server=%s:%d\n", options.players, options.serverAddress.c_str(), options.serverPort);
    std::vector<std::unique_ptr<NetClientPlayer>> players;
    for (uint32_t i = 1; i <= options.players; ++i)
    {
        auto player = std::make_unique<NetClientPlayer>();
        player->index = i;
        // Room for a whole session's states between two resend passes, and for every reliable message.
        player->net = std::make_unique<qzsysnet>(8192, 2048);
        NetClientStartThread(*player->net);
        player->net->QueueJoin(NetClientRecord(options, *player),
                               qzstring::ConstructFromChars(4096, options.serverAddress.c_str()), options.serverPort,
                               false);
        players.push_back(std::move(player));
    }

    std::vector<uint8_t> state(options.stateBytes);
    const double interval = options.rate > 0.0 ? 1.0 / options.rate : 0.0;
    const auto start = std::chrono::steady_clock::now();
    double nextState = 0.0;
    double allAnsweredAt = -1.0;
    std::string input;
    bool inputOpen = options.commands;
    bool running = true;
    bool secondsOver = false;
    while (running && !g_NetClientEnd.load())
    {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (auto& player : players)
        {
            {
                std::lock_guard<std::mutex> lock(player->net->GetMutex());
                player->events.Clear();
                player->events.Swap(player->net->GetEventQueue());
            }
            for (uint64_t e = 0; e < player->events.GetCount(); ++e)
            {
                NetClientHandle(options, *player, player->events[e]);
            }
        }
        bool allAnswered = true;
        for (const auto& player : players)
        {
            allAnswered = allAnswered && (player->answered || player->ended);
        }
        if (allAnswered && allAnsweredAt < 0.0)
        {
            allAnsweredAt = now;
            nextState = now;
            // Once all are in, so that each player's chat lines and game info reach every other one.
            for (auto& player : players)
            {
                if (player->joined && !player->ended)
                {
                    for (const std::string& chat : options.chats)
                    {
                        NetClientSendChat(*player, chat);
                    }
                    if (options.gameInfo)
                    {
                        NetClientSendGameInfo(options, *player);
                    }
                }
            }
        }
        // A late loop sends the missed states at once, so that the count follows the rate over the run.
        // With --seconds, exactly rate × seconds states per player however slowly the loop runs.
        while (interval > 0.0 && allAnsweredAt >= 0.0 && now >= nextState &&
               (options.seconds <= 0.0 || nextState < allAnsweredAt + options.seconds - interval / 2))
        {
            for (auto& player : players)
            {
                if (player->joined && !player->ended)
                {
                    NetClientBuildState(state, ++player->stateSequence, player->index);
                    if (player->net->QueueBroadcast(kNetClientStateSubtype, state.data(), uint32_t(state.size())))
                    {
                        ++player->statesSent;
                    }
                }
            }
            nextState += interval;
        }
        if (options.seconds > 0.0 && allAnsweredAt >= 0.0 && now - allAnsweredAt >= options.seconds && !secondsOver)
        {
            secondsOver = true;
            std::printf("seconds-over\n");
            running = options.hold;
        }
        bool allEnded = true;
        for (const auto& player : players)
        {
            allEnded = allEnded && player->ended;
        }
        if (allEnded && !options.commands)
        {
            running = false;
        }
        if (inputOpen)
        {
            pollfd entry{0, POLLIN, 0};
            while (inputOpen && ::poll(&entry, 1, 0) == 1)
            {
                char chunk[512];
                const ssize_t got = ::read(0, chunk, sizeof(chunk));
                if (got <= 0)
                {
                    inputOpen = false;
                    running = false;
                    break;
                }
                input.append(chunk, size_t(got));
                size_t end = 0;
                while ((end = input.find('\n')) != std::string::npos)
                {
                    const std::string line = input.substr(0, end);
                    input.erase(0, end + 1);
                    running = NetClientCommand(options, players, line) && running;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Everything that arrived before the leave is counted: the states of the others' last moments too.
    for (auto& player : players)
    {
        NetClientLeave(*player);
    }
    for (auto& player : players)
    {
        {
            std::lock_guard<std::mutex> lock(player->net->GetMutex());
            player->events.Clear();
            player->events.Swap(player->net->GetEventQueue());
        }
        for (uint64_t e = 0; e < player->events.GetCount(); ++e)
        {
            NetClientHandle(options, *player, player->events[e]);
        }
        std::printf(
            "summary p=%u id=%d states_sent=%llu states_received=%llu duplicates=%llu damaged=%llu chat_received=%llu "
            "gameinfo_received=%llu joins=%llu leaves=%llu\n",
            player->index, player->net->own_player_id.load(), (unsigned long long)player->statesSent,
            (unsigned long long)player->statesReceived, (unsigned long long)player->duplicates,
            (unsigned long long)player->damaged, (unsigned long long)player->chatReceived,
            (unsigned long long)player->gameInfoReceived, (unsigned long long)player->joins,
            (unsigned long long)player->leaves);
    }
    players.clear();
    qzsysnet_Shutdown();
    std::printf("end\n");
    qzmodule::ShutdownAll();
    return 0;
}
