/*
 * Checks the grid a wind field sets up and the height and normal queries made on it. Constructing
 * a field enters it in a global list, destroying it takes it out, and the free functions
 * qzwindfield_GetGroundHeight and qzwindfield_GetGroundNormal find it there, so each test keeps
 * its field only as long as it is wanted. Most expected values come from an inclined plane, whose
 * height and normal are known exactly at any point. The remaining tests cover positions outside
 * the field, boxes that make no sense, and the memory of field lists.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "support/qztest_logcapture.h"
#include "world/qzwindfield.h"
#include "world/qzwindfield_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>

namespace
{
// Writes h = a·x + b·y (x, y from the origin) into every node of every level, each level raised by its lift.
void WritePlane(qzwindfield& field, float a, float b)
{
    for (int level = 0; level < field.m_LevelCount; ++level)
    {
        float* h = field.GetHeights(level);
        for (int row = 0; row < field.m_NY[level]; ++row)
        {
            for (int col = 0; col < field.m_NX[level]; ++col)
            {
                // Relative to the field's base height, which the ground query adds later. The lift
                // moves a whole level up without tilting it, so the plane has the same normal on
                // all levels.
                h[col + row * field.m_NX[level]] =
                    a * float(col) * field.m_CX[level] + b * float(row) * field.m_CY[level] + field.m_Lift[level];
            }
        }
    }
}

// The plane h = a·x + b·y has the normal (-a, -b, 1) divided by its length. For a = 0.05 and b =
// -0.03 that is about (-0.0499, 0.0299, 0.9983).
void ExpectNormal(const qzvector3f& n, float a, float b)
{
    const float length = std::sqrt(a * a + b * b + 1.0f);
    EXPECT_NEAR(n.x, -a / length, 1e-5f);
    EXPECT_NEAR(n.y, -b / length, 1e-5f);
    EXPECT_NEAR(n.z, 1.0f / length, 1e-5f);
}
} // namespace

TEST(qzwindfield, SetUpSplitsTheFieldIntoLevels)
{
    struct Case
    {
        // The shorter side is halved until a cell is no wider than the resolution: 1000 m at 100
        // passes 125 m and stops at 62.5 m with 16 cells, so 17 nodes. Halving 16 down to 1 gives
        // 5 levels. Tiny and zero resolutions stop at 12 levels, 2048 cells.
        float sizeX, sizeY, resolution;
        int levels;
        int nx, ny; // level 0
        float cx, cy;
    };

    // clang-format off
    const Case cases[] = {
        {1000, 1000, 100,   5,  17,   17,   62.5f, 62.5f},
        {3000, 1000, 100,   5,  49,   17,   62.5f, 62.5f},  // 3:1 since 3 < sqrt(12)
        {1000, 3000, 100,   5,  17,   49,   62.5f, 62.5f},
        {2500, 1000, 100,   5,  49,   17,   2500.0f / 48, 62.5f}, // 2.5 < sqrt(12) but not < sqrt(6)
        {50,   1000, 100,   1,  2,    2,    50.0f, 1000.0f}, // shorter side below the resolution; 20:1 stays 1:1
        {100,  100,  1e-6f, 12, 2049, 2049, 100.0f / 2048, 100.0f / 2048},
        {100,  100,  0.0f,  12, 2049, 2049, 100.0f / 2048, 100.0f / 2048},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sizeX << " x " << c.sizeY << " at " << c.resolution);
        // The constructor takes the far corner, not the size. An origin away from zero shows that
        // cells come from the difference of the corners.
        const map_field field(10, 20, 30, 10 + c.sizeX, 20 + c.sizeY, c.resolution);
        EXPECT_EQ(field->m_LevelCount, c.levels);
        EXPECT_EQ(field->m_NX[0], c.nx);
        EXPECT_EQ(field->m_NY[0], c.ny);
        EXPECT_FLOAT_EQ(field->m_CX[0], c.cx);
        EXPECT_FLOAT_EQ(field->m_CY[0], c.cy);
        const int top = c.levels - 1;
        // Both directions shrink by the same factor. For 49 by 17 nodes the coarsest level has 4
        // by 2, and 3 · 16 equals 48 · 1.
        EXPECT_EQ((field->m_NX[top] - 1) * (field->m_NY[0] - 1), (field->m_NX[0] - 1) * (field->m_NY[top] - 1));
        EXPECT_TRUE(field->m_NX[top] == 2 || field->m_NY[top] == 2) << "the coarsest level: one cell across";
        EXPECT_EQ(field->m_Lift[0], 0.0f);
        for (int level = 0; level < c.levels; ++level)
        {
            // A level's lift is the sum of the spacings of all finer levels. The list runs one
            // entry past the coarsest level, which this check reads in the last pass.
            EXPECT_EQ(field->m_Lift[level + 1], field->m_Lift[level] + field->m_Spacing[level]);
            EXPECT_EQ(field->m_WaveCount[level], 7);
            EXPECT_EQ(field->m_Waves[level][6].kz, -0.011f);
            // Entry 7 lies just behind the seven waves in use and has to be zero.
            EXPECT_EQ(field->m_Waves[level][7].kx, 0.0f);
            EXPECT_EQ(field->GetEddies(level)[0], 0);
        }
        EXPECT_EQ(field->m_ProbeHeight, 10000.0f);
    }
}

TEST(qzwindfield, SetUpLogLineForThreeToOne)
{
    const qztest_logcapture log;
    const map_field field(-1500, -500, 100, 1500, 500, 100);
    // The log counts halvings, so the five levels of this field appear as 4. Its 187.5 m is 3000 /
    // 16, before the 3:1 split that brings the cells themselves to 62.5 m.
    EXPECT_TRUE(log.Contains("Setup Windfield with origin = (-1500.0, -500.0, 100.0), size_xy = (3000.0m, 1000.0m), "
                             "Grid relation (x:y): 3:1, MipMapLevels: 4, Resolution: (187.5m, 62.5m)\n"))
        << log.GetText();
    EXPECT_FALSE(log.Contains("ERROR"));
}

TEST(qzwindfield, InclinedPlaneGivesItsHeightAndNormals)
{
    const float a = 0.05f;
    const float b = -0.03f;
    const map_field field(-500, 200, 40, 2500, 1200, 100);
    WritePlane(*field, a, b);
    // The steps do not match the 62.5 m cells, so the samples fall on nodes, on edges and inside
    // cells.
    for (double x = -500; x <= 2500; x += 37.5)
    {
        for (double y = 200; y <= 1200; y += 41.0)
        {
            const float expected = 40.0f + a * float(x + 500) + b * float(y - 200);
            // A relative tolerance works because the height stays well above zero: its lowest
            // value is 40 - 0.03 · 1000 = 10.
            EXPECT_NEAR(qzwindfield_GetGroundHeight({x, y, 0}), expected, 1e-5f * std::fabs(expected));
        }
    }
    for (int level = 0; level < field->m_LevelCount; ++level)
    {
        SCOPED_TRACE(level);
        for (int row = 0; row < field->m_NY[level] - 1; ++row)
        {
            for (int col = 0; col < field->m_NX[level] - 1; ++col)
            {
                // The last argument gives the side on which the neighbours are taken. {1, 1} needs
                // a node after this one, so the loops stop one short; {-1, -1} needs one before
                // it, hence the check on col and row.
                ExpectNormal(field->GetNodeNormal(col, row, level, {1, 1}), a, b);
                if (col > 0 && row > 0)
                {
                    ExpectNormal(field->GetNodeNormal(col, row, level, {-1, -1}), a, b);
                }
            }
        }
        const bool coarsest = level == field->m_LevelCount - 1;
        // Only cells with a further node on every side, since the smooth normal is blended from
        // the surroundings of the cell.
        for (int row = 1; row < field->m_NY[level] - 2; ++row)
        {
            for (int col = 1; col < field->m_NX[level] - 2; ++col)
            {
                for (const qzvector2f local : {qzvector2f{0.1f, 0.2f}, qzvector2f{0.5f, 0.5f}, qzvector2f{0.9f, 0.7f}})
                {
                    // The fractions become metres within the cell, the unit the call expects.
                    const qzvector2f at{local.x * field->m_CX[level], local.y * field->m_CY[level]};
                    const qzvector3f n = field->GetSmoothNormal(at, col, row, level);
                    if (coarsest)
                    {
                        EXPECT_EQ(n.z, 1.0f);
                    }
                    else
                    {
                        ExpectNormal(n, a, b);
                    }
                }
            }
        }
    }
    // The coarsest grid has two rows here and so no inner cell for the loop above. Asked directly,
    // it answers straight up, although its nodes are inclined.
    EXPECT_EQ(field->GetSmoothNormal({1, 1}, 0, 0, field->m_LevelCount - 1).z, 1.0f);
    // Larger sizes draw on coarser levels. Even 5000 m, more than the field is long, must give the
    // plane's normal and not the upright one of the coarsest level.
    for (const float size : {0.0f, 130.0f, 300.0f, 700.0f, 5000.0f})
    {
        ExpectNormal(field->SampleLevel({1000.0, 700.0, 0.0}, size), a, b);
        const qzvector3d widened = qzwindfield_GetGroundNormal({1000.0, 700.0, 0.0}, size);
        ExpectNormal({float(widened.x), float(widened.y), float(widened.z)}, a, b);
    }
    // A quarter and three quarters into cell (3, 2) of level 1, whose cells are 125 m wide: x =
    // 406.25 and y = 343.75 give 20.3125 - 10.3125 = 10, plus the level's lift. The base of 40 is
    // not part of a level height.
    const qzvector2f local{0.25f * field->m_CX[1], 0.75f * field->m_CY[1]};
    const float expected =
        a * (float(3) * field->m_CX[1] + local.x) + b * (float(2) * field->m_CY[1] + local.y) + field->m_Lift[1];
    EXPECT_NEAR(field->GetLevelHeight(3, 2, 1, local), expected, 1e-5f * std::fabs(expected));
}

TEST(qzwindfield, PositionsOutsideAreClampedToTheBorder)
{
    const map_field field(0, 0, 5, 1000, 1000, 100);
    float* h = field->GetHeights(0);
    for (int i = 0; i < field->m_NX[0] * field->m_NY[0]; ++i)
    {
        // 7919 leaves 7 when divided by 23, so a row runs 0, 7, 14, 21, 5 and so on, and the next
        // row, 17 nodes later, is shifted by 4. Neighbours thus differ both ways, and a position
        // clamped to the wrong place shows.
        h[i] = float((i * 7919) % 23); // rough ground, so that every node differs
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        qzvector3d outside;
        qzvector3d border;
    };

    // A coordinate that is not a number counts as the lower border, like one that is too small.
    // Each coordinate is clamped by itself, so the other keeps its value.
    const Case cases[] = {
        {{-50, 300, 0}, {0, 300, 0}},     {{1200, 300, 0}, {1000, 300, 0}}, {{300, -1, 0}, {300, 0, 0}},
        {{300, 5000, 0}, {300, 1000, 0}}, {{-9, -9, 0}, {0, 0, 0}},         {{2e9, 2e9, 0}, {1000, 1000, 0}},
        {{nan, 300, 0}, {0, 300, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.outside.x << ", " << c.outside.y);
        // Exact equality is fair, since after clamping both calls work on the same position.
        EXPECT_EQ(qzwindfield_GetGroundHeight(c.outside), qzwindfield_GetGroundHeight(c.border));
        for (const float size : {0.0f, 400.0f})
        {
            const qzvector3f n = field->SampleLevel(c.outside, size);
            const qzvector3f m = field->SampleLevel(c.border, size);
            EXPECT_EQ(n.x, m.x);
            EXPECT_EQ(n.y, m.y);
            EXPECT_EQ(n.z, m.z);
        }
    }
}

TEST(qzwindfield, OneLevelFieldAndNoFieldAtAll)
{
    {
        const map_field field(0, 0, 7, 50, 1000, 100);
        ASSERT_EQ(field->m_LevelCount, 1);
        // Only the first and last of the four nodes are set. The queries give 7 + 3 = 10 at the
        // centre and even at the far corner, where the node holds 30: a coarsest level is flat, at
        // the height of its cell's first node.
        field->GetHeights(0)[0] = 3.0f;
        field->GetHeights(0)[3] = 30.0f;
        EXPECT_EQ(qzwindfield_GetGroundHeight({25, 500, 0}), 10.0f);
        EXPECT_EQ(qzwindfield_GetGroundHeight({50, 1000, 0}), 10.0f);
        EXPECT_EQ(field->GetSmoothNormal({1, 1}, 0, 0, 0).z, 1.0f);
        EXPECT_EQ(field->GetLevelHeight(0, 0, 0, {40, 900}), 3.0f);
    }
    // The field went with the block above, so the queries now find an empty list and fall back to
    // height 0 and a normal straight up.
    ASSERT_EQ(qzwindfield_GetFields().GetCount(), 0u);
    EXPECT_EQ(qzwindfield_GetGroundHeight({1, 2, 3}), 0.0f);
    const qzvector3d n = qzwindfield_GetGroundNormal({1, 2, 3}, 10.0f);
    EXPECT_EQ(n.x, 0.0);
    EXPECT_EQ(n.y, 0.0);
    EXPECT_EQ(n.z, 1.0);
}

TEST(qzwindfield, InvalidBoxGivesOneCellAndOneErrorLine)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        float x0, y0, x1, y1, resolution;
    };

    // Values that are not finite, a side of zero length and a far corner before the near one. Each
    // must end in the same single cell of 2 by 2 nodes, with one error line however many values
    // are bad.
    const Case cases[] = {
        {nan, 0, 100, 100, 10}, {0, 0, inf, 100, 10}, {0, 0, 100, 100, nan},
        {0, 0, 0, 100, 10},     {0, 0, 100, -5, 10},  {-inf, 0, 100, 100, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1 << " " << c.resolution);
        const qztest_logcapture log;
        const map_field field(c.x0, c.y0, 1, c.x1, c.y1, c.resolution);
        EXPECT_EQ(log.Count("ERROR"), 1) << log.GetText();
        EXPECT_EQ(field->m_LevelCount, 1);
        EXPECT_EQ(field->m_NX[0], 2);
        EXPECT_EQ(field->m_NY[0], 2);
        // A box of zero or infinite width must not leak into these factors, or every later query
        // would give unusable numbers.
        EXPECT_TRUE(std::isfinite(field->m_ICX[0]) && std::isfinite(field->m_ICY[0]));
        EXPECT_EQ(qzwindfield_GetGroundHeight({50, 50, 0}), 1.0f);
        const qzvector3f n = field->SampleLevel({50, 50, 0}, 1.0f);
        EXPECT_EQ(n.z, 1.0f);
    }
}

TEST(qzwindfield, DeletingKeepsTheOrderOfTheOthersAndFreesEverything)
{
    {
        const map_field warmUp(0, 0, 0, 10, 10, 5); // the global list keeps its buffer once it has one
    }
    {
        // The log keeps its text in one buffer that grows with each line and keeps its storage: room for
        // this test's set-up lines up front leaves only the fields in the count.
        std::lock_guard<std::mutex> lock(qzsysdebug_GetMutex());
        qzstring_u8& log = qzsysdebug_GetBuffer();
        log.Reserve(log.GetLength() + 4096);
    }
    // Taken after both buffers have their room, so that only the fields and the list made below
    // can change the count.
    const int64_t liveBytes = qzmemory_GetLiveBytes();
    {
        qzwindfield_list list;
        qzwindfield_ReserveFields(list, 2, false);
        // Two are asked for and four provided: the capacity has a minimum, and the third field
        // fits without another call.
        EXPECT_EQ(list.capacity, 4u);
        ASSERT_NE(list.fields, nullptr);
        const float origin[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
        {
            const float far[2] = {100.0f * float(i + 1), 100};
            list.fields[list.count++] = qzmemory_Create<qzwindfield>(origin, far, nullptr, 50.0f);
        }
        qzwindfield* first = list.fields[0];
        qzwindfield* last = list.fields[2];
        qzmemory_Destroy(list.fields[1]);
        // Destroying a field removes it from the global list but not from this one. The slot is
        // cleared by hand, so the calls below meet a null entry and not a dangling pointer.
        list.fields[1] = nullptr;
        ASSERT_EQ(qzwindfield_GetFields().GetCount(), 2u);
        EXPECT_EQ(qzwindfield_GetFields()[0], first);
        EXPECT_EQ(qzwindfield_GetFields()[1], last);

        // With true the fields move to the larger array at their old positions, the empty slot
        // included. They are the same objects, so the global list does not change.
        qzwindfield_ReserveFields(list, 8, true);
        EXPECT_EQ(list.capacity, 8u);
        EXPECT_EQ(list.fields[0], first);
        EXPECT_EQ(list.fields[2], last);
        EXPECT_EQ(qzwindfield_GetFields().GetCount(), 2u);

        // With false the fields are deleted instead, which also empties the global list, and the
        // new array starts with null slots.
        qzwindfield_ReserveFields(list, 4, false);
        EXPECT_EQ(qzwindfield_GetFields().GetCount(), 0u) << "fields not moved are deleted";
        EXPECT_EQ(list.count, 0u);
        EXPECT_EQ(list.fields[0], nullptr);
        // The list still holds its array, now without fields; it has to go before the bytes are
        // compared.
        qzwindfield_DeleteFields(list.fields);
    }
    EXPECT_EQ(qzmemory_GetLiveBytes(), liveBytes);
}
