#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

// Pixel data as the texture library delivers it: height rows of width texels, components bytes each.
struct qzground_image
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t components = 0;
    qzlist<uint8_t> pixels;
};

// The program-wide ground material map: 256 × 256 texels of 2 bytes from the image "texture/ground", tiled over
// the world at 16 texels per metre. Byte 1 of a texel is a dip depth that the wheels scale by the surface
// roughness. Physics cannot reach the texture library, so the image arrives through a loader that the
// application installs. Created on the compute thread by the first wheel contact; no lock.
class qzground
{
public:
    // Fills image with the named texture's pixels; false when it cannot be loaded (the loader logs why).
    using ImageLoader = bool (*)(const char* name, qzground_image& image);

    static constexpr uint32_t kSize = 256;                   // texels per side
    static constexpr uint64_t kBytes = 2ull * kSize * kSize; // 131072
    static constexpr double kTexelsPerMetre = 16.0;

    static void SetImageLoader(ImageLoader loader);
    static ImageLoader GetImageLoader();

    // The shared map, built on first use from the installed loader; it lives until the program ends.
    static qzground& Get();

    // Builds the map from the installed loader; a missing loader or a refused image leaves it all zero.
    qzground();

    // Rebuilds this map from the installed loader; false (map all zero, error logged) when the image is refused.
    // The program never calls it after the first build; tests use it to give the shared map a known content.
    bool Reload();

    // Takes bytes 0 and 1 of each texel of a 256 × 256 image of four 8-bit components; anything else is refused
    // with the error line and leaves the map all zero.
    bool SetFromImage(const qzground_image& image);

    // Dip depth at world (x, y) in metres, 0 to 1, bilinear over byte 1 with wrap-around every 16 m. No allocation.
    double GetDip(double x, double y) const;

    const qzlist<uint8_t>& GetBytes() const { return m_Map; }

private:
    qzlist<uint8_t> m_Map; // kBytes: texel (row v along y, column u along x) at 2 × (256·v + u)
};
