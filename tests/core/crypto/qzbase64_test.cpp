/*
 * Checks the base64 encoder against fixed vectors and then against the system's base64 command on
 * random bytes. Plain bytes pass through a qzlist into qzbase64_Encode, which fills a qzstring_u8,
 * and the result is compared as ordinary text. A command that cannot run is reported as "?", a
 * character outside the base64 alphabet; an empty string could not serve, since it is the right
 * encoding of empty input.
 */
#include "core/crypto/qzbase64.h"
#include "core/strings/qzstring_u8.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <utility>

namespace
{
qzlist<uint8_t> PlainList(std::string_view bytes)
{
    qzlist<uint8_t> list;
    for (const char c : bytes)
    {
        list.PushBack(static_cast<uint8_t>(c));
    }
    return list;
}

std::string EncodeToText(std::string_view plain)
{
    qzstring_u8 out;
    qzbase64_Encode(out, PlainList(plain));
    // The explicit length makes the comparison cover exactly what the encoder reported, not the
    // text up to a first zero byte.
    return std::string(out.GetData(), out.GetLength());
}

// The system's base64 (no line wrapping) over a temporary file; "?" when it cannot be run.
std::string SystemBase64(const std::string& plain)
{
    char path[] = "/tmp/qzbase64_testXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
    {
        return "?";
    }
    const bool written = write(fd, plain.data(), plain.size()) == ssize_t(plain.size());
    close(fd);
    std::string result = "?";
    const std::string command = std::string("base64 -w 0 ") + path;
    if (FILE* pipe = written ? popen(command.c_str(), "r") : nullptr)
    {
        // Emptied only once the command has started, so failures before this point keep the "?".
        result.clear();
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), pipe)) > 0)
        {
            result.append(buf, n);
        }
        // A failing exit status replaces output that may be incomplete.
        if (pclose(pipe) != 0)
        {
            result = "?";
        }
    }
    unlink(path);
    return result;
}
} // namespace

TEST(qzbase64_Encode, MatchesRfc4648Vectors)
{
    // The input length modulo 3 decides the ending: "f" takes two '=', "fo" one and "foo" none.
    // The bytes fb ff bf split into the six-bit values 62, 63, 62, 63 and so reach both '+' and
    // '/'. The zero bytes need an explicit length, because a plain literal would end at the first
    // of them.
    const std::pair<std::string_view, std::string_view> cases[] = {{"", ""},
                                                                   {"f", "Zg=="},
                                                                   {"fo", "Zm8="},
                                                                   {"foo", "Zm9v"},
                                                                   {"foob", "Zm9vYg=="},
                                                                   {"fooba", "Zm9vYmE="},
                                                                   {"foobar", "Zm9vYmFy"},
                                                                   {"abc", "YWJj"},
                                                                   {"a", "YQ=="},
                                                                   {"ab", "YWI="},
                                                                   {std::string_view("\xfb\xff\xbf", 3), "+/+/"},
                                                                   {std::string_view("\0\0\0", 3), "AAAA"}};
    for (const auto& [plain, encoded] : cases)
    {
        SCOPED_TRACE(plain);
        EXPECT_EQ(EncodeToText(plain), encoded);
    }
}

TEST(qzbase64_Encode, ReplacesPreviousTextAndNeverBreaksLines)
{
    qzstring_u8 out("old text that must go");
    // 300 bytes are 100 groups of three, each giving four characters, hence 400 without padding.
    qzbase64_Encode(out, PlainList(std::string(300, 'x')));
    EXPECT_EQ(out.GetLength(), 400u);
    EXPECT_EQ(std::string_view(out.GetData(), out.GetLength()).find_first_of("\r\n"), std::string_view::npos);
    EXPECT_GE(out.GetCapacity(), 1200u); // reserved 4 bytes per input byte in one go
}

TEST(qzbase64_Encode, MatchesSystemBase64OnRandomInputs)
{
    // One known encoding shows whether the command exists and accepts its option.
    if (SystemBase64("x") != "eA==")
    {
        GTEST_SKIP() << "base64 is not available";
    }
    std::mt19937 random(7);
    for (int n = 0; n < 50; ++n)
    {
        // Lengths run from 0 to 399, and the bytes take any value, zero included.
        std::string plain(random() % 400, '\0');
        for (char& c : plain)
        {
            c = static_cast<char>(random());
        }
        SCOPED_TRACE(plain.size());
        EXPECT_EQ(EncodeToText(plain), SystemBase64(plain));
    }
}
