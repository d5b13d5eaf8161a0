#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/aero/bladeforce.h"
#include "physics/aero/paddleforce.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/aero/rotorhead.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/power/qzpowertrain_testing.h"

#include <cmath>
#include <numbers>

// A rotor test stand: a held frame, a hub turning clockwise seen from above at a fixed speed, two blades of
// 0.45 m from 0.15 m out to a 0.6 m tip (chord 45 mm) and a flybar with two paddles, all following the prescribed
// turn (the bodies are never stepped) while the rotor head, blades and paddles run through the integrator.
struct rotorstand_load
{
    double thrust = 0.0; // N along the shaft (world z)
    double torque = 0.0; // N·m of the air on the blades about the shaft
};

class rotorstand
{
public:
    static constexpr double kRadius = 0.6;       // m, tip
    static constexpr double kRoot = 0.15;        // m, blade root
    static constexpr double kChord = 0.045;      // m
    static constexpr double kPaddleRadius = 0.2; // m
    static constexpr double kBladeLength = kRadius - kRoot;

    rotorstand(double omega, double collective, const qzvector3d& hub = {0.0, 0.0, 50.0})
        : m_Omega(omega)
        , m_Collective(collective)
        , m_Hub(hub)
    {
        qzatmosphere::FillTables();
        for (rigidbody* body : {&frame, &rotor, &blades[0], &blades[1], &flybar})
        {
            body->SetR0(hub);
            body->Initialise();
        }
        frame.SetHeld(true);
        head.SetBodies(&rotor, &frame, &flybar);
        *qzpowertrain_Property<double>(head, "Radius") = kRadius;
        qzpowertrain_SetInput(head, "CollectiveControl", &m_Collective);
        for (int i = 0; i < 2; ++i)
        {
            forces[i].SetReferences(&blades[i], &head, &bladeforce::GetDefaultAirfoil(), &flybar);
            *qzpowertrain_Property<double>(forces[i], "BladeLength") = kBladeLength;
            *qzpowertrain_Property<double>(forces[i], "BladeArea") = kBladeLength * kChord;
        }
        paddles.SetReferences(&flybar, &head, &paddleforce::GetDefaultAirfoil());
        *qzpowertrain_Property<double>(paddles, "PaddleRadius") = kPaddleRadius;
        Place(0.0);
        head.Initialise();
        forces[0].Initialise();
        forces[1].Initialise();
        paddles.Initialise();
        stepper.Add(&head);
        stepper.Add(&forces[0]);
        stepper.Add(&forces[1]);
        stepper.Add(&paddles);
        stepper.Prepare();
    }

    // The poses and motions of the turning parts at time t: rotor angle φ = −Ωt; blade 1 along Y_R, blade 2
    // along −Y_R, the flybar along X_R, each with X towards its direction of motion.
    void Place(double t)
    {
        const double phi = -m_Omega * t;
        Move(rotor, phi, {});
        Move(blades[0], phi, {-std::sin(phi), std::cos(phi), 0.0}, (kRoot + kRadius) / 2.0);
        Move(blades[1], phi + std::numbers::pi, {std::sin(phi), -std::cos(phi), 0.0}, (kRoot + kRadius) / 2.0);
        Move(flybar, phi - std::numbers::pi / 2.0, {});
    }

    // seconds of prescribed turn in sub-steps of h.
    void Run(double seconds, double h = 0.0002)
    {
        const int steps = static_cast<int>(std::lround(seconds / h));
        for (int i = 0; i < steps; ++i)
        {
            Place(m_Time);
            stepper.Step(h);
            m_Time += h;
        }
        Place(m_Time);
    }

    // One evaluation at the present pose: the sums cleared, the head's, blades' and paddles' Compute.
    rotorstand_load Evaluate()
    {
        double y[rotorhead::kStateCount];
        head.GetStates(y);
        head.SetStates(m_Time, y);
        for (rigidbody& blade : blades)
        {
            blade.ClearAccumulators();
        }
        head.Compute(m_Time);
        forces[0].Compute(m_Time);
        forces[1].Compute(m_Time);
        paddles.Compute(m_Time);
        rotorstand_load load;
        load.thrust = head.GetSums().bladeForce.z;
        for (const rigidbody& blade : blades)
        {
            const qzvector3d arm = qzbodymath_Subtract(blade.GetPosition(), m_Hub);
            load.torque += qzbodymath_Add(qzbodymath_Cross(arm, blade.GetForce()), blade.GetTorque()).z;
        }
        return load;
    }

    double Density() const { return qzatmosphere_GetDensity(m_Hub); }

    double GetOmega() const { return m_Omega; }

    rigidbody frame;
    rigidbody rotor;
    rigidbody blades[2];
    rigidbody flybar;
    rotorhead head;
    bladeforce forces[2];
    paddleforce paddles;
    body_stepper stepper;

private:
    // The body turned by angle about the shaft, its origin out along span by distance, turning with the rotor.
    void Move(rigidbody& body, double angle, const qzvector3d& span, double distance = 0.0)
    {
        const qzvector3d offset = qzbodymath_Scale(span, distance);
        const qzvector3d spin = {0.0, 0.0, -m_Omega};
        body.SetMotion(qzbodymath_Add(m_Hub, offset), qzbodymath_Cross(spin, offset),
                       qzquaterniond::FromMatrix3d(qzmatrix3d::FromAxisAngle(angle, {0.0, 0.0, 1.0})), spin);
    }

    double m_Omega = 0.0;      // rad/s
    double m_Collective = 0.0; // the collective signal
    qzvector3d m_Hub;          // m
    double m_Time = 0.0;       // s
};
