/*
 * Replaces a pilot's aircraft and loads the other objects of the scene by filling a model request
 * and handing it to the aircraft host, which returns an id, negative on failure. LoadModel checks
 * the names, notes the old aircraft's pose and removes it, loads the chosen model or else the
 * default one, then registers it, connects the controller, restores the pose if asked and tells
 * the listeners. Helper, remote and static objects use the same request with fewer steps. The last
 * two functions deal with bare geometry: they load it and give its patches shaders, textures and a
 * collision mesh.
 */
#include "sim/qzsim_loadmodel.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/qzlistener.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "input/qzcontroller_rc.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_assigncontroller.h"
#include "physics/visual/qzxglmesh.h"
#include "renderer/qzrenderer.h"
#include "scene/materials/qzscene_materialtextures.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_aircraftlist.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_aircraftscaling.h"
#include "sim/settings/qzsim_settings.h"
#include "world/qzdefaultcontent.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"
#include "xgl/shaders/object/qzxglshader_depth_onlytex.h"
#include "xgl/shaders/object/qzxglshader_object_cxxx.h"

#include <algorithm>
#include <chrono>

namespace
{
QZ_LOCALIZED_TEXT(s_LoadingModelText, "sim", "TextLoadingModel", "loading aircraft ");

// The model every pilot can fly when the chosen one cannot be loaded.
const qzstring kFallbackFolder(qzdefaultcontent::kAircraftFolder);
const qzstring kFallbackModel(qzdefaultcontent::kAircraft);

constexpr double kOnGroundHeight = 0.3;      // m: an old aircraft lower than this was standing
constexpr double kPlacementStart = 100000.0; // m: the ground search starts above everything
constexpr int32_t kDiffuseTextureSlots = 2;  // colour passes of an object patch
constexpr int32_t kDepthSlot = 2;
constexpr int32_t kNormalTextureIndex = 13;
// Texture types whose first texture makes an object patch alpha-tested: rgba, the three S3TC alpha forms, the
// 2-bit PVRTC alpha form and ETC2 alpha.
constexpr int32_t kObjectAlphaTypes[] = {2, 11, 12, 13, 19, 22};

double Seconds()
{
    using clock = std::chrono::steady_clock;
    // Set by the first call, so only differences between two results mean anything. The steady
    // clock keeps them right when the system time is changed.
    static const clock::time_point start = clock::now();
    return std::chrono::duration<double>(clock::now() - start).count();
}

qzstring_path ToPath(const qzstring& text)
{
    return qzstring_path::ConstructFromString(text);
}

// Builds a new string and leaves both operands alone. No separator is put in between, so callers
// that need a slash have to add it.
qzstring Joined(const qzstring& a, const char* b)
{
    qzstring out = a;
    out.AppendChars(UINT64_MAX, b);
    return out;
}

qzstring Joined(const qzstring& a, const qzstring& b)
{
    qzstring out = a;
    out.Append(b);
    return out;
}

bool HasDotDot(const qzstring& text)
{
    // Written as i + 1 < length because the length is unsigned: length - 1 would wrap round for an
    // empty string. Two dots anywhere count, so "a..b" is found as well as "../a".
    for (uint64_t i = 0; i + 1 < text.GetLength(); ++i)
    {
        if (text[i] == u'.' && text[i + 1] == u'.')
        {
            return true;
        }
    }
    return false;
}

bool HasControl(const qzstring& text)
{
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        if (text[i] < 32 || text[i] == 127)
        {
            return true;
        }
    }
    return false;
}

// A plain name or an empty one (configurations and paint schemes may be empty).
bool IsPlainOrEmpty(const qzstring& name)
{
    return name.GetLength() == 0 || qzsim::IsPlainName(name);
}

