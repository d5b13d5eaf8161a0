/*
 * Keeps the scene's objects under integer IDs and gathers those a camera can see into draw lists.
 * The mesh-adding methods build an object and pass it through AddObject, which files it in one
 * kind list and in the ID table; RemoveObject takes it out of those and of the grid cells again.
 * BuildCellGrid sorts the static kind lists into spatial cells, and CullObjects first walks a few
 * lists object by object, then the cells. An object added to a list that is reached only through
 * the grid stays invisible to CullObjects until the grid is built again. The sky, sun and moon are
 * made per scenery by InitSunAndMoon and freed by ClearScenery, while the constructor and
 * destructor handle what lives as long as the scene.
 */
#include "scene/qzscene.h"

#include "core/numerics/qzastronomy.h"
#include "core/numerics/qzminiball.h"
#include "core/numerics/qzsim_timedifference.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "scene/lights/qzscene_pointlightrenderer.h"
#include "scene/lights/qzscene_shadow.h"
#include "scene/models/qzscene_integratorstate.h"
#include "scene/models/qzscenemodel.h"
#include "scene/objects/qzscene_object.h"
#include "scene/objects/qzscene_object_mesh.h"
#include "scene/objects/qzscene_trees.h"
#include "scene/sky/qzscene_sky.h"
#include "scene/sky/qzscene_skyimpostor.h"
#include "scene/sky/qzscene_sphere.h"
#include "scene/sky/qzscene_sunblend.h"
#include "scene/water/qzscene_water.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace
{
// Set by the constructor to the newest scene; the destructor clears it only if it still points to
// the scene being destroyed.
std::atomic<qzscene*> g_Current{nullptr};

constexpr int32_t kObjectList = 6; // objects of placed models and training aids

// The kind lists culling walks object by object; the others are reached through the cell grid.
constexpr int32_t kWalkedLists[] = {0, 6, 7, 8};

// The kind lists of the static scenery, in the order the grid takes them.
constexpr int32_t kGridLists[] = {1, 2, 3, 4, 5, 9, 8};
constexpr double kCellsPerMetre = 0.0005; // one cell per 2 km
constexpr uint64_t kReservedCellRecords = 2048;

// Stands in while no scene exists, so GetCurrentCullSettings can return a reference at any time.
const qzscene_cullsettings g_DefaultCullSettings;

// A box that starts inside out, so the first point extended sets both corners: extending a fresh
// box by (3, 4, 5) makes min and max both (3, 4, 5).
struct box
{
    qzvector3d min{qzscene_bounds::kLargest, qzscene_bounds::kLargest, qzscene_bounds::kLargest};
    qzvector3d max{-qzscene_bounds::kLargest, -qzscene_bounds::kLargest, -qzscene_bounds::kLargest};

    void Extend(const qzvector3d& p)
    {
        min = qzvector3d{std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = qzvector3d{std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }

    void Extend(const qzscene_corners& corners)
    {
        for (uint64_t i = 0; i < corners.count; ++i)
        {
            Extend(corners.points[i]);
        }
    }

    // Meaningful only after at least one Extend, since a fresh box has its min above its max.
    // BuildCellGrid returns early without entries for that reason.
    qzvector3d Size() const { return qzvector3d{max.x - min.x, max.y - min.y, max.z - min.z}; }
};

// Cells along one axis: one per 2 km, 1 to 8. Clamped as a double, so a huge extent cannot overflow the integer.
int32_t CellsAlong(double extent)
{
    const double cells = extent * kCellsPerMetre;
    // The negated test also sends NaN to one cell, and the result is never 0, so the caller can
    // divide by it. An extent of 5000 m gives 2.5, truncated to 2 cells of 2500 m.
    if (!(cells >= 1.0))
    {
        return 1;
    }
    return cells >= double(qzscene::kMaxCellsPerAxis) ? qzscene::kMaxCellsPerAxis : int32_t(cells);
}

// An object without bounds (no parts: corners at the largest double) or with non-finite corners would make the
// grid's extent infinite and every cell NaN; it is left out of the grid.
bool HasGridBounds(qzscene_object& object, const qzscene_corners& corners)
{
    qzscene_bounds world;
    object.GetWorldBox(world.box_min, world.box_max);
    if (world.IsBoxEmpty() || corners.count == 0)
    {
        return false;
    }
    for (uint64_t i = 0; i < corners.count; ++i)
    {
        const qzvector3d& p = corners.points[i];
        for (const double c : {p.x, p.y, p.z})
        {
            // Negated so that NaN, which fails each comparison, is rejected together with
            // infinities and the largest double.
            if (!(std::fabs(c) < qzscene_bounds::kLargest))
            {
                return false;
            }
        }
    }
    return true;
}

// Signed distance along the plane's normal; CullObjects takes a negative value as outside the
// frustum.
double PlaneDistance(const qzfrustum::plane& plane, const qzvector3d& p)
{
    return plane.normal.x * p.x + plane.normal.y * p.y + plane.normal.z * p.z - plane.distance;
}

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
    // Filling with null lets FindObject and RemoveObject tell an unused ID from a held one.
    id_table.Resize(kInitialIds, nullptr);
    // The stars, the global cube sphere, the point lights and the flare live with the scene; the dome, the sky
    // model and the sprites come with each 3D scenery.
    InitSky(ctx);
    // The cell grid's working list, refilled by every grid build.
    cell_entries.Reserve(kReservedCellRecords);
    // Empty until the start-up sets the shadows up.
    shadow = new qzscene_shadow();
}

qzscene::~qzscene()
{
    delete group_states[0];
    delete group_states[1];
    if (shadow != nullptr)
    {
        shadow->Release();
    }
    delete shadow;
    shadow = nullptr;
    qzlist<int32_t> none;
    // With no IDs to remove, this call frees only the grid, the sky and the other per-scenery
    // resources.
    ClearScenery(none);
    // Water the scenery did not hand back goes with the scene.
    while (waters.count != 0)
    {
        // Works from the end of the list, and the loop relies on RemoveWater shortening it each
        // time.
        RemoveWater(waters.data[waters.count - 1]->id);
    }
    DeleteTrees();
    delete sky_impostor;
    sky_impostor = nullptr;
    delete global_cube_sphere;
    global_cube_sphere = nullptr;
    delete sunblend;
    sunblend = nullptr;
    // The lights first: their queries belong to the renderer's back end, not to the point-light renderer.
    point_lights.FreeAll();
    delete point_light_renderer;
    point_light_renderer = nullptr;
    star_mesh.Reset();
    qzscene* self = this;
    // The exchange succeeds only while this scene is the current one, so a scene created later
    // stays current when an older one is destroyed.
    g_Current.compare_exchange_strong(self, nullptr);
    main_drawlists.Destroy();
    debug_drawlists.Destroy();
    if (water_drawlists_made)
    {
        water_drawlists.Destroy();
    }
}

// Leaves the pointer null, so a second call does nothing.
void qzscene::DeleteTrees()
{
    if (trees != nullptr)
    {
        trees->Release();
    }
    delete trees;
    trees = nullptr;
}

qzscene* qzscene::GetCurrent()
{
    return g_Current.load();
}

// Draws an ID, files the object in the kind list and enters it in id_table, which leads from the
// ID back to the object. On refusal it returns -1 and leaves the object unchanged and with the
// caller; AddMesh then deletes it, AddToList6 does not.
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
        // The lock covers only the drawing of the ID.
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
        // Grows by doubling the ID, so that a run of new IDs does not reallocate each time. With
        // 1000 slots, ID 1000 reserves at least 2000, and the resize then fills the new slots up
        // to the capacity with null. IDs are at least 1 here, so the slot for this one exists
        // afterwards.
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

// Looks for the holder of the ID among the waters, then the point lights, then the objects, and
// stops at the first one found. An ID that nobody holds is not released, since giving it back
// twice could hand it to two holders.
void qzscene::RemoveObject(int32_t id)
{
    if (id < 0)
    {
        return;
    }
    // Only a holder makes the ID ours to give back.
    if (RemoveWater(id))
    {
        return;
    }
    for (uint64_t i = 0; i < point_lights.count; ++i)
    {
        if (point_lights.data[i].id == id)
        {
            point_lights.data[i].Release();
            point_lights.RemoveAt(i);
            object_ids.ReleaseID(id);
            return;
        }
    }
    const bool held = uint64_t(id) < id_table.count && id_table.data[id] != nullptr;
    qzscene_object* object = held ? id_table.data[id] : nullptr;
    if (object != nullptr)
    {
        // BuildCellGrid enters an object in each cell it overlaps, so all cells must drop the
        // pointer before the object may be deleted below.
        for (uint64_t i = 0; i < cell_count; ++i)
        {
            cells[i].RemoveObject(object);
        }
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
            // Deletes the object only when it counts as owned by the scene for this list and is
            // not marked external; otherwise it is merely unlinked and its owner keeps it.
            if (found->IsOwnedByScene(kind) && found->external == 0)
            {
                delete found;
            }
            // AddObject files an object in a single kind list, so the search ends here. The object
            // may be gone by now and must not be touched again.
            break;
        }
    }
    CheckKindLists();
    if (held)
    {
        // The ID goes back last, when no list, cell or table slot refers to it, so its next holder
        // cannot be mixed up with this object.
        object_ids.ReleaseID(id);
    }
}

// A consistency check that only logs. AddObject files objects with positive IDs, so a negative one
// means that the object was altered while still listed.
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

// Removes the listed objects, empties the caller's list and frees what was made for the scenery.
// Objects whose IDs are not in the list stay in the scene.
void qzscene::ClearScenery(qzlist<int32_t>& objectIds)
{
    // The grid goes first: it is to be rebuilt anyway, and each removal would otherwise search every cell.
    for (uint64_t i = 0; i < cell_count; ++i)
    {
        cells[i].Clear();
    }
    // From here CullObjects stops after the walked lists, until BuildCellGrid runs again.
    cell_count = 0;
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
    ReleaseClouds();
    ReleasePhotoSpheres();
}

// Makes a square of edge 1 around the origin from four two-float corners, 32 bytes in all. They
// run in a zigzag, so any three in a row span one of its two triangles. Without a renderer the
// mesh is left as it was.
void qzscene::CreateSpriteQuad(const char* meshName, qzrenderer_mesh& mesh)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    // clang-format off
    const float corners[] = {-0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, -0.5f};
    // clang-format on
    qzlist<uint8_t> bytes;
    bytes.Resize(sizeof corners);
    std::memcpy(bytes.data, corners, sizeof corners);
    qzxglvertexformat format;
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2); // qz_Vertex
    format.Finish();
    renderer->gl_MeshCreateNonIndexed(renderer->GetSharedObject(), qzstring_u8::ConstructFromCString(meshName), mesh,
                                      bytes, format, 2);
}

