/*
 * Turns chunk payloads, binary or text, into typed values and supplies the table that ties type
 * names to ids and factories. Fixed-size values, strings and hashes live inside their chunk, so
 * m_Value is set once by the constructor and is not owned. Arrays point m_Value into the payload
 * after a binary read, so that payload must outlive their use, or at an owned block after a text
 * read. Text readers pass one position from number to number, while arrays also walk the tokens
 * themselves to find where each element starts.
 */
#include "file/qzfile_chunktypes.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix3f.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzmatrix4f.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/numerics/qzvector4d.h"
#include "core/numerics/qzvector4f.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "core/strings/qztextform.h"
#include "file/qzfile_chunktype.h"

#include <cstring>
#include <type_traits>

namespace
{
// Readers of one number from a value text, each continuing at position (0 when nothing can be read).
int32_t ReadInt32(const qzstring& text, uint64_t& position)
{
    return int32_t(qzstring_ParseInt64(text, position, 64)); // the low 32 bits
}

uint32_t ReadUInt32(const qzstring& text, uint64_t& position)
{
    return uint32_t(qzstring_ParseUInt64(text, position));
}

int64_t ReadInt64(const qzstring& text, uint64_t& position)
{
    return qzstring_ParseInt64(text, position, 64);
}

uint64_t ReadUInt64(const qzstring& text, uint64_t& position)
{
    return qzstring_ParseUInt64(text, position);
}

uint8_t ReadUInt8(const qzstring& text, uint64_t& position)
{
    // The cast keeps the low 8 bits and does not clamp: a parsed 300 is stored as 44.
    return uint8_t(qzstring_ParseUInt64(text, position));
}

uint16_t ReadUInt16(const qzstring& text, uint64_t& position)
{
    return uint16_t(qzstring_ParseUInt64(text, position));
}

float ReadFloat32(const qzstring& text, uint64_t& position)
{
    return qzstring_ParseFloat32(text, position);
}

double ReadFloat64(const qzstring& text, uint64_t& position)
{
    return qzstring_ParseFloat64(text, position);
}

// A float32 whose exponent bits are zero and mantissa is not (a denormal) is stored as +0.
float FlushDenormal(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // Zeros have an empty mantissa and pass unchanged, so -0 keeps its sign, while a negative
    // denormal becomes +0. Bits 0x00000001 give 0, and 0x00800000, the smallest normal value, is
    // kept.
    return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0 ? 0.0f : value;
}

uint32_t LoadUInt32(const uint8_t* bytes)
{
    // Little-endian from single bytes, so the address needs no alignment: 01 02 00 00 gives 513.
    // Each byte is widened before its shift, because a byte promoted to int could overflow when
    // shifted by 24.
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

// A value of kCount elements kept inline; elements read in stored order (matrices too, which start from
// their default, the identity).
template <typename Value, typename Element, Element (*Read)(const qzstring&, uint64_t&)>
class qzfile_chunk_fixed : public qzfile_chunk
{
public:
    // Both readers move the value with memcpy through an array of elements, which needs a
    // trivially copyable type made of a whole number of them.
    static_assert(std::is_trivially_copyable_v<Value> && sizeof(Value) % sizeof(Element) == 0);
    static constexpr uint64_t kCount = sizeof(Value) / sizeof(Element);

    qzfile_chunk_fixed() { m_Value = &m_Data; }

    void ReadText(const qzstring& text) override
    {
        Element elements[kCount];
        uint64_t position = 0;
        for (Element& element : elements)
        {
            // Reads past the last number give 0, so "1 2" read into three floats stores 1, 2, 0. A
            // short text therefore also overwrites a matrix's identity default.
            element = Read(text, position);
        }
        std::memcpy(&m_Data, elements, sizeof(m_Data));
    }

    bool ReadBinary(const uint8_t* payload, uint64_t length) override
    {
        // A short payload leaves the earlier value in place. Surplus bytes are ignored and still
        // count as success.
        if (payload == nullptr || length < sizeof(Value))
        {
            return false;
        }
        Element elements[kCount];
        // The copy copes with a payload at any alignment. Elements are taken in the byte order of
        // the host, unlike the counts, which LoadUInt32 assembles.
        std::memcpy(elements, payload, sizeof(elements));
        if constexpr (std::is_same_v<Element, float>)
        {
            // Doubles, floats read from text and the elements of arrays do not pass through this
            // flush.
            for (float& element : elements)
            {
                element = FlushDenormal(element);
            }
        }
        std::memcpy(&m_Data, elements, sizeof(m_Data));
        return true;
    }

private:
    Value m_Data{};
};

// The value in memory is a bool although its binary form takes four bytes, so a caller copying it
// out by size must use a bool and not a 32-bit integer.
class qzfile_chunk_bool : public qzfile_chunk
{
public:
    qzfile_chunk_bool() { m_Value = &m_Data; }

    // Only four units are compared, so "trueish" is true and "True" is not.
    void ReadText(const qzstring& text) override
    {
        uint64_t i = 0;
        while (i < text.GetLength() && text[i] == u' ')
        {
            ++i;
        }
        // i never exceeds the length, so the unsigned subtraction cannot wrap. The length test has
        // to come first, as it guards the four index reads.
        m_Data = text.GetLength() - i >= 4 && text[i] == u't' && text[i + 1] == u'r' && text[i + 2] == u'u' &&
                 text[i + 3] == u'e';
    }

    bool ReadBinary(const uint8_t* payload, uint64_t length) override
    {
        if (payload == nullptr || length < 4)
        {
            return false;
        }
        // All four bytes count: 00 01 00 00 is true although its first byte is zero.
        m_Data = LoadUInt32(payload) != 0;
        return true;
    }

private:
    bool m_Data = false;
};

// Binary text: uint32 length L, 4 bytes not read, L 8-bit characters from offset 8, one unit per byte, ending
// early at a zero byte. L is clamped to the payload; false when it had to be.
bool ReadPayloadText(const uint8_t* payload, uint64_t length, qzstring& text)
{
    // Cleared before the length check, so a failed read leaves an empty text and not the previous
    // one.
    text.Clear();
    if (payload == nullptr || length < 8)
    {
        return false;
    }
    const uint64_t stored = LoadUInt32(payload);
    // The check above keeps length - 8 from wrapping. With length 12 and a stored length of 10, n
    // is 4 and the result is false, but the four characters are kept.
    const uint64_t n = stored < length - 8 ? stored : length - 8;
    for (uint64_t i = 0; i < n && payload[8 + i] != 0; ++i)
    {
        // Bytes are widened and not decoded as UTF-8: 0xE9 becomes the unit 0x00E9.
        text.AppendChar(char16_t(payload[8 + i]));
    }
    // Only the stored length decides the result; stopping early at a zero byte is still a success.
    return stored <= length - 8;
}

// m_Value points at the qzstring object and not at its characters; qzfile::GetValue relies on this
// when it casts the pointer back.
class qzfile_chunk_string8 : public qzfile_chunk
{
public:
    qzfile_chunk_string8() { m_Value = &m_Text; }

    void ReadText(const qzstring& text) override { m_Text = text; }

    bool ReadBinary(const uint8_t* payload, uint64_t length) override
    {
        return ReadPayloadText(payload, length, m_Text);
    }

private:
    qzstring m_Text;
};

// The name id of the text, computed directly (the cache is not consulted).
class qzfile_chunk_stringhash : public qzfile_chunk
{
public:
    qzfile_chunk_stringhash() { m_Value = &m_Hash; }

    void ReadText(const qzstring& text) override
    {
        m_Hash = qzstringhash::FromUtf16(text.GetData(), text.GetLength()).GetValue();
    }

    bool ReadBinary(const uint8_t* payload, uint64_t length) override
    {
        qzstring text;
        const bool whole = ReadPayloadText(payload, length, text);
        // Hashes whatever text was recovered, even after clamping. A payload under 8 bytes thus
        // sets the hash of the empty text and does not keep the old one.
        ReadText(text);
        return whole;
    }

private:
    uint64_t m_Hash = 0;
};

// Counted array: uint32 count at 0, 4 bytes not read, the elements packed from 8. From binary the value
// points into the payload (not owned); from text it is an owned block of the same layout.
template <typename Element, uint64_t kComponents, Element (*Read)(const qzstring&, uint64_t&)>
class qzfile_chunk_array : public qzfile_chunk
{
public:
    static constexpr uint64_t kElementSize = sizeof(Element) * kComponents;

    uint32_t GetCount() const override { return m_Count; }

    // Skips the count and the 4 unread bytes. The result is not null for an empty array that was
    // read successfully, so callers must go by GetCount before reading elements.
    const void* GetData() const override { return m_Value != nullptr ? static_cast<uint8_t*>(m_Value) + 8 : nullptr; }

    bool ReadBinary(const uint8_t* payload, uint64_t length) override
    {
        ReleaseValue();
        // ReleaseValue clears the pointer only for an owned block; one into an earlier payload has
        // to be dropped here. Resetting first also means that a failed read leaves an empty array.
        m_Value = nullptr;
        m_Count = 0;
        if (payload == nullptr || length < 8)
        {
            return false;
        }
        const uint64_t stored = LoadUInt32(payload);
        // Whole elements only: with length 40 and three-float elements, room is 32 / 12 = 2. A
        // stored count of 5 then gives m_Count 2 and the result false.
        const uint64_t room = (length - 8) / kElementSize;
        m_Count = uint32_t(stored < room ? stored : room);
        // Read-only like the rest of the file image; the pointer type is shared with owned values.
        m_Value = const_cast<uint8_t*>(payload);
        return stored <= room;
    }

    // "N e1 e2 ...": N is clamped to the elements the text holds, so a short text is never read past its end
    // and a huge N allocates nothing large. Tokens are separated by runs of spaces.
    void ReadText(const qzstring& text) override
    {
        ReleaseValue();
        m_Value = nullptr;
        m_Count = 0;
        uint64_t position = 0;
        uint64_t n = ReadUInt64(text, position);
        // Counted before allocating, so the size of the block follows the text and not the number
        // it claims.
        const uint64_t present = CountElements(text);
        n = n < present ? n : present;
        // m_Count and the count in the block are 32 bits wide; this bound also keeps the size
        // computed below from overflowing.
        n = n < UINT32_MAX ? n : UINT32_MAX;
        auto* block = static_cast<uint8_t*>(qzmemory_Allocate(8 + n * kElementSize, true));
        // On failure the chunk stays an empty array with a null value. An N of 0 does not end up
        // here by itself, since it still asks for the 8 header bytes.
        if (block == nullptr)
        {
            return;
        }
        const auto count = uint32_t(n);
        std::memcpy(block, &count, sizeof(count));
        m_Value = block;
        // Without this flag ReleaseValue would leave the block allocated.
        m_OwnsValue = 1;
        m_Count = count;
        // The cursor starts on the count token, and each element begins by skipping the token
        // before it. In "2 1 2 3 4 5 6" with three components, the first element starts at index
        // 2, the inner loop stops at index 6, and the second starts at index 8.
        uint64_t cursor = SkipSpaces(text, 0);
        for (uint64_t e = 0; e < n; ++e)
        {
            cursor = SkipSpaces(text, SkipToken(text, cursor));
            // Numbers are parsed with a copy of the cursor. Elements are located by tokens alone,
            // so a token the parser leaves half read, such as "1x", cannot shift the start of
            // later elements.
            uint64_t read = cursor;
            Element components[kComponents];
            for (Element& component : components)
            {
                component = Read(text, read);
            }
            std::memcpy(block + 8 + e * kElementSize, components, kElementSize);
            // The further components' tokens; the next element skips the last one.
            for (uint64_t k = 1; k < kComponents; ++k)
            {
                cursor = SkipSpaces(text, SkipToken(text, cursor));
            }
        }
    }

private:
    static uint64_t SkipToken(const qzstring& text, uint64_t i)
    {
        // Only a space ends a token, so numbers separated by tabs form a single token. At the end
        // of the text both helpers return the position unchanged, which makes further steps
        // harmless.
        while (i < text.GetLength() && text[i] != u' ')
        {
            ++i;
        }
        return i;
    }

    static uint64_t SkipSpaces(const qzstring& text, uint64_t i)
    {
        while (i < text.GetLength() && text[i] == u' ')
        {
            ++i;
        }
        return i;
    }

    // Elements whose first token lies inside the text, walked with the same steps as ReadText.
    static uint64_t CountElements(const qzstring& text)
    {
        uint64_t present = 0;
        uint64_t cursor = SkipSpaces(text, 0);
        while (true)
        {
            // Passes the count token first, then the last token of the previous element. "2 1 2 3
            // 4" with three components counts 2, because the second element starts at the 4; its
            // two missing components are then read as 0.
            cursor = SkipSpaces(text, SkipToken(text, cursor));
            if (cursor >= text.GetLength())
            {
                return present;
            }
            ++present;
            for (uint64_t k = 1; k < kComponents; ++k)
            {
                cursor = SkipSpaces(text, SkipToken(text, cursor));
            }
        }
    }

    // The clamped count. The payload's own count is left as stored and may be larger, so element
    // loops must use this one.
    uint32_t m_Count = 0;
};

template <typename Value, typename Element, Element (*Read)(const qzstring&, uint64_t&)>
using fixed_type = qzfile_chunktype_of<qzfile_chunk_fixed<Value, Element, Read>>;

// kComponents is the number of values in one array element, so vector arrays are described as 3 or
// 4 floats without naming a vector type.
template <typename Element, uint64_t kComponents, Element (*Read)(const qzstring&, uint64_t&)>
using array_type = qzfile_chunktype_of<qzfile_chunk_array<Element, kComponents, Read>>;

// clang-format off
const qzfile_chunktype s_File(0x553cf4296aab1edcull);
// Each id here is repeated in the table below and the two must agree: the factory stamps its own
// id on the chunk, while the table gives the id for the name.
const qzfile_chunktype_of<qzfile_chunk_bool> s_Bool(0xc101010101010101ull);
const fixed_type<int32_t, int32_t, ReadInt32> s_Int32(0xc34634723ed123a2ull);
const fixed_type<uint32_t, uint32_t, ReadUInt32> s_UInt32(0xc23e709884af8c9eull);
const fixed_type<int64_t, int64_t, ReadInt64> s_Int64(0x9fde9219ac209addull);
const fixed_type<uint64_t, uint64_t, ReadUInt64> s_UInt64(0xf382702ad28e62bcull);
const fixed_type<float, float, ReadFloat32> s_Float32(0xb8eaac75a0647f08ull);
const fixed_type<double, double, ReadFloat64> s_Float64(0xb82349a9e5cba34full);
const fixed_type<qzvector3f, float, ReadFloat32> s_Vector3f(0xa343cd24ade23425ull);
const fixed_type<qzvector4f, float, ReadFloat32> s_Vector4f(0x64457f37658e3789ull);
const fixed_type<qzmatrix3f, float, ReadFloat32> s_Matrix3f(0xa318431234564758ull);
const fixed_type<qzmatrix4f, float, ReadFloat32> s_Matrix4f(0xa428431234564758ull);
const fixed_type<qzvector2d, double, ReadFloat64> s_Vector2d(0xba736781080a9c0full);
const fixed_type<qzvector3d, double, ReadFloat64> s_Vector3d(0xa343a2d3a4c23425ull);
const fixed_type<qzvector4d, double, ReadFloat64> s_Vector4d(0x6445a21d8de3a4c9ull);
const fixed_type<qzmatrix3d, double, ReadFloat64> s_Matrix3d(0xa318435745784758ull);
const fixed_type<qzmatrix4d, double, ReadFloat64> s_Matrix4d(0x39890127a0ef821aull);
const qzfile_chunktype_of<qzfile_chunk_string8> s_String8(0xa428768cbd736e62ull);
const qzfile_chunktype_of<qzfile_chunk_stringhash> s_StringHash(0xa19fe82145ac8924ull);
const array_type<uint8_t, 1, ReadUInt8> s_VecnUInt8(0xaf71235123426888ull);
const array_type<uint16_t, 1, ReadUInt16> s_VecnUInt16(0xab74e35153b48b43ull);
const array_type<uint32_t, 1, ReadUInt32> s_VecnUInt32(0xaf72e25d5a346b42ull);
const array_type<int32_t, 1, ReadInt32> s_VecnInt32(0xaf7822e52657d842ull);
const array_type<float, 1, ReadFloat32> s_VecnFloat32(0xafea342342429bb2ull);
const array_type<double, 1, ReadFloat64> s_VecnFloat64(0xdd64a342cfea2933ull);
const array_type<float, 3, ReadFloat32> s_VecnVector3f(0xa4f5e7c293abd5bbull);
const array_type<float, 4, ReadFloat32> s_VecnVector4f(0xa3464f5e7c29cc64ull);

// Rows with a null factory give a name its id only; CreateChunk documents a generic chunk carrying
// the id for them. The rows hold addresses of the factories above, so a new value type needs both
// a factory and a row.
const qzfile_chunktype_entry s_Table[] = {
    {"file", 0x553cf4296aab1edcull, &s_File},
    {"compress", 0xda0977ba6de84e16ull, nullptr},
    {"dictionary", 0x64f3e3ea7ade1031ull, nullptr},
    {"generic", 0x8556c55368cf7e85ull, nullptr},
    {"bool", 0xc101010101010101ull, &s_Bool},
    {"int32", 0xc34634723ed123a2ull, &s_Int32},
    {"uint32", 0xc23e709884af8c9eull, &s_UInt32},
    {"int64", 0x9fde9219ac209addull, &s_Int64},
    {"uint64", 0xf382702ad28e62bcull, &s_UInt64},
    {"float32", 0xb8eaac75a0647f08ull, &s_Float32},
    {"float64", 0xb82349a9e5cba34full, &s_Float64},
    {"qzvector3f", 0xa343cd24ade23425ull, &s_Vector3f},
    {"qzvector4f", 0x64457f37658e3789ull, &s_Vector4f},
    {"qzmatrix3f", 0xa318431234564758ull, &s_Matrix3f},
    {"qzmatrix4f", 0xa428431234564758ull, &s_Matrix4f},
    {"qzvector2d", 0xba736781080a9c0full, &s_Vector2d},
    {"qzvector3d", 0xa343a2d3a4c23425ull, &s_Vector3d},
    {"qzvector4d", 0x6445a21d8de3a4c9ull, &s_Vector4d},
    {"qzmatrix3d", 0xa318435745784758ull, &s_Matrix3d},
    {"qzmatrix4d", 0x39890127a0ef821aull, &s_Matrix4d},
    {"string8", 0xa428768cbd736e62ull, &s_String8},
    {"qzstringhash", 0xa19fe82145ac8924ull, &s_StringHash},
    {"vecnuint8", 0xaf71235123426888ull, &s_VecnUInt8},
    {"vecnuint16", 0xab74e35153b48b43ull, &s_VecnUInt16},
    {"vecnuint32", 0xaf72e25d5a346b42ull, &s_VecnUInt32},
    {"vecnint32", 0xaf7822e52657d842ull, &s_VecnInt32},
    {"vecnfloat32", 0xafea342342429bb2ull, &s_VecnFloat32},
    {"vecnfloat64", 0xdd64a342cfea2933ull, &s_VecnFloat64},
    {"vecnqzvector3f", 0xa4f5e7c293abd5bbull, &s_VecnVector3f},
    {"vecnqzvector4f", 0xa3464f5e7c29cc64ull, &s_VecnVector4f},
};
// clang-format on
} // namespace

const qzfile_chunktype_entry* qzfile_GetChunkTypeTable(uint64_t& count)
{
    // Derived from the array, so a new row is counted without a change here. The rows are static
    // storage and the caller must not free them.
    count = sizeof(s_Table) / sizeof(s_Table[0]);
    return s_Table;
}
