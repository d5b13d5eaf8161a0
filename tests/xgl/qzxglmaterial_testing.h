#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <string>

// Fixtures of the material and texture entry tests: small textures in the cache and texts as std::string.
// Tests only.
namespace qzxglmaterial_testing
{
// A 2 × 2 texture of its own name in the cache, with the clamp settings given.
inline qztexture_ref MakeTexture(const std::string& name, int32_t clampS = 0, int32_t clampT = 0)
{
    const qzstring_path path = qzstring_path::ConstructFromChars(name.size(), name.c_str());
    qzlist<uint8_t> pixels;
    pixels.Resize(16, 5);
    return qztexturecache::CreateTexture(path, qztexture::kTypeRgba, qztexture::kTarget2d, 2, 2, 1, &pixels, true,
                                         clampS, clampT, 0, 0.0f, true, false);
}

inline std::string Text(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out += char(text[i]);
    }
    return out;
}

inline std::string Text(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}
} // namespace qzxglmaterial_testing
