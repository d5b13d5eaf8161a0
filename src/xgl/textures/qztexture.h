#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>
#include <memory>
#include <mutex>

class qzrenderer_textureobject;

// One image resource for the renderer: pixel format, shape, sizes, sampling, name, the pixel data held in
// memory and, once created, the renderer's own object. Shared through qztexture_ref and found by name in
// qztexturecache. Written only by the thread that makes or loads it, under its lock, before the renderer
// sees it; afterwards read by the renderer.
class qztexture
{
public:
    // Texture types: the pixel format. Values are shared with the renderer.
    static constexpr int32_t kTypeR = 0;
    static constexpr int32_t kTypeRg = 1;
    static constexpr int32_t kTypeRgba = 2;
    static constexpr int32_t kTypeRgbS3tcDxt1 = 10;
    static constexpr int32_t kTypeRgbaS3tcDxt5 = 12;
    static constexpr int32_t kTypeRgbaS3tcDxt1 = 13;
    static constexpr int32_t kTypeRgbEtc1 = 20;
    static constexpr int32_t kTypeRgbaEtc2 = 22;
    static constexpr int32_t kTypeBasisu = 27;
    static constexpr int32_t kTypeCount = 28;
    // Targets: the shape.
    static constexpr int32_t kTarget2d = 0;
    static constexpr int32_t kTargetCount = 6;

    // Height and depth below 1 become 1; anisotropy is stored as given. Takes the pixels over (pixels is left
    // empty) and sets both texts from the values.
    qztexture(int32_t textureType, int32_t textureTarget, int32_t textureWidth, int32_t textureHeight,
              int32_t textureDepth, int32_t textureNearest, int32_t clampS, int32_t clampT, bool isMipmapped,
              int32_t mipCount, float textureAnisotropy, const qzstring_path& textureName, qzlist<uint8_t>& pixels);
    // Moves every field; the source loses its pixels and renderer object, and the target has its own lock.
    qztexture(qztexture&& other) noexcept;
    qztexture(const qztexture&) = delete;
    qztexture& operator=(const qztexture&) = delete;
    ~qztexture(); // renderer object first, then the pixels and texts

    // Both texts from the values; a value outside its table leaves that text as it is.
    void UpdateTypeAndTargetText();
    // Both values from the texts (older type texts accepted; "type_rgb" widens the pixels to RGBA). An unknown
    // type text is logged and gives type_rgba; an unknown target text gives target_2d silently.
    void ParseTypeAndTargetText();
    // The name in 8 bits; a unit above 255 becomes "?".
    qzstring_u8 GetName() const;

    int32_t type = kTypeRgba;
    int32_t target = kTarget2d;
    qzstring_u8 type_text;
    qzstring_u8 target_text;
    int32_t width = 0;            // texels of the top level
    int32_t height = 1;           // texels; at least 1
    int32_t depth = 1;            // layers or slices; at least 1
    uint32_t uploaded_width = 0;  // first uploaded level, written by the renderer; 0 until created
    uint32_t uploaded_height = 0; // likewise
    int32_t nearest = 0;          // nonzero: point sampling
    int32_t clamp_s = 0;          // 1: clamp to edge; anything else repeats
    int32_t clamp_t = 0;          // 1: clamp to edge; anything else repeats
    float uv_scale = 1.0f;        // scale of the texture coordinates
    float anisotropy = 0.0f;      // requested maximum anisotropy
    bool mipmapped = false;       // sampled through a mip chain; the renderer builds it from one level
    int32_t mip_count = 0;        // levels in pixel_data; 0 and 1 both mean the top level only
    int32_t level_reduction = -1; // largest levels dropped at upload; -1: the renderer's setting
    qzstring_path name;           // file path or creation name; the cache's key
    qzlist<uint8_t> pixel_data;   // levels back to back, largest first
    int32_t spare = 0;            // carried along, not read here
    bool load_failed = false;     // a file load gave up on this placeholder; lookups treat it as absent
    std::mutex lock;              // held while loading and while leaving the cache
    std::unique_ptr<qzrenderer_textureobject> renderer_object; // null until the renderer creates it
};

// Colour components of a texture type: 1, 2, 3 or 4 (4 for a value outside the table).
int32_t qztexture_GetComponentCount(int32_t type);
// Bytes of one width × height image of the type; block formats count 4 × 4 blocks, a value outside the table
// 4 bytes per texel. The 64-bit form stops at UINT64_MAX instead of wrapping; the 32-bit one wraps as its
// callers expect.
uint64_t qztexture_GetImageSize64(int32_t width, int32_t height, int32_t type);
uint32_t qztexture_GetImageSize(int32_t width, int32_t height, int32_t type);
// Levels of the full chain down to 1 × 1, two fewer (at least 1) for the ETC types.
int32_t qztexture_GetLevelCount(int32_t width, int32_t height, int32_t type);
// Bytes of the top level, or with mips of the whole chain; the 64-bit form stops at UINT64_MAX.
uint64_t qztexture_GetDataSize64(int32_t width, int32_t height, int32_t type, bool withMips);
uint32_t qztexture_GetDataSize(int32_t width, int32_t height, int32_t type, bool withMips);
