/*
 * Runs qzcompress against itself, against the zlib format and against Python's zlib. The helpers
 * make reproducible input from a seed, compress it with Deflated and bring it back with Inflate,
 * converting between std::vector and the library's qzlist on the way. Beyond round trips, the
 * tests pin down the refusals: damaged streams, LZHAM headers with data behind them, and output
 * larger than the caller's expected size. Failures are checked by the returned bool and by the
 * text a qztest_logcapture collects, so the capture has to exist before the failing call.
 */
#include "file/qzcompress.h"
#include "support/qztest_bytes.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using qztest_bytes::ToList;
using qztest_bytes::ToVector;

// The same n and seed give the same bytes, which lets a test rebuild its input later instead of
// keeping it.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
    {
        b = static_cast<uint8_t>(random());
    }
    return bytes;
}

// Text-like data: runs of a small alphabet with random breaks, so every level has work to do.
std::vector<uint8_t> MixedBytes(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
    {
        // About one byte in eight is random. The rest follow the index in runs of seven equal
        // letters: i = 0 to 6 gives 'a', 7 to 13 gives 'b', and after 'e' the pattern restarts at
        // i = 35.
        bytes[i] = (random() % 8 == 0) ? static_cast<uint8_t>(random()) : static_cast<uint8_t>('a' + (i / 7) % 5);
    }
    return bytes;
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& plain, int32_t level = 1)
{
    qzlist<uint8_t> out;
    // A non-fatal check, because the fatal ASSERT macros need a function that returns void.
    EXPECT_TRUE(qzcompress::Compress(ToList(plain), out, level));
    return ToVector(out);
}

// A valid LZHAM header of 64 bytes, then extra bytes.
std::vector<uint8_t> LzhamHeaded(size_t extra)
{
    qzcompress_header header;
    header.uncompressed_size = 1000;
    header.total_size = 64 + extra;
    // The fill byte covers the whole buffer first; copying the header over the first 64 bytes
    // leaves 0x5A in the extra ones.
    std::vector<uint8_t> bytes(sizeof header + extra, 0x5A);
    static_assert(sizeof(qzcompress_header) == 64);
    std::memcpy(bytes.data(), &header, sizeof header); // little-endian host
    return bytes;
}

// plain is overwritten on failure as well, so a caller can look at what a refused stream left
// behind. An expected size of 0 means that the size is unknown.
bool Inflate(const std::vector<uint8_t>& stream, std::vector<uint8_t>& plain, uint32_t expected = 0)
{
    qzlist<uint8_t> out;
    const bool ok = qzcompress::Decompress(ToList(stream), out, expected);
    plain = ToVector(out);
    return ok;
}
} // namespace

TEST(qzcompress, RoundTripsEveryLevelAndShape)
{
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs = {
        {"empty", {}},
        {"one byte", {0x42}},
        {"random", RandomBytes(300000, 1)},
        {"mixed", MixedBytes(1 << 20, 2)},
        {"repetitive 16 MiB", std::vector<uint8_t>(16 << 20, 0x33)},
    };
    for (const auto& [name, plain] : inputs)
    {
        for (const int32_t level : {0, 1, 2, 3, 7})
        {
            SCOPED_TRACE(name + " level " + std::to_string(level));
            const std::vector<uint8_t> stream = Deflated(plain, level);
            std::vector<uint8_t> back;
            ASSERT_TRUE(Inflate(stream, back));
            EXPECT_TRUE(back == plain);
            // The second pass states the exact size, with nothing to pad or refuse. For the empty
            // input that size is 0, which repeats the first pass.
            ASSERT_TRUE(Inflate(stream, back, static_cast<uint32_t>(plain.size())));
            EXPECT_TRUE(back == plain);
        }
    }
}

TEST(qzcompress, MapsLevelsToZlibLevels)
{
    // The zlib header's FLEVEL field (top two bits of its second byte) names the level class used:
    // 0 for level 1, 2 for the default 6, 3 for level 9.
    const std::pair<int32_t, int> cases[] = {{0, 0}, {1, 2}, {2, 3}, {3, 3}, {7, 0}, {-1, 0}};
    const std::vector<uint8_t> plain = MixedBytes(5000, 3);
    // Levels outside 0 to 3, here 7 and -1, land in the same class as level 0.
    for (const auto& [level, flevel] : cases)
    {
        SCOPED_TRACE(level);
        const std::vector<uint8_t> stream = Deflated(plain, level);
        ASSERT_GE(stream.size(), 2u);
        // 0x78 stands for deflate with a 32 KiB window. In the next byte the shift drops the lower
        // six bits, so 0x9C becomes 2.
        EXPECT_EQ(stream[0], 0x78);
        EXPECT_EQ(stream[1] >> 6, flevel);
    }
}

