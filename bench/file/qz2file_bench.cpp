/*
 * Measures saving, loading, binary encoding and binary decoding of one generated object, each as
 * bytes per second. Fill builds the same entries for every benchmark, and Target pairs the object
 * with its type description, the form in which qz2file takes it. The two file benchmarks share one
 * temporary path, so each removes its file at the end; the two binary ones work on a byte list in
 * memory.
 */
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// One sample of a recording-sized file: a position.
class qzbench_entry
{
public:
    QZ_DECLARE_TYPE(qzbench_entry, void, "qzbench_entry");

    qzvector3d m_Position;
};

class qzbench_file
{
public:
    QZ_DECLARE_TYPE(qzbench_file, void, "qzbench_file");

    double m_Version = 1.0;
    qzlist<qzbench_entry> m_Entries;
};

void qzbench_entry::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("P", &qzbench_entry::m_Position));
}

void qzbench_file::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Version", &qzbench_file::m_Version));
    type.AddMember(qzmember_Declare("Entries", &qzbench_file::m_Entries));
}

QZ_REGISTER_TYPE(qzbench_entry);
QZ_REGISTER_TYPE(qzbench_file);

// 10,000 entries: about 1.1 MB of text.
void Fill(qzbench_file& file, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        qzbench_entry* entry = file.m_Entries.EmplaceBack();
        // Each expression turns the index into a double, so entry 8 gets {1.0, -4.0, 108.0}.
        entry->m_Position = {i * 0.125, -0.5 * i, 100.0 + i};
    }
}

qztyped_pointer Target(qzbench_file& file)
{
    // Carries the address of the caller's object, so file must outlive every use of the result.
    return {&qztype::Get<qzbench_file>(), &file};
}

std::string BenchFile()
{
    // The process id keeps two simultaneous runs from sharing a file; within one run every call
    // gives the same path, so the save, the size query and the removal meet.
    return (std::filesystem::temp_directory_path() / ("qz2file_bench_" + std::to_string(::getpid()) + ".txt")).string();
}

qzstring_path BenchPath()
{
    const std::string path = BenchFile();
    return qzstring_path::ConstructFromChars(path.size(), path.c_str());
}

void qz2file_SaveFile(benchmark::State& state)
{
    qzbench_file file;
    Fill(file, 10000);
    const qzstring_path path = BenchPath();
    const qz2file saver{};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(saver.SaveFile(path, Target(file)));
    }
    std::error_code error;
    const uint64_t bytes = std::filesystem::file_size(BenchFile(), error);
    // On an error file_size returns the largest value of its type, so the error code decides and
    // the rate becomes 0.
    state.SetBytesProcessed(int64_t(state.iterations() * (error ? 0 : bytes)));
    std::filesystem::remove(BenchFile(), error);
}

void qz2file_LoadFile(benchmark::State& state)
{
    qzbench_file file;
    Fill(file, 10000);
    const qzstring_path path = BenchPath();
    const qz2file saver{};
    saver.SaveFile(path, Target(file));
    uint64_t bytes = 0;
    for (auto _ : state)
    {
        // Object and loader are new on every pass, so each load starts with an empty entry list;
        // building and destroying them is timed too.
        qzbench_file read;
        qz2file loader;
        benchmark::DoNotOptimize(loader.LoadFile(path, Target(read)));
        bytes = loader.GetContents().count;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    std::error_code error;
    std::filesystem::remove(BenchFile(), error);
}

void qz2file_WriteBinary(benchmark::State& state)
{
    qzbench_file file;
    Fill(file, 10000);
    uint64_t bytes = 0;
    for (auto _ : state)
    {
        qzlist<uint8_t> image;
        bytes = qz2file::WriteBinary(image, Target(file));
        benchmark::DoNotOptimize(image.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

void qz2file_ReadBinary(benchmark::State& state)
{
    qzbench_file file;
    Fill(file, 10000);
    qz2file loader;
    // Encoded once, untimed, straight into the loader's own contents; the timed calls work from
    // there.
    qz2file::WriteBinary(loader.GetContents(), Target(file));
    for (auto _ : state)
    {
        qzbench_file read;
        benchmark::DoNotOptimize(loader.DetectForm(Target(read)));
    }
    state.SetBytesProcessed(int64_t(state.iterations() * loader.GetContents().count));
}
} // namespace

BENCHMARK(qz2file_SaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(qz2file_LoadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(qz2file_WriteBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(qz2file_ReadBinary)->Unit(benchmark::kMillisecond);
