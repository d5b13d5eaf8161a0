#pragma once
#include "net/qzsysnet_bytes.h"

#include <cstdint>

class qzstring;
struct qzsysnet_playerinfo;
struct qzsysnet_serverinfo;

// Sizes and values of the UDP message format shared by every simulator, session server and central server.
inline constexpr uint32_t qzsysnet_kHeaderBytes = 32;
inline constexpr uint32_t qzsysnet_kPayloadArea = 9968;     // room of a record's payload
inline constexpr uint32_t qzsysnet_kMaxMessage = 9999;      // header included, before compression
inline constexpr uint32_t qzsysnet_kMaxPayload = 9967;      // qzsysnet_kMaxMessage minus the header
inline constexpr uint32_t qzsysnet_kReceiveLimit = 10000;   // bytes read per datagram
inline constexpr uint32_t qzsysnet_kFragmentBytes = 1000;   // payload of every fragment but the last
inline constexpr uint32_t qzsysnet_kMaxFragments = 10;      // ceil(9999 / 1000)
inline constexpr uint8_t qzsysnet_kMarker = 12;             // any other value: the datagram is not ours
inline constexpr uint32_t qzsysnet_kCompressAbove = 128;    // whole-message length that is offered to zlib
inline constexpr uint32_t qzsysnet_kRefusalBytes = 128;     // reason text of a refused join
inline constexpr uint32_t qzsysnet_kMasterNoticeBytes = 68; // flag and text of a player-left message
inline constexpr uint16_t qzsysnet_kServerSlot = 31;        // sender slot of session and central servers

// CRC-32 of IEEE 802.3 (zlib's crc32) continued over more bytes; 0 starts a new one.
uint32_t qzsysnet_Crc32(uint32_t crc, const uint8_t* data, uint32_t length);

// The twenty message types (header byte 24).
enum class qzsysnet_type : uint8_t
{
    kServerClosing = 1,
    kServerInformation = 2,
    kServerPing = 3,
    kJoinAccepted = 4,
    kJoinRefused = 5,
    kDisconnectRequest = 6,
    kPlayerLeft = 7,
    kAliveReply = 8,
    kJoin = 9,
    kDisconnect = 10,
    kToPlayer = 11,
    kBroadcast = 12,
    kGameInfo = 13,
    kAlive = 14,
    kSynchRequest = 15,
    kSynchReply = 16,
    kLanDiscovery = 17,
    kInternetDiscovery = 18,
    kAcknowledgement = 19,
    kServerBanner = 20,
};

// What a received datagram's header says about it before anything is kept (LoadDatagram).
enum class qzsysnet_datagram : uint8_t
{
    kValid,
    kShort,        // under 32 bytes
    kOversized,    // over the 10,000 bytes a receiver reads
    kNotOurs,      // marker is not 12
    kSizeMismatch, // size differs from the bytes that came, or passes the payload area
    kBadFragment,  // count 0 or above 10, index not below count, a non-final piece not 1,000 bytes, or past the area
    kBadRawSize,   // raw_size above the payload area
    kBadType,      // type outside 1..20
};

// The log text of a check result.
const char* qzsysnet_DatagramProblem(qzsysnet_datagram result);

// One message record: the 32-byte header and the payload area in one block, exactly as a datagram travels
// (header at 0, payload at 32), followed by the bookkeeping of the slot or queue that holds it. A record whose
// type byte is 0 is free. Trivially copyable; all zero is a fresh record. One owner at a time.
struct qzsysnet_message
{
    // Header fields at their wire offsets, little-endian.
    uint32_t GetCrc() const { return qzsysnet_GetUInt32(bytes + 0); }

    void SetCrc(uint32_t value) { qzsysnet_PutUInt32(bytes + 0, value); }

    uint32_t GetSize() const { return qzsysnet_GetUInt32(bytes + 4); }

    void SetSize(uint32_t value) { qzsysnet_PutUInt32(bytes + 4, value); }

    uint32_t GetId() const { return qzsysnet_GetUInt32(bytes + 8); }

    void SetId(uint32_t value) { qzsysnet_PutUInt32(bytes + 8, value); }

    uint32_t GetDestIp() const { return qzsysnet_GetUInt32(bytes + 12); }

    void SetDestIp(uint32_t value) { qzsysnet_PutUInt32(bytes + 12, value); }

    int32_t GetDestPort() const { return qzsysnet_GetInt32(bytes + 16); }

    void SetDestPort(int32_t value) { qzsysnet_PutInt32(bytes + 16, value); }

    int8_t GetFromPlayer() const { return int8_t(bytes[20]); }

    void SetFromPlayer(int32_t id) { bytes[20] = uint8_t(id); } // the low byte, as the wire carries it

    int8_t GetToPlayer() const { return int8_t(bytes[21]); }

