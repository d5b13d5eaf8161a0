// The message engine of qzsysnet: sending with compression and fragments, receiving with reassembly and checks,
// acknowledgements and resends. Network thread only.
#include "core/sys/qzsysdebug.h"
#include "file/qzzlib.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_socket.h"

#include <arpa/inet.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace
{
// With nine sends more than 0.1 s apart, the last one leaves no sooner than 0.8 s after the first.
constexpr int32_t kMaxSends = 9;        // the first send and eight resends
constexpr double kResendAfter = 0.1;    // s since the last send
constexpr double kReceiveKeptFor = 10.; // s a received message's key answers for duplicates
// Slot indexes count up from 0, so -1 cannot be mistaken for one.
constexpr int32_t kGuardMark = -1;      // receive index value of a delivered message's key

// Takes the address in host byte order, as the records hold it, and swaps it because inet_ntop
// expects network order.
qzstring EngineAddressText(uint32_t address)
{
    in_addr value{};
    value.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &value, text, sizeof(text));
    return qzstring::ConstructFromChars(sizeof(text), text);
}

// Eight upper-case hexadecimal digits: the log's formatter takes numbers in decimal, texts as they are.
struct EngineHex
{
    // Eight digits and the terminator fill the nine bytes exactly. A temporary of this type may be
    // passed straight to a log call, since it lives until the end of that whole expression.
    explicit EngineHex(uint32_t value) { std::snprintf(digits, sizeof(digits), "%08X", value); }

    char digits[9] = {};
};

// Id 0 makes this the key of the sender as a whole, the same form ChargeSource and RefundSource
// build for their counts.
qzsysnet_slotkey EngineSourceKey(const qzsysnet_message& record)
{
    return qzsysnet_slotkey{record.source_address, record.source_port, 0};
}

qzsysnet_slotkey EngineMessageKey(const qzsysnet_message& record)
{
    return qzsysnet_slotkey{record.source_address, record.source_port, record.GetId()};
}

// The header of a message's piece: every piece carries the whole message's header and CRC; only size and the
// fragment fields differ. A message in one piece keeps its header as it is.
void EnginePieceHead(uint8_t* head, const qzsysnet_message& record, uint32_t index, uint32_t count, uint32_t piece)
{
    std::memcpy(head, record.bytes, qzsysnet_kHeaderBytes);
    if (count > 1)
    {
        // The piece's length goes to offset 4, its index and the count to bytes 22 and 23. These
        // offsets must stay in step with the header layout that the record's own setters use.
        qzsysnet_PutUInt32(head + 4, piece);
        head[22] = uint8_t(index);
        head[23] = uint8_t(count);
    }
}
} // namespace

// Fills in the header for one destination and compresses a large payload in place. The CRC is left
// at 0 for the caller, because SendToEach needs a different one for each copy. False means the
// message is too big, and then the header has not been touched.
bool qzsysnet::StampAndCompress(qzsysnet_message& record, uint32_t address, int32_t port, bool reliable)
{
    // Added in 64 bits so that a huge size cannot wrap round and pass the test. A total equal to
    // the limit is refused too.
    const uint64_t total = uint64_t(record.GetSize()) + qzsysnet_kHeaderBytes;
    if (total >= qzsysnet_kReceiveLimit)
    {
        qzsysdebug::Debug(true, "qzsysnet", "message size too big (%u bytes)  (%u bytes maximum)\n", total,
                          qzsysnet_kReceiveLimit);
        return false;
    }
    record.SetId(NextMessageId());
    record.SetDestIp(address);
    record.SetDestPort(port);
    record.SetFragIndex(0);
    record.SetFragCount(1);
    // Raw size restarts at 0, so the payload handed in counts as uncompressed whatever the record
    // held before.
    record.SetRawSize(0);
    record.SetMarker(qzsysnet_kMarker);
    record.SetCrc(0);
    record.SetReliable(reliable ? 1 : 0);
    record.destination_address = address;
    record.destination_port = port;

    if (total > qzsysnet_kCompressAbove)
    {
        uint8_t packed[qzsysnet_kMaxMessage];
        // Goes in as the room in the buffer and comes back as the compressed length.
        uint64_t packedLength = sizeof(packed);
        const uint32_t size = record.GetSize();
        // Kept when shorter than the whole message (header included), as long as the datagram stays within the
        // largest message: zlib may add a few bytes to a payload that is nearly the largest.
        if (qzzlib::Compress(packed, packedLength, record.GetPayload(), size) && packedLength < total &&
            packedLength <= qzsysnet_kMaxPayload)
        {
            std::memcpy(record.GetPayload(), packed, size_t(packedLength));
            // The raw size is also the mark of a compressed payload: Decompress takes 0 to mean
            // plain. A payload of 3,000 bytes packed to 1,200 travels with raw size 3,000 and size
            // 1,200.
            record.SetRawSize(size);
            record.SetSize(uint32_t(packedLength));
        }
    }
    return true;
}

