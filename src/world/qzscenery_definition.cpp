/*
 * Turns a scenery's text definition into the scenery record. ReadDefinition loads the file as a
 * tree and passes its root to one reader after another; they find blocks by name id and copy the
 * values out, since the tree goes with the local file. Static geometry goes straight into the five
 * groups, while the other objects become records in lists. The water goes into qzsimenvironment
 * and the weather into the shared qzsceneryconditions_scenery, so reading a definition also
 * changes state outside the record. The extensions are made next, and the listeners come last.
 */
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector4f.h"
#include "core/qzlistener.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qzfile.h"
#include "physics/model/qzsimenvironment.h"
#include "world/qzscenery.h"
#include "world/qzscenery_chunktypes.h"
#include "world/qzscenery_extension.h"
#include "world/qzscenery_host.h"
#include "world/qzscenery_path.h"
#include "world/qzscenery_rotation.h"
#include "world/qzscenery_scene.h"
#include "world/qzsceneryconditions_scenery.h"
#include "world/qzsim_log.h"
#include "world/qzsim_sceneryinfo.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
QZ_LOCALIZED_TEXT(s_TextLoadingScenery, "sim", "TextLoadingScenery", "loading scenery ");
QZ_LOCALIZED_TEXT(s_TextConditionClear, "sim", "TextConditionClear", "clear");
QZ_LOCALIZED_TEXT(s_TextConditionFine, "sim", "TextConditionFine", "fine");
QZ_LOCALIZED_TEXT(s_TextConditionCloudy, "sim", "TextConditionCloudy", "cloudy");
QZ_LOCALIZED_TEXT(s_TextConditionRainy, "sim", "TextConditionRainy", "rainy");

// The first child of that name whatever its type, then each further sibling of that name.
qztree_node* First(const qzfile_chunkref& parent, const qzstring_view& name)
{
    // Gives null when no child has the name, which ends the callers' loops before their first
    // pass; parent.file must not be null.
    return parent.file->FindChild(parent.node, qzscenery_Key(name));
}

// A node's own value when it has the type; the fallback otherwise.
template <typename T> T OwnValue(const qztree_node* node, uint64_t typeId, const T& fallback)
{
    // The type id is compared before the cast because m_Value is untyped: a block written as
    // another type gives the fallback and is not converted.
    if (node == nullptr || node->data == nullptr || node->data->m_TypeId != typeId || node->data->m_Value == nullptr)
    {
        return fallback;
    }
    return *static_cast<const T*>(node->data->m_Value);
}

qzstring Concat(const qzstring& a, const qzstring& b, const char* c)
{
    qzstring result = a;
    result.Append(b);
    result.AppendChars(~0ull, c);
    return result;
}

qzvector4d Widen(const qzvector4f& v)
{
    return {double(v.x), double(v.y), double(v.z), double(v.w)};
}

// Fog strength to the visibility of the "clear" preset; a visibility that is not positive means "hazy".
double VisibilityFromFog(double fog)
{
    // The clamp keeps 200 times the fog between 0.002 and 1: a fog of 0.001 gives 0.8 and 0.002
    // gives 0.6, while zero or less gives -1 and so 0.95.
    const double visibility = fog > 0.0 ? 1.0 - 200.0 * std::min(std::max(fog, 0.00001), 0.005) : -1.0;
    return visibility > 0.0 ? visibility : 0.95;
}

// The rows of layers are cumulus, cumulus mediocris and cirrus, each as density and height; the
// tables in ReadConditions must keep that order.
qzsceneryconditions MakePreset(const qzlocalizedtext& text, double visibility, const double (&layers)[3][2])
{
    qzsceneryconditions preset;
    preset.name = text.GetText();
    preset.visibility = visibility;
    preset.clouds.cumulus_density = layers[0][0];
    preset.clouds.cumulus_height = layers[0][1];
    preset.clouds.cumulus_mediocris_density = layers[1][0];
    preset.clouds.cumulus_mediocris_height = layers[1][1];
    preset.clouds.cirrus_density = layers[2][0];
    preset.clouds.cirrus_height = layers[2][1];
    return preset;
}

