/*
 * Tests the framebuffer objects behind the render targets by making them on a live context,
 * clearing or blitting them and reading the result back. The helpers ask GL directly, so that what
 * the driver holds can be compared with what the object and the state cache claim. Targets come
 * from a qzrenderer_framebuffer record, or are made as a bare object where a test chooses the
 * sample mode itself. The state cache is shared with the renderer: a test that binds a framebuffer
 * past it has to bring the two back into agreement before the next pass, which might otherwise
 * skip a bind it needs.
 */
#include "platform/qzplatform_glcontext.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_fbo.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzrenderer_opengl_texture.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_memory.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_logcapture.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
using rgba = std::array<uint8_t, 4>;

// The caller must name the function type that belongs to the name, since nothing checks the cast.
template <typename F> F Proc(const char* name)
{
    return reinterpret_cast<F>(qzplatform_glcontext::GetProcAddress(name));
}

// Binds the renderbuffer to ask about it and leaves the binding at 0, not at what it was before.
// The entry point is looked up at the first call and kept for later ones, also across tests.
GLint RenderbufferParameter(GLuint renderbuffer, GLenum name)
{
    static const auto query = Proc<PFNGLGETRENDERBUFFERPARAMETERIVPROC>("glGetRenderbufferParameteriv");
    qzgl().glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // No parameter asked for here is negative, so -1 shows that GL refused the query and wrote
    // nothing.
    GLint value = -1;
    query(GL_RENDERBUFFER, name, &value);
    qzgl().glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return value;
}

// A parameter of the attachment at point of the bound framebuffer.
GLint AttachmentParameter(GLenum point, GLenum name)
{
    static const auto query =
        Proc<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC>("glGetFramebufferAttachmentParameteriv");
    GLint value = -1;
    // GL_FRAMEBUFFER stands for the draw binding in this query, so that is where the caller has to
    // bind the framebuffer first.
    query(GL_FRAMEBUFFER, point, name, &value);
    return value;
}

GLint Integer(GLenum name)
{
    // There is room for one number, so name must be a single-valued state; GL would write past the
    // end for one such as GL_VIEWPORT.
    GLint value = -1;
    qzgl().glGetIntegerv(name, &value);
    return value;
}

// Gives 0, which GL never hands out as a texture name, for a null texture, for one without a
// renderer object and for an object of another kind.
GLuint TextureName(const qztexture* texture)
{
    const auto* object =
        texture != nullptr ? dynamic_cast<const qzrenderer_opengl_texture*>(texture->renderer_object.get()) : nullptr;
    return object != nullptr ? object->GetTextureName() : 0;
}

// Level 0 of a 2D texture or cube face as RGBA bytes.
std::vector<uint8_t> TextureBytes(GLenum bindTarget, GLenum imageTarget, GLuint name, int32_t width, int32_t height)
{
    // A cube map is bound as a whole but read face by face, hence the two targets; for a 2D
    // texture they are the same. The size must be that of the level, because glGetTexImage writes
    // the whole image however small the vector is.
    std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 4);
    qzgl().glBindTexture(bindTarget, name);
    // Rows come without padding. This setting and the texture binding stay as they are here after
    // the return.
    qzgl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
    qzgl().glGetTexImage(imageTarget, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

// Pixels of bytes (four bytes each) that differ from colour.
int64_t CountOther(const uint8_t* bytes, size_t count, const rgba& colour)
{
    // The match is exact and takes in alpha, so the tests want a result of 0 and allow no
    // tolerance.
    int64_t other = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* p = bytes + i * 4;
        if (p[0] != colour[0] || p[1] != colour[1] || p[2] != colour[2] || p[3] != colour[3])
        {
            ++other;
        }
    }
    return other;
}

std::array<float, 4> ToFloats(const rgba& colour)
{
    // Survives the round trip through an 8-bit target: 40 becomes about 0.1569, which is stored as
    // 40 again. The exact comparisons in CountOther depend on that.
    return {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f};
}

qztexture_ref MakeTargetTexture(int32_t target, int32_t width, int32_t height, int32_t layers)
{
    // In the calls here target 0 goes with a 2D texture and one layer, and target 2 with a cube
    // map and six layers.
    return qztexturecache::CreateTexture("test_fbo_texture", qztexture::kTypeRgba, target, width, height, layers,
                                         nullptr, true, 1, 1, 0, 0.0f, true, true);
}

