/*
 * Completes a model after its parts are read: adds the components that others bring along, builds
 * body systems, joints and hulls, scales the visual nodes, and measures and prepares the graphics.
 * FinishLoading runs these steps in a fixed order, as later ones work on what earlier ones added
 * or resized. ComputeBounds leaves a centre, a radius and the corners of the box in the model, and
 * PrepareGraphics merges and shares geometry if qzmodel_services is there to do it.
 */
#include "core/numerics/qzmatrix4d.h"
#include "physics/aero/aircraft.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_services.h"
#include "physics/model/qzuniverse.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzxglgeometry_base.h"

#include <cmath>
#include <limits>

namespace
{
// A size factor of 1.0005 counts as unscaled, 1.002 does not. Saving uses the same limit to decide
// whether to undo the scale, so the two must change together.
constexpr double kLoadScaleTolerance = 0.001;
} // namespace

void qzmodel::FinishLoading(bool verbose)
{
    // Dependents of the components present on entry only; they join the list after the loop.
    qzlist<qzuniverse*> dependents;
    const uint64_t present = m_Components.count;
    for (uint64_t i = 0; i < present; ++i)
    {
        qzuniverse* dependent = m_Components.data[i]->CreateDependent();
        if (dependent == nullptr)
        {
            continue;
        }
        dependent->SetAutoCreated(true);
        dependent->Initialise();
        dependent->RegisterMessages(*this);
        dependent->SetTelemetry(m_Telemetry);
        dependent->SetAirData(m_AirData);
        dependents.PushBack(dependent);
    }
    for (qzuniverse* dependent : dependents)
    {
        m_Components.PushBack(dependent);
    }

    BuildBodySystems();
    BuildMultibodyJoints(verbose);
    // Runs after the dependents have joined the list, so a dependent that is a wing, fuselage or
    // wheel can get a hull too.
    CreateHulls();

    if (std::fabs(m_SizeScale - 1.0) > kLoadScaleTolerance)
    {
        qzmatrix4d scale;
        scale.m[0] = scale.m[5] = scale.m[10] = m_SizeScale;
        for (qzgraphics* node : m_VisualNodes)
        {
            for (qzxglgeometry_base* geometry : node->GetGeometries())
            {
                geometry->TransformCollisionMesh(scale);
            }
            node->ApplyScale(m_SizeScale, 1);
        }
    }
    // Measured after scaling, so centre and radius fit the model at its loaded size.
    ComputeBounds();
    for (qzgraphics* node : m_VisualNodes)
    {
        node->AfterLoading();
    }
    for (qzuniverse* component : m_Components)
    {
        component->AfterLoading();
    }
    PrepareGraphics();
    CaptureInitialStates();
}

void qzmodel::ComputeBounds()
{
    const double huge = std::numeric_limits<double>::max();
    // Starts inside out, so the first valid box replaces both corners; if there is none, low stays
    // above high and the fallback below is taken.
    qzvector3d low{huge, huge, huge};
    qzvector3d high{-huge, -huge, -huge};
    qzlist<qzxglgeometry_base*> listed;
    for (qzgraphics* node : m_VisualNodes)
    {
        node->CollectGeometries(listed);
    }
    for (qzxglgeometry_base* geometry : listed)
    {
        qzvector3d a;
        qzvector3d b;
        if (geometry == nullptr || !geometry->GetBoundingBox(a, b) || a.x > b.x || a.y > b.y || a.z > b.z)
        {
            continue;
        }
        low = {std::fmin(low.x, a.x), std::fmin(low.y, a.y), std::fmin(low.z, a.z)};
        high = {std::fmax(high.x, b.x), std::fmax(high.y, b.y), std::fmax(high.z, b.z)};
    }
    if (low.x > high.x || low.y > high.y || low.z > high.z)
    {
        m_BoundingCentre = {0.0, 0.0, 0.0};
        m_BoundingRadius = 1.0;
    }
    else
    {
        m_BoundingCentre = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
        const qzvector3d d{high.x - low.x, high.y - low.y, high.z - low.z};
        // Half the diagonal: a box of 2 by 3 by 6 has a diagonal of 7 and a radius of 3.5.
        m_BoundingRadius = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / 2;
        m_Height = high.y - low.y;
    }
    // The first box's corners stay: later runs (after scaling) leave the list alone.
    for (int k = 0; m_CornerCount < kMaxCorners && k < 8; ++k)
    {
        // Bits 0, 1 and 2 of k pick the high x, y and z: k = 5 gives high x, low y, high z.
        m_Corners[m_CornerCount++] = {(k & 1) ? high.x : low.x, (k & 2) ? high.y : low.y, (k & 4) ? high.z : low.z};
    }
}

void qzmodel::PrepareGraphics()
{
    const qzmodel_services* services = qzmodel_services::Get();
    if (services == nullptr)
    {
        return;
    }
    for (qzgraphics* node : m_VisualNodes)
    {
        if (services->CountPatches(node->GetGeometries()) >= 2)
        {
            services->MergeNodeGeometries(node->GetGeometries(), GetGeometry());
        }
    }
    qzlist<qzxglgeometry_base*> drawn;
    for (qzgraphics* node : m_VisualNodes)
    {
        for (qzxglgeometry_base* geometry : node->GetGeometries())
        {
            drawn.PushBack(geometry);
        }
    }
    services->ShareMeshData(drawn);
}