// The incoming scene moves to the end of the group, which then owns it: its materials are renumbered and its
// patches pointed at them there, so nothing points into the emptied scene.
void MergeInto(qzxglscene& group, qzxglscene& loaded)
{
    group.Append(loaded);
}

} // namespace

bool qzscenery::ReadDefinition()
{
    const qzstring path = GetDefinitionPath();
    // Measured before the read: a definition changed meanwhile then only looks older than it is.
    m_DefinitionSize = qzsysfile_GetFileSize(path);
    m_DefinitionTime = qzsysfile_GetFileTime(path);
    qzfile file;
    const qzfile_chunkref root = file.LoadText(path);
    // A null root means the file could not be read. The return comes before any reader has run, so
    // the lists, the water and the conditions stay as they were.
    if (root.node == nullptr)
    {
        qzsim::LogText("ERROR opening file\n");
        return false;
    }

    // Must come before the load screen text, because GetDisplayName searches this record's
    // descriptions_ml.
    qzsim::ReadSceneryInfo(root, *this);
    qzscenery_host& host = qzscenery_host::Get();
    host.SetLoadScreenText(
        Concat(s_TextLoadingScenery.GetText(), GetDisplayName(*this, host.GetLanguageCode()), "..."));

    ReadStaticObjects(root);
    // Records are appended in file order, here and in the readers below that fill lists. These
    // loops clear nothing, so lists that are not empty by now keep their old records in front of
    // the new ones.
    for (qztree_node* node = First(root, "startposition"); node != nullptr; node = file.FindNextSibling(node))
    {
        start_position record;
        start_position::Read(record, {node, &file});
        start_positions.PushBack(std::move(record));
    }
    ReadDynamicObjects(root);
    ReadEnvironment(root);
    ReadConditions(root);
    ReadPhotoSpheres(root);
    ReplaceExtensions(root);

    // Last, so that contest and training code reads its own blocks with everything else in place.
    qztree* tree = &file.GetTree();
    // The tree belongs to the local file and ends with it on return, so a listener has to copy
    // what it wants to keep.
    qzlistener::Broadcast([tree](qzlistener& listener) { listener.OnSceneryDefinition(tree); });
    return true;
}

// Each block stands alone: one that has no name, leads out of the folder, or whose file is missing
// or fails to load is skipped, and the next one is still read.
void qzscenery::ReadStaticObjects(const qzfile_chunkref& root)
{
    qzfile& file = *root.file;
    const qzscenery_chunktypes& types = qzscenery_chunktypes::Get();
    for (qztree_node* node = First(root, "object_static"); node != nullptr; node = file.FindNextSibling(node))
    {
        qzstring written;
        file.GetValue(node, qzscenery_Key("geometry"), types.string8, written);
        if (written.IsEmpty())
        {
            continue;
        }
        // The stem that is checked is also the one the path is built from, so both see the same
        // slashes.
        const qzstring stem = qzscenery_WithSlashes(written);
        if (!qzscenery_IsInsideFolder(stem))
        {
            qzsysdebug::Debug(true, "sim", "(geometry '%s' refused: it leaves the scenery folder)\n", written);
            continue;
        }
        const qzstring path = Concat(m_Folder, stem, ".qzb");
        if (qzsysfile_GetFileSize(path) <= 0)
        {
            qzsysdebug::Debug(true, "sim", "file '%s' not found\n", path);
            continue;
        }
        qzvector3d offset;
        const bool shifted = file.GetValue(node, qzscenery_Key("position"), types.vector3d, offset);
        qzxglscene loaded;
        qzscenery_scene* scene = qzscenery_scene::Get();
        // Without a scene the load is skipped and loaded goes on as constructed, which lets a
        // definition be read with no scene present. A null offset stands for a block without a
        // position.
        if (scene != nullptr && !scene->LoadGeometry(path, loaded, shifted ? &offset : nullptr))
        {
            qzsysdebug::Debug(true, "sim", "loading object '%s'\n", path);
            // The group never takes a scene whose load failed, so whatever it already holds is
            // destroyed here.
            ReleaseGroup(loaded);
            continue;
        }
        // The kind is the block's own value; a missing one reads as empty, matches no named group
        // and lands in general.
        const qzstring kind = OwnValue(node, types.string8, qzstring());
        MergeInto(GetGroup(GetGroupOfKind(kind)), loaded);
    }
}

