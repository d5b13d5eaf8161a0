#include "physics/model/qzmessagepump_interpolate.h"

#include "physics/bodies/qzquaternion.h"
#include "physics/model/qzmessagepump.h"

#include <cstring>

namespace
{
using ValueType = qzmessagepump::ValueType;

constexpr uint32_t TypeOf(ValueType type)
{
    return static_cast<uint32_t>(type);
}

// Payload bytes a blend of this record reads and writes; 0 for kinds that are never blended.
uint32_t BlendedBytes(const qzmessagepump_record& record)
{
    switch (record.GetType())
    {
    case TypeOf(ValueType::Float64):
        return 8;
    case TypeOf(ValueType::Vector3):
    case TypeOf(ValueType::Position):
        return 24;
    case TypeOf(ValueType::Quaternion):
        return 32;
    case TypeOf(ValueType::Float64Array):
        return record.size / 8 * 8;
    case TypeOf(ValueType::Vector3Array):
        return record.size / 24 * 24;
    case TypeOf(ValueType::BodyFrame):
        return qzmessagepump::kBodyFrameSize;
    default:
        return 0;
    }
}

// Payloads sit at 4-byte boundaries only, so values are copied out and back rather than addressed.
double ReadDouble(const uint8_t* at)
{
    double value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void WriteDouble(uint8_t* at, double value)
{
    std::memcpy(at, &value, sizeof(value));
}

void BlendLinear(uint8_t* r, const uint8_t* s, uint32_t count, double a)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const double rv = ReadDouble(r + 8 * i);
        const double sv = ReadDouble(s + 8 * i);
        WriteDouble(r + 8 * i, a * rv + (1.0 - a) * sv);
    }
}

void BlendQuaternion(uint8_t* r, const uint8_t* s, double a)
{
    double q1[4];
    double q0[4];
    std::memcpy(q1, r, sizeof(q1));
    std::memcpy(q0, s, sizeof(q0));
    qzquaternion_Slerp(q1, q1, q0, a);
    std::memcpy(r, q1, sizeof(q1));
}

// The velocity record that directly follows a position record, or null when there is none of 24 bytes.
const uint8_t* FollowingVelocity(const uint8_t* data, uint64_t length, const qzmessagepump_record& position)
{
    qzmessagepump_record next;
    if (!qzmessagepump::ReadRecord(data, length, position.GetNextOffset(), next) ||
        next.GetType() != TypeOf(ValueType::Vector3) || next.size < 24)
    {
        return nullptr;
    }
    return data + next.GetPayloadOffset();
}

// Cubic Hermite through p0 (a = 0) and p1 (a = 1) with the end slopes m0 and m1; exact for any cubic.
void BlendHermite(uint8_t* r, const uint8_t* s, const uint8_t* rVelocity, const uint8_t* sVelocity, double a,
                  double span)
{
    const double a2 = a * a;
    const double a3 = a2 * a;
    for (int i = 0; i < 3; ++i)
    {
        const double p0 = ReadDouble(s + 8 * i);
        const double m0 = span * ReadDouble(sVelocity + 8 * i);
        const double p1 = ReadDouble(r + 8 * i);
        const double m1 = span * ReadDouble(rVelocity + 8 * i);
        WriteDouble(r + 8 * i,
                    p0 + m0 * a + (-3.0 * p0 - 2.0 * m0 + 3.0 * p1 - m1) * a2 + (2.0 * p0 + m0 - 2.0 * p1 + m1) * a3);
    }
}

void BlendRecord(qzmessagepump& target, const qzmessagepump_record& r, const qzmessagepump& earlier,
                 const qzmessagepump_record& s, uint32_t bytes, double a, double span)
{
    uint8_t* rp = target.GetData() + r.GetPayloadOffset();
    const uint8_t* sp = earlier.GetData() + s.GetPayloadOffset();
    switch (r.GetType())
    {
    case TypeOf(ValueType::Position):
    {
        const uint8_t* rVelocity = FollowingVelocity(target.GetData(), target.GetLength(), r);
        const uint8_t* sVelocity = FollowingVelocity(earlier.GetData(), earlier.GetLength(), s);
        if (rVelocity != nullptr && sVelocity != nullptr)
        {
            BlendHermite(rp, sp, rVelocity, sVelocity, a, span);
        }
        else
        {
            BlendLinear(rp, sp, 3, a);
        }
        break;
    }
    case TypeOf(ValueType::Quaternion):
        BlendQuaternion(rp, sp, a);
        break;
    case TypeOf(ValueType::BodyFrame):
    {
        // Frames of different bodies share an id only by mistake; mixing them would draw nonsense.
        uint64_t rKey;
        uint64_t sKey;
        std::memcpy(&rKey, rp, sizeof(rKey));
        std::memcpy(&sKey, sp, sizeof(sKey));
        if (rKey == sKey)
        {
            BlendLinear(rp + 24, sp + 24, 12, a);
            BlendQuaternion(rp + 120, sp + 120, a);
            BlendLinear(rp + 152, sp + 152, 3, a);
        }
        break;
    }
    default:
        BlendLinear(rp, sp, bytes / 8, a);
        break;
    }
}

