#include "physics/collision/qzground.h"

#include "core/sys/qzsysdebug.h"

#include <cmath>
#include <cstring>

namespace
{
qzground::ImageLoader g_Loader = nullptr;
qzground* g_Ground = nullptr; // never freed: the map serves until the program ends

// 160000 texels (10000 m) keep the coordinates positive over any flying field.
constexpr double kOffset = 160000.0;

// The texel index of an integral coordinate, wrapped to 0..255. fmod is exact on integral doubles, so this
// holds also far beyond the range of an int.
uint32_t WrapTexel(double integral)
{
    double m = std::fmod(integral, 256.0);
    if (m < 0.0)
    {
        m += 256.0;
    }
    return static_cast<uint32_t>(m) & 255u;
}
} // namespace

void qzground::SetImageLoader(ImageLoader loader)
{
    g_Loader = loader;
}

qzground::ImageLoader qzground::GetImageLoader()
{
    return g_Loader;
}

qzground& qzground::Get()
{
    if (g_Ground == nullptr)
    {
        g_Ground = new qzground();
    }
    return *g_Ground;
}

qzground::qzground()
    : m_Map(kBytes)
{
    Reload();
}

bool qzground::Reload()
{
    std::memset(m_Map.data, 0, kBytes);
    qzground_image image;
    if (g_Loader == nullptr || !g_Loader("texture/ground", image))
    {
        // The loader names the file it could not read; this line says what the map became.
        qzsysdebug::Debug(true, "qzground", "(ground material invalid (%ux%u %u)\n", image.width, image.height,
                          image.components);
        return false;
    }
    return SetFromImage(image);
}

bool qzground::SetFromImage(const qzground_image& image)
{
    std::memset(m_Map.data, 0, kBytes);
    // The byte count also refuses texels of wider components (floating point, compressed) that claim four.
    const uint64_t texels = uint64_t(kSize) * kSize;
    if (image.width != kSize || image.height != kSize || image.components != 4 || image.pixels.count != texels * 4)
    {
        qzsysdebug::Debug(true, "qzground", "(ground material invalid (%ux%u %u)\n", image.width, image.height,
                          image.components);
        return false;
    }
    for (uint64_t i = 0; i < texels; ++i)
    {
        m_Map.data[2 * i] = image.pixels.data[4 * i];
        m_Map.data[2 * i + 1] = image.pixels.data[4 * i + 1];
    }
    return true;
}

double qzground::GetDip(double x, double y) const
{
    const double fx = kTexelsPerMetre * x + kOffset;
    const double fy = kTexelsPerMetre * y + kOffset;
    if (!std::isfinite(fx) || !std::isfinite(fy))
    {
        return 0.0;
    }
    // The floor, not truncation, so that the weights stay within 0..1 below −10000 m as well.
    const double uf = std::floor(fx);
    const double vf = std::floor(fy);
    const double ax = fx - uf;
    const double ay = fy - vf;
    const uint32_t u0 = WrapTexel(uf);
    const uint32_t v0 = WrapTexel(vf);
    const uint32_t u1 = (u0 + 1) & 255u;
    const uint32_t v1 = (v0 + 1) & 255u;
    const uint8_t* bytes = m_Map.data;
    const auto b = [bytes](uint32_t v, uint32_t u) { return double(bytes[2 * (kSize * v + u) + 1]); };
    return (b(v0, u0) * (1.0 - ax) * (1.0 - ay) + b(v0, u1) * ax * (1.0 - ay) + b(v1, u1) * ax * ay +
            b(v1, u0) * (1.0 - ax) * ay) /
           255.0;
}
