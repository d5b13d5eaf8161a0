/*
 * Drives the smoke node as an emitter would and checks the particles that result. A test fills a
 * trail record with values per point and sends it as six messages; the chain message goes last,
 * because the node places its particles when that one arrives. Particle d of point i has index i +
 * d * kN, which is how the checks find the particles of one segment. The viewer and the hidden
 * state are shared between nodes, so tests that change them put them back. The random generator
 * and the spline are written out a second time here, as an independent source of expected values.
 */
#include "core/numerics/qzrandom.h"
#include "graphics/customgraphics_testing.h"
#include "graphics/procedural/smokegraphics.h"
#include "graphics/qzgraphics_testing.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_drawentry.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace customgraphics_testing;

namespace
{
constexpr int32_t kN = smokegraphics::kPoints;
constexpr uint32_t kPositionsId = 11;
constexpr uint32_t kRadiiId = 12;
constexpr uint32_t kAnglesId = 13;
constexpr uint32_t kDensitiesId = 14;
constexpr uint32_t kOpacitiesId = 15;
constexpr uint32_t kChainId = 16;

// The emitter's side of a frame: every point alone and invisible unless a test says otherwise.
struct smoke_trail
{
    // A lone point is one that names itself as both next and previous; there is no separate marker
    // for a missing neighbour. The indexes have to be written here, because the zeros the vectors
    // start with would make point 0 the neighbour of the whole trail.
    smoke_trail()
    {
        for (int32_t i = 0; i < kN; ++i)
        {
            positions[size_t(i)] = {1000.0 + i, -2000.0, 50.0};
            next[size_t(i)] = uint8_t(i);
            previous[size_t(i)] = uint8_t(i);
        }
    }

    // Point i followed by point a, drawn with count particles.
    void Link(int32_t i, int32_t a, uint8_t count)
    {
        // Both directions are written because the curve between two points also depends on the
        // point before the first and the one after the second. The next index of a is left alone,
        // so unless another call links it further, a still names itself and is the end of the
        // trail.
        next[size_t(i)] = uint8_t(a);
        previous[size_t(a)] = uint8_t(i);
        counts[size_t(i)] = count;
    }

    // Sends positions, then the four lists of doubles, then the chain. Particles are placed when
    // the chain arrives, so sending it earlier would place them from the values of the previous
    // frame.
    void Send(smokegraphics& node) const
    {
        payload p;
        for (const qzvector3d& v : positions)
        {
            p.Add(v);
        }
        EXPECT_TRUE(p.SendTo(node, kPositionsId));
        const std::pair<uint32_t, const std::vector<double>*> lists[] = {
            {kRadiiId, &radii}, {kAnglesId, &angles}, {kDensitiesId, &densities}, {kOpacitiesId, &opacities}};
        for (const auto& [id, values] : lists)
        {
            payload q;
            q.values = *values;
            EXPECT_TRUE(q.SendTo(node, id));
        }
        // The chain payload is 3 * kN bytes in three runs: the counts, the next indexes, the
        // previous indexes. The next index of point 5 is therefore byte kN + 5. One byte per index
        // is enough as long as kN itself fits in a byte.
        std::vector<uint8_t> bytes(counts.begin(), counts.end());
        bytes.insert(bytes.end(), next.begin(), next.end());
        bytes.insert(bytes.end(), previous.begin(), previous.end());
        qzgraphics_message message;
        message.id = kChainId;
        // The message holds a bare pointer into the vector, so the bytes must stay alive and
        // unchanged until HandleMessage returns.
        message.payload = bytes.data();
        message.size = uint32_t(bytes.size());
        EXPECT_TRUE(node.HandleMessage(message));
    }

