/*
 * Checks a field of balloons from its layout to its score. The plain calculations (start position,
 * points by name, grid of cells) run on their own; the rest goes through a fixture whose fake host
 * answers the loads with models in the fake scene. There Create makes the balloons hidden,
 * PlaceBalloons or Reset puts them into the box, and UpdateScores notices a burst. It scores by
 * the last position at which it saw the balloon intact, so it has to run once before the burst as
 * well as after it.
 */
#include "core/numerics/qzrandom.h"
#include "core/strings/qzstring.h"
#include "core/types/qzmemberbase.h"
#include "extras/qz_scenery_balloonfield.h"
#include "extras/qz_scenery_extras.h"
#include "physics/bodies/buoyancy.h"
#include "physics/model/qzmodel.h"
#include "qz_scenery_limbo_testing.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

TEST(qz_scenery_balloonfield, StartsAtTheMiddleOfTheBoxsNearSideUnlessGivenAStart)
{
    struct start_case
    {
        double rotation;  // degrees
        // A start of nearly zero counts as none: the row with 0.0005 m still gets the derived one.
        qzvector3d given; // the start read
        qzvector3d expected;
    };

    // Half of contest_size.x, taken from the centre along (-sin, -cos) of the rotation: 30 degrees
    // give x = 100 - 20 * 0.5 = 90 and y = -180 - 17.32 = -197.32. The 10 m of contest_size.y play
    // no part.
    const double half = 0.5 * 40.0;
    const double r = 30.0 * std::numbers::pi / 180.0;
    const start_case cases[] = {
        {0.0, {}, {100.0, -180.0 - half, 2.0}},
        {90.0, {}, {100.0 - half, -180.0, 2.0}},
        {30.0, {}, {100.0 - half * std::sin(r), -180.0 - half * std::cos(r), 2.0}},
        {30.0, {0.0, 0.0, 0.0005}, {100.0 - half * std::sin(r), -180.0 - half * std::cos(r), 2.0}},
        {30.0, {5.0, 6.0, 7.0}, {5.0, 6.0, 7.0}},
    };
    for (const start_case& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        qz_scenery_balloonfield field;
        field.contest_position = {100.0, -180.0, 2.0};
        field.contest_size = {40.0, 10.0, 20.0};
        field.contest_rotation = c.rotation;
        field.start_position = c.given;
        field.DeriveStartPosition();
        EXPECT_NEAR(field.start_position.x, c.expected.x, 1e-12);
        EXPECT_NEAR(field.start_position.y, c.expected.y, 1e-12);
        EXPECT_EQ(field.start_position.z, c.expected.z);
    }
}

namespace
{
// A field of count balloons in turn red, yellow and white, made through the fake loader; pilot 1 flies model 1.
class qz_scenery_balloonfield_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        field.contest_position = {0.0, 0.0, 2.0};
        field.contest_size = {20.0, 20.0, 10.0};
        for (const char* name : {"balloon_red", "balloon_yellow", "balloon_white"})
        {
            // Balloon i takes name i modulo 3, so this order fixes the points that the tests
            // expect.
            field.physics_names.PushBack(qzstring::ConstructFromChars(std::strlen(name), name));
        }
        qzsim::SetPlayer(0, &first);
        first.SetAircraftId(1);
        scene.models[1].reach = 1.5;
    }

    void TearDown() override { qzsim::SetPlayer(0, nullptr); }

    void Create(int32_t count)
    {
        field.number_of_balloons = count;
        qz_scenery_extras::CreateBalloons(field);
    }

    qzsim_fakemodel& Balloon(int32_t i) { return scene.models[field.balloon_model_ids[uint64_t(i)]]; }

    // Declared ahead of host, which is constructed from it.
    qzsim_fakescene scene;
    limbo_fakehost host{scene};
    qzsimplayer first{0, nullptr};
    qz_scenery_balloonfield field;
};
} // namespace

