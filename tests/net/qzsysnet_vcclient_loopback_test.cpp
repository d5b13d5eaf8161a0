// Two voice clients and the voice server over loopback UDP: the test pumps each client's socket into its client
// object. The server's clock is the test's, so that no client times out or goes over the voice rate however slowly
// the machine runs the test; each wait is for the datagram it needs, with a bound only against a hang.
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_udpsocket.h"
#include "net/qzsysnet_vcaudio.h"
#include "net/qzsysnet_vcclient.h"
#include "net/qzsysnet_vcprotocol.h"
#include "net/qzsysnet_vcserver.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_netprocess.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>
#include <opus/opus.h>
#include <poll.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t kVcLoopback = 0x7F000001;

// What a wait allows at most: only a hang ends it, never a slow machine.
constexpr auto kVcLoopHangGuard = std::chrono::seconds(30);

// The sequence number of a voice datagram; nothing for other datagrams.
std::optional<uint32_t> VcLoopVoiceSequence(const uint8_t* data, uint32_t length)
{
    qzsysnet_vc::header head;
    if (!qzsysnet_vc::ParseHeader(data, length, head) || head.type != qzsysnet_vc::kind::voice)
    {
        return std::nullopt;
    }
    return head.sequence;
}

// A client object on its own socket; Pump hands it what arrived within waitMs. The voice it sent and heard is
// noted, for the test to wait for the very packets it needs.
struct vcloop_client
{
    qzsysnet_udpsocket socket;
    int32_t server_port = 0;
    std::vector<uint32_t> voice_sent; // sequence numbers
    uint64_t voice_heard = 0;         // voice datagrams received
    uint32_t newest_heard = 0;        // the highest sequence number among them
    qzsysnet_vcclient client{[this](const std::vector<uint8_t>& datagram)
                             {
                                 if (const auto sequence =
                                         VcLoopVoiceSequence(datagram.data(), uint32_t(datagram.size())))
                                 {
                                     voice_sent.push_back(*sequence);
                                 }
                                 socket.SendTo(datagram.data(), uint32_t(datagram.size()), kVcLoopback, server_port);
                             }};

    void Pump(int waitMs)
    {
        pollfd entry{socket.GetDescriptor(), POLLIN, 0};
        std::vector<uint8_t> buffer(qzsysnet_vc::kMaxDatagram);
        while (::poll(&entry, 1, waitMs) == 1)
        {
            uint32_t address = 0;
            int32_t port = 0;
            const int64_t length = socket.ReceiveFrom(buffer.data(), uint32_t(buffer.size()), address, port);
            if (length > 0)
            {
                if (const auto sequence = VcLoopVoiceSequence(buffer.data(), uint32_t(length)))
                {
                    ++voice_heard;
                    newest_heard = std::max(newest_heard, *sequence);
                }
                client.HandleDatagram(buffer.data(), uint32_t(length), address, port);
            }
            waitMs = 0;
        }
    }

    // Pumps until the condition holds; false when the bound passed first.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration bound = kVcLoopHangGuard)
    {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!done())
        {
            if (std::chrono::steady_clock::now() >= end)
            {
                return false;
            }
            Pump(20);
        }
        return true;
    }
};

// Polls until the condition holds (another thread makes it true); false when the bound passed first.
bool VcLoopWait(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + kVcLoopHangGuard;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
        {
            return false;
        }
        ::poll(nullptr, 0, 10);
    }
    return true;
}

// Pumps both until the condition holds. The clients' clocks advance a step each round, for their hellos to repeat
// (the impairment relay loses some), and stop short of the welcome's time limit: a server held up by the
// machine's load must not make them give up.
bool VcLoopUntil(vcloop_client& a, vcloop_client& b, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + kVcLoopHangGuard;
    const double lastStep = qzsysnet_vcclient::kWelcomeWait - qzsysnet_vcclient::kHelloInterval / 2.0;
    for (int round = 0; !done(); ++round)
    {
        if (std::chrono::steady_clock::now() >= end)
        {
            return false;
        }
        a.Pump(50);
        b.Pump(0);
        const double now = std::min(round * 0.05, lastStep);
        a.client.Step(now);
        b.client.Step(now);
    }
    return true;
}

std::vector<std::string> VcLoopNames(const qzsysnet_vcclient& client)
{
    std::vector<std::string> names;
    for (const qzsysnet_vcclient_entry& entry : client.CopyClients())
    {
        names.push_back(entry.nickname);
    }
    return names;
}

