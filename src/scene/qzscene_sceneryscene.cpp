/*
 * Passes the scenery loader's requests on to the scene that is current at the moment of the call:
 * meshes, water, photo spheres, markers, sky and movable models. Methods that need the scene look
 * it up on every call and keep no pointer to it. Without one they return -1 or an empty reference,
 * or do nothing, except that photo spheres are still numbered. The ids returned for models are
 * what the caller later gives back to pose or remove them. The object's own state is the sphere
 * counter and the wind arrows.
 */
#include "scene/qzscene_sceneryscene.h"

#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "graphics/qzwindarrows.h"
#include "renderer/qzrenderer.h"
#include "scene/materials/qzscene_assignatcshaders.h"
#include "scene/materials/qzscene_materialtextures.h"
#include "scene/models/qzscenemodel.h"
#include "scene/objects/qzscene_object_billboard.h"
#include "scene/qzscene.h"
#include "world/photo_sphere.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <new>

// Returns the sphere's index, or -1 when the scene refuses it, which leaves the count as it was.
// With a scene the count is taken from its photo_spheres list, so after a third sphere it is 3 and
// the index returned is 2.
int32_t qzscene_sceneryscene::LoadSceneryTiles(const photo_sphere& sphere, const qzstring& baseFolder)
{
    qzscene* scene = qzscene::GetCurrent();
    if (scene == nullptr)
    {
        return m_SphereCount++; // no scene to draw it: the scenery still numbers its viewer positions
    }
    if (!scene->LoadPhotoSphere(sphere.texture_name, qzstring_path::ConstructFromString(baseFolder),
                                sphere.sphere_transform, sphere.tile_x, sphere.tile_y, sphere.sphere_radius,
                                sphere.sphere_position, sphere.sphere_view_position, sphere.ambient_color,
                                sphere.ambient_scene_color, sphere.diffuse_color, sphere.specular_color,
                                sphere.sphere_ambient_color, sphere.light_direction))
    {
        return -1;
    }
    m_SphereCount = int32_t(scene->photo_spheres.count);
    return m_SphereCount - 1;
}

// Reads the file into the caller's scene and, given an offset, moves every geometry in it by that
// vector. Any loader result other than 1 counts as failure, and then no matrix is touched.
bool qzscene_sceneryscene::LoadGeometry(const qzstring& path, qzxglscene& scene, const qzvector3d* offset)
{
    if (qzxgl_LoadGeometry(qzstring_path::ConstructFromString(path), nullptr, true, nullptr, scene) != 1)
    {
        return false;
    }
    if (offset != nullptr)
    {
        for (qzxglgeometry_base* geometry : scene.geometries)
        {
            // Elements 12 to 14 hold the translation, so adding to them moves the geometry without
            // changing its rotation or scale: an x of 10 with an offset of 5 becomes 15.
            geometry->matrix.m[12] += offset->x;
            geometry->matrix.m[13] += offset->y;
            geometry->matrix.m[14] += offset->z;
        }
        // Virtual geometries carry matrices of their own and need the same shift, or they would
        // stay behind the others. They are held by value, so the loop must take references to
        // change the originals.
        for (qzxglgeometry_virtual& geometry : scene.virtual_geometry_list)
        {
            geometry.matrix.m[12] += offset->x;
            geometry.matrix.m[13] += offset->y;
            geometry.matrix.m[14] += offset->z;
        }
    }
    return true;
}

void qzscene_sceneryscene::ClearScenery(const qzlist<int32_t>& objectIds)
{
    // Reset ahead of the scene check, because without a scene this counter alone numbers the next
    // scenery's spheres and must start at 0 again.
    m_SphereCount = 0;
    qzscene* scene = qzscene::GetCurrent();
    if (scene == nullptr)
    {
        return;
    }
    qzlist<int32_t> ids(objectIds); // the scene empties the list it is given; the scenery keeps its own
    scene->ClearScenery(ids);
}

void qzscene_sceneryscene::SetUpSunAndMoon(const qz_time_utc& date, double longitude, double latitude)
{
    qzscene* scene = qzscene::GetCurrent();
    if (scene == nullptr)
    {
        return;
    }
    // The sun and moon must exist before they can be placed for the date and the viewer's
    // longitude and latitude.
    scene->InitSunAndMoon(nullptr);
    scene->UpdateSunAndMoon(date, longitude, latitude);
    // A scenery loaded away from the render thread could only queue the sprites' textures: they are made on the
    // renderer's default context before the sky is drawn.
    if (qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        renderer->ProcessPendingTextures(renderer->GetSharedObject(), nullptr);
    }
}

