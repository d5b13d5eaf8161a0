/*
 * Times reading a large binary file, reading a multilingual text file and listing a folder of
 * 10,000 files. A shared data object writes each input when it is first asked for, before the
 * timed loop, and later requests only return the path. The containers that receive the results are
 * kept from pass to pass.
 */
#include "core/strings/qzstring.h"
#include "core/sys/qzsysfile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// One temporary folder per run holding the inputs of every benchmark, removed at exit.
class qzsysfile_benchdata
{
public:
    qzsysfile_benchdata()
    {
        char pattern[] = "/tmp/qzsysfile_benchXXXXXX";
        if (mkdtemp(pattern) != nullptr)
        {
            m_Root = pattern;
        }
    }

    ~qzsysfile_benchdata()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_Root, ec);
    }

    // Creates the file once; its contents come from make().
    template <typename Make> qzstring_path File(const std::string& name, Make make)
    {
        const std::string full = m_Root + "/" + name;
        std::error_code ec;
        // The library may call a benchmark function several times to settle on an iteration count;
        // this test keeps make() from building the contents again on each call.
        if (!std::filesystem::exists(full, ec))
        {
            // The stream is a temporary that closes at the end of the statement, so the file is
            // written out before its path is returned.
            std::ofstream(full, std::ios::binary) << make();
        }
        return qzstring_path::ConstructFromChars(full.size(), full.c_str());
    }

    qzstring_path Folder(const std::string& name, int files)
    {
        const std::string full = m_Root + "/" + name;
        std::error_code ec;
        // True only when the folder was newly made, so the files are written once. A second call
        // with the same name but another count would get the first set.
        if (std::filesystem::create_directory(full, ec))
        {
            for (int i = 0; i < files; ++i)
            {
                // Numbers the files out of sequence: for 10,000 files the names begin 0, 7919,
                // 5838, 3757. As 7919 is prime, each number below files occurs once unless files
                // is a multiple of 7919. The product fits an int up to about 271,000 files.
                std::ofstream(full + "/model_" + std::to_string(i * 7919 % files) + ".qzd") << "x";
            }
        }
        return qzstring_path::ConstructFromChars(full.size(), full.c_str());
    }

private:
    std::string m_Root = "/tmp";
};

qzsysfile_benchdata& Data()
{
    static qzsysfile_benchdata data;
    return data;
}

void ReadFile64MiB(benchmark::State& state)
{
    const qzstring_path path = Data().File("big.bin", [] { return std::string(64u << 20, 'b'); });
    qzlist<uint8_t> bytes;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(qzsysfile_ReadFile(path, bytes));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.count));
}

// Mixed text as a settings file in several languages looks: ASCII, Latin-1 letters, CJK and emoji.
void ReadTextFile8MiB(benchmark::State& state)
{
    const qzstring_path path =
        Data().File("text.txt",
                    []
                    {
                        // The escapes are UTF-8 bytes, so each line has sequences of one, two,
                        // three and four bytes.
                        const std::string line =
                            "<[float64][Mass][2.5]> caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\n";
                        std::string text;
                        // Appends whole lines only, so the text may pass 8 MiB by part of a line
                        // but never ends inside a multi-byte sequence.
                        while (text.size() < (8u << 20))
                        {
                            text += line;
                        }
                        return text;
                    });
    qzstring text;
    // The byte rate needs the size on disk, because the length of the string read counts UTF-16
    // units instead of file bytes.
    const int64_t size = qzsysfile_GetFileSize(path);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(qzsysfile_ReadTextFile(path, text));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void ListFiles10000(benchmark::State& state)
{
    const qzstring_path folder = Data().Folder("models", 10000);
    const qzstring_path pattern("*.qzd");
    qzlist<qzstring_u8> list;
    for (auto _ : state)
    {
        qzsysfile_ListFiles(list, folder, pattern, false, true);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(list.count));
}
} // namespace

BENCHMARK(ReadFile64MiB)->Name("qzsysfile_ReadFile/64MiB")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadTextFile8MiB)->Name("qzsysfile_ReadTextFile/8MiB")->Unit(benchmark::kMillisecond);
BENCHMARK(ListFiles10000)->Name("qzsysfile_ListFiles/10000")->Unit(benchmark::kMillisecond);
