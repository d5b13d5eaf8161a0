/*
 * Times scanning a folder of sceneries, and a round trip of the favourites through their file. The
 * fixture writes the scenery files into a temporary folder and points the loader at it, so no real
 * configuration is touched. Scanning fills the loader's entries; the second benchmark makes
 * favourites of them all, then saves and reloads in its loop.
 */
#include "core/strings/qzstring_path.h"
#include "file/qz2file.h"
#include "file/qzfile.h"
#include "sim/gui/qzsceneryfolder.h"
#include "sim/gui/qzsceneryloader.h"
#include "sim/settings/qzfolder_sceneries.h"
#include "support/qztest_tempfolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
qzstring BenchText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// 200 sceneries with a description, a contest and the sample field's preview each, in a temporary folder.
struct bench_sceneries
{
    // The caller picks the count, and the item totals below repeat it as a literal, so change them
    // together.
    explicit bench_sceneries(int count)
        : temp("qzsceneryloader_bench")
    {
        qzfile::RegisterTypes();
        std::filesystem::create_directories(temp.GetPath() / "scenery");
        std::filesystem::create_directories(temp.GetPath() / "config");
        const std::filesystem::path preview = std::filesystem::path(QZ_DATA_DIR) / "scenery/default-field.bmp";
        for (int i = 0; i < count; ++i)
        {
            // Names run from field1000 with four digits, while the display name uses the bare
            // index: field1007 is shown as "Field 7".
            const std::string name = "field" + std::to_string(1000 + i);
            std::ofstream(temp.File("scenery/" + name + ".tsc"))
                << "<[file][][]\n<[string8][scenery_info][en]\n<[string8][info_displayname][Field " << i
                << "]>\n<[string8][info_country][Country]>\n<[string8][info_region][Region]>\n"
                   "<[string8][info_description][A field.#Second line.]>\n>\n<[string8][air_race][]>\n>\n";
            std::error_code error;
            std::filesystem::copy_file(preview, temp.GetPath() / "scenery" / (name + ".bmp"), error);
        }
        // The slash is added because file names are simply appended to these folders, as the
        // favourites path below does with Concat.
        loader.program_folder = BenchText(temp.File("scenery") + "/");
        loader.config_folder = BenchText(temp.File("config") + "/");
    }

    // Declared before the loader, so the folder is destroyed after it.
    qztest_tempfolder temp;
    qzsceneryloader loader;
};

void qzsceneryloader_ScanSceneries200(benchmark::State& state)
{
    bench_sceneries sceneries(200);
    for (auto _ : state)
    {
        qzsceneryloader_ScanSceneries(sceneries.loader);
        benchmark::DoNotOptimize(sceneries.loader.entries.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 200);
}

void qzsceneryloader_SaveAndLoadFavorites500(benchmark::State& state)
{
    bench_sceneries sceneries(500);
    qzsceneryloader& loader = sceneries.loader;
    qzsceneryloader_ScanSceneries(loader);
    qzsceneryloader_LoadFolders(loader);
    for (qzsceneryentry& entry : loader.entries)
    {
        // Favourites are handed the addresses of elements in loader.entries, so do not scan again
        // between here and the end of the loop.
        loader.favorites->Add(&entry);
    }
    // The name must match the file that SaveFolders writes for the favourites, or the loop would
    // not read back what it saved.
    const qzstring path = loader.config_folder.Concat(BenchText("folder_favorite_scenery.qzc"));
    for (auto _ : state)
    {
        qzsceneryloader_SaveFolders(loader);
        // A new folder on every pass makes the load start empty; creating and destroying it is
        // part of the time.
        qzsceneryfolder folder;
        folder.LoadFromFile(path, loader.entries);
        benchmark::DoNotOptimize(folder.sceneries.GetCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 500);
}
} // namespace

BENCHMARK(qzsceneryloader_ScanSceneries200)->Unit(benchmark::kMillisecond);
BENCHMARK(qzsceneryloader_SaveAndLoadFavorites500)->Unit(benchmark::kMillisecond);