TEST(qz_scenery_balloonfield, PointsGoByTheModelsName)
{
    // Red is looked for before yellow, so "yellow_red" gives 30. The search minds the case, and a
    // name with neither colour gets 10.
    const std::pair<const char*, int32_t> cases[] = {
        {"balloon_red", 30}, {"balloon_yellow", 20}, {"balloon_white", 10}, {"yellow_red", 30}, {"Red", 10}, {"", 10}};
    for (const auto& [name, points] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(qz_scenery_balloonfield::PointsFor(qzstring::ConstructFromChars(std::strlen(name), name)), points);
    }
}

TEST(qz_scenery_balloonfield, CellsShrinkUntilEveryBalloonHasOne)
{
    struct cell_case
    {
        qzvector3d size;
        int32_t balloons;
        double cell;
        int32_t nx, ny, nz;
    };

    // A side holds floor(side / cell) + 1 cells: 20 m at 1.4 m give 14 + 1 = 15, and 10 m give 8.
    // A side of 1.4 m still has 2 cells at 0.706 m, 8 in all. The third shrink, to 0.501 m, gives
    // 3 a side and 27 in all, the first grid with room for 12.
    const double shrunk = 1.4 * 0.71 * 0.71 * 0.71;
    const cell_case cases[] = {
        {{20, 20, 10}, 12, 1.4, 15, 15, 8},
        {{1, 1, 1}, 12, shrunk, 3, 3, 3}, // taken as 1.4 a side: 8 cells at 1.4, 0.994 and 0.706
        {{1, 1, 1}, 8, 1.4, 2, 2, 2},
    };
    for (const cell_case& c : cases)
    {
        SCOPED_TRACE(c.size.x);
        const qz_scenery_balloonfield::cells grid = qz_scenery_balloonfield::ComputeCells(c.size, c.balloons);
        EXPECT_NEAR(grid.size, c.cell, 1e-12);
        EXPECT_EQ(grid.nx, c.nx);
        EXPECT_EQ(grid.ny, c.ny);
        EXPECT_EQ(grid.nz, c.nz);
    }
}

TEST_F(qz_scenery_balloonfield_test, BalloonsAreMadeHiddenWithTheirPointsInNameOrder)
{
    Create(5);
    ASSERT_EQ(field.balloon_model_ids.GetCount(), 5u);
    const int32_t points[] = {30, 20, 10, 30, 20};
    for (int32_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(field.GetPoints(i), points[i]);
        EXPECT_FALSE(Balloon(i).visible);
        EXPECT_FALSE(field.IsBalloonShown(i));
        EXPECT_EQ(limbo_fakehost::Plain(host.requests[size_t(i)].search_folders[0]), "objects/balloon_pop");
    }
    EXPECT_EQ(limbo_fakehost::Plain(host.requests[0].geometry), "balloon_red") << "no_geometry: the model's own";
    EXPECT_EQ(host.in_group1, 5);
}

TEST_F(qz_scenery_balloonfield_test, AtMost64AreMadeAndAMissingModelIsSkipped)
{
    // Indices 1, 4 and so on up to 61 ask for the missing yellow one: 21 of 64, which leaves 43.
    // The cap works on the number asked for, so failed loads are not made up for.
    host.missing.insert("balloon_yellow");
    qztest_logcapture log;
    Create(100);
    EXPECT_TRUE(log.Contains("asks for 100 balloons; 64 are made")) << log.GetText();
    EXPECT_TRUE(log.Contains("BalloonPop: Load of .qzd file failed. filename: balloon_pop/balloon_yellow"));
    EXPECT_EQ(host.requests.size(), 64u);
    EXPECT_EQ(field.balloon_model_ids.GetCount(), 43u); // every third asked for is missing
    // Without an eye there is no point to keep clear of. The count left comes from the balloons
    // that exist, not from number_of_balloons.
    field.PlaceBalloons(nullptr);
    EXPECT_EQ(field.balloons_left, 43);
}

