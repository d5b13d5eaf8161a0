// Wind-field map files, read into a small field of four levels as a scenery load does.
#include "qzfuzz_input.h"
#include "world/qzwindfield.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("input.map", data, size);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float farCorner[2] = {800.0f, 800.0f};
    qzwindfield field(origin, farCorner, nullptr, 100.0f);
    field.LoadMap(qzfuzz_String(path));
    return 0;
}
