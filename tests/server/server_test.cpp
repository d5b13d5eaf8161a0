/*
 * Exercises the functions the server program is built from: printing the player list, stopping
 * voice chat after an error, writing the start lines, setting up the log, and starting and
 * stopping a session. Most tests capture the log and compare its text, while the voice tests run
 * on an in-memory socket supplied by ServerTestVoiceRig. The voice error report, the log settings
 * and the working directory outlive a single session object, so the tests that touch them clear or
 * restore them.
 */
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_socket.h"
#include "net/qzsysnet_startup.h"
#include "net/qzsysnet_udpsocket.h"
#include "net/qzsysnet_vcserver.h"
#include "server/server.h"
#include "server/server_options.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_netsocket.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Just the name and the master flag vary; the other values are fixed because no test here looks at
// them.
qzsysnet_playerinfo ServerTestRecord(const char* name, bool master)
{
    return qzsysnet_playerinfo::Build(qzstring::ConstructFromChars(64, name), master, 1, 0.05, qzstring(),
                                      qzsysnet_gameconditions());
}

// A session object whose voice server runs on an in-memory socket, stepped by nobody.
struct ServerTestVoiceRig
{
    // The function given to the session returns a constant 10.0, so results do not depend on when
    // the test runs.
    qzsysnet net{16, 16, [] { return 10.0; }};
    qzstring keys;

    ServerTestVoiceRig()
    {
        // Set on construction, so it is in place before a test starts a voice server. The
        // requested port is ignored, which means that no real port has to be free for voice.
        net.voice_socket_factory = [](int32_t)
        { return std::unique_ptr<qzsysnet_socket>(std::make_unique<qztest_netsocket>()); };
    }
};
} // namespace

TEST(server, PrintsThePlayerListOnlyWhenTheCountChanges)
{
    qzsysnet net(16, 16);
    // Carries the last printed count from call to call. Starting at 0 with an empty session counts
    // as no change, so the first call prints nothing.
    int32_t previous = 0;
    qztest_logcapture log;
    EXPECT_FALSE(server_PrintPlayerList(net, previous));
    EXPECT_EQ(log.GetText(), "");

    // Addresses are numbers with the first part in the highest byte: 0xC0A80105 is C0.A8.01.05,
    // printed as 192.168.1.5.
    net.AddPlayer(1, 0xC0A80105, 7200, ServerTestRecord("anna", true), true);
    net.AddPlayer(2, 0x7F000001, 40000, ServerTestRecord("bert", false), false);
    EXPECT_TRUE(server_PrintPlayerList(net, previous));
    EXPECT_EQ(previous, 2);
    EXPECT_TRUE(log.Contains("playerlist (2 players):\n"));
    EXPECT_TRUE(log.Contains("  player 1:  id=1  name='anna'  master=1  ip=192.168.1.5:7200\n"));
    EXPECT_TRUE(log.Contains("  player 2:  id=2  name='bert'  master=0  ip=127.0.0.1:40000\n"));

    // One leaves and another joins between two checks: the same count, no list.
    const std::string before = log.GetText();
    net.RemovePlayer(2);
    net.AddPlayer(3, 0x7F000001, 40001, ServerTestRecord("carl", false), false);
    EXPECT_FALSE(server_PrintPlayerList(net, previous));
    EXPECT_EQ(log.GetText(), before);

    net.RemovePlayer(1);
    net.RemovePlayer(3);
    // Falling to zero is a change as well, so the heading is printed with no players below it.
    EXPECT_TRUE(server_PrintPlayerList(net, previous));
    EXPECT_EQ(previous, 0);
    EXPECT_TRUE(log.Contains("playerlist (0 players):\n"));
}

