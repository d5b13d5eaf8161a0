/*
 * Checks the message record: a 10000-byte block with a 32-byte header and the payload behind it,
 * plus bookkeeping fields kept outside that block. Expected header bytes are built by hand and
 * checksums are recomputed with zlib, so the record's setters, getters and checksum are compared
 * with something independent of them. The later tests cover appending and reading payload data at
 * its exact limits, copying a record, and the checks a received datagram must pass before it is
 * loaded.
 */
#include "core/strings/qzstring.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_playerinfo.h"
#include "support/qztest_wirebytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using qztest_wirebytes::PutLE;

// Keeps the 10000-byte block on the heap, so tests that hold several records do not burden the
// stack.
std::unique_ptr<qzsysnet_message> NewMessageRecord()
{
    return std::make_unique<qzsysnet_message>();
}

// A message with every covered header field set and a payload of the given length.
std::unique_ptr<qzsysnet_message> FilledMessageRecord(uint32_t payloadLength)
{
    // The crc field is left at zero here; it is not part of the covered bytes.
    auto message = NewMessageRecord();
    message->SetId(0x001F0123);
    message->SetDestIp(0xC0A80102);
    message->SetDestPort(7100);
    message->SetFromPlayer(3);
    message->SetToPlayer(5);
    message->SetFragIndex(0);
    message->SetFragCount(1);
    message->SetType(qzsysnet_type::kBroadcast);
    message->SetSubtype(13);
    message->SetMarker(qzsysnet_kMarker);
    message->SetReliable(1);
    message->SetRawSize(4321);
    // The step of 7 is odd, so byte values repeat only after 256 positions and a shifted or
    // swapped byte shows in the checksum. The loop writes straight into the payload, so
    // payloadLength must not exceed the payload area of 9968 bytes.
    for (uint32_t i = 0; i < payloadLength; ++i)
    {
        message->GetPayload()[i] = uint8_t(i * 7 + 1);
    }
    // Direct writes do not move the size field, so it has to be set by hand; ComputeCrc depends on
    // it.
    message->SetSize(payloadLength);
    return message;
}

// The covered bytes in the format's order, assembled from the record's raw bytes, through stock zlib.
uint32_t ReferenceMessageCrc(const qzsysnet_message& message, uint32_t payloadLength)
{
    // The payload comes first in the sequence although it stands behind the header in the record.
    std::vector<uint8_t> sequence(message.bytes + 32, message.bytes + 32 + payloadLength);
    const uint8_t* header = message.bytes;
    // The size field takes part only when there is a payload; an empty message skips bytes 4 to 7
    // altogether.
    if (payloadLength != 0)
    {
        sequence.insert(sequence.end(), header + 4, header + 8);
    }
    // Id and destination address, eight bytes in a row; the destination port at 16 to 19 is left
    // out.
    sequence.insert(sequence.end(), header + 8, header + 16);
    // Marker, type, subtype, sender and receiver, in this order and not by offset. Sorting the
    // list would give a different checksum.
    for (const int at : {26, 24, 25, 20, 21})
    {
        sequence.push_back(header[at]);
    }
    sequence.insert(sequence.end(), header + 28, header + 32);
    return uint32_t(crc32(0L, sequence.data(), uInt(sequence.size())));
}
} // namespace