// Opens and closes one pass that clears to colour.
void ClearPass(qzrenderer_opengl& renderer, qzrenderer_framebuffer& record, int32_t layer, const rgba& colour,
               const char* name)
{
    // Nothing is drawn between begin and end, so the pass's clear is all that writes to the
    // target. The failing ASSERT returns from this helper and not from the test, which carries on
    // and shows the failure again in its own pixel checks.
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    const std::array<float, 4> clear = ToFloats(colour);
    ASSERT_TRUE(
        renderer.gl_RenderPassBegin(ctx, &record, layer, true, true, false, clear.data(), record.viewport, name));
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);
}

// A record around an object made outside it.
void Adopt(qzrenderer_framebuffer& record, std::unique_ptr<qzrenderer_opengl_fbo> fbo, int32_t width, int32_t height)
{
    // Fills in by hand what the tests need of a record that was not set up by Create; the viewport
    // matters because it is passed on to the render pass. The record takes ownership of the
    // object, so a caller has to read what it still needs from fbo before the call.
    record.width = uint32_t(width);
    record.height = uint32_t(height);
    record.viewport = qzrenderer_rect{0, 0, width, height, float(height) / float(width)};
    record.fbo = std::move(fbo);
}

size_t CountOccurrences(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    // The search resumes one character after a match, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    {
        ++count;
    }
    return count;
}
} // namespace

TEST(qzrenderer_opengl_fbo, MultisampledTargetDrawsIntoRenderbuffersAndResolvesIntoItsTexture)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            // 256² behaves as the full-screen sizes do; llvmpipe spends a second making 1024² multisampled buffers.
            constexpr int32_t kSize = 256;
            auto fbo = std::make_unique<qzrenderer_opengl_fbo>();
            // The last argument is a mode and not a number of samples: mode 2 gives the four
            // checked below, and modes 3 and 4 ask for eight in a later test.
            ASSERT_TRUE(fbo->Create(MakeTargetTexture(0, kSize, kSize, 1), 0, true, false, 2));
            // Framebuffer 0 is the one with the texture, into which the samples are resolved;
            // framebuffer 1 holds the multisampled render buffers and is the one drawn into. The
            // render buffers are listed colour first, then depth.
            ASSERT_EQ(fbo->GetFramebuffers().size(), 2u);
            ASSERT_EQ(fbo->GetRenderbuffers().size(), 2u);
            // Create must not leave one of its own framebuffers bound.
            EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
            const GLuint color = fbo->GetRenderbuffers()[0];
            const GLuint depth = fbo->GetRenderbuffers()[1];
            EXPECT_EQ(RenderbufferParameter(color, GL_RENDERBUFFER_SAMPLES), 4);
            EXPECT_EQ(RenderbufferParameter(color, GL_RENDERBUFFER_INTERNAL_FORMAT), GL_RGBA8);
            EXPECT_EQ(RenderbufferParameter(depth, GL_RENDERBUFFER_SAMPLES), 4);
            EXPECT_EQ(RenderbufferParameter(depth, GL_RENDERBUFFER_INTERNAL_FORMAT), GL_DEPTH_COMPONENT32F);
            fbo->BindForLayer(0);
            EXPECT_EQ(GLuint(Integer(GL_FRAMEBUFFER_BINDING)), fbo->GetFramebuffers()[1]);
            EXPECT_EQ(qzrenderer_opengl_statecache::Get()->draw_framebuffer, fbo->GetFramebuffers()[1]);

            qzrenderer_framebuffer record;
            // Both names are read here because the next step moves the object into the record.
            const GLuint texture = TextureName(fbo->GetColorTexture());
            const GLuint first = fbo->GetFramebuffers()[0];
            Adopt(record, std::move(fbo), kSize, kSize);
            const rgba colour = {40, 160, 220, 255};
            const std::array<float, 4> clear = ToFloats(colour);
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            ASSERT_TRUE(
                renderer.gl_RenderPassBegin(ctx, &record, 0, true, true, false, clear.data(), record.viewport, "msaa"));
            // Asked while the pass is open: beginning a pass on a multisampled target turns the
            // state on, and ending it turns it off again in GL and in the cache.
            EXPECT_TRUE(qzgl().glIsEnabled(GL_MULTISAMPLE));
            renderer.gl_RenderPassEnd(ctx);
            renderer.gl_CommandBufferEnd(ctx, 0);
            EXPECT_FALSE(qzrenderer_opengl_statecache::Get()->multisample);
            EXPECT_FALSE(qzgl().glIsEnabled(GL_MULTISAMPLE));
            // The resolve leaves the drawing binding where the cache says it is.
            EXPECT_EQ(GLuint(Integer(GL_DRAW_FRAMEBUFFER_BINDING)),
                      qzrenderer_opengl_statecache::Get()->draw_framebuffer);
            // The resolve writes into this framebuffer; if it were still bound, later drawing
            // would bypass the multisampled buffers.
            EXPECT_NE(GLuint(Integer(GL_DRAW_FRAMEBUFFER_BINDING)), first);

            // The clear went into the render buffers, so the texture has this colour only if the
            // end of the pass resolved them.
            const std::vector<uint8_t> texels = TextureBytes(GL_TEXTURE_2D, GL_TEXTURE_2D, texture, kSize, kSize);
            EXPECT_EQ(CountOther(texels.data(), size_t(kSize) * kSize, colour), 0);

            // The record's own flag asks for two samples.
            qzrenderer_framebuffer flagged;
            ASSERT_TRUE(flagged.Create(nullptr, "flagged", 64, 32, 1, 0, 2, 0, true, true, true, false));
            const auto* made = dynamic_cast<const qzrenderer_opengl_fbo*>(flagged.GetObject());
            ASSERT_NE(made, nullptr);
            EXPECT_TRUE(made->IsMultisampled());
            EXPECT_EQ(made->GetSamples(), 2);
            // Stencil was asked for as well, so depth and stencil share one combined format, where
            // the depth-only target above got plain 32-bit float depth.
            EXPECT_EQ(RenderbufferParameter(made->GetRenderbuffers()[1], GL_RENDERBUFFER_INTERNAL_FORMAT),
                      GL_DEPTH32F_STENCIL8);
            EXPECT_EQ(qzgl().glGetError(), GLenum(GL_NO_ERROR));
        });
}

