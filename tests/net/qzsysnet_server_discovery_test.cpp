// Answers to session searches and the central server's list, the loop stepped with a clock of its own on an
// in-memory socket: searching clients and game servers are scripted peers on 127.0.0.0/8.
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_bytes.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_server.h"
#include "net/qzsysnet_serverinfo.h"
#include "net/qzsysnet_startup.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_netsocket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kCentralRigLoopback = 0x7F000001;
constexpr int32_t kCentralRigPort = 51000;
constexpr int32_t kCentralRigClientPort = 40000;

// The copy stops one byte before the end of the field, so a long scenery name keeps the
// terminating zero that the new conditions already hold.
qzsysnet_playerinfo CentralRigGameInfo(const char* scenery)
{
    qzsysnet_gameconditions conditions;
    std::strncpy(reinterpret_cast<char*>(conditions.scenery_name), scenery, sizeof(conditions.scenery_name) - 1);
    return qzsysnet_playerinfo::Build(qzstring("master"), true, 1, 0.05, qzstring(), conditions);
}

// A game server's record as it registers: its own idea of its address, its game port and its session.
std::vector<uint8_t> CentralRigRecord(int32_t port, const char* name, int32_t players = 1,
                                      const char* scenery = "field")
{
    qzsysnet_serverinfo info;
    info.player_count = players;
    info.max_players = 8;
    info.address = 0x0A000005; // 10.0.0.5: what a server behind a router believes
    info.port = port;
    // 64 is an upper limit, not the length; the text ends at its zero.
    info.SetName(qzstring::ConstructFromChars(64, name));
    info.master = CentralRigGameInfo(scenery);
    std::vector<uint8_t> bytes(qzsysnet_serverinfo::kBytes);
    info.Write(bytes.data());
    return bytes;
}

// A datagram the loop sent, decoded, with the address and port it went to.
struct CentralRigSent
{
    std::unique_ptr<qzsysnet_message> message;
    uint32_t address;
    int32_t port;
};

// Runs one server loop without real network or time. Receive and Register put datagrams into the
// socket and step the loop, and Sent collects what it answered. The loop and the clock functions
// point into this object, so it must stay where it was built.
class CentralRig
{
public:
    // Both endpoints read the same clock member on each call, so a test moves time by assigning to
    // now. The second endpoint plays the remote side: it encodes incoming messages and unpacks the
    // answers.
    explicit CentralRig(bool central)
        : net(std::make_unique<qzsysnet>(2048, 2048, [this] { return now; }))
        , script(std::make_unique<qzsysnet>(64, 64, [this] { return now; }))
    {
        net->session_port = kCentralRigPort;
        net->session_name = qzstring("central");
        net->max_players = 15;
        net->is_central_server = central;
        // The loop is built and begun after the session settings are in place. A test that changes
        // a setting later calls Begin again if the change has to count.
        loop = std::make_unique<qzsysnet_serverloop>(*net, &socket);
        loop->Begin();
    }

    // A message from address:port arrives and the loop steps once.
    void Receive(uint32_t address, int32_t port, uint8_t type, const std::vector<uint8_t>& payload = {})
    {
        auto message = std::make_unique<qzsysnet_message>();
        message->SetTypeByte(type);
        message->AppendPayload(payload.data(), uint32_t(payload.size()));
        qztest_netsocket wire;
        // Sending into a temporary socket yields real wire bytes, header and checksum included;
        // DeliverTo then hands them to the server's socket as if they came from address:port.
        script->SendMessage(*message, wire, kCentralRigLoopback, kCentralRigPort, false);
        wire.DeliverTo(socket, address, port);
        // One step for each message; its replies wait in the socket until Sent is called.
        loop->Step(true);
    }

    // A game server at address registers from port, with gamePort in its record; when probed at its game port it
    // answers from there.
    void Register(uint32_t address, int32_t port, int32_t gamePort, const char* name)
    {
        // The first record only earns a probe; the server is listed when its game port answers.
        Receive(address, port, 2, CentralRigRecord(gamePort, name));
        // Sent returns a list of its own and empties the socket, so the Receive inside the loop
        // can add new datagrams without disturbing the iteration. A refused registration gets no
        // probe, and then the loop answers nothing.
        for (const CentralRigSent& probe : Sent())
        {
            // Type 17 doubles as the probe: the same message a client sends to search the local
            // network. Both address and port must match, as other traffic may stand in the list.
            if (probe.message->GetType() == 17 && probe.address == address && probe.port == gamePort)
            {
                Receive(address, gamePort, 2, CentralRigRecord(gamePort, name));
            }
        }
        // Throws away whatever the second step sent, so the test starts with an empty socket.
        Sent();
    }

