#pragma once
#include <cstdint>

// The machine's memory figures for the start-up log, in bytes.
struct qzplatform_memory_status
{
    uint64_t physical_total = 0;
    uint64_t physical_available = 0;
    uint64_t swap_total = 0;
    uint64_t swap_free = 0;
    uint32_t load_percent = 0; // physical memory in use
};

// This process's resident memory by kind, in bytes: what the program's own heap holds shows as anonymous memory,
// together with the graphics driver's heap (a software rasteriser keeps every texture and target there); mapped
// files are its code and libraries, the driver's and its shader compiler's counted apart.
struct qzplatform_process_memory
{
    uint64_t resident = 0;
    uint64_t anonymous = 0;       // heap, thread stacks and private mappings
    uint64_t files = 0;           // mapped files: the program, its libraries, the driver's
    uint64_t shader_compiler = 0; // of files: libLLVM
    uint64_t driver = 0;          // of files: the OpenGL and Vulkan drivers and their dispatch libraries
};

// Reads the memory status of the machine (sysinfo) and of this process (/proc/self/smaps). Any thread.
class qzplatform_memory
{
public:
    static bool Read(qzplatform_memory_status& status); // false and zeros when the system refuses
    static bool ReadProcess(qzplatform_process_memory& memory); // false and zeros when the file cannot be read
    // The figures of an smaps text: each mapping's header line, then its "Rss:" line (kB). A mapping without a
    // path, or with a bracketed name ([heap], [stack]), is anonymous; lines it does not know are skipped.
    static qzplatform_process_memory ParseSmaps(const char* text, uint64_t length);
};
