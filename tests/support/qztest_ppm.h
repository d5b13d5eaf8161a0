#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// Writes an RGBA8 picture as a binary PPM (alpha dropped) at path, by way of a temp file, for a person to look at.
// Rows are written in memory order, or last row first where the picture is stored bottom row first (as OpenGL
// reads back). A picture of another size than width × height is not written.
inline void qztest_WritePpm(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, const char* path,
                            bool lastRowFirst = false)
{
    if (rgba.size() != size_t(width) * height * 4)
    {
        return;
    }
    const std::string name = path;
    {
        std::ofstream out(name + ".tmp", std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        for (uint32_t i = 0; i < height; ++i)
        {
            const uint32_t row = lastRowFirst ? height - 1 - i : i;
            for (uint32_t x = 0; x < width; ++x)
            {
                out.write(reinterpret_cast<const char*>(rgba.data() + (size_t(row) * width + x) * 4), 3);
            }
        }
    }
    std::rename((name + ".tmp").c_str(), name.c_str());
}