    std::vector<qzvector3d> positions = std::vector<qzvector3d>(kN);
    std::vector<double> radii = std::vector<double>(kN, 0.5);
    std::vector<double> angles = std::vector<double>(kN, 0.0);
    // Density ends up in tint.w of a particle, opacity in tint.x and tint.y.
    std::vector<double> densities = std::vector<double>(kN, 0.0);
    std::vector<double> opacities = std::vector<double>(kN, 0.0);
    // Number of particles spread between a point and its next one. The node takes 0 as 1 and draws
    // no more than eight.
    std::vector<uint8_t> counts = std::vector<uint8_t>(kN, 1);
    std::vector<uint8_t> next = std::vector<uint8_t>(kN, 0);
    std::vector<uint8_t> previous = std::vector<uint8_t>(kN, 0);
};

// Ids and texture names have to be in place before SetUp, the last step here, so a test that wants
// another texture name sets it before this call. SetUp also draws the random jitter; a test that
// needs a fixed jitter must set it afterwards.
void SetUpSmoke(smokegraphics& node, const char* name2 = "")
{
    node.SetName(Text("trail"));
    node.m_PositionsID.id = kPositionsId;
    node.m_RadiiID.id = kRadiiId;
    node.m_AnglesID.id = kAnglesId;
    node.m_DensitiesID.id = kDensitiesId;
    node.m_OpacitiesID.id = kOpacitiesId;
    node.m_InterpolationsID.id = kChainId;
    node.m_TextureName2 = Text(name2);
    node.m_Color = {0.9, 0.8, 0.7, 0.6};
    node.SetUp(Text("/nowhere/"));
}

// A cleared particle has zero in the three values tested. The comparison is with != and not >
// because negative tints are passed through, and such a particle still counts as drawn.
bool SmokeDrawn(const smokegraphics_particle& particle)
{
    return particle.tint.x != 0.0 || particle.tint.w != 0.0 || particle.colour.x != 0.0;
}

int SmokeDrawnCount(const smokegraphics& node)
{
    int drawn = 0;
    for (int32_t k = 0; k < smokegraphics::kParticles; ++k)
    {
        drawn += SmokeDrawn(node.GetParticle(k)) ? 1 : 0;
    }
    return drawn;
}

// The curve parameter of a particle of a segment whose radius runs from 1 to 2: width = 2 (1 + t).
double SmokeT(const smokegraphics& node, int32_t k)
{
    // A width of 3.1, for example, gives 3.1 / 2 - 1 = 0.55. With other radii at the ends the
    // result is not the curve parameter.
    return node.GetParticle(k).width / 2.0 - 1.0;
}

// The multiply-with-carry recurrence written out: x = 2111111111 x₋₄ + 1492 x₋₃ + 1776 x₋₂ + 5115 x₋₁ + carry.
struct smoke_mwc
{
    uint32_t Next()
    {
        // The sum cannot overflow 64 bits: the factors add up to 2111119494, and that times the
        // largest 32-bit word, plus the largest carry, stays below 2^63. The low half becomes the
        // new word and the high half the carry of the next step.
        const uint64_t sum = 2111111111ull * x[3] + 1492ull * x[2] + 1776ull * x[1] + 5115ull * x[0] + carry;
        // Shift from the oldest end. In the opposite order the newest word would be copied into
        // all the places behind it.
        x[3] = x[2];
        x[2] = x[1];
        x[1] = x[0];
        x[0] = uint32_t(sum);
        carry = uint32_t(sum >> 32);
        return x[0];
    }

    uint32_t x[4] = {}; // newest first
    uint32_t carry = 0;
};

// The spline written as a cubic Hermite segment with the Catmull–Rom tangents.
qzvector3d SmokeHermite(const qzvector3d& p0, const qzvector3d& p1, const qzvector3d& p2, const qzvector3d& p3,
                        double t)
{
    // At t = 0 only h00 is nonzero and the curve is at p1; at t = 1 only h01 is, and it is at p2.
    // Halfway the four weights are 0.5, 0.125, 0.5 and -0.125, which gives 9/16 of p1 + p2 minus
    // 1/16 of p0 + p3.
    const double h00 = 2 * t * t * t - 3 * t * t + 1;
    const double h10 = t * t * t - 2 * t * t + t;
    const double h01 = -2 * t * t * t + 3 * t * t;
    const double h11 = t * t * t - t * t;
    // Works on one coordinate; the tangent at b is half of c - a, and the tangent at c is half of
    // d - b.
    const auto one = [&](double a, double b, double c, double d)
    { return h00 * b + h10 * 0.5 * (c - a) + h01 * c + h11 * 0.5 * (d - b); };
    return {one(p0.x, p1.x, p2.x, p3.x), one(p0.y, p1.y, p2.y, p3.y), one(p0.z, p1.z, p2.z, p3.z)};
}
} // namespace

