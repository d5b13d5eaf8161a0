/*
 * Copies text into and out of fixed-width byte fields, one byte for each character.
 */
#include "net/qzsysnet_bytes.h"

#include "core/strings/qzstring.h"

void qzsysnet_PutText(uint8_t* field, uint32_t width, uint32_t maxCount, const qzstring& text, char16_t lowest)
{
    std::memset(field, 0, width);
    // With width 16 and maxCount 16 the limit is 15, so the last byte keeps the zero from memset.
    const uint64_t limit = maxCount < width ? maxCount : width - 1;
    const uint64_t count = text.GetLength() < limit ? text.GetLength() : limit;
    const char16_t* units = text.GetData();
    for (uint64_t i = 0; i < count; ++i)
    {
        const char16_t unit = units[i];
        field[i] = unit >= lowest && unit <= 255 ? uint8_t(unit) : uint8_t('?');
    }
}

qzstring qzsysnet_GetText(const uint8_t* field, uint32_t width)
{
    return qzstring::ConstructFromChars(width, reinterpret_cast<const char*>(field));
}
