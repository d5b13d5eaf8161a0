// Wind-field map files, read into a small field of four levels as a scenery load does: as the scenery's own map
// and as a map kept in the user's cache, whose key is read first.
#include "qzfuzz_input.h"
#include "world/qzwindfield.h"
#include "world/qzwindfield_mapcache.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("input.map", data, size);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float farCorner[2] = {800.0f, 800.0f};
    qzwindfield field(origin, farCorner, nullptr, 100.0f);
    field.LoadMap(qzfuzz_String(path));
    // The key the corpus's cache seed was written with, so that its maps are read too.
    const qzwindfield_mapcache cache(qzfuzz_String(path), qzstring("scenery/fuzz.tsc"), 1000, 2000);
    qzwindfield cached(origin, farCorner, nullptr, 100.0f);
    cache.Load(cached);
    return 0;
}