TEST(smokegraphics, IsCreatedByNameWithItsProperties)
{
    // The second argument is the length of the name, 13 characters.
    const qztyped_pointer created = qzgraphics::GetType().CreateByName("smokegraphics", 13);
    ASSERT_NE(created.object, nullptr);
    std::unique_ptr<qzgraphics> node(static_cast<qzgraphics*>(created.object));
    EXPECT_EQ(&node->GetObjectType(), &qztype::Get<smokegraphics>());
    // A reference to the live list and not a copy, so the search after the node is destroyed sees
    // the list without it.
    const qzlist<smokegraphics*>& all = smokegraphics::GetAll();
    EXPECT_NE(std::find(all.begin(), all.end(), static_cast<smokegraphics*>(node.get())), all.end());
    for (const char* key : {"TextureName1", "TextureName2", "TextureName3", "PositionsID", "AnglesID", "DensitiesID",
                            "RadiiID", "OpacitiesID", "InterpolationsID", "Color", "TextureName", "MaxRadius"})
    {
        EXPECT_NE(node->GetObjectType().FindProperty(key, std::strlen(key)), nullptr) << key;
    }
    // Kept only to compare addresses; once the node is reset it must not be dereferenced.
    smokegraphics* raw = static_cast<smokegraphics*>(node.get());
    node.reset();
    EXPECT_EQ(std::find(all.begin(), all.end(), raw), all.end());
}

