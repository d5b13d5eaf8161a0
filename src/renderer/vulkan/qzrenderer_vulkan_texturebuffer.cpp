/*
 * Creates uniform texel buffers and writes float or half-float values into them. Creation builds
 * the device buffer and its view inside a texture object, attaches that object to a texture
 * description and gives the description to the texture cache; the texel buffer keeps a reference
 * to it and the raw buffer handle. Both updates go back through that reference to the object,
 * check the byte range, then write into mapped memory or, where there is none, hand the data to
 * the staging upload. Their counts and offsets are in single values, not in texels.
 */
#include "renderer/vulkan/qzrenderer_vulkan_texturebuffer.h"

#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "renderer/vulkan/qzvk_api_pipelines.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <cstring>
#include <memory>
#include <utility>

namespace
{
constexpr qzstring_view kTexelBufferLogModule = "qzrenderer_vulkan";
constexpr int32_t kTexelBufferTarget = 5;
constexpr VkFlags kTexelBufferUsageUniformTexel = 0x4;
constexpr VkFlags kTexelBufferFeatureUniformTexel = 0x8;
constexpr VkStructureType kTexelBufferViewInfo = VkStructureType(13);

// Indexed by texel format, so the order of the rows matters. Row 2 describes four 32-bit floats in
// 16 bytes, row 5 four half floats in 8 bytes.
const qzrenderer_vulkan_texelformat kTexelFormats[] = {
    {VkFormat(100), 3, 4}, {VkFormat(103), 4, 8}, {VkFormat(109), 6, 16},
    {VkFormat(76), 7, 2},  {VkFormat(83), 8, 4},  {VkFormat(97), 9, 8},
};

// Null when the reference is empty or when the texture's renderer object is missing or of another
// class, so a single test in the updates covers all these cases.
qzrenderer_vulkan_texture* TexelBufferObjectOf(const qzrenderer_vulkan_texturebuffer& buffer)
{
    qztexture* texture = buffer.texture.Get();
    return texture != nullptr ? dynamic_cast<qzrenderer_vulkan_texture*>(texture->renderer_object.get()) : nullptr;
}

// The byte range of an update, refused (logged) when it overflows 32 bits or passes the buffer's end.
bool TexelBufferRangeFits(const qzrenderer_vulkan_texture& object, uint64_t offset, uint64_t count)
{
    // Testing both values against 32 bits first keeps the sum from wrapping and makes the callers'
    // later narrowing to uint32_t lossless. A range may end exactly at the buffer's end: offset 48
    // with count 16 fits a buffer of 64 bytes.
    if (offset > UINT32_MAX || count > UINT32_MAX || offset + count > object.buffer.size)
    {
        qzsysdebug::Debug(true, kTexelBufferLogModule, "(texture buffer copy overflow -> %u %u -> %u)\n",
                          uint32_t(offset), uint32_t(count), object.buffer.size);
        return false;
    }
    return true;
}

void TexelBufferInvalidType(const qztexture& texture)
{
    qzsysdebug::Debug(true, kTexelBufferLogModule,
                      "(error uploading data to texture '%s':  size=%ux%u  invalid type=%u)\n", texture.GetName(),
                      uint32_t(texture.width), uint32_t(texture.height), uint32_t(texture.type));
}

qzrenderer_vulkan_threadcontext* TexelBufferUploader(qzrenderer_vulkan& renderer,
                                                     qzrenderer_vulkan_drawcontext* drawContext)
{
    // Without a draw context the upload runs on the renderer's main context.
    return drawContext != nullptr ? drawContext->thread_context : renderer.main_context;
}
} // namespace

qzrenderer_vulkan_texelformat qzrenderer_vulkan_GetTexelFormat(int32_t texelFormat)
{
    if (texelFormat >= 0 && texelFormat < int32_t(std::size(kTexelFormats)))
    {
        return kTexelFormats[texelFormat];
    }
    // The 0 makes gl_TextureBufferCreate compute a size of 0 whatever the count.
    return {VkFormat(109), 6, 0};
}

qzrenderer_vulkan_texturebuffer::qzrenderer_vulkan_texturebuffer(qzrenderer_vulkan* owner,
                                                                 const qzstring_u8& bufferName, uint32_t elements,
                                                                 int32_t texelFormat)
    : element_count(elements)
    , renderer(owner)
    , texel_format(texelFormat)
    , name(bufferName)
{
}

