#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class hook;
class rigidbody;

// The pilot's hand holding a model by its launch hook, and throwing it. Held, a spring-damper ties the hook to
// the hand's joint point and a torsional spring-damper turns the hook's axes onto the joint's (the x axes ten
// times as stiffly). Once started, the held point runs along the hand's x axis with constant acceleration up to
// the launch speed within LaunchDuration while both fade as e^(-3u) over the launch progress u (the one
// continuous state); past u = 1 the hook is let go for good. Owned by the hand's model; compute thread during the
// physics step, the named setters from the simulator's frame step.
class jointhand : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(jointhand, qzuniverse, "jointhand");

    jointhand();

    static qztype& GetType() { return qztype::Get<jointhand>(); }

    static constexpr int32_t kStateKind = 0x20000;

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    // Starts the launch when the hook's release is pressed; lets go of the hook once the launch is complete, or
    // at the first accepted step of a launch without a positive LaunchDuration.
    void StepAccepted(double* y) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // without Body0: one error line; it holds nothing

    void SetLaunchStarted(double started) { m_LaunchStarted = started; }

    void SetLaunchSpeed(double speed) { m_LaunchSpeed = speed; } // m/s

    void SetMaxLaunchForce(double limit) { m_MaxLaunchForce = limit; } // N, kept for the definition only

    // Properties as a definition sets them.
    void SetJoint(const qzvector3d& r0, const qzvector3d& x0, const qzvector3d& y0, const qzvector3d& z0);
    void SetSprings(double kf, double df, double kt, double dt);

    void SetLaunchDuration(double duration) { m_LaunchDuration = duration; } // s

    void SetBody0(rigidbody* body) { m_Body0 = body; }

    void SetHook1(hook* held) { m_Hook1 = held; }

    hook* GetHook1() const { return m_Hook1; }

    const qzvector3d& GetR0() const { return m_R0; }

    double GetLaunchStarted() const { return m_LaunchStarted; }

    double GetLaunchSpeed() const { return m_LaunchSpeed; }

    double GetProgress() const { return m_Progress; }

    double GetMaxLaunchForce() const { return m_MaxLaunchForce; }

    // World position of the held point: the joint point moved along the hand's x axis by the launch travel.
    qzvector3d GetHeldPoint() const;

private:
    rigidbody* m_Body0 = nullptr;      // the hand, not owned
    hook* m_Hook1 = nullptr;           // the held hook, possibly of another model; not owned
    qzvector3d m_R0;                   // m, joint point, model coordinates
    qzvector3d m_X0 = {1.0, 0.0, 0.0}; // joint axes, model coordinates
    qzvector3d m_Y0 = {0.0, 1.0, 0.0};
    qzvector3d m_Z0 = {0.0, 0.0, 1.0};
    double m_Kf = 0.0;             // N/m
    double m_Df = 0.0;             // N s/m
    double m_Kt = 0.0;             // N m per unit of the axis cross products
    double m_Dt = 0.0;             // N m s/rad
    double m_MaxLaunchForce = 0.0; // N
    double m_LaunchDuration = 0.3; // s
    double m_LaunchStarted = 0.0;  // above 0.5 the launch runs
    double m_LaunchSpeed = 0.0;    // m/s
    double m_Progress = 0.0;       // 0 held, 1 at the end of the launch
    qzvector3d m_Axes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}; // body coordinates of Body0
    qzvector3d m_Point;                                                         // m, body coordinates of Body0
};
