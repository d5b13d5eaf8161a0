/*
 * Creates the OpenGL side of a texture, writes regions into it later and has its mip chain
 * rebuilt. Creation looks the type up in one table, attaches a renderer object to the texture,
 * sets the filters on the bound target and passes to one builder, chosen by type and target, which
 * allocates and fills the levels. Where texture storage is offered, the builders other than the 3D
 * one allocate immutable levels, else mutable ones. Updates and mip generation find the object
 * again through the texture and do nothing without it, so creation comes first. The uploaded size
 * that creation records decides which regions a batched update accepts.
 */
#include "renderer/opengl/qzrenderer_opengl_texturebuilder.h"

#include "core/memory/qzmemory.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "xgl/textures/qztexture.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr char kTextureBuilderModule[] = "qzrenderer_opengl_texturebuilder";

constexpr int32_t kTarget3d = 1;
constexpr int32_t kBuilderTargetCube = 2;
constexpr int32_t kBuilderTargetArray = 3;
constexpr int32_t kTarget1d = 4;
constexpr int32_t kBuilderTargetBuffer = 5;
// This and the next are row indexes of kTypes and have to move with its two depth rows.
constexpr int32_t kTypeDepth = 23;
constexpr int32_t kTypeDepthStencil = 24;
constexpr int32_t kDirectKind = kTarget1d; // updated straight through, never batched

constexpr GLenum kMaxAnisotropy = 0x84FE;
constexpr GLenum kRgbDxt1 = 0x83F0;
constexpr GLenum kRgbaDxt1 = 0x83F1;
constexpr GLenum kRgbaDxt3 = 0x83F2;
constexpr GLenum kRgbaDxt5 = 0x83F3;

// One row of the type table; internal 0 means the format serves as internal format too, supported false
// marks the types this platform cannot decode.
struct type_row
{
    bool supported;
    GLenum format;
    GLenum internal;
    GLenum dataType;
    // Twice the bytes of a texel, so that half a byte stays a whole number: 8 for GL_RGBA8 means 4
    // bytes, 1 for the DXT1 rows means half a byte.
    uint32_t bytesTimesTwo;
};

// clang-format off
constexpr type_row kTypes[qztexture::kTypeCount] = {
    {true, GL_RED, GL_R8, GL_UNSIGNED_BYTE, 2},
    {true, GL_RG, GL_RG8, GL_UNSIGNED_BYTE, 4},
    {true, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, 8},
    {true, GL_RED, GL_R32F, GL_FLOAT, 8},
    {true, GL_RG, GL_RG32F, GL_FLOAT, 16},
    {true, GL_RGB, GL_RGB32F, GL_FLOAT, 24},
    {true, GL_RGBA, GL_RGBA32F, GL_FLOAT, 32},
    {true, GL_RED, GL_R16F, GL_HALF_FLOAT, 4},
    {true, GL_RG, GL_RG16F, GL_HALF_FLOAT, 8},
    {true, GL_RGBA, GL_RGBA16F, GL_HALF_FLOAT, 16},
    {true, kRgbDxt1, 0, GL_UNSIGNED_BYTE, 1},
    {true, kRgbaDxt3, 0, GL_UNSIGNED_BYTE, 2},
    {true, kRgbaDxt5, 0, GL_UNSIGNED_BYTE, 2},
    {true, kRgbaDxt1, 0, GL_UNSIGNED_BYTE, 1},
    {true, GL_RED, GL_COMPRESSED_RED_RGTC1, GL_UNSIGNED_BYTE, 1},
    {true, GL_RG, GL_COMPRESSED_RG_RGTC2, GL_UNSIGNED_BYTE, 2},
    {false, 0, 0, 0, 0}, {false, 0, 0, 0, 0}, {false, 0, 0, 0, 0}, {false, 0, 0, 0, 0},
    {true, GL_COMPRESSED_RGB8_ETC2, 0, GL_UNSIGNED_BYTE, 1},
    {true, GL_COMPRESSED_RGB8_ETC2, 0, GL_UNSIGNED_BYTE, 1},
    {true, GL_COMPRESSED_RGBA8_ETC2_EAC, 0, GL_UNSIGNED_BYTE, 2},
    {true, GL_DEPTH_COMPONENT, 0, GL_FLOAT, 8},
    {true, GL_DEPTH_STENCIL, 0, GL_FLOAT, 8},
    {true, GL_RED_INTEGER, GL_R8UI, GL_UNSIGNED_BYTE, 2},
    {true, GL_RGBA, GL_RGBA32F, GL_UNSIGNED_BYTE, 32},
    {false, 0, 0, 0, 0},
};

// clang-format on

