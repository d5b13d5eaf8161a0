/*
 * Tests the wind query from the outside: set a base wind, put a field over a small terrain mesh,
 * ask for the wind at a point and compare it with a value derived in the test. Settings, tables,
 * the list of fields and the call counter are global, so a test sets what it depends on before it
 * queries, and a scene must outlive the queries that read it. Query flags switch off gusts,
 * turbulence and thermals, which isolates one contribution at a time. The call counter tells a
 * computed answer from a cached one.
 */
#include "support/qztest_logcapture.h"
#include "world/qzwindfield.h"
#include "world/qzwindfield_testing.h"
#include "world/qzwindfield_wind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// Leaves the base wind as shaped by terrain and height, for tests that compare with a closed
// formula.
constexpr uint32_t kOnlyBase = kWindNoGusts | kWindNoTurbulence | kWindNoThermals;

// The default id of -1 bypasses the cache, so a call without an id is computed afresh. Tests of
// the cache pass their own id, and the tolerance is in seconds like the time.
qzvector3d Wind(double time, const qzvector3d& at, uint32_t flags, int32_t id = -1, double tolerance = 0.001)
{
    // Preset far from any plausible wind, so a query that returns without writing its result fails
    // the zero checks instead of passing them by luck.
    qzvector3d out = {1e9, 1e9, 1e9};
    qzwindfield_GetWind(time, at, out, flags, id, tolerance);
    return out;
}

