/*
 * Checks, fills, checksums and reads message records held in wire layout. A received datagram must
 * pass CheckDatagram before LoadDatagram copies it; the Read methods then test each offset against
 * the payload length. For sending, the append methods put data behind the payload already there
 * and raise the size field. Appending, reading, copying and the CRC all take their length from
 * that field through GetPayloadLength, so it must be set before they run.
 */
#include "net/qzsysnet_message.h"

#include "core/strings/qzstring.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_serverinfo.h"

#include <zlib.h>

#include <cstring>
#include <type_traits>

uint32_t qzsysnet_Crc32(uint32_t crc, const uint8_t* data, uint32_t length)
{
    return uint32_t(crc32(crc, data, length));
}

const char* qzsysnet_DatagramProblem(qzsysnet_datagram result)
{
    switch (result)
    {
    case qzsysnet_datagram::kValid:
        return "valid";
    case qzsysnet_datagram::kShort:
        return "shorter than its header";
    case qzsysnet_datagram::kOversized:
        return "longer than 10000 bytes";
    case qzsysnet_datagram::kNotOurs:
        return "wrong marker";
    case qzsysnet_datagram::kSizeMismatch:
        return "size field does not match the bytes received";
    case qzsysnet_datagram::kBadFragment:
        return "bad fragment index, count or length";
    case qzsysnet_datagram::kBadRawSize:
        return "uncompressed size too big";
    case qzsysnet_datagram::kBadType:
        return "unknown message type";
    }
    return "unknown";
}

qzsysnet_datagram qzsysnet_message::LoadDatagram(const uint8_t* data, uint64_t length)
{
    const qzsysnet_datagram result = CheckDatagram(data, length);
    if (result == qzsysnet_datagram::kValid)
    {
        // The checks bound length to 32..10000 and bytes holds 32 + 9968 = 10000, so header and
        // payload go over in one copy. Payload bytes beyond length keep what an earlier message
        // left.
        std::memcpy(bytes, data, size_t(length));
    }
    return result;
}

qzsysnet_datagram qzsysnet_message::CheckDatagram(const uint8_t* data, uint64_t length)
{
    if (length < qzsysnet_kHeaderBytes)
    {
        return qzsysnet_datagram::kShort;
    }
    if (length > qzsysnet_kReceiveLimit)
    {
        return qzsysnet_datagram::kOversized;
    }
    const uint32_t size = qzsysnet_GetUInt32(data + 4);
    const uint8_t fragIndex = data[22];
    const uint8_t fragCount = data[23];
    const uint8_t type = data[24];
    if (data[26] != qzsysnet_kMarker)
    {
        return qzsysnet_datagram::kNotOurs;
    }
    // length is at least 32 here, so the subtraction cannot wrap: 132 bytes received must carry a
    // size of 100. With the upper limit of 10000, size is at most 9968 from here on.
    if (uint64_t(size) != length - qzsysnet_kHeaderBytes)
    {
        return qzsysnet_datagram::kSizeMismatch;
    }
    if (fragCount == 0 || fragCount > qzsysnet_kMaxFragments || fragIndex >= fragCount)
    {
        return qzsysnet_datagram::kBadFragment;
    }
    // Pieces are cut at 1,000 bytes: each but the last is exactly that long, and every piece lands inside the
    // payload area at index × 1,000.
    if (fragCount > 1 &&
        ((fragIndex + 1 < fragCount && size != qzsysnet_kFragmentBytes) || size > qzsysnet_kFragmentBytes ||
         uint32_t(fragIndex) * qzsysnet_kFragmentBytes + size > qzsysnet_kPayloadArea))
    {
        // With 3 pieces, indexes 0 and 1 need a size of exactly 1000 and index 2 may have 0 to
        // 1000. Index 9 starts at 9000, which leaves it 968 bytes.
        return qzsysnet_datagram::kBadFragment;
    }
    if (qzsysnet_GetUInt32(data + 28) > qzsysnet_kPayloadArea)
    {
        return qzsysnet_datagram::kBadRawSize;
    }
    if (type < 1 || type > uint8_t(qzsysnet_type::kServerBanner))
    {
        return qzsysnet_datagram::kBadType;
    }
    return qzsysnet_datagram::kValid;
}

uint32_t qzsysnet_message::GetPayloadLength() const
{
    // SetSize takes any value; the clamp keeps the methods that use this length inside the payload
    // area.
    const uint32_t size = GetSize();
    return size < qzsysnet_kPayloadArea ? size : qzsysnet_kPayloadArea;
}

bool qzsysnet_message::AppendPayload(const void* data, uint32_t length)
{
    const uint32_t size = GetPayloadLength();
    // Written as a subtraction because size + length could wrap, while size is clamped and the
    // difference cannot. With 9900 bytes in use, 68 more fit and 69 are refused.
    if (length > qzsysnet_kPayloadArea - size)
    {
        return false;
    }
    if (length > 0)
    {
        std::memcpy(GetPayload() + size, data, length);
    }
    SetSize(size + length);
    return true;
}

