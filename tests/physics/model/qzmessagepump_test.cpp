/*
 * Exercises the message pump from both ends: its senders are compared byte for byte with records
 * built by hand, and its readers are walked over good and malformed buffers. A record is a 4-byte
 * header, a 4-byte payload size and the payload. The helpers build expected bytes without calling
 * the pump, so a matching mistake in writer and reader cannot hide. The remaining cases pin down
 * the length limit, which differs between starting a message and appending a finished run, and
 * what clearing and reserving do to storage.
 */
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzmessagepump.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Expected bytes are spelled out lowest byte first, independent of the pump's own copying.
void PutU32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        // 0x90020405 comes out as 05 04 02 90.
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void PutF64(Bytes& out, double x)
{
    // Copying the bit pattern makes the comparison exact, with no rounding: 1.0 is
    // 0x3FF0000000000000 and ends in the bytes F0 3F.
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    for (int i = 0; i < 8; ++i)
    {
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
}

// The size is passed separately and never checked against the payload, which lets the malformed
// cases declare more bytes than they supply.
Bytes RecordBytes(uint32_t header, uint32_t size, const std::vector<double>& values, const Bytes& raw = {})
{
    Bytes out;
    PutU32(out, header);
    PutU32(out, size);
    for (const double x : values)
    {
        PutF64(out, x);
    }
    out.insert(out.end(), raw.begin(), raw.end());
    return out;
}

Bytes Contents(const qzmessagepump& pump)
{
    return Bytes(pump.GetData(), pump.GetData() + pump.GetLength());
}

std::vector<qzmessagepump_record> Walk(const uint8_t* data, uint64_t length)
{
    std::vector<qzmessagepump_record> records;
    qzmessagepump_record record;
    // ReadRecord is the loop condition, so the walk stops at the end of the data or at the first
    // record it refuses. A float64 record at offset 0 takes 8 + 8 bytes and the next read starts
    // at 16.
    for (uint64_t offset = 0; qzmessagepump::ReadRecord(data, length, offset, record); offset = record.GetNextOffset())
    {
        records.push_back(record);
    }
    return records;
}

// The index is stored plus one from bit 16 up, with the number below it: (1 + 1) << 16 | 0x0405.
// MakeID(2, 20) likewise gives 0x030014 in the time case.
constexpr uint32_t kId = 0x00020405; // model index 1, message number 1029
} // namespace

TEST(qzmessagepump, SendersWriteGoldenRecords)
{
    // The size field holds the padded length: five bytes are stored as eight, while four stay
    // four. The marked send differs from the plain one in bit 26 of the header alone.
    const struct
    {
        const char* name;
        std::function<bool(qzmessagepump&)> send;
        Bytes expected;
    } cases[] = {
        {"bytes", [](qzmessagepump& p) { return p.SendBytes(kId, "abcd", 4); },
         RecordBytes(0x90020405, 4, {}, {'a', 'b', 'c', 'd'})},
        {"bytes padded", [](qzmessagepump& p) { return p.SendBytes(kId, "abcde", 5); },
         RecordBytes(0x90020405, 8, {}, {'a', 'b', 'c', 'd', 'e', 0, 0, 0})},
        {"bytes marked", [](qzmessagepump& p) { return p.SendBytesMarked(kId, "wxyz", 4); },
         RecordBytes(0x94020405, 4, {}, {'w', 'x', 'y', 'z'})},
        {"vector3",
         [](qzmessagepump& p) {
             return p.SendVector3(kId, {1.5, -2.0, 3.25});
         },
         RecordBytes(0x38020405, 24, {1.5, -2.0, 3.25})},
        {"position and velocity",
         [](qzmessagepump& p) {
             return p.SendPositionVelocity(kId, {1, 2, 3}, kId + 1, {-4, 5, -6});
         },
         []
         {
             Bytes both = RecordBytes(0x48020405, 24, {1, 2, 3});
             // The velocity carries its own id, kId + 1, and the same header bits as a plain
             // vector3, so a reader sees two independent records.
             const Bytes velocity = RecordBytes(0x38020406, 24, {-4, 5, -6});
             both.insert(both.end(), velocity.begin(), velocity.end());
             return both;
         }()},
        {"quaternion",
         [](qzmessagepump& p) {
             return p.SendQuaternion(kId, {0.5, -0.5, 0.5, -0.5});
         },
         RecordBytes(0x68020405, 32, {0.5, -0.5, 0.5, -0.5})},
        {"four doubles", [](qzmessagepump& p) { return p.SendFourDoubles(kId, 1, 2, 3, 4); },
         RecordBytes(0x90020405, 32, {1, 2, 3, 4})},
        {"float64", [](qzmessagepump& p) { return p.SendFloat64(kId, 0.1); }, RecordBytes(0x28020405, 8, {0.1})},
        {"event", [](qzmessagepump& p) { return p.SendEvent(kId); }, RecordBytes(0x00020405, 0, {})},
        {"time", [](qzmessagepump& p) { return p.SendTime(qzmessagepump::MakeID(2, 20), 12.5, 1000.25); },
         RecordBytes(0x90030014, 16, {12.5, 1000.25})},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new pump per case keeps earlier records out of the comparison.
        qzmessagepump pump;
        EXPECT_TRUE(c.send(pump));
        EXPECT_EQ(Contents(pump), c.expected);
    }
}

