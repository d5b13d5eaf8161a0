// A scenery definition's contest records (.tsc), read into the contest container as a scenery load reads them,
// with the best results taken from and written back to a hiscore table; and its heli precision courses.
#include "core/memory/qzlist.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_heliprecision_list.h"
#include "file/qzfile.h"
#include "qzfuzz_input.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("input.tsc", data, size);
    qzfile file;
    const qzfile_chunkref root = file.LoadText(qzfuzz_String(path));
    if (root.node == nullptr)
    {
        return 0;
    }
    const std::unique_ptr<qz_scenery_extras> extras(qz_scenery_extras::CreateFromDefinition(root));
    qzlist<double> hiscores(64);
    extras->Register(hiscores);
    extras->Unregister(hiscores);
    qz_scenery_heliprecision_list courses(root);
    courses.ReadCourses(root);
    courses.RestoreBests(hiscores);
    courses.SaveBests(hiscores);
    return 0;
}
