#include "scene/qzscene.h"

#include "core/qzastronomy.h"
#include "core/qzsim_timedifference.h"
#include "core/qzsysdebug.h"
#include "scene/qzscene_integratorstate.h"
#include "scene/qzscene_object.h"
#include "scene/qzscene_sky.h"
#include "scene/qzscenemodel.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace
{
std::atomic<qzscene*> g_Current{nullptr};

constexpr int32_t kObjectList = 6; // objects of placed models and training aids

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

qzscene::qzscene(qzrenderer_state*)
{
    debug_drawlists.Init();
    main_drawlists.Init();
    g_Current.store(this);
    id_table.Reserve(kInitialIds);
    id_table.Resize(kInitialIds, nullptr);
    // TODO: the shadow object, the sky set-up with the render context and the cell-grid working list join with
    // the parts of the scene that use them; until then they stay empty and their steps do nothing.
}

qzscene::~qzscene()
{
    delete group_states[0];
    delete group_states[1];
    qzlist<int32_t> none;
    ClearScenery(none);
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
    delete sky;
    sky = nullptr;
    // TODO: the dome, sun and moon sprites, clouds and photo spheres are released here once the scene holds them.
    cell_count = 0;
}

void qzscene::InitSunAndMoon(qzrenderer_state*)
{
    // TODO: the sky dome and the sun and moon sprites join here with the dome issue; the sky model alone lights
    // the scene meanwhile.
    last_visibility = 1.0;
    delete sky;
    sky = new qzscene_sky();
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
