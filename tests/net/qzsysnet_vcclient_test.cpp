/*
 * Exercises the voice client by reading the datagrams it would send and by handing it datagrams as
 * if they had arrived. Outgoing bytes reach a callback given at construction, and incoming ones go
 * through HandleDatagram with a sender's address and port. Time is an argument of Start and Step,
 * so waits of several seconds pass at once. The first tests take names, volumes, identity and the
 * client list on their own; the later ones follow a connection from hello through welcome to bye.
 * The fixture's recorder keeps mute and unmute requests only, so tests that look at hellos or byes
 * install their own callback.
 */
#include "core/strings/qzstring.h"
#include "net/qzsysnet_vcclient.h"
#include "net/qzsysnet_vcprotocol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The mute and unmute requests a client sent: kind and target.
struct vcclient_testrequest
{
    qzsysnet_vc::kind type;
    uint16_t target;

    // EXPECT_EQ on whole vectors uses this, so a comparison covers the number and order of the
    // requests as well as their content.
    bool operator==(const vcclient_testrequest& other) const { return type == other.type && target == other.target; }
};

class qzsysnet_vcclient_sent : public ::testing::Test
{
protected:
    // The callback captures the fixture and not the client, so the client can be returned by
    // value. A client local to a test body is gone before the fixture and its list are.
    qzsysnet_vcclient MakeClient()
    {
        return qzsysnet_vcclient(
            [this](const std::vector<uint8_t>& datagram)
            {
                qzsysnet_vc::header header;
                // A fatal assertion needs a function returning void, which this lambda is. On
                // failure it leaves the callback only; the test body runs on.
                ASSERT_TRUE(qzsysnet_vc::ParseHeader(datagram.data(), uint32_t(datagram.size()), header));
                if (header.type != qzsysnet_vc::kind::mute && header.type != qzsysnet_vc::kind::unmute)
                {
                    return; // hellos and the bye
                }
                ASSERT_EQ(datagram.size(), qzsysnet_vc::kHeaderSize + 2);
                // The target follows the twelve-byte header, low byte first: the bytes 3 and 0
                // give 3, and 0x0B and 0x0A give 0x0A0B.
                const uint16_t target = uint16_t(datagram[12] | datagram[13] << 8);
                requests.push_back({header.type, target});
            });
    }

    std::vector<vcclient_testrequest> requests;
};
} // namespace

TEST(qzsysnet_vcclient, ShortNamesArePaddedAndLongOnesCut)
{
    // Two characters are too few and get "__01" appended, three are enough. The cut comes at 31
    // characters, and a control character such as the tab turns into a question mark.
    struct
    {
        std::string name;
        std::string nickname;
    } const cases[] = {
        {"Jo", "Jo__01"}, {"Jon", "Jon"}, {"", "__01"}, {std::string(40, 'a'), std::string(31, 'a')}, {"A\tB", "A?B"},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(qzsysnet_vcclient::PadNickname(qzstring::ConstructFromChars(c.name.size(), c.name.c_str())),
                  c.nickname);
    }
}

TEST(qzsysnet_vcclient, VolumesMapOntoMinusThirtyToPlusTenDecibels)
{
    // The map is linear, -30 + 40 * volume, with the volume first held to 0..1: 0.1 gives -26, and
    // 1.5 counts as 1.0 and gives 10.
    struct
    {
        double volume;
        double db;
    } const cases[] = {{0.0, -30.0}, {0.1, -26.0}, {0.2, -22.0}, {1.0, 10.0}, {1.5, 10.0}, {-1.0, -30.0}};

    for (const auto& c : cases)
    {
        EXPECT_NEAR(qzsysnet_vcclient::VolumeToDb(c.volume), c.db, 1e-9) << c.volume;
    }
}

