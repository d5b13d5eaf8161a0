/*
 * Encodes bytes as Base64 text, three bytes to four characters, after clearing the output. Empty
 * input leaves the output empty.
 */
#include "core/crypto/qzbase64.h"

#include "core/strings/qzstring_u8.h"

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint64_t kReserveAbove = 36; // bytes: what the text holds without a heap buffer
} // namespace

void qzbase64_Encode(qzstring_u8& out, const qzlist<uint8_t>& input)
{
    const uint64_t length = input.count;
    const uint8_t* bytes = input.data;

    out.Clear();
    // One allocation up front: 4 characters per input byte covers the 4/3 needed with room to spare.
    const uint64_t reserve = 4 * length;
    // 9 bytes reserve nothing, as 4 × 9 = 36 is not above the limit; 10 bytes ask for 40.
    if (reserve > kReserveAbove && reserve > out.GetCapacity())
    {
        out.Reserve(reserve);
    }

    uint64_t i = 0;
    for (; i + 3 <= length; i += 3)
    {
        // The first byte takes the top bits, so "Man" splits into 19, 22, 5, 46 and gives "TWFu".
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out.AppendChar(kAlphabet[(group >> 18) & 63]);
        out.AppendChar(kAlphabet[(group >> 12) & 63]);
        out.AppendChar(kAlphabet[(group >> 6) & 63]);
        out.AppendChar(kAlphabet[group & 63]);
    }
    const uint64_t rest = length - i;
    if (rest > 0)
    {
        // One or two bytes remain, and the missing ones count as zero bits: "M" becomes "TQ==" and
        // "Ma" becomes "TWE=".
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        out.AppendChar(kAlphabet[(group >> 18) & 63]);
        out.AppendChar(kAlphabet[(group >> 12) & 63]);
        out.AppendChar(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
        out.AppendChar('=');
    }
}
