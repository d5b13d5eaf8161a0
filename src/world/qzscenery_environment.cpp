#include "world/qzscenery_environment.h"

#include "core/numerics/qz_time_utc.h"
#include "core/numerics/qzrandom.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstringhash.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_object.h"
#include "physics/model/qzsimenvironment.h"
#include "world/plant_list.h"
#include "world/qzscenery.h"
#include "world/qzscenery_groundinterface.h"
#include "world/qzscenery_host.h"
#include "world/qzscenery_materialsetup.h"
#include "world/qzscenery_scene.h"
#include "world/qzscenery_windinterface.h"
#include "world/qzsceneryconditions.h"
#include "world/qzwindfield.h"
#include "world/qzwindfield_mapcache.h"
#include "world/qzwindfield_wind.h"

#include <cmath>
#include <limits>
#include <new>

namespace
{
// Where and when the sun and moon stand at every load: the home field's place, a fixed date, the hour of the day.
constexpr int32_t kSunYear = 2011;
constexpr int32_t kSunMonth = 9;
constexpr int32_t kSunDay = 7;
constexpr double kSunLongitude = 8.0; // degrees east
constexpr double kSunLatitude = 47.0; // degrees north
constexpr double kHoursPerDay = 23.999;
constexpr double kLastHour = 23.999999999;

// A movable object standing this low is put on the ground, probed from kProbeHeight.
constexpr double kPlaceOnGround = -1000.0; // m
constexpr double kProbeHeight = 20000.0;   // m

// The wind field of a scenery that describes none: over its static objects, a map cell per 1/500 of the diagonal.
constexpr double kDefaultResolutionShare = 0.002;
constexpr double kDefaultFieldLimit = 100000.0; // m: probe and ground limits that never cut
// A scenery with nothing to collide with still gets its base wind: a field around the origin, coarse since there is
// no terrain to resolve.
constexpr double kEmptyFieldHalfSize = 1000.0;  // m
constexpr double kEmptyFieldResolution = 100.0; // m

qzstring ConcatDataPath(const qzstring& a, const char* b)
{
    qzstring text = a;
    text.AppendChars(~0ull, b);
    return text;
}

// The default wind field over the world boxes of the collision world's objects.
windfield MakeDefaultField(const qzcollision* world)
{
    const double huge = std::numeric_limits<double>::max();
    double xmin = huge;
    double ymin = huge;
    double xmax = -huge;
    double ymax = -huge;
    if (world != nullptr)
    {
        for (const qzcollision_object* object : world->GetObjectList())
        {
            xmin = std::fmin(xmin, object->GetWorldMin().x);
            ymin = std::fmin(ymin, object->GetWorldMin().y);
            xmax = std::fmax(xmax, object->GetWorldMax().x);
            ymax = std::fmax(ymax, object->GetWorldMax().y);
        }
    }
    windfield field;
    field.max_ground_height = kDefaultFieldLimit;
    field.probe_height = kDefaultFieldLimit;
    field.indoor = false;
    if (!(xmin < xmax) || !(ymin < ymax) || !std::isfinite(xmax - xmin) || !std::isfinite(ymax - ymin))
    {
        qzsysdebug::Debug(false, "sim",
                          "WARNING: no static object to size the wind field; using %.0f m around the origin\n",
                          2.0 * kEmptyFieldHalfSize);
        field.min = {-kEmptyFieldHalfSize, -kEmptyFieldHalfSize, 0.0};
        field.max = {kEmptyFieldHalfSize, kEmptyFieldHalfSize, 0.0};
        field.resolution = kEmptyFieldResolution;
        return field;
    }
    field.min = {xmin, ymin, 0.0};
    field.max = {xmax, ymax, 0.0};
    field.resolution = kDefaultResolutionShare * std::hypot(xmax - xmin, ymax - ymin);
    return field;
}
} // namespace

qz_time_utc qzscenery_GetSunTime(double timeOfDay)
{
    double hour = timeOfDay * kHoursPerDay;
    if (!(hour >= 0.0))
    {
        hour = 0.0; // NaN too
    }
    if (hour > kLastHour)
    {
        hour = kLastHour;
    }
    qz_time_utc date;
    date.time_year = kSunYear;
    date.time_month = kSunMonth;
    date.time_day = kSunDay;
    date.time_hours = hour;
    return date;
}

int32_t qzscenery_GetPlantThinning(int32_t treeQuality)
{
    static const int32_t kThinning[] = {7, 5, 3, 0};
    return treeQuality >= 0 && treeQuality <= 3 ? kThinning[treeQuality] : kThinning[0];
}

