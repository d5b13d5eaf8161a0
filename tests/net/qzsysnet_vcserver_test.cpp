// The voice server driven step by step: an in-memory socket, an injected clock, players listed on 127.0.0.x.
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_vcprotocol.h"
#include "net/qzsysnet_vcserver.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_netsocket.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kVcPlayerA = 0x7F000002; // 127.0.0.2
constexpr uint32_t kVcPlayerB = 0x7F000003;
constexpr uint32_t kVcPlayerC = 0x7F000004;
// No listed player has this address, so a hello from it fails even with the right password.
constexpr uint32_t kVcStranger = 0x7F000009;

// A socket whose next receive fails with a chosen code, as a broken network would.
class VcFailingSocket : public qztest_netsocket
{
public:
    // The code is cleared before the return, so exactly one receive fails and the next one goes to
    // the base class again.
    int64_t ReceiveFrom(uint8_t* buffer, uint32_t capacity, uint32_t& address, int32_t& port) override
    {
        if (failReceive != 0)
        {
            // The server's error report quotes this code, as in "receive failed (10054)".
            lastError = failReceive;
            failReceive = 0;
            return -1;
        }
        return qztest_netsocket::ReceiveFrom(buffer, capacity, address, port);
    }

    int32_t failReceive = 0;
};

// One session object with three listed players and a voice server on a test socket.
struct VcRig
{
    // Declared before net, so it is built first and destroyed last: net's clock reads it, and it
    // must still exist while net is torn down.
    double now = 100.0;
    // The clock and the socket factory both capture this rig's address, so a rig must stay where
    // it was built; a copy would leave them using the old object.
    qzsysnet net{16, 16, [this] { return now; }};
    // Each Start that reaches the factory sets this anew. Stop does not clear it, so it must not
    // be used once the server has gone.
    VcFailingSocket* socket = nullptr; // owned by the server
    int32_t boundPort = -1;
    // The key text handed to Start, which fills it when it is empty. It lives in the rig, so a
    // second Start on the same rig finds the stored pair.
    qzstring keys;

    VcRig()
    {
        // Has to be in place before Start, which gets its socket from here; that is why the
        // constructor installs it.
        net.voice_socket_factory = [this](int32_t port)
        {
            boundPort = port;
            auto made = std::make_unique<VcFailingSocket>();
            // The plain pointer is taken before ownership moves to the caller, since made is empty
            // after the move.
            socket = made.get();
            return std::unique_ptr<qzsysnet_socket>(std::move(made));
        };
        AddPlayer(1, kVcPlayerA, "alpha");
        AddPlayer(2, kVcPlayerB, "bravo");
        AddPlayer(3, kVcPlayerC, "charlie");
    }

    // A game player by the name its voice client gives.
    void AddPlayer(int32_t id, uint32_t address, const std::string& name)
    {
        // The voice tests say hello from ports such as 40001 and still get in, so admission does
        // not depend on the 7200 + id given here.
        net.AddPlayer(id, address, 7200 + id,
                      qzsysnet_playerinfo::Build(qzstring::ConstructFromChars(name.size(), name.c_str()), id == 1, 1,
                                                 0.05, qzstring(), qzsysnet_gameconditions()),
                      id == 1);
    }

    // Valid only between a successful Start and Stop; outside that span voice_server is null.
    qzsysnet_vcserver& Server() { return *net.voice_server; }

    // One step handles the datagram at the current time. The clock does not move by itself, so a
    // test that needs time to pass adds to now, and answers pile up in socket->sent until someone
    // clears them.
    void Deliver(const std::vector<uint8_t>& bytes, uint32_t address, int32_t port)
    {
        socket->Inject(bytes, address, port);
        Server().Step(now);
    }

    // Says hello and returns the welcome's client id, or 0 when none came.
    uint16_t Join(uint32_t address, int32_t port, const std::string& nickname, const std::string& password = "",
                  uint16_t playerId = 0)
    {
        // Without the clear, a welcome from an earlier join on the same address and port could be
        // taken for the answer to this one. What remains afterwards is this hello's outcome, which
        // VcRefusal and several tests read.
        socket->sent.clear();
        // A playerId of 0 means that the hello names no game player, and the server then goes by
        // address and name.
        Deliver(qzsysnet_vc::BuildHello(1, {password, "id-" + nickname, nickname}, playerId), address, port);
        for (const auto& datagram : socket->sent)
        {
            qzsysnet_vc::header head;
            // Address and port are compared too, because a successful join also sends datagrams to
            // the clients already in.
            if (datagram.address == address && datagram.port == port &&
                qzsysnet_vc::ParseHeader(datagram.bytes.data(), uint32_t(datagram.bytes.size()), head) &&
                head.type == qzsysnet_vc::kind::welcome)
            {
                return head.client_id;
            }
        }
        return 0;
    }

    // The kinds that went to one address and port since the last clear.
    std::vector<qzsysnet_vc::kind> KindsTo(uint32_t address, int32_t port) const
    {
        // The kinds keep the order of sending, so a test can check that the welcome comes before
        // the rosters.
        std::vector<qzsysnet_vc::kind> kinds;
        for (const auto& datagram : socket->sent)
        {
            qzsysnet_vc::header head;
            if (datagram.address == address && datagram.port == port &&
                qzsysnet_vc::ParseHeader(datagram.bytes.data(), uint32_t(datagram.bytes.size()), head))
            {
                kinds.push_back(head.type);
            }
        }
        return kinds;
    }
};

