/*
 * Converts single values to and from UTF-16 text, 8-bit tokens and binary payloads, with one
 * qzmember_codec specialization per value type. Text readers parse from the front of the string,
 * token readers parse one number per token, and most fixed-size binary readers go through ReadRaw,
 * while both string types share ReadStringPayload. The writers append to the caller's string or
 * list, so values can be written one after another. The binary readers check sizes but cannot tell
 * which type was written, so ToBinary and FromBinary of a type must agree on the layout and have
 * to be changed together.
 */
#include "core/types/qzmember_codec.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector2f.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzbyteform.h"
#include "core/strings/qzinputnames.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "core/strings/qztextform.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmessagepumpid.h"

#include <bit>
#include <cstring>
#include <type_traits>

// Payloads are copies of the in-memory values, which are little-endian here.
static_assert(std::endian::native == std::endian::little);
// These structs are copied whole, so padding or an added member would end up in the payload. The
// sizes pin them to three floats, four doubles and one uint32.
static_assert(sizeof(qzvector3f) == 12 && sizeof(qzquaterniond) == 32 && sizeof(qzmessagepumpid) == 4);

namespace
{
// Copies the value's bytes in memory order and adds no length or padding, so the reader must know
// the size from the type. A size of 0 appends nothing.
void AppendPayloadRaw(qzlist<uint8_t>& bytes, const void* value, uint64_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(value);
    for (uint64_t i = 0; i < size; ++i)
    {
        bytes.PushBack(p[i]);
    }
}

// Reads a fixed-size value, all or nothing: a short payload leaves value as it was and answers 0.
// Surplus bytes are ignored; with 10 bytes and a T of 8, the answer is 8 and the last 2 stay for
// the caller.
template <typename T> uint64_t ReadRaw(T& value, const uint8_t* data, uint64_t size)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (size < sizeof(T))
    {
        return 0;
    }
    // A payload can begin at any address, so the bytes are copied; reading through a cast T
    // pointer would require the alignment of T.
    std::memcpy(static_cast<void*>(&value), data, sizeof(T));
    return sizeof(T);
}

// Parses from the start of the text and drops the end position, so the caller doesn't learn
// whether characters followed the number. The result is 64 bits wide, and the codecs of narrower
// types cut it down themselves.
uint64_t ParseUnsigned(const qzstring& text)
{
    uint64_t position = 0;
    return qzstring_ParseUInt64(text, position);
}

// The position belongs to the caller and is passed through by reference, which lets ParseDoubles
// read several numbers from one text.
double ParseDouble(const qzstring& text, uint64_t& position)
{
    return qzstring_ParseFloat64(text, position);
}

// Reads count successive float64 components; components the text lacks read 0.
void ParseDoubles(const qzstring& text, double* out, int count)
{
    // One position serves the whole loop; resetting it inside would read the first component count
    // times.
    uint64_t position = 0;
    for (int i = 0; i < count; ++i)
    {
        out[i] = ParseDouble(text, position);
    }
}

// The float32 counterpart of ParseDoubles. It uses the float32 parser directly instead of
// narrowing a double, which would round twice. The out array must have room for count values.
void ParseFloats(const qzstring& text, float* out, int count)
{
    uint64_t position = 0;
    for (int i = 0; i < count; ++i)
    {
        out[i] = qzstring_ParseFloat32(text, position);
    }
}

// A token holds one number, so parsing starts at 0 in each call, unlike ParseDouble, which
// continues at the caller's position.
double TokenDouble(const qzstring_u8& token)
{
    uint64_t position = 0;
    return qzstring_u8_ParseFloat64(token, position);
}

float TokenFloat(const qzstring_u8& token)
{
    uint64_t position = 0;
    return qzstring_u8_ParseFloat32(token, position);
}

// Answers the full 64-bit number; the uint8_t, uint16_t, uint32_t and pump id codecs narrow it
// with a cast.
uint64_t TokenUnsigned(const qzstring_u8& token)
{
    uint64_t position = 0;
    return qzstring_u8_ParseUInt64(token, position);
}

