// Chunk files in the text form (.tsc scenery descriptions and the like).
#include "file/qzfile.h"
#include "qzfuzz_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("input.tsc", data, size);
    qzfile file;
    file.LoadText(qzfuzz_String(path));
    return 0;
}
