#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/signal/instrument_testing.h"
#include "physics/signal/magnetic_compass.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
void SetCompassVector(magnetic_compass& compass, const char* key, const qzvector3d& value)
{
    *static_cast<qzvector3d*>(magnetic_compass::GetType().FindProperty(key, 2)->GetAddress(&compass)) = value;
}

// The horizontal direction of the card's y axis from ŷ toward −x̂, rad.
double CardHeading(const rigidbody& card)
{
    return std::atan2(-card.GetAxisY().x, card.GetAxisY().y);
}

double CompassLength(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}

// A compass at the body's reference point with its card, outside any model.
struct Compass
{
    explicit Compass(double maximumTilt = 0.4, const qzvector3d& z0 = {0.0, 0.0, 1.0})
    {
        instrument_PrepareBody(body);
        compass.SetName("Compass");
        compass.SetBody(&body);
        *static_cast<double*>(magnetic_compass::GetType().FindProperty("MaximumTilt", 11)->GetAddress(&compass)) =
            maximumTilt;
        SetCompassVector(compass, "Z0", z0);
        compass.Initialise();
        card = qzuniverse_As<rigidbody>(compass.CreateDependent());
        if (card != nullptr)
        {
            card->Initialise();
        }
    }

    ~Compass() { qzmemory_Destroy(card); }

    rigidbody body;
    magnetic_compass compass;
    rigidbody* card = nullptr;
};
} // namespace

TEST(magnetic_compass, DeclaresItsMembersInOrder)
{
    instrument_ExpectMembers(magnetic_compass::GetType(), {{"Body", 0x10000, "pointer"},
                                                           {"Position", 0x8000000, "float64()"},
                                                           {"MaximumTilt", 0, "float64"},
                                                           {"R0", 0x10, "vector3_float64"},
                                                           {"X0", 0x10, "vector3_float64"},
                                                           {"Y0", 0x10, "vector3_float64"},
                                                           {"Z0", 0x10, "vector3_float64"}});
}

TEST(magnetic_compass, MakesItsCardOnceHangingBelowThePivot)
{
    Compass c(0.4, {0.0, 0.0, 2.0});
    ASSERT_NE(c.card, nullptr);
    EXPECT_EQ(c.card->GetName(), qzstring("CompassCard"));
    EXPECT_EQ(c.card->GetMass(), 0.02);
    EXPECT_EQ(c.card->GetInertiaLength().y, 0.05);
    EXPECT_NEAR(c.card->GetR0().z, -0.001, 1e-15);
    EXPECT_EQ(c.compass.CreateDependent(), nullptr);
    EXPECT_EQ(c.compass.GetPosition(), 0.0);
}

TEST(magnetic_compass, KeepsItsCardAcrossLoadingWritingAndResets)
{
    instrument_ExpectDependentLifecycle<rigidbody>("magnetic_compass", "Compass", "Card", 0.02, {0.3, 0.1, 0.199});
}

TEST(magnetic_compass, CardPointsItsYAxisNorthAndReturnsThere)
{
    // Placed turned 0.7 rad about ẑ, held still: the reset points the card's y along ŷ, and the field brings a card
    // turned away back.
    instrument_model m(instrument_Component("magnetic_compass", "Compass",
                                            {"<[string8][Body][Fuselage]>", "<[vector3][R0][0.2 0 0.1]>"}));
    ASSERT_TRUE(m.run.IsRead());
    m.GetBody().SetHeld(true);
    rigidbody& card = *m.run.Find<rigidbody>("CompassCard");
    m.run.model.Reset({0.0, 0.0, 50.0}, qzmatrix3d::FromAxisAngle(0.7, {0, 0, 1}));
    EXPECT_NEAR(card.GetAxisY().y, 1.0, 1e-12);
    EXPECT_NEAR(card.GetAxisZ().z, 1.0, 1e-12);
    // The field's dip tilts the hanging card a little about x̂; its heading stays.
    m.run.Step(0.0005, 2000);
    EXPECT_NEAR(CardHeading(card), 0.0, 1e-9);
    EXPECT_GT(card.GetAxisY().y, 0.99);

    card.SetMotion(card.GetPosition(), {}, qzquaterniond::FromMatrix3d(qzmatrix3d::FromAxisAngle(0.5, {0, 0, 1})), {});
    m.run.Step(0.0005, 60000);
    EXPECT_NEAR(CardHeading(card), 0.0, 0.01);
}