    // Returns what was sent since the last call, in order, and forgets it. Calling it without
    // using the result serves to discard earlier traffic.
    std::vector<CentralRigSent> Sent()
    {
        std::vector<CentralRigSent> out;
        for (const qztest_netsocket::Datagram& datagram : socket.sent)
        {
            auto message = std::make_unique<qzsysnet_message>();
            // Datagrams that do not load are skipped silently, so a count of the results covers
            // valid messages only.
            if (message->LoadDatagram(datagram.bytes.data(), datagram.bytes.size()) != qzsysnet_datagram::kValid)
            {
                continue;
            }
            // A raw size other than zero marks a compressed payload; it has to be unpacked before
            // a test reads records from it.
            if (message->GetRawSize() != 0)
            {
                script->Decompress(*message);
            }
            out.push_back({std::move(message), datagram.address, datagram.port});
        }
        // Without this the next call would return the same datagrams again.
        socket.sent.clear();
        return out;
    }

    // Address and port of each listed session, in list order, so tests can compare the order as
    // well.
    std::vector<std::pair<uint32_t, int32_t>> Listed()
    {
        std::vector<std::pair<uint32_t, int32_t>> out;
        for (const qzsysnet_serverinfo& entry : net->GetFoundSessions())
        {
            out.emplace_back(entry.address, entry.port);
        }
        return out;
    }

    // Declared before the endpoints, so it is set before their clock functions can read it. The
    // loop stands last and is therefore destroyed first, while the socket and the endpoint it uses
    // still exist.
    double now = 100.0;
    std::unique_ptr<qzsysnet> net;
    std::unique_ptr<qzsysnet> script;
    qztest_netsocket socket;
    std::unique_ptr<qzsysnet_serverloop> loop;
};

qzsysnet_serverinfo CentralRigRecordOf(const CentralRigSent& sent)
{
    qzsysnet_serverinfo info;
    // Checked here, so that a payload too short for a record fails the test instead of passing as
    // an empty record.
    EXPECT_TRUE(sent.message->ReadServerInfo(0, info));
    return info;
}

std::string CentralRigScenery(const qzsysnet_serverinfo& info)
{
    const qzstring text = qzsysnet_GetText(info.master.conditions.scenery_name, 32);
    return std::string(text.GetData(), text.GetData() + text.GetLength());
}
} // namespace

TEST(qzsysnet_serverloop, LanAnswerMayCarryTheCountOfTheLastRegistration)
{
    CentralRig rig(false);
    rig.loop->Step(false); // registers with no players
    rig.Sent();
    // Added after the step that registered, so the registered count is still 0 when the search
    // arrives.
    ASSERT_EQ(rig.net->AddPlayer(1, kCentralRigLoopback, 50001, CentralRigGameInfo("valley"), true), 1);
    // Changing the game info makes the coming step register again, but only after the search is
    // answered.
    rig.net->master_game_info = CentralRigGameInfo("valley");
    qztest_logcapture log;
    rig.now = 101.0;
    rig.Receive(kCentralRigLoopback, kCentralRigClientPort, 17);
    auto sent = rig.Sent();
    // Only the first datagram is examined, since the same step may send a registration after the
    // answer.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].message->GetType(), 2);
    EXPECT_EQ(sent[0].message->GetSize(), qzsysnet_serverinfo::kBytes);
    EXPECT_EQ(sent[0].message->GetReliable(), 0);
    EXPECT_EQ(sent[0].port, kCentralRigClientPort);
    qzsysnet_serverinfo answer = CentralRigRecordOf(sent[0]);
    EXPECT_EQ(answer.player_count, 0); // as last registered
    EXPECT_EQ(answer.max_players, 15);
    EXPECT_EQ(answer.port, kCentralRigPort);
    EXPECT_EQ(answer.GetName(), qzstring("central"));
    EXPECT_EQ(CentralRigScenery(answer), "valley"); // the game info is the current one
    // recv counts the 32-byte header; the search itself has no payload.
    EXPECT_TRUE(log.Contains("server:  (recv=32) (id=0) (server lan discovery from ip 127.0.0.1:40000)"));

    // The changed game info made the same step register, which brought the count up to date.
    rig.now = 102.0;
    rig.Receive(kCentralRigLoopback, kCentralRigClientPort, 17);
    sent = rig.Sent();
    ASSERT_FALSE(sent.empty());
    // The registration at 101.0 counted the added player, so this answer reports 1.
    EXPECT_EQ(CentralRigRecordOf(sent[0]).player_count, 1);
}

