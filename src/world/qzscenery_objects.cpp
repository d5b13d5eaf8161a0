#include "world/qzscenery_objects.h"

#include "core/strings/qzstringhash.h"
#include "core/sys/qzsysdebug.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "world/qzscenery.h"
#include "world/qzscenery_materialsetup.h"
#include "world/qzscenery_nametest.h"
#include "world/qzscenery_scene.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/textures/qztexture.h"

#include <cstring>
#include <new>
#include <string_view>

namespace
{
constexpr uint64_t kBase1Cut = 10; // "_color.ttx"
constexpr uint64_t kBase2Cut = 21; // "_material00_color.ttx"

// The smallest cells of the static object's triangle tree, m: flat ground needs little height resolution.
const qzvector3d kStaticMinCell = {4.0, 4.0, 40.0};

// Scene lists, kind flags and draw modes of decals and ground objects.
constexpr int32_t kGroundList = 0;
constexpr uint64_t kGroundKindFlags = 1;
constexpr int32_t kGroundDrawMode = 0;
constexpr int32_t kDecalList = 9;
constexpr uint64_t kDecalKindFlags = 128;
constexpr int32_t kDecalDrawMode = 2;
constexpr int32_t kAtcKind = 4;

enum class setupgroup
{
    static3d,
    decal,
    general,
};

// A ground material whose textures were replaced already, and whether it had the diffuse texture to name them.
struct groundmaterial
{
    const qzxglmaterial* material = nullptr;
    bool textured = false;
};

bool Has(const qzstring_u8& name, std::string_view text)
{
    return qzscenery_FindText(name, text) >= 0;
}

bool StartsWith(const qzstring_u8& name, std::string_view text)
{
    return name.GetLength() >= text.size() && std::memcmp(name.GetData(), text.data(), text.size()) == 0;
}

bool EndsWith(const qzstring_u8& name, std::string_view text)
{
    const uint64_t length = name.GetLength();
    return length >= text.size() && std::memcmp(name.GetData() + length - text.size(), text.data(), text.size()) == 0;
}

qzstring_u8 Lowered(const qzstring_u8& name)
{
    qzstring_u8 lower = qzstring_u8::ConstructCopy(name);
    lower.ToLower();
    return lower;
}

qzstring_u8 Cut(const qzstring_u8& name, uint64_t cut)
{
    return name.GetLength() > cut ? qzstring_u8::ConstructFromChars(name.GetLength() - cut, name.GetData())
                                  : qzstring_u8();
}

qzstring_u8 TextureFileName(const qzxglmaterial& material, qzstringhash channel)
{
    const qztexture* texture = material.GetTexture(channel).Get();
    return texture != nullptr ? texture->GetName() : qzstring_u8();
}

// Replaces the diffuse textures of a ground material by its colour, material and detail textures. False, with a
// warning naming the material, when it has no diffuse texture to name them by.
bool SetUpGroundTextures(qzxglmaterial& material)
{
    if (material.GetTexture(qzstringhash("diffuse")).Get() == nullptr)
    {
        qzsysdebug::Debug(false, "sim",
                          "WARNING: ground material '%s' has no diffuse texture to name its textures; set up as an "
                          "object\n",
                          material.name);
        return false;
    }
    const qzscenery_groundtextures textures = qzscenery_GetGroundTextures(
        TextureFileName(material, qzstringhash("diffuse")), TextureFileName(material, qzstringhash("diffuse1")));
    material.RemoveTexture(qzstringhash("diffuse"));
    material.RemoveTexture(qzstringhash("diffuse1"));
    for (int i = 0; i < qzscenery_groundtextures::kCount; ++i)
    {
        const qzstring_u8& name = textures.names[i];
        qztexture_ref texture = qzscenery_LoadTexture(std::string_view(name.GetData(), name.GetLength()),
                                                      qzscenery_groundtextures::kOptionSetA[i]);
        // A texture the cache could not load was logged there; an entry without texture would only be dropped.
        if (texture.Get() != nullptr)
        {
            material.AddTexture(qzscenery_groundtextures::kIndices[i], texture);
        }
    }
    return true;
}

// Whether the ground material has its textures; each material's textures are replaced once, since the set-up
// names the new ones after the diffuse texture it removes.
bool IsTexturedGround(qzxglmaterial& material, qzlist<groundmaterial>& done)
{
    for (const groundmaterial& entry : done)
    {
        if (entry.material == &material)
        {
            return entry.textured;
        }
    }
    const bool textured = SetUpGroundTextures(material);
    done.PushBack({&material, textured});
    return textured;
}

// The shaders of one patch, chosen by its material's name and the group.
void SetUpPatch(qzxglpatch& patch, const qzmatrix4d& placement, setupgroup group, qzscenery_scene& scene,
                qzlist<groundmaterial>& grounds)
{
    qzxglmaterial* material = patch.material;
    if (material == nullptr)
    {
        return; // nothing names a set-up
    }
    const qzstring_u8& name = material->name;
    const qztexture_ref& defaultTexture = scene.GetDefaultTextureReference();
    if (qzscenery_IsMaterialName(name, "object_color_detail_decal_dirt"))
    {
        qzscenery_SetupDetailDecalDirtMaterial(*material, patch, placement);
    }
    else if (qzscenery_IsMaterialName(name, "object_color_dirt"))
    {
        qzscenery_SetupDirtMaterial(*material, patch, placement, defaultTexture);
    }
    else if (group == setupgroup::decal)
    {
        qzscenery_SetupDecalMaterial(*material, patch);
    }
    else if (qzscenery_IsMaterialName(name, "object_color_decal_dirt"))
    {
        qzscenery_SetupDecalDirtMaterial(*material, patch, placement, defaultTexture);
    }
    else if (group == setupgroup::general && qzscenery_IsMaterialName(name, "ground_general") &&
             IsTexturedGround(*material, grounds))
    {
        qzscenery_SetupGroundMaterial(*material, patch, placement);
    }
    else
    {
        qzscenery_SetupObjectMaterial(*material, patch, placement, defaultTexture);
    }
}

void SetUpPatches(qzxglgeometry& geometry, const qzmatrix4d& placement, setupgroup group, qzscenery_scene& scene,
                  qzlist<groundmaterial>& grounds)
{
    for (qzxglpatch& patch : geometry.patch_list)
    {
        SetUpPatch(patch, placement, group, scene, grounds);
    }
}

// The patches of one geometry share their mesh data.
void ShareGeometryMeshData(qzxglgeometry& geometry, bool canShare)
{
    qzxglpatch_ShareMeshData(geometry.patch_list, canShare);
}

void EnsureCollisionMesh(qzxglgeometry_base& geometry)
{
    if (geometry.mesh_collision.HasFaces())
    {
        return;
    }
    qzxglmesh mesh = geometry.CreateMeshFromPatchList();
    geometry.mesh_collision.Swap(mesh);
}

bool CanShare(const qzscenery_scene* scene)
{
    return scene != nullptr && scene->CanSharePatchMeshes();
}
} // namespace

