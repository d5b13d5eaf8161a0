/*
 * Feeds the start position reader with named blocks from a text file and checks the decoded
 * record. The fixture loads the file before each test and finds a block by its name; the blocks
 * point into the loaded tree, so they are valid only while the fixture lives. One table covers
 * aircraft kinds, launch flags, radii and orientations, and the other tests cover copied values
 * and input the reader has to ignore.
 */
#include "core/strings/qzstring.h"
#include "file/qzfile.h"
#include "file/qzfile_chunk.h"
#include "support/qztest_logcapture.h"
#include "world/start_position.h"
#include "world/tonarrow_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

namespace
{
// The first three matrix elements are the x axis in world coordinates, enough to tell turns about
// z apart.
qzvector3d XAxis(const qzmatrix3d& m)
{
    return {m.m[0], m.m[1], m.m[2]};
}

void ExpectNearAxis(const qzvector3d& actual, const qzvector3d& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

// The blocks of tests/world/data/start_positions.tsc, each read into a record by its case name.
class start_position_read : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The types must be registered before the file is loaded. If loading fails, the assertion
        // below ends the setup and the test body is not run.
        qzfile::RegisterTypes();
        const std::string path = (std::filesystem::path(QZ_WORLD_TEST_DATA) / "start_positions.tsc").string();
        m_Root = m_File.LoadText(qzstring::ConstructFromChars(path.size(), path.c_str()));
        ASSERT_NE(m_Root.node, nullptr);
    }

    qzfile_chunkref Block(const std::string& name)
    {
        // Looks only at the direct children of the root, not at nested blocks.
        for (qztree_node* child = m_Root.node->first_child; child != nullptr; child = child->next)
        {
            // A node without a value has no name to compare, so it is passed over before the
            // pointer is followed.
            if (child->data->m_Value != nullptr &&
                ToNarrow(*static_cast<const qzstring*>(child->data->m_Value)) == name)
            {
                return {child, &m_File};
            }
        }
        // Marks the test as failed but lets it go on with an empty reference, which the reader
        // turns into defaults.
        ADD_FAILURE() << "no block " << name;
        return {};
    }

    qzfile m_File;
    qzfile_chunkref m_Root;
};

const double kCos30 = std::sqrt(3.0) / 2.0;
} // namespace

TEST_F(start_position_read, DecodesKindsLaunchHelpersAndOrientations)
{
    // One row per block. The flags add up bit by bit: the plain winch rows give 1, the large one
    // 3, the launcher 5, both together 7 and the tow 9, while dynamic soaring gives 16 and the
    // pulley 32. The radius is 8 unless the row says otherwise, and most winch rows have 7. In the
    // pulley row the pulley's x axis is the exact opposite of the aircraft's, which is itself
    // turned by -30 degrees.
    struct Case
    {
        const char* block;
        bool all, airplane, heli, glider, floatplane;
        int32_t flags;
        double radius;     // m
        qzvector3d acftX;  // the aircraft's x axis in world axes
        qzvector3d winchX; // the winch's x axis
        qzvector3d pulleyX;
    };

    const qzvector3d x{1, 0, 0};
    const qzvector3d minusY{0, -1, 0};
    // clang-format off
    const Case cases[] = {
        {"empty",                true,  false, false, false, false, 0,  8.0,  x,      x,         x},
        {"heli_floatplane",      false, false, true,  false, true,  0,  8.0,  x,      x,         x},
        {"helicopter",           false, false, true,  false, false, 0,  8.0,  x,      x,         x},
        {"seaplane",             true,  false, false, false, false, 0,  8.0,  x,      x,         x},
        {"angle_90",             false, true,  false, true,  false, 0,  12.0, minusY, x,         x},
        {"winch_capitals",       true,  false, false, false, false, 1,  7.0,  x,      x,         x},
        {"winch_large",          true,  false, false, false, false, 3,  50.0, x,      x,         x},
        {"pulley_without_angle", true,  false, false, false, false, 32, 8.0,  {kCos30, -0.5, 0}, x, {-kCos30, 0.5, 0}},
        {"winch_tow",            true,  false, false, false, false, 9,  7.0,  x,      x,         x},
        {"winch_launcher",       true,  false, false, false, false, 5,  7.0,  x,      x,         x},
        {"winch_large_launcher", true,  false, false, false, false, 7,  7.0,  x,      x,         x},
        {"winch_int32_angle",    true,  false, false, false, false, 1,  7.0,  minusY, x,         x},
        {"winch_xyz_angles",     true,  false, false, false, false, 1,  7.0,  minusY, {0, 1, 0}, x},
        {"winch_angle_first",    true,  false, false, false, false, 1,  7.0,  x,      {-1, 0, 0}, x},
        {"dynamic_soaring",      true,  false, false, false, false, 16, 8.0,  x,      x,         x},
        {"wrong_types",          true,  false, false, false, false, 0,  8.0,  x,      x,         x},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.block);
        // A new record for each row, so nothing from the previous block can hide a member that the
        // reader fails to set.
        start_position record;
        record.acft_radius = -1.0; // the reader starts from its own defaults, not the record's
        start_position::Read(record, Block(c.block));
        EXPECT_EQ(record.type_all, c.all);
        EXPECT_EQ(record.type_airplane, c.airplane);
        EXPECT_EQ(record.type_heli, c.heli);
        EXPECT_EQ(record.type_glider, c.glider);
        EXPECT_EQ(record.type_floatplane, c.floatplane);
        EXPECT_EQ(record.start_flags, c.flags);
        EXPECT_EQ(record.acft_radius, c.radius);
        ExpectNearAxis(XAxis(record.acft_orientation), c.acftX, "aircraft");
        ExpectNearAxis(XAxis(record.winch_orientation), c.winchX, "winch");
        ExpectNearAxis(XAxis(record.pulley_orientation), c.pulleyX, "pulley");
    }
}

