#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "scene/qzscene_skytesting.h"
#include "scene/water/qzscene_water.h"
#include "scene/water/qzsplashcontact.h"
#include "support/qztest_camera.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Named, so that the helpers stay apart when test files are compiled in batches.
namespace qzscenemodel_splash_testing
{
// A target whose colour texture is a texture of its own, so a test can tell which map a draw was given.
class splashtarget : public qzrenderer_fbo
{
public:
    qztexture* GetColorTexture() override { return &colour; }

private:
    qzlist<uint8_t> m_NoPixels;

public:
    qztexture colour{qztexture::kTypeRgba,
                     qztexture::kTarget2d,
                     1,
                     1,
                     1,
                     0,
                     1,
                     1,
                     false,
                     1,
                     0.0f,
                     qzstring_path("splash_map"),
                     m_NoPixels};
};

// Makes every framebuffer but the one named refused, opens every pass and hands out one context.
class splashrenderer : public qzscene_skyrenderer
{
public:
    qzrenderer_state* gl_CommandBufferBegin(void*, qzrenderer_commandbuffer*, bool) override { return &state; }

    bool gl_FramebufferCreate(void* handle, qzrenderer_framebuffer& framebuffer, int32_t attachment, bool depth,
                              bool stencil) override
    {
        qzscene_skyrenderer::gl_FramebufferCreate(handle, framebuffer, attachment, depth, stencil);
        if (std::string(framebuffer.name.GetData(), framebuffer.name.GetLength()) == refused)
        {
            return false;
        }
        framebuffer.fbo = std::make_unique<splashtarget>();
        return true;
    }

    bool gl_RenderPassBegin(qzrenderer_state* ctx, qzrenderer_framebuffer* framebuffer, int32_t layer, bool clearColor,
                            bool clearDepth, bool clearStencil, const float* clearColour,
                            const qzrenderer_rect& viewport, const char* passName) override
    {
        qzscene_skyrenderer::gl_RenderPassBegin(ctx, framebuffer, layer, clearColor, clearDepth, clearStencil,
                                                clearColour, viewport, passName);
        return true;
    }

    qzrenderer_state state{qzstring_u8("cb")};
    std::string refused;
};

struct splashfixture
{
    splashrenderer renderer;
    qztest_currentrenderer current{&renderer};
};

qzsplashcontact MakeContact(int32_t kind, const std::vector<qzsplashcontact::point>& points)
{
    qzsplashcontact contact;
    contact.kind = kind;
    contact.pending = 1;
    for (const qzsplashcontact::point& p : points)
    {
        contact.points.PushBack(p);
    }
    return contact;
}

// A kind-21 payload: point count, kind, strength, then the points.
std::vector<uint8_t> SplashPayload(int32_t kind, const std::vector<qzsplashcontact::point>& points)
{
    std::vector<uint8_t> bytes(12 + points.size() * 12);
    const uint32_t count = uint32_t(points.size());
    const float strength = 1.0f;
    std::memcpy(bytes.data(), &count, 4);
    std::memcpy(bytes.data() + 4, &kind, 4);
    std::memcpy(bytes.data() + 8, &strength, 4);
    for (size_t i = 0; i < points.size(); ++i)
    {
        const float p[3] = {points[i].x, points[i].y, points[i].v};
        std::memcpy(bytes.data() + 12 + i * 12, p, 12);
    }
    return bytes;
}

bool SendSplash(qzscenemodel& model, int32_t kind, const std::vector<qzsplashcontact::point>& points)
{
    const std::vector<uint8_t> payload = SplashPayload(kind, points);
    return model.ReceiveMessage(21, payload.data(), int32_t(payload.size()) + 8);
}

// Twice the signed area of a triangle of map positions: positive when counter-clockwise.
double TurnOf(const qzrenderer_vertex1* v)
{
    return (double(v[1].position[0]) - v[0].position[0]) * (double(v[2].position[1]) - v[0].position[1]) -
           (double(v[2].position[0]) - v[0].position[0]) * (double(v[1].position[1]) - v[0].position[1]);
}

// Each triangle as its three corners, rotated to start at the smallest, sorted: equal sets cover the same texels.
std::vector<std::array<float, 6>> TriangleSet(const qzlist<qzrenderer_vertex1>& vertices)
{
    std::vector<std::array<float, 6>> set;
    for (uint64_t i = 0; i + 2 < vertices.count; i += 3)
    {
        std::array<std::array<float, 2>, 3> c;
        for (int k = 0; k < 3; ++k)
        {
            c[size_t(k)] = {vertices.data[i + uint64_t(k)].position[0], vertices.data[i + uint64_t(k)].position[1]};
        }
        std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
        set.push_back({c[0][0], c[0][1], c[1][0], c[1][1], c[2][0], c[2][1]});
    }
    std::sort(set.begin(), set.end());
    return set;
}

std::unique_ptr<qzscenemodel> MakeSplashModel(const char* modelName, double radius, const qzvector3d& position)
{
    auto model = std::make_unique<qzscenemodel>(nullptr, qzstring_u8::ConstructFromCString(modelName));
    model->radius = radius;
    model->state.position = position;
    return model;
}
} // namespace qzscenemodel_splash_testing

