/*
 * Drives a cloth mesh from the points it receives. SetUpCloth builds the grid, Grid makes a
 * payload of positions, SendTo delivers it under a message id, and UpdateCustomGeometry then turns
 * it into vertices relative to an origin. The tests read the vertices back to check positions,
 * normals and texture coordinates, and check that wrong ids, short payloads and bad counts leave
 * the mesh alone.
 */
#include "graphics/customgraphics_testing.h"
#include "graphics/procedural/clothgraphics.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace customgraphics_testing;

namespace
{
constexpr uint32_t kClothPositions = 41;

// The id and both counts have to be set before SetUp, which sizes the mesh from them. The name
// appears in the warnings that the last test compares.
void SetUpCloth(clothgraphics& cloth, int32_t length, int32_t width)
{
    cloth.SetName(Text("flag"));
    cloth.m_PositionsID.id = kClothPositions;
    cloth.m_NumL = length;
    cloth.m_NumW = width;
    cloth.SetUp(Text("/nowhere/"));
}

// Point (l, w) at (−7 + l · 0.5, 3 + w · 0.25, z(l, w)), sent with the length index running fastest.
template <typename Height> payload Grid(int32_t length, int32_t width, Height z)
{
    payload p;
    // The payload runs the other way round from the mesh: point (l, w) is sent at w · length + l
    // but becomes vertex l · width + w. In a 3 × 4 grid, point (2, 1) is the sixth sent (index 5)
    // and vertex 9.
    for (int32_t w = 0; w < width; ++w)
    {
        for (int32_t l = 0; l < length; ++l)
        {
            p.Add({-7.0 + 0.5 * l, 3.0 + 0.25 * w, z(l, w)});
        }
    }
    return p;
}
} // namespace

TEST(clothgraphics, GridVerticesNormalsAndTextureCoordinates)
{
    struct Case
    {
        int32_t length;
        int32_t width;
        uint64_t indices;
    };

    // Two sides of two triangles make 12 indices per cell: 3 × 4 points have 2 · 3 = 6 cells, so
    // 72. A count of 1 leaves no cells.
    const Case cases[] = {{2, 2, 12}, {3, 4, 72}, {1, 3, 0}, {3, 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.length) + " x " + std::to_string(c.width));
        currentrenderer current;
        clothgraphics cloth;
        SetUpCloth(cloth, c.length, c.width);
        // No mesh is accepted only where no triangles are expected.
        if (cloth.GetCustomGeometry() == nullptr)
        {
            EXPECT_EQ(c.indices, 0u); // a grid of one row has no triangles
            continue;
        }
        EXPECT_EQ(Vertices(cloth).size(), uint64_t(2 * c.length * c.width));
        EXPECT_EQ(IndexCount(cloth), c.indices);
        EXPECT_TRUE(Grid(c.length, c.width, [](int32_t, int32_t) { return 0.0; }).SendTo(cloth, kClothPositions));
        ASSERT_TRUE(cloth.UpdateCustomGeometry());
        // One payload gives one update; a second call without new data reports no change.
        EXPECT_FALSE(cloth.UpdateCustomGeometry());
        // The first point sent becomes the origin and the vertices are stored relative to it,
        // hence no −7 or 3 in the positions below.
        ExpectNear(cloth.GetOrigin(), {-7, 3, 0}, 0.0, "origin");
        const std::vector<vertex> vertices = Vertices(cloth);
        for (int32_t l = 0; l < c.length; ++l)
        {
            for (int32_t w = 0; w < c.width; ++w)
            {
                const vertex& v = vertices[size_t(l * c.width + w)];
                ExpectNear(v.position, {0.5 * l, 0.25 * w, 0}, 1e-6, "position");
                // Flat in x-y: (−y) × (−x) points down.
                if (c.length > 1 && c.width > 1)
                {
                    ExpectNear(v.normal, {0, 0, -1}, 1e-6, "normal");
                }
                // One row has no extent: its coordinate stays 0.
                EXPECT_NEAR(v.u, c.length > 1 ? double(l) / (c.length - 1) : 0.0, 1e-6);
                EXPECT_NEAR(v.v, c.width > 1 ? double(w) / (c.width - 1) : 0.0, 1e-6);
            }
        }
        // The loop above read only the first length · width vertices; the other half of the list
        // is left to this helper.
        ExpectBackCopies(vertices);
        ExpectUnitNormals(vertices);
    }
}

TEST(clothgraphics, NormalsUseNeighboursClampedAtTheBorders)
{
    currentrenderer current;
    clothgraphics cloth;
    SetUpCloth(cloth, 3, 3);
    // A roof along the width: z rises with l up to the ridge at l = 1.
    const auto roof = [](int32_t l, int32_t) { return l == 1 ? 0.5 : 0.0; };
    Grid(3, 3, roof).SendTo(cloth, kClothPositions);
    ASSERT_TRUE(cloth.UpdateCustomGeometry());
    const std::vector<vertex> vertices = Vertices(cloth);
    // At l = 0 the clamped neighbours are the point itself and l = 1: the slope rising by 0.5 over 0.5.
    const double r = 1.0 / std::sqrt(2.0);
    ExpectNear(vertices[0 * 3 + 1].normal, {r, 0, -r}, 1e-6, "first row");
    // The ridge's neighbours at l = 0 and l = 2 are both at z = 0, so its normal is that of a flat
    // sheet, although the point itself is raised by 0.5.
    ExpectNear(vertices[1 * 3 + 1].normal, {0, 0, -1}, 1e-6, "ridge");
    ExpectNear(vertices[2 * 3 + 1].normal, {-r, 0, -r}, 1e-6, "last row");
    ExpectUnitNormals(vertices);
}

TEST(clothgraphics, RefusesOtherIdsShortPayloadsAndEmptyGrids)
{
    currentrenderer current;
    clothgraphics cloth;
    SetUpCloth(cloth, 2, 2);
    const payload flat = Grid(2, 2, [](int32_t, int32_t) { return 1.0; });
    EXPECT_FALSE(flat.SendTo(cloth, 7));
    // Four points of three doubles take 96 bytes and only 88 are sent. The id matches, so the
    // message counts as taken, but the data is dropped and no update follows.
    EXPECT_TRUE(flat.SendTo(cloth, kClothPositions, 4 * 24 - 8));
    EXPECT_FALSE(cloth.UpdateCustomGeometry());

    // The last row needs 64-bit counting: 2 · 65536 · 65536 = 8589934592 does not fit in 32 bits
    // and would wrap to 0.
    for (const auto& [length, width, warning] :
         {std::tuple{0, 2, "WARNING: clothgraphics 'flag': NumL 0 is not at least 1; no mesh built"},
          std::tuple{2, -1, "WARNING: clothgraphics 'flag': NumW -1 is not at least 1; no mesh built"},
          std::tuple{1 << 16, 1 << 16,
                     "WARNING: clothgraphics 'flag': its counts make 8589934592 vertices, above 4194304; no mesh "
                     "built"}})
    {
        qztest_logcapture log;
        clothgraphics empty;
        SetUpCloth(empty, length, width);
        EXPECT_EQ(empty.GetCustomGeometry(), nullptr);
        EXPECT_EQ(log.Count("WARNING"), 1) << log.GetText();
        EXPECT_TRUE(log.Contains(warning)) << log.GetText();
        // A cloth without a mesh still claims its own message id, yet has nothing to update.
        EXPECT_TRUE(flat.SendTo(empty, kClothPositions));
        EXPECT_FALSE(empty.UpdateCustomGeometry());
    }
}