// Table of cases, run one by one on a fresh node and trail. prepare changes the trail or the
// jitter before the messages go out, and check looks at the particles they produced.
TEST(smokegraphics, PlacesParticlesAsEachCaseSays)
{
    struct smoke_graphicscase
    {
        const char* name;
        std::function<void(smokegraphics&, smoke_trail&)> prepare;
        std::function<void(smokegraphics&, const smoke_trail&)> check;
    };

    const qzvector3d p0{1000.0, -2000.0, 50.0};
    const qzvector3d p1{1004.0, -1997.0, 51.0};
    const auto endPoint = [p0, p1](double jitter)
    {
        return smoke_graphicscase{"an end point's one particle at t = max(0, jitter)",
                                  [=](smokegraphics& node, smoke_trail& trail)
                                  {
                                      // Point 0 has a previous point but no next one, so its curve
                                      // segment shrinks to p0 itself and only the incoming
                                      // tangent, half of p0 - p1, moves the particle.
                                      trail.positions[0] = p0;
                                      trail.positions[1] = p1;
                                      trail.previous[0] = 1;
                                      trail.densities[0] = 1.0;
                                      trail.opacities[0] = 1.0;
                                      node.SetJitter(0, jitter);
                                  },
                                  [=](smokegraphics& node, const smoke_trail&)
                                  {
                                      const double t = std::max(0.0, jitter);
                                      // This is the tangent weight t(1 - t)² with the tangent's
                                      // half. For jitter 0.15 it is 0.5 * 0.15 * 0.7225 =
                                      // 0.0541875, so x becomes 1000 - 4 * 0.0541875 = 999.78325.
                                      // For jitter -0.1, t is limited to 0 and the particle sits
                                      // exactly on p0.
                                      const double f = 0.5 * t * (1 - t) * (1 - t);
                                      const qzvector3d& q = node.GetParticle(0).position;
                                      EXPECT_NEAR(q.x, p0.x + f * (p0.x - p1.x), 1e-9);
                                      EXPECT_NEAR(q.y, p0.y + f * (p0.y - p1.y), 1e-9);
                                      EXPECT_NEAR(q.z, p0.z + f * (p0.z - p1.z), 1e-9);
                                      EXPECT_EQ(SmokeDrawnCount(node), 1);
                                  }};
    };
    const auto segment = [](uint8_t count)
    {
        return [count](smokegraphics& node, smoke_trail& trail)
        {
            // Point 1 keeps density and opacity 0, so its own particle stays undrawn and the
            // counts below are those of the segment alone. The radii 1 and 2 are what SmokeT
            // needs.
            trail.Link(0, 1, count);
            trail.radii[0] = 1.0;
            trail.radii[1] = 2.0;
            trail.densities[0] = 1.0;
            trail.opacities[0] = 1.0;
            for (int32_t d = 0; d < smokegraphics::kParticlesPerPoint; ++d)
            {
                // Jitter alternates between 0.2 and -0.2, the two extremes of the random formula,
                // so a wrong sign or a wrong particle index shows up in the expected parameters.
                node.SetJitter(d * kN, d % 2 == 0 ? 0.2 : -0.2);
            }
        };
    };
    const auto threshold = [](double atI, double atA, int drawn)
    {
        return smoke_graphicscase{"the faint threshold at both ends",
                                  [=](smokegraphics&, smoke_trail& trail)
                                  {
                                      // Four particles run from point 0 to point 1, and point 1
                                      // adds one of its own when it is dense enough. With 0.0049
                                      // at both ends nothing is drawn. With 0.005 at point 0 alone
                                      // the segment's 4 are drawn, and with 0.005 at point 1 alone
                                      // it is 4 + 1 = 5.
                                      trail.Link(0, 1, 4);
                                      trail.densities[0] = atI;
                                      trail.opacities[0] = 1.0;
                                      trail.densities[1] = atA;
                                      trail.opacities[1] = 1.0;
                                  },
                                  [=](smokegraphics& node, const smoke_trail&)
                                  { EXPECT_EQ(SmokeDrawnCount(node), drawn); }};
    };
    // clang-format off
    const smoke_graphicscase cases[] = {
        endPoint(0.15),
        endPoint(-0.1),
        {"count 4: t = 0.25 j + 0.25 jitter, limited to [0, 1]", segment(4),
         [](smokegraphics& node, const smoke_trail&)
         {
             // Spacing is 1/4 and the jitter adds 0.2 / 4 = 0.05 with alternating sign: 0 + 0.05,
             // 0.25 - 0.05, 0.5 + 0.05, 0.75 - 0.05.
             const double expected[4] = {0.05, 0.2, 0.55, 0.7};
             for (int j = 0; j < 4; ++j)
             {
                 EXPECT_NEAR(SmokeT(node, j * kN), expected[j], 1e-6) << j;
             }
             EXPECT_EQ(SmokeDrawnCount(node), 4);
         }},
        {"count 12: only the first eight drawn", segment(12),
         [](smokegraphics& node, const smoke_trail&)
         {
             EXPECT_EQ(SmokeDrawnCount(node), 8);
             // The spacing stays 1/12 although only eight are drawn, so they are not stretched
             // over the segment. The last one, j = 7, has jitter -0.2 and lies at 6.8 / 12, about
             // 0.567.
             EXPECT_NEAR(SmokeT(node, 7 * kN), 7.0 / 12 - 0.2 / 12, 1e-6);
         }},
        {"count 0 before another point counts as 1", segment(0),
         [](smokegraphics& node, const smoke_trail&)
         {
             EXPECT_EQ(SmokeDrawnCount(node), 1);
             // With a count of 1 the jitter is not divided down, so t is the full 0.2.
             EXPECT_NEAR(SmokeT(node, 0), 0.2, 1e-6);
         }},
        threshold(0.0049, 0.0049, 0),
        threshold(0.005, 0.0, 4),
        threshold(0.0, 0.005, 5), // the second point, the trail's end, draws its own particle
        {"tints limited at 1, negatives passed",
         [](smokegraphics& node, smoke_trail& trail)
         {
             trail.densities[0] = 3.0;
             trail.opacities[0] = 2.0;
             trail.densities[1] = -0.5;
             trail.opacities[1] = -0.2;
             node.SetJitter(0, 0.0);
             node.SetJitter(1, 0.0);
         },
         [](smokegraphics& node, const smoke_trail&)
         {
             // Tints have an upper limit of 1 and no lower one: opacity 2 and density 3 both
             // become 1, while -0.2 and -0.5 arrive unchanged.
             const qzvector4d& a = node.GetParticle(0).tint;
             EXPECT_EQ(a.x, 1.0);
             EXPECT_EQ(a.w, 1.0);
             const qzvector4d& b = node.GetParticle(1).tint;
             EXPECT_DOUBLE_EQ(b.x, -0.2);
             EXPECT_DOUBLE_EQ(b.y, -0.2);
             EXPECT_DOUBLE_EQ(b.w, -0.5);
             EXPECT_DOUBLE_EQ(node.GetParticle(1).colour.y, 0.8);
         }},
        {"smoke off: a chain message leaves every particle cleared",
         [](smokegraphics&, smoke_trail& trail)
         {
             trail.Link(0, 1, 4);
             trail.densities[0] = 1.0;
             trail.opacities[0] = 1.0;
             // Hidden before the trail is sent, so this checks that a chain message does not bring
             // particles back.
             smokegraphics_HideAll();
         },
         [](smokegraphics& node, const smoke_trail&)
         {
             EXPECT_EQ(SmokeDrawnCount(node), 0);
             EXPECT_FALSE(node.GetParticle(0).shown);
             // The switch outlives this node; left off, it would hide the smoke of the cases that
             // follow.
             smokegraphics_ShowAll();
         }},
        {"ShowAll waits for the next chain message",
         [](smokegraphics&, smoke_trail& trail)
         {
             trail.Link(0, 1, 4);
             trail.densities[0] = 1.0;
             trail.opacities[0] = 1.0;
         },
         [](smokegraphics& node, const smoke_trail& trail)
         {
             EXPECT_EQ(SmokeDrawnCount(node), 4);
             smokegraphics_HideAll();
             // Hiding clears the particles at once, without waiting for a message.
             EXPECT_EQ(SmokeDrawnCount(node), 0);
             smokegraphics_ShowAll();
             // Showing only sets the flag again. The cleared tints stay zero until a chain message
             // places the particles anew, which the second Send does.
             EXPECT_TRUE(node.GetParticle(0).shown);
             EXPECT_EQ(SmokeDrawnCount(node), 0);
             trail.Send(node);
             EXPECT_EQ(SmokeDrawnCount(node), 4);
         }},
    };
    // clang-format on
    for (const smoke_graphicscase& c : cases)
    {
        SCOPED_TRACE(c.name);
        smokegraphics node;
        SetUpSmoke(node);
        smoke_trail trail;
        // After SetUpSmoke, so that a jitter set by the case replaces the random one, and before
        // Send, so that the particles are placed with it.
        c.prepare(node, trail);
        trail.Send(node);
        c.check(node, trail);
    }
}

