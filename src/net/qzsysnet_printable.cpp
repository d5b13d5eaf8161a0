/*
 * Replaces units one for one in a copy of the text, so the length stays the same.
 */
#include "net/qzsysnet_printable.h"

qzstring qzsysnet_Printable(const qzstring& text)
{
    qzstring printable = text;
    char16_t* units = printable.GetData();
    for (uint64_t i = 0; i < printable.GetLength(); ++i)
    {
        if (units[i] < 32 || (units[i] >= 127 && units[i] < 160))
        {
            units[i] = u'?';
        }
    }
    return printable;
}