void qzscene_sceneryscene::SetupAtcMaterial(qzxglpatch& patch)
{
    qzscene_AssignAtcShaders(patch);
}

// Creates the billboard, gives it to the scene and records it in the sphere. The sphere's
// marker_object is written only on success, so a failed call leaves the earlier value in place.
int32_t qzscene_sceneryscene::AddPhotoMarker(photo_sphere& sphere, const qztexture_ref& texture,
                                             const qzvector3d& position)
{
    qzscene* scene = qzscene::GetCurrent();
    if (scene == nullptr)
    {
        return -1;
    }
    constexpr double kMarkerSize = 0.15;
    auto* marker = new (std::nothrow)
        qzscene_object_billboard(scene, texture, position, {kMarkerSize, kMarkerSize, kMarkerSize}, sphere.index);
    // The nothrow form of new reports exhausted memory as null instead of throwing, so the failure
    // ends as -1 like the others.
    if (marker == nullptr)
    {
        return -1;
    }
    const int32_t id = scene->AddObject(kMarkerList, marker);
    if (id < 0)
    {
        // A negative id means the scene did not take the marker, so it still belongs to this
        // method and must be freed here. After a successful AddObject it must not be deleted here.
        delete marker;
        return -1;
    }
    sphere.marker_object = marker;
    return id;
}

int32_t qzscene_sceneryscene::AddOcean()
{
    qzscene* scene = qzscene::GetCurrent();
    return scene != nullptr ? scene->AddOcean() : -1;
}

int32_t qzscene_sceneryscene::AddLake(qzxglgeometry& geometry, const qzmatrix4d& matrix)
{
    qzscene* scene = qzscene::GetCurrent();
    return scene != nullptr ? scene->AddLake(geometry, matrix) : -1;
}

int32_t qzscene_sceneryscene::AddStaticMesh(qzxglgeometry& geometry, const qzmatrix4d& matrix)
{
    qzscene* scene = qzscene::GetCurrent();
    return scene != nullptr ? scene->AddStaticMesh(&geometry, matrix) : -1;
}

int32_t qzscene_sceneryscene::AddAlphaMapMesh(qzxglgeometry& geometry, const qzmatrix4d& matrix)
{
    qzscene* scene = qzscene::GetCurrent();
    return scene != nullptr ? scene->AddAlphamapMesh(&geometry, matrix) : -1;
}

int32_t qzscene_sceneryscene::AddMeshObject(qzxglgeometry& geometry, const qzmatrix4d& matrix, bool castsShadow,
                                            int32_t kind)
{
    qzscene* scene = qzscene::GetCurrent();
    // The scene's transparent-mesh types: 0 plain (list 3), 4 alpha to coverage (list 5).
    return scene != nullptr ? scene->AddTransparentMesh(&geometry, matrix, castsShadow, kind) : -1;
}

// The scene's method takes the same values in another order, with the geometry and matrix last.
// The priority becomes unsigned on the way, so -1 would arrive as 4294967295.
int32_t qzscene_sceneryscene::AddListMesh(int32_t list, qzxglgeometry& geometry, const qzmatrix4d& matrix,
                                          uint64_t kindFlags, int32_t drawMode, int32_t priority)
{
    qzscene* scene = qzscene::GetCurrent();
    return scene != nullptr ? scene->AddListMesh(list, kindFlags, drawMode, uint32_t(priority), &geometry, matrix) : -1;
}

const qztexture_ref& qzscene_sceneryscene::GetDefaultTextureReference()
{
    const qzscene* scene = qzscene::GetCurrent();
    return scene != nullptr ? scene->GetDefaultTextureReference() : qztexture_ref::GetEmpty();
}

void qzscene_sceneryscene::AddMissingShaderTextures(qzxglmaterial& material, qzxglshader* shader,
                                                    const qztexture_ref& environment)
{
    qzxglmaterial_AddMissingShaderTextures(material, shader, environment, true);
}

bool qzscene_sceneryscene::CanSharePatchMeshes() const
{
    const qzrenderer* renderer = qzrenderer::GetCurrent();
    return renderer != nullptr && renderer->gl_HasBaseVertexDraws();
}

