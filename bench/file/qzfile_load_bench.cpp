/*
 * Builds chunk files in memory, writes them to a temporary path, and times loading a large one and
 * finding children by name id in a small one. Each chunk starts with four 64-bit words: type, name
 * id, total size, and a fourth that is 32 in a chunk with children and the whole size in a leaf.
 * The sizes are computed before the first byte is written, so the size formulas and the words
 * appended by PutU64 must stay in step.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "core/sys/qzsysfile.h"
#include "file/qzfile.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{
constexpr uint64_t kGenericType = 0x8556c55368cf7e85ull;
constexpr uint64_t kFileType = 0x553cf4296aab1edcull;
constexpr uint64_t kBytesType = 0xaf71235123426888ull; // "vecnuint8"

void PutU64(qzlist<uint8_t>& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        // Lowest byte first, whatever the byte order of the machine: 0x0102 becomes 02 01 and six
        // zeros.
        out.PushBack(uint8_t(value >> (8 * i)));
    }
}

uint64_t NameId(const std::string& name)
{
    return qzstringhash::FromBytes(name.data(), name.size()).GetValue();
}

// A chunk file of groups, each with leaves of `payload` array bytes: about 250 bytes per chunk.
qzlist<uint8_t> MakeFile(uint64_t groups, uint64_t leavesPerGroup, uint64_t payload)
{
    // Header, byte count, and the payload rounded up to a multiple of 8: a payload of 200 gives
    // 240, one of 5 gives 48.
    const uint64_t leafSize = 32 + 8 + (payload + 7) / 8 * 8;
    const uint64_t groupSize = 32 + leavesPerGroup * leafSize;
    qzlist<uint8_t> out;
    out.Reserve(32 + groups * groupSize);
    PutU64(out, kFileType);
    PutU64(out, NameId("root"));
    PutU64(out, 32 + groups * groupSize);
    PutU64(out, 32);
    for (uint64_t g = 0; g < groups; ++g)
    {
        PutU64(out, kGenericType);
        PutU64(out, NameId("group"));
        PutU64(out, groupSize);
        PutU64(out, 32);
        for (uint64_t l = 0; l < leavesPerGroup; ++l)
        {
            PutU64(out, kBytesType);
            PutU64(out, NameId("leaf" + std::to_string(l)));
            PutU64(out, leafSize);
            PutU64(out, leafSize);
            PutU64(out, payload);
            out.Resize(out.count + (payload + 7) / 8 * 8, uint8_t(l));
        }
    }
    return out;
}

qzstring TempFile(const char* stem)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::string(stem) + std::to_string(::getpid()))).string();
    return qzstring::ConstructFromChars(path.size(), path.c_str());
}

void qzfile_Load(benchmark::State& state)
{
    qzfile::RegisterTypes();
    const qzstring path = TempFile("qzfile_load_bench_");
    const qzlist<uint8_t> bytes = MakeFile(2000, 99, 200); // 200,000 chunks, about 50 MB
    qzsysfile_WriteFile(path, bytes);
    qzfile file;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(file.Load(path).node);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.count));
    // 2000 groups and 2000 * 99 leaves; the root is not counted.
    state.SetItemsProcessed(int64_t(state.iterations()) * 200000);
    qzsysfile_DeleteFile(path);
}

void qzfile_FindChild(benchmark::State& state)
{
    qzfile::RegisterTypes();
    const qzstring path = TempFile("qzfile_find_bench_");
    qzsysfile_WriteFile(path, MakeFile(1, 100, 8));
    qzfile file;
    qztree_node* group = file.Load(path).node->first_child;
    uint64_t ids[100];
    for (int i = 0; i < 100; ++i)
    {
        // Hashed before the loop, so the timing covers the lookup without NameId.
        ids[i] = NameId("leaf" + std::to_string(i));
    }
    uint64_t i = 0;
    for (auto _ : state)
    {
        // Cycles through the 100 leaves in file order, so the result averages over every position
        // in the group.
        benchmark::DoNotOptimize(file.FindChild(group, ids[i++ % 100]));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    qzsysfile_DeleteFile(path);
}
} // namespace

BENCHMARK(qzfile_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(qzfile_FindChild)->Iterations(1000000);
