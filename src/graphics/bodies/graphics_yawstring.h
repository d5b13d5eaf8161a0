#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/threads/qzmessagepumpid.h"
#include "core/types/qzgetinput.h"
#include "graphics/bodies/graphics_body.h"

class qzxglshader;
struct qzgraphicsdrawdata;

// The yaw string on a model's nose: follows its body and keeps the direction of the airflow at the string, so a
// string in still air goes on pointing where it last pointed. The mesh is modelled for air along X0; the yaw-string
// shader turns it about its root R0 so that X0 follows the airflow direction. Owned by its model; the scene's
// thread, its callback the drawing thread.
class graphics_yawstring : public graphics_body
{
public:
    QZ_DECLARE_TYPE(graphics_yawstring, graphics_body, "graphics_yawstring");

    // Air slower than this (m/s) leaves the direction as it was.
    static constexpr double kMinimumSpeed = 1.0;

    qztype& GetObjectType() const override;
    // Transforms the shader chains along the string.
    static constexpr int kPieces = 10;

    // The airflow message (three float64; a shorter one is taken but not read), then the pose.
    bool HandleMessage(const qzgraphics_message& message) override;
    // The yaw-string shader for both colour passes of every patch; the depth pass keeps its shader.
    void SetUp(const qzstring& modelFolder) override;
    void AfterLoading() override;
    void UpdateTransform() override;

    // The per-draw callback of the yaw-string colour shader.
    static bool WriteColorUniforms(const qzgraphicsdrawdata& data, qzxglshader& shader);

    const qzvector3d& GetAirflow() const { return m_Airflow; }

    // Unit length.
    const qzvector3d& GetDirection() const { return m_Direction; }

    // Mesh coordinates: the turn about R0 that carries X0 onto the direction.
    const qzmatrix4d& GetStringTransform() const { return m_StringTransform; }

    qzmessagepumpid m_DirectionID;
    double m_Range0 = 1.0;
    double m_Range1 = 2.0;
    qzgetinput<qzmatrix4d> m_InputTransform;
    qzvector3d m_R0;                // root point of the string (m)
    qzvector3d m_X0{1.0, 0.0, 0.0}; // string frame
    qzvector3d m_Y0{0.0, 1.0, 0.0};
    qzvector3d m_Z0{0.0, 0.0, 1.0};

private:
    qzvector3d m_Airflow{1.0, 0.0, 0.0};   // m/s, last message value
    qzvector3d m_Direction{1.0, 0.0, 0.0}; // of the last airflow faster than kMinimumSpeed
    qzmatrix4d m_StringTransform;
};