// Stamps, compresses, checksums and sends one message. Returns payload plus header bytes on
// success, 0 when the message is too big or no send slot is free, and the negative code of
// SendFragments when the socket fails. A reliable message is kept before the first send, so
// ResendPending tries again even if that send fails.
int32_t qzsysnet::SendMessage(qzsysnet_message& record, qzsysnet_socket& socket, uint32_t address, int32_t port,
                              bool reliable)
{
    if (!StampAndCompress(record, address, port, reliable))
    {
        return 0;
    }
    // Computed after compression, over the bytes that travel; the receiver accordingly checks the
    // CRC before it inflates.
    record.SetCrc(record.ComputeCrc());

    if (reliable)
    {
        // Without a slot the message is not sent at all, since nothing could repeat it.
        qzsysnet_message* kept = m_SendSlots.TakeFree();
        if (kept == nullptr)
        {
            qzsysdebug::Debug(true, "qzsysnet", "send buffer full! maybe messages don't get through\n");
            return 0;
        }
        kept->Clear();
        // Copied after stamping, so each resend carries the same id and CRC and the receiver can
        // recognise it as a repeat.
        record.CopyTo(*kept);
        kept->send_count = 1;
        kept->last_send_time = Now();
    }
    return SendFragments(record, socket, address, port);
}

// Sends a record whose payload is already in its final form. Only id, destination, reliable flag
// and CRC are renewed; size, raw size, marker and fragment fields are used as they stand and must
// be valid beforehand. Because the payload is not compressed again, one prepared record can go to
// several destinations in turn. The return values are those of SendMessage.
int32_t qzsysnet::SendStampedTo(qzsysnet_message& record, qzsysnet_socket& socket, uint32_t address, int32_t port,
                                bool reliable)
{
    record.SetId(NextMessageId());
    record.SetDestIp(address);
    record.SetDestPort(port);
    record.SetReliable(reliable ? 1 : 0);
    record.SetCrc(record.ComputeCrc());
    record.destination_address = address;
    record.destination_port = port;
    if (reliable)
    {
        qzsysnet_message* kept = m_SendSlots.TakeFree();
        if (kept == nullptr)
        {
            qzsysdebug::Debug(true, "qzsysnet", "send buffer full! maybe messages don't get through\n");
            return 0;
        }
        kept->Clear();
        record.CopyTo(*kept);
        kept->send_count = 1;
        kept->last_send_time = Now();
    }
    return SendFragments(record, socket, address, port);
}