qzlist<qzscenery_plantinstance> qzscenery_MakePlantInstances(const plant_list& plants, int32_t treeQuality,
                                                             qzscenery_scene& scene)
{
    const int32_t thinning = qzscenery_GetPlantThinning(treeQuality);
    qzlist<qzscenery_plantinstance> instances;
    int32_t counter = 0;
    for (const plant& p : plants.plants)
    {
        int32_t first = 0;
        int32_t count = 0;
        int32_t variation = 0;
        if (scene.FindPlantType(qzstringhash::FromString(p.type), first, count))
        {
            const uint64_t r = qzrandom_generator.Next();
            variation = first + int32_t((r * uint64_t(count > 0 ? count : 0)) >> 32);
        }
        // Whole runs of the counter are dropped, so one file and one setting always give the same plants.
        if (counter >= thinning)
        {
            instances.PushBack({p.position.x, p.position.y, p.position.z, p.height, p.rotation, variation});
        }
        counter = counter + 1 == 10 ? 0 : counter + 1;
    }
    return instances;
}

double qzscenery_GetMovableObjectHeight(const qzcollision* world, double x, double y)
{
    if (world == nullptr)
    {
        return 0.0;
    }
    double z = world->GetHeight({x, y, kProbeHeight}, true).height;
    if (qzsimenvironment::HasSceneryWater())
    {
        const double level = double(float(qzsimenvironment::GetSceneryWaterLevel()));
        if (z < level)
        {
            z = level;
        }
    }
    return z;
}

// A 3D scenery's sky for the time of day of the settings, or a marker at every photo sphere's viewing place.
void qzscenery::SetUpSunOrMarkers()
{
    qzscenery_scene* scene = qzscenery_scene::Get();
    if (photo_spheres.count == 0)
    {
        m_SunTime = qzscenery_host::Get().GetTimeOfDay();
        if (scene != nullptr)
        {
            scene->SetUpSunAndMoon(qzscenery_GetSunTime(m_SunTime), kSunLongitude, kSunLatitude);
        }
        return;
    }
    if (scene == nullptr)
    {
        return;
    }
    for (photo_sphere& sphere : photo_spheres)
    {
        const qztexture_ref texture = qzscenery_LoadTexture("texture/photoeye.ttx", true);
        const qzvector3d& eye = sphere.sphere_view_position;
        AddObjectId(scene->AddPhotoMarker(sphere, texture, {eye.x, eye.y, eye.z + sphere.eye_z_offset}));
    }
}

void qzscenery::SetUpPlants()
{
    qzscenery_host& host = qzscenery_host::Get();
    qzscenery_scene* scene = qzscenery_scene::Get();
    if (photo_spheres.count != 0 || scene == nullptr || !host.AreTreesEnabled())
    {
        return;
    }
    const qzstring dataFolder = GetDataFolder();
    qzstring folder = ConcatDataPath(dataFolder, "plants/");
    if (!qzsysfile_PathExists(folder))
    {
        folder = qzstring("plants/");
    }
    if (!scene->ReplaceTreeRenderer(folder))
    {
        return;
    }
    const qzstring file = ConcatDataPath(dataFolder, "plants.tpl");
    plant_list plants;
    if (qzsysfile_GetFileSize(file) <= 0 || !plant_list::Load(plants, qzstring_path::ConstructFromString(file)))
    {
        return;
    }
    const qzlist<qzscenery_plantinstance> instances =
        qzscenery_MakePlantInstances(plants, host.GetTreeQuality(), *scene);
    if (instances.count != 0)
    {
        m_TreeState = scene->BuildTreeData(instances) ? 0 : -1;
    }
}

// Movable objects stand in the scene's second physics group under their scene model's id; one placed below
// -1000 m is set on the ground or water below it.
void qzscenery::LoadDynamicObjects()
{
    qzscenery_scene* scene = qzscenery_scene::Get();
    if (scene == nullptr)
    {
        return;
    }
    for (dynamic_object& entry : dynamic_objects)
    {
        const int32_t id = scene->LoadMovableObject(entry.name, entry.qzd_filename);
        if (id < 0)
        {
            continue;
        }
        entry.index = id;
        if (entry.position.z < kPlaceOnGround)
        {
            entry.position.z = qzscenery_GetMovableObjectHeight(m_Collision, entry.position.x, entry.position.y);
        }
        scene->PoseSceneModel(id, entry.position, entry.orientation);
    }
}

