// The OpenGL meaning of command buffers, render passes and framebuffer records: one immediate context, so a
// command buffer is the render state "global" and a pass is a framebuffer binding with its clears and, at the
// end, the multisample resolve.
#include "core/sys/qzsysdebug.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_fbo.h"
#include "renderer/opengl/qzrenderer_opengl_shadersource.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "xgl/textures/qztexturecache.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr char kRenderPassModule[] = "qzrenderer_opengl";
constexpr float kAnisotropy = 16.0f;

qzrenderer_opengl_fbo* GlFramebufferOf(const qzrenderer_framebuffer* framebuffer)
{
    return framebuffer != nullptr ? dynamic_cast<qzrenderer_opengl_fbo*>(framebuffer->GetObject()) : nullptr;
}

// Replaces the record's object with a new one over a new texture of the record's description; on failure the
// record is left without an object.
bool CreateFramebufferObject(qzrenderer_framebuffer& framebuffer, int32_t mode, bool depth, bool stencil)
{
    auto created = std::make_unique<qzrenderer_opengl_fbo>();
    qzrenderer_opengl_fbo& fbo = *created;
    framebuffer.fbo = std::move(created);
    // A single-level target is read at its own size (a view's image put on the screen): anisotropic filtering has
    // no smaller level to draw on there, and some drivers (llvmpipe) blur a one-to-one copy with it.
    const bool singleLevel = framebuffer.texture_option != 0;
    // Unique: two targets of one size must never share a texture.
    const qztexture_ref texture = qztexturecache::CreateTexture(
        "qzrenderer_framebuffer::texture", framebuffer.texture_type, framebuffer.texture_target,
        int32_t(framebuffer.width), int32_t(framebuffer.height), framebuffer.layer_count, nullptr, singleLevel, 1, 1, 0,
        singleLevel ? 0.0f : kAnisotropy, true, true);
    if (!fbo.Create(texture, mode, depth, stencil, framebuffer.multisample))
    {
        framebuffer.fbo.reset();
        return false;
    }
    return true;
}

// Clips one axis of a blit so that both ranges lie inside their targets, keeping the mapping between them (and a
// mirrored direction). False when nothing of the axis is left.
bool ClipBlitAxis(int32_t& s0, int32_t& s1, int32_t sourceSize, int32_t& d0, int32_t& d1, int32_t targetSize)
{
    if (s0 == s1 || d0 == d1)
    {
        return false;
    }
    // Positions along both ranges as one parameter t in [0, 1].
    double low = 0.0;
    double high = 1.0;
    const auto keepInside = [&](double start, double end, double size)
    {
        const double a = (0.0 - start) / (end - start);
        const double b = (size - start) / (end - start);
        low = std::max(low, std::min(a, b));
        high = std::min(high, std::max(a, b));
    };
    keepInside(s0, s1, sourceSize);
    keepInside(d0, d1, targetSize);
    if (!(high > low))
    {
        return false;
    }
    const auto at = [](int32_t start, int32_t end, double t)
    { return static_cast<int32_t>(std::lround(start + t * (double(end) - double(start)))); };
    const int32_t ns0 = at(s0, s1, low);
    const int32_t ns1 = at(s0, s1, high);
    const int32_t nd0 = at(d0, d1, low);
    const int32_t nd1 = at(d0, d1, high);
    if (ns0 == ns1 || nd0 == nd1)
    {
        return false;
    }
    s0 = ns0;
    s1 = ns1;
    d0 = nd0;
    d1 = nd1;
    return true;
}
} // namespace

qzrenderer_state* qzrenderer_opengl::gl_CommandBufferBegin(void*, qzrenderer_commandbuffer*, bool)
{
    return m_GlobalState.get();
}

void qzrenderer_opengl::gl_CommandBufferEnd(qzrenderer_state*, uint32_t)
{
    m_Target = render_target();
}

