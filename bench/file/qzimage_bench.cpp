/*
 * Saves a generated image with 64 MiB of pixels as a bitmap once, then times reading it back, over
 * and over, into one reused image.
 */
#include "core/strings/qzstring.h"
#include "core/sys/qzsysfile.h"
#include "file/qzimage.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace
{
// A 4096 × 4096 32-bit texture-sized file, read top row first as the texture loader asks.
void qzimage_LoadBmp(benchmark::State& state)
{
    const std::string name =
        (std::filesystem::temp_directory_path() / ("qzimage_bench_" + std::to_string(::getpid()) + ".bmp")).string();
    const qzstring path = qzstring::ConstructFromChars(name.size(), name.c_str());
    {
        // Lives in a block of its own, so its pixels are freed before the timing starts.
        qzimage image;
        image.width = 4096;
        image.height = 4096;
        image.components = 4;
        image.bits_per_component = 8;
        image.data.Resize(uint64_t(4096) * 4096 * 4);
        for (uint64_t i = 0; i < image.data.count; ++i)
        {
            // Keeps bits 24 to 31 of the product, which gives varied but repeatable bytes: index 1
            // gives 158, index 2 gives 60.
            image.data[i] = uint8_t(i * 2654435761u >> 24);
        }
        qzimage::SaveBmp(image, path);
    }
    qzimage image;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(qzimage::LoadBmp(image, path, true));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4096 * 4096 * 4);
    qzsysfile_DeleteFile(path);
}
} // namespace

BENCHMARK(qzimage_LoadBmp)->Unit(benchmark::kMillisecond);