TEST(qzcompress, AgreesWithPythonZlib)
{
    if (!qztest_tempfolder::HavePython())
    {
        GTEST_SKIP() << "python3 not available";
    }
    qztest_tempfolder folder("qzcompress_test");
    const std::vector<uint8_t> plain = MixedBytes(200000, 4);
    qztest_tempfolder::Write(folder.File("plain"), plain);
    const int32_t levels[] = {0, 1, 2, 3, 7};
    // After the command the script takes pairs of paths: a stream to inflate and the file for its
    // result.
    std::vector<std::string> arguments = {"inflate"};
    for (const int32_t level : levels)
    {
        const std::string name = "ours" + std::to_string(level);
        qztest_tempfolder::Write(folder.File(name), Deflated(plain, level));
        arguments.push_back(folder.File(name));
        arguments.push_back(folder.File(name + ".back"));
    }
    ASSERT_TRUE(qztest_tempfolder::RunReference("qzcompress_reference.py", arguments));
    for (const int32_t level : levels)
    {
        SCOPED_TRACE(level);
        EXPECT_TRUE(qztest_tempfolder::Read(folder.File("ours" + std::to_string(level) + ".back")) == plain);
    }
    // The other direction: the script is given a name prefix and leaves one stream for each zlib
    // level, theirs0 to theirs9.
    ASSERT_TRUE(qztest_tempfolder::RunReference("qzcompress_reference.py",
                                                {"deflate-levels", folder.File("plain"), folder.File("theirs")}));
    for (int level = 0; level <= 9; ++level)
    {
        SCOPED_TRACE(level);
        std::vector<uint8_t> back;
        ASSERT_TRUE(Inflate(qztest_tempfolder::Read(folder.File("theirs" + std::to_string(level))), back));
        EXPECT_TRUE(back == plain);
    }
}

TEST(qzcompress, Crc32MatchesCheckValueAndPython)
{
    const char* check = "123456789";
    EXPECT_EQ(qzcompress::Crc32(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
    // No bytes at all give 0, and the null pointer is accepted along with the zero length.
    EXPECT_EQ(qzcompress::Crc32(nullptr, 0), 0u);
    if (!qztest_tempfolder::HavePython())
    {
        GTEST_SKIP() << "python3 not available";
    }
    qztest_tempfolder folder("qzcompress_test");
    const size_t sizes[] = {1, 1000, 65537};
    std::vector<std::string> arguments = {"crc32"};
    for (const size_t size : sizes)
    {
        arguments.push_back(folder.File("bytes" + std::to_string(size)));
        // The size doubles as the seed, so the loop below can rebuild each block without reading
        // the file back.
        qztest_tempfolder::Write(arguments.back(), RandomBytes(size, static_cast<uint32_t>(size)));
    }
    ASSERT_TRUE(qztest_tempfolder::RunReference("qzcompress_reference.py", arguments, folder.File("crc")));
    std::ifstream crcs(folder.File("crc"));
    for (const size_t size : sizes)
    {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> bytes = RandomBytes(size, static_cast<uint32_t>(size));
        // The script prints one number per file in argument order. A missing line leaves 0 here.
        uint64_t theirs = 0;
        crcs >> theirs;
        EXPECT_EQ(theirs, qzcompress::Crc32(bytes.data(), bytes.size()));
    }
}

TEST(qzcompress, RefusesLzhamHeaderOnlyWithDataBehindIt)
{
    {
        // The input is 65 bytes long: a complete header and a single byte behind it, which is
        // enough for the LZHAM refusal.
        qztest_logcapture log;
        std::vector<uint8_t> out;
        EXPECT_FALSE(Inflate(LzhamHeaded(1), out));
        EXPECT_EQ(log.Count("(lzham compressed data is not supported)\n"), 1);
    }
    {
        // Exactly the header: tried (and failing) as a zlib stream.
        qztest_logcapture log;
        std::vector<uint8_t> out;
        EXPECT_FALSE(Inflate(LzhamHeaded(0), out));
        EXPECT_EQ(log.Count("lzham"), 0);
        EXPECT_EQ(log.Count("(zlib inflate failed with status"), 1);
    }
    // Any identifying field wrong: not a header.
    const size_t fields[] = {0, 4, 8, 16, 40};
    for (const size_t offset : fields)
    {
        SCOPED_TRACE(offset);
        std::vector<uint8_t> bytes = LzhamHeaded(10);
        std::memset(bytes.data() + offset, 0, 4);
        // Offsets 0 and 4 are cleared for four bytes, the later ones for eight. At 0 a second
        // clear would also wipe the field at 4 and hide which of them was checked; at 16 it
        // completes bytes 16 to 23.
        std::memset(bytes.data() + offset + 4, 0, offset >= 8 ? 4 : 0);
        EXPECT_FALSE(qzcompress::HasLzhamHeader(bytes.data(), bytes.size()));
    }
    // The same bytes untouched are accepted, so each rejection above comes from the cleared field
    // alone.
    const std::vector<uint8_t> valid = LzhamHeaded(10);
    EXPECT_TRUE(qzcompress::HasLzhamHeader(valid.data(), valid.size()));
}

TEST(qzcompress, ExpectedSizeZeroPadsShortStreamsAndRefusesLongOnes)
{
    const std::vector<uint8_t> plain = MixedBytes(100000, 5);
    const std::vector<uint8_t> stream = Deflated(plain);
    std::vector<uint8_t> out;
    // The stream holds 100000 bytes, so the last 50000 of the result have to be zeros.
    ASSERT_TRUE(Inflate(stream, out, 150000));
    ASSERT_EQ(out.size(), 150000u);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + 100000, out.end(), [](uint8_t b) { return b == 0; }));

    qztest_logcapture log;
    // One byte too few is enough for a refusal. The output may hold a part of the data but must
    // stay within the limit.
    EXPECT_FALSE(Inflate(stream, out, 99999));
    EXPECT_EQ(log.Count("(inflated data exceeds expected size 99999)\n"), 1);
    EXPECT_LE(out.size(), 99999u);
}