TEST(qzscenemodel, SplashStepIsTheTimeSinceTheLastStepWithinAFiftiethOfASecond)
{
    struct stepcase
    {
        double now;
        double last;
        double expected;
    };

    const stepcase cases[] = {
        {1.02, 1.0, 1.02 - 1.0}, // an ordinary frame
        {1.0, 1.0, 0.0},         // the second view of a split screen
        {9.0, 1.0, 0.05},        // a long frame or a pause
        {0.5, 3.0, 0.0},         // the time was reset
        {1.04, 1.0, 1.04 - 1.0}, // just within the limit
    };
    for (const stepcase& c : cases)
    {
        EXPECT_EQ(qzscenemodel::ClampSplashStep(c.now, c.last), c.expected) << c.now << " after " << c.last;
    }
}

TEST(qzscenemodel, SplashAreaFollowsTheModelInWholeTexels)
{
    // A 2 m model: S = 32 m, one texel 32/2048 = 1/64 m.
    const double texel = 32.0 / 2048.0;

    struct followcase
    {
        double centre;
        double position;
        double expected;
    };

    const followcase cases[] = {
        {10.0, 10.0 + 0.9 * texel, 10.0},             // less than a texel: stays
        {10.0, 10.0 - 0.9 * texel, 10.0},             // likewise backwards
        {10.0, 10.0 + 3.5 * texel, 10.0 + 3 * texel}, // three whole texels
        {10.0, 10.0 - 2.5 * texel, 10.0 - 2 * texel}, // toward zero going back
        {-5.0, -5.0 + 64.0, -5.0 + 64.0},             // a jump across the area lands on the model
    };
    for (const followcase& c : cases)
    {
        const double moved = qzscenemodel::FollowSplashCentre(c.centre, c.position, texel);
        EXPECT_DOUBLE_EQ(moved, c.expected) << c.position;
        EXPECT_LT(std::abs(c.position - moved), texel);
    }
    EXPECT_EQ(qzscenemodel::FollowSplashCentre(3.0, 100.0, 0.0), 3.0); // no area
}

