#include "qzfuzz_input.h"

#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace
{
std::string& Folder()
{
    static std::string folder;
    return folder;
}
} // namespace

std::string qzfuzz_WriteFile(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = Folder() + "/" + name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

// With the default 256 MB quarantine, every block an input frees is held back while the next inputs take fresh
// pages, faulted in and zeroed again: most of the time of the network targets, whose objects hold a few hundred
// KB of message slots. 16 MB still outlives every block freed within one input. ASAN_OPTIONS set by the caller
// still win.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

// Millions of inputs each log a few lines: the log file goes to /dev/null, the services start as in the
// program, and the input files live in memory, in a folder removed at exit.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qzsysdebug_SetLogFileName(qzstring("/dev/null"));
    qzmodule::InitAll();
    std::error_code ignored;
    const std::filesystem::path base =
        std::filesystem::exists("/dev/shm", ignored) ? "/dev/shm" : std::filesystem::temp_directory_path(ignored);
    Folder() = (base / ("qzfuzz_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(Folder(), ignored);
    std::atexit(
        []
        {
            std::error_code failed;
            std::filesystem::remove_all(Folder(), failed);
        });
    return 0;
}
