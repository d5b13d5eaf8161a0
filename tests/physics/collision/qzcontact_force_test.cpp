/*
 * Checks qzcontact_Force, which turns one contact into a spring and damping force on a body. Each
 * test builds a moving_body, ties a test_record with known constants to it, passes a contact given
 * relative to the body, and compares the force with one worked out by hand. The partner tests add
 * a second body and record, whose constants, velocity and consent enter the result.
 */
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/qzcontact.h"
#include "physics/collision/qzcontact_force.h"
#include "physics/collision/qzcontactsolver.h"

#include <gtest/gtest.h>

namespace
{
// A contact record of fixed constants and body that accepts contacts or refuses them all.
class test_record : public qzcontactsolver
{
public:
    // Both placement arguments are left empty, so the record adds no offset of its own and contact
    // points can be read as offsets from the body.
    test_record(double k, double d, rigidbody* body, bool accepts = true)
        : m_Accepts(accepts)
    {
        SetContactConstants(k, d);
        SetPlacement({}, {}, body);
    }

    int32_t GetKind() const override { return kKindSphere; }

    // Ignores its arguments, so a refusal depends only on how the record was built.
    bool AcceptsContact(const qzcontact&, const qzcontactsolver&, const rigidbody*) const override { return m_Accepts; }

private:
    bool m_Accepts = true;
};

struct moving_body
{
    moving_body(const qzvector3d& position, const qzvector3d& velocity, const qzvector3d& spin)
    {
        body.SetR0(position);
        body.Initialise();
        body.SetVelocity(velocity, spin);
    }

    rigidbody body;
};

// The tolerance leaves room for rounding only; the expected values are exact by hand.
void ExpectForceVector(const qzvector3d& v, const qzvector3d& expected)
{
    EXPECT_NEAR(v.x, expected.x, 1e-12);
    EXPECT_NEAR(v.y, expected.y, 1e-12);
    EXPECT_NEAR(v.z, expected.z, 1e-12);
}
} // namespace

TEST(qzcontact_Force, AtRestOnlyTheSpringPushes)
{
    moving_body hull({0.0, 0.0, 1.0}, {}, {});
    test_record record(1000.0, 50.0, &hull.body);
    const qzcontact point{{0.0, 0.0, -0.5}, {0.0, 0.0, 1.0}, -0.02, 0};
    // Starts from non-zero values to show that the function overwrites the vector instead of
    // adding to it.
    qzvector3d force = {9.0, 9.0, 9.0};
    const qzvector3d& result = qzcontact_Force(force, point, record, hull.body, nullptr);
    EXPECT_EQ(&result, &force);
    ExpectForceVector(force, {0.0, 0.0, 20.0}); // -k d n with the static list's negative depth
}

TEST(qzcontact_Force, DampsFullyAlongTheNormalAndATenthAcross)
{
    // Point velocity v + w x r = (1, 0, -2) + (0, 0, 1) x (1, 0, 0) = (1, 1, -2).
    moving_body hull({}, {1.0, 0.0, -2.0}, {0.0, 0.0, 1.0});
    test_record record(1000.0, 50.0, &hull.body);
    const qzcontact point{{1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 0.0, 0};
    // Depth 0 removes the spring. The normal speed -2 gives -50 * -2 = 100 along z, and the
    // sideways velocity (1, 1, 0) gives -0.1 * 50 = -5 on x and y.
    qzvector3d force;
    qzcontact_Force(force, point, record, hull.body, nullptr);
    ExpectForceVector(force, {-5.0, -5.0, 100.0});
}

TEST(qzcontact_Force, ARefusingPartnerGivesNoForce)
{
    moving_body hull({}, {0.0, 0.0, -3.0}, {});
    moving_body other({0.0, 0.0, -1.0}, {}, {});
    test_record record(1000.0, 50.0, &hull.body);
    test_record partner(1000.0, 50.0, &other.body, false);
    // Depth and falling speed are both non-zero: accepted, this contact would give -300 from the
    // spring and +150 from damping along z. Exact zeros therefore come from the refusal alone.
    const qzcontact deep{{0.0, 0.0, -0.5}, {0.0, 0.0, 1.0}, 0.3, 0};
    qzvector3d force = {1.0, 1.0, 1.0};
    qzcontact_Force(force, deep, record, hull.body, &partner);
    EXPECT_EQ(force.x, 0.0);
    EXPECT_EQ(force.y, 0.0);
    EXPECT_EQ(force.z, 0.0);
}

TEST(qzcontact_Force, PartnersTakeTheSofterConstantsAndPushEachOtherApart)
{
    // Two hulls meeting at the world point (0, 0, 0.5): a at the origin falling, b above it spinning.
    moving_body a({}, {0.0, 0.3, -1.0}, {0.0, 0.0, 0.5});
    moving_body b({0.0, 0.0, 1.0}, {0.2, 0.0, 0.0}, {1.0, 0.0, 0.0});
    // The softer value is chosen for each constant separately: the spring 400 comes from rb and
    // the damping 80 from ra.
    test_record ra(1000.0, 80.0, &a.body);
    test_record rb(400.0, 200.0, &b.body);
    const qzvector3d up = {0.0, 0.0, 1.0};
    // Both offsets name the same world point, 0 + 0.5 and 1 - 0.5, and the normals are opposite,
    // so the two forces must cancel.
    const qzcontact onA{{0.0, 0.0, 0.5}, qzbodymath_Scale(up, -1.0), 0.01, 0};
    const qzcontact onB{{0.0, 0.0, -0.5}, up, 0.01, 0};
    qzvector3d fa;
    qzvector3d fb;
    qzcontact_Force(fa, onA, ra, a.body, &rb);
    qzcontact_Force(fb, onB, rb, b.body, &ra);
    ExpectForceVector(qzbodymath_Add(fa, fb), {});

    // k = 400, c = 80; a's point velocity (0, 0.3, -1) less b's (0.2, 0, 0) + (1, 0, 0) x (0, 0, -0.5).
    const double k = 400.0;
    const double c = 80.0;
    // The spin of a is about z, through the contact point, and adds nothing. The spin of b adds
    // (0, 0.5, 0), so its point moves at (0.2, 0.5, 0).
    const qzvector3d u = {-0.2, -0.2, -1.0};
    const qzvector3d n = qzbodymath_Scale(up, -1.0);
    const double un = qzbodymath_Dot(n, u);
    const qzvector3d tangential = qzbodymath_Subtract(u, qzbodymath_Scale(n, un));
    // Here un = 1, so the normal part is -84 along a downward normal and the tangential factor is
    // -8, which gives (1.6, 1.6, 84).
    const qzvector3d want =
        qzbodymath_Add(qzbodymath_Scale(n, -k * 0.01 - c * un), qzbodymath_Scale(tangential, -0.1 * c));
    ExpectForceVector(fa, want);
}