// The game session's players the voice clients speak for, at loopback ports of their own.
bool VcLoopAddPlayers(qzsysnet& net, std::initializer_list<const char*> names)
{
    int32_t id = 1;
    for (const char* name : names)
    {
        const qzsysnet_playerinfo record = qzsysnet_playerinfo::Build(qzstring::ConstructFromChars(32, name), id == 1,
                                                                      1, 0.05, qzstring(), qzsysnet_gameconditions());
        if (net.AddPlayer(id, kVcLoopback, 7200 + id, record, id == 1) != id)
        {
            return false;
        }
        ++id;
    }
    return true;
}
} // namespace

TEST(qzsysnet_vcclient, TwoClientsOfOneServerListEachOtherAndSeeTalkFlags)
{
    qzsysnet net(16, 16, [] { return 100.0; }); // still: nobody times out
    ASSERT_TRUE(VcLoopAddPlayers(net, {"Ann", "Bob"}));
    qzstring keys;
    ASSERT_EQ(qzsysnet_vcserver::Start(net, qzstring("127.0.0.1"), 0, keys), 1);
    const int32_t port = net.voice_server->GetLocalPort();
    ASSERT_GT(port, 0);

    vcloop_client ann;
    vcloop_client bob;
    for (vcloop_client* side : {&ann, &bob})
    {
        ASSERT_TRUE(side->socket.Open(kVcLoopback, 0, false));
        side->server_port = port;
    }
    ann.client.Start(kVcLoopback, port, "identity-a", "Ann", "", 0.0);
    bob.client.Start(kVcLoopback, port, "identity-b", "Bob", "", 0.0);
    ASSERT_TRUE(VcLoopUntil(ann, bob,
                            [&]
                            {
                                return ann.client.GetStatus() == 4 && bob.client.GetStatus() == 4 &&
                                       VcLoopNames(ann.client).size() == 1 && VcLoopNames(bob.client).size() == 1;
                            }));
    EXPECT_EQ(VcLoopNames(ann.client), (std::vector<std::string>{"Bob"}));
    EXPECT_EQ(VcLoopNames(bob.client), (std::vector<std::string>{"Ann"}));
    EXPECT_NE(ann.client.GetOwnClientId(), bob.client.GetOwnClientId());

    // Ann talks: the server relays her talk start to Bob.
    const std::vector<uint8_t> start =
        qzsysnet_vc::Build(qzsysnet_vc::kind::talk_start, ann.client.GetOwnClientId(), 100);
    ann.socket.SendTo(start.data(), uint32_t(start.size()), kVcLoopback, port);
    EXPECT_TRUE(VcLoopUntil(ann, bob, [&] { return bob.client.CopyClients()[0].talking; }));
    const std::vector<uint8_t> stop =
        qzsysnet_vc::Build(qzsysnet_vc::kind::talk_stop, ann.client.GetOwnClientId(), 101);
    ann.socket.SendTo(stop.data(), uint32_t(stop.size()), kVcLoopback, port);
    EXPECT_TRUE(VcLoopUntil(ann, bob, [&] { return !bob.client.CopyClients()[0].talking; }));

    // Bob leaves: Ann's list empties.
    bob.client.Disconnect();
    EXPECT_TRUE(VcLoopUntil(ann, bob, [&] { return ann.client.CopyClients().empty(); }));
    qzsysnet_vcserver::Stop(net);
}

TEST(qzsysnet_vcclient, ConnectRunsItsOwnThreadToTheWelcomeAndAStoredIdentity)
{
    // The clocks stand still: the client does not give up on a server the machine's load holds up, and the one
    // hello is not lost on loopback.
    const auto still = [] { return 100.0; };
    qzsysnet net(16, 16, still);
    ASSERT_TRUE(VcLoopAddPlayers(net, {"Jo"}));
    qzstring keys;
    ASSERT_EQ(qzsysnet_vcserver::Start(net, qzstring("127.0.0.1"), 0, keys), 1);
    const int32_t port = net.voice_server->GetLocalPort();

    qzsysnet_vcclient client;
    client.SetClock(still);
    qzstring identity;
    ASSERT_EQ(client.Connect(kVcLoopback, port, 0.75, 0.0f, identity, qzstring("Jo"), ""), 1);
    EXPECT_EQ(identity.GetLength(), 32u); // made and kept in the setting
    EXPECT_TRUE(VcLoopWait([&] { return client.GetStatus() == 4; }));
    EXPECT_EQ(client.GetStatus(), 4);
    EXPECT_NE(client.GetOwnClientId(), 0);
    client.StopConnection();
    EXPECT_EQ(client.GetStatus(), 0);
    qzsysnet_vcserver::Stop(net);
}

