/*
 * Serialises named values into one growing byte list and puts a root header in front of it on
 * request. Each typed Add method turns its value into a payload and ends in AddChunk, which
 * appends header, payload and zero padding to m_Children. GetBytes copies that list behind a fresh
 * root header and leaves the writer unchanged, so more chunks can be added afterwards and the next
 * GetBytes or Save includes them.
 */
#include "file/qzfile_writer.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "core/sys/qzsysfile.h"
#include "file/qzfile.h"

#include <cstring>

namespace
{
constexpr uint64_t kChunkHeaderSize = 32; // type id, name id, total size, first child offset
constexpr uint64_t kAlignment = 8;   // every payload is padded to it

void AppendBytes(qzlist<uint8_t>& out, const void* data, uint64_t size)
{
    // An empty array may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size == 0)
    {
        return;
    }
    const uint64_t at = out.count;
    // Doubling keeps many small appends cheap: with 90 of 100 bytes used, adding 20 reserves 200,
    // while adding 150 reserves the 240 needed.
    if (at + size > out.capacity)
    {
        out.Reserve(at + size > 2 * out.capacity ? at + size : 2 * out.capacity); // Resize alone grows exactly
    }
    out.Resize(at + size);
    std::memcpy(out.data + at, data, size);
}

void AppendWord(qzlist<uint8_t>& out, uint64_t word)
{
    AppendBytes(out, &word, sizeof(word));
}

void AppendHeader(qzlist<uint8_t>& out, uint64_t typeId, uint64_t nameId, uint64_t total, uint64_t firstChild)
{
    AppendWord(out, typeId);
    AppendWord(out, nameId);
    AppendWord(out, total);
    AppendWord(out, firstChild);
}

uint64_t Padded(uint64_t size)
{
    // Rounds up to a multiple of 8: 13 gives 20 / 8 * 8 = 16, while 0 and 16 stay as they are.
    return (size + kAlignment - 1) / kAlignment * kAlignment;
}

uint64_t TypeId(const char* typeName)
{
    return qzfile::GetTypeId(qzstring::ConstructFromChars(~0ull, typeName));
}
} // namespace

void qzfile_writer::AddChunk(const char* typeName, std::string_view name, const void* payload, uint64_t size)
{
    const uint64_t padded = Padded(size);
    // The first-child offset equals the total size, which leaves no room for children. A 4-byte
    // int32 is padded to 8, so both are 40.
    AppendHeader(m_Children, TypeId(typeName), qzstringhash::FromBytes(name.data(), name.size()).value,
                 kChunkHeaderSize + padded, kChunkHeaderSize + padded);
    AppendBytes(m_Children, payload, size);
    // The padding is at most 7 bytes, so one 8-byte zero word covers it.
    const uint64_t zeros = 0;
    AppendBytes(m_Children, &zeros, padded - size);
}

void qzfile_writer::AddArray(const char* typeName, std::string_view name, const void* values, uint32_t count,
                             uint64_t elementSize)
{
    // Counted arrays: uint32 count, 4 bytes not read, the elements.
    qzlist<uint8_t> payload;
    // Widening the count to 64 bits fills the four unread bytes with zeros. Three int32 values
    // give a payload of 8 + 12 = 20 bytes.
    const uint64_t countWord = count;
    AppendBytes(payload, &countWord, sizeof(countWord));
    AppendBytes(payload, values, uint64_t(count) * elementSize);
    AddChunk(typeName, name, payload.data, payload.count);
}

void qzfile_writer::AddInt32(std::string_view name, int32_t value)
{
    AddChunk("int32", name, &value, sizeof(value));
}

void qzfile_writer::AddInt64(std::string_view name, int64_t value)
{
    AddChunk("int64", name, &value, sizeof(value));
}

void qzfile_writer::AddFloat32(std::string_view name, float value)
{
    AddChunk("float32", name, &value, sizeof(value));
}

void qzfile_writer::AddString8(std::string_view name, const qzstring& text)
{
    // uint32 length, 4 bytes not read, one byte a character.
    qzlist<uint8_t> payload;
    const uint64_t length = text.GetLength();
    AppendBytes(payload, &length, sizeof(length));
    for (uint64_t i = 0; i < length; ++i)
    {
        const char16_t unit = text[i];
        payload.PushBack(unit <= 0xFF ? uint8_t(unit) : uint8_t('?'));
    }
    AddChunk("string8", name, payload.data, payload.count);
}

void qzfile_writer::AddInt32Array(std::string_view name, const int32_t* values, uint32_t count)
{
    AddArray("vecnint32", name, values, count, sizeof(int32_t));
}

void qzfile_writer::AddFloat32Array(std::string_view name, const float* values, uint32_t count)
{
    AddArray("vecnfloat32", name, values, count, sizeof(float));
}

void qzfile_writer::AddUInt8Array(std::string_view name, const uint8_t* values, uint32_t count)
{
    AddArray("vecnuint8", name, values, count, 1);
}

qzlist<uint8_t> qzfile_writer::GetBytes() const
{
    qzlist<uint8_t> bytes;
    bytes.Reserve(kChunkHeaderSize + m_Children.count);
    // The root has no payload, so its first child starts at offset 32; with nothing added the
    // total is 32 as well.
    AppendHeader(bytes, TypeId("file"), qzstringhash::FromBytes("root", 4).value, kChunkHeaderSize + m_Children.count,
                 kChunkHeaderSize);
    AppendBytes(bytes, m_Children.data, m_Children.count);
    return bytes;
}

bool qzfile_writer::Save(const qzstring& path) const
{
    return qzsysfile_WriteFile(path, GetBytes());
}
