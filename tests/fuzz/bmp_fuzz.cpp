// BMP images, read top row first and bottom row first.
#include "file/qzimage.h"
#include "qzfuzz_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("input.bmp", data, size);
    qzimage image;
    qzimage::LoadBmp(image, qzfuzz_String(path), true);
    qzimage::LoadBmp(image, qzfuzz_String(path), false);
    return 0;
}
