#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_textureobject.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_image.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "renderer/vulkan/qzvk_api_pipelines.h"

#include <cstdint>

class qzrenderer_vulkan;
class qzrenderer_vulkan_commandlist;
class qzrenderer_vulkan_drawcontext;
class qzrenderer_vulkan_threadcontext;
class qztexture;

// What an upload makes of a texture before it touches the device: the image's shape, the copy regions into it
// and the bytes they read. Worked out by qzrenderer_vulkan_PlanTextureUpload; the upload then only follows it.
struct qzrenderer_vulkan_textureplan
{
    VkFormat format = VK_FORMAT_UNDEFINED;
    int32_t width = 0;
    int32_t height = 0;
    int32_t layers = 1;
    int32_t levels = 1;        // of the image
    int32_t source_levels = 1; // of the pixel data the walk visits
    int32_t image_type = 1;    // VK_IMAGE_TYPE_2D
    VkFlags image_flags = 0;   // cube-compatible for cube maps
    VkImageViewType view_type = VK_IMAGE_VIEW_TYPE_2D;
    uint32_t view_layers = 1;
    uint64_t data_size = 0;     // written back into the texture
    uint64_t needed_bytes = 0;  // of pixel data the levels and layers take, unpadded
    uint32_t byte_offset = 0;   // of the first region in the copied bytes
    uint32_t byte_count = 0;    // copied from there on
    uint32_t copied_levels = 0; // image levels that get data
    VkFlags final_stage = 0;    // the first shader stage that reads it
    qzlist<VkBufferImageCopy> regions;
};

// What a sub-image upload copies: at most 16 regions (one per level that fits the allocated texture), the bytes
// they read from first_offset on, and the stage that reads the texture afterwards.
struct qzrenderer_vulkan_regionplan
{
    static constexpr uint32_t kMaxRegions = 16;

    VkBufferImageCopy regions[kMaxRegions] = {};
    uint32_t region_count = 0;
    uint64_t first_offset = 0; // of the first included level in the pixel data
    uint64_t byte_count = 0;   // of the included levels
    VkFlags stage = 0;
};

// The Vulkan object behind a texture: its image with memory, the view and sampler shaders read it through, and
// for a texel buffer its buffer and buffer view. Its destructor hands the Vulkan objects to the renderer's release
// list, since frames in flight may still read them; a record without a renderer owns nothing.
class qzrenderer_vulkan_texture : public qzrenderer_textureobject
{
public:
    static constexpr int32_t kTypeBuffer = 26; // a texel buffer

    qzrenderer_vulkan_texture() = default;
    qzrenderer_vulkan_texture(qzrenderer_vulkan* owner, int32_t textureWidth, int32_t textureHeight,
                              int32_t textureLayers, const qzstring_u8& textureName);
    ~qzrenderer_vulkan_texture() override;

    // Makes the image, copies the texture's pixel data into it and creates sampler and view; writes the used
    // width, height and data size back into the texture. False (logged) when the texture cannot be made; a
    // half-filled object is then its creator's to delete. drawContext may be null: the copy then goes through the
    // thread context's staging holder, inside a staging bracket.
    bool Upload(qzrenderer_vulkan_threadcontext* threadContext, qzrenderer_vulkan_drawcontext* drawContext,
                qztexture& texture);

    // Pixels for a width × height rectangle at (x, y) of one layer: level 0 only, or with withMipmaps every level
    // of the chain one after the other in data (levels larger than the allocated texture are skipped). Recorded
    // on the draw context, else on the thread context's staging holder. False (logged) for a rectangle outside
    // the texture; true without a copy when no level fits.
    bool UploadRegion(qzrenderer_vulkan_threadcontext* threadContext, qzrenderer_vulkan_drawcontext* drawContext,
                      const qztexture& texture, int32_t x, int32_t y, int32_t layer, int32_t regionWidth,
                      int32_t regionHeight, bool withMipmaps, const void* data);
    // Fills levels 1 and up from level 0 by linear blits, level 0 being in the shader-read layout; into list when
    // given, else straight into commands. Leaves every level in the shader-read layout.
    void GenerateMipmaps(VkCommandBuffer commands, qzrenderer_vulkan_commandlist* list);

