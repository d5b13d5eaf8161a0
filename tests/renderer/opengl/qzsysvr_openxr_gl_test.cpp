/*
 * Drives qzsysvr_openxr through two frames on a scripted runtime and checks which swap-chain
 * textures Submit has written. The test makes two cleared textures per eye and scripts image 1 as
 * the current one, then clears the eye targets to red and blue and submits them. Pixels are read
 * once the back end is gone, and the test deletes the textures by name, as it made them.
 */
#include "core/memory/qzlist.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_xrplatform.h"
#include "system/qzsysvr_openxr.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t kXrImageSide = 32;

// A texture as a runtime's swap chain would hand it out, cleared to black. Render thread, context current.
uint32_t MakeRuntimeImage()
{
    uint32_t name = 0;
    qzgl().glGenTextures(1, &name);
    qzgl().glBindTexture(GL_TEXTURE_2D, name);
    // Alpha is zero as well, so an untouched image reads 0, 0, 0, 0, while a copied eye colour
    // brings an alpha of 255.
    const std::vector<uint8_t> black(size_t(kXrImageSide) * kXrImageSide * 4, 0);
    qzgl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kXrImageSide, kXrImageSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        black.data());
    qzgl().glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// The centre pixel of a runtime image, read through a record over it.
std::array<uint8_t, 4> RuntimeImageCentre(qzrenderer_opengl& renderer, uint32_t texture)
{
    qzrenderer_framebuffer record;
    EXPECT_TRUE(renderer.gl_FramebufferCreateForOutsideTexture(record, texture, kXrImageSide, kXrImageSide));
    int32_t width = kXrImageSide;
    int32_t height = kXrImageSide;
    qzlist<uint8_t> pixels;
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded by
    // hand. The zeros returned equal an untouched image, so it is the recorded failure that marks
    // the test as failed.
    if (record.GetObject() == nullptr || !record.GetObject()->ReadPixelsRGBA(width, height, pixels))
    {
        ADD_FAILURE() << "image " << texture << " not read";
        return {};
    }
    // For a side of 32 the centre starts at (16 × 32 + 16) × 4 = 2112.
    const size_t at = (size_t(height / 2) * size_t(width) + size_t(width / 2)) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

} // namespace

TEST(qzsysvr_openxr, SubmitCopiesEachEyeIntoTheImageTheRuntimeNamesCurrent)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            auto script = std::make_shared<qztest_xrscript>();
            script->width = kXrImageSide;
            script->height = kXrImageSide;
            script->textures[0] = {MakeRuntimeImage(), MakeRuntimeImage()};
            script->textures[1] = {MakeRuntimeImage(), MakeRuntimeImage()};
            // Index 1 and not 0, so a back end that simply took the first image of the chain would
            // be noticed.
            script->current_image = 1;
            // MakeRuntimeImage binds textures by direct OpenGL calls, which the renderer's own
            // record of bindings does not see.
            renderer.gl_ResetBindings();
            {
                qzsysvr_openxr backend(0, std::make_unique<qztest_xrplatform>(script));
                ASSERT_TRUE(backend.Start());
                qzsysvr_eyetargetlist targets;
                ASSERT_TRUE(backend.CreateEyeTargets(nullptr, 1.0, 0, targets));
                ASSERT_EQ(targets.size(), 2u);
                // A different colour per eye shows up an exchange of the two.
                const float colours[2][4] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};
                for (size_t eye = 0; eye < 2; ++eye)
                {
                    qzrenderer_framebuffer& target = targets[eye]->framebuffer;
                    // CreateEyeTargets supplies the entries and their sizes; the framebuffers are
                    // created here, before Submit can read from them.
                    ASSERT_TRUE(target.Create(nullptr, "vr_eye", targets[eye]->width, targets[eye]->height, 1, 0, 2, 0,
                                              false, false, false, false));
                    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
                    ASSERT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, false, false, colours[eye],
                                                            target.viewport, "eye"));
                    renderer.gl_RenderPassEnd(ctx);
                }
                // The second frame's end fails: its index advances all the same.
                for (const int32_t endResult : {0, qzplatform_xr::kRuntimeFailure})
                {
                    script->end_result = endResult;
                    // Read anew for each frame, so the failing second one is measured against the
                    // index the first left behind.
                    const uint64_t index = backend.GetFrameIndex();
                    backend.BeginFrame(1.0, 0.011);
                    backend.Submit(renderer.gl_CommandBufferBegin(nullptr, nullptr, true), targets);
                    EXPECT_EQ(backend.GetFrameIndex(), index + 1);
                }
            }
            renderer.gl_Finish();
            EXPECT_EQ(RuntimeImageCentre(renderer, script->textures[0][1]), (std::array<uint8_t, 4>{255, 0, 0, 255}));
            EXPECT_EQ(RuntimeImageCentre(renderer, script->textures[1][1]), (std::array<uint8_t, 4>{0, 0, 255, 255}));
            // The image that was not current must still hold its initial zeros after both frames.
            EXPECT_EQ(RuntimeImageCentre(renderer, script->textures[0][0]), (std::array<uint8_t, 4>{0, 0, 0, 0}));
            for (const std::vector<uint32_t>& chain : script->textures)
            {
                qzgl().glDeleteTextures(GLsizei(chain.size()), chain.data());
            }
            // Deleting a texture frees its name for reuse, so the renderer must not go on taking
            // an old name for bound.
            renderer.gl_ResetBindings();
        });
}
