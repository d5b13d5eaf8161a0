// Mesh files (.qzb) in any property-file form, appended to a scene without textures as the loaders do.
#include "qzfuzz_input.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("input.qzb", data, size);
    qzxglscene scene;
    qzxgl_LoadGeometry(qzfuzz_Path(path), nullptr, false, nullptr, scene);
    return 0;
}