TEST(smokegraphics, TextureNameAndTextureName2GiveTwoTexturesAndSlotTwoIsNeverChosen)
{
    qztest_logcapture log; // the two names name no file
    // A fixed seed makes the choices repeatable, so the checks that both textures are picked at
    // least once cannot fail by chance.
    qzrandom_generator.Seed(142);
    smokegraphics node;
    node.m_TextureName = Text("texture/smoke_test_none_a");
    SetUpSmoke(node, "texture/smoke_test_none_b");
    EXPECT_EQ(node.GetTextureCount(), 2);
    // A texture whose file is not found is empty but keeps its place in the count, so particles
    // are still given its index.
    EXPECT_FALSE(bool(node.GetTexture(1)));
    int chosen[4] = {};
    for (int32_t k = 0; k < smokegraphics::kParticles; ++k)
    {
        ++chosen[node.GetTextureChoice()[uint64_t(k)]];
    }
    EXPECT_GT(chosen[0], 0);
    EXPECT_GT(chosen[1], 0);
    EXPECT_EQ(chosen[2], 0);
    EXPECT_EQ(chosen[3], 0);
}

TEST(smokegraphics, RandomValuesFollowTheMultiplyWithCarryGenerator)
{
    const uint32_t words[5] = {0x12345678u, 0x9abcdef0u, 0x0badf00du, 0xdeadbeefu, 0x2a};
    // The first four words are the generator's history, newest first, and the fifth is the carry,
    // which is the layout smoke_mwc copies below.
    qzrandom_generator.SetWords(words);
    smoke_mwc mwc;
    for (int k = 0; k < 4; ++k)
    {
        mwc.x[k] = words[k];
    }
    mwc.carry = words[4];
    smokegraphics node;
    node.m_TextureName = Text("");
    node.m_TextureName1 = Text("texture/smoke_test_none_1");
    node.m_TextureName3 = Text("texture/smoke_test_none_3");
    {
        qztest_logcapture log;
        SetUpSmoke(node);
    }
    // Stops here on a mismatch, since the expected texture choice below is computed with a factor
    // of 3.
    ASSERT_EQ(node.GetTextureCount(), 3);
    for (int32_t k = 0; k < 20; ++k)
    {
        SCOPED_TRACE(k);
        // Four words are used per particle, in a fixed order: angle, two for the jitter, texture.
        // Drawing one more or one fewer would shift the values of all later particles.
        const uint32_t r1 = mwc.Next();
        const uint32_t r2 = mwc.Next();
        const uint32_t r3 = mwc.Next();
        const uint32_t r4 = mwc.Next();
        // Dividing by 2^32 turns a word into a fraction from 0 up to but not including 1, so the
        // texture index cannot reach 3. A word of 0x80000000 gives 0.5 * 3 = 1.5 and picks texture
        // 1.
        const double u = 4294967296.0;
        EXPECT_NEAR(node.GetRandomAngles()[uint64_t(k)], r1 / u * 2 * 3.141592653589793, 2e-6);
        // The product of two centred fractions lies within 0.25 of zero, so the jitter stays
        // within 0.2, with small values the more frequent.
        EXPECT_NEAR(node.GetJitter()[uint64_t(k)], 0.8 * (r3 / u - 0.5) * (r2 / u - 0.5), 1e-6);
        EXPECT_EQ(node.GetTextureChoice()[uint64_t(k)], int32_t(std::floor(r4 / u * 3)));
    }
}

