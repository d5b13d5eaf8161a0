#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The voice-chat datagrams on the game port + 1 (docs/voice-protocol.md): a 12-byte header {"RCVC", version,
// kind, client id, sequence}, little-endian, and the kind's payload. Only building and parsing here; the server
// and its checks are qzsysnet_vcserver.
namespace qzsysnet_vc
{
inline constexpr uint8_t kMagic[4] = {'R', 'C', 'V', 'C'};
inline constexpr uint8_t kVersion = 1;
inline constexpr uint32_t kHeaderSize = 12;
inline constexpr uint32_t kMaxOpusPacket = 1275; // one Opus packet at most
inline constexpr uint32_t kMaxDatagram = kHeaderSize + kMaxOpusPacket;
inline constexpr uint32_t kMaxPassword = 32;
inline constexpr uint32_t kMaxIdentity = 64;
inline constexpr uint32_t kMaxNickname = 35;

enum class kind : uint8_t
{
    hello = 1,
    welcome = 2,
    refuse = 3,
    roster_enter = 4,
    roster_leave = 5,
    voice = 6,
    talk_start = 7,
    talk_stop = 8,
    mute = 9,
    unmute = 10,
    keep_alive = 11,
    bye = 12,
};
inline constexpr uint8_t kLastKind = 12;

enum class refusal : uint8_t
{
    wrong_password = 1,
    not_a_player = 2,
    server_full = 3,
    bad_hello = 4,
};

struct header
{
    kind type = kind::keep_alive;
    uint16_t client_id = 0;
    uint32_t sequence = 0;
};

struct hello
{
    std::string password;
    std::string identity;
    std::string nickname;
};

// A header followed by payload bytes.
std::vector<uint8_t> Build(kind type, uint16_t clientId, uint32_t sequence, const uint8_t* payload = nullptr,
                           uint32_t length = 0);
// False when the datagram is shorter than the header or its magic or version differ; the kind is not checked.
bool ParseHeader(const uint8_t* data, uint32_t length, header& out);

// Payloads. Texts are one length byte and that many bytes; a text over its limit is cut.
// A hello's header carries the game session's player id of the speaker in its client id field (0: not known, as
// older clients send it); servers before the id was carried ignore that field.
std::vector<uint8_t> BuildHello(uint32_t sequence, const hello& fields, uint16_t playerId = 0);
bool ParseHello(const uint8_t* payload, uint32_t length, hello& out); // false unless exactly well-formed
std::vector<uint8_t> BuildWelcome(uint16_t clientId, uint32_t sequence, uint8_t slots, const std::string& message);
std::vector<uint8_t> BuildRefuse(uint32_t sequence, refusal reason);
std::vector<uint8_t> BuildRosterEnter(uint32_t sequence, uint16_t clientId, const std::string& nickname);
std::vector<uint8_t> BuildRosterLeave(uint32_t sequence, uint16_t clientId, const std::string& nickname,
                                      const std::string& reason);
// Mute and unmute requests name the client (uint16) the listener wants to stop or resume hearing.
std::vector<uint8_t> BuildMute(kind type, uint16_t clientId, uint32_t sequence, uint16_t target);
} // namespace qzsysnet_vc