// A string payload: uint64 length (its low 32 bits count), then at most that many bytes, ending early at a
// zero byte; padded to a multiple of 8. Only bytes inside the payload are read, whatever the length says.
uint64_t ReadStringPayload(const uint8_t* data, uint64_t size, const uint8_t*& chars, uint64_t& count)
{
    // Without a complete length field, chars and count are left as they were, so callers test for
    // a result of 0 before using them.
    if (size < 8)
    {
        return 0;
    }
    uint64_t length = 0;
    std::memcpy(&length, data, 8);
    // A stored 0x100000005 therefore counts as 5. The mask also keeps the rounding below from
    // overflowing.
    length &= 0xFFFFFFFFu;
    // Cannot wrap around, because sizes below 8 have already returned.
    const uint64_t available = size - 8;
    if (length > available)
    {
        // A damaged or cut file: keep what the payload holds rather than read past it.
        qzsysdebug::Debug(false, "qzmember", "WARNING: string of %u bytes in a payload of %u\n", length, available);
    }
    // Points into the payload without copying, so it is valid only as long as data is. No
    // terminator is promised, so the text must be taken together with count.
    chars = data + 8;
    count = 0;
    const uint64_t limit = length < available ? length : available;
    // The bound is tested before the byte is read; in the other order a text that fills the
    // payload would be read one byte past its end.
    while (count < limit && chars[count] != 0)
    {
        ++count;
    }
    // Rounds the stated length, not count, so a zero byte inside the text doesn't shift the start
    // of the next payload. Length 5 gives 8 + 8 = 16, length 8 also gives 16, and length 0 gives
    // 8.
    const uint64_t padded = 8 + ((length + 7) & ~uint64_t(7));
    // A cut payload takes up what there is: length 20 asks for 8 + 24 = 32 bytes, but with a size
    // of 16 the answer is 16, which keeps the caller inside its data.
    return padded < size ? padded : size;
}

// Writes the layout that ReadStringPayload reads. Five characters give 8 length bytes, 5 text
// bytes and 3 zeros, 16 in all. The length excludes the padding. A zero byte within text is
// written, but reading stops there.
void AppendStringPayload(qzlist<uint8_t>& bytes, const char* text, uint64_t length)
{
    AppendPayloadRaw(bytes, &length, 8);
    AppendPayloadRaw(bytes, text, length);
    // Counts from length up to the next multiple of 8, so a length that is already a multiple, 0
    // included, gets no padding.
    for (uint64_t i = length; i % 8 != 0; ++i)
    {
        bytes.PushBack(0);
    }
}

// The length test comes first, so shorter texts are not indexed. The comparison is case-sensitive:
// "True" is false, while "true1" passes.
bool IsTrueText(const char16_t* units, uint64_t length)
{
    return length >= 4 && units[0] == u't' && units[1] == u'r' && units[2] == u'u' && units[3] == u'e';
}
} // namespace

// bool: "true" only for a text of at least 4 characters that begins so; any other spelling is false.
void qzmember_codec<bool>::ToText(qzstring& text, const bool& value)
{
    qzstring_AppendBool(text, value);
}

void qzmember_codec<bool>::FromText(bool& value, const qzstring& text)
{
    value = IsTrueText(text.GetData(), text.GetLength());
}

// The same rule as IsTrueText, applied to bytes. The length test keeps memcmp within the token.
void qzmember_codec<bool>::FromTokens(bool& value, const qzstring_u8* tokens)
{
    const qzstring_u8& t = tokens[0];
    value = t.GetLength() >= 4 && std::memcmp(t.GetData(), "true", 4) == 0;
}

// Takes exactly one byte, 1 or 0, with no padding after it.
void qzmember_codec<bool>::ToBinary(qzlist<uint8_t>& bytes, const bool& value)
{
    bytes.PushBack(value ? 1 : 0);
}

uint64_t qzmember_codec<bool>::FromBinary(bool& value, const uint8_t* data, uint64_t size)
{
    if (size < 1)
    {
        return 0;
    }
    // Compares instead of copying through ReadRaw: a stored byte such as 2 is a plain true here,
    // whereas copied into a bool it would not be a valid value.
    value = data[0] != 0;
    return 1;
}

void qzmember_codec<int32_t>::ToText(qzstring& text, const int32_t& value)
{
    text.Append(qzstring_ConstructFromInt64(value, 0));
}