TEST(qzsysnet_message, HeaderFieldsStandAtTheirWireOffsets)
{
    std::vector<uint8_t> expected(32, 0);
    PutLE(expected, 0, 0xA1B2C3D4, 4);
    PutLE(expected, 4, 5, 4);
    PutLE(expected, 8, 0x001F0007, 4);
    PutLE(expected, 12, 0x7F000001, 4);
    // Negative values are stored in two's complement: -2 becomes FE FF FF FF in little-endian
    // order.
    PutLE(expected, 16, uint32_t(-2), 4);
    expected[20] = 0xFD; // -3
    expected[21] = 4;
    expected[22] = 2;
    expected[23] = 3;
    expected[24] = 12;
    expected[25] = 13;
    expected[26] = 12;
    expected[27] = 1;
    PutLE(expected, 28, 777, 4);

    auto message = NewMessageRecord();
    message->SetCrc(0xA1B2C3D4);
    message->SetSize(5);
    message->SetId(0x001F0007);
    message->SetDestIp(0x7F000001);
    message->SetDestPort(-2);
    message->SetFromPlayer(-3);
    message->SetToPlayer(4);
    message->SetFragIndex(2);
    message->SetFragCount(3);
    message->SetType(qzsysnet_type::kBroadcast);
    message->SetSubtype(13);
    message->SetMarker(12);
    message->SetReliable(1);
    message->SetRawSize(777);
    // Comparing all 32 bytes at once also catches a setter that writes into a neighbouring field.
    EXPECT_EQ(std::vector<uint8_t>(message->bytes, message->bytes + 32), expected);

    // The other direction starts from the hand-made bytes, so a setter and a getter that share the
    // same wrong offset cannot hide each other.
    auto read = NewMessageRecord();
    std::memcpy(read->bytes, expected.data(), 32);
    EXPECT_EQ(read->GetCrc(), 0xA1B2C3D4u);
    EXPECT_EQ(read->GetSize(), 5u);
    EXPECT_EQ(read->GetId(), 0x001F0007u);
    EXPECT_EQ(read->GetDestIp(), 0x7F000001u);
    // The port and the player numbers must come back signed: 0xFD read as unsigned would be 253,
    // not -3.
    EXPECT_EQ(read->GetDestPort(), -2);
    EXPECT_EQ(read->GetFromPlayer(), -3);
    EXPECT_EQ(read->GetToPlayer(), 4);
    EXPECT_EQ(read->GetFragIndex(), 2);
    EXPECT_EQ(read->GetFragCount(), 3);
    EXPECT_EQ(read->GetType(), 12);
    EXPECT_EQ(read->GetSubtype(), 13);
    EXPECT_EQ(read->GetMarker(), 12);
    EXPECT_EQ(read->GetReliable(), 1);
    EXPECT_EQ(read->GetRawSize(), 777u);
}

TEST(qzsysnet_message, FreshRecordIsAllZero)
{
    auto message = NewMessageRecord();
    const std::vector<uint8_t> zeros(sizeof(message->bytes), 0);
    EXPECT_EQ(std::vector<uint8_t>(message->bytes, message->bytes + sizeof(message->bytes)), zeros);
    // 32 header bytes and 9968 payload bytes make up the 10000.
    EXPECT_EQ(sizeof(message->bytes), 10000u);
    EXPECT_EQ(message->receive_time, 0.0);
    EXPECT_EQ(message->reliable_request, 0);
    EXPECT_EQ(message->to_server, 0);
    EXPECT_EQ(message->send_count, 0);
    EXPECT_EQ(message->last_send_time, 0.0);
    EXPECT_EQ(message->fragment_mask, 0u);
    EXPECT_EQ(message->source_address, 0u);
    EXPECT_EQ(message->source_port, 0);
    EXPECT_EQ(message->destination_address, 0u);
    EXPECT_EQ(message->destination_port, 0);
}