GLenum TargetOf(int32_t target)
{
    switch (target)
    {
    case kTarget3d:
        return GL_TEXTURE_3D;
    case kBuilderTargetCube:
        return GL_TEXTURE_CUBE_MAP;
    case kBuilderTargetArray:
        return GL_TEXTURE_2D_ARRAY;
    case kBuilderTargetBuffer:
        return GL_TEXTURE_BUFFER;
    // A 1D texture lands here too, as Create1d gives it a 2D image of height 1.
    default:
        return GL_TEXTURE_2D;
    }
}

// Side of the next mip level, rounded down but never below 1: 5 gives 2, and 1 stays 1 while the
// other side still shrinks.
int32_t Half(int32_t size)
{
    return std::max(size >> 1, 1);
}

// Holds the pixels of one level whole?
bool LevelFits(const qzlist<uint8_t>& pixels, uint64_t offset, uint64_t bytes)
{
    // The offset is tested first so that the subtraction cannot pass below zero, and the sum of
    // offset and bytes, which could overflow, is never formed. With 100 bytes held and offset 80,
    // 20 bytes fit and 21 do not.
    return offset <= pixels.GetCount() && bytes <= pixels.GetCount() - offset;
}

// Uploads one level of a 2D texture: into immutable storage, or allocating it.
void UploadLevel2d(bool storage, bool compressed, const qzrenderer_opengl_texture::formats& f, GLenum target,
                   int32_t level, int32_t width, int32_t height, uint32_t imageSize, const void* data)
{
    if (storage)
    {
        // The levels were allocated by glTexStorage2D already, so without data there is nothing
        // left to do; their contents stay undefined.
        if (data == nullptr)
        {
            return;
        }
        if (compressed)
        {
            qzgl().glCompressedTexSubImage2D(target, level, 0, 0, width, height, f.internal_format, GLsizei(imageSize),
                                             data);
        }
        else
        {
            qzgl().glTexSubImage2D(target, level, 0, 0, width, height, f.format, f.data_type, data);
        }
        return;
    }
    if (compressed)
    {
        qzgl().glCompressedTexImage2D(target, level, f.internal_format, width, height, 0, GLsizei(imageSize), data);
    }
    else
    {
        // Null data is allowed here: the level is then allocated with undefined contents.
        qzgl().glTexImage2D(target, level, GLint(f.internal_format), width, height, 0, f.format, f.data_type, data);
    }
}

// Allocates a single level without contents for a depth or depth-stencil texture, 2D or array.
// Pixel data of the texture is not read.
void CreateDepth(const qzrenderer_opengl& renderer, qztexture& texture, const qzrenderer_opengl_texture::formats& f,
                 bool storage)
{
    const bool depthOnly = texture.type == kTypeDepth;
    const bool es = renderer.GetCapabilities().profile_kind == qzrenderer_opengl_capabilities::profile::es_emulation;
    const GLenum target = texture.target == kBuilderTargetArray ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    const GLint filter = depthOnly && es ? GL_NEAREST : GL_LINEAR;
    texture.mip_count = 1;
    // Create has set a mip-mapping filter if the texture is mipmapped. With only one mutable level
    // that filter would leave the texture incomplete, so it is replaced here.
    qzgl().glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
    qzgl().glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
    qzgl().glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    qzgl().glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (depthOnly)
    {
        // Sampling returns the outcome of comparing the shader's reference with the stored depth.
        // With reversed depth nearer means larger, so the test passes at greater or equal instead
        // of less or equal.
        qzgl().glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        qzgl().glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, renderer.IsDepthReversed() ? GL_GEQUAL : GL_LEQUAL);
    }
    // Without data the type must still match the format: a packed one for depth with stencil.
    GLenum dataType = f.data_type;
    if (!depthOnly)
    {
        // The table holds GL_FLOAT for this type, which GL refuses together with GL_DEPTH_STENCIL.
        // The packed type follows the internal format GetFormats chose: 24-bit depth takes the
        // 24_8 type, 32-bit float depth the other.
        dataType = f.internal_format == GL_DEPTH24_STENCIL8 ? GL_UNSIGNED_INT_24_8 : GL_FLOAT_32_UNSIGNED_INT_24_8_REV;
    }
    if (target == GL_TEXTURE_2D_ARRAY)
    {
        if (storage)
        {
            qzgl().glTexStorage3D(target, 1, f.internal_format, texture.width, texture.height, texture.depth);
        }
        else
        {
            qzgl().glTexImage3D(target, 0, GLint(f.internal_format), texture.width, texture.height, texture.depth, 0,
                                f.format, dataType, nullptr);
        }
        return;
    }
    if (storage)
    {
        qzgl().glTexStorage2D(target, 1, f.internal_format, texture.width, texture.height);
    }
    else
    {
        qzgl().glTexImage2D(target, 0, GLint(f.internal_format), texture.width, texture.height, 0, f.format, dataType,
                            nullptr);
    }
}

