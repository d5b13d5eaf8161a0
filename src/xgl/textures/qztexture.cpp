/*
 * Describes one image, translates its format and shape between numbers and the texts files use,
 * and computes image sizes and mip level counts. UpdateTypeAndTargetText goes from numbers to
 * texts and ParseTypeAndTargetText goes back. A type number is an index into the parallel tables
 * for texts, components and texel bytes, and also appears as a literal in the code below, so
 * renumbering means changing all of these together. Chain sizes are sums of image sizes over the
 * level count, in 64 bits that saturate; the 32-bit forms cut those results down.
 */
#include "xgl/textures/qztexture.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer_textureobject.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// clang-format off
const char* const kTypeTexts[qztexture::kTypeCount] = {
    "type_r", "type_rg", "type_rgba", "type_r_32f", "type_rg_32f", "type_rgb_32f", "type_rgba_32f", "type_r_16f",
    "type_rg_16f", "type_rgba_16f", "type_rgb_s3tc_dxt1", "type_rgba_s3tc_dxt3", "type_rgba_s3tc_dxt5",
    "type_rgba_s3tc_dxt1", "type_r_rgtc1", "type_rg_rgtc2", "type_rgb_pvrtc_4bppv1", "type_rgba_pvrtc_4bppv1",
    "type_rgb_pvrtc_2bppv1", "type_rgba_pvrtc_2bppv1", "type_rgb_etc1", "type_rgb_etc2", "type_rgba_etc2",
    "type_depthmap", "type_depthmap_stencil", "type_r_8ui", "type_buffer", "type_basisu",
};

const char* const kTargetTexts[qztexture::kTargetCount] = {
    "target_2d", "target_3d", "target_cubemap", "target_2d_array", "target_1d", "target_buffer",
};

// Indexed by type like kTypeTexts: entry 10, type_rgb_s3tc_dxt1, has 3 components and entry 13,
// its rgba sibling, has 4.
const int32_t kComponents[qztexture::kTypeCount] = {
    1, 2, 4, 1, 2, 3, 4, 1, 2, 4, 3, 4, 4, 4, 1, 2, 3, 4, 3, 4, 3, 3, 4, 1, 2, 1, 1, 4,
};

// Bytes per texel of the uncompressed types; 0 marks a block or PVRTC format.
const uint32_t kTexelBytes[qztexture::kTypeCount] = {
    1, 2, 4, 4, 8, 12, 16, 2, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 1, 1, 4,
};

// Texts the reader accepts beside the current ones; files written by older tools use them.
struct older_text
{
    const char* text;
    // Index into kTypeTexts.
    int32_t type;
};

// Searched only after the current texts fail. Several texts may share a type: type_alpha and
// type_1d_red both give 0.
const older_text kOlderTypeTexts[] = {
    {"type_alpha", 0}, {"type_1d_red", 0}, {"type_1d_rgb_32f", 5}, {"type_1d_rgba_32f", 6},
    {"type_1d_rgba_16f", 9}, {"type_1d_comp_s3tc_dxt1_rgb", 10}, {"type_1d_comp_s3tc_dxt3_rgba", 11},
    {"type_1d_comp_s3tc_dxt5_rgba", 12}, {"type_1d_comp_s3tc_dxt1_rgba", 13}, {"type_1d_comp_red_rgtc1", 14},
    {"type_1d_comp_rg_rgtc2", 15}, {"type_1d_comp_rgb_pvrtc_4bppv1", 16}, {"type_1d_comp_rgba_pvrtc_4bppv1", 17},
    {"type_1d_comp_rgb_pvrtc_2bppv1", 18}, {"type_1d_comp_rgba_pvrtc_2bppv1", 19}, {"type_1d_comp_etc1_rgb", 20},
    {"type_1d_comp_etc2_rgb", 21}, {"type_1d_comp_etc2_rgba", 22}, {"type_1d_depthmap", 23},
    {"type_1d_buffer", 26},
};

// clang-format on

// Made from memory only: a file naming one of these is reported as unknown.
bool IsMemoryOnlyType(int32_t type)
{
    // In kTypeTexts these are type_r_32f, type_rg_32f, type_r_16f, type_rg_16f,
    // type_depthmap_stencil and type_r_8ui.
    return type == 3 || type == 4 || type == 7 || type == 8 || type == 24 || type == 25;
}

bool TextEquals(const qzstring_u8& text, const char* literal)
{
    // Comparing lengths first keeps memcmp inside both buffers and makes the match a whole one:
    // "type_rgb" does not match "type_rgba".
    const uint64_t length = std::strlen(literal);
    return text.GetLength() == length && std::memcmp(text.GetData(), literal, length) == 0;
}

