/*
 * Checks the mesh that droguegraphics builds for a chute out of two messages, ring centres and
 * ring frames. The helpers fill the node's properties, call SetUp and pack payloads of doubles,
 * which SendTo hands to the node under an id. Data takes effect in two stages: the node first
 * takes a message, and UpdateCustomGeometry then rebuilds the vertices, so the tests send, update
 * and only then read. Properties have to be set before SetUp, which sizes the mesh from them.
 */
#include "graphics/customgraphics_testing.h"
#include "graphics/procedural/droguegraphics.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace customgraphics_testing;

namespace
{
constexpr uint32_t kDrogueCenters = 21;
constexpr uint32_t kOrientations = 22;

void SetUpDrogue(droguegraphics& drogue, int32_t elements, int32_t circle, float fixedS = 0.0f,
                 const std::string& folder = "/nowhere/")
{
    // The name comes before SetUp because the warnings logged there quote it, as in droguegraphics
    // 'chute'.
    drogue.SetName(Text("chute"));
    drogue.m_CentersID.id = kDrogueCenters;
    drogue.m_OrientationsID.id = kOrientations;
    drogue.m_NumElements = elements;
    drogue.m_PointsPerCircle = circle;
    drogue.m_FixedS = fixedS;
    drogue.SetUp(Text(folder));
}

// Centres along x from (10, 20, 30), one metre apart.
payload DrogueCentres(int32_t elements, double shift = 0.0)
{
    payload p;
    for (int32_t i = 0; i < elements; ++i)
    {
        // Three doubles make 24 bytes a centre. A shift of 5 moves the whole chute, so its origin
        // goes from x = 10 to 15 while the positions relative to that origin stay the same.
        p.Add({10.0 + i + shift, 20.0, 30.0});
    }
    return p;
}

// Ring frames with rows (1, 0, 0), (0, r, 0), (0, 0, r): rings of radius r across x.
payload Frames(int32_t elements, double r)
{
    payload p;
    for (int32_t i = 0; i < elements; ++i)
    {
        p.Add({1, 0, 0});
        p.Add({0, r, 0});
        p.Add({0, 0, r});
    }
    return p;
}
} // namespace

// SetUp adds one to m_PointsPerCircle itself, so 8 becomes 9 and a second call makes it 10.
// Repeating the call is therefore not neutral: the mesh grows with it.
TEST(droguegraphics, TheSetUpAddsTheSeamPointEachTime)
{
    currentrenderer current;
    droguegraphics drogue;
    SetUpDrogue(drogue, 3, 8);
    EXPECT_EQ(drogue.m_PointsPerCircle, 9);
    EXPECT_EQ(Vertices(drogue).size(), 3u * 9u * 2u);
    // Two gaps between rings with eight quads each and six indices a quad give 96, doubled to 192
    // by the back faces.
    EXPECT_EQ(IndexCount(drogue), 12u * 2u * 8u);
    drogue.SetUp(Text("/nowhere/"));
    EXPECT_EQ(drogue.m_PointsPerCircle, 10);
    EXPECT_EQ(Vertices(drogue).size(), 3u * 10u * 2u);
    // Until the first frames arrive each ring is the unit circle across x.
    EXPECT_TRUE(DrogueCentres(3).SendTo(drogue, kDrogueCenters));
    ASSERT_TRUE(drogue.UpdateCustomGeometry());
    const std::vector<vertex> vertices = Vertices(drogue);
    for (int32_t j = 0; j < 10; ++j)
    {
        // Ten points span nine steps, so the angle divides by 9, while v divides by 10 and ends at
        // 0.9. Index 10 + j picks ring 1, one metre from the origin.
        const double theta = j * 2 * M_PI / 9;
        const vertex& v = vertices[size_t(10 + j)];
        ExpectNear(v.position, {1, -std::sin(theta), std::cos(theta)}, 1e-5, "ring 1");
        ExpectNear(v.normal, {0, -std::sin(theta), std::cos(theta)}, 1e-5, "normal");
        EXPECT_NEAR(v.v, j / 10.0, 1e-6);
    }
    // The ninth point, at 2π, is the first again.
    ExpectNear(vertices[19].position, vertices[10].position, 1e-5, "seam");
    ExpectBackCopies(vertices);
    ExpectUnitNormals(vertices);
}