TEST(qzsysnet_serverloop, InternetAnswerIsBannerListAndOwnRecord)
{
    CentralRig rig(true);
    // Two complete registrations, each with its probe answered, put both servers on the list
    // before the search.
    rig.Register(0x7F000002, 7200, 7200, "north");
    rig.Register(0x7F000003, 7300, 7300, "south");
    ASSERT_EQ(rig.net->AddPlayer(1, kCentralRigLoopback, 50001, CentralRigGameInfo("valley"), true), 1);
    rig.net->master_game_info = CentralRigGameInfo("valley");
    rig.Receive(kCentralRigLoopback, kCentralRigClientPort, 18);
    const auto sent = rig.Sent();
    // One banner, two listed servers and the central server's own record, in that order.
    ASSERT_EQ(sent.size(), 4u);
    for (const CentralRigSent& entry : sent)
    {
        // Everything goes back to the searcher and nothing to the listed servers.
        EXPECT_EQ(entry.address, kCentralRigLoopback);
        EXPECT_EQ(entry.port, kCentralRigClientPort);
        EXPECT_EQ(entry.message->GetReliable(), 0);
    }
    ASSERT_EQ(sent[0].message->GetType(), 20);
    // The banner has a fixed width of 512 bytes, whatever the length of its text.
    ASSERT_EQ(sent[0].message->GetSize(), 512u);
    const qzstring banner = qzsysnet_GetText(sent[0].message->GetPayload(), 512);
    EXPECT_EQ(banner, qzstring("server is running rcsim version 0.1.0"));

    const uint32_t addresses[] = {0x7F000002, 0x7F000003};
    const char* names[] = {"north", "south"};
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_EQ(sent[size_t(i) + 1].message->GetType(), 2);
        const qzsysnet_serverinfo entry = CentralRigRecordOf(sent[size_t(i) + 1]);
        EXPECT_EQ(entry.address, addresses[i]);
        EXPECT_EQ(entry.GetName(), qzstring::ConstructFromChars(8, names[i]));
        EXPECT_EQ(CentralRigScenery(entry), "field");
    }
    ASSERT_EQ(sent[3].message->GetType(), 2);
    const qzsysnet_serverinfo own = CentralRigRecordOf(sent[3]);
    EXPECT_EQ(own.GetName(), qzstring("central"));
    EXPECT_EQ(own.player_count, 1); // the count right now, not that of the loop's start
    EXPECT_EQ(CentralRigScenery(own), "valley");
}

TEST(qzsysnet_serverloop, InternetAnswerWithoutRegistrationsIsBannerAndOwnRecord)
{
    CentralRig rig(true);
    rig.Receive(kCentralRigLoopback, kCentralRigClientPort, 18);
    const auto sent = rig.Sent();
    // With an empty list the answer shrinks to the banner and the own record; the server's own
    // entry does not depend on any registration.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message->GetType(), 20);
    EXPECT_EQ(sent[1].message->GetType(), 2);
    EXPECT_EQ(CentralRigRecordOf(sent[1]).GetName(), qzstring("central"));
}

TEST(qzsysnet_serverloop, InternetSearchToAGameServerGoesUnanswered)
{
    CentralRig rig(false);
    // Lets the loop do its first registration and discards it, so that anything found later is an
    // answer to the search.
    rig.loop->Step(false);
    rig.Sent();
    qztest_logcapture log;
    rig.Receive(kCentralRigLoopback, kCentralRigClientPort, 18);
    EXPECT_TRUE(rig.Sent().empty());
    // A server that is not central treats type 18 like any message from an unknown sender: one log
    // line and no reply.
    EXPECT_EQ(log.Count("ERROR:  server:  sending player is no longer in list (cmd=18) (senderid=0) (client_id=0) "
                        "(ip=127.0.0.1:40000)"),
              1);
}