// Texel counts stay below 2^62 (two int32 sides), but 8 to 16 bytes each can pass 2^64: a wrapped size would
// let a hostile file's short data pass for a huge image, so sizes stop at the largest value instead.
uint64_t SaturatedProduct(uint64_t texels, uint64_t bytesPerTexel)
{
    // Tested by division because the product itself could already have wrapped. bytesPerTexel must
    // not be 0; callers pass 4 or a table entry they have checked. 2^61 texels of 16 bytes stop at
    // UINT64_MAX.
    return texels > UINT64_MAX / bytesPerTexel ? UINT64_MAX : texels * bytesPerTexel;
}

uint64_t SaturatedSum(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Groups of three bytes each followed by an opaque alpha; one or two trailing bytes that make no texel
// are dropped rather than padded into a texel the sizes do not count.
void WidenRgbToRgba(qzlist<uint8_t>& pixels)
{
    // 7 bytes give 2 texels and 8 bytes of output; the seventh byte is dropped.
    const uint64_t texels = pixels.count / 3;
    // A separate list, since writing four bytes for three read would overwrite texels in place
    // before they are read.
    qzlist<uint8_t> wide;
    wide.Resize(texels * 4);
    for (uint64_t i = 0; i < texels; ++i)
    {
        wide[4 * i + 0] = pixels[3 * i + 0];
        wide[4 * i + 1] = pixels[3 * i + 1];
        wide[4 * i + 2] = pixels[3 * i + 2];
        wide[4 * i + 3] = 255;
    }
    pixels.Swap(wide);
}
} // namespace

qztexture::qztexture(int32_t textureType, int32_t textureTarget, int32_t textureWidth, int32_t textureHeight,
                     int32_t textureDepth, int32_t textureNearest, int32_t clampS, int32_t clampT, bool isMipmapped,
                     int32_t mipCount, float textureAnisotropy, const qzstring_path& textureName,
                     qzlist<uint8_t>& pixels)
    : type(textureType)
    , target(textureTarget)
    , width(textureWidth)
    , height(textureHeight > 0 ? textureHeight : 1)
    , depth(textureDepth > 0 ? textureDepth : 1)
    , nearest(textureNearest)
    , clamp_s(clampS)
    , clamp_t(clampT)
    , anisotropy(textureAnisotropy)
    , mipmapped(isMipmapped)
    , mip_count(mipCount)
    , name(textureName)
{
    pixel_data.Swap(pixels);
    UpdateTypeAndTargetText();
}

// Written out by hand because std::mutex cannot be moved; a field added to the class has to be
// added here too, or it silently keeps its default.
qztexture::qztexture(qztexture&& other) noexcept
    : type(other.type)
    , target(other.target)
    , type_text(std::move(other.type_text))
    , target_text(std::move(other.target_text))
    , width(other.width)
    , height(other.height)
    , depth(other.depth)
    , uploaded_width(other.uploaded_width)
    , uploaded_height(other.uploaded_height)
    , nearest(other.nearest)
    , clamp_s(other.clamp_s)
    , clamp_t(other.clamp_t)
    , uv_scale(other.uv_scale)
    , anisotropy(other.anisotropy)
    , mipmapped(other.mipmapped)
    , mip_count(other.mip_count)
    , level_reduction(other.level_reduction)
    , name(std::move(other.name))
    , spare(other.spare)
    , load_failed(other.load_failed)
    , renderer_object(std::move(other.renderer_object))
{
    pixel_data.Swap(other.pixel_data);
}

qztexture::~qztexture()
{
    // The device object may refer to the pixels' sizes; it goes first.
    renderer_object.reset();
}

void qztexture::UpdateTypeAndTargetText()
{
    if (target >= 0 && target < kTargetCount)
    {
        target_text = qzstring_u8::ConstructFromCString(kTargetTexts[target]);
    }
    if (type >= 0 && type < kTypeCount)
    {
        type_text = qzstring_u8::ConstructFromCString(kTypeTexts[type]);
    }
}

// Both values get their defaults first, so each way out leaves a valid type and target. Current
// texts are tried before older ones, and the texts themselves are not rewritten: an older name
// stays in type_text.
void qztexture::ParseTypeAndTargetText()
{
    target = kTarget2d;
    for (int32_t i = 0; i < kTargetCount; ++i)
    {
        if (TextEquals(target_text, kTargetTexts[i]))
        {
            target = i;
            break;
        }
    }

    type = kTypeRgba;
    for (int32_t i = 0; i < kTypeCount; ++i)
    {
        // Skipping these types lets their texts run on to the log line at the end, with type_rgba
        // kept.
        if (!IsMemoryOnlyType(i) && TextEquals(type_text, kTypeTexts[i]))
        {
            type = i;
            return;
        }
    }
    for (const older_text& older : kOlderTypeTexts)
    {
        if (TextEquals(type_text, older.text))
        {
            type = older.type;
            return;
        }
    }
    if (TextEquals(type_text, "type_rgb"))
    {
        // type is already kTypeRgba from above. The pixels must be loaded by now, and the method
        // must run once per load: type_text still says "type_rgb", so a second call would widen
        // again.
        WidenRgbToRgba(pixel_data);
        return;
    }
    const qzstring_u8 textureName = GetName();
    qzsysdebug::Debug(true, "qzxgl", "(unknown typename '%s' for texture '%s')\n", type_text, textureName);
}