TEST(qzmessagepump, PositionAndVelocityLeaveTwoInterpolatedRecords)
{
    qzmessagepump pump;
    pump.SendPositionVelocity(kId, {1, 2, 3}, kId + 1, {4, 5, 6});
    const std::vector<qzmessagepump_record> records = Walk(pump.GetData(), pump.GetLength());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].GetType(), static_cast<uint32_t>(qzmessagepump::ValueType::Position));
    EXPECT_EQ(records[1].GetType(), static_cast<uint32_t>(qzmessagepump::ValueType::Vector3));
    // The first record takes 8 bytes of header and size plus 24 of payload.
    EXPECT_EQ(records[1].offset, 32u);
    EXPECT_TRUE(records[0].IsInterpolated());
    EXPECT_TRUE(records[1].IsInterpolated());
    EXPECT_FALSE(records[0].IsLocalOnly());
}

TEST(qzmessagepump, BeginMessageCountsPayloadButNotHeaderAgainstTheLimit)
{
    // Leaves 10 bytes below the default limit of 100000.
    const Bytes filler(99990, 0);

    const struct
    {
        uint32_t size;
        bool accepted;
    } cases[] = {{0, true}, {8, true}, {9, true}, {10, false}, {100, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        qzmessagepump pump;
        pump.Append(filler.data(), filler.size()); // Append itself ignores the limit
        // The sum of length and payload must stay strictly below the limit: 99990 + 9 passes,
        // 99990 + 10 does not. Acceptance writes just the 8 header bytes, hence 99998; refusal
        // writes nothing.
        EXPECT_EQ(pump.BeginMessage(kId, false, false, qzmessagepump::ValueType::Bytes, c.size), c.accepted);
        EXPECT_EQ(pump.GetLength(), c.accepted ? 99998u : 99990u);
    }
    qzmessagepump pump;
    pump.Append(filler.data(), filler.size());
    // 99990 + 8 is under the limit, so the whole 16-byte record goes in and the length ends at
    // 100006. The next send is then refused and leaves the length alone.
    EXPECT_TRUE(pump.SendFloat64(kId, 1.0));
    EXPECT_EQ(pump.GetLength(), 99990u + 16u); // past the limit, as the rule allows
    EXPECT_FALSE(pump.SendFloat64(kId, 2.0));
    EXPECT_EQ(pump.GetLength(), 99990u + 16u);
}

TEST(qzmessagepump, AppendPumpIsAllOrNothing)
{
    const Bytes filler(99990, 0);
    const Bytes run(11, 0xAB);
    qzmessagepump pump;
    pump.Append(filler.data(), filler.size());
    {
        const qztest_logcapture log;
        // 99990 + 11 would pass the limit, so no part of the run is copied. Unlike BeginMessage,
        // this check lets the length reach the limit exactly, as the 10-byte run below shows.
        EXPECT_FALSE(pump.AppendPump(run.data(), 11));
        EXPECT_EQ(pump.GetLength(), 99990u);
        EXPECT_NE(log.GetText().find("message pump too small (send,11)  (99990,100000)"), std::string::npos)
            << log.GetText();
    }
    EXPECT_TRUE(pump.AppendPump(run.data(), 10));
    EXPECT_EQ(pump.GetLength(), 100000u);
    EXPECT_EQ(pump.GetData()[99999], 0xAB);
}

TEST(qzmessagepump, ReadersSeeOnlyIdBits0To23)
{
    qzmessagepump pump;
    pump.SendEvent(0x3ABCDEF);
    const std::vector<qzmessagepump_record> records = Walk(pump.GetData(), pump.GetLength());
    ASSERT_EQ(records.size(), 1u);
    // Ids that differ only in bits 24 and 25 therefore look the same to a reader.
    EXPECT_EQ(records[0].GetID(), 0xABCDEFu);
    EXPECT_EQ(records[0].header & 0x3FFFFFFu, 0x3ABCDEFu); // bits 24 and 25 stay in the buffer
}

TEST(qzmessagepump, WalkDeliversAFinalEmptyRecord)
{
    qzmessagepump pump;
    pump.SendFloat64(kId, 1.0);
    pump.SendEvent(kId + 1);
    const std::vector<qzmessagepump_record> records = Walk(pump.GetData(), pump.GetLength());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].GetID(), kId + 1);
    // The event is 8 bytes at offset 16 and ends exactly at the length, 24. A walk that required
    // payload after the header would lose it.
    EXPECT_EQ(records[1].GetNextOffset(), pump.GetLength());
    int visited = 0;
    pump.ForEachRecord([&](const qzmessagepump_record&) { ++visited; });
    EXPECT_EQ(visited, 2);
}

