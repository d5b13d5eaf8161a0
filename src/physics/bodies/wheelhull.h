#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzcontactsolver_sphere;
class qzmessage_names;

// A wheel of a rigid body rolling on the static scenery. Once a frame (CollideStatic) its sphere contact record
// gathers the collision objects near the wheel; at every evaluation (Compute) the wheel's vertical diameter is
// cut with them, and the contact becomes a spring-damper along the ground normal plus rolling, braking and
// lateral friction through a friction anchor: a ground point tied to the tyre by springs of stiffness K, held
// as three continuous states, that stays put while the forces keep inside the rolling limit and the friction
// circle and slides (1 ms time constant) beyond them. The surface kind and the ground map add small dips.
// It never takes part in the hull pairing between models and ignores water.
// Owned by its model; compute thread during the physics step.
class wheelhull : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(wheelhull, qzuniverse, "wheelhull");

    wheelhull();
    ~wheelhull() override;

    static qztype& GetType() { return qztype::Get<wheelhull>(); }

    static constexpr int32_t kStateCount = 5;
    static constexpr double kAnchorReleaseDistance = 0.2; // m: a farther anchor gives no friction until pulled back
    static constexpr double kAnchorRate = 1000.0;         // 1/s, the anchor's slide rate (1 ms)
    static constexpr double kSpinRate = 100.0;            // 1/s, the spin's pull towards rolling (10 ms)

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // without Body, or with K or Radius not positive: one error line, then inert
    void Place(const qzvector3d& translation, const qzmatrix3d& rotation) override;
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;
    void CollideStatic(double timeSpan) override; // gathers the scenery near the wheel for the coming interval

    // The ids of Name + ".RotationAngle", ".RotationSpeed" and ".Ground"; RegisterMessages forwards its model.
    void RegisterMessageNames(qzmessage_names& names);

    rigidbody* GetBody() const { return m_Body; }

    void SetBody(rigidbody* body) { m_Body = body; }

    double GetRadius() const { return m_Radius; }

    const qzvector3d& GetR0() const { return m_R0; }

    double GetLoad() const { return m_Load; } // N, |total contact force|, 0 in the air

    double GetSpeed() const { return m_RotationSpeed * m_Radius; } // m/s

    double GetRotationAngle() const { return m_RotationAngle; } // rad

    double GetRotationSpeed() const { return m_RotationSpeed; } // rad/s

    double GetSpinAcceleration() const { return m_SpinAcceleration; } // rad/s²

    const qzvector3d& GetAnchor() const { return m_Anchor; } // m, world

    const qzvector3d& GetAnchorDrive() const { return m_AnchorDrive; } // m (the anchor's rate / 1000)

    bool IsAnchorValid() const { return m_AnchorValid != 0; }

    bool IsInert() const { return m_Inert; }

    // Normal x, y, z and the contact height before the dip; (0, 0, 1, 0) without contact.
    const double* GetGround() const { return m_Ground; }

    qzcontactsolver_sphere* GetSphereRecord() const { return m_ContactRecord; } // owned; the pairing never sees it

    qzgetinput<double>& GetBrakeControl() { return m_BrakeControl; }

    // Properties as a definition sets them, for wheels made outside a definition.
    void SetShape(double k, double d, double radius, const qzvector3d& r0);
    void SetAxes(const qzvector3d& x0, const qzvector3d& y0, const qzvector3d& z0);
    void SetFriction(double rolling, double lateral, double brake, double cornering);

private:
    void LeaveGround(); // no contact: the ground record of no contact, the anchor released, no load

    double m_K = 0.0;                                  // N/m, normal spring and anchor springs
    double m_D = 0.0;                                  // N s/m, along the ground normal
    double m_Radius = 0.5;                             // m
    double m_CorneringFactor = 0.1;                    // lateral drift while rolling
    rigidbody* m_Body = nullptr;                       // not owned
    qzvector3d m_R0;                                   // m, wheel centre, model coordinates
    qzvector3d m_X0 = {1.0, 0.0, 0.0};                 // rolling direction, model coordinates
    qzvector3d m_Y0 = {0.0, 1.0, 0.0};                 // axle; kept for the definition, read by nothing
    qzvector3d m_Z0 = {0.0, 0.0, 1.0};                 // up, model coordinates
    qzgetinput<double> m_BrakeControl;                 // 0..1; unconnected: no brake
    double m_RollingFrictionCoefficient = 0.04;        // per N of normal force
    double m_LateralFrictionCoefficient = 1.0;         // friction circle per N of normal force
    double m_BrakeCoefficient = 1.0;                   // per N of normal force at full brake
    qzcontactsolver_sphere* m_ContactRecord = nullptr; // owned
    qzvector3d m_TopPoint;                             // m, body coordinates
    qzvector3d m_BottomPoint;                          // m, body coordinates
    qzvector3d m_RollingDirection = {1.0, 0.0, 0.0};   // body coordinates
    qzvector3d m_Anchor;                               // m, world; states 3 to 5
    qzvector3d m_AnchorDrive;                          // m; the anchor's rate / 1000
    uint8_t m_AnchorValid = 0;                         // the anchor belongs to the present contact
    double m_RotationAngle = 0.0;                      // rad, state 1
    double m_RotationSpeed = 0.0;                      // rad/s, state 2
    double m_SpinAcceleration = 0.0;                   // rad/s²
    int32_t m_RotationAngleID = 0;
    int32_t m_RotationSpeedID = 0;
    int32_t m_GroundID = 0;
    double m_Load = 0.0;                       // N
    double m_Ground[4] = {0.0, 0.0, 1.0, 0.0}; // normal, contact height (m)
    bool m_Inert = false;                      // no Body, K ≤ 0 or Radius ≤ 0: no force, no division
};
