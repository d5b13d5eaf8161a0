#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;
class rigidbody;

// What the gas-turbine cycle engines share: the properties and outputs, the continuous states (two spool speeds,
// four plenum pressures, pt4 carried as a state, and the fuel state of the eight-state engines), the station values
// each cycle step leaves for its outputs, the air data at the inlet and the thrust on the body. Not a type of its
// own: turbojet, turbofan and turboshaft register themselves and give the cycle step. Owned by its model; compute
// thread during the step.
class qzgasturbine : public qzuniverse
{
public:
    // The state order every engine shares; the fuel state only in the eight-state engines.
    enum state : int
    {
        kHighSpeed,
        kLowSpeed,
        kPressure23,
        kPressure3,
        kPressure4,
        kPressure45,
        kPressure5,
        kFuel,
        kStateLimit
    };

    explicit qzgasturbine(int stateCount);
    ~qzgasturbine() override = default;

    void AccumulateSummary(qzmodel_summary& summary) override;
    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    // The states a cycle step assigns rather than integrates (pt4, and the variant's) follow the accepted step, so
    // that they and their outputs hold between steps and in snapshots.
    void StepAccepted(double* y) override;
    void ApplyScale(double lengthFactor, double massFactor) override; // MaximumThrust × m·s³
    void Initialise() override;
    void RegisterMessages(qzmodel& model) override;

    // The ids of "<Name>.RotationAngle", ".RotationSpeed" and ".Percentage"; nothing writes them.
    void RegisterMessageNames(qzmessage_names& names);

    // The published shaft functions of the thrust engines: sums that no cycle reads.
    void AddTorque(double torque) { m_TorqueSum += torque; }

    void AddInertia(double inertia) { m_InertiaSum += inertia; }

    virtual double GetN1() const = 0;
    virtual double GetN2() const = 0;

    double GetState(int index) const { return *StateField(index); }

    double GetRate(int index) const { return m_Rates[index]; }

    double GetThrust() const { return m_Thrust; } // N, the cycle's

    const qzvector3d& GetForce() const { return m_Force; } // N, world, applied by the last Compute

    double GetCompressorPower() const { return m_CompressorPower; } // W

    double GetFanPower() const { return m_FanPower; } // W

    double GetHighTurbinePower() const { return m_HighTurbinePower; } // W

    double GetLowTurbinePower() const { return m_LowTurbinePower; } // W

    double GetFanFlow() const { return m_FanFlow; } // kg/s

    double GetCompressorFlow() const { return m_CompressorFlow; } // kg/s

    double GetHighTurbineFlow() const { return m_HighTurbineFlow; } // kg/s

    double GetLowTurbineFlow() const { return m_LowTurbineFlow; } // kg/s

    double GetNozzleFlow() const { return m_NozzleFlow; } // kg/s, the (core) nozzle

    double GetBypassFlow() const { return m_BypassFlow; } // kg/s, the bypass nozzle (turbofan)

    double GetAxialSpeed() const { return m_AxialSpeed; } // m/s, of the last Compute

    double GetAmbientPressure() const { return m_AmbientPressure; } // Pa, of the last Compute

    double GetTemperature23() const { return m_Temperature23; } // K, fan exit

    double GetPressure2() const { return m_Pressure2; } // Pa

    double GetTemperature(int station) const; // K: the total temperature at 2, 3, 4, 45, 5 or 9; 0 otherwise

    double GetFuelFlow() const { return m_FuelFlow; }

    double GetMaximumThrust() const { return m_MaximumThrust; }

protected:
    // The property runs in their order: the four speed outputs; the two published shaft functions (turbofan,
    // turbojet); Body and ThrottleControl; the run every engine ends with.
    static void DeclareSpeedOutputs(qztype& type);
    static void DeclareShaftFunctions(qztype& type);
    static void DeclareBodyAndThrottle(qztype& type);
    static void DeclareCommonRun(qztype& type);

    template <double qzgasturbine::*Field> static double ReadField(const void* object)
    {
        return static_cast<const qzgasturbine*>(object)->*Field;
    }

    // The free stream at the inlet: p0 and T0 at the body, the axial speed along the (unnormalised) engine axis;
    // Tt2 and pt2 follow. False without a body: the engine stays inert.
    bool ReadInlet();
    // The applied thrust along the unnormalised engine axis at the point of application; a non-finite thrust pushes
    // nothing.
    void ApplyThrust(double thrust);

    // The variant's assigned states besides pt4, set from the accepted states.
    virtual void FollowAssignedStates() {}

