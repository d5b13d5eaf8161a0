#pragma once
#include "renderer/qzrenderer_fbo.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>
#include <vector>

class qzrenderer_opengl_texture;

// The GL framebuffers and renderbuffers behind a framebuffer record of the OpenGL back end: a texture (colour or
// depth) drawn into directly, or through a multisampled framebuffer that the render-pass end resolves into it, or
// one framebuffer per face of a cube map; or a wrapper over a framebuffer that exists already (the window's back
// buffer, a VR runtime's) that deletes nothing. Owned by its record; render thread, context current.
class qzrenderer_opengl_fbo : public qzrenderer_fbo
{
public:
    static constexpr int32_t kModeDepth = 2; // the texture is the depth attachment; other modes colour

    qzrenderer_opengl_fbo() = default;                        // owning; empty until Create
    explicit qzrenderer_opengl_fbo(uint32_t framebufferName); // non-owning, complete as it is
    ~qzrenderer_opengl_fbo() override;

    // Takes the texture over (the one held before is released) and builds the GL objects for it. multisampleMode:
    // 0 none, 2 four samples, 3 and 4 eight, any other two; a colour cube map ignores it. False (logged) when the
    // texture has no GL object, or when the framebuffer is incomplete: then the GL objects stay until Release.
    // Leaves framebuffer 0 bound.
    bool Create(const qztexture_ref& texture, int32_t mode, bool depth, bool stencil, int32_t multisampleMode);
    // A framebuffer of its own over a 2D colour texture that someone else owns (a VR runtime's swap-chain image):
    // the framebuffer is deleted with this object, the texture never. False (logged) when incomplete.
    bool CreateOverOutsideTexture(uint32_t textureName, int32_t width, int32_t height);
    // Binds the framebuffer drawn into (the multisampled one where there is one) and attaches the layer of a cube
    // map or array texture.
    void BindForLayer(int32_t layer);
    // Deletes the GL objects; nothing for a non-owning object.
    void Release();

    qztexture* GetColorTexture() override { return m_Texture.Get(); }

    const qztexture_ref* GetColorTextureReference() const override { return &m_Texture; }

    // The first framebuffer (the texture, resolved), clamped to the texture's size, a width above 3 rounded down to
    // a multiple of 4. False with nothing read when the clamped size is empty.
    bool ReadPixelsRGBA(int32_t& width, int32_t& height, qzlist<uint8_t>& pixels) override;
    bool ReadPixelsRGB(int32_t& width, int32_t& height, qzlist<uint8_t>& pixels) override;

    const qztexture_ref& GetTexture() const { return m_Texture; }

    int32_t GetWidth() const { return m_Width; }

    int32_t GetHeight() const { return m_Height; }

    int32_t GetSamples() const { return m_Samples; }

    bool IsMultisampled() const { return m_Multisample; }

    bool IsNonOwning() const { return m_NonOwning; }

    int32_t GetMode() const { return m_Mode; }

    uint32_t GetAttachmentPoint() const { return m_AttachmentPoint; }

    // The first is read from and resolved into; the second, on a multisampled object, is drawn into.
    const std::vector<uint32_t>& GetFramebuffers() const { return m_Framebuffers; }

    const std::vector<uint32_t>& GetRenderbuffers() const { return m_Renderbuffers; }

    uint32_t GetFirstFramebuffer() const { return m_Framebuffers.empty() ? 0 : m_Framebuffers[0]; }

    // The multisampled framebuffer drawn into; 0 when there is none.
    uint32_t GetMultisampleFramebuffer() const;

private:
    bool CreatePlain(const qzrenderer_opengl_texture& glTexture, bool depth, bool stencil);
    void CreateCubemap(uint32_t textureName, bool depth, bool stencil);
    void AttachTexture(uint32_t textureName, uint32_t textureTarget);
    // Counts a render buffer just stored in the renderer's memory figures: samples 0 for a plain one.
    void CountRenderbuffer(uint32_t internalFormat, int32_t samples);
    void DetachTexture(uint32_t textureTarget);
    bool CheckStatus() const;

    qztexture_ref m_Texture; // empty for a non-owning object
    int32_t m_Width = 0;     // pixels, the texture's when built
    int32_t m_Height = 0;    // pixels
    bool m_NonOwning = false;
    bool m_Multisample = false;
    int32_t m_Samples = 0;
    std::vector<uint32_t> m_Framebuffers;
    std::vector<uint32_t> m_Renderbuffers;
    int32_t m_Mode = 0;
    uint32_t m_AttachmentPoint = 0x8CE0; // GL_COLOR_ATTACHMENT0
    uint64_t m_CountedBytes = 0;         // of the render buffers, in the renderer's memory figures
};
