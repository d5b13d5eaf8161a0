#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/vulkan/qzrenderer_vulkan_image.h"
#include "renderer/vulkan/qzvk_api.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

class qzrenderer_vulkan;
class qzrenderer_vulkan_commandlist;
class qzrenderer_vulkan_texture;
struct qzrenderer_vulkan_attachmentclear;

// One image a framebuffer draws into: its Vulkan framebuffer and single-layer view; the image only for the swap
// chain's entries.
struct qzrenderer_vulkan_framebufferentry
{
    VkFramebuffer framebuffer = nullptr;
    VkImageView view = nullptr;
    VkImage image = nullptr;
};

// What the VR back end hands over to draw into one of its images; view receives a view of the image.
struct qzrenderer_vulkan_externalimage
{
    VkImage image = nullptr;
    VkFormat format = VK_FORMAT_UNDEFINED;
    uint32_t width = 0;
    uint32_t height = 0;
    VkImageView view = nullptr;
    // The layout the render pass leaves the image in: shader-readable unless the image's owner reads it otherwise.
    VkImageLayout final_layout = VkImageLayout(5);
};

// The Vulkan object behind a framebuffer record: render pass, one Vulkan framebuffer per layer or face (per
// swap-chain image for the swap chain), the textures it renders into and the multisample images it resolves from.
// Built once by its creator; rebuilt as a new object. Render thread only, but for the first-clear list it shares
// with the submission.
class qzrenderer_vulkan_framebuffer : public qzrenderer_fbo
{
public:
    static constexpr int32_t kAttachmentColor = 1;
    static constexpr int32_t kAttachmentDepth = 2;
    static constexpr uint32_t kMaxClearValues = 12;

    // Nothing is made: every member empty until a build fills it.
    qzrenderer_vulkan_framebuffer(qzrenderer_vulkan* owner, const qzstring_u8& objectName);
    // Waits for the queue, drops the pipelines made for its render pass and destroys what it made.
    ~qzrenderer_vulkan_framebuffer() override;

    qztexture* GetColorTexture() override { return main_texture.Get(); }

    const qztexture_ref* GetColorTextureReference() const override { return main_texture ? &main_texture : nullptr; }

    // The colour image in its memory order (this back end draws without a flip, so the first row is the
    // interface's bottom row). width and height are clamped to the target and written back. False (logged) for
    // an object without a colour texture or with a colour format of other than 4 bytes per pixel.
    bool ReadPixelsRGBA(int32_t& width, int32_t& height, qzlist<uint8_t>& pixels) override;
    bool ReadPixelsRGB(int32_t& width, int32_t& height, qzlist<uint8_t>& pixels) override;

    // The builders of framebuffers with textures of their own, each called once on a freshly constructed object:
    // they make the textures (registered in the texture cache as "<name>_attachment_..."), their images, views
    // and samplers, the multisample targets when the MSAA kind asks for more than one sample, the render pass and
    // one entry per layer or cube face, and queue the object's one first clear. False, with nothing made, for a
    // size of 0 or above the device's limits, a layer count of 0 or above its array limit and a cube map whose
    // faces are not square (logged); false too when an image, a depth format or the multisample targets cannot
    // be had. On false the caller deletes the object.
    // One colour texture of R8G8B8A8_UNORM.
    bool BuildColor(uint32_t targetWidth, uint32_t targetHeight, uint8_t msaaKind, bool mipmapped,
                    const qzstring_u8& targetName);
    // A colour texture of layers layers (format kind 6: four 32-bit floats, 9: four 16-bit floats, else
    // R8G8B8A8_UNORM) with a depth texture beside it; one entry per layer.
    bool BuildColorDepth(uint32_t targetWidth, uint32_t targetHeight, uint32_t layers, bool stencil, uint8_t msaaKind,
                         int32_t colorFormatKind, bool mipmapped, const qzstring_u8& targetName);
    // A colour cube map with a depth cube map; one entry per face.
    bool BuildCubemap(uint32_t faceWidth, uint32_t faceHeight, bool stencil, uint8_t msaaKind, bool mipmapped,
                      const qzstring_u8& targetName);
    // A depth texture array for shadow maps, sampled through a comparison sampler that follows the renderer's
    // depth direction; one entry per layer. Its failures are not logged.
    bool BuildDepthArray(uint32_t targetWidth, uint32_t targetHeight, uint32_t layers, const qzstring_u8& targetName);
    // The first clear of a queued record into commands: per layer a begin of the render pass, which clears every
    // attachment (colour to 0, 0, 0, 1, depth to 0) and leaves it in its final layout, and an end. Mip chains are
    // the caller's to make afterwards.
    static void RecordFirstClear(const qzrenderer_vulkan_attachmentclear& record, VkCommandBuffer commands);

    // Transient multisample colour (and, with a depth format other than 0, depth) target with its view. False
    // on a failure; what was made stays for the destructor.
    bool CreateMsaaTargets(uint32_t targetWidth, uint32_t targetHeight, VkFlags samples, VkFormat colorFormat,
                           VkFormat depthFormat);
    // The one-colour-attachment render pass that leaves its image ready to present. False (logged) on failure.
    bool CreateSwapChainRenderPass(uint32_t targetWidth, uint32_t targetHeight);
    // Render pass, view and one entry over an image the object does not own; the pass leaves it in the
    // description's final layout. Failures go through the fatal-result check.
    bool CreateForExternalImage(qzrenderer_vulkan_externalimage& external);
    // Begins the render pass on the entry (the acquired image's index for the swap chain), with a clear value per
    // attachment: the colour for colour attachments, depth 0 and stencil 0 for the others; at most 12. Appends to
    // the list when one is given, else records into commands.
    void BeginRenderPass(qzrenderer_vulkan_commandlist* list, VkCommandBuffer commands, uint32_t entryIndex,
                         const float clearColor[4]);
    // The clear values BeginRenderPass gives, written to values (room for kMaxClearValues); their count.
    uint32_t GatherClearValues(const float clearColor[4], VkClearValue* values) const;

    qzrenderer_vulkan* renderer = nullptr;
    bool swapchain = false;
    uint64_t swapchain_generation = 0; // of the swap chain its entries were made for
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t layer_count = 0;
    uint32_t level_count = 0;
    uint8_t msaa = 0;
    uint8_t flags = 0;
    qzlist<qzrenderer_vulkan_framebufferentry> entries;
    VkRenderPass render_pass = nullptr;
    qzlist<int32_t> attachment_kinds;
    VkFormat color_format = VK_FORMAT_UNDEFINED;
    qztexture_ref main_texture;
    qztexture_ref depth_texture;
    qzstring_u8 name;
    qzrenderer_vulkan_image msaa_color;
    VkImageView msaa_color_view = nullptr;
    qzrenderer_vulkan_image msaa_depth;
    VkImageView msaa_depth_view = nullptr;

private:
    bool ReadPixels(int32_t& readWidth, int32_t& readHeight, qzlist<uint8_t>& pixels, uint32_t bytesPerPixel);
};
