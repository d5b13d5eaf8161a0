// Shader sources as the shader loader reads them: the input as a text source (.tsh) and as a property-form
// source (.tsd), each loaded and its include lines expanded. The shader folder holds the input again as an
// include (input.tsi, so that it can include itself) beside a text and a property-form include.
#include "core/strings/qzstring_u8.h"
#include "qzfuzz_input.h"
#include "xgl/shaders/qzxglshader_folder.h"
#include "xgl/shaders/qzxglshader_source.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
std::string Folder()
{
    static const std::string folder = []
    {
        const char common[] = "// shared\n  vec4 shade(vec4 c) { return c; }\n#include \"input.tsi\"\n";
        const std::string path =
            qzfuzz_WriteFile("common.tsi", reinterpret_cast<const uint8_t*>(common), std::strlen(common));
        const char packed[] =
            "<[file][][]\n<[qzshader_file][][]\n<[string8u][shader_source][float f() { return 1.0; }]>\n>\n>\n";
        qzfuzz_WriteFile("packed.tsm", reinterpret_cast<const uint8_t*>(packed), std::strlen(packed));
        const std::string made = path.substr(0, path.size() - 10);
        qzxglshader_folder::Set(qzstring_u8::ConstructFromChars(made.size(), made.c_str()));
        return made;
    }();
    return folder;
}

void LoadAndExpand(const std::string& path)
{
    qzstring_u8 text;
    qzxglshader_LoadSource(qzstring_u8::ConstructFromChars(path.size(), path.c_str()), false, text);
    qzstring_u8 expanded;
    qzxglshader_ExpandIncludes(text, expanded);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = Folder();
    qzfuzz_WriteFile("input.tsh", data, size);
    qzfuzz_WriteFile("input.tsi", data, size);
    LoadAndExpand(folder + "input.tsh");
    qzfuzz_WriteFile("property.tsd", data, size);
    LoadAndExpand(folder + "property.tsh");
    return 0;
}