TEST(server, PrintsReceivedNamesWithControlCharactersAsQuestionMarks)
{
    qzsysnet net(16, 16);
    qzsysnet_playerinfo record = ServerTestRecord("x", false);
    // Straight from the wire: control bytes and all 32 bytes used, no terminating zero.
    const char wire[] = "ab\x1b[2Jcd\x07\x7f"
                        "efghijklmnopqrstuvwxyz";
    // 32 characters and the literal's own zero make 33, so the loop fills the name and leaves the
    // zero out. The literal is split after \x7f because the e and f that follow are hex digits and
    // would be read as part of the escape.
    static_assert(sizeof(wire) == 33);
    for (size_t i = 0; i < sizeof(record.name); ++i)
    {
        // Written over the built record directly, so the bytes reach the printing code without
        // passing through Build.
        record.name[i] = uint8_t(wire[i]);
    }
    net.AddPlayer(4, 0x0A000001, 7100, record, false);
    int32_t previous = 0;
    qztest_logcapture log;
    ASSERT_TRUE(server_PrintPlayerList(net, previous));
    // At most 31 characters of it.
    EXPECT_TRUE(log.Contains("name='ab?[2Jcd??efghijklmnopqrstuvwxy'")) << log.GetText();
    EXPECT_EQ(log.Count("\x1b"), 0);
}

TEST(server, AReportedVoiceErrorStopsVoiceChatOnce)
{
    ServerTestVoiceRig rig;
    EXPECT_FALSE(server_CheckVoiceServer(rig.net)); // none runs
    ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, rig.keys), 1);
    ASSERT_NE(rig.net.voice_server, nullptr);
    const uint64_t id = rig.net.voice_server->GetServerId();
    // The report is static, not part of this server, so anything left by earlier code is taken out
    // before the checks begin.
    qzsysnet_vcserver::TakeErrorReport();

    qztest_logcapture log;
    // A report of another virtual server, or one without a code, is not this server's.
    qzsysnet_vcserver::SetErrorReport(id + 1, 5, qzstring("elsewhere"));
    EXPECT_FALSE(server_CheckVoiceServer(rig.net));
    qzsysnet_vcserver::SetErrorReport(id, 0, qzstring("nothing"));
    EXPECT_FALSE(server_CheckVoiceServer(rig.net));
    EXPECT_NE(rig.net.voice_server, nullptr);

    onAccountingErrorEvent(id, qzsysnet_vcserver::kErrorSend);
    EXPECT_TRUE(server_CheckVoiceServer(rig.net));
    EXPECT_EQ(rig.net.voice_server, nullptr);
    // The server is gone and its report has been taken, so a further check finds nothing to do and
    // the error is logged once.
    EXPECT_FALSE(server_CheckVoiceServer(rig.net));
    // This count matches the start of the line for any code and the next matches the whole line,
    // so together they show that the single error logged is the expected one.
    EXPECT_EQ(log.Count("voice chat server error ("), 1);
    EXPECT_EQ(log.Count("ERROR:  voice chat server error (4): 'onAccountingErrorEvent: send failed'\n"), 1);
    // The report was cleared with it.
    EXPECT_EQ(qzsysnet_vcserver::TakeErrorReport().code, 0u);
}