// A minimal Opus packet: TOC of a 20 ms CELT frame, mono, one frame (code 0), and some payload bytes.
std::vector<uint8_t> VcVoice(uint16_t clientId, uint32_t sequence, uint32_t payloadBytes = 40)
{
    // payloadBytes must be at least 1, because the first byte is overwritten with the TOC below.
    std::vector<uint8_t> packet(payloadBytes, 0x55);
    packet[0] = 0xF8;
    return qzsysnet_vc::Build(qzsysnet_vc::kind::voice, clientId, sequence, packet.data(), uint32_t(packet.size()));
}

// The bytes come in by value, so the change stays in the copy. The index must lie inside the
// datagram; the tests use 0 for the magic, 4 for the version and 5 for the kind.
std::vector<uint8_t> VcWithByte(std::vector<uint8_t> bytes, size_t at, uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

std::vector<uint8_t> VcFirstBytes(const std::vector<uint8_t>& bytes, size_t count)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(count));
}

// Looks at the last datagram only, so something must have been sent. A refusal is a header with
// kind refuse in byte 5 and a single payload byte, the reason; anything else gives 0.
uint8_t VcRefusal(const qztest_netsocket& socket)
{
    const auto& last = socket.sent.back().bytes;
    return last.size() == qzsysnet_vc::kHeaderSize + 1 && last[5] == uint8_t(qzsysnet_vc::kind::refuse)
               ? last[qzsysnet_vc::kHeaderSize]
               : 0;
}
} // namespace

TEST(qzsysnet_vcserver, StartsOnTheVoicePortWithSixteenSlotsAndRefusesASeventeenth)
{
    VcRig rig;
    qztest_logcapture log;
    const int32_t gamePort = 7100;
    ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), gamePort + 1, rig.keys), 1);
    EXPECT_EQ(rig.boundPort, 7101);
    EXPECT_NE(rig.net.voice_server_id, 0u);
    EXPECT_TRUE(log.Contains("Channel 1 created by 0 on virtual server"));
    EXPECT_TRUE(log.Contains("voicechat server is running (127.0.0.1:7101)"));

    // Sixteen players, one voice client each; a second voice socket for a player gets no place.
    for (int32_t id = 4; id <= 16; ++id)
    {
        // All thirteen added players share one address, so the server can tell their voice clients
        // apart only by name. With the three from the rig they make sixteen.
        rig.AddPlayer(id, kVcPlayerA, "pilot" + std::to_string(id));
    }
    EXPECT_NE(rig.Join(kVcPlayerA, 40001, "alpha"), 0);
    EXPECT_NE(rig.Join(kVcPlayerB, 40002, "bravo"), 0);
    EXPECT_NE(rig.Join(kVcPlayerC, 40003, "charlie"), 0);
    for (int32_t id = 4; id <= 16; ++id)
    {
        EXPECT_NE(rig.Join(kVcPlayerA, 40000 + id, "pilot" + std::to_string(id)), 0) << id;
    }
    // Join clears the list first, so this is the last joiner's first datagram, its welcome; the
    // rosters follow it.
    const auto& welcome = rig.socket->sent.front().bytes;
    ASSERT_GT(welcome.size(), qzsysnet_vc::kHeaderSize);
    EXPECT_EQ(welcome[qzsysnet_vc::kHeaderSize], 16); // the slots the welcome announces
    EXPECT_EQ(rig.Join(kVcPlayerB, 40100, "bravo"), 0);
    // All sixteen places are taken, but the reason given is not that: bravo already has its voice
    // client, so this socket counts as no player.
    EXPECT_EQ(VcRefusal(*rig.socket), uint8_t(qzsysnet_vc::refusal::not_a_player));
    EXPECT_EQ(rig.Server().GetClientCount(), 16u);
    // Stop sets the id to 0, so it is copied first for the log lines checked below.
    const uint64_t server = rig.net.voice_server_id;
    EXPECT_EQ(qzsysnet_vcserver::Stop(rig.net), 1);
    EXPECT_EQ(log.Count("left channel 1 on virtual server " + std::to_string(server)), 16);
    EXPECT_TRUE(log.Contains("Channel 1 deleted by 0 on virtual server " + std::to_string(server)));
    EXPECT_EQ(rig.net.voice_server, nullptr);
    EXPECT_EQ(rig.net.voice_server_id, 0u);
}