TEST(qzrenderer_opengl_fbo, CountsItsRenderBuffersInTheMemoryFiguresUntilReleased)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl&)
        {
            constexpr int32_t kSize = 64;
            constexpr uint64_t kPixels = uint64_t(kSize) * kSize;
            // The figure covers more than this test's objects and need not start at zero, so the
            // checks below use the difference from this value.
            const uint64_t before = qzrenderer_memory::Get(qzrenderer_memory::kind::target_buffers);
            // Plain, depth with stencil: one render buffer of a 32-bit float depth padded to 8 bytes.
            auto plain = std::make_unique<qzrenderer_opengl_fbo>();
            ASSERT_TRUE(plain->Create(MakeTargetTexture(0, kSize, kSize, 1), 0, true, true, 0));
            // 64 x 64 x 8 gives 32768 bytes. The colour of a plain target lives in its texture,
            // which is not part of this figure.
            EXPECT_EQ(qzrenderer_memory::Get(qzrenderer_memory::kind::target_buffers) - before, kPixels * 8);
            // Multisampled, depth only: colour (RGBA8) and depth (32-bit float), each sample the driver made.
            auto multisampled = std::make_unique<qzrenderer_opengl_fbo>();
            ASSERT_TRUE(multisampled->Create(MakeTargetTexture(0, kSize, kSize, 1), 0, true, false, 1));
            // A driver may give more samples than it was asked for, so the expected size uses the
            // number it reports. With two samples the colour and depth buffers add 4096 x 2 x 8 =
            // 65536 bytes.
            const uint64_t samples =
                uint64_t(RenderbufferParameter(multisampled->GetRenderbuffers()[0], GL_RENDERBUFFER_SAMPLES));
            EXPECT_GE(samples, 2u);
            EXPECT_EQ(qzrenderer_memory::Get(qzrenderer_memory::kind::target_buffers) - before,
                      kPixels * 8 + kPixels * samples * (4 + 4));
            // One object is released by hand and the other destroyed, so both ways have to give
            // their bytes back.
            plain->Release();
            multisampled.reset();
            EXPECT_EQ(qzrenderer_memory::Get(qzrenderer_memory::kind::target_buffers), before);
        });
}