void qzmember_codec<int32_t>::FromText(int32_t& value, const qzstring& text)
{
    uint64_t position = 0;
    // The cast keeps the low 32 bits, so a parsed 4294967297 becomes 1; there is no range check.
    value = static_cast<int32_t>(qzstring_ParseInt64(text, position, 65536));
}

void qzmember_codec<int32_t>::FromTokens(int32_t& value, const qzstring_u8* tokens)
{
    uint64_t position = 0;
    value = static_cast<int32_t>(qzstring_u8_ParseInt64(tokens[0], position));
}

void qzmember_codec<int32_t>::ToBinary(qzlist<uint8_t>& bytes, const int32_t& value)
{
    qzlist_AppendInt32(bytes, value);
}

uint64_t qzmember_codec<int32_t>::FromBinary(int32_t& value, const uint8_t* data, uint64_t size)
{
    return ReadRaw(value, data, size);
}

void qzmember_codec<uint8_t>::ToText(qzstring& text, const uint8_t& value)
{
    qzstring_AppendUInt8(text, value);
}

void qzmember_codec<uint8_t>::FromText(uint8_t& value, const qzstring& text)
{
    // Keeps the low 8 bits: a parsed 300 is 256 + 44 and is stored as 44. FromTokens narrows in
    // the same way.
    value = static_cast<uint8_t>(ParseUnsigned(text));
}

void qzmember_codec<uint8_t>::FromTokens(uint8_t& value, const qzstring_u8* tokens)
{
    value = static_cast<uint8_t>(TokenUnsigned(tokens[0]));
}

void qzmember_codec<uint8_t>::ToBinary(qzlist<uint8_t>& bytes, const uint8_t& value)
{
    bytes.PushBack(value);
}

uint64_t qzmember_codec<uint8_t>::FromBinary(uint8_t& value, const uint8_t* data, uint64_t size)
{
    return ReadRaw(value, data, size);
}

void qzmember_codec<uint16_t>::ToText(qzstring& text, const uint16_t& value)
{
    qzstring_AppendUInt16(text, value);
}

void qzmember_codec<uint16_t>::FromText(uint16_t& value, const qzstring& text)
{
    // Keeps the low 16 bits, so a parsed 65537 is stored as 1.
    value = static_cast<uint16_t>(ParseUnsigned(text));
}

void qzmember_codec<uint16_t>::FromTokens(uint16_t& value, const qzstring_u8* tokens)
{
    value = static_cast<uint16_t>(TokenUnsigned(tokens[0]));
}

void qzmember_codec<uint16_t>::ToBinary(qzlist<uint8_t>& bytes, const uint16_t& value)
{
    // Two bytes, low byte first: 258 is written as 2, 1.
    AppendPayloadRaw(bytes, &value, sizeof(value));
}

uint64_t qzmember_codec<uint16_t>::FromBinary(uint16_t& value, const uint8_t* data, uint64_t size)
{
    return ReadRaw(value, data, size);
}

void qzmember_codec<uint32_t>::ToText(qzstring& text, const uint32_t& value)
{
    qzstring_AppendUInt32(text, value);
}

void qzmember_codec<uint32_t>::FromText(uint32_t& value, const qzstring& text)
{
    // Keeps the low 32 bits of the parsed number.
    value = static_cast<uint32_t>(ParseUnsigned(text));
}

void qzmember_codec<uint32_t>::FromTokens(uint32_t& value, const qzstring_u8* tokens)
{
    value = static_cast<uint32_t>(TokenUnsigned(tokens[0]));
}

void qzmember_codec<uint32_t>::ToBinary(qzlist<uint8_t>& bytes, const uint32_t& value)
{
    qzlist_AppendUInt32(bytes, value);
}

uint64_t qzmember_codec<uint32_t>::FromBinary(uint32_t& value, const uint8_t* data, uint64_t size)
{
    return ReadRaw(value, data, size);
}

void qzmember_codec<uint64_t>::ToText(qzstring& text, const uint64_t& value)
{
    qzstring_AppendUInt64(text, value);
}

void qzmember_codec<uint64_t>::FromText(uint64_t& value, const qzstring& text)
{
    // The one unsigned type that takes the parser's result without narrowing.
    value = ParseUnsigned(text);
}

