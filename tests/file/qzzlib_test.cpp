#include "file/qzzlib.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> Message(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
    {
        bytes[i] = static_cast<uint8_t>((i * 7919) >> 3);
    }
    return bytes;
}
} // namespace

TEST(qzzlib, CompressesWhatUncompressRestores)
{
    const std::vector<uint8_t> plain = Message(1024);
    std::vector<uint8_t> packed(compressBound(plain.size()));
    uint64_t length = packed.size();
    ASSERT_TRUE(qzzlib::Compress(packed.data(), length, plain.data(), static_cast<uint32_t>(plain.size())));
    ASSERT_LT(length, packed.size());
    EXPECT_EQ(packed[0], 0x78);
    EXPECT_EQ(packed[1] >> 6, 0); // level 1

    std::vector<uint8_t> back(plain.size());
    uLongf backLength = back.size();
    ASSERT_EQ(uncompress(back.data(), &backLength, packed.data(), length), Z_OK);
    EXPECT_EQ(backLength, plain.size());
    EXPECT_TRUE(back == plain);
}

TEST(qzzlib, ReportsTooSmallDestinationWithBothLengths)
{
    const std::vector<uint8_t> plain = Message(1000);
    std::vector<uint8_t> packed(1000);
    // Only the low 32 bits of the room count: 10 bytes.
    uint64_t length = (uint64_t(1) << 32) + 10;
    qztest_logcapture log;
    EXPECT_FALSE(qzzlib::Compress(packed.data(), length, plain.data(), 1000));
    EXPECT_LE(length, 10u); // zlib's result length, zero-extended
    EXPECT_EQ(log.Count("not enough memory in out buffer (slen=1000) (dlen=" + std::to_string(length) + ")\n"), 1);
}

TEST(qzzlib, ReportErrorLogsUnderItsModule)
{
    qztest_logcapture log;
    qzzlib::ReportError("level parameter invalid\n");
    EXPECT_EQ(log.Count("qzzlib"), 1);
    EXPECT_EQ(log.Count("level parameter invalid\n"), 1);
}
