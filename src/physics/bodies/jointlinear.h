#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

// Six-axis spring-damper between two rigid bodies at a common point: translational and rotational stiffness
// and damping along the axes of a joint frame, constant preloads, two control-driven turns of the rest frame
// and a control-driven shift along its z axis. It breaks for good (until the model is reset) above ForceMax,
// above TorqueMax or when pulled along z beyond FreeDirection.z, and reports the break once as the model's
// crash event. A Rigid joint produces nothing: the loader merges its bodies into a body system.
// Owned by its model; compute thread during the physics step.
class jointlinear : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(jointlinear, qzuniverse, "jointlinear");

    jointlinear();

    static qztype& GetType() { return qztype::Get<jointlinear>(); }

    static constexpr uint32_t kCrashMessageKind = 14;
    static constexpr double kMinReleaseThreshold = 0.1; // N; FreeDirection.z at or below this never releases
    static constexpr double kDebugAxisLength = 0.2;     // m, each drawn joint axis

    enum class BreakState : int32_t
    {
        Intact = 0,
        Broken = 1,
        Reported = 2,
    };

    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void SaveDiscreteState(uint8_t* bytes) override;
    void RestoreDiscreteState(const uint8_t* bytes) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override;
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override; // forwards the model's index to SetModelIndex

    // Crash event id ((modelIndex + 1) << 16) | 14, the model-level kind of a crash.
    void SetModelIndex(int32_t modelIndex);

    rigidbody* GetBody0() const { return m_Body0; }

    rigidbody* GetBody1() const { return m_Body1; }

    bool IsRigid() const { return m_Rigid != 0; }

    BreakState GetBreakState() const { return m_BreakState; }

    int32_t GetCrashMessageID() const { return m_CrashMessageID; }

    // The force on Body1 and the torque on Body0 of the last evaluation that acted, world.
    const qzvector3d& GetForce() const { return m_LastForce; }

    const qzvector3d& GetTorque() const { return m_LastTorque; }

    const qzvector3d& GetCrossStiffness() const { return m_CrossStiffness; }

    const qzvector3d& GetX0() const { return m_X0; }

    const qzvector3d& GetY0() const { return m_Y0; }

    const qzvector3d& GetZ0() const { return m_Z0; }

    // The control inputs, for connecting them outside a definition.
    qzgetinput<double>& GetRotation0Control() { return m_Rotation0Control; }

    qzgetinput<double>& GetRotation1Control() { return m_Rotation1Control; }

    qzgetinput<double>& GetShiftControl() { return m_ShiftControl; }

private:
    rigidbody* m_Body0 = nullptr;      // not owned
    rigidbody* m_Body1 = nullptr;      // not owned
    qzvector3d m_X0 = {1.0, 0.0, 0.0}; // joint frame, model coordinates; normalised by Initialise
    qzvector3d m_Y0 = {0.0, 1.0, 0.0};
    qzvector3d m_Z0 = {0.0, 0.0, 1.0};
    qzvector3d m_R0;    // m, joint point, model coordinates
    double m_Kfx = 0.0; // N/m
    double m_Kfy = 0.0;
    double m_Kfz = 0.0;
    double m_Dfx = 0.0; // N s/m
    double m_Dfy = 0.0;
    double m_Dfz = 0.0;
    double m_Ktx = 0.0; // N m/rad; each acts only through the √ products with the others
    double m_Kty = 0.0;
    double m_Ktz = 0.0;
    double m_Dtx = 0.0; // N m s/rad
    double m_Dty = 0.0;
    double m_Dtz = 0.0;
    double m_ForceMax = 0.0;                      // N; 0 or less: no limit
    double m_TorqueMax = 0.0;                     // N m; 0 or less: no limit
    qzvector3d m_PreLoad;                         // N, joint-frame components
    qzvector3d m_PreTension;                      // N m, joint-frame components
    qzgetinput<double> m_Rotation0Control;        // turns the Body0 frame, × Rotation0Angle
    qzvector3d m_Rotation0Axis = {1.0, 0.0, 0.0}; // model coordinates
    qzvector3d m_Axis0InBody = {1.0, 0.0, 0.0};   // Body0 coordinates
    double m_Rotation0Angle = 0.0;                // rad at control 1
    qzgetinput<double> m_Rotation1Control;        // turns the Body1 frame, × Rotation1Angle
    qzvector3d m_Rotation1Axis = {1.0, 0.0, 0.0}; // model coordinates
    qzvector3d m_Axis1InBody = {1.0, 0.0, 0.0};   // converted with Body0's load orientation
    double m_Rotation1Angle = 0.0;                // rad at control 1
    qzgetinput<double> m_ShiftControl;            // m along the joint z axis
    qzvector3d m_FreeDirection;                   // only z: release threshold, N
    int32_t m_Rigid = 0;                          // non-zero: merged into a body system, never acts
    qzvector3d m_Frame0[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}; // joint axes, Body0 coordinates
    qzvector3d m_Point0;                                                          // joint point, Body0 coordinates
    qzvector3d m_Frame1[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}; // joint axes, Body1 coordinates
    qzvector3d m_Point1;                                                          // joint point, Body1 coordinates
    qzvector3d m_CrossStiffness;                  // N m/rad: √(Kty Ktz), √(Ktx Ktz), √(Ktx Kty)
    BreakState m_BreakState = BreakState::Intact; // the 4 discrete state bytes
    int32_t m_CrashMessageID = 0;
    qzvector3d m_LastForce;  // N, world, on Body1
    qzvector3d m_LastTorque; // N m, world, on Body0
};
