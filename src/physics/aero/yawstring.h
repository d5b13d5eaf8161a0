#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;
class rigidbody;

// A yaw string: the airflow D = v + ω × r − w at its attachment point, published in body coordinates as the
// interpolated message Name + ".Direction" for the string's visual. It applies no force. Owned by its
// model; Compute runs on the compute thread inside the physics step, WriteMessages on the simulator's thread.
class yawstring : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(yawstring, qzuniverse, "yawstring");

    ~yawstring() override = default;

    void DescribeStates(int32_t* kinds) override; // none: the string has no states
    void Compute(double t) override;
    void ApplyScale(double lengthFactor, double massFactor) override; // R0 × s
    // Fixes the body coordinates of R0 and the three directions and points D along the body's x axis until the
    // first Compute; logs a string without Body, whose D stays (0, 0, 0).
    void Initialise() override;
    void WriteMessages(qzmessagepump& pump) override; // D in body coordinates; dropped when the pump is full
    void RegisterMessages(qzmodel& model) override;
    void RegisterMessageNames(qzmessage_names& names); // Name + ".Direction"

    void SetBody(rigidbody* body) { m_Body = body; }

    void SetR0(const qzvector3d& r0) { m_R0 = r0; }

    rigidbody* GetBody() const { return m_Body; }

    const qzvector3d& GetR0() const { return m_R0; }

    // The airflow at the attachment point, m/s, world coordinates; not normalised.
    const qzvector3d& GetDirection() const { return m_Direction; }

    // D in body coordinates, as the message carries it; (0, 0, 0) without a body.
    qzvector3d GetBodyDirection() const;

    uint32_t GetMessageID() const { return m_MessageID; }

private:
    qzvector3d m_R0;                   // m, attachment point, model coordinates
    qzvector3d m_X0 = {1.0, 0.0, 0.0}; // model coordinates; kept for the editor
    qzvector3d m_Y0 = {0.0, 1.0, 0.0};
    qzvector3d m_Z0 = {0.0, 0.0, 1.0};
    rigidbody* m_Body = nullptr; // not owned
    // Kept so that definitions that give a string coefficients load and save them unchanged; the string
    // only shows the flow.
    double m_Cdx = 0.0;
    double m_Cdy = 0.0;
    double m_Cdz = 0.0;
    double m_Cly = 0.0;
    double m_Clz = 0.0;

    qzvector3d m_BodyR0;                      // m, R0 in body coordinates
    qzvector3d m_BodyX = {1.0, 0.0, 0.0};     // X0 in body coordinates
    qzvector3d m_BodyY = {0.0, 1.0, 0.0};     // Y0 in body coordinates
    qzvector3d m_BodyZ = {0.0, 0.0, 1.0};     // Z0 in body coordinates
    qzvector3d m_Direction = {1.0, 0.0, 0.0}; // D, m/s, world coordinates
    uint32_t m_MessageID = 0;
};
