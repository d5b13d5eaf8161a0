/*
 * Times include expansion of one large shader source whose included files lie in a temporary
 * folder. The constructor writes those files, builds the source and points the global shader
 * folder at them; the destructor sets the folder to "shader/" and deletes the files. The tree must
 * therefore outlive the loop.
 */
#include "xgl/shaders/qzxglshader_folder.h"
#include "xgl/shaders/qzxglshader_source.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace
{
// A 200 KB source of indented code and comment lines that includes twenty 2 KB files from a temporary shader
// folder.
struct sourcetree
{
    sourcetree()
    {
        // The process id keeps benchmark processes running at the same time out of each other's
        // files.
        folder = std::filesystem::temp_directory_path() / ("qzxglshader_source_bench_" + std::to_string(::getpid()));
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        std::string body;
        while (body.size() < 2000)
        {
            body += "    vec3 shade = mix(base.rgb, light.rgb, 0.5); // blend\r\n";
            body += "    // explain the next step\r\n";
        }
        for (int i = 0; i < 20; ++i)
        {
            // The temporary stream closes at the end of the statement, so the file is complete
            // before anything reads it. Binary mode keeps the \r\n endings as written.
            std::ofstream(folder / ("part" + std::to_string(i) + ".tsi"), std::ios::binary) << body;
        }
        std::string text;
        int next = 0;
        while (text.size() < 200 * 1024)
        {
            text += "    float value = dot(qz_camera_direction, normal) * 0.25;\n";
            text += "\n    // a comment line that the expansion drops\n";
            // Spreads the includes about 10 KB apart: part0 follows once the text exceeds 10,240
            // bytes, part1 after 20,480, and part19 in the last pass, beyond 204,800.
            if (text.size() > size_t(next + 1) * 10 * 1024 && next < 20)
            {
                text += "    #include \"part" + std::to_string(next++) + ".tsi\"\n";
            }
        }
        source = qzstring_u8::ConstructFromChars(text.size(), text.data());
        const std::string shaderFolder = folder.string() + "/";
        qzxglshader_folder::Set(qzstring_u8::ConstructFromChars(shaderFolder.size(), shaderFolder.data()));
    }

    ~sourcetree()
    {
        qzxglshader_folder::Set("shader/");
        // Taking an error code keeps remove_all from throwing on a file system error inside the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    qzstring_u8 source;
};
} // namespace

static void qzxglshader_ExpandIncludes(benchmark::State& run)
{
    const sourcetree tree;
    for (auto _ : run)
    {
        qzstring_u8 out;
        ::qzxglshader_ExpandIncludes(tree.source, out);
        benchmark::DoNotOptimize(out.GetData());
    }
    run.SetBytesProcessed(int64_t(run.iterations()) * int64_t(tree.source.GetLength()));
}

BENCHMARK(qzxglshader_ExpandIncludes);
