/*
 * Checks the two-sided strip that ribbongraphics builds between two edges received in one message.
 * SetUpRibbon sizes the node, Edges packs the points, and each test sends them before asking for a
 * rebuild. Positions are kept relative to the first point of edge A, so the expected vertices are
 * small numbers although the ribbon lies at (100, 200, 5).
 */
#include "graphics/customgraphics_testing.h"
#include "graphics/procedural/ribbongraphics.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace customgraphics_testing;

namespace
{
constexpr uint32_t kRibbonPositions = 31;

void SetUpRibbon(ribbongraphics& ribbon, int32_t elements)
{
    ribbon.SetName(Text("streamer"));
    ribbon.m_PositionsID.id = kRibbonPositions;
    ribbon.m_NumElements = elements;
    ribbon.SetUp(Text("/nowhere/"));
}

// Edge A along +x at y = 0, edge B beside it at y = edgeB, from (100, 200, 5).
payload Edges(int32_t elements, double edgeB)
{
    payload p;
    for (double y : {0.0, edgeB})
    {
        // The payload holds all of edge A and then all of edge B, whereas the mesh interleaves
        // them: A at 2i, B at 2i + 1.
        for (int32_t i = 0; i < elements; ++i)
        {
            p.Add({100.0 + i, 200.0 + y, 5.0});
        }
    }
    return p;
}
} // namespace

TEST(ribbongraphics, FrontNormalsFollowTheEdges)
{
    struct Case
    {
        double edgeB;
        qzvector3d front;
    };

    // The front normal is the run direction crossed with the vector from B to A. With B at y = -1
    // that is +x cross +y, or +z; with B at y = 1 it flips to -z.
    const Case cases[] = {{-1.0, {0, 0, 1}}, {1.0, {0, 0, -1}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.edgeB);
        currentrenderer current;
        ribbongraphics ribbon;
        SetUpRibbon(ribbon, 3);
        // Three elements with two edge points make 6 front vertices and 6 back copies. Two quads
        // of six indices, drawn from both sides, make 24.
        EXPECT_EQ(Vertices(ribbon).size(), 12u);
        EXPECT_EQ(IndexCount(ribbon), 24u);
        EXPECT_TRUE(Edges(3, c.edgeB).SendTo(ribbon, kRibbonPositions));
        ASSERT_TRUE(ribbon.UpdateCustomGeometry());
        EXPECT_FALSE(ribbon.UpdateCustomGeometry());
        ExpectNear(ribbon.GetOrigin(), {100, 200, 5}, 0.0, "origin");
        const std::vector<vertex> vertices = Vertices(ribbon);
        for (size_t i = 0; i < 3; ++i)
        {
            const vertex& a = vertices[2 * i];
            const vertex& b = vertices[2 * i + 1];
            ExpectNear(a.position, {double(i), 0, 0}, 0.0, "edge A");
            ExpectNear(b.position, {double(i), c.edgeB, 0}, 0.0, "edge B");
            ExpectNear(a.normal, c.front, 1e-6, "front normal A");
            ExpectNear(b.normal, c.front, 1e-6, "front normal B");
            EXPECT_NEAR(a.u, 0.5 * double(i), 1e-6);
            EXPECT_EQ(a.v, 0.0);
            EXPECT_EQ(b.v, 1.0);
        }
        ExpectBackCopies(vertices);
        ExpectUnitNormals(vertices);
    }
}

// One element is the fewest a ribbon accepts. It has no quad and so no indices, but its vertices
// still follow the message, and u must come out as 0 where dividing by the number of gaps would
// give 0 / 0.
TEST(ribbongraphics, OneElementHasFourVerticesAndNoTriangles)
{
    currentrenderer current;
    ribbongraphics ribbon;
    SetUpRibbon(ribbon, 1);
    EXPECT_EQ(Vertices(ribbon).size(), 4u);
    EXPECT_EQ(IndexCount(ribbon), 0u);
    EXPECT_TRUE(Edges(1, -1.0).SendTo(ribbon, kRibbonPositions));
    ASSERT_TRUE(ribbon.UpdateCustomGeometry());
    const std::vector<vertex> vertices = Vertices(ribbon);
    EXPECT_EQ(vertices[0].u, 0.0); // no length to spread u over
    ExpectNear(vertices[1].position, {0, -1, 0}, 0.0, "edge B");
    ExpectBackCopies(vertices);
    ExpectUnitNormals(vertices);
}

TEST(ribbongraphics, RefusesOtherIdsShortPayloadsAndNoElements)
{
    currentrenderer current;
    ribbongraphics ribbon;
    SetUpRibbon(ribbon, 2);
    EXPECT_FALSE(Edges(2, -1.0).SendTo(ribbon, kRibbonPositions + 1));
    // Two elements need four points of 24 bytes, 96 in all, so 95 is one short.
    EXPECT_TRUE(Edges(2, -1.0).SendTo(ribbon, kRibbonPositions, 4 * 24 - 1));
    EXPECT_FALSE(ribbon.UpdateCustomGeometry());
    for (const vertex& v : Vertices(ribbon))
    {
        ExpectNear(v.position, {0, 0, 0}, 0.0, "untouched");
    }

    // Started only now, the capture counts the warnings of the empty ribbon alone.
    qztest_logcapture log;
    ribbongraphics empty;
    SetUpRibbon(empty, 0);
    EXPECT_EQ(empty.GetCustomGeometry(), nullptr);
    EXPECT_EQ(log.Count("WARNING"), 1) << log.GetText();
    EXPECT_TRUE(log.Contains("WARNING: ribbongraphics 'streamer': NumElements 0 is not at least 1; no mesh built"))
        << log.GetText();
    EXPECT_TRUE(Edges(2, -1.0).SendTo(empty, kRibbonPositions));
    EXPECT_FALSE(empty.UpdateCustomGeometry());
}