TEST(qzsysnet_vcserver, RefusesAWrongPasswordAndAddressesOfNoListedPlayer)
{
    struct Case
    {
        const char* what;
        uint32_t address;
        std::string password;
        qzsysnet_vc::refusal reason;
    };

    // Each row has one thing wrong. The stranger brings the right password and a listed name, so
    // only its address can cause the refusal.
    const Case cases[] = {
        {"wrong password", kVcPlayerA, "hangar43", qzsysnet_vc::refusal::wrong_password},
        {"empty password", kVcPlayerA, "", qzsysnet_vc::refusal::wrong_password},
        {"the former built-in password", kVcPlayerA, "rcVoice8", qzsysnet_vc::refusal::wrong_password},
        {"stranger", kVcStranger, "hangar42", qzsysnet_vc::refusal::not_a_player},
    };
    for (const Case& c : cases)
    {
        // A fresh rig for each row starts the counters at zero, so exactly one refused drop
        // belongs to this hello.
        VcRig rig;
        rig.net.session_password = qzstring("hangar42");
        qztest_logcapture log;
        ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, rig.keys), 1);
        EXPECT_EQ(rig.Join(c.address, 40000, "alpha", c.password), 0) << c.what;
        EXPECT_TRUE(log.Contains("hello refused")) << c.what;
        EXPECT_TRUE(log.Contains(":40000)")) << c.what;
        EXPECT_EQ(VcRefusal(*rig.socket), uint8_t(c.reason)) << c.what;
        EXPECT_EQ(rig.Server().GetClientCount(), 0u) << c.what;
        EXPECT_EQ(rig.Server().GetDropCount(qzsysnet_vcserver::kDropRefused), 1u) << c.what;
    }
}

TEST(qzsysnet_vcserver, TakesItsPasswordFromTheSessionObject)
{
    // The voice password when one is set, else the session's password.
    VcRig rig;
    // With both passwords set only the voice password opens the server: "session1" is refused just
    // like an empty one.
    rig.net.session_password = qzstring("session1");
    rig.net.voice_password = qzstring("hangar42");
    ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, rig.keys), 1);
    EXPECT_EQ(rig.Join(kVcPlayerA, 40000, "alpha"), 0);
    EXPECT_EQ(rig.Join(kVcPlayerA, 40000, "alpha", "session1"), 0);
    EXPECT_NE(rig.Join(kVcPlayerA, 40001, "alpha", "hangar42"), 0);

    VcRig plain;
    plain.net.session_password = qzstring("session1");
    ASSERT_EQ(qzsysnet_vcserver::Start(plain.net, qzstring("127.0.0.1"), 7101, plain.keys), 1);
    EXPECT_EQ(plain.Join(kVcPlayerA, 40000, "alpha"), 0);
    EXPECT_NE(plain.Join(kVcPlayerA, 40001, "alpha", "session1"), 0);
}

// A socket on a player's address that is not that player's voice client gets no welcome and no voice: by another
// name, or by the player's own name once its voice client is in.
TEST(qzsysnet_vcserver, ANonPlayerOnAPlayersAddressGetsNoVoice)
{
    VcRig rig;
    ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, rig.keys), 1);
    const uint16_t a = rig.Join(kVcPlayerA, 40001, "alpha");
    ASSERT_NE(rig.Join(kVcPlayerB, 40002, "bravo"), 0);
    ASSERT_NE(a, 0);
    // Three sockets try and fail in turn: an unlisted name, bravo a second time, and bravo's name
    // from alpha's address. The client count of 2 and the voice check below both cover them.
    EXPECT_EQ(rig.Join(kVcPlayerB, 40009, "nobody"), 0);
    EXPECT_EQ(rig.Join(kVcPlayerB, 40010, "bravo"), 0);
    EXPECT_EQ(rig.Join(kVcPlayerA, 40011, "bravo"), 0); // the name at another address
    EXPECT_EQ(rig.Server().GetClientCount(), 2u);
    rig.socket->sent.clear();
    std::vector<uint8_t> opus(40, 0x55);
    opus[0] = 0xF8;
    rig.Deliver(qzsysnet_vc::Build(qzsysnet_vc::kind::voice, a, 5, opus.data(), uint32_t(opus.size())), kVcPlayerA,
                40001);
    for (const auto& datagram : rig.socket->sent)
    {
        EXPECT_FALSE(datagram.port == 40009 || datagram.port == 40010 || datagram.port == 40011) << datagram.port;
    }
    // The loop above would also pass on an empty list, so this shows that the voice packet really
    // was relayed.
    EXPECT_FALSE(rig.socket->sent.empty()); // bravo's own client hears alpha
}

