/*
 * Times the loading of a geometry file in its binary and its text form. Each benchmark builds a
 * synthetic scene, saves it to a temporary file and passes the path to a shared routine, which
 * loads the file into a new scene on each iteration and then deletes it. The rate is based on file
 * size, so it says how fast bytes are read and not how fast vertices are.
 */
#include "file/qz2file.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// One geometry with one patch of position, normal and uv (8 floats a vertex) and a triangle list over them.
void FillScene(qzxglscene& scene, uint32_t vertexCount)
{
    auto* geometry = qzmemory_Create<qzxglgeometry>();
    geometry->id = 0;
    geometry->name = "terrain";
    qzxglpatch& patch = *geometry->patch_list.EmplaceBack();
    patch.vf_size = 8;
    // Each row is attribute slot, offset and size in floats. The sizes 3 + 3 + 2 add up to the 8
    // floats of a vertex.
    const int32_t layout[3][3] = {{0, 0, 3}, {1, 3, 3}, {4, 6, 2}};
    for (const auto& [kind, offset, size] : layout)
    {
        patch.vertex_attrib_offset[kind] = offset;
        patch.vertex_attrib_size[kind] = size;
    }
    patch.vertices.Reserve(uint64_t(vertexCount) * 8);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        // Lays the vertices out in rows of 1000, half a metre apart: v = 1234 gives x = 117, y =
        // 0.5 and a height of 0.1.
        const float x = float(v % 1000) * 0.5f;
        const float y = float(v / 1000) * 0.5f;
        for (float f : {x, y, 0.01f * float(v % 17), 0.0f, 0.0f, 1.0f, x * 0.01f, y * 0.01f})
        {
            patch.vertices.PushBack(f);
        }
    }
    // Uses each vertex at most once and leaves out an incomplete last triple: 125,000 vertices
    // give 41,666 triangles with two vertices left over.
    for (uint32_t t = 0; t + 2 < vertexCount; t += 3)
    {
        patch.index_list.PushBack(t);
        patch.index_list.PushBack(t + 1);
        patch.index_list.PushBack(t + 2);
    }
    patch.num_faces = uint32_t(patch.index_list.count / 3);
    scene.geometries.PushBack(geometry);
}

std::string TempFile(const char* name)
{
    // The process id keeps benchmark runs of other trees on the machine off this file.
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
}

// Takes over the file at path: it is deleted at the end, also after a failed load.
void Load(benchmark::State& state, const std::string& path)
{
    const qzstring_path file = qzstring_path::ConstructFromChars(path.size(), path.c_str());
    for (auto _ : state)
    {
        qzxglscene scene;
        if (qzxgl_LoadGeometry(file, nullptr, false, nullptr, scene) != 1)
        {
            state.SkipWithError("the file did not load");
            break;
        }
        benchmark::DoNotOptimize(scene.geometries.data);
    }
    // The size must be read before the file is removed.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
    std::remove(path.c_str());
}

// 125,000 vertices: one million floats, read as one raw block.
void qzxgl_LoadGeometry_Binary(benchmark::State& state)
{
    const std::string path = TempFile("qzxgl_loadgeometry_bench.qzb");
    {
        qzxglscene scene;
        FillScene(scene, 125000);
        qzlist<uint8_t> bytes;
        qz2file::WriteBinary(bytes, qztyped_pointer{&qztype::Get<qzxglscene>(), &scene});
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Load opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data), std::streamsize(bytes.count));
    }
    Load(state, path);
}

// 100,000 vertices in the text form.
void qzxgl_LoadGeometry_Text(benchmark::State& state)
{
    // The ending is the same as for the binary file, so it does not tell the two forms apart.
    const std::string path = TempFile("qzxgl_loadgeometry_bench_text.qzb");
    {
        qzxglscene scene;
        FillScene(scene, 100000);
        const qz2file saver{};
        saver.SaveFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()),
                       qztyped_pointer{&qztype::Get<qzxglscene>(), &scene});
    }
    Load(state, path);
}
} // namespace

BENCHMARK(qzxgl_LoadGeometry_Binary)->Unit(benchmark::kMillisecond);
BENCHMARK(qzxgl_LoadGeometry_Text)->Unit(benchmark::kMillisecond);
