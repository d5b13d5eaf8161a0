/*
 * Checks the double-precision mesh that is built from a float mesh: construction copies points and
 * indices and takes over the bounds, and AppendTransformed adds a second mesh through a matrix.
 * Both tests fill the float source first, since the double mesh takes its content when it is
 * constructed. Appending changes the points, so it leaves the bounds uncomputed.
 */
#include "core/numerics/qzmatrix4d.h"
#include "physics/visual/qzxglmesh.h"
#include "physics/visual/qzxglmesh_d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

TEST(qzxglmesh_d, TakesPointsIndicesAndBoundsFromTheFloatMesh)
{
    qzxglmesh source;
    for (const qzvector3f& p : {qzvector3f{0, 0, 0}, qzvector3f{2, 0, 0}, qzvector3f{0, 0.1f, 0}})
    {
        source.point_list.PushBack(p);
    }
    for (uint32_t i : {0u, 1u, 2u})
    {
        source.face_indices_list.PushBack(i);
    }
    const qzxglmesh_d mesh(source);
    ASSERT_EQ(mesh.point_list.count, 3u);
    EXPECT_EQ(mesh.point_list[2].y, double(0.1f)); // widened, not rounded again
    EXPECT_EQ(mesh.face_indices_list.count, 3u);
    EXPECT_TRUE(source.IsSphereComputed()); // computed on demand in the source
    // A right angle at the origin: the hypotenuse is the diameter.
    const double y = 0.1f;
    EXPECT_NEAR(mesh.GetBounds().sphere_radius, 0.5 * std::sqrt(4.0 + y * y), 1e-12);
    EXPECT_EQ(mesh.GetBounds().box_max.x, 2.0);
}

TEST(qzxglmesh_d, AppendTransformedMovesPointsInDoublePrecision)
{
    qzxglmesh source;
    source.point_list.PushBack({1, 0, 0});
    source.point_list.PushBack({0, 1, 0});
    source.point_list.PushBack({0, 0, 1});
    for (uint32_t i : {0u, 1u, 2u})
    {
        source.face_indices_list.PushBack(i);
    }
    qzxglmesh_d mesh(source);
    const qzxglmesh_d piece(source);
    qzmatrix4d far = qzmatrix4d::FromAxisAngle(0.5 * 3.14159265358979323846, {0, 0, 1});
    far.m[12] = 1e7; // a course far from the origin: float points would lose the centimetres
    mesh.AppendTransformed(piece, far);
    ASSERT_EQ(mesh.point_list.count, 6u);
    // The quarter turn takes (1, 0, 0) to (0, 1, 0), and the shift then makes it (1e7, 1, 0).
    // Doubles near 1e7 lie about 1.9e-9 apart, so this tolerance accepts no neighbouring value.
    EXPECT_NEAR(mesh.point_list[3].x, 1e7, 1e-9);
    EXPECT_NEAR(mesh.point_list[3].y, 1.0, 1e-9);
    EXPECT_NEAR(mesh.point_list[4].x, 1e7 - 1.0, 1e-9);
    // The piece's indices 0, 1, 2 move up by the three points already present.
    EXPECT_EQ(std::vector<uint32_t>(mesh.face_indices_list.begin(), mesh.face_indices_list.end()),
              (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(mesh.GetBounds().IsSphereComputed());
    EXPECT_FALSE(mesh.GetBounds().IsBoxComputed());
}
