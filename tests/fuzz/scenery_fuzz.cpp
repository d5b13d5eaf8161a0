// Scenery definitions (.tsc) read into the scenery record, with the shared water, conditions and listeners.
#include "qzfuzz_input.h"
#include "world/qzscenery.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("input.tsc", data, size);
    const std::string folder = path.substr(0, path.size() - std::string("input.tsc").size());
    qzscenery scenery(qzstring("input"), qzfuzz_String(folder));
    scenery.ReadDefinition();
    return 0;
}
