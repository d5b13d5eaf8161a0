/*
 * Times the aircraft picker at three depths: scanning the folders, reading again the details of
 * models already found, and opening and closing the whole window. All three work on a generated
 * tree of aircraft folders, which the fixture writes to disk and then makes the working folder, so
 * relative paths lead into it. Building the tree is not timed. The figures include file system
 * work, and later passes may be served from the system's file cache.
 */
#include "core/strings/qzstring_path.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "physics/model/modelinformation.h"
#include "sim/gui/qzmodelentry.h"
#include "sim/gui/qzmodelloader.h"
#include "sim/gui/qzmodelloaderwindow.h"
#include "support/qztest_tempfolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace
{
// 300 aircraft folders under "aircraft/" of a temporary working folder, each with two configurations and three
// paint schemes (preview and description), and the standard preview. The benchmark runs inside it.
class bench_aircraft
{
public:
    bench_aircraft()
        : m_Temp("qzmodelloader_bench")
    {
        std::error_code error;
        m_Previous = std::filesystem::current_path(error);
        // The copies are made before the working folder changes, so a relative QZ_DATA_DIR would
        // still resolve. Each aircraft gets four of them, one for itself and one for each scheme.
        const std::filesystem::path preview = std::filesystem::path(QZ_DATA_DIR) / "aircraft/trainer40/preview.bmp";
        for (int i = 0; i < 300; ++i)
        {
            // Starting at 1000 gives all names four digits, model1000 to model1299, so sorting by
            // text is also sorting by number.
            const std::string name = "model" + std::to_string(1000 + i);
            const std::filesystem::path folder = m_Temp.GetPath() / "aircraft" / name;
            std::filesystem::create_directories(folder, error);
            std::filesystem::copy_file(preview, folder / "preview.bmp", error);
            modelinformation info;
            info.m_Mass = 2.0;
            info.m_DisplayName = qzstring::ConstructFromChars(name.size(), name.c_str());
            // The first configuration is named after its folder, as in model1000/model1000.qzc;
            // the second adds _float.
            for (const std::string& configuration : {name, name + "_float"})
            {
                const std::string path = (folder / (configuration + ".qzc")).string();
                modelinformation::Save(qzstring_path::ConstructFromChars(path.size(), path.c_str()), info);
            }
            for (const char* scheme : {"blue", "green", "red"})
            {
                std::filesystem::create_directories(folder / scheme, error);
                std::filesystem::copy_file(preview, folder / scheme / "preview.bmp", error);
                // The stream is a temporary, so the file is flushed and closed at the end of this
                // statement.
                std::ofstream(folder / scheme / (std::string(scheme) + ".tps"))
                    << "<[file][][]\n    <[qzmodel_paintscheme][][]\n        <[string8][name][" << scheme
                    << "]>\n    >\n>\n";
            }
        }
        std::filesystem::current_path(m_Temp.GetPath(), error);
    }

    bench_aircraft(const bench_aircraft&) = delete;
    bench_aircraft& operator=(const bench_aircraft&) = delete;

    // This body runs before m_Temp is destroyed, so the process has already left the temporary
    // folder by then; some systems refuse to remove a folder that is in use as the working folder.
    ~bench_aircraft()
    {
        std::error_code error;
        std::filesystem::current_path(m_Previous, error);
    }

private:
    qztest_tempfolder m_Temp;
    std::filesystem::path m_Previous;
};

// One loader serves all passes, so from the second on the scan meets the entries of the pass
// before.
void qzmodelloader_ScanModels300(benchmark::State& state)
{
    bench_aircraft aircraft;
    qzmodelloader loader;
    for (auto _ : state)
    {
        qzmodelloader_ScanModels(loader);
        benchmark::DoNotOptimize(loader.models.GetCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 300);
}

// What every opening of the picker repeats: configurations and paint schemes read again, previews from the cache.
void qzmodelloader_ReReadOnOpening300(benchmark::State& state)
{
    bench_aircraft aircraft;
    qzmodelloader loader;
    // This first scan is left out of the timing; it supplies the entries that the loop reads
    // again.
    qzmodelloader_ScanModels(loader);
    for (auto _ : state)
    {
        for (qzmodelentry* entry : loader.models)
        {
            entry->FindConfigurations();
            entry->LoadPaintSchemes();
        }
        // Index 0 relies on the scan having found at least one model.
        benchmark::DoNotOptimize(loader.models[0]->previews.GetCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(loader.models.GetCount()));
}

// The picker's whole opening over 300 models: every model read again, never-flown refilled, the "All models" folder
// sorted and both views rebuilt (300 rows and thumbnails), the selection restored and the window closed again.
void qzmodelloader_Open(benchmark::State& state)
{
    bench_aircraft aircraft;
    qzgui_Init();
    qzgui_SetScreenRect(0, 0, 1280, 1024);
    auto* window = new qzmodelloaderwindow(1200, 768);
    static_cast<qzguiframe*>(qzgui_Root)->AddFreeChild(window, 1, {});
    window->SetParent(qzgui_Root);
    // The path is relative to the temporary folder, where the fixture itself creates no config
    // folder.
    qzmodelloader_AddFolders(window, qzstring("config/"));
    for (auto _ : state)
    {
        window->Open();
        benchmark::DoNotOptimize(window->GetVisible().count);
        // Closing is timed along with opening; it is needed so that each pass starts from a closed
        // window.
        window->Close();
    }
    // The count is read before the shutdown, as the window belongs to the root.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(window->GetLoader().models.GetCount()));
    qzgui_Shutdown();
}
} // namespace

BENCHMARK(qzmodelloader_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(qzmodelloader_ScanModels300)->Unit(benchmark::kMillisecond);
BENCHMARK(qzmodelloader_ReReadOnOpening300)->Unit(benchmark::kMillisecond);