// A hello naming the game player's id must name the right one; naming it outranks a place taken without it (a
// stranger on the player's address who knew the name came first), never one taken with it.
TEST(qzsysnet_vcserver, AHelloNamingThePlayersIdMustNameItsOwnAndTakesAPlaceTakenWithoutOne)
{
    VcRig rig;
    ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, rig.keys), 1);
    // Address, name and id have to agree on one player. Each of these three hellos breaks one
    // link, and none of them may leave a client behind.
    EXPECT_EQ(rig.Join(kVcPlayerB, 40001, "bravo", "", 1), 0); // alpha's id with bravo's name
    EXPECT_EQ(rig.Join(kVcPlayerB, 40001, "bravo", "", 9), 0); // no such player
    EXPECT_EQ(rig.Join(kVcPlayerA, 40002, "bravo", "", 2), 0); // bravo's id from alpha's address
    EXPECT_EQ(rig.Server().GetClientCount(), 0u);

    const uint16_t stranger = rig.Join(kVcPlayerB, 40009, "bravo"); // no id: admitted by address and name
    ASSERT_NE(stranger, 0);
    const uint16_t alpha = rig.Join(kVcPlayerA, 40003, "alpha", "", 1);
    ASSERT_NE(alpha, 0);
    // The stranger holds bravo's place without having named an id, so this hello takes it over and
    // gets a client id of its own.
    const uint16_t bravo = rig.Join(kVcPlayerB, 40010, "bravo", "", 2);
    ASSERT_NE(bravo, 0);
    EXPECT_NE(bravo, stranger);
    // Three hellos were admitted, but the last one replaced the stranger, which leaves alpha and
    // bravo.
    EXPECT_EQ(rig.Server().GetClientCount(), 2u);
    // Neither an id-less hello nor another socket naming the id takes the place back.
    EXPECT_EQ(rig.Join(kVcPlayerB, 40011, "bravo"), 0);
    EXPECT_EQ(rig.Join(kVcPlayerB, 40012, "bravo", "", 2), 0);

    rig.socket->sent.clear();
    // The relay shows who really holds the place: alpha's voice reaches port 40010 once and none
    // of the other sockets on bravo's address.
    rig.Deliver(VcVoice(alpha, 5), kVcPlayerA, 40003);
    EXPECT_EQ(rig.KindsTo(kVcPlayerB, 40010), std::vector<qzsysnet_vc::kind>{qzsysnet_vc::kind::voice});
    for (const int32_t port : {40009, 40011, 40012})
    {
        EXPECT_TRUE(rig.KindsTo(kVcPlayerB, port).empty()) << port;
    }
}

TEST(qzsysnet_vcserver, KeepsItsKeyPairFromOneStartToTheNextWithoutLoggingIt)
{
    VcRig rig;
    qztest_logcapture log;
    ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, rig.keys), 1);
    // The converted text is a temporary that lives to the end of this statement, long enough to be
    // copied into the string. Hex digits take one byte each, so the key's length is also its byte
    // count.
    const std::string written(qzstring_u8::ConstructFromString(rig.keys).GetData(), rig.keys.GetLength());
    EXPECT_EQ(written.size(), 32u); // 128 bits in hex
    EXPECT_EQ(written.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(rig.Server().GetIdentity(), written);
    EXPECT_TRUE(log.Contains("create virtual server (new key pair)"));

    // Start runs again with no Stop in between. The filled key text makes it use the stored pair,
    // so identity and key stay as they were.
    ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, rig.keys), 1);
    EXPECT_EQ(rig.Server().GetIdentity(), written);
    EXPECT_EQ(rig.keys.GetLength(), 32u);
    EXPECT_TRUE(log.Contains("create virtual server (stored key pair)"));
    // One capture covers both starts, so the key text appears in the log of neither.
    EXPECT_FALSE(log.Contains(written));

    qzstring longKey;
    const std::string text(600, 'k');
    longKey.AppendChars(text.size(), text.c_str());
    ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, longKey), 1);
    // The server uses no more than the first 510 characters: of the 600 given, 90 are left out.
    EXPECT_EQ(rig.Server().GetIdentity(), std::string(510, 'k'));
    EXPECT_EQ(longKey.GetLength(), 600u); // the caller's text stays as it was
}

TEST(qzsysnet_vcserver, ReportsAFailedBindAndATooLongPassword)
{
    VcRig bindless;
    // A factory that returns no socket stands for a port that cannot be bound.
    bindless.net.voice_socket_factory = [](int32_t) { return std::unique_ptr<qzsysnet_socket>(); };
    qztest_logcapture log;
    EXPECT_EQ(qzsysnet_vcserver::Start(bindless.net, qzstring("127.0.0.1"), 7101, bindless.keys), -3);
    EXPECT_TRUE(log.Contains("creating virtual server failed(cannot bind the voice port (2))"));
    EXPECT_EQ(bindless.net.voice_server, nullptr);
    // A start that failed at the bind leaves the caller's key text empty, so no key pair is stored
    // for a server that never ran.
    EXPECT_TRUE(bindless.keys.IsEmpty());

    VcRig wordy;
    wordy.net.voice_password = qzstring("a password far longer than any hello can carry");
    EXPECT_EQ(qzsysnet_vcserver::Start(wordy.net, qzstring("127.0.0.1"), 7101, wordy.keys), -7);
    EXPECT_TRUE(log.Contains("setting server password failed("));
    EXPECT_EQ(wordy.net.voice_server, nullptr);
    // Stop with no server running is no error and returns 1, the same as after a real stop.
    EXPECT_EQ(qzsysnet_vcserver::Stop(wordy.net), 1); // none runs
}