void qzscenery::ReadDynamicObjects(const qzfile_chunkref& root)
{
    // This reader is public, so it checks the root itself; the private ones rely on ReadDefinition
    // having done so.
    if (root.node == nullptr || root.file == nullptr)
    {
        return;
    }
    qzfile& file = *root.file;
    const qzscenery_chunktypes& types = qzscenery_chunktypes::Get();
    for (qztree_node* node = First(root, "object_dynamic"); node != nullptr; node = file.FindNextSibling(node))
    {
        dynamic_object record;
        file.GetValue(node, qzscenery_Key("name"), types.string8, record.name);
        if (record.name.IsEmpty())
        {
            continue;
        }
        if (!qzscenery_IsInsideFolder(record.name))
        {
            qzsysdebug::Debug(true, "sim", "(dynamic object '%s' refused: it leaves the objects folder)\n",
                              record.name);
            continue;
        }
        file.GetValue(node, qzscenery_Key("physicsname"), types.string8, record.qzd_filename);
        file.GetValue(node, qzscenery_Key("position"), types.vector3d, record.position);
        // The angles are read after the matrix and replace it when a block has both; with neither,
        // the orientation stays as constructed. Photo spheres choose the other way round.
        qzmatrix3d stored;
        if (file.GetValue(node, qzscenery_Key("matrix"), types.matrix3d, stored))
        {
            record.orientation = qzscenery_RotationFromFileMatrix(stored);
        }
        qzvector3d angles;
        if (file.GetValue(node, qzscenery_Key("xyz_angles"), types.vector3d, angles))
        {
            record.orientation = qzscenery_RotationFromXyzAngles(angles);
        }
        dynamic_objects.PushBack(std::move(record));
    }
}

