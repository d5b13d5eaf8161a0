/*
 * Tests the sun flare: what Init needs, where the elements are placed, and how an occlusion query
 * drives the fade. One Draw first takes a delivered answer into sun_visible, then moves the fade
 * towards it by four per second, and begins a new query if the sun is in view and none is pending.
 * The scripted query holds back its answer until a test calls Answer, so the state of each frame
 * can be fixed. The tests build a flaresetup before the flare or scene, so that these are
 * destroyed while the folder, renderer and context still exist.
 */
#include "renderer/qzrenderer_query.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/qzscene.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "scene/qzscene_pointlighttesting.h"
#include "scene/qzscene_skytesting.h"
#include "scene/sky/qzscene_sunblend.h"
#include "support/qztest_camera.h"
#include "support/qztest_tempfolder.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Pending from its end until the test lets the next poll answer.
using flarequery = qzscene_pointlighttesting::scriptedquery;

// The sky test renderer (programs build unless failing_program names them, meshes kept) with a scripted query.
class flarerenderer : public qzscene_skyrenderer
{
public:
    // The base call's result is ignored; on refusal the caller gets false and no scripted query.
    // Otherwise query owns the new object, and created is a borrowed pointer, replaced at the next
    // creation and valid only as long as the owner keeps the query.
    bool gl_QueryCreate(std::unique_ptr<qzrenderer_resource>& query) override
    {
        qzscene_skyrenderer::gl_QueryCreate(query);
        if (refuse_query)
        {
            return false;
        }
        auto made = std::make_unique<flarequery>();
        created = made.get();
        query = std::move(made);
        return true;
    }

    void gl_QueryEnd(qzrenderer_state* ctx, qzrenderer_resource& query) override
    {
        qzscene_skyrenderer::gl_QueryEnd(ctx, query);
        // The interface passes the base resource type, so the cast finds out whether this is a
        // scripted query; others are left alone. From here a poll finds no answer until the test
        // gives one.
        if (auto* scripted = dynamic_cast<flarequery*>(&query))
        {
            scripted->pending = true;
        }
    }

    bool refuse_query = false;
    flarequery* created = nullptr;
};

// A working folder holding the named generated textures (under texture/), with the flare renderer current.
struct flaresetup
{
    explicit flaresetup(const std::vector<std::string>& textures)
        : folder("qzscene_sunblend_test")
    {
        for (const std::string& name : textures)
        {
            qzscene_materialtexturestesting::CopyAsset("texture/" + name + ".bmp",
                                                       folder.GetPath() / "texture" / (name + ".bmp"));
        }
    }

    // Members are built in this order and later ones use earlier ones: here needs the folder,
    // current needs the renderer. The files are copied in the constructor body, when all of them
    // exist.
    qztest_tempfolder folder;
    qzscene_materialtexturestesting::workingfolder here{folder.GetPath()};
    flarerenderer renderer;
    qztest_currentrenderer current{&renderer};
    qzrenderer_state ctx{qzstring_u8("global")};
};

const std::vector<std::string> kAllFlareTextures = {"sb_oc_color", "sb_flare00_color", "sb_flare01_color",
                                                    "sb_flare03_color"};

// The flare's two uniform floats (fade, size) at a draw.
std::pair<float, float> FadeAndSize(const qztest_nullrenderer::draw_record& draw)
{
    // Zeros remain when the draw recorded fewer than eight bytes. memcpy avoids reading floats
    // straight from bytes of unknown alignment.
    float values[2] = {0.0f, 0.0f};
    if (draw.uniforms.size() >= sizeof values)
    {
        std::memcpy(values, draw.uniforms.data(), sizeof values);
    }
    return {values[0], values[1]};
}

// A flare with n texture-less elements of size 1 and a query, without touching files.
void GiveElements(qzscene_sunblend& flare, int32_t n)
{
    // The two lists run in parallel, index for index, so each step adds to both.
    for (int32_t i = 0; i < n; ++i)
    {
        flare.element_textures.PushBack(qztexture_ref());
        flare.element_sizes.PushBack(1.0);
    }
}

// A camera at the origin looking along +x, far enough for the sun's quad.
qzcamera FlareCamera()
{
    return qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 1.0}, 1.0, 1.0, 0.1,
                                      1.0e6);
}

const qzvector3d kSunAhead{0.8, 0.0, 0.6}; // 37 degrees up, inside a 90-degree view
const qzvector3d kSunBehind{-0.8, 0.0, 0.6};
} // namespace

