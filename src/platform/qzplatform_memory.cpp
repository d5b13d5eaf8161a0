#include "platform/qzplatform_memory.h"

#include <sys/sysinfo.h>

bool qzplatform_memory::Read(qzplatform_memory_status& status)
{
    status = qzplatform_memory_status();
    struct sysinfo info = {};
    if (sysinfo(&info) != 0)
    {
        return false;
    }
    const uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
    status.physical_total = uint64_t(info.totalram) * unit;
    // sysinfo has no page-cache figure; free memory plus buffers is the nearest it comes to "available".
    status.physical_available = (uint64_t(info.freeram) + uint64_t(info.bufferram)) * unit;
    status.swap_total = uint64_t(info.totalswap) * unit;
    status.swap_free = uint64_t(info.freeswap) * unit;
    if (status.physical_total > 0 && status.physical_available <= status.physical_total)
    {
        status.load_percent =
            uint32_t((status.physical_total - status.physical_available) * 100 / status.physical_total);
    }
    return true;
}