// Replaces the dome and the sky model of an earlier call. A missing texture or shader costs only
// the sprites; the dome and the sky are made regardless.
void qzscene::InitSunAndMoon(qzrenderer_state*)
{
    ++sky_generation;
    delete sky_dome;
    sky_dome = new qzscene_sphere();
    sky_dome->BuildSkyDome();
    last_visibility = 1.0;
    delete sky;
    sky = new qzscene_sky();
    sun_texture = LoadSkyTexture(qzstring_path("texture/sun"));
    moon_texture = LoadSkyTexture(qzstring_path("texture/moon"));
    // One of the two textures is enough to go on. With neither, the short circuit skips loading
    // the shader.
    if ((sun_texture || moon_texture) && shader_sun_and_moon.Load())
    {
        CreateSpriteQuad("sunmoon_vb", sprite_mesh);
    }
    // Without the sprite shader neither sprite can be drawn; holding their textures would only cost memory.
    if (shader_sun_and_moon.GetProgram().GetRecord() == nullptr)
    {
        sun_texture.Release();
        moon_texture.Release();
        sprite_mesh.Reset();
    }
}

// Turns the sun's and moon's angles for this time and place into directions, then derives the sky
// colours and the ambient light from the sun's. Without a sky model, as after ClearScenery,
// nothing is stored.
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
    // Incremental only if the clock moved by at most 30 in either direction and the viewer by at
    // most 1 km since the last call. The distance is compared squared: a move of (600, 700, 300) m
    // gives 940000 and passes, (800, 600, 100) m gives 1010000 and does not.
    const bool incremental =
        std::fabs(qzsim::TimeDifference(date, sky->previous_date)) <= 30.0 && dx * dx + dy * dy + dz * dz <= 1000000.0;
    // Stored after the comparison and on each call, so a slow drift stays incremental however far
    // it goes in total; only a jump between two calls ends it.
    sky->previous_date = date;
    sky->previous_position = position;
    qzvector3d ambient;
    sky->UpdateAmbient(ambient, incremental);
}

