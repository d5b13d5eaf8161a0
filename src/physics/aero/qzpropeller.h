#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzsetoutput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>
#include <limits>

class airfoil;
class qzmessage_names;

// The per-Compute frame of a propeller disc in world coordinates, shared by the force steps.
struct qzpropeller_disc
{
    qzvector3d hub;       // m, hub offset from the body position
    qzvector3d hubPoint;  // m, hub position
    qzvector3d axisX;     // propeller axis
    qzvector3d axisY;     // first disc axis
    qzvector3d axisZ;     // second disc axis
    qzvector3d wind;      // m/s
    qzvector3d hubAir;    // m/s, air velocity of the hub: v + ω × hub − wind
    double density = 0.0; // kg/m³
};

// What the two blade-element propellers share: the 32 properties (less VariablePitch for the reduced one),
// the induced-velocity and angle states, the damaged byte, the messages, the published members and the
// force steps that both use. Not a type of its own: aeropropeller and propeller register themselves.
// Owned by its model; compute thread during the step, the simulator's thread for messages and edits.
class qzpropeller : public qzuniverse
{
public:
    static constexpr int32_t kStationCount = 8; // blade elements per blade

    qzpropeller();
    ~qzpropeller() override = default;

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void SaveDiscreteState(uint8_t* bytes) override;
    void RestoreDiscreteState(const uint8_t* bytes) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;

    // The ids of "<Name>.RotationSpeed", ".RotationAngle" and ".Damaged" from the model's message-name table.
    void RegisterMessageNames(qzmessage_names& names);

    // The published Damage function; the argument is ignored.
    void Damage(double ignored);

    qzvector3d GetWash() const;     // m/s, world: twice the induced velocity along the axis
    qzvector3d GetPosition() const; // m, hub in the world

    double GetRadius() const { return m_Radius; }

    double GetRotationSpeed() const { return m_RotationSpeed; }

    double GetRotationAngle() const { return m_RotationAngle; }

    double GetInducedVelocity() const { return m_InducedVelocity; }

    double GetThrust() const { return m_Thrust; } // N along the axis, of the last Compute

    double GetShaftTorque() const { return m_ShaftTorque; } // N·m about the axis, of the last Compute

    bool IsDamaged() const { return m_Damaged; }

    rigidbody* GetBody() const { return m_Body; }

    void SetBody(rigidbody* body) { m_Body = body; }

    airfoil* GetAirfoil() const { return m_Airfoil; }

    void SetAirfoil(airfoil* section) { m_Airfoil = section; }

protected:
    // Points Airfoil at the derived class's own default section and sets that section's Cd0 to 0.04.
    void UseDefaultAirfoil(airfoil& section);

    // Declares the properties of both classes in their order; VariablePitch only when asked.
    static void DeclarePropellerMembers(qztype& type, bool variablePitch);

    // Steps 1 to 4 of Initialise: unit axes, body-frame hub and axes, blade table, repaired.
    void InitialiseGeometry();
    // Steps 1 and 2 of Compute: reads Ω; false (v_i decaying, inertia passed on) when nothing more is done.
    bool BeginCompute();
    // Step 3 and 5 and the world axes.
    void MakeDisc(double t, qzpropeller_disc& disc) const;
    // The kStationCount station radii (m) and geometric-pitch slopes Pitch / (2π·r), 16-byte aligned; worked out
    // again only when Radius, CutOut (or Pitch) changed since the last call.
    const double* GetStationRadii();
    const double* GetPitchSlopes();
    // Step 6: forces and moments of every station; radii and slopes (16-byte aligned) are station j's radius and
    // blade slope. bladeSpeed adds Ω·r.
    void SumStations(const qzpropeller_disc& disc, const double* radii, const double* slopes, bool bladeSpeed,
                     qzvector3d& force, qzvector3d& moment) const;
    // Step 8: the in-plane drag of a thrusting disc taken off the force.
    void ApplyLateralDrag(const qzpropeller_disc& disc, double thrust, qzvector3d& force) const;
    // Step 13: the derivative of v_i towards the momentum value for thrust at axial air speed.
    void RelaxInducedVelocity(const qzpropeller_disc& disc, double thrust, double axialSpeed);
    // Step 5 of Initialise for both: −atan(y/x), with the cases of an axis across the model's x.
    void SetSideThrustFromAxis();
    // PropertiesChanged: X0 from SideThrust and DownThrust (mirrored for a backward axis), then Y0 and Z0.
    void RebuildAxes(bool backward);

