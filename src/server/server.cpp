/*
 * Carries out the console server's steps from start to end: the log is set up, the start lines are
 * written, the session is started, and the voice and player checks report on it until the stop.
 * The steps share no state of their own; they work on the qzsysnet object and the options handed
 * in, and the caller keeps the last player count. server_SetUpLog comes first, since the other
 * steps report through the log. The player list belongs to a running server thread, so it is read
 * through a copy.
 */
#include "server/server.h"

#include "core/memory/qzlist.h"
#include "core/qzversion.h"
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzsystimer.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_bytes.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_printable.h"
#include "net/qzsysnet_vcserver.h"

namespace
{
constexpr char kServerModule[] = "server";
constexpr uint32_t kServerNameUnits = 31;

// A received name fit for the console: at most 31 units, control characters as '?'.
qzstring ServerConsoleName(const qzsysnet_player& player)
{
    // The field's size goes along with it, so the read is bounded by the record and does not
    // depend on a terminator in received data.
    qzstring name = qzsysnet_GetText(player.record.name, sizeof(player.record.name));
    if (name.GetLength() > kServerNameUnits)
    {
        qzstring cut;
        // The second argument is the last index taken, not a length: 0 to 30 keeps 31 units of a
        // longer name.
        name.GetSubstring(0, kServerNameUnits - 1, cut);
        name = cut;
    }
    return qzsysnet_Printable(name);
}
} // namespace

void server_SetUpLog()
{
    // The file name and line style are chosen before the first qzsyslog_Init, so they already hold
    // when the log comes up.
    qzsysdebug_SetLogFileName(qzstring("qz_server.log"));
    qzsysdebug_SetModuleNames(false);
    qzsyslog_Init(false, false);
    qzsystimer_Start();
    qzsyslog_Init(true, false);
}

void server_WriteStartLines(const server_options& options)
{
    for (const std::string& problem : options.problems)
    {
        // The problem text quotes the command line, so it goes in as an argument and not as the
        // format; a percent sign typed by the user stays plain text.
        qzsysdebug::Debug(true, kServerModule, "%s\n", problem.c_str());
    }
    qzsysdebug::Debug(false, kServerModule,
                      "\nWelcome to the " QZ_PRODUCT_NAME " Multiplayer Server (Version %d.%d.%d.%d)\n\n",
                      qzversion::kNumbers[0], qzversion::kNumbers[1], qzversion::kNumbers[2], qzversion::kNumbers[3]);
    qzsysdebug::Debug(false, kServerModule, "usage:   rcsim_server -pport_number -s\"session_name\" -lpassword\n\n");
    qzsysdebug::Debug(false, kServerModule, "options: -p   -> port to listen to\n");
    qzsysdebug::Debug(false, kServerModule, "         -csp -> port of the central server\n");
    qzsysdebug::Debug(false, kServerModule, "         -csh -> host name of the central server (default=none)\n");
    qzsysdebug::Debug(false, kServerModule, "         -c   -> run as the central server\n");
    qzsysdebug::Debug(false, kServerModule, "         -vcoff -> disable voice chat functionality\n");
    qzsysdebug::Debug(false, kServerModule,
                      "         -vcpw -> password of the voice chat (default=the session's password)\n");
    qzsysdebug::Debug(false, kServerModule, "         -maxip -> players one address may have (default=4)\n");
    // The default name and the variable's name below come from server_options, so the usage text
    // follows the constants there.
    qzsysdebug::Debug(false, kServerModule, "         -s   -> name of the session (default='%s')\n",
                      server_options::kDefaultSessionName);
    qzsysdebug::Debug(false, kServerModule,
                      "         -l   -> password of the session (default=no password, or the variable %s)\n\n",
                      server_options::kPasswordVariable);
    qzsysdebug::Debug(false, kServerModule, "example: rcsim_server -p4300 -sAirfield -lsecret\n");
    qzsysdebug::Debug(false, kServerModule,
                      "         creates a server with the session name 'Airfield' at port 4300\n");
    qzsysdebug::Debug(false, kServerModule, "         and the password 'secret'\n\n");
    // The password itself would land on the console and in the log file.
    qzsysdebug::Debug(false, kServerModule, "creating server session '%s' at port %d  password='%s'\n\n",
                      options.session_name, options.game_port, options.password.IsEmpty() ? "(none)" : "(set)");
    qzsysdebug::Debug(false, kServerModule, "\ncentral root server = '%s:%u'\n", options.central_host,
                      uint32_t(options.central_port));
}