// The reference points into the current scene when there is one, so it must not be kept beyond
// that scene's life.
const qzscene_cullsettings& qzscene::GetCurrentCullSettings()
{
    const qzscene* scene = g_Current.load();
    return scene != nullptr ? scene->cull_settings : g_DefaultCullSettings;
}

// Negative IDs, IDs beyond the table and empty slots all give null.
qzscene_object* qzscene::FindObject(int32_t id) const
{
    return id >= 0 && uint64_t(id) < id_table.count ? id_table.data[id] : nullptr;
}

// Tells whether another object of the same list uses the same geometry, in which case its renderer
// meshes have been made already. Other lists are not searched, and a null geometry counts as
// unshared.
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

// A set create_meshes callback replaces the renderer path entirely. Without it and without a
// renderer, no meshes are made and the objects stay registered.
void qzscene::CreateMeshes(qzxglgeometry& geometry)
{
    if (create_meshes)
    {
        create_meshes(geometry);
        return;
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    qzxglpatch_CreateRendererMeshes(*renderer, renderer->GetSharedObject(), geometry.patch_list, geometry.GetName(),
                                    false, false, false);
}

int32_t qzscene::AddToList6(qzscene_object* object)
{
    // Sharing is settled first, but the meshes are made only once AddObject has accepted the
    // object, so a refusal creates none.
    const bool makeMeshes = object->geometry != nullptr && !SharesGeometry(kObjectList, object);
    const int32_t id = AddObject(kObjectList, object);
    if (id >= 0 && makeMeshes)
    {
        CreateMeshes(*object->geometry);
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
    // Set before the object enters the list, so no culling pass meets it there without the flag.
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
    // CullObjects passes over objects whose enabled is 0.
    object->enabled = 1;
    return AddToList6(object) >= 0;
}

// Takes over the object: when AddObject refuses it, it is deleted here and the caller must not use
// it again. With alwaysMeshes the renderer meshes are made even if another object of the list
// shares the geometry.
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
    if (makeMeshes)
    {
        // Needs an object with a geometry; the callers refuse a null one before they construct the
        // mesh object.
        CreateMeshes(*object->geometry);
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
    // FindView yields the position of the match, so 0 or more means that the name contains the
    // text anywhere, even at its start.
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

// Maps the type to a kind list: 1 to list 0, 3 to list 4, 4 to list 5 and any other value to list
// 3. List 0 is walked by CullObjects directly, while the other three are reached through the cell
// grid and need it rebuilt before they show.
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

// The flags are given separately from the list because culling uses both: walked lists are
// filtered as a whole by their list's mask, grid entries by each object's own kind_flags.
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
        // Set before AddMesh, which may delete the object.
        mesh->sort_group = sortGroup;
    }
    return AddMesh(kindList, mesh, false);
}

// Works in two stages: the walked lists object by object, then the grid, where a whole cell is
// dropped or accepted before its objects are looked at. A shadow pass also leaves out objects that
// cast no shadow.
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
                // False here means that nothing is known yet about the object's place in the
                // frustum; the grid stage passes its cell result instead.
                object->Cull(cullCamera, detailCamera, false, shadowPass, distance, &drawLists, kindList);
            }
        }
    }
    if (cell_count == 0)
    {
        return;
    }
    // The cell tests below read the planes directly, so they must match the camera's present
    // state.
    qzscene_bounds::RefreshFrustum(cullCamera);
    const qzfrustum& frustum = cullCamera.frustum;
    for (uint64_t c = 0; c < cell_count; ++c)
    {
        const qzscene_gridcell& cell = cells[c];
        bool outside = false;
        for (int32_t p = 0; p < frustum.plane_count && !outside; ++p)
        {
            // Cheap test first: with a radius of 100, a centre 150 behind a plane gives -50 and
            // drops the cell, while one 80 behind gives 20 and goes on to the corner test.
            outside = PlaneDistance(frustum.planes[p], cell.centre) + cell.radius < 0.0;
        }
        bool whollyInside = true;
        for (int32_t p = 0; p < frustum.plane_count && !outside; ++p)
        {
            uint64_t cornersOutside = 0;
            for (uint64_t i = 0; i < cell.corners.count; ++i)
            {
                cornersOutside += PlaneDistance(frustum.planes[p], cell.corners.points[i]) < 0.0 ? 1 : 0;
            }
            // A cell is outside when all its corners lie behind one plane, and wholly inside when
            // no corner lies behind any plane. With 3 corners behind a plane it is neither, so it
            // is kept and its objects are told that they may still be outside.
            outside = cornersOutside == cell.corners.count;
            whollyInside = whollyInside && cornersOutside == 0;
        }
        const double dx = cell.centre.x - cullCamera.position.x;
        const double dy = cell.centre.y - cullCamera.position.y;
        const double dz = cell.centre.z - cullCamera.position.z;
        // Taking the larger value keeps a cell whose sphere contains the camera, however big the
        // cell is. Comparing squares saves a square root.
        const double limit = std::max(cell.radius, kCellSkipDistance);
        if (outside || dx * dx + dy * dy + dz * dz > limit * limit)
        {
            continue;
        }
        for (uint64_t e = 0; e < cell.GetEntryCount(); ++e)
        {
            const qzscene_cellentry& entry = cell.GetEntry(e);
            qzscene_object* object = entry.object;
            // An object can sit in several cells, and those of list 8 have been walked above as
            // well; the drawn mark keeps it from being culled again once it has been taken.
            if (drawLists.IsDrawn(object->id) || (object->kind_flags & passMask) == 0 || object->enabled == 0 ||
                (shadowPass && object->casts_shadow == 0))
            {
                continue;
            }
            object->Cull(cullCamera, detailCamera, whollyInside, shadowPass, distance, &drawLists, entry.kind_list);
        }
    }
}

