// The base configuration file (base.mcf): read over the defaults, then the accessors that use its values.
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "qzfuzz_input.h"
#include "shell/module_config.h"
#include "shell/qzshell_frontend.h"

#include <cstddef>
#include <cstdint>

// Writes the input to disk, loads it through module_config, then calls getters and one setter on
// the result; their return values are dropped, so only a crash or a sanitizer report can fail a
// run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("base.mcf", data, size);
    // "base.mcf" has 8 characters, so cutting 8 off the path leaves the folder part; a renamed
    // file needs a matching count.
    module_config config(qzfuzz_String(path.substr(0, path.size() - 8)), qzstring("base.mcf"));
    config.Load(qzstring_u8::ConstructFromCString("en"));
    config.GetWindowSettings();
    config.GetViewListValue(qzstring("cockpit"), 1.0);
    config.GetViewPosition(qzstring("cockpit"));
    config.GetViewDirection(qzstring("cockpit"));
    config.SetViewListValue(qzstring("pilot"), 0.5);
    config.GetSoundVolume();
    config.GetGraphicsQualityMsaa();
    return 0;
}
