// Language files: translation records in any property-file form, applied to the program's localised texts.
#include "file/qzstring_loader.h"
#include "qzfuzz_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("main_xx.txt", data, size);
    qzstring_loader(qzfuzz_String(path));
    return 0;
}
