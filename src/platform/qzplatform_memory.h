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

// Reads the memory status of the machine (sysinfo). Any thread.
class qzplatform_memory
{
public:
    static bool Read(qzplatform_memory_status& status); // false and zeros when the system refuses
};
