// Model information files (.qzc), in any property-file form.
#include "physics/model/modelinformation.h"
#include "qzfuzz_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("input.qzc", data, size);
    modelinformation record;
    modelinformation::Load(record, qzfuzz_Path(path));
    return 0;
}