TEST(qzsysnet_vcclient, AStoredIdentityIsReusedAndAnEmptySettingGetsANewOne)
{
    qzstring setting;
    // A new identity is written back through the argument, so the next call with the same setting
    // finds it and returns it unchanged.
    const std::string made = qzsysnet_vcclient::TakeIdentity(setting);
    EXPECT_EQ(made.size(), 32u);
    EXPECT_EQ(made.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(setting.GetLength(), 32u);
    EXPECT_EQ(qzsysnet_vcclient::TakeIdentity(setting), made); // a second join
    setting = qzstring();
    EXPECT_NE(qzsysnet_vcclient::TakeIdentity(setting), made);
}

TEST(qzsysnet_vcclient, RosterNicknamesAreCutAndMadePrintableAndTalkFlagsFollow)
{
    qzsysnet_vcclient client;
    client.AddClient(3, std::string(50, 'n'));
    // The literal is split because a hex escape takes every hex digit that follows: "\x01b" in one
    // piece would be a single character, with the b lost in it.
    client.AddClient(4, std::string("a\x01"
                                    "b"));
    client.SetTalking(4, true);
    std::vector<qzsysnet_vcclient_entry> list = client.CopyClients();
    ASSERT_EQ(list.size(), 2u);
    // Names from the roster are cut at 35 characters, not at the 31 that PadNickname allows.
    EXPECT_EQ(list[0].nickname, std::string(35, 'n'));
    EXPECT_EQ(list[1].nickname, "a?b");
    EXPECT_FALSE(list[0].talking);
    EXPECT_TRUE(list[1].talking);
    client.RemoveClient(3);
    list = client.CopyClients();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, 4);
}

TEST_F(qzsysnet_vcclient_sent, APlaybackVolumeAtMinusTwentySixMutesEveryClientAndAboveUnmutes)
{
    // The mute limit is inclusive and acts on the crossing: 0.1 is exactly the -26 dB that mutes,
    // 0.05 is -28 dB on the same side and sends nothing, and 0.2 is -22 dB and unmutes both
    // clients.
    qzsysnet_vcclient client = MakeClient();
    client.AddClient(3, "Ann");
    client.AddClient(5, "Bob");
    EXPECT_DOUBLE_EQ(client.SetPlaybackVolume(0.1), 0.1);
    EXPECT_NEAR(client.GetPlaybackGainDb(), -26.0, 1e-9);
    EXPECT_EQ(requests,
              (std::vector<vcclient_testrequest>{{qzsysnet_vc::kind::mute, 3}, {qzsysnet_vc::kind::mute, 5}}));
    client.SetPlaybackVolume(0.05); // muted already: nothing more
    EXPECT_EQ(requests.size(), 2u);
    client.SetPlaybackVolume(0.2);
    EXPECT_NEAR(client.GetPlaybackGainDb(), -22.0, 1e-9);
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[2], (vcclient_testrequest{qzsysnet_vc::kind::unmute, 3}));
    EXPECT_EQ(client.SetPlaybackVolume(1.5), 1.0);
    EXPECT_NEAR(client.GetPlaybackGainDb(), 10.0, 1e-9);
}

TEST_F(qzsysnet_vcclient_sent, AClientsVolumeReachesTheClientOfThePaddedName)
{
    qzsysnet_vcclient client = MakeClient();
    client.AddClient(3, "Jo__01");
    // The lookup pads the given name first, so "Jo" finds "Jo__01". The result is the gain in
    // decibels: -30 + 40 * 0.5 = -10, which lies above the mute limit, so no request goes out.
    EXPECT_NEAR(client.SetClientVolume(qzstring("Jo"), 0.5), -10.0, 1e-9);
    EXPECT_NEAR(client.CopyClients()[0].gain_db, -10.0, 1e-9);
    EXPECT_TRUE(requests.empty());
    client.SetClientVolume(qzstring("Jo"), 0.0);
    EXPECT_EQ(requests, (std::vector<vcclient_testrequest>{{qzsysnet_vc::kind::mute, 3}}));
    // A name that matches no client sends nothing, so the count stays at the one mute from before.
    client.SetClientVolume(qzstring("Nobody"), 0.0);
    EXPECT_EQ(requests.size(), 1u);
}

