#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

class qzstring;
struct qzmatrix3d;
struct qzmatrix4d;
struct qzvector2d;
struct qzvector3d;
struct qzvector4d;

// The byte images of values in the binary property form: little-endian, doubles as IEEE-754, appended one byte
// at a time so the list grows by its own rule (capacity x 3/2 + 64). Any thread, one owner per list.

void qzlist_AppendUInt32(qzlist<uint8_t>& bytes, uint32_t value);
void qzlist_AppendInt32(qzlist<uint8_t>& bytes, int32_t value);
void qzlist_AppendFloat32(qzlist<uint8_t>& bytes, float value);
void qzlist_AppendFloat64(qzlist<uint8_t>& bytes, double value);
void qzlist_AppendVector2d(qzlist<uint8_t>& bytes, const qzvector2d& value); // 16 bytes
void qzlist_AppendVector3d(qzlist<uint8_t>& bytes, const qzvector3d& value); // 24 bytes
void qzlist_AppendVector4d(qzlist<uint8_t>& bytes, const qzvector4d& value); // 32 bytes
void qzlist_AppendMatrix3d(qzlist<uint8_t>& bytes, const qzmatrix3d& value); // 72 bytes, storage order
void qzlist_AppendMatrix4d(qzlist<uint8_t>& bytes, const qzmatrix4d& value); // 128 bytes, storage order
// uint64 length, the units narrowed to bytes (above 255 as "?"), zeros up to a multiple of 8 text bytes.
void qzlist_AppendString(qzlist<uint8_t>& bytes, const qzstring& text);

// The little-endian 64-bit value at bytes (8 bytes readable), whatever the host order or alignment.
inline uint64_t qzbyteform_ReadUInt64(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
    {
        value = (value << 8) | bytes[i];
    }
    return value;
}