    qzvector3d m_R0 = {0.0, 0.0, 0.0}; // m, hub, model frame
    qzvector3d m_X0 = {1.0, 0.0, 0.0}; // propeller axis, model frame
    qzvector3d m_Y0 = {0.0, 1.0, 0.0};
    qzvector3d m_Z0 = {0.0, 0.0, 1.0};
    double m_Radius = 0.37;   // m
    double m_Pitch = 0.37;    // m per revolution
    double m_Twist = -0.05;   // slope step from one station to the next
    double m_CutOut = 0.2;    // share of the radius without blade
    double m_Inertia = 0.002; // kg·m²
    double m_LateralDragCoefficient = 0.05;
    rigidbody* m_Body = nullptr;              // not owned
    airfoil* m_Airfoil = nullptr;             // not owned; the class's static default until the definition names one
    qzgetinput<double> m_EngineRotationSpeed; // rad/s
    qzsetoutput<double> m_AddTorque;
    qzsetoutput<double> m_AddInertia;
    qzgetinput<double> m_PitchControl;
    double m_PitchChange = 0.0; // slope per unit of PitchControl
    uint32_t m_NumberBlades = 2;
    double m_AspectRatio = 9.0; // radius over chord
    double m_LateralForceCoefficient = 1.0;
    bool m_Folding = false;
    double m_TorqueReduction = 0.0;
    bool m_LinearTwist = false;
    bool m_VariablePitch = false;
    qzsetoutput<double> m_DamageOnCrash;
    double m_SideThrust = 0.0;          // rad
    double m_DownThrust = 0.0;          // rad
    double m_RotationSpeedStall = 50.0; // rad/s

    qzvector3d m_Hub;                     // m, body frame
    qzvector3d m_AxisX = {1.0, 0.0, 0.0}; // body frame
    qzvector3d m_AxisY = {0.0, 1.0, 0.0};
    qzvector3d m_AxisZ = {0.0, 0.0, 1.0};
    double m_RotationSpeed = 1.0;       // rad/s, read by the last Compute
    double m_RotationAngle = 0.0;       // rad, continuous state 1
    double m_InducedVelocity = 0.0;     // m/s, continuous state 0
    double m_InducedVelocityRate = 0.0; // m/s², of the last Compute
    double m_BladeCos[8] = {1.0, -1.0}; // of 2π·i/N
    double m_BladeSin[8] = {0.0, 0.0};
    double m_Thrust = 0.0;                                           // N
    double m_ShaftTorque = 0.0;                                      // N·m
    bool m_Damaged = false;                                          // the one discrete state byte
    uint32_t m_SpeedMessageID = 0;                                   // "<Name>.RotationSpeed"
    uint32_t m_AngleMessageID = 0;                                   // "<Name>.RotationAngle"
    uint32_t m_DamagedMessageID = 0;                                 // "<Name>.Damaged"
    alignas(16) double m_StationRadii[kStationCount] = {};           // m, for the Radius and CutOut below
    alignas(16) double m_PitchSlopes[kStationCount] = {};            // for the Pitch below and the radii
    double m_RadiiRadius = std::numeric_limits<double>::quiet_NaN(); // m; NaN until the first call
    double m_RadiiCutOut = 0.0;
    double m_SlopesPitch = std::numeric_limits<double>::quiet_NaN(); // m; NaN while the slopes are stale
};
