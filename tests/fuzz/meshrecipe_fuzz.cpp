// Mesh recipes (.qzr) as the mesh tool builds them: read in any property-file form, then built into a scene with
// its primitives, the OBJ file beside the recipe ("part.obj", written once), references and virtual geometries.
#include "meshtool/qzmeshtool_recipe.h"
#include "qzfuzz_input.h"
#include "xgl/geometry/qzxglscene.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
constexpr char kPartObj[] = "o part\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
                            "g left\nusemtl red\nf 1/1 2/2 3/3\ng right\nusemtl blue\nf 1/1 3/3 4/2\n";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool written =
        !qzfuzz_WriteFile("part.obj", reinterpret_cast<const uint8_t*>(kPartObj), sizeof(kPartObj) - 1).empty();
    (void)written;
    const std::string path = qzfuzz_WriteFile("input.qzr", data, size);
    qzmeshtool_recipe recipe;
    std::string error;
    if (recipe.Load(path, error))
    {
        qzxglscene scene;
        recipe.Build(scene, error);
    }
    return 0;
}
