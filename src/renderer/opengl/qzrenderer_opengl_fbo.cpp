/*
 * Builds the GL framebuffers through which a colour or depth texture is drawn, reads them back and
 * takes them apart again. Create releases what was held, then CreatePlain makes one framebuffer on
 * the texture and, with multisampling, a second one on renderbuffers, or CreateCubemap makes one
 * for each face of a colour cube map. On a multisampled object index 0 holds the texture and index
 * 1 the storage drawn into, and binding and reading rely on that order. The builders bind with raw
 * GL calls, so Create ends in BindDrawFramebuffer to bring the state cache back in step.
 * Renderbuffer bytes are counted as they are stored and subtracted in Release.
 */
#include "renderer/opengl/qzrenderer_opengl_fbo.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzrenderer_opengl_texture.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_memory.h"
#include "xgl/textures/qztexture.h"

#include <algorithm>

namespace
{
constexpr char kFboModule[] = "qzrenderer_opengl";
constexpr int32_t kFboTargetCube = 2;
constexpr int32_t kFboTargetArray = 3;
constexpr uint32_t kCubeFaces = 6;

// What the format choice and the attachment calls depend on.
struct context_facts
{
    // Two decimal digits, so 4.5 is 45 and 3.3 is 33; comparisons such as "> 32" read as "3.3 or
    // later".
    int32_t version = 45; // major × 10 + minor
    bool es = false;
};

// Asks the current renderer for its version and profile. With no current renderer the defaults
// stand, and callers then behave as on desktop GL 4.5.
context_facts GetContextFacts()
{
    context_facts facts;
    if (const qzrenderer_opengl* renderer = qzrenderer_opengl::GetCurrentOpenGL())
    {
        facts.version = renderer->GetVersion();
        facts.es = renderer->GetCapabilities().profile_kind == qzrenderer_opengl_capabilities::profile::es_emulation;
    }
    return facts;
}

// Picks the depth renderbuffer format. The version test comes first, so 33 and above gets the
// 32-bit float formats even under the ES profile; the profile only matters at 32 and below.
// Storing and counting both go through here with the same stencil flag, which keeps the memory
// figures in line with the format that was requested.
GLenum DepthFormat(bool stencil)
{
    const context_facts facts = GetContextFacts();
    if (facts.version > 32)
    {
        return stencil ? GL_DEPTH32F_STENCIL8 : GL_DEPTH_COMPONENT32F;
    }
    if (facts.es)
    {
        return stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    }
    return stencil ? GL_DEPTH_STENCIL : GL_DEPTH_COMPONENT;
}

// Only mode 0 gives 0 samples, which matches Create setting m_Multisample for any non-zero mode.
// An unlisted mode, 1 for example, falls to two samples instead of failing.
int32_t SamplesOf(int32_t multisampleMode)
{
    switch (multisampleMode)
    {
    case 0:
        return 0;
    case 2:
        return 4;
    case 3:
    case 4:
        return 8;
    default:
        return 2;
    }
}

// The texture's GL object; null when the renderer has not made one.
const qzrenderer_opengl_texture* GlTextureOf(const qztexture_ref& texture)
{
    if (texture.IsEmpty())
    {
        return nullptr;
    }
    // The cast gives null both for a texture without a renderer object and for an object of
    // another class, so the single test below covers those cases as well as a name of 0.
    const auto* object = dynamic_cast<const qzrenderer_opengl_texture*>(texture->renderer_object.get());
    return object != nullptr && object->GetTextureName() != 0 ? object : nullptr;
}

// Binds for drawing and reading at once and records the draw side in the cache. BindForLayer skips
// its bind when the cache already names the framebuffer, so a raw bind that isn't followed by a
// call to this function could leave later draws going to the wrong target.
void BindDrawFramebuffer(uint32_t name)
{
    qzgl().glBindFramebuffer(GL_FRAMEBUFFER, name);
    if (qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get())
    {
        cache->draw_framebuffer = name;
    }
}
} // namespace

qzrenderer_opengl_fbo::qzrenderer_opengl_fbo(uint32_t framebufferName)
    : m_NonOwning(true)
{
    m_Framebuffers.reserve(16);
    m_Framebuffers.push_back(framebufferName);
}

qzrenderer_opengl_fbo::~qzrenderer_opengl_fbo()
{
    // Release has to run while m_Texture is still held: it looks up the GL texture there to detach
    // it from the framebuffers.
    Release();
    m_Texture.Release();
}