bool qzrenderer_opengl::gl_RenderPassBegin(qzrenderer_state* ctx, qzrenderer_framebuffer* framebuffer, int32_t layer,
                                           bool clearColorFlag, bool clearDepth, bool clearStencil,
                                           const float clearColor[4], const qzrenderer_rect& viewport,
                                           const char* passName)
{
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    if (cache == nullptr)
    {
        return false; // no context
    }
    if (ctx == nullptr)
    {
        ctx = m_GlobalState.get();
    }
    const char* name = passName != nullptr ? passName : "";
    if (cache->render_pass_active)
    {
        qzsysdebug::Debug(true, kRenderPassModule, "render pass '%s' failed. render pass '%s' is already active\n",
                          name, cache->render_pass_name);
    }
    cache->render_pass_active = true;
    cache->render_pass_name = qzstring_u8::ConstructFromCString(name);

    m_Target = render_target();
    if (qzrenderer_opengl_fbo* fbo = GlFramebufferOf(framebuffer))
    {
        m_Target.depth_texture = fbo->GetMode() == qzrenderer_opengl_fbo::kModeDepth;
        m_Target.multisampled = fbo->IsMultisampled();
        m_Target.samples = fbo->GetSamples();
        m_Target.framebuffer = fbo->GetFirstFramebuffer();
        m_Target.multisample_framebuffer = fbo->GetMultisampleFramebuffer();
        m_Target.attachment_point = fbo->GetAttachmentPoint();
        m_Target.width = fbo->GetWidth();
        m_Target.height = fbo->GetHeight();
        fbo->BindForLayer(layer);
    }
    else if (cache->draw_framebuffer != 0)
    {
        qzgl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
        cache->draw_framebuffer = 0;
    }

    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    cache->SetClearColor(clearColor != nullptr ? clearColor : black);
    ClearTarget(clearColorFlag, clearDepth, clearStencil);
    gl_ViewportSet(ctx, viewport);
    if (m_Target.multisampled && !cache->multisample)
    {
        qzgl().glEnable(GL_MULTISAMPLE);
        cache->multisample = true;
    }
    // Where the shaders write no clip distance (GLSL 1.20) an enabled plane would clip by undefined values.
    if (ctx->clipplane_active && HasClipDistance())
    {
        qzgl().glEnable(GL_CLIP_DISTANCE0);
    }
    return true;
}

bool qzrenderer_opengl::HasClipDistance() const
{
    return qzrenderer_opengl_shadersource::context::FromCapabilities(GetApiVersion(), m_Capabilities).HasClipDistance();
}

void qzrenderer_opengl::ClearTarget(bool clearColorFlag, bool clearDepth, bool clearStencil)
{
    const qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
    // A depth texture has nothing else to clear.
    if (m_Target.depth_texture)
    {
        clearColorFlag = false;
        clearStencil = false;
    }
    if (!clearColorFlag && !clearDepth && !clearStencil)
    {
        return;
    }
    // A clear obeys the depth mask: writes the current pipeline state disabled are allowed for its span only.
    const bool unmaskDepth = clearDepth && cache.depth_write_disabled;
    if (clearColorFlag)
    {
        qzrenderer_opengl_statecache::Get()->SuppressColorWrites(false);
    }
    if (unmaskDepth)
    {
        qzgl().glDepthMask(GL_TRUE);
    }
    if (m_Target.depth_texture)
    {
        const GLfloat depth = IsDepthReversed() ? 0.0f : 1.0f;
        qzgl().glClearBufferfv(GL_DEPTH, 0, &depth);
    }
    else
    {
        if (clearStencil)
        {
            qzgl().glStencilMask(0xFFFFFFFFu);
        }
        GLbitfield mask = 0;
        mask |= clearColorFlag ? GL_COLOR_BUFFER_BIT : 0;
        mask |= clearDepth ? GL_DEPTH_BUFFER_BIT : 0;
        mask |= clearStencil ? GL_STENCIL_BUFFER_BIT : 0;
        qzgl().glClear(mask);
    }
    if (unmaskDepth)
    {
        qzgl().glDepthMask(GL_FALSE);
    }
}

void qzrenderer_opengl::gl_RenderPassEnd(qzrenderer_state* ctx)
{
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    if (cache == nullptr)
    {
        return;
    }
    if (ctx == nullptr)
    {
        ctx = m_GlobalState.get();
    }
    if (!cache->render_pass_active)
    {
        qzsysdebug::Debug(true, kRenderPassModule, "render pass is not active\n");
    }
    cache->render_pass_active = false;
    cache->render_pass_name = qzstring_u8();
    if (ctx->EndClipPlanePass() && HasClipDistance())
    {
        qzgl().glDisable(GL_CLIP_DISTANCE0);
    }
    if (m_Target.multisampled)
    {
        cache->multisample = false;
        qzgl().glDisable(GL_MULTISAMPLE);
        ResolveTarget();
    }
}