TEST(qzsysnet_vcserver, RelaysVoiceToEveryOtherClientThatHasNotMutedTheSender)
{
    VcRig rig;
    ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, rig.keys), 1);
    const uint16_t a = rig.Join(kVcPlayerA, 40001, "alpha");
    const uint16_t b = rig.Join(kVcPlayerB, 40002, "bravo");
    const uint16_t c = rig.Join(kVcPlayerC, 40003, "charlie");
    ASSERT_TRUE(a != 0 && b != 0 && c != 0);

    rig.socket->sent.clear();
    const std::vector<uint8_t> voice = VcVoice(a, 7);
    rig.Deliver(voice, kVcPlayerA, 40001);
    // Of three clients the sender is left out, which makes two copies. Each equals the incoming
    // datagram byte for byte, so a receiver finds the speaker's own client id and sequence in it.
    ASSERT_EQ(rig.socket->sent.size(), 2u);
    for (const auto& datagram : rig.socket->sent)
    {
        EXPECT_NE(datagram.address, kVcPlayerA);
        EXPECT_EQ(datagram.bytes, voice);
    }

    // Charlie asks not to hear alpha; bravo still does, and alpha hears charlie.
    rig.Deliver(qzsysnet_vc::BuildMute(qzsysnet_vc::kind::mute, c, 2, a), kVcPlayerC, 40003);
    // Cleared after the mute was delivered, so the count below is for the voice packet alone.
    rig.socket->sent.clear();
    rig.Deliver(VcVoice(a, 8), kVcPlayerA, 40001);
    ASSERT_EQ(rig.socket->sent.size(), 1u);
    EXPECT_EQ(rig.socket->sent[0].address, kVcPlayerB);
    rig.socket->sent.clear();
    rig.Deliver(VcVoice(c, 3), kVcPlayerC, 40003);
    // A mute works in one direction: charlie no longer hears alpha, but charlie's own voice still
    // goes to both others.
    EXPECT_EQ(rig.socket->sent.size(), 2u);

    rig.Deliver(qzsysnet_vc::BuildMute(qzsysnet_vc::kind::unmute, c, 4, a), kVcPlayerC, 40003);
    rig.socket->sent.clear();
    rig.Deliver(VcVoice(a, 9), kVcPlayerA, 40001);
    EXPECT_EQ(rig.socket->sent.size(), 2u);
}

TEST(qzsysnet_vcserver, SendsRostersOnEnterAndLeave)
{
    VcRig rig;
    ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, rig.keys), 1);
    const uint16_t a = rig.Join(kVcPlayerA, 40001, "alpha");
    rig.socket->sent.clear();
    const uint16_t b = rig.Join(kVcPlayerB, 40002, "bravo");
    ASSERT_TRUE(a != 0 && b != 0);
    using K = qzsysnet_vc::kind;
    // The newcomer gets its welcome first and then one entry for alpha, who was there before; it
    // gets none about itself. Alpha gets one entry, for bravo.
    EXPECT_EQ(rig.KindsTo(kVcPlayerB, 40002), (std::vector<K>{K::welcome, K::roster_enter}));
    EXPECT_EQ(rig.KindsTo(kVcPlayerA, 40001), (std::vector<K>{K::roster_enter}));

    qztest_logcapture log;
    rig.socket->sent.clear();
    rig.Deliver(qzsysnet_vc::Build(K::bye, b, 5), kVcPlayerB, 40002);
    EXPECT_EQ(rig.KindsTo(kVcPlayerA, 40001), (std::vector<K>{K::roster_leave}));
    const auto& leave = rig.socket->sent.back().bytes;
    // The leave datagram carries its reason as text: "leaves" after a bye, "timeouts" when a
    // client fell silent.
    EXPECT_NE(std::string(leave.begin(), leave.end()).find("leaves"), std::string::npos);
    EXPECT_TRUE(log.Contains("Client " + std::to_string(b) + " left channel 1 on virtual server"));
    EXPECT_EQ(rig.Server().GetClientCount(), 1u);
}

TEST(qzsysnet_vcserver, AByeBeforeTheWelcomeCameFreesThePlaceAtOnce)
{
    // A client leaving while its welcome is on the way does not know its id: its bye carries 0, and its address
    // and port name it.
    VcRig rig;
    ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, rig.keys), 1);
    ASSERT_NE(rig.Join(kVcPlayerA, 40001, "alpha"), 0);
    ASSERT_NE(rig.Join(kVcPlayerB, 40002, "bravo"), 0);
    using K = qzsysnet_vc::kind;
    const std::vector<uint8_t> bye = qzsysnet_vc::Build(K::bye, 0, 2);

    // First the right port with a wrong address, then the right address with a wrong port. A bye
    // with id 0 needs both to match a client, so these two count as bad senders and remove nobody.
    rig.Deliver(bye, kVcStranger, 40002); // no client there
    rig.Deliver(bye, kVcPlayerB, 40003);
    EXPECT_EQ(rig.Server().GetDropCount(qzsysnet_vcserver::kDropSender), 2u);
    EXPECT_EQ(rig.Server().GetClientCount(), 2u);

    qztest_logcapture log;
    rig.socket->sent.clear();
    rig.Deliver(bye, kVcPlayerB, 40002);
    EXPECT_EQ(rig.Server().GetClientCount(), 1u);
    EXPECT_EQ(rig.KindsTo(kVcPlayerA, 40001), (std::vector<K>{K::roster_leave}));
    EXPECT_EQ(log.Count("client leaves:"), 1);
}

