/*
 * Checks how a wing section turns a flow direction, an attached-flow switch, a flap angle and an
 * optional stall memory into lift, drag and moment coefficients. Many expected values are worked
 * out by hand from the default coefficient set, so changing a default breaks several tests at
 * once. Without a memory, an evaluation blends the attached and separated sets by the weight of
 * the current flow; with one, it blends by the stored weight and then overwrites it. Further tests
 * hold the batch form against single calls and cover clamping, copying, extreme inputs and heap
 * use.
 */
#include "core/memory/qzmemory.h"
#include "core/types/qzmemberbase.h"
#include "physics/aero/airfoil.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The editor's convention: positive angle of attack θ gives x = cos θ, n = −sin θ.
airfoil_coefficients AtAngle(const airfoil& foil, double theta, double attachedSwitch = 11.0)
{
    // With the default set this sign makes lift positive at a positive angle: n = −0.1 in
    // separated flow gives Cl = 2.4 · 0.1 = 0.24.
    return foil.GetCoefficients(std::cos(theta), -std::sin(theta), attachedSwitch, 0.0);
}

// Looks a coefficient up by its registered key and returns a pointer straight into foil, or null
// for an unknown key. The cast takes the member for a double, so use it only for keys of that type
// and only while foil lives.
double* Property(airfoil& foil, const char* key)
{
    qzmemberbase* member = foil.GetObjectType().FindProperty(key, std::strlen(key));
    return member != nullptr ? static_cast<double*>(member->GetAddress(&foil)) : nullptr;
}
} // namespace

TEST(airfoil, IsCreatedByNameWithDefaultsFlagsAndNoStates)
{
    // The rows must stand in the order of airfoil_coefficient, because the loop below uses one
    // index for both the row and the enum. A coefficient inserted into the enum needs its row at
    // the same place.
    struct Row
    {
        const char* key;
        double value;
        uint32_t flags;
    };

    // clang-format off
    const Row rows[] = {
        {"Cl0", 0.0, 0x7},           {"Cd0", 0.01, 0x7},            {"Cm0", 0.0, 0x7},
        {"ClAlpha", 6.28, 0x1A4},    {"CdAlpha", 0.4, 0x1A4},       {"CmAlpha", 0.0, 0x1A4},
        {"ClFlap", 1.5, 0x1A4},      {"CdFlap", 0.0, 0x1A4},        {"CmFlap", -0.2, 0x1A4},
        {"Cd0Base", 0.005, 0x0},     {"ClAlphaBase", 2.4, 0x1A0},   {"CdAlphaBase", 1.8, 0x1A0},
        {"CmAlphaBase", -0.45, 0x1A0}, {"ClFlapBase", 0.0, 0x1A0},  {"AttachedCenter", 0.0, 0x97},
        {"AttachedRange", 0.15, 0x97}, {"StallRange", 0.2, 0x97},   {"AttachedCenterFlap", -0.12, 0x0},
    };
    // clang-format on
    const char* name = "airfoil";
    qztyped_pointer made = qzuniverse::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(made.object, nullptr);
    auto* foil = static_cast<airfoil*>(made.object);
    EXPECT_EQ(&foil->GetObjectType(), &qztype::Get<airfoil>());
    EXPECT_TRUE(foil->GetObjectType().IsDerivedFrom(qzuniverse::GetType()));
    EXPECT_EQ(foil->GetContinuousStateCount(), 0);
    EXPECT_EQ(foil->GetDiscreteStateSize(), 0);
    EXPECT_TRUE(foil->GetName() == qzstring("Default"));
    for (uint32_t i = 0; i < airfoil::kCoefficientCount; ++i)
    {
        const Row& row = rows[i];
        SCOPED_TRACE(row.key);
        const qzmemberbase* member = foil->GetObjectType().FindProperty(row.key, std::strlen(row.key));
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->GetFlags(), row.flags);
        EXPECT_EQ(member->GetValueType(), &qztype::Get<double>());
        // The value is read by two paths, the registered address here and the enum index below, so
        // a key bound to a field with another default is noticed.
        EXPECT_EQ(*Property(*foil, row.key), row.value);
        EXPECT_EQ(foil->GetCoefficient(static_cast<airfoil_coefficient>(i)), row.value);
    }
    // The registry hands out a bare pointer, so the test has to destroy the object itself.
    qzmemory_Destroy(foil);
}