TEST(qzsysnet_vcclient, TheActivationLevelIsClampedAndHandedOnNegated)
{
    qzsysnet_vcclient client;
    // The level is held to 30 at the top, and the threshold is the clamped value with its sign
    // turned: 45 becomes 30 and then -30.
    EXPECT_EQ(client.SetActivationLevel(45.0f), 30.0f);
    EXPECT_EQ(client.GetActivationThreshold(), -30.0f);
    EXPECT_EQ(client.SetActivationLevel(-12.5f), -12.5f);
    EXPECT_EQ(client.GetActivationThreshold(), 12.5f);
    client.SetPushToTalk(1);
    EXPECT_TRUE(client.IsInputHeld());
    client.SetPushToTalk(0);
    EXPECT_FALSE(client.IsInputHeld());
}

namespace
{
constexpr uint32_t kVcTestServer = 0x7F000001;
constexpr int32_t kVcTestPort = 7101;

std::vector<uint8_t> VcTestRoster(qzsysnet_vc::kind type, uint16_t id, const std::string& nickname)
{
    return type == qzsysnet_vc::kind::roster_enter ? qzsysnet_vc::BuildRosterEnter(1, id, nickname)
                                                   : qzsysnet_vc::BuildRosterLeave(1, id, nickname, "leaves");
}

// The defaults make a datagram look as if the server given to Start had sent it; a test passes
// another address or port to play a foreign sender.
void VcTestReceive(qzsysnet_vcclient& client, const std::vector<uint8_t>& datagram, uint32_t address = kVcTestServer,
                   int32_t port = kVcTestPort)
{
    client.HandleDatagram(datagram.data(), uint32_t(datagram.size()), address, port);
}
} // namespace

TEST_F(qzsysnet_vcclient_sent, WithoutAWelcomeHellosGoEveryHalfSecondAndAfterFiveSecondsTheConnectionFails)
{
    std::vector<qzsysnet_vc::header> sent;
    // MakeClient's callback would skip the hellos and the bye this test counts, so the client gets
    // a recorder that keeps every header.
    qzsysnet_vcclient client(
        [&sent](const std::vector<uint8_t>& datagram)
        {
            qzsysnet_vc::header header;
            ASSERT_TRUE(qzsysnet_vc::ParseHeader(datagram.data(), uint32_t(datagram.size()), header));
            sent.push_back(header);
        });
    client.Start(kVcTestServer, kVcTestPort, "identity", "Jo__01", "hangar", 100.0, 7);
    EXPECT_EQ(client.GetStatus(), 1);
    // Sixty steps reach 106.0, a second past the five-second limit, so a hello or second bye after
    // giving up would show in the count.
    for (int step = 1; step <= 60; ++step)
    {
        client.Step(100.0 + step * 0.1); // the clock replaced: ten steps a second
    }
    // Hellos at 0, 0.5, ... 4.5 s, then the give-up's bye: a server held up may have let the client in meanwhile.
    ASSERT_EQ(sent.size(), 11u);
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(sent[i].type, qzsysnet_vc::kind::hello) << i;
        EXPECT_EQ(sent[i].client_id, 7) << i; // the game player the hello speaks for
    }
    EXPECT_EQ(sent[10].type, qzsysnet_vc::kind::bye);
    // No welcome came to assign a client id, so the bye carries 0 and not the 7 of the hellos.
    EXPECT_EQ(sent[10].client_id, 0);
    EXPECT_EQ(client.GetStatus(), 0);
    int32_t code = 0;
    std::string text;
    ASSERT_TRUE(client.TakeErrorReport(code, text));
    EXPECT_EQ(code, qzsysnet_vcclient::kNoServerError);
    EXPECT_EQ(text, "Looks like there is no server running, terminate!");
    EXPECT_FALSE(client.TakeErrorReport(code, text)); // taken once
    client.Disconnect();
    EXPECT_EQ(sent.size(), 11u); // one bye only
}

