#include "scene/qzscene.h"

#include "core/qzastronomy.h"
#include "core/qzsim_timedifference.h"
#include "core/qzstring_path.h"
#include "core/qzsysdebug.h"
#include "scene/qzscene_integratorstate.h"
#include "renderer/qzrenderer.h"
#include "scene/qzscene_object.h"
#include "scene/qzscene_object_mesh.h"
#include "scene/qzscene_sky.h"
#include "scene/qzscene_sphere.h"
#include "scene/qzscenemodel.h"
#include "xgl/qzxglgeometry.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace
{
std::atomic<qzscene*> g_Current{nullptr};

constexpr int32_t kObjectList = 6; // objects of placed models and training aids

// The kind lists culling walks object by object; the others are reached through the cell grid.
constexpr int32_t kWalkedLists[] = {0, 6, 7, 8};

const qzscene_cullsettings g_DefaultCullSettings;

// Removes the first element equal to value, moving the last one into its place; false when absent.
template <typename T> bool RemoveSwap(qzlist<T>& list, const T& value)
{
    for (uint64_t i = 0; i < list.count; ++i)
    {
        if (list.data[i] == value)
        {
            list.RemoveAtSwap(i);
            return true;
        }
    }
    return false;
}
} // namespace

qzscene::qzscene(qzrenderer_state* ctx)
{
    debug_drawlists.Init();
    main_drawlists.Init();
    g_Current.store(this);
    id_table.Reserve(kInitialIds);
    id_table.Resize(kInitialIds, nullptr);
    InitSky(ctx);
    // TODO: the shadow object and the cell-grid working list join with the parts of the scene that use them; until
    // then they stay empty and their steps do nothing.
}

qzscene::~qzscene()
{
    delete group_states[0];
    delete group_states[1];
    qzlist<int32_t> none;
    ClearScenery(none);
    delete global_cube_sphere;
    global_cube_sphere = nullptr;
    star_mesh.Reset();
    qzscene* self = this;
    g_Current.compare_exchange_strong(self, nullptr);
    main_drawlists.Destroy();
    debug_drawlists.Destroy();
}

qzscene* qzscene::GetCurrent()
{
    return g_Current.load();
}

int32_t qzscene::AddObject(int32_t kindList, qzscene_object* object)
{
    if (object == nullptr || kindList < 0 || kindList >= qzscene_object::kKindLists)
    {
        qzsysdebug::Debug(true, "qzscene", "(AddObject refused: object %s, kind list %d)\n",
                          object != nullptr ? "set" : "null", kindList);
        return -1;
    }
    int32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(object_ids.GetMutex());
        id = object_ids.GetID();
    }
    if (id <= 0)
    {
        qzsysdebug::Debug(true, "qzscene", "(AddObject refused: no object ID left)\n");
        return -1;
    }
    object->id = id;
    kind_lists[kindList].PushBack(object);
    if (uint64_t(id) >= id_table.count)
    {
        if (id_table.capacity < 2 * uint64_t(id))
        {
            id_table.Reserve(2 * uint64_t(id));
        }
        id_table.Resize(id_table.capacity, nullptr);
        qzsysdebug::Debug(false, "qzscene", "resize to id = %d -> %u %u\n", id, id_table.count, id_table.capacity);
    }
    id_table.data[id] = object;
    return id;
}

void qzscene::RemoveObject(int32_t id)
{
    if (id < 0)
    {
        return;
    }
    // Only a holder makes the ID ours to give back. TODO: water surfaces hold IDs too once they exist; none can
    // be made yet.
    for (uint64_t i = 0; i < point_lights.count; ++i)
    {
        if (point_lights.data[i].id == id)
        {
            point_lights.RemoveAt(i);
            object_ids.ReleaseID(id);
            return;
        }
    }
    const bool held = uint64_t(id) < id_table.count && id_table.data[id] != nullptr;
    qzscene_object* object = held ? id_table.data[id] : nullptr;
    if (object != nullptr)
    {
        RemoveSwap(graphics_objects, object);
        RemoveSwap(training_aid_objects, object);
        id_table.data[id] = nullptr;
        for (int32_t kind = 0; kind < qzscene_object::kKindLists; ++kind)
        {
            qzlist<qzscene_object*>& list = kind_lists[kind];
            uint64_t at = 0;
            while (at < list.count && list.data[at]->id != id)
            {
                ++at;
            }
            if (at == list.count)
            {
                continue;
            }
            qzscene_object* found = list.data[at];
            list.RemoveAtSwap(at);
            if (found->IsOwnedByScene(kind) && found->external == 0)
            {
                delete found;
            }
            break;
        }
    }
    CheckKindLists();
    if (held)
    {
        object_ids.ReleaseID(id);
    }
}

void qzscene::CheckKindLists() const
{
    for (const qzlist<qzscene_object*>& list : kind_lists)
    {
        for (const qzscene_object* object : list)
        {
            if (object->id < 0)
            {
                qzsysdebug::Debug(true, "qzscene", "should not happen %s\n", object->name);
            }
        }
    }
}

