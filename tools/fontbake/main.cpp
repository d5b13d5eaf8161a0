#include "qzfontbake.h"

#include <charconv>
#include <cstdio>
#include <cstring>

// fontbake <font.ttf> <pixel size> <out.tff>
int main(int argc, char** argv)
{
    uint32_t pixelSize = 0;
    if (argc != 4 || std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), pixelSize).ec != std::errc() ||
        pixelSize < 4 || pixelSize > 256)
    {
        std::fprintf(stderr, "usage: fontbake <font.ttf> <pixel size 4..256> <out.tff>\n");
        return 2;
    }
    return qzfontbake::BakeToFile(argv[1], pixelSize, argv[3]) ? 0 : 1;
}