void qzmember_codec<uint64_t>::FromTokens(uint64_t& value, const qzstring_u8* tokens)
{
    value = TokenUnsigned(tokens[0]);
}

void qzmember_codec<uint64_t>::ToBinary(qzlist<uint8_t>& bytes, const uint64_t& value)
{
    AppendPayloadRaw(bytes, &value, sizeof(value));
}

uint64_t qzmember_codec<uint64_t>::FromBinary(uint64_t& value, const uint8_t* data, uint64_t size)
{
    return ReadRaw(value, data, size);
}

void qzmember_codec<float>::ToText(qzstring& text, const float& value)
{
    qzstring_AppendFloat32(text, value);
}

void qzmember_codec<float>::FromText(float& value, const qzstring& text)
{
    uint64_t position = 0;
    value = qzstring_ParseFloat32(text, position);
}

void qzmember_codec<float>::FromTokens(float& value, const qzstring_u8* tokens)
{
    value = TokenFloat(tokens[0]);
}

void qzmember_codec<float>::ToBinary(qzlist<uint8_t>& bytes, const float& value)
{
    qzlist_AppendFloat32(bytes, value);
}

uint64_t qzmember_codec<float>::FromBinary(float& value, const uint8_t* data, uint64_t size)
{
    return ReadRaw(value, data, size);
}

void qzmember_codec<double>::ToText(qzstring& text, const double& value)
{
    qzstring_AppendFloat64(text, value);
}

void qzmember_codec<double>::FromText(double& value, const qzstring& text)
{
    uint64_t position = 0;
    value = ParseDouble(text, position);
}

void qzmember_codec<double>::FromTokens(double& value, const qzstring_u8* tokens)
{
    value = TokenDouble(tokens[0]);
}

void qzmember_codec<double>::ToBinary(qzlist<uint8_t>& bytes, const double& value)
{
    qzlist_AppendFloat64(bytes, value);
}

uint64_t qzmember_codec<double>::FromBinary(double& value, const uint8_t* data, uint64_t size)
{
    return ReadRaw(value, data, size);
}

void qzmember_codec<qzvector2f>::ToText(qzstring& text, const qzvector2f& value)
{
    qzstring_AppendVector2f(text, value);
}

void qzmember_codec<qzvector2f>::FromText(qzvector2f& value, const qzstring& text)
{
    // Components are parsed into a local array and assigned together. The text "1.5" gives 1.5 and
    // 0, so a missing component doesn't keep its earlier value.
    float c[2];
    ParseFloats(text, c, 2);
    value = {c[0], c[1]};
}

void qzmember_codec<qzvector2f>::FromTokens(qzvector2f& value, const qzstring_u8* tokens)
{
    // Reads as many tokens as kTokens says, without a check; the caller must supply them all.
    // Unlike FromText, there is no fallback to 0 for a missing one.
    value = {TokenFloat(tokens[0]), TokenFloat(tokens[1])};
}

void qzmember_codec<qzvector2f>::ToBinary(qzlist<uint8_t>& bytes, const qzvector2f& value)
{
    AppendPayloadRaw(bytes, &value, sizeof(value));
}

uint64_t qzmember_codec<qzvector2f>::FromBinary(qzvector2f& value, const uint8_t* data, uint64_t size)
{
    return ReadRaw(value, data, size);
}

void qzmember_codec<qzvector3f>::ToText(qzstring& text, const qzvector3f& value)
{
    qzstring_AppendVector3f(text, value);
}

void qzmember_codec<qzvector3f>::FromText(qzvector3f& value, const qzstring& text)
{
    float c[3];
    ParseFloats(text, c, 3);
    value = {c[0], c[1], c[2]};
}

void qzmember_codec<qzvector3f>::FromTokens(qzvector3f& value, const qzstring_u8* tokens)
{
    value = {TokenFloat(tokens[0]), TokenFloat(tokens[1]), TokenFloat(tokens[2])};
}

void qzmember_codec<qzvector3f>::ToBinary(qzlist<uint8_t>& bytes, const qzvector3f& value)
{
    // Copies the struct as it lies in memory, 12 bytes by the assertion above, so the order of its
    // members is part of the binary format.
    AppendPayloadRaw(bytes, &value, sizeof(value));
}