void qzscene::ClearScenery(qzlist<int32_t>& objectIds)
{
    for (int32_t id : objectIds)
    {
        RemoveObject(id);
    }
    objectIds.Clear();
    delete sky_dome;
    sky_dome = nullptr;
    delete sky;
    sky = nullptr;
    sun_texture.Release();
    moon_texture.Release();
    sprite_mesh.Reset();
    shader_sun_and_moon.GetProgram().Release();
    // TODO: clouds and photo spheres are released here once the scene holds them.
    cell_count = 0;
}

void qzscene::InitSunAndMoon(qzrenderer_state*)
{
    delete sky_dome;
    sky_dome = new qzscene_sphere();
    sky_dome->BuildSkyDome();
    last_visibility = 1.0;
    delete sky;
    sky = new qzscene_sky();
    sun_texture = LoadSkyTexture(qzstring_path("texture/sun"));
    moon_texture = LoadSkyTexture(qzstring_path("texture/moon"));
    if ((sun_texture || moon_texture) && shader_sun_and_moon.Load())
    {
        // clang-format off
        const float corners[] = {-0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, -0.5f};
        // clang-format on
        qzlist<uint8_t> bytes;
        bytes.Resize(sizeof corners);
        std::memcpy(bytes.data, corners, sizeof corners);
        qzxglvertexformat format;
        format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2); // qz_Vertex
        format.Finish();
        if (qzrenderer* renderer = qzrenderer::GetCurrent(); renderer != nullptr)
        {
            renderer->gl_MeshCreateNonIndexed(renderer->GetSharedObject(), qzstring_u8("sunmoon_vb"), sprite_mesh,
                                              bytes, format, 2);
        }
    }
    // Without the sprite shader neither sprite can be drawn; holding their textures would only cost memory.
    if (shader_sun_and_moon.GetProgram().GetRecord() == nullptr)
    {
        sun_texture.Release();
        moon_texture.Release();
        sprite_mesh.Reset();
    }
}

void qzscene::UpdateSunAndMoon(const qz_time_utc& date, double longitude, double latitude)
{
    const qzvector3d position = qzscene_sky::EarthCentredPosition(longitude, latitude);
    const qzastronomy::Location location{longitude, latitude};
    qzastronomy::SunPlace sunPlace;
    qzastronomy::MoonPlace moonPlace;
    qzastronomy::SunPosition(sunPlace, date, location);
    qzastronomy::MoonPosition(moonPlace, date, location);
    if (sky == nullptr)
    {
        return;
    }
    const qzvector3d sunDirection = qzscene_sky::DirectionFromAngles(sunPlace.azimuth, sunPlace.zenith);
    sky->sun_direction = sunDirection;
    sky->moon_direction = qzscene_sky::DirectionFromAngles(moonPlace.azimuth, moonPlace.zenith);
    sky->current_date = date;
    sky->sun_disc_direction = sky->sun_direction;
    sky->moon_disc_direction = sky->moon_direction;
    // The ambient light is integrated for a viewer at sea level: the earth-centred z (millions of metres) would
    // make the sky's overcast vanish from it.
    sky->ComputeSkyColours(sunDirection, 0.0);
    const double dx = position.x - sky->previous_position.x;
    const double dy = position.y - sky->previous_position.y;
    const double dz = position.z - sky->previous_position.z;
    const bool incremental =
        std::fabs(qzsim::TimeDifference(date, sky->previous_date)) <= 30.0 && dx * dx + dy * dy + dz * dz <= 1000000.0;
    sky->previous_date = date;
    sky->previous_position = position;
    qzvector3d ambient;
    sky->UpdateAmbient(ambient, incremental);
}

const qzscene_cullsettings& qzscene::GetCurrentCullSettings()
{
    const qzscene* scene = g_Current.load();
    return scene != nullptr ? scene->cull_settings : g_DefaultCullSettings;
}

qzscene_object* qzscene::FindObject(int32_t id) const
{
    return id >= 0 && uint64_t(id) < id_table.count ? id_table.data[id] : nullptr;
}

bool qzscene::SharesGeometry(int32_t kindList, const qzscene_object* object) const
{
    if (object->geometry == nullptr)
    {
        return false;
    }
    for (const qzscene_object* other : kind_lists[kindList])
    {
        if (other != object && other->geometry == object->geometry)
        {
            return true;
        }
    }
    return false;
}

int32_t qzscene::AddToList6(qzscene_object* object)
{
    const bool makeMeshes = object->geometry != nullptr && !SharesGeometry(kObjectList, object);
    const int32_t id = AddObject(kObjectList, object);
    if (id >= 0 && makeMeshes && create_meshes)
    {
        create_meshes(*object->geometry);
    }
    return id;
}

int32_t qzscene::AddTrainingAidObject(qzscene_object* object)
{
    if (object == nullptr)
    {
        qzsysdebug::Debug(true, "qzscene", "(AddTrainingAidObject refused: null object)\n");
        return -1;
    }
    object->kind_flags |= qzscene_object::kSelfDrawnBlended;
    const int32_t id = AddToList6(object);
    if (id >= 0)
    {
        training_aid_objects.PushBack(object);
    }
    return id;
}

