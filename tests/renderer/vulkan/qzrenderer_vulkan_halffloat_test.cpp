/*
 * Checks the packing of 32-bit floats into 16-bit halves, which truncates toward zero and turns
 * finite values beyond the range into the largest half. The single-value function is held against
 * a table of known results and against the processor's F16C conversion, over a sample or over all
 * bit patterns. The array function is then held against the single-value one. NaNs are compared
 * only as NaNs, since their mantissa bits may differ.
 */
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"

#include <gtest/gtest.h>
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace halftest
{
// Copies the bits instead of converting the number, so 0x3F800000 gives 1.0f; memcpy avoids the
// undefined behaviour of a pointer cast.
float FromBits(uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The processor's own conversion with round-toward-zero, the outside reference.
__attribute__((target("f16c"))) uint16_t ProcessorHalf(float value)
{
    // Four lanes are converted at once; _mm_set_ss puts the value in lane 0 and zeroes the others,
    // and the next line takes lane 0 back out. The instruction faults on a processor without F16C,
    // so callers must ask HasF16c first.
    const __m128i half = _mm_cvtps_ph(_mm_set_ss(value), _MM_FROUND_TO_ZERO);
    return uint16_t(_mm_extract_epi16(half, 0));
}

bool HasF16c()
{
    return __builtin_cpu_supports("f16c");
}

bool IsHalfNan(uint16_t half)
{
    // Exponent bits all set and a mantissa that is not zero: 0x7E00 is a NaN, 0x7C00 is infinity.
    // The sign bit is ignored.
    return (half & 0x7C00u) == 0x7C00u && (half & 0x3FFu) != 0;
}

// Every stride-th float bit pattern compared with the processor; returns the count of differences.
uint64_t CompareWithProcessor(uint64_t stride)
{
    uint64_t mismatches = 0;
    // The counter has 64 bits because a 32-bit one would wrap to zero after 0xFFFFFFFF and never
    // leave the loop.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += stride)
    {
        const float value = FromBits(uint32_t(bits));
        const uint16_t ours = qzrenderer_vulkan_PackHalfFloat(value);
        const uint16_t reference = ProcessorHalf(value);
        const bool same = std::isnan(value) ? IsHalfNan(ours) && IsHalfNan(reference) : ours == reference;
        // Only a difference reaches the increment, so all of them are counted but just the first
        // eight are printed.
        if (!same && mismatches++ < 8)
        {
            ADD_FAILURE() << std::hex << "float 0x" << bits << ": 0x" << ours << " against 0x" << reference;
        }
    }
    return mismatches;
}
} // namespace halftest

TEST(qzrenderer_vulkan, PackHalfFloatGivesTheKnownHalves)
{
    struct halfcase
    {
        float value;
        uint16_t half;
    };

    const halfcase cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {65504.0f, 0x7BFF},
        {65535.0f, 0x7BFF}, // toward zero, not up to infinity
        {1.0e6f, 0x7BFF},   // beyond the half range: the largest half
        {-1.0e6f, 0xFBFF},
        {1.0e-6f, 0x0010},       // subnormal: 1e-6 / 2^-24 = 16.78, truncated
        {6.1035156e-5f, 0x0400}, // the smallest normal half
        {5.9604645e-8f, 0x0001}, // 2^-24, the smallest subnormal
        {2.9e-8f, 0x0000},
        {-1.0e-30f, 0x8000},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {1.0009765f, 0x3C00}, // below 1 + 2^-10: truncated
    };
    for (const halfcase& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(qzrenderer_vulkan_PackHalfFloat(c.value), c.half);
    }
    EXPECT_TRUE(halftest::IsHalfNan(qzrenderer_vulkan_PackHalfFloat(std::numeric_limits<float>::quiet_NaN())));
}

// A stride of 4093 visits about 1.05 million of the 2^32 patterns, few enough for an ordinary run.
TEST(qzrenderer_vulkan, PackHalfFloatEqualsTheProcessorOnADenseSample)
{
    if (!halftest::HasF16c())
    {
        GTEST_SKIP() << "no F16C";
    }
    // A prime stride reaches every exponent and sign with varied mantissas.
    EXPECT_EQ(halftest::CompareWithProcessor(4093), 0u);
}

// Every one of the 2^32 patterns; the long run (QZ_TEST_LONG=1), some minutes under the sanitizers.
TEST(qzrenderer_vulkan, PackHalfFloatEqualsTheProcessorForEveryFloat)
{
    // Only the presence of the variable is looked at, not its value.
    if (!halftest::HasF16c() || std::getenv("QZ_TEST_LONG") == nullptr)
    {
        GTEST_SKIP() << "long run: QZ_TEST_LONG=1 with F16C";
    }
    EXPECT_EQ(halftest::CompareWithProcessor(1), 0u);
}

TEST(qzrenderer_vulkan, PackHalfFloatsEightAtATimeEqualsOneByOne)
{
    std::vector<float> source;
    std::mt19937 random(11);
    // With the nine specials put in front, the array has 4102 values, which is 512 groups of eight
    // and six left over, so the tail shorter than a group is tested too. The fixed seed gives the
    // same values on each run.
    for (int i = 0; i < 4093; ++i)
    {
        source.push_back(halftest::FromBits(uint32_t(random())));
    }
    const float specials[] = {0.0f,
                              -0.0f,
                              1.0f,
                              1.0e-6f,
                              1.0e6f,
                              65504.0f,
                              6.1035156e-5f,
                              std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    // At the front, the first eight specials share one group of eight, mixing zero, subnormal,
    // overflowing and infinite values; the NaN opens the next group.
    source.insert(source.begin(), std::begin(specials), std::end(specials));
    std::vector<uint16_t> packed(source.size());
    qzrenderer_vulkan_PackHalfFloats(source.data(), packed.data(), source.size());
    for (size_t i = 0; i < source.size(); ++i)
    {
        const uint16_t single = qzrenderer_vulkan_PackHalfFloat(source[i]);
        if (std::isnan(source[i]))
        {
            EXPECT_TRUE(halftest::IsHalfNan(packed[i])) << i;
        }
        else
        {
            EXPECT_EQ(packed[i], single) << i << " " << source[i];
        }
    }
}
