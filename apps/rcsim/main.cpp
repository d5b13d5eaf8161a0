#include "core/qzmodule.h"
#include "core/qzsysdebug.h"
#include "core/qzversion.h"

#include <cstdio>

int main()
{
    // The log is truncated before the modules start, so their init line opens the new file.
    qzsyslog_Init(false, false);
    qzmodule::InitAll();
    qzsysdebug::Debug(false, "rcsim", "%s\n", qzversion::GetVersionText());
    std::printf("%s: the simulator window is not built yet.\n", qzversion::GetVersionText());
    qzmodule::ShutdownAll();
    return 0;
}
