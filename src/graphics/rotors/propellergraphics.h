#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/threads/qzmessagepumpid.h"
#include "core/types/qzgetinput.h"
#include "graphics/bodies/graphics_body.h"
#include "graphics/bodies/graphics_spinningparts.h"

#include <cstdint>

class qzxglshader;

// A whole propeller (hub and blades) turned about its shaft by the angle message: the sharp blades of
// GeometryList, the blurred blades of GeometryBlurred fading out as it speeds up and the translucent disc of
// GeometryDisk fading in; a stopped propeller rests at one of NumberStops positions, and a damaged one is not drawn.
// World transform: body × offset × [input transform] × rotation by +angle about Axis through Pivot. Owned by its
// model; the scene's thread, its shader callbacks the drawing thread.
class propellergraphics : public graphics_body
{
public:
    QZ_DECLARE_TYPE(propellergraphics, graphics_body, "propellergraphics");

    static constexpr double kFadeSpeed = 50.0;   // rad/s: the blurred blades show below it
    static constexpr double kStoppedSpeed = 1.0; // rad/s: below it the propeller rests at a stop
    static constexpr double kDamageLimit = 0.5;  // damage values above it break the propeller
    static constexpr double kDiscDepthRadii = graphics_spinningparts_kDiscDepthRadii;

    qztype& GetObjectType() const override;
    // Angle, speed, then damage (8 bytes each; a shorter one is taken but not read), then the pose.
    bool HandleMessage(const qzgraphics_message& message) override;
    bool IsGeometryVisible(const qzxglgeometry_base* geometry, const qzcamera_insideview& camera) override;
    void CollectGeometries(qzlist<qzxglgeometry_base*>& geometries) const override;
    void SetUp(const qzstring& modelFolder) override;
    void AfterLoading() override;
    double GetDepthOffset(const qzxglgeometry_base* geometry) override;
    void UpdateTransform() override;
    // The ordinary geometries as kind 0, the blurred blades and the disc as kind 1 (no shadow).
    void RegisterGeometryUsers(qzmodel& model) override;
    void ApplyScale(double sizeFactor, int32_t atLoad) override;

    double GetAngle() const { return m_Angle; }

    double GetRotationSpeed() const { return m_RotationSpeed; }

    bool IsDamaged() const { return m_Damaged != 0; }

    // Opacity of the blurred blades; the disc's is 1 − this.
    double GetBladeFade() const { return m_BladeFade; }

    // The angle the last transform turned the propeller by, after the stops.
    double GetDrawnAngle() const { return m_DrawnAngle; }

    // The per-draw callbacks: the disc of the "propeller" shader, the blurred blades of the "blade" shader.
    static bool WriteDiscUniforms(const propellergraphics& node, qzxglshader& shader);
    static bool WriteBlurredBladeUniforms(const propellergraphics& node, qzxglshader& shader);

    // The angle a propeller at that signed speed is drawn at: a multiple of 2π / stops when stopped, rounded
    // towards minus infinity; unchanged when running, without stops, or when the quotient does not fit an int64.
    static double SnapAngle(double angle, double speed, uint32_t stops);

    qzmessagepumpid m_AngleID;
    qzmessagepumpid m_RotationSpeedID;
    qzmessagepumpid m_DamageID;
    qzvector3d m_Axis{1.0, 0.0, 0.0}; // unit after SetUp
    qzvector3d m_Pivot;               // m, mesh coordinates
    uint32_t m_BladeNumber = 1;
    qzlist<qzxglgeometry_base*> m_GeometryBlurred; // not owned
    qzlist<qzxglgeometry_base*> m_GeometryDisk;    // not owned
    double m_Radius = 1.0;                         // m
    double m_BladePitch = 0.5;                     // for the disc shader
    double m_RotationSpeedFade = kFadeSpeed;       // rad/s; reset every frame
    uint32_t m_NumberStops = 0;                    // 0: no rest positions
    qzgetinput<qzmatrix4d> m_InputTransform;       // between the offset and the rotation when bound

private:
    bool IsBlurred(const qzxglgeometry_base* geometry) const;

    double m_Angle = 0.0;         // rad, last message value
    double m_RotationSpeed = 0.0; // rad/s, last message value; its magnitude after a transform
    uint8_t m_Damaged = 0;
    double m_BladeFade = 0.0;
    double m_DrawnAngle = 0.0; // rad
};