bool qzscene::AddCustomObject(qzscene_object* object)
{
    if (object == nullptr)
    {
        qzsysdebug::Debug(true, "qzscene", "(AddCustomObject refused: null object)\n");
        return false;
    }
    object->enabled = 1;
    return AddToList6(object) >= 0;
}

void qzscene::DispatchMessages(const qzmessagepump& buffer)
{
    buffer.ForEachRecord(
        [this, &buffer](const qzmessagepump_record& record)
        {
            const uint32_t identifier = record.GetID();
            const int32_t slot = int32_t(((identifier >> 16) - 1) & 0xFFu);
            for (qzscenemodel* model : models)
            {
                if (model->id == slot)
                {
                    model->ReceiveMessage(identifier, buffer.GetData() + record.GetPayloadOffset(),
                                          int32_t(record.size + 8));
                    break;
                }
            }
        });
}

int32_t qzscene::AddMesh(int32_t kindList, qzscene_object* object, bool alwaysMeshes)
{
    if (object == nullptr)
    {
        return -1;
    }
    const bool makeMeshes = alwaysMeshes || !SharesGeometry(kindList, object);
    const int32_t id = AddObject(kindList, object);
    if (id < 0)
    {
        delete object;
        return -1;
    }
    if (makeMeshes && create_meshes)
    {
        create_meshes(*object->geometry);
    }
    return id;
}

namespace
{
bool RefuseNullGeometry(const qzxglgeometry* geometry, const char* operation)
{
    if (geometry == nullptr)
    {
        qzsysdebug::Debug(true, "qzscene", "(%s refused: null geometry)\n", operation);
        return true;
    }
    return false;
}
} // namespace

int32_t qzscene::AddStaticMesh(qzxglgeometry* geometry, const qzmatrix4d& transform)
{
    if (RefuseNullGeometry(geometry, "AddStaticMesh"))
    {
        return -1;
    }
    qzscene_object_mesh* mesh = new qzscene_object_mesh(geometry, transform, qzscene_object::kKindMasks[1], true,
                                                        qzscene_object::kPartsByPatch, false);
    if (mesh != nullptr && geometry->name.FindView("_noshadow") >= 0)
    {
        mesh->shadow_param = 1.0f;
    }
    return AddMesh(1, mesh, true);
}

int32_t qzscene::AddAlphamapMesh(qzxglgeometry* geometry, const qzmatrix4d& transform)
{
    if (RefuseNullGeometry(geometry, "AddAlphamapMesh"))
    {
        return -1;
    }
    return AddMesh(2,
                   new qzscene_object_mesh(geometry, transform, qzscene_object::kKindMasks[2], true,
                                           qzscene_object::kPartsBlended, false),
                   true);
}

int32_t qzscene::AddTransparentMesh(qzxglgeometry* geometry, const qzmatrix4d& transform, bool castsShadow,
                                    int32_t type)
{
    if (RefuseNullGeometry(geometry, "AddTransparentMesh"))
    {
        return -1;
    }
    int32_t kindList = 3;
    switch (type)
    {
    case 1:
        kindList = 0;
        break;
    case 3:
        kindList = 4;
        break;
    case 4:
        kindList = 5;
        break;
    default:
        break;
    }
    // Alpha to coverage draws every part from the blended list; the others follow each patch's own blend flag.
    const int32_t partMode = kindList == 5 ? qzscene_object::kPartsBlended : qzscene_object::kPartsByPatch;
    return AddMesh(kindList,
                   new qzscene_object_mesh(geometry, transform, qzscene_object::kKindMasks[kindList], castsShadow,
                                           partMode, kindList == 4),
                   false);
}

int32_t qzscene::AddListMesh(int32_t kindList, uint64_t kindFlags, int32_t partMode, uint32_t sortGroup,
                             qzxglgeometry* geometry, const qzmatrix4d& transform)
{
    if (RefuseNullGeometry(geometry, "AddListMesh"))
    {
        return -1;
    }
    qzscene_object_mesh* mesh = new qzscene_object_mesh(geometry, transform, kindFlags, false, partMode, false);
    if (mesh != nullptr)
    {
        mesh->sort_group = sortGroup;
    }
    return AddMesh(kindList, mesh, false);
}

void qzscene::CullObjects(qzcamera& cullCamera, uint64_t passMask, bool shadowPass, const qzcamera& detailCamera,
                          double distance, qzscene_drawlists& drawLists)
{
    drawLists.BeginCollection();
    for (int32_t kindList : kWalkedLists)
    {
        if ((qzscene_object::kKindMasks[kindList] & passMask) == 0)
        {
            continue;
        }
        for (qzscene_object* object : kind_lists[kindList])
        {
            if (object->enabled != 0 && (!shadowPass || object->casts_shadow != 0))
            {
                object->Cull(cullCamera, detailCamera, false, shadowPass, distance, &drawLists, kindList);
            }
        }
    }
}