// The earlier pump's records by {id, type}, built once a call: every record in order, each chained to the next
// record of its key, and an open-addressed table from the key to the first and last record of that key.
struct earlier_index
{
    static constexpr int32_t kNone = -1;

    struct entry
    {
        uint64_t offset = 0; // of the header
        uint32_t key = 0;
        int32_t next = kNone; // the next record of the same key
        bool alone = false;   // the only record of its key
    };

    struct slot
    {
        uint32_t key = 0;
        int32_t first = kNone; // kNone: empty
        int32_t last = kNone;
    };

    static uint32_t KeyOf(const qzmessagepump_record& record) { return record.GetID() << 4 | record.GetType(); }

    static uint32_t Hash(uint32_t key) { return key * 0x9E3779B1u; }

    void Build(const qzmessagepump& earlier)
    {
        entries.Clear();
        earlier.ForEachRecord(
            [this](const qzmessagepump_record& record)
            {
                entry e;
                e.offset = record.offset;
                e.key = KeyOf(record);
                entries.PushBack(e);
            });
        uint64_t size = 16;
        while (size < entries.GetCount() * 2)
        {
            size *= 2;
        }
        // Only grows, so a caller that blends pumps of one size allocates nothing after its first call.
        if (slots.GetCount() < size)
        {
            slots.Resize(size);
        }
        mask = uint32_t(size - 1);
        for (uint64_t i = 0; i <= mask; ++i)
        {
            slots[i].first = kNone;
        }
        for (uint64_t i = 0; i < entries.GetCount(); ++i)
        {
            slot& s = Find(entries[i].key);
            if (s.first == kNone)
            {
                s.key = entries[i].key;
                s.first = int32_t(i);
                entries[i].alone = true;
            }
            else
            {
                entries[s.last].next = int32_t(i);
                entries[s.first].alone = false;
            }
            s.last = int32_t(i);
        }
    }

    // The slot of the key: its own, or the empty one where it would go.
    slot& Find(uint32_t key)
    {
        uint32_t at = Hash(key) & mask;
        while (slots[at].first != kNone && slots[at].key != key)
        {
            at = (at + 1) & mask;
        }
        return slots[at];
    }

    qzlist<entry> entries;
    qzlist<slot> slots;
    uint32_t mask = 0;
};

earlier_index& Scratch()
{
    thread_local earlier_index index;
    return index;
}
} // namespace

void qzmessagepump_Interpolate(qzmessagepump& target, double a, const qzmessagepump& earlier, double span)
{
    earlier_index& index = Scratch();
    index.Build(earlier);
    const uint8_t* earlierData = earlier.GetData();
    const uint64_t earlierLength = earlier.GetLength();
    // Both samples come from one model in one order, so the record at the cursor is normally the partner; a
    // record out of step is found through the index, and the cursor goes on after it. Records are visited in
    // order, so a position is blended with its velocity record's values before that record is blended in turn.
    uint64_t cursor = 0;
    qzmessagepump_record r;
    qzmessagepump_record s;
    for (uint64_t offset = 0; target.ReadRecord(offset, r); offset = r.GetNextOffset())
    {
        const uint32_t key = earlier_index::KeyOf(r);
        int32_t first = earlier_index::kNone;
        if (cursor < index.entries.GetCount() && index.entries[cursor].key == key)
        {
            first = int32_t(cursor);
            if (!index.entries[cursor].alone)
            {
                first = index.Find(key).first;
            }
        }
        else
        {
            first = index.Find(key).first;
        }
        if (first == earlier_index::kNone)
        {
            continue;
        }
        int32_t last = first;
        const uint32_t bytes = BlendedBytes(r);
        const bool blended = r.IsInterpolated() && bytes != 0 && r.size >= bytes;
        // A sample normally holds each id once; a second match is blended in as well, in the earlier pump's order.
        for (int32_t at = first; at != earlier_index::kNone; at = index.entries[at].next)
        {
            last = at;
            if (blended && qzmessagepump::ReadRecord(earlierData, earlierLength, index.entries[at].offset, s) &&
                s.size >= bytes)
            {
                BlendRecord(target, r, earlier, s, bytes, a, span);
            }
        }
        cursor = uint64_t(last) + 1;
    }
}