// A 2D texture whose pixel data holds two or more levels: levels larger than the quality allows are left out,
// the first one kept becomes level 0.
void CreateSelectedLevels(const qzrenderer_opengl& renderer, qztexture& texture,
                          const qzrenderer_opengl_texture::formats& f, bool storage, int32_t quality, int32_t hardLimit)
{
    const bool compressed = qzrenderer_opengl_texturebuilder::IsCompressed(texture.type);
    // A negative quality means the caller has no wish of its own and the renderer's setting
    // applies.
    const int32_t q = quality < 0 ? renderer.GetMipLevelDrop() : quality;
    // limitP binds each level of any type. limitQ binds uncompressed levels throughout, but
    // compressed ones only among the first q levels.
    int32_t limitP = hardLimit;
    int32_t limitQ = hardLimit;
    if (q >= 3)
    {
        limitP = 1024;
        limitQ = 512;
    }
    else if (q == 1 || q == 2)
    {
        limitQ = 1024;
    }
    int32_t w = texture.width;
    int32_t h = texture.height;
    uint64_t offset = 0;
    int32_t uploaded = 0;
    int32_t allocated = 0;
    for (int32_t k = 0; k < texture.mip_count; ++k)
    {
        // Sizes are worked out from the halved sides, so the levels must lie in the pixel data
        // without gaps, largest first.
        const uint32_t size = qztexture_GetImageSize(w, h, texture.type);
        if (!LevelFits(texture.pixel_data, offset, size))
        {
            qzsysdebug::Debug(true, kTextureBuilderModule, "(texture '%s': pixel data ends in level %d)\n",
                              texture.GetName(), k);
            break;
        }
        const bool overQ = w > limitQ || h > limitQ;
        // With q 2 and a hard limit of 8192, an 8192 square compressed texture drops 8192 and 4096
        // and starts at 2048, because k has reached q. An uncompressed one drops 2048 as well and
        // starts at 1024.
        const bool skip = w > limitP || h > limitP || (!compressed && overQ) || (compressed && k < q && overQ);
        if (!skip)
        {
            if (uploaded == 0)
            {
                // Update measures its regions against this size, so it must be that of the level
                // which became level 0, not that of the full texture.
                texture.uploaded_width = uint32_t(w);
                texture.uploaded_height = uint32_t(h);
                if (storage)
                {
                    // Immutable storage cannot be resized, so it is allocated only once the first
                    // kept level is known, and its level count is taken from that size.
                    allocated = qztexture_GetLevelCount(w, h, texture.type);
                    qzgl().glTexStorage2D(GL_TEXTURE_2D, allocated, f.internal_format, w, h);
                }
            }
            UploadLevel2d(storage, compressed, f, GL_TEXTURE_2D, uploaded, w, h, size,
                          texture.pixel_data.begin() + offset);
            ++uploaded;
            // A level past the allocated storage would be a GL error. After 1 x 1 Half returns the
            // same size again, so the chain has to end here.
            if ((storage && uploaded >= allocated) || (w == 1 && h == 1))
            {
                break;
            }
        }
        // Skipped levels advance the offset too, since their bytes are still present in the pixel
        // data.
        offset += size;
        w = Half(w);
        h = Half(h);
    }
    // Immutable storage is complete through its own level count; a mutable texture needs the
    // highest level stated. Three uploaded levels have the indexes 0 to 2.
    if (!storage && uploaded > 0)
    {
        // Levels the data did not hold would leave the texture incomplete.
        qzgl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, uploaded - 1);
    }
}

// The source of an upload of zeros. The counted allocator takes zeroed blocks from calloc, which hands a large one
// straight from the kernel's zero pages: the driver reads them without this process writing, or faulting in, a byte.
struct counted_free
{
    // The block comes from qzmemory_Allocate and has to go back through the same allocator, not
    // through delete.
    void operator()(uint8_t* data) const { qzmemory_Free(data); }
};

using zero_block = std::unique_ptr<uint8_t, counted_free>;

// The returned handle owns the block. GL has taken what it needs from client memory when an upload
// call returns, so the handle may be dropped right after the last upload.
zero_block Zeros(uint64_t size)
{
    return zero_block(static_cast<uint8_t*>(qzmemory_Allocate(size, true)));
}

// Level 0 sizes up to this many texels get their mip chain filtered on the processor; larger ones from the driver.
constexpr uint64_t kMostFilteredTexels = 1024u * 1024u;

