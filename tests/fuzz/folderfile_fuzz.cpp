// The pickers' folder files: the input is a scenery folder file read against two installed sceneries, and the
// aircraft favourites and recent files read into a model list without models.
#include "core/strings/qzstring.h"
#include "qzfuzz_input.h"
#include "sim/gui/qzmodelloader.h"
#include "sim/gui/qzsceneryentry.h"
#include "sim/gui/qzsceneryfolder.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("folder_fuzz.qzc", data, size);
    const std::string folder = path.substr(0, path.size() - std::string("folder_fuzz.qzc").size());
    qzfuzz_WriteFile("folder_recent.qzc", data, size);

    // Entries without a definition on disk: their names are what the folder file is matched against.
    std::deque<qzsceneryentry> installed;
    installed.emplace_back(qzstring("alpha"), qzfuzz_String(folder), false, qzstring("en"), nullptr);
    installed.emplace_back(qzstring("beta"), qzfuzz_String(folder), true, qzstring("en"), nullptr);
    qzsceneryfolder sceneries;
    sceneries.LoadFromFile(qzfuzz_String(path), installed);
    qzsceneryfolder::IsPictureIcon(sceneries.icon);

    qzmodelloader models;
    qzmodelloader_AddFavoritesFolder(models, qzfuzz_String(folder), qzstring("folder_fuzz.qzc"));
    qzmodelloader_AddRecentFolder(models, qzfuzz_String(folder), qzstring("folder_recent.qzc"));
    return 0;
}