TEST(smokegraphics, ParticlesLieOnTheCatmullRomCurveInDoublePrecision)
{
    smokegraphics node;
    SetUpSmoke(node);
    smoke_trail trail;
    // Far from the world origin, where single precision would lose centimetres.
    const qzvector3d points[4] = {{250000.0, -130000.0, 40.0},
                                  {250003.5, -129998.0, 41.0},
                                  {250007.0, -129997.5, 43.5},
                                  {250009.0, -129994.0, 44.0}};
    for (int32_t i = 0; i < 4; ++i)
    {
        trail.positions[size_t(i)] = points[i];
        trail.densities[size_t(i)] = 1.0;
        trail.opacities[size_t(i)] = 1.0;
    }
    // The segment under test runs from point 1 to point 2; the outer links exist to give it a real
    // point on either side for its tangents.
    trail.Link(0, 1, 1);
    trail.Link(1, 2, 5);
    trail.Link(2, 3, 1);
    trail.previous[0] = 0;
    trail.Send(node);
    for (int32_t d = 0; d < 5; ++d)
    {
        const int32_t k = 1 + d * kN;
        // The random jitter is read back instead of set. Divided by 5 it is at most 0.04, so the
        // particle of d = 0 may fall below 0 and needs the limit.
        const double t = std::clamp(node.GetJitter()[uint64_t(k)] / 5.0 + 0.2 * d, 0.0, 1.0);
        const qzvector3d expected = SmokeHermite(points[0], points[1], points[2], points[3], t);
        const qzvector3d& q = node.GetParticle(k).position;
        // Near 250000 neighbouring doubles are about 3e-11 apart, so 1e-9 leaves room for rounding
        // between two forms of the formula. Floats there are 1/64 apart and could not meet it.
        EXPECT_NEAR(q.x, expected.x, 1e-9) << d;
        EXPECT_NEAR(q.y, expected.y, 1e-9) << d;
        EXPECT_NEAR(q.z, expected.z, 1e-9) << d;
    }
}

TEST(smokegraphics, RegistersOneBillboardEntryPerParticle)
{
    smokegraphics node;
    SetUpSmoke(node);
    qzmodel model;
    // No trail has been sent, so the entries do not depend on which particles are visible: a
    // particle has its entry from the start.
    node.RegisterGeometryUsers(model);
    const auto& list = model.GetDrawList();
    ASSERT_EQ(list.GetCount(), uint64_t(smokegraphics::kParticles));
    for (int32_t k = 0; k < smokegraphics::kParticles; ++k)
    {
        const qzmodel_drawentry& entry = list[uint64_t(k)];
        ASSERT_EQ(entry.kind, qzmodel_drawentry::kBillboard);
        ASSERT_EQ(entry.node, &node);
        ASSERT_EQ(entry.geometry, nullptr);
        // Texture and result are compared by address. The entry points into the node's own
        // storage, which therefore has to stay where it is while the draw list is in use.
        ASSERT_EQ(entry.texture, &node.GetTexture(node.GetTextureChoice()[uint64_t(k)]));
        ASSERT_EQ(entry.result, &node.GetBillboards()[uint64_t(k)]);
    }
}