namespace
{
// The program's audio as the maker hands it out: no microphone (the device's error), a speaker that opens.
struct vcloop_madeaudio : qzsysnet_vcaudioio
{
    std::shared_ptr<int> opened;

    explicit vcloop_madeaudio(std::shared_ptr<int> count)
        : opened(std::move(count))
    {
    }

    bool ReadCapture(float*) override { return false; }

    void WritePlayback(const float*) override {}

    int32_t OpenCapture() override
    {
        ++*opened;
        return 40964;
    }

    int32_t OpenPlayback() override
    {
        ++*opened;
        return 0;
    }
};
} // namespace

TEST(qzsysnet_vcclient, ConnectOpensTheProgramsAudioAndGoesOnWithoutAMicrophone)
{
    const auto opened = std::make_shared<int>(0);
    qzsysnet_vcclient::SetAudioMaker([opened]
                                     { return std::unique_ptr<qzsysnet_vcaudioio>(new vcloop_madeaudio(opened)); });
    qztest_logcapture log;
    qzsysnet_vcclient client;
    qzstring identity("kept");
    // Nobody listens on the port: the connection starts all the same.
    ASSERT_EQ(client.Connect(kVcLoopback, 9, 0.75, 0.0f, identity, qzstring("Jo"), ""), 1);
    EXPECT_EQ(*opened, 2);
    EXPECT_EQ(opened.use_count(), 3); // the maker's copy, the made audio's and this one
    EXPECT_TRUE(log.Contains("opening capture device failed(40964)"));
    EXPECT_TRUE(log.Contains("playback device opened"));
    EXPECT_TRUE(log.Contains("connecting to server 127.0.0.1:9..."));
    EXPECT_TRUE(log.Contains(std::string("version: ") + opus_get_version_string()));
    client.StopConnection();
    EXPECT_EQ(opened.use_count(), 2); // the made audio ends with its connection
    qzsysnet_vcclient::SetAudioMaker(nullptr);
}

namespace
{
// Devices whose capture answers with a given error code.
struct vcloop_capturedevices : qzsysnet_vcaudioio
{
    int32_t capture_error = 0;

    bool ReadCapture(float*) override { return false; }

    void WritePlayback(const float*) override {}

    int32_t OpenCapture() override { return capture_error; }
};
} // namespace

TEST(qzsysnet_vcclient, AMissingMicrophoneIsReportedAndHoldsTheInputUntilTheNextConnection)
{
    const struct
    {
        int32_t capture_error;
        bool held;
    } cases[] = {{40964, true}, {0, false}};

    // One client through both cases: the second connection's working microphone clears the first one's report.
    qzsysnet_vcclient client;
    vcloop_capturedevices devices;
    client.SetAudio(&devices);
    qzstring identity("kept");
    for (const auto& c : cases)
    {
        devices.capture_error = c.capture_error;
        client.SetPushToTalk(0);
        ASSERT_EQ(client.Connect(kVcLoopback, 9, 0.75, 0.0f, identity, qzstring("Jo"), ""), 1);
        EXPECT_EQ(client.GetCaptureError(), c.capture_error);
        EXPECT_EQ(client.IsInputHeld(), c.held) << c.capture_error;
        client.StopConnection();
    }
}

namespace
{
double VcLoopTone(int64_t sample)
{
    return 0.1 * std::sin(2.0 * std::numbers::pi * 1000.0 * double(sample) / qzsysnet_vcaudio::kSampleRate);
}

// The test source for the microphone: a 1 kHz tone at -20 dBFS, or a recording (played over and over); what the
// playback got.
struct vcloop_audio : qzsysnet_vcaudioio
{
    bool tone = false;
    std::vector<float> recording;
    int64_t sample = 0;
    std::vector<float> played;

    bool ReadCapture(float* frame) override
    {
        if (!tone && recording.empty())
        {
            return false;
        }
        for (int32_t i = 0; i < qzsysnet_vcaudio::kFrameSamples; ++i, ++sample)
        {
            frame[i] =
                recording.empty() ? float(VcLoopTone(sample)) : recording[size_t(sample % int64_t(recording.size()))];
        }
        return true;
    }

