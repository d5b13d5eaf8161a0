#pragma once
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzuniverse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Shared fixtures of the tests of joints and struts between two bodies: member access by key, a body pair with
// one force evaluation, and the check that what a joint puts on the two bodies balances.

template <typename T> T& jointpair_Property(qzuniverse& object, const char* key)
{
    qzmemberbase* member = object.GetObjectType().FindProperty(key, std::strlen(key));
    EXPECT_NE(member, nullptr) << key;
    return *static_cast<T*>(member->GetAddress(&object));
}

// The keys of a type's members in registration order.
inline std::vector<std::string> jointpair_MemberNames(const qztype& type)
{
    std::vector<std::string> names;
    for (const qzmemberbase* member : type.GetMembers())
    {
        names.emplace_back(member->GetName().GetText(), member->GetName().GetLength());
    }
    return names;
}

// Body0 at the origin and Body1 at position1, both 1 kg and unturned at load, joined by component C through its
// Body0 and Body1 references.
template <typename C> struct jointpair
{
    explicit jointpair(const qzvector3d& position1 = {1.0, 0.0, 0.0})
    {
        body1.SetR0(position1);
        body0.Initialise();
        body1.Initialise();
        jointpair_Property<rigidbody*>(joint, "Body0") = &body0;
        jointpair_Property<rigidbody*>(joint, "Body1") = &body1;
    }

    // Body1 moved to position (world) with the given motion, then one force evaluation from clear accumulators.
    void Evaluate(const qzvector3d& position, const qzvector3d& velocity = {}, const qzvector3d& spin0 = {},
                  const qzvector3d& spin1 = {})
    {
        body0.SetMotion(body0.GetPosition(), {}, body0.GetOrientation(), spin0);
        body1.SetMotion(position, velocity, body1.GetOrientation(), spin1);
        body0.ClearAccumulators();
        body1.ClearAccumulators();
        joint.Compute(0.0);
    }

    // The force sum and the moment sum about the origin of what the evaluation put on the two bodies.
    qzvector3d NetForce() const { return qzbodymath_Add(body0.GetForce(), body1.GetForce()); }

    qzvector3d NetMoment() const
    {
        qzvector3d moment = qzbodymath_Add(body0.GetTorque(), body1.GetTorque());
        moment = qzbodymath_Add(moment, qzbodymath_Cross(body0.GetPosition(), body0.GetForce()));
        return qzbodymath_Add(moment, qzbodymath_Cross(body1.GetPosition(), body1.GetForce()));
    }

    rigidbody body0;
    rigidbody body1;
    C joint;
};

inline void jointpair_ExpectVector(const qzvector3d& v, const qzvector3d& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

inline bool jointpair_IsFinite(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