TEST(qzrenderer_opengl_fbo, MoreSamplesThanTheDriverHasFailWithTheCompletenessMessage)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl&)
        {
            // With eight samples available both modes below would succeed and there would be no
            // failure to look at.
            if (Integer(GL_MAX_SAMPLES) >= 8)
            {
                GTEST_SKIP() << "the driver has eight samples";
            }
            for (int32_t mode : {3, 4})
            {
                SCOPED_TRACE(mode);
                const qztest_logcapture log;
                qzrenderer_opengl_fbo fbo;
                EXPECT_FALSE(fbo.Create(MakeTargetTexture(0, 64, 64, 1), 0, true, false, mode));
                // The number asked for can still be read after Create has failed.
                EXPECT_EQ(fbo.GetSamples(), 8);
                EXPECT_NE(log.GetText().find("FBO "), std::string::npos);
                // The refused allocation leaves GL errors behind. glGetError hands out one at a
                // time, so the loop runs until none is left for a later check to find.
                while (qzgl().glGetError() != GL_NO_ERROR)
                {
                }
            }
        });
}

TEST(qzrenderer_opengl_fbo, CubeMapGetsAFramebufferPerFaceAndEachFaceClearsAlone)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            constexpr int32_t kSize = 16;
            // A multisample mode changes nothing for a cube map.
            qzrenderer_opengl_fbo direct;
            ASSERT_TRUE(direct.Create(MakeTargetTexture(2, kSize, kSize, 6), 0, true, true, 2));
            EXPECT_EQ(direct.GetFramebuffers().size(), 6u);
            EXPECT_FALSE(direct.IsMultisampled());

            qzrenderer_framebuffer record;
            ASSERT_TRUE(record.CreateCubemap(nullptr, "cube", kSize, kSize));
            const auto* fbo = dynamic_cast<const qzrenderer_opengl_fbo*>(record.GetObject());
            ASSERT_NE(fbo, nullptr);
            ASSERT_EQ(fbo->GetFramebuffers().size(), 6u);
            // One depth and stencil buffer serves the six faces, which are drawn one at a time.
            ASSERT_EQ(fbo->GetRenderbuffers().size(), 1u);
            for (uint32_t face = 0; face < 6; ++face)
            {
                qzgl().glBindFramebuffer(GL_FRAMEBUFFER, fbo->GetFramebuffers()[face]);
                EXPECT_EQ(GLuint(AttachmentParameter(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME)),
                          fbo->GetRenderbuffers()[0])
                    << face;
            }
            // Index 5 is the last face in GL's order of +X, -X, +Y, -Y, +Z, -Z, hence the negative
            // Z expected below.
            qzgl().glBindFramebuffer(GL_FRAMEBUFFER, fbo->GetFramebuffers()[5]);
            EXPECT_EQ(AttachmentParameter(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE),
                      GL_TEXTURE_CUBE_MAP_NEGATIVE_Z);
            EXPECT_EQ(AttachmentParameter(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
                      GL_RENDERBUFFER);
            // The queries above bound framebuffers without telling the cache. Binding the one it
            // names makes both agree again before ClearPass relies on it.
            qzgl().glBindFramebuffer(GL_FRAMEBUFFER, qzrenderer_opengl_statecache::Get()->draw_framebuffer);

            std::vector<rgba> colours;
            for (uint8_t face = 0; face < 6; ++face)
            {
                // Six different colours, such as 40, 225, 7 for face 1 and 200, 105, 35 for face
                // 5. The faces are read after the last clear, so a clear that hit the wrong face
                // or spilled into another shows up.
                colours.push_back({uint8_t(40 * face), uint8_t(255 - 30 * face), uint8_t(7 * face), 255});
                ClearPass(renderer, record, face, colours.back(), "cube_face");
            }
            const GLuint texture = TextureName(record.GetColorTexture());
            for (uint32_t face = 0; face < 6; ++face)
            {
                SCOPED_TRACE(face);
                const std::vector<uint8_t> texels =
                    TextureBytes(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture, kSize, kSize);
                EXPECT_EQ(CountOther(texels.data(), size_t(kSize) * kSize, colours[face]), 0);
            }
            EXPECT_EQ(qzgl().glGetError(), GLenum(GL_NO_ERROR));
        });
}

