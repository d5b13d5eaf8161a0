#include "file/qzstring_items.h"

namespace
{
bool IsSeparator(char16_t unit)
{
    return unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u' ';
}

void AppendItem(qzlist<qzstring>& items, const char16_t* units, uint64_t count)
{
    qzstring* item = items.EmplaceBack();
    if (count > 0)
    {
        item->AppendRaw(units, count);
    }
}
} // namespace

void qzstring_SplitItems(const qzstring& text, qzlist<qzstring>& items)
{
    const char16_t* units = text.GetData();
    const uint64_t length = text.GetLength();
    uint64_t i = 0;
    while (i < length)
    {
        const char16_t unit = units[i];
        if (IsSeparator(unit))
        {
            ++i;
            continue;
        }
        if (unit == u'"' || unit == u'(')
        {
            const char16_t close = unit == u'"' ? u'"' : u')';
            const uint64_t start = i + 1;
            uint64_t end = start;
            while (end < length && units[end] != close)
            {
                ++end;
            }
            AppendItem(items, units + start, end - start);
            i = end + 1; // past the closing mark, or past the end when the item was left open
            continue;
        }
        const uint64_t start = i;
        while (i < length && !IsSeparator(units[i]))
        {
            ++i;
        }
        AppendItem(items, units + start, i - start);
    }
}