// Sends the same message unreliably to several destinations in one batch. Each copy has its own
// id, destination and CRC, while the payload is shared. Returns the count reported by
// qzsysnet_SendDatagrams, or 0 when there is no destination or the message is too big.
uint32_t qzsysnet::SendToEach(qzsysnet_message& record, qzsysnet_socket& socket, const Destination* destinations,
                              uint32_t count)
{
    if (count == 0)
    {
        return 0;
    }
    if (count > kMaxPlayers)
    {
        // More than a session holds: in turns of a session's size.
        uint32_t sent = 0;
        for (uint32_t first = 0; first < count; first += kMaxPlayers)
        {
            const uint32_t turn = count - first < kMaxPlayers ? count - first : kMaxPlayers;
            sent += SendToEach(record, socket, destinations + first, turn);
        }
        return sent;
    }
    // This stamps the header for the first destination, which is why the loop below restamps only
    // from the second one on.
    if (!StampAndCompress(record, destinations[0].address, destinations[0].port, false))
    {
        return 0;
    }
    // Only the header differs from copy to copy: the payload is checksummed once and every datagram points into
    // it. Each copy's own header, one a fragment, is kept here until the batch has gone.
    const uint32_t size = record.GetPayloadLength();
    // Rounded up: with fragments of 1,000 bytes, a payload of 2,500 makes (2,500 + 999) / 1,000 =
    // 3 pieces, the last of 500 bytes. An empty payload still makes one datagram, which is just a
    // header.
    const uint32_t fragments =
        size <= qzsysnet_kFragmentBytes ? 1 : (size + qzsysnet_kFragmentBytes - 1) / qzsysnet_kFragmentBytes;
    const uint32_t payloadCrc = record.ComputePayloadCrc();
    uint8_t heads[kMaxPlayers * qzsysnet_kMaxFragments][qzsysnet_kHeaderBytes];
    qzsysnet_outdatagram datagrams[kMaxPlayers * qzsysnet_kMaxFragments];
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Destination& destination = destinations[i];
        if (i > 0)
        {
            record.SetId(NextMessageId());
            record.SetDestIp(destination.address);
            record.SetDestPort(destination.port);
        }
        // Recomputed for each copy because id and destination have changed; FinishCrc combines the
        // header with the payload sum taken once above.
        record.SetCrc(record.FinishCrc(payloadCrc));
        for (uint32_t f = 0; f < fragments && used < kMaxPlayers * qzsysnet_kMaxFragments; ++f)
        {
            const uint32_t offset = f * qzsysnet_kFragmentBytes;
            const uint32_t piece = size - offset < qzsysnet_kFragmentBytes ? size - offset : qzsysnet_kFragmentBytes;
            uint8_t* head = heads[used];
            // The record's header changes with the next destination, so each datagram needs its
            // own copy. The arrays must stay alive until SendDatagrams returns, because the
            // datagrams only point into them.
            EnginePieceHead(head, record, f, fragments, piece);
            datagrams[used++] = qzsysnet_outdatagram{head,  qzsysnet_kHeaderBytes, record.GetPayload() + offset,
                                                     piece, destination.address,   destination.port};
        }
    }
    // The record is left describing the last copy, in its header as well as in these fields.
    record.destination_address = destinations[count - 1].address;
    record.destination_port = destinations[count - 1].port;
    const uint32_t sent = qzsysnet_SendDatagrams(socket, datagrams, used);
    last_send_time = Now();
    return sent;
}

// Puts an already stamped and checksummed message on the socket, whole or in pieces. Returns
// payload plus header bytes, -2 when a single datagram fails and -1 when a fragment fails.
// SendMessage, SendStampedTo and ResendPending all end here, so it must leave id and CRC alone.
int32_t qzsysnet::SendFragments(qzsysnet_message& record, qzsysnet_socket& socket, uint32_t address, int32_t port)
{
    record.destination_address = address;
    record.destination_port = port;
    const uint32_t size = record.GetPayloadLength();
    // A payload of exactly 1,000 bytes goes in one datagram; 1,001 bytes go in two, of 1,000 and
    // 1.
    if (size <= qzsysnet_kFragmentBytes)
    {
        if (qzsysnet_SendDatagram(socket, record) <= 0)
        {
            return -2;
        }
    }
    else
    {
        const uint32_t count = (size + qzsysnet_kFragmentBytes - 1) / qzsysnet_kFragmentBytes;
        uint8_t datagram[qzsysnet_kHeaderBytes + qzsysnet_kFragmentBytes];
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t offset = i * qzsysnet_kFragmentBytes;
            const uint32_t piece = size - offset < qzsysnet_kFragmentBytes ? size - offset : qzsysnet_kFragmentBytes;
            EnginePieceHead(datagram, record, i, count, piece);
            std::memcpy(datagram + qzsysnet_kHeaderBytes, record.GetPayload() + offset, piece);
            const int64_t sent = socket.SendTo(datagram, qzsysnet_kHeaderBytes + piece, address, port);
            // A short send counts as a failure, reported as too long because the socket then has
            // no error of its own. Pieces already sent cannot be recalled; the rest are not
            // attempted.
            if (sent != int64_t(qzsysnet_kHeaderBytes + piece))
            {
                qzsysnet_ReportSocketError(sent < 0 ? socket.GetLastError() : qzsysnet_socket::kMessageTooLong,
                                           "sendto");
                return -1;
            }
        }
    }
    last_send_time = Now();
    // The header is counted once, however many fragments carried it.
    return int32_t(size + qzsysnet_kHeaderBytes);
}