// The bytes of a texel of the 8-bit types whose chain is filtered here; 0 for the others.
uint32_t FilteredTexelBytes(int32_t type, const qzrenderer_opengl_texture::formats& f)
{
    // HalveLevel averages single bytes, so a type whose components are not bytes must not reach
    // it.
    if (f.data_type != GL_UNSIGNED_BYTE)
    {
        return 0;
    }
    switch (type)
    {
    case qztexture::kTypeR:
        return 1;
    case qztexture::kTypeRg:
        return 2;
    case qztexture::kTypeRgba:
        return 4;
    default:
        return 0;
    }
}

// The next level of a tightly packed 8-bit image: each texel the rounded mean of its 2 x 2 block, as the drivers
// filter; a side of one texel takes that texel twice, and at an odd size the last row or column is left out.
void HalveLevel(const uint8_t* source, int32_t width, int32_t height, uint32_t texelBytes, std::vector<uint8_t>& out)
{
    const int32_t halfWidth = Half(width);
    const int32_t halfHeight = Half(height);
    // source must not point into out: resize may move the storage, and the writes below would
    // overwrite texels still to be read. Create2d keeps two buffers for this reason.
    out.resize(uint64_t(halfWidth) * uint64_t(halfHeight) * texelBytes);
    const uint64_t rowBytes = uint64_t(width) * texelBytes;
    uint8_t* texel = out.data();
    for (int32_t y = 0; y < halfHeight; ++y)
    {
        // Clamping to the last row lets a height of 1 read row 0 twice. At height 5 there are two
        // result rows, reading rows 0 to 3, and row 4 is never read. The columns below work alike.
        const uint8_t* lower = source + uint64_t(std::min(2 * y, height - 1)) * rowBytes;
        const uint8_t* upper = source + uint64_t(std::min(2 * y + 1, height - 1)) * rowBytes;
        for (int32_t x = 0; x < halfWidth; ++x)
        {
            const uint64_t left = uint64_t(std::min(2 * x, width - 1)) * texelBytes;
            const uint64_t right = uint64_t(std::min(2 * x + 1, width - 1)) * texelBytes;
            // The 2 added before the shift rounds to nearest: 1, 2, 2, 2 sum to 7, and 9 >> 2
            // gives 2 where plain truncation would give 1.
            for (uint32_t c = 0; c < texelBytes; ++c)
            {
                *texel++ = uint8_t(
                    (uint32_t(lower[left + c]) + lower[right + c] + upper[left + c] + upper[right + c] + 2u) >> 2);
            }
        }
    }
}

// Builds a 2D texture from level 0 alone: from its pixels, or from zeros if it has none. Further
// levels are derived from level 0, on the processor or by the driver, and never read from the
// pixel data.
void Create2d(qztexture& texture, const qzrenderer_opengl_texture::formats& f, bool storage)
{
    const bool compressed = qzrenderer_opengl_texturebuilder::IsCompressed(texture.type);
    // The mipmapped flag decides here, not mip_count, and the chain runs down to the smallest
    // level the type allows.
    const int32_t levels = texture.mipmapped ? qztexture_GetLevelCount(texture.width, texture.height, texture.type) : 1;
    const uint32_t size = qztexture_GetImageSize(texture.width, texture.height, texture.type);
    zero_block zeros;
    const void* data = nullptr;
    if (texture.pixel_data.GetCount() == 0)
    {
        // Four bytes per component covers the float types as well; the image size is the lower
        // bound. A 256 x 256 texture of four components gets at least 1048576 bytes. The block
        // also serves the smaller levels further down.
        zeros = Zeros(std::max<uint64_t>(uint64_t(texture.width) * uint64_t(texture.height) *
                                             uint64_t(qztexture_GetComponentCount(texture.type)) * 4u,
                                         size));
        data = zeros.get();
    }
    else if (LevelFits(texture.pixel_data, 0, size))
    {
        data = texture.pixel_data.begin();
    }
    else
    {
        // Data too short for level 0 is not uploaded in part: data stays null, so an uncompressed
        // texture is allocated with undefined contents.
        qzsysdebug::Debug(true, kTextureBuilderModule, "(texture '%s': pixel data ends in level 0)\n",
                          texture.GetName());
    }
    if (storage)
    {
        qzgl().glTexStorage2D(GL_TEXTURE_2D, levels, f.internal_format, texture.width, texture.height);
    }
    else if (data == nullptr && compressed)
    {
        return; // a compressed level cannot be allocated without its blocks
    }
    UploadLevel2d(storage, compressed, f, GL_TEXTURE_2D, 0, texture.width, texture.height, size, data);
    // Without data level 0 is undefined, and filtering it would only spread undefined texels down
    // the chain.
    if (levels < 2 || data == nullptr)
    {
        return;
    }
    const uint32_t texelBytes = FilteredTexelBytes(texture.type, f);
    // Exactly 1024 x 1024 texels are still filtered here; one more row goes to the driver, as do
    // the float types, for which the byte count is 0.
    if (texelBytes == 0 || uint64_t(texture.width) * uint64_t(texture.height) > kMostFilteredTexels)
    {
        qzgl().glGenerateMipmap(GL_TEXTURE_2D);
        return;
    }
    // The chain is filtered here: a driver that draws mip maps (Mesa's software rasteriser) first compiles shaders
    // for it, a tenth of a second at start-up.
    std::vector<uint8_t> current;
    // The two buffers take turns: one holds the level being read while the other receives the
    // level below it.
    std::vector<uint8_t> next;
    const auto* source = static_cast<const uint8_t*>(data);
    int32_t width = texture.width;
    int32_t height = texture.height;
    for (int32_t level = 1; level < levels; ++level)
    {
        const int32_t nextWidth = Half(width);
        const int32_t nextHeight = Half(height);
        // Halving zeros gives zeros, so each level is uploaded straight from the zero block, which
        // is larger than any of them, and no filtering is needed.
        if (zeros == nullptr)
        {
            HalveLevel(source, width, height, texelBytes, next);
            // After the swap the new level is in current and the old one's memory is reused on the
            // next pass. source has to be set again, as it still points at the level just read.
            current.swap(next);
            source = current.data();
        }
        width = nextWidth;
        height = nextHeight;
        UploadLevel2d(storage, false, f, GL_TEXTURE_2D, level, width, height,
                      uint32_t(uint64_t(width) * uint64_t(height) * texelBytes), source);
    }
}

