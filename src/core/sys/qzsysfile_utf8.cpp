/*
 * Converts between UTF-16 or 8-bit text and UTF-8 through two templates, DecodeStrict and
 * EncodeUnits, which do the conversion and pass each result to a callable; the public functions
 * differ mainly in the callable they supply. Decoding takes one sequence at a time: its length
 * comes from the lead byte, then its bytes are checked, then its bits are joined. The decoders
 * empty their output first and fill it through a buffering appender, while the encoders add bytes
 * directly to what is already there. DecodeText tries the strict decoder and falls back to one
 * unit per byte when that reports an error.
 */
#include "core/sys/qzsysfile_utf8.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"

namespace
{
// Error results of DecodeStrict, which the two public decoders return unchanged; 0 means the whole
// range was decoded.
constexpr int kTruncated = 1;
constexpr int kIllFormed = 3;

// Trailing bytes announced by a lead byte. 80-BF and the five- and six-byte forms are announced here and
// rejected by IsWellFormed, so that a truncated sequence is told apart from an ill-formed one.
int TrailingCount(uint8_t lead)
{
    if (lead < 0xC0)
    {
        return 0;
    }
    if (lead < 0xE0)
    {
        return 1;
    }
    if (lead < 0xF0)
    {
        return 2;
    }
    if (lead < 0xF8)
    {
        return 3;
    }
    return lead < 0xFC ? 4 : 5;
}

// Unicode Table 3-7: the ranges of the second byte exclude over-long forms, surrogates and code points
// above U+10FFFF. The caller guarantees that length bytes are readable.
bool IsWellFormed(const uint8_t* s, int length)
{
    const uint8_t lead = s[0];
    // A lead of 80-BF arrives here with length 1 and is refused by this test. C0 and C1 could only
    // start over-long forms of code points below 80, and anything above F4 would pass U+10FFFF.
    if (length > 4 || (lead >= 0x80 && lead < 0xC2) || lead > 0xF4)
    {
        return false;
    }
    // Starts at the third byte because the range of the second depends on the lead and is tested
    // separately below.
    for (int i = 2; i < length; ++i)
    {
        if (s[i] < 0x80 || s[i] > 0xBF)
        {
            return false;
        }
    }
    if (length >= 2)
    {
        const uint8_t second = s[1];
        uint8_t low = 0x80;
        uint8_t high = 0xBF;
        // Each special lead narrows one bound. E0 9F BF would be U+07FF, which fits in two bytes;
        // ED A0 80 would be the surrogate U+D800; F4 90 80 80 would be U+110000.
        if (lead == 0xE0)
        {
            low = 0xA0;
        }
        else if (lead == 0xED)
        {
            high = 0x9F;
        }
        else if (lead == 0xF0)
        {
            low = 0x90;
        }
        else if (lead == 0xF4)
        {
            high = 0x8F;
        }
        if (second < low || second > high)
        {
            return false;
        }
    }
    return true;
}

// Decodes [p, end) and hands every code point to emit. Never reads at or beyond end.
template <typename Emit> int DecodeStrict(const uint8_t* p, const uint8_t* end, bool skipByteOrderMark, Emit&& emit)
{
    // A null or empty range counts as success with nothing emitted.
    if (p == nullptr || end == nullptr || end <= p)
    {
        return 0;
    }
    // Tested once, before the loop, so a later EF BB BF is decoded as the ordinary code point
    // U+FEFF. The length test comes first to keep the three reads inside the range.
    if (skipByteOrderMark && end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
    {
        p += 3;
    }
    while (p < end)
    {
        const uint8_t lead = *p;
        if (lead < 0x80)
        {
            emit(uint32_t(lead));
            ++p;
            continue;
        }
        const int trailing = TrailingCount(lead);
        // The sequence takes trailing + 1 bytes, so equality already means one is missing: E2 82
        // at the end has trailing 2 and 2 bytes left. This has to precede IsWellFormed, which
        // reads the full length.
        if (trailing >= end - p)
        {
            return kTruncated;
        }
        if (!IsWellFormed(p, trailing + 1))
        {
            return kIllFormed;
        }
        // The shift leaves just the payload bits of the lead: 1F, 0F or 07 for one, two or three
        // trailing bytes. For E2 82 AC the value grows from 2 to 82 to 20AC.
        uint32_t codePoint = lead & (0x7Fu >> (trailing + 1));
        for (int i = 1; i <= trailing; ++i)
        {
            codePoint = (codePoint << 6) | (p[i] & 0x3Fu);
        }
        emit(codePoint);
        p += trailing + 1;
    }
    return 0;
}

// Emits the bytes of each code point in order through put. A count of 0 reads nothing and returns
// 0.
template <typename Put> int EncodeUnits(const char16_t* units, uint64_t count, Put&& put)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (i + 1 == count)
            {
                return 1;
            }
            const uint32_t next = units[i + 1];
            if (next >= 0xDC00 && next <= 0xDFFF)
            {
                // Each half carries ten bits. D83D DE00 gives 10000 + F400 + 200 = 1F600, which
                // the last branch writes as F0 9F 98 80. The extra step of i keeps the low half
                // from being encoded again.
                c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80)
        {
            put(uint8_t(c));
        }
        else if (c < 0x800)
        {
            put(uint8_t(0xC0 | (c >> 6)));
            put(uint8_t(0x80 | (c & 0x3F)));
        }
        else if (c < 0x10000)
        {
            // Unpaired surrogates also come this way: D800 becomes ED A0 80, which DecodeStrict
            // answers with kIllFormed.
            put(uint8_t(0xE0 | (c >> 12)));
            put(uint8_t(0x80 | ((c >> 6) & 0x3F)));
            put(uint8_t(0x80 | (c & 0x3F)));
        }
        else
        {
            put(uint8_t(0xF0 | (c >> 18)));
            put(uint8_t(0x80 | ((c >> 12) & 0x3F)));
            put(uint8_t(0x80 | ((c >> 6) & 0x3F)));
            put(uint8_t(0x80 | (c & 0x3F)));
        }
    }
    return 0;
}

