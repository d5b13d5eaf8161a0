/*
 * Compares SHA-1 digests with published vectors and with the system's sha1sum, and pins how
 * qzsha1_Digest treats null data and an oversized length. The function writes 21 bytes: 20 of
 * digest and a last one that is 1 on success and 0 on refusal. The helpers turn the digest into
 * lowercase hex, the form that sha1sum prints.
 */
#include "core/crypto/qzsha1.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

namespace
{
// The message supplies only the length and the pointer comes separately, so a null pointer can be
// combined with a nonzero length. The buffer starts as zeros, so the 1 in the last byte has to
// come from the call.
std::string DigestHex(std::string_view message, const char* data)
{
    uint8_t out[21] = {};
    qzsha1_Digest(out, data, message.size());
    EXPECT_EQ(out[20], 1);
    std::string hex;
    char buf[3];
    for (int i = 0; i < 20; ++i)
    {
        std::snprintf(buf, sizeof(buf), "%02x", out[i]);
        hex += buf;
    }
    return hex;
}

std::string DigestHex(std::string_view message)
{
    return DigestHex(message, message.data());
}

// The system's sha1sum over a temporary file holding the message.
std::string SystemSha1(const std::string& message)
{
    char path[] = "/tmp/qzsha1_testXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
    {
        return "mkstemp failed";
    }
    const bool written = write(fd, message.data(), message.size()) == ssize_t(message.size());
    close(fd);
    // The error text stays in front of whatever is appended later, so a failed write cannot match
    // a digest.
    std::string result = written ? "" : "write failed";
    const std::string command = std::string("sha1sum ") + path;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char line[128] = {};
        if (std::fgets(line, sizeof(line), pipe) != nullptr)
        {
            // sha1sum prints 40 hex digits before the file name. The buffer is 128 zeroed bytes,
            // so taking 40 stays inside it even for a shorter line.
            result += std::string(line, 40);
        }
        pclose(pipe);
    }
    unlink(path);
    return result;
}
} // namespace

TEST(qzsha1, MatchesFips180Vectors)
{
    const std::pair<std::string, std::string_view> cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& [message, digest] : cases)
    {
        SCOPED_TRACE(message.substr(0, 20));
        EXPECT_EQ(DigestHex(message), digest);
    }
}

TEST(qzsha1, NullDataHashesTheEmptyMessage)
{
    // The length passed is 7, yet the digest is that of "": null data overrides the length.
    EXPECT_EQ(DigestHex(std::string_view("ignored", 7), nullptr), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(qzsha1, PadsAroundTheBlockBoundary)
{
    // 55 bytes leave room for the padding byte and the length; 56 and 64 need a further block.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u})
    {
        // 119 and 120 are 64 + 55 and 64 + 56, the same boundary one block later.
        SCOPED_TRACE(length);
        const std::string message(length, 'q');
        EXPECT_EQ(DigestHex(message), SystemSha1(message));
    }
}

TEST(qzsha1, AgreesWithSystemSha1sumOnRandomMessages)
{
    std::mt19937 rng(1234);
    for (int i = 0; i < 200; ++i)
    {
        std::string message(rng() % 300, '\0');
        for (char& c : message)
        {
            c = char(rng());
        }
        SCOPED_TRACE(i);
        // ASSERT stops at the first mismatch instead of reporting up to 200 of them.
        ASSERT_EQ(DigestHex(message), SystemSha1(message));
    }
}

TEST(qzsha1, RefusesLengthsBeyondTheBitCount)
{
    uint8_t out[21];
    // The fill differs from 0 and 1, so the final check proves that the refusal wrote the flag.
    std::fill(std::begin(out), std::end(out), uint8_t(0xAA));
    // Never read: the length is refused before any byte is touched.
    qzsha1_Digest(out, "x", UINT64_MAX);
    EXPECT_EQ(out[20], 0);
}