TEST(qzsysnet_vcserver, DropsAClientSilentForTenSecondsWithTimeouts)
{
    VcRig rig;
    ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, rig.keys), 1);
    const uint16_t a = rig.Join(kVcPlayerA, 40001, "alpha");
    rig.now += 5.0;
    const uint16_t b = rig.Join(kVcPlayerB, 40002, "bravo");
    ASSERT_TRUE(a != 0 && b != 0);
    rig.socket->sent.clear();

    // Alpha was last heard at 100.0 and bravo at 105.0. At 109.9 alpha is still inside the limit;
    // at 110.0 its ten seconds are up, while bravo has just sent a keep-alive.
    rig.now += 4.9; // alpha silent for 9.9 s
    rig.Server().Step(rig.now);
    EXPECT_EQ(rig.Server().GetClientCount(), 2u);
    rig.Deliver(qzsysnet_vc::Build(qzsysnet_vc::kind::keep_alive, b, 9), kVcPlayerB, 40002);

    rig.now += 0.1; // 10 s
    rig.Server().Step(rig.now);
    EXPECT_EQ(rig.Server().GetClientCount(), 1u);
    // Alpha is already gone when the leave is sent, so bravo is the one to be told.
    const auto& leave = rig.socket->sent.back();
    EXPECT_EQ(leave.address, kVcPlayerB);
    EXPECT_EQ(leave.bytes[5], uint8_t(qzsysnet_vc::kind::roster_leave));
    EXPECT_NE(std::string(leave.bytes.begin(), leave.bytes.end()).find("timeouts"), std::string::npos);
}

TEST(qzsysnet_vcserver, DropsAClientWhosePlayerLeftTheSession)
{
    VcRig rig;
    ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, rig.keys), 1);
    const uint16_t a = rig.Join(kVcPlayerA, 40001, "alpha");
    const uint16_t b = rig.Join(kVcPlayerB, 40002, "bravo");
    ASSERT_TRUE(a != 0 && b != 0);
    // Only the session's player list changes here. The voice server has to find out for itself in
    // a later step.
    rig.net.RemovePlayer(2); // bravo's player
    rig.socket->sent.clear();
    rig.now += 1.0;
    // Bravo's keep-alive is fresh, so silence cannot be the cause of the drop; the reason text is
    // "leaves" and not "timeouts".
    rig.Deliver(qzsysnet_vc::Build(qzsysnet_vc::kind::keep_alive, b, 9), kVcPlayerB, 40002);
    EXPECT_EQ(rig.Server().GetClientCount(), 1u);
    const auto& leave = rig.socket->sent.back();
    EXPECT_EQ(leave.address, kVcPlayerA);
    EXPECT_EQ(leave.bytes[5], uint8_t(qzsysnet_vc::kind::roster_leave));
    EXPECT_NE(std::string(leave.bytes.begin(), leave.bytes.end()).find("leaves"), std::string::npos);
}

TEST(qzsysnet_vcserver, RelaysAtMostSixtyVoicePacketsASecondPerClient)
{
    VcRig rig;
    ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, rig.keys), 1);
    const uint16_t a = rig.Join(kVcPlayerA, 40001, "alpha");
    ASSERT_NE(rig.Join(kVcPlayerB, 40002, "bravo"), 0);
    rig.socket->sent.clear();
    // The packets go out from 100.00 to 100.69, all within one second: the first 60 are relayed
    // and the other 10 dropped. Bravo is the only listener, so each relayed packet is one
    // datagram.
    for (uint32_t i = 0; i < 70; ++i)
    {
        rig.Deliver(VcVoice(a, i), kVcPlayerA, 40001);
        rig.now += 0.01;
    }
    EXPECT_EQ(rig.socket->sent.size(), 60u);
    EXPECT_EQ(rig.Server().GetDropCount(qzsysnet_vcserver::kDropRate), 10u);
    // The clock stands at 100.70 after the loop, so this moves it to 101.20, more than a second
    // after the first packet, and the count starts afresh.
    rig.now += 0.5; // the next second
    rig.Deliver(VcVoice(a, 71), kVcPlayerA, 40001);
    EXPECT_EQ(rig.socket->sent.size(), 61u);
}

