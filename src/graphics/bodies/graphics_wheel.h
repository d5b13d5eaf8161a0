#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/threads/qzmessagepumpid.h"
#include "physics/visual/qzgraphics.h"

class qzxglshader;

// A landing-gear wheel: its mesh turned about the axle through Pivot by the wheel's rolling angle, shifted by Shift
// and placed at the wheel's own pose (position and orientation messages, not a body node's), drawn with the wheel
// shader, which is handed the ground direction in the mesh frame to flatten the tyre where it meets the ground.
// World transform: pose × shift × rotation by −angle about Axis through Pivot. Owned by its model; the scene's
// thread, its shader callbacks the drawing thread.
class graphics_wheel : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_wheel, qzgraphics, "graphics_wheel");

    qztype& GetObjectType() const override;
    // Position, orientation, angle, then ground (the first equal id wins); a payload shorter than its record is
    // taken by id but not read. Other ids are not taken.
    bool HandleMessage(const qzgraphics_message& message) override;
    // Both colour passes the wheel shader, the depth pass its depth shader, on every patch of GeometryList.
    void SetUp(const qzstring& modelFolder) override;
    void AfterLoading() override;
    void UpdateTransform() override;
    bool BeforeDraw(const qzgraphics_drawrequest& request) override;
    void ApplyScale(double sizeFactor, int32_t atLoad) override;

    const qzmatrix4d& GetPose() const { return m_Pose; }

    double GetAngle() const { return m_Angle; }

    const qzvector4d& GetGround() const { return m_Ground; }

    // The unit direction towards the ground in the wheel's mesh frame, as the shaders get it.
    qzvector3d GetGroundDirection() const;

    // The per-draw callbacks of the colour and the depth shader, writing in their uniforms' order.
    static bool WriteColourUniforms(const graphics_wheel& node, const qzvector4d& texcoordScaling, double interior,
                                    qzxglshader& shader);
    static bool WriteDepthUniforms(const graphics_wheel& node, qzxglshader& shader);

    qzmessagepumpid m_PositionID;
    qzmessagepumpid m_OrientationID;
    qzmessagepumpid m_AngleID;
    qzmessagepumpid m_GroundID;
    qzvector3d m_Axis{0.0, 0.0, 1.0}; // unit after AfterLoading
    qzvector3d m_Pivot;               // m, mesh coordinates: the wheel centre
    qzvector3d m_Shift;               // m, of the turned mesh from the pose
    double m_Radius = 1.0;            // m, tyre
    double m_RimRadius = 0.5;         // m

private:
    qzmatrix4d m_Pose;
    qzvector4d m_Ground{0.0, 0.0, 1.0, 0.0}; // ground vector, then a value kept but not used
    double m_Angle = 0.0;                    // rad
    qzvector4d m_CentreAndScaling{0.0, 0.0, 0.0, 1.0};
    // The last usable ground direction in model axes: a zero or non-finite ground vector keeps it.
    qzvector3d m_GroundUnit{0.0, 0.0, 1.0};
};