bool qzsysnet::MayLog(ReceiveProblem kind)
{
    // A flood of bad datagrams must not flood the log: one line a second for each kind of problem.
    const double now = Now();
    // A suppressed line does not move the time stamp, so a steady flood still produces a line each
    // second instead of silencing itself.
    if (now - m_LastProblemLog[kind] < 1.0)
    {
        return false;
    }
    m_LastProblemLog[kind] = now;
    return true;
}

// Counts one held message against its sender, whatever the id in the key. Newcomers are limited
// per source and by a total over all newcomers; other senders by m_SourceQuota, which the source
// in m_TrustedSource may exceed. A refusal changes no count, so only a successful charge may be
// refunded.
bool qzsysnet::ChargeSource(const qzsysnet_slotkey& key, bool newcomer)
{
    const qzsysnet_slotkey source{key.address, key.port, 0};
    int32_t* held = m_SourceSlots.Find(source);
    const uint32_t count = held != nullptr ? uint32_t(*held) : 0;
    if (newcomer)
    {
        if (count >= kNewcomerPerSource || m_NewcomerHeld >= kNewcomerTotal)
        {
            return false;
        }
    }
    else if (count >= m_SourceQuota && !(m_TrustedSource.address != 0 && source == m_TrustedSource))
    {
        return false;
    }
    if (held != nullptr)
    {
        // The first message of a source creates its entry with a count of 1; if the table has no
        // room, the charge is refused before the newcomer total is raised.
        ++*held;
    }
    else if (!m_SourceSlots.Insert(source, 1))
    {
        return false;
    }
    m_NewcomerHeld += newcomer ? 1 : 0;
    return true;
}

// Takes back one charge. The newcomer flag must be the one used for charging, or m_NewcomerHeld
// drifts away from what is really held.
void qzsysnet::RefundSource(const qzsysnet_slotkey& key, bool newcomer)
{
    const qzsysnet_slotkey source{key.address, key.port, 0};
    int32_t* held = m_SourceSlots.Find(source);
    // An entry that reaches 0 is removed, so sources that hold nothing do not fill the table.
    if (held != nullptr && --*held <= 0)
    {
        m_SourceSlots.Remove(source);
    }
    if (newcomer && m_NewcomerHeld > 0)
    {
        --m_NewcomerHeld;
    }
}

// Reserves a record for a fragmented message in three steps: charge, slot, index entry. Each
// failure undoes the steps before it, so null means nothing is held. The charge is never a
// newcomer's, because ReceiveMessage starts a partial message only for a member.
qzsysnet_message* qzsysnet::TakeReceiveSlot(const qzsysnet_slotkey& key)
{
    if (!ChargeSource(key, false))
    {
        return nullptr;
    }
    qzsysnet_message* record = m_ReceiveSlots.TakeFree();
    if (record == nullptr)
    {
        RefundSource(key, false);
        return nullptr;
    }
    // The index is the distance from record 0, which relies on the pool keeping its records in one
    // contiguous array.
    const int32_t index = int32_t(record - m_ReceiveSlots.GetRecord(0));
    if (!m_ReceiveIndex.Insert(key, index))
    {
        m_ReceiveSlots.Release(record);
        RefundSource(key, false);
        return nullptr;
    }
    return record;
}

// Drops the index entry and the charge but leaves the slot in the pool, so ResendPending can call
// it while walking the list of slots. The key is read from the record, which must therefore not be
// cleared yet.
void qzsysnet::ForgetReceiveSlot(const qzsysnet_message& record)
{
    m_ReceiveIndex.Remove(EngineMessageKey(record));
    RefundSource(EngineSourceKey(record), false);
}

void qzsysnet::FreeReceiveSlot(qzsysnet_message* record)
{
    ForgetReceiveSlot(*record);
    m_ReceiveSlots.Release(record);
}

// Appends a delivered message's key to a ring. The caller has already charged the source; that
// charge stays until ResendPending expires the guard.
bool qzsysnet::AddGuard(const qzsysnet_slotkey& key, bool newcomer, double now)
{
    // This also keeps a capacity of 0 away from the modulo below.
    if (m_GuardCount >= m_GuardCapacity)
    {
        return false;
    }
    // With capacity 8, first 6 and count 3, the new guard goes to (6 + 3) % 8 = 1. Appending in
    // order of arrival keeps the oldest guard at m_GuardFirst.
    m_Guards[(m_GuardFirst + m_GuardCount) % m_GuardCapacity] = Guard{key.address, key.port, key.id, newcomer, now};
    ++m_GuardCount;
    return true;
}