uint64_t qzmember_codec<qzvector3f>::FromBinary(qzvector3f& value, const uint8_t* data, uint64_t size)
{
    return ReadRaw(value, data, size);
}

void qzmember_codec<qzvector2d>::ToText(qzstring& text, const qzvector2d& value)
{
    qzstring_AppendVector2d(text, value);
}

void qzmember_codec<qzvector2d>::FromText(qzvector2d& value, const qzstring& text)
{
    double c[2];
    ParseDoubles(text, c, 2);
    value = {c[0], c[1]};
}

void qzmember_codec<qzvector2d>::FromTokens(qzvector2d& value, const qzstring_u8* tokens)
{
    value = {TokenDouble(tokens[0]), TokenDouble(tokens[1])};
}

void qzmember_codec<qzvector2d>::ToBinary(qzlist<uint8_t>& bytes, const qzvector2d& value)
{
    // FromBinary copies the payload straight over the struct, so the bytes appended here must
    // match its memory layout. The same holds for the larger double vectors and the matrices.
    qzlist_AppendVector2d(bytes, value);
}

uint64_t qzmember_codec<qzvector2d>::FromBinary(qzvector2d& value, const uint8_t* data, uint64_t size)
{
    return ReadRaw(value, data, size);
}

void qzmember_codec<qzvector3d>::ToText(qzstring& text, const qzvector3d& value)
{
    qzstring_AppendVector3d(text, value);
}

void qzmember_codec<qzvector3d>::FromText(qzvector3d& value, const qzstring& text)
{
    double c[3];
    ParseDoubles(text, c, 3);
    value = {c[0], c[1], c[2]};
}

void qzmember_codec<qzvector3d>::FromTokens(qzvector3d& value, const qzstring_u8* tokens)
{
    value = {TokenDouble(tokens[0]), TokenDouble(tokens[1]), TokenDouble(tokens[2])};
}

void qzmember_codec<qzvector3d>::ToBinary(qzlist<uint8_t>& bytes, const qzvector3d& value)
{
    qzlist_AppendVector3d(bytes, value);
}

uint64_t qzmember_codec<qzvector3d>::FromBinary(qzvector3d& value, const uint8_t* data, uint64_t size)
{
    // A payload cut within the last component changes none of the three; the earlier vector stays
    // whole.
    return ReadRaw(value, data, size);
}

void qzmember_codec<qzvector4d>::ToText(qzstring& text, const qzvector4d& value)
{
    qzstring_AppendVector4d(text, value);
}

void qzmember_codec<qzvector4d>::FromText(qzvector4d& value, const qzstring& text)
{
    double c[4];
    ParseDoubles(text, c, 4);
    value = {c[0], c[1], c[2], c[3]};
}

void qzmember_codec<qzvector4d>::FromTokens(qzvector4d& value, const qzstring_u8* tokens)
{
    value = {TokenDouble(tokens[0]), TokenDouble(tokens[1]), TokenDouble(tokens[2]), TokenDouble(tokens[3])};
}

void qzmember_codec<qzvector4d>::ToBinary(qzlist<uint8_t>& bytes, const qzvector4d& value)
{
    qzlist_AppendVector4d(bytes, value);
}

uint64_t qzmember_codec<qzvector4d>::FromBinary(qzvector4d& value, const uint8_t* data, uint64_t size)
{
    return ReadRaw(value, data, size);
}

void qzmember_codec<qzquaterniond>::ToText(qzstring& text, const qzquaterniond& value)
{
    // Borrows the four-component text form, with w placed first. FromText and FromTokens must keep
    // this order, or a rotation would come back with its components swapped.
    qzstring_AppendVector4d(text, qzvector4d{value.w, value.x, value.y, value.z});
}

void qzmember_codec<qzquaterniond>::FromText(qzquaterniond& value, const qzstring& text)
{
    double c[4];
    ParseDoubles(text, c, 4);
    // The first number goes to the first initializer, so "1 0 0 0" sets w to 1 and the rest to 0.
    value = {c[0], c[1], c[2], c[3]};
}

void qzmember_codec<qzquaterniond>::FromTokens(qzquaterniond& value, const qzstring_u8* tokens)
{
    value = {TokenDouble(tokens[0]), TokenDouble(tokens[1]), TokenDouble(tokens[2]), TokenDouble(tokens[3])};
}

