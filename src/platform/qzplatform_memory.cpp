/*
 * Reports how much memory the machine and this process use. The machine's figures come from one
 * sysinfo call; for the process, the whole of /proc/self/smaps is read into a string and handed to
 * ParseSmaps, which walks it line by line. A header line there sets the kind of the mapping, and
 * the resident size that follows is added to the totals of that kind. Parsing works on plain text,
 * apart from the file reading, and keeps nothing between calls.
 */
#include "platform/qzplatform_memory.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/sysinfo.h>

namespace
{
bool IsMappingHeader(std::string_view line)
{
    // "start-end perms offset dev inode [path]": hexadecimal digits up to the dash.
    const uint64_t dash = line.find('-');
    // With a dash in first place the loop below would check nothing and accept the line.
    if (dash == std::string_view::npos || dash == 0)
    {
        return false;
    }
    for (uint64_t i = 0; i < dash; ++i)
    {
        const char c = line[i];
        // Lower case only, as the kernel prints addresses. Attribute lines such as "Rss: 12 kB"
        // have no dash and are refused above.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
        {
            return false;
        }
    }
    return true;
}

// The path of a header line: the sixth field to the end, empty when the mapping has none.
std::string_view MappingPath(std::string_view line)
{
    uint64_t position = 0;
    for (int field = 0; field < 5; ++field)
    {
        position = line.find(' ', position);
        if (position == std::string_view::npos)
        {
            return {};
        }
        // The kernel pads the path with a run of spaces, so the whole run is skipped. Whatever
        // follows the fifth field is kept in one piece, spaces in the path included.
        position = line.find_first_not_of(' ', position);
        if (position == std::string_view::npos)
        {
            return {};
        }
    }
    return line.substr(position);
}

// Matches parts of names because the full ones carry driver names and version numbers:
// "libGL.so.1" counts through "libGL.so". ParseSmaps passes the file name without its folder, so
// folder names cannot match.
bool IsDriver(std::string_view name)
{
    for (const char* part : {"_dri.so", "libgallium", "libvulkan_", "libGLX_mesa", "libglapi", "libEGL_mesa",
                             "libGLdispatch", "libGLX.so", "libGL.so", "libvulkan.so"})
    {
        if (name.find(part) != std::string_view::npos)
        {
            return true;
        }
    }
    return false;
}
} // namespace

bool qzplatform_memory::Read(qzplatform_memory_status& status)
{
    status = qzplatform_memory_status();
    struct sysinfo info = {};
    if (sysinfo(&info) != 0)
    {
        return false;
    }
    // sysinfo counts in blocks of mem_unit bytes; a unit of 0 is taken as plain bytes.
    const uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
    // Widened before multiplying, since the field may have 32 bits and the product may not fit.
    status.physical_total = uint64_t(info.totalram) * unit;
    // sysinfo has no page-cache figure; free memory plus buffers is the nearest it comes to "available".
    status.physical_available = (uint64_t(info.freeram) + uint64_t(info.bufferram)) * unit;
    status.swap_total = uint64_t(info.totalswap) * unit;
    status.swap_free = uint64_t(info.freeswap) * unit;
    // Keeps the division from a zero total and the unsigned subtraction from wrapping;
    // load_percent stays 0 otherwise. With 16000 in total and 4000 available it is 12000 * 100 /
    // 16000 = 75, rounded down.
    if (status.physical_total > 0 && status.physical_available <= status.physical_total)
    {
        status.load_percent =
            uint32_t((status.physical_total - status.physical_available) * 100 / status.physical_total);
    }
    return true;
}

qzplatform_process_memory qzplatform_memory::ParseSmaps(const char* text, uint64_t length)
{
    qzplatform_process_memory memory;
    if (text == nullptr)
    {
        return memory;
    }
    const std::string_view all(text, length);
    enum class kind
    {
        none,
        anonymous,
        file,
        shader_compiler,
        driver,
    };
    // Carries over from a header to the lines below it. Until the first header it is none, and
    // sizes are ignored.
    kind current = kind::none;
    uint64_t start = 0;
    while (start < all.size())
    {
        uint64_t end = all.find('\n', start);
        if (end == std::string_view::npos)
        {
            // The last line may lack a newline; start then lands past the end and the loop
            // finishes.
            end = all.size();
        }
        const std::string_view line = all.substr(start, end - start);
        start = end + 1;
        if (IsMappingHeader(line))
        {
            const std::string_view path = MappingPath(line);
            const uint64_t slash = path.rfind('/');
            const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
            // The empty test must come first, as an empty view has no front character.
            if (path.empty() || path.front() == '[')
            {
                current = kind::anonymous;
            }
            else if (name.find("libLLVM") != std::string_view::npos)
            {
                current = kind::shader_compiler;
            }
            else if (IsDriver(name))
            {
                current = kind::driver;
            }
            else
            {
                current = kind::file;
            }
            continue;
        }
        if (current == kind::none || line.substr(0, 4) != "Rss:")
        {
            continue;
        }
        // strtoull needs an ending zero, which a view into the text lacks, so the number is
        // copied. It skips the leading spaces and stops at the unit: "Rss: 12 kB" gives 12 * 1024
        // = 12288.
        const std::string number(line.substr(4));
        const uint64_t bytes = std::strtoull(number.c_str(), nullptr, 10) * 1024u;
        memory.resident += bytes;
        if (current == kind::anonymous)
        {
            memory.anonymous += bytes;
            continue;
        }
        // The shader compiler and driver shares are also part of files, so resident equals
        // anonymous plus files; adding all four would count them twice.
        memory.files += bytes;
        memory.shader_compiler += current == kind::shader_compiler ? bytes : 0;
        memory.driver += current == kind::driver ? bytes : 0;
    }
    return memory;
}

bool qzplatform_memory::ReadProcess(qzplatform_process_memory& memory)
{
    memory = qzplatform_process_memory();
    FILE* file = std::fopen("/proc/self/smaps", "r");
    if (file == nullptr)
    {
        return false;
    }
    std::string text;
    char buffer[65536];
    uint64_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        text.append(buffer, count);
    }
    // A count of 0 means either the end or an error, and only the open stream can tell which.
    // After an error the partial text is not parsed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        return false;
    }
    memory = ParseSmaps(text.data(), text.size());
    return true;
}
