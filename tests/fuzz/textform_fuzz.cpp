// The number, vector and matrix text forms of property files, settings and GUI fields, read both from UTF-16
// text and from 8-bit lists.
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qztextform.h"
#include "core/types/qzmember_codec.h"

#include <cstddef>
#include <cstdint>

namespace
{
// Reads numbers one after the other until the text ends or a read stops moving.
template <typename Read> void ReadAll(uint64_t length, Read read)
{
    uint64_t position = 0;
    // Position can run past length inside a read, which also ends the loop. The guard caps the
    // work at 4096 reads per parser, so the tail of a longer text may stay unread.
    for (int guard = 0; position < length && guard < 4096; ++guard)
    {
        const uint64_t before = position;
        read(position);
        // A read that consumed nothing doesn't end the loop: stuck at 5, the next one starts at 6,
        // so numbers behind a bad character are still reached. After a step back from 5 to 2 the
        // next read starts at 3, and then only the guard ensures an end.
        if (position <= before)
        {
            ++position;
        }
    }
}

template <typename T> void FromText(const qzstring& text)
{
    // Value-initialised, so numeric types start at zero and no call sees the result of an earlier
    // one.
    T value{};
    qzmember_codec<T>::FromText(value, text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qzstring_u8 bytes;
    bytes.AppendRaw(reinterpret_cast<const char*>(data), size);
    const qzstring text = qzstring::ConstructFromBytes(bytes);

    // The parsers move the position through the reference, which is all ReadAll looks at; the
    // parsed numbers are dropped.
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

    // Each codec gets the whole text from its start, with no second try further in.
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
