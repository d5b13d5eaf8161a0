/*
 * Times writing and reading the compressed form of a settings object with a large table. MakeImage
 * encodes the object into bytes once per benchmark, outside the timed loop; one benchmark then
 * packs those bytes into a file over and over, the other loads such a file back into an object.
 * Both rates count the bytes before compression, so they can be compared with each other.
 */
#include "core/memory/qzlist.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace
{
// A settings record with a large table: its object record is the inner file of the compressed form.
class qzbench_settings
{
public:
    QZ_DECLARE_TYPE(qzbench_settings, void, "qzbench_settings");

    double m_Version = 1.0;
    qzlist<double> m_Table;
};

void qzbench_settings::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Version", &qzbench_settings::m_Version));
    type.AddMember(qzmember_Declare("Table", &qzbench_settings::m_Table));
}

QZ_REGISTER_TYPE(qzbench_settings);

qztyped_pointer Target(qzbench_settings& settings)
{
    return {&qztype::Get<qzbench_settings>(), &settings};
}

// About 10 MB of object record: a smooth curve at three digits, compressible like real calibration data.
qzlist<uint8_t> MakeImage()
{
    qzbench_settings settings;
    // This makes 1,310,720 values of 8 bytes each, 10,485,760 bytes of table.
    for (uint64_t i = 0; i < 10 * 1024 * 1024 / 8; ++i)
    {
        // Entry 500 is sin(0.5), about 0.4794: scaled to 479.4, rounded to 479 and stored as
        // 0.479. The sine moves by less than 0.001 per index, so neighbours are equal or one step
        // apart.
        settings.m_Table.PushBack(std::round(1000.0 * std::sin(double(i) * 0.001)) * 0.001);
    }
    qzlist<uint8_t> image;
    qz2file::WriteObjectRecord(image, Target(settings));
    return image;
}

std::string BenchFile()
{
    return (std::filesystem::temp_directory_path() /
            ("qz2file_compressed_bench_" + std::to_string(::getpid()) + ".mcf"))
        .string();
}

qzstring_path BenchPath()
{
    const std::string path = BenchFile();
    return qzstring_path::ConstructFromChars(path.size(), path.c_str());
}

void RemoveBenchFile()
{
    std::error_code ignored;
    // With an error code passed in, a file that is missing or cannot be removed raises no
    // exception.
    std::filesystem::remove(BenchFile(), ignored);
}

void qz2file_SaveCompressed(benchmark::State& state)
{
    const qzlist<uint8_t> image = MakeImage();
    const qzstring_path path = BenchPath();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(qz2file::SaveCompressed(path, image));
    }
    state.SetBytesProcessed(int64_t(state.iterations() * image.count));
    RemoveBenchFile();
}

void qz2file_LoadFileCompressed(benchmark::State& state)
{
    const qzlist<uint8_t> image = MakeImage();
    const qzstring_path path = BenchPath();
    qz2file::SaveCompressed(path, image);
    for (auto _ : state)
    {
        qzbench_settings settings;
        qz2file loader;
        benchmark::DoNotOptimize(loader.LoadFile(path, Target(settings)));
    }
    state.SetBytesProcessed(int64_t(state.iterations() * image.count));
    RemoveBenchFile();
}
} // namespace

BENCHMARK(qz2file_SaveCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(qz2file_LoadFileCompressed)->Unit(benchmark::kMillisecond);
