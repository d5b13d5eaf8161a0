/*
 * Times writing a controller's configuration to disk and reading it back. Each benchmark builds a
 * fixture that owns the controller and a temporary folder, passes the folder and extension as text
 * to Save or Load, and takes the byte rate from the size of the resulting file.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "input/qzcontroller_rc.h"
#include "system/qzsysinputdevice_info.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace
{
// A controller of a device that is not attached (its file is all that matters) and a private folder.
struct fixture
{
    fixture()
    {
        qzsysinputdevice_info info;
        info.kind = 2;
        info.id = 0xbe4c;
        controller = qzmemory_Create<qzcontroller_rc>(info);
        // The process id in the name keeps runs in parallel processes out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("qzcontroller_rc_config_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string text = folder.string() + "/";
        folderText = qzstring::ConstructFromChars(text.size(), text.c_str());
    }

    ~fixture()
    {
        qzmemory_Destroy(controller);
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing, which in a destructor
        // would end the program.
        std::filesystem::remove_all(folder, ignored);
    }

    qzcontroller_rc* controller = nullptr;
    std::filesystem::path folder;
    qzstring folderText;
    const qzstring extension = ".qzc";
};

// About 15,000 values: 1,024 slots of 14 members, 2,048 expo and rate values, six per-channel arrays.
void qzcontroller_rc_config_Save(benchmark::State& state)
{
    fixture f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.controller->Save(f.folderText, f.extension));
    }
    state.SetItemsProcessed(state.iterations());
    // The size is read while the fixture still lives, because its destructor removes the folder.
    // The file name carries the device id 0xbe4c as eight hex digits.
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(std::filesystem::file_size(f.folder / "joy0_0000be4c.qzc")));
}

BENCHMARK(qzcontroller_rc_config_Save)->Unit(benchmark::kMillisecond);

void qzcontroller_rc_config_Load(benchmark::State& state)
{
    fixture f;
    // This untimed save gives the loop a file to load.
    f.controller->Save(f.folderText, f.extension);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.controller->Load(f.folderText, f.extension));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(std::filesystem::file_size(f.folder / "joy0_0000be4c.qzc")));
}

BENCHMARK(qzcontroller_rc_config_Load)->Unit(benchmark::kMillisecond);
} // namespace
