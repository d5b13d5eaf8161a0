#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "physics/model/qzuniverse.h"
#include "physics/visual/qzxglmesh.h"

#include <cstdint>

class qzcontactsolver_sphere;
class qzxglgeometry_base;

// Makes a model float: a closed triangle mesh fixed to a rigid body is clipped at a slightly wavy water surface
// (a lake triangle of the scenery below the body, else the scenery's water level) and the submerged part gets
// hydrostatic pressure and water drag. It reports being in the water (an event, and the blade-strike flag of the
// telemetry when its report flag is set) and sends the waterline as a polyline for the splash visuals.
// The mesh comes from the automatic hull creation (SetHull) or from Geometry's collision mesh at Initialise (built
// from the geometry's patches when the file brought none).
// Owned by its model; compute thread during the physics step, loading thread before it.
class swimmer : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(swimmer, qzuniverse, "swimmer");

    swimmer();
    ~swimmer() override;

    static qztype& GetType() { return qztype::Get<swimmer>(); }

    static constexpr double kWaterDensity = 1027.0;       // kg/m³, sea water
    static constexpr double kGravity = 9.81;              // m/s²
    static constexpr uint32_t kWaveTableSize = 2048;      // entries of the shared wave table
    static constexpr uint32_t kEventMessageKind = 16;     // water contact, header only
    static constexpr uint32_t kWaterlineMessageKind = 21; // waterline polyline, raw bytes
    static constexpr uint32_t kMaxChainPoints = 256;      // points of one waterline message

    void Compute(double t) override; // the water forces of this evaluation
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // logs once and leaves the swimmer inert without a usable mesh or Body
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override; // forwards the model's index to SetModelIndex
    void CollideStatic(double timeSpan) override;   // gathers the scenery near the hull for the coming interval

    // Event id ((modelIndex + 1) << 16) | 16 and waterline id ((modelIndex + 1) << 16) | 21.
    void SetModelIndex(int32_t modelIndex);

    // For the automatic hull creation: the floating body and its welded hull in model coordinates, taken over
    // without copying (the arguments are left empty). Initialise checks the mesh.
    void SetHull(rigidbody* body, qzlist<qzvector3f>&& points, qzlist<uint32_t>&& indices);
    // The same from x, y, z float triples and int32 index triples (the hull builder's form), copied. False, with
    // the hull left empty, when the lists are not whole triples or an index is negative.
    bool SetHull(rigidbody* body, const qzlist<float>& vertices, const qzlist<int32_t>& triangles);

    // Being in the water sets the telemetry's blade-strike flag (some wing hulls).
    void SetReportFlag(bool report) { m_ReportFlag = report; }

    bool GetReportFlag() const { return m_ReportFlag; }

    rigidbody* GetBody() const { return m_Body; }

    void SetBody(rigidbody* body) { m_Body = body; }

    qzxglgeometry_base* GetGeometry() const { return m_Geometry; }

    void SetGeometry(qzxglgeometry_base* geometry) { m_Geometry = geometry; }

    double GetDynamicFriction() const { return m_DynamicFriction; }

    void SetDynamicFriction(double friction) { m_DynamicFriction = friction; }

    const qzxglmesh& GetHullMesh() const { return m_HullMesh; }

    bool IsInert() const { return m_Inert; }

    bool IsInWater() const { return m_InWater; }

    double GetWaterLevel() const { return m_WaterLevel; } // m, of the last evaluation that found water

    double GetBoundingRadius() const { return m_BoundingRadius; } // m

    uint32_t GetTriangleCount() const { return m_TriangleCount; }

    const qzlist<qzvector3d>& GetWaterlinePoints() const { return m_WaterlinePoints; } // offsets, world axes

    const qzlist<int32_t>& GetWaterlineSegments() const { return m_WaterlineSegments; } // index pairs

    int32_t GetEventID() const { return m_EventID; }

    int32_t GetWaterlineID() const { return m_WaterlineID; }

    qzcontactsolver_sphere* GetContactRecord() const { return m_ContactRecord; }

    // Entry k of the shared wave table (m); k below kWaveTableSize.
    static double GetWaveHeight(uint32_t k);
    // The wave height (m) at world y and time t (s), interpolated in the table.
    static double GetWaveOffset(double worldY, double t);

private:
    // An empty collision mesh of Geometry is built from its patches (kept in the geometry).
    void GiveGeometryAMesh();
    void RunWaterStep(double t, double level);
    void AddTriangleForce(const qzvector3d& p1, const qzvector3d& p2, const qzvector3d& p3, const qzvector3d& n,
                          double area, double bodyHeightAboveLevel, qzvector3d& force, qzvector3d& torque) const;
    void AddWaterline(const qzvector3d& q1, const qzvector3d& q2, double bodyHeightAboveLevel);
    int32_t FindOrAddWaterlinePoint(const qzvector3d& offset);

    // Properties.
    double m_K = 0.0;                         // stored only
    double m_D = 0.0;                         // stored only
    qzvector3d m_R;                           // stored only
    rigidbody* m_Body = nullptr;              // not owned
    qzxglgeometry_base* m_Geometry = nullptr; // not owned; mesh source when no hull was given
    double m_DynamicFriction = 0.0027;        // drag factor of the tangential flow

    qzcontactsolver_sphere* m_ContactRecord = nullptr; // owned, null when it could not be made; lakes below
    qzxglmesh m_HullMesh;                              // model coordinates
    uint32_t m_TriangleCount = 0;
    qzlist<qzvector3d> m_BodyVertices;    // m, body frame
    qzlist<qzvector3d> m_WorldOffsets;    // m: x, y from the body position in world axes, z above the wavy surface
    qzlist<int32_t> m_TriangleIndices;    // three per triangle
    qzlist<qzvector3d> m_TriangleNormals; // unit, body frame; zero for a triangle without area
    qzlist<double> m_TriangleAreas;       // m²
    qzlist<uint32_t> m_Submerged;         // 1 when the vertex is below the surface
    qzlist<qzvector3d> m_WaterlinePoints; // m, offsets from the body position, world axes
    qzlist<int32_t> m_WaterlineSegments;  // point index pairs
    double m_BoundingRadius = 0.0;        // m, largest vertex distance from the body position
    qzvector3d m_BoxCorners[8];           // m, body frame
    double m_WaterLevel = 0.0;            // m, world z
    bool m_InWater = false;
    bool m_ReportFlag = false;
    bool m_Inert = true; // until Initialise finds a mesh and a body
    int32_t m_EventID = 0;
    int32_t m_WaterlineID = 0;
};