// Gives back the slot of a delivered message but keeps its key, so later repeats are still
// recognised. The source stays charged, now for the guard instead of the slot. If the ring is
// full, slot, key and charge are all released, and a later repeat would count as new.
void qzsysnet::RetireReceiveSlot(qzsysnet_message* record)
{
    const qzsysnet_slotkey key = EngineMessageKey(*record);
    int32_t* index = m_ReceiveIndex.Find(key);
    if (index != nullptr && AddGuard(key, false, Now()))
    {
        *index = kGuardMark;
        m_ReceiveSlots.Release(record);
        return;
    }
    FreeReceiveSlot(record);
}

// Inflates the payload in place. Returns the raw length, -1 when the payload is not compressed and
// -2 when it cannot be inflated; after -2 the payload may be partly overwritten and the record
// should be dropped, as both callers do.
int32_t qzsysnet::Decompress(qzsysnet_message& record)
{
    const uint32_t rawSize = record.GetRawSize();
    if (rawSize == 0)
    {
        return -1;
    }
    // Preset to an error, so an announced length larger than the payload area fails without any
    // attempt to inflate.
    int32_t result = Z_DATA_ERROR;
    uint64_t inflated = rawSize;
    const uint32_t size = record.GetPayloadLength();
    if (rawSize <= qzsysnet_kPayloadArea)
    {
        uint8_t packed[qzsysnet_kPayloadArea];
        // The output overwrites the payload area, so the input is moved aside first.
        std::memcpy(packed, record.GetPayload(), size);
        result = qzzlib::Decompress(record.GetPayload(), inflated, packed, size);
    }
    // Only a stream that inflates to exactly the announced length counts: anything else is damaged or hostile.
    if (result == Z_OK && inflated == rawSize)
    {
        record.SetSize(rawSize);
        // From here on the record counts as plain, and its payload length is the inflated one.
        record.SetRawSize(0);
        return int32_t(rawSize);
    }
    if (MayLog(kProblemInflate))
    {
        if (result == Z_MEM_ERROR)
        {
            qzzlib::ReportError("not enough memory\n");
        }
        else if (result == Z_BUF_ERROR)
        {
            qzzlib::ReportError("not enough memory in out buffer\n");
        }
        else if (result == Z_DATA_ERROR)
        {
            qzzlib::ReportError("input data corrupt or incomplete\n");
        }
        qzsysdebug::Debug(true, "qzsysnet", "%s '%s':  uncompress failed  (id=%s:%ud)  (%d -> %u)\n", GetChannel(),
                          own_name, EngineHex(record.source_address).digits, record.GetId(), size, rawSize);
    }
    return -2;
}

