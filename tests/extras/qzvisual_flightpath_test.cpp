/*
 * Feeds a moving fake model into the trail and checks the vertices, colours and bounds that come
 * out, without drawing. Update with true starts the trail afresh, and Update with false either
 * appends a pair of wing-tip vertices or moves the newest pair along. The pairs lie in
 * fixed-capacity rings that overwrite their oldest entries once full. The colour is worked out
 * from the acceleration, the model's size and a reference speed.
 */
#include "extras/qzvisual_flightpath.h"
#include "extras/qzvisual_flightpath_object.h"
#include "sim/qzsim_fakemodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// A 1 m model flying along x at 20 m/s, level: its wing tips lie along y.
struct flying_model : qzsim_fakemodel
{
    flying_model()
    {
        position = {0.0, 0.0, 30.0};
        velocity = {20.0, 0.0, 0.0};
        size = 1.0;
        maximumSpeed = 30.0;
    }
};

float RingX(qzvisual_flightpath_ring& ring, int64_t age)
{
    // Age 0 is the newest vertex and age 1 the one before it; together they are the newest pair,
    // one for each wing tip.
    return ring.FromNewest(age)->position[0];
}
} // namespace

TEST(qzvisual_flightpath, FullRingOverwritesItsOldestAndDrawsFromTheOldestLeft)
{
    qzvisual_flightpath_ring ring;
    // Room for the full capacity is set aside before the first Append.
    ring.vertices.Reserve(uint64_t(qzvisual_flightpath_ring::kCapacity));
    const qzvector4f white{1.0f, 1.0f, 1.0f, 1.0f};
    // Ten more than fit: the vertices with x = 0 to 9 are overwritten, so the oldest one left has
    // x = 10 and the start index has moved on to 10.
    const int64_t total = qzvisual_flightpath_ring::kCapacity + 10;
    for (int64_t i = 0; i < total; ++i)
    {
        ring.Append(white, {double(i), 0.0, 0.0});
    }
    EXPECT_EQ(int64_t(ring.vertices.count), qzvisual_flightpath_ring::kCapacity);
    EXPECT_EQ(ring.start, 10);
    qzlist<qzrenderer_vertex1> strip;
    // The overwritten slots sit at the front of the storage, so the copy has to begin at start and
    // wrap round to give a strip from oldest to newest.
    ring.CopyInOrder(strip);
    ASSERT_EQ(int64_t(strip.count), qzvisual_flightpath_ring::kCapacity);
    EXPECT_EQ(strip[0].position[0], 10.0f);
    EXPECT_EQ(strip[strip.count - 1].position[0], float(total - 1));
    EXPECT_EQ(RingX(ring, 0), float(total - 1));
    EXPECT_EQ(RingX(ring, 1), float(total - 2));
}

TEST(qzvisual_flightpath, ResetAppendsAnInvisiblePair)
{
    qzvisual_flightpath path;
    flying_model model;
    path.Update(model, 0.01, true);
    qzvisual_flightpath_object& object = path.GetObject();
    for (qzvisual_flightpath_ring& ring : object.rings)
    {
        ASSERT_EQ(ring.vertices.count, 2u);
        // The fourth colour component is the alpha: at zero the pair can't be seen, and the
        // visible trail fades in from it.
        EXPECT_EQ(ring.vertices[0].attribute2[3], 0.0f);
        EXPECT_EQ(ring.vertices[1].attribute2[3], 0.0f);
    }
    // The tips: 0.7 of the size to either side of the centre 0.1 behind the position.
    EXPECT_FLOAT_EQ(object.rings[0].vertices[0].position[0], -0.1f);
    EXPECT_FLOAT_EQ(object.rings[0].vertices[0].position[1], 0.7f);
    EXPECT_FLOAT_EQ(object.rings[0].vertices[1].position[1], -0.7f);
}

TEST(qzvisual_flightpath, AtTenMillisecondFramesAPairComesEveryThirdFrameAndTheNewestFollows)
{
    qzvisual_flightpath path;
    flying_model model;
    path.Update(model, 0.01, true); // the reset's pair counts as a sample just taken
    qzvisual_flightpath_ring& ribbon = path.GetObject().rings[0];
    std::vector<uint64_t> counts;
    for (int frame = 1; frame <= 6; ++frame)
    {
        model.position.x += 0.2;
        path.Update(model, 0.01, false);
        counts.push_back(ribbon.vertices.count);
        // Whether added or moved, the newest pair stands at the model.
        EXPECT_FLOAT_EQ(RingX(ribbon, 0), float(model.position.x - 0.1));
        EXPECT_FLOAT_EQ(RingX(ribbon, 1), float(model.position.x - 0.1));
    }
    // The reset set the time to 0.025 s: 0.035 s passed at the first frame, then a new pair every third frame.
    EXPECT_EQ(counts, (std::vector<uint64_t>{4, 4, 4, 6, 6, 6}));
}

