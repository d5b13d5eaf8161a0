/*
 * Loads models into the scene, registers them for drawing and physics, and removes them again.
 * LoadModel builds the file paths, lets the installed services fill a qzmodel and copies what the
 * scene needs into a qzscenemodel, which is not yet in the scene's lists. AddSceneModel then sets
 * up the draw entries and turns them into graphics objects, billboards and point lights, noting
 * their IDs. RemoveSceneModel follows those IDs back, so an object created for a model has to be
 * recorded there to be removed with it.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/power/engine.h"
#include "physics/power/enginebasic.h"
#include "physics/power/engineelectric.h"
#include "physics/power/engineturbine.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "physics/visual/qzxglmesh.h"
#include "physics/visual/qzxglscene_base.h"
#include "renderer/qzrenderer_fbo.h"
#include "scene/materials/qzscene_materialtextures.h"
#include "scene/models/qzscene_modelservices.h"
#include "scene/models/qzscenemodel.h"
#include "scene/objects/qzscene_object.h"
#include "scene/objects/qzscene_object_graphics.h"
#include "scene/objects/qzscene_object_ladsbillboard.h"
#include "scene/qzscene.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/textures/qztexture_file.h"
#include "xgl/textures/qztexturecache.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace
{
bool IsSeparator(char16_t unit)
{
    return unit == u'/' || unit == u'\\';
}

// Model and data names reach us from peers and recordings: an absolute name or a ".." step would read files
// outside the model folders. Sub-folders stay allowed.
bool IsSafeName(const qzstring_path& name)
{
    const uint64_t length = name.GetLength();
    // The length is tested first, because an empty name has no first unit to read. An empty name
    // passes, which LoadModel relies on for an absent data name.
    if (length != 0 && IsSeparator(name[0]))
    {
        return false;
    }
    uint64_t start = 0;
    // The loop runs one step past the end so that the last step of the path is tested too. In
    // "a/../b" the separator at i = 4 closes a step begun at 2, whose two dots refuse the name;
    // "..a" is three units long and passes.
    for (uint64_t i = 0; i <= length; ++i)
    {
        if (i == length || IsSeparator(name[i]))
        {
            if (i - start == 2 && name[start] == u'.' && name[start + 1] == u'.')
            {
                return false;
            }
            start = i + 1;
        }
    }
    return true;
}

qzstring_u8 Narrow(const qzstring_path& text)
{
    qzstring_u8 result;
    for (char16_t unit : text)
    {
        // Units below 256 keep their value as one byte and the rest become '?', so the result
        // suits names and log lines but cannot be turned back into the path.
        result.AppendChar(unit < 256 ? char(uint8_t(unit)) : '?');
    }
    return result;
}

bool EndsWithSlash(const qzstring_path& path)
{
    return path.GetLength() != 0 && path[path.GetLength() - 1] == u'/';
}

qzstring_path Concat(const qzstring_path& left, const qzstring_path& right, const char* suffix)
{
    qzstring_path result = left.ConcatPath(right);
    result.AppendChars(UINT64_MAX, suffix);
    return result;
}

// The definition file: the first data-name candidate that holds data, else the model's own beside the geometry.
qzstring_path ChooseDefinition(const qzstring_path& base, const qzstring_path& name, const qzstring_path& dataName,
                               const qzlist<qzstring_path>& folders)
{
    // The folders are tried in list order. With folders A and B and the data name "x", A/x.qzd is
    // tried before B/x.qzd, and an empty file in A does not hide the one in B.
    if (!dataName.IsEmpty())
    {
        for (const qzstring_path& folder : folders)
        {
            qzstring_path candidate = folder;
            candidate.AppendChars(1, "/");
            candidate = Concat(candidate, dataName, ".qzd");
            if (qzsysfile_GetFileSize(candidate) > 0)
            {
                return candidate;
            }
        }
    }
    // This path is returned without looking for the file, so a missing definition shows up only
    // when the model is loaded.
    return Concat(base, name, ".qzd");
}

// Per axis the larger magnitude of the union of the node geometries' boxes, each box through its geometry's
// matrix; no valid box gives 0.
double ComputeRadius(qzmodel& model)
{
    constexpr double kLargest = 1.7976931348623157e308;
    // The box starts inverted, so the first transformed corner replaces both limits.
    qzvector3d low{kLargest, kLargest, kLargest};
    qzvector3d high{-kLargest, -kLargest, -kLargest};
    bool any = false;
    for (qzgraphics* node : model.GetVisualNodes())
    {
        for (qzxglgeometry_base* geometry : node->GetGeometries())
        {
            qzvector3d minimum;
            qzvector3d maximum;
            // A box whose minimum exceeds its maximum on some axis is empty, and its corners would
            // spoil the union.
            if (geometry == nullptr || !geometry->GetBoundingBox(minimum, maximum) || minimum.x > maximum.x ||
                minimum.y > maximum.y || minimum.z > maximum.z)
            {
                continue;
            }
            const qzmatrix4d& m = geometry->matrix;
            // The three bits of the corner number choose the axis limits: corner 5, binary 101,
            // takes maximum x, minimum y and maximum z. All eight are transformed because a
            // rotation can make any of them the outermost.
            for (int32_t corner = 0; corner < 8; ++corner)
            {
                const double p[3] = {(corner & 1) != 0 ? maximum.x : minimum.x,
                                     (corner & 2) != 0 ? maximum.y : minimum.y,
                                     (corner & 4) != 0 ? maximum.z : minimum.z};
                double q[3];
                for (int32_t row = 0; row < 3; ++row)
                {
                    q[row] = m.Get(row, 0) * p[0] + m.Get(row, 1) * p[1] + m.Get(row, 2) * p[2] + m.Get(row, 3);
                }
                low = qzvector3d{std::min(low.x, q[0]), std::min(low.y, q[1]), std::min(low.z, q[2])};
                high = qzvector3d{std::max(high.x, q[0]), std::max(high.y, q[1]), std::max(high.z, q[2])};
            }
            any = true;
        }
    }
    if (!any)
    {
        return 0.0;
    }
    // The radius is measured from the model's origin, not from the middle of the box. With x from
    // -3 to 1, y from 0 to 4 and z at 0, the magnitudes are 3, 4 and 0 and the radius is 5.
    const double x = std::max(std::fabs(low.x), std::fabs(high.x));
    const double y = std::max(std::fabs(low.y), std::fabs(high.y));
    const double z = std::max(std::fabs(low.z), std::fabs(high.z));
    return std::sqrt(x * x + y * y + z * z);
}

void LoadPreview(qzscenemodel& sceneModel, const qzstring_path& base, const qzlist<qzstring_path>& textureFolders)
{
    qzstring_path name;
    // The first texture folder takes precedence over the model's own folder, which is used only
    // when the list is empty.
    if (textureFolders.count != 0)
    {
        name = textureFolders.data[0];
    }
    else
    {
        name = base;
        name.AppendChars(1, "/");
    }
    name.AppendChars(UINT64_MAX, "/preview.ttx");
    qzstring_path found;
    // A preview is optional: without a file the scene model's field stays as it was and loading
    // goes on.
    if (!qztexture_ResolveFileName(name, found))
    {
        return;
    }
    sceneModel.preview = qztexturecache::LoadTexture(name, qztexture_loadoptions());
}

template <typename T> void RemoveKeepingOrder(qzlist<T>& list, const T& value)
{
    // Removes the first match only. A value that is not in the list leaves it unchanged, so
    // callers need not know whether it was added.
    for (uint64_t i = 0; i < list.count; ++i)
    {
        if (list.data[i] == value)
        {
            list.RemoveAt(i);
            return;
        }
    }
}

// The cast is unchecked. It holds because CollectEngines pairs this reader with a component only
// after a dynamic_cast to the same type has succeeded.
template <class Engine> double EngineSpeed(const qzuniverse& component)
{
    return static_cast<const Engine&>(component).GetRotationSpeed();
}

// The engine components of the model, in model order, with the reader of their rotational speed.
void CollectEngines(qzscenemodel& sceneModel)
{
    sceneModel.engines.Clear();
    for (const qzuniverse* component : sceneModel.components)
    {
        // The first matching type wins, so the order of the tests matters for a component that is
        // more than one of these types. One that matches none keeps the null reader and is left
        // out of the list.
        double (*speed)(const qzuniverse&) = nullptr;
        if (dynamic_cast<const engineelectric*>(component) != nullptr)
        {
            speed = &EngineSpeed<engineelectric>;
        }
        else if (dynamic_cast<const enginebasic*>(component) != nullptr)
        {
            speed = &EngineSpeed<enginebasic>;
        }
        else if (dynamic_cast<const engineturbine*>(component) != nullptr)
        {
            speed = &EngineSpeed<engineturbine>;
        }
        else if (dynamic_cast<const engine*>(component) != nullptr)
        {
            speed = &EngineSpeed<engine>;
        }
        if (speed != nullptr)
        {
            sceneModel.engines.PushBack({component, speed});
        }
    }
}
} // namespace

// Returns a scene model that the caller must add or delete, or null after freeing what was built
// so far. The model pointer is set on success, which the callers below rely on.
qzscenemodel* qzscene::LoadModel(const qzstring_path& name, const qzstring_path& dataName,
                                 const qzlist<qzstring_path>& folders, const qzlist<qzstring_path>& textureFolders,
                                 const qzstring_path& soundFolder, double scaleX, double scaleY, double scaleZ,
                                 uint8_t geometryRequired, uint8_t gliderSounds, uint8_t preview, uint8_t loaderOption)
{
    if (!IsSafeName(name) || !IsSafeName(dataName))
    {
        qzsysdebug::Debug(true, "qzscene", "(model refused: name %s, data name %s must be relative and without ..)\n",
                          Narrow(name), Narrow(dataName));
        return nullptr;
    }
    // The geometry is looked for in the first folder alone, or in the working directory when there
    // are no folders; the other folders serve the definition file.
    qzstring_path base("./");
    if (folders.count != 0)
    {
        base = folders.data[0];
        if (!EndsWithSlash(base))
        {
            base.AppendChars(1, "/");
        }
    }
    const qzstring_path geometryPath = Concat(base, name, ".qzb");
    const qzstring_path definitionPath = ChooseDefinition(base, name, dataName, folders);

    // The scene model is created before the files are read, because its ID goes into the load
    // request.
    qzscenemodel* sceneModel = new qzscenemodel(this, Narrow(name));
    if (!sceneModel->HasId())
    {
        delete sceneModel;
        return nullptr;
    }
    const qzscene_modelservices* services = qzscene_modelservices::Get();
    qzmodel* model = new qzmodel();
    qzscene_modelload load;
    load.model_id = sceneModel->id;
    load.geometry_path = geometryPath.ToString();
    load.definition_path = definitionPath.ToString();
    // The request borrows both folder arguments by address, so they must stay alive until the
    // services have returned.
    load.texture_folders = &textureFolders;
    load.sound_folder = &soundFolder;
    load.size_scale = scaleX;
    load.mass_scale = scaleY;
    load.stall_scale = scaleZ;
    load.geometry_required = geometryRequired;
    load.glider_sounds = gliderSounds;
    load.loader_option = loaderOption;
    if (services == nullptr)
    {
        qzsysdebug::Debug(true, "qzscene", "(no model loader installed: %s not loaded)\n", Narrow(geometryPath));
    }
    // The null test must come first, since it guards the call. Both failures share one clean-up,
    // in which the model is cleared before it is deleted.
    if (services == nullptr || !services->LoadModel(*model, load))
    {
        model->Clear();
        delete model;
        delete sceneModel;
        return nullptr;
    }
    // Finishing comes before the copies below, so that they are taken from the completed model.
    services->FinishLoading(*model, loaderOption);
    if (sceneModel->model != nullptr)
    {
        sceneModel->model->Clear();
        delete sceneModel->model;
    }
    sceneModel->model = model;
    // Only the pointers are copied. CollectEngines and the snapshot read this list, so it must be
    // filled before either of them runs.
    for (qzuniverse* component : model->GetComponents())
    {
        sceneModel->components.PushBack(component);
    }
    modelinformation& information = model->GetInformation();
    sceneModel->model_flags = int32_t(information.m_Flags);
    sceneModel->radius = ComputeRadius(*model);
    sceneModel->speed_min = information.m_MinimumSpeed;
    sceneModel->speed_max = information.m_MaximumSpeed;
    sceneModel->description = modelinformation::GetDescription(information);
    sceneModel->display_name = information.m_DisplayName;
    CollectEngines(*sceneModel);
    sceneModel->model_values.scale = information.m_Scale;
    sceneModel->model_values.mass = information.m_Mass;
    sceneModel->model_values.wing_span = information.m_WingSpan;
    qzuniverse_state::Renew(sceneModel->snapshot, sceneModel->components);
    if (preview != 0)
    {
        LoadPreview(*sceneModel, base, textureFolders);
    }
    return sceneModel;
}

qzscenemodel* qzscene::LoadAndAddModel(const qzstring_path& name, const qzstring_path& dataName,
                                       const qzlist<qzstring_path>& folders, const qzstring_path& textureFolder,
                                       const qzstring_path& soundFolder, double scaleX, double scaleY, double scaleZ,
                                       uint8_t doNotAdd, uint8_t geometryRequired, uint8_t gliderSounds,
                                       uint8_t preview, uint8_t makeCubeMap, uint8_t ownModel)
{
    // The single folder becomes the first entry of the list, so LoadPreview also looks there for
    // the preview.
    qzlist<qzstring_path> textureFolders;
    textureFolders.PushBack(textureFolder);
    qzscenemodel* sceneModel = LoadModel(name, dataName, folders, textureFolders, soundFolder, scaleX, scaleY, scaleZ,
                                         geometryRequired, gliderSounds, preview, 0);
    if (sceneModel != nullptr && doNotAdd == 0)
    {
        // The model joins physics group 0 but not group 1.
        AddSceneModel(sceneModel, 1, 0, makeCubeMap, ownModel);
    }
    return sceneModel;
}

// Loads at scale 1 with geometry optional, and leaves the model out of the scene's lists. The
// caller owns the result.
qzscenemodel* qzscene::LoadModelWithCollision(const qzstring_path& name, const qzstring_path& dataName,
                                              const qzstring_path& folder, const qzlist<qzstring_path>& textureFolders,
                                              const qzstring_path& soundFolder)
{
    qzlist<qzstring_path> folders;
    folders.PushBack(folder);
    qzscenemodel* sceneModel =
        LoadModel(name, dataName, folders, textureFolders, soundFolder, 1.0, 1.0, 1.0, 0, 0, 0, 0);
    if (sceneModel == nullptr)
    {
        return nullptr;
    }
    for (qzxglgeometry_base* geometry : sceneModel->model->GetGeometry().geometries)
    {
        // A geometry that already has collision faces keeps them; the others get a mesh made from
        // their drawn patches.
        if (geometry != nullptr && !geometry->mesh_collision.HasFaces())
        {
            qzxglmesh mesh = geometry->CreateMeshFromPatchList();
            // The swap leaves the former, faceless mesh in the local variable, which destroys it
            // at the end of the block.
            geometry->mesh_collision.Swap(mesh);
        }
    }
    return sceneModel;
}

// The order of the steps matters. The nodes are set up first, as this fills the draw entries and
// puts shaders on the patches; the reflection map comes before the textures that may refer to it;
// the objects are created last, from the finished entries. From here on RemoveSceneModel is the
// way to delete the model.
void qzscene::AddSceneModel(qzscenemodel* sceneModel, uint8_t inGroup0, uint8_t inGroup1, uint8_t makeCubeMap,
                            uint8_t ownModel)
{
    if (sceneModel == nullptr)
    {
        return;
    }
    qzmodel* model = sceneModel->model;
    sceneModel->draw_entries.Clear();
    const qzscene_modelservices* services = qzscene_modelservices::Get();
    if (model != nullptr && services != nullptr)
    {
        services->SetUpDraw(*model, sceneModel->draw_entries);
    }
    if (makeCubeMap != 0)
    {
        sceneModel->CreateCubeMap();
    }
    // The nodes have put their shaders on the patches: now each material gets what its shader samples, with the
    // model's own reflection when it has one.
    if (model != nullptr)
    {
        const qzrenderer_fbo* own = sceneModel->cube_map.GetObject();
        // Without a cube map of its own the pointer is null, and the scene's default texture takes
        // its place below.
        const qztexture_ref* ownColour = own != nullptr ? own->GetColorTextureReference() : nullptr;
        qzxglscene_AddMissingShaderTextures(model->GetGeometry().geometries,
                                            ownColour != nullptr ? *ownColour : GetDefaultTextureReference());
    }
    models.PushBack(sceneModel);
    // Group 0 also requires a snapshot, so a model without one is drawn but not put in that group.
    // Group 1 has no such condition.
    if (inGroup0 != 0 && sceneModel->snapshot != nullptr)
    {
        physics_groups[0].PushBack(sceneModel);
    }
    if (inGroup1 != 0)
    {
        physics_groups[1].PushBack(sceneModel);
    }
    for (qzscene_modeldrawentry& entry : sceneModel->draw_entries)
    {
        if (entry.kind == qzscene_modeldrawentry::kPointLight)
        {
            if (point_light_renderer == nullptr)
            {
                continue;
            }
            int32_t lightId = 0;
            {
                // The lock covers just the drawing of the ID, which comes from the same pool under
                // the same mutex for its other users.
                std::lock_guard<std::mutex> lock(object_ids.GetMutex());
                lightId = object_ids.GetID();
            }
            if (lightId <= 0)
            {
                continue;
            }
            // An entry whose texture or query could not be made is kept unusable under its ID, so that its
            // model still removes it.
            point_lights.EmplaceBack(lightId, entry.node);
            // Light IDs are kept on the scene model rather than in the model's object IDs, and
            // RemoveSceneModel goes through both lists.
            sceneModel->light_ids.PushBack(lightId);
            continue;
        }
        int32_t objectId = -1;
        if (entry.kind == qzscene_modeldrawentry::kBillboard)
        {
            objectId = AddBillboard(entry.node, entry.value, qzvector3d{0.0, 0.0, 0.0});
            // The slot lets the entry's owner reach its billboard. It is left untouched when the
            // billboard could not be created.
            if (objectId > 0 && entry.object_slot != nullptr)
            {
                *entry.object_slot = FindObject(objectId);
            }
        }
        else
        {
            // An entry without geometry gets a default-constructed matrix, as there is no geometry
            // to take one from.
            const qzmatrix4d transform = entry.geometry != nullptr ? entry.geometry->matrix : qzmatrix4d();
            objectId = AddGraphicsObject(entry.node, entry.geometry, transform, ownModel,
                                         entry.kind != qzscene_modeldrawentry::kNoShadow, *sceneModel);
        }
        // A failed creation gives -1 and is not recorded. The recorded IDs are what
        // RemoveSceneModel uses to find these objects again.
        if (objectId > 0 && model != nullptr)
        {
            model->GetSceneObjectIDs().PushBack(objectId);
        }
    }
    for (const qzscenemodel::graphics_entry& pair : sceneModel->graphics_objects)
    {
        sceneModel->graphics_object_list.PushBack(pair.object);
    }
    if (model != nullptr)
    {
        qzxglscene_ReportPatchesWithoutShader(model->GetGeometry().geometries);
    }
}

qzscenemodel* qzscene::FindModel(int32_t id) const
{
    // A negative ID is refused before the search, so a failure value such as -1 cannot match a
    // model.
    if (id < 0)
    {
        return nullptr;
    }
    for (qzscenemodel* model : models)
    {
        if (model != nullptr && model->id == id)
        {
            return model;
        }
    }
    return nullptr;
}

// Takes the model out of the scene and deletes it, so the caller's pointer is invalid afterwards.
// The objects go first, because they were built with pointers to the model's nodes and to the
// scene model itself.
void qzscene::RemoveSceneModel(qzscenemodel* sceneModel)
{
    if (sceneModel == nullptr)
    {
        return;
    }
    if (sceneModel->model != nullptr)
    {
        qzlist<int32_t, 16>& ids = sceneModel->model->GetSceneObjectIDs();
        for (int32_t objectId : ids)
        {
            RemoveObject(objectId);
        }
        ids.Clear();
    }
    for (int32_t lightId : sceneModel->light_ids)
    {
        RemoveObject(lightId);
    }
    sceneModel->light_ids.Clear();
    // The lists must let go of the pointer before the delete below, or they would keep a dangling
    // one. For a physics group the model did not join, the call changes nothing.
    RemoveKeepingOrder(models, sceneModel);
    RemoveKeepingOrder(physics_groups[0], sceneModel);
    RemoveKeepingOrder(physics_groups[1], sceneModel);
    delete sceneModel;
}

// Returns the new object's ID, or -1 when there is no node, no memory or no place in the list. A
// successful object is recorded both in the scene and in its owner.
int32_t qzscene::AddGraphicsObject(qzgraphics* node, qzxglgeometry_base* geometry, const qzmatrix4d& transform,
                                   uint8_t ownModel, bool castsShadow, qzscenemodel& owner)
{
    if (node == nullptr)
    {
        return -1;
    }
    // The name joins node and geometry, so node "rotor" with geometry "blade" gives "rotor_blade".
    qzstring_u8 name = qzstring_u8::ConstructFromString(node->GetName());
    if (geometry != nullptr)
    {
        name.AppendChars(1, "_");
        name.Append(geometry->GetName());
    }
    // A bare geometry has no patches to draw; the object then stands for the node's custom geometry alone.
    qzxglgeometry* full = dynamic_cast<qzxglgeometry*>(geometry);
    // The callback captures a pointer, not a copy, so later changes to the scene's culling
    // settings reach existing objects. The settings must therefore outlive the objects.
    const qzscene_cullsettings* settings = &cull_settings;
    const qzscene_object_graphics::visibilitycallback callback =
        [settings](qzscene_object_graphics& object, qzxglpatch* patch, const qzcamera& camera, int32_t passIndex)
    { return qzscene_object_graphics::IsPartVisible(*settings, object, patch, camera, passIndex); };
    auto* object = new (std::nothrow) qzscene_object_graphics(name, node, full, transform, castsShadow, callback,
                                                              owner.id, ownModel != 0, &owner, settings);
    if (object == nullptr)
    {
        qzsysdebug::Debug(true, "qzscene", "(AddGraphicsObject: out of memory for '%s')\n", name);
        return -1;
    }
    const int32_t id = AddToList6(object);
    // Without an ID the object was not taken over, so it is deleted here, before either of the
    // lists below could hold it.
    if (id < 0)
    {
        delete object;
        return -1;
    }
    graphics_objects.PushBack(object);
    owner.graphics_objects.PushBack({object, id});
    return id;
}

// The texture must point to a qztexture_ref, since the cast below is unchecked. A null node or
// texture gives -1, as does a failure to create or register the object.
int32_t qzscene::AddBillboard(qzgraphics* node, void* texture, const qzvector3d& size)
{
    if (node == nullptr || texture == nullptr)
    {
        return -1;
    }
    qzstring_u8 name = qzstring_u8::ConstructFromString(node->GetName());
    name.Append(qzstring_u8("_billboard"));
    auto* object =
        new (std::nothrow) qzscene_object_ladsbillboard(name, node, static_cast<qztexture_ref*>(texture), size);
    if (object == nullptr)
    {
        qzsysdebug::Debug(true, "qzscene", "(AddBillboard: out of memory for '%s')\n", name);
        return -1;
    }
    const int32_t id = AddToList6(object);
    // The list refused the object, so it still belongs to this function and is deleted here.
    if (id < 0)
    {
        delete object;
        return -1;
    }
    // The billboard is not entered in graphics_objects; the caller must record the returned ID for
    // its later removal.
    return id;
}
