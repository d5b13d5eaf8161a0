#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Shared fixtures of the aerodynamic component tests: a one-body world and a wind service.

// A uniform wind that installs itself as the current service for its lifetime and records the queries.
class aero_wind : public qzwindinterface
{
public:
    explicit aero_wind(const qzvector3d& wind)
        : m_Wind(wind)
    {
        SetCurrent(this);
    }

    void GetWind(qzvector3d& out, double, const qzvector3d& position, uint32_t flags, int32_t objectID,
                 double timeTolerance) override
    {
        out = m_Wind;
        m_Positions.push_back(position);
        m_Flags = flags;
        m_ObjectID = objectID;
        m_Tolerance = timeTolerance;
    }

    qzvector3d m_Wind;
    std::vector<qzvector3d> m_Positions;
    uint32_t m_Flags = 99;
    int32_t m_ObjectID = -99;
    double m_Tolerance = -1.0;
};

// A body of 2 kg at a model position, turned by axes (columns: body axes in model coordinates), moving at v
// and spinning at w. The atmosphere tables are filled first.
inline void aero_PlaceBody(rigidbody& body, const qzvector3d& position, const qzvector3d& v = {},
                           const qzvector3d& w = {}, const qzmatrix3d& axes = qzmatrix3d())
{
    qzatmosphere::FillTables();
    body.SetMass(2.0);
    body.SetR0(position);
    body.SetB0(axes);
    body.Initialise();
    body.SetVelocity(v, w);
}

// The force and torque that one Compute of the component adds to the body (the weight left out).
struct aero_load
{
    qzvector3d force;
    qzvector3d torque;
};

template <typename C> aero_load aero_Compute(rigidbody& body, C& component, double t = 0.0)
{
    std::vector<double> y(rigidbody::kStateCount);
    body.GetStates(y.data());
    body.SetStates(t, y.data()); // clears the accumulators to the weight
    const qzvector3d weight = body.GetForce();
    component.Compute(t);
    return {qzbodymath_Subtract(body.GetForce(), weight), body.GetTorque()};
}

// The registered properties of a type in order, as (key, flags word).
inline std::vector<std::pair<std::string, uint32_t>> aero_Registration(const qztype& type)
{
    std::vector<std::pair<std::string, uint32_t>> keys;
    for (const qzmemberbase* member : type.GetMembers())
    {
        keys.emplace_back(std::string(member->GetName().GetText(), member->GetName().GetLength()), member->GetFlags());
    }
    return keys;
}
