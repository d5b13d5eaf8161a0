#include "core/strings/qzstring.h"
#include "file/qzfile.h"
#include "file/qzfile_chunk.h"
#include "world/start_position.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// Every block of the tests' start-position fixture (sixteen blocks of all kinds), read once per iteration: a
// scenery load reads a handful of these.
void start_position_Read(benchmark::State& state)
{
    qzfile::RegisterTypes();
    const std::string path = std::string(QZ_TEST_DATA_DIR) + "/start_positions.tsc";
    qzfile file;
    const qzfile_chunkref root = file.LoadText(qzstring::ConstructFromChars(path.size(), path.c_str()));
    if (root.node == nullptr)
    {
        state.SkipWithError("fixture missing");
        return;
    }
    int64_t blocks = 0;
    start_position record;
    for (auto _ : state)
    {
        for (qztree_node* block = root.node->first_child; block != nullptr; block = block->next)
        {
            start_position::Read(record, {block, &file});
            benchmark::DoNotOptimize(record.start_flags);
            ++blocks;
        }
    }
    state.SetItemsProcessed(blocks);
}
} // namespace

BENCHMARK(start_position_Read);
