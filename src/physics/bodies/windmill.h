#pragma once
#include "physics/bodies/spinningbody.h"

// A spinning body whose rotor the wind drives about its axis against a drag proportional to its spin:
// Area × (DriveFactor × (a · w) − DragFactor × ω), with a the axis and w the wind at the rotor in world
// coordinates. The spin settles at DriveFactor × (a · w) / DragFactor with the time constant
// Inertia1D / (Area × DragFactor); a wind from behind turns it backwards. Without a wind service the rotor only
// slows down. Owned by its model; compute thread during the physics step.
class windmill : public spinningbody
{
public:
    QZ_DECLARE_COMPONENT(windmill, spinningbody, "windmill");

    static qztype& GetType() { return qztype::Get<windmill>(); }

    static constexpr uint32_t kWindFlags = 4;
    static constexpr double kWindTimeTolerance = 0.001; // s

    void Compute(double t) override; // gyroscopic torque, then drive and drag into the axis torque

private:
    double m_Area = 1.0;        // m²
    double m_DriveFactor = 1.0; // torque per m² and per m/s of wind along the axis
    double m_DragFactor = 1.0;  // torque per m² and per rad/s of spin
};
