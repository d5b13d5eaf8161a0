/*
 * Checks how a scene draws its cumulus field into an image of half the view's size ahead of the
 * view's pass, and lays that image behind the opaque picture. The scene tests share one setup,
 * which fills a temporary folder, builds the cloud layer and records the renderer's calls. Control
 * runs in pairs: RenderCloudImage draws the image and marks it ready, then DrawClouds either uses
 * it up in the main view or draws the field itself. The order matters, since an image made after
 * the pass would wait for the next one. Results are read from the scene's ready flag and the
 * renderer's records.
 */
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/qzscene.h"
#include "scene/qzscene_cumulustesting.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "scene/sky/qzscene_cloudimage.h"
#include "scene/sky/qzscene_cumulusholder.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Keeps a plain pointer and does not own the texture, so the renderer that holds the texture has
// to outlive the framebuffers given this object.
class cloudimagefbo : public qzrenderer_fbo
{
public:
    explicit cloudimagefbo(qztexture* texture)
        : m_Texture(texture)
    {
    }

    qztexture* GetColorTexture() override { return m_Texture; }

private:
    qztexture* m_Texture;
};

// The cumulus test renderer whose targets exist and whose passes open, keeping the targets it made.
class cloudimagerenderer : public qzscene_cumulusrenderer
{
public:
    cloudimagerenderer() { passes_open = true; }

    // The target is recorded before the refusal is decided, so the size of targets counts
    // attempts, refused ones included. The refusal test relies on that to see how often the scene
    // asks.
    bool gl_FramebufferCreate(void* handle, qzrenderer_framebuffer& framebuffer, int32_t type, bool first,
                              bool second) override
    {
        qzscene_cumulusrenderer::gl_FramebufferCreate(handle, framebuffer, type, first, second);
        targets.push_back(&framebuffer);
        if (refuse_targets)
        {
            return false;
        }
        framebuffer.fbo = std::make_unique<cloudimagefbo>(&colour);
        return true;
    }

    void gl_MeshCreateNonIndexed(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                 const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                 uint8_t primitive) override
    {
        qzscene_cumulusrenderer::gl_MeshCreateNonIndexed(handle, name, mesh, vertices, format, primitive);
        // Set after the base call, so this name is the one the mesh ends up with.
        mesh.name = name;
    }

    // Declared before colour because colour's constructor is given this list, and members are
    // built in the order of declaration.
    qzlist<uint8_t> no_pixels;
    // One 4 × 4 texture stands behind each target whatever size was asked for, so image sizes are
    // checked through the cloud image and not through this texture.
    qztexture colour{
        qztexture::kTypeRgba, qztexture::kTarget2d, 4, 4, 1, 1, 1, 1, false, 1, 0.0f, "cloud_colour", no_pixels};
    std::vector<qzrenderer_framebuffer*> targets;
    bool refuse_targets = false;
};

// A scene with a cumulus layer at 2000 m over the shipped sprites.
struct cloudimagesetup
{
    // The body runs after the members below are built, so the renderer and the scene already
    // exist. The sprites are copied before UpdateClouds so that they are in the folder when the
    // layer is set up.
    cloudimagesetup()
        : folder("qzscene_cloudimage_test")
    {
        CopyShippedClouds(folder.GetPath());
        scene.UpdateClouds(&ctx, CumulusTestLayers(0.5, kAltitude), qzvector3d{});
    }

    static constexpr double kAltitude = 2000.0;

    // Member order is a rule here: the folder comes first because the next member takes its path,
    // and the scene comes last so that it is destroyed while the renderer, its colour texture and
    // the state still exist.
    qztest_tempfolder folder;
    qzscene_materialtexturestesting::workingfolder here{folder.GetPath()};
    cloudimagerenderer renderer;
    qzrenderer_state ctx{qzstring_u8("global")};
    qzscene scene{&ctx};
};

} // namespace