// Takes at most one datagram from the socket. A positive result means out holds a complete
// message; 0 means an acknowledgement was consumed; a negative one means nothing was delivered. Of
// these, -3 is a repeat, -8 a fragment stored while others are awaited, -9 a CRC mismatch, -10 a
// bad compressed payload and -11 a refused sender.
int32_t qzsysnet::ReceiveMessage(qzsysnet_socket& socket, qzsysnet_message& out)
{
    if (m_Scratch == nullptr || m_AckScratch == nullptr)
    {
        m_ReceiveFoundNothing = true;
        return -1;
    }
    qzsysnet_message& local = *m_Scratch;
    local.Clear();
    uint32_t sourceAddress = 0;
    int32_t sourcePort = 0;
    const int64_t received = socket.ReceiveFrom(local.bytes, qzsysnet_kReceiveLimit, sourceAddress, sourcePort);
    // Result -1 also covers some malformed datagrams, so this flag is what tells an empty socket
    // from a dropped datagram.
    m_ReceiveFoundNothing = received <= 0;
    if (received <= 0)
    {
        // Nothing waiting is no error: select may have announced a datagram the kernel dropped since.
        const int32_t code = received < 0 ? socket.GetLastError() : 0;
        if (code != qzsysnet_socket::kWouldBlock && MayLog(kProblemReceive))
        {
            qzsysnet_ReportSocketError(code, "recvfrom");
            qzsysdebug::Debug(true, "qzsysnet", "%s '%s':  receivefrom failed (%d)  (ip=%s:%d)\n", GetChannel(),
                              own_name, -code, EngineAddressText(sourceAddress), sourcePort);
        }
        return -1;
    }
    local.source_address = sourceAddress;
    local.source_port = sourcePort;
    local.receive_time = Now();

    const qzsysnet_datagram check = qzsysnet_message::CheckDatagram(local.bytes, uint64_t(received));
    if (check != qzsysnet_datagram::kValid)
    {
        if (check == qzsysnet_datagram::kNotOurs)
        {
            return -2;
        }
        if (MayLog(kProblemDatagram))
        {
            qzsysdebug::Debug(true, "qzsysnet", "%s '%s':  datagram dropped: %s  (%d bytes)  (ip=%s:%d)\n",
                              GetChannel(), own_name, qzsysnet_DatagramProblem(check), received,
                              EngineAddressText(sourceAddress), sourcePort);
        }
        switch (check)
        {
        case qzsysnet_datagram::kBadFragment:
            return -6;
        case qzsysnet_datagram::kBadRawSize:
            return -10;
        case qzsysnet_datagram::kBadType:
            return -2;
        default:
            return -1;
        }
    }
    local.destination_address = local.GetDestIp();
    local.destination_port = local.GetDestPort();

    // Keyed on address and port: every client behind one address starts its ids at 1.
    const qzsysnet_slotkey key = EngineMessageKey(local);
    const int32_t* found = m_ReceiveIndex.Find(key);
    if (found != nullptr && *found == kGuardMark)
    {
        return -3;
    }
    qzsysnet_message* existing = found != nullptr ? m_ReceiveSlots.GetRecord(uint32_t(*found)) : nullptr;
    // A partial message keeps the header of the piece that opened it, so this catches only a
    // repeat of that piece. If piece 2 came first, a second piece 2 ends here with -3, while a
    // repeated piece 1 is caught by the mask below with -7.
    if (existing != nullptr && existing->GetFragIndex() == local.GetFragIndex())
    {
        return -3;
    }

    const uint32_t fragIndex = local.GetFragIndex();
    const uint32_t fragCount = local.GetFragCount();
    if (fragCount > 1)
    {
        qzsysnet_message* partial = existing;
        if (partial == nullptr)
        {
            // The sender is checked before a slot is taken; a join or a search is never fragmented.
            if (AdmitSender(local) != Sender::kMember)
            {
                return -11;
            }
            partial = TakeReceiveSlot(key);
            if (partial == nullptr)
            {
                if (MayLog(kProblemSlots))
                {
                    qzsysdebug::Debug(true, "qzsysnet", "%s '%s':  no partial message found  (ip=%s:%d)\n",
                                      GetChannel(), own_name, EngineAddressText(local.source_address),
                                      local.source_port);
                }
                return -5;
            }
            std::memcpy(partial->bytes, local.bytes, qzsysnet_kHeaderBytes);
            // The copied header holds the size of one piece; the total is built up from 0 as
            // pieces are stored.
            partial->SetSize(0);
            // Later pieces do not renew this time, so the ten seconds for completing the message
            // run from the first one.
            partial->receive_time = local.receive_time;
            partial->source_address = local.source_address;
            partial->source_port = local.source_port;
            partial->destination_address = local.destination_address;
            partial->destination_port = local.destination_port;
        }
        else if (partial->GetFragCount() != fragCount)
        {
            if (MayLog(kProblemFragment))
            {
                qzsysdebug::Debug(true, "qzsysnet", "%s '%s':  invalid packet_id:  id=%u  num_packets=%d\n",
                                  GetChannel(), own_name, fragIndex, partial->GetFragCount());
            }
            return -6;
        }
        // Without this test a repeated piece would be added to the size twice and spoil the length
        // the CRC is taken over.
        if ((partial->fragment_mask & (1u << fragIndex)) != 0)
        {
            if (MayLog(kProblemFragment))
            {
                qzsysdebug::Debug(true, "qzsysnet", "%s '%s':  packet_id already received.  id=%u\n", GetChannel(),
                                  own_name, fragIndex);
            }
            return -7;
        }
        // The header checks keep every piece inside the payload area at index × 1,000.
        const uint32_t piece = local.GetSize();
        std::memcpy(partial->GetPayload() + fragIndex * qzsysnet_kFragmentBytes, local.GetPayload(), piece);
        partial->fragment_mask |= 1u << fragIndex;
        partial->SetSize(partial->GetSize() + piece);
        // Three fragments give (1 << 3) - 1 = 7. With pieces 0 and 2 stored the mask is 5, so the
        // call returns -8; piece 1 makes it 7, in whatever order they arrive.
        const uint32_t all = (1u << fragCount) - 1;
        if ((partial->fragment_mask & all) != all)
        {
            return -8;
        }
        const uint32_t crc = partial->ComputeCrc();
        if (crc != partial->GetCrc())
        {
            if (MayLog(kProblemCrc))
            {
                qzsysdebug::Debug(true, "qzsysnet",
                                  "%s '%s':  crc check failed  (%s <-> %s)  (id=%s:%u)  (type=%d)  "
                                  "(size=%d)  (compressed=%d)\n",
                                  GetChannel(), own_name, EngineHex(crc).digits, EngineHex(partial->GetCrc()).digits,
                                  EngineHex(partial->source_address).digits, partial->GetId(), partial->GetType(),
                                  partial->GetSize(), partial->GetRawSize() != 0 ? 1 : 0);
            }
            // Freed, so that the good resend of a reliable message is not taken for a duplicate.
            FreeReceiveSlot(partial);
            return -9;
        }
        if (partial->GetRawSize() != 0 && Decompress(*partial) < 1)
        {
            FreeReceiveSlot(partial);
            return -10;
        }
        // Delivery reads the record and copies it to out, so the slot can be given back only
        // afterwards.
        const int32_t delivered = DeliverMessage(*partial, socket, out);
        RetireReceiveSlot(partial);
        return delivered;
    }

    if (existing != nullptr)
    {
        // The id names a fragmented message of this source still held: this one cannot be it.
        return -3;
    }
    // The CRC is checked before a slot is taken: a damaged copy must not block the good resend.
    const uint32_t crc = local.ComputeCrc();
    if (crc != local.GetCrc())
    {
        if (MayLog(kProblemCrc))
        {
            qzsysdebug::Debug(true, "qzsysnet",
                              "%s '%s':  crc check failed  (%s <-> %s)  (id=%s:%u)  (type=%d)  "
                              "(size=%d)  (compressed=%d)\n",
                              GetChannel(), own_name, EngineHex(crc).digits, EngineHex(local.GetCrc()).digits,
                              EngineHex(local.source_address).digits, local.GetId(), local.GetType(), local.GetSize(),
                              local.GetRawSize() != 0 ? 1 : 0);
        }
        return -9;
    }
    if (local.GetRawSize() != 0 && Decompress(local) < 1)
    {
        return -10;
    }
    if (local.GetType() == uint8_t(qzsysnet_type::kAcknowledgement))
    {
        // Never acknowledged and never delivered, so an acknowledgement holds no receive slot.
        return DeliverMessage(local, socket, out);
    }
    // The sender is checked before anything is kept; a delivered message keeps only its key against repeats.
    const Sender sender = AdmitSender(local);
    if (sender == Sender::kRefused)
    {
        return -11;
    }
    const bool newcomer = sender == Sender::kNewcomer;
    if (newcomer && local.GetReliable() != 1)
    {
        // Nothing is resent unreliably, so nothing need be kept against repeats: a search or a registration
        // costs the pool nothing.
        return DeliverMessage(local, socket, out);
    }
    if (!ChargeSource(key, newcomer))
    {
        if (MayLog(kProblemSlots))
        {
            qzsysdebug::Debug(true, "qzsysnet", "%s '%s':  receive buffer full  (ip=%s:%d)\n", GetChannel(), own_name,
                              EngineAddressText(local.source_address), local.source_port);
        }
        return -4;
    }
    // Both cases of a key already in the index returned above, so the clean-up removes only what
    // this call inserted. If Insert fails, AddGuard is not run and Remove finds nothing.
    if (!m_ReceiveIndex.Insert(key, kGuardMark) || !AddGuard(key, newcomer, local.receive_time))
    {
        m_ReceiveIndex.Remove(key);
        RefundSource(key, newcomer);
        if (MayLog(kProblemSlots))
        {
            qzsysdebug::Debug(true, "qzsysnet", "%s '%s':  receive buffer full  (ip=%s:%d)\n", GetChannel(), own_name,
                              EngineAddressText(local.source_address), local.source_port);
        }
        return -4;
    }
    return DeliverMessage(local, socket, out);
}