TEST(smokegraphics, ShortPayloadsAndOutsideIndexesAreIgnored)
{
    qztest_logcapture log;
    smokegraphics node;
    SetUpSmoke(node);
    smoke_trail trail;
    trail.Link(0, 1, 4);
    trail.densities[0] = 1.0;
    trail.opacities[0] = 1.0;
    trail.Send(node);
    ASSERT_EQ(SmokeDrawnCount(node), 4);
    const qzvector3d before = node.GetParticle(0).position;

    payload moved;
    for (int32_t i = 0; i < kN; ++i)
    {
        moved.Add({0.0, 0.0, 0.0});
    }
    // A full positions message has kN * 24 bytes, three doubles per point; this one lacks a single
    // byte. HandleMessage still answers true, because that means the id belongs to the node, not
    // that the values were taken.
    EXPECT_TRUE(moved.SendTo(node, kPositionsId, kN * 24 - 1));
    payload thin;
    thin.values.assign(kN, 0.0);
    // One double short, so the zeros in it must not reach the densities.
    EXPECT_TRUE(thin.SendTo(node, kDensitiesId, kN * 8 - 8));
    std::vector<uint8_t> chain(3 * kN, 0);
    qzgraphics_message shortChain{kChainId, chain.data(), uint32_t(3 * kN - 1)};
    EXPECT_TRUE(node.HandleMessage(shortChain));
    EXPECT_EQ(SmokeDrawnCount(node), 4);

    // A chain index of N or more: the whole message is ignored, with one warning for the node.
    smoke_trail outside = trail;
    // kN is the smallest index out of range, as valid ones run from 0 to kN - 1. The second
    // message still carries it along with the bad previous index, and together the two messages
    // may log one warning.
    outside.next[5] = uint8_t(kN);
    outside.Send(node);
    outside.previous[7] = 200;
    outside.Send(node);
    EXPECT_EQ(SmokeDrawnCount(node), 4);
    EXPECT_EQ(node.GetParticle(0).position.x, before.x);
    const std::string text = log.GetText();
    const size_t first = text.find("chain index");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("chain index", first + 1), std::string::npos) << text;

    // None of the node's six ids, so the answer is false even though the payload has the right
    // size for a chain.
    qzgraphics_message other{kChainId + 100, chain.data(), uint32_t(3 * kN)};
    EXPECT_FALSE(node.HandleMessage(other));
}

TEST(smokegraphics, LoadsFromADefinitionWithItsSixMessageIds)
{
    qzgraphics_testing::LoadedModel model("    <[string8][object][smokegraphics]\n"
                                          "      <[string8][Name][trail]>\n"
                                          "      <[string8][TextureName][texture/smoke_puff1]>\n"
                                          "      <[string8][TextureName1][texture/smoke_puff2]>\n"
                                          "      <[uint32][PositionsID][Exhaust.Positions]>\n"
                                          "      <[uint32][AnglesID][Exhaust.Angles]>\n"
                                          "      <[uint32][DensitiesID][Exhaust.Densities]>\n"
                                          "      <[uint32][RadiiID][Exhaust.Radii]>\n"
                                          "      <[uint32][OpacitiesID][Exhaust.Opacities]>\n"
                                          "      <[uint32][InterpolationsID][Exhaust.Interpolations]>\n"
                                          "      <[vector4_float64][Color][0.5 0.6 0.7 1]>\n"
                                          "    >\n");
    auto* node = dynamic_cast<smokegraphics*>(&model.Node(0));
    ASSERT_NE(node, nullptr);
    // Asks the loaded model for the id of the same name, so the checks compare against the model's
    // own numbering and not against fixed numbers.
    const auto id = [&](const char* name) { return uint32_t(model.Get().GetMessageID(Text(name))); };
    EXPECT_EQ(node->m_PositionsID.id, id("Exhaust.Positions"));
    EXPECT_EQ(node->m_AnglesID.id, id("Exhaust.Angles"));
    EXPECT_EQ(node->m_DensitiesID.id, id("Exhaust.Densities"));
    EXPECT_EQ(node->m_RadiiID.id, id("Exhaust.Radii"));
    EXPECT_EQ(node->m_OpacitiesID.id, id("Exhaust.Opacities"));
    EXPECT_EQ(node->m_InterpolationsID.id, id("Exhaust.Interpolations"));
    // Guards against the comparisons above passing because different names were given one and the
    // same id.
    EXPECT_NE(node->m_PositionsID.id, node->m_InterpolationsID.id);
    EXPECT_EQ(node->m_TextureName1, Text("texture/smoke_puff2"));
    EXPECT_EQ(node->m_Color.y, 0.6);
}

