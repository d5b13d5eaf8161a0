/*
 * Packs voice-chat messages into datagrams and reads headers and hellos back. The Build functions
 * assemble a payload from small append helpers and pass it to Build, which puts the common header
 * in front. Parsing goes in two steps: ParseHeader checks and decodes the header, then the payload
 * behind it is read according to the type. No state is kept, so sequence numbers and ids come from
 * the caller.
 */
#include "net/qzsysnet_vcprotocol.h"

#include "net/qzsysnet_bytes.h"

#include <cstddef>
#include <cstring>

namespace qzsysnet_vc
{
namespace
{

// Text over the limit is cut without notice. The limit must not exceed 255, or the length would
// not fit its single byte.
void VcAppendText(std::vector<uint8_t>& out, const std::string& text, uint32_t limit)
{
    const size_t length = text.size() < limit ? text.size() : limit;
    out.push_back(uint8_t(length));
    out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(length));
}

// Unlike the append side, text over the limit is refused, not cut. With length 10 and at 3, six
// bytes remain after the length byte, so a count of 7 fails. On failure at and out are unchanged.
bool VcTakeText(const uint8_t* payload, uint32_t length, uint32_t& at, uint32_t limit, std::string& out)
{
    if (at >= length)
    {
        return false;
    }
    const uint32_t count = payload[at];
    if (count > limit || length - at - 1 < count)
    {
        return false;
    }
    out.assign(reinterpret_cast<const char*>(payload + at + 1), count);
    at += 1 + count;
    return true;
}

void VcAppendUInt16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}
} // namespace

std::vector<uint8_t> Build(kind type, uint16_t clientId, uint32_t sequence, const uint8_t* payload, uint32_t length)
{
    std::vector<uint8_t> out(kHeaderSize + length);
    std::memcpy(out.data(), kMagic, 4);
    out[4] = kVersion;
    out[5] = uint8_t(type);
    out[6] = uint8_t(clientId & 0xFF);
    out[7] = uint8_t(clientId >> 8);
    qzsysnet_PutUInt32(out.data() + 8, sequence);
    // A message without payload passes length 0 and may leave the pointer null, so memcpy is
    // skipped.
    if (length > 0)
    {
        std::memcpy(out.data() + kHeaderSize, payload, length);
    }
    return out;
}

bool ParseHeader(const uint8_t* data, uint32_t length, header& out)
{
    // The length test comes first because the others read from data.
    if (length < kHeaderSize || std::memcmp(data, kMagic, 4) != 0 || data[4] != kVersion)
    {
        return false;
    }
    // The type byte is not checked against the known kinds, so callers need a default case for the
    // rest.
    out.type = kind(data[5]);
    out.client_id = uint16_t(data[6] | data[7] << 8);
    out.sequence = qzsysnet_GetUInt32(data + 8);
    return true;
}

std::vector<uint8_t> BuildHello(uint32_t sequence, const hello& fields, uint16_t playerId)
{
    std::vector<uint8_t> payload;
    VcAppendText(payload, fields.password, kMaxPassword);
    VcAppendText(payload, fields.identity, kMaxIdentity);
    VcAppendText(payload, fields.nickname, kMaxNickname);
    return Build(kind::hello, playerId, sequence, payload.data(), uint32_t(payload.size()));
}

bool ParseHello(const uint8_t* payload, uint32_t length, hello& out)
{
    uint32_t at = 0;
    // Fields are read in the order BuildHello writes them. Bytes left over or an empty nickname
    // fail the hello, and out may then be partly filled.
    return VcTakeText(payload, length, at, kMaxPassword, out.password) &&
           VcTakeText(payload, length, at, kMaxIdentity, out.identity) &&
           VcTakeText(payload, length, at, kMaxNickname, out.nickname) && at == length && !out.nickname.empty();
}

// The assigned id travels in the header, where the client picks it up as its own.
std::vector<uint8_t> BuildWelcome(uint16_t clientId, uint32_t sequence, uint8_t slots, const std::string& message)
{
    std::vector<uint8_t> payload;
    payload.push_back(slots);
    VcAppendText(payload, message, 255);
    return Build(kind::welcome, clientId, sequence, payload.data(), uint32_t(payload.size()));
}

std::vector<uint8_t> BuildRefuse(uint32_t sequence, refusal reason)
{
    const uint8_t code = uint8_t(reason);
    // The address of a local is enough here, since Build copies the byte before returning.
    return Build(kind::refuse, 0, sequence, &code, 1);
}

// The header's id is 0, and the client who enters is named in the payload's first two bytes.
std::vector<uint8_t> BuildRosterEnter(uint32_t sequence, uint16_t clientId, const std::string& nickname)
{
    std::vector<uint8_t> payload;
    VcAppendUInt16(payload, clientId);
    VcAppendText(payload, nickname, kMaxNickname);
    return Build(kind::roster_enter, 0, sequence, payload.data(), uint32_t(payload.size()));
}

std::vector<uint8_t> BuildRosterLeave(uint32_t sequence, uint16_t clientId, const std::string& nickname,
                                      const std::string& reason)
{
    std::vector<uint8_t> payload;
    VcAppendUInt16(payload, clientId);
    VcAppendText(payload, nickname, kMaxNickname);
    VcAppendText(payload, reason, 255);
    return Build(kind::roster_leave, 0, sequence, payload.data(), uint32_t(payload.size()));
}

// The header names the client who asks, the payload the one to be muted or unmuted. The type is
// passed on unchecked.
std::vector<uint8_t> BuildMute(kind type, uint16_t clientId, uint32_t sequence, uint16_t target)
{
    std::vector<uint8_t> payload;
    VcAppendUInt16(payload, target);
    return Build(type, clientId, sequence, payload.data(), uint32_t(payload.size()));
}
} // namespace qzsysnet_vc