TEST_F(qz_scenery_balloonfield_test, SeededPlacementUsesOneCellEachAndKeepsClearOfTheEye)
{
    Create(12);
    const qzvector3d eye{0.0, 0.0, 6.0}; // in the middle of the box
    // The box's diagonal, 30 m here, so each balloon has to stay at least 3 m from the eye.
    const double size = std::sqrt(20.0 * 20.0 + 20.0 * 20.0 + 10.0 * 10.0);
    for (const uint32_t seed : {1u, 2u, 77u})
    {
        SCOPED_TRACE(seed);
        // Seeded afresh for each round, so that a failure can be repeated from the seed in the
        // trace.
        qzrandom_generator.Seed(seed);
        field.PlaceBalloons(&eye);
        EXPECT_EQ(field.balloons_left, 12);
        std::set<int64_t> cells;
        for (int32_t i = 0; i < 12; ++i)
        {
            const qzvector3d& p = Balloon(i).position;
            EXPECT_TRUE(Balloon(i).visible);
            const double dx = p.x - eye.x;
            const double dy = p.y - eye.y;
            const double dz = p.z - eye.z;
            EXPECT_GE(std::sqrt(dx * dx + dy * dy + dz * dz), 0.1 * size);
            // The jitter stays within a quarter cell of the cell's corner point.
            const int64_t ix = std::llround((p.x + 10.0) / 1.4);
            // A quarter cell is less than the half at which rounding would tip over, so the index
            // found is that of the balloon's own cell.
            const int64_t iy = std::llround((p.y + 10.0) / 1.4);
            const int64_t iz = std::llround((p.z - 2.0) / 1.4);
            // ix and iy stay within 0 to 14, so the sum differs from cell to cell, and insert
            // reports false for one already taken.
            EXPECT_TRUE(cells.insert(ix + 15 * (iy + 15 * iz)).second) << "cell shared";
        }
    }
}

TEST_F(qz_scenery_balloonfield_test, ABurstBalloonScoresForTheNearestPilotWithinReachWhileTheClockRuns)
{
    struct burst_case
    {
        const char* what;
        double distance; // m from pilot 1's model
        bool running;
        double points;
    };

    const burst_case cases[] = {
        {"within reach", 1.0, true, 30.0},
        {"out of reach", 2.0, true, 0.0},
        {"before the start", 1.0, false, 0.0},
    };
    Create(3);
    for (const burst_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Puts all three balloons back, so each row starts with the full count and a total of 0.
        field.Reset();
        Balloon(0).crashState = 0;
        field.UpdateScores(c.running);
        // The offset runs along x alone, so it is the whole distance: 1 m lies within the model's
        // reach of 1.5 m, 2 m does not.
        scene.models[1].position = {Balloon(0).position.x + c.distance, Balloon(0).position.y, Balloon(0).position.z};
        Balloon(0).position = {500.0, 500.0, 0.0}; // the burst scatters it: the last intact position counts
        Balloon(0).crashState = 1;
        field.UpdateScores(c.running);
        EXPECT_DOUBLE_EQ(field.total[0], c.points);
        // The burst balloon leaves the field in each row, whether or not it scored.
        EXPECT_EQ(field.balloons_left, 2);
        EXPECT_FALSE(Balloon(0).visible);
        field.UpdateScores(c.running);
        EXPECT_EQ(field.balloons_left, 2) << "counted once";
    }
}

TEST_F(qz_scenery_balloonfield_test, BuoyancyGoesToEveryBalloonsLift)
{
    Create(2);
    std::vector<buoyancy*> lifts;
    for (int32_t i = 0; i < 2; ++i)
    {
        // The pointer is kept as well as handed to the model, so that the factor can be read back
        // after the call.
        auto* lift = qzmemory_Create<buoyancy>();
        lift->SetName(qzstring("Lift"));
        Balloon(i).model.AppendComponent({&lift->GetObjectType(), lift});
        lifts.push_back(lift);
    }
    field.SetBuoyancy(0.4);
    for (const buoyancy* lift : lifts)
    {
        // Compared exactly, since the factor has to arrive unscaled.
        EXPECT_EQ(lift->GetBuoyancyFactor(), 0.4);
    }
}