bool qzsysnet_message::AppendRecords(qzsysnet_type messageType, const qzsysnet_playerinfo& first,
                                     const qzsysnet_playerinfo* second, int32_t playerId)
{
    // Room for all the records is tested before type, sender or payload change, so a refusal
    // leaves the message as it was and the appends below cannot fail. Two records need 736 bytes.
    const uint32_t needed = qzsysnet_playerinfo::kBytes * (second != nullptr ? 2 : 1);
    if (needed > qzsysnet_kPayloadArea - GetPayloadLength())
    {
        return false;
    }
    SetType(messageType);
    SetFromPlayer(playerId);
    uint8_t record[qzsysnet_playerinfo::kBytes];
    first.Write(record);
    AppendPayload(record, sizeof(record));
    if (second != nullptr)
    {
        second->Write(record);
        AppendPayload(record, sizeof(record));
    }
    return true;
}

bool qzsysnet_message::SetRefusal(const qzstring& reason)
{
    // Tested before SetType, so that a message without room keeps its type.
    if (qzsysnet_kRefusalBytes > qzsysnet_kPayloadArea - GetPayloadLength())
    {
        return false;
    }
    SetType(qzsysnet_type::kJoinRefused);
    uint8_t text[qzsysnet_kRefusalBytes];
    qzsysnet_PutText(text, sizeof(text), qzsysnet_kRefusalBytes - 1, reason, 32);
    return AppendPayload(text, sizeof(text));
}

uint32_t qzsysnet_message::ComputeCrc() const
{
    return FinishCrc(ComputePayloadCrc());
}

uint32_t qzsysnet_message::ComputePayloadCrc() const
{
    // The order is the format's: the fields are not covered in the order they stand in the header.
    const uint32_t size = GetPayloadLength();
    uint32_t crc = 0;
    // An empty payload leaves out the size field too. The 0 returned is then the start value of a
    // new CRC, so FinishCrc covers the header fields alone.
    if (size > 0)
    {
        crc = qzsysnet_Crc32(crc, GetPayload(), size);
        crc = qzsysnet_Crc32(crc, bytes + 4, 4);
    }
    return crc;
}

uint32_t qzsysnet_message::FinishCrc(uint32_t payloadCrc) const
{
    uint32_t crc = qzsysnet_Crc32(payloadCrc, bytes + 8, 8);
    // Gathered into one array because the CRC takes these bytes in an order other than the
    // header's. The CRC itself, dest_port, the fragment index and count and the reliable flag are
    // not covered, so changing them needs no new CRC.
    const uint8_t kinds[5] = {bytes[26], bytes[24], bytes[25], bytes[20], bytes[21]};
    crc = qzsysnet_Crc32(crc, kinds, 5);
    return qzsysnet_Crc32(crc, bytes + 28, 4);
}

void qzsysnet_message::CopyTo(qzsysnet_message& target) const
{
    if (&target == this)
    {
        return;
    }
    std::memcpy(target.bytes, bytes, qzsysnet_kHeaderBytes + GetPayloadLength());
    // Bookkeeping is copied field by field: a field added to the record must be added here too, or
    // copies keep the target's old value.
    target.receive_time = receive_time;
    target.reliable_request = reliable_request;
    target.to_server = to_server;
    target.send_count = send_count;
    target.last_send_time = last_send_time;
    target.fragment_mask = fragment_mask;
    target.source_address = source_address;
    target.source_port = source_port;
    target.destination_address = destination_address;
    target.destination_port = destination_port;
}

// All zero is a fresh record, so one memset clears it: assigning a fresh record built a 10 KB temporary and
// copied it, which unoptimised builds did for every message.
static_assert(std::is_trivially_copyable_v<qzsysnet_message>);

void qzsysnet_message::Clear()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

bool qzsysnet_message::ReadBytes(uint32_t offset, void* out, uint32_t length) const
{
    const uint32_t size = GetPayloadLength();
    // offset is tested first so that size - offset cannot wrap. With size 100 and offset 96, 4
    // bytes can be read and 8 are refused.
    if (offset > size || length > size - offset)
    {
        return false;
    }
    if (length > 0)
    {
        std::memcpy(out, GetPayload() + offset, length);
    }
    return true;
}

bool qzsysnet_message::ReadPlayerInfo(uint32_t offset, qzsysnet_playerinfo& out) const
{
    uint8_t record[qzsysnet_playerinfo::kBytes];
    // The local buffer keeps out unchanged when the record does not fit.
    if (!ReadBytes(offset, record, sizeof(record)))
    {
        return false;
    }
    out.Read(record);
    return true;
}

bool qzsysnet_message::ReadServerInfo(uint32_t offset, qzsysnet_serverinfo& out) const
{
    uint8_t record[qzsysnet_serverinfo::kBytes];
    if (!ReadBytes(offset, record, sizeof(record)))
    {
        return false;
    }
    out.Read(record);
    return true;
}

bool qzsysnet_message::ReadInt32(uint32_t offset, int32_t& out) const
{
    uint8_t field[4];
    if (!ReadBytes(offset, field, 4))
    {
        return false;
    }
    out = qzsysnet_GetInt32(field);
    return true;
}

bool qzsysnet_message::ReadFloat64(uint32_t offset, double& out) const
{
    uint8_t field[8];
    if (!ReadBytes(offset, field, 8))
    {
        return false;
    }
    out = qzsysnet_GetFloat64(field);
    return true;
}

bool qzsysnet_message::ReadText(uint32_t offset, uint32_t width, qzstring& out) const
{
    // Makes the same test as ReadBytes itself, because the text is decoded straight from the
    // payload without a buffer of fixed size.
    const uint32_t size = GetPayloadLength();
    if (offset > size || width > size - offset)
    {
        return false;
    }
    out = qzsysnet_GetText(GetPayload() + offset, width);
    return true;
}