// A trail passing right by the camera would fill the view with its nearest puffs, hide the model and halve the frame
// rate: with a viewer set, the biggest particles on screen are left out until the trail covers at most its limit;
// seen from afar, or without a viewer, nothing is left out.
TEST(smokegraphics, ATrailNearTheViewerCoversAtMostItsLimitOfTheView)
{
    smokegraphics node;
    SetUpSmoke(node);
    smoke_trail trail;
    for (int32_t i = 0; i < kN; ++i)
    {
        // The points are not linked, so each has one particle and an unlimited trail draws exactly
        // kN of them.
        trail.positions[size_t(i)] = {1000.0 + 0.5 * i, -2000.0, 50.0};
        trail.radii[size_t(i)] = 0.3;
        trail.densities[size_t(i)] = 1.0;
        trail.opacities[size_t(i)] = 1.0;
    }

    struct viewer_case
    {
        const char* name;
        qzvector3d eye;
        double window; // the view's height at distance 1
        bool limited;
    };

    // A window of 0 means no viewer. The far eye is 200 away, where a puff 0.6 wide covers about
    // 0.000013 of the view; at a distance of 0.5, as inside the trail, it covers (0.6 / (0.83 *
    // 0.5))², about 2.1.
    const viewer_case cases[] = {
        {"none", {}, 0.0, false},
        {"far", {1010.0, -2200.0, 50.0}, 0.83, false},
        {"inside the trail", {1005.0, -2000.0, 50.5}, 0.83, true},
    };
    for (const viewer_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the trail is sent, because the particles to leave out are chosen while they
        // are placed.
        smokegraphics_SetViewer(c.eye, c.window);
        trail.Send(node);
        const int32_t drawn = node.GetDrawnCount();
        // The limit may thin the trail but must not empty it.
        EXPECT_GT(drawn, 0);
        if (c.limited)
        {
            EXPECT_LE(node.GetDrawnScreenShare(), smokegraphics::kScreenShareLimit);
            EXPECT_LT(drawn, kN) << "the nearest particles are left out";
        }
        else
        {
            EXPECT_EQ(drawn, kN);
            EXPECT_LT(node.GetDrawnScreenShare(), smokegraphics::kScreenShareLimit);
        }
    }
    smokegraphics_SetViewer({}, 0.0);
    // The share of one particle: its size over the view's height at its distance, squared.
    smokegraphics_SetViewer({0.0, 0.0, 0.0}, 1.0);
    // (2 / 10)² = 0.04. In the next check the distance 0.5 is raised to half the size, 1, giving
    // (2 / 1)² = 4 and not 16, so the share stays finite at the camera itself.
    EXPECT_NEAR(smokegraphics::ScreenShare({10.0, 0.0, 0.0}, 2.0), 0.04, 1e-12);
    EXPECT_NEAR(smokegraphics::ScreenShare({0.5, 0.0, 0.0}, 2.0), 4.0, 1e-12)
        << "around the camera: half its size away";
    // Takes the viewer away again for the tests that follow. Without one the share is 0, so the
    // limit has no effect.
    smokegraphics_SetViewer({}, 0.0);
    EXPECT_EQ(smokegraphics::ScreenShare({10.0, 0.0, 0.0}, 2.0), 0.0);
}