TEST(magnetic_compass, TiltsFreelyUpToItsMaximumTilt)
{
    // The card tilted by angle about X at its pivot, turning at spin (rad/s) about X: beyond MaximumTilt (a sine)
    // the housing's torque (1 − MaximumTilt/s)·(Zc × Z) acts and the rubbing damper rises from 0.001 to 0.1.
    const struct
    {
        double maximumTilt;
        double angle;
        double tiltTorque; // about X
        double friction;
    } cases[] = {
        {0.4, 0.3, 0.0, 0.001}, {0.4, 0.6, -(std::sin(0.6) - 0.4), 0.1}, {0.05, 0.3, -(std::sin(0.3) - 0.05), 0.001}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.angle);
        Compass k(c.maximumTilt);
        ASSERT_NE(k.card, nullptr);
        const qzquaterniond tilted = qzquaterniond::FromMatrix3d(qzmatrix3d::FromAxisAngle(c.angle, {1, 0, 0}));
        const double spin = 0.5;
        // The pivot where the instrument holds it, moving with it: no spring force.
        k.card->SetMotion({}, {}, tilted, {spin, 0.0, 0.0});
        const qzvector3d lever = k.card->BodyToWorldVector({0.0, 0.0, 0.001});
        k.card->SetMotion(qzbodymath_Scale(lever, -1.0), qzbodymath_Cross(lever, {spin, 0.0, 0.0}), tilted,
                          {spin, 0.0, 0.0});
        k.card->ClearAccumulators();
        k.compass.Compute(0.0);
        EXPECT_NEAR(CompassLength(k.card->GetForce()), 0.0, 1e-12);
        const qzvector3d magnetic =
            qzbodymath_Scale(qzbodymath_Cross(k.card->GetAxisY(), k.compass.GetMagneticField()), 0.00001);
        const qzvector3d torque = k.card->GetTorque();
        EXPECT_NEAR(torque.x - magnetic.x, c.tiltTorque - 0.1 * c.friction * spin, 1e-12);
        EXPECT_NEAR(torque.y - magnetic.y, 0.0, 1e-12);
    }
}

TEST(magnetic_compass, InstrumentAxisAlongTheFieldStillGivesTheCardAnOrientation)
{
    // Z0 along m: m × Z vanishes, the card takes the part of the instrument's Y across Z instead.
    Compass k(0.4, {0.0, 1.0, -1.0});
    ASSERT_NE(k.card, nullptr);
    k.compass.AfterReset();
    const qzvector3d x = k.card->GetAxisX();
    const qzvector3d y = k.card->GetAxisY();
    EXPECT_TRUE(std::isfinite(x.x) && std::isfinite(y.y));
    EXPECT_NEAR(x.y, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(x.z, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(qzbodymath_Dot(x, y), 0.0, 1e-12);
    EXPECT_NEAR(qzbodymath_Dot(k.card->GetAxisZ(), qzvector3d{0.0, std::sqrt(0.5), -std::sqrt(0.5)}), 1.0, 1e-12);
    k.compass.Compute(0.0);
    EXPECT_TRUE(std::isfinite(k.card->GetTorque().x));
}

TEST(magnetic_compass, WithoutBodyOrCardIsInert)
{
    qztest_logcapture log;
    magnetic_compass loose;
    loose.SetName("Compass");
    loose.Initialise();
    EXPECT_EQ(log.Count("WARNING: magnetic_compass 'Compass' has no Body;"), 1) << log.GetText();
    EXPECT_EQ(loose.CreateDependent(), nullptr);
    loose.AfterReset();
    loose.Compute(0.0);

    rigidbody body;
    instrument_PrepareBody(body);
    magnetic_compass bare;
    bare.SetBody(&body);
    bare.Initialise();
    bare.AfterReset();
    bare.Compute(0.0);
    EXPECT_EQ(bare.GetPosition(), 0.0);
    EXPECT_EQ(CompassLength(body.GetTorque()), 0.0);
}
