/*
 * Checks how a point light decides whether its flare is drawn. Apply takes a light record, a world
 * matrix and a camera, rejects lights that are too dim, disabled or out of view, and otherwise
 * folds the latest occlusion query result into a running visibility. Update does the same with
 * values taken from the light's graphics node. Scripted queries replace real ones, so each test
 * chooses when a result arrives and what it says.
 */
#include "graphics/values/graphics_pointlight.h"
#include "renderer/qzrenderer_query.h"
#include "scene/lights/qzscene_pointlight.h"
#include "scene/qzscene.h"
#include "scene/qzscene_pointlighttesting.h"
#include "support/qztest_camera.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using qzscene_pointlighttesting::lightsetup;
using qzscene_pointlighttesting::scriptedquery;

namespace
{
// A camera at the origin looking along +x with a 90-degree view.
qzcamera AlongX()
{
    return qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 1.0}, 1.0, 1.0, 0.1,
                                      1.0e6);
}

qzmatrix4d At(double x, double y, double z)
{
    // Elements 12, 13 and 14 hold the translation, which is why the tests read transform.m[12] to
    // find a light's x.
    qzmatrix4d m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

graphics_pointlight_record Record(double alpha)
{
    // Mind the names on the way through Apply: size (0.02) ends up in light.min_size, radius (0.3)
    // in light.size, and alpha in colour.w.
    graphics_pointlight_record record;
    record.red = 0.5;
    record.green = 0.25;
    record.blue = 1.0;
    record.alpha = alpha;
    record.size = 0.02;
    record.radius = 0.3;
    return record;
}
} // namespace

TEST(qzscene_pointlight, BrightnessBelowTheThresholdIsNeitherTestedNorDrawn)
{
    lightsetup s;
    // The limit is inclusive: 0.00001 itself is shown and 0.000009 is not.
    const std::pair<double, bool> cases[] = {{0.000009, false}, {0.00001, true}, {1.0, true}};
    for (const auto& [alpha, shown] : cases)
    {
        SCOPED_TRACE(alpha);
        // A new light for each case keeps the flags of the previous one from deciding the result.
        qzscene_pointlight light = s.MakeLight(7);
        qzcamera camera = AlongX();
        EXPECT_EQ(light.Apply(Record(alpha), At(10.0, 0.0, 0.0), camera), shown);
        EXPECT_EQ(light.in_view, shown ? 1 : 0);
        EXPECT_EQ(light.draw_flare, shown ? 1 : 0);
        EXPECT_EQ(light.occluded, shown ? 0 : 1);
        // The record's fields land where the drawing reads them either way.
        EXPECT_EQ(light.colour.x, 0.5);
        EXPECT_EQ(light.colour.w, alpha);
        EXPECT_EQ(light.min_size, 0.02);
        EXPECT_EQ(light.size, 0.3);
        EXPECT_EQ(light.transform.m[12], 10.0);
    }
}

TEST(qzscene_pointlight, VisibilityHalvesWithEachResultAndHidesBelowAQuarter)
{
    struct step
    {
        bool passed;
        float visibility;
        uint8_t drawn;
    };

    struct sequence
    {
        const char* what;
        float start;
        std::vector<step> steps;
    };

    // Each result moves visibility halfway to its target: a failure gives v / 2, a pass (v + 1) /
    // 2. So 1 goes to 0.5, 0.25, 0.125, and 0.0625 goes to 0.53125 on a pass. The flare is still
    // drawn at exactly 0.25. All values are exact binary fractions, so EXPECT_EQ is fair.
    const sequence cases[] = {
        {"from full, every query failing", 1.0f, {{false, 0.5f, 1}, {false, 0.25f, 1}, {false, 0.125f, 0}}},
        {"from nothing, every query passing", 0.0f, {{true, 0.5f, 1}, {true, 0.75f, 1}}},
        {"hidden, then one pass brings it back", 0.125f, {{false, 0.0625f, 0}, {true, 0.53125f, 1}}},
    };
    lightsetup s;
    for (const sequence& c : cases)
    {
        SCOPED_TRACE(c.what);
        qzscene_pointlight light = s.MakeLight(3);
        light.visibility = c.start;
        // The flag has to agree with the starting visibility, so it uses the same limit of a
        // quarter.
        light.occluded = c.start < 0.25f ? 1 : 0;
        // The cast holds because lights made by this setup carry scripted queries. The light keeps
        // ownership, so the pointer is good only while the light lives.
        auto* query = static_cast<scriptedquery*>(light.query.get());
        qzcamera camera = AlongX();
        // Issued but not answered yet: nothing changes.
        query->pending = true;
        ASSERT_TRUE(light.Apply(Record(1.0), At(10.0, 0.0, 0.0), camera));
        EXPECT_EQ(light.visibility, c.start);
        for (const step& st : c.steps)
        {
            // The query is marked as issued again for each step, so that one Apply takes in one
            // result; 40 plays the pass and 0 the failure.
            query->pending = true;
            query->Answer(st.passed ? 40 : 0);
            ASSERT_TRUE(light.Apply(Record(1.0), At(10.0, 0.0, 0.0), camera));
            EXPECT_EQ(light.visibility, st.visibility);
            EXPECT_EQ(light.draw_flare, st.drawn);
        }
    }
}

