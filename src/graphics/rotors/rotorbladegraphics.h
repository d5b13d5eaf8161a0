#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/threads/qzmessagepumpid.h"
#include "graphics/bodies/graphics_body.h"

class qzxglshader;

// One rotor blade that the physics moves as a body of its own, drawn with the blade shader and fading out as the
// rotor speeds up (the blurred blades and disc of the rotor head take over). Owned by its model; the scene's
// per-frame thread.
class rotorbladegraphics : public graphics_body
{
public:
    QZ_DECLARE_TYPE(rotorbladegraphics, graphics_body, "rotorbladegraphics");

    qztype& GetObjectType() const override;
    // The rotor speed (8 bytes; a shorter payload is taken but not read), then the body pose.
    bool HandleMessage(const qzgraphics_message& message) override;
    // Drawn from every camera: the blade is outside the cockpit whatever the view.
    bool IsGeometryVisible(const qzxglgeometry_base* geometry, const qzcamera_insideview& camera) override;
    // The blade shader on every patch of GeometryList.
    void SetUp(const qzstring& modelFolder) override;
    // The second matrix becomes the translation by Shift.
    void AfterLoading() override;
    void UpdateTransform() override;
    // Every geometry without a shadow: the blade is translucent.
    void RegisterGeometryUsers(qzmodel& model) override;
    void ApplyScale(double sizeFactor, int32_t atLoad) override;

    static bool WriteBladeUniforms(const rotorbladegraphics* node, qzxglshader& shader);

    const qzmatrix4d& GetLocalTransform() const { return m_LocalTransform; }

    qzmessagepumpid m_RotationSpeedID;
    qzvector3d m_Shift; // m, of the blade mesh from the blade body
    qzvector3d m_Pivot; // m, hub centre handed to the shader
    double m_Radius = 1.0;

    double m_RotationSpeed = 0.0; // rad/s, never negative after UpdateTransform
    double m_BladeFade = 1.0;
};