// Collects units in a small block so that a long text is appended in runs, not one call per unit.
template <typename Text, typename Char> class qzsysfile_appender
{
public:
    explicit qzsysfile_appender(Text& text)
        : m_Text(text)
    {
    }

    // Hands over the last partial block, also when decoding stopped at an error. The text must
    // outlive the appender.
    ~qzsysfile_appender() { Flush(); }

    void Put(Char c)
    {
        // Flushing waits for the unit that no longer fits, so m_Fill never passes kSize when
        // m_Buffer is written.
        if (m_Fill == kSize)
        {
            Flush();
        }
        m_Buffer[m_Fill++] = c;
    }

    void Flush()
    {
        m_Text.AppendRaw(m_Buffer, m_Fill);
        m_Fill = 0;
    }

private:
    static constexpr uint64_t kSize = 512;
    Text& m_Text;
    Char m_Buffer[kSize];
    uint64_t m_Fill = 0;
};
} // namespace

int qzstring_EncodeUtf8(const qzstring& text, qzlist<uint8_t>& out)
{
    return qzstring_EncodeUtf8(text.GetData(), text.GetLength(), out);
}

int qzstring_EncodeUtf8(const char16_t* units, uint64_t count, qzlist<uint8_t>& out)
{
    return EncodeUnits(units, count, [&out](uint8_t b) { out.PushBack(b); });
}

int qzstring_EncodeUtf8(const char16_t* units, uint64_t count, std::string& out)
{
    return EncodeUnits(units, count, [&out](uint8_t b) { out.push_back(char(b)); });
}

int qzsysfile_DecodeUtf8(const uint8_t* begin, const uint8_t* end, qzstring_u8& out)
{
    out.Clear();
    qzsysfile_appender<qzstring_u8, char> appender(out);
    return DecodeStrict(begin, end, true,
                        [&appender](uint32_t c)
                        {
                            // C3 A9 is code point E9 and becomes the single byte E9; E2 82 AC is
                            // 20AC and leaves no trace in out.
                            if (c <= 0xFF)
                            {
                                appender.Put(char(c));
                            }
                        });
}

int qzsysfile_DecodeUtf8ToUtf16(const uint8_t* begin, const uint8_t* end, qzstring& out, bool skipByteOrderMark)
{
    out.Clear();
    qzsysfile_appender<qzstring, char16_t> appender(out);
    return DecodeStrict(begin, end, skipByteOrderMark,
                        [&appender](uint32_t c)
                        {
                            if (c >= 0x10000)
                            {
                                // The reverse of the joining in EncodeUnits: 1F600 less 10000 is
                                // F600, whose upper ten bits 3D give D83D and whose lower ten bits
                                // 200 give DE00.
                                appender.Put(char16_t(0xD800 + ((c - 0x10000) >> 10)));
                                appender.Put(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
                            }
                            else
                            {
                                appender.Put(char16_t(c));
                            }
                        });
}

void qzsysfile_DecodeText(const uint8_t* begin, const uint8_t* end, qzstring& out)
{
    out.Clear();
    const uint64_t size = (begin != nullptr && end > begin) ? uint64_t(end - begin) : 0;
    // One unit per byte is the upper bound for both attempts, since even a four-byte sequence
    // yields just two units.
    if (size > out.GetCapacity())
    {
        out.Reserve(size);
    }
    if (qzsysfile_DecodeUtf8ToUtf16(begin, end, out) == 0)
    {
        return;
    }
    // The failed attempt left the units decoded before the error, which must go before the bytes
    // are taken again from the start.
    out.Clear();
    qzsysfile_appender<qzstring, char16_t> appender(out);
    for (uint64_t i = 0; i < size && begin[i] != 0; ++i)
    {
        appender.Put(char16_t(begin[i]));
    }
}