// Checks the pilot's names before any of them reaches a path; logs the first that is refused.
bool AreModelNamesSafe(const qzsettings_model& settings)
{
    // The verdicts are worked out while the table is filled; the loop only looks for the first
    // false one. The folder may contain separators, so "a/b" passes as model_path but not as
    // model. Configuration and paint may be empty, the model and its geometry may not.
    const struct
    {
        const char* key;
        const qzstring& value;
        bool fine;
    } checks[] = {
        {"model_path", settings.model_path, qzsim::IsRelativeFolder(settings.model_path)},
        {"model", settings.model, qzsim::IsPlainName(settings.model)},
        {"model_geometry", settings.model_geometry, qzsim::IsPlainName(settings.model_geometry)},
        {"model_config", settings.model_config, IsPlainOrEmpty(settings.model_config)},
        {"model_paint", settings.model_paint, IsPlainOrEmpty(settings.model_paint)},
    };

    for (const auto& check : checks)
    {
        if (!check.fine)
        {
            qzsysdebug::Debug(true, "sim", "(model setting %s '%s' is not a plain name; the trainer is loaded)\n",
                              check.key, check.value);
            return false;
        }
    }
    return true;
}

// Takes nothing from the pilot's settings but the sound folder passed in, so the second attempt
// does not depend on the names that failed or were refused in the first.
qzsim_modelrequest FallbackRequest(const qzstring& soundFolder)
{
    qzsim_modelrequest request;
    request.geometry = kFallbackModel;
    request.search_folders.PushBack(Joined(kFallbackFolder, kFallbackModel));
    request.paint_folders.PushBack(qzstring());
    request.sound_folder = soundFolder;
    return request;
}

// The pose of the replaced aircraft and what keeping it needs.
struct old_aircraft
{
    bool exists = false;
    bool keepable = false;
    bool on_ground = false;
    qzmatrix4d pose;
    qzvector3d velocity;
};

// Notes everything that is needed from the old aircraft and then removes it from the scene. The
// followed model must not be used after that; only the returned copy counts.
old_aircraft TakeOldAircraft(qzsimplayer& pilot)
{
    old_aircraft old;
    qzsim_followedmodel* aircraft = pilot.GetAircraft();
    if (aircraft == nullptr)
    {
        return old;
    }
    old.exists = true;
    old.pose = qzsim::MakePose(qzmatrix3d::FromQuaternion(aircraft->GetOrientation()), aircraft->GetPosition());
    old.velocity = aircraft->GetVelocity();
    // A crashed aircraft's pose is not handed on, so its successor is loaded as if no pose had
    // been asked for.
    old.keepable = aircraft->GetCrashState() == 0;
    // Contact or waiting in the launcher settles the matter; the height is measured only when
    // neither holds.
    if (aircraft->HasGroundContact() || aircraft->IsWaitingInLauncher())
    {
        old.on_ground = true;
    }
    else
    {
        qzsim_groundmodel groundModel;
        aircraft->GetGroundModel(groundModel);
        groundModel.position = aircraft->GetPosition();
        // Anything no higher than its own size counts as standing: at a height of 1.2 an aircraft
        // of size 1.5 does, one of size 1 is flying.
        old.on_ground = qzsim::GetHeightAboveGround(groundModel) <= aircraft->GetSize();
    }
    qzsim_aircrafthost& host = qzsim::GetAircraftHost();
    // The aids go first, while the id still names a model in the scene that they can be detached
    // from.
    host.RemoveLaunchAids(pilot.GetAircraftId());
    host.RemoveSceneModel(pilot.GetAircraftId());
    return old;
}

// Without a current renderer there is nothing to process and the call has no effect.
void ProcessPendingTextures()
{
    if (qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        renderer->ProcessPendingTextures(renderer->GetSharedObject(), nullptr);
    }
}

bool HasObjectAlphaTexture(const qzxglmaterial* material)
{
    if (material == nullptr || material->texture_list.IsEmpty())
    {
        return false;
    }
    // Only the first texture in the list decides. Its reference may be empty, hence the null test
    // before the type is compared.
    const qztexture* texture = material->texture_list.data[0].texture.Get();
    return texture != nullptr && std::find(std::begin(kObjectAlphaTypes), std::end(kObjectAlphaTypes), texture->type) !=
                                     std::end(kObjectAlphaTypes);
}