    void WritePlayback(const float* frame) override
    {
        played.insert(played.end(), frame, frame + qzsysnet_vcaudio::kFrameSamples);
    }
};

double VcLoopMagnitude(const std::vector<float>& signal, size_t from, double frequency)
{
    double re = 0.0;
    double im = 0.0;
    for (size_t i = from; i < signal.size(); ++i)
    {
        const double phase = 2.0 * std::numbers::pi * frequency * double(i) / qzsysnet_vcaudio::kSampleRate;
        re += signal[i] * std::cos(phase);
        im -= signal[i] * std::sin(phase);
    }
    return std::sqrt(re * re + im * im);
}

// The tone's power against everything else, in dB.
double VcLoopSnr(const std::vector<float>& signal, size_t from)
{
    const double amplitude = VcLoopMagnitude(signal, from, 1000.0) * 2.0 / double(signal.size() - from);
    const double tonePower = amplitude * amplitude / 2.0;
    double total = 0.0;
    for (size_t i = from; i < signal.size(); ++i)
    {
        total += double(signal[i]) * signal[i];
    }
    total /= double(signal.size() - from);
    return 10.0 * std::log10(tonePower / std::max(total - tonePower, 1e-12));
}

// The impairment relay in front of the voice server; the port it listens on (0 when it did not start).
int32_t VcLoopStartRelay(qztest_netprocess& relay, int32_t serverPort, const qztest_tempfolder& folder)
{
    const std::vector<std::string> arguments{
        "--server", "127.0.0.1:" + std::to_string(serverPort), "--seed", "7", "--up", "loss=0.1,delay=30"};
    if (!relay.Start(QZ_NETIMPAIR_PROGRAM, arguments, folder.GetPath().string(), "vcloop_relay") ||
        !relay.WaitForPrefix("listening"))
    {
        return 0;
    }
    for (const std::string& line : relay.Lines())
    {
        if (line.rfind("listening", 0) == 0)
        {
            return std::atoi(qztest_NetField(line, "port").c_str());
        }
    }
    return 0;
}

// A mono 48 kHz WAV file of one second of the tone, written and read through the sound file library as a
// recorded microphone would be; in the test's own folder, as parallel runs of the test write theirs.
std::vector<float> VcLoopWavRecording(const qztest_tempfolder& folder)
{
    const std::string path = folder.File("vcloop_tone.wav");
    SF_INFO info{};
    info.samplerate = qzsysnet_vcaudio::kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
    {
        return {};
    }
    std::vector<float> samples(size_t(qzsysnet_vcaudio::kSampleRate));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        samples[i] = float(VcLoopTone(int64_t(i)));
    }
    sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
    info = SF_INFO{};
    file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr || info.channels != 1 || info.samplerate != qzsysnet_vcaudio::kSampleRate)
    {
        return {};
    }
    std::vector<float> recording(size_t(info.frames));
    recording.resize(size_t(sf_readf_float(file, recording.data(), sf_count_t(recording.size()))));
    sf_close(file);
    std::remove(path.c_str());
    return recording;
}
} // namespace