const uint32_t qzscenery_groundtextures::kIndices[kCount] = {12, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const bool qzscenery_groundtextures::kOptionSetA[kCount] = {true,  true,  false, false, false,
                                                            false, false, false, false, false};

int32_t qzscenery_GetDecalPriority(const qzstring_u8& name)
{
    const int64_t at = qzscenery_FindText(name, "__priority");
    if (at < 0)
    {
        return 0;
    }
    if (EndsWith(name, "__priority"))
    {
        qzsysdebug::Debug(true, "sim", "(malformed priority name '%s')\n", name);
        return 0;
    }
    const uint64_t digit = uint64_t(at) + 10;
    if (digit >= name.GetLength())
    {
        return 0;
    }
    const char c = name.GetData()[digit];
    return c >= '0' && c <= '9' ? int32_t(c - '0') : 0;
}

qzscenery_groundtextures qzscenery_GetGroundTextures(const qzstring_u8& diffuseName, const qzstring_u8& diffuse1Name)
{
    static const char* const kSuffixes[qzscenery_groundtextures::kCount] = {
        "_color",
        "_material",
        "_material00_color",
        "_material00_detail_color",
        "_material01_color",
        "_material01_detail_color",
        "_material02_color",
        "_material02_detail_color",
        "_material03_color",
        "_material03_detail_color",
    };
    const qzstring_u8 base1 = Cut(diffuseName, kBase1Cut);
    const qzstring_u8 base2 = Cut(diffuse1Name, kBase2Cut);
    qzscenery_groundtextures textures;
    for (int i = 0; i < qzscenery_groundtextures::kCount; ++i)
    {
        textures.names[i] = qzstring_u8::ConstructCopy(i < 2 ? base1 : base2);
        textures.names[i].AppendChars(~0ull, kSuffixes[i]);
    }
    return textures;
}

uint64_t qzxglscene_ShareAllPatchMeshData(qzxglscene& group, bool canShare)
{
    qzlist<qzxglpatch*> patches;
    for (qzxglgeometry_base* base : group.geometries)
    {
        auto* geometry = dynamic_cast<qzxglgeometry*>(base);
        if (geometry == nullptr)
        {
            continue;
        }
        for (qzxglpatch& patch : geometry->patch_list)
        {
            patches.PushBack(&patch);
        }
    }
    qzxglpatch_SharePointerMeshData(patches, canShare);
    return patches.count;
}

void qzscenery::AddObjectId(int32_t id)
{
    if (id >= 0)
    {
        m_ObjectIds.PushBack(id);
    }
}

void qzscenery::AddCollisionEntry(qzxglgeometry_base& geometry, const qzmatrix4d& matrix)
{
    EnsureCollisionMesh(geometry);
    qzcollision_sceneentry* entry = m_CollisionEntries.EmplaceBack();
    entry->geometry = &geometry;
    entry->matrix = matrix;
}

// Scene objects and collision entries of the five groups, in the order that decides which water object the scene
// keeps (the ocean before any lake). Without a scene the groups still give their collision entries, so a scenery
// collides headless; the material set-ups serve drawing only and are left out then.
void qzscenery::BuildSceneObjects()
{
    qzscenery_scene* scene = qzscenery_scene::Get();
    m_CollisionEntries.Clear();
    if (scene != nullptr && has_ocean && photo_spheres.count == 0)
    {
        AddObjectId(scene->AddOcean());
    }
    BuildVirtualGroup(scene);
    BuildWaterGroup(scene);
    BuildStaticGroup(scene);
    BuildDecalGroup(scene);
    BuildGeneralGroup(scene);
}

void qzscenery::BuildVirtualGroup(qzscenery_scene* scene)
{
    qzxglscene& virtuals = GetGroup(group::virtual_objects);
    if (virtuals.geometries.count == 0)
    {
        return;
    }
    // Mesh data serves drawing only: without a scene it would be a second copy of every vertex, never freed.
    if (scene != nullptr)
    {
        qzxglscene_ShareAllPatchMeshData(virtuals, CanShare(scene));
    }
    for (qzxglgeometry_base* geometry : virtuals.geometries)
    {
        geometry->name.ToLower();
    }
    for (qzxglgeometry_base* geometry : virtuals.geometries)
    {
        const qzstring_u8& name = geometry->name;
        if (StartsWith(name, "dynamic_"))
        {
            continue; // a movable object's stand-in
        }
        if (!Has(name, "_nocollision"))
        {
            AddCollisionEntry(*geometry, geometry->matrix);
        }
        auto* full = dynamic_cast<qzxglgeometry*>(geometry);
        if (scene == nullptr || full == nullptr || Has(name, "_transparent"))
        {
            continue;
        }
        AddObjectId(Has(name, "_alphamap") ? scene->AddAlphaMapMesh(*full, full->matrix)
                                           : scene->AddStaticMesh(*full, full->matrix));
    }
}

void qzscenery::BuildWaterGroup(qzscenery_scene* scene)
{
    for (qzxglgeometry_base* geometry : GetGroup(group::water).geometries)
    {
        // The suffix gives the lake's triangles the water surface kind.
        geometry->name = qzscenery_AddWaterSuffix(geometry->name);
        AddCollisionEntry(*geometry, geometry->matrix);
        auto* full = dynamic_cast<qzxglgeometry*>(geometry);
        if (scene != nullptr && full != nullptr)
        {
            AddObjectId(scene->AddLake(*full, full->matrix)); // the scene keeps one water object
        }
    }
}

void qzscenery::BuildStaticGroup(qzscenery_scene* scene)
{
    qzxglscene& statics = GetGroup(group::static3d);
    for (qzxglgeometry_base* geometry : statics.geometries)
    {
        auto* full = dynamic_cast<qzxglgeometry*>(geometry);
        if (full == nullptr)
        {
            continue;
        }
        for (const qzxglpatch& patch : full->patch_list)
        {
            // Blended geometry must stay apart, to be drawn after the opaque tiles.
            if (qzxgl_HasAlphaTexture(patch))
            {
                full->name = qzscenery_AddTransparentSuffix(Lowered(full->name));
                break;
            }
        }
    }
    qzlist<qzstring_view> suffixes;
    for (const qzstring_view& suffix :
         {qzstring_view("__transparent"), qzstring_view("__nocollision"), qzstring_view("__noshadow"),
          qzstring_view("__atc"), qzstring_view("__invisible")})
    {
        suffixes.PushBack(suffix);
    }
    const qzscenery_placedlist placed = MergeObjects(statics, qzlist<qzstring_view>(), suffixes);
    if (scene != nullptr)
    {
        qzxglscene_ShareAllPatchMeshData(statics, CanShare(scene));
    }

    qzlist<groundmaterial> grounds;
    for (const qzscenery_placedgeometry& record : placed)
    {
        qzxglgeometry_base* geometry = record.geometry;
        if (geometry == nullptr)
        {
            continue;
        }
        const qzstring_u8& name = geometry->name;
        const bool atc = Has(name, "__atc");
        // An instance collides where it is drawn: at its placement, not at the repeated geometry's own matrix.
        if (!atc && !Has(name, "__nocollision"))
        {
            AddCollisionEntry(*geometry, record.placement);
        }
        auto* full = dynamic_cast<qzxglgeometry*>(geometry);
        if (scene == nullptr || full == nullptr || Has(name, "__invisible"))
        {
            continue;
        }
        if (atc)
        {
            for (qzxglpatch& patch : full->patch_list)
            {
                scene->SetupAtcMaterial(patch);
            }
        }
        else
        {
            SetUpPatches(*full, record.placement, setupgroup::static3d, *scene, grounds);
        }
        AddObjectId(scene->AddMeshObject(*full, record.placement, !Has(name, "__noshadow"), atc ? kAtcKind : 0));
    }
}

void qzscenery::BuildDecalGroup(qzscenery_scene* scene)
{
    qzlist<groundmaterial> grounds;
    for (qzxglgeometry_base* geometry : GetGroup(group::decal).geometries)
    {
        const int32_t priority = qzscenery_GetDecalPriority(geometry->name);
        auto* full = dynamic_cast<qzxglgeometry*>(geometry);
        if (scene == nullptr || full == nullptr)
        {
            continue; // decals take part in no collision
        }
        SetUpPatches(*full, full->matrix, setupgroup::decal, *scene, grounds);
        ShareGeometryMeshData(*full, scene->CanSharePatchMeshes());
        AddObjectId(scene->AddListMesh(kDecalList, *full, full->matrix, kDecalKindFlags, kDecalDrawMode, priority));
    }
}

void qzscenery::BuildGeneralGroup(qzscenery_scene* scene)
{
    qzlist<groundmaterial> grounds;
    for (qzxglgeometry_base* geometry : GetGroup(group::general).geometries)
    {
        const qzstring_u8 lower = Lowered(geometry->name);
        if (!Has(lower, "_ocean") && !Has(lower, "_water"))
        {
            AddCollisionEntry(*geometry, geometry->matrix);
        }
        auto* full = dynamic_cast<qzxglgeometry*>(geometry);
        if (scene == nullptr || full == nullptr)
        {
            continue;
        }
        SetUpPatches(*full, full->matrix, setupgroup::general, *scene, grounds);
        ShareGeometryMeshData(*full, scene->CanSharePatchMeshes());
        AddObjectId(scene->AddListMesh(kGroundList, *full, full->matrix, kGroundKindFlags, kGroundDrawMode, 0));
    }
}

// A fresh world, current from now on, holding the one "scenestatic" object of every collidable geometry; its
// object tree is built by the next Update.
void qzscenery::BuildStaticCollision()
{
    ReleaseCollision();
    m_Collision = new (std::nothrow) qzcollision();
    qzcollision_SetCurrent(m_Collision);
    if (!qzcollision::Build(m_StaticObject, m_CollisionEntries, qzstring_u8::ConstructFromCString("scenestatic"),
                            kStaticMinCell))
    {
        qzsysdebug::Debug(true, "sim", "(error creating static collision object)\n");
        return;
    }
    if (m_Collision != nullptr)
    {
        m_Collision->AddObject(m_StaticObject);
    }
}
