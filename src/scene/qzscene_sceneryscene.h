#pragma once
#include "world/qzscenery_scene.h"

#include <cstdint>
#include <memory>

// The scene's side of the scenery loading: hands the scenery's requests to the current scene. Operations whose
// scene parts do not exist yet behave as the scenery code does without a scene (photo spheres numbered in file
// order). Geometry files are read by the mesh library. The program installs one; render thread.
class qzwindarrows;

class qzscene_sceneryscene : public qzscenery_scene
{
public:
    qzscene_sceneryscene();
    ~qzscene_sceneryscene() override;

    int32_t LoadSceneryTiles(const photo_sphere& sphere, const qzstring& baseFolder) override;
    bool LoadGeometry(const qzstring& path, qzxglscene& scene, const qzvector3d* offset) override;
    // Removes the objects from the current scene (none without one) and frees its scenery parts.
    void ClearScenery(const qzlist<int32_t>& objectIds) override;
    // InitSunAndMoon, then UpdateSunAndMoon, on the current scene (nothing without one).
    void SetUpSunAndMoon(const qz_time_utc& date, double longitude, double latitude) override;
    // The scene's alpha-to-coverage shaders (qzscene_AssignAtcShaders).
    void SetupAtcMaterial(qzxglpatch& patch) override;
    // The current scene's water (its one body; -1 without a scene or when it has water already).
    int32_t AddOcean() override;
    int32_t AddLake(qzxglgeometry& geometry, const qzmatrix4d& matrix) override;
    // The current scene's mesh objects for the scenery's meshes; -1 without a scene. Static meshes go to list 1,
    // alpha-mapped ones to list 2, mesh objects of kind 0 to list 3 and of kind 4 (alpha to coverage) to list 5.
    int32_t AddStaticMesh(qzxglgeometry& geometry, const qzmatrix4d& matrix) override;
    int32_t AddAlphaMapMesh(qzxglgeometry& geometry, const qzmatrix4d& matrix) override;
    int32_t AddMeshObject(qzxglgeometry& geometry, const qzmatrix4d& matrix, bool castsShadow, int32_t kind) override;
    int32_t AddListMesh(int32_t list, qzxglgeometry& geometry, const qzmatrix4d& matrix, uint64_t kindFlags,
                        int32_t drawMode, int32_t priority) override;
    // A qzscene_object_billboard in list 8, stored as the sphere's marker; -1 without a scene.
    int32_t AddPhotoMarker(photo_sphere& sphere, const qztexture_ref& texture, const qzvector3d& position) override;
    static constexpr int32_t kMarkerList = 8;
    // The current scene's default environment; the empty reference without a scene.
    const qztexture_ref& GetDefaultTextureReference() override;
    // The material form, with the caustics array.
    void AddMissingShaderTextures(qzxglmaterial& material, qzxglshader* shader,
                                  const qztexture_ref& environment) override;
    // The current renderer's base-vertex draws; false without a renderer.
    bool CanSharePatchMeshes() const override;
    void BuildCellGrid(bool flag) override;
    void LogStatistics() override;
    // The wind display of the loaded scenery: made anew (the marker files from the working folder) at every
    // load, the old one destroyed; gone with the scenery.
    void ReplaceWindArrows() override;
    void DeleteWindArrows() override;
    // Movable objects: the model of "objects/" + name (geometry name.qzb, the given definition, its textures beside
    // it, sounds from "sound/") in the current scene's physics group 1 with collision meshes and no cube map. -1,
    // logged, without a scene, for a missing folder or a model that cannot be loaded.
    int32_t LoadMovableObject(const qzstring& name, const qzstring& definitionFile) override;
    void PoseSceneModel(int32_t id, const qzvector3d& position, const qzmatrix3d& orientation) override;
    void RemoveSceneModel(int32_t id) override; // nothing for an id the scene does not hold
    // The scene's tree renderer: a fresh one with the folder's plant textures replaces (and frees) the previous
    // one; its plant types give the plants their texture layers; it builds the plants' tiles; it goes with the
    // scenery. Nothing without a scene.
    bool ReplaceTreeRenderer(const qzstring& plantFolder) override;
    bool FindPlantType(qzstringhash type, int32_t& firstVariation, int32_t& variationCount) override;
    bool BuildTreeData(const qzlist<qzscenery_plantinstance>& plants) override;
    void DeleteTreeRenderer() override;

    // The current wind display, or null without a loaded scenery.
    qzwindarrows* GetWindArrows() const { return m_WindArrows.get(); }

private:
    int32_t m_SphereCount = 0; // spheres accepted since the last scenery release
    std::unique_ptr<qzwindarrows> m_WindArrows;
};
