#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/threads/qzmessagepumpid.h"
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

class qzcamera;

// What one evaluation of a point light gives the scene's point-light drawing.
struct graphics_pointlight_record
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;
    double size = 0.0;   // m, the drawn light's size
    double radius = 0.0; // m, the glow around it
};

// A light point of a model (navigation light, strobe, landing light): drawn by the scene as a point whose
// brightness depends on where the viewer stands in its cone. Draws none of its geometries; it registers one
// point-light entry and the scene evaluates it every frame. Follows the pose of a model part as a body node
// does. Owned by its model; the scene's per-frame thread.
class graphics_pointlight : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_pointlight, qzgraphics, "graphics_pointlight");

    graphics_pointlight();

    qztype& GetObjectType() const override;
    // Position, then orientation, as a body node takes them.
    bool HandleMessage(const qzgraphics_message& message) override;
    void AfterLoading() override;
    void RegisterGeometryUsers(qzmodel& model) override;
    void ApplyScale(double sizeFactor, int32_t atLoad) override;

    // Places the light (the node's transform) and computes what the viewer at the camera sees of it;
    // ambientBrightness is the scene's point-light exposure: the darker the scene, the brighter the light.
    void Evaluate(const qzcamera& camera, double ambientBrightness, graphics_pointlight_record& light);

    const qzmatrix4d& GetBodyTransform() const { return m_BodyTransform; }

    qzmessagepumpid m_PositionID;
    qzmessagepumpid m_OrientationID;
    qzmatrix4d m_BodyTransform; // model part pose
    qzmatrix4d m_LightOffset;   // translation R0 × model scale
    qzvector3d m_Shift;         // m; scaled with the model, not used by the light
    qzvector3d m_R0;            // m, part frame, before the model scale
    qzvector3d m_X0{1.0, 0.0, 0.0};
    qzvector4d m_Color{1.0, 1.0, 1.0, 1.0}; // the fourth component is not used
    double m_ConeCenter = 0.7;              // cosine at and above which the light is at full strength
    double m_ConeCutoff = 0.0;              // cosine at and below which it is not seen
    double m_Size = 0.025;                  // m
    double m_Brightness = 1.0;
    double m_ModelScale = 1.0;
    // Declared in this order so the transform input is destroyed first.
    qzgetinput<double> m_InputModulation; // bound to 1.0 at construction
    qzgetinput<qzmatrix4d> m_InputTransform;
};
