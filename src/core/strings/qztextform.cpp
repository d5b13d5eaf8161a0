/*
 * Turns numbers, bools, vectors and matrices into text and reads numbers and matrices back.
 * Integers are laid out digit by digit in a stack buffer, floating-point values go through
 * qz_snprintf, and the characters then go into the string. The parse functions advance a position
 * passed by reference, so repeated calls walk through one text. The 16-bit readers copy a short
 * window, run a C library parser on it and stop right behind the number; the 8-bit readers parse
 * in place and also step over the character after it.
 */
#include "core/strings/qztextform.h"

#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector2f.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzsnprintf.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <system_error>

namespace
{
// Radix 2 needs 64 digits for a full 64-bit value. The buffers add 2, which leaves room for the
// sign.
constexpr int kMaxDigits = 64;
constexpr int kNumberBuffer = 32; // "%.15g" needs at most 23 characters
// Fixed notation of the largest double with 9 decimals needs 320 characters; a 32-byte buffer would drop
// every value from 1e22 on.
constexpr int kFixedBuffer = 352;
// ReadUtf16 sizes its buffer from this constant, so no limit passed to it may be larger.
constexpr uint64_t kMaxUtf16Integer = 64;
// Leading white space counts towards this window as well as the number itself.
constexpr uint64_t kMaxUtf16Float = 35;
constexpr uint64_t kMaxU8Window = 65535;

// Sign, padding zeros and digits (most significant first) into out; returns the length.
int FormatInteger(char (&out)[kMaxDigits + 2], uint64_t magnitude, bool negative, int32_t minimum, uint32_t radix)
{
    char digits[kMaxDigits];
    int count = 0;
    // The body runs once even for 0, which gives the digit "0". Digits come out least significant
    // first, so they wait in a scratch array and are copied in reverse below.
    do
    {
        const uint32_t d = static_cast<uint32_t>(magnitude % radix);
        digits[count++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= radix;
    } while (magnitude != 0 && count < kMaxDigits);
    int length = 0;
    if (negative)
    {
        out[length++] = '-';
    }
    // The minimum includes the sign: -42 with minimum 5 gets 5 - 1 - 2 = 2 zeros and becomes
    // "-0042". The 64-bit arithmetic keeps a very negative minimum from wrapping, and the cap
    // holds zeros plus digits to 64, so a large minimum cannot overrun the buffer.
    const int zeros = std::min<int64_t>(std::max<int64_t>(0, int64_t{minimum} - length - count), kMaxDigits - count);
    for (int i = 0; i < zeros; ++i)
    {
        out[length++] = '0';
    }
    while (count > 0)
    {
        out[length++] = digits[--count];
    }
    // No terminating zero is written; callers must pass this length on.
    return length;
}

int FormatSigned(char (&out)[kMaxDigits + 2], int64_t value, int32_t width)
{
    // Negating in unsigned arithmetic keeps the smallest int64 exact.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return FormatInteger(out, magnitude, value < 0, width, 10);
}

bool IsValidRadix(int32_t radix)
{
    // Radix 0 would divide by zero in FormatInteger and radix 1 would never shrink the value, so
    // the check must come before formatting.
    return radix >= 2 && radix <= 16;
}

void AppendNumber(qzstring& text, double value)
{
    char buffer[kNumberBuffer];
    // Fifteen significant digits without trailing zeros: 0.5 stays "0.5", 1e20 becomes "1e+20",
    // and the sum 0.1 + 0.2 is written "0.3".
    const int length = qz_snprintf(buffer, sizeof(buffer), qz_kTruncate, "%.15g", value);
    if (length > 0)
    {
        text.AppendChars(static_cast<uint64_t>(length), buffer);
    }
}

// Components separated by one blank; a component that fails to format still keeps its separators.
void AppendComponents(qzstring& text, const double* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
        {
            text.AppendChar(u' ');
        }
        AppendNumber(text, values[i]);
    }
}

// Copies at most limit units from position into a zero-terminated 8-bit buffer, units above 127 as "?".
uint64_t CopyUnits(const qzstring& text, uint64_t position, uint64_t limit, char* out)
{
    // Position must lie within the text, or the unsigned subtraction wraps. The buffer needs one
    // character more than limit for the zero.
    const uint64_t count = std::min(limit, text.GetLength() - position);
    for (uint64_t i = 0; i < count; ++i)
    {
        const char16_t unit = text[position + i];
        // A "?" stops the number parsers. Plain truncation would turn unit 0x0131 into 0x31, the
        // digit "1".
        out[i] = unit > 127 ? '?' : static_cast<char>(unit);
    }
    out[count] = '\0';
    return count;
}

// Runs convert over the copied characters; advances position by what it consumed.
template <typename T, typename Convert>
T ReadUtf16(const qzstring& text, uint64_t& position, uint64_t limit, Convert convert)
{
    if (position >= text.GetLength())
    {
        return T{};
    }
    char buffer[kMaxUtf16Integer + 1];
    CopyUnits(text, position, limit, buffer);
    char* end = buffer;
    const T value = convert(buffer, &end);
    // The parser found no number. Position stays where it was, so a caller looping over the text
    // must notice that it did not move.
    if (end == buffer)
    {
        return T{};
    }
    // Each unit became one byte, so bytes consumed equal units consumed, skipped white space
    // included. In " 12 7" the first read gives 12 and position 3, the second 7 and position 5.
    position += static_cast<uint64_t>(end - buffer);
    return value;
}

// Skips blanks and one "+"; false when the text ends first.
bool SkipBlanksAndPlus(const qzstring_u8& text, uint64_t& position)
{
    const uint64_t length = text.GetLength();
    // The 8-bit readers step one past the number, so position can arrive as length + 1; a test for
    // equality would miss that.
    if (position >= length)
    {
        return false;
    }
    // Only the space character is skipped here, whereas the C parsers behind the 16-bit readers
    // skip tabs and line ends too.
    while (position < length && text[position] == ' ')
    {
        ++position;
    }
    if (position >= length)
    {
        return false;
    }
    // std::from_chars does not accept a leading plus, so it has to be removed before the float
    // reader runs.
    if (text[position] == '+')
    {
        ++position;
    }
    return true;
}

// The digit steps shared by both 8-bit integer readers; bound and last digit keep value within 64 bits.
template <bool kSigned>
uint64_t ReadU8Integer(const qzstring_u8& text, uint64_t& position, bool& negative, bool& overflow)
{
    negative = false;
    overflow = false;
    if (!SkipBlanksAndPlus(text, position))
    {
        return 0;
    }
    const char* data = text.GetData();
    const uint64_t end = std::min(text.GetLength(), position + kMaxU8Window);
    uint64_t i = position;
    if (kSigned && i < end && data[i] == '-')
    {
        negative = true;
        ++i;
    }
    // The bound is the largest value that can always take another digit's factor of 10, and
    // lastDigit the largest digit allowed right at it. 922337203685477580 followed by 7 is the
    // int64 maximum; a negative number may end in 8, the magnitude of the minimum. The unsigned
    // maximum ends in 5.
    const uint64_t bound = kSigned ? 922337203685477580ull : 1844674407370955161ull;
    const uint64_t lastDigit = kSigned ? (negative ? 8 : 7) : 5;
    uint64_t value = 0;
    bool anyDigit = false;
    for (; i < end && data[i] >= '0' && data[i] <= '9'; ++i)
    {
        const uint64_t digit = static_cast<uint64_t>(data[i] - '0');
        if (value < bound || (value == bound && digit <= lastDigit))
        {
            value = value * 10 + digit;
        }
        else
        {
            // The loop keeps going through the remaining digits so that position ends up behind
            // the whole number. The flag stays set, and the callers then return 0.
            overflow = true;
        }
        anyDigit = true;
    }
    if (!anyDigit)
    {
        // Moves on by one character so that a loop over text without digits still comes to an end.
        // The unsigned reader takes no minus: "-5" gives 0 and leaves position on the 5, which the
        // next call reads.
        ++position;
        overflow = true;
        return 0;
    }
    // Step over the separator behind the number too, whatever it is.
    position = i + 1;
    return value;
}

template <typename T> T ReadU8Float(const qzstring_u8& text, uint64_t& position)
{
    if (!SkipBlanksAndPlus(text, position))
    {
        return T{};
    }
    const char* first = text.GetData() + position;
    const char* last = text.GetData() + std::min(text.GetLength(), position + kMaxU8Window);
    T value{};
    // Works on a bounded range, so the text needs no terminating zero, and ignores the process
    // locale.
    const std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    // With no number, ptr equals first and position still moves by one. For "1.5;2" ptr is at
    // index 3, so position becomes 4, behind the separator.
    position = static_cast<uint64_t>(result.ptr - text.GetData()) + 1;
    // A number out of range, such as 1e999, also gives 0, with position already behind it.
    return result.ec == std::errc() ? value : T{};
}
} // namespace