// With no m_Admission set, every sender counts as a member.
qzsysnet::Sender qzsysnet::AdmitSender(const qzsysnet_message& message)
{
    return m_Admission ? m_Admission(message) : Sender::kMember;
}

// Last step for a checked and inflated message. An acknowledgement releases the send slot it names
// and returns 0; other messages are acknowledged if reliable, then copied to out.
int32_t qzsysnet::DeliverMessage(qzsysnet_message& message, qzsysnet_socket& socket, qzsysnet_message& out)
{
    if (message.GetType() == uint8_t(qzsysnet_type::kAcknowledgement))
    {
        int32_t acknowledged = 0;
        if (message.ReadInt32(0, acknowledged))
        {
            // Only the peer the message went to can acknowledge it.
            for (qzsysnet_message* kept : m_SendSlots.GetInUse())
            {
                if (kept->GetId() == uint32_t(acknowledged) && kept->destination_address == message.source_address &&
                    kept->destination_port == message.source_port)
                {
                    m_SendSlots.Release(kept);
                    // Release changes the list being walked, so the loop must not go on after it.
                    break;
                }
            }
        }
        return 0;
    }
    if (message.GetReliable() == 1)
    {
        // A separate record, because message may be m_Scratch itself and is still needed for the
        // copy below.
        qzsysnet_message& ack = *m_AckScratch;
        ack.Clear();
        ack.SetType(qzsysnet_type::kAcknowledgement);
        uint8_t id[4];
        qzsysnet_PutUInt32(id, message.GetId());
        ack.AppendPayload(id, 4);
        // Sent unreliably, or each acknowledgement would call for another one.
        SendMessage(ack, socket, message.source_address, message.source_port, false);
    }
    message.CopyTo(out);
    return int32_t(message.GetPayloadLength() + qzsysnet_kHeaderBytes);
}

