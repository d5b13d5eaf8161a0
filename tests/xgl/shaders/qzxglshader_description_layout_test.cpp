/*
 * Checks where ComputeLayout places uniforms in their buffer, first against a table of worked
 * cases, then against the offsets glslang reflects for random std140 blocks. Both tests push
 * uniforms straight into a description, run ComputeLayout and read the offsets back; the table
 * also covers the total size and the byte range of each stage. The second test writes the same
 * members as GLSL, runs glslangValidator through the shell and parses its listing.
 */
#include "support/qztest_tempfolder.h"
#include "xgl/shaders/qzxglshader_description.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Layout = qzxglshader_description::Layout;

struct declared
{
    int32_t type;
    uint32_t count;
    // 1 is vertex, 2 fragment and 3 both; it decides which byte ranges the uniform counts towards.
    int32_t stage;
};

void Declare(qzxglshader_description& description, const std::vector<declared>& entries)
{
    for (const declared& entry : entries)
    {
        description.uniforms.PushBack({entry.type, entry.count, entry.stage, qzstring_view("u"), -1});
    }
}

std::vector<int32_t> Offsets(const qzxglshader_description& description)
{
    std::vector<int32_t> offsets;
    for (const qzxglshader_uniform& uniform : description.uniforms)
    {
        offsets.push_back(uniform.offset);
    }
    return offsets;
}
} // namespace

// The total is not rounded up to 16: a float after the 64 bytes of a mat3 ends the buffer at 68.
// Arrays start on a multiple of 16 in both layouts and differ in stride: vec2[2] after a float
// ends at 16 + 2 * 16 = 48 in std140, but at 16 + 2 * 8 = 32 packed.
TEST(qzxglshader_description_ComputeLayout, PlacesTheTableCases)
{
    constexpr int32_t F = qzxglshader_description::kTypeFloat;
    constexpr int32_t V2 = qzxglshader_description::kTypeVec2;
    constexpr int32_t V3 = qzxglshader_description::kTypeVec3;
    constexpr int32_t M3 = qzxglshader_description::kTypeMat3;

    struct layoutcase
    {
        const char* name;
        Layout layout;
        std::vector<declared> entries;
        std::vector<int32_t> offsets;
        uint32_t total;
        uint32_t vertex_size;
        // The fragment range runs from the first uniform that stage sees to the end of its last,
        // while the vertex range starts at 0. In the first case the vertex range ends with the
        // vec3 at 16 + 12 = 28, and the fragment range covers 16 to 28 + 4 = 32, so the two
        // overlap.
        uint32_t fragment_start;
        uint32_t fragment_size;
    };

    // clang-format off
    const layoutcase cases[] = {
        {"float V, vec3 VF, float F", Layout::Std140, {{F, 1, 1}, {V3, 1, 3}, {F, 1, 2}}, {0, 16, 28}, 32, 28, 16, 16},
        {"vec3 then float shares its slot", Layout::Std140, {{V3, 1, 1}, {F, 1, 1}}, {0, 12}, 16, 16, 0, 0},
        {"float[8] std140", Layout::Std140, {{F, 8, 3}}, {0}, 128, 128, 0, 128},
        {"float[8] packed", Layout::Packed, {{F, 8, 3}}, {0}, 32, 32, 0, 32},
        {"vec2[2] after float std140", Layout::Std140, {{F, 1, 1}, {V2, 2, 1}}, {0, 16}, 48, 48, 0, 0},
        {"vec2[2] after float packed", Layout::Packed, {{F, 1, 1}, {V2, 2, 1}}, {0, 16}, 32, 32, 0, 0},
        {"mat3 takes 64 bytes", Layout::Std140, {{M3, 1, 1}, {F, 1, 1}}, {0, 64}, 68, 68, 0, 0},
        {"mat3 packed alike", Layout::Packed, {{M3, 1, 1}, {F, 1, 1}}, {0, 64}, 68, 68, 0, 0},
        {"packed arrays start 16-aligned", Layout::Packed, {{F, 1, 1}, {F, 3, 1}, {F, 1, 1}}, {0, 16, 28}, 32, 32, 0, 0},
        {"vertex only: no fragment range", Layout::Std140, {{F, 1, 1}, {V3, 1, 1}}, {0, 16}, 28, 28, 0, 0},
        {"fragment only", Layout::Std140, {{F, 1, 2}, {F, 1, 2}}, {0, 4}, 8, 0, 0, 8},
        {"nothing", Layout::Std140, {}, {}, 0, 0, 0, 0},
    };
    // clang-format on
    for (const layoutcase& test : cases)
    {
        SCOPED_TRACE(test.name);
        qzxglshader_description description;
        Declare(description, test.entries);
        description.ComputeLayout(test.layout);
        EXPECT_EQ(Offsets(description), test.offsets);
        EXPECT_EQ(description.total_size, test.total);
        EXPECT_EQ(description.vertex_range_size, test.vertex_size);
        EXPECT_EQ(description.vertex_range_start, 0u);
        EXPECT_EQ(description.fragment_range_start, test.fragment_start);
        EXPECT_EQ(description.fragment_range_size, test.fragment_size);
    }
}