// Allocates the levels of the six faces without reading the texture's pixel data. With immutable
// storage the contents start undefined, with mutable levels they start as zeros.
void CreateCube(qztexture& texture, const qzrenderer_opengl_texture::formats& f, bool storage, uint32_t bytesTimesTwo)
{
    const int32_t levels = texture.mipmapped ? qztexture_GetLevelCount(texture.width, texture.height, texture.type) : 1;
    texture.mip_count = levels;
    if (storage)
    {
        qzgl().glTexStorage2D(GL_TEXTURE_CUBE_MAP, levels, f.internal_format, texture.width, texture.height);
        return;
    }
    // One block of the size of a level 0 face serves all faces and the smaller levels. GL_RGBA8
    // has 8 in the table, so 4 bytes a texel, and a 64 x 64 face takes 16385 bytes with the extra
    // one.
    const zero_block zeros =
        Zeros(uint64_t(texture.width) * uint64_t(texture.height) * std::max(bytesTimesTwo / 2u, 1u) + 1u);
    for (int32_t i = 0; i < levels; ++i)
    {
        for (GLenum face = 0; face < 6; ++face)
        {
            // The six face targets have consecutive values from positive X on, so adding the index
            // reaches each of them.
            qzgl().glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, i, GLint(f.internal_format),
                                std::max(texture.width >> i, 1), std::max(texture.height >> i, 1), 0, f.format,
                                f.data_type, zeros.get());
        }
    }
}

// Uploads whole levels, each holding all its layers. For arrays depth is the number of layers, so
// it stays the same from level to level while width and height halve.
void CreateArray(qztexture& texture, const qzrenderer_opengl_texture::formats& f, bool storage)
{
    const bool compressed = qzrenderer_opengl_texturebuilder::IsCompressed(texture.type);
    const int32_t levels = texture.mipmapped ? qztexture_GetLevelCount(texture.width, texture.height, texture.type) : 1;
    const int32_t layers = texture.depth;
    texture.mip_count = levels;
    const bool hasData = texture.pixel_data.GetCount() > 0;
    if (storage)
    {
        qzgl().glTexStorage3D(GL_TEXTURE_2D_ARRAY, levels, f.internal_format, texture.width, texture.height, layers);
        if (!hasData)
        {
            return;
        }
    }
    uint64_t offset = 0;
    for (int32_t i = 0; i < levels; ++i)
    {
        const int32_t w = std::max(texture.width >> i, 1);
        const int32_t h = std::max(texture.height >> i, 1);
        // The pixel data is read level by level, with the layers of one level next to each other,
        // not layer by layer with a chain each.
        const uint64_t bytes = uint64_t(qztexture_GetImageSize(w, h, texture.type)) * uint64_t(layers);
        const uint8_t* data = nullptr;
        if (hasData)
        {
            if (!LevelFits(texture.pixel_data, offset, bytes))
            {
                break; // the first level the pixels cannot fill ends the upload
            }
            data = texture.pixel_data.begin() + offset;
        }
        if (storage && compressed)
        {
            qzgl().glCompressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, i, 0, 0, 0, w, h, layers, f.internal_format,
                                             GLsizei(bytes), data);
        }
        else if (storage)
        {
            qzgl().glTexSubImage3D(GL_TEXTURE_2D_ARRAY, i, 0, 0, 0, w, h, layers, f.format, f.data_type, data);
        }
        else if (compressed)
        {
            if (data == nullptr)
            {
                break;
            }
            qzgl().glCompressedTexImage3D(GL_TEXTURE_2D_ARRAY, i, f.internal_format, w, h, layers, 0, GLsizei(bytes),
                                          data);
        }
        else
        {
            // Without pixels data is null and this only allocates, so the loop still runs through
            // all levels.
            qzgl().glTexImage3D(GL_TEXTURE_2D_ARRAY, i, GLint(f.internal_format), w, h, layers, 0, f.format,
                                f.data_type, data);
        }
        offset += bytes;
    }
}

