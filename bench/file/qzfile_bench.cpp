/*
 * Times the id lookup of qzfile for a repeated name and for changing names, and the folding of a
 * type name, with 20 characters in each case so that the figures compare.
 */
#include "core/strings/qzstring.h"
#include "file/qzfile.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
qzstring Name(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

void GetNameIdCached(benchmark::State& state)
{
    const qzstring name = Name("object_dynamic_list0");
    // Asked once untimed, so the timed calls repeat a name already seen.
    qzfile::GetNameId(name);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(qzfile::GetNameId(name));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Every iteration asks for a name the cache has not seen (20 characters, as scenery object names are).
void GetNameIdUncached(benchmark::State& state)
{
    uint64_t serial = 0;
    qzstring name = Name("uncached_name_000000");
    for (auto _ : state)
    {
        uint64_t n = serial++;
        for (uint64_t i = 0; i < 6; ++i)
        {
            // Writes the serial from right to left over the six zeros at indices 14 to 19: serial
            // 42 puts 2 at index 19, 4 at 18 and 0 in the rest.
            name[19 - i] = char16_t(u'0' + n % 10);
            n /= 10;
        }
        benchmark::DoNotOptimize(qzfile::GetNameId(name));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void GetTypeIdFold(benchmark::State& state)
{
    const std::u16string name = u"an_unregistered_type";
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(qzfile::FoldTypeName(name.data(), name.size()));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
} // namespace

BENCHMARK(GetNameIdCached)->Name("qzfile_GetNameId/cached20");
BENCHMARK(GetNameIdUncached)->Name("qzfile_GetNameId/uncached20");
BENCHMARK(GetTypeIdFold)->Name("qzfile_FoldTypeName/20");
