#include "renderer/qzcamera.h"
#include "sim/qzsim_overlays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
constexpr double kTagWidth = 640.0;
constexpr double kTagHeight = 480.0;
constexpr double kTagWidest = 88.0; // eleven '#' of 8 pixels
constexpr double kTagLine = 16.0;

// A camera at the origin looking along +y with z up, 90 degrees across, for a 640 × 480 view.
qzcamera MakeTagCamera()
{
    qzcamera camera;
    camera.CreatePerspective(1.0, kTagHeight / kTagWidth, 0.1, 1000.0, 0.0, 0.0, qzvector3d(),
                             qzvector3d{0.0, 1.0, 0.0}, qzvector3d{0.0, 0.0, 1.0}, false);
    camera.UpdateMatrices();
    return camera;
}

std::string TagText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text[i]));
    }
    return out;
}
} // namespace

TEST(qzsim_overlays, TagAnchorsFollowTheProjectionAndStayInside)
{
    const qzcamera camera = MakeTagCamera();

    struct tag_case
    {
        const char* what;
        qzvector3d position;
        float x;
        float y;
    };

    const tag_case cases[] = {
        // Straight ahead: the view's centre, the anchor 64 pixels above it.
        {"ahead", {0.0, 10.0, 0.0}, 320.0f, 304.0f},
        // Behind and to the right: stuck to the right edge (not mirrored to the left), bottom half.
        {"behind right", {5.0, -10.0, 0.0}, float(kTagWidth - kTagWidest), 64.0f},
        // Behind and to the left, above: the left edge keeps half the widest tag, three lines stay inside.
        {"behind left above", {-5.0, -10.0, 3.0}, float(kTagWidest / 2.0), float(kTagHeight - 3.0 * kTagLine)},
        // Far off the top right corner in front: clamped so the widest tag and three lines stay inside.
        {"top right", {100.0, 10.0, 100.0}, float(kTagWidth - kTagWidest), float(kTagHeight - 3.0 * kTagLine)},
    };
    for (const tag_case& c : cases)
    {
        const qzsim_overlays::tag_anchor anchor =
            qzsim_overlays::ComputeTagAnchor(camera, c.position, kTagWidth, kTagHeight, kTagWidest, kTagLine);
        EXPECT_NEAR(anchor.x, c.x, 1e-3) << c.what;
        EXPECT_NEAR(anchor.y, c.y, 1e-3) << c.what;
    }
}

TEST(qzsim_overlays, TagLinesReadInTheChosenUnits)
{
    const qzstring aircraft("Trainer");
    const qzstring pilot("Anna");
    const qzsim_overlays::tag_lines metric = qzsim_overlays::FormatTagLines(100.0, 10.0, 0, aircraft, pilot);
    EXPECT_EQ(TagText(metric.line[0]), "d=100.0m");
    EXPECT_EQ(TagText(metric.line[1]), "v=36.0km/h");
    EXPECT_EQ(TagText(metric.line[2]), "Trainer");
    EXPECT_EQ(TagText(metric.line[3]), "Anna");
    const qzsim_overlays::tag_lines imperial = qzsim_overlays::FormatTagLines(100.0, 10.0, 1, aircraft, pilot);
    EXPECT_EQ(TagText(imperial.line[0]), "d=328.0ft");
    EXPECT_EQ(TagText(imperial.line[1]), "v=32.8ft/s");
}

TEST(qzsim_overlays, ColourIndexOutsideTheTableIsClamped)
{
    struct colour_case
    {
        int32_t index;
        float rgba[4];
    };

    const colour_case cases[] = {
        {0, {1.0f, 0.0f, 0.0f, 1.0f}},  {5, {0.0f, 1.0f, 1.0f, 1.0f}},         {13, {1.0f, 0.5f, 0.0f, 1.0f}},
        {15, {0.5f, 0.5f, 0.5f, 1.0f}}, {16, {0.5f, 0.5f, 0.5f, 1.0f}},        {1000, {0.5f, 0.5f, 0.5f, 1.0f}},
        {-1, {1.0f, 0.0f, 0.0f, 1.0f}}, {INT32_MIN, {1.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const colour_case& c : cases)
    {
        const float* colour = qzsim_overlays::GetTagColour(c.index);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(colour[i], c.rgba[i]) << "index " << c.index << " channel " << i;
        }
    }
}

TEST(qzsim_overlays, LongNamesAreCutAfter31Characters)
{
    qzsim_playertag tag;
    const char* longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij"; // 36 characters
    qzsim_overlays::SetTagName(tag, longName, 32);
    EXPECT_EQ(std::strlen(tag.name), 31u);
    EXPECT_EQ(std::string(tag.name), std::string(longName, 31));
    // Without a closing zero in the source the cut still ends the name.
    const char raw[32] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x',
                          'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    qzsim_overlays::SetTagName(tag, raw, sizeof raw);
    EXPECT_EQ(std::strlen(tag.name), 31u);
}

TEST(qzsim_overlays, MarkerCircleFollowsTheSticksFromTheCross)
{
    struct stick_case
    {
        float aileron;
        float elevator;
        float x;
        float y;
    };

    const stick_case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f},   // centred: the circle on the cross
        {1.0f, 0.0f, 0.1f, 0.0f},   // full aileron: 0.1 to the right
        {0.0f, -1.0f, 0.0f, -0.1f}, // full down elevator: 0.1 down
        {NAN, 0.5f, 0.0f, 0.05f},   // a value that is not a number counts as centred
    };
    for (const stick_case& c : cases)
    {
        qzrenderer_vertex2 cross[4];
        qzrenderer_vertex2 circle[4];
        qzsim_overlays::ComputeMarkerQuads(c.aileron, c.elevator, cross, circle);
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_FLOAT_EQ(circle[v].position[0] - cross[v].position[0], c.x) << c.aileron << " " << c.elevator;
            EXPECT_FLOAT_EQ(circle[v].position[1] - cross[v].position[1], c.y) << c.aileron << " " << c.elevator;
        }
        EXPECT_FLOAT_EQ(cross[0].position[0], -0.02f);
        EXPECT_FLOAT_EQ(cross[3].position[1], 0.02f);
    }
}

TEST(qzsim_overlays, MarkerQuadIsASquareAroundItsCentre)
{
    // Both sticks centred put the circle on the cross; full deflection moves it by 0.1.
    struct marker_case
    {
        float x;
        float y;
    };

    const marker_case cases[] = {{0.0f, 0.0f}, {0.1f, 0.0f}, {-0.1f, 0.1f}};
    for (const marker_case& c : cases)
    {
        qzrenderer_vertex2 quad[4];
        qzsim_overlays::ComputeMarkerQuad(c.x, c.y, quad);
        const float expected[4][4] = {{c.x - 0.02f, c.y - 0.02f, 0.0f, 1.0f},
                                      {c.x + 0.02f, c.y - 0.02f, 1.0f, 1.0f},
                                      {c.x - 0.02f, c.y + 0.02f, 0.0f, 0.0f},
                                      {c.x + 0.02f, c.y + 0.02f, 1.0f, 0.0f}};
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_FLOAT_EQ(quad[v].position[0], expected[v][0]);
            EXPECT_FLOAT_EQ(quad[v].position[1], expected[v][1]);
            EXPECT_FLOAT_EQ(quad[v].attribute4[0], expected[v][2]);
            EXPECT_FLOAT_EQ(quad[v].attribute4[1], expected[v][3]);
        }
    }
}
