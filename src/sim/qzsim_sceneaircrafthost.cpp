/*
 * Loads models through the current scene and holds each in m_Pending, by ID, until AddSceneModel
 * hands it to the scene. While it waits there the map owns it and may delete it; afterwards the
 * scene is asked for it. FindSceneModel therefore tries the map first and the scene second. The
 * views in m_Views hold plain pointers to scene models, so FindFollowedModel sets the pointer
 * again at each lookup. Load screen requests share one screen, kept from the first begin until its
 * count is back to zero.
 */
#include "sim/qzsim_sceneaircrafthost.h"

#include "core/strings/qzstring_path.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "shell/loadscreen.h"
#include "sim/qzsim_launchaids.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_recordinghost.h"
#include "sim/qzsim_scenefollowedmodel.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsim_settingsfiles.h"

namespace
{
qzstring_path AircraftPath(const qzstring& text)
{
    return qzstring_path::ConstructFromString(text);
}

qzlist<qzstring_path> ToPaths(const qzlist<qzstring>& texts)
{
    qzlist<qzstring_path> paths;
    for (const qzstring& text : texts)
    {
        paths.PushBack(AircraftPath(text));
    }
    return paths;
}
} // namespace

qzsim_sceneaircrafthost::~qzsim_sceneaircrafthost()
{
    Clear();
}

// Deletes only the waiting models, as added ones were handed to the scene. The views go too, so
// pointers given out by FindFollowedModel end here.
void qzsim_sceneaircrafthost::Clear()
{
    for (auto& [id, model] : m_Pending)
    {
        delete model;
    }
    m_Pending.clear();
    m_Views.clear();
    m_Pilot0AircraftId = -1;
}

void qzsim_sceneaircrafthost::Install()
{
    qzsim::SetAircraftHost(this);
    // The lookup captures this object, so Uninstall has to run before the host is destroyed.
    qzsim::SetSceneModelLookup([this](int32_t id) { return FindFollowedModel(id); });
}

void qzsim_sceneaircrafthost::Uninstall()
{
    // Another host may have been installed since; its registration must survive, so the defaults
    // return only while this one is current.
    if (&qzsim::GetAircraftHost() == this)
    {
        qzsim::SetAircraftHost(nullptr);
        qzsim::SetSceneModelLookup(qzsim::scenemodel_lookup());
    }
}

// Takes ownership of a loaded model. The -1 for a failed load can be passed on, because
// FindSceneModel answers null for negative IDs.
int32_t qzsim_sceneaircrafthost::Keep(qzscenemodel* model)
{
    if (model == nullptr)
    {
        return -1;
    }
    // A model the scene no longer holds may have left its ID behind; the new one takes it over.
    auto old = m_Pending.find(model->id);
    if (old != m_Pending.end())
    {
        delete old->second;
        m_Pending.erase(old);
    }
    m_Pending[model->id] = model;
    return model->id;
}

int32_t qzsim_sceneaircrafthost::LoadModel(const qzsim_modelrequest& request)
{
    qzscene* scene = qzscene::GetCurrent();
    if (scene == nullptr)
    {
        return -1;
    }
    return Keep(scene->LoadModel(AircraftPath(request.geometry), AircraftPath(request.configuration),
                                 ToPaths(request.search_folders), ToPaths(request.paint_folders),
                                 AircraftPath(request.sound_folder), request.size_scale, request.mass_scale,
                                 request.stall_scale, request.geometry_required ? 1 : 0, request.sounds ? 1 : 0,
                                 request.preview_texture ? 1 : 0, request.verbose ? 1 : 0));
}

int32_t qzsim_sceneaircrafthost::LoadModelWithCollision(const qzsim_modelrequest& request)
{
    qzscene* scene = qzscene::GetCurrent();
    // This load takes a single search folder: the list needs at least one entry, and those after
    // the first are ignored.
    if (scene == nullptr || request.search_folders.IsEmpty())
    {
        return -1;
    }
    return Keep(scene->LoadModelWithCollision(AircraftPath(request.geometry), AircraftPath(request.configuration),
                                              AircraftPath(request.search_folders[0]), ToPaths(request.paint_folders),
                                              AircraftPath(request.sound_folder)));
}

void qzsim_sceneaircrafthost::AddSceneModel(int32_t id, bool group0, bool group1, bool cubeMap, bool pilot0)
{
    qzscene* scene = qzscene::GetCurrent();
    auto pending = m_Pending.find(id);
    // An ID that is unknown or was already added ends here, so a second call with the same ID does
    // nothing.
    if (scene == nullptr || pending == m_Pending.end())
    {
        return;
    }
    qzscenemodel* model = pending->second;
    // Leaves the map before the scene gets it; otherwise Clear or RemoveSceneModel would delete a
    // model the scene is using.
    m_Pending.erase(pending);
    scene->AddSceneModel(model, group0 ? 1 : 0, group1 ? 1 : 0, cubeMap ? 1 : 0, pilot0 ? 1 : 0);
}