qzrenderer_vulkan_texturebuffer::~qzrenderer_vulkan_texturebuffer()
{
    name = qzstring_u8();
    list.FreeAll();
    // The texture reference goes last: its release may destroy the description and hand the buffer over.
    texture.Release();
}

bool qzrenderer_vulkan::gl_TextureBufferCreate(const qzstring_u8& name, uint32_t count, int32_t format,
                                               std::unique_ptr<qzrenderer_texturebuffer>& buffer, bool dynamicData)
{
    // Cleared first, so that a failing return below leaves the caller with an empty pointer
    // instead of the former buffer.
    buffer.reset();
    auto created = std::make_unique<qzrenderer_vulkan_texturebuffer>(this, name, count, format);
    const qzrenderer_vulkan_texelformat texel = qzrenderer_vulkan_GetTexelFormat(format);
    // Widened before the multiplication: 300,000,000 texels of 16 bytes are 4,800,000,000 bytes,
    // which 32 bits would wrap to a small size. The limit below then refuses them.
    const uint64_t size = uint64_t(count) * texel.element_bytes;
    if (device == nullptr)
    {
        ErrorText("(texture buffer '%s' not made: no device)\n", name);
        return false;
    }
    if (size > UINT32_MAX)
    {
        ErrorText("(texture buffer '%s' too large)\n", name);
        return false;
    }
    // Owns the buffer and the view until it is moved into the description, so an early return
    // below lets the texture's destructor give back what was made so far.
    auto object = std::make_unique<qzrenderer_vulkan_texture>(this, 0, 0, 1, name);
    object->format = texel.format;
    object->type = qzrenderer_vulkan_texture::kTypeBuffer;
    qzstring_u8 bufferName = qzstring_u8::ConstructFromCString("buffer_texture::");
    bufferName.Append(name);
    // Dynamic data and integrated GPUs ask for memory the CPU can write directly, which is what
    // the mapped path of the updates relies on. Being host-coherent, it needs no flush after a
    // write.
    const bool hostVisible = dynamicData || device_properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
    const uint32_t memoryFlags = hostVisible
                                     ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                                     : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    // Transfer source too, so that the values can be copied out (captures, read-backs).
    if (!CreateBuffer(object->buffer, uint32_t(size),
                      kTexelBufferUsageUniformTexel | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                          VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                      memoryFlags, bufferName))
    {
        return false;
    }
    // A format's buffer features are listed apart from its image features, so a format that works
    // for sampled images may still be refused here.
    VkFormatProperties properties = {};
    qzvk.vkGetPhysicalDeviceFormatProperties(physical_device, texel.format, &properties);
    if ((properties.bufferFeatures & kTexelBufferFeatureUniformTexel) == 0)
    {
        Error("Provided format is not supported for a uniform texel buffer.\n");
        return false;
    }
    VkBufferViewCreateInfo viewInfo = {};
    viewInfo.sType = kTexelBufferViewInfo;
    viewInfo.buffer = object->buffer.buffer;
    viewInfo.format = texel.format;
    viewInfo.offset = 0;
    // The view spans the whole buffer, and its range decides how many texels shaders can address:
    // 16000 bytes of 16-byte texels make 1000.
    viewInfo.range = size;
    if (qzvk_Call<PFN_vkCreateBufferView_qz>(qzvk.vkCreateBufferView)(device, &viewInfo, nullptr,
                                                                      &object->buffer_view) != VK_SUCCESS)
    {
        object->buffer_view = nullptr;
        Error("Could not create buffer view.\n");
        return false;
    }
    // Read now because object is null once it has been moved into the description.
    const VkBuffer handle = object->buffer.buffer;

    qzlist<uint8_t> noPixels;
    qztexture description(texel.texture_type, kTexelBufferTarget, int32_t(count), 1, 1, 0, 0, 0, false, 1, 0.0f,
                          qzstring_path::ConstructFromBytes(name), noPixels);
    // From here on the buffer's lifetime follows the description in the texture cache. The handle
    // kept in created is a plain copy that owns nothing.
    description.renderer_object = std::move(object);
    description.UpdateTypeAndTargetText();
    qztexture_ref registered = qztexturecache::AdoptTexture(std::move(description));
    created->texture = std::move(registered);
    created->buffer = handle;
    buffer = std::move(created);
    return true;
}

