#include "net/qzsysnet_printable.h"

#include <gtest/gtest.h>

#include <string>

// Received names reach the log and the console: every control character, of the upper half too (a terminal may take
// 0x9b as an escape), becomes '?'; everything else stays.
TEST(qzsysnet_Printable, ControlCharactersBecomeQuestionMarks)
{
    const struct
    {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"Airfield", u"Airfield"},
        {u"", u""},
        {u"a\x01"
         u"b\x1f"
         u"c",
         u"a?b?c"},
        {u"tab\there\nline", u"tab?here?line"},
        {u"del\x7f"
         u"csi\x9b"
         u"nbsp\xa0",
         u"del?csi?nbsp\xa0"},
        {u"\x9f\x80"
         u"\x20\x7e",
         u"?? ~"},
        {u"Fl\xfcgplatz \x65e5", u"Fl\xfcgplatz \x65e5"},
    };

    for (const auto& c : cases)
    {
        const qzstring printed = qzsysnet_Printable(qzstring::ConstructFromUtf16(c.in.size(), c.in.c_str()));
        EXPECT_EQ(std::u16string(printed.GetData(), printed.GetLength()), c.out);
    }
}
