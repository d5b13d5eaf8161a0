// The number, vector and matrix text forms of property files, settings and GUI fields, read both from UTF-16
// text and from 8-bit lists.
#include "core/qzmatrix3d.h"
#include "core/qzmatrix4d.h"
#include "core/qzmember_codec.h"
#include "core/qzquaterniond.h"
#include "core/qzstring.h"
#include "core/qzstring_u8.h"
#include "core/qztextform.h"
#include "core/qzvector2d.h"
#include "core/qzvector3d.h"
#include "core/qzvector3f.h"
#include "core/qzvector4d.h"

#include <cstddef>
#include <cstdint>

namespace
{
// Reads numbers one after the other until the text ends or a read stops moving.
template <typename Read> void ReadAll(uint64_t length, Read read)
{
    uint64_t position = 0;
    for (int guard = 0; position < length && guard < 4096; ++guard)
    {
        const uint64_t before = position;
        read(position);
        if (position <= before)
        {
            ++position;
        }
    }
}

template <typename T> void FromText(const qzstring& text)
{
    T value{};
    qzmember_codec<T>::FromText(value, text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qzstring_u8 bytes;
    bytes.AppendRaw(reinterpret_cast<const char*>(data), size);
    const qzstring text = qzstring::ConstructFromBytes(bytes);

    ReadAll(text.GetLength(), [&](uint64_t& at) { qzstring_ParseInt64(text, at, 64); });
    ReadAll(text.GetLength(), [&](uint64_t& at) { qzstring_ParseUInt64(text, at); });
    ReadAll(text.GetLength(), [&](uint64_t& at) { qzstring_ParseFloat32(text, at); });
    ReadAll(text.GetLength(), [&](uint64_t& at) { qzstring_ParseFloat64(text, at); });
    qzstring_ToMatrix3d(text);
    qzstring_ToMatrix4d(text);
    ReadAll(bytes.GetLength(), [&](uint64_t& at) { qzstring_u8_ParseInt64(bytes, at); });
    ReadAll(bytes.GetLength(), [&](uint64_t& at) { qzstring_u8_ParseUInt64(bytes, at); });
    ReadAll(bytes.GetLength(), [&](uint64_t& at) { qzstring_u8_ParseFloat32(bytes, at); });
    ReadAll(bytes.GetLength(), [&](uint64_t& at) { qzstring_u8_ParseFloat64(bytes, at); });

    FromText<bool>(text);
    FromText<int32_t>(text);
    FromText<uint8_t>(text);
    FromText<uint64_t>(text);
    FromText<float>(text);
    FromText<double>(text);
    FromText<qzvector2d>(text);
    FromText<qzvector3d>(text);
    FromText<qzvector3f>(text);
    FromText<qzvector4d>(text);
    FromText<qzquaterniond>(text);
    FromText<qzmatrix3d>(text);
    FromText<qzmatrix4d>(text);
    return 0;
}