TEST(qzrenderer_opengl_fbo, ReadsBackScissoredClearsBottomRowFirstInGroupsOfFour)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            constexpr int32_t kWidth = 1024;
            constexpr int32_t kHeight = 768;
            qzrenderer_framebuffer record;
            ASSERT_TRUE(record.Create(nullptr, "main_render", kWidth, kHeight, 1, 0, 2, 0, true, true, false, false));
            const rgba outside = {200, 30, 30, 255};
            const rgba inside = {20, 220, 60, 128};
            const qzrenderer_rect scissor = {100, 50, 300, 200, 1.0f};
            ClearPass(renderer, record, 0, outside, "first");
            // GL applies the scissor to clears as well, so the second pass changes just x 100 to
            // 399 and y 50 to 249, counted from the bottom. A read-back with the top row first
            // would show the rectangle at y 518 to 717 instead.
            renderer.gl_ScissorEnable(nullptr, scissor);
            ClearPass(renderer, record, 0, inside, "second");
            renderer.gl_ScissorDisable(nullptr);

            // Width and height go in as the size wanted and come back as the size delivered, so
            // they are set anew before the later reads.
            int32_t width = kWidth;
            int32_t height = kHeight;
            qzlist<uint8_t> pixels;
            ASSERT_TRUE(record.GetObject()->ReadPixelsRGBA(width, height, pixels));
            ASSERT_EQ(pixels.GetCount(), uint64_t(kWidth) * kHeight * 4);
            int64_t wrong = 0;
            for (int32_t y = 0; y < kHeight; ++y)
            {
                for (int32_t x = 0; x < kWidth; ++x)
                {
                    const bool in = x >= scissor.x && x < scissor.x + scissor.width && y >= scissor.y &&
                                    y < scissor.y + scissor.height;
                    wrong += CountOther(&pixels[(uint64_t(y) * kWidth + x) * 4], 1, in ? inside : outside);
                }
            }
            EXPECT_EQ(wrong, 0);

            // The width is cut down to a multiple of four, from 1023 to 1020, and the rows are
            // packed at the new width. The height is left as asked.
            width = 1023;
            height = 600;
            ASSERT_TRUE(record.GetObject()->ReadPixelsRGBA(width, height, pixels));
            EXPECT_EQ(width, 1020);
            EXPECT_EQ(height, 600);
            EXPECT_EQ(pixels.GetCount(), uint64_t(1020) * 600 * 4);

            // A request wider than the target is clipped to the target's 1024.
            width = 5000;
            height = 3;
            ASSERT_TRUE(record.GetObject()->ReadPixelsRGB(width, height, pixels));
            ASSERT_EQ(width, kWidth);
            ASSERT_EQ(height, 3);
            ASSERT_EQ(pixels.GetCount(), uint64_t(kWidth) * 3 * 3);
            // The last pixel of the third row, at byte 9213 of 9216. It lies below the scissored
            // rectangle and so keeps the first colour; there is no alpha in this format, so 255 is
            // filled in for the comparison.
            const uint8_t* last = &pixels[(uint64_t(2) * kWidth + kWidth - 1) * 3];
            EXPECT_EQ(rgba({last[0], last[1], last[2], 255}), outside);

            width = -4;
            height = 10;
            // A negative width must fail and also empty the list, which still holds the previous
            // read.
            EXPECT_FALSE(record.GetObject()->ReadPixelsRGBA(width, height, pixels));
            EXPECT_EQ(pixels.GetCount(), 0u);
            EXPECT_EQ(qzgl().glGetError(), GLenum(GL_NO_ERROR));
        });
}