double Length(const qzvector3d& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Compares each component on its own with an absolute tolerance; a tolerance of 0.0 demands equal
// values.
void ExpectNear(const qzvector3d& actual, const qzvector3d& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Sums of float32 sines over a series of frequencies, in the order of the series.
float SineSeries(float first, float factor, int terms, float (*term)(float f, int i), int i)
{
    // Sum and frequency stay in float32 and the terms are added in series order, because the
    // tables are compared with ASSERT_EQ and another order or width would round differently.
    float sum = 0.0f;
    float f = first;
    for (int m = 0; m < terms; ++m)
    {
        sum += term(f, i);
        f *= factor;
    }
    return sum;
}
} // namespace

// Recomputes every table entry from its series and demands bit-equal values, so a change of
// precision, order of terms or constants in the tables shows up here.
TEST(qzwindfield_GetWind, TablesEqualTheirSumsOfSines)
{
    qzwindfield_InitTurbulence();
    const qzwindfield_tables& t = qzwindfield_GetTables();
    for (int i = 0; i < qzwindfield_tables::kNoiseSize; ++i)
    {
        // 18 terms, with the frequency growing by the factor from 0.5 to about 1.89 in the last
        // one.
        const float expected = SineSeries(
            0.5f, 1.0813522f, 18, [](float b, int n) { return 0.1f * std::sin(float(n) * b * 0.01f + b * 12.12f); }, i);
        ASSERT_EQ(t.noise[i], expected) << i;
    }
    for (int n = 0; n < qzwindfield_tables::kJitterSize; ++n)
    {
        double sum = 0.0;
        float c = 0.5f;
        for (int m = 0; m < 20; ++m)
        {
            // Unlike the noise series, each term is rounded to float32 first and then added in
            // double, while the frequency itself stays float32. Summing in float32 would miss the
            // exact match below.
            sum += double(0.1f * std::sin(float(n) * c * 10.0f + c * 13.1f));
            c *= 1.073f;
        }
        ASSERT_EQ(t.jitter[n], 1.0 + sum) << n;
        EXPECT_GT(t.jitter[n], 0.45);
        EXPECT_LT(t.jitter[n], 1.5);
    }
    // The step 0.0030679617 used below is 2π/2048, so an integer harmonic runs through whole
    // periods in 2048 entries and averages to zero. A harmonic listed twice adds two terms with
    // different weights: the first two gust terms weigh 2/2 = 1 and 2/2.68 = 0.75.
    const int gustHarmonics[] = {2, 2, 3, 4, 6, 8, 11};
    const int veerHarmonics[] = {3, 3, 4, 5, 6};
    double gustSum = 0.0;
    double veerSum = 0.0;
    for (int i = 0; i < qzwindfield_tables::kGustSize; ++i)
    {
        float gust = 0.0f;
        float f = 2.0f;
        for (const int harmonic : gustHarmonics)
        {
            gust += (2.0f / f) * std::sin(float(harmonic) * float(i) * 0.0030679617f);
            f *= 1.34f;
        }
        float veer = 0.0f;
        f = 3.0f;
        for (const int harmonic : veerHarmonics)
        {
            veer += (2.0f / f) * std::sin(float(harmonic) * float(i) * 0.0030679617f);
            f *= 1.23f;
        }
        ASSERT_EQ(t.gust[i], 1.0f + gust) << i;
        ASSERT_EQ(t.veer[i], veer) << i;
        // The gust table is a factor around 1 and the veer table an offset around 0, so only the
        // gust needs its 1 taken off before averaging.
        gustSum += double(t.gust[i]) - 1.0;
        veerSum += double(t.veer[i]);
    }
    EXPECT_NEAR(gustSum / qzwindfield_tables::kGustSize, 0.0, 1e-6) << "whole periods of every harmonic";
    EXPECT_NEAR(veerSum / qzwindfield_tables::kGustSize, 0.0, 1e-6);
}

// The direction is the compass bearing the wind comes from, with 0 at +y and 90 at +x. Speed 10
// from 90 therefore blows towards -x and is stored as {-10, 0, 0}.
TEST(qzwindfield_GetWind, SetWindGivesTheBaseWindFromWhereItComes)
{
    struct Case
    {
        double speed;
        double direction;
        qzvector3d wind;
    };

    const Case cases[] = {
        {10, 90, {-10, 0, 0}}, {10, 0, {0, -10, 0}}, {4, 180, {0, 4, 0}}, {6, 270, {6, 0, 0}}, {0, 45, {0, 0, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.direction);
        qzwindfield_SetWind(c.speed, c.direction, 0.25, 0.5, 0.75);
        const qzwindfield_settings& s = qzwindfield_GetSettings();
        ExpectNear({s.wind.x, s.wind.y, s.wind.z}, c.wind, 1e-5);
        // The stored speed carries an extra 1e-7. At 4, 6 or 10 that is below float32 resolution
        // and rounds away; at speed 0 it remains, so the stored speed is not exactly zero.
        EXPECT_FLOAT_EQ(s.speed, float(c.speed) + 0.0000001f);
        // A calm has no direction, so the expected direction is the zero vector and the division
        // by zero is avoided.
        const double unit = c.speed > 0 ? 1.0 / c.speed : 0.0;
        ExpectNear({s.direction.x, s.direction.y, s.direction.z}, {c.wind.x * unit, c.wind.y * unit, 0}, 1e-6);
        EXPECT_EQ(s.variation, 0.25f);
        EXPECT_EQ(s.turbulence, 0.5f);
        EXPECT_EQ(s.thermals, 0.75f);
    }
    const qztest_logcapture log;
    // The NaN speed and the infinite turbulence are each replaced by 0 and logged as one error,
    // hence the count of 2.
    qzwindfield_SetWind(std::numeric_limits<double>::quiet_NaN(), 90, 0, std::numeric_limits<double>::infinity(), 0);
    EXPECT_EQ(qzwindfield_GetSettings().wind.x, 0.0f);
    EXPECT_EQ(qzwindfield_GetSettings().turbulence, 0.0f);
    EXPECT_EQ(log.Count("ERROR"), 2) << log.GetText();
}

TEST(qzwindfield_GetWind, EdgeCasesOfTheQuery)
{
    qzwindfield_InitTurbulence();
    qzwindfield_SetWind(10, 90, 0.5, 1, 1);
    const qzvector3d inside = {300, 200, 0};
    // The next query needs an empty list of fields. A field left alive by an earlier test would
    // answer it and hide the case.
    ASSERT_EQ(qzwindfield_GetFields().GetCount(), 0u);
    ExpectNear(Wind(0.0, {inside.x, inside.y, 10}, 0), {0, 0, 0}, 0.0); // no field

    const flat_scene scene;
    const qzwindfield_tables& t = qzwindfield_GetTables();
    const double top = 5000; // far above the coarsest level's ground

    // Gust and veer for wind 10 from 90° (towards −x) at the time 0: the point itself, −300 m along the wind.
    const int idx = int(int64_t(std::trunc(double(-300.0f) * 4.096)) & 2047);
    // For the point at x = 300 the index is trunc(-300 * 4.096) = -1228, and the mask wraps it to
    // 820. The variation of 0.5 halves the gust's deviation from 1 and the veer alike.
    const float f = 1.0f + 0.5f * (t.gust[idx] - 1.0f);
    const float g = 0.5f * t.veer[idx];
    // The veer acts across the wind, here along y, and is itself scaled by the gust factor.
    const qzvector3d gusty = {-10.0 * double(f), 10.0 * double(g) * double(f), 0};

    struct Case
    {
        const char* label;
        int32_t indoor;
        double speed;
        double turbulence;
        double z;
        uint32_t flags;
        bool exact; // else only "not the zero wind"
        qzvector3d expected;
    };

    // The first three rows fix the shallow zone under the ground: half a metre down, the answer is
    // a pure upward 5, and from one metre down it is zero even with turbulence on. The speed 0 and
    // indoor rows show that turbulence does not need a base wind, while without it both give
    // exactly zero.
    const Case cases[] = {
        {"0.5 m below the ground", 0, 10, 1, -0.5, 0, true, {0, 0, 5}},
        {"1 m below the ground", 0, 10, 1, -1.0, 0, true, {0, 0, 0}},
        {"3 m below the ground", 0, 10, 1, -3.0, 0, true, {0, 0, 0}},
        {"above the top layer, no gusts", 0, 10, 1, top, kWindNoGusts | kWindNoTurbulence, true, {-10, 0, 0}},
        {"above the top layer, gusts", 0, 10, 1, top, kWindNoTurbulence, true, gusty},
        {"above the top layer, turbulence", 0, 10, 1, top, kWindNoGusts, false, {}},
        {"speed 0 without turbulence", 0, 0, 0, 30, 0, true, {0, 0, 0}},
        {"speed 0 with turbulence", 0, 0, 1, 30, 0, false, {}},
        {"indoor without turbulence", 1, 10, 0, 30, 0, true, {0, 0, 0}},
        {"indoor with turbulence", 1, 10, 1, 30, 0, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        qzwindfield_SetWind(c.speed, 90, 0.5, c.turbulence, 1);
        // The flag is written straight into the live field, so one generated map serves all rows.
        scene.field->m_Indoor = c.indoor;
        const qzvector3d wind = Wind(0.0, {inside.x, inside.y, c.z}, c.flags);
        if (c.exact)
        {
            ExpectNear(wind, c.expected, 1e-5);
        }
        else
        {
            EXPECT_GT(Length(wind), 1e-3);
        }
    }
    scene.field->m_Indoor = 0;
}

TEST(qzwindfield_GetWind, CacheKeepsAnAnswerForAboutTheTolerance)
{
    qzwindfield_InitTurbulence();
    qzwindfield_SetWind(10, 90, 0.5, 1, 1);
    const flat_scene scene;
    const qzvector3d here = {300, 200, 30};
    const qzvector3d there = {100, 500, 80};
    // Counts computed answers, not queries. The counter is global, so it is only compared relative
    // to this start value.
    const uint32_t start = qzwindfield_GetCallCount();

    const qzvector3d first = Wind(10.0, here, 0, 40);
    EXPECT_EQ(qzwindfield_GetCallCount(), start + 1);
    const qzvector3d cached = Wind(10.00045, there, 0, 40);
    EXPECT_EQ(qzwindfield_GetCallCount(), start + 1) << "inside the shortest expiry";
    EXPECT_EQ(cached.x, first.x);
    EXPECT_EQ(cached.y, first.y);
    EXPECT_EQ(cached.z, first.z);
    const qzvector3d fresh = Wind(10.0015, there, 0, 40);
    EXPECT_EQ(qzwindfield_GetCallCount(), start + 2) << "beyond the longest expiry";
    EXPECT_NE(fresh.z, first.z);

    struct Case
    {
        int32_t id;
        uint32_t computed; // calls counted by two queries at the same time
        bool zero;
    };

    // Ids of 0 and below are computed on each query, 8191 is the highest id that is cached, and
    // 8192 is refused with a zero wind and nothing computed.
    const Case cases[] = {{-1, 2, false}, {0, 2, false}, {8191, 1, false}, {-7, 2, false}, {8192, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const qztest_logcapture log;
        const uint32_t before = qzwindfield_GetCallCount();
        const qzvector3d a = Wind(20.0, here, 0, c.id);
        const qzvector3d b = Wind(20.0, here, 0, c.id);
        EXPECT_EQ(qzwindfield_GetCallCount(), before + c.computed);
        EXPECT_EQ(Length(a) == 0.0, c.zero);
        // Holds for uncached ids as well, since the same time and point must give the same answer.
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(log.Count("object ID(8192) outside bounds (0,8192)\n"), c.zero ? 1 : 0) << "once per id";
    }
}

// A bad id is logged once per scenery load, so the log shows it after every load whatever ran before.
TEST(qzwindfield_GetWind, LogsABadIdOncePerSceneryLoad)
{
    for (int load = 0; load < 2; ++load)
    {
        SCOPED_TRACE(load);
        // Stands for the scenery load: it also forgets which ids were reported. Without that the
        // second pass would find no message, and three queries within one pass must still log just
        // one.
        qzwindfield_InitTurbulence();
        const qztest_logcapture log;
        for (int query = 0; query < 3; ++query)
        {
            EXPECT_EQ(Length(Wind(1.0, {300, 200, 30}, 0, 9000)), 0.0);
        }
        EXPECT_EQ(log.Count("object ID(9000) outside bounds (0,8192)\n"), 1) << log.GetText();
    }
}

// Time repeats after 500 s, so 500 must read exactly as 0. The id is -1, so the equality cannot
// come from the cache.
TEST(qzwindfield_GetWind, FoldsTimeAndRefusesNonFiniteInput)
{
    qzwindfield_InitTurbulence();
    qzwindfield_SetWind(10, 30, 0.8, 1, 1);
    const flat_scene scene;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const qzvector3d& at : {qzvector3d{300, 200, 30}, qzvector3d{100, 600, 4}, qzvector3d{300, 200, 4000}})
    {
        const qzvector3d atZero = Wind(0.0, at, 0);
        const qzvector3d atWrap = Wind(500.0, at, 0);
        EXPECT_EQ(atZero.x, atWrap.x);
        EXPECT_EQ(atZero.y, atWrap.y);
        EXPECT_EQ(atZero.z, atWrap.z);
        EXPECT_NE(Wind(123.0, at, 0).x, atZero.x) << "the gusts drift";
    }
    // Refused input must return zero before the counter is raised, with a cacheable id as well as
    // with -1.
    const uint32_t before = qzwindfield_GetCallCount();
    const qzvector3d bad[] = {{nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}};
    for (const qzvector3d& at : bad)
    {
        EXPECT_EQ(Length(Wind(1.0, at, 0, 5)), 0.0);
    }
    EXPECT_EQ(Length(Wind(nan, {1, 2, 3}, 0, 5)), 0.0);
    EXPECT_EQ(Length(Wind(inf, {1, 2, 3}, 0, -1)), 0.0);
    EXPECT_EQ(qzwindfield_GetCallCount(), before) << "nothing computed";
    // Huge but finite coordinates are legal input and must not be treated like the infinite ones
    // above.
    EXPECT_GT(Length(Wind(1.0, {1e30, -1e30, 1e30}, 0)), 0.0) << "a far finite point reads the border";
}

// The part along the unit normal is removed and the rest is stretched back to the old length. For
// {3, 4, 5} on level ground {3, 4, 0} remains with length 5 and grows to √50, about {4.24, 5.66,
// 0}. Each row has a part along the surface; without one there would be no direction to stretch.
TEST(qzwindfield_GetWind, FollowSurfaceKeepsTheLengthAndDropsTheNormalPart)
{
    const float s = 1.0f / std::sqrt(3.0f);
    const qzvector3f cases[][2] = {
        {{3, 4, 0}, {0, 0, 1}}, {{3, 4, 5}, {0, 0, 1}}, {{1, -2, 7}, {s, s, s}}, {{0.5f, 0, -9}, {0.6f, 0, 0.8f}}};
    for (const auto& c : cases)
    {
        const qzvector3f v = c[0];
        const qzvector3f n = c[1];
        const qzvector3f r = qzwindfield_FollowSurface(v, n);
        EXPECT_NEAR(r.x * n.x + r.y * n.y + r.z * n.z, 0.0, 1e-5);
        EXPECT_NEAR(std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z), std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1e-5);
    }
}

// Close to a tilted plane the wind must run along it, so its part along the plane's normal has to
// vanish.
TEST(qzwindfield_GetWind, GroundIsImpermeable)
{
    qzwindfield_InitTurbulence();
    qzwindfield_SetWind(10, 30, 0, 0, 0);
    const double a = 0.08;
    const double b = -0.05;
    ground_world plane(MakeTerrain(41, 20.0, -50.0, -50.0, [a, b](double x, double y) { return a * x + b * y; }));
    // The origin height of -100 keeps the field's base below the plane, which drops to -0.05 * 640
    // = -32 at one corner.
    const map_field field(0, 0, -100, 640, 640, 20, &plane.world);
    field->GenerateMap();
    const double length = std::sqrt(a * a + b * b + 1);
    // The unit normal of z = a*x + b*y, pointing up.
    const qzvector3d n = {-a / length, -b / length, 1 / length};
    for (double x = 100; x <= 540; x += 55)
    {
        for (double y = 100; y <= 540; y += 55)
        {
            // Packs both coordinates into one number: x = 155 and y = 210 show as 155.21.
            SCOPED_TRACE(x + y / 1000);
            const double ground = a * x + b * y;
            const qzvector3d w = Wind(0.0, {x, y, ground + 0.01}, kOnlyBase);
            // A zero wind would pass the next check without proving anything, so a real wind is
            // required first.
            ASSERT_GT(Length(w), 1.0);
            EXPECT_LT(std::abs(w.x * n.x + w.y * n.y + w.z * n.z), 1e-3 * Length(w));
        }
    }
}

// Gusts may move the speed up and down but must not change its average. At 10 m/s, 500 s carry
// 5000 m of air past the point, which is ten passes through the 2048 entries at 4.096 entries per
// metre.
TEST(qzwindfield_GetWind, GustsKeepTheMeanWind)
{
    qzwindfield_InitTurbulence();
    qzwindfield_SetWind(10, 90, 1, 0, 0);
    const flat_scene scene;
    const qzvector3d at = {320, 320, 30};
    const double steady = -Wind(0.0, at, kOnlyBase).x;
    // 30 m above the ground the boundary layer leaves about 0.984 of the wind, so roughly 9.8 is
    // expected.
    ASSERT_GT(steady, 9.0);
    // 0.0125 s moves the air 0.125 m, half a table entry: 40000 samples over the 500 s the pattern repeats in.
    const int samples = 40000;
    double sum = 0.0;
    double lowest = 1e9;
    double highest = 0.0;
    for (int i = 0; i < samples; ++i)
    {
        const double along = -Wind(i * (500.0 / samples), at, kWindNoTurbulence | kWindNoThermals).x;
        sum += along;
        lowest = std::min(lowest, along);
        highest = std::max(highest, along);
    }
    EXPECT_NEAR(sum / samples, steady, 0.001 * steady);
    EXPECT_LT(lowest, 0.7 * steady) << "the gusts are there";
    EXPECT_GT(highest, 1.3 * steady);
}

TEST(qzwindfield_GetWind, BoundaryLayerOverFlatGround)
{
    qzwindfield_InitTurbulence();
    qzwindfield_SetWind(10, 90, 0, 0, 0);
    const flat_scene scene;
    double previous = 0.0;
    for (const double h : {0.005, 0.02, 0.1, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 35.0, 50.0, 80.0, 150.0, 400.0})
    {
        SCOPED_TRACE(h);
        const qzvector3d w = Wind(0.0, {320, 320, h}, kOnlyBase);
        // The factor rises from one half at the ground towards 1. At h = 1 it is 0.5 / 2 + 0.5 =
        // 0.75, so 7.5 of 10 m/s; at h = 50 it is 0.9902, just above the 0.99 required below. Up
        // to 1 cm it is held at 0.5, which also avoids dividing by a zero height.
        const double g = h > 0.01 ? 0.5 / (1.0 / h + 1.0) + 0.5 : 0.5;
        ExpectNear(w, {-10.0 * g, 0, 0}, 2e-5 * 10);
        EXPECT_FLOAT_EQ(qzwindfield_BoundaryLayer(float(h)), float(g));
        EXPECT_GE(-w.x, previous);
        previous = -w.x;
        if (h >= 50)
        {
            EXPECT_GT(-w.x, 0.99 * 10);
        }
    }
}

TEST(qzwindfield_GetWind, FlowOverARidgeSpeedsUpAtTheCrest)
{
    qzwindfield_InitTurbulence();
    qzwindfield_SetWind(10, 270, 0, 0, 0); // towards +x, across the ridge
    const double height = 40;
    const double halfWidth = 200;
    const double crestX = 960;
    const auto ridge = [&](double x, double)
    {
        // The ridge falls to half its height 200 m from the crest; at x = 150 about 2.3 m are
        // left.
        const double u = (x - crestX) / halfWidth;
        return height / (1 + u * u);
    };
    ground_world hill(MakeTerrain(101, 20.0, -40.0, -40.0, ridge));
    const map_field field(0, 0, 0, 1920, 1920, 30, &hill.world);
    field->GenerateMap();
    // Both points lie 10 m above their own ground, so the boundary layer slows them equally and
    // the difference comes from the terrain.
    const double upstream = Length(Wind(0.0, {150, 960, ridge(150, 0) + 10}, kOnlyBase));
    const double crest = Length(Wind(0.0, {crestX, 960, height + 10}, kOnlyBase));
    EXPECT_GT(crest, upstream);
}

// One thread queries uncached with id -1 while this one goes through ids 1 to 100. An id returns
// after 100 steps of 1 ms, far beyond the 1 ms tolerance, so its cache entry is rewritten each
// time while the other thread runs.
TEST(qzwindfield_GetWind, QueriesFromAnotherThreadWhileTheLoopQueries)
{
    qzwindfield_InitTurbulence();
    qzwindfield_SetWind(10, 45, 0.5, 1, 1);
    const flat_scene scene;
    double display = 0.0;
    std::thread other(
        [&display]
        {
            for (int i = 0; i < 2000; ++i)
            {
                display += Length(Wind(i * 0.01, {320, 100 + i * 0.1, 20}, kWindNoTurbulence, -1));
            }
        });
    double loop = 0.0;
    for (int i = 0; i < 2000; ++i)
    {
        loop += Length(Wind(i * 0.001, {200, 300, 5 + i * 0.01}, 0, 1 + i % 100));
    }
    // The other thread writes display without a lock, so it may only be read after the join.
    other.join();
    EXPECT_TRUE(std::isfinite(display));
    EXPECT_TRUE(std::isfinite(loop));
    EXPECT_GT(display, 0.0);
}