TEST(qzsysnet_vcclient, AToneFromOneClientReachesTheOtherThroughTheServer)
{
    // The tone, a WAV recording of it, and the tone through the impairment relay: 10 % of what the clients send
    // lost, each datagram held back a random 0..30 ms more (which reorders them).
    struct vcloop_case
    {
        const char* name;
        bool fromWav;
        bool impaired;
    };

    for (const vcloop_case& item :
         {vcloop_case{"a generated tone", false, false}, vcloop_case{"a WAV recording", true, false},
          vcloop_case{"through the impairment relay", false, true}})
    {
        SCOPED_TRACE(item.name);
        const bool fromWav = item.fromWav;
        const qztest_tempfolder folder("vcloop");
        std::atomic<double> serverClock{100.0};
        qzsysnet net(16, 16, [&serverClock] { return serverClock.load(); });
        ASSERT_TRUE(VcLoopAddPlayers(net, {"Ann", "Bob"}));
        qzstring keys;
        ASSERT_EQ(qzsysnet_vcserver::Start(net, qzstring("127.0.0.1"), 0, keys), 1);
        int32_t port = net.voice_server->GetLocalPort();
        qztest_netprocess relay;
        if (item.impaired)
        {
            port = VcLoopStartRelay(relay, port, folder);
            ASSERT_NE(port, 0);
        }
        vcloop_client ann;
        vcloop_client bob;
        vcloop_audio annAudio;
        vcloop_audio bobAudio;
        annAudio.tone = !fromWav;
        if (fromWav)
        {
            annAudio.recording = VcLoopWavRecording(folder);
            ASSERT_EQ(annAudio.recording.size(), size_t(qzsysnet_vcaudio::kSampleRate));
        }
        ann.client.SetAudio(&annAudio);
        bob.client.SetAudio(&bobAudio);
        for (vcloop_client* side : {&ann, &bob})
        {
            ASSERT_TRUE(side->socket.Open(kVcLoopback, 0, false));
            side->server_port = port;
            side->client.SetPlaybackVolume(0.75); // 0 dB
        }
        ann.client.Start(kVcLoopback, port, "identity-a", "Ann", "", 0.0);
        bob.client.Start(kVcLoopback, port, "identity-b", "Bob", "", 0.0);
        ASSERT_TRUE(VcLoopUntil(
            ann, bob, [&] { return ann.client.CopyClients().size() == 1 && bob.client.CopyClients().size() == 1; }));
        // The server's clock goes 20 ms a frame: it sees a talker's pace (it relays no more than 60 packets a
        // second) however fast or slow the machine runs the frames. Bob plays a frame once its packet came:
        // relayed directly, the packet of that very frame; through the relay, which loses and reorders, that one
        // or a later one, two frames behind Ann, waiting at most 2 s for a frame whose packet and the two after
        // it were all lost.
        const size_t sentFrames = 150;
        const size_t lag = item.impaired ? 2 : 0;
        for (size_t frame = 0; frame < sentFrames + lag; ++frame)
        {
            if (frame < sentFrames)
            {
                if (item.impaired)
                {
                    ::poll(nullptr, 0, 20); // the relay's delays are real time: a talker's pace
                }
                serverClock.store(serverClock.load() + 0.02);
                ann.client.ProcessAudioFrame();
                ASSERT_EQ(ann.voice_sent.size(), frame + 1);
            }
            if (frame >= lag)
            {
                const uint32_t wanted = ann.voice_sent[frame - lag];
                const bool came = bob.PumpUntil([&] { return bob.newest_heard >= wanted; },
                                                item.impaired ? std::chrono::seconds(2) : kVcLoopHangGuard);
                EXPECT_TRUE(came || item.impaired) << "frame " << frame;
                ann.Pump(0);
                bob.client.ProcessAudioFrame();
            }
        }
        EXPECT_EQ(ann.client.GetVoicePacketsSent(), 150u);
        const size_t from = 50 * qzsysnet_vcaudio::kFrameSamples; // past the buffer's fill and the codec's start
        ASSERT_GT(bobAudio.played.size(), from + 48000);
        if (item.impaired)
        {
            // Lost frames come from FEC or concealment, so the tone goes on. Which packets the relay loses depends on
            // how its traffic interleaves, so only what any such loss still gives is checked: most frames sound and
            // the tone is the one sent (a lost frame costs about 30 dB of its loss-free SNR while the decoder
            // resyncs, so the SNR is only printed).
            size_t frames = 0;
            size_t silent = 0;
            for (size_t at = from; at + qzsysnet_vcaudio::kFrameSamples <= bobAudio.played.size();
                 at += qzsysnet_vcaudio::kFrameSamples)
            {
                ++frames;
                if (qzsysnet_vcaudio::LevelDbfs(bobAudio.played.data() + at, qzsysnet_vcaudio::kFrameSamples) <=
                    qzsysnet_vcaudio::kSilenceDbfs)
                {
                    ++silent;
                }
            }
            EXPECT_LT(silent * 4, frames) << silent << " silent frames of " << frames;
            double peak = 0.0;
            double peakMagnitude = -1.0;
            for (double f = 990.0; f <= 1010.0; f += 0.25)
            {
                const double magnitude = VcLoopMagnitude(bobAudio.played, from, f);
                if (magnitude > peakMagnitude)
                {
                    peakMagnitude = magnitude;
                    peak = f;
                }
            }
            EXPECT_NEAR(peak, 1000.0, 2.0);
            std::printf("voice through the relay: %zu silent frames of %zu, the tone's SNR %.1f dB\n", silent, frames,
                        VcLoopSnr(bobAudio.played, from));
            relay.Signal(SIGINT);
            qzsysnet_vcserver::Stop(net);
            continue;
        }
        EXPECT_TRUE(bob.client.CopyClients()[0].talking);
        double best = 0.0;
        double bestMagnitude = -1.0;
        for (double f = 990.0; f <= 1010.0; f += 0.25)
        {
            const double magnitude = VcLoopMagnitude(bobAudio.played, from, f);
            if (magnitude > bestMagnitude)
            {
                bestMagnitude = magnitude;
                best = f;
            }
        }
        EXPECT_NEAR(best, 1000.0, 2.0);
        const std::vector<float> heard(bobAudio.played.begin() + long(from), bobAudio.played.end());
        EXPECT_NEAR(qzsysnet_vcaudio::LevelDbfs(heard.data(), int32_t(heard.size())), -23.0, 1.0); // the tone's level
        EXPECT_EQ(qzsysnet_vcaudio::LevelDbfs(annAudio.played.data(), int32_t(annAudio.played.size())),
                  qzsysnet_vcaudio::kSilenceDbfs); // no echo of her own voice
        qzsysnet_vcserver::Stop(net);
    }
}