bool qzrenderer_opengl_fbo::Create(const qztexture_ref& texture, int32_t mode, bool depth, bool stencil,
                                   int32_t multisampleMode)
{
    // Comes before the members are overwritten, because the detaching in Release depends on the
    // old texture's target and the old attachment point.
    Release();
    m_NonOwning = false;
    m_Texture = texture;
    m_Width = m_Texture.IsEmpty() ? 0 : m_Texture->width;
    m_Height = m_Texture.IsEmpty() ? 0 : m_Texture->height;
    m_Mode = mode;
    m_Multisample = multisampleMode != 0;
    m_Samples = SamplesOf(multisampleMode);
    m_AttachmentPoint = mode == kModeDepth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0;

    const qzrenderer_opengl_texture* glTexture = GlTextureOf(m_Texture);
    if (glTexture == nullptr)
    {
        qzsysdebug::Debug(true, kFboModule, "(FBO without texture object (%s))\n",
                          m_Texture.IsEmpty() ? qzstring_u8("none") : m_Texture->GetName());
        return false;
    }
    bool complete = false;
    // Only a cube map used as colour takes the branch with one framebuffer per face; a depth
    // texture of any target goes through CreatePlain.
    if (mode == kModeDepth || m_Texture->target != kFboTargetCube)
    {
        complete = CreatePlain(*glTexture, depth, stencil);
    }
    else
    {
        // Each face is its own target; a multisampled cube map would need six resolves a pass.
        m_Multisample = false;
        m_Samples = 0;
        CreateCubemap(glTexture->GetTextureName(), depth, stencil);
        // CreateCubemap leaves the last face's framebuffer bound, so this checks the sixth one.
        // The six are built alike, from the same texture and the same shared depth buffer.
        complete = CheckStatus();
    }
    qzgl().glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // The builders bound framebuffers behind the cache's back; this puts GL and the cache on 0
    // together.
    BindDrawFramebuffer(0);
    return complete;
}

bool qzrenderer_opengl_fbo::CreateOverOutsideTexture(uint32_t textureName, int32_t width, int32_t height)
{
    // Runs while m_NonOwning still has its old value, so a framebuffer that was only wrapped is
    // not deleted here; its name is replaced by the assign below.
    Release();
    m_NonOwning = false;
    // With no texture reference held, Release skips the detaching and BindForLayer stops after its
    // bind. The outside texture's name is not kept, so nothing here can delete it.
    m_Texture.Release();
    m_Width = width;
    m_Height = height;
    m_Mode = 0;
    m_Multisample = false;
    m_Samples = 0;
    m_AttachmentPoint = GL_COLOR_ATTACHMENT0;
    m_Framebuffers.assign(1, 0);
    qzgl().glGenFramebuffers(1, m_Framebuffers.data());
    qzgl().glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffers[0]);
    qzgl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureName, 0);
    const bool complete = CheckStatus();
    BindDrawFramebuffer(0);
    return complete;
}