qzstring qzstring_ConstructFromInt64(int64_t value, int32_t width)
{
    char buffer[kMaxDigits + 2];
    // The width is a minimum: 7 with width 3 gives "007", while 1234 with width 3 keeps its four
    // digits.
    const int length = FormatSigned(buffer, value, width);
    return qzstring::ConstructFromChars(static_cast<uint64_t>(length), buffer);
}

void qzstring_u8_AssignInt64(qzstring_u8& text, int64_t value, int32_t width)
{
    char buffer[kMaxDigits + 2];
    const int length = FormatSigned(buffer, value, width);
    text.Clear();
    text.AppendRaw(buffer, static_cast<uint64_t>(length));
}

void qzstring_AssignUInt64Radix(qzstring& text, uint64_t value, int32_t digits, int32_t radix)
{
    // Cleared before the radix check, so a radix outside 2 to 16 leaves empty text rather than the
    // old one. 255 with 4 digits in radix 16 gives "00ff".
    text.Clear();
    if (!IsValidRadix(radix))
    {
        return;
    }
    char buffer[kMaxDigits + 2];
    const int length = FormatInteger(buffer, value, false, digits, static_cast<uint32_t>(radix));
    text.AppendChars(static_cast<uint64_t>(length), buffer);
}

qzstring qzstring_ConstructFromUInt64Radix(uint64_t value, int32_t digits, int32_t radix)
{
    qzstring text;
    qzstring_AssignUInt64Radix(text, value, digits, radix);
    return text;
}

