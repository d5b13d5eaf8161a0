/*
 * Checks the cumulus field from its random shapes up to its draw calls. A field makes 72 templates
 * of puffs once, then fills tiles around the camera with clouds that each refer to a template.
 * PrepareFrame moves tiles between a free and an active list, collects the visible clouds far to
 * near and joins their sorted indices into one frame list. Draw sends that list through one
 * indirect draw, or cloud by cloud where that path is not available. The first tests need no
 * renderer; the later ones build against a recording one.
 */
#include "core/memory/qzlist.h"
#include "core/numerics/qzrandomgenerator.h"
#include "core/numerics/qzvector3d.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_state.h"
#include "scene/qzscene_cumulustesting.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "scene/sky/qzscene_cloud_cumulus.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Number of floats from one vertex to the next, used to step through the flat vertex array. The
// build test expects a stride of 60 bytes, which is 15 floats.
constexpr uint32_t kCumulusTestFloats = qzscene_cloud_cumulus::kVertexFloats;

struct CumulusTestShapes
{
    qzlist<qzcumulus_template> templates;
    qzlist<float> vertices;
};

// Generates the shapes from a fixed seed, so each call must give the same result. The arguments
// ask for 24 templates of each size and up to 100 puffs in one; with three sizes that makes 72
// templates.
CumulusTestShapes MakeCumulusTestShapes()
{
    CumulusTestShapes shapes;
    qzrandomgenerator random(0);
    qzscene_cloud_cumulus::GenerateTemplates(random, 24, 100, shapes.templates, shapes.vertices);
    return shapes;
}

// A field without a renderer: the templates and the pool as a build makes them.
void PrepareCumulusTestField(qzscene_cloud_cumulus& field, double density)
{
    // The generator is seeded first because GenerateTemplates draws from it. Density and altitude
    // only have to be set before the first PrepareFrame, which is where tiles are filled.
    field.random.Seed(0);
    field.visibility_distance = 40000.0;
    field.altitude = 2000.0;
    field.density = density;
    qzlist<float> vertices;
    qzscene_cloud_cumulus::GenerateTemplates(field.random, 24, 100, field.templates, vertices);
    // Puts the 72 tiles on the free list. Without this a frame would have no tile to place.
    field.ResetTiles();
}
} // namespace

// Compares values exactly, without tolerance: the same seed must lead to the same draws in the
// same order. An added or reordered random call inside one run only would show here.
TEST(qzscene_cloud_cumulus, TemplatesAreTheSameForEveryBuild)
{
    const CumulusTestShapes a = MakeCumulusTestShapes();
    const CumulusTestShapes b = MakeCumulusTestShapes();
    ASSERT_EQ(a.templates.count, 72u);
    ASSERT_EQ(a.vertices.count, b.vertices.count);
    for (uint64_t i = 0; i < a.vertices.count; ++i)
    {
        ASSERT_EQ(a.vertices[i], b.vertices[i]) << i;
    }
    for (uint64_t t = 0; t < a.templates.count; ++t)
    {
        ASSERT_EQ(a.templates[t].puffs.count, b.templates[t].puffs.count);
        for (uint64_t p = 0; p < a.templates[t].puffs.count; ++p)
        {
            EXPECT_EQ(a.templates[t].puffs[p].x, b.templates[t].puffs[p].x);
            EXPECT_EQ(a.templates[t].puffs[p].y, b.templates[t].puffs[p].y);
            EXPECT_EQ(a.templates[t].puffs[p].z, b.templates[t].puffs[p].z);
        }
    }
}

// A template's size class is its index / 24, and each of its one to three centres gets 100 / 3 =
// 33 puffs. The total is 24 x (33 + 66 + 99) = 4752 puffs, and at four corners each 19008
// vertices.
TEST(qzscene_cloud_cumulus, TemplatesHoldTheirPuffCounts)
{
    const CumulusTestShapes shapes = MakeCumulusTestShapes();
    uint64_t puffs = 0;
    int32_t nextVertex = 0;
    for (const qzcumulus_template& shape : shapes.templates)
    {
        const uint64_t expected = 33u * uint64_t(shape.index / 24 + 1);
        EXPECT_EQ(shape.puffs.count, expected) << shape.index;
        // Templates lie in the shared vertex array one after another without gaps, so each starts
        // where the one before ended. The base vertex of a draw relies on this.
        EXPECT_EQ(shape.first_vertex, nextVertex);
        EXPECT_EQ(shape.vertex_count, int32_t(4 * shape.puffs.count));
        EXPECT_EQ(shape.puff_size, 0.15);
        nextVertex += shape.vertex_count;
        puffs += shape.puffs.count;
    }
    EXPECT_EQ(puffs, 4752u);
    EXPECT_EQ(shapes.vertices.count / kCumulusTestFloats, 19008u);
    EXPECT_EQ(shapes.vertices.count % kCumulusTestFloats, 0u);
}