TEST(qzsysnet_message, CrcGivesThePublishedCheckValue)
{
    // The nine digits are the customary check input for CRC-32; the length of 9 leaves out the
    // string's terminating zero.
    const char* check = "123456789";
    EXPECT_EQ(qzsysnet_Crc32(0, reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
}

TEST(qzsysnet_message, CrcCoversTheFormatsByteSequence)
{
    // Length 0 takes the branch without the size field, 1 is the shortest payload, and 9967 ends
    // one byte before the end of the payload area.
    for (const uint32_t length : {0u, 1u, 68u, 1000u, 9967u})
    {
        SCOPED_TRACE(length);
        auto message = FilledMessageRecord(length);
        EXPECT_EQ(message->ComputeCrc(), ReferenceMessageCrc(*message, length));
    }
}

TEST(qzsysnet_message, CrcChangesWithCoveredBytesOnly)
{
    // One byte of the record to alter and whether the checksum must notice it.
    struct Case
    {
        const char* what;
        int offset; // into the record: header 0..31, payload from 32
        bool changes;
    };

    // Fields of several bytes are tried at their first and last byte. Not covered are the crc
    // field itself, the destination port, both fragment fields and the reliable flag, so these may
    // change without a new checksum.
    const Case cases[] = {
        {"crc", 0, false},         {"crc", 3, false},         {"size", 4, true},         {"size", 5, true},
        {"id", 8, true},           {"id", 11, true},          {"dest_ip", 12, true},     {"dest_ip", 15, true},
        {"dest_port", 16, false},  {"dest_port", 19, false},  {"from_player", 20, true}, {"to_player", 21, true},
        {"frag_index", 22, false}, {"frag_count", 23, false}, {"type", 24, true},        {"subtype", 25, true},
        {"marker", 26, true},      {"reliable", 27, false},   {"raw_size", 28, true},    {"raw_size", 31, true},
        {"payload", 32, true},     {"payload", 32 + 9, true},
    };
    auto original = FilledMessageRecord(10);
    const uint32_t before = original->ComputeCrc();
    for (const Case& item : cases)
    {
        SCOPED_TRACE(std::string(item.what) + " byte " + std::to_string(item.offset));
        auto changed = FilledMessageRecord(10);
        // Size bytes: one less keeps the payload inside the area, so the change is a size change only.
        changed->bytes[item.offset] = item.offset == 4 ? uint8_t(9) : uint8_t(changed->bytes[item.offset] ^ 0x5A);
        // Flipping byte 5 would turn size 10 into 0x5A0A, or 23050, far beyond the payload area.
        // Setting 266 (0x010A) instead changes the same byte and keeps the length inside the
        // record.
        if (item.offset == 5)
        {
            changed->SetSize(10 + 256);
        }
        EXPECT_EQ(changed->ComputeCrc() != before, item.changes);
    }
}

TEST(qzsysnet_message, EmptyPayloadLeavesTheSizeFieldUncovered)
{
    // With no payload the sequence is 17 bytes: 8 for id and address, 5 single bytes and 4 for the
    // raw size.
    auto message = FilledMessageRecord(0);
    const uint32_t crc = message->ComputeCrc();
    // From header byte 8 on: the same sequence without the size field.
    std::vector<uint8_t> sequence(message->bytes + 8, message->bytes + 16);
    for (const int at : {26, 24, 25, 20, 21})
    {
        sequence.push_back(message->bytes[at]);
    }
    sequence.insert(sequence.end(), message->bytes + 28, message->bytes + 32);
    EXPECT_EQ(crc, uint32_t(crc32(0L, sequence.data(), uInt(sequence.size()))));
}

TEST(qzsysnet_message, AppendRecordsAddsOneOrTwoRecordsAfterThePayload)
{
    qzsysnet_playerinfo first;
    first.model_id = 11;
    qzsysnet_playerinfo second;
    second.model_id = 22;
    for (const bool two : {false, true})
    {
        SCOPED_TRACE(two);
        auto message = NewMessageRecord();
        // Three bytes already in the payload show that records are added behind existing data and
        // do not replace it.
        const uint8_t lead[3] = {1, 2, 3};
        ASSERT_TRUE(message->AppendPayload(lead, 3));
        // A null second pointer means that only one record is appended.
        ASSERT_TRUE(message->AppendRecords(qzsysnet_type::kJoinAccepted, first, two ? &second : nullptr, 7));
        EXPECT_EQ(message->GetType(), 4);
        EXPECT_EQ(message->GetFromPlayer(), 7);
        // Each player record takes 368 bytes, so the size is 371 with one record and 739 with two.
        EXPECT_EQ(message->GetSize(), 3u + (two ? 736u : 368u));
        EXPECT_EQ(message->GetPayload()[2], 3);
        qzsysnet_playerinfo read;
        ASSERT_TRUE(message->ReadPlayerInfo(3, read));
        EXPECT_EQ(read.model_id, 11);
        // The second record would start at 371. With one record the payload ends there and the
        // read must fail; with two it ends at 739, exactly where the read does.
        EXPECT_EQ(message->ReadPlayerInfo(3 + 368, read), two);
        if (two)
        {
            EXPECT_EQ(read.model_id, 22);
        }
    }
}

TEST(qzsysnet_message, SetRefusalAppendsTheReasonIn128Bytes)
{
    auto message = NewMessageRecord();
    const uint8_t lead[5] = {9, 9, 9, 9, 9};
    message->AppendPayload(lead, 5);
    // 200 characters do not fit the 128-byte field: 127 are kept and the last byte is the
    // terminating zero.
    std::u16string longReason(200, u'x');
    // This unit does not fit into one byte and must arrive as a question mark.
    longReason[1] = 0x263A;
    ASSERT_TRUE(message->SetRefusal(qzstring::ConstructFromUtf16(longReason.size(), longReason.data())));
    EXPECT_EQ(message->GetType(), 5);
    // The field has a fixed width, so the size grows by 128 whatever the length of the reason.
    ASSERT_EQ(message->GetSize(), 5u + 128u);
    const uint8_t* text = message->GetPayload() + 5;
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(text[1], '?');
    EXPECT_EQ(text[126], 'x');
    EXPECT_EQ(text[127], 0);
}

TEST(qzsysnet_message, ReadersStayInsideTheValidPayload)
{
    auto message = NewMessageRecord();
    std::vector<uint8_t> payload(400, 0xEE);
    message->AppendPayload(payload.data(), uint32_t(payload.size()));
    qzsysnet_playerinfo record;
    record.model_id = 1234;
    int32_t value = 99;
    uint8_t out[8] = {};
    // 32 + 368 is exactly the 400 valid bytes; from offset 33 the read would end at 401 and is
    // refused.
    EXPECT_TRUE(message->ReadPlayerInfo(32, record));
    // The successful read filled the record with 0xEE bytes, so the value is set again to show
    // that a refused read leaves it alone.
    record.model_id = 1234;
    EXPECT_FALSE(message->ReadPlayerInfo(33, record));
    EXPECT_EQ(record.model_id, 1234); // nothing read
    EXPECT_FALSE(message->ReadInt32(397, value));
    EXPECT_EQ(value, 99);
    // The last four valid bytes are 396 to 399; one offset further, above, was refused without
    // touching value.
    EXPECT_TRUE(message->ReadInt32(396, value));
    EXPECT_FALSE(message->ReadBytes(0xFFFFFFF0u, out, 8)); // offset + length would wrap
    // A length of zero does not excuse an offset behind the end of the 400 valid bytes.
    EXPECT_FALSE(message->ReadBytes(401, out, 0));
    // A size field beyond the payload area never lets a reader past the record.
    message->SetSize(0xFFFFFFFFu);
    // With the size field at its maximum, the payload area is the remaining limit: four bytes past
    // it fail, while the last eight bytes inside it can be read.
    EXPECT_FALSE(message->ReadBytes(qzsysnet_kPayloadArea - 4, out, 8));
    EXPECT_TRUE(message->ReadBytes(qzsysnet_kPayloadArea - 8, out, 8));
}

TEST(qzsysnet_message, TextFieldWithoutZeroYieldsAtMostItsWidth)
{
    auto message = NewMessageRecord();
    // 70 bytes with a single zero at position 40, so one buffer serves a field without a
    // terminator, a field with one and a field that is cut off.
    std::vector<uint8_t> payload(70, 'a');
    payload[40] = 0;
    message->AppendPayload(payload.data(), uint32_t(payload.size()));
    qzstring text;
    // Bytes 0 to 31 hold no zero, so the text ends at the field width of 32.
    ASSERT_TRUE(message->ReadText(0, 32, text));
    EXPECT_EQ(text.GetLength(), 32u);
    // This field starts at 32 and meets the zero at 40, which leaves 8 characters.
    ASSERT_TRUE(message->ReadText(32, 32, text));
    EXPECT_EQ(text.GetLength(), 8u);
    // 40 + 32 is 72, more than the 70 valid bytes, so the field is refused although it starts with
    // a zero.
    EXPECT_FALSE(message->ReadText(40, 32, text));
}

TEST(qzsysnet_message, CopyToCarriesHeaderPayloadAndBookkeeping)
{
    auto source = FilledMessageRecord(50);
    source->receive_time = 1.5;
    source->reliable_request = 1;
    source->to_server = 1;
    source->send_count = 3;
    source->last_send_time = 2.5;
    source->fragment_mask = 0x5;
    source->source_address = 0x7F000001;
    source->source_port = 7100;
    source->destination_address = 0x7F000002;
    source->destination_port = 7101;
    auto target = NewMessageRecord();
    source->CopyTo(*target);
    // Only the header and the 50 used payload bytes are compared; the rest of the area is left
    // open.
    EXPECT_EQ(std::memcmp(source->bytes, target->bytes, 32 + 50), 0);
    EXPECT_EQ(target->receive_time, 1.5);
    EXPECT_EQ(target->reliable_request, 1);
    EXPECT_EQ(target->to_server, 1);
    EXPECT_EQ(target->send_count, 3);
    EXPECT_EQ(target->last_send_time, 2.5);
    EXPECT_EQ(target->fragment_mask, 0x5u);
    EXPECT_EQ(target->source_address, 0x7F000001u);
    EXPECT_EQ(target->source_port, 7100);
    EXPECT_EQ(target->destination_address, 0x7F000002u);
    EXPECT_EQ(target->destination_port, 7101);
}

TEST(qzsysnet_message, LoadDatagramRejectsWhatTheFormatCannotCarry)
{
    struct Case
    {
        const char* what;
        uint32_t payload;  // bytes after the header
        // 64 bits wide, so that -1 can stand beside every 32-bit size value.
        int64_t sizeField; // -1: the payload length
        // The index must lie below the count: 2 of 2 is refused, 9 of 10 is the highest accepted
        // here.
        uint8_t fragIndex;
        // One to ten pieces are allowed. In a split message a middle piece of 999 bytes is too
        // short and a last piece of 1001 too long. Piece 9 starts at 9000, so 968 bytes just fill
        // the area of 9968 while 1000 would run past it. A message with count 1 may use the whole
        // area.
        uint8_t fragCount;
        // Types 1 to 20 pass; 0 and 21 are the first values refused on either side.
        uint8_t type;
        uint8_t marker;
        // The size after decompression has to fit the payload area too: 9968 passes, 9969 does
        // not.
        uint32_t rawSize;
        qzsysnet_datagram expected;
    };

    using D = qzsysnet_datagram;
    // clang-format off
    const Case cases[] = {
        {"plain",                 10,   -1,    0, 1,  12, 12, 0,    D::kValid},
        {"empty",                 0,    -1,    0, 1,  19, 12, 0,    D::kValid},
        {"largest",               9968, -1,    0, 1,  12, 12, 0,    D::kValid},
        {"first of three",        1000, -1,    0, 3,  12, 12, 0,    D::kValid},
        {"last of ten",           968,  -1,    9, 10, 12, 12, 0,    D::kValid},
        {"compressed",            100,  -1,    0, 1,  12, 12, 9968, D::kValid},
        {"marker",                10,   -1,    0, 1,  12, 13, 0,    D::kNotOurs},
        {"size above received",   10,   11,    0, 1,  12, 12, 0,    D::kSizeMismatch},
        {"size below received",   10,   9,     0, 1,  12, 12, 0,    D::kSizeMismatch},
        {"size wraps",            10,   0xFFFFFFDF,   0, 1,  12, 12, 0,    D::kSizeMismatch},
        {"count zero",            10,   -1,    0, 0,  12, 12, 0,    D::kBadFragment},
        {"count eleven",          10,   -1,    0, 11, 12, 12, 0,    D::kBadFragment},
        {"index at count",        10,   -1,    2, 2,  12, 12, 0,    D::kBadFragment},
        {"short middle piece",    999,  -1,    1, 3,  12, 12, 0,    D::kBadFragment},
        {"long last piece",       1001, -1,    2, 3,  12, 12, 0,    D::kBadFragment},
        {"last piece past area",  1000, -1,    9, 10, 12, 12, 0,    D::kBadFragment},
        {"raw size too big",      10,   -1,    0, 1,  12, 12, 9969, D::kBadRawSize},
        {"type zero",             10,   -1,    0, 1,  0,  12, 0,    D::kBadType},
        {"type twenty-one",       10,   -1,    0, 1,  21, 12, 0,    D::kBadType},
    };
    // clang-format on
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.what);
        // The filler also stays in the crc field, so kValid here speaks for the header's values
        // and sizes, not for a matching checksum.
        std::vector<uint8_t> datagram(32 + item.payload, 0x33);
        PutLE(datagram, 4, item.sizeField < 0 ? item.payload : uint32_t(item.sizeField), 4);
        datagram[22] = item.fragIndex;
        datagram[23] = item.fragCount;
        datagram[24] = item.type;
        datagram[26] = item.marker;
        PutLE(datagram, 28, item.rawSize, 4);
        auto message = NewMessageRecord();
        EXPECT_EQ(message->LoadDatagram(datagram.data(), datagram.size()), item.expected);
        // A refused datagram must leave the type at 0, the same as in a fresh record.
        EXPECT_EQ(message->GetType(), item.expected == D::kValid ? item.type : 0);
    }
    auto message = NewMessageRecord();
    // One byte less than a header.
    const std::vector<uint8_t> tiny(31, 0);
    EXPECT_EQ(message->LoadDatagram(tiny.data(), tiny.size()), D::kShort);
    // 65507 is the largest payload a UDP datagram can carry over IPv4.
    const std::vector<uint8_t> huge(65507, 0);
    EXPECT_EQ(message->LoadDatagram(huge.data(), huge.size()), D::kOversized);
}