// Lays out the objects by index. Framebuffer 0 carries the texture and framebuffer 1, if
// multisampled, carries renderbuffers. The depth buffer is renderbuffer 0 on a plain object but
// renderbuffer 1 on a multisampled one, where colour storage takes slot 0. Multisample mode 2 with
// depth therefore gives two framebuffers and two renderbuffers with four samples requested.
bool qzrenderer_opengl_fbo::CreatePlain(const qzrenderer_opengl_texture& glTexture, bool depth, bool stencil)
{
    const uint32_t framebufferCount = m_Multisample ? 2 : 1;
    uint32_t renderbufferCount = (depth || stencil) ? 1 : 0;
    if (m_Multisample)
    {
        renderbufferCount += 1;
    }
    m_Framebuffers.assign(framebufferCount, 0);
    qzgl().glGenFramebuffers(GLsizei(framebufferCount), m_Framebuffers.data());
    if (renderbufferCount > 0)
    {
        m_Renderbuffers.assign(renderbufferCount, 0);
        qzgl().glGenRenderbuffers(GLsizei(renderbufferCount), m_Renderbuffers.data());
    }

    qzgl().glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffers[0]);
    AttachTexture(glTexture.GetTextureName(), glTexture.GetTarget());
    const context_facts facts = GetContextFacts();
    // A depth-only framebuffer has no colour attachment for the default draw buffer to write to,
    // and older desktop GL reports that as incomplete. The setting belongs to the bound
    // framebuffer, so it must follow the bind. ES has no glDrawBuffer call.
    if (m_Mode == kModeDepth && !facts.es)
    {
        qzgl().glDrawBuffer(GL_NONE);
    }

    if (!m_Multisample)
    {
        // Stencil without depth attaches nothing: every target that asks for stencil also asks for depth.
        if (depth)
        {
            qzgl().glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffers[0]);
            qzgl().glRenderbufferStorage(GL_RENDERBUFFER, DepthFormat(stencil), m_Width, m_Height);
            CountRenderbuffer(DepthFormat(stencil), 0);
            if (stencil)
            {
                qzgl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                 m_Renderbuffers[0]);
            }
            qzgl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Renderbuffers[0]);
        }
        return CheckStatus();
    }

    qzgl().glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffers[0]);
    // Takes the texture's own internal format, so that a colour resolve copies between like
    // formats.
    qzgl().glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_Samples, glTexture.GetFormats().internal_format, m_Width,
                                            m_Height);
    if (depth || stencil)
    {
        qzgl().glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffers[1]);
        if (depth)
        {
            qzgl().glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_Samples, DepthFormat(stencil), m_Width,
                                                    m_Height);
        }
    }
    qzgl().glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffers[1]);
    qzgl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffers[0]);
    if (depth || stencil)
    {
        if (stencil)
        {
            qzgl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                             m_Renderbuffers[1]);
        }
        if (depth)
        {
            qzgl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Renderbuffers[1]);
        }
    }
    // The resolve target must be complete too, or the pass end blits into nothing.
    qzgl().glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffers[0]);
    const bool resolveComplete = CheckStatus();
    qzgl().glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffers[1]);
    const bool complete = CheckStatus() && resolveComplete;
    // A driver may give more samples than asked for (the software rasteriser has four or none): the memory
    // figures count the ones it made.
    GLint made = 0;
    // GL_SAMPLES describes the framebuffer bound now, which is the multisampled one. On an
    // incomplete framebuffer the query is skipped, made stays 0 and the requested count is used.
    if (complete)
    {
        qzgl().glGetIntegerv(GL_SAMPLES, &made);
    }
    const int32_t samples = std::max(m_Samples, int32_t(made));
    CountRenderbuffer(glTexture.GetFormats().internal_format, samples);
    if (depth)
    {
        CountRenderbuffer(DepthFormat(stencil), samples);
    }
    return complete;
}

// Makes framebuffer i for face i, relying on the six GL face constants being consecutive from
// positive X: face 3, for instance, is negative Y. Stencil is attached only together with depth,
// and the last face's framebuffer stays bound for the caller's status check.
void qzrenderer_opengl_fbo::CreateCubemap(uint32_t textureName, bool depth, bool stencil)
{
    m_Framebuffers.assign(kCubeFaces, 0);
    qzgl().glGenFramebuffers(GLsizei(kCubeFaces), m_Framebuffers.data());
    // The faces are drawn one after another, each pass clearing depth and stencil first: one depth buffer serves
    // all six (a buffer each would be five more of the face's size, for nothing).
    m_Renderbuffers.assign(depth ? 1 : 0, 0);
    if (depth)
    {
        qzgl().glGenRenderbuffers(1, m_Renderbuffers.data());
        qzgl().glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffers[0]);
        qzgl().glRenderbufferStorage(GL_RENDERBUFFER, DepthFormat(stencil), m_Width, m_Height);
        CountRenderbuffer(DepthFormat(stencil), 0);
    }
    for (uint32_t face = 0; face < kCubeFaces; ++face)
    {
        qzgl().glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffers[face]);
        qzgl().glFramebufferTexture2D(GL_FRAMEBUFFER, m_AttachmentPoint, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                                      textureName, 0);
        if (!depth)
        {
            continue;
        }
        if (stencil)
        {
            qzgl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                             m_Renderbuffers[0]);
        }
        qzgl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Renderbuffers[0]);
    }
}

// Adds width × height × samples × bytes per sample to the shared figures and to m_CountedBytes, so
// that Release can subtract exactly what was added. A 1024 × 512 buffer with four samples counts
// 2,097,152 samples. A sample count of 0 is taken as 1, and negative sizes count as nothing.
void qzrenderer_opengl_fbo::CountRenderbuffer(uint32_t internalFormat, int32_t samples)
{
    const uint64_t bytes = uint64_t(std::max(m_Width, 0)) * uint64_t(std::max(m_Height, 0)) *
                           uint64_t(std::max(samples, 1)) * qzrenderer_memory::GetSampleBytes(internalFormat);
    m_CountedBytes += bytes;
    qzrenderer_memory::Add(qzrenderer_memory::kind::target_buffers, bytes);
}

