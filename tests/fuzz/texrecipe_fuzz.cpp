// Texture recipes (.qzr) as the texture tool reads them, each image painted in memory with its shapes; text shapes
// read the project's fonts below the data folder. Pictures of more than 256 × 256 texels are skipped: a recipe may
// rightly ask for 16384 a side, which costs the tool memory, not a fault.
#include "file/qzimage.h"
#include "qzfuzz_input.h"
#include "textool/qztextool_recipe.h"
#include "textool/qztextool_recipeimage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
constexpr int64_t kMaxTexels = 256 * 256;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("input.qzr", data, size);
    qztextool_recipe recipe;
    std::string error;
    if (!recipe.Load(path, error))
    {
        return 0;
    }
    for (const qztextool_recipeimage& image : recipe.images)
    {
        if (int64_t(image.width) * int64_t(image.height) > kMaxTexels)
        {
            continue;
        }
        qzimage picture;
        image.Render(picture, QZ_DATA_DIR, error);
    }
    return 0;
}
