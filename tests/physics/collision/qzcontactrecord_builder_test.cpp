#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "physics/collision/qzcontactrecord_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Stands in for the geometry's collision mesh until the mesh records exist: float32 points and index triples.
struct FakeMesh
{
    std::vector<float> points;
    std::vector<uint32_t> indices;
};

// Stands in for the mesh contact record of the collision hulls, with its constructor contract: every point
// carried by the inverse placement (row vector times matrix) into body coordinates as float32, and the
// triangles copied.
struct FakeContactRecord
{
    FakeContactRecord(const FakeMesh& mesh, const double* inverse)
        : indices(mesh.indices)
    {
        for (size_t i = 0; i + 2 < mesh.points.size(); i += 3)
        {
            const double p[4] = {mesh.points[i], mesh.points[i + 1], mesh.points[i + 2], 1.0};
            for (int c = 0; c < 3; ++c)
            {
                double sum = 0.0;
                for (int r = 0; r < 4; ++r)
                {
                    sum += p[r] * inverse[r * 4 + c];
                }
                points.push_back(static_cast<float>(sum));
            }
        }
    }

    std::vector<float> points;
    std::vector<uint32_t> indices;
};

// The unit cube at the world origin, twelve triangles.
FakeMesh UnitCube()
{
    FakeMesh mesh;
    for (int i = 0; i < 8; ++i)
    {
        mesh.points.insert(mesh.points.end(), {float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    }
    mesh.indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                    2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    return mesh;
}

FakeContactRecord* BuildRecord(const FakeMesh& mesh, const qzvector3d& position, const qzmatrix3d& axes)
{
    return qzcontactrecord_builder::Create<FakeContactRecord>(mesh, mesh.points.size() / 3, position, axes);
}
} // namespace

TEST(qzcontactrecord_builder, EmptyCollisionMeshGivesNoRecord)
{
    const FakeMesh empty;
    EXPECT_EQ(BuildRecord(empty, qzvector3d{1, 2, 3}, qzmatrix3d()), nullptr);
}

TEST(qzcontactrecord_builder, PointsComeBackInBodyCoordinates)
{
    const double length = std::sqrt(1.0 + 4.0 + 9.0);
    const qzmatrix3d axes = qzmatrix3d::FromAxisAngle(0.7, qzvector3d{1.0 / length, 2.0 / length, 3.0 / length});
    const qzvector3d position{10.0, -5.0, 3.0};
    const FakeMesh cube = UnitCube();
    FakeContactRecord* record = BuildRecord(cube, position, axes);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->points.size(), cube.points.size());
    EXPECT_EQ(record->indices, cube.indices);
    const double world[3] = {position.x, position.y, position.z};
    for (size_t i = 0; i < cube.points.size(); i += 3)
    {
        for (int k = 0; k < 3; ++k)
        {
            // Body coordinate k is the projection on body axis k (row k) of the offset from the body.
            double expected = 0.0;
            for (int c = 0; c < 3; ++c)
            {
                expected += axes.Get(k, c) * (cube.points[i + c] - world[c]);
            }
            EXPECT_NEAR(record->points[i + k], expected, 1e-5);
        }
        // And back: body · rotation + position is the world point.
        for (int c = 0; c < 3; ++c)
        {
            double back = world[c];
            for (int k = 0; k < 3; ++k)
            {
                back += record->points[i + k] * axes.Get(k, c);
            }
            EXPECT_NEAR(back, cube.points[i + c], 1e-5);
        }
    }
    qzmemory_Destroy(record);
}

TEST(qzcontactrecord_builder, SingularPlacementLeavesTheIdentity)
{
    qzmatrix3d flat;
    flat.m[8] = 0.0; // third axis zero: no inverse
    double inverse[16];
    EXPECT_FALSE(qzcontactrecord_builder::GetInversePlacement(qzvector3d{1, 2, 3}, flat, inverse));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(inverse[i], i % 5 == 0 ? 1.0 : 0.0) << i;
    }
    const FakeMesh cube = UnitCube();
    FakeContactRecord* record = BuildRecord(cube, qzvector3d{1, 2, 3}, flat);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->points, cube.points); // carried unchanged
    qzmemory_Destroy(record);
}

TEST(qzcontactrecord_builder, IdentityPlacementOnlyRemovesThePosition)
{
    double inverse[16];
    ASSERT_TRUE(qzcontactrecord_builder::GetInversePlacement(qzvector3d{1, 2, 3}, qzmatrix3d(), inverse));
    EXPECT_EQ(inverse[12], -1.0);
    EXPECT_EQ(inverse[13], -2.0);
    EXPECT_EQ(inverse[14], -3.0);
    EXPECT_EQ(inverse[15], 1.0);
}