void qzrenderer_vulkan::gl_TextureBufferUpdate(qzrenderer_state* ctx, qzrenderer_texturebuffer& buffer,
                                               const float* data, uint32_t count, uint32_t offset)
{
    auto* texelBuffer = dynamic_cast<qzrenderer_vulkan_texturebuffer*>(&buffer);
    qzrenderer_vulkan_texture* object = texelBuffer != nullptr ? TexelBufferObjectOf(*texelBuffer) : nullptr;
    if (object == nullptr || data == nullptr)
    {
        return;
    }
    // Cannot be null here, since the object was found through this same reference.
    const qztexture& texture = *texelBuffer->texture.Get();
    if (texture.type < 3 || texture.type > 9)
    {
        TexelBufferInvalidType(texture);
        return;
    }
    // The format the buffer was made with decides the width of a stored value. With four half
    // floats per texel, offset 8 and count 4 give bytes 16 to 23, which is texel 2.
    const bool halves = texelBuffer->texel_format >= 3 && texelBuffer->texel_format <= 5;
    const uint64_t elementBytes = halves ? 2 : 4;
    const uint64_t byteOffset = uint64_t(offset) * elementBytes;
    const uint64_t byteCount = uint64_t(count) * elementBytes;
    // The range is tested before the zero count, so an empty update beyond the end is still
    // logged, while one inside the buffer returns quietly.
    if (!TexelBufferRangeFits(*object, byteOffset, byteCount) || byteCount == 0)
    {
        return;
    }
    auto* mapped = static_cast<uint8_t*>(object->buffer.memory.mapped);
    // Mapped memory is written during the call: no command is recorded and ctx plays no part, so
    // the write has no place in the order of recorded commands.
    if (mapped != nullptr)
    {
        // The same conversion as the staged path, so the values do not depend on where the memory lies.
        if (halves)
        {
            qzrenderer_vulkan_PackHalfFloats(data, reinterpret_cast<uint16_t*>(mapped + byteOffset), count);
        }
        else
        {
            std::memcpy(mapped + byteOffset, data, byteCount);
        }
        return;
    }
    auto* drawContext = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    // The byte count is the size in the buffer, not that of the source: with halves set, 6 floats
    // take 24 bytes in data but 12 in the buffer.
    qzrenderer_vulkan_UploadBufferData(drawContext, TexelBufferUploader(*this, drawContext), halves, data,
                                       uint32_t(byteCount), uint32_t(byteOffset), object->buffer.buffer,
                                       "texbuf_float_upload");
}

// Takes values that are already 16 bits wide and copies them bit for bit, so unlike
// gl_TextureBufferUpdate it has no conversion on either path.
void qzrenderer_vulkan::gl_TextureBufferUpdate16(qzrenderer_state* ctx, qzrenderer_texturebuffer& buffer,
                                                 const uint16_t* data, uint32_t count, uint32_t offset)
{
    auto* texelBuffer = dynamic_cast<qzrenderer_vulkan_texturebuffer*>(&buffer);
    qzrenderer_vulkan_texture* object = texelBuffer != nullptr ? TexelBufferObjectOf(*texelBuffer) : nullptr;
    if (object == nullptr || data == nullptr)
    {
        return;
    }
    const qztexture& texture = *texelBuffer->texture.Get();
    // Types 7 to 9 are the half-float rows of kTexelFormats. A buffer of 32-bit floats is refused,
    // as two 16-bit values would otherwise land in each of its floats.
    if (texture.type < 7 || texture.type > 9)
    {
        TexelBufferInvalidType(texture);
        return;
    }
    const uint64_t byteOffset = uint64_t(offset) * 2;
    const uint64_t byteCount = uint64_t(count) * 2;
    if (!TexelBufferRangeFits(*object, byteOffset, byteCount) || byteCount == 0)
    {
        return;
    }
    auto* mapped = static_cast<uint8_t*>(object->buffer.memory.mapped);
    if (mapped != nullptr)
    {
        std::memcpy(mapped + byteOffset, data, byteCount);
        return;
    }
    auto* drawContext = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    qzrenderer_vulkan_UploadBufferData(drawContext, TexelBufferUploader(*this, drawContext), false, data,
                                       uint32_t(byteCount), uint32_t(byteOffset), object->buffer.buffer,
                                       "texbuf_u16_upload");
}
