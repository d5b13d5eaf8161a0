// UTF-8 decoding of text files and file names, strict and with the legacy fallback, and the way back.
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysfile_utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* end = data + size;
    qzstring_u8 narrow;
    qzsysfile_DecodeUtf8(data, end, narrow);
    qzstring wide;
    qzsysfile_DecodeUtf8ToUtf16(data, end, wide, true);
    qzstring name;
    qzsysfile_DecodeUtf8ToUtf16(data, end, name, false);
    qzstring text;
    qzsysfile_DecodeText(data, end, text);
    // Whatever was decoded encodes again, and the input read as raw UTF-16 units (lone surrogates and all).
    qzlist<uint8_t> encoded;
    qzstring_EncodeUtf8(text, encoded);
    std::string again;
    qzstring_EncodeUtf8(wide.GetData(), wide.GetLength(), again);
    std::vector<char16_t> units(size / 2);
    if (!units.empty())
    {
        std::memcpy(units.data(), data, units.size() * 2);
    }
    qzstring_EncodeUtf8(units.data(), units.size(), again);
    return 0;
}