// 200 random declarations in ten std140 blocks, compiled by glslangValidator (Debian glslang-tools): every
// member's reflected offset equals the layout's. mat3 is left out: it takes 64 bytes here, 48 in std140.
TEST(qzxglshader_description_ComputeLayout, Std140MatchesGlslangReflection)
{
    if (std::system("glslangValidator --version > /dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "glslangValidator not installed (Debian glslang-tools)";
    }
    // These are type numbers and at the same time indices into names; 6 is absent because it is
    // mat3.
    const int32_t types[] = {0, 1, 2, 3, 4, 5, 7, 8, 9};
    const char* names[] = {"int", "uint", "float", "vec2", "vec3", "vec4", "mat3", "mat4", "ivec2", "uvec2"};
    // A fixed seed with plain remainders gives the same declarations under every standard library,
    // which the standard distributions do not promise.
    std::mt19937 random(20261213);
    constexpr int kBlocks = 10;
    constexpr int kMembers = 20;
    std::ostringstream shader;
    shader << "#version 450\n";
    std::map<std::string, int32_t> expected;
    for (int block = 0; block < kBlocks; ++block)
    {
        qzxglshader_description description;
        shader << "layout(std140, binding = " << block << ") uniform qzblock" << block << " {\n";
        for (int member = 0; member < kMembers; ++member)
        {
            const int32_t type = types[random() % 9];
            // One member in three on average becomes an array, of 2 to 5 elements, so strides are
            // tested as well as alignment.
            const uint32_t count = random() % 3 == 0 ? 2 + uint32_t(random() % 4) : 1;
            const int32_t stage = 1 + int32_t(random() % 3);
            description.uniforms.PushBack({type, count, stage, qzstring_view("m"), -1});
            shader << "    " << names[type] << " m" << member;
            if (count > 1)
            {
                shader << "[" << count << "]";
            }
            shader << ";\n";
        }
        shader << "} b" << block << ";\n";
        description.ComputeLayout(Layout::Std140);
        for (int member = 0; member < kMembers; ++member)
        {
            expected["qzblock" + std::to_string(block) + ".m" + std::to_string(member)] =
                description.uniforms[uint64_t(member)].offset;
        }
    }
    // A block is reflected only when the shader reads it; comparing a member with itself works for every type.
    shader << "layout(location = 0) out vec4 colour;\nvoid main()\n{\n    colour = vec4(0.0);\n";
    for (int block = 0; block < kBlocks; ++block)
    {
        shader << "    if (b" << block << ".m0 == b" << block << ".m0) { colour += vec4(1.0); }\n";
    }
    shader << "}\n";
    qztest_tempfolder folder("qzxglshader_description_test");
    const std::string source = folder.File("blocks.frag");
    {
        // The stream's scope ends before the command runs, so the file is closed and written out
        // by then.
        std::ofstream out(source);
        out << shader.str();
    }
    const std::string listing = folder.File("reflection.txt");
    // The reflection option also lists members the shader does not read, which here means all but
    // m0 of each block.
    const std::string command = "glslangValidator -V -q --reflect-all-block-variables '" + source + "' -o '" +
                                folder.File("blocks.spv") + "' > '" + listing + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << shader.str();
    std::ifstream in(listing);
    std::string line;
    size_t compared = 0;
    while (std::getline(in, line))
    {
        const size_t colon = line.find(": offset ");
        // Keeps the lines of block members, such as "qzblock3.m7: offset 64". A line with no dot
        // is dropped too, because find then returns npos, which is greater than the colon's
        // position.
        if (colon == std::string::npos || line.rfind("qzblock", 0) != 0 || line.find('.') > colon)
        {
            continue;
        }
        std::string name = line.substr(0, colon);
        const size_t bracket = name.find('[');
        if (bracket != std::string::npos)
        {
            name.resize(bracket); // arrays are listed as name[0]
        }
        const int32_t offset = std::stoi(line.substr(colon + 9));
        ASSERT_EQ(expected.count(name), 1u) << line;
        EXPECT_EQ(expected[name], offset) << name;
        ++compared;
    }
    // Without this count, a listing in another format would match no line and the test would pass
    // having compared nothing; 10 blocks of 20 members make 200.
    EXPECT_EQ(compared, size_t(kBlocks * kMembers));
}