TEST(droguegraphics, TextureCoordinateAlongTheChute)
{
    struct Case
    {
        float fixedS;
        std::vector<double> u;
    };

    // A positive m_FixedS pins u at ring 1 and the rest is shared evenly: after 0.4, the remaining
    // 0.6 over three gaps gives steps of 0.2. Zero and negative values spread u over all four
    // gaps, 0.25 each.
    const Case cases[] = {
        {0.4f, {0, 0.4, 0.6, 0.8, 1.0}}, {0.0f, {0, 0.25, 0.5, 0.75, 1.0}}, {-1.0f, {0, 0.25, 0.5, 0.75, 1.0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixedS);
        currentrenderer current;
        droguegraphics drogue;
        SetUpDrogue(drogue, 5, 4, c.fixedS);
        DrogueCentres(5).SendTo(drogue, kDrogueCenters);
        ASSERT_TRUE(drogue.UpdateCustomGeometry());
        const std::vector<vertex> vertices = Vertices(drogue);
        for (size_t i = 0; i < 5; ++i)
        {
            for (size_t j = 0; j < 5; ++j)
            {
                // SetUp turned 4 points into 5, hence the stride of 5.
                EXPECT_NEAR(vertices[i * 5 + j].u, c.u[i], 1e-6) << i;
            }
        }
    }
}

TEST(droguegraphics, NewCentresAloneRebuildWithThePreviousFrames)
{
    currentrenderer current;
    droguegraphics drogue;
    SetUpDrogue(drogue, 3, 4);
    EXPECT_TRUE(Frames(3, 2.0).SendTo(drogue, kOrientations));
    EXPECT_TRUE(DrogueCentres(3).SendTo(drogue, kDrogueCenters));
    ASSERT_TRUE(drogue.UpdateCustomGeometry());
    EXPECT_FALSE(drogue.UpdateCustomGeometry());
    ExpectNear(drogue.GetOrigin(), {10, 20, 30}, 0.0, "origin");
    // Point 0 of a ring lies along the third row of its frame, here (0, 0, 2); added to the
    // relative centre (1, 0, 0) it gives (1, 0, 2).
    ExpectNear(Vertices(drogue)[5].position, {1, 0, 2}, 1e-6, "ring 1, point 0");

    EXPECT_TRUE(DrogueCentres(3, 5.0).SendTo(drogue, kDrogueCenters));
    ASSERT_TRUE(drogue.UpdateCustomGeometry());
    ExpectNear(drogue.GetOrigin(), {15, 20, 30}, 0.0, "origin");
    const std::vector<vertex> vertices = Vertices(drogue);
    ExpectNear(vertices[5].position, {1, 0, 2}, 1e-6, "the frames stay");
    // The frame row has length 2, yet the normal must come out at unit length.
    ExpectNear(vertices[5].normal, {0, 0, 1}, 1e-6, "normal");
    ExpectUnitNormals(vertices);

    // Other ids are refused; short payloads are taken but not read.
    EXPECT_FALSE(DrogueCentres(3).SendTo(drogue, 99));
    EXPECT_FALSE(drogue.UpdateCustomGeometry());
    // A frame is three rows of 24 bytes, so three rings need 216 and 215 is one byte short. The
    // centres miss by one too, 71 of 72.
    EXPECT_TRUE(Frames(3, 9.0).SendTo(drogue, kOrientations, 3 * 72 - 1));
    EXPECT_TRUE(DrogueCentres(3).SendTo(drogue, kDrogueCenters, 3 * 24 - 1));
    EXPECT_FALSE(drogue.UpdateCustomGeometry());
    ExpectNear(drogue.GetOrigin(), {15, 20, 30}, 0.0, "origin kept");
}

TEST(droguegraphics, ItsTextureIsClamped)
{
    currentrenderer current;
    qztest_tempfolder folder("droguegraphics_test");
    const std::string source = std::string(QZ_SOURCE_DIR) + "/data/texture/trainer_skin.bmp";
    if (!std::filesystem::exists(source))
    {
        GTEST_SKIP() << "no sample texture";
    }
    std::filesystem::copy_file(source, folder.File("chute.bmp"));
    // The capture has to start before SetUp, where a texture that cannot be found would be logged.
    qztest_logcapture log;
    droguegraphics drogue;
    drogue.m_TextureName = Text("chute.bmp");
    SetUpDrogue(drogue, 3, 6, 0.0f, folder.GetPath().string() + "/");
    ASSERT_NE(drogue.GetCustomGeometry(), nullptr);
    EXPECT_FALSE(log.Contains("not found")) << log.GetText();
    const qz_qztexture_index_pair& entry = drogue.GetCustomGeometry()->patch_list[0].material->texture_list[0];
    ASSERT_FALSE(entry.texture.IsEmpty());
    EXPECT_FALSE(entry.repeat_s);
    EXPECT_FALSE(entry.repeat_t);
}

TEST(droguegraphics, UnusableCountsBuildNoMeshWithOneWarning)
{
    struct Case
    {
        int32_t elements;
        int32_t circle;
        const char* warning;
    };

    // The circle count is judged before the seam point is added; otherwise 1 would become 2 and
    // pass. A refused SetUp also leaves m_PointsPerCircle unchanged.
    const Case cases[] = {
        {0, 8, "WARNING: droguegraphics 'chute': NumElements 0 is not at least 2; no mesh built"},
        {1, 8, "WARNING: droguegraphics 'chute': NumElements 1 is not at least 2; no mesh built"},
        {4, 1, "WARNING: droguegraphics 'chute': PointsPerCircle 1 is not at least 2; no mesh built"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.warning);
        currentrenderer current;
        qztest_logcapture log;
        droguegraphics drogue;
        SetUpDrogue(drogue, c.elements, c.circle);
        EXPECT_EQ(drogue.GetCustomGeometry(), nullptr);
        EXPECT_EQ(drogue.m_PointsPerCircle, c.circle);
        EXPECT_EQ(log.Count("WARNING"), 1) << log.GetText();
        EXPECT_TRUE(log.Contains(c.warning)) << log.GetText();
        EXPECT_TRUE(DrogueCentres(4).SendTo(drogue, kDrogueCenters));
        EXPECT_TRUE(Frames(4, 1.0).SendTo(drogue, kOrientations));
        EXPECT_FALSE(drogue.UpdateCustomGeometry());
    }
}
