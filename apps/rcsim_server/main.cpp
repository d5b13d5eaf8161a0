#include "core/qzversion.h"

#include <cstdio>

int main()
{
    std::printf("%s server: session hosting is not built yet.\n", qzversion::GetVersionText());
    return 0;
}
