/*
 * Appends numbers, vectors, matrices and strings to a byte list in their binary form. Fixed-size
 * values go through AppendRaw as bare memory images without tag or length, so a reader must know
 * the order and types; strings carry their own length.
 */
#include "core/strings/qzbyteform.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"

#include <bit>
#include <cstring>

// Byte images are plain copies of the in-memory values, which are little-endian only here.
static_assert(std::endian::native == std::endian::little);
// These sizes leave no room for padding, so no stray bytes enter the images: three doubles make 24
// bytes, nine 72 and sixteen 128.
static_assert(sizeof(qzvector3d) == 24 && sizeof(qzmatrix3d) == 72 && sizeof(qzmatrix4d) == 128);

namespace
{
void AppendRaw(qzlist<uint8_t>& bytes, const void* value, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(value);
    for (size_t i = 0; i < size; ++i)
    {
        bytes.PushBack(p[i]);
    }
}
} // namespace

void qzlist_AppendUInt32(qzlist<uint8_t>& bytes, uint32_t value)
{
    AppendRaw(bytes, &value, sizeof(value));
}

void qzlist_AppendInt32(qzlist<uint8_t>& bytes, int32_t value)
{
    AppendRaw(bytes, &value, sizeof(value));
}

void qzlist_AppendFloat32(qzlist<uint8_t>& bytes, float value)
{
    AppendRaw(bytes, &value, sizeof(value));
}

void qzlist_AppendFloat64(qzlist<uint8_t>& bytes, double value)
{
    AppendRaw(bytes, &value, sizeof(value));
}

void qzlist_AppendVector2d(qzlist<uint8_t>& bytes, const qzvector2d& value)
{
    AppendRaw(bytes, &value, sizeof(value));
}

void qzlist_AppendVector3d(qzlist<uint8_t>& bytes, const qzvector3d& value)
{
    AppendRaw(bytes, &value, sizeof(value));
}

void qzlist_AppendVector4d(qzlist<uint8_t>& bytes, const qzvector4d& value)
{
    AppendRaw(bytes, &value, sizeof(value));
}

void qzlist_AppendMatrix3d(qzlist<uint8_t>& bytes, const qzmatrix3d& value)
{
    AppendRaw(bytes, value.m, sizeof(value.m));
}

void qzlist_AppendMatrix4d(qzlist<uint8_t>& bytes, const qzmatrix4d& value)
{
    AppendRaw(bytes, value.m, sizeof(value.m));
}

// Writes an 8-byte length, one byte per UTF-16 unit and zeros up to a multiple of 8. "abc" takes 8
// + 3 + 5 = 16 bytes; an empty text takes 8.
void qzlist_AppendString(qzlist<uint8_t>& bytes, const qzstring& text)
{
    const uint64_t length = text.GetLength();
    AppendRaw(bytes, &length, sizeof(length));
    for (const char16_t unit : text)
    {
        // Units above 255 do not fit a byte and are lost as '?'; a surrogate pair becomes two of
        // them, so the length still matches.
        bytes.PushBack(unit > 255 ? uint8_t{'?'} : static_cast<uint8_t>(unit));
    }
    // Padding follows from the text length, not from the list's size, and the stored length
    // excludes it.
    for (uint64_t i = length; i % 8 != 0; ++i)
    {
        bytes.PushBack(0);
    }
}
