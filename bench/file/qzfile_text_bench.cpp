/*
 * Generates a scenery text, writes it to a temporary file and times qzfile parsing it from there.
 * MakeScenery opens one root, appends object blocks until the requested size is reached and closes
 * the root. The loop then loads that same file again and again into one qzfile.
 */
#include "core/strings/qzstring.h"
#include "file/qzfile.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// A scenery description of about 5 MB: placed objects with a mesh, a position, a heading, an outline and a
// nested physics block each, between comments.
std::string MakeScenery(uint64_t bytes)
{
    std::string text = "// benchmark scenery\n<[file][][]\n    <[string8][info_displayname][Benchmark Field]>\n";
    char block[512];
    // The size is tested before a block is added, so the text can run past the request by part of
    // a block.
    for (uint64_t i = 0; text.size() < bytes; ++i)
    {
        // Object 10 gets hangar_10, position 5.000 -2.500 100.25, heading 10.0, an outline ending
        // in 4.00 2.00, and mass 1.00.
        std::snprintf(block, sizeof(block),
                      "    <[generic][object_dynamic][] // object %llu\n"
                      "        <[string8][mesh][objects/hangar_%llu.qzb]>\n"
                      "        <[qzvector3d][position][%.3f %.3f 100.25]>\n"
                      "        <[float64][heading][%.1f]>\n"
                      "        <[vecnfloat32][outline][4 0 0 %.2f %.2f]>\n"
                      "        <[generic][physics][] <[float64][mass][%.2f]> >\n"
                      "    >\n",
                      static_cast<unsigned long long>(i), static_cast<unsigned long long>(i % 97), i * 0.5, -0.25 * i,
                      double(i % 360), 1.0 + i % 7, 2.0 + i % 5, 0.1 * (i % 50));
        text += block;
    }
    return text + ">\n";
}

void qzfile_LoadText(benchmark::State& state)
{
    qzfile::RegisterTypes();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qzfile_text_bench_" + std::to_string(::getpid()) + ".tsc"))
            .string();
    const std::string text = MakeScenery(5 * 1024 * 1024);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the first load.
    std::ofstream(path, std::ios::binary) << text;
    const qzstring file = qzstring::ConstructFromChars(path.size(), path.c_str());
    qzfile chunks;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(chunks.LoadText(file).node);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
} // namespace

BENCHMARK(qzfile_LoadText)->Unit(benchmark::kMillisecond);
