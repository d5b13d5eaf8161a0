/*
 * Feeds the string classes' data and length to the counted hash functions, so a Latin-1 name
 * hashes alike as 8-bit or 16-bit text.
 */
#include "core/strings/qzstringhash.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"

qzstringhash qzstringhash::FromString(const qzstring& text)
{
    // Only low bytes count: unit 0x0141 hashes like 0x41.
    return FromUtf16(text.GetData(), text.GetLength());
}

qzstringhash qzstringhash::FromString(const qzstring_path& text)
{
    return FromUtf16(text.GetData(), text.GetLength());
}

void qzstringhash::FromString(const qzstring& text, qzstringhash* out)
{
    *out = FromString(text);
}

qzstringhash qzstringhash::FromBytes(const qzstring_u8& text)
{
    return FromBytes(text.GetData(), text.GetLength());
}
