#include "core/qzlistener.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzsystimer.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "physics/collision/qzcollision_object.h"
#include "world/qzscenery.h"
#include "world/qzscenery_extension.h"
#include "world/qzscenery_host.h"
#include "world/qzscenery_path.h"
#include "world/qzscenery_scene.h"
#include "world/qzsim_log.h"
#include "world/qzsim_scenery.h"

#include <new>

namespace
{
QZ_LOCALIZED_TEXT(s_TextLoadingSceneryPrep, "sim", "TextLoadingSceneryPrep", "preparing to load scenery...");

// The object tree's smallest cell on each axis, m: the scenery's objects are few and large.
constexpr double kMinCell = 5000.0;

// The folder and name to load: the name's own folder when it is found, else the default scenery.
void ChooseScenery(const qzstring& name, qzstring& folder, qzstring& chosen)
{
    if (!name.IsEmpty() && !qzscenery_IsSafeName(name))
    {
        qzsysdebug::Debug(false, "sim", "WARNING: scenery name '%s' is not a plain name; loading the default\n", name);
    }
    else if (!name.IsEmpty() && qzsim::FindSceneryFolder(name, folder))
    {
        chosen = name;
        return;
    }
    folder = qzstring("scenery/");
    chosen = qzstring::ConstructFromChars(~0ull, qzscenery::kDefaultName);
}
} // namespace

int32_t qzscenery::Load(const qzstring& name)
{
    qzscenery_host& host = qzscenery_host::Get();
    qzscenery_scene* scene = qzscenery_scene::Get();

    host.StopRecordingAndPlayback();
    const double start = qzsystimer::GetTime();
    qzlistener::Broadcast(qzlistener_ForwardModelChange);
    host.BeginLoadScreen(s_TextLoadingSceneryPrep.GetText());
    // Remembered, so that every path out resumes exactly what it suspended.
    const bool soundSuspended = host.IsSoundOn();
    if (soundSuspended)
    {
        host.SuspendSound();
    }

    qzstring folder;
    qzstring chosen;
    ChooseScenery(name, folder, chosen);
    qzsim::LogText2("loading scenery '%s/%s'...\n", folder, chosen);

    if (qzsim::GetScenery() != nullptr)
    {
        host.SaveFlightTimes(qzstring("flighttime_scenery"));
        host.SaveSceneryConditions();
        qzsim::ReleaseScenery();
    }
    qzscenery* scenery = new (std::nothrow) qzscenery(chosen, folder);
    qzsim::SetScenery(scenery);
    if (scenery == nullptr || !scenery->ReadDefinition())
    {
        qzsim::SetScenery(nullptr);
        host.EndLoadScreen();
        if (soundSuspended)
        {
            host.ResumeSound();
        }
        return -1;
    }

    // Scene objects first, so that the collision world is built from the same geometry; the listeners hear
    // of the load only once that world stands and is current.
    scenery->BuildSceneObjects();
    scenery->BuildStaticCollision();
    host.LoadSceneryConditions(chosen);
    scenery->SetUpSunOrMarkers();
    scenery->UpdateCollision();
    scenery->SetUpPlants();
    qzlistener::Broadcast([](qzlistener& listener) { listener.OnSceneryLoaded(); });
    host.DeletePlayersSceneryHelpers();
    if (scene != nullptr)
    {
        scene->BuildCellGrid(true);
    }
    scenery->UpdateCollision();
    qzsysdebug::Debug(false, "sim", "done loading scenery (t=%.2fs  objects=%d)\n\n", qzsystimer::GetTime() - start,
                      int32_t(scenery->m_ObjectIds.GetCount()));

    // Movable objects come after the count: they are models, not scenery objects.
    scenery->LoadDynamicObjects();
    host.SetSceneryName(chosen);
    scenery->SetUpEnvironment();
    if (scene != nullptr)
    {
        scene->LogStatistics();
    }
    host.EndLoadScreen();
    if (soundSuspended)
    {
        host.ResumeSound();
    }
    host.ApplyConditions();
    scenery->ApplyConditionsWind();
    return 1;
}

void qzscenery::Unload()
{
    delete m_HeliCourse;
    m_HeliCourse = nullptr;
    delete m_ContestObjects;
    m_ContestObjects = nullptr;
    if (m_Collision != nullptr)
    {
        m_Collision->RemoveObject(m_StaticObject);
    }
    ReleaseEnvironment();
    ReleaseCollision();
    m_CollisionEntries.FreeAll(); // before the groups whose geometries they name
    const group order[] = {group::general, group::virtual_objects, group::decal, group::static3d, group::water};
    for (const group which : order)
    {
        ReleaseGroup(GetGroup(which));
    }
    m_ObjectIds.FreeAll();
    m_Folder = qzstring();
    m_Name = qzstring();
    static_cast<scenery_info&>(*this) = scenery_info();
}

void qzscenery::ReleaseCollision()
{
    if (m_Collision != nullptr)
    {
        m_Collision->RemoveObject(m_StaticObject);
    }
    delete m_StaticObject;
    m_StaticObject = nullptr;
    if (m_Collision != nullptr && qzcollision_GetCurrent() == m_Collision)
    {
        qzcollision_SetCurrent(nullptr);
    }
    delete m_Collision;
    m_Collision = nullptr;
}

qzstring qzscenery::GetDataFolder() const
{
    qzstring folder = m_Folder;
    folder.Append(m_Name);
    folder.AppendChars(1, "/");
    return folder;
}

qzstring qzscenery::GetDefinitionPath() const
{
    qzstring path = m_Folder;
    path.Append(m_Name);
    path.AppendChars(4, ".tsc");
    return path;
}

// The world becomes the current one once it stands, and stays so until Unload.
void qzscenery::UpdateCollision()
{
    if (m_Collision == nullptr)
    {
        return;
    }
    m_Collision->Update({kMinCell, kMinCell, kMinCell});
    qzcollision_SetCurrent(m_Collision);
}