    void SetToPlayer(int32_t id) { bytes[21] = uint8_t(id); }

    uint8_t GetFragIndex() const { return bytes[22]; }

    void SetFragIndex(uint8_t value) { bytes[22] = value; }

    uint8_t GetFragCount() const { return bytes[23]; }

    void SetFragCount(uint8_t value) { bytes[23] = value; }

    uint8_t GetType() const { return bytes[24]; }

    void SetType(qzsysnet_type value) { bytes[24] = uint8_t(value); }

    void SetTypeByte(uint8_t value) { bytes[24] = value; }

    uint8_t GetSubtype() const { return bytes[25]; }

    void SetSubtype(uint8_t value) { bytes[25] = value; }

    uint8_t GetMarker() const { return bytes[26]; }

    void SetMarker(uint8_t value) { bytes[26] = value; }

    uint8_t GetReliable() const { return bytes[27]; }

    void SetReliable(uint8_t value) { bytes[27] = value; }

    uint32_t GetRawSize() const { return qzsysnet_GetUInt32(bytes + 28); }

    void SetRawSize(uint32_t value) { qzsysnet_PutUInt32(bytes + 28, value); }

    uint8_t* GetPayload() { return bytes + qzsysnet_kHeaderBytes; }

    const uint8_t* GetPayload() const { return bytes + qzsysnet_kHeaderBytes; }

    // Valid payload bytes: the size field, never more than the payload area.
    uint32_t GetPayloadLength() const;

    // Sets type and from_player and appends one or two 368-byte player records to the payload. False, with
    // nothing appended, when they would not fit.
    bool AppendRecords(qzsysnet_type messageType, const qzsysnet_playerinfo& first, const qzsysnet_playerinfo* second,
                       int32_t playerId);
    // Type 5 with the 128-byte reason text appended (at most 127 units; outside 32..255 becomes '?').
    bool SetRefusal(const qzstring& reason);
    // Appends raw bytes to the payload; false, with nothing appended, past the payload area.
    bool AppendPayload(const void* data, uint32_t length);

    // CRC-32 (zlib's crc32) over the payload, the size field when the payload is not empty, id and dest_ip,
    // marker, type, subtype, from_player, to_player and raw_size, in that order. Changes nothing.
    uint32_t ComputeCrc() const;
    // ComputeCrc in two steps, for one payload sent with many headers: the payload's part (0 when it is empty),
    // then the header fields' part continued from it.
    uint32_t ComputePayloadCrc() const;
    uint32_t FinishCrc(uint32_t payloadCrc) const;

    // Checks a received datagram against the format and, when it is valid, copies it into the header and the
    // payload area (bookkeeping untouched). Reads only length bytes of data; an invalid one leaves the record.
    qzsysnet_datagram LoadDatagram(const uint8_t* data, uint64_t length);
    // The checks alone: reads the header only, so data needs 32 bytes whenever length reaches 32.
    static qzsysnet_datagram CheckDatagram(const uint8_t* data, uint64_t length);

    // Header, the valid payload bytes and the bookkeeping; the rest of the target's payload area is left alone.
    void CopyTo(qzsysnet_message& target) const;
    // Header, payload area and bookkeeping back to zero: the record is free again.
    void Clear();

    // Bounds-checked reads of received payloads: false, reading nothing, when offset + length passes the size.
    bool ReadBytes(uint32_t offset, void* out, uint32_t length) const;
    bool ReadPlayerInfo(uint32_t offset, qzsysnet_playerinfo& out) const;
    bool ReadServerInfo(uint32_t offset, qzsysnet_serverinfo& out) const;
    bool ReadInt32(uint32_t offset, int32_t& out) const;
    bool ReadFloat64(uint32_t offset, double& out) const;
    // A fixed text field of width bytes at offset (see qzsysnet_GetText); false when the field passes the size.
    bool ReadText(uint32_t offset, uint32_t width, qzstring& out) const;

    uint8_t bytes[qzsysnet_kHeaderBytes + qzsysnet_kPayloadArea] = {};

    // Bookkeeping, zero in a fresh record.
    double receive_time = 0.0;        // s: the datagram's (a reassembled message's first fragment's) arrival
    uint8_t reliable_request = 0;     // outgoing queue: 1 = send with the reliable flag
    uint8_t to_server = 0;            // outgoing queue: 1 = to the session's address and port
    int32_t send_count = 0;           // send slots: sends so far
    double last_send_time = 0.0;      // s, send slots
    uint32_t fragment_mask = 0;       // receive slots: bit i = fragment i arrived
    uint32_t source_address = 0;      // IPv4, host order
    int32_t source_port = 0;          //
    uint32_t destination_address = 0; // IPv4, host order; 0xFFFFFFFF = LAN broadcast; received: dest_ip
    int32_t destination_port = 0;     // received: dest_port
};