TEST(qzscene_pointlight, LightOutsideTheViewKeepsItsVisibility)
{
    lightsetup s;
    qzscene_pointlight light = s.MakeLight(3);
    light.visibility = 0.75f;
    auto* query = static_cast<scriptedquery*>(light.query.get());
    query->pending = true;
    // A failing answer lies ready. Had Apply read it, visibility would drop from 0.75 to 0.375, so
    // the unchanged value means something.
    query->Answer(0);
    // The second light stands straight ahead on the view axis, so distance is the only reason left
    // to reject it.
    const std::pair<const char*, qzmatrix4d> cases[] = {
        {"behind the camera", At(-10.0, 0.0, 0.0)},
        {"beyond the view distance", At(qzscene::GetCurrentCullSettings().MaxViewDistance + 1.0, 0.0, 0.0)},
    };
    for (const auto& [what, where] : cases)
    {
        SCOPED_TRACE(what);
        qzcamera camera = AlongX();
        EXPECT_FALSE(light.Apply(Record(1.0), where, camera));
        EXPECT_EQ(light.in_view, 0);
        EXPECT_EQ(light.draw_flare, 0);
        EXPECT_EQ(light.visibility, 0.75f);
        EXPECT_EQ(query->polls, 0) << "the query is not read for a light out of view";
    }
}

TEST(qzscene_pointlight, DisabledLightIsNeverDrawnAndItsNodeNotAsked)
{
    lightsetup s;
    qzscene_pointlight light = s.MakeLight(3);
    // Brightness, place and visibility would all allow the flare, which leaves this flag as the
    // only cause for hiding it.
    light.enabled = 0;
    light.visibility = 1.0f;
    qzcamera camera = AlongX();
    EXPECT_FALSE(light.Apply(Record(1.0), At(10.0, 0.0, 0.0), camera));
    EXPECT_EQ(light.draw_flare, 0);
    EXPECT_EQ(light.in_view, 0);
    EXPECT_EQ(light.occluded, 1);
    EXPECT_EQ(light.transform.m[12], 0.0) << "the transform of the last enabled update stays";
}

TEST(qzscene_pointlight, OcclusionRadiusGrowsWithDistanceButNeverBelowTheMinimum)
{
    struct radius
    {
        double distance;
        double window;
        double minimum;
        double expected;
    };

    // The radius is distance * window * 0.001, raised to the minimum. 100 * 2 * 0.001 = 0.2
    // stands, 10 gives 0.02 and is raised to 0.05, 25 meets the minimum exactly, and 1000 * 0.5 *
    // 0.001 = 0.5.
    const radius cases[] = {
        {100.0, 2.0, 0.05, 0.2}, {10.0, 2.0, 0.05, 0.05}, {25.0, 2.0, 0.05, 0.05}, {1000.0, 0.5, 0.01, 0.5}};
    for (const radius& c : cases)
    {
        SCOPED_TRACE(c.distance);
        EXPECT_DOUBLE_EQ(qzscene_pointlight::ComputeOcclusionRadius(c.distance, c.window, c.minimum), c.expected);
    }
}

TEST(qzscene_pointlight, EntryWithoutTextureOrQueryKeepsItsIdButIsNeverUpdated)
{
    struct setup
    {
        const char* what;
        bool texture;
        bool refuseQuery;
    };

    // The renderer would grant a query in the first case, yet light.query is expected to be null
    // in both: without a texture no query is kept.
    const setup cases[] = {{"no colour texture", false, false}, {"no query", true, true}};
    for (const setup& c : cases)
    {
        SCOPED_TRACE(c.what);
        lightsetup s(c.texture);
        s.renderer.refuse_query = c.refuseQuery;
        graphics_pointlight node;
        qzscene_pointlight light(12, &node);
        EXPECT_EQ(light.id, 12);
        EXPECT_FALSE(light.IsUsable());
        EXPECT_EQ(light.query, nullptr);
        qzcamera camera = AlongX();
        // Update has to cope with the null query here and answer false, so callers may run it over
        // unusable entries.
        EXPECT_FALSE(light.Update(camera, 2000.0));
        EXPECT_EQ(light.draw_flare, 0);
        EXPECT_EQ(light.in_view, 0);
    }
}

TEST(qzscene_pointlight, UpdateTakesTheNodesLightAndWorldMatrix)
{
    lightsetup s;
    graphics_pointlight node;
    node.m_BodyTransform = At(20.0, 1.0, 0.5);
    node.m_R0 = {0.0, 0.0, 0.0};
    node.m_X0 = {-1.0, 0.0, 0.0}; // shining back at the camera
    node.m_Size = 0.04;
    qzscene_pointlight light(5, &node);
    ASSERT_TRUE(light.IsUsable());
    qzcamera camera = AlongX();
    // Unlike Apply, Update reads the record and matrix from the node itself, so the values below
    // show that the node's position and size arrive.
    EXPECT_TRUE(light.Update(camera, 2000.0));
    EXPECT_EQ(light.transform.m[12], 20.0);
    EXPECT_EQ(light.transform.m[13], 1.0);
    EXPECT_EQ(light.min_size, 0.04);
    EXPECT_GT(light.size, 0.04) << "the glow radius";
    EXPECT_EQ(light.colour.w, 1.0);
    EXPECT_GT(light.colour.x, 0.0);
}