// Puffs must stay at least 0.04 apart in template units, with heights from 0 up to but not
// including 0.5. The half extents must be those of the puff centres, without the puff size.
TEST(qzscene_cloud_cumulus, PuffsKeepApartAndUnderTheDome)
{
    const CumulusTestShapes shapes = MakeCumulusTestShapes();
    for (const qzcumulus_template& shape : shapes.templates)
    {
        // Start values far outside any template, so the first puff replaces all six.
        double lo[3] = {1e9, 1e9, 1e9};
        double hi[3] = {-1e9, -1e9, -1e9};
        for (uint64_t i = 0; i < shape.puffs.count; ++i)
        {
            const qzcumulus_puff& a = shape.puffs[i];
            EXPECT_GE(a.z, 0.0);
            EXPECT_LT(a.z, 0.5);
            for (uint64_t j = i + 1; j < shape.puffs.count; ++j)
            {
                const qzcumulus_puff& b = shape.puffs[j];
                const double d =
                    std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
                EXPECT_GE(d, 0.04);
            }
            const double p[3] = {a.x, a.y, a.z};
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
        EXPECT_DOUBLE_EQ(shape.half_x, (hi[0] - lo[0]) / 2.0);
        EXPECT_DOUBLE_EQ(shape.half_y, (hi[1] - lo[1]) / 2.0);
        EXPECT_DOUBLE_EQ(shape.half_z, (hi[2] - lo[2]) / 2.0);
        if (shape.index < 24)
        {
            // One centre at the origin: every puff lies under the dome z < 0.5 - r.
            for (const qzcumulus_puff& puff : shape.puffs)
            {
                EXPECT_LT(puff.z, 0.5 - std::hypot(puff.x, puff.y) + 1e-12);
            }
            // With z at least 0 and below 0.5 - r, the radius r stays under 0.5, so neither half
            // width can exceed it.
            EXPECT_LE(shape.half_x, 0.5);
            EXPECT_LE(shape.half_y, 0.5);
        }
    }
}

// Reads the vertex array back puff by puff. The four corners of a puff share its layer, size and
// centre, and differ in corner position and shade.
TEST(qzscene_cloud_cumulus, VerticesCarryLayerShadeAndAlpha)
{
    const CumulusTestShapes shapes = MakeCumulusTestShapes();
    for (const qzcumulus_template& shape : shapes.templates)
    {
        for (const qzcumulus_puff& puff : shape.puffs)
        {
            const int32_t e = puff.index % 33; // the number within its centre
            // The puff's own index, not its place in a list, says where its vertices are. Sorting
            // may reorder puffs, but their index keeps pointing at the same four vertices.
            const float* v = shapes.vertices.data + uint64_t(shape.first_vertex + 4 * puff.index) * kCumulusTestFloats;
            const float layer = v[9];
            const float shade = float(puff.z + 0.7);
            if (puff.z >= 0.2)
            {
                // Puffs at 0.2 or higher use the last two of the 18 sprite layers, lower ones the
                // first 16. For number 20 within its centre that is layer 16 when high and layer 4
                // when low.
                EXPECT_EQ(layer, float(16 + e % 2));
                EXPECT_EQ(v[6], 1.0f);
            }
            else
            {
                EXPECT_EQ(layer, float(e % 16));
                EXPECT_EQ(v[6], 0.95f);
            }
            static constexpr float kCorners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            for (int corner = 0; corner < 4; ++corner)
            {
                const float* c = v + corner * kCumulusTestFloats;
                EXPECT_EQ(c[0], kCorners[corner][0]);
                EXPECT_EQ(c[1], kCorners[corner][1]);
                // The two corners at y = -0.5 carry the full shade and the two at y = 0.5 only 0.3
                // of it. A puff at z = 0.3 has shade 1.0, so its corners get 1, 1, 0.3 and 0.3.
                EXPECT_EQ(c[3], corner < 2 ? shade : 0.3f * shade);
                EXPECT_EQ(c[10], 0.15f);
                EXPECT_EQ(c[11], float(puff.x));
                EXPECT_EQ(c[13], float(puff.z));
            }
        }
    }
}

// A denser field has a lower threshold, held between 0 and 0.33 for densities out of range. The
// middle value is not halfway: 0.175 fits 0.35 x (1 - density) with the result capped at 0.33.
TEST(qzscene_cloud_cumulus, ThresholdFollowsTheDensity)
{
    const std::pair<double, double> cases[] = {{1.0, 0.0}, {0.0, 0.33}, {-1.0, 0.33}, {0.5, 0.175}, {2.0, 0.0}};
    for (const auto& [density, threshold] : cases)
    {
        EXPECT_DOUBLE_EQ(qzscene_cloud_cumulus::Threshold(density), threshold) << density;
    }
}

// At a lattice point the offset to that point is zero, so its gradient contributes exactly
// nothing, whatever its direction. The blended noise is allowed a rounding error. Negative cells
// are included on purpose of the range, since tiles lie on both sides of the origin.
TEST(qzscene_cloud_cumulus, NoiseIsZeroAtLatticePoints)
{
    for (int32_t iy = -3; iy < 20; iy += 3)
    {
        for (int32_t ix = -2; ix < 20; ix += 2)
        {
            EXPECT_EQ(qzscene_cloud_cumulus::LatticeGradient(ix, iy, ix, iy), 0.0);
            EXPECT_NEAR(qzscene_cloud_cumulus::Noise(ix, iy), 0.0, 1e-12);
        }
    }
    // The same arguments must give the same value, so noise may not depend on earlier calls.
    EXPECT_EQ(qzscene_cloud_cumulus::Noise(3.7, 4.2), qzscene_cloud_cumulus::Noise(3.7, 4.2));
}

// Both tiles take numbers from one running generator, so the second starts from a different state.
// Their clouds must still stand at the same places within the tile, which shows that placement
// comes from the cell pattern and not from the generator.
TEST(qzscene_cloud_cumulus, EveryTileShowsTheSameCells)
{
    const CumulusTestShapes shapes = MakeCumulusTestShapes();
    for (double density : {0.2, 0.6, 1.0})
    {
        qzrandomgenerator random(5);
        qzcumulus_tile a;
        qzcumulus_tile b;
        qzscene_cloud_cumulus::FillTile(a, 0, 0, 2000.0, density, shapes.templates, random);
        qzscene_cloud_cumulus::FillTile(b, -40000, 120000, 2000.0, density, shapes.templates, random);
        ASSERT_EQ(a.instances.count, b.instances.count) << density;
        for (uint64_t i = 0; i < a.instances.count; ++i)
        {
            EXPECT_DOUBLE_EQ(a.instances[i].position_x + -40000.0, b.instances[i].position_x);
            EXPECT_DOUBLE_EQ(a.instances[i].position_y + 120000.0, b.instances[i].position_y);
            // Each cloud floats up to 20 m above the layer's altitude of 2000 m.
            EXPECT_GE(a.instances[i].altitude, 2000.0);
            EXPECT_LT(a.instances[i].altitude, 2020.0);
        }
        if (a.instances.count > 0)
        {
            // The sphere sits in the middle of a 20 km tile. Its radius is 1.41 times the half
            // diagonal: 1.41 x 14142.14 = 19940.41. A tile without clouds is not checked.
            EXPECT_DOUBLE_EQ(a.radius, 19940.41122946064);
            EXPECT_EQ(a.sphere_x, 10000.0);
        }
    }
    qzrandomgenerator random(5);
    qzcumulus_tile full;
    qzscene_cloud_cumulus::FillTile(full, 0, 0, 2000.0, 1.0, shapes.templates, random);
    EXPECT_GT(full.instances.count, 150u);
}

// Places one cloud of each template and checks the values derived from its random scales. The
// bounds must hold for all 72 shapes, not only for an average one.
TEST(qzscene_cloud_cumulus, PlaceDrawsSizesAndBounds)
{
    const CumulusTestShapes shapes = MakeCumulusTestShapes();
    qzrandomgenerator random(9);
    for (const qzcumulus_template& shape : shapes.templates)
    {
        qzcumulus_instance instance;
        qzcumulus_instance::Place(instance, 100.0, 200.0, 2005.0, shape, random);
        for (double scale : {instance.scale_x, instance.scale_y, instance.scale_z})
        {
            EXPECT_GE(scale, 750.0);
            EXPECT_LT(scale, 1500.0);
        }
        EXPECT_EQ(instance.voxel_size, 5.0 * instance.scale_x);
        // The puff size of 0.15 is added to the half extent because that extent covers only the
        // centres. With a scale of 1000 and a half extent of 0.5 on the larger side, the radius is
        // 1.41 x 650 = 916.5.
        EXPECT_DOUBLE_EQ(instance.bounding_radius, 1.41 * std::max(instance.scale_y * (shape.half_y + 0.15),
                                                                   instance.scale_x * (shape.half_x + 0.15)));
        // Element 14 is the height in the translation column of the column-major matrix.
        EXPECT_EQ(instance.world.m[14], 2005.0);
        EXPECT_EQ(instance.puffs.count, shape.puffs.count);
        EXPECT_TRUE(instance.needs_sort);
    }
}

// Template 60 is one of the largest, with three centres and 99 puffs. Puffs are blended, so they
// have to be drawn from far to near as seen from the camera.
TEST(qzscene_cloud_cumulus, SortPuffsOrdersFarToNear)
{
    const CumulusTestShapes shapes = MakeCumulusTestShapes();
    qzrandomgenerator random(3);
    qzcumulus_instance instance;
    qzcumulus_instance::Place(instance, 0.0, 0.0, 2000.0, shapes.templates[60], random);
    const qzvector3d camera{300.0, -800.0, 1500.0};
    EXPECT_TRUE(qzcumulus_instance::SortPuffs(instance, camera));
    // Squared distance is enough for ordering. Puffs are in template units, so they are scaled and
    // lifted to the cloud's 2000 m before the camera is subtracted.
    const auto distance = [&instance, &camera](const qzcumulus_puff& p)
    {
        const double dx = p.x * instance.scale_x - camera.x;
        const double dy = p.y * instance.scale_y - camera.y;
        const double dz = p.z * instance.scale_z + 2000.0 - camera.z;
        return dx * dx + dy * dy + dz * dz;
    };
    ASSERT_EQ(instance.indices.count, 6 * instance.puffs.count);
    for (uint64_t i = 0; i < instance.puffs.count; ++i)
    {
        if (i > 0)
        {
            EXPECT_GE(distance(instance.puffs[i - 1]), distance(instance.puffs[i]));
        }
        const uint16_t e = uint16_t(4 * instance.puffs[i].index);
        // Two triangles per puff, (0, 1, 2) and (0, 2, 3), counted from the puff's first vertex in
        // its own template. The largest value for 99 puffs is 4 x 98 + 3 = 395, well within 16
        // bits.
        const uint16_t expected[6] = {e, uint16_t(e + 1), uint16_t(e + 2), e, uint16_t(e + 2), uint16_t(e + 3)};
        for (int k = 0; k < 6; ++k)
        {
            EXPECT_EQ(instance.indices[6 * i + k], expected[k]);
        }
    }
    // A sort is skipped while the camera is less than 20 m from where the last sort was made. The
    // skipped call at 319 must not move that reference point: 320 is 20 m from 300 but only 1 m
    // from 319.
    EXPECT_FALSE(qzcumulus_instance::SortPuffs(instance, camera));
    EXPECT_FALSE(qzcumulus_instance::SortPuffs(instance, qzvector3d{319.0, -800.0, 1500.0}));
    EXPECT_TRUE(qzcumulus_instance::SortPuffs(instance, qzvector3d{320.0, -800.0, 1500.0}));
}

// Limits the sorting work of a frame. Clouds sorted for the first time do not fall under the
// limit: more than 50 are in sight, yet the second frame has none left to sort.
TEST(qzscene_cloud_cumulus, FieldResortsAtMostFiftyNearestFirst)
{
    qzscene_cloud_cumulus field;
    PrepareCumulusTestField(field, 0.8);
    qzvector3d camera{5000.0, 5000.0, 2000.0};
    ASSERT_TRUE(field.PrepareFrame(camera, nullptr));
    ASSERT_GT(field.visible.count, 50u);
    EXPECT_TRUE(field.PrepareFrame(camera, nullptr));
    EXPECT_EQ(field.last_resorts, 0);
    camera.x += 19.0;
    field.PrepareFrame(camera, nullptr);
    EXPECT_EQ(field.last_resorts, 0);
    // The camera is now 39 m from the place of the first sort, so the visible clouds are due, but
    // only 50 get their turn in this frame.
    camera.x += 20.0;
    field.PrepareFrame(camera, nullptr);
    EXPECT_EQ(field.last_resorts, 50);
    // The re-sorted ones are the nearest: the farthest still carry the older sort position.
    EXPECT_EQ(field.visible[field.visible.count - 1]->sort_x, camera.x);
    // The visible list runs far to near, so entry 0 is the farthest cloud and waits for a later
    // frame.
    EXPECT_NE(field.visible[0]->sort_x, camera.x);
}

// Checks the order, the reach and the index ranges of one frame's visible list together, since a
// draw uses all three.
TEST(qzscene_cloud_cumulus, FieldDrawsFarToNearWithinTheDistance)
{
    qzscene_cloud_cumulus field;
    PrepareCumulusTestField(field, 0.6);
    const qzvector3d camera{-3000.0, 12000.0, 300.0};
    ASSERT_TRUE(field.PrepareFrame(camera, nullptr));
    double last = 1e300;
    uint64_t indices = 0;
    for (const qzcumulus_instance* instance : field.visible)
    {
        const double dx = instance->position_x - camera.x;
        const double dy = instance->position_y - camera.y;
        const double dz = instance->position_z - camera.z;
        const double d = dx * dx + dy * dy + dz * dz;
        EXPECT_LE(d, last);
        last = d;
        // The reach test uses the cloud's altitude, not its height above the camera. At 2010 m
        // altitude a cloud drops out beyond about 39950 m sideways, however high the camera is.
        EXPECT_LT(dx * dx + dy * dy + instance->altitude * instance->altitude, 40000.0 * 40000.0);
        // Each cloud's range in the shared frame list begins where the previous one ended, so the
        // ranges neither overlap nor leave gaps.
        EXPECT_EQ(instance->first_index, int32_t(indices));
        indices += uint64_t(instance->index_count);
    }
    EXPECT_EQ(field.frame_indices.count, indices);
    EXPECT_EQ(field.stat_visible, field.visible.count);
    EXPECT_EQ(field.stat_pool_tiles, 72u);
}

// The visible list is capped at 2048 clouds, while stat_instances counts them before the cap. The
// index limit of 100 x 12288 is the same as 2048 clouds of 100 puffs with six indices each.
TEST(qzscene_cloud_cumulus, ThickFieldKeepsTheNearestCloudsThatFit)
{
    qzscene_cloud_cumulus field;
    PrepareCumulusTestField(field, 1.0);
    const qzvector3d camera{0.0, 0.0, 0.0};
    ASSERT_TRUE(field.PrepareFrame(camera, nullptr));
    EXPECT_GT(field.stat_instances, 2048u);
    EXPECT_EQ(field.visible.count, 2048u);
    EXPECT_LE(field.frame_indices.count, uint64_t(100) * 12288u);
}

// Flies 400 km along x in steps of 2500 m, eight steps to a tile. The window is seven cells wide
// and tiles linger one cell longer behind the camera, which gives 8 x 7 = 56 in a straight line.
TEST(qzscene_cloud_cumulus, StraightFlightKeepsAtMostEightByEightTiles)
{
    qzscene_cloud_cumulus field;
    PrepareCumulusTestField(field, 0.5);
    uint64_t most = 0;
    for (double x = 0.0; x < 400000.0; x += 2500.0)
    {
        field.PrepareFrame(qzvector3d{x, 7000.0, 500.0}, nullptr);
        most = std::max(most, field.active_tiles.count);
        // A tile is always on exactly one of the two lists. A sum other than 72 would mean one was
        // lost or listed twice.
        EXPECT_EQ(field.active_tiles.count + field.free_tiles.count, 72u);
    }
    EXPECT_LE(most, 64u);
    EXPECT_EQ(most, 56u);
}

TEST(qzscene_cloud_cumulus, WanderingCameraStaysWithinThePool)
{
    // Tiles stay while within four cells of the camera's cell and the window reaches three: however the camera
    // wanders between cells, no more than 8 x 8 tiles are held at once.
    qzscene_cloud_cumulus field;
    // The spots below differ by whole multiples of 20 km, so each jump crosses full cells: from
    // 10001 to 30001 is one cell, from -29999 to 50001 four.
    PrepareCumulusTestField(field, 0.5);
    const double spots[][2] = {{10001, 10001},  {30001, 10001}, {30001, 30001},  {-29999, 30001}, {-29999, -29999},
                               {50001, -29999}, {10001, 50001}, {-49999, 10001}, {10001, 10001}};
    for (const auto& spot : spots)
    {
        field.PrepareFrame(qzvector3d{spot[0], spot[1], 500.0}, nullptr);
        EXPECT_LE(field.active_tiles.count, 64u);
        EXPECT_EQ(field.active_tiles.count + field.free_tiles.count, 72u);
        std::set<std::pair<int32_t, int32_t>> origins;
        for (const qzcumulus_tile* tile : field.active_tiles)
        {
            // The insert reports false when an origin is already there, which would mean two tiles
            // drawing the same clouds on top of each other.
            EXPECT_TRUE(origins.insert({tile->origin_x, tile->origin_y}).second);
        }
    }
}

// A window of 7 x 7 cells wants 49 tiles. When the free list runs out, the remaining cells stay
// empty and the frame goes on without them.
TEST(qzscene_cloud_cumulus, PositionsStayEmptyWithoutFreeTiles)
{
    qzscene_cloud_cumulus field;
    PrepareCumulusTestField(field, 1.0);
    field.free_tiles.Resize(3);
    // The three tiles go to the first window positions, the far corner row: nothing of them is in sight.
    EXPECT_FALSE(field.PrepareFrame(qzvector3d{0.0, 0.0, 0.0}, nullptr));
    EXPECT_EQ(field.active_tiles.count, 3u);
    EXPECT_EQ(field.stat_active_tiles, 3u);
    EXPECT_EQ(field.stat_visible, 0u);
    EXPECT_EQ(field.free_tiles.count, 0u);
}

// Resets a field with tiles in use, so both lists have to be merged. A tile listed twice would
// later be given to two places at once, hence the check through a set.
TEST(qzscene_cloud_cumulus, ResetFreesEveryTileOnce)
{
    qzscene_cloud_cumulus field;
    PrepareCumulusTestField(field, 0.5);
    field.PrepareFrame(qzvector3d{0.0, 0.0, 0.0}, nullptr);
    field.ResetTiles();
    EXPECT_EQ(field.active_tiles.count, 0u);
    ASSERT_EQ(field.free_tiles.count, 72u);
    std::set<const qzcumulus_tile*> tiles(field.free_tiles.begin(), field.free_tiles.end());
    EXPECT_EQ(tiles.size(), 72u);
}

TEST(qzscene_cloud_cumulus, BuildWithoutTheScumulusShaderFailsWithItsLine)
{
    // No renderer compiles no shader: the build stops at the scumulus shader and keeps the layer's values.
    qztest_logcapture log;
    qzscene_cloud_cumulus field;
    // The layer's values are stored before anything can fail, and the templates are made only
    // after the shader is there. The failed field therefore has its altitude but no shapes.
    EXPECT_FALSE(field.Build(nullptr, 1500.0, 0.7, 2));
    EXPECT_TRUE(log.Contains("quality=2  density=0.70\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("(error loading scumulus cloud shader)\n")) << log.GetText();
    EXPECT_EQ(field.altitude, 1500.0);
    EXPECT_EQ(field.visibility_distance, 40000.0);
    EXPECT_EQ(field.puffs_per_template, 100);
    EXPECT_EQ(field.templates.count, 0u);
}

namespace
{
// A working folder with the shipped cloud sprites (or none) and the cumulus test renderer current.
struct CumulusGpuSetup
{
    explicit CumulusGpuSetup(bool withSprites = true)
        : folder("qzscene_cloud_cumulus_test")
    {
        if (withSprites)
        {
            CopyShippedClouds(folder.GetPath());
        }
    }

    // The folder comes first because "here" takes its path, and the context last so that it is
    // destroyed before the renderer.
    qztest_tempfolder folder;
    qzscene_materialtexturestesting::workingfolder here{folder.GetPath()};
    qzscene_cumulusrenderer renderer;
    qzrenderer_state ctx{qzstring_u8("global")};
};

// Ring length the build should choose: with three frames in flight it would be 12. It reads the
// current renderer, so a setup has to exist when this is called.
uint32_t CumulusTestRingSize()
{
    return uint32_t(qzrenderer::GetCurrent()->GetFrameCount() * 2 + 6);
}

int CumulusCountNamed(const std::vector<std::string>& names, const std::string& name)
{
    return int(std::count(names.begin(), names.end(), name));
}
} // namespace

// Checks the amounts the build reserves up front: one shared vertex buffer, and one index,
// indirect and info buffer per ring slot. Later frames take the slots in turn.
TEST(qzscene_cloud_cumulus, BuildMakesTheSpritesBuffersAndRings)
{
    CumulusGpuSetup s;
    qzscene_cloud_cumulus field;
    ASSERT_TRUE(field.Build(&s.ctx, 2000.0, 0.5, 2));
    const uint32_t ring = CumulusTestRingSize();
    EXPECT_EQ(field.ring_size, ring);
    ASSERT_TRUE(field.sprites);
    EXPECT_EQ(field.sprites->depth, 18);
    EXPECT_EQ(qzscene_materialtexturestesting::NameOf(field.sprites), "cloud_cumulus_bb");
    EXPECT_EQ(CumulusCountNamed(s.renderer.meshes_created, "vb_clouds_cumulus"), 1);
    // The vertices of the 72 templates, 19008 in number, at 60 bytes each.
    EXPECT_EQ(s.renderer.vertex_bytes, 19008u * 60u);
    EXPECT_EQ(s.renderer.vertex_stride, 60u);
    EXPECT_EQ(CumulusCountNamed(s.renderer.meshes_created, "ib_clouds_cumulus"), int(ring));
    ASSERT_EQ(field.index_ring.count, ring);
    for (const qzrenderer_mesh* mesh : field.index_ring)
    {
        // All zero, so stored 16-bit: room for 128 clouds of 100 puffs; a frame that draws more grows its buffer.
        EXPECT_EQ(mesh->index_count, 76800u);
        EXPECT_EQ(mesh->index_size, 2u);
        EXPECT_EQ(s.renderer.index_largest[mesh], 0u);
    }
    EXPECT_EQ(s.renderer.indirect_capacities, std::vector<uint32_t>(ring, 2048u));
    // Each cloud needs 12 floats, which is three texels of four, so 2048 clouds need 6144.
    EXPECT_EQ(s.renderer.texture_buffer_texels, std::vector<uint32_t>(ring, 6144u));
    EXPECT_EQ(s.renderer.texture_buffer_formats, std::vector<int32_t>(ring, 2));
    EXPECT_TRUE(field.HasIndirectPath());
    EXPECT_EQ(field.free_tiles.count, 72u);
}

// Building again changes the layer's values but keeps the costly parts. The draw in between puts
// tiles to use, so that the second build really has some to free.
TEST(qzscene_cloud_cumulus, SecondBuildKeepsTheShapesAndFreesEveryTile)
{
    CumulusGpuSetup s;
    qzscene_cloud_cumulus field;
    ASSERT_TRUE(field.Build(&s.ctx, 2000.0, 0.5, 2));
    field.Draw(&s.ctx, CumulusTestCamera(qzvector3d{0.0, 0.0, 500.0}), 1);
    ASSERT_GT(field.active_tiles.count, 0u);
    const qzcumulus_template* shapes = field.templates.data;
    const std::vector<std::string> meshes = s.renderer.meshes_created;
    const size_t indirect = s.renderer.indirect_capacities.size();
    const size_t infos = s.renderer.texture_buffer_texels.size();

    qztest_logcapture log;
    ASSERT_TRUE(field.Build(&s.ctx, 2500.0, 0.8, 2));
    EXPECT_TRUE(log.Contains("quality=2  density=0.80\n")) << log.GetText();
    // Same data pointer, so the templates were neither generated again nor moved; clouds refer to
    // them by address.
    EXPECT_EQ(field.templates.data, shapes);
    EXPECT_EQ(field.templates.count, 72u);
    EXPECT_EQ(s.renderer.meshes_created, meshes);
    EXPECT_EQ(s.renderer.indirect_capacities.size(), indirect);
    EXPECT_EQ(s.renderer.texture_buffer_texels.size(), infos);
    EXPECT_EQ(field.active_tiles.count, 0u);
    ASSERT_EQ(field.free_tiles.count, 72u);
    EXPECT_EQ(std::set<const qzcumulus_tile*>(field.free_tiles.begin(), field.free_tiles.end()).size(), 72u);
    EXPECT_EQ(field.altitude, 2500.0);
}

// Two things are required, the scumulus shader and the sprites. The mcumulus shader, the indirect
// buffers and the texture buffers only decide whether the single indirect draw is possible;
// lacking one of them, the field still builds and draws cloud by cloud.
TEST(qzscene_cloud_cumulus, BuildFailuresAndFallbacks)
{
    struct buildcase
    {
        const char* what;
        bool sprites;
        std::vector<std::string> failing;
        bool indirectBuffers;
        bool textureBuffers;
        bool built;
        bool indirect;
        const char* line; // an error line the build writes, or empty
    };

    const buildcase cases[] = {
        {"everything there", true, {}, true, true, true, true, ""},
        {"mcumulus fails",
         true,
         {"sky_cloud_mcumulus"},
         true,
         true,
         true,
         false,
         "(error loading mcumulus cloud shader)\n"},
        {"scumulus fails",
         true,
         {"sky_cloud_scumulus"},
         true,
         true,
         false,
         false,
         "(error loading scumulus cloud shader)\n"},
        {"no sprites", false, {}, true, true, false, false, ""},
        {"no indirect buffers",
         true,
         {},
         false,
         true,
         true,
         false,
         "(no indirect cloud buffers, clouds drawn one by one)\n"},
        {"no texture buffers",
         true,
         {},
         true,
         false,
         true,
         false,
         "(no indirect cloud buffers, clouds drawn one by one)\n"},
    };
    for (const buildcase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CumulusGpuSetup s(c.sprites);
        s.renderer.failing_programs = c.failing;
        s.renderer.indirect_buffers = c.indirectBuffers;
        s.renderer.texture_buffers = c.textureBuffers;
        qztest_logcapture log;
        qzscene_cloud_cumulus field;
        EXPECT_EQ(field.Build(&s.ctx, 2000.0, 0.5, 2), c.built);
        EXPECT_EQ(field.HasIndirectPath(), c.indirect);
        if (*c.line != 0)
        {
            EXPECT_TRUE(log.Contains(c.line)) << log.GetText();
        }
        if (c.built)
        {
            EXPECT_EQ(field.index_ring.count, CumulusTestRingSize());
        }
        else
        {
            EXPECT_EQ(field.index_ring.count, 0u);
            // A failed build must stop before any mesh is created, the vertex buffer included.
            EXPECT_TRUE(s.renderer.meshes_created.empty());
        }
        if (!c.indirect)
        {
            // Nothing of the indirect path is left behind.
            EXPECT_EQ(field.indirect_ring.count, 0u);
            EXPECT_EQ(field.info_ring.count, 0u);
        }
        if (c.failing == std::vector<std::string>{"sky_cloud_mcumulus"})
        {
            // Without the mcumulus shader the buffers are not even requested. In the cases where a
            // buffer kind itself fails, the other kind may have been requested first, so only the
            // rings are checked there.
            EXPECT_TRUE(s.renderer.indirect_capacities.empty());
            EXPECT_TRUE(s.renderer.texture_buffer_texels.empty());
        }
    }
}

// Fixes the order of the 12 floats for one cloud: place relative to the camera and 1, the three
// scales and the voxel size, then altitude, distance limit, pass and 0. The place is 1000 - 100 =
// 900, -2000 - 200 = -2200 and 2010 - 10 = 2000.
TEST(qzscene_cloud_cumulus, CloudInfoTexelsFollowTheTable)
{
    qzcumulus_instance instance;
    instance.position_x = 1000.0;
    instance.position_y = -2000.0;
    instance.position_z = 2010.0;
    instance.altitude = 2010.0;
    instance.scale_x = 800.0;
    instance.scale_y = 900.0;
    instance.scale_z = 1000.0;
    instance.voxel_size = 4000.0;
    for (const uint8_t pass : {uint8_t(0), uint8_t(1)})
    {
        qzlist<float> infos;
        qzscene_cloud_cumulus::AppendCloudInfo(infos, instance, qzvector3d{100.0, 200.0, 10.0}, 40000.0, pass);
        const std::vector<float> expected = {900.0f,  -2200.0f, 2000.0f, 1.0f,     800.0f,      900.0f,
                                             1000.0f, 4000.0f,  2010.0f, 40000.0f, float(pass), 0.0f};
        EXPECT_EQ(std::vector<float>(infos.begin(), infos.end()), expected);
    }
}

// The commands, the cloud infos and the visible list must all run in the same order, since command
// i is drawn with the info of cloud i.
TEST(qzscene_cloud_cumulus, IndirectPathDrawsEveryCloudInOneDraw)
{
    CumulusGpuSetup s;
    qzscene_cloud_cumulus field;
    ASSERT_TRUE(field.Build(&s.ctx, 2000.0, 0.5, 2));
    const qzcamera camera = CumulusTestCamera(qzvector3d{3000.0, -500.0, 400.0});
    field.Draw(&s.ctx, camera, 1);
    ASSERT_GT(field.visible.count, 0u);
    EXPECT_EQ(s.renderer.CountCalls("gl_DrawMeshIndexedBaseVertex"), 0);
    ASSERT_EQ(s.renderer.indirect_draws.size(), 1u);
    const qzscene_cumulusrenderer::indirect_draw& draw = s.renderer.indirect_draws[0];
    EXPECT_EQ(draw.shader_name, "sky_cloud_mcumulus");
    EXPECT_EQ(draw.draw_count, field.visible.count);
    EXPECT_EQ(draw.index_mesh, field.index_ring[field.ring_index]);
    EXPECT_EQ(draw.commands, field.indirect_ring[field.ring_index]);
    ASSERT_EQ(s.renderer.last_commands.size(), field.visible.count);
    qzlist<float> infos;
    for (uint64_t i = 0; i < field.visible.count; ++i)
    {
        const qzcumulus_instance& cloud = *field.visible[i];
        const qzrenderer_indirectdraw& command = s.renderer.last_commands[i];
        EXPECT_EQ(command.count, uint32_t(cloud.index_count));
        EXPECT_EQ(command.instance_count, 1u);
        EXPECT_EQ(command.first_index, uint32_t(cloud.first_index));
        // Indices count from the start of a template, so the base vertex moves them to that
        // template's place in the shared buffer. This lets clouds of one shape share its vertices.
        EXPECT_EQ(command.base_vertex, cloud.shape->first_vertex);
        EXPECT_EQ(command.base_instance, 0u);
        qzscene_cloud_cumulus::AppendCloudInfo(infos, cloud, camera.position, 40000.0, 1);
    }
    EXPECT_EQ(s.renderer.last_infos, std::vector<float>(infos.begin(), infos.end()));
    EXPECT_EQ(s.renderer.last_indices, std::vector<uint16_t>(field.frame_indices.begin(), field.frame_indices.end()));
    // Blended over what is there, without depth writes, back faces culled.
    ASSERT_FALSE(s.renderer.render_states.empty());
    const qzrenderer_pipelinestate& state = s.renderer.render_states.back();
    // Colour by source alpha and one minus it, alpha one and zero, no alpha-to-coverage.
    EXPECT_EQ(state.blend.blend_enabled, 1);
    EXPECT_EQ(state.blend.alpha_to_coverage, 0);
    EXPECT_EQ(state.blend.source_color, qzrenderer_blendstate::Alpha().source_color);
    EXPECT_EQ(state.blend.destination_color, qzrenderer_blendstate::Alpha().destination_color);
    EXPECT_EQ(state.blend.source_alpha, qzrenderer_blendstate::Alpha().source_alpha);
    EXPECT_EQ(state.blend.destination_alpha, qzrenderer_blendstate::Alpha().destination_alpha);
    EXPECT_EQ(state.cull_mode, 2);
    EXPECT_EQ(state.depth_test_disabled, 0);
    // The puffs overlap and blend, so they test depth against the scene but do not write it;
    // otherwise a near puff could cut out parts of later ones.
    EXPECT_EQ(state.depth_write_disabled, 1);
    EXPECT_EQ(s.renderer.overruns, 0u);
}

// Takes the fallback path on purpose by failing one shader. There must be one draw for each
// visible cloud, in the same far to near order the indirect path uses.
TEST(qzscene_cloud_cumulus, WithoutMcumulusEachCloudIsOneDrawFarToNear)
{
    CumulusGpuSetup s;
    s.renderer.failing_programs = {"sky_cloud_mcumulus"};
    qzscene_cloud_cumulus field;
    ASSERT_TRUE(field.Build(&s.ctx, 2000.0, 0.5, 2));
    const qzcamera camera = CumulusTestCamera(qzvector3d{3000.0, -500.0, 400.0});
    field.Draw(&s.ctx, camera, 1);
    ASSERT_GT(field.visible.count, 0u);
    EXPECT_TRUE(s.renderer.indirect_draws.empty());
    ASSERT_EQ(s.renderer.draws.size(), field.visible.count);
    double last = 1e300;
    for (const qztest_nullrenderer::draw_record& draw : s.renderer.draws)
    {
        EXPECT_EQ(draw.shader_name, "sky_cloud_scumulus");
        // The model-view carries the cloud's camera-relative place: farther clouds first.
        const double distance = std::hypot(draw.modelview.m[12], draw.modelview.m[13], draw.modelview.m[14]);
        EXPECT_LE(distance, last + 1e-6);
        last = distance;
    }
    ASSERT_FALSE(s.renderer.render_states.empty());
    EXPECT_EQ(s.renderer.render_states.back().depth_write_disabled, 1);
    EXPECT_EQ(s.renderer.render_states.back().blend.blend_enabled, 1);
    EXPECT_EQ(s.renderer.overruns, 0u);
}

TEST(qzscene_cloud_cumulus, DenseFieldFromHighUpStaysWithinEveryBuffer)
{
    // Density 1 seen from far above the layer offers many more clouds than the buffers hold, on both paths.
    for (const bool indirect : {true, false})
    {
        SCOPED_TRACE(indirect ? "indirect" : "one by one");
        CumulusGpuSetup s;
        if (!indirect)
        {
            s.renderer.failing_programs = {"sky_cloud_mcumulus"};
        }
        qzscene_cloud_cumulus field;
        ASSERT_TRUE(field.Build(&s.ctx, 2000.0, 1.0, 2));
        // Set after Build, which puts the distance back to 40000.
        field.visibility_distance = 1e6;
        for (int32_t frame = 0; frame < 3; ++frame)
        {
            const qzcamera camera =
                CumulusTestCamera(qzvector3d{5000.0 * frame, 0.0, 60000.0}, qzvector3d{0.01, 0.0, -1.0});
            field.Draw(&s.ctx, camera, 1);
            // Each frame is cut to 2048 clouds. Even if all had the smallest shape they would need
            // 2048 x 33 x 6 = 405504 indices, far above the 76800 reserved, so each buffer used
            // has to grow.
            EXPECT_EQ(field.visible.count, 2048u);
            EXPECT_GT(field.stat_instances, 2048u);
        }
        EXPECT_LE(s.renderer.last_indices.size(), 1228800u);
        EXPECT_EQ(s.renderer.overruns, 0u);
        // The three buffers the frames took grew to hold them, still 16-bit.
        for (uint32_t i = 1; i <= 3; ++i)
        {
            const qzrenderer_mesh& mesh = *field.index_ring[i % field.index_ring.count];
            EXPECT_GE(mesh.index_count, field.frame_indices.count);
            // Growth stays below twice the need, which keeps the memory of a ring of such buffers
            // bounded.
            EXPECT_LT(mesh.index_count, 2 * field.frame_indices.count);
            EXPECT_EQ(mesh.index_size, 2u);
        }
        // The ring has at least six slots, so slot 4 is none of the three just used and must still
        // have its first size.
        EXPECT_EQ(field.index_ring[4 % field.index_ring.count]->index_count, 76800u);
        if (indirect)
        {
            ASSERT_EQ(s.renderer.indirect_draws.size(), 3u);
            EXPECT_EQ(s.renderer.indirect_draws.back().draw_count, 2048u);
            EXPECT_EQ(s.renderer.last_infos.size(), 2048u * 12u);
        }
    }
}
