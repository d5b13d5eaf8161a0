#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Decodes BC1 and BC3 levels with an outside decoder: tests/reference/qztexture_dds_decode.py wraps each level
// in a DDS header and opens it with Pillow (Debian python3-pil). Tests only.
namespace qztest_bcdecoder
{
// One level's blocks and its size in texels.
struct level
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> blocks;
};

// A Python that has Pillow: the one on the path, else Debian's own (a private Python may lack the module).
inline std::string FindPython()
{
    for (const char* candidate : {"python3", "/usr/bin/python3"})
    {
        const std::string probe = std::string(candidate) + " -c 'import PIL' > /dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
        {
            return candidate;
        }
    }
    return "";
}

// The levels as R, G, B, A texels, one list per level; false when the decoder failed. fourcc: "DXT1" or "DXT5".
inline bool Decode(const std::string& python, const std::string& fourcc, const std::vector<level>& levels,
                   const std::filesystem::path& folder, std::vector<std::vector<uint8_t>>& texels)
{
    const std::filesystem::path jobs = folder / ("jobs_" + fourcc + ".txt");
    {
        std::ofstream list(jobs);
        for (size_t i = 0; i < levels.size(); ++i)
        {
            const std::filesystem::path blocks = folder / (fourcc + "_" + std::to_string(i) + ".bin");
            std::ofstream out(blocks, std::ios::binary);
            out.write(reinterpret_cast<const char*>(levels[i].blocks.data()), std::streamsize(levels[i].blocks.size()));
            list << fourcc << ' ' << levels[i].width << ' ' << levels[i].height << ' ' << blocks.string() << ' '
                 << blocks.string() << ".rgba\n";
        }
    }
    const std::filesystem::path script =
        std::filesystem::path(QZ_SOURCE_DIR) / "tests" / "reference" / "qztexture_dds_decode.py";
    const std::string command = python + " '" + script.string() + "' '" + jobs.string() + "'";
    if (std::system(command.c_str()) != 0)
    {
        return false;
    }
    texels.clear();
    for (size_t i = 0; i < levels.size(); ++i)
    {
        std::ifstream in(folder / (fourcc + "_" + std::to_string(i) + ".bin.rgba"), std::ios::binary);
        texels.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return true;
}
} // namespace qztest_bcdecoder