TEST(qzscene_sunblend, InitFailsWithoutWhatTheFlareNeedsAndTheSceneThenHasNone)
{
    struct setup
    {
        const char* what;
        bool occlusionTexture;
        bool refuseQuery;
        bool failShader;
        bool expected;
    };

    // Each failing case takes away exactly one need, so a wrong result points to it. A scene built
    // on the same context meets the same lack and keeps no flare.
    const setup cases[] = {
        {"everything", true, false, false, true},
        {"no texture/sb_oc_color", false, false, false, false},
        {"no query", true, true, false, false},
        {"no flare shader", true, false, true, false},
    };
    for (const setup& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> textures = {"sb_flare00_color"};
        if (c.occlusionTexture)
        {
            textures.push_back("sb_oc_color");
        }
        flaresetup s(textures);
        s.renderer.refuse_query = c.refuseQuery;
        s.renderer.failing_program = c.failShader ? "flare" : "";
        qzscene_sunblend flare;
        EXPECT_EQ(flare.Init(&s.ctx), c.expected);
        qzscene scene(&s.ctx);
        EXPECT_EQ(scene.sunblend != nullptr, c.expected);
    }
}

TEST(qzscene_sunblend, ElementsKeepTheirOrderWithSizesRelativeToTheFirst)
{
    flaresetup s(kAllFlareTextures);
    qzscene_sunblend flare;
    ASSERT_TRUE(flare.Init(&s.ctx));
    ASSERT_EQ(flare.element_textures.count, 3u); // 00, 01 and 03: the missing 02 leaves no gap
    const char* names[] = {"sb_flare00_color", "sb_flare01_color", "sb_flare03_color"};
    const double sizes[] = {1.0, 0.5, 2.0};
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NE(qzscene_materialtexturestesting::NameOf(flare.element_textures[i]).find(names[i]), std::string::npos);
        EXPECT_EQ(flare.element_sizes[i], sizes[i]);
    }
    EXPECT_TRUE(flare.occlusion_texture);
    EXPECT_EQ(flare.intensity, 1.0);
    const qzscene_skyrenderer::mesh_record* quad = s.renderer.FindMesh("flare_vb");
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->vertices, (std::vector<float>{-0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, -0.5f}));
    EXPECT_EQ(quad->format.stride, 8u);
    EXPECT_EQ(quad->primitive, 2) << "triangle strip";
}

TEST(qzscene_sunblend, ElementWeightsStepFromTheSunPastTheViewCentre)
{
    // The weight is 1 - 2 i / n: for four elements 1, 0.5, 0 and -0.5. The first stands at the
    // sun, and the last stops short of -1, the sun's mirror point across the view centre.
    const std::vector<std::pair<int32_t, std::vector<double>>> cases = {
        {4, {1.0, 0.5, 0.0, -0.5}}, {3, {1.0, 1.0 / 3.0, -1.0 / 3.0}}, {1, {1.0}}};
    for (const auto& [count, weights] : cases)
    {
        SCOPED_TRACE(count);
        for (int32_t i = 0; i < count; ++i)
        {
            EXPECT_NEAR(qzscene_sunblend::GetElementWeight(i, count), weights[size_t(i)], 1e-15);
        }
        // The drawn quads stand where the weights say: camera-relative F + (S - F) w on the 10 m sphere.
        flaresetup s({});
        qzscene_sunblend flare;
        GiveElements(flare, count);
        // DrawElements is called directly here, so no Draw raises the fade from its initial zero.
        flare.fade = 1.0;
        const qzcamera camera = FlareCamera();
        flare.DrawElements(&s.ctx, camera, kSunAhead, true);
        ASSERT_EQ(s.renderer.draws.size(), size_t(count));
        for (int32_t i = 0; i < count; ++i)
        {
            // The eye-space offset back in the world: the transpose of the view rotation.
            const double* m = s.renderer.draws[size_t(i)].modelview.m;
            const double* r = camera.view.m;
            const qzvector3d p{r[0] * m[12] + r[1] * m[13] + r[2] * m[14], r[4] * m[12] + r[5] * m[13] + r[6] * m[14],
                               r[8] * m[12] + r[9] * m[13] + r[10] * m[14]};
            const double w = weights[size_t(i)];
            // F is (10, 0, 0) and S is (8, 0, 6), the view and sun directions times 10. A weight
            // of 0.5 gives (9, 0, 3), and -1/3 gives (10.67, 0, -2), past the view centre.
            EXPECT_NEAR(p.x, 10.0 + (8.0 - 10.0) * w, 1e-9);
            EXPECT_NEAR(p.y, 0.0, 1e-9);
            EXPECT_NEAR(p.z, 6.0 * w, 1e-9);
        }
    }
}