TEST(qzrenderer_opengl_fbo, IncompleteTargetFailsAndKeepsItsObjectsUntilRelease)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl&)
        {
            const qztest_logcapture log;
            // A texture object with no image: zero-sized.
            GLuint name = 0;
            qzgl().glGenTextures(1, &name);
            qzgl().glBindTexture(GL_TEXTURE_2D, name);
            qzlist<uint8_t> none;
            qztexture description(qztexture::kTypeRgba, qztexture::kTarget2d, 0, 0, 1, 0, 1, 1, false, 1, 0.0f,
                                  qzstring_path("empty_target"), none);
            description.renderer_object = std::make_unique<qzrenderer_opengl_texture>(GL_TEXTURE_2D, name);
            const qztexture_ref empty = qztexturecache::AdoptTexture(std::move(description));

            qzrenderer_opengl_fbo fbo;
            EXPECT_FALSE(fbo.Create(empty, 0, true, false, 0));
            EXPECT_NE(log.GetText().find("FBO incomplete attachment (empty_target)\n"), std::string::npos);
            // A failed Create keeps what it had made so far, here one framebuffer and one depth
            // buffer, until Release.
            ASSERT_EQ(fbo.GetFramebuffers().size(), 1u);
            ASSERT_EQ(fbo.GetRenderbuffers().size(), 1u);
            // The names are copied because Release empties the lists they come from.
            const GLuint framebuffer = fbo.GetFramebuffers()[0];
            const GLuint renderbuffer = fbo.GetRenderbuffers()[0];
            EXPECT_TRUE(qzgl().glIsFramebuffer(framebuffer));
            fbo.Release();
            EXPECT_FALSE(qzgl().glIsFramebuffer(framebuffer));
            EXPECT_FALSE(qzgl().glIsRenderbuffer(renderbuffer));
            EXPECT_TRUE(fbo.GetFramebuffers().empty());

            // Without a GL object nothing is made.
            qzrenderer_opengl_fbo bare;
            EXPECT_FALSE(bare.Create(qztexture_ref(), 0, true, true, 2));
            EXPECT_TRUE(bare.GetFramebuffers().empty());
            int32_t width = 16;
            int32_t height = 16;
            qzlist<uint8_t> pixels;
            EXPECT_FALSE(bare.ReadPixelsRGB(width, height, pixels));
            EXPECT_EQ(qzgl().glGetError(), GLenum(GL_NO_ERROR));
        });
}

TEST(qzrenderer_opengl, DepthTextureClearsToTheFarValueThroughMaskedDepthWrites)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            constexpr int32_t kSize = 32;
            qzrenderer_framebuffer record;
            // With kDepthAttachment the record's texture becomes the depth attachment itself, so
            // there is no colour to draw into and the draw buffer has to be GL_NONE.
            ASSERT_TRUE(record.Create(nullptr, "shadow", kSize, kSize, 1, qzrenderer_framebuffer::kDepthAttachment, 23,
                                      0, false, false, true, false));
            const auto* fbo = dynamic_cast<const qzrenderer_opengl_fbo*>(record.GetObject());
            ASSERT_NE(fbo, nullptr);
            // The multisample flag was passed to Create, but a depth texture target stays
            // single-sampled.
            EXPECT_FALSE(fbo->IsMultisampled());
            EXPECT_EQ(fbo->GetAttachmentPoint(), GLenum(GL_DEPTH_ATTACHMENT));
            qzgl().glBindFramebuffer(GL_FRAMEBUFFER, fbo->GetFirstFramebuffer());
            EXPECT_EQ(Integer(GL_DRAW_BUFFER), GL_NONE);
            EXPECT_EQ(AttachmentParameter(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_TEXTURE);
            // Neither 0 nor 1, so whichever of them is the far value, finding it later proves that
            // the pass did the clear. This has to come before depth writes are masked, since the
            // mask holds for glClearBufferfv too.
            const GLfloat half = 0.5f;
            qzgl().glClearBufferfv(GL_DEPTH, 0, &half);
            qzgl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // The framebuffer was bound past the cache, so the cache is told by hand that 0 is
            // bound now.
            qzrenderer_opengl_statecache::Get()->draw_framebuffer = 0;

            qzrenderer_blendstate blend;
            // Turns depth writes off. GL applies that mask to clears too, so the pass has to lift
            // it for its own clear and put it back afterwards; the checks after the pass look for
            // the mask in the cache and in GL.
            renderer.gl_PipelineStateSetParts(nullptr, blend, 2, false, true, 0);
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
            ASSERT_TRUE(
                renderer.gl_RenderPassBegin(ctx, &record, 0, false, true, false, red, record.viewport, "shadow"));
            renderer.gl_RenderPassEnd(ctx);
            renderer.gl_CommandBufferEnd(ctx, 0);
            EXPECT_TRUE(qzrenderer_opengl_statecache::Get()->depth_write_disabled);
            GLboolean mask = GL_TRUE;
            Proc<PFNGLGETBOOLEANVPROC>("glGetBooleanv")(GL_DEPTH_WRITEMASK, &mask);
            EXPECT_EQ(mask, GL_FALSE);

            // No stored depth is -1, so a texel that the read-back does not reach counts as wrong.
            std::vector<float> depth(size_t(kSize) * kSize, -1.0f);
            qzgl().glBindTexture(GL_TEXTURE_2D, TextureName(record.GetColorTexture()));
            qzgl().glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
            // With reversed depth the far plane is at 0. Both values are stored exactly, so the
            // comparison below needs no tolerance.
            const float far = renderer.IsDepthReversed() ? 0.0f : 1.0f;
            int64_t wrong = 0;
            for (float value : depth)
            {
                wrong += value != far ? 1 : 0;
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(qzgl().glGetError(), GLenum(GL_NO_ERROR));
        });
}

