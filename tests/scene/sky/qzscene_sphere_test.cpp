/*
 * Checks the geometry qzscene_sphere builds for the sky: a dome of 73 columns by 37 rings, and a
 * sphere cut into textured tiles. The first tests read the lists that MakeSkyDome fills; the later
 * ones make a recording renderer current, build through BuildSkyDome or BuildTiles, and inspect
 * the sphere or the mesh kept under its name. The renderer's restart flag must be set before a
 * build, because the index layout and count depend on it.
 */
#include "scene/qzscene_skytesting.h"
#include "scene/qzscene_testing.h"
#include "scene/sky/qzscene_sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr uint32_t kRestart = 0xFFFFFFFFu;

// The angle from +z, 0 at the top and 180 at the bottom. atan2 over the horizontal length stays
// precise near the pole, where acos of z over the radius would not; v must point to three floats.
double PolarDegrees(const float* v)
{
    return std::atan2(std::hypot(double(v[0]), double(v[1])), double(v[2])) / kRadiansPerDegree;
}
} // namespace

TEST(qzscene_sphere, DomeRingsCrowdTowardTheHorizonThenStepHalfDegrees)
{
    qzlist<float> vertices;
    qzlist<uint32_t> indices;
    qzscene_sphere::MakeSkyDome(vertices, indices, true);
    // 73 columns of 37 vertices, three floats each: 72 steps of 5 degrees in azimuth plus the
    // repeated seam column.
    ASSERT_EQ(vertices.count, 2701u * 3);
    EXPECT_EQ(vertices[0], 0.0f);
    EXPECT_EQ(vertices[1], 0.0f);
    EXPECT_EQ(vertices[2], 90000.0f);
    // The steps down to the horizon shrink by half a degree each, from 9.25 through 8.75 to 0.75,
    // and sum to 90 over 18 rings. The 18 rings below go on in half degrees to 99.
    const double upper[] = {0,  9.25,  18, 26.25, 34, 41.25, 48, 54.25, 60, 65.25,
                            70, 74.25, 78, 81.25, 84, 86.25, 88, 89.25, 90};
    for (int32_t column : {0, 17, 72})
    {
        for (int32_t ring = 0; ring < 37; ++ring)
        {
            SCOPED_TRACE(ring);
            const double expected = ring <= 18 ? upper[ring] : 90.0 + 0.5 * (ring - 18);
            const float* v = vertices.data + 3 * (37 * column + ring);
            EXPECT_NEAR(PolarDegrees(v), expected, 1e-3);
            EXPECT_NEAR(std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]), 90000.0, 0.02);
        }
    }
    // The seam column repeats the first: azimuth 0 and 360 degrees.
    for (int32_t k = 0; k < 37 * 3; ++k)
    {
        EXPECT_NEAR(vertices[k], vertices[72 * 37 * 3 + k], 0.01f);
    }
}

TEST(qzscene_sphere, DomeStripsJoinByRestartOrRepeatedIndices)
{
    qzlist<float> vertices;
    qzlist<uint32_t> withRestart;
    qzlist<uint32_t> without;
    qzscene_sphere::MakeSkyDome(vertices, withRestart, true);
    qzscene_sphere::MakeSkyDome(vertices, without, false);
    // Each of the 72 strips has 2 x 37 = 74 indices, 5328 in all. The 71 gaps add one restart each
    // for 5399, or two repeated indices each for 5470.
    ASSERT_EQ(withRestart.count, 5399u);
    ASSERT_EQ(without.count, 5470u);
    EXPECT_EQ(withRestart[0], 0u);
    EXPECT_EQ(withRestart[1], 37u);
    EXPECT_EQ(withRestart[73], 73u);
    EXPECT_EQ(withRestart[74], kRestart);
    EXPECT_EQ(withRestart[75], 37u) << "the second strip joins columns 1 and 2";
    // Two extra copies of 73 give triangles without area, and their even number starts the next
    // strip at position 76, so the alternating winding is unchanged.
    EXPECT_EQ(without[74], 73u);
    EXPECT_EQ(without[75], 73u);
    EXPECT_EQ(without[76], 37u);
    EXPECT_EQ(withRestart[5398], 72u * 37 + 36);
    for (uint32_t index : without)
    {
        EXPECT_LT(index, 2701u);
    }
}

TEST(qzscene_sphere, BuildSkyDomeFollowsTheRenderersRestartSupport)
{
    for (bool restart : {true, false})
    {
        SCOPED_TRACE(restart);
        qzscene_skyrenderer renderer;
        renderer.restart = restart;
        qztest_currentrenderer current(&renderer);
        qzscene_sphere dome;
        dome.BuildSkyDome();
        const qzscene_skyrenderer::mesh_record* mesh = renderer.FindMesh("sphere_vb");
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->vertices.size(), 8103u);
        EXPECT_EQ(mesh->indices.size(), restart ? 5399u : 5470u);
        EXPECT_EQ(mesh->format.stride, 12u);
        EXPECT_EQ(mesh->primitive, 2) << "a triangle strip";
        EXPECT_EQ(dome.tiles.count, 0u);
    }
}