TEST(qzsysnet_serverloop, RegistrationIsListedOnceItsGamePortAnswers)
{
    CentralRig rig(true);
    qztest_logcapture log;
    // Behind a router: the registration leaves through another port and names an address of its own network.
    rig.Receive(0x7F000002, 40123, 2, CentralRigRecord(7200, "north"));
    EXPECT_TRUE(rig.Listed().empty());
    auto sent = rig.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The probe is an empty message of type 17 to the sender's address, but at port 7200 from the
    // record and not at 40123, where the registration came from.
    EXPECT_EQ(sent[0].message->GetType(), 17);
    EXPECT_EQ(sent[0].message->GetSize(), 0u);
    EXPECT_EQ(sent[0].address, 0x7F000002u);
    EXPECT_EQ(sent[0].port, 7200);

    // Another registration through the router is not the answer.
    rig.Receive(0x7F000002, 40123, 2, CentralRigRecord(7200, "north"));
    EXPECT_TRUE(rig.Listed().empty());
    rig.Sent();
    // Only now does the record arrive from the game port itself, which proves that the port can be
    // reached; the entry appears at once.
    rig.Receive(0x7F000002, 7200, 2, CentralRigRecord(7200, "north"));
    EXPECT_EQ(rig.Listed(), (std::vector<std::pair<uint32_t, int32_t>>{{0x7F000002, 7200}}));
    // The size in the line includes the header: 536 is 504 for the record and 32 in front.
    EXPECT_TRUE(log.Contains("received server information:  (ip=127.0.0.2:7200)  (players=1/8)  "
                             "(sessionname='north')  (size=536)"));
    // The entry is stamped with the loop's clock, which its expiry is counted from.
    EXPECT_EQ(rig.net->GetFoundSessions()[0].receive_time, 100.0);

    // From then on every registration, through the router too, refreshes the entry.
    rig.now = 105.0;
    rig.Receive(0x7F000002, 40123, 2, CentralRigRecord(7200, "north", 3, "valley"));
    // A server already listed is not probed again.
    EXPECT_TRUE(rig.Sent().empty());
    // The entry was updated in place: still one entry, with the new time, player count and
    // scenery.
    ASSERT_EQ(rig.net->GetFoundSessions().GetCount(), 1u);
    EXPECT_EQ(rig.net->GetFoundSessions()[0].receive_time, 105.0);
    EXPECT_EQ(rig.net->GetFoundSessions()[0].player_count, 3);
    EXPECT_EQ(CentralRigScenery(rig.net->GetFoundSessions()[0]), "valley");
}

TEST(qzsysnet_serverloop, RefusedRegistrations)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> payload;
        const char* line;
    };

    std::vector<uint8_t> shortRecord = CentralRigRecord(7200, "north");
    // One byte less than the 504 of a whole record.
    shortRecord.resize(503);
    const Case cases[] = {
        {"short", shortRecord, "registration refused: record too short  (ip=127.0.0.2:7200)"},
        {"a system port", CentralRigRecord(1023, "north"), "registration refused: game port out of range"},
        {"past the last port", CentralRigRecord(65536, "north"), "registration refused: game port out of range"},
        {"no port", CentralRigRecord(0, "north"), "registration refused: game port out of range"},
    };
    for (const Case& entry : cases)
    {
        CentralRig rig(true);
        qztest_logcapture log;
        // The same registration twice at the same clock time: both must be refused, but only the
        // first may write a line.
        for (int i = 0; i < 2; ++i)
        {
            rig.Receive(0x7F000002, 7200, 2, entry.payload);
        }
        // A refused registration is not even probed, so nothing leaves the socket.
        EXPECT_TRUE(rig.Sent().empty()) << entry.what;
        EXPECT_TRUE(rig.Listed().empty()) << entry.what;
        EXPECT_EQ(log.Count(entry.line), 1) << entry.what; // one line a second
    }

    // The port 1024 is a game port like any other.
    CentralRig rig(true);
    // 1024 is the lowest port accepted; the table above shows 1023 and 65536 refused on either
    // side of the range.
    rig.Register(0x7F000002, 1024, 1024, "low");
    EXPECT_EQ(rig.Listed().size(), 1u);
}