TEST(qzscenemodel, OutlineIsAFanOfCounterClockwiseTrianglesWhicheverWayItIsGiven)
{
    using namespace qzscenemodel_splash_testing;
    // A 2 m square about the area centre (100, 50) of a 16 m area: map corners 0.4375 .. 0.5625.
    const std::vector<qzsplashcontact::point> square = {
        {99.0f, 49.0f, 0.0f}, {101.0f, 49.0f, 0.0f}, {101.0f, 51.0f, 0.0f}, {99.0f, 51.0f, 0.0f}};
    std::vector<qzsplashcontact::point> clockwise(square.rbegin(), square.rend());
    qzlist<qzrenderer_vertex1> ccwVertices;
    qzlist<qzrenderer_vertex1> cwVertices;
    qzscenemodel::AppendSplashContact(MakeContact(1, square), 100.0, 50.0, 16.0, 2048, ccwVertices);
    qzscenemodel::AppendSplashContact(MakeContact(1, clockwise), 100.0, 50.0, 16.0, 2048, cwVertices);
    ASSERT_EQ(ccwVertices.count, 12u);
    ASSERT_EQ(cwVertices.count, 12u);
    for (const qzlist<qzrenderer_vertex1>* list : {&ccwVertices, &cwVertices})
    {
        for (uint64_t i = 0; i < list->count; i += 3)
        {
            EXPECT_GT(TurnOf(list->data + i), 0.0) << "triangle " << i / 3;
            // Every fan starts at the centroid, the area centre here.
            EXPECT_EQ(list->data[i].position[0], 0.5f);
            EXPECT_EQ(list->data[i].position[1], 0.5f);
        }
        for (const qzrenderer_vertex1& v : *list)
        {
            EXPECT_EQ(std::vector<float>(v.attribute2, v.attribute2 + 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
            EXPECT_EQ(v.position[2], 0.0f);
            EXPECT_EQ(v.position[3], 1.0f);
            EXPECT_TRUE(v.position[0] == 0.5f || v.position[0] == 0.4375f || v.position[0] == 0.5625f);
        }
    }
    EXPECT_EQ(TriangleSet(ccwVertices), TriangleSet(cwVertices));
}

TEST(qzscenemodel, SplashContactEdgeCasesDrawWhatTheirKindAsks)
{
    using namespace qzscenemodel_splash_testing;
    // One outline point: one degenerate triangle on the point itself.
    qzlist<qzrenderer_vertex1> single;
    qzscenemodel::AppendSplashContact(MakeContact(1, {{4.0f, -4.0f, 0.0f}}), 0.0, 0.0, 16.0, 2048, single);
    ASSERT_EQ(single.count, 3u);
    for (const qzrenderer_vertex1& v : single)
    {
        EXPECT_EQ(v.position[0], 0.75f);
        EXPECT_EQ(v.position[1], 0.25f);
    }
    // A point with v = 0.5: one texel-sized triangle (u - t, w - t), (u + t, w - t), (u + t, w + t), t = 1/2048,
    // coloured (0.25, 0.5, 0, 1).
    qzlist<qzrenderer_vertex1> points;
    qzscenemodel::AppendSplashContact(MakeContact(2, {{0.0f, 0.0f, 0.5f}, {8.0f, 8.0f, -1.0f}}), 0.0, 0.0, 16.0, 2048,
                                      points);
    ASSERT_EQ(points.count, 6u);
    const float t = 1.0f / 2048.0f;
    const float corners[3][2] = {{0.5f - t, 0.5f - t}, {0.5f + t, 0.5f - t}, {0.5f + t, 0.5f + t}};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(points.data[k].position[0], corners[k][0]);
        EXPECT_EQ(points.data[k].position[1], corners[k][1]);
        EXPECT_EQ(std::vector<float>(points.data[k].attribute2, points.data[k].attribute2 + 4),
                  (std::vector<float>{0.25f, 0.5f, 0.0f, 1.0f}));
    }
    EXPECT_EQ(points.data[3].attribute2[0], 1.0f); // v = -1 marks the full red
    EXPECT_EQ(points.data[3].position[0], 1.0f - t);
    // Unknown kinds, empty outlines and an area of no size draw nothing.
    qzlist<qzrenderer_vertex1> none;
    qzscenemodel::AppendSplashContact(MakeContact(7, {{0.0f, 0.0f, 0.0f}}), 0.0, 0.0, 16.0, 2048, none);
    qzscenemodel::AppendSplashContact(MakeContact(1, {}), 0.0, 0.0, 16.0, 2048, none);
    qzscenemodel::AppendSplashContact(MakeContact(2, {{0.0f, 0.0f, 0.0f}}), 0.0, 0.0, 0.0, 2048, none);
    EXPECT_EQ(none.count, 0u);
}

TEST(qzscenemodel, SplashMapCoordinatesTakeTheOffsetFromTheCentreInDoublePrecision)
{
    using namespace qzscenemodel_splash_testing;
    // Far from the origin a float32 centre would lose the 3 cm between point and centre: 100000.3 is
    // 100000.296875 as a float32, exactly the point's value. The offset is taken in float64 first.
    const float x = 100000.296875f;
    const double centre = 100000.3;
    qzlist<qzrenderer_vertex1> vertices;
    qzscenemodel::AppendSplashContact(MakeContact(1, {{x, 0.0f, 0.0f}}), centre, 0.0, 16.0, 2048, vertices);
    ASSERT_EQ(vertices.count, 3u);
    const float expected = float(double(x) - centre) * float(1.0 / 16.0) + 0.5f;
    EXPECT_EQ(vertices.data[1].position[0], expected);
    EXPECT_LT(vertices.data[1].position[0], 0.5f);
    // The centroid is a float32 mean: of 1e8 + 8 and 1e8 + 8 it is the float32 100000008, then offset in float64.
    vertices.Clear();
    qzscenemodel::AppendSplashContact(MakeContact(1, {{1.0e8f + 8.0f, 0.0f, 0.0f}, {1.0e8f + 8.0f, 1.0f, 0.0f}}), 1.0e8,
                                      0.0, 16.0, 2048, vertices);
    ASSERT_EQ(vertices.count, 6u);
    EXPECT_EQ(vertices.data[0].position[0], 8.0f / 16.0f + 0.5f);
}

TEST(qzscenemodel, InitWaterSplashMakesTwoMapsAtRestAQuadAndAnAreaOfSixteenRadii)
{
    using namespace qzscenemodel_splash_testing;
    splashfixture f;
    auto model = MakeSplashModel("trainer", 1.5, qzvector3d{20.0, -7.0, 3.0});
    ASSERT_TRUE(model->InitWaterSplash());
    EXPECT_TRUE(model->HasWaterSplash());
    EXPECT_EQ(model->splash_area_size, 24.0);
    EXPECT_EQ(model->splash_area_centre.x, 20.0);
    EXPECT_EQ(model->splash_area_centre.y, -7.0);
    EXPECT_EQ(model->splash_area_centre.z, 0.0);
    EXPECT_EQ(model->splash_current_map, 0);
    for (int i = 0; i < 2; ++i)
    {
        const qzrenderer_framebuffer& map = model->splash_maps[i];
        EXPECT_EQ(std::string(map.name.GetData()), std::string("water_splash_") + char('0' + i) + "_trainer");
        EXPECT_EQ(map.width, 2048u);
        EXPECT_EQ(map.height, 2048u);
        EXPECT_EQ(map.texture_type, 2);
        EXPECT_EQ(map.texture_option, 1); // one level: drawn and read at its own size
    }
    ASSERT_EQ(f.renderer.render_passes.size(), 2u);
    for (const auto& pass : f.renderer.render_passes)
    {
        EXPECT_EQ(pass.clears, (std::array<bool, 3>{true, true, true}));
        EXPECT_EQ(pass.clear_colour, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
    }
    ASSERT_FALSE(f.renderer.meshes.empty());
    const auto& quad = f.renderer.meshes.back();
    EXPECT_EQ(quad.name, "vb_water_quad");
    EXPECT_EQ(quad.primitive, 2);
    EXPECT_EQ(quad.vertices, (std::vector<float>{1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f, 1.0f}));
}

TEST(qzscenemodel, AModelWithoutSizeOrWithoutItsSecondMapHasNoSplash)
{
    using namespace qzscenemodel_splash_testing;
    splashfixture f;
    auto sizeless = MakeSplashModel("box", 0.0, qzvector3d{});
    EXPECT_FALSE(sizeless->InitWaterSplash());
    EXPECT_FALSE(sizeless->HasWaterSplash());
    EXPECT_TRUE(f.renderer.render_passes.empty());

    f.renderer.refused = "water_splash_1_half";
    auto half = MakeSplashModel("half", 1.0, qzvector3d{});
    EXPECT_FALSE(half->InitWaterSplash());
    EXPECT_EQ(half->splash_maps[0].GetObject(), nullptr); // the first map is let go as well
    EXPECT_FALSE(half->HasWaterSplash());

    qzscene scene(nullptr);
    scene.physics_groups[0].PushBack(half.get());
    EXPECT_EQ(scene.FindWaterSplashModel(), nullptr);
    f.renderer.ClearCalls();
    scene.StepWaterSplash(1.0);
    EXPECT_TRUE(f.renderer.render_passes.empty());
}

TEST(qzscene, AWantedSplashMakesItsMapsAtTheModelsFirstContact)
{
    using namespace qzscenemodel_splash_testing;
    splashfixture f;
    qzscene scene(nullptr);
    auto model = MakeSplashModel("lazy", 1.0, qzvector3d{5.0, 6.0, 0.0});
    model->splash_wanted = 1;
    scene.physics_groups[0].PushBack(model.get());
    // Away from the water: no maps, but the contacts are taken from the first step on.
    scene.StepWaterSplash(1.0);
    scene.StepWaterSplash(2.0);
    EXPECT_FALSE(model->HasWaterSplash());
    EXPECT_TRUE(f.renderer.render_passes.empty());
    EXPECT_EQ(model->state.splash_active, 1);
    EXPECT_EQ(scene.FindWaterSplashModel(), nullptr);

    model->state.position = qzvector3d{7.0, 8.0, 0.0};
    EXPECT_TRUE(SendSplash(*model, 1, {{7.0f, 8.0f, 0.0f}, {8.0f, 8.0f, 0.0f}, {7.0f, 9.0f, 0.0f}}));
    EXPECT_TRUE(model->HasPendingSplashContact());
    scene.StepWaterSplash(3.0);
    ASSERT_TRUE(model->HasWaterSplash());
    EXPECT_EQ(model->splash_area_centre.x, 7.0); // centred where the model met the water
    EXPECT_EQ(model->splash_contacts_drawn, 1u);
    EXPECT_FALSE(model->HasPendingSplashContact());
    EXPECT_EQ(scene.FindWaterSplashModel(), model.get());
}

TEST(qzscene, AWantedSplashWhoseMapsCannotBeMadeStopsAsking)
{
    using namespace qzscenemodel_splash_testing;
    splashfixture f;
    qzscene scene(nullptr);
    f.renderer.refused = "water_splash_0_refused";
    auto model = MakeSplashModel("refused", 1.0, qzvector3d{});
    model->splash_wanted = 1;
    scene.physics_groups[0].PushBack(model.get());
    scene.StepWaterSplash(1.0);
    EXPECT_TRUE(SendSplash(*model, 2, {{0.0f, 0.0f, 1.0f}}));
    scene.StepWaterSplash(2.0);
    EXPECT_FALSE(model->HasWaterSplash());
    EXPECT_EQ(model->splash_wanted, 0);
}

TEST(qzscenemodel, AddStepDrawsPendingContactsOnceAndIntegrateSwapsIntoTheOtherMap)
{
    using namespace qzscenemodel_splash_testing;
    splashfixture f;
    auto model = MakeSplashModel("floats", 1.0, qzvector3d{0.0, 0.0, 0.0});
    ASSERT_TRUE(model->InitWaterSplash());
    // Right after placing, contacts are dropped; the add step opens the intake again even with nothing to draw.
    model->state.splash_active = 0;
    EXPECT_TRUE(SendSplash(*model, 1, {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}));
    EXPECT_EQ(model->state.splash_contacts.count, 0u);
    f.renderer.ClearCalls();
    model->AddWaterSplash();
    EXPECT_EQ(model->state.splash_active, 1);
    EXPECT_TRUE(f.renderer.render_passes.empty());

    EXPECT_TRUE(SendSplash(*model, 1, {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}));
    EXPECT_TRUE(SendSplash(*model, 9, {{0.0f, 0.0f, 0.0f}}));
    EXPECT_TRUE(SendSplash(*model, 2, {{0.0f, 0.0f, 1.0f}}));
    ASSERT_EQ(model->state.splash_contacts.count, 3u);
    model->AddWaterSplash();
    ASSERT_EQ(f.renderer.render_passes.size(), 1u);
    EXPECT_EQ(f.renderer.render_passes[0].name, "water_splash_add");
    EXPECT_EQ(f.renderer.render_passes[0].framebuffer, &model->splash_maps[0]);
    EXPECT_EQ(f.renderer.render_passes[0].clears, (std::array<bool, 3>{false, false, false}));
    ASSERT_EQ(f.renderer.draws.size(), 2u); // the unknown kind is consumed without a draw
    EXPECT_EQ(f.renderer.draws[0].shader_name, "simple_vcolor");
    EXPECT_EQ(f.renderer.draws[0].points.size(), 9u);
    EXPECT_EQ(f.renderer.draws[1].points.size(), 3u);
    EXPECT_EQ(model->splash_contacts_drawn, 2u); // the unknown kind is not counted
    for (const qzsplashcontact& contact : model->state.splash_contacts)
    {
        EXPECT_EQ(contact.pending, 0);
    }
    // Drawn once: a second add step has nothing left.
    f.renderer.ClearCalls();
    model->AddWaterSplash();
    EXPECT_TRUE(f.renderer.draws.empty());

    // Integrate: the other map, cleared to opaque black, drawn from the old one with the model's displacement.
    model->state.velocity = qzvector3d{8.0, -4.0, 1.0};
    f.renderer.ClearCalls();
    model->IntegrateWaterSplash(0.01);
    EXPECT_EQ(model->splash_current_map, 1);
    ASSERT_EQ(f.renderer.render_passes.size(), 1u);
    EXPECT_EQ(f.renderer.render_passes[0].name, "water_splash_integrate");
    EXPECT_EQ(f.renderer.render_passes[0].framebuffer, &model->splash_maps[1]);
    EXPECT_EQ(f.renderer.render_passes[0].clear_colour, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    ASSERT_EQ(f.renderer.draws.size(), 1u);
    EXPECT_EQ(f.renderer.draws[0].shader_name, "water_splash");
    float velocity[2] = {};
    std::memcpy(velocity, f.renderer.draws[0].uniforms.data() + model->splash_integrate_shader.GetUniformOffsets()[0],
                sizeof velocity);
    EXPECT_EQ(velocity[0], float(8.0 * 0.01 / 16.0));
    EXPECT_EQ(velocity[1], float(-4.0 * 0.01 / 16.0));
    ASSERT_EQ(f.renderer.draws[0].textures.size(), 1u);
    EXPECT_EQ(f.renderer.draws[0].textures[0].first, 0u);
    // The next add draws into the new current map.
    EXPECT_TRUE(SendSplash(*model, 2, {{0.0f, 0.0f, 1.0f}}));
    f.renderer.ClearCalls();
    model->AddWaterSplash();
    ASSERT_EQ(f.renderer.render_passes.size(), 1u);
    EXPECT_EQ(f.renderer.render_passes[0].framebuffer, &model->splash_maps[1]);
}

TEST(qzscene, SplashStepsRunForGroupZeroModelsWithMapsOncePerVisibleWaterAndView)
{
    using namespace qzscenemodel_splash_testing;
    splashfixture f;
    qzscene scene(nullptr);
    scene.water_quality[2] = 1;
    ASSERT_GT(scene.AddOcean(), 0);
    auto without = MakeSplashModel("plain", 1.0, qzvector3d{});
    auto first = MakeSplashModel("first", 1.0, qzvector3d{});
    auto second = MakeSplashModel("second", 2.0, qzvector3d{});
    ASSERT_TRUE(first->InitWaterSplash());
    ASSERT_TRUE(second->InitWaterSplash());
    scene.physics_groups[0].PushBack(without.get());
    scene.physics_groups[0].PushBack(first.get());
    scene.physics_groups[0].PushBack(second.get());
    EXPECT_EQ(scene.FindWaterSplashModel(), first.get());

    const qzcamera down =
        qztest_camera::Perspective({0.0, 0.0, 100.0}, {0.0, 0.0, -1.0}, {1.0, 0.0, 0.0}, 1.0, 1.0, 0.1, 10000.0);
    const qzcamera up = qztest_camera::Perspective({0.0, 0.0, 10.0}, {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0});
    first->state.velocity = qzvector3d{1.0, 0.0, 0.0};
    // Split screen, both views on the water: two steps in the frame, the second with no time and still a swap.
    scene.PreRender(down, 0.02, qzscene::kFlagWater, -1);
    EXPECT_EQ(first->splash_current_map, 1);
    EXPECT_EQ(second->splash_current_map, 1);
    f.renderer.ClearCalls();
    scene.PreRender(down, 0.02, qzscene::kFlagWater, -1);
    EXPECT_EQ(first->splash_current_map, 0);
    EXPECT_EQ(first->splash_last_time, 0.02);
    ASSERT_FALSE(f.renderer.draws.empty());
    EXPECT_EQ(f.renderer.draws[0].shader_name, "water_splash");
    float velocity[2] = {1.0f, 1.0f};
    std::memcpy(velocity, f.renderer.draws[0].uniforms.data() + first->splash_integrate_shader.GetUniformOffsets()[0],
                sizeof velocity);
    EXPECT_EQ(velocity[0], 0.0f);
    // Out of sight, or without the water bit: the maps keep their state.
    scene.PreRender(up, 0.04, qzscene::kFlagWater, -1);
    scene.PreRender(down, 0.06, 0, -1);
    EXPECT_EQ(first->splash_current_map, 0);
    EXPECT_EQ(first->splash_last_time, 0.02);
    EXPECT_EQ(without->state.splash_active, 0); // never stepped
    EXPECT_EQ(first->state.splash_active, 1);
}

TEST(qzscene, WaterDrawTakesTheFirstSplashModelsCurrentMapAndAreaElseTheNeutralTexture)
{
    using namespace qzscenemodel_splash_testing;
    splashfixture f;
    qzscene scene(nullptr);
    scene.water_quality[2] = 1;
    ASSERT_GT(scene.AddOcean(), 0);
    qzscene_water& ocean = *scene.water;
    auto model = MakeSplashModel("floats", 1.5, qzvector3d{20.0, -7.0, 0.0});
    ASSERT_TRUE(model->InitWaterSplash());
    model->splash_current_map = 1;
    qzrenderer_state ctx{qzstring_u8("view")};
    qzcamera camera =
        qztest_camera::Perspective({0.0, 0.0, 100.0}, {0.0, 0.0, -1.0}, {1.0, 0.0, 0.0}, 1.0, 1.0, 0.1, 10000.0);
    const auto uniform = [&ocean](const qztest_nullrenderer::draw_record& draw, uint32_t index, uint32_t component)
    {
        float value = -1.0f;
        std::memcpy(&value, draw.uniforms.data() + ocean.shader_splash.GetUniformOffsets()[index] + 4 * component, 4);
        return value;
    };
    const auto splashTexture = [](const qztest_nullrenderer::draw_record& draw) -> const void*
    {
        for (const auto& binding : draw.textures)
        {
            if (binding.first == 2)
            {
                return binding.second;
            }
        }
        return nullptr;
    };
    // Outside group 0 the model lends nothing: the neutral texture over no area.
    f.renderer.ClearCalls();
    scene.DrawWater(&ctx, camera, ocean, 1.0);
    ASSERT_EQ(f.renderer.draws.size(), 1u);
    EXPECT_EQ(splashTexture(f.renderer.draws[0]), ocean.splash_texture.Get());
    EXPECT_EQ(uniform(f.renderer.draws[0], 5, 0), 0.0f);
    // In group 0: its current map, the area's lower corner (centre less S/2) and S = 24 m.
    scene.physics_groups[0].PushBack(model.get());
    f.renderer.ClearCalls();
    scene.DrawWater(&ctx, camera, ocean, 1.0);
    ASSERT_EQ(f.renderer.draws.size(), 1u);
    EXPECT_EQ(splashTexture(f.renderer.draws[0]), model->splash_maps[1].GetColorTexture());
    EXPECT_EQ(uniform(f.renderer.draws[0], 4, 0), 8.0f);
    EXPECT_EQ(uniform(f.renderer.draws[0], 4, 1), -19.0f);
    EXPECT_EQ(uniform(f.renderer.draws[0], 5, 0), 24.0f);
}
