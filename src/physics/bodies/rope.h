#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzrandomgenerator.h"
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class hook;
class qzcontactsolver_sphere;
class rigidbody;
struct qzcontact;

// A flexible line: N point-mass elements joined by spring-damper segments, lying on the ground through one contact
// record per element and blown by the wind. Either end may be held by a rigid body or a hook, or left free; one
// inner element may run over a pulley on a third body; the last end may sit on a force-limited winch drum whose
// reeled length is a continuous state. It lets go of a hook on its release command, when a winch hook slides out
// and when a segment is overloaded. Serves the tow rope, the winch rope and ropes of model definitions. Owned by
// its model; compute thread during the physics step, the named setters from the simulator's frame step.
class rope : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(rope, qzuniverse, "rope");

    rope();
    ~rope() override;

    static qztype& GetType() { return qztype::Get<rope>(); }

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void StepAccepted(double* y) override;
    void Initialise() override;
    void Refresh() override;
    void Place(const qzvector3d& translation, const qzmatrix3d& rotation) override;
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;
    void CollideStatic(double timeSpan) override;

    // Rest lengths, masses, spring and damping constants from CurrentLength; switches the winch off below
    // MinimumLength.
    void UpdateSegments();
    // Places the elements between the present holders (straight, zigzag or over the pulley), at rest.
    void LayOut();
    // Where the rope leaves the winch drum on Body1 (world).
    qzvector3d GetDrumPoint() const;
    void ApplyWinchPresets();
    // Moves the held elements onto their holders (positions only).
    void UpdateDrivenElements();

    // The named setters.
    void SetSwitchedOn(double value) { m_SwitchedOn = value; }

    void SetDragSpeed(double value) { m_MaxDragSpeed = value; }

    void SetAircraftVMin(double value) { m_AircraftVMin = value; }

    void SetAircraftMass(double value) { m_AircraftMass = value; }

    void SetAircraftWingspan(double value) { m_AircraftWingspan = value; }

    void SetDragSpeedRatio(double value);
    void SetTotalLength(double value);

    // 1 when both ends are held.
    double IsConnected() const;

    double IsSwitchedOn() const { return m_SwitchedOn; }

    // Drum angle of the Angle message, rad; 0 without a drum radius.
    double GetDrumAngle() const;

    int32_t GetElementCount() const { return m_Count; }

    // Element i's position, velocity and force accumulator (world); segment i's spring force vector.
    qzvector3d GetPosition(int32_t i) const { return Load(m_Positions, i); }

    qzvector3d GetVelocity(int32_t i) const { return Load(m_Velocities, i); }

    qzvector3d GetElementForce(int32_t i) const { return Load(m_ElementForce, i); }

    qzvector3d GetSegmentForce(int32_t i) const { return Load(m_SegmentForce, i); }

    void SetPosition(int32_t i, const qzvector3d& p) { Store(m_Positions, i, p); }

    void SetElementVelocity(int32_t i, const qzvector3d& v) { Store(m_Velocities, i, v); }

    double GetSegmentLength(int32_t i) const { return m_SegmentLength[i]; }

    double GetElementMass(int32_t i) const { return m_ElementMass[i]; }

    double GetSpringConstant(int32_t i) const { return m_SpringConstant[i]; }

    double GetDampingConstant(int32_t i) const { return m_DampingConstant[i]; }

    double GetCurrentLength() const { return m_CurrentLength; }

    void SetCurrentLength(double length) { m_CurrentLength = length; }

    double GetReelSpeed() const { return m_ReelSpeed; }

    double GetDrumOffset() const { return m_DrumOffset; }

    void SetDrumOffset(double offset) { m_DrumOffset = offset; }

    double GetDrumShiftRate() const { return m_DrumShiftRate; }

    double GetDrumDirection() const { return m_DrumDirection; }

    double GetSwitchedOnTime() const { return m_SwitchedOnTime; }

    double GetPulleySideLength() const { return m_PulleySideLength; }

    // The pulley element, or -1 without a usable pulley.
    int32_t GetPulleyElement() const;

    hook* GetHook0() const { return m_Hook0; }

    hook* GetHook1() const { return m_Hook1; }

    rigidbody* GetBody1() const { return m_Body1; }

    void SetHooks(hook* hook0, hook* hook1)
    {
        m_Hook0 = hook0;
        m_Hook1 = hook1;
    }

    void SetBodies(rigidbody* body0, rigidbody* body1)
    {
        m_Body0 = body0;
        m_Body1 = body1;
    }

    void SetPulley(rigidbody* pulley, int32_t element, const qzvector3d& point)
    {
        m_Pulley = pulley;
        m_PulleyN = element;
        m_FixedPointPulley = point;
    }

