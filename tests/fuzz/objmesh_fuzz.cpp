// OBJ files as the mesh tool imports them: read and built into a scene with smooth normals as a triangle list,
// then with flat normals as one strip, each with its collision mesh.
#include "meshtool/qzmeshtool_recipe.h"
#include "qzfuzz_input.h"
#include "xgl/geometry/qzxglscene.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("input.obj", data, size);
    for (bool flat : {false, true})
    {
        qzmeshtool_recipe recipe;
        qzmeshtool_primitive& primitive = *recipe.geometries.EmplaceBack();
        primitive.kind = "obj";
        primitive.name = "default";
        primitive.file.AssignChars(path.size(), path.c_str());
        if (flat)
        {
            primitive.normals = "flat";
        }
        primitive.strip = flat ? 1 : 0;
        primitive.uv = flat ? 0 : 1;
        qzxglscene scene;
        std::string error;
        recipe.Build(scene, error);
    }
    return 0;
}