// The periodic upkeep of the engine: repeats or gives up unacknowledged messages, expires the
// guards of delivered ones, and drops receive slots that were held too long. Resends, quotas and
// the guard ring all depend on regular calls.
void qzsysnet::ResendPending(double now, qzsysnet_socket& socket)
{
    qzlist<qzsysnet_message*>& sending = m_SendSlots.GetInUse();
    for (uint64_t i = 0; i < sending.GetCount();)
    {
        qzsysnet_message* kept = sending[i];
        if (kept->send_count >= kMaxSends)
        {
            qzsysdebug::Debug(true, "qzsysnet", "%s '%s':  message was not delivered  (type=%d)  (id=%s:%u)\n",
                              GetChannel(), own_name, kept->GetType(), EngineHex(kept->destination_address).digits,
                              kept->GetId());
            m_SendSlots.Release(kept);
            // The index stays put, because after the release another entry may stand at this
            // position.
            continue;
        }
        if (now - kept->last_send_time > kResendAfter)
        {
            // Time and count advance even if the send fails, so a broken socket cannot keep a
            // message in its slot for ever.
            kept->last_send_time = now;
            ++kept->send_count;
            SendFragments(*kept, socket, kept->destination_address, kept->destination_port);
        }
        ++i;
    }

    // Guards are stored oldest first, so the loop can stop at the first one still young enough.
    while (m_GuardCount > 0 && now - m_Guards[m_GuardFirst].time > kReceiveKeptFor)
    {
        const Guard& guard = m_Guards[m_GuardFirst];
        const qzsysnet_slotkey key{guard.address, guard.port, guard.id};
        m_ReceiveIndex.Remove(key);
        // Returns the charge made when the message arrived, with the flag stored for that purpose.
        RefundSource(key, guard.newcomer);
        m_GuardFirst = (m_GuardFirst + 1) % m_GuardCapacity;
        --m_GuardCount;
    }
    bool freed = false;
    // Delivered messages have already left their slots, so what is found here is still waiting for
    // fragments.
    for (qzsysnet_message* record : m_ReceiveSlots.GetInUse())
    {
        if (now - record->receive_time > kReceiveKeptFor)
        {
            // Must precede Clear, which would wipe the id and source that form the key.
            ForgetReceiveSlot(*record);
            record->Clear();
            freed = true;
        }
    }
    if (freed)
    {
        // Done once after the walk, so that the list does not change under the loop.
        m_ReceiveSlots.CompactFreed();
    }
}
