/*
 * Owns the current scenery through one static pointer and finds the folder that holds a scenery's
 * definition. Replacement, release and program exit all go through SetScenery, which does the
 * deleting.
 */
#include "world/qzsim_scenery.h"

#include "core/strings/qzstring.h"
#include "core/sys/qzsysfile.h"
#include "world/qzscenery.h"
#include "world/qzscenery_host.h"
#include "world/qzscenery_scene.h"

namespace
{
qzscenery*& Current()
{
    static qzscenery* current = nullptr;
    return current;
}

// A scenery still loaded when the program ends is released with the other exit-time objects.
struct release_at_exit
{
    ~release_at_exit() { qzsim::SetScenery(nullptr); }
};

bool HasDefinition(const qzstring& folder, const qzstring& name)
{
    qzstring path = folder;
    path.Append(name);
    path.AppendChars(4, ".tsc");
    // An empty definition file counts as missing.
    return qzsysfile_GetFileSize(path) > 0;
}
} // namespace

namespace qzsim
{
qzscenery* GetScenery()
{
    return Current();
}

void SetScenery(qzscenery* scenery)
{
    // Constructed at the first call, so its destructor runs at exit and deletes whatever is
    // current then.
    static release_at_exit guard;
    qzscenery* previous = Current();
    // Cleared before the delete, so GetScenery gives null while the old scenery is being
    // destroyed. The new record must not be the current one.
    Current() = nullptr;
    delete previous;
    Current() = scenery;
}

void ReleaseScenery()
{
    qzscenery* scenery = Current();
    if (scenery == nullptr)
    {
        return;
    }
    if (qzscenery_scene* scene = qzscenery_scene::Get())
    {
        // Must come before SetScenery, which deletes the scenery that supplies the ids.
        scene->ClearScenery(scenery->GetObjectIds());
    }
    SetScenery(nullptr);
}

bool FindSceneryFolder(const qzstring& name, qzstring& folder)
{
    folder = qzstring("scenery/");
    if (HasDefinition(folder, name))
    {
        return true;
    }
    const qzstring user = qzscenery_host::Get().GetUserDataFolder();
    if (user.IsEmpty())
    {
        return false;
    }
    qzstring userFolder = user;
    userFolder.AppendChars(8, "scenery/");
    if (!qzsysfile_PathExists(userFolder))
    {
        return false;
    }
    folder = userFolder;
    return HasDefinition(folder, name);
}
} // namespace qzsim
