/*
 * Searches names for literals and builds suffixed names. The 8-bit and 16-bit overloads all pass
 * raw characters and a length to the same two templates, so both widths follow one rule. Nothing
 * here changes case, so a caller that wants case ignored lowers the name first.
 */
#include "world/qzscenery_nametest.h"

namespace
{
template <typename Char> int64_t Find(const Char* data, uint64_t length, std::string_view literal)
{
    if (length < literal.size())
    {
        return -1;
    }
    for (uint64_t at = 0; at + literal.size() <= length; ++at)
    {
        uint64_t i = 0;
        while (i < literal.size() && uint32_t(data[at + i]) == uint32_t(static_cast<unsigned char>(literal[i])))
        {
            ++i;
        }
        // An empty literal gets here at once with i at 0, so it is found at position 0 of any
        // name, even an empty one.
        if (i == literal.size())
        {
            return int64_t(at);
        }
    }
    return -1;
}

template <typename Char> bool Equals(const Char* data, uint64_t length, std::string_view literal)
{
    // With equal lengths only position 0 can fit, so Find gives 0 or -1 here.
    return length == literal.size() && Find(data, length, literal) == 0;
}

qzstring_u8 WithSuffix(const qzstring_u8& name, const char* suffix)
{
    // Appending to a copy leaves the caller's name as it was.
    qzstring_u8 text = qzstring_u8::ConstructCopy(name);
    text.AppendChars(~0ull, suffix);
    return text;
}
} // namespace

int64_t qzscenery_FindText(const qzstring_u8& name, std::string_view literal)
{
    return Find(name.GetData(), name.GetLength(), literal);
}

int64_t qzscenery_FindText(const qzstring& name, std::string_view literal)
{
    return Find(name.GetData(), name.GetLength(), literal);
}

bool qzscenery_IsMaterialName(const qzstring_u8& name, std::string_view literal)
{
    return Equals(name.GetData(), name.GetLength(), literal);
}

bool qzscenery_IsMaterialName(const qzstring& name, std::string_view literal)
{
    return Equals(name.GetData(), name.GetLength(), literal);
}

qzstring_u8 qzscenery_AddWaterSuffix(const qzstring_u8& name)
{
    return WithSuffix(name, "_water");
}

qzstring_u8 qzscenery_AddTransparentSuffix(const qzstring_u8& name)
{
    return WithSuffix(name, "__transparent");
}