void qzsim_sceneaircrafthost::RemoveLaunchAids(int32_t id)
{
    qzsim::RemoveLaunchAids(FindSceneModel(id));
}

void qzsim_sceneaircrafthost::RemoveSceneModel(int32_t id)
{
    // The view holds a pointer to the model, so it goes before the model does.
    m_Views.erase(id);
    auto pending = m_Pending.find(id);
    if (pending != m_Pending.end())
    {
        delete pending->second;
        m_Pending.erase(pending);
        // A model that was never added is unknown to the scene, so deleting it is all there is to
        // do.
        return;
    }
    qzscene* scene = qzscene::GetCurrent();
    if (qzscenemodel* model = FindSceneModel(id); model != nullptr && scene != nullptr)
    {
        scene->RemoveSceneModel(model);
    }
}

void qzsim_sceneaircrafthost::SetDisplayOnly(int32_t id)
{
    if (qzscenemodel* model = FindSceneModel(id))
    {
        // InitWaterSplash skips models with this flag, so it has to be set before that call to
        // have an effect there.
        model->remote = 1;
    }
}

void qzsim_sceneaircrafthost::InitWaterSplash(int32_t id)
{
    // Only the local pilots' models come here; replayed and remote ones never touch the water's map. The maps
    // come with the model's first water contact.
    qzscene* scene = qzscene::GetCurrent();
    qzscenemodel* model = FindSceneModel(id);
    if (scene == nullptr || model == nullptr || model->remote != 0 || scene->water_quality[2] == 0)
    {
        return;
    }
    model->splash_wanted = 1;
}

qzscenemodel* qzsim_sceneaircrafthost::FindSceneModel(int32_t id) const
{
    if (id < 0)
    {
        return nullptr;
    }
    auto pending = m_Pending.find(id);
    if (pending != m_Pending.end())
    {
        return pending->second;
    }
    qzscene* scene = qzscene::GetCurrent();
    return scene != nullptr ? scene->FindModel(id) : nullptr;
}

qzsim_followedmodel* qzsim_sceneaircrafthost::FindFollowedModel(int32_t id)
{
    qzscenemodel* model = FindSceneModel(id);
    if (model == nullptr)
    {
        // The view would point at a model that is gone; pointers to it from earlier lookups end
        // with it.
        m_Views.erase(id);
        return nullptr;
    }
    // Indexing creates an empty entry for a new ID, which the next step fills.
    std::unique_ptr<qzsim_scenefollowedmodel>& view = m_Views[id];
    if (view == nullptr)
    {
        view = std::make_unique<qzsim_scenefollowedmodel>(model);
    }
    // The ID may belong to a different model by now. Re-pointing the existing view keeps the
    // pointers handed out earlier usable.
    view->SetSceneModel(model);
    return view.get();
}

void qzsim_sceneaircrafthost::StopRecordingOrPlayback(qzsimplayer& pilot)
{
    pilot.StopRecordingOrPlayback();
    // Without an aircraft the recorder reports nothing: the window is told itself.
    qzsim::GetRecordingHost().SetWindowState(pilot, 1);
}

void qzsim_sceneaircrafthost::CreateRecorder(qzsimplayer& pilot)
{
    pilot.CreateRecorder();
}

void qzsim_sceneaircrafthost::SaveAircraftFlightTimes()
{
    if (m_FlightTimes != nullptr)
    {
        qzsim::SaveFlightTimes(qzstring("flighttime_aircraft"), *m_FlightTimes);
    }
}

void qzsim_sceneaircrafthost::BeginLoadScreen(const qzstring& text)
{
    if (m_LoadScreen == nullptr && m_LoadScreenSource)
    {
        m_LoadScreen = m_LoadScreenSource();
    }
    if (m_LoadScreen != nullptr)
    {
        m_LoadScreen->Begin(text);
    }
}

void qzsim_sceneaircrafthost::EndLoadScreen()
{
    // An end without a begin (the picker's hold that a key reload never took) finds no screen and does nothing.
    if (m_LoadScreen != nullptr)
    {
        m_LoadScreen->End();
        // Requests may nest, so the screen is let go only when none is open; the next begin then
        // asks the source again.
        if (m_LoadScreen->GetCount() <= 0)
        {
            m_LoadScreen = nullptr;
        }
    }
}
