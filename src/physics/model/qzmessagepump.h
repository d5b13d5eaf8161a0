#pragma once
#include "core/memory/qzlist.h"

#include <bit>
#include <cstdint>

struct qzquaterniond;
struct qzvector3d;

static_assert(std::endian::native == std::endian::little, "records are stored in the host's little-endian order");

// One record as a walk of a pump sees it. Offsets index the bytes of the pump that was walked.
struct qzmessagepump_record
{
    uint64_t offset = 0; // of the header
    uint32_t header = 0; // as stored: id bits 0-25, local-only 26, interpolate 27, value type 28-31
    uint32_t size = 0;   // payload bytes; the record ends within the walked bytes

    uint32_t GetID() const { return header & 0xFFFFFFu; } // readers route by bits 0-23 only

    uint32_t GetType() const { return header >> 28; }

    bool IsInterpolated() const { return (header >> 27 & 1u) != 0; }

    bool IsLocalOnly() const { return (header >> 26 & 1u) != 0; }

    uint64_t GetPayloadOffset() const { return offset + 8; }

    uint64_t GetNextOffset() const { return offset + 8 + size; }
};

// Byte buffer of packed message records ({header, uint32 payload size, payload}, little-endian, end to
// end): the form in which a model's state leaves its components for the scene, recordings and the
// network. The limit is a soft cap that BeginMessage and AppendPump respect and Append ignores.
// Not locked: one thread writes or reads a pump at a time.
class qzmessagepump
{
public:
    // clang-format off
    enum class ValueType : uint32_t
    {
        Event = 0,         // no payload
        Int32 = 1,         // 4 bytes
        Float64 = 2,       // 8 bytes, blended linearly
        Vector3 = 3,       // 3 float64
        Position = 4,      // 3 float64, followed by its velocity as a Vector3 record
        Quaternion = 6,    // 4 float64 in stored order
        Float64Array = 7,  // size / 8 float64
        Vector3Array = 8,  // size / 24 vectors
        Bytes = 9,         // raw, never blended
        FourDoubles = 10,  // 4 float64, never blended
        BodyFrame = 11,    // uint64 key, uint64, uint64 flag, 12 float64, quaternion, 3 float64
    };
    // clang-format on

    static constexpr uint32_t kDefaultLimit = 100000;      // bytes, every pump of the program
    static constexpr uint32_t kTimeRecordNumber = 20;      // message number of a model's time record
    static constexpr uint32_t kLocalOnlyBit = 1u << 26;    // stays on this machine
    static constexpr uint32_t kInterpolateBit = 1u << 27;  // may be blended with another sample
    static constexpr uint32_t kMaxRecordSize = 0x7FFFFFF8; // a size field at or above this ends a walk
    static constexpr uint32_t kBodyFrameSize = 176;

    explicit qzmessagepump(uint32_t limit = kDefaultLimit);

    // The id of message number within the model of that index: ((index + 1) << 16) | number.
    static uint32_t MakeID(uint32_t modelIndex, uint32_t number) { return ((modelIndex + 1) << 16) | number; }

    // Raw bytes; a full buffer grows to capacity × 3/2 + 64 bytes. The limit is not consulted.
    void Append(const void* bytes, uint64_t count);
    void AppendDouble(double x);
    void AppendUInt64(uint64_t v);

    // Writes the header and size unless length + size reaches the limit (the 8 header bytes are not
    // counted); the caller then appends exactly size payload bytes. The id is ORed in unmasked.
    bool BeginMessage(uint32_t id, bool interpolate, bool localOnly, ValueType type, uint32_t size);
    // Complete records of another pump, all or nothing against the limit; a refusal is logged.
    bool AppendPump(const uint8_t* bytes, uint64_t count);

    // Each writes one record and returns whether it fit. Byte payloads that are not a multiple of 4
    // long get zero padding, so records stay 4-byte aligned.
    bool SendBytes(uint32_t id, const void* data, uint32_t size);
    bool SendBytesMarked(uint32_t id, const void* data, uint32_t size); // local-only
    bool SendVector3(uint32_t id, const qzvector3d& v);
    // Two records: the position under id, directly followed by the velocity under id2 (Hermite blend).
    bool SendPositionVelocity(uint32_t id, const qzvector3d& p, uint32_t id2, const qzvector3d& v);
    bool SendQuaternion(uint32_t id, const qzquaterniond& q);
    bool SendFourDoubles(uint32_t id, double a, double b, double c, double d);
    bool SendFloat64(uint32_t id, double x);
    bool SendEvent(uint32_t id);
    // The time record that opens a model's messages: scene time and wall time, s (raw bytes, no flags).
    bool SendTime(uint32_t id, double sceneTime, double wallTime);

    void Clear() { m_Buffer.count = 0; } // keeps the storage and the limit

    // Only grows, so a writer that reserved its frame once allocates nothing per frame.
    void Reserve(uint64_t bytes);

    // The record at offset of a walk over length bytes. False, and the walk ends, when no whole header
    // remains, when the size field read as int32 is negative or at least kMaxRecordSize, or when the
    // payload would pass the end: bytes from the network and recordings are outside input.
    static bool ReadRecord(const uint8_t* data, uint64_t length, uint64_t offset, qzmessagepump_record& record);

    bool ReadRecord(uint64_t offset, qzmessagepump_record& record) const
    {
        return ReadRecord(m_Buffer.data, m_Buffer.count, offset, record);
    }

    // Calls visit(record) for every record in order: the walk of every reader.
    template <typename Visit> void ForEachRecord(Visit&& visit) const
    {
        qzmessagepump_record record;
        for (uint64_t offset = 0; ReadRecord(offset, record); offset = record.GetNextOffset())
        {
            visit(record);
        }
    }

    const uint8_t* GetData() const { return m_Buffer.data; }

    uint8_t* GetData() { return m_Buffer.data; }

    uint64_t GetLength() const { return m_Buffer.count; }

    uint64_t GetCapacity() const { return m_Buffer.capacity; }

    uint32_t GetLimit() const { return m_Limit; }

    void SetLimit(uint32_t limit) { m_Limit = limit; }

private:
    bool SendPadded(uint32_t id, bool localOnly, const void* data, uint32_t size);
    bool SendDoubles(uint32_t id, bool interpolate, ValueType type, const double* values, uint32_t count);

    qzlist<uint8_t, 64> m_Buffer;     // the records end to end
    uint32_t m_Limit = kDefaultLimit; // bytes
};