// The ground and wind services, the wind fields over the collision world with their maps, and the wind arrows.
void qzscenery::SetUpEnvironment()
{
    delete m_GroundInterface;
    m_GroundInterface = new (std::nothrow) qzscenery_groundinterface();
    qzgroundinterface::SetCurrent(m_GroundInterface);

    auto* wind = new (std::nothrow) qzscenery_windinterface();
    if (qzwindinterface::GetCurrent() != nullptr)
    {
        qzsysdebug::Debug(true, "qzwindinterface", "previous InterfaceObject wasn't freed\n");
    }
    qzwindinterface::SetCurrent(wind);
    qzwindfield_InitTurbulence();
    delete m_WindInterface; // not the current one any more, so the new one stays current
    m_WindInterface = wind;

    if (windfields.count == 0)
    {
        windfields.PushBack(MakeDefaultField(m_Collision));
    }
    qzwindfield_DeleteFields(m_WindFields.fields);
    m_WindFields = qzwindfield_list();
    // Every field of a scenery shares one map file: the map is checked against each field's set-up. Generated
    // maps are kept per field in the user's cache.
    const qzstring mapPath = ConcatDataPath(GetDataFolder(), "windfield0.twd");
    const qzstring userFolder = qzscenery_host::Get().GetUserDataFolder();
    for (uint64_t k = 0; k < windfields.count; ++k)
    {
        const windfield& description = windfields[k];
        qzsysdebug::Debug(false, "sim",
                          "windfieldinfo %d: resolution=%.2f  min=(%.2f %.2f %.2f)  max=(%.2f %.2f %.2f)\n", int32_t(k),
                          description.resolution, description.min.x, description.min.y, description.min.z,
                          description.max.x, description.max.y, description.max.z);
        const float origin[3] = {float(description.min.x), float(description.min.y), float(description.min.z)};
        const float farCorner[2] = {float(description.max.x), float(description.max.y)};
        auto* field = new (std::nothrow) qzwindfield(origin, farCorner, m_Collision, float(description.resolution));
        if (field == nullptr)
        {
            continue;
        }
        field->m_MaxGroundHeight = float(description.max_ground_height);
        field->m_ProbeHeight = float(description.probe_height);
        field->m_Indoor = description.indoor ? 1 : 0;
        const qzwindfield_mapcache cache = qzwindfield_mapcache::ForScenery(userFolder, m_Name, GetDefinitionPath(),
                                                                            m_DefinitionSize, m_DefinitionTime, k);
        field->LoadOrGenerateMap(mapPath, &cache);
        if (m_WindFields.count == m_WindFields.capacity)
        {
            qzwindfield_ReserveFields(m_WindFields, m_WindFields.capacity + m_WindFields.capacity / 2, true);
        }
        if (m_WindFields.count == m_WindFields.capacity)
        {
            delete field; // the list could not grow
            continue;
        }
        m_WindFields.fields[m_WindFields.count++] = field;
    }

    if (qzscenery_scene* scene = qzscenery_scene::Get())
    {
        scene->ReplaceWindArrows();
    }
}

void qzscenery::ApplyConditionsWind()
{
    if (m_WindInterface == nullptr)
    {
        return;
    }
    const qzsceneryconditions conditions = qzscenery_host::Get().GetCurrentConditions();
    m_WindInterface->SetWind(conditions.wind_speed, conditions.wind_direction, conditions.wind_variation,
                             conditions.wind_turbulence, conditions.wind_thermals, conditions.wind_thermal_max_height);
}

// What the environment set-up added to the scene and the services goes before the collision world it reads.
void qzscenery::ReleaseEnvironment()
{
    qzscenery_scene* scene = qzscenery_scene::Get();
    if (scene != nullptr)
    {
        for (const dynamic_object& entry : dynamic_objects)
        {
            if (entry.index >= 0)
            {
                scene->RemoveSceneModel(entry.index);
            }
        }
        scene->DeleteTreeRenderer();
    }
    qzwindfield_DeleteFields(m_WindFields.fields);
    m_WindFields = qzwindfield_list();
    if (scene != nullptr)
    {
        scene->DeleteWindArrows();
    }
    delete m_WindInterface; // stops being the current one
    m_WindInterface = nullptr;
    // Deleting also clears the current ground interface, so that its users fall back to flat ground.
    delete m_GroundInterface;
    m_GroundInterface = nullptr;
}