// Uploads level 0 of a volume as mutable storage and leaves the smaller levels to the driver.
void Create3d(qztexture& texture, const qzrenderer_opengl_texture::formats& f)
{
    const uint64_t bytes =
        uint64_t(qztexture_GetImageSize(texture.width, texture.height, texture.type)) * uint64_t(texture.depth);
    // The slices must be present in full. Otherwise null is passed and the volume is allocated
    // with undefined contents, so GL never reads past the end of the pixels.
    const void* data = LevelFits(texture.pixel_data, 0, bytes) ? texture.pixel_data.begin() : nullptr;
    qzgl().glTexImage3D(GL_TEXTURE_3D, 0, GLint(f.format), texture.width, texture.height, texture.depth, 0, f.format,
                        GL_UNSIGNED_BYTE, data);
    if (texture.mipmapped)
    {
        qzgl().glGenerateMipmap(GL_TEXTURE_3D);
    }
}

// Stores a row of texels as a 2D image of height 1, with one level whatever the mipmapped flag
// says. A row the pixel data cannot fill is allocated but not written.
void Create1d(qztexture& texture, const qzrenderer_opengl_texture::formats& f, bool storage)
{
    texture.mip_count = 1;
    const uint32_t bytes = qztexture_GetImageSize(texture.width, 1, texture.type);
    const void* data = LevelFits(texture.pixel_data, 0, bytes) ? texture.pixel_data.begin() : nullptr;
    if (storage)
    {
        qzgl().glTexStorage2D(GL_TEXTURE_2D, 1, f.internal_format, texture.width, 1);
        if (data != nullptr)
        {
            qzgl().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width, 1, f.format, GL_UNSIGNED_BYTE, data);
        }
        return;
    }
    qzgl().glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internal_format), texture.width, 1, 0, f.format, GL_UNSIGNED_BYTE,
                        data);
}

// Null if the texture has no renderer object yet or one of another class; callers have to test for
// it.
qzrenderer_opengl_texture* ObjectOf(qztexture& texture)
{
    return dynamic_cast<qzrenderer_opengl_texture*>(texture.renderer_object.get());
}
} // namespace

uint32_t qzrenderer_opengl_texturebuilder::GetTarget(int32_t target)
{
    return TargetOf(target);
}

// The range covers the block-compressed rows of kTypes and the four unsupported rows among them.
// It has to be changed along with the table; the depth rows begin right after it.
bool qzrenderer_opengl_texturebuilder::IsCompressed(int32_t type)
{
    return type >= 10 && type <= 22;
}

// On false the outputs are left untouched. On true format, internal format and data type are set,
// but not the filter and wrap modes, which Create fills in itself.
bool qzrenderer_opengl_texturebuilder::GetFormats(int32_t type, int32_t version,
                                                  qzrenderer_opengl_texture::formats& glFormats,
                                                  uint32_t& bytesTimesTwo)
{
    // The range is tested before the table is indexed, so an unknown number from a texture is
    // refused rather than read out of bounds.
    if (type < 0 || type >= qztexture::kTypeCount || !kTypes[type].supported)
    {
        return false;
    }
    const type_row& row = kTypes[type];
    glFormats.format = row.format;
    glFormats.internal_format = row.internal != 0 ? row.internal : row.format;
    glFormats.data_type = row.dataType;
    // The depth types choose by version instead of taking the table's unsized format. A version of
    // 33 gives 32-bit float depth, but still 24-bit depth with 8-bit stencil, whose float form
    // starts at 40.
    if (type == kTypeDepth)
    {
        glFormats.internal_format = version < 30 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT32F;
    }
    else if (type == kTypeDepthStencil)
    {
        glFormats.internal_format = version < 40 ? GL_DEPTH24_STENCIL8 : GL_DEPTH32F_STENCIL8;
    }
    bytesTimesTwo = row.bytesTimesTwo;
    return true;
}