// Moves the contents out of the given cell, which the caller must clear before reusing it. When
// the array is full it returns false and leaves the cell as it was.
bool qzscene::AddCell(qzscene_gridcell& cell)
{
    if (cell_count >= kMaxCells)
    {
        return false;
    }
    cells[cell_count].MoveFrom(cell);
    ++cell_count;
    return true;
}

// Puts a grid over the x and y extent of the static objects and enters each object in all cells
// its box overlaps. It must run again after static objects are added, as cells hold plain pointers
// and are not extended by AddObject.
void qzscene::BuildCellGrid(bool)
{
    for (uint64_t i = 0; i < cell_count; ++i)
    {
        cells[i].Clear();
    }
    cell_count = 0;
    uint64_t objectCount = 0;
    for (int32_t kindList : kGridLists)
    {
        objectCount += kind_lists[kindList].count;
    }
    if (objectCount == 0)
    {
        return;
    }
    cell_entries.Clear();
    box world;
    for (int32_t kindList : kGridLists)
    {
        for (qzscene_object* object : kind_lists[kindList])
        {
            qzscene_corners corners;
            object->GetCorners(corners);
            if (HasGridBounds(*object, corners))
            {
                cell_entries.PushBack(qzscene_cellrecord(kindList, object, corners));
                world.Extend(corners);
            }
        }
    }
    if (cell_entries.count == 0)
    {
        return;
    }
    box local;
    for (qzscene_cellrecord& record : cell_entries)
    {
        box own;
        own.Extend(record.corners);
        record.box_centre =
            qzvector3d{(own.min.x + own.max.x) / 2, (own.min.y + own.max.y) / 2, (own.min.z + own.max.z) / 2};
        record.half_extents =
            qzvector3d{(own.max.x - own.min.x) / 2, (own.max.y - own.min.y) / 2, (own.max.z - own.min.z) / 2};
        local.Extend(record.corners);
    }
    const qzvector3d size = local.Size();
    // Height is not divided. An extent of 7000 by 3000 m gives 3.5 and 1.5, so 3 columns of about
    // 2333 m and a single row.
    const int32_t columns = CellsAlong(size.x);
    const int32_t rows = CellsAlong(size.y);
    const double width = size.x / columns;
    const double depth = size.y / rows;
    // The build cell is large (512 inline entries); the heap keeps it off the caller's stack.
    qzscene_gridcell* cell = new qzscene_gridcell();
    qzminiball* ball = new qzminiball();
    uint64_t mostEntries = 0;
    for (int32_t j = 0; j < rows; ++j)
    {
        for (int32_t i = 0; i < columns; ++i)
        {
            const qzvector3d cellMin{local.min.x + i * width, local.min.y + j * depth, local.min.z};
            const qzvector3d cellMax{local.min.x + (i + 1) * width, local.min.y + (j + 1) * depth, local.max.z};
            const qzvector3d centre{(cellMin.x + cellMax.x) / 2, (cellMin.y + cellMax.y) / 2,
                                    (cellMin.z + cellMax.z) / 2};
            const qzvector3d half{(cellMax.x - cellMin.x) / 2, (cellMax.y - cellMin.y) / 2,
                                  (cellMax.z - cellMin.z) / 2};
            // One build cell serves all rounds; AddCell has moved its contents away, or the last
            // round left it empty.
            cell->Clear();
            box content;
            for (const qzscene_cellrecord& record : cell_entries)
            {
                // Two boxes overlap when their centres are no further apart than the sum of their
                // half extents on each axis. For a cell from 2000 to 4000 and an object at 1900
                // with half extent 150, 1100 <= 1150 holds, so it enters this cell as well as the
                // one before. Equality counts, so flat objects and those on a border are found.
                if (std::fabs(record.box_centre.x - centre.x) <= record.half_extents.x + half.x &&
                    std::fabs(record.box_centre.y - centre.y) <= record.half_extents.y + half.y &&
                    std::fabs(record.box_centre.z - centre.z) <= record.half_extents.z + half.z)
                {
                    cell->AddObject(record.kind_list, record.object);
                    // Gathers the full boxes of the objects, which may reach past the grid square.
                    // CullObjects depends on this: a cell wholly inside the frustum then means
                    // that its objects are too.
                    content.Extend(record.corners);
                }
            }
            // Empty squares take no slot, so cell_count can be less than columns times rows.
            if (cell->GetEntryCount() == 0)
            {
                continue;
            }
            qzscene_bounds::TransformBoxCorners(content.min, content.max, qzmatrix4d(), cell->corners);
            ball->Compute(cell->corners.points, cell->corners.count);
            cell->centre = ball->GetCentre();
            // Twice the radius of the smallest ball around the corners, which makes the sphere and
            // distance tests reject later: a squared radius of 250000 gives 1000, not 500. The max
            // keeps a slightly negative rounding result from becoming NaN.
            cell->radius = 2.0 * std::sqrt(std::max(ball->GetSquaredRadius(), 0.0));
            mostEntries = std::max(mostEntries, cell->GetEntryCount());
            AddCell(*cell);
        }
    }
    delete ball;
    delete cell;
    // The figures from here on serve only the log line.
    const qzvector3d worldSize = world.Size();
    const qzvector3d worldCentre{(world.min.x + world.max.x) / 2, (world.min.y + world.max.y) / 2,
                                 (world.min.z + world.max.z) / 2};
    const double worldRadius =
        std::sqrt(worldSize.x * worldSize.x + worldSize.y * worldSize.y + worldSize.z * worldSize.z) / 2;
    qzsysdebug::Debug(false, "qzscene",
                      "  cellgrid: cells=%u  grid=%ux%u  total_objects=%u  max_obj_per_cell=%u  world=(bsc=%.0f  "
                      "bsr=%.0f) -> local=(min=%.1f  max=%.1f  size=%.1f)\n",
                      cell_count, columns, rows, objectCount, mostEntries, worldCentre, worldRadius, local.min,
                      local.max, size);
}

