// Replays fuzz inputs through one target without libFuzzer, so that the seed corpora and every kept crash
// reproducer run in the ordinary sanitizer build: qzfuzz_<target> PATH... (files, or folders read one level
// deep; "--optional=PATH" for a folder that may not exist yet). Fails when a path is missing or nothing was
// replayed; a crash is the sanitizer's report.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
bool Replay(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("%s (%zu bytes)\n", file.c_str(), bytes.size());
    std::fflush(stdout);
    // A copy of exactly the input's size, so that a read past its end is caught as libFuzzer would catch it.
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    exact.shrink_to_fit();
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    int replayed = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument(argv[i]);
        const std::string optional = "--optional=";
        const bool mayBeAbsent = argument.rfind(optional, 0) == 0;
        const std::filesystem::path path(mayBeAbsent ? argument.substr(optional.size()) : argument);
        std::error_code error;
        if (std::filesystem::is_directory(path, error))
        {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(path, error))
            {
                if (entry.is_regular_file(error) && entry.path().filename() != "README.md")
                {
                    files.push_back(entry.path());
                }
            }
            std::sort(files.begin(), files.end());
            for (const auto& file : files)
            {
                replayed += Replay(file) ? 1 : 0;
            }
        }
        else if (std::filesystem::is_regular_file(path, error))
        {
            replayed += Replay(path) ? 1 : 0;
        }
        else if (!mayBeAbsent)
        {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 1;
        }
    }
    std::printf("%d inputs replayed\n", replayed);
    return replayed > 0 ? 0 : 1;
}