    double* StateField(int index);
    const double* StateField(int index) const;

    double GetThrottle() const; // the throttle input clamped to 0..1

    int m_StateCount = 7;
    double m_HighSpeed = 0.0;  // rad/s, ωH
    double m_LowSpeed = 0.0;   // rad/s, ωL
    double m_Pressure23 = 0.0; // Pa, pt23
    double m_Pressure3 = 0.0;  // Pa
    double m_Pressure4 = 0.0;  // Pa, assigned by every cycle step
    double m_Pressure45 = 0.0; // Pa
    double m_Pressure5 = 0.0;  // Pa
    double m_Fuel = 0.0;       // fuel-to-air state of the eight-state engines
    double m_Rates[kStateLimit] = {};
    double m_TorqueSum = 0.0;  // N·m, cleared by SetStates, read by nothing
    double m_InertiaSum = 0.0; // kg·m², likewise
    double m_Command = 500.0;  // rad/s, the turbofan governor's low-pressure speed command

    // Station values of the last cycle step (they survive a reset until the next one).
    double m_Pressure2 = 0.0;          // Pa
    double m_Pressure9 = 0.0;          // Pa
    double m_Temperature2 = 0.0;       // K, total
    double m_Temperature3 = 0.0;       // K
    double m_Temperature4 = 0.0;       // K
    double m_Temperature45 = 0.0;      // K
    double m_Temperature5 = 0.0;       // K
    double m_Temperature9 = 0.0;       // K
    double m_Temperature23 = 0.0;      // K, internal
    double m_StaticTemperature2 = 0.0; // K; no cycle computes the static values before the nozzle: they read 0
    double m_StaticTemperature3 = 0.0;
    double m_StaticTemperature4 = 0.0;
    double m_StaticTemperature5 = 0.0;
    double m_StaticTemperature9 = 0.0; // K, at the (core) nozzle exit
    double m_CompressorFlow = 0.0;     // kg/s
    double m_FanFlow = 0.0;            // kg/s
    double m_HighTurbineFlow = 0.0;    // kg/s
    double m_LowTurbineFlow = 0.0;     // kg/s
    double m_NozzleFlow = 0.0;         // kg/s
    double m_BypassFlow = 0.0;         // kg/s
    double m_CompressorPower = 0.0;    // W
    double m_FanPower = 0.0;           // W
    double m_HighTurbinePower = 0.0;   // W
    double m_LowTurbinePower = 0.0;    // W
    double m_FuelFlow = 0.0;           // the variant's fuel output
    double m_Thrust = 0.0;             // N, cycle
    double m_ExitVelocity = 0.0;       // m/s, (core) nozzle
    double m_AmbientPressure = 0.0;    // Pa, p0
    double m_AmbientTemperature = 0.0; // K, T0
    double m_AxialSpeed = 0.0;         // m/s, u

    qzgetinput<double> m_ThrottleControl;
    double m_MaximumThrust = 100.0;          // N; read by the turbofan only
    double m_MaximumRotationSpeed = 10000.0; // stored and published only
    double m_IdleRotationSpeed = 0.0;        // stored and published only
    double m_RotationInertia = 4.0;          // stored and published only
    double m_IdleFraction = 0.2;             // stored and published only
    qzgetinput<double> m_VectorYControl;     // not read
    qzgetinput<double> m_VectorZControl;     // not read
    double m_VectorYAmount = 0.0;            // not read
    double m_VectorZAmount = 0.0;            // not read
    rigidbody* m_Body = nullptr;             // not owned; the engine is inert without one
    qzvector3d m_X0 = {1.0, 0.0, 0.0};       // engine axis, model coordinates, not normalised
    qzvector3d m_Y0 = {0.0, 1.0, 0.0};
    qzvector3d m_Z0 = {0.0, 0.0, 1.0};
    qzvector3d m_R0; // m, point of application, model coordinates

private:
    qzvector3d m_Axis;       // X0 in body coordinates, from Initialise
    qzvector3d m_AxisY;      // Y0 in body coordinates
    qzvector3d m_AxisZ;      // Z0 in body coordinates
    qzvector3d m_BodyOffset; // m, R0 from the body's reference point, body coordinates
    qzvector3d m_WorldAxis;  // the axis in the world, of the last ReadInlet
    qzvector3d m_Force;      // N, world
    uint32_t m_AngleMessageID = 0;
    uint32_t m_SpeedMessageID = 0;
    uint32_t m_PercentageMessageID = 0;
};