void qzstring_u8_AssignUInt64Radix(qzstring_u8& text, uint64_t value, int32_t digits, int32_t radix)
{
    text.Clear();
    if (!IsValidRadix(radix))
    {
        return;
    }
    char buffer[kMaxDigits + 2];
    const int length = FormatInteger(buffer, value, false, digits, static_cast<uint32_t>(radix));
    text.AppendRaw(buffer, static_cast<uint64_t>(length));
}

qzstring qzstring_ConstructFromDouble(double value, int32_t decimals)
{
    char buffer[kFixedBuffer];
    int length = 0;
    // Decimals outside 0 to 9 select the general form: 2.5 gives "2.50" with 2 decimals but "2.5"
    // with -1. The limit of 9 is also what kFixedBuffer is sized for, so the two belong together.
    if (decimals < 0 || decimals > 9)
    {
        length = qz_snprintf(buffer, kNumberBuffer, qz_kTruncate, "%.15g", value);
    }
    else
    {
        length = qz_snprintf(buffer, sizeof(buffer), qz_kTruncate, "%.*f", static_cast<int>(decimals), value);
    }
    qzstring text;
    if (length > 0)
    {
        text.AppendChars(static_cast<uint64_t>(length), buffer);
    }
    return text;
}

void qzstring_AppendBool(qzstring& text, bool value)
{
    if (value)
    {
        text.AppendChars(4, "true");
    }
    else
    {
        text.AppendChars(5, "false");
    }
}

void qzstring_AppendUInt8(qzstring& text, uint8_t value)
{
    // Widening makes the value a number, not a character: 65 appends "65", not "A".
    qzstring_AppendUInt64(text, value);
}

void qzstring_AppendUInt16(qzstring& text, uint16_t value)
{
    qzstring_AppendUInt64(text, value);
}

void qzstring_AppendUInt32(qzstring& text, uint32_t value)
{
    qzstring_AppendUInt64(text, value);
}

void qzstring_AppendUInt64(qzstring& text, uint64_t value)
{
    char buffer[kMaxDigits + 2];
    const int length = FormatInteger(buffer, value, false, 0, 10);
    text.AppendChars(static_cast<uint64_t>(length), buffer);
}

void qzstring_AppendFloat32(qzstring& text, float value)
{
    // The float is widened exactly and then written with 15 digits, so its rounding shows: 0.1f
    // becomes "0.100000001490116".
    AppendNumber(text, static_cast<double>(value));
}

void qzstring_AppendFloat64(qzstring& text, double value)
{
    AppendNumber(text, value);
}

void qzstring_AppendVector2f(qzstring& text, const qzvector2f& value)
{
    const double values[2] = {value.x, value.y};
    AppendComponents(text, values, 2);
}

void qzstring_AppendVector3f(qzstring& text, const qzvector3f& value)
{
    const double values[3] = {value.x, value.y, value.z};
    AppendComponents(text, values, 3);
}

void qzstring_AppendVector2d(qzstring& text, const qzvector2d& value)
{
    const double values[2] = {value.x, value.y};
    AppendComponents(text, values, 2);
}

void qzstring_AppendVector3d(qzstring& text, const qzvector3d& value)
{
    const double values[3] = {value.x, value.y, value.z};
    AppendComponents(text, values, 3);
}

void qzstring_AppendVector4d(qzstring& text, const qzvector4d& value)
{
    const double values[4] = {value.x, value.y, value.z, value.w};
    AppendComponents(text, values, 4);
}

