#include "core/qzmodule.h"
#include "core/qzstring.h"
#include "core/qzsysdebug.h"
#include "core/qzversion.h"
#include "physics/qzground.h"
#include "physics/qzmodel_bodycomposites.h"
#include "physics/qzmodel_hullmesh.h"
#include "xgl/qztexture_groundimage.h"
#include "xgl/qzxgl_weldvertices.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Data files (textures, models, sceneries) are named relative to the data folder, so the program works there.
// The log stays in the folder the program was started from, so it is named with its full path first.
bool EnterDataFolder()
{
    char start[4096];
    if (getcwd(start, sizeof(start) - 8) != nullptr)
    {
        std::strcat(start, "/qz.log");
        qzsysdebug_SetLogFileName(qzstring::ConstructFromChars(sizeof(start), start));
    }
    const char* folder = std::getenv("RCSIM_DATA");
    if (folder == nullptr || folder[0] == 0)
    {
        folder = QZ_DATA_DIR;
    }
    return chdir(folder) == 0;
}
} // namespace

int main()
{
    const bool inDataFolder = EnterDataFolder();
    // The log is truncated before the modules start, so their init line opens the new file.
    qzsyslog_Init(false, false);
    if (!inDataFolder)
    {
        qzsysdebug::Debug(true, "rcsim", "(data folder not found; set RCSIM_DATA)\n");
    }
    qzmodule::InitAll();
    // Models are completed with body systems, chains and hulls made through these, so they go in before any load.
    static const qzmodel_bodycomposites composites;
    qzmodel_composites::Set(&composites);
    // Physics cannot include the mesh and texture library: hull welding and the ground map reach it through these.
    qzmodel_hullmesh::SetWelder(&qzxgl_WeldHullMesh);
    qzground::SetImageLoader(&qztexture_LoadGroundImage);
    qzsysdebug::Debug(false, "rcsim", "%s\n", qzversion::GetVersionText());
    std::printf("%s: the simulator window is not built yet.\n", qzversion::GetVersionText());
    qzmodule::ShutdownAll();
    return 0;
}
