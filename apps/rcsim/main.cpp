#include "core/qzversion.h"

#include <cstdio>

int main()
{
    std::printf("%s: the simulator window is not built yet.\n", qzversion::GetVersionText());
    return 0;
}