TEST(qzrenderer_opengl, PassMisuseIsReportedAndARecordWithoutObjectDrawsIntoTheWindow)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            qzrenderer_framebuffer target;
            ASSERT_TRUE(target.Create(nullptr, "target", 16, 16, 1, 0, 2, 0, false, false, true, false));
            qzrenderer_framebuffer window; // no object: the window's buffer
            // Set by hand, because this record never goes through Create and the pass takes its
            // viewport from here.
            window.viewport = qzrenderer_rect{0, 0, qztest_glwindow::kWidth, qztest_glwindow::kHeight, 0.75f};
            const qztest_logcapture log;
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            EXPECT_EQ(ctx, renderer.GetGlobalState());
            const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
            ASSERT_TRUE(
                renderer.gl_RenderPassBegin(ctx, &target, 0, true, false, false, grey, target.viewport, "first"));
            const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            // Beginning a second pass while the first is open still succeeds: the mistake is
            // logged, and the new pass takes over with the window's buffer bound.
            ASSERT_TRUE(
                renderer.gl_RenderPassBegin(ctx, &window, 0, true, true, true, blue, window.viewport, "second"));
            EXPECT_NE(log.GetText().find("render pass 'second' failed. render pass 'first' is already active\n"),
                      std::string::npos);
            EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
            EXPECT_EQ(qzrenderer_opengl_statecache::Get()->draw_framebuffer, 0u);
            // The second begin replaced the first pass and did not nest inside it, so one end
            // closes everything and the other logs that no pass is active.
            renderer.gl_RenderPassEnd(ctx);
            renderer.gl_RenderPassEnd(ctx);
            EXPECT_EQ(CountOccurrences(log.GetText(), "render pass is not active\n"), 1u);
            EXPECT_FALSE(qzrenderer_opengl_statecache::Get()->render_pass_active);
            renderer.gl_CommandBufferEnd(ctx, 0);

            // Drawing into the window's buffer turns nothing multisampled on.
            qzrenderer_opengl_statecache::Get()->multisample = false;
            qzgl().glDisable(GL_MULTISAMPLE);
            ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            ASSERT_TRUE(
                renderer.gl_RenderPassBegin(ctx, &window, 0, true, true, true, blue, window.viewport, "window"));
            EXPECT_FALSE(qzgl().glIsEnabled(GL_MULTISAMPLE));
            EXPECT_FALSE(qzrenderer_opengl_statecache::Get()->multisample);
            renderer.gl_RenderPassEnd(ctx);
            renderer.gl_CommandBufferEnd(ctx, 0);
            const std::vector<uint8_t> windowPixels =
                qztest_ReadBackBuffer(qztest_glwindow::kWidth, qztest_glwindow::kHeight);
            ASSERT_FALSE(windowPixels.empty());
            // A count of 1 compares just the first pixel of the read-back.
            EXPECT_EQ(CountOther(windowPixels.data(), 1, {0, 0, 255, 255}), 0);
            EXPECT_EQ(qzgl().glGetError(), GLenum(GL_NO_ERROR));
        });
}