void qzmember_codec<qzquaterniond>::ToBinary(qzlist<uint8_t>& bytes, const qzquaterniond& value)
{
    // The 32 bytes follow the order of the struct's members, while ToText names them one by one;
    // reordering the members would change the payload but not the text.
    AppendPayloadRaw(bytes, &value, sizeof(value));
}

uint64_t qzmember_codec<qzquaterniond>::FromBinary(qzquaterniond& value, const uint8_t* data, uint64_t size)
{
    return ReadRaw(value, data, size);
}

void qzmember_codec<qzmatrix3d>::ToText(qzstring& text, const qzmatrix3d& value)
{
    qzstring_AppendMatrix3d(text, value);
}

void qzmember_codec<qzmatrix3d>::FromText(qzmatrix3d& value, const qzstring& text)
{
    value = qzstring_ToMatrix3d(text);
}

void qzmember_codec<qzmatrix3d>::FromTokens(qzmatrix3d& value, const qzstring_u8* tokens)
{
    // Fills m in index order, one token per element, so the caller must provide nine tokens.
    // Elements are overwritten as the loop runs, not all at the end.
    for (int i = 0; i < 9; ++i)
    {
        value.m[i] = TokenDouble(tokens[i]);
    }
}

void qzmember_codec<qzmatrix3d>::ToBinary(qzlist<uint8_t>& bytes, const qzmatrix3d& value)
{
    qzlist_AppendMatrix3d(bytes, value);
}

uint64_t qzmember_codec<qzmatrix3d>::FromBinary(qzmatrix3d& value, const uint8_t* data, uint64_t size)
{
    return ReadRaw(value, data, size);
}

void qzmember_codec<qzmatrix4d>::ToText(qzstring& text, const qzmatrix4d& value)
{
    qzstring_AppendMatrix4d(text, value);
}

void qzmember_codec<qzmatrix4d>::FromText(qzmatrix4d& value, const qzstring& text)
{
    value = qzstring_ToMatrix4d(text);
}

void qzmember_codec<qzmatrix4d>::FromTokens(qzmatrix4d& value, const qzstring_u8* tokens)
{
    // As for the smaller matrix, but with sixteen tokens that must all be present.
    for (int i = 0; i < 16; ++i)
    {
        value.m[i] = TokenDouble(tokens[i]);
    }
}

void qzmember_codec<qzmatrix4d>::ToBinary(qzlist<uint8_t>& bytes, const qzmatrix4d& value)
{
    qzlist_AppendMatrix4d(bytes, value);
}

uint64_t qzmember_codec<qzmatrix4d>::FromBinary(qzmatrix4d& value, const uint8_t* data, uint64_t size)
{
    return ReadRaw(value, data, size);
}

void qzmember_codec<qzstring>::ToText(qzstring& text, const qzstring& value)
{
    text.Append(value);
}

void qzmember_codec<qzstring>::FromText(qzstring& value, const qzstring& text)
{
    value = text;
}

void qzmember_codec<qzstring>::FromTokens(qzstring& value, const qzstring_u8* tokens)
{
    // AppendChar8 adds to the end, so the string is emptied first; otherwise the new text would
    // follow the old one.
    value = qzstring();
    for (char c : tokens[0])
    {
        value.AppendChar8(c);
    }
}

void qzmember_codec<qzstring>::ToBinary(qzlist<uint8_t>& bytes, const qzstring& value)
{
    // The layout has to stay the one ReadStringPayload expects: length, bytes, padding.
    qzlist_AppendString(bytes, value);
}

uint64_t qzmember_codec<qzstring>::FromBinary(qzstring& value, const uint8_t* data, uint64_t size)
{
    const uint8_t* chars = nullptr;
    uint64_t count = 0;
    const uint64_t used = ReadStringPayload(data, size, chars, count);
    // An empty string still takes up its 8 length bytes, so it passes this test with a count of 0
    // and replaces the old value. Only a payload without a full length leaves value alone.
    if (used > 0)
    {
        value = qzstring::ConstructFromChars(count, reinterpret_cast<const char*>(chars));
    }
    // Answers the padded size, not count, so that a caller can step over the zeros to whatever
    // follows.
    return used;
}