void qzscenery::ReadEnvironment(const qzfile_chunkref& root)
{
    qzfile& file = *root.file;
    const qzscenery_chunktypes& types = qzscenery_chunktypes::Get();

    // Each default is set again before its read, because a key absent from this file would
    // otherwise leave the value the member had before.
    height_offset = 0.0;
    file.GetValue(root.node, qzscenery_Key("heightoffset"), types.float64, height_offset);
    fixed_view_force_height = true;
    file.GetValue(root.node, qzscenery_Key("fixed_view_force_height"), types.boolean, fixed_view_force_height);
    sun_backlight_strength = 1.0;
    file.GetValue(root.node, qzscenery_Key("backlight_strength"), types.float64, sun_backlight_strength);

    if (qztree_node* ocean = First(root, "ocean"))
    {
        // The block's own int32 switches the ocean: 0, or a value of another type, leaves it off,
        // though the levels are still read.
        has_ocean = OwnValue(ocean, types.int32, int32_t(0)) != 0;
        file.GetValue(ocean, qzscenery_Key("ocean_level_base"), types.float64, ocean_level_base);
        file.GetValue(ocean, qzscenery_Key("ocean_level_delta"), types.float64, ocean_level_delta);
    }
    // Called without an ocean too: the setting is shared, and the previous scenery's level would
    // otherwise go on raising the height from GetGroundHeight.
    qzsimenvironment::SetSceneryWater(has_ocean, ocean_level_base);

    f3a_grid = false;
    if (qztree_node* grid = First(root, "f3a_grid"))
    {
        f3a_grid = true;
        file.GetValue(grid, qzscenery_Key("Angle"), types.float64, f3a_grid_angle);
        file.GetValue(grid, qzscenery_Key("Position"), types.vector3d, f3a_grid_position);
    }

    // A photo scenery's water overrides the ocean, and its delta defaults to no tide at all.
    if (First(root, "photo_water_level") != nullptr)
    {
        ocean_level_base = 0.0;
        ocean_level_delta = 0.0;
        file.GetValue(root.node, qzscenery_Key("photo_water_level"), types.float64, ocean_level_base);
        file.GetValue(root.node, qzscenery_Key("photo_water_level_delta"), types.float64, ocean_level_delta);
        has_ocean = true;
        // Published a second time, since the call above sent the levels as they stood before the
        // photo keys.
        qzsimenvironment::SetSceneryWater(true, ocean_level_base);
        qzsysdebug::Debug(false, "sim", "photo scenery has water level = %.2f %.2f\n", ocean_level_base,
                          ocean_level_delta);
    }

    for (qztree_node* node = First(root, "windfield"); node != nullptr; node = file.FindNextSibling(node))
    {
        windfield record;
        file.GetValue(node, qzscenery_Key("min"), types.vector3d, record.min);
        file.GetValue(node, qzscenery_Key("max"), types.vector3d, record.max);
        file.GetValue(node, qzscenery_Key("resolution"), types.float64, record.resolution);
        file.GetValue(node, qzscenery_Key("max_groundheight"), types.float64, record.max_ground_height);
        file.GetValue(node, qzscenery_Key("probe_height"), types.float64, record.probe_height);
        int32_t indoor = 0;
        file.GetValue(node, qzscenery_Key("indoor"), types.int32, indoor);
        record.indoor = indoor != 0;
        const double width = record.max.x - record.min.x;
        const double depth = record.max.y - record.min.y;
        // Both sides of the footprint must exceed 0.1. Corners given the wrong way round fail as
        // well: min.x 10 and max.x -10 give a width of -20. The z range is not tested.
        if (width > 0.1 && depth > 0.1)
        {
            windfields.PushBack(record);
        }
    }
}

void qzscenery::ReadConditions(const qzfile_chunkref& root)
{
    qzfile& file = *root.file;
    const qzscenery_chunktypes& types = qzscenery_chunktypes::Get();
    qzsceneryconditions_scenery& scenery = qzsceneryconditions_scenery::Get();

    // The shared conditions are reset first, so that no wind, cloud or preset of the scenery
    // before stays behind.
    scenery.conditions = qzsceneryconditions();
    scenery.presets.Clear();
    time_of_day = 0.4;
    file.GetValue(root.node, qzscenery_Key("default_time"), types.float64, time_of_day);
    scenery.time_of_day = time_of_day;

    double fog = 0.0001;
    file.GetValue(root.node, qzscenery_Key("default_fog_strength"), types.float64, fog);
    // clang-format off
    const double clear[3][2] = {{0.0, 3000.0}, {0.0, 4000.0}, {0.25, 10000.0}};
    const double fine[3][2] = {{0.2, 3000.0}, {0.0, 4000.0}, {0.5, 10000.0}};
    const double cloudy[3][2] = {{0.5, 2500.0}, {0.1, 4000.0}, {0.75, 10000.0}};
    const double rainy[3][2] = {{0.8, 2500.0}, {0.2, 4000.0}, {0.95, 10000.0}};
    // clang-format on
    scenery.presets.PushBack(MakePreset(s_TextConditionClear, VisibilityFromFog(fog), clear));
    // Only the clear preset follows the file's fog; the visibility of the other three is fixed.
    scenery.presets.PushBack(MakePreset(s_TextConditionFine, 0.8, fine));
    scenery.presets.PushBack(MakePreset(s_TextConditionCloudy, 0.5, cloudy));
    scenery.presets.PushBack(MakePreset(s_TextConditionRainy, 0.3, rainy));

    for (qztree_node* node = First(root, "wind_preset"); node != nullptr; node = file.FindNextSibling(node))
    {
        wind_setting record;
        record.name = OwnValue(node, types.string8, qzstring());
        file.GetValue(node, qzscenery_Key("wind_direction"), types.float64, record.direction);
        file.GetValue(node, qzscenery_Key("wind_speed"), types.float64, record.speed);
        file.GetValue(node, qzscenery_Key("wind_turbulence"), types.float64, record.turbulence);
        file.GetValue(node, qzscenery_Key("wind_variation"), types.float64, record.variation);
        file.GetValue(node, qzscenery_Key("wind_thermals"), types.float64, record.thermals);
        file.GetValue(node, qzscenery_Key("wind_thermal_max_height"), types.float64, record.thermals_max_height);
        wind_settings.PushBack(std::move(record));
    }

    qzsceneryconditions& conditions = scenery.conditions;
    const wind_setting calm;
    // The first preset in the file is the wind at the start. The reference may bind to calm, so
    // calm has to be a named local that outlives it, and wind_settings must not grow while it is
    // in use.
    const wind_setting& wind = wind_settings.IsEmpty() ? calm : wind_settings[0];
    conditions.wind_setting_name = wind.name;
    conditions.wind_direction = wind.direction;
    conditions.wind_speed = wind.speed;
    conditions.wind_turbulence = wind.turbulence;
    conditions.wind_variation = wind.variation;
    conditions.wind_thermals = wind.thermals;
    conditions.wind_thermal_max_height = wind.thermals_max_height;
    // Index 0 exists because four presets were pushed above. It is the clear one, so the sky
    // starts with cirrus of density 0.25 at height 10000 and no cumulus.
    conditions.clouds = scenery.presets[0].clouds;
}