TEST(qzscene_cloudimage, CloudsGoBehindEverythingOnlyWellBelowTheLayer)
{
    struct clearancecase
    {
        const char* what;
        double camera;
        double highest;
        bool behind;
    };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double lowest = std::numeric_limits<double>::lowest();
    // With the layer at 2000 the clearance is 100 and has to be exceeded: 2000 - 1900 = 100 gives
    // false, 2000 - 1899.9 = 100.1 gives true. Both heights must pass. A height that is not a
    // number gives false, which leaves the field in the view's pass.
    const clearancecase cases[] = {
        {"camera and scenery on the ground", 2.0, 30.0, true},
        {"nothing opaque in the scene", 2.0, lowest, true},
        {"camera just inside the clearance", 1900.0, 30.0, false},
        {"camera just below it", 1899.9, 30.0, true},
        {"a model flying near the base", 2.0, 1950.0, false},
        {"a mountain through the layer", 2.0, 2600.0, false},
        {"camera above the clouds", 3000.0, 30.0, false},
        {"a camera height that is not a number", nan, 30.0, false},
        {"a height that is not a number", 2.0, nan, false},
    };
    for (const clearancecase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qzscene_cloudimage::IsBehindEverything(2000.0, c.camera, c.highest), c.behind);
    }
}

TEST(qzscene_cloudimage, FieldDrawnIntoHalfSizeImageThenLaidBehindTheOpaquePicture)
{
    cloudimagesetup s;
    ASSERT_NE(s.scene.cumulus_holder, nullptr);
    ASSERT_NE(s.scene.cumulus_holder->field, nullptr);
    qzcamera camera = CumulusTestCamera(qzvector3d{3000.0, -500.0, 400.0});
    s.renderer.ClearCalls();

    // The odd width shows the rounding: 641 / 2 drops to 320, and 480 / 2 is 240.
    s.scene.RenderCloudImage(&s.ctx, camera, qzscene_passmask::kClouds, 641, 480);
    ASSERT_NE(s.scene.cloud_image, nullptr);
    EXPECT_TRUE(s.scene.cloud_image_ready);
    EXPECT_EQ(s.scene.cloud_image->GetWidth(), 320);
    EXPECT_EQ(s.scene.cloud_image->GetHeight(), 240);
    ASSERT_EQ(s.renderer.render_passes.size(), 1u);
    const qztest_nullrenderer::render_pass_record& pass = s.renderer.render_passes[0];
    EXPECT_EQ(pass.name, "clouds");
    EXPECT_EQ(pass.framebuffer, &s.scene.cloud_image->GetTarget());
    // Colour alone is cleared, to zero in all four channels, so that texels without cloud keep no
    // coverage and leave the picture unchanged when the image is laid.
    EXPECT_EQ(pass.clears, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(pass.clear_colour, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}));
    ASSERT_EQ(s.renderer.indirect_draws.size(), 1u);
    EXPECT_EQ(s.renderer.CountCalls("gl_RenderPassEnd"), 1);
    // Colour over what is there by its alpha, and the alpha gathering the coverage for the later blend.
    ASSERT_FALSE(s.renderer.render_states.empty());
    const qzrenderer_blendstate& gather = s.renderer.render_states.back().blend;
    EXPECT_EQ(gather.source_color, 4);
    EXPECT_EQ(gather.destination_color, 7);
    EXPECT_EQ(gather.source_alpha, 1);
    EXPECT_EQ(gather.destination_alpha, 7);

    // The view's pass lays the image where nothing opaque was drawn, premultiplied, instead of drawing the field.
    s.renderer.ClearCalls();
    s.scene.DrawClouds(&s.ctx, camera, qzscene_passmask::kClouds, 1);
    EXPECT_FALSE(s.scene.cloud_image_ready);
    // ClearCalls leaves this list as it is, so the 1 is still the draw into the image. It becomes
    // 2 below, when the field is drawn in the pass itself.
    EXPECT_EQ(s.renderer.indirect_draws.size(), 1u);
    EXPECT_EQ(s.renderer.CountDraws("screen_texture"), 1);
    // The copy keeps the three iterators in one vector, which comparing them by position needs.
    // The stencil test must be set before the draw to limit it.
    const std::vector<std::string> calls = s.renderer.GetCalls();
    const auto test = std::find(calls.begin(), calls.end(), "gl_StencilTest");
    const auto draw = std::find(calls.begin(), calls.end(), "gl_DrawMesh");
    const auto write = std::find(calls.begin(), calls.end(), "gl_StencilWrite");
    EXPECT_TRUE(test < draw && draw < write);
    const qzrenderer_pipelinestate& laid = s.renderer.render_states.back();
    // The image's colour was already multiplied by alpha while gathering, so the source factor is
    // 1 here and not 4. Multiplying again would darken thin cloud.
    EXPECT_EQ(laid.blend.source_color, 1);
    EXPECT_EQ(laid.blend.destination_color, 7);
    EXPECT_EQ(laid.depth_test_disabled, 1);

    // The image serves one view's pass: the next pass without a new image draws the field itself.
    s.renderer.ClearCalls();
    s.scene.DrawClouds(&s.ctx, camera, qzscene_passmask::kClouds, 1);
    EXPECT_EQ(s.renderer.indirect_draws.size(), 2u);
    EXPECT_EQ(s.renderer.CountDraws("screen_texture"), 0);
    // Same size again: the target stays.
    s.scene.RenderCloudImage(&s.ctx, camera, qzscene_passmask::kClouds, 640, 481);
    EXPECT_EQ(s.renderer.targets.size(), 1u);
}