TEST(qzscene_sunblend, WithoutTheAllElementsSwitchOnlyTheGlowAtTheSunIsDrawn)
{
    flaresetup s({});
    qzscene_sunblend flare;
    ASSERT_TRUE(flare.shader.Load()); // laid out, so its uniform is written
    GiveElements(flare, 4);
    flare.element_sizes[0] = 2.0;
    flare.fade = 0.5;
    flare.intensity = 0.8;
    const qzcamera camera = FlareCamera();
    flare.DrawElements(&s.ctx, camera, kSunAhead, false);
    ASSERT_EQ(s.renderer.draws.size(), 1u);
    EXPECT_EQ(s.renderer.draws[0].shader_name, "flare");
    EXPECT_FLOAT_EQ(FadeAndSize(s.renderer.draws[0]).first, 0.4f);   // intensity × fade
    EXPECT_FLOAT_EQ(FadeAndSize(s.renderer.draws[0]).second, 30.0f); // size × 15
    // Additive, no depth test or writes.
    ASSERT_EQ(s.renderer.render_states.size(), 1u);
    const qzrenderer_pipelinestate& state = s.renderer.render_states[0];
    EXPECT_EQ(state.blend.blend_enabled, 1);
    EXPECT_EQ(state.blend.source_color, 4);
    EXPECT_EQ(state.blend.destination_color, 1);
    EXPECT_EQ(state.depth_test_disabled, 1);
    EXPECT_EQ(state.depth_write_disabled, 1);
    // With the switch on, all four elements are drawn, the glow among them, which makes five draws
    // together with the one before.
    flare.DrawElements(&s.ctx, camera, kSunAhead, true);
    EXPECT_EQ(s.renderer.draws.size(), 5u);
}

TEST(qzscene_sunblend, IntensityBelowTheThresholdSkipsEverythingAndKeepsTheFade)
{
    flaresetup s(kAllFlareTextures);
    qzscene_sunblend flare;
    ASSERT_TRUE(flare.Init(&s.ctx));
    const size_t before = s.renderer.GetCalls().size();
    flare.fade = 0.6;
    flare.sun_visible = 1;
    flare.intensity = 0.0099;
    // An answer is left waiting, so that a poll would show in the count: below the threshold of
    // 0.01 the flare must not even ask for it.
    s.renderer.created->pending = true;
    s.renderer.created->Answer(7);
    qzcamera camera = FlareCamera();
    flare.Draw(&s.ctx, camera, kSunAhead, 0.1, true);
    EXPECT_EQ(s.renderer.GetCalls().size(), before);
    EXPECT_EQ(s.renderer.created->polls, 0);
    EXPECT_EQ(flare.fade, 0.6);
    // At the threshold the flare runs: the answer is taken, the fade moves, and a new query goes out.
    flare.intensity = 0.01;
    flare.Draw(&s.ctx, camera, kSunAhead, 0.1, true);
    EXPECT_EQ(s.renderer.created->polls, 1);
    EXPECT_EQ(flare.sun_visible, 1);
    // Four per second over 0.1 s adds 0.4 to the kept 0.6.
    EXPECT_DOUBLE_EQ(flare.fade, 1.0);
    EXPECT_EQ(s.renderer.CountCalls("gl_QueryBegin"), 1);
}

TEST(qzscene_sunblend, SunLeavingTheViewDropsVisibilityAtOnceAndTheFadeWithinAQuarterSecond)
{
    flaresetup s(kAllFlareTextures);
    qzscene_sunblend flare;
    ASSERT_TRUE(flare.Init(&s.ctx));
    flare.fade = 1.0;
    flare.sun_visible = 1;
    qzcamera camera = FlareCamera();
    // This frame still steps the fade with sun_visible at 1, so it stays at its limit of 1; only
    // then does the sun's place outside the view clear sun_visible. The fall therefore starts with
    // the next frame.
    flare.Draw(&s.ctx, camera, kSunBehind, 0.0625, true);
    EXPECT_EQ(flare.sun_visible, 0);
    EXPECT_EQ(s.renderer.CountCalls("gl_QueryBegin"), 0) << "no query for a sun outside the view";
    for (int frame = 1; frame <= 4; ++frame)
    {
        // 0.0625 s at four per second is 0.25, which is exact in binary, so 0.75, 0.5, 0.25 and 0
        // can be compared without a tolerance.
        flare.Draw(&s.ctx, camera, kSunBehind, 0.0625, true);
        EXPECT_EQ(flare.fade, 1.0 - 0.25 * frame) << "frame " << frame;
    }
    // Gone: nothing more is drawn.
    const size_t draws = s.renderer.draws.size();
    flare.Draw(&s.ctx, camera, kSunBehind, 0.0625, true);
    EXPECT_EQ(s.renderer.draws.size(), draws);
    EXPECT_EQ(flare.fade, 0.0);
}

