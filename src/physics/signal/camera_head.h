#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

// A viewpoint carried by a small rigid body, the head (10 g, "<Name>Head"), tied to a body of the model by a
// linear and a rotational spring with damping: it lags and sways under the model's accelerations like a pilot's
// head, settling m/Kf behind per unit of acceleration (1 mm per 1 m/s² with the defaults). The head is made once
// through CreateDependent and owned by the model; the springs push only the head, never the body. Output publishes the
// head's place in the body's axes. Owned by its model; compute thread during the physics step. Without a Body it warns
// once, makes no head and pushes nothing.
class camera_head : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(camera_head, qzuniverse, "camera_head");

    static qztype& GetType() { return qztype::Get<camera_head>(); }

    static constexpr double kHeadMass = 0.01; // kg

    void AccumulateSummary(qzmodel_summary& summary) override; // its Description among the camera names
    // The head, owned by the caller; null on a second call, without a Body, or when memory ran out.
    qzuniverse* CreateDependent() override;
    void Compute(double t) override; // the springs' force and torque on the head
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // orthonormal axes, the rest point in the body's frame; warns once without a Body

    // The head's centre from the body's, along the body's axes, plus the body's R0 (m); R0 while there is no head.
    qzvector3d GetOutput() const;

    void SetBody(rigidbody* body) { m_Body = body; }

    rigidbody* GetHead() const { return m_Head; }

    const qzvector3d& GetAxisX() const { return m_X; } // model coordinates, after Initialise

    const qzvector3d& GetAxisY() const { return m_Y; }

    const qzvector3d& GetAxisZ() const { return m_Z; }

    const qzvector3d& GetRestPosition() const { return m_Position; } // m, body frame

private:
    double m_Kf = 10.0;          // N/m
    double m_Df = 1.0;           // N·s/m
    double m_Kt = 0.02;          // N·m
    double m_Dt = 0.01;          // N·m·s/rad
    rigidbody* m_Body = nullptr; // not owned
    qzvector3d m_R0;             // m, rest point of the head, model coordinates
    qzvector3d m_X = {1.0, 0.0, 0.0};
    qzvector3d m_Y = {0.0, 1.0, 0.0};
    qzvector3d m_Z = {0.0, 0.0, 1.0};
    uint32_t m_ID = 0;
    bool m_InCockpit = true;
    qzstring m_Description;
    rigidbody* m_Head = nullptr; // owned by the model
    qzvector3d m_Position;       // m, body frame, from the body's reference point
    qzvector3d m_BodyAxes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}; // X, Y, Z in the body frame
    qzvector3d m_Attachment;                                                        // m, head frame
    qzvector3d m_HeadAxes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}; // head frame
};