TEST(qzsysnet_serverloop, CentralListKeepsServersApartByAddressAndPort)
{
    CentralRig rig(true);
    // Same address, different ports: two entries and not one overwritten.
    rig.Register(0x7F000002, 7200, 7200, "first");
    rig.Register(0x7F000002, 7201, 7201, "second");
    EXPECT_EQ(rig.Listed(), (std::vector<std::pair<uint32_t, int32_t>>{{0x7F000002, 7200}, {0x7F000002, 7201}}));

    // The first server's address changes: a new entry, and the old one expires after 10 s without registration.
    std::vector<double> stillListed;
    // 40 steps of half a second take the clock from 100.5 to 120.
    for (int i = 1; i <= 40; ++i)
    {
        rig.now = 100.0 + 0.5 * i;
        // Both servers register every 5 s, at 105, 110, 115 and 120, well within the 10 s an entry
        // lives.
        if (i % 10 == 0)
        {
            // The first server now comes from another address, so the entry under its old address
            // was last refreshed at 100.
            rig.Register(0x7F000009, 7200, 7200, "first");
            rig.Register(0x7F000002, 7201, 7201, "second");
        }
        else
        {
            // Steps without a message still run the loop's timed work, expiry included.
            rig.loop->Step(false);
        }
        for (const auto& [address, port] : rig.Listed())
        {
            if (address == 0x7F000002 && port == 7200)
            {
                // Collects every time at which the old entry is still listed; the last one tells
                // when it vanished.
                stillListed.push_back(rig.now);
            }
        }
    }
    // Must stop the test when nothing was collected, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(stillListed.empty());
    // The entry has to survive for 10 s after its registration at 100. The upper limit leaves up
    // to 5 s more, so the exact moment of removal is not fixed.
    EXPECT_GE(stillListed.back(), 110.0);
    EXPECT_LE(stillListed.back(), 115.0);
    // The surviving entry moves to the front and the new address follows behind it.
    EXPECT_EQ(rig.Listed(), (std::vector<std::pair<uint32_t, int32_t>>{{0x7F000002, 7201}, {0x7F000009, 7200}}));
}

TEST(qzsysnet_serverloop, CentralListIsCapped)
{
    CentralRig rig(true);
    qztest_logcapture log;
    // Nine ports for a limit of eight sessions at one address: 7200 to 7207 are listed and 7208 is
    // refused.
    for (int32_t port = 7200; port < 7209; ++port)
    {
        rig.Register(0x7F000002, port, port, "crowd");
    }
    EXPECT_EQ(rig.Listed().size(), qzsysnet_serverloop::kSessionsPerAddress);
    EXPECT_TRUE(log.Contains("registration refused: too many sessions at this address  (ip=127.0.0.2:7208)"));

    // Awaited probes count too: eight unanswered registrations from another address leave no room for a ninth.
    for (int32_t port = 7200; port < 7209; ++port)
    {
        // Receive instead of Register leaves the probes unanswered, so these sessions stay
        // pending.
        rig.Receive(0x7F000003, 40000, 2, CentralRigRecord(port, "crowd"));
    }
    // Each accepted registration sends one probe, so the number of datagrams equals the number of
    // places given out.
    EXPECT_EQ(rig.Sent().size(), qzsysnet_serverloop::kSessionsPerAddress);

    // The whole list: 1024 entries from 128 addresses.
    CentralRig full(true);
    // 129 hosts with 8 ports each make 1032 attempts. The first 128 hosts fill the 1024 places,
    // and the last one finds no room although it is below its own limit.
    for (uint32_t host = 0; host < 129; ++host)
    {
        for (int32_t port = 7200; port < 7208; ++port)
        {
            full.Register(0x7F010000 + host, port, port, "crowd");
        }
    }
    EXPECT_EQ(full.Listed().size(), qzsysnet::kMaxCentralSessions);
}

