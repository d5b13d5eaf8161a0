/*
 * Checks that one halving step averages two by two blocks of texels, by feeding small grey
 * pictures to Halve and comparing size and bytes with a picture built the same way from the
 * expected values.
 */
#include "file/qzimage.h"
#include "textool/qztextool_mipchain.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// An RGBA image whose texel i has all four components equal to values[i].
qzimage Grey(int32_t width, int32_t height, const std::vector<uint8_t>& values)
{
    qzimage image;
    image.width = width;
    image.height = height;
    image.components = 4;
    image.bits_per_component = 8;
    for (const uint8_t value : values)
    {
        for (int c = 0; c < 4; ++c)
        {
            image.data.PushBack(value);
        }
    }
    return image;
}
} // namespace

TEST(qztextool_mipchain, HalvesByRoundedMeanOfTwoByTwo)
{
    struct halving
    {
        const char* name;
        int32_t width;
        int32_t height;
        std::vector<uint8_t> from;
        int32_t to_width;
        int32_t to_height;
        std::vector<uint8_t> to;
    };

    // In the second case the right block is 8, 12, 12 and 255, whose mean of 71.75 rounds to 72.
    // In the one-wide case a mean is taken over two texels, so 200 and 40 give 120.
    const halving cases[] = {
        {"2x2 rounds half up", 2, 2, {0, 1, 2, 3}, 1, 1, {2}},
        {"4x2", 4, 2, {0, 4, 8, 12, 4, 8, 12, 255}, 2, 1, {4, 72}},
        {"odd width drops the last column", 3, 2, {10, 20, 250, 30, 40, 250}, 1, 1, {25}},
        {"a side of 1 stays 1", 1, 4, {0, 100, 200, 40}, 1, 2, {50, 120}},
        {"1x1 stays", 1, 1, {77}, 1, 1, {77}},
    };
    for (const halving& test : cases)
    {
        SCOPED_TRACE(test.name);
        qzimage to;
        qztextool_mipchain::Halve(Grey(test.width, test.height, test.from), to);
        EXPECT_EQ(to.width, test.to_width);
        EXPECT_EQ(to.height, test.to_height);
        const qzimage expected = Grey(test.to_width, test.to_height, test.to);
        // The counts must agree before the bytes are compared, since std::equal walks both buffers
        // by the first one's count.
        ASSERT_EQ(to.data.count, expected.data.count);
        EXPECT_TRUE(std::equal(to.data.data, to.data.data + to.data.count, expected.data.data));
    }
}