// Attaches level 0 to the framebuffer bound at the time, at m_AttachmentPoint. On desktop GL an
// array texture is attached whole, as a layered attachment, so a shader can choose the layer it
// writes to.
void qzrenderer_opengl_fbo::AttachTexture(uint32_t textureName, uint32_t textureTarget)
{
    const context_facts facts = GetContextFacts();
    if (m_Texture->target == kFboTargetArray && !facts.es)
    {
        qzgl().glFramebufferTexture(GL_FRAMEBUFFER, m_AttachmentPoint, textureName, 0);
        return;
    }
    if (m_Texture->target == kFboTargetArray)
    {
        // No layered attachments here: every layer in turn, the last one stays.
        for (int32_t layer = 0; layer < m_Texture->depth; ++layer)
        {
            qzgl().glFramebufferTextureLayer(GL_FRAMEBUFFER, m_AttachmentPoint, textureName, 0, layer);
        }
        return;
    }
    qzgl().glFramebufferTexture2D(GL_FRAMEBUFFER, m_AttachmentPoint, textureTarget, textureName, 0);
}

void qzrenderer_opengl_fbo::DetachTexture(uint32_t textureTarget)
{
    const context_facts facts = GetContextFacts();
    if (m_Texture->target == kFboTargetArray && !facts.es)
    {
        qzgl().glFramebufferTexture(GL_FRAMEBUFFER, m_AttachmentPoint, 0, 0);
        return;
    }
    if (m_Texture->target == kFboTargetCube)
    {
        // All six faces use the same attachment point, so each call clears whatever face is
        // attached there, whichever one it was.
        for (uint32_t face = 0; face < kCubeFaces; ++face)
        {
            qzgl().glFramebufferTexture2D(GL_FRAMEBUFFER, m_AttachmentPoint, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0,
                                          0);
        }
        return;
    }
    qzgl().glFramebufferTexture2D(GL_FRAMEBUFFER, m_AttachmentPoint, textureTarget, 0, 0);
}