TEST(qzsysnet_serverloop, CentralListIsPrintedWhenItChanges)
{
    CentralRig rig(true);
    qztest_logcapture log;
    // A name with control characters, as a hostile server may write it.
    std::vector<uint8_t> record = CentralRigRecord(7200, "field");
    // The session name starts at byte 40 of the record. Replacing letters 1, 3 and 4 of "field"
    // leaves f and e readable, so the printed name is f, ?, e, ?, ?.
    record[40 + 1] = 0x1B;
    record[40 + 3] = 0x9B;
    record[40 + 4] = 0x7F;
    // Sent from the game port itself, so the first record starts the probe and the second one
    // counts as its answer.
    rig.Receive(0x7F000002, 7200, 2, record);
    rig.Receive(0x7F000002, 7200, 2, record);
    EXPECT_TRUE(log.Contains("server:  active server list:\n"));
    // The literal is split because two question marks before a closing bracket form a trigraph in
    // older C++; the text searched for is the same.
    EXPECT_TRUE(log.Contains("server:    (ip=127.0.0.2:7200)  (name=f?e?"
                             "?)  (players=1/8)\n"));
    EXPECT_TRUE(log.Contains("(sessionname='f?e?"
                             "?')"));
    // Printed once, although the loop has handled two registrations: only a change of the list
    // prints it.
    EXPECT_EQ(log.Count("(ip=127.0.0.2:7200)  (name="), 1);
    EXPECT_FALSE(log.Contains("no active servers running"));

    // Silence: the entry expires and the empty list is printed once.
    for (int i = 1; i <= 40; ++i)
    {
        rig.now = 100.0 + 0.5 * i;
        rig.loop->Step(false);
    }
    EXPECT_TRUE(rig.Listed().empty());
    // The remaining steps find the list just as empty and must not print it again.
    EXPECT_EQ(log.Count("server:  no active servers running\n"), 1);
    // Then an empty line: the log's prefix and nothing after it.
    const std::string text = log.GetText();
    // 26 is the length of the searched text with its line break, so next points to the start of
    // the following line.
    const size_t next = text.find("no active servers running\n") + 26;
    const std::string line = text.substr(next, text.find('\n', next) - next);
    // "qzsysnet:" has nine characters. Trailing blanks are skipped and the last nine characters
    // before them compared, so whatever stands before the prefix does not matter.
    EXPECT_EQ(line.substr(line.find_last_not_of(' ') + 1 - 9, 9), "qzsysnet:") << line;
    EXPECT_EQ(log.Count("active server list"), 1);
}

TEST(qzsysnet_serverloop, SearchesBeyondFourASecondGoUnanswered)
{
    CentralRig rig(true);
    qztest_logcapture log;
    // Sends one search and returns how many records of type 2 came back. The list is empty, so an
    // answered search gives exactly 1; the banner of an internet search is type 20 and is not
    // counted.
    const auto answers = [&rig](uint32_t address, uint8_t type)
    {
        rig.Receive(address, kCentralRigClientPort, type);
        int count = 0;
        for (const CentralRigSent& sent : rig.Sent())
        {
            count += sent.message->GetType() == 2 ? 1 : 0;
        }
        return count;
    };
    // LAN and internet searches count together: four answered, the fifth dropped.
    std::vector<int> counts;
    // The clock stands still at 100, so all six searches fall into the same second.
    for (int i = 0; i < 3; ++i)
    {
        counts.push_back(answers(kCentralRigLoopback, 17));
    }
    counts.push_back(answers(kCentralRigLoopback, 18));
    counts.push_back(answers(kCentralRigLoopback, 17));
    counts.push_back(answers(kCentralRigLoopback, 18));
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 1, 0, 0}));
    // Four local searches were sent but the fifth search overall was dropped, and a dropped one
    // leaves no discovery line either.
    EXPECT_EQ(log.Count("server lan discovery from ip"), 3);
    // Another address has its own count; the first one's comes back after the second.
    EXPECT_EQ(answers(0x7F000005, 17), 1);
    // One second after the first search the address may ask again.
    rig.now = 101.0;
    EXPECT_EQ(answers(kCentralRigLoopback, 17), 1);
}

TEST(qzsysnet_serverloop, ServerRecordCarriesAPasswordMarkerOnly)
{
    // Covers a session without a password and one with.
    for (const char* password : {"", "secret12"})
    {
        CentralRig rig(false);
        rig.net->session_password = qzstring::ConstructFromChars(16, password);
        // The rig's constructor began the loop before the password was set, so it begins again
        // with the password in place.
        rig.loop->Begin();
        rig.Receive(kCentralRigLoopback, kCentralRigClientPort, 17);
        const auto sent = rig.Sent();
        ASSERT_EQ(sent.size(), 1u);
        const qzsysnet_serverinfo answer = CentralRigRecordOf(sent[0]);
        // The field says only whether a password is needed: a single star or nothing.
        EXPECT_EQ(answer.password[0], password[0] == 0 ? 0 : '*') << password;
        EXPECT_EQ(answer.password[1], 0) << password;
        const uint8_t* payload = sent[0].message->GetPayload();
        // Built from the pointer range, so zero bytes do not end the text and the whole payload is
        // searched.
        const std::string bytes(payload, payload + sent[0].message->GetPayloadLength());
        // Looks for the first six letters only, so a shortened password would be found as well.
        EXPECT_EQ(bytes.find("secret"), std::string::npos);
    }
}