TEST(qzvisual_flightpath, ColourIsWhiteSteadyGreenSpeedingUpRedSlowingDown)
{
    struct colourcase
    {
        double acceleration; // m/s^2
        const char* name;
    };

    const colourcase cases[] = {{0.0, "steady"}, {35.0, "speeding up"}, {-35.0, "slowing down"}};
    for (const colourcase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The 1 m model with a 30 m/s reference speed: w = 1 / 70 x a.
        const double w = 1.0 / (2.0 * 30.0 + 10.0) * c.acceleration;
        const double up = std::clamp(w, 0.0, 1.0);
        const double down = std::clamp(-w, 0.0, 1.0);
        // The share left for white. At most one of up and down is above zero, so this stays
        // between 0 and 1.
        const double e = 1.0 - up - down;
        const qzvector4f colour = qzvisual_flightpath::TrailColour(c.acceleration, 1.0, 30.0);
        EXPECT_FLOAT_EQ(colour.x, float(down + e + 0.4 * up));
        EXPECT_FLOAT_EQ(colour.y, float(0.4 * down + e + up));
        EXPECT_FLOAT_EQ(colour.z, float(0.35 * down + e + 0.5 * up));
        EXPECT_FLOAT_EQ(colour.w, 0.5f);
    }
    EXPECT_GT(qzvisual_flightpath::TrailColour(35.0, 1.0, 30.0).y, qzvisual_flightpath::TrailColour(35.0, 1.0, 30.0).x);
    EXPECT_GT(qzvisual_flightpath::TrailColour(-35.0, 1.0, 30.0).x,
              qzvisual_flightpath::TrailColour(-35.0, 1.0, 30.0).y);
}

TEST(qzvisual_flightpath, ZeroSizeAndReferenceSpeedStayFinite)
{
    const qzvector4f colour = qzvisual_flightpath::TrailColour(50.0, 0.0, 0.0);
    // Only finiteness is asked for here, not a particular colour.
    EXPECT_TRUE(std::isfinite(colour.x) && std::isfinite(colour.y) && std::isfinite(colour.z));
    qzvisual_flightpath path;
    flying_model model;
    model.size = 0.0;
    model.maximumSpeed = 0.0;
    // The reset also gets a frame time of zero, a further value that must not turn into a division
    // by zero.
    path.Update(model, 0.0, true);
    path.Update(model, 0.5, false);
    EXPECT_TRUE(std::isfinite(path.GetAcceleration()));
}

TEST(qzvisual_flightpath, BoundsAreTheRibbonsBoxAndHalfItsDiagonal)
{
    qzvisual_flightpath path;
    qzvector3d centre;
    double radius = 0.0;
    // An empty trail has no box, and the false return says so.
    EXPECT_FALSE(path.GetBounds(centre, radius));
    flying_model model;
    path.Update(model, 0.01, true);
    // 3 m on and 4 m up. The 0.1 s that follow are long enough for a new pair, so the box spans
    // both positions.
    model.position = {3.0, 0.0, 34.0};
    path.Update(model, 0.1, false);
    ASSERT_TRUE(path.GetBounds(centre, radius));
    // The box runs from (-0.1, -0.7, 30) to (2.9, 0.7, 34).
    EXPECT_NEAR(centre.x, 1.4, 1e-5);
    EXPECT_NEAR(centre.y, 0.0, 1e-5);
    EXPECT_NEAR(centre.z, 32.0, 1e-5);
    // The sides are 3.0, 1.4 and 4.0 m: half of sqrt(26.96) is about 2.596.
    EXPECT_NEAR(radius, 0.5 * std::sqrt(3.0 * 3.0 + 1.4 * 1.4 + 4.0 * 4.0), 1e-5);
}

TEST(qzvisual_flightpath, ClearEmptiesTheRingsAndTheSampling)
{
    qzvisual_flightpath path;
    flying_model model;
    path.Update(model, 0.01, true);
    // The speed changes by 5 m/s between the two updates, so that Clear has an acceleration to
    // forget as well as vertices.
    model.velocity.x = 25.0;
    path.Update(model, 0.1, false);
    path.Clear();
    for (qzvisual_flightpath_ring& ring : path.GetObject().rings)
    {
        EXPECT_EQ(ring.vertices.count, 0u);
        EXPECT_EQ(ring.start, 0);
    }
    EXPECT_EQ(path.GetAcceleration(), 0.0);
}