void qzmember_codec<qzstring_u8>::ToText(qzstring& text, const qzstring_u8& value)
{
    for (char c : value)
    {
        text.AppendChar8(c);
    }
}

void qzmember_codec<qzstring_u8>::FromText(qzstring_u8& value, const qzstring& text)
{
    value = qzstring_u8::ConstructFromString(text);
}

void qzmember_codec<qzstring_u8>::FromTokens(qzstring_u8& value, const qzstring_u8* tokens)
{
    value = tokens[0];
}

void qzmember_codec<qzstring_u8>::ToBinary(qzlist<uint8_t>& bytes, const qzstring_u8& value)
{
    // The length is in bytes, not characters, which is what the reader's count means too.
    AppendStringPayload(bytes, value.GetData(), value.GetLength());
}

uint64_t qzmember_codec<qzstring_u8>::FromBinary(qzstring_u8& value, const uint8_t* data, uint64_t size)
{
    const uint8_t* chars = nullptr;
    uint64_t count = 0;
    const uint64_t used = ReadStringPayload(data, size, chars, count);
    // chars is still null when used is 0, so the string is built only after this test.
    if (used > 0)
    {
        value = qzstring_u8::ConstructFromChars(count, reinterpret_cast<const char*>(chars));
    }
    return used;
}

// qzstringhash: text is the model input name of the hash (nothing for other hashes); reading hashes the text.
void qzmember_codec<qzstringhash>::ToText(qzstring& text, const qzstringhash& value)
{
    // A hash without a known name is not preserved by the text form; the binary form keeps it.
    qzstring_FromInputNameHash(text, value.value);
}

void qzmember_codec<qzstringhash>::FromText(qzstringhash& value, const qzstring& text)
{
    value = qzstringhash::FromString(text);
}

void qzmember_codec<qzstringhash>::FromTokens(qzstringhash& value, const qzstring_u8* tokens)
{
    // Hashes the token's bytes, whereas FromText hashes a UTF-16 string; a name must give the same
    // hash on both paths for the two forms to agree.
    value = qzstringhash::FromBytes(tokens[0]);
}

void qzmember_codec<qzstringhash>::ToBinary(qzlist<uint8_t>& bytes, const qzstringhash& value)
{
    AppendPayloadRaw(bytes, &value.value, 8);
}

// The 8-byte payload that ToBinary writes reads from its start; a payload of 16 bytes or more (the form
// older files may carry) holds the hash in bytes 8 to 15.
uint64_t qzmember_codec<qzstringhash>::FromBinary(qzstringhash& value, const uint8_t* data, uint64_t size)
{
    if (size < 8)
    {
        return 0;
    }
    // The form is chosen from size alone. Sizes 8 to 15 read bytes 0 to 7 and answer 8; a size of
    // 16 or more reads bytes 8 to 15 and answers 16, so the skipped first half counts as taken up.
    const uint64_t at = size >= 16 ? 8 : 0;
    std::memcpy(&value.value, data + at, 8);
    return at + 8;
}

void qzmember_codec<qzmessagepumpid>::ToText(qzstring& text, const qzmessagepumpid& value)
{
    qzstring_AppendUInt32(text, value.id);
}

void qzmember_codec<qzmessagepumpid>::FromText(qzmessagepumpid& value, const qzstring& text)
{
    // Stored as 32 bits, so higher bits of the parsed number are dropped.
    value.id = static_cast<uint32_t>(ParseUnsigned(text));
}

void qzmember_codec<qzmessagepumpid>::FromTokens(qzmessagepumpid& value, const qzstring_u8* tokens)
{
    value.id = static_cast<uint32_t>(TokenUnsigned(tokens[0]));
}

void qzmember_codec<qzmessagepumpid>::ToBinary(qzlist<uint8_t>& bytes, const qzmessagepumpid& value)
{
    qzlist_AppendUInt32(bytes, value.id);
}

uint64_t qzmember_codec<qzmessagepumpid>::FromBinary(qzmessagepumpid& value, const uint8_t* data, uint64_t size)
{
    // ToBinary writes the id field, while this copies over the whole struct. The two match because
    // the assertion above holds the struct to 4 bytes.
    return ReadRaw(value, data, size);
}