TEST(qzsysnet_vcclient, LeavingSaysByeAlsoBeforeTheWelcomeCameAndNothingAfterIt)
{
    // The server lets a client in and sends the welcome; the client may leave before the welcome arrives, and its
    // place must not stay taken until the time-out.
    struct
    {
        const char* what;
        bool welcomed;
        uint16_t byeId;
    } const cases[] = {{"connected", true, 5}, {"waiting for the welcome", false, 0}};

    for (const auto& c : cases)
    {
        // Declared before the client because the callback holds a reference to it: locals are
        // destroyed in reverse order, so the list outlives the client.
        std::vector<qzsysnet_vc::header> sent;
        qzsysnet_vcclient client(
            [&sent](const std::vector<uint8_t>& datagram)
            {
                qzsysnet_vc::header header;
                ASSERT_TRUE(qzsysnet_vc::ParseHeader(datagram.data(), uint32_t(datagram.size()), header));
                sent.push_back(header);
            });
        client.Start(kVcTestServer, kVcTestPort, "identity", "Ann", "", 0.0);
        if (c.welcomed)
        {
            VcTestReceive(client, qzsysnet_vc::BuildWelcome(5, 1, 16, "rcsim VoiceChat Server"));
        }
        client.Disconnect();
        ASSERT_FALSE(sent.empty()) << c.what;
        EXPECT_EQ(sent.back().type, qzsysnet_vc::kind::bye) << c.what;
        EXPECT_EQ(sent.back().client_id, c.byeId) << c.what;
        const size_t count = sent.size();
        // With a start at 0.0 these steps pass both the next hello and the five-second limit.
        // Neither they nor the second Disconnect may send anything more.
        client.Step(3.0); // a hello would be due
        client.Step(10.0);
        client.Disconnect();
        EXPECT_EQ(sent.size(), count) << c.what;
    }
}

TEST_F(qzsysnet_vcclient_sent, AWelcomeConnectsAndRostersAndTalkFlagsComeOnlyFromTheServer)
{
    qzsysnet_vcclient client = MakeClient();
    client.Start(kVcTestServer, kVcTestPort, "identity", "Ann", "hangar", 0.0);
    VcTestReceive(client, qzsysnet_vc::BuildWelcome(5, 1, 16, "rcsim VoiceChat Server"), kVcTestServer, 9999);
    EXPECT_EQ(client.GetStatus(), 1); // another port: not the server
    VcTestReceive(client, qzsysnet_vc::BuildWelcome(5, 1, 16, "rcsim VoiceChat Server"));
    EXPECT_EQ(client.GetStatus(), 4);
    EXPECT_EQ(client.GetOwnClientId(), 5);
    // Ten seconds after Start the give-up time is long over, yet the status stays 4: the welcome
    // has ended the wait.
    client.Step(10.0);
    EXPECT_EQ(client.GetStatus(), 4);

    VcTestReceive(client, VcTestRoster(qzsysnet_vc::kind::roster_enter, 5, "Ann")); // itself: not listed
    VcTestReceive(client, VcTestRoster(qzsysnet_vc::kind::roster_enter, 6, "Bob"));
    VcTestReceive(client, VcTestRoster(qzsysnet_vc::kind::roster_enter, 7, "Cy__01"));
    VcTestReceive(client, VcTestRoster(qzsysnet_vc::kind::roster_enter, 8, "Eve"), 0x7F000002);
    VcTestReceive(client, qzsysnet_vc::Build(qzsysnet_vc::kind::talk_start, 6, 2));
    std::vector<qzsysnet_vcclient_entry> list = client.CopyClients();
    // Four clients were announced. The client's own entry and Eve, announced from another address,
    // are left out, so Bob and Cy__01 remain.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].nickname, "Bob");
    EXPECT_TRUE(list[0].talking);
    EXPECT_FALSE(list[1].talking);
    VcTestReceive(client, qzsysnet_vc::Build(qzsysnet_vc::kind::talk_stop, 6, 3));
    VcTestReceive(client, VcTestRoster(qzsysnet_vc::kind::roster_leave, 7, "Cy__01"));
    list = client.CopyClients();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].talking);

    client.Disconnect();
    EXPECT_EQ(client.GetStatus(), 0);
    EXPECT_TRUE(client.CopyClients().empty());
}