TEST(qzcompress, InflatesWithUnknownSizeToExactLength)
{
    // 100 KB is several 32 KiB windows and a partial one.
    const std::vector<uint8_t> plain = RandomBytes(100000, 6);
    qzlist<uint8_t> out;
    // Three windows make 98304 bytes and leave 1696 for the fourth, so a result rounded up to
    // whole windows would show in count. InflateZlib is called directly here, not through
    // Decompress.
    ASSERT_TRUE(qzcompress::InflateZlib(ToList(Deflated(plain)), out, 0));
    EXPECT_EQ(out.count, 100000u);
    EXPECT_TRUE(ToVector(out) == plain);
}

// Zero padding is for streams that end properly. A damaged stream must fail with the expected size
// given as well, even one that contains all 3000 bytes and lacks just the last byte of its check
// value.
TEST(qzcompress, FailsCleanlyOnDamagedStreams)
{
    const std::vector<uint8_t> plain = MixedBytes(3000, 7);
    const std::vector<uint8_t> stream = Deflated(plain);
    // A zlib header read as a big-endian number must be a multiple of 31: 0x7801 is one but has
    // nothing behind it, and 0x7802 is not.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged = {
        {"empty", {}},
        {"header only", {0x78, 0x01}},
        {"bad header check", {0x78, 0x02, 0x03, 0x00}},
        {"not zlib", std::vector<uint8_t>(100, 0xFF)},
    };
    for (size_t cut = 1; cut < stream.size(); cut += 97)
    {
        damaged.push_back({"cut at " + std::to_string(cut), {stream.begin(), stream.begin() + cut}});
    }
    damaged.push_back({"no check value", {stream.begin(), stream.end() - 1}});
    // A flipped bit may break the header or the block structure, or still decode to wrong bytes
    // that the Adler-32 value then exposes. At offset 0 the header turns from 0x7801 into 0x6801,
    // which is no multiple of 31.
    for (size_t at = 0; at < stream.size(); at += 53)
    {
        std::vector<uint8_t> flipped = stream;
        flipped[at] ^= 0x10;
        damaged.push_back({"flipped at " + std::to_string(at), flipped});
    }
    std::vector<uint8_t> badCheck = stream;
    badCheck.back() ^= 1;
    damaged.push_back({"bad adler", badCheck});
    for (const auto& [name, bytes] : damaged)
    {
        SCOPED_TRACE(name);
        qztest_logcapture log;
        std::vector<uint8_t> out;
        EXPECT_FALSE(Inflate(bytes, out));
        EXPECT_FALSE(Inflate(bytes, out, 3000));
        // Two calls, two lines: each failure logs one of the two messages. With an expected size,
        // a flipped stream can run past 3000 bytes before its damage is noticed, hence the sum.
        EXPECT_EQ(log.Count("(zlib inflate failed with status ") + log.Count("(inflated data exceeds"), 2);
    }
}

TEST(qzcompress, IgnoresBytesAfterTheEndMarker)
{
    const std::vector<uint8_t> plain = MixedBytes(5000, 8);
    std::vector<uint8_t> stream = Deflated(plain);
    // The added bytes lie behind the final Adler-32 value, where the stream has already ended.
    stream.insert(stream.end(), 300, 0xEE);
    std::vector<uint8_t> out;
    ASSERT_TRUE(Inflate(stream, out));
    EXPECT_TRUE(out == plain);
}

TEST(qzcompress, DecompressesOnSixteenThreadsAtOnce)
{
    std::vector<std::vector<uint8_t>> plains;
    std::vector<std::vector<uint8_t>> streams;
    for (uint32_t i = 0; i < 16; ++i)
    {
        plains.push_back(MixedBytes(200000 + i * 1000, 100 + i));
        streams.push_back(Deflated(plains.back(), static_cast<int32_t>(i % 4)));
    }
    // One int per thread, since the elements of a std::vector<bool> share storage and could not be
    // written at the same time.
    std::vector<int> good(16, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < 16; ++i)
    {
        // i is copied because the loop changes it while threads run. The rest is shared by
        // reference: plains and streams are complete by now and just read, and each thread writes
        // its own element of good.
        threads.emplace_back(
            [&, i]
            {
                for (int round = 0; round < 4; ++round)
                {
                    std::vector<uint8_t> out;
                    good[i] += Inflate(streams[i], out) && out == plains[i];
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    // A thread scores a point for each of its four rounds that inflates and matches. The joins
    // have to come first, since they make the scores visible here.
    EXPECT_EQ(std::count(good.begin(), good.end(), 4), 16);
}
