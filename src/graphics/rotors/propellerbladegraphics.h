#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/threads/qzmessagepumpid.h"
#include "graphics/bodies/graphics_body.h"

#include <cstdint>

class qzxglshader;

// One blade of a folding propeller: turned with the shaft by −angle about Axis through Pivot, and folded back about
// its hinge (FoldingAxis through FoldingPivot) by −k × FoldingAngle, k = 50 / (speed + 50), so it lies folded at
// rest and opens as the propeller speeds up. A damaged blade is not drawn. Owned by its model; the scene's thread,
// its shader callback the drawing thread.
class propellerbladegraphics : public graphics_body
{
public:
    QZ_DECLARE_TYPE(propellerbladegraphics, graphics_body, "propellerbladegraphics");

    qztype& GetObjectType() const override;
    // Angle, speed, then damage (8 bytes each; a shorter one is taken but not read), then the pose.
    bool HandleMessage(const qzgraphics_message& message) override;
    bool IsGeometryVisible(const qzxglgeometry_base* geometry, const qzcamera_insideview& camera) override;
    void SetUp(const qzstring& modelFolder) override;
    void AfterLoading() override;
    void UpdateTransform() override;
    // Every geometry as kind 1 (no shadow).
    void RegisterGeometryUsers(qzmodel& model) override;
    void ApplyScale(double sizeFactor, int32_t atLoad) override;

    double GetRotationSpeed() const { return m_RotationSpeed; }

    // 1 folded at rest, towards 0 at speed; the blade shader's fade.
    double GetFoldFactor() const { return m_FoldFactor; }

    bool IsDamaged() const { return m_Damaged != 0; }

    static bool WriteFoldingBladeUniforms(const propellerbladegraphics& node, qzxglshader& shader);

    qzmessagepumpid m_AngleID;
    qzmessagepumpid m_RotationSpeedID;
    qzmessagepumpid m_DamageID;
    qzvector3d m_Axis{1.0, 0.0, 0.0}; // unit after SetUp
    qzvector3d m_Pivot;               // m
    qzvector3d m_FoldingAxis{0.0, 1.0, 0.0};
    qzvector3d m_FoldingPivot;   // m
    double m_FoldingAngle = 0.0; // rad, at rest
    double m_Radius = 1.0;       // m
    double m_BladePitch = 0.5;
    double m_RotationSpeedFade = 50.0; // rad/s; reset every frame, unread

private:
    double m_Angle = 0.0;         // rad
    double m_RotationSpeed = 0.0; // rad/s; 0 after a transform when it was negative
    double m_FoldFactor = 0.0;
    uint8_t m_Damaged = 0;
};
