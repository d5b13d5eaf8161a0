// Texture files (.ttx), read into a placeholder texture as the texture cache does.
#include "core/memory/qzlist.h"
#include "qzfuzz_input.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexture_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("input.ttx", data, size);
    qzlist<uint8_t> none;
    qztexture texture(qztexture::kTypeRgba, qztexture::kTarget2d, 0, 0, 0, 0, 0, 0, true, 0, 0.0f, qzfuzz_Path(path),
                      none);
    qztexture_LoadTtx(qzfuzz_Path(path), texture);
    return 0;
}