void qzrenderer_opengl::ResolveTarget()
{
    const render_target& target = m_Target;
    if (target.samples < 2 || target.multisample_framebuffer == 0)
    {
        return;
    }
    const int32_t w = target.width;
    const int32_t h = target.height;
    if (m_Capabilities.direct_state_access)
    {
        qzgl().glBlitNamedFramebuffer(target.multisample_framebuffer, target.framebuffer, 0, 0, w, h, 0, 0, w, h,
                                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // The samples are spent; telling the driver saves it storing them back.
        const GLenum attachment = target.attachment_point;
        qzgl().glInvalidateNamedFramebufferData(target.multisample_framebuffer, 1, &attachment);
    }
    else
    {
        qzgl().glBindFramebuffer(GL_READ_FRAMEBUFFER, target.multisample_framebuffer);
        qzgl().glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
        qzgl().glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    qzgl().glBindFramebuffer(GL_FRAMEBUFFER, qzrenderer_opengl_statecache::Get()->draw_framebuffer);
}

void qzrenderer_opengl::gl_FramebufferCreateNonOwning(std::unique_ptr<qzrenderer_fbo>& fbo, void* parameter)
{
    const uint32_t name = parameter != nullptr ? *static_cast<const uint32_t*>(parameter) : 0;
    fbo = std::make_unique<qzrenderer_opengl_fbo>(name);
}

void qzrenderer_opengl::gl_FramebufferCreateForSwapChain(std::unique_ptr<qzrenderer_fbo>& fbo)
{
    fbo = std::make_unique<qzrenderer_opengl_fbo>(0u);
}

bool qzrenderer_opengl::gl_FramebufferCreate(void*, qzrenderer_framebuffer& framebuffer, int32_t type, bool first,
                                             bool second)
{
    return CreateFramebufferObject(framebuffer, type, first, second);
}

bool qzrenderer_opengl::gl_FramebufferCreateCubemap(void*, qzrenderer_framebuffer& framebuffer, int32_t, bool first,
                                                    bool)
{
    // A cube map without its own mip chain carries a stencil buffer (the reflection passes mask with it).
    return CreateFramebufferObject(framebuffer, framebuffer.attachment_kind, first, framebuffer.texture_option == 0);
}

bool qzrenderer_opengl::gl_FramebufferCreateForOutsideTexture(qzrenderer_framebuffer& framebuffer, uint64_t texture,
                                                              int32_t width, int32_t height)
{
    framebuffer.CreateNonOwning(width, height, nullptr);
    if (framebuffer.GetObject() == nullptr || texture == 0 || texture > 0xFFFFFFFFu)
    {
        framebuffer.Destroy();
        return false;
    }
    auto object = std::make_unique<qzrenderer_opengl_fbo>();
    if (!object->CreateOverOutsideTexture(static_cast<uint32_t>(texture), width, height))
    {
        framebuffer.Destroy();
        return false;
    }
    framebuffer.fbo = std::move(object);
    return true;
}

void qzrenderer_opengl::gl_FramebufferBlit(qzrenderer_framebuffer& source, int32_t sourceLayer,
                                           qzrenderer_framebuffer& target, int32_t, const int32_t sourceCorners[4],
                                           const int32_t targetCorners[4], bool linear)
{
    qzrenderer_opengl_fbo* from = GlFramebufferOf(&source);
    qzrenderer_opengl_fbo* to = GlFramebufferOf(&target);
    if (from == nullptr || to == nullptr || sourceCorners == nullptr || targetCorners == nullptr)
    {
        qzsysdebug::Debug(true, kRenderPassModule, "(blit '%s' -> '%s' without framebuffer object)\n", source.name,
                          target.name);
        return;
    }
    int32_t s[4] = {sourceCorners[0], sourceCorners[1], sourceCorners[2], sourceCorners[3]};
    int32_t d[4] = {targetCorners[0], targetCorners[1], targetCorners[2], targetCorners[3]};
    // Pixels outside either target are not the driver's to guess: the rectangles shrink to what both cover.
    if (!ClipBlitAxis(s[0], s[2], int32_t(source.width), d[0], d[2], int32_t(target.width)) ||
        !ClipBlitAxis(s[1], s[3], int32_t(source.height), d[1], d[3], int32_t(target.height)))
    {
        return;
    }
    if (sourceLayer >= 0)
    {
        from->BindForLayer(sourceLayer);
    }
    const GLenum filter = linear ? GL_LINEAR : GL_NEAREST;
    if (m_Capabilities.direct_state_access)
    {
        qzgl().glBlitNamedFramebuffer(from->GetFirstFramebuffer(), to->GetFirstFramebuffer(), s[0], s[1], s[2], s[3],
                                      d[0], d[1], d[2], d[3], GL_COLOR_BUFFER_BIT, filter);
        return;
    }
    qzgl().glBindFramebuffer(GL_READ_FRAMEBUFFER, from->GetFirstFramebuffer());
    qzgl().glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to->GetFirstFramebuffer());
    qzgl().glBlitFramebuffer(s[0], s[1], s[2], s[3], d[0], d[1], d[2], d[3], GL_COLOR_BUFFER_BIT, filter);
    qzgl().glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    qzgl().glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get())
    {
        cache->draw_framebuffer = 0;
    }
}
