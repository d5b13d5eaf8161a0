#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "file/qzstring_loader.h"
#include "file/qzstring_multilanguage_list.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace
{
constexpr int kTexts = 2000; // about the size of a full language file

qzstring ToText(const std::string& text)
{
    qzstring result;
    result.AppendChars(text.size(), text.c_str());
    return result;
}

// Entries spread over 20 source files like the menus and windows define them, each with a two-line text.
std::vector<std::unique_ptr<qzlocalizedtext>> MakeEntries()
{
    std::vector<std::unique_ptr<qzlocalizedtext>> entries;
    for (int i = 0; i < kTexts; ++i)
    {
        const std::string file = "src/gui/window" + std::to_string(i % 20) + ".cpp";
        const std::string key = "Text" + std::to_string(i);
        entries.push_back(
            std::make_unique<qzlocalizedtext>(file.c_str(), "window", key.c_str(), u"Shown text\nline two"));
    }
    return entries;
}

// One record per entry; reversed, each record scans to the end of the remaining candidates.
std::string WriteFile(bool reversed)
{
    qzstring_multilanguage_list file;
    for (int n = 0; n < kTexts; ++n)
    {
        const int i = reversed ? kTexts - 1 - n : n;
        qzstring_multilanguage* record = file.m_Records.EmplaceBack();
        record->m_File = ToText("window" + std::to_string(i % 20) + ".cpp");
        record->m_Class = ToText("window:Text" + std::to_string(i));
        record->m_Original = ToText("Shown text\\nline two");
        record->m_Translat = ToText("Angezeigter Text\\nZeile zwei " + std::to_string(i));
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qzstring_loader_bench_" + std::to_string(::getpid()) + ".txt"))
            .string();
    const qz2file saver{};
    saver.SaveFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()),
                   {&qztype::Get<qzstring_multilanguage_list>(), &file});
    return path;
}

void qzstring_loader_Load(benchmark::State& state)
{
    const auto entries = MakeEntries();
    const std::string path = WriteFile(state.range(0) != 0);
    const qzstring text = ToText(path);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(qzstring_loader(text));
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTexts);
}
} // namespace

// 0: records in registration order; 1: reversed, the quadratic worst case.
BENCHMARK(qzstring_loader_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
