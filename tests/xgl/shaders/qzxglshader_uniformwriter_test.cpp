/*
 * Checks that the uniform writers turn doubles into floats and put them at the right bytes. The
 * matrix setters are tried on raw arrays, then a table runs the writers of several shader classes
 * on buffers prefilled with a sentinel. A counter supplies distinct values in the order the
 * uniforms lie in the buffer, and a second counter replays the same sequence to predict each slot.
 * Swapped arguments, wrong offsets and writes into padding therefore each show up as a mismatch.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "xgl/shaders/helpers/qzxglshader_guideline_font.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_bending.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_bending_depth.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_wheel.h"
#include "xgl/shaders/object/qzxglshader_blade.h"
#include "xgl/shaders/object/qzxglshader_rotor.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using WriterLayout = qzxglshader_description::Layout;

// Not zero, so a writer that clears padding is noticed just like one that writes a value there.
constexpr uint8_t kSentinel = 0xC3;

float FloatInBuffer(const uint8_t* bytes, size_t offset)
{
    float value = 0.0f;
    // Copying the bytes avoids reading a float through a byte pointer, which would break the
    // aliasing rules and could be misaligned.
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

// Distinct doubles from a running counter, none exactly a float, so each conversion shows.
struct counter
{
    // The counter grows before use, so the sequence starts 1.1, 1.2. It depends on nothing but the
    // number of calls, which is what lets a second counter reproduce it.
    double Next() { return 1.0 + 0.1 * double(++n); }

    // Elements of a braced list are evaluated from left to right, so x gets the earliest value.
    // Ordinary function arguments would not promise that order.
    qzvector3d Vec3() { return {Next(), Next(), Next()}; }

    qzvector4d Vec4() { return {Next(), Next(), Next(), Next()}; }

    qzmatrix3d Mat3()
    {
        qzmatrix3d m;
        for (double& e : m.m)
        {
            e = Next();
        }
        return m;
    }

    qzmatrix4d Mat4()
    {
        qzmatrix4d m;
        for (double& e : m.m)
        {
            e = Next();
        }
        return m;
    }

    int n = 0;
};

// Where each written value must land, from a hand table of offsets, with the floats in writing order. A mat3
// expands to its three groups at +0, +16 and +32.
struct placed
{
    // Bytes from the start of the uniform buffer.
    uint32_t offset;
    // Apart from 9, the number is used directly as the count of consecutive floats.
    int kind; // 1 float, 3 vec3, 4 vec4, 9 mat3, 16 mat4
};

// Turns the table into runs of consecutive floats. {32, 9} becomes three runs of 3 at 32, 48 and
// 64, so the four bytes after each run count as padding that must stay untouched; {112, 1} stays a
// single run.
std::vector<std::pair<size_t, size_t>> Slots(const std::vector<placed>& table)
{
    std::vector<std::pair<size_t, size_t>> slots; // {byte offset, float count}
    for (const placed& p : table)
    {
        if (p.kind == 9)
        {
            slots.push_back({p.offset, 3});
            slots.push_back({p.offset + 16, 3});
            slots.push_back({p.offset + 32, 3});
        }
        else
        {
            slots.push_back({p.offset, size_t(p.kind)});
        }
    }
    return slots;
}

// Lays the shader's description out in the mode and hands it over, as the back end does; the buffer is then
// filled with a sentinel so bytes no writer touches show.
void Prepare(qzxglshader& shader, WriterLayout layout)
{
    qzxglshader_description description;
    shader.DescribeInterface(description);
    description.ComputeLayout(layout);
    shader.SetDescription(description);
    // Has to come after SetDescription, which gives the buffer the size used here.
    std::memset(shader.GetUniformBuffer(), kSentinel, shader.GetUniformBufferSize());
}

struct writercase
{
    const char* name;
    // Called once for each layout mode, so no buffer or description carries over from one mode to
    // the next.
    std::function<std::unique_ptr<qzxglshader>()> make;
    // Must draw its values in the order of the offset table, whatever order the shader's writer
    // takes its parameters in, because the replay walks that table.
    std::function<void(qzxglshader&, counter&)> write;
    std::vector<placed> offsets; // by hand, the same in both modes: no arrays of scalars or pairs
    // End of the last uniform; the real buffer may be larger. A mat3 takes up 64 bytes here: in
    // lads_standard it starts at 32 and the next value at 96, and guideline_font ends at 32 + 64 =
    // 96.
    uint32_t total;
};

template <typename T> std::function<std::unique_ptr<qzxglshader>()> Callbacked()
{
    return [] { return std::make_unique<T>(nullptr); };
}
} // namespace

TEST(qzxglshader_uniformwriter, Mat3WritesThreeGroupsOfThree)
{
    // Four bytes in front plus three groups of 16. The non-zero start shows that the offset is
    // applied.
    uint8_t bytes[52];
    std::memset(bytes, kSentinel, sizeof(bytes));
    qzmatrix3d m;
    for (int i = 0; i < 9; ++i)
    {
        m.m[i] = 0.5 + i;
    }
    qzxglshader_SetUniformMat3(bytes, 4, m);
    for (int i = 0; i < 9; ++i)
    {
        // For i = 5 this is group 1, element 2: 4 + 16 + 8 = 28.
        EXPECT_EQ(FloatInBuffer(bytes, size_t(4 + 16 * (i / 3) + 4 * (i % 3))), float(0.5 + i)) << i;
    }
    // The first and last byte of the four in front of the matrix and of the gap that follows each
    // group of 12 bytes.
    for (const size_t untouched : {0u, 3u, 16u, 19u, 32u, 35u, 48u, 51u})
    {
        EXPECT_EQ(bytes[untouched], kSentinel) << untouched;
    }
}

TEST(qzxglshader_uniformwriter, Mat4WritesColumnMajor)
{
    // Eight bytes in front, 64 for the matrix and four behind, so the bytes at 7 and 72 are its
    // direct neighbours.
    uint8_t bytes[76];
    std::memset(bytes, kSentinel, sizeof(bytes));
    qzmatrix4d m;
    for (int i = 0; i < 16; ++i)
    {
        m.m[i] = 0.1 * i;
    }
    qzxglshader_SetUniformMat4(bytes, 8, m);
    EXPECT_EQ(FloatInBuffer(bytes, 8 + 4 * 12), float(1.2)) << "the translation's first element";
    EXPECT_EQ(FloatInBuffer(bytes, 8 + 4 * 15), float(1.5));
    EXPECT_EQ(bytes[7], kSentinel);
    EXPECT_EQ(bytes[72], kSentinel);
}

TEST(qzxglshader_uniformwriter, WritesNothingBeforeTheDescription)
{
    qzxglshader_blade shader(nullptr);
    qzxglshader_uniformwriter writer(shader);
    // A shader without a description has no offsets and no buffer, so both writes must be dropped
    // instead of indexing into nothing.
    writer.Vec4(0, {1.0, 2.0, 3.0, 4.0});
    writer.Float(7, 1.0);
    EXPECT_EQ(shader.GetUniformBufferSize(), 0u);
}

// Every writer, filled from distinct doubles, puts each float at the offset a hand table gives, in both layout
// modes; the table's offsets are also those of the layout, and no byte outside the values is touched.
TEST(qzxglshader_uniformwriter, WritersPlaceEveryValueAtItsOffset)
{
    const writercase cases[] = {
        {"lads_standard",
         Callbacked<qzxglshader_lads_standard>(),
         [](qzxglshader& s, counter& c)
         {
             // Every value that could be drawn out of turn gets its own constant first, because
             // the evaluation order of function arguments is unspecified. One Next left inside the
             // call is harmless, being the only draw there.
             const qzvector4d a = c.Vec4(), b = c.Vec4();
             const qzmatrix3d m = c.Mat3();
             const qzvector4d l = c.Vec4();
             static_cast<qzxglshader_lads_standard&>(s).WriteDrawUniforms(a, b, m, l, c.Next());
         },
         {{0, 4}, {16, 4}, {32, 9}, {96, 4}, {112, 1}},
         116},
        {"lads_standard_bending",
         Callbacked<qzxglshader_lads_standard_bending>(),
         [](qzxglshader& s, counter& c)
         {
             // Written in declaration order: the bending values sit between the scalings and the light.
             const qzvector4d tc = c.Vec4(), cs = c.Vec4();
             const qzmatrix4d rotation = c.Mat4();
             const qzvector4d bending = c.Vec4(), normal = c.Vec4(), direction = c.Vec4();
             const qzmatrix3d illumination = c.Mat3();
             const qzvector4d luminance = c.Vec4();
             const double interior = c.Next();
             static_cast<qzxglshader_lads_standard_bending&>(s).WriteDrawUniforms(
                 tc, cs, illumination, luminance, interior, rotation, bending, normal, direction);
         },
         {{0, 4}, {16, 4}, {32, 16}, {96, 4}, {112, 4}, {128, 4}, {144, 9}, {208, 4}, {224, 1}},
         228},
        {"lads_standard_bending_depth",
         Callbacked<qzxglshader_lads_standard_bending_depth>(),
         [](qzxglshader& s, counter& c)
         {
             const qzvector4d cs = c.Vec4();
             const qzmatrix4d rotation = c.Mat4();
             const qzvector4d bending = c.Vec4(), normal = c.Vec4(), direction = c.Vec4();
             static_cast<qzxglshader_lads_standard_bending_depth&>(s).WriteDrawUniforms(cs, rotation, bending, normal,
                                                                                        direction);
         },
         {{0, 4}, {16, 16}, {80, 4}, {96, 4}, {112, 4}},
         128},
        {"lads_standard_wheel",
         Callbacked<qzxglshader_lads_standard_wheel>(),
         [](qzxglshader& s, counter& c)
         {
             const qzvector4d cs = c.Vec4(), tc = c.Vec4(), d = c.Vec4(), centre = c.Vec4(), deform = c.Vec4();
             const qzmatrix3d illumination = c.Mat3();
             const qzvector4d luminance = c.Vec4();
             static_cast<qzxglshader_lads_standard_wheel&>(s).WriteDrawUniforms(cs, tc, d, centre, deform, illumination,
                                                                                luminance, c.Next());
         },
         {{0, 4}, {16, 4}, {32, 4}, {48, 4}, {64, 4}, {80, 9}, {144, 4}, {160, 1}},
         164},
        {"blade",
         Callbacked<qzxglshader_blade>(),
         [](qzxglshader& s, counter& c)
         {
             const qzvector4d cs = c.Vec4();
             const qzvector3d centre = c.Vec3();
             // The radius fills the four bytes behind the three floats of the centre, at 16 + 12 =
             // 28, and the last value begins a new group at 32.
             const double radius = c.Next();
             static_cast<qzxglshader_blade&>(s).WriteDrawUniforms(cs, centre, radius, c.Next());
         },
         {{0, 4}, {16, 3}, {28, 1}, {32, 1}},
         36},
        {"rotor",
         Callbacked<qzxglshader_rotor>(),
         [](qzxglshader& s, counter& c)
         {
             const qzvector4d cs = c.Vec4();
             const qzvector3d w = c.Vec3(), ce = c.Vec3(), a = c.Vec3(), a2 = c.Vec3(), x = c.Vec3(), y = c.Vec3(),
                              f = c.Vec3();
             // The same packing as in the blade: the pitch lands at 124, right behind the last
             // vector, which starts at 112.
             const double pitch = c.Next();
             static_cast<qzxglshader_rotor&>(s).WriteDrawUniforms(cs, w, ce, a, a2, x, y, f, pitch, c.Next());
         },
         {{0, 4}, {16, 3}, {32, 3}, {48, 3}, {64, 3}, {80, 3}, {96, 3}, {112, 3}, {124, 1}, {128, 1}},
         132},
        {"guideline_font",
         [] { return std::make_unique<qzxglshader_guideline_font>(); },
         [](qzxglshader& s, counter& c)
         {
             // The colour is drawn first since it lies at offset 0, although the writer takes it
             // as its last argument.
             const qzvector4d colour = c.Vec4();
             const double distance = c.Next(), size = c.Next(), shadow = c.Next();
             const qzmatrix3d transform = c.Mat3();
             static_cast<qzxglshader_guideline_font&>(s).WriteDrawUniforms(nullptr, transform, distance, size, shadow,
                                                                           colour);
         },
         {{0, 4}, {16, 1}, {20, 1}, {24, 1}, {32, 9}},
         96},
    };
    for (const WriterLayout layout : {WriterLayout::Std140, WriterLayout::Packed})
    {
        for (const writercase& test : cases)
        {
            SCOPED_TRACE(std::string(test.name) + (layout == WriterLayout::Packed ? " packed" : " std140"));
            const std::unique_ptr<qzxglshader> shader = test.make();
            Prepare(*shader, layout);
            // The loop below indexes the shader's offsets by the length of the table, so a
            // different count has to end the test here.
            ASSERT_EQ(shader->GetUniformOffsets().count, test.offsets.size());
            for (size_t i = 0; i < test.offsets.size(); ++i)
            {
                EXPECT_EQ(shader->GetUniformOffsets()[i], int32_t(test.offsets[i].offset)) << "uniform " << i;
            }
            ASSERT_GE(shader->GetUniformBufferSize(), test.total);
            counter values;
            test.write(*shader, values);
            std::vector<bool> written(shader->GetUniformBufferSize(), false);
            // Starts at zero like the counter given to the writer, so both yield the same value
            // for the same slot.
            counter expected;
            for (const auto& [offset, count] : Slots(test.offsets))
            {
                for (size_t k = 0; k < count; ++k)
                {
                    const size_t at = offset + 4 * k;
                    EXPECT_EQ(FloatInBuffer(shader->GetUniformBuffer(), at), float(expected.Next())) << "byte " << at;
                    for (size_t b = at; b < at + 4; ++b)
                    {
                        written[b] = true;
                    }
                }
            }
            // Whatever no slot marked must still hold the sentinel, including the tail of a buffer
            // that is larger than the listed total.
            for (size_t b = 0; b < written.size(); ++b)
            {
                if (!written[b])
                {
                    EXPECT_EQ(shader->GetUniformBuffer()[b], kSentinel) << "byte " << b << " was not to be written";
                }
            }
        }
    }
}