// False means an unsupported type, a side below 1 or no texture name. Pixel data that ends early
// is only logged or passed over and still returns true. quality and sizeLimit matter only for
// textures that bring two or more levels.
bool qzrenderer_opengl_texturebuilder::Create(const qzrenderer_opengl& renderer, qztexture& texture, int32_t quality,
                                              uint32_t sizeLimit)
{
    qzrenderer_opengl_texture::formats f;
    uint32_t bytesTimesTwo = 0;
    const bool known = GetFormats(texture.type, renderer.GetVersion(), f, bytesTimesTwo);
    if (!known || texture.width <= 0 || texture.height <= 0 || texture.depth <= 0)
    {
        qzsysdebug::Debug(true, kTextureBuilderModule,
                          "(texture '%s' not supported on this platform -> '%s' w=%d h=%d t=%d c=%d)\n",
                          texture.GetName(), texture.type_text, texture.width, texture.height, texture.type,
                          qztexture_GetComponentCount(texture.type));
        return false;
    }
    const GLenum target = TargetOf(texture.target);
    const bool nearest = texture.nearest != 0;
    f.filter = nearest ? GL_NEAREST : GL_LINEAR;
    f.wrap_s = texture.clamp_s == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    f.wrap_t = texture.clamp_t == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    auto object = std::make_unique<qzrenderer_opengl_texture>(&texture, target, f);
    const uint32_t name = object->GetTextureName();
    // The texture takes ownership before the name is tested, so after a failure it keeps an object
    // with name 0. Update and GenerateMipmaps test for that name.
    texture.renderer_object = std::move(object);
    if (name == 0)
    {
        qzsysdebug::Debug(true, kTextureBuilderModule, "(OpenGL threading error!))\n");
        return false;
    }
    if (renderer.GetCapabilities().debug_output && qzgl().glObjectLabel != nullptr)
    {
        const qzstring_u8 label = texture.GetName();
        qzgl().glObjectLabel(GL_TEXTURE, name, GLsizei(label.GetLength()), label.GetData());
    }
    // A buffer texture takes its texels from a GL buffer and has neither filters nor levels; the
    // parameter calls below would be errors for its target.
    if (target == GL_TEXTURE_BUFFER)
    {
        return true;
    }
    GLint minFilter = nearest ? GL_NEAREST : GL_LINEAR;
    if (texture.mipmapped)
    {
        // Only a mipmapped texture gets a filter that reads several levels, because that filter
        // needs a complete chain.
        minFilter = nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    }
    qzgl().glTexParameteri(target, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    qzgl().glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    // The smallest of the renderer's two limits and the caller's applies, 0 meaning that the
    // caller sets none: 8192, 16384 and a sizeLimit of 2048 give 2048.
    int32_t hardLimit = std::min(renderer.GetTextureSizeCap(), renderer.GetMaxTextureSize());
    if (sizeLimit != 0)
    {
        hardLimit = int32_t(std::min<uint32_t>(uint32_t(hardLimit), sizeLimit));
    }
    if (renderer.GetMaxAnisotropy() > 1.0f && texture.type != kTypeDepth)
    {
        // The wish is raised to at least 1, the lowest value GL accepts, and cut to what the
        // driver offers: 0 becomes 1, and 32 becomes 16 where 16 is the maximum.
        qzgl().glTexParameterf(target, kMaxAnisotropy,
                               std::min(std::max(texture.anisotropy, 1.0f), renderer.GetMaxAnisotropy()));
    }
    // Assumes level 0 is kept at full size; CreateSelectedLevels overwrites both when it drops
    // larger levels.
    texture.uploaded_width = uint32_t(texture.width);
    texture.uploaded_height = uint32_t(texture.height);
    const bool storage = renderer.GetCapabilities().texture_storage;
    // Rows are tightly packed. At GL's default alignment of 4, a row of three one-byte texels
    // would be read as four bytes and the following rows would shift.
    qzgl().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The type is tested before the target, so a depth array goes to CreateDepth and not to
    // CreateArray.
    if (texture.type == kTypeDepth || texture.type == kTypeDepthStencil)
    {
        CreateDepth(renderer, texture, f, storage);
    }
    else if (texture.target == kTarget3d)
    {
        Create3d(texture, f);
    }
    else if (texture.target == kBuilderTargetCube)
    {
        CreateCube(texture, f, storage, bytesTimesTwo);
    }
    else if (texture.target == kBuilderTargetArray)
    {
        CreateArray(texture, f, storage);
    }
    else if (texture.target == kTarget1d)
    {
        Create1d(texture, f, storage);
    }
    // A render target's texture comes without pixels: its whole chain is allocated empty, levels and all.
    else if (texture.mip_count >= 2 && texture.pixel_data.GetCount() != 0)
    {
        CreateSelectedLevels(renderer, texture, f, storage, quality, hardLimit);
    }
    else
    {
        Create2d(texture, f, storage);
    }
    // Puts back GL's default, so that uploads elsewhere do not inherit the tight packing.
    qzgl().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return true;
}

// Writes a region into level 0 or, with allLevels, into it and the levels below, whose data
// follows directly in the same block. data must stay valid until the call returns.
void qzrenderer_opengl_texturebuilder::Update(const qzrenderer_opengl& renderer, qztexture& texture, const void* data,
                                              int32_t x, int32_t y, int32_t width, int32_t height, int32_t layer,
                                              bool allLevels)
{
    qzrenderer_opengl_texture* object = ObjectOf(texture);
    if (object == nullptr || object->GetTextureName() == 0 || data == nullptr || x < 0 || y < 0)
    {
        return;
    }
    // Cuts the region at the right and bottom edges. A region that starts at or past an edge comes
    // out at zero or less and is dropped.
    width = std::min(width, texture.width - x);
    height = std::min(height, texture.height - y);
    if (width <= 0 || height <= 0)
    {
        return;
    }
    const bool dsa = renderer.GetCapabilities().direct_state_access;
    const qzrenderer_opengl_texture::formats& f = object->GetFormats();
    if (texture.target == kDirectKind)
    {
        qzgl().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Direct state access names the texture in the call and leaves the bindings alone; the
        // other path has to bind it to unit 0 first.
        if (dsa && qzgl().glTextureSubImage2D != nullptr)
        {
            qzgl().glTextureSubImage2D(object->GetTextureName(), 0, x, y, width, height, f.format, f.data_type, data);
        }
        else
        {
            object->BindToUnit(0);
            qzgl().glTexSubImage2D(object->GetTarget(), 0, x, y, width, height, f.format, f.data_type, data);
        }
        qzgl().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        return;
    }
    const bool layered = texture.target == kTarget3d || texture.target == kBuilderTargetArray;
    qzrenderer_opengl_uploadbatch& batch = object->BeginUploadBatch(layered, IsCompressed(texture.type));
    uint64_t offset = 0;
    for (int32_t level = 0;; ++level)
    {
        const uint32_t size = qztexture_GetImageSize(width, height, texture.type);
        // The sides of the level as stored, which can be smaller than the texture's own when
        // creation left out large levels.
        const int64_t levelWidth = std::max<int64_t>(int64_t(texture.uploaded_width) >> level, 1);
        const int64_t levelHeight = std::max<int64_t>(int64_t(texture.uploaded_height) >> level, 1);
        // With 1024 stored of a 2048 wide texture, a region 512 wide at x 768 passes the cut above
        // but ends at 1280 and is left out here. The 64-bit sums cannot overflow.
        if (int64_t(x) + width <= levelWidth && int64_t(y) + height <= levelHeight)
        {
            qzrenderer_opengl_uploadregion region;
            region.layer = layer;
            region.level = level;
            region.width = width;
            region.height = height;
            region.x = x;
            region.y = y;
            region.size = size;
            region.data = static_cast<const uint8_t*>(data);
            region.offset = offset;
            batch.Add(region);
        }
        // The level of 1 x 1 is the last one: a region of 8 x 2 goes through 8 x 2, 4 x 1, 2 x 1
        // and 1 x 1.
        if (!allLevels || (width < 2 && height < 2))
        {
            break;
        }
        width = Half(width);
        height = Half(height);
        // Counts levels that were not added as well, because the caller's data holds them all the
        // same.
        offset += size;
    }
    object->EndUploadBatch(dsa);
}

// Derives the smaller levels from level 0 as it stands, so it belongs after the updates that
// change level 0.
void qzrenderer_opengl_texturebuilder::GenerateMipmaps(const qzrenderer_opengl& renderer, qztexture& texture)
{
    qzrenderer_opengl_texture* object = ObjectOf(texture);
    if (object == nullptr || object->GetTextureName() == 0)
    {
        return;
    }
    if (renderer.GetCapabilities().direct_state_access && qzgl().glGenerateTextureMipmap != nullptr)
    {
        qzgl().glGenerateTextureMipmap(object->GetTextureName());
        return;
    }
    const qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    // glGenerateMipmap works on the texture bound to the active unit, so the texture is bound to
    // the unit the state cache holds as active, or to unit 0 without a cache.
    object->BindToUnit(cache != nullptr ? cache->active_texture_unit : 0);
    qzgl().glGenerateMipmap(object->GetTarget());
}
