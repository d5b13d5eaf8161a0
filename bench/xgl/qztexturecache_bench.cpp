/*
 * Times the texture cache on its two paths: a full load from bitmap files and a lookup of a
 * texture that is already held. Which path runs depends on references. In the first benchmark the
 * only reference ends with each iteration, while in the second a holder outlives the loop. The
 * bitmaps are temporary files, written before timing and deleted afterwards.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysfile.h"
#include "file/qzimage.h"
#include "xgl/textures/qztexturecache.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
std::string TempName(const std::string& stem)
{
    // The process id keeps runs at the same time apart. The result has no extension; the callers
    // add the endings.
    return (std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()))).string();
}

// A size × size 24-bit bitmap, and with companion its "_trans.bmp" alpha beside it.
void WriteBitmap(const std::string& stem, int32_t size, bool companion)
{
    qzimage image;
    image.width = size;
    image.height = size;
    image.components = 3;
    image.bits_per_component = 8;
    image.data.Resize(uint64_t(size) * uint64_t(size) * 3);
    for (uint64_t i = 0; i < image.data.count; ++i)
    {
        // The product is 64 bits wide and the cast keeps its bits 24 to 31: i = 1 gives 158 and i
        // = 2 gives 60.
        image.data[i] = uint8_t(i * 2654435761u >> 24);
    }
    const std::string name = stem + ".bmp";
    qzimage::SaveBmp(image, qzstring::ConstructFromChars(name.size(), name.c_str()));
    if (companion)
    {
        const std::string alpha = stem + "_trans.bmp";
        qzimage::SaveBmp(image, qzstring::ConstructFromChars(alpha.size(), alpha.c_str()));
    }
}

void Delete(const std::string& name)
{
    qzsysfile_DeleteFile(qzstring::ConstructFromChars(name.size(), name.c_str()));
}

// A 1024 × 1024 mesh texture with its alpha companion, loaded whole each time (the last release drops it).
void qztexturecache_LoadTexture(benchmark::State& state)
{
    const std::string stem = TempName("qztexturecache_bench_load");
    WriteBitmap(stem, 1024, true);
    // The name is passed without ".bmp", so finding the file and its companion is part of the
    // timed load.
    const qzstring_path name = qzstring_path::ConstructFromChars(stem.size(), stem.c_str());
    for (auto _ : state)
    {
        // This reference is released at the end of each pass, inside the timing, so the next pass
        // has to load again.
        qztexture_ref texture = qztexturecache::LoadTexture(name, qztexture_loadoptions::KeepPixels());
        benchmark::DoNotOptimize(texture.Get());
    }
    // Four bytes a texel: three of colour and one of alpha.
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 1024 * 4);
    Delete(stem + ".bmp");
    Delete(stem + "_trans.bmp");
}

// A texture found in a cache of 200 while a holder keeps it: the path every further mesh using it takes.
void qztexturecache_LoadTextureCached(benchmark::State& state)
{
    // Holds the references so that the 200 textures stay in the cache during the loop.
    std::vector<qztexture_ref> others;
    for (int i = 0; i < 200; ++i)
    {
        const std::string other = "qztexturecache_bench_other_" + std::to_string(i);
        others.push_back(qztexturecache::CreateTexture(qzstring_path::ConstructFromChars(other.size(), other.c_str()),
                                                       2, 0, 1, 1, 1, nullptr, true, 0, 0, 0, 0.0f, true, false));
    }
    const std::string stem = TempName("qztexturecache_bench_cached");
    WriteBitmap(stem, 16, false);
    const qzstring_path name = qzstring_path::ConstructFromChars(stem.size(), stem.c_str());
    // Without this holder, each pass would release the last reference and the next one would read
    // the file again.
    const qztexture_ref holder = qztexturecache::LoadTexture(name, qztexture_loadoptions::KeepPixels());
    for (auto _ : state)
    {
        qztexture_ref texture = qztexturecache::LoadTexture(name, qztexture_loadoptions::KeepPixels());
        benchmark::DoNotOptimize(texture.Get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    Delete(stem + ".bmp");
}
} // namespace

BENCHMARK(qztexturecache_LoadTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(qztexturecache_LoadTextureCached);