TEST(qzmessagepump, ClearKeepsStorageAndLimit)
{
    qzmessagepump pump(5000);
    pump.SendFloat64(kId, 1.0);
    // Taken after a send, so that there is storage for Clear to keep.
    const uint64_t capacity = pump.GetCapacity();
    pump.Clear();
    EXPECT_EQ(pump.GetLength(), 0u);
    EXPECT_EQ(pump.GetCapacity(), capacity);
    EXPECT_EQ(pump.GetLimit(), 5000u);
    pump.Reserve(1); // never shrinks
    EXPECT_EQ(pump.GetCapacity(), capacity);
    pump.Reserve(capacity + 100);
    // Growth is to the exact amount asked for, without rounding up.
    EXPECT_EQ(pump.GetCapacity(), capacity + 100);
}

TEST(qzmessagepump, MalformedRecordsEndTheWalkWithinTheBytes)
{
    const Bytes good = RecordBytes(0x28000001, 8, {1.0});
    const auto after = [&](const Bytes& tail)
    {
        Bytes all = good;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };

    // The good record fills bytes 0 to 15, so the bad one starts at 16. The huge sizes catch
    // 32-bit arithmetic: 16 + 8 + 0xFFFFFFFF would wrap to 23, seemingly inside the 24 bytes, and
    // 8 + 0x7FFFFFF8 just overflows a signed int.
    const struct
    {
        const char* name;
        Bytes bytes;
        size_t records;
    } cases[] = {
        {"empty", {}, 0},
        {"header of 4 bytes", {1, 0, 0, 0}, 0},
        {"header of 7 bytes", {1, 0, 0, 0, 8, 0, 0}, 0},
        {"truncated second header", after({1, 0, 0, 0, 0}), 1},
        {"size past the end", after(RecordBytes(0x28000002, 16, {2.0})), 1},
        {"size one past the end", after(RecordBytes(0x90000002, 5, {}, {1, 2, 3, 4})), 1},
        {"negative size", after(RecordBytes(0x90000002, 0xFFFFFFF0u, {}, {1, 2, 3, 4})), 1},
        {"size 0x7FFFFFF8", after(RecordBytes(0x90000002, 0x7FFFFFF8u, {}, {1, 2, 3, 4})), 1},
        {"size 0x7FFFFFF7", after(RecordBytes(0x90000002, 0x7FFFFFF7u, {}, {1, 2, 3, 4})), 1},
        {"size 0xFFFFFFFF", after(RecordBytes(0x90000002, 0xFFFFFFFFu, {})), 1},
        {"empty record at the end", after(RecordBytes(0x00000002, 0, {})), 2},
        {"two good records", after(good), 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An exact heap copy, so any read past the end trips AddressSanitizer.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.empty() ? 1 : c.bytes.size()]);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!c.bytes.empty())
        {
            std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
        }
        const std::vector<qzmessagepump_record> records = Walk(exact.get(), c.bytes.size());
        EXPECT_EQ(records.size(), c.records);
        for (const qzmessagepump_record& record : records)
        {
            EXPECT_LE(record.GetNextOffset(), c.bytes.size());
        }
    }
    EXPECT_TRUE(Walk(nullptr, 0).empty());
}
