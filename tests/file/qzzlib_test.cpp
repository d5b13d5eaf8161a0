/*
 * Compares qzzlib with zlib's own functions in both directions: what Compress writes must be
 * readable by uncompress and equal to compress2 at level 1, and Decompress must return the same
 * status as uncompress. In both calls the length argument goes in as the room in the destination
 * and comes back as the size of the result, so every call needs it set afresh. Several tests mix
 * failing and succeeding calls, because state kept between calls must not leak from one into the
 * next. The last test runs both directions on four threads at once.
 */
#include "file/qzzlib.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<uint8_t> Message(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Gives the same bytes on every run: index 1 yields 7919 >> 3 = 989, stored as 221. The
        // sequence repeats after 2048 bytes, since only bits 3 to 10 of the product are kept.
        bytes[i] = static_cast<uint8_t>((i * 7919) >> 3);
    }
    return bytes;
}
} // namespace

TEST(qzzlib, CompressesWhatUncompressRestores)
{
    const std::vector<uint8_t> plain = Message(1024);
    // compressBound is zlib's upper limit for the compressed size, so this buffer cannot be too
    // small.
    std::vector<uint8_t> packed(compressBound(plain.size()));
    uint64_t length = packed.size();
    ASSERT_TRUE(qzzlib::Compress(packed.data(), length, plain.data(), static_cast<uint32_t>(plain.size())));
    ASSERT_LT(length, packed.size());
    EXPECT_EQ(packed[0], 0x78);
    // The top two bits of the second zlib header byte record the level class; 0 stands for the
    // fastest.
    EXPECT_EQ(packed[1] >> 6, 0); // level 1

    std::vector<uint8_t> back(plain.size());
    uLongf backLength = back.size();
    ASSERT_EQ(uncompress(back.data(), &backLength, packed.data(), length), Z_OK);
    EXPECT_EQ(backLength, plain.size());
    EXPECT_TRUE(back == plain);
}

TEST(qzzlib, ReportsTooSmallDestinationWithBothLengths)
{
    // The real buffer has 1000 bytes, far more than the 10 that count, so the failure comes from
    // the length passed in and not from the memory behind it.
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

// The reused state must make exactly compress2's stream every time, whatever was compressed or failed before.
TEST(qzzlib, CompressMakesCompress2sBytesCallAfterCall)
{
    // Sizes go up and down, and 2700 comes twice, so leftovers from a longer or shorter message
    // would change a later stream.
    for (const size_t size : {size_t(2700), size_t(200), size_t(9967), size_t(1000), size_t(2700)})
    {
        const std::vector<uint8_t> plain = Message(size);
        std::vector<uint8_t> expected(compressBound(plain.size()));
        uLongf expectedLength = expected.size();
        ASSERT_EQ(compress2(expected.data(), &expectedLength, plain.data(), plain.size(), 1), Z_OK);
        expected.resize(expectedLength);

        // Eight bytes cannot hold any of these streams. The call fails halfway, and the next one
        // must still start from a clean state.
        std::vector<uint8_t> tooSmall(8);
        uint64_t tooSmallLength = tooSmall.size();
        EXPECT_FALSE(qzzlib::Compress(tooSmall.data(), tooSmallLength, plain.data(), uint32_t(size)));

        std::vector<uint8_t> packed(compressBound(plain.size()));
        uint64_t length = packed.size();
        ASSERT_TRUE(qzzlib::Compress(packed.data(), length, plain.data(), uint32_t(size)));
        packed.resize(size_t(length));
        EXPECT_EQ(packed, expected) << size;
    }
}

struct ZlibDecompressCase
{
    const char* what;
    size_t keep;      // bytes of the stream given; 0: all
    size_t room;      // 0: exactly the plain length
    int flipAt;       // -1: none
    int32_t expected; // zlib status
};

TEST(qzzlib, DecompressAnswersAsUncompress)
{
    // The order of the rows matters: the last repeats the first after three failures. A stream cut
    // at 40 bytes ends with room left, which zlib's uncompress reports as a data error, while a
    // full destination gives a buffer error.
    const ZlibDecompressCase cases[] = {
        {"whole stream", 0, 0, -1, Z_OK},
        {"cut short", 40, 0, -1, Z_DATA_ERROR},
        {"room too small", 0, 100, -1, Z_BUF_ERROR},
        {"damaged header", 0, 0, 0, Z_DATA_ERROR},
        {"whole stream again after failures", 0, 0, -1, Z_OK},
    };
    const std::vector<uint8_t> plain = Message(3000);
    std::vector<uint8_t> packed(compressBound(plain.size()));
    uLongf packedLength = packed.size();
    ASSERT_EQ(compress2(packed.data(), &packedLength, plain.data(), plain.size(), 1), Z_OK);
    for (const ZlibDecompressCase& c : cases)
    {
        std::vector<uint8_t> stream(packed.begin(), packed.begin() + (c.keep != 0 ? c.keep : packedLength));
        if (c.flipAt >= 0)
        {
            // Flipping every bit of byte 0 turns 0x78 into 0x87, which no longer names the deflate
            // method, so the header is rejected.
            stream[size_t(c.flipAt)] ^= 0xFF;
        }
        std::vector<uint8_t> back(c.room != 0 ? c.room : plain.size());
        uint64_t length = back.size();
        EXPECT_EQ(qzzlib::Decompress(back.data(), length, stream.data(), uint32_t(stream.size())), c.expected)
            << c.what;
        // Length and content are compared only on success; after an error the destination may hold
        // part of the data.
        if (c.expected == Z_OK)
        {
            EXPECT_EQ(length, plain.size()) << c.what;
            EXPECT_EQ(back, plain) << c.what;
        }
    }
}

// Each thread has its own states: threads compressing at once do not mix their streams.
TEST(qzzlib, ThreadsCompressAndInflateTheirOwnMessages)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
    {
        // The thread number is captured by value because the loop variable changes while earlier
        // threads run; the counter is shared by reference and therefore atomic.
        threads.emplace_back(
            [t, &wrong]
            {
                for (int i = 0; i < 200; ++i)
                {
                    std::vector<uint8_t> plain = Message(size_t(500 + 100 * t + i));
                    // Lengths can coincide, such as 600 for t = 0, i = 100 and for t = 1, i = 0.
                    // The first byte keeps such messages different, so a mixed-up stream is
                    // noticed.
                    plain[0] = uint8_t(t);
                    std::vector<uint8_t> packed(compressBound(plain.size()));
                    uint64_t length = packed.size();
                    std::vector<uint8_t> back(plain.size());
                    uint64_t backLength = back.size();
                    const bool ok =
                        qzzlib::Compress(packed.data(), length, plain.data(), uint32_t(plain.size())) &&
                        qzzlib::Decompress(back.data(), backLength, packed.data(), uint32_t(length)) == Z_OK &&
                        back == plain;
                    wrong += ok ? 0 : 1;
                }
            });
    }
    for (std::thread& thread : threads)
    {
        // All threads must have ended before the counter is read and before it goes out of scope.
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}