TEST_F(start_position_read, TakesPositionsAngleSphereAndTexts)
{
    start_position record;
    start_position::Read(record, Block("angle_90"));
    EXPECT_EQ(record.acft_position.x, 10.0);
    EXPECT_EQ(record.acft_position.y, -20.0);
    EXPECT_EQ(record.acft_position.z, 101.5);
    // Elements 12 to 14 hold the viewer's position, and element 0 checked below shows that the
    // rotation part stays at identity.
    EXPECT_EQ(record.viewer_matrix.m[12], 1.0);
    EXPECT_EQ(record.viewer_matrix.m[13], 2.0);
    EXPECT_EQ(record.viewer_matrix.m[14], 100.0);
    EXPECT_EQ(record.viewer_matrix.m[0], 1.0);
    // The angle is kept in radians and turns clockwise as negative: -π/2 takes the x axis {1, 0,
    // 0} to {0, -1, 0}, the aircraft axis expected for this block in the table above.
    EXPECT_DOUBLE_EQ(record.acft_angle, -std::numbers::pi / 2.0);
    EXPECT_EQ(record.sphere, 2u);
    EXPECT_EQ(ToNarrow(record.runway_name), "main strip");

    // The same record is reused on purpose, so values left from the previous block would show.
    start_position::Read(record, Block("winch_capitals"));
    EXPECT_EQ(record.winch_position.y, 300.0);
    EXPECT_TRUE(record.runway_name.IsEmpty()) << "a second read starts from the defaults";
    start_position::Read(record, Block("pulley_without_angle"));
    EXPECT_EQ(record.pulley_position.z, 7.0);
    start_position::Read(record, Block("dynamic_soaring"));
    EXPECT_EQ(ToNarrow(record.dynamic_soaring_name), "ridge west");
}

TEST_F(start_position_read, WrongValueTypesAndNullBlockLeaveDefaultsSilently)
{
    // Opened after the fixture has loaded the file, so it holds only what the two reads below
    // would log.
    const qztest_logcapture log;
    start_position record;
    start_position::Read(record, Block("wrong_types"));
    EXPECT_EQ(record.acft_position.x, 0.0);
    EXPECT_EQ(record.acft_angle, 0.0);
    EXPECT_EQ(record.sphere, 0u);
    EXPECT_TRUE(record.dynamic_soaring_name.IsEmpty());
    EXPECT_TRUE(record.runway_name.IsEmpty());

    // An empty reference has no node; the reader must still reset the record to its defaults, a
    // start for all kinds with a radius of 8.
    start_position::Read(record, {});
    EXPECT_TRUE(record.type_all);
    EXPECT_EQ(record.acft_radius, 8.0);
    EXPECT_EQ(log.GetText(), "");
}