TEST(qzsysnet_vcserver, DropsCountsAndLogsBadDatagramsAtMostOnceASecond)
{
    using K = qzsysnet_vc::kind;
    using D = qzsysnet_vcserver::drop;
    // An Opus packet of code 3 whose frame-count byte says no frames: libopus's parser refuses it.
    static const uint8_t kNoFrames[2] = {0xFB, 0x00};

    struct Case
    {
        const char* what;
        std::vector<uint8_t> (*make)(uint16_t a);
        D kind;
        bool fromB; // sent from bravo's address and port, with alpha's id
    };

    // The rows start from datagrams that would otherwise do and spoil one thing, so each drop
    // lands in its own counter. A wrong version shares the counter for the magic, and a kind that
    // only the server sends counts as an unknown kind.
    const Case cases[] = {
        {"shorter than the header", [](uint16_t a) { return VcFirstBytes(VcVoice(a, 1), 11); }, D::kDropShort, false},
        {"another magic", [](uint16_t a) { return VcWithByte(VcVoice(a, 1), 0, 'X'); }, D::kDropMagic, false},
        {"another version", [](uint16_t a) { return VcWithByte(VcVoice(a, 1), 4, 2); }, D::kDropMagic, false},
        {"unknown kind", [](uint16_t a) { return VcWithByte(VcVoice(a, 1), 5, 99); }, D::kDropKind, false},
        {"kind zero", [](uint16_t a) { return VcWithByte(VcVoice(a, 1), 5, 0); }, D::kDropKind, false},
        {"a server's kind", [](uint16_t a) { return qzsysnet_vc::Build(K::roster_enter, a, 1); }, D::kDropKind, false},
        {"voice over 1275 bytes", [](uint16_t a) { return VcVoice(a, 1, 1276); }, D::kDropVoiceSize, false},
        {"empty voice", [](uint16_t a) { return qzsysnet_vc::Build(K::voice, a, 1); }, D::kDropVoiceSize, false},
        {"not Opus", [](uint16_t a) { return qzsysnet_vc::Build(K::voice, a, 1, kNoFrames, 2); }, D::kDropVoiceOpus,
         false},
        {"another client's id", [](uint16_t a) { return VcVoice(a, 1); }, D::kDropSender, true},
        {"no client's id", [](uint16_t a) { return VcVoice(uint16_t(a + 100), 1); }, D::kDropSender, false},
        {"voice without an id", [](uint16_t) { return VcVoice(0, 1); }, D::kDropSender, false},
        {"another client's bye", [](uint16_t a) { return qzsysnet_vc::Build(K::bye, a, 1); }, D::kDropSender, true},
        {"malformed mute", [](uint16_t a) { return qzsysnet_vc::Build(K::mute, a, 1, kNoFrames, 1); },
         D::kDropMalformed, false},
        {"malformed hello", [](uint16_t) { return qzsysnet_vc::Build(K::hello, 0, 1, kNoFrames, 2); },
         D::kDropMalformed, false},
    };
    for (const Case& c : cases)
    {
        VcRig rig;
        ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, rig.keys), 1);
        const uint16_t a = rig.Join(kVcPlayerA, 40001, "alpha");
        ASSERT_NE(rig.Join(kVcPlayerB, 40002, "bravo"), 0);
        qztest_logcapture log;
        rig.socket->sent.clear();
        const std::vector<uint8_t> bad = c.make(a);
        const uint32_t from = c.fromB ? kVcPlayerB : kVcPlayerA;
        const int32_t port = c.fromB ? 40002 : 40001;
        rig.Deliver(bad, from, port);
        // The same datagram arrives at 0, 0.5 and 1.0 seconds. Every arrival is counted, but the
        // second falls within a second of the first log line and adds none; the third adds the
        // next.
        rig.now += 0.5;
        rig.Deliver(bad, from, port);
        EXPECT_EQ(rig.Server().GetDropCount(c.kind), 2u) << c.what;
        EXPECT_EQ(log.Count("dropped "), 1) << c.what;
        rig.now += 0.5;
        rig.Deliver(bad, from, port);
        EXPECT_EQ(log.Count("dropped "), 2) << c.what;
        for (const auto& datagram : rig.socket->sent)
        {
            EXPECT_EQ(datagram.bytes[5], uint8_t(K::refuse)) << c.what; // nothing relayed, at most a refusal
        }
        // Alpha must still be in, although some rows send from its own address and one sends a bye
        // with its id from bravo's socket.
        EXPECT_EQ(rig.Server().GetClientCount(), 2u) << c.what;
    }
}

TEST(qzsysnet_vcserver, LogsMessagesUpToLevelThreeAndReportsCriticalOnes)
{
    // The report is static and outlives any one server, so whatever an earlier test left is read
    // and thrown away first.
    qzsysnet_vcserver::TakeErrorReport();
    qztest_logcapture log;
    // The second argument is the level, where a lower number is more severe, and the fourth is the
    // server id. Level 4 is not logged and level 3 is, but neither fills the report.
    qzsysnet_vcserver::OnLogMessage("m", 4, "", 3, "", "an info line");
    qzsysnet_vcserver::OnLogMessage("m", 3, "", 3, "", "a debug line");
    EXPECT_FALSE(log.Contains("an info line"));
    EXPECT_TRUE(log.Contains("vc-server:  a debug line"));
    EXPECT_EQ(qzsysnet_vcserver::TakeErrorReport().code, 0u);

    // Level 0 is critical: it fills the report with code 1, the message text and the server id 3
    // from the call.
    qzsysnet_vcserver::OnLogMessage("m", 0, "", 3, "", "the sky fell");
    const qzsysnet_vcserver_errorreport report = qzsysnet_vcserver::TakeErrorReport();
    EXPECT_EQ(report.server, 3u);
    EXPECT_EQ(report.code, 1u);
    EXPECT_EQ(report.text, qzstring("the sky fell"));
    EXPECT_EQ(qzsysnet_vcserver::TakeErrorReport().code, 0u); // read and cleared
}

TEST(qzsysnet_vcserver, FillsTheErrorReportFromAnInjectedFault)
{
    qzsysnet_vcserver::TakeErrorReport();
    VcRig rig;
    ASSERT_EQ(qzsysnet_vcserver::Start(rig.net, qzstring("127.0.0.1"), 7101, rig.keys), 1);
    // Set after Start, because the factory creates the socket there. The next receive fails, which
    // happens in the Step below.
    rig.socket->failReceive = 10054;
    rig.Server().Step(rig.now);
    const qzsysnet_vcserver_errorreport report = qzsysnet_vcserver::TakeErrorReport();
    EXPECT_EQ(report.server, rig.net.voice_server_id);
    EXPECT_EQ(report.code, 1u);
    EXPECT_EQ(report.text, qzstring("receive failed (10054)"));
    EXPECT_EQ(qzsysnet_vcserver::TakeErrorReport().code, 0u);
}