void qzstring_AppendMatrix3d(qzstring& text, const qzmatrix3d& value)
{
    // Elements are written in array order, the order qzstring_ToMatrix3d reads them in, so a
    // change to one needs the same change in the other.
    AppendComponents(text, value.m, 9);
}

void qzstring_AppendMatrix4d(qzstring& text, const qzmatrix4d& value)
{
    AppendComponents(text, value.m, 16);
}

int64_t qzstring_ParseInt64(const qzstring& text, uint64_t& position, uint64_t maxCount)
{
    // The cap of 64 keeps the copy within ReadUtf16's buffer. A smaller maxCount reads fixed-width
    // fields: "123456" with maxCount 3 gives 123 and position 3.
    return ReadUtf16<int64_t>(text, position, std::min(maxCount, kMaxUtf16Integer),
                              [](const char* s, char** end)
                              {
                                  const locale_t c = qz_GetCLocale();
                                  return c != static_cast<locale_t>(0) ? strtoll_l(s, end, 10, c)
                                                                       : std::strtoll(s, end, 10);
                              });
}

uint64_t qzstring_ParseUInt64(const qzstring& text, uint64_t& position)
{
    return ReadUtf16<uint64_t>(text, position, kMaxUtf16Integer,
                               [](const char* s, char** end)
                               {
                                   const locale_t c = qz_GetCLocale();
                                   return c != static_cast<locale_t>(0) ? strtoull_l(s, end, 10, c)
                                                                        : std::strtoull(s, end, 10);
                               });
}

float qzstring_ParseFloat32(const qzstring& text, uint64_t& position)
{
    return ReadUtf16<float>(text, position, kMaxUtf16Float,
                            [](const char* s, char** end)
                            {
                                const locale_t c = qz_GetCLocale();
                                // A process locale may use a comma as decimal sign, and the
                                // explicit locale makes the parse independent of it. When
                                // qz_GetCLocale returns 0, the plain call follows the current
                                // locale.
                                return c != static_cast<locale_t>(0) ? strtof_l(s, end, c) : std::strtof(s, end);
                            });
}

double qzstring_ParseFloat64(const qzstring& text, uint64_t& position)
{
    return ReadUtf16<double>(text, position, kMaxUtf16Float,
                             [](const char* s, char** end)
                             {
                                 const locale_t c = qz_GetCLocale();
                                 return c != static_cast<locale_t>(0) ? strtod_l(s, end, c) : std::strtod(s, end);
                             });
}

qzmatrix3d qzstring_ToMatrix3d(const qzstring& text)
{
    qzmatrix3d m;
    uint64_t position = 0;
    for (double& element : m.m)
    {
        // Elements are separated by white space. Once one cannot be read, position stops moving,
        // so it and all later elements become 0: "1 2 x 4" gives 1, 2 and then zeros. A text that
        // is too short ends in zeros likewise.
        element = qzstring_ParseFloat64(text, position);
    }
    return m;
}

qzmatrix4d qzstring_ToMatrix4d(const qzstring& text)
{
    qzmatrix4d m;
    uint64_t position = 0;
    for (double& element : m.m)
    {
        // Takes sixteen elements in the array order that qzstring_AppendMatrix4d writes.
        element = qzstring_ParseFloat64(text, position);
    }
    return m;
}

int64_t qzstring_u8_ParseInt64(const qzstring_u8& text, uint64_t& position)
{
    bool negative = false;
    bool overflow = false;
    const uint64_t magnitude = ReadU8Integer<true>(text, position, negative, overflow);
    // Out of range gives 0 here, while strtoll in the 16-bit reader returns the nearest limit.
    if (overflow)
    {
        return 0;
    }
    // Negating as unsigned also covers magnitude 9223372036854775808, which has no positive int64
    // but becomes the exact minimum.
    return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

uint64_t qzstring_u8_ParseUInt64(const qzstring_u8& text, uint64_t& position)
{
    bool negative = false;
    bool overflow = false;
    const uint64_t value = ReadU8Integer<false>(text, position, negative, overflow);
    // A written 0, a missing number and an overflow all return 0, so the result alone does not
    // tell them apart.
    return overflow ? 0 : value;
}

float qzstring_u8_ParseFloat32(const qzstring_u8& text, uint64_t& position)
{
    return ReadU8Float<float>(text, position);
}

double qzstring_u8_ParseFloat64(const qzstring_u8& text, uint64_t& position)
{
    // Reading "1.5 2.5" from 0 gives 1.5 with position 4, then 2.5 with position 8, one past the
    // length of 7; a further call returns 0 and leaves position alone.
    return ReadU8Float<double>(text, position);
}