TEST(airfoil, MatchesTheWorkedCases)
{
    const airfoil foil;

    struct Case
    {
        const char* what;
        double x, n, s, f;
        airfoil_coefficients expected;
    };

    // The flow direction is a unit vector, so n = −0.25 goes with x = √(1 − 0.0625) ≈ 0.968.
    const double c = std::sqrt(1.0 - 0.0625);
    // Attached flow needs a switch of at least 1; both 0.999 and NaN give the separated set. For
    // 0.999 and n = −0.1 that is Cl = 2.4 · 0.1 = 0.24, Cd = 0.005 + 1.8 · 0.01 = 0.023 and Cm =
    // −0.45 · 0.1 = −0.045.
    const Case cases[] = {
        {"zero flow angle", 1.0, 0.0, 11.0, 0.0, {0.0, 0.01, 0.0}},
        // d = 0.25, w = 0.5: half attached (6.28 · 0.25) and half separated (2.4 · 0.25).
        {"sin 0.25", c, -0.25, 11.0, 0.0, {1.085, 0.5 * 0.035 + 0.5 * 0.1175, 0.5 * -0.1125}},
        {"switch 1 allows attached flow", 1.0, 0.0, 1.0, 0.0, {0.0, 0.01, 0.0}},
        {"switch 0 forces separated flow", 1.0, 0.0, 0.0, 0.0, {0.0, 0.005, 0.0}},
        {"switch below 1", 1.0, -0.1, 0.999, 0.0, {0.24, 0.005 + 1.8 * 0.01, -0.045}},
        {"switch not a number", 1.0, 0.0, kNaN, 0.0, {0.0, 0.005, 0.0}},
        {"x = 0 is separated without memory", 0.0, -1.0, 11.0, 0.0, {2.4, 1.805, -0.45}},
        // Flap 0.1 inside the band: Cl0 + 1.5 · 0.1, CdFlap 0, CmFlap −0.2.
        {"flap term", 1.0, 0.0, 11.0, 0.1, {0.15, 0.01, -0.02}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        const airfoil_coefficients r = foil.GetCoefficients(k.x, k.n, k.s, k.f);
        EXPECT_NEAR(r.Cl, k.expected.Cl, 1e-12);
        EXPECT_NEAR(r.Cd, k.expected.Cd, 1e-12);
        EXPECT_NEAR(r.Cm, k.expected.Cm, 1e-12);
    }
}

// A negative x means that the air arrives at the trailing edge. The flap then counts with the
// opposite sign, so the 0.2 passed in acts as −0.2 in both coefficient sets and in the stall
// centre.
TEST(airfoil, TrailingEdgeFlowFlipsTheFlapAndMovesTheSeparatedMoment)
{
    airfoil foil;
    foil.SetCoefficient(airfoil_coefficient::ClFlapBase, 1.0);
    const double x = -0.8;
    const double n = 0.1;
    const double flap = 0.2;
    // Separated only (x < 0 without memory): Cl_s = 1 · (−0.2) − 2.4 · 0.1.
    const double cls = -0.2 - 0.24;
    const airfoil_coefficients r = foil.GetCoefficients(x, n, 11.0, flap);
    EXPECT_NEAR(r.Cl, cls, 1e-12);
    EXPECT_NEAR(r.Cd, 0.005 + 1.8 * 0.01, 1e-12);
    // In reversed separated flow the moment also gets −0.5 · x² · Cl from the lift: 0.045 + 0.5 ·
    // 0.64 · 0.44 = 0.1858.
    EXPECT_NEAR(r.Cm, 0.45 * 0.1 - 0.5 * x * x * cls, 1e-12);

    // The stall centre moves with the flipped flap too: c = −0.12 · (−0.2) = 0.024, so at n = c + 0.25 the
    // weight is exactly one half (it would be 0.26... with the flap unflipped).
    double memory = 0.0;
    // The returned coefficients are dropped, since this call is made for the weight it leaves in
    // memory.
    foil.GetCoefficients(x, 0.024 + 0.25, 11.0, flap, &memory);
    EXPECT_NEAR(memory, 0.5, 1e-12);

    // With a memory of 1 the attached set shows the flipped flap: Cl0 + 1.5 · (−0.2) − 6.28 · 0.1.
    memory = 1.0;
    const airfoil_coefficients attached = foil.GetCoefficients(x, n, 11.0, flap, &memory);
    EXPECT_NEAR(attached.Cl, -0.3 - 0.628, 1e-12);
    // CmFlap times the flipped flap, −0.2 · −0.2 = 0.04. The lift-dependent part of the separated
    // moment does not appear in the attached set.
    EXPECT_NEAR(attached.Cm, 0.04, 1e-12);
}

// A call with a memory blends by the weight stored before it and only then stores the weight of
// its own flow. If the store came first, the first call below would return Cd 0.01 instead of
// 0.005.
TEST(airfoil, MemoryLagsTheWeightByOneCall)
{
    const airfoil foil;
    double memory = 0.0;
    // First call: the old weight 0 gives the separated values, and the memory takes the weight 1 of n = 0.
    const airfoil_coefficients first = foil.GetCoefficients(1.0, 0.0, 11.0, 0.0, &memory);
    EXPECT_DOUBLE_EQ(first.Cd, 0.005);
    EXPECT_DOUBLE_EQ(memory, 1.0);
    const airfoil_coefficients second = foil.GetCoefficients(1.0, 0.0, 11.0, 0.0, &memory);
    EXPECT_DOUBLE_EQ(second.Cd, 0.01);

    // At x = 0 the stored weight is used (not forced to 0) and the memory still receives the new weight.
    memory = 0.7;
    const airfoil_coefficients side = foil.GetCoefficients(0.0, -1.0, 11.0, 0.0, &memory);
    // This is 4.396 + 0.72 = 5.116. The flow at n = −1 lies far outside the band, which ends at
    // 0.15 + 0.2 = 0.35, so the weight stored afterwards is 0.
    EXPECT_NEAR(side.Cl, 0.7 * 6.28 + 0.3 * 2.4, 1e-12);
    EXPECT_DOUBLE_EQ(memory, 0.0);

    // The switch overrides the stored weight, and the memory is written all the same.
    memory = 1.0;
    EXPECT_DOUBLE_EQ(foil.GetCoefficients(1.0, 0.0, 0.0, 0.0, &memory).Cd, 0.005);
    EXPECT_DOUBLE_EQ(memory, 1.0);
}

// The batch form gives bit for bit what one call per flow gives: one shared section (step 0) or one section per flow
// (step 1), with and without flaps and stall memories, attached flow allowed or not, an odd count, and pairs of flows
// that differ in direction (trailing edge first, NaN), stall band, weight and finiteness.
TEST(airfoil, BatchGivesTheSingleCallsResults)
{
    constexpr int32_t kCount = 9;
    airfoil sections[kCount];
    // The altered sections come into play only with step 1; with step 0 every flow uses
    // sections[0], which keeps the defaults. The StallRange of 0 at index 5 brings in the case
    // where the weight jumps.
    sections[1].SetCoefficient(airfoil_coefficient::ClAlpha, 5.0);
    sections[2].SetCoefficient(airfoil_coefficient::AttachedRange, 0.05);
    sections[5].SetCoefficient(airfoil_coefficient::StallRange, 0.0);
    const double x[kCount] = {0.9, -0.8, 0.1, 1.0, kNaN, 0.0, 0.7, 0.95, -0.3};
    const double n[kCount] = {-0.1, 0.3, -0.99, 0.0, 0.2, 0.1, 0.26, kInf, 0.02};
    const double flap[kCount] = {0.2, -0.1, 0.4, 0.0, 0.1, -0.3, 0.05, 0.0, 0.3};
    const double memoryBefore[kCount] = {0.25, 0.5, 1.0, 1.0, 1.0, 1.0, 0.75, 1.0, 1.0};
    // Results are compared as bit patterns because NaN is unequal to itself, while −0.0 equals
    // 0.0. A plain comparison would fail on the first and overlook the second.
    const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    for (const double attachedSwitch : {11.0, 0.5})
    {
        for (const int32_t step : {0, 1})
        {
            for (const bool withFlapAndMemory : {false, true})
            {
                SCOPED_TRACE(testing::Message() << attachedSwitch << " " << step << " " << withFlapAndMemory);
                double memory[kCount];
                double expectedMemory[kCount];
                // Both arrays start afresh from the same weights in each combination, because the
                // calls overwrite them. When null is passed for the memory, both must keep these
                // values, and the last comparison in the loop still applies.
                std::memcpy(memory, memoryBefore, sizeof(memory));
                std::memcpy(expectedMemory, memoryBefore, sizeof(memory));
                double cl[kCount];
                double cd[kCount];
                double cm[kCount];
                airfoil::GetCoefficients(sections, step, kCount, x, n, attachedSwitch,
                                         withFlapAndMemory ? flap : nullptr, withFlapAndMemory ? memory : nullptr, cl,
                                         cd, cm);
                for (int32_t i = 0; i < kCount; ++i)
                {
                    const airfoil_coefficients one = sections[i * step].GetCoefficients(
                        x[i], n[i], attachedSwitch, withFlapAndMemory ? flap[i] : 0.0,
                        withFlapAndMemory ? &expectedMemory[i] : nullptr);
                    EXPECT_EQ(bits(cl[i]), bits(one.Cl)) << i;
                    EXPECT_EQ(bits(cd[i]), bits(one.Cd)) << i;
                    EXPECT_EQ(bits(cm[i]), bits(one.Cm)) << i;
                    EXPECT_EQ(bits(memory[i]), bits(expectedMemory[i])) << i;
                }
            }
        }
    }
}

// The weight rises as 8/3 · w² up to w = 0.25, straight through 0.5 in the middle, and as 1 − 8/3
// · (1 − w)² from w = 0.75. For n = 0.2, w is 0.15 / 0.2 = 0.75 and the weight 1 − 8/3 · 0.0625 =
// 5/6. An n that is not a number counts as fully attached.
TEST(airfoil, AttachedFlowWeightIsASmoothStep)
{
    struct Case
    {
        double n, weight;
    };

    // c = 0, R = 0.15, S = 0.2: w = (0.35 − d) / 0.2.
    const Case cases[] = {{0.0, 1.0},   {0.15, 1.0},
                          {-0.15, 1.0}, {0.2, 1.0 - 8.0 / 3.0 * 0.0625},
                          {-0.25, 0.5}, {0.3, 8.0 / 3.0 * 0.0625},
                          {0.35, 0.0},  {-1.0, 0.0},
                          {kNaN, 1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.n);
        EXPECT_NEAR(airfoil::AttachedFlowWeight(c.n, 0.0, 0.15, 0.2), c.weight, 1e-12);
    }
    // The band follows its centre.
    EXPECT_DOUBLE_EQ(airfoil::AttachedFlowWeight(0.45, 0.1, 0.15, 0.2), 0.0);
    EXPECT_DOUBLE_EQ(airfoil::AttachedFlowWeight(-0.05, 0.1, 0.15, 0.2), 1.0);
}

TEST(airfoil, AttachedFlowWeightJoinsWithEqualValueAndSlope)
{
    const double range = 0.15;
    const double stall = 0.2;
    // Solves w = (range + stall − d) / stall for the distance d, so that the checks can name a
    // place in the band by w. For example, w = 0.25 gives d = 0.35 − 0.05 = 0.3.
    const auto weightAt = [&](double w)
    { return airfoil::AttachedFlowWeight(range + stall - w * stall, 0.0, range, stall); };
    const double h = 1e-6;
    for (const double joint : {0.25, 0.75})
    {
        SCOPED_TRACE(joint);
        // The straight middle part has slope 4/3 and passes through 0.5 at w = 0.5, so the joints
        // lie at 0.5 ∓ 4/3 · 0.25, which is 1/6 and 5/6.
        EXPECT_NEAR(weightAt(joint), joint == 0.25 ? 1.0 / 6.0 : 5.0 / 6.0, 1e-12);
        EXPECT_NEAR(weightAt(joint - h), weightAt(joint), 1e-5);
        EXPECT_NEAR(weightAt(joint + h), weightAt(joint), 1e-5);
        // One-sided quotients show the slope on each side of the joint separately. On the curved
        // side they are off by about 8/3 · h ≈ 2.7e-6, well within the margin of 1e-4.
        const double left = (weightAt(joint) - weightAt(joint - h)) / h;
        const double right = (weightAt(joint + h) - weightAt(joint)) / h;
        EXPECT_NEAR(left, 4.0 / 3.0, 1e-4);
        EXPECT_NEAR(right, 4.0 / 3.0, 1e-4);
    }
    // Flat at both ends, so the weight meets 1 and 0 without a kink.
    EXPECT_NEAR((weightAt(1.0) - weightAt(1.0 - h)) / h, 0.0, 1e-4);
    EXPECT_NEAR((weightAt(h) - weightAt(0.0)) / h, 0.0, 1e-4);
}

TEST(airfoil, StallRangeZeroJumpsWithoutDividing)
{
    // The doubles next to 0.15 pin the jump down to a single rounding step. The edge itself still
    // belongs to attached flow.
    const double below = std::nextafter(0.15, 0.0);
    const double above = std::nextafter(0.15, 1.0);
    EXPECT_EQ(airfoil::AttachedFlowWeight(0.15, 0.0, 0.15, 0.0), 1.0);
    EXPECT_EQ(airfoil::AttachedFlowWeight(below, 0.0, 0.15, 0.0), 1.0);
    EXPECT_EQ(airfoil::AttachedFlowWeight(above, 0.0, 0.15, 0.0), 0.0);
    EXPECT_EQ(airfoil::AttachedFlowWeight(-1.0, 0.0, 0.15, 0.0), 0.0);
}

TEST(airfoil, LiftSlopeMatchesThinAirfoilTheory)
{
    // The wing applies Cl · cos θ; thin-airfoil theory gives 2π per radian at small angles.
    const airfoil foil;
    const double h = 1e-5;
    const double lift = AtAngle(foil, h).Cl * std::cos(h);
    // A central difference over ±h. The default ClAlpha of 6.28 lies about 0.0032 below 2π, which
    // the margin of 0.01 allows for.
    const double slope = (lift - AtAngle(foil, -h).Cl * std::cos(-h)) / (2.0 * h);
    EXPECT_NEAR(slope, 2.0 * std::numbers::pi, 0.01);
}

TEST(airfoil, SymmetricSectionIsOddInLiftAndEvenInDrag)
{
    // The symmetry rests on Cl0, Cm0 and AttachedCenter being 0 by default and on a flap of 0. The
    // angles stay below 90°, so x stays positive and the flap flip and extra moment of reversed
    // flow play no part.
    const airfoil foil;
    for (int degrees = 1; degrees < 90; degrees += 2)
    {
        SCOPED_TRACE(degrees);
        const double theta = degrees * std::numbers::pi / 180.0;
        const airfoil_coefficients up = AtAngle(foil, theta);
        const airfoil_coefficients down = AtAngle(foil, -theta);
        EXPECT_NEAR(up.Cl, -down.Cl, 1e-12);
        EXPECT_NEAR(up.Cd, down.Cd, 1e-12);
        EXPECT_NEAR(up.Cm, -down.Cm, 1e-12);
    }
}

TEST(airfoil, FlatPlateDragLiesInThePublishedRange)
{
    // Normal flow on a flat plate or a thin section: Cd about 1.2 to 2.0 depending on aspect ratio.
    const airfoil_coefficients broadside = AtAngle(airfoil(), std::numbers::pi / 2.0);
    // At n = −1 the weight is 0, so Cd is Cd0Base + CdAlphaBase · n² = 0.005 + 1.8.
    EXPECT_NEAR(broadside.Cd, 1.805, 1e-12);
    EXPECT_GE(broadside.Cd, 1.2);
    EXPECT_LE(broadside.Cd, 2.0);
}

TEST(airfoil, AcceptsAnyInput)
{
    const airfoil foil;
    const double values[] = {kNaN, kInf, -kInf, 0.0, -0.0, 1e308, -1e308, 5e-324};
    for (const double x : values)
    {
        for (const double n : values)
        {
            for (const double other : values)
            {
                double memory = other;
                // The coefficients are not checked here; the calls only have to return for each
                // combination.
                foil.GetCoefficients(x, n, other, other, &memory);
                foil.GetCoefficients(x, n, other, other);
                // The values serve as centre and widths of the band as well, so NaN may come out,
                // but a number outside 0 to 1 may not.
                const double weight = airfoil::AttachedFlowWeight(n, other, x, other);
                EXPECT_TRUE(std::isnan(weight) || (weight >= 0.0 && weight <= 1.0));
            }
        }
    }
}

TEST(airfoil, ClampsEveryCoefficientIntoItsRange)
{
    // In radians, 20° limits AttachedCenter, AttachedRange and StallRange, and 15° below limits
    // AttachedCenterFlap. Both arrays follow the enum's order.
    const double third = std::numbers::pi / 9.0;
    const double twelfth = std::numbers::pi / 12.0;
    // clang-format off
    const double low[airfoil::kCoefficientCount] = {-1, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0, -1, 0, -third, 0, 0, -twelfth};
    const double high[airfoil::kCoefficientCount] = {1, 1, 1, 10, 2, 1, 10, 2, 1, 1, 10, 10, 1, 10, third, third, third, twelfth};
    // clang-format on
    for (uint32_t i = 0; i < airfoil::kCoefficientCount; ++i)
    {
        SCOPED_TRACE(i);
        const auto index = static_cast<airfoil_coefficient>(i);
        EXPECT_NEAR(airfoil::GetCoefficientLowerBound(index), low[i], 1e-15);
        EXPECT_NEAR(airfoil::GetCoefficientUpperBound(index), high[i], 1e-15);

        // NaN goes to the lower bound, just as −∞ does. The last entry is the middle of the range,
        // for example 5 for ClAlpha with 0 to 10, and must come through unchanged.
        const struct
        {
            double in, out;
        } cases[] = {{kNaN, low[i]},  {-kInf, low[i]},          {low[i] - 1.0, low[i]},
                     {kInf, high[i]}, {high[i] + 1.0, high[i]}, {0.5 * (low[i] + high[i]), 0.5 * (low[i] + high[i])}};

        for (const auto& c : cases)
        {
            airfoil foil;
            foil.SetCoefficient(index, c.in);
            foil.ClampCoefficients();
            EXPECT_NEAR(foil.GetCoefficient(index), c.out, 1e-15);
        }
    }
    // The defaults already lie inside.
    airfoil foil;
    const airfoil reference;
    foil.ClampCoefficients();
    for (uint32_t i = 0; i < airfoil::kCoefficientCount; ++i)
    {
        const auto index = static_cast<airfoil_coefficient>(i);
        EXPECT_EQ(foil.GetCoefficient(index), reference.GetCoefficient(index));
    }
}

// Clamping is a separate step that evaluation does not perform. A caller who wants the limits
// respected has to call ClampCoefficients first.
TEST(airfoil, UsesOutOfRangeCoefficientsAsGiven)
{
    airfoil foil;
    foil.SetCoefficient(airfoil_coefficient::Cd0, 3.0); // above the editing range of 1
    EXPECT_DOUBLE_EQ(foil.GetCoefficients(1.0, 0.0, 11.0, 0.0).Cd, 3.0);
}

TEST(airfoil, CopiesAndIndexesTheWholeSet)
{
    airfoil source;
    for (uint32_t i = 0; i < airfoil::kCoefficientCount; ++i)
    {
        // Each index gets its own value, from 0.01 to 0.18, so a swapped or skipped coefficient
        // shows up.
        source.SetCoefficient(static_cast<airfoil_coefficient>(i), 0.01 * (i + 1));
    }
    airfoil copy;
    copy.CopyCoefficients(source);
    for (uint32_t i = 0; i < airfoil::kCoefficientCount; ++i)
    {
        EXPECT_EQ(copy.GetCoefficient(static_cast<airfoil_coefficient>(i)), 0.01 * (i + 1));
    }
    EXPECT_TRUE(copy.GetName() == qzstring("Default")); // coefficients only
    // One past the last valid index: the write must be ignored and the read must give 0 rather
    // than 5.0.
    const auto outside = static_cast<airfoil_coefficient>(airfoil::kCoefficientCount);
    copy.SetCoefficient(outside, 5.0);
    EXPECT_EQ(copy.GetCoefficient(outside), 0.0);
}

TEST(airfoil, GetCoefficientsAllocatesNothing)
{
    const airfoil foil;
    double memory = 0.5;
    const int64_t before = qzmemory_GetAllocationCount();
    double sum = 0.0;
    for (int i = 0; i < 1000; ++i)
    {
        // The angles run from 0 to 9.99 rad, more than a full turn, so forward and reversed,
        // attached and separated flow all occur.
        const double theta = 0.01 * i;
        sum += foil.GetCoefficients(std::cos(theta), -std::sin(theta), 11.0, 0.1, &memory).Cl;
        sum += foil.GetCoefficients(std::cos(theta), -std::sin(theta), 11.0, 0.1).Cd;
    }
    EXPECT_EQ(qzmemory_GetAllocationCount(), before);
    // The sum makes use of the results, and one NaN or infinite coefficient would spoil it.
    EXPECT_TRUE(std::isfinite(sum));
}
