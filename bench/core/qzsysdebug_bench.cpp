/*
 * Times writing one formatted log line, with the log set up in synchronous or asynchronous mode.
 * Both benchmarks share one loop, and a guard object redirects the log before it and restores the
 * name and mode after it.
 */
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// The log writes into a temporary folder for the run and back to "qz.log" afterwards.
class bench_log_file
{
public:
    explicit bench_log_file(bool asynchronous)
    {
        // mkdtemp overwrites the X characters in place, so this must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/qzsysdebug_bench_XXXXXX";
        m_Folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        const std::string file = m_Folder + "/qz.log";
        qzstring name;
        name.AppendChars(file.size(), file.c_str());
        qzsysdebug_SetLogFileName(name);
        qzsyslog_Init(false, asynchronous);
    }

    ~bench_log_file()
    {
        qzsyslog_Init(false, false);
        qzsysdebug_SetLogFileName(qzstring("qz.log"));
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

private:
    std::string m_Folder;
};

void LogOneLine(benchmark::State& state, bool asynchronous)
{
    bench_log_file file(asynchronous);
    uint32_t value = 0;
    for (auto _ : state)
    {
        qzsysdebug::Debug(false, "qzbench", "(value=%u)\n", value++);
    }
    // Runs after the timed loop, so its cost is not in the result, and before the guard switches
    // the log back.
    qzsysdebug_Flush();
    state.SetItemsProcessed(int64_t(state.iterations()));
}
} // namespace

static void qzsysdebug_Debug(benchmark::State& state)
{
    LogOneLine(state, false);
}

BENCHMARK(qzsysdebug_Debug);

static void qzsysdebug_DebugAsynchronous(benchmark::State& state)
{
    LogOneLine(state, true);
}

BENCHMARK(qzsysdebug_DebugAsynchronous)->UseRealTime();