TEST(qzrenderer_opengl, BlitClipsToBothTargetsAndRebindsTheSourceOnlyForALayer)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            constexpr int32_t kSize = 64;
            qzrenderer_framebuffer source;
            qzrenderer_framebuffer target;
            ASSERT_TRUE(source.Create(nullptr, "source", kSize, kSize, 1, 0, 2, 0, false, false, false, false));
            ASSERT_TRUE(target.Create(nullptr, "target", kSize, kSize, 1, 0, 2, 0, false, false, false, false));
            const rgba blue = {0, 0, 255, 255};
            const rgba red = {255, 0, 0, 255};
            ClearPass(renderer, source, 0, blue, "source");
            ClearPass(renderer, target, 0, red, "target");
            // What the last ClearPass left bound; a blit without a source layer must not change
            // it.
            const uint32_t bound = qzrenderer_opengl_statecache::Get()->draw_framebuffer;

            // Half the source rectangle lies outside the source: only the part inside is copied, unscaled.
            const int32_t from[4] = {-32, -32, 32, 32};
            const int32_t to[4] = {0, 0, kSize, kSize};
            renderer.gl_FramebufferBlit(source, -1, target, 0, from, to, false);
            // Without direct state access a blit has to bind its framebuffers, so an unchanged
            // binding is expected only where the capability exists.
            if (renderer.GetCapabilities().direct_state_access)
            {
                EXPECT_EQ(qzrenderer_opengl_statecache::Get()->draw_framebuffer, bound);
                EXPECT_EQ(GLuint(Integer(GL_DRAW_FRAMEBUFFER_BINDING)), bound);
            }
            int32_t width = kSize;
            int32_t height = kSize;
            qzlist<uint8_t> pixels;
            ASSERT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
            int64_t wrong = 0;
            for (int32_t y = 0; y < kSize; ++y)
            {
                for (int32_t x = 0; x < kSize; ++x)
                {
                    // The rectangles have the same size, 64 by 64, so cutting 32 off the start of
                    // the source cuts 32 off the start of the target. Source 0 to 32 lands on
                    // target 32 to 64 in both directions, and the rest keeps its red.
                    const bool copied = x >= 32 && y >= 32;
                    wrong += CountOther(&pixels[(uint64_t(y) * kSize + x) * 4], 1, copied ? blue : red);
                }
            }
            EXPECT_EQ(wrong, 0);

            const int32_t whole[4] = {0, 0, kSize, kSize};
            renderer.gl_FramebufferBlit(source, 0, target, 0, whole, whole, true);
            const auto* sourceObject = dynamic_cast<const qzrenderer_opengl_fbo*>(source.GetObject());
            if (renderer.GetCapabilities().direct_state_access)
            {
                // This time a layer was named, so the source's framebuffer was bound for it and is
                // still the drawing binding after the blit.
                EXPECT_EQ(qzrenderer_opengl_statecache::Get()->draw_framebuffer, sourceObject->GetFirstFramebuffer());
            }
            // Width and height still hold the 64 delivered by the read above.
            ASSERT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
            EXPECT_EQ(CountOther(&pixels[0], size_t(kSize) * kSize, blue), 0);

            // Nothing to copy from or into: logged, nothing happens.
            const qztest_logcapture log;
            qzrenderer_framebuffer none;
            renderer.gl_FramebufferBlit(none, 0, target, 0, whole, whole, false);
            // Starts at 64, one past the last pixel of the source, so clipping leaves nothing to
            // copy. The message checked below belongs to the blit before it, whose source has no
            // object.
            const int32_t outside[4] = {kSize, kSize, 2 * kSize, 2 * kSize};
            renderer.gl_FramebufferBlit(source, -1, target, 0, outside, whole, false);
            EXPECT_NE(log.GetText().find("without framebuffer object"), std::string::npos);

            // A wrapped framebuffer outlives its wrapper.
            GLuint foreign = 0;
            // This call just reserves a name. Binding it once creates the object; without that,
            // glIsFramebuffer would say false below even though nothing had deleted it.
            qzgl().glGenFramebuffers(1, &foreign);
            qzgl().glBindFramebuffer(GL_FRAMEBUFFER, foreign);
            qzgl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // Keeps the cache in step with the two binds made past it.
            qzrenderer_opengl_statecache::Get()->draw_framebuffer = 0;
            qzrenderer_framebuffer wrapper;
            wrapper.CreateNonOwning(kSize, kSize, &foreign);
            const auto* wrapped = dynamic_cast<const qzrenderer_opengl_fbo*>(wrapper.GetObject());
            ASSERT_NE(wrapped, nullptr);
            EXPECT_EQ(wrapped->GetFirstFramebuffer(), foreign);
            EXPECT_TRUE(wrapped->IsNonOwning());
            wrapper.Destroy();
            EXPECT_TRUE(qzgl().glIsFramebuffer(foreign));
            // The wrapper does not own the framebuffer, so the test that made it has to delete it.
            qzgl().glDeleteFramebuffers(1, &foreign);
            EXPECT_EQ(qzgl().glGetError(), GLenum(GL_NO_ERROR));
        });
}