void qzscene_sceneryscene::BuildCellGrid(bool flag)
{
    qzscene* scene = qzscene::GetCurrent();
    if (scene != nullptr)
    {
        scene->BuildCellGrid(flag);
    }
}

void qzscene_sceneryscene::LogStatistics()
{
    qzscene* scene = qzscene::GetCurrent();
    if (scene != nullptr)
    {
        scene->LogStatistics();
    }
}

// Constructor and destructor are defined here rather than in the header because the unique_ptr
// member needs the complete qzwindarrows type to delete it, and the header only declares that
// class.
qzscene_sceneryscene::qzscene_sceneryscene() = default;

qzscene_sceneryscene::~qzscene_sceneryscene() = default;

void qzscene_sceneryscene::ReplaceWindArrows()
{
    // Frees the old display before the new one is constructed. The assignment alone would build
    // the new one first, and both would exist for a moment.
    m_WindArrows.reset();
    m_WindArrows = std::make_unique<qzwindarrows>();
}

void qzscene_sceneryscene::DeleteWindArrows()
{
    m_WindArrows.reset();
}

// Checks the folder and the definition file itself before loading, so that each failure gets its
// own log line. The name "crane" with an empty definitionFile looks for "objects/crane/crane.qzd";
// with "night" it looks for "objects/crane/night.qzd".
int32_t qzscene_sceneryscene::LoadMovableObject(const qzstring& name, const qzstring& definitionFile)
{
    qzscene* scene = qzscene::GetCurrent();
    if (scene == nullptr)
    {
        return -1;
    }
    qzstring folder("objects/");
    folder.Append(name);
    folder.Append(qzstring("/"));
    // An empty name would give "objects//", which may well exist as a path, so it is refused
    // before the folder is looked up.
    if (name.IsEmpty() || !qzsysfile_PathExists(folder))
    {
        qzsysdebug::Debug(true, "qzscene_sceneryscene", "(movable object '%s': no folder %s)\n", name, folder);
        return -1;
    }
    // The model loader would fall back to the folder's own definition; a scenery that names another one means it.
    qzstring definition(folder);
    definition.Append(definitionFile.IsEmpty() ? name : definitionFile);
    definition.AppendChars(4, ".qzd");
    // A size of 0 is refused too, so an empty definition counts as a missing one.
    if (qzsysfile_GetFileSize(definition) <= 0)
    {
        qzsysdebug::Debug(true, "qzscene_sceneryscene", "(movable object '%s': no definition %s)\n", name, definition);
        return -1;
    }
    qzlist<qzstring_path> textureFolders;
    textureFolders.PushBack(qzstring_path::ConstructFromString(folder));
    // The loader gets the bare definition name as the caller gave it, possibly empty; the full
    // path built above serves only the check and its log line.
    qzscenemodel* model = scene->LoadModelWithCollision(
        qzstring_path::ConstructFromString(name), qzstring_path::ConstructFromString(definitionFile),
        qzstring_path::ConstructFromString(folder), textureFolders, qzstring_path("sound/"));
    if (model == nullptr)
    {
        qzsysdebug::Debug(true, "qzscene_sceneryscene", "(movable object '%s' with definition '%s' not loaded)\n", name,
                          definitionFile);
        return -1;
    }
    scene->AddSceneModel(model, 0, 1, 0, 0);
    return model->id;
}

// An id the scene does not know is ignored, so a caller may go on posing a model that has already
// been removed.
void qzscene_sceneryscene::PoseSceneModel(int32_t id, const qzvector3d& position, const qzmatrix3d& orientation)
{
    qzscene* scene = qzscene::GetCurrent();
    qzscenemodel* model = scene != nullptr ? scene->FindModel(id) : nullptr;
    if (model != nullptr)
    {
        model->SetPose(position, orientation);
    }
}

void qzscene_sceneryscene::RemoveSceneModel(int32_t id)
{
    qzscene* scene = qzscene::GetCurrent();
    // The scene removes by pointer, so the id is resolved first; a second removal of the same id
    // finds no model and does nothing.
    qzscenemodel* model = scene != nullptr ? scene->FindModel(id) : nullptr;
    if (model != nullptr)
    {
        scene->RemoveSceneModel(model);
    }
}