    // What descriptor sets and their cache know the texture by: its image, or its buffer when it has none.
    uint64_t GetResourceHandle() const
    {
        return image.image != nullptr ? uint64_t(reinterpret_cast<uintptr_t>(image.image))
                                      : uint64_t(reinterpret_cast<uintptr_t>(buffer.buffer));
    }

    qzrenderer_vulkan* renderer = nullptr;
    qzrenderer_vulkan_image image;
    VkFormat format = VkFormat(0);
    VkSampler sampler = nullptr;
    VkImageView view = nullptr;
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
    qzrenderer_vulkan_buffer buffer;
    VkBufferView buffer_view = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t layers = 0;
    int32_t levels = 0;
    int32_t type = 2; // the texture type of the texture it stands for
    qzstring_u8 name;
};

// A released texture's Vulkan objects, kept in the renderer's list until the frames that may read them are done.
struct qzrenderer_vulkan_texturerelease
{
    qzrenderer_vulkan_texturerelease() = default;
    // Takes the texture's image, sampler, view, buffer and buffer view (the texture keeps none) and stamps the
    // renderer's frame counter.
    qzrenderer_vulkan_texturerelease(qzrenderer_vulkan* owner, qzrenderer_vulkan_texture& texture);
    qzrenderer_vulkan_texturerelease(const qzrenderer_vulkan_texturerelease&) = delete;
    qzrenderer_vulkan_texturerelease& operator=(const qzrenderer_vulkan_texturerelease&) = delete;

    // Anything still held is destroyed; a record that Destroy emptied holds nothing.
    ~qzrenderer_vulkan_texturerelease() { Destroy(); }

    // Exchanges every field with the other record.
    void Swap(qzrenderer_vulkan_texturerelease& other) noexcept;
    // Destroys buffer view, image view and sampler, then releases the buffer and the image; the record is empty
    // afterwards. Only once no submitted frame uses them.
    void Destroy();

    qzrenderer_vulkan* renderer = nullptr;
    qzrenderer_vulkan_image image;
    VkSampler sampler = nullptr;
    VkImageView view = nullptr;
    qzrenderer_vulkan_buffer buffer;
    VkBufferView buffer_view = nullptr;
    uint64_t frame = 0;
    qzstring_u8 name;
};

// The regions of a sub-image upload of the object, whose allocated size is allocatedWidth × allocatedHeight.
void qzrenderer_vulkan_PlanRegionUpload(const qzrenderer_vulkan_texture& object, int32_t textureType,
                                        uint32_t allocatedWidth, uint32_t allocatedHeight, int32_t x, int32_t y,
                                        int32_t layer, int32_t regionWidth, int32_t regionHeight, bool withMipmaps,
                                        qzrenderer_vulkan_regionplan& plan);

// The Vulkan format of a texture type; VK_FORMAT_UNDEFINED for a type that cannot be uploaded.
VkFormat qzrenderer_vulkan_TextureFormat(int32_t type);

// The upload's plan for a texture: maxSize and rendererShift are the renderer's maximum texture size and level
// reduction, constructedWidth and constructedHeight the object's size before the upload. False when the texture
// has no format or a size or layer count the image cannot take (logged).
bool qzrenderer_vulkan_PlanTextureUpload(const qztexture& texture, int32_t constructedWidth, int32_t constructedHeight,
                                         int32_t maxSize, int32_t rendererShift, uint32_t maxLayers,
                                         qzrenderer_vulkan_textureplan& plan);

// Buffer-to-image copies need offsets that are multiples of 4: the pixel data with every image padded to one.
// Empty when no image needs padding (the data is then used as it is). counted is set to the levels to copy. Never
// reads past the data: an image the data does not hold ends the list.
qzlist<uint8_t> qzrenderer_vulkan_PadTextureLevels(int32_t type, int32_t width, int32_t height, int32_t layers,
                                                   int32_t levels, int32_t sourceWidth, int32_t sourceHeight,
                                                   int32_t sourceLevels, const qzlist<uint8_t>& data, int32_t& counted);