TEST(qzscene_cloudimage, FieldStaysInTheViewPassWhereSomethingCouldBeSeenThroughIt)
{
    struct viewcase
    {
        const char* what;
        double camera;
        uint64_t mask;
        uint8_t main_view;
        bool kept; // the image waits for the view's pass
    };

    const viewcase cases[] = {
        {"camera near the base", 1950.0, qzscene_passmask::kClouds, 1, false},
        {"a pass without clouds", 400.0, 0, 1, false},
        {"a cube-map face", 400.0, qzscene_passmask::kClouds, 0, true},
    };
    for (const viewcase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh setup per case, so that neither the ready flag nor the running draw count
        // carries over.
        cloudimagesetup s;
        qzcamera camera = CumulusTestCamera(qzvector3d{3000.0, -500.0, c.camera});
        s.renderer.ClearCalls();
        s.scene.RenderCloudImage(&s.ctx, camera, c.mask, 640, 480);
        s.scene.DrawClouds(&s.ctx, camera, qzscene_passmask::kClouds, c.main_view);
        EXPECT_EQ(s.scene.cloud_image_ready, c.kept);
        EXPECT_EQ(s.renderer.CountDraws("screen_texture"), 0);
        // The field is drawn in the pass, and also into the image when one was made.
        EXPECT_EQ(s.renderer.indirect_draws.size(), c.kept ? 2u : 1u);
    }
}

TEST(qzscene_cloudimage, RefusedImageLeavesTheFieldInTheViewPassAndIsNotAskedForEveryFrame)
{
    cloudimagesetup s;
    s.renderer.refuse_targets = true;
    qzcamera camera = CumulusTestCamera(qzvector3d{3000.0, -500.0, 400.0});
    s.renderer.ClearCalls();
    for (int frame = 0; frame < 3; ++frame)
    {
        s.scene.RenderCloudImage(&s.ctx, camera, qzscene_passmask::kClouds, 640, 480);
        EXPECT_FALSE(s.scene.cloud_image_ready);
        s.scene.DrawClouds(&s.ctx, camera, qzscene_passmask::kClouds, 1);
    }
    // Three frames of one size make one attempt: the refused size is remembered. The field is
    // still drawn once a frame in the view's pass, hence three draws and no render pass for an
    // image.
    EXPECT_EQ(s.renderer.targets.size(), 1u);
    EXPECT_TRUE(s.renderer.render_passes.empty());
    EXPECT_EQ(s.renderer.indirect_draws.size(), 3u);
    EXPECT_EQ(s.renderer.CountDraws("screen_texture"), 0);
    // Another size is tried, and made once the renderer can.
    s.renderer.refuse_targets = false;
    s.scene.RenderCloudImage(&s.ctx, camera, qzscene_passmask::kClouds, 800, 600);
    EXPECT_TRUE(s.scene.cloud_image_ready);
    EXPECT_EQ(s.renderer.targets.size(), 2u);
}
