/*
 * Puts a practice grid into the scene and, for the aerobatic grid, moves the pilot's view and
 * model to suit it. Load fills the geometry file first; LoadF3AGrid or PlaceVirtualGrid then works
 * out a placement, and both end in AddObjects, which makes one scene object per geometry. The
 * objects are built on the file's geometries, so the file is kept as long as they are and
 * destroyed after them.
 */
#include "extras/qzvisual_model.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer.h"
#include "scene/objects/qzscene_object_visualfeature.h"
#include "scene/qzscene.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsimplayer.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double kGridDegrees = std::numbers::pi / 180.0;

// The grid's turn: clockwise seen from above by the angle, so its +y axis goes to (sin a, cos a, 0).
qzmatrix3d GridRotation(double angleDegrees)
{
    return qzmatrix3d::FromAxisAngle(angleDegrees * -kGridDegrees, {0.0, 0.0, 1.0});
}
} // namespace

qzvisual_model::qzvisual_model(qzscene& scene)
    : m_Scene(scene)
    , m_File(std::make_unique<qzxglscene>())
{
}

qzvisual_model::~qzvisual_model()
{
    // Only the address of m_Scene is compared here, so a scene that is no longer the current one
    // is not called; the objects are deleted either way.
    const bool sceneAlive = qzscene::GetCurrent() == &m_Scene;
    for (qzscene_object_visualfeature* object : m_Objects)
    {
        if (sceneAlive)
        {
            m_Scene.RemoveObject(object->id);
        }
        delete object;
    }
    m_Objects.FreeAll();
    m_File->Destroy();
}

// Only a result of 1 counts as loaded. The staging calls are made as a pair around the load, and
// the closing one runs even when the load fails.
bool qzvisual_model::Load(const char* file)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr)
    {
        renderer->gl_StagingBuffersBegin(renderer->GetSharedObject());
    }
    const int32_t result =
        qzxgl_LoadGeometry(qzstring_path::ConstructFromChars(1024, file), nullptr, true, nullptr, *m_File);
    if (renderer != nullptr)
    {
        renderer->gl_StagingBuffersEnd(renderer->GetSharedObject());
    }
    return result == 1;
}

// Without move the old contents may be dropped, and the list never gets smaller than it is. With
// move the request is raised to at least the element count, so no element is lost.
void qzvisual_model::Reserve(qzlist<qzscene_object_visualfeature*>& list, uint64_t capacity, bool move)
{
    if (!move)
    {
        list.ReserveDiscard(std::max(capacity, list.GetCapacity()));
        return;
    }
    list.Reserve(std::max(capacity, list.count));
}

// The result lies along the grid's own +y axis at the grid's height. With radius 0.8 the reach is
// 4 m: angle 0 gives an offset of (0, 4, 0) and angle 90 gives (4, 0, 0).
qzvector3d qzvisual_model::WaitingPoint(const qzvector3d& position, double angleDegrees, double radius)
{
    // The first column of the grid turned a quarter back: the direction the pilot faces.
    const qzmatrix3d facing = GridRotation(angleDegrees - 90.0);
    const double reach = kModelDistance * radius;
    return {position.x + reach * facing.Get(0, 0), position.y + reach * facing.Get(1, 0),
            position.z + reach * facing.Get(2, 0)};
}

void qzvisual_model::AddObjects(const qzmatrix4d& placement, bool ownMatrices, int32_t partMode)
{
    for (qzxglgeometry_base* base : m_File->geometries)
    {
        auto* geometry = static_cast<qzxglgeometry*>(base);
        qzmatrix4d at = placement;
        // With ownMatrices each geometry keeps its place within the grid, which is then turned and
        // moved as a whole; without it the geometry's matrix is ignored and the placement is used
        // as it is.
        if (ownMatrices)
        {
            qzmatrix4d::Multiply(placement, geometry->matrix, at);
        }
        auto* object = new qzscene_object_visualfeature(geometry, at, partMode);
        object->shader.Load();
        // A refused object is deleted and left out of the list, which lets the destructor treat
        // every entry as one added to the scene.
        if (!m_Scene.AddCustomObject(object))
        {
            delete object;
            continue;
        }
        if (m_Objects.count == m_Objects.GetCapacity())
        {
            // The capacity grows by half, with 4 as the least: 0, 4, 6, 9.
            Reserve(m_Objects, std::max<uint64_t>(m_Objects.count + m_Objects.count / 2, 4), true);
        }
        m_Objects.PushBack(object);
    }
}

// The number of photo spheres decides what happens to the pilot. With none, the model is set down
// in front of the grid position, if there is an aircraft, and the view is fixed there. With two or
// more, the view goes to the first sphere and the model is reset. With exactly one, or without a
// pilot, only the grid is added.
void qzvisual_model::LoadF3AGrid(qzsimplayer* pilot, const qzvector3d& position, double angleDegrees)
{
    const qzmatrix3d rotation = GridRotation(angleDegrees);
    const qzmatrix4d placement = qzsim::MakePose(rotation, position);
    const uint64_t spheres = m_Scene.photo_spheres.count;
    qzsim_followedmodel* aircraft = pilot != nullptr ? pilot->GetAircraft() : nullptr;
    if (spheres == 0 && pilot != nullptr)
    {
        if (aircraft != nullptr)
        {
            qzsim_groundmodel ground;
            aircraft->GetGroundModel(ground);
            const qzmatrix4d pose =
                qzsim::MakePose(rotation, WaitingPoint(position, angleDegrees, aircraft->GetSize()));
            qzmatrix4d placed = pose;
            // A model that cannot be set down waits at the point itself.
            qzsim::PlaceModelOnGround(ground, pose, placed);
            pilot->PlaceModel(placed, qzvector3d{}, qzvector3d{}, false);
            qzsysdebug::Debug(
                false, "qzvisual_model",
                "F3A grid at %.3f %.3f %.3f angle %.1f: pilot there, model radius %.3f at %.3f %.3f %.3f\n", position.x,
                position.y, position.z, angleDegrees, aircraft->GetSize(), placed.m[12], placed.m[13], placed.m[14]);
        }
        pilot->SetFixedViewerPosition(position, false);
        pilot->SelectFixedView();
    }
    else if (spheres > 1 && pilot != nullptr)
    {
        pilot->SetFixedViewerPosition(m_Scene.photo_spheres[0].view_position, true);
        pilot->SelectFixedView();
        pilot->ResetModel(false, 0, false);
    }
    AddObjects(placement, true, qzscene_object::kPartsBlended);
}

// The grid is moved but not turned, and its parts mode is left to the patches, where the aerobatic
// grid is blended throughout.
void qzvisual_model::PlaceVirtualGrid(const qzvector3d& point)
{
    qzmatrix4d at;
    at.m[12] = point.x;
    at.m[13] = point.y;
    at.m[14] = point.z;
    AddObjects(at, false, qzscene_object::kPartsByPatch);
}