TEST(server, StartLinesNameThePasswordOnlyAsSetOrNone)
{
    struct Case
    {
        std::vector<const char*> arguments;
        const char* environment;
        const char* creating;
        const char* central;
    };

    // The same password arrives once through -l and once through the environment, so the check
    // that it stays out of the log covers both sources. Without a host, the central server line
    // starts at the colon.
    const Case cases[] = {
        {{},
         nullptr,
         "creating server session 'rcsim Session' at port 7100  password='(none)'\n",
         "central root server = ':51000'\n"},
        {{"-lhunter22", "-sField", "-p7200"},
         nullptr,
         "creating server session 'Field' at port 7200  password='(set)'\n",
         "central root server = ':51000'\n"},
        {{"-csh127.0.0.1", "-csp52000"},
         "hunter22",
         "creating server session 'rcsim Session' at port 7100  password='(set)'\n",
         "central root server = '127.0.0.1:52000'\n"},
    };
    for (const Case& c : cases)
    {
        std::vector<const char*> argv = {"rcsim_server"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const server_options options = server_options::Read(int(argv.size()), argv.data(), c.environment);
        // Created after Read and anew for each row, so it holds just the lines written for that
        // row's options.
        qztest_logcapture log;
        server_WriteStartLines(options);
        EXPECT_TRUE(log.Contains("Welcome to the rcsim Multiplayer Server (Version "));
        EXPECT_TRUE(log.Contains("usage:   rcsim_server -pport_number -s\"session_name\" -lpassword\n"));
        EXPECT_TRUE(log.Contains(c.creating)) << log.GetText();
        EXPECT_TRUE(log.Contains(c.central));
        EXPECT_FALSE(log.Contains("hunter22"));
    }
}

TEST(server, StartLinesReportABadGamePortAsAnError)
{
    const char* argv[] = {"rcsim_server", "-p70000"};
    // Read only records the problem; the error line appears when the start lines are written. As
    // 70000 is above 65535, the port stays at 7100.
    const server_options options = server_options::Read(2, argv, nullptr);
    qztest_logcapture log;
    server_WriteStartLines(options);
    EXPECT_EQ(log.Count("ERROR:  -p takes a port number in 1..65535; '70000' is ignored\n"), 1);
    EXPECT_TRUE(log.Contains("at port 7100"));
}

// The log set-up empties "qz_server.log" in the working directory, and later lines carry the bare time.
TEST(server, LogSetUpEmptiesTheFileAndDropsModuleNames)
{
    qztest_tempfolder folder("server_log");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.GetPath());
    // The temporary stream closes at the end of this statement, so the old line is on disk before
    // the set-up runs and would be seen below if the file were not emptied.
    std::ofstream(folder.File("qz_server.log")) << "line of the previous run\n";

    server_SetUpLog();
    qzsysdebug::Debug(false, "server", "first line\n");
    qzsysdebug::Debug(true, "qzsysnet", "second line\n");
    // Read before the clean-up below, which switches module names back on and would hide the
    // result.
    const bool moduleNames = qzsysdebug_GetModuleNames();
    std::vector<std::string> lines;
    {
        std::ifstream in(folder.File("qz_server.log"));
        for (std::string line; std::getline(in, line);)
        {
            lines.push_back(line);
        }
    }
    // Back to the test program's own log before anything can fail.
    qzsysdebug_SetModuleNames(true);
    qzsysdebug_SetLogFileName(qzstring("qz.log"));
    // The log name is relative, so the directory is put back before the log is initialised again.
    std::filesystem::current_path(before);
    qzsyslog_Init(false, false);

    EXPECT_FALSE(moduleNames);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines)
    {
        // Guards the fixed positions below: 12 characters of time, a colon at index 12, 25 spaces
        // from 13 to 37, and the text from 38. The spaces show that neither module name was
        // written.
        ASSERT_GE(line.size(), 38u);
        EXPECT_EQ(line[12], ':') << line;
        EXPECT_EQ(line.substr(13, 25), std::string(25, ' ')) << line;
        EXPECT_EQ(line.find('-'), std::string::npos) << line;
    }
    EXPECT_EQ(lines[0].substr(38), "first line");
    EXPECT_EQ(lines[1].substr(38), "ERROR:  second line");
}

// Every start makes the voice-chat server a new key pair, so two starts show two identities.
TEST(server, EachStartGivesTheVoiceServerANewKeyPair)
{
    std::vector<std::string> identities;
    for (int run = 0; run < 2; ++run)
    {
        qzsysnet_udpsocket probe;
        // Port 0 lets the system choose a free port. The probe is closed before the server starts,
        // as it would otherwise still hold that port.
        ASSERT_TRUE(probe.Open(0x7F000001, 0, false));
        const std::string port = "-p" + std::to_string(probe.GetLocalPort());
        probe.Close();
        const char* argv[] = {"rcsim_server", port.c_str()};
        const server_options options = server_options::Read(2, argv, nullptr);
        ServerTestVoiceRig rig;
        ASSERT_EQ(server_Start(rig.net, options), 0);
        ASSERT_NE(rig.net.voice_server, nullptr);
        // Copied out before server_Stop, which removes the voice server.
        identities.push_back(rig.net.voice_server->GetIdentity());
        server_Stop(rig.net);
        EXPECT_EQ(rig.net.voice_server, nullptr);
    }
    qzsysnet_Shutdown();
    // The comparison alone would also pass if the first identity were empty and the second were
    // not.
    EXPECT_FALSE(identities[0].empty());
    EXPECT_NE(identities[0], identities[1]);
}