// Leaving the session (the network object ends) says bye to the voice server at once: the player's voice place is
// free for the others' rosters without the 10 s time-out. The clocks stand still, so only the bye can free it,
// whether or not the leaving client's thread had taken its welcome yet.
TEST(qzsysnet_vcclient, LeavingTheSessionDisconnectsTheVoiceClient)
{
    const auto still = [] { return 100.0; };
    qzsysnet server(16, 16, still);
    ASSERT_TRUE(VcLoopAddPlayers(server, {"Jo", "Ann"}));
    qzstring keys;
    ASSERT_EQ(qzsysnet_vcserver::Start(server, qzstring("127.0.0.1"), 0, keys), 1);
    const int32_t port = server.voice_server->GetLocalPort();

    qzsysnet_vcclient ann;
    ann.SetClock(still);
    qzstring annIdentity;
    ASSERT_EQ(ann.Connect(kVcLoopback, port, 0.75, 0.0f, annIdentity, qzstring("Ann"), ""), 1);
    auto leaving = std::make_unique<qzsysnet>(16, 16, still);
    leaving->GetVoiceClient().SetClock(still);
    qzstring identity;
    ASSERT_EQ(leaving->GetVoiceClient().Connect(kVcLoopback, port, 0.75, 0.0f, identity, qzstring("Jo"), ""), 1);
    ASSERT_TRUE(VcLoopWait([&] { return ann.GetStatus() == 4 && ann.CopyClients().size() == 1; }));
    qztest_logcapture log;
    leaving.reset();
    EXPECT_TRUE(VcLoopWait([&] { return ann.CopyClients().empty(); }));
    EXPECT_EQ(log.Count("client leaves:"), 1);
    EXPECT_EQ(log.Count("client timeouts:"), 0);
    ann.StopConnection();
    qzsysnet_vcserver::Stop(server);
}

// The server lets a client in, and the client leaves before it has read its welcome: its bye, without the id it
// has not learnt yet, frees the place all the same.
TEST(qzsysnet_vcclient, AClientLeavingBeforeItReadItsWelcomeFreesItsPlace)
{
    const auto still = [] { return 100.0; };
    qzsysnet server(16, 16, still);
    ASSERT_TRUE(VcLoopAddPlayers(server, {"Jo", "Ann"}));
    qzstring keys;
    ASSERT_EQ(qzsysnet_vcserver::Start(server, qzstring("127.0.0.1"), 0, keys), 1);
    const int32_t port = server.voice_server->GetLocalPort();

    qzsysnet_vcclient ann;
    ann.SetClock(still);
    qzstring annIdentity;
    ASSERT_EQ(ann.Connect(kVcLoopback, port, 0.75, 0.0f, annIdentity, qzstring("Ann"), ""), 1);
    vcloop_client jo; // pumped by the test: its welcome stays unread
    ASSERT_TRUE(jo.socket.Open(kVcLoopback, 0, false));
    jo.server_port = port;
    jo.client.Start(kVcLoopback, port, "identity-j", "Jo__01", "", 0.0);
    ASSERT_TRUE(VcLoopWait([&] { return ann.CopyClients().size() == 1; }));
    EXPECT_EQ(jo.client.GetStatus(), 1);

    qztest_logcapture log;
    jo.client.Disconnect();
    EXPECT_TRUE(VcLoopWait([&] { return ann.CopyClients().empty(); }));
    EXPECT_EQ(log.Count("client leaves:"), 1);
    ann.StopConnection();
    qzsysnet_vcserver::Stop(server);
}
