/*
 * Packs typed messages end to end into one growing byte buffer and steps through such bytes again.
 * The typed senders lay out their values as doubles or raw bytes and pass through BeginMessage,
 * which checks the soft limit and writes the header, before Append copies the payload. A refused
 * record leaves the buffer as it was, so what was written earlier stays walkable. ReadRecord
 * checks each header against the bytes that remain.
 */
#include "physics/model/qzmessagepump.h"

#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "core/sys/qzsysdebug.h"

#include <cstring>

qzmessagepump::qzmessagepump(uint32_t limit)
    : m_Limit(limit)
{
}

void qzmessagepump::Append(const void* bytes, uint64_t count)
{
    // An empty payload returns before memcpy, so its pointer may be null.
    if (count == 0)
    {
        return;
    }
    const uint64_t needed = m_Buffer.count + count;
    if (needed > m_Buffer.capacity)
    {
        uint64_t capacity = m_Buffer.capacity;
        // Starting from capacity 0, a need of 100 bytes steps through 64 to 160.
        while (capacity < needed)
        {
            capacity = capacity * 3 / 2 + 64;
        }
        m_Buffer.Reserve(capacity);
    }
    std::memcpy(m_Buffer.data + m_Buffer.count, bytes, count);
    m_Buffer.count = needed;
}

void qzmessagepump::Reserve(uint64_t bytes)
{
    if (bytes > m_Buffer.capacity)
    {
        m_Buffer.Reserve(bytes);
    }
}

void qzmessagepump::AppendDouble(double x)
{
    Append(&x, sizeof(x));
}

void qzmessagepump::AppendUInt64(uint64_t v)
{
    Append(&v, sizeof(v));
}

bool qzmessagepump::BeginMessage(uint32_t id, bool interpolate, bool localOnly, ValueType type, uint32_t size)
{
    // With a limit of 100 and 80 bytes held, a payload of 20 is refused, while one of 16 passes
    // and ends at 104 with its header.
    if (m_Buffer.count + size >= m_Limit)
    {
        return false;
    }
    // A Vector3 with id 0x10400 and interpolation gives 0x38010400; an id with bits above 25 would
    // corrupt the flags or type.
    const uint32_t words[2] = {id | (localOnly ? kLocalOnlyBit : 0u) | (interpolate ? kInterpolateBit : 0u) |
                                   static_cast<uint32_t>(type) << 28,
                               size};
    Append(words, sizeof(words));
    return true;
}

bool qzmessagepump::AppendPump(const uint8_t* bytes, uint64_t count)
{
    // Unlike BeginMessage, this accepts an append that lands exactly on the limit.
    if (m_Buffer.count + count > m_Limit)
    {
        qzsysdebug::Debug(true, "qzuniverse", "message pump too small (send,%u)  (%u,%u)\n", count, m_Buffer.count,
                          m_Limit);
        return false;
    }
    Append(bytes, count);
    return true;
}

bool qzmessagepump::SendPadded(uint32_t id, bool localOnly, const void* data, uint32_t size)
{
    // The bound also keeps size + 3 from wrapping around.
    if (size > kMaxRecordSize)
    {
        return false;
    }
    // Rounds up to a multiple of 4: 5 becomes 8 with three zero bytes, 8 stays 8. The stored size
    // includes the padding, so a reader can't tell it from data.
    const uint32_t padded = (size + 3u) & ~3u;
    if (!BeginMessage(id, false, localOnly, ValueType::Bytes, padded))
    {
        return false;
    }
    Append(data, size);
    const uint8_t zeros[4] = {};
    Append(zeros, padded - size);
    return true;
}

bool qzmessagepump::SendDoubles(uint32_t id, bool interpolate, ValueType type, const double* values, uint32_t count)
{
    if (!BeginMessage(id, interpolate, false, type, count * 8))
    {
        return false;
    }
    Append(values, count * 8);
    return true;
}

bool qzmessagepump::SendBytes(uint32_t id, const void* data, uint32_t size)
{
    return SendPadded(id, false, data, size);
}

bool qzmessagepump::SendBytesMarked(uint32_t id, const void* data, uint32_t size)
{
    return SendPadded(id, true, data, size);
}

bool qzmessagepump::SendVector3(uint32_t id, const qzvector3d& v)
{
    const double values[3] = {v.x, v.y, v.z};
    return SendDoubles(id, true, ValueType::Vector3, values, 3);
}

bool qzmessagepump::SendPositionVelocity(uint32_t id, const qzvector3d& p, uint32_t id2, const qzvector3d& v)
{
    const double position[3] = {p.x, p.y, p.z};
    const bool wrotePosition = SendDoubles(id, true, ValueType::Position, position, 3);
    // The velocity can be refused after the position was written; the result is then false, but
    // the position record stays.
    return SendVector3(id2, v) && wrotePosition;
}

bool qzmessagepump::SendQuaternion(uint32_t id, const qzquaterniond& q)
{
    const double values[4] = {q.w, q.x, q.y, q.z};
    return SendDoubles(id, true, ValueType::Quaternion, values, 4);
}

bool qzmessagepump::SendFourDoubles(uint32_t id, double a, double b, double c, double d)
{
    const double values[4] = {a, b, c, d};
    return SendDoubles(id, false, ValueType::Bytes, values, 4);
}

bool qzmessagepump::SendFloat64(uint32_t id, double x)
{
    return SendDoubles(id, true, ValueType::Float64, &x, 1);
}

bool qzmessagepump::SendEvent(uint32_t id)
{
    return BeginMessage(id, false, false, ValueType::Event, 0);
}

bool qzmessagepump::SendTime(uint32_t id, double sceneTime, double wallTime)
{
    const double values[2] = {sceneTime, wallTime};
    return SendDoubles(id, false, ValueType::Bytes, values, 2);
}

bool qzmessagepump::ReadRecord(const uint8_t* data, uint64_t length, uint64_t offset, qzmessagepump_record& record)
{
    // Testing offset against length first keeps the unsigned subtraction from wrapping.
    if (data == nullptr || offset > length || length - offset < 8)
    {
        return false;
    }
    uint32_t words[2];
    std::memcpy(words, data + offset, sizeof(words));
    const int32_t size = static_cast<int32_t>(words[1]);
    // With length 40 and offset 8, sizes up to 24 pass. On failure the caller's record is left
    // unchanged.
    if (size < 0 || static_cast<uint32_t>(size) >= kMaxRecordSize || static_cast<uint64_t>(size) > length - offset - 8)
    {
        return false;
    }
    record.offset = offset;
    record.header = words[0];
    record.size = words[1];
    return true;
}
