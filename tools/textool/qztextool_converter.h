#pragma once
#include "xgl/textures/qztexture_blockencoder.h"

#include <cstdint>
#include <string>

class qzimage;
class qztexturevalue;

// Turns a 24- or 32-bit BMP (with its "_trans.bmp" alpha companion) into a ".ttx" texture record of type rgba,
// BC1 or BC3, with or without the mip chain, written in the binary property form through a temporary file.
// Rows are stored bottom row first, as mesh textures load bitmaps. One thread.
class qztextool_converter
{
public:
    // "rgba", "dxt1", "dxt1a", "dxt5" or the type texts "type_rgba", "type_rgb_s3tc_dxt1",
    // "type_rgba_s3tc_dxt1", "type_rgba_s3tc_dxt5"; false for anything else.
    bool SetType(const std::string& text);
    // "principal_axis" (or "pca") or "bounding_box" (or "box").
    bool SetFit(const std::string& text);

    void SetMipmaps(bool mipmaps) { m_Mipmaps = mipmaps; }

    int32_t GetType() const { return m_Type; }

    // Nothing is written on failure; the reason names the file.
    bool Convert(const std::string& bmpPath, const std::string& ttxPath, std::string& error) const;
    // The BMP's header alone: "BM", an uncompressed or bit-field 24- or 32-bit picture, sides from 1 to 16384.
    static bool CheckBmp(const std::string& path, std::string& error);
    // Reads the BMP as RGBA, bottom row first.
    static bool LoadRgba(const std::string& path, qzimage& rgba, std::string& error);
    // The record of an RGBA image: its levels encoded back to back, exactly qztexture_GetDataSize bytes.
    bool MakeValue(const qzimage& rgba, qztexturevalue& value) const;
    static bool WriteTtx(const qztexturevalue& value, const std::string& path, std::string& error);

private:
    int32_t m_Type = 2; // rgba
    qztexture_blockencoder::Fit m_Fit = qztexture_blockencoder::Fit::PrincipalAxis;
    bool m_Mipmaps = true;
};