// Judges the framebuffer currently bound to GL_FRAMEBUFFER, so the caller must bind the one it
// means first. A status of 0, which GL returns when the check itself fails, lands in the default
// case and counts as incomplete.
bool qzrenderer_opengl_fbo::CheckStatus() const
{
    const GLenum status = qzgl().glCheckFramebufferStatus(GL_FRAMEBUFFER);
    switch (status)
    {
    case GL_FRAMEBUFFER_COMPLETE:
        return true;
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        qzsysdebug::Debug(true, kFboModule, "FBO incomplete attachment (%s)\n",
                          m_Texture.IsEmpty() ? qzstring_u8() : m_Texture->GetName());
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        qzsysdebug::Debug(true, kFboModule, "FBO missing attachment\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
        qzsysdebug::Debug(true, kFboModule, "FBO draw buffer\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
        qzsysdebug::Debug(true, kFboModule, "FBO read buffer\n");
        break;
    case GL_FRAMEBUFFER_UNSUPPORTED:
        qzsysdebug::Debug(true, kFboModule, "FBO format unsupported\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS:
        qzsysdebug::Debug(true, kFboModule, "FBO incomplete layer targets\n");
        break;
    default:
        qzsysdebug::Debug(true, kFboModule, "FBO unknown error\n");
        break;
    }
    return false;
}

uint32_t qzrenderer_opengl_fbo::GetMultisampleFramebuffer() const
{
    return m_Multisample && m_Framebuffers.size() > 1 ? m_Framebuffers[1] : 0;
}

// Chooses the multisampled framebuffer if there is one, else the first, and binds it before
// touching attachments, since those calls act on the bound framebuffer. An object without
// framebuffers binds 0, and one without a GL texture, such as a wrapper, stops after the bind.
void qzrenderer_opengl_fbo::BindForLayer(int32_t layer)
{
    uint32_t framebuffer = GetFirstFramebuffer();
    if (GetMultisampleFramebuffer() != 0)
    {
        framebuffer = GetMultisampleFramebuffer();
    }
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    // Without a cache there is no record of what is bound, so the bind is always made.
    if (cache == nullptr || cache->draw_framebuffer != framebuffer)
    {
        BindDrawFramebuffer(framebuffer);
    }
    const qzrenderer_opengl_texture* glTexture = GlTextureOf(m_Texture);
    if (glTexture == nullptr || layer < 0 || layer >= m_Texture->depth)
    {
        return;
    }
    if (m_Texture->target == kFboTargetCube || m_Texture->target == kFboTargetArray)
    {
        // For a cube map the layer number is the face number, so the first framebuffer is pointed
        // at the wanted face and the other five are not used here.
        qzgl().glFramebufferTextureLayer(GL_FRAMEBUFFER, m_AttachmentPoint, glTexture->GetTextureName(), 0, layer);
    }
}

// Width and height are in-out: they come back as the size really read. A request for 1023 pixels
// on a texture 1920 wide returns 1020, while a request for 3 stays 3. A wrapper made from a
// framebuffer name has size 0 and so returns false.
bool qzrenderer_opengl_fbo::ReadPixelsRGBA(int32_t& width, int32_t& height, qzlist<uint8_t>& pixels)
{
    width = std::clamp(width, 0, m_Width);
    height = std::clamp(height, 0, m_Height);
    // Whole pixel groups of four keep every row aligned for any pack alignment.
    if (width > 3)
    {
        width &= ~3;
    }
    pixels.Clear();
    if (width == 0 || height == 0 || m_Framebuffers.empty())
    {
        width = 0;
        height = 0;
        return false;
    }
    pixels.Resize(uint64_t(width) * uint64_t(height) * 4);
    // Binds only the read side, so the cached draw framebuffer stays correct. Index 0 is used even
    // on a multisampled object, because glReadPixels cannot read multisampled storage; the pixels
    // are those of the last resolve.
    qzgl().glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffers[0]);
    qzgl().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, &pixels[0]);
    qzgl().glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

bool qzrenderer_opengl_fbo::ReadPixelsRGB(int32_t& width, int32_t& height, qzlist<uint8_t>& pixels)
{
    if (!ReadPixelsRGBA(width, height, pixels))
    {
        return false;
    }
    const uint64_t count = uint64_t(width) * uint64_t(height);
    uint8_t* bytes = &pixels[0];
    // Packs in place from the front. The write position never passes the read position: pixel 2 is
    // read from bytes 8 to 10 and written to bytes 6 to 8, so no byte is overwritten before it has
    // been read.
    for (uint64_t i = 0; i < count; ++i)
    {
        bytes[i * 3 + 0] = bytes[i * 4 + 0];
        bytes[i * 3 + 1] = bytes[i * 4 + 1];
        bytes[i * 3 + 2] = bytes[i * 4 + 2];
    }
    pixels.Resize(count * 3);
    return true;
}

// Can be called repeatedly, since the lists end up empty and the byte count 0. The texture
// reference and the size members are kept; the callers replace or drop them.
void qzrenderer_opengl_fbo::Release()
{
    if (m_NonOwning)
    {
        return;
    }
    // Done before the context check, so the figures are corrected even when the GL objects are
    // already gone.
    qzrenderer_memory::Remove(qzrenderer_memory::kind::target_buffers, m_CountedBytes);
    m_CountedBytes = 0;
    // Without a context (the renderer went first) the names went with it.
    if (qzgl().glDeleteFramebuffers == nullptr || qzrenderer_opengl_statecache::Get() == nullptr)
    {
        m_Framebuffers.clear();
        m_Renderbuffers.clear();
        return;
    }
    if (!m_Renderbuffers.empty())
    {
        qzgl().glDeleteRenderbuffers(GLsizei(m_Renderbuffers.size()), m_Renderbuffers.data());
    }
    if (!m_Framebuffers.empty())
    {
        if (const qzrenderer_opengl_texture* glTexture = GlTextureOf(m_Texture))
        {
            for (uint32_t framebuffer : m_Framebuffers)
            {
                qzgl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
                DetachTexture(glTexture->GetTarget());
            }
        }
        // The loop leaves one of the doomed framebuffers bound, and the cache may name another. GL
        // can hand a deleted name out again, and a cache still holding it would make BindForLayer
        // skip a bind it needs.
        BindDrawFramebuffer(0);
        qzgl().glDeleteFramebuffers(GLsizei(m_Framebuffers.size()), m_Framebuffers.data());
    }
    m_Framebuffers.clear();
    m_Renderbuffers.clear();
}