// Counts vertices for lists 0, 3, 4 and 5 only, and per object, so a geometry used by two objects
// counts twice.
void qzscene::LogStatistics() const
{
    uint64_t objects = 0;
    for (const qzlist<qzscene_object*>& list : kind_lists)
    {
        objects += list.count;
    }
    uint32_t verts = 0;
    for (const int32_t kindList : {0, 3, 4, 5})
    {
        for (const qzscene_object* object : kind_lists[kindList])
        {
            if (object->geometry == nullptr)
            {
                continue;
            }
            for (const qzxglpatch& patch : object->geometry->patch_list)
            {
                // Bytes per vertex, from vf_size floats. With a vf_size of 8 the stride is 32
                // bytes, and 2400 stored floats make 300 vertices. A size of 0 or less gives 0,
                // and the patch is skipped to avoid dividing by it.
                const uint64_t stride = uint64_t(std::max(patch.vf_size, 0)) * sizeof(float);
                if (stride != 0)
                {
                    verts += uint32_t(patch.vertices.count * sizeof(float) / stride);
                }
            }
        }
    }
    const uint64_t pointLights = point_lights.count;
    qzsysdebug::Debug(false, "qzscene", "statistics = (objects=%u) (transparent=%u) (graphics=%u) (graphicspl=%u)",
                      objects, 0u, graphics_objects.count, pointLights);
    qzsysdebug::Debug(false, "qzscene", " (decals=%u) (water=%u) (verts=%u) (shadow faces=%d) (trees=%d)\n",
                      kind_lists[9].count, waters.count, verts, 0, 0);
}