TEST(qzscene_sphere, TileSubdivisionKeepsEveryQuadAboveOneAndAHalfDegrees)
{
    // A tile spans 360 / tile_x by 180 / tile_y degrees and gets the largest number of quads still
    // wider than 1.5 degrees, but at least one. 8 by 4 tiles span 45 degrees: 30 quads would be
    // exactly 1.5 wide, so 29. With 240 columns the tile itself is 1.5 wide and keeps a single
    // quad.
    const struct
    {
        int32_t tile_x;
        int32_t tile_y;
        int32_t sub_x;
        int32_t sub_y;
    } cases[] = {{8, 4, 29, 29}, {1, 1, 239, 119}, {36, 18, 6, 6}, {240, 1, 1, 119}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tile_x);
        qzscene_skyrenderer renderer;
        qztest_currentrenderer current(&renderer);
        qzscene_sphere sphere;
        qzlist<qztexture_ref> none;
        sphere.BuildTiles(1000.0, c.tile_x, c.tile_y, qzmatrix4d(), none);
        EXPECT_EQ(sphere.sub_x, c.sub_x);
        EXPECT_EQ(sphere.sub_y, c.sub_y);
        EXPECT_EQ(sphere.tiles.count, uint64_t(c.tile_x) * uint64_t(c.tile_y));
    }
}

TEST(qzscene_sphere, TileIndicesFollowTheCountPerTileWithAndWithoutRestart)
{
    for (bool restart : {true, false})
    {
        SCOPED_TRACE(restart);
        qzscene_skyrenderer renderer;
        renderer.restart = restart;
        qztest_currentrenderer current(&renderer);
        qzscene_sphere sphere;
        qzlist<qztexture_ref> none;
        sphere.BuildTiles(500.0, 8, 4, qzmatrix4d(), none);
        // A row of 29 quads takes 60 indices. With a restart between rows that is 61 x 29 - 1 =
        // 1768; with two repeated indices instead, 62 x 29 - 2 = 1796.
        const int32_t perTile = restart ? (2 * 29 + 3) * 29 - 1 : (2 * 29 + 4) * 29 - 2;
        EXPECT_EQ(sphere.indices_per_tile, perTile);
        const qzscene_skyrenderer::mesh_record* mesh = renderer.FindMesh("sphere_info_vb");
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->indices.size(), size_t(32 * perTile));
        EXPECT_EQ(mesh->vertices.size(), size_t(32 * 30 * 30 * 5));
        EXPECT_EQ(mesh->format.stride, 20u);
        // Tile 1 begins with its own first vertex: tiles are not joined.
        EXPECT_EQ(mesh->indices[size_t(perTile)], 30u * 30u);
        // u runs from 1 at the tile's smaller azimuth, v from 0 at its top; every vertex lies on the sphere.
        EXPECT_EQ(mesh->vertices[0], 1.0f);
        EXPECT_EQ(mesh->vertices[1], 0.0f);
        for (size_t v = 0; v < mesh->vertices.size(); v += 5)
        {
            const double r = std::sqrt(double(mesh->vertices[v + 2]) * mesh->vertices[v + 2] +
                                       double(mesh->vertices[v + 3]) * mesh->vertices[v + 3] +
                                       double(mesh->vertices[v + 4]) * mesh->vertices[v + 4]);
            ASSERT_NEAR(r, 500.0, 1e-3);
        }
    }
}

TEST(qzscene_sphere, TilesTakeTheirTexturesAndWorldDirections)
{
    qzscene_skyrenderer renderer;
    qztest_currentrenderer current(&renderer);
    qzlist<qztexture_ref> textures;
    for (int i = 0; i < 2; ++i)
    {
        textures.PushBack(qzscene_testing::MakeTexture("sphere_tile_" + std::to_string(i)));
    }
    // Taken before the build, which moves the reference out of the list and leaves it empty.
    qztexture* second = textures[1].Get();
    // The sphere turned a quarter about z: its x axis points north.
    qzmatrix4d model = qzmatrix4d::FromAxisAngle(std::numbers::pi / 2.0, qzvector3d{0.0, 0.0, 1.0});
    // The translation must reach the model matrix but not the tile directions, which are expected
    // to stay unit vectors.
    model.m[12] = 5.0;
    qzscene_sphere sphere;
    sphere.BuildTiles(100.0, 2, 1, model, textures);
    ASSERT_EQ(sphere.tiles.count, 2u);
    EXPECT_EQ(sphere.tiles[1].texture.Get(), second) << "moved into the tile";
    EXPECT_TRUE(textures[1].IsEmpty());
    // Tile 0 is centred at azimuth 360 - 180 + 90 - 90 = 180 degrees: local -x, which the turn makes -y.
    EXPECT_NEAR(sphere.tiles[0].direction.x, 0.0, 1e-12);
    EXPECT_NEAR(sphere.tiles[0].direction.y, -1.0, 1e-12);
    EXPECT_NEAR(sphere.tiles[0].direction.z, 0.0, 1e-12);
    EXPECT_EQ(sphere.model_matrix.m[12], 5.0);
}