TEST(qzsysnet_vcserver, FillsTheErrorReportFromAccountingErrors)
{
    struct Case
    {
        uint32_t code;
        const char* text;
        bool logged;
    };

    // An unknown code such as 777 still fills the report, with the bare prefix as its text, but it
    // writes no log line.
    const Case cases[] = {
        {qzsysnet_vcserver::kErrorSend, "onAccountingErrorEvent: send failed", true},
        {777, "onAccountingErrorEvent: ", false},
    };
    for (const Case& c : cases)
    {
        qztest_logcapture log;
        // Called directly and with no server running; the 9 only has to come back as the report's
        // server id.
        onAccountingErrorEvent(9, c.code);
        const qzsysnet_vcserver_errorreport report = qzsysnet_vcserver::TakeErrorReport();
        EXPECT_EQ(report.server, 9u);
        EXPECT_EQ(report.code, c.code);
        EXPECT_EQ(report.text, qzstring::ConstructFromChars(200, c.text));
        EXPECT_EQ(log.Contains("onAccountingErrorEvent serverID=9, errorCode="), c.logged) << c.code;
    }
}

TEST(qzsysnet_vcserver, StopsWithItsSessionObject)
{
    // On the heap, so that reset can destroy the session while its voice server still runs with a
    // client in it. No Stop is called.
    auto rig = std::make_unique<VcRig>();
    ASSERT_EQ(qzsysnet_vcserver::Start(rig->net, qzstring("127.0.0.1"), 7101, rig->keys), 1);
    ASSERT_NE(rig->Join(kVcPlayerA, 40001, "alpha"), 0);
    rig.reset(); // the destructor's voice hook stops the server; the sanitizer finds anything left behind
    SUCCEED();
}

TEST(qzsysnet_vc, WritesTheDocumentedLittleEndianLayout)
{
    // docs/voice-protocol.md: magic, version, kind, client id (uint16), sequence (uint32), then length-prefixed
    // texts.
    const std::vector<uint8_t> hello = qzsysnet_vc::BuildHello(0x01020304, {"pw", "id", "nick"});
    // Version 1 and kind 1 follow the magic, then client id 0, because no player id was given. The
    // sequence 0x01020304 is written as 4, 3, 2, 1, and each text has one length byte before it.
    const std::vector<uint8_t> expected = {'R', 'C', 'V', 'C', 1,   1,   0, 0,   4,   3,   2,  1,
                                           2,   'p', 'w', 2,   'i', 'd', 4, 'n', 'i', 'c', 'k'};
    EXPECT_EQ(hello, expected);
    const std::vector<uint8_t> mute = qzsysnet_vc::BuildMute(qzsysnet_vc::kind::mute, 0x0102, 5, 0x0A0B);
    // The sender 0x0102 becomes 2, 1 and the target 0x0A0B becomes 0x0B, 0x0A, so both ids are low
    // byte first as well.
    EXPECT_EQ(mute, (std::vector<uint8_t>{'R', 'C', 'V', 'C', 1, 9, 2, 1, 5, 0, 0, 0, 0x0B, 0x0A}));
}

TEST(qzsysnet_vc, ReadsOnlyWellFormedHellos)
{
    const std::vector<uint8_t> good = qzsysnet_vc::BuildHello(1, {"pw", "id", "nick"});

    struct Case
    {
        const char* what;
        std::vector<uint8_t> payload;
        bool valid;
    };

    std::vector<uint8_t> trailing(good.begin() + qzsysnet_vc::kHeaderSize, good.end());
    // Copied before the extra byte is added below, so payload stays well formed and trailing is
    // the same with one byte too many.
    const std::vector<uint8_t> payload = trailing;
    trailing.push_back(0);
    // The first two zeros are the lengths of an empty password and an empty identity, which are
    // allowed; 36 is the nickname's length, one above the limit of 35.
    std::vector<uint8_t> longName = {0, 0, 36};
    longName.insert(longName.end(), 36, 'n');
    std::vector<uint8_t> longestName = {0, 0, 35};
    longestName.insert(longestName.end(), 35, 'n');
    // The length bytes must account for the payload exactly: one byte left over or one missing
    // makes the whole hello invalid. Of the three texts only the nickname may not be empty.
    const Case cases[] = {
        {"as built", payload, true},
        {"a byte more", trailing, false},
        {"cut short", std::vector<uint8_t>(payload.begin(), payload.end() - 1), false},
        {"empty nickname", {0, 0, 0}, false},
        {"nickname of 35", longestName, true},
        {"nickname of 36", longName, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases)
    {
        qzsysnet_vc::hello fields;
        // The "nothing" row passes a size of 0, and data() of an empty vector may be null, so the
        // size has to decide before any byte is read.
        EXPECT_EQ(qzsysnet_vc::ParseHello(c.payload.data(), uint32_t(c.payload.size()), fields), c.valid) << c.what;
    }
    qzsysnet_vc::hello fields;
    ASSERT_TRUE(qzsysnet_vc::ParseHello(payload.data(), uint32_t(payload.size()), fields));
    EXPECT_EQ(fields.password, "pw");
    EXPECT_EQ(fields.identity, "id");
    EXPECT_EQ(fields.nickname, "nick");
}