private:
    static qzvector3d Load(const double* a, int32_t i) { return {a[3 * i], a[3 * i + 1], a[3 * i + 2]}; }

    static void Store(double* a, int32_t i, const qzvector3d& v)
    {
        a[3 * i] = v.x;
        a[3 * i + 1] = v.y;
        a[3 * i + 2] = v.z;
    }

    // The force pass; holders are pushed only from the integrator's evaluations, never from StepAccepted.
    void ComputeForces(double t, bool pushHolders);
    void MoveDrivenElements(bool withVelocities);
    void AddSegmentForces(const qzvector3d& wind);
    void RunWinch();
    void AddContactForce(const qzcontact& contact, int32_t i);
    bool Allocate();
    // TotalLength, TotalMass, Elongation and MinimumLength divide the constants: one that is not a positive
    // number is logged and replaced with the last accepted one (the default at first).
    void CheckProperties();

    // Properties, in storage order.
    int32_t m_NumElements = 20;
    double m_TotalLength = 50.0;                            // m
    double m_TotalMass = 0.1;                               // kg
    double m_Elongation = 0.1;                              // relative stretch at MaximumForce
    double m_MaximumForce = 1000.0;                         // N
    double m_MinimumLength = 10.0;                          // m
    double m_Radius = 0.01;                                 // m
    double m_Accepted[4] = {50.0, 0.1, 0.1, 10.0};          // CheckProperties' last good values, in its order
    rigidbody* m_Body0 = nullptr;                           // not owned
    rigidbody* m_Body1 = nullptr;                           // not owned; carries the drum
    qzvector3d m_FixedPoint0;                               // m, model coordinates until Initialise, then Body0's frame
    qzvector3d m_FixedPoint1;                               // m, drum centre, likewise on Body1
    hook* m_Hook0 = nullptr;                                // not owned, possibly of another model
    hook* m_Hook1 = nullptr;                                // not owned
    double m_WinchWidth = 0.0;                              // m
    double m_WinchRadius = 0.0;                             // m
    double m_MaxDragSpeed = 0.0;                            // m/s
    double m_MaxDragForce = 1.0;                            // N
    double m_SlowDownAngle = 0.0;                           // deg, 0: no slow-down
    double m_StopAngle = 90.0;                              // deg
    int32_t m_EngineMode = 0;                               // below 1 the linear law, else the engine law
    qzvector3d m_StandardDragDistance = {1000.0, 0.0, 0.0}; // m, for the winch aid only
    double m_SidewaysMoveFactor = 0.004;                    // m per drum revolution
    double m_CollisionRadius = 0.01;                        // m
    rigidbody* m_Pulley = nullptr;                          // not owned
    qzvector3d m_FixedPointPulley;                          // m, Pulley's own frame
    int32_t m_PulleyN = -1;
    double m_PulleyRadius = 0.1; // m, kept for the definition
    bool m_HandleLongRopes = true;
    bool m_KeepRopeAboveGround = true;
    double m_RepellConstant = 0.0;
    double m_RotationDamping = 0.0; // N m s
    bool m_UseParameterAutomatic = false;
    double m_AircraftMassPreset[4] = {};    // kg, ascending
    double m_DragForcePreset[4] = {};       // N
    double m_RopeMassPreset[4] = {};        // kg
    double m_RopeRadiusPreset[4] = {};      // m
    double m_RopeForcePreset[4] = {};       // N
    double m_ElongationPreset[4] = {};      // -
    double m_DragSpeedFactorPreset[4] = {}; // -
    double m_StartUpTime = 0.0;             // s
    double m_StartUpDragForce = 0.0;        // N
    double m_SlideOutAngle = 0.0;           // deg

    // Internal fields.
    qzlist<qzcontactsolver_sphere*> m_Contacts; // one per element, owned
    double* m_Buffer = nullptr;                 // owned; every per-element array below lives in it
    int32_t m_Count = 0;                        // N as allocated
    bool m_PulleyUsable = false;                // PulleyN within 1 … N − 2
    double* m_Positions = nullptr;              // m, [N][3], world
    double* m_Velocities = nullptr;             // m/s
    double* m_ElementForce = nullptr;           // N
    double* m_SegmentForce = nullptr;           // N, spring force of segment i
    double m_CurrentLength = 0.0;               // m, state
    double m_SwitchedOn = 0.0;                  // winch level, 0 … 1
    double* m_SegmentLength = nullptr;          // m, rest lengths
    double m_ReelSpeed = 0.0;                   // m/s, negative reels in
    double m_SwitchedOnTime = 0.0;              // s, state
    double m_DrumOffset = 0.0;                  // m, state
    double m_DrumShiftRate = 0.0;               // m/s
    double m_DrumDirection = 1.0;
    double* m_ElementMass = nullptr;     // kg
    double* m_InverseMass = nullptr;     // 1/kg
    double* m_SpringConstant = nullptr;  // N/m, negative
    double* m_DampingConstant = nullptr; // N s/m, negative
    double m_StabilityDamping = 0.02;
    double m_PulleySideLength = 5.0;          // m
    double m_ContactStiffnessFactor = 1000.0; // N per kg and unit of relative depth
    qzvector3d m_ReleasePointStart;           // m, world
    qzvector3d m_ReleasePointEnd;             // m, world
    double m_DragFactor = 0.0;                // per metre of radius
    int32_t m_CentersID = 0;
    int32_t m_AngleID = 0;
    double m_AircraftVMin = 0.0;     // m/s
    double m_AircraftMass = 0.0;     // kg
    double m_AircraftWingspan = 0.0; // m
    double m_DragSpeedRatio = 0.0;
    qzrandomgenerator m_Random; // the zigzag's draws, seeded anew at every layout
};