int32_t server_Start(qzsysnet& net, const server_options& options)
{
    // StartServer does not take these two as arguments, so they are put on net before the call,
    // while no session is running yet.
    net.voice_password = options.voice_password;
    net.max_players_per_address = options.players_per_address;
    // Empty every time: each start makes a new key pair, which is not kept.
    qzstring voiceKeyPair;
    qzstring error;
    // Only a negative result is a failure; zero and positive results are both reported to the
    // caller as 0.
    if (net.StartServer(options.session_name, options.game_port, server_options::kPlayersAsked, options.voice,
                        options.GetVoicePort(), options.central, options.central_host, options.central_port,
                        options.password, voiceKeyPair, error) < 0)
    {
        qzsysdebug::Debug(true, kServerModule, "unable to start server due to the following error:\n");
        qzsysdebug::Debug(false, kServerModule, "  %s\n", error);
        return -1;
    }
    return 0;
}

bool server_CheckVoiceServer(qzsysnet& net)
{
    // Without a voice server there is no id to ask for, and the check ends before touching the
    // reports.
    if (net.voice_server == nullptr)
    {
        return false;
    }
    qzsysnet_vcserver_errorreport report;
    // Asks by this server's id and copies the report into a local, so the code and text can still
    // be printed after the voice server has been stopped.
    if (!qzsysnet_vcserver::TakeErrorReportFor(net.voice_server->GetServerId(), report))
    {
        return false;
    }
    // Not started again: the session goes on without voice chat.
    qzsysnet_vcserver::Stop(net);
    qzsysdebug::Debug(true, "qzsysnet-vcserver", "voice chat server error (%d): '%s'\n", int32_t(report.code),
                      report.text);
    return true;
}

// Compares only the number of players: if one leaves and another joins between two calls, the
// count is the same and nothing is printed. A previousCount of -1 matches no list, so starting
// with it prints even an empty one.
bool server_PrintPlayerList(qzsysnet& net, int32_t& previousCount)
{
    // A copy under the object's mutex: the server thread changes the list meanwhile.
    const qzlist<qzsysnet_player> players = net.CopyPlayerList();
    const int32_t count = int32_t(players.GetCount());
    if (count == previousCount)
    {
        return false;
    }
    qzsysdebug::Debug(false, kServerModule, "playerlist (%d players):\n", count);
    // Numbers the printed lines from 1; it is a place in this copy of the list, separate from the
    // player's id.
    int32_t position = 1;
    for (const qzsysnet_player& player : players)
    {
        // The address is printed from its highest byte down: a top byte of 0x0A appears first, as
        // 10.
        const uint32_t a = player.address;
        qzsysdebug::Debug(false, kServerModule, "  player %d:  id=%d  name='%s'  master=%d  ip=%u.%u.%u.%u:%u\n",
                          position, player.id, ServerConsoleName(player), player.IsMaster() ? 1 : 0, (a >> 24) & 255u,
                          (a >> 16) & 255u, (a >> 8) & 255u, a & 255u, uint32_t(player.port));
        ++position;
    }
    qzsysdebug::Debug(false, kServerModule, "\n");
    // Updated only after printing, so the next call with the same count stays quiet.
    previousCount = count;
    return true;
}

void server_Stop(qzsysnet& net)
{
    // The join comes first, so the server thread has ended before the voice server is taken down.
    net.GetThread().StopAndJoin();
    qzsysnet_vcserver::Stop(net);
}