void qzscenery::ReadPhotoSpheres(const qzfile_chunkref& root)
{
    qzfile& file = *root.file;
    const qzscenery_chunktypes& types = qzscenery_chunktypes::Get();
    // Just the first photoscene block counts; a definition without one adds no spheres.
    qztree_node* container = First(root, "photoscene");
    if (container == nullptr)
    {
        return;
    }
    for (qztree_node* node = file.FindChild(container, qzscenery_Key("sphere")); node != nullptr;
         node = file.FindNextSibling(node))
    {
        photo_sphere record;
        file.GetValue(node, qzscenery_Key("radius"), types.float64, record.sphere_radius);
        file.GetValue(node, qzscenery_Key("textures"), types.string8, record.texture_name);
        file.GetValue(node, qzscenery_Key("tilex"), types.int32, record.tile_x);
        file.GetValue(node, qzscenery_Key("tiley"), types.int32, record.tile_y);
        file.GetValue(node, qzscenery_Key("viewposition"), types.vector3d, record.sphere_view_position);
        file.GetValue(node, qzscenery_Key("panoeyezoffset"), types.float64, record.eye_z_offset);
        file.GetValue(node, qzscenery_Key("sphereposition"), types.vector3d, record.sphere_position);
        // An empty name passes, as there is no path to test; a refused one is dropped before
        // LoadSceneryTiles sees it.
        if (!record.texture_name.IsEmpty() && !qzscenery_IsInsideFolder(record.texture_name))
        {
            qzsysdebug::Debug(true, "sim", "(photo sphere textures '%s' refused: they leave the scenery folder)\n",
                              record.texture_name);
            continue;
        }

        qzvector2d look;
        file.GetValue(node, qzscenery_Key("vr_view_direction"), types.vector2d, look);
        const double lookLength = std::sqrt(look.x * look.x + look.y * look.y);
        // Up to a length of 0.5 the vector counts as not given, which also keeps the division away
        // from zero. {3, 4} has length 5 and becomes {0.6, 0.8}.
        if (lookLength > 0.5)
        {
            record.vr_look_direction = {look.x / lookLength, look.y / lookLength};
            record.has_vr_look_direction = true;
            qzsysdebug::Debug(false, "sim", "use default vr look direction = %.3f\n", record.vr_look_direction);
        }

        // In single precision, as the renderer keeps it; a zero direction keeps the default rather than
        // turning into NaN.
        qzvector4f light{0.0f, 0.0f, 1.0f, 1.0f};
        file.GetValue(node, qzscenery_Key("lightdirection"), types.vector4f, light);
        const float lightLength = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
        // The length leaves w out, and w is set to 1 whatever the file holds. The finite test also
        // catches components whose squares overflow a float: 1e30 gives infinity and keeps the
        // default direction.
        if (lightLength > 0.0f && std::isfinite(lightLength))
        {
            record.light_direction = {double(light.x / lightLength), double(light.y / lightLength),
                                      double(light.z / lightLength), 1.0};
        }

        struct colour
        {
            const char* key;
            qzvector4d photo_sphere::*member;
        };

        // Maps file keys to members whose names differ: ambient_ground fills ambient_scene_color,
        // and ambient_shadow fills sphere_ambient_color. A key that is absent keeps the member's
        // default.
        const colour colours[] = {{"ambient_sky", &photo_sphere::ambient_color},
                                  {"ambient_ground", &photo_sphere::ambient_scene_color},
                                  {"ambient_shadow", &photo_sphere::sphere_ambient_color},
                                  {"diffuse", &photo_sphere::diffuse_color},
                                  {"specular", &photo_sphere::specular_color}};
        for (const colour& entry : colours)
        {
            qzvector4f value;
            if (file.GetValue(node, file.GetNameId(qzstring::ConstructFromChars(~0ull, entry.key)), types.vector4f,
                              value))
            {
                record.*entry.member = Widen(value);
            }
        }

        qzmatrix3f stored;
        qzvector3d angles;
        // One form of rotation applies: the matrix, else xyz_angles, else zxy_angles. With none of
        // them sphere_transform keeps its default.
        if (qztree_node* matrix = file.FindChild(node, qzscenery_Key("matrix")))
        {
            // A matrix of another type still wins over the angles, and counts as the identity.
            const qzmatrix3f identity;
            stored = OwnValue(matrix, types.matrix3f, identity);
            record.sphere_transform = qzscenery_TransformFromRotation(qzscenery_RotationFromFileMatrix(stored));
        }
        else if (file.GetValue(node, qzscenery_Key("xyz_angles"), types.vector3d, angles))
        {
            record.sphere_transform = qzscenery_TransformFromRotation(qzscenery_RotationFromXyzAngles(angles));
        }
        else if (file.GetValue(node, qzscenery_Key("zxy_angles"), types.vector3d, angles))
        {
            record.sphere_transform = qzscenery_TransformFromRotation(qzscenery_RotationFromZxyAngles(angles));
        }

        // Without a scene the sphere's place in the list serves as its index. With one,
        // LoadSceneryTiles gives it, so the values read from the file must be in the record by
        // now; a negative result drops the sphere.
        int32_t index = int32_t(photo_spheres.GetCount());
        if (qzscenery_scene* scene = qzscenery_scene::Get())
        {
            index = scene->LoadSceneryTiles(record, m_Folder);
        }
        if (index < 0)
        {
            continue;
        }
        record.index = index;
        photo_spheres.PushBack(std::move(record));
    }
}

void qzscenery::ReplaceExtensions(const qzfile_chunkref& root)
{
    // The previous objects go first: their destructors clear the shared references that the new ones take.
    qzscenery_host& host = qzscenery_host::Get();
    delete m_ContestObjects;
    m_ContestObjects = host.CreateContestObjects(root);
    // The contest objects are made anew for every definition; the course is replaced just when the
    // file has a heli_precision block, and otherwise stays as it was.
    if (First(root, "heli_precision") != nullptr)
    {
        delete m_HeliCourse;
        m_HeliCourse = host.CreateHeliCourse(root);
    }
}
