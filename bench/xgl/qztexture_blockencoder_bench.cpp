/*
 * Times the block compression of one large picture in two formats, each with both endpoint fits.
 * All four benchmarks go through one shared routine and read the same picture, so their figures
 * differ only by format and fit.
 */
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexture_blockencoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int32_t kSize = 2048;

// A 2048 × 2048 picture with smooth colour and alpha changes and some texel noise, like painted model skins.
const std::vector<uint8_t>& Picture()
{
    // Built on the first call and kept for the later benchmarks. Encode asks for it before its
    // loop, so the building is not timed.
    static const std::vector<uint8_t> texels = []
    {
        std::vector<uint8_t> t(size_t(kSize) * kSize * 4);
        for (int32_t y = 0; y < kSize; ++y)
        {
            for (int32_t x = 0; x < kSize; ++x)
            {
                // The products wrap at 32 bits, and the shift keeps the top four bits, giving
                // noise from 0 to 15.
                const uint32_t noise = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 28;
                uint8_t* p = t.data() + (size_t(y) * kSize + size_t(x)) * 4;
                // At most 128 + 100 + 15 = 243 and at least 28, so the byte cannot wrap.
                p[0] = uint8_t(128 + 100 * std::sin(x * 0.01) + noise);
                p[1] = uint8_t(128 + 100 * std::cos(y * 0.013) + noise);
                p[2] = uint8_t((x + y) / 16);
                // Alpha rises from 0 at the left edge to 2047 * 255 / 2048 = 254 at the right.
                p[3] = uint8_t((x * 255) / kSize);
            }
        }
        return t;
    }();
    return texels;
}

void Encode(benchmark::State& state, int32_t type, qztexture_blockencoder::Fit fit)
{
    const std::vector<uint8_t>& texels = Picture();
    const qztexture_blockencoder encoder(fit);
    qzlist<uint8_t> out;
    for (auto _ : state)
    {
        out.Clear();
        encoder.EncodeImage(texels.data(), kSize, kSize, type, out);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
    // Counts the uncompressed input, 2048 * 2048 * 4 = 16,777,216 bytes, not the blocks written.
    state.SetBytesProcessed(state.iterations() * int64_t(texels.size()));
}

void qztexture_blockencoder_Bc1PrincipalAxis(benchmark::State& state)
{
    Encode(state, qztexture::kTypeRgbS3tcDxt1, qztexture_blockencoder::Fit::PrincipalAxis);
}

void qztexture_blockencoder_Bc1BoundingBox(benchmark::State& state)
{
    Encode(state, qztexture::kTypeRgbS3tcDxt1, qztexture_blockencoder::Fit::BoundingBox);
}

// This format takes 16 bytes for each 4 x 4 block, twice those of DXT1, because alpha gets a block
// half of its own.
void qztexture_blockencoder_Bc3PrincipalAxis(benchmark::State& state)
{
    Encode(state, qztexture::kTypeRgbaS3tcDxt5, qztexture_blockencoder::Fit::PrincipalAxis);
}

void qztexture_blockencoder_Bc3BoundingBox(benchmark::State& state)
{
    Encode(state, qztexture::kTypeRgbaS3tcDxt5, qztexture_blockencoder::Fit::BoundingBox);
}
} // namespace

BENCHMARK(qztexture_blockencoder_Bc1PrincipalAxis)->Unit(benchmark::kMillisecond);
BENCHMARK(qztexture_blockencoder_Bc1BoundingBox)->Unit(benchmark::kMillisecond);
BENCHMARK(qztexture_blockencoder_Bc3PrincipalAxis)->Unit(benchmark::kMillisecond);
BENCHMARK(qztexture_blockencoder_Bc3BoundingBox)->Unit(benchmark::kMillisecond);