TEST(qzscene_sunblend, BusyQueryIsNotReissuedAndADeliveredOneDecides)
{
    flaresetup s(kAllFlareTextures);
    qzscene_sunblend flare;
    ASSERT_TRUE(flare.Init(&s.ctx));
    qzcamera camera = FlareCamera();
    flare.Draw(&s.ctx, camera, kSunAhead, 0.01, true);
    ASSERT_EQ(s.renderer.CountCalls("gl_QueryBegin"), 1);
    ASSERT_TRUE(s.renderer.created->IsPending());
    // The occlusion quad: colour writes off around it, depth tested, at the sun with the fixed size.
    ASSERT_EQ(s.renderer.color_masks.size(), 2u);
    EXPECT_EQ(s.renderer.color_masks[0], (std::array<bool, 4>{false, false, false, false}));
    EXPECT_EQ(s.renderer.color_masks[1], (std::array<bool, 4>{true, true, true, true}));
    // The fade is still 0, so no flare element is drawn and the last draw is the occlusion quad.
    ASSERT_FALSE(s.renderer.draws.empty());
    EXPECT_FLOAT_EQ(FadeAndSize(s.renderer.draws.back()).first, 1.0f);
    EXPECT_FLOAT_EQ(FadeAndSize(s.renderer.draws.back()).second, 5000.0f);
    EXPECT_EQ(s.renderer.render_states.back().depth_test_disabled, 0);
    EXPECT_EQ(s.renderer.render_states.back().depth_write_disabled, 1);

    for (int frame = 0; frame < 3; ++frame)
    {
        // Beginning a query again while it is pending would discard the result being waited for.
        // Until an answer arrives, visibility and fade keep their values.
        flare.Draw(&s.ctx, camera, kSunAhead, 0.01, true);
    }
    EXPECT_EQ(s.renderer.CountCalls("gl_QueryBegin"), 1) << "the busy query was issued again";
    EXPECT_EQ(flare.sun_visible, 0);
    EXPECT_EQ(flare.fade, 0.0);

    s.renderer.created->Answer(12);
    // One Draw does it all: the non-zero answer makes the sun visible, the fade moves by 0.01 x 4
    // = 0.04 in the same frame, and the query, free again, is begun a second time.
    flare.Draw(&s.ctx, camera, kSunAhead, 0.01, true);
    EXPECT_EQ(flare.sun_visible, 1);
    EXPECT_DOUBLE_EQ(flare.fade, 0.04);
    EXPECT_EQ(s.renderer.CountCalls("gl_QueryBegin"), 2);
}

TEST(qzscene_sunblend, SceneDrawRunsTheFlareOnlyWithItsBitAndALight)
{
    flaresetup s(kAllFlareTextures);
    qzscene scene(&s.ctx);
    ASSERT_NE(scene.sunblend, nullptr);
    qzcamera camera = FlareCamera();
    qzscene_viewinfo info;
    // Runs one scene draw and looks for the flare's begin marker. The markers are cleared first,
    // or one from an earlier run would count for this one.
    const auto ran = [&](uint64_t mask)
    {
        s.renderer.markers.clear();
        scene.Draw(&s.ctx, camera, mask, 0.0, 0.02, info);
        return std::find(s.renderer.markers.begin(), s.renderer.markers.end(), "qzscene render sunblend begin") !=
               s.renderer.markers.end();
    };
    EXPECT_FALSE(ran(qzscene_passmask::kSunBlend)) << "no light";
    scene.lights.PushBack(qzscene_light{kSunAhead, qzvector4d{}, qzvector4d{}});
    EXPECT_FALSE(ran(qzscene_passmask::kMainView & ~qzscene_passmask::kSunBlend));
    EXPECT_TRUE(ran(qzscene_passmask::kSunBlend));
    // Without a sky the flare keeps the intensity the frame gave it, and the frame step drives the fade.
    EXPECT_EQ(scene.sunblend->intensity, 1.0);
    // Of the three runs only the last begins a query. It also shows that the light's direction was
    // taken as the sun's, since a sun outside the view begins none.
    EXPECT_EQ(s.renderer.CountCalls("gl_QueryBegin"), 1);
}
