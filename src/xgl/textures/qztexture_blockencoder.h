#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

// Encoder of the S3TC block formats: BC1 ("type_rgb_s3tc_dxt1" with four colours, "type_rgba_s3tc_dxt1" with
// three colours plus transparent where needed) and BC3 ("type_rgba_s3tc_dxt5", BC1 colours after an
// interpolated 8-level alpha block). Texels are R, G, B, A bytes. The texture tool and transcoders that produce
// these blocks use it. No state beyond its settings; any thread, one encoder per caller.
class qztexture_blockencoder
{
public:
    enum class Fit
    {
        BoundingBox,   // endpoints at the corners of the colours' bounding box along its main diagonal
        PrincipalAxis, // endpoints at the extremes of the colours' projection on their principal axis
    };

    static constexpr uint32_t kBc1BlockBytes = 8;
    static constexpr uint32_t kBc3BlockBytes = 16;
    // Texels whose alpha lies below this are transparent in the 1-bit alpha of BC1.
    static constexpr uint8_t kAlphaThreshold = 128;

    explicit qztexture_blockencoder(Fit fit = Fit::PrincipalAxis)
        : m_Fit(fit)
    {
    }

    // One 4 × 4 block of texels, row after row (64 bytes). With transparency, texels below kAlphaThreshold take
    // the transparent index of the three-colour mode; otherwise the four-colour mode is used throughout.
    void EncodeBc1Block(const uint8_t* texels, bool withTransparency, uint8_t* block) const;
    // The 8-level alpha half of a BC3 block (8 bytes).
    static void EncodeAlphaBlock(const uint8_t* texels, uint8_t* block);
    void EncodeBc3Block(const uint8_t* texels, uint8_t* block) const;

    // A whole image (width × height texels, rows tightly packed) in blocks of the texture type (10, 12 or 13),
    // appended to out; edge blocks repeat the last row and column. False for another type or a size below 1.
    bool EncodeImage(const uint8_t* texels, int32_t width, int32_t height, int32_t type, qzlist<uint8_t>& out) const;

    // RGB565 with rounding, and back by bit replication as decoders expand it.
    static uint16_t PackRgb565(int32_t r, int32_t g, int32_t b);
    static void UnpackRgb565(uint16_t color, int32_t rgb[3]);

private:
    Fit m_Fit = Fit::PrincipalAxis;
};
