#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

// A viewpoint fixed to a body of the model, in its cockpit or outside it. Once a frame it reports its place, its
// axes and its body's motion in one camera record, which the scene keeps per model and from which the simulator
// builds the model's views; all cameras of a model write under one message id and are told apart by ID. Owned by
// its model; the loader drives it on the simulator's thread, which also writes the messages between physics steps.
// Without a Body, or in a model whose telemetry names no body, it warns once and reports nothing.
class camera : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(camera, qzuniverse, "camera");

    static qztype& GetType() { return qztype::Get<camera>(); }

    static constexpr uint32_t kMessageNumber = 18; // of the model's ids
    static constexpr uint32_t kRecordSize = 176;   // bytes

    void AccumulateSummary(qzmodel_summary& summary) override; // its Name among the camera names
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // orthonormal axes, then the mount in the body's frame
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;

    void SetBody(rigidbody* body) { m_Body = body; }

    const qzvector3d& GetAxisX() const { return m_X; } // model coordinates, after Initialise

    const qzvector3d& GetAxisY() const { return m_Y; }

    const qzvector3d& GetAxisZ() const { return m_Z; }

    const qzvector3d& GetMountPosition() const { return m_Position; } // m, body frame

    const qzvector3d& GetBodyAxis(int i) const { return m_BodyAxes[i]; } // X, Y, Z in the body frame

    uint32_t GetMessageID() const { return m_MessageID; }

private:
    rigidbody* m_Body = nullptr; // not owned
    qzvector3d m_R0;             // m, model coordinates
    qzvector3d m_X = {1.0, 0.0, 0.0};
    qzvector3d m_Y = {0.0, 1.0, 0.0};
    qzvector3d m_Z = {0.0, 0.0, 1.0};
    uint32_t m_ID = 0;
    bool m_InCockpit = false;
    qzstring m_Description;
    qzvector3d m_Position; // m, body frame, from the body's reference point
    qzvector3d m_BodyAxes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}; // X, Y, Z in the body frame
    uint32_t m_MessageID = 0;
    bool m_Inert = false; // no Body or no main body: nothing is written
};

// The axes of a viewpoint from its viewing axis x and its third axis z (model coordinates), made unit and
// orthonormal in place: y = z × x, z = x × y. An axis x of no usable length becomes (1, 0, 0) and answers false;
// an x along z (a camera looking straight up or down) takes (1, 0, 0) in place of z for the cross product.
bool camera_MakeAxes(qzvector3d& x, qzvector3d& y, qzvector3d& z);

// "WARNING: <class> '<Name>' has a viewing axis of no length; (1, 0, 0) is used", module the class name.
void camera_WarnAxis(const qzuniverse& component);
