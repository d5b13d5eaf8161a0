#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

class photo_sphere;
class qzstring;
class qzstringhash;
class qztexture_ref;
class qzxglgeometry;
class qzxglmaterial;
class qzxglpatch;
class qzxglshader;
class qzxglgeometry;
class qzxglscene;
struct qz_time_utc;
struct qzmatrix3d;
struct qzmatrix4d;
struct qzvector3d;

// One plant as the scene's tree renderer receives it.
struct qzscenery_plantinstance
{
    double x = 0.0; // m, world: the plant's foot
    double y = 0.0;
    double z = 0.0;
    float height = 0.0f;   // m
    float rotation = 0.0f; // about the vertical
    int32_t variation = 0; // index of the plant texture variation
};

// What the scenery code needs of the scene and the mesh library: photo spheres as tiled panoramas, the
// geometry files of a scenery, and the scene's scenery parts. The program installs one implementation once
// those subsystems exist; without one (Get null) the scenery code accepts every sphere, numbering them in file
// order, every geometry file as an empty scene, and skips the rest. Render thread only.
class qzscenery_scene
{
public:
    qzscenery_scene() = default;
    qzscenery_scene(const qzscenery_scene&) = delete;
    qzscenery_scene& operator=(const qzscenery_scene&) = delete;
    virtual ~qzscenery_scene() = default;

    // The installed scene, or null; not owned. Installing replaces the previous one.
    static qzscenery_scene* Get();
    static void Set(qzscenery_scene* scene);

    // Loads a sphere (texture set relative to the sceneries' base folder, transform, tile counts, radius,
    // positions, colours and light direction of the record) as a grid of texture tiles and sets its lighting.
    // The sphere's index among the scene's photo spheres, or -1 when the scene refuses it.
    virtual int32_t LoadSceneryTiles(const photo_sphere& sphere, const qzstring& baseFolder) = 0;

    // Loads a ".qzb" geometry file into an empty scene, textures resolved next to the file; with an offset, it
    // is added to the placement of every geometry and virtual geometry (reference geometries stay). False when
    // the file is rejected; the scene may then hold a part, which the caller discards.
    virtual bool LoadGeometry(const qzstring& path, qzxglscene& scene, const qzvector3d* offset) = 0;

    // Removes the listed scene objects and frees the scenery parts of the scene.
    virtual void ClearScenery(const qzlist<int32_t>& objectIds) = 0;

    // For a 3D scenery: makes the scene's sky anew and places the sun and the moon for the date and place
    // (degrees, east and north positive). Without a sky-drawing scene there is nothing to do.
    virtual void SetUpSunAndMoon(const qz_time_utc&, double, double) {}

    // Sorts the scene's objects into its cell grid for culling.
    virtual void BuildCellGrid(bool flag) = 0;
    // Logs the scene's object and memory counts.
    virtual void LogStatistics() = 0;

    // The scenery's scene objects. Each returns the new object's id, or a negative value when the scene refuses it
    // (the defaults: no scene object at all). The geometry stays the scenery's; the matrix places it (p' = M p).
    // The ocean, and a lake from a geometry; both fail when the scene already has a water object.
    virtual int32_t AddOcean() { return -1; }

    virtual int32_t AddLake(qzxglgeometry& geometry, const qzmatrix4d& matrix);
    // A static mesh (list 1; no shadow when the name contains "_noshadow"), or one with an alpha map (list 2).
    virtual int32_t AddStaticMesh(qzxglgeometry& geometry, const qzmatrix4d& matrix);
    virtual int32_t AddAlphaMapMesh(qzxglgeometry& geometry, const qzmatrix4d& matrix);
    // A mesh object of kind 0 (plain, list 3) or 4 (alpha-to-coverage, list 5).
    virtual int32_t AddMeshObject(qzxglgeometry& geometry, const qzmatrix4d& matrix, bool castsShadow, int32_t kind);
    // A mesh object casting no shadow, with its kind flags, draw mode and priority, entered in the list; the
    // renderer's patch meshes are made for the geometry unless an object of that list already has it. Decals
    // (list 9) and ground objects (list 0) come this way.
    virtual int32_t AddListMesh(int32_t list, qzxglgeometry& geometry, const qzmatrix4d& matrix, uint64_t kindFlags,
                                int32_t drawMode, int32_t priority);

    // The scene's alpha-to-coverage shaders for a patch. Default: nothing.
    virtual void SetupAtcMaterial(qzxglpatch& patch) { (void)patch; }

    // The texture that material set-ups use where a material lacks one. Default: the empty reference.
    virtual const qztexture_ref& GetDefaultTextureReference();

    // Patches of one vertex layout are drawn from one shared buffer. True when the drawing renderer adds each
    // patch's first vertex itself (base-vertex draws): the shared data then keeps the patches' own indices, else
    // they are shifted. Must match the renderer that draws them. Default: false.
    virtual bool CanSharePatchMeshes() const { return false; }

    // A photo sphere's marker: a billboard of 0.15 m × 0.15 m with the texture at the position, carrying the sphere's
    // index, entered in list 8 and stored as the sphere's marker. Its id, or negative (the default: no marker).
    virtual int32_t AddPhotoMarker(photo_sphere& sphere, const qztexture_ref& texture, const qzvector3d& position);

    // A new tree renderer replaces the scene's previous one and loads the plant textures of the folder. False when
    // they cannot be loaded (the renderer stays) or there is none (the default).
    virtual bool ReplaceTreeRenderer(const qzstring& plantFolder);
    // The tree renderer's plant kind of the name hash: its first variation index and number of variations.
    virtual bool FindPlantType(qzstringhash type, int32_t& firstVariation, int32_t& variationCount);
    // Hands the plants to the tree renderer; false when the scene has none.
    virtual bool BuildTreeData(const qzlist<qzscenery_plantinstance>& plants);

    virtual void DeleteTreeRenderer() {}

    // A movable object: the model of folder "objects/" + name with its definition file and sounds from "sound/",
    // added to the scene's second physics group only, without reflection cube map. The scene model's id, or
    // negative when it could not be loaded (the default).
    virtual int32_t LoadMovableObject(const qzstring& name, const qzstring& definitionFile);
    virtual void PoseSceneModel(int32_t id, const qzvector3d& position, const qzmatrix3d& orientation);

    virtual void RemoveSceneModel(int32_t id) { (void)id; }

    // The wind-arrow aid of the scenery, made anew at every load and deleted with the scenery.
    virtual void ReplaceWindArrows() {}

    virtual void DeleteWindArrows() {}

    // Gives the material the scene's default texture of every kind the shader samples and the material lacks, and
    // the environment texture when it is not empty (the scene's material form). Without a scene nothing is added.
    virtual void AddMissingShaderTextures(qzxglmaterial& material, qzxglshader* shader,
                                          const qztexture_ref& environment)
    {
        (void)material;
        (void)shader;
        (void)environment;
    }
};
