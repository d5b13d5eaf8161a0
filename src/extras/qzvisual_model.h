#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"

#include <cstdint>
#include <memory>

class qzscene;
class qzscene_object_visualfeature;
class qzsimplayer;
class qzxglscene;
struct qzmatrix4d;

// A practice grid in the scene: the aerobatic grid at the scenery's grid position, or the virtual grid where the
// pilot stands. Holds the grid file and one scene object per geometry; deleting it takes the objects out of the
// scene. Made by the pilot's visual aids when a grid is switched on; render thread.
class qzvisual_model
{
public:
    static constexpr const char* kF3AGridFile = "objects/visual_features/f3a_grid.qzb";
    static constexpr const char* kVirtualGridFile = "objects/visual_features/virtualgrid.qzb";
    static constexpr double kModelDistance = 5.0; // bounding radii from the pilot to the waiting model

    explicit qzvisual_model(qzscene& scene);
    ~qzvisual_model();
    qzvisual_model(const qzvisual_model&) = delete;
    qzvisual_model& operator=(const qzvisual_model&) = delete;

    // Reads the grid file; false (logged by the loader) when it does not load, which leaves the grid empty.
    bool Load(const char* file);
    // The aerobatic grid at position with its angle (degrees about the vertical, clockwise seen from above). In a 3D
    // scenery the pilot (may be null) stands at the grid position with the fixed view and the model waits on the
    // ground kModelDistance bounding radii in front; with several photo spheres the pilot goes to the first one.
    void LoadF3AGrid(qzsimplayer* pilot, const qzvector3d& position, double angleDegrees);
    // The virtual grid at point, without the geometries' own matrices.
    void PlaceVirtualGrid(const qzvector3d& point);

    // Grows the list to capacity; with move the elements are kept.
    static void Reserve(qzlist<qzscene_object_visualfeature*>& list, uint64_t capacity, bool move);
    // Where the model waits: kModelDistance radii from the grid position in the direction the pilot faces.
    static qzvector3d WaitingPoint(const qzvector3d& position, double angleDegrees, double radius);

    const qzlist<qzscene_object_visualfeature*>& GetObjects() const { return m_Objects; }

private:
    void AddObjects(const qzmatrix4d& placement, bool ownMatrices, int32_t partMode);

    qzscene& m_Scene;
    std::unique_ptr<qzxglscene> m_File;
    qzlist<qzscene_object_visualfeature*> m_Objects; // owned, each in the scene
};
