/*
 * Settles small ground models on flat, sloped, water-covered and partly missing terrain and checks
 * the poses that come back, then checks triangle alignment, the buried-contact test, the height
 * above ground and the occupied start position. A test that needs terrain keeps a ground_fixture
 * alive for its whole scope and creates it before asking the simulator anything. Pose builds the
 * start matrix, the simulator fills a second one, and Transform carries the model's contact points
 * through that result so that ExpectResting can compare them with the ground function given.
 * Matrices are column-major: the axes start at elements 0, 4 and 8, and the position is in 12 to
 * 14.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "physics/collision/qzcollision_testing.h"
#include "physics/model/qzsimenvironment.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_groundfixture.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsimplayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double kPlacementPi = 3.14159265358979323846;

using ground_fixture = qzsim_groundfixture;

// A model on three wheels of 0.1 m.
qzsim_groundmodel Tricycle()
{
    // A contact point holds the wheel centre in x, y, z and the radius in w. All three centres lie
    // 0.3 under the origin, so upright on ground at height 0 the origin stands at 0.3 + 0.1 = 0.4;
    // the expected heights further down rest on this.
    qzsim_groundmodel model;
    model.name = "tricycle";
    model.half_diagonal = 1.0;
    model.radius = 1.2;
    model.contact_points.PushBack(qzvector4d{1.0, 0.0, -0.3, 0.1});
    model.contact_points.PushBack(qzvector4d{-0.5, 0.4, -0.3, 0.1});
    model.contact_points.PushBack(qzvector4d{-0.5, -0.4, -0.3, 0.1});
    return model;
}

// Three wheels of 0.05 m spread over 2.5 m, on a model small enough for 1 mm drops.
qzsim_groundmodel Wide()
{
    // The long wheelbase makes the tilt finer: a height error of 1 mm over 2.5 m is 0.4
    // milliradian, within the limit of the slope test, while over the tricycle's 1.5 m it would be
    // 0.67.
    qzsim_groundmodel model;
    model.name = "wide";
    model.half_diagonal = 0.5;
    model.contact_points.PushBack(qzvector4d{1.5, 0.0, -0.3, 0.05});
    model.contact_points.PushBack(qzvector4d{-1.0, 1.0, -0.3, 0.05});
    model.contact_points.PushBack(qzvector4d{-1.0, -1.0, -0.3, 0.05});
    return model;
}

// Heading yaw about z, then roll about the forward axis, at the position.
qzmatrix4d Pose(double yaw, double roll, const qzvector3d& position)
{
    // The product is yaw times roll, written to the middle argument of Multiply. A roll about the
    // model's own forward axis leaves the first column alone, so PoseHeading gives back the yaw
    // whatever the roll.
    const qzmatrix3d r = qzmatrix3d::FromAxisAngle(yaw, qzvector3d{0.0, 0.0, 1.0});
    const qzmatrix3d x = qzmatrix3d::FromAxisAngle(roll, qzvector3d{1.0, 0.0, 0.0});
    qzmatrix3d rotation;
    qzmatrix3d::Multiply(r, rotation, x);
    return qzsim::MakePose(rotation, position);
}

// Applies rotation and translation to a point; the bottom row of the matrix is not read, so the
// pose must be affine.
qzvector3d Transform(const qzmatrix4d& pose, const qzvector3d& p)
{
    return {pose.m[0] * p.x + pose.m[4] * p.y + pose.m[8] * p.z + pose.m[12],
            pose.m[1] * p.x + pose.m[5] * p.y + pose.m[9] * p.z + pose.m[13],
            pose.m[2] * p.x + pose.m[6] * p.y + pose.m[10] * p.z + pose.m[14]};
}

// The heading is the direction of the forward axis, the first column, seen from above. It comes
// back between -pi and pi, so yaws to be compared must lie in that range.
double PoseHeading(const qzmatrix4d& pose)
{
    return std::atan2(pose.m[1], pose.m[0]);
}

// Every wheel centre lies within its radius of the ground height under it (and not below by more).
void ExpectResting(const qzsim_groundmodel& model, const qzmatrix4d& placed, double (*ground)(double, double))
{
    for (const qzvector4d& c : model.contact_points)
    {
        // The ground is sampled under the wheel's placed position, not under the start, and the
        // distance is vertical even on a slope.
        const qzvector3d w = Transform(placed, qzvector3d{c.x, c.y, c.z});
        EXPECT_NEAR(w.z - ground(w.x, w.y), 0.0, c.w + 1e-9) << w.x << " " << w.y;
    }
}

// Two NaNs at the same element count as equal, because NaN compares unequal to itself and a pose
// holding one could otherwise never match its own copy.
bool Equal(const qzmatrix4d& a, const qzmatrix4d& b)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!(a.m[i] == b.m[i]) && !(std::isnan(a.m[i]) && std::isnan(b.m[i])))
        {
            return false;
        }
    }
    return true;
}

// The search goes on one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
uint64_t Occurrences(const std::string& text, const std::string& part)
{
    uint64_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    {
        ++count;
    }
    return count;
}
} // namespace

TEST(qzsim_placement, RestsOnFlatGroundKeepingItsHeading)
{
    ground_fixture ground(MakeSquare(-50, -50, 50, 50, 0.0));
    const qzsim_groundmodel model = Tricycle();
    for (double yaw : {0.0, 0.5, -2.0})
    {
        // The start hangs 10 m over the ground, so the height has to change while x and y may
        // drift by no more than 5 cm.
        const qzmatrix4d pose = Pose(yaw, 0.0, qzvector3d{3.0, -4.0, 10.0});
        qzmatrix4d placed;
        ASSERT_TRUE(qzsim::PlaceModelOnGround(model, pose, placed));
        ExpectResting(model, placed, [](double, double) { return 0.0; });
        EXPECT_NEAR(PoseHeading(placed), yaw, 1e-3);
        EXPECT_NEAR(placed.m[10], 1.0, 1e-3);
        EXPECT_NEAR(placed.m[12], 3.0, 0.05);
        EXPECT_NEAR(placed.m[13], -4.0, 0.05);
    }
}

TEST(qzsim_placement, UpsideDownComesOutUprightWithTheSameHeading)
{
    ground_fixture ground(MakeSquare(-50, -50, 50, 50, 0.0));
    const qzsim_groundmodel model = Tricycle();
    const qzmatrix4d pose = Pose(1.0, kPlacementPi, qzvector3d{0.0, 0.0, 3.0});
    // Confirms the premise that the half turn really points the up axis down before the placement
    // is asked to right it.
    ASSERT_NEAR(pose.m[10], -1.0, 1e-12);
    qzmatrix4d placed;
    ASSERT_TRUE(qzsim::PlaceModelOnGround(model, pose, placed));
    EXPECT_NEAR(placed.m[10], 1.0, 1e-3);
    EXPECT_NEAR(PoseHeading(placed), 1.0, 1e-3);
    ExpectResting(model, placed, [](double, double) { return 0.0; });
}

TEST(qzsim_placement, AStartFarBelowTheWorldIsTakenToTheGround)
{
    ground_fixture ground(MakeSquare(-50, -50, 50, 50, 20.0));
    const qzsim_groundmodel model = Tricycle();
    qztest_logcapture log;
    qzmatrix4d placed;
    // The start lies 5020 m under the only surface, so the ground has to be found above the model,
    // and without a warning.
    ASSERT_TRUE(qzsim::PlaceModelOnGround(model, Pose(0.0, 0.0, qzvector3d{1.0, 2.0, -5000.0}), placed));
    ExpectResting(model, placed, [](double, double) { return 20.0; });
    EXPECT_EQ(log.GetText().find("no ground"), std::string::npos);
}

// What cannot be settled stands upright on the ground height under the start, its lowest contact point on it (its
// half-diagonal without any), at height 0 off the ground: never under the world or high above it where a start
// asked for the ground. (Settling itself takes height 0 off the ground, as the contact-point test shows.)
TEST(qzsim_placement, WhatCannotSettleStandsOnTheGroundHeightAtTheStart)
{
    ground_fixture ground(MakeSquare(-50, -50, 50, 50, 3.0));
    // Two contact points are one too few for a triangle to rest on.
    qzsim_groundmodel two = Tricycle();
    two.contact_points.RemoveAt(2);
    qzsim_groundmodel none = Tricycle();
    none.contact_points.Clear();

    const struct
    {
        const char* name;
        // The third case binds this reference to a temporary; brace initialisation of the
        // aggregate extends the temporary's life to that of the array, so it is still valid in the
        // loop.
        const qzsim_groundmodel& model;
        qzvector3d start;
        // Ground height plus the depth of the lowest contact point: 3.0 + 0.3 + 0.1 = 3.4 with two
        // wheels, 3.0 + 1.0 = 4.0 from the half-diagonal without wheels, and 0 + 0.3 + 0.1 = 0.4
        // off the ground.
        double height; // of the origin
        const char* reason;
    } cases[] = {
        {"two contact points", two, {0.0, 0.0, 5.0}, 3.4, "not enough contact points (2)"},
        {"no contact points", none, {1.0, 2.0, 100000.0}, 4.0, "not enough contact points (0)"},
        {"outside the ground, far below",
         Tricycle(),
         {70.0, 8.0, -5000.0},
         0.4,
         "no ground area found for start position (70.00 8.00). strange scenery.  height=2.00"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qztest_logcapture log;
        qzmatrix4d placed;
        // The start is rolled by 0.2, which must be gone from the result, while the yaw of 0.3
        // must survive. A false return still delivers a usable pose here.
        EXPECT_FALSE(qzsim::PlaceModelOnGround(c.model, Pose(0.3, 0.2, c.start), placed));
        EXPECT_NEAR(placed.m[12], c.start.x, 1e-9);
        EXPECT_NEAR(placed.m[13], c.start.y, 1e-9);
        EXPECT_NEAR(placed.m[14], c.height, 1e-9);
        EXPECT_NEAR(placed.m[10], 1.0, 1e-12); // upright
        EXPECT_NEAR(PoseHeading(placed), 0.3, 1e-9);
        EXPECT_NE(log.GetText().find(c.reason), std::string::npos) << log.GetText();
        EXPECT_NE(log.GetText().find("WARNING: model 'tricycle' stands on the ground height at"), std::string::npos);
    }
}

// A float's corners have no radius: they still find the ground, each within one drop step of it.
TEST(qzsim_placement, ContactPointsWithoutRadiusRestOnTheGround)
{
    ground_fixture ground(MakeSquare(-50, -50, 50, 50, 0.03));
    // Four corners at the same depth lie in one plane, so on flat ground all of them can touch at
    // once.
    qzsim_groundmodel floats = Tricycle();
    floats.half_diagonal = 0.4;
    floats.contact_points.Clear();
    for (const double y : {0.25, -0.25})
    {
        for (const double x : {0.4, -0.5})
        {
            floats.contact_points.PushBack(qzvector4d{x, y, -0.22, 0.0});
        }
    }
    qzmatrix4d placed;
    ASSERT_TRUE(qzsim::PlaceModelOnGround(floats, Pose(1.0, 0.0, qzvector3d{5.0, 5.0, 100000.0}), placed));
    for (const qzvector4d& c : floats.contact_points)
    {
        const qzvector3d w = Transform(placed, qzvector3d{c.x, c.y, c.z});
        // With no radius there is no slack downwards: a corner may end up to 2 mm above the
        // surface at 0.03 but not under it.
        EXPECT_GE(w.z, 0.03 - 1e-9);
        EXPECT_LT(w.z, 0.03 + 0.002);
    }
}

TEST(qzsim_placement, SettlesOnWaterAboveTheGround)
{
    ground_fixture ground(MakeSquare(-50, -50, 50, 50, 0.0));
    // The water lies 2.3 m over the ground and above the start at height 1, so the model has to be
    // lifted onto it.
    qzsimenvironment::SetSceneryWater(true, 2.3);
    const qzsim_groundmodel model = Tricycle();
    qzmatrix4d placed;
    ASSERT_TRUE(qzsim::PlaceModelOnGround(model, Pose(0.0, 0.0, qzvector3d{0.0, 0.0, 1.0}), placed));
    // The surface is the float nearest to 2.3, about 5e-8 lower than the double, which is more
    // than the 1e-9 slack of ExpectResting.
    ExpectResting(model, placed, [](double, double) { return double(2.3f); });
}

TEST(qzsim_placement, OnASlopeTheUpAxisFollowsTheNormal)
{
    // The settled tilt is as fine as the search steps (drops of 1 mm, tips of pi/3000 rad) over the wheelbase; a
    // wide model gets it within a milliradian at every heading.
    const double tilt = 10.0 * kPlacementPi / 180.0;
    ground_fixture ground(
        MakeTerrain(21, 10.0, -100.0, -100.0, [tilt](double, double y) { return std::tan(tilt) * y; }));
    const qzsim_groundmodel model = Wide();
    for (int i = 0; i < 36; ++i)
    {
        // Steps of 10 degrees from -180 to 170, so that the model meets the slope nose up, nose
        // down, sideways and in between.
        const double yaw = -kPlacementPi + i * (2.0 * kPlacementPi / 36.0);
        qzmatrix4d placed;
        ASSERT_TRUE(qzsim::PlaceModelOnGround(model, Pose(yaw, 0.0, qzvector3d{5.0, 3.0, 30.0}), placed));
        // The angle between the settled up axis and the plane's normal (0, -sin, cos).
        const double cosine = placed.m[9] * -std::sin(tilt) + placed.m[10] * std::cos(tilt);
        // Rounding can push the cosine of two nearly parallel unit vectors just over 1, where acos
        // gives NaN, hence the cap. The normal has no x component, so element 8 drops out of the
        // product.
        EXPECT_LT(std::acos(std::min(1.0, cosine)), 1e-3) << yaw;
        // The tilt is worked out again inside the lambda because ExpectResting takes a plain
        // function pointer, and a lambda that captures does not convert to one.
        ExpectResting(model, placed, [](double, double y) { return std::tan(10.0 * kPlacementPi / 180.0) * y; });
    }
}

TEST(qzsim_placement, BadInputFailsWithThePoseUnchanged)
{
    ground_fixture ground(MakeSquare(-50, -50, 50, 50, 0.0));
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();

    struct bad_case
    {
        // An index of 0 or more is the pose element to overwrite; -1 clears the forward axis
        // instead, and -2 leaves the pose intact so that only the contact point is bad.
        int element;
        double value;
        bool nanContact;
    };

    const bad_case cases[] = {{12, nan, false}, {14, inf, false}, {5, -inf, false}, {-1, 0.0, false}, {-2, 0.0, true}};
    for (const bad_case& c : cases)
    {
        qzsim_groundmodel model = Tricycle();
        qzmatrix4d pose = Pose(0.4, 0.0, qzvector3d{0.0, 0.0, 5.0});
        if (c.element >= 0)
        {
            pose.m[c.element] = c.value;
        }
        else if (c.element == -1)
        {
            pose.m[0] = pose.m[1] = pose.m[2] = 0.0; // no heading
        }
        if (c.nanContact)
        {
            model.contact_points[1].y = nan;
        }
        qzmatrix4d placed;
        EXPECT_FALSE(qzsim::PlaceModelOnGround(model, pose, placed)) << c.element;
        // The output matrix did not start as a copy of the pose, so equality shows that a rejected
        // call hands the input through, NaN and infinity included.
        EXPECT_TRUE(Equal(placed, pose)) << c.element;
    }
}

// Contact points on one line, or a point listed twice, give no triangle to rest on: the placement uses another
// contact point off the line when one exists, else stands the model upright on its lowest contact point; never a
// pose that is not finite.
TEST(qzsim_placement, DegenerateContactTrianglesAreNotUsed)
{
    ground_fixture ground(MakeSquare(-50, -50, 50, 50, 0.0));

    const struct
    {
        const char* name;
        // Each point is x, y, z and radius, as in Tricycle. The order matters in the last two
        // cases, where the first three points listed give no triangle and the fourth one is
        // needed.
        std::vector<qzvector4d> contacts;
        bool upright; // no triangle at all: the upright pose on the lowest contact point
    } cases[] = {
        {"centre line", {{1.0, 0.0, -0.3, 0.1}, {-0.5, 0.0, -0.3, 0.1}, {-1.0, 0.0, -0.3, 0.1}}, true},
        {"centre line, tail higher", {{1.0, 0.0, -0.3, 0.1}, {0.0, 0.0, -0.2, 0.1}, {-1.0, 0.0, -0.1, 0.1}}, true},
        {"all the same point", {{0.5, 0.0, -0.3, 0.1}, {0.5, 0.0, -0.3, 0.1}, {0.5, 0.0, -0.3, 0.1}}, true},
        {"first listed twice",
         {{1.0, 0.0, -0.3, 0.1}, {1.0, 0.0, -0.3, 0.1}, {-0.5, 0.4, -0.3, 0.1}, {-0.5, -0.4, -0.3, 0.1}},
         false},
        {"third on the line of the first two",
         {{1.0, 0.0, -0.3, 0.1}, {-0.5, 0.0, -0.3, 0.1}, {-1.0, 0.0, -0.3, 0.1}, {-0.5, 0.6, -0.3, 0.1}},
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzsim_groundmodel model;
        model.name = c.name;
        model.half_diagonal = 1.0;
        for (const qzvector4d& point : c.contacts)
        {
            model.contact_points.PushBack(point);
        }
        const qzmatrix4d pose = Pose(0.0, 0.0, qzvector3d{2.0, 1.0, 5.0});
        qzmatrix4d placed;
        EXPECT_TRUE(qzsim::PlaceModelOnGround(model, pose, placed));
        // A pose with NaN or infinity is reported once and the case ends there, since the
        // comparisons below would say nothing useful about it.
        if (!std::all_of(std::begin(placed.m), std::end(placed.m), [](double v) { return std::isfinite(v); }))
        {
            ADD_FAILURE() << "the placed pose is not finite";
            continue;
        }
        EXPECT_NEAR(PoseHeading(placed), 0.0, 1e-3);
        EXPECT_NEAR(placed.m[12], 2.0, 0.05);
        EXPECT_NEAR(placed.m[13], 1.0, 0.05);
        double lowest = 1e10;
        for (const qzvector4d& point : model.contact_points)
        {
            const qzvector3d w = Transform(placed, qzvector3d{point.x, point.y, point.z});
            // A wheel centre may dip under the ground by less than its radius, matching the lower
            // bound in ExpectResting.
            EXPECT_GT(w.z, -point.w - 1e-9) << "no contact point under the ground";
            lowest = std::min(lowest, w.z);
        }
        // All the points listed have a radius of 0.1, so one limit serves every case.
        EXPECT_LT(lowest, 0.1 + 1e-9) << "resting on the ground";
        if (c.upright)
        {
            // ExpectResting cannot be used here: with the tail higher, the origin stands at 0.4
            // and the other two centres at 0.2 and 0.3, farther from the ground than their radius
            // of 0.1.
            EXPECT_NEAR(placed.m[10], 1.0, 1e-12);
        }
        else
        {
            ExpectResting(model, placed, [](double, double) { return 0.0; });
            EXPECT_NEAR(placed.m[10], 1.0, 1e-3);
        }
    }
}

TEST(qzsim_placement, AContactOverNoGroundIsLoggedAndThePlacementGoesOn)
{
    // Only the front wheel has ground under it; the others find height 0 of an empty query.
    ground_fixture ground(MakeSquare(0.0, -50, 50, 50, 0.0));
    // With the origin at x = 0 and no yaw, the front wheel is at x = 1.0 over the square and the
    // rear wheels are at x = -0.5, outside it.
    const qzsim_groundmodel model = Tricycle();
    qztest_logcapture log;
    qzmatrix4d placed;
    EXPECT_TRUE(qzsim::PlaceModelOnGround(model, Pose(0.0, 0.0, qzvector3d{0.0, 0.0, 5.0}), placed));
    // One message for each rear wheel and no more, so the warning must not repeat with every step
    // of the search.
    EXPECT_EQ(Occurrences(log.GetText(), "no ground area found for contact point"), 2u) << log.GetText();
}

TEST(qzsim_placement, AlignTrianglesRecoversRandomRigidMotions)
{
    // The fixed seed repeats the same motions on every run, so a failure can be reproduced.
    std::mt19937_64 random(138);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto point = [&] { return qzvector3d{10 * unit(random), 10 * unit(random), 10 * unit(random)}; };
    for (int i = 0; i < 100; ++i)
    {
        // Four random components divided by their length make a unit quaternion, and so a pure
        // rotation without scaling.
        qzquaterniond q{unit(random), unit(random), unit(random), unit(random)};
        const double length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
        q = qzquaterniond{q.w / length, q.x / length, q.y / length, q.z / length};
        const qzmatrix3d r = qzmatrix3d::FromQuaternion(q);
        const qzvector3d t = point();
        qzvector3d p[3];
        qzvector3d target[3];
        for (int k = 0; k < 3; ++k)
        {
            p[k] = point();
            // The 3x3 matrix is column-major as well, with a stride of 3 instead of 4.
            target[k] = {r.m[0] * p[k].x + r.m[3] * p[k].y + r.m[6] * p[k].z + t.x,
                         r.m[1] * p[k].x + r.m[4] * p[k].y + r.m[7] * p[k].z + t.y,
                         r.m[2] * p[k].x + r.m[5] * p[k].y + r.m[8] * p[k].z + t.z};
        }
        const qzmatrix4d a = qzsim::AlignTriangles(p[0], p[1], p[2], target[0], target[1], target[2]);
        for (int k = 0; k < 3; ++k)
        {
            const qzvector3d mapped = Transform(a, p[k]);
            EXPECT_NEAR(mapped.x, target[k].x, 1e-9);
            EXPECT_NEAR(mapped.y, target[k].y, 1e-9);
            EXPECT_NEAR(mapped.z, target[k].z, 1e-9);
        }
        for (int column = 0; column < 3; ++column)
        {
            for (int row = 0; row < 3; ++row)
            {
                // The same element sits at column * 4 + row in the pose and at column * 3 + row in
                // the rotation.
                EXPECT_NEAR(a.m[column * 4 + row], r.m[column * 3 + row], 1e-9);
                double dot = 0.0;
                for (int k = 0; k < 3; ++k)
                {
                    // Here row serves as a second column index: the dot product of two columns
                    // must be 1 for a column with itself and 0 otherwise.
                    dot += a.m[row * 4 + k] * a.m[column * 4 + k];
                }
                EXPECT_NEAR(dot, row == column ? 1.0 : 0.0, 1e-12);
            }
        }
        EXPECT_NEAR(a.m[12], t.x, 1e-9);
        EXPECT_NEAR(a.m[13], t.y, 1e-9);
        EXPECT_NEAR(a.m[14], t.z, 1e-9);
        // Mirroring through the triangle's plane would also map the three points correctly and
        // keep the columns orthonormal; only the determinant, -1 instead of 1, tells it from a
        // rotation.
        const double det = a.m[0] * (a.m[5] * a.m[10] - a.m[9] * a.m[6]) -
                           a.m[4] * (a.m[1] * a.m[10] - a.m[9] * a.m[2]) + a.m[8] * (a.m[1] * a.m[6] - a.m[5] * a.m[2]);
        EXPECT_NEAR(det, 1.0, 1e-12);
    }
}

TEST(qzsim_placement, NeedsGroundPlacementWhenAContactIsBuried)
{
    ground_fixture ground(MakeSquare(-50, -50, 50, 50, 0.0));
    const qzsim_groundmodel model = Tricycle(); // wheel centres 0.3 under the origin
    const qzmatrix3d upright;
    // What counts is the wheel centre, not the tyre's lowest point. At 0.25 the centres are 0.05
    // under the ground; at 0.35 they are 0.05 above it, and although the wheels still reach 0.05
    // into the ground no placement is needed.
    EXPECT_TRUE(qzsim::NeedsGroundPlacement(model, qzvector3d{0.0, 0.0, 0.25}, upright));
    EXPECT_FALSE(qzsim::NeedsGroundPlacement(model, qzvector3d{0.0, 0.0, 0.35}, upright));
    qzsim_groundmodel bare = model;
    bare.contact_points.Clear();
    // Without contact points nothing can be buried, even 3 m under the ground.
    EXPECT_FALSE(qzsim::NeedsGroundPlacement(bare, qzvector3d{0.0, 0.0, -3.0}, upright));
}

TEST(qzsim_placement, HeightAboveGroundOrWater)
{
    ground_fixture ground(MakeSquare(-50, -50, 50, 50, 2.0));
    qzsim_groundmodel model = Tricycle();
    model.position = {1.0, 1.0, 12.0};
    // Measured from the model's origin, not from its wheels: 12 - 2 = 10.
    EXPECT_DOUBLE_EQ(qzsim::GetHeightAboveGround(model), 10.0);
    qzsimenvironment::SetSceneryWater(true, 5.0);
    // The water at 5 is higher than the ground at 2, so it becomes the reference: 12 - 5 = 7.
    EXPECT_DOUBLE_EQ(qzsim::GetHeightAboveGround(model), 7.0);
}

TEST(qzsim_placement, StartPositionOccupiedByTheOtherAircraftOnly)
{
    qzsim_fakescene scene;
    qzsimplayer first{0, nullptr};
    qzsimplayer second{1, nullptr};
    qzsim::SetPlayer(0, &first);
    qzsim::SetPlayer(1, &second);
    first.SetAircraftId(3);
    scene.models[3].position = {0.0, 0.0, 1.0};
    scene.models[3].reach = 1.5;
    EXPECT_FALSE(qzsim::IsStartPositionOccupied(qzvector2d{0.5, 0.0}, 0)); // only the caller's own pilot

    second.SetAircraftId(4);
    scene.models[4].position = {10.0, 0.0, 1.0};
    scene.models[4].reach = 2.0;
    qzsim::SetActivePlayerCount(2);
    // The limit is twice the reach of the other aircraft, 2 * 2.0 = 4 m, so 3.99 m away is
    // occupied and 4.01 m is free.
    EXPECT_TRUE(qzsim::IsStartPositionOccupied(qzvector2d{10.0, 3.99}, 0));
    EXPECT_FALSE(qzsim::IsStartPositionOccupied(qzvector2d{10.0, 4.01}, 0));
    EXPECT_FALSE(qzsim::IsStartPositionOccupied(qzvector2d{10.0, 0.0}, 1)); // its own
    // For the second pilot the first aircraft counts: 2 * 1.5 = 3 m, and 2.9 lies within it.
    EXPECT_TRUE(qzsim::IsStartPositionOccupied(qzvector2d{2.9, 0.0}, 1));   // twice the first one's radius

    // The slots hold the addresses of local objects, so they are emptied before those go away, and
    // the pilot count returns to 1 for later tests.
    qzsim::SetPlayer(0, nullptr);
    qzsim::SetPlayer(1, nullptr);
    qzsim::SetActivePlayerCount(1);
}