qzstring_u8 qztexture::GetName() const
{
    qzstring_u8 result;
    result.Reserve(name.GetLength());
    for (char16_t unit : name)
    {
        result.AppendChar(unit < 256 ? char(unit) : '?');
    }
    return result;
}

int32_t qztexture_GetComponentCount(int32_t type)
{
    return type >= 0 && type < qztexture::kTypeCount ? kComponents[type] : 4;
}

uint64_t qztexture_GetImageSize64(int32_t width, int32_t height, int32_t type)
{
    // Negative sides become 0 before the cast; -1 cast directly would be 2^64 - 1.
    const uint64_t w = width > 0 ? uint64_t(width) : 0;
    const uint64_t h = height > 0 ? uint64_t(height) : 0;
    if (type < 0 || type >= qztexture::kTypeCount)
    {
        return SaturatedProduct(w * h, 4);
    }
    if (kTexelBytes[type] != 0)
    {
        return SaturatedProduct(w * h, kTexelBytes[type]);
    }
    // Reached only by types whose kTexelBytes entry is 0.
    switch (type)
    {
    case 16:
    case 17:
        // 4 bits per texel with sides of at least 8, rounded up to whole bytes: a 4 × 4 image
        // takes 8 × 8 × 4 / 8 = 32 bytes.
        return (std::max<uint64_t>(w, 8) * std::max<uint64_t>(h, 8) * 4 + 7) / 8;
    case 18:
    case 19:
        // 2 bits per texel with a width of at least 16 and a height of at least 8, so the smallest
        // size is again 32 bytes.
        return (std::max<uint64_t>(w, 16) * std::max<uint64_t>(h, 8) * 2 + 7) / 8;
    case 11:
    case 12:
    case 15:
    case 22:
        // Partial blocks count as whole ones: 5 × 5 texels need 2 × 2 blocks, 64 bytes.
        return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    default: // 10, 13, 14, 20, 21: 8-byte blocks
        return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    }
}

uint32_t qztexture_GetImageSize(int32_t width, int32_t height, int32_t type)
{
    // Keeps the low 32 bits: 65536 × 65536 texels of one byte give 0, so size checks need the
    // 64-bit form.
    return uint32_t(qztexture_GetImageSize64(width, height, type));
}

int32_t qztexture_GetLevelCount(int32_t width, int32_t height, int32_t type)
{
    int32_t levels = 1;
    // The longer side sets the count, while a side that has reached 1 stays there: 256 × 64 halves
    // eight times and has 9 levels.
    for (int32_t w = width, h = height; w >= 2 || h >= 2; ++levels)
    {
        w = w >= 2 ? w / 2 : w;
        h = h >= 2 ? h / 2 : h;
    }
    if (type == 20 || type == 21 || type == 22)
    {
        // ETC chains stop two levels early; a texture smaller than 4 texels keeps its one level.
        levels = std::max(levels - 2, 1);
    }
    return levels;
}

uint64_t qztexture_GetDataSize64(int32_t width, int32_t height, int32_t type, bool withMips)
{
    if (!withMips)
    {
        return qztexture_GetImageSize64(width, height, type);
    }
    // An 8 × 8 type_rgb_s3tc_dxt1 image has 4 levels of 32, 8, 8 and 8 bytes, 56 in all, as the
    // levels below 4 × 4 still fill one block. As type_rgb_etc1 it has 2 levels and 40 bytes.
    const int32_t levels = qztexture_GetLevelCount(width, height, type);
    uint64_t total = 0;
    int32_t w = width;
    int32_t h = height;
    for (int32_t level = 0; level < levels; ++level)
    {
        total = SaturatedSum(total, qztexture_GetImageSize64(w, h, type));
        // Kept at 1 so that the short side of an oblong image does not reach 0 and make the
        // remaining levels count as empty.
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    return total;
}

uint32_t qztexture_GetDataSize(int32_t width, int32_t height, int32_t type, bool withMips)
{
    return uint32_t(qztexture_GetDataSize64(width, height, type, withMips));
}