bool HasNormalTexture(const qzxglmaterial* material)
{
    if (material == nullptr)
    {
        return false;
    }
    for (const auto& entry : material->texture_list)
    {
        // Goes by the entry's index, not by its place in the list, so the normal map may stand
        // anywhere among the textures.
        if (entry.index == kNormalTextureIndex)
        {
            return true;
        }
    }
    return false;
}

// The patch owns its shaders: the previous one in the slot is deleted and the new one belongs to
// the patch from here on. Each call therefore needs an object of its own from new; one shared by
// two slots would be deleted twice.
void PutShader(qzxglpatch& patch, int32_t slot, qzxglshader* shader)
{
    delete patch.shaders[slot];
    patch.shaders[slot] = shader;
    shader->Load();
    // Read after Load, so that the stored id is that of the loaded program.
    patch.shader_ids[slot] = shader->GetBoundProgramId();
}
} // namespace

namespace qzsim
{
bool IsPlainName(const qzstring& name)
{
    // The empty case is tested first, so the first character is read only when there is one.
    // "glider 2.1" passes, ".glider" and "glider..2" do not.
    if (name.GetLength() == 0 || name[0] == u'.' || HasDotDot(name) || HasControl(name))
    {
        return false;
    }
    for (uint64_t i = 0; i < name.GetLength(); ++i)
    {
        // A separator or a colon would make the name a path, so that joining it to a folder could
        // lead somewhere else.
        if (name[i] == u'/' || name[i] == u'\\' || name[i] == u':')
        {
            return false;
        }
    }
    return true;
}

// Unlike a plain name, a folder may be empty and may contain separators. "a/b" passes; "/a", "c:a"
// and "a/../b" do not.
bool IsRelativeFolder(const qzstring& folder)
{
    if (HasDotDot(folder) || HasControl(folder))
    {
        return false;
    }
    const bool absolute = folder.GetLength() > 0 && (folder[0] == u'/' || folder[0] == u'\\');
    // The colon is looked for only in second place, where a drive letter's colon stands.
    const bool drive = folder.GetLength() > 1 && folder[1] == u':';
    return !absolute && !drive;
}

// Returns 0 when not even the default model loaded, 1 when a model is loaded but was given no pose
// here, and 2 when it took over the old aircraft's pose. The default model counts as loaded, so 1
// and 2 do not tell which of the two it is.
int32_t LoadModel(qzsimplayer& pilot, bool keepPose)
{
    qzsim_aircrafthost& host = GetAircraftHost();
    // Has to come while the old aircraft is still in the scene; the new one gets its own recorder
    // further down.
    host.StopRecordingOrPlayback(pilot);
    const double t0 = Seconds();
    const qzsettings_simulator& simulator = GetSettings();
    const qzsettings_model& settings = simulator.GetModelSettings(pilot.GetSlot());
    qzsysdebug::Debug(false, "sim", "loading model '%s'...\n", settings.model);
    SetScreenshotModeFlag(false);

    // Decided once, before any file is touched. When false, neither the information file nor the
    // pilot's model request is built, and id stays at -1, which leads to the default model.
    const bool safe = AreModelNamesSafe(settings);
    const qzstring modelFolder = simulator.GetModelPath(pilot.GetSlot());
    qzstring display = settings.model_display;
    if (safe)
    {
        // Folder "a/b" with geometry "c" gives "a/b/c.qzc".
        const qzstring infoFile = Joined(Joined(Joined(modelFolder, "/"), settings.model_geometry), ".qzc");
        modelinformation information;
        // The size test keeps a missing or empty file from being loaded at all. An information
        // file without a display name leaves the name from the settings in place.
        if (qzsysfile_GetFileSize(ToPath(infoFile)) > 0 && modelinformation::Load(information, ToPath(infoFile)) &&
            information.m_DisplayName.GetLength() != 0)
        {
            display = information.m_DisplayName;
        }
    }
    host.BeginLoadScreen(Joined(Joined(s_LoadingModelText.GetText(), display), " ..."));
    // Done before the old aircraft is taken out of the scene by the next step.
    host.SaveAircraftFlightTimes();

    // From here on the old aircraft is gone whatever happens, so each way out below has to give
    // the pilot either a new id or -1.
    const old_aircraft old = TakeOldAircraft(pilot);
    qzsysdebug::Debug(false, "sim", "  path='%s'  geometry='%s'  physics='%s'  paintscheme='%s' ...\n", modelFolder,
                      settings.model_geometry, settings.model_config, settings.model_paint);

    const qzstring soundFolder("sound/");
    int32_t id = -1;
    if (safe)
    {
        qzsim_modelrequest request;
        request.geometry = settings.model_geometry;
        request.configuration = settings.model_config;
        request.search_folders.PushBack(modelFolder);
        request.search_folders.PushBack(Joined(GetUserModifiedAircraftFolder(), settings.model));
        request.paint_folders.PushBack(Joined(Joined(Joined(modelFolder, "/"), settings.model_paint), "/"));
        request.sound_folder = soundFolder;
        // Scalings are looked up by model and configuration: "a" and "b" ask for "a/b", an empty
        // configuration for "a/". The size goes to the pilot as well as into the request.
        const qzsim_scaling scaling =
            GetAircraftScaling(Joined(Joined(settings.model, "/"), settings.model_config), GetUserConfigFolder());
        request.size_scale = scaling.size;
        pilot.SetAircraftSizeScaling(scaling.size);
        request.mass_scale = scaling.mass;
        request.stall_scale = scaling.stall;
        id = host.LoadModel(request);
    }
    // Reached both by refused names and by a failed load. The start position is dropped along with
    // the model that was chosen.
    if (id < 0)
    {
        id = host.LoadModel(FallbackRequest(soundFolder));
        pilot.SetStartPosition(nullptr);
    }
    if (id < 0)
    {
        // The load screen was opened above, so this early return has to close it as well.
        host.EndLoadScreen();
        qzsysdebug::Debug(true, "sim", "loading model '%s' '%s' (t=%.2fs)\n", settings.model_geometry,
                          settings.model_config, Seconds() - t0);
        // The removed aircraft's id could name another model once the scene hands it out again.
        pilot.SetAircraftId(-1);
        pilot.SetAircraftLoaded(false);
        return 0;
    }

    const bool pilot0 = pilot.GetSlot() == 0;
    if (pilot0)
    {
        host.SetPilot0AircraftId(id);
    }
    host.AddSceneModel(id, true, false, true, pilot0);
    pilot.SetAircraftId(id);
    pilot.SetAircraftLoaded(true);
    // Asked for only after the id is set, since the pilot should now answer with the new aircraft.
    // Both pointers may be null, and each use below tests for it.
    qzsim_followedmodel* aircraft = pilot.GetAircraft();
    qzmodel* model = aircraft != nullptr ? aircraft->GetModel() : nullptr;
    if (pilot.GetController() != nullptr && model != nullptr)
    {
        qzmodel_AssignController(*model, pilot.GetController(), aircraft->GetFlags());
    }
    host.CreateRecorder(pilot);
    pilot.SetCubeMapCountdown(3);

    bool placed = false;
    // All three must hold: the caller wants the pose kept, there was an aircraft, and it had not
    // crashed.
    if (keepPose && old.exists && old.keepable)
    {
        qzmatrix4d pose = old.pose;
        qzvector3d velocity = old.velocity;
        // A standing aircraft cannot simply hand on its height, because the new model may stand
        // higher or lower on its gear; it is set down afresh at the same spot. One in flight keeps
        // both pose and velocity.
        if (old.on_ground || old.pose.m[14] < kOnGroundHeight)
        {
            qzmatrix4d start = old.pose;
            // Only the height is replaced. An old pose at (10, 20, 0.1) is searched from (10, 20,
            // 100000), and the result goes into pose.
            start.m[14] = kPlacementStart;
            qzsim_groundmodel groundModel;
            if (aircraft != nullptr)
            {
                aircraft->GetGroundModel(groundModel);
            }
            // A failed placement stands the model on the ground height there.
            PlaceModelOnGround(groundModel, start, pose);
            // What was standing or barely above the ground starts at rest, even if the old
            // aircraft was still rolling.
            velocity = qzvector3d{};
        }
        pilot.PlaceModel(pose, velocity, qzvector3d{}, false);
        placed = true;
    }

    host.InitWaterSplash(id);
    const qzscenery* scenery = GetScenery();
    // The views are given the scenery's collision, or null when no scenery is loaded.
    pilot.CreateModelViews(scenery != nullptr ? scenery->GetCollision() : nullptr);
    qzsysdebug::Debug(false, "sim", "done loading model (t=%.2fs, n=%d, id=%d)\n\n", Seconds() - t0,
                      model != nullptr ? int32_t(model->GetComponents().GetCount()) : 0, id);
    // Told only now that the aircraft, its pose and its views are in place, so a listener can
    // already ask for them. A load that failed altogether has returned earlier and does not notify
    // anyone.
    for (qzlistener* listener : qzlistener::GetList())
    {
        listener->OnModelChange();
    }
    host.EndLoadScreen();
    ProcessPendingTextures();
    return placed ? 2 : 1;
}

// Loads an auxiliary object without sounds or a preview texture. The paint subfolder is appended
// to the folder directly, so any separator between them has to be part of one of the two.
int32_t LoadHelperObject(const qzstring& geometry, const qzstring& configuration, const qzstring& folder,
                         const qzstring& paintSubfolder, const qzstring& soundFolder)
{
    qzsim_modelrequest request;
    request.geometry = geometry;
    request.configuration = configuration;
    request.search_folders.PushBack(folder);
    request.paint_folders.PushBack(Joined(folder, paintSubfolder));
    request.sound_folder = soundFolder;
    request.geometry_required = false;
    request.sounds = false;
    request.preview_texture = false;
    qzsim_aircrafthost& host = GetAircraftHost();
    const int32_t id = host.LoadModel(request);
    // A failed load adds nothing to the scene; the negative id goes back to the caller as it is.
    if (id >= 0)
    {
        host.AddSceneModel(id, true, false, false, false);
    }
    return id;
}

int32_t LoadRemoteModel(const qzstring& name, const qzstring& configuration, const qzstring& paintSubpath,
                        double sizeScale)
{
    // Names come from peers and recordings: anything but a plain name is refused before it reaches a path.
    // The paint sub-path is appended to the model folder, so it may begin with a separator but never climb out.
    if (!IsPlainName(name) || !IsPlainOrEmpty(configuration) || HasDotDot(paintSubpath) || HasControl(paintSubpath))
    {
        qzsysdebug::Debug(true, "sim", "(remote model '%s' '%s' '%s' refused: not a plain name)\n", name, configuration,
                          paintSubpath);
        return -1;
    }
    // The list may not have been filled yet, so it is scanned on first need.
    if (GetAircraftList().GetCount() == 0)
    {
        ScanAircraftFolders();
    }
    qzstring modelName = kFallbackModel;
    qzstring baseFolder = kFallbackFolder;
    // The received name is only compared with the scanned entries. The folder comes from the entry
    // that matches, or from the default aircraft when none does.
    for (const qzsim_aircraftentry& entry : GetAircraftList())
    {
        if (entry.folder_name == name)
        {
            modelName = entry.folder_name;
            baseFolder = entry.base_folder;
            break;
        }
    }
    const qzstring modelFolder = Joined(baseFolder, modelName);
    qzsim_modelrequest request;
    request.geometry = name;
    request.configuration = configuration;
    request.search_folders.PushBack(modelFolder);
    request.search_folders.PushBack(Joined(GetUserModifiedAircraftFolder(), modelName));
    // With the folder "a/b", a sub-path "/red" gives "a/b/red", which is why a leading separator
    // is accepted above.
    request.paint_folders.PushBack(Joined(modelFolder, paintSubpath));
    request.sound_folder = qzstring("sound/");
    request.size_scale = sizeScale;
    request.sounds = false;
    request.verbose = true;
    qzsim_aircrafthost& host = GetAircraftHost();
    const int32_t id = host.LoadModel(request);
    if (id < 0)
    {
        return -1;
    }
    // Marked before it joins the scene, so the scene never holds it as anything but a display
    // model.
    host.SetDisplayOnly(id);
    host.AddSceneModel(id, false, false, false, false);
    return id;
}

// Differs from the helper objects in being loaded with its collision and in having no paint
// folder. The configuration and search folder are used as given, without a check of the names
// here.
int32_t LoadStaticObject(const qzstring& geometry, const qzstring& configuration, const qzstring& folder,
                         const qzstring& soundFolder)
{
    qzsim_modelrequest request;
    request.geometry = geometry;
    request.configuration = configuration;
    request.search_folders.PushBack(folder);
    request.sound_folder = soundFolder;
    qzsim_aircrafthost& host = GetAircraftHost();
    const int32_t id = host.LoadModelWithCollision(request);
    if (id >= 0)
    {
        host.AddSceneModel(id, false, true, false, false);
    }
    return id;
}

bool LoadObjectGeometry(const qzstring& path, qzxglscene& scene, bool depthShaders)
{
    // The steps below also run after a failed load, on whatever geometries the scene holds; the
    // result only reports whether the file gave any.
    const bool loaded = qzxgl_LoadGeometry(ToPath(path), nullptr, true, nullptr, scene) > 0;
    // Must come before the missing textures are filled in, because which ones are missing depends
    // on the shaders assigned here.
    AssignObjectShaders(scene, depthShaders);
    // A draw binds its textures to the shader's samplers in order, so a channel the material lacks would shift the
    // pass's shadow maps onto the wrong samplers and leave the last ones reading what an earlier draw bound.
    qzxglscene_AddMissingShaderTextures(scene.geometries, qztexture_ref::GetEmpty());
    // After the defaults, which are queued like the file's own textures.
    ProcessPendingTextures();
    return loaded;
}

void AssignObjectShaders(qzxglscene& scene, bool depthShaders)
{
    for (qzxglgeometry_base* base : scene.geometries)
    {
        // The cast is unchecked, so the scene handed in may hold only geometries of this type.
        qzxglgeometry* geometry = static_cast<qzxglgeometry*>(base);
        // A collision mesh that came with the geometry is kept; only an empty one is built from
        // the patches. The swap hands over the new mesh without copying it.
        if (!geometry->mesh_collision.HasFaces())
        {
            qzxglmesh mesh = geometry->CreateMeshFromPatchList();
            geometry->mesh_collision.Swap(mesh);
        }
        for (qzxglpatch& patch : geometry->patch_list)
        {
            const bool alpha = HasObjectAlphaTexture(patch.material);
            const bool normalMap = HasNormalTexture(patch.material);
            for (int32_t slot = 0; slot < kDiffuseTextureSlots; ++slot)
            {
                // A new object for each slot, because every slot deletes its own shader when it is
                // replaced.
                PutShader(patch, slot, new qzxglshader_object_cxxx(normalMap));
            }
            patch.transparent = alpha ? 1 : 0;
            if (depthShaders)
            {
                // An alpha-tested patch needs its texture in the depth pass too, or its cut-out
                // parts would cast shadows and hide what is behind them. Opaque patches do without
                // it. When depthShaders is false, this slot keeps what it had.
                PutShader(patch, kDepthSlot,
                          alpha ? static_cast<qzxglshader*>(new qzxglshader_depth_onlytex())
                                : static_cast<qzxglshader*>(new qzxglshader_depth_onlynotex()));
            }
        }
    }
}
} // namespace qzsim
