/*
 * Checks the 64-bit name hash, an FNV-1a variant that also hashes a terminating zero and widens
 * bytes with their sign. Known values come first, then a formula for single bytes, then agreement
 * between the compile-time, byte, UTF-16 and string forms. Finally, a thousand generated names go
 * through a Python reference script, and its output is compared line by line with HashOf.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

static_assert(qzstringhash::Compute("") == 0xaf63bd4c8601b7dfull, "Compute must be a constant expression");
static_assert(qzstringhash("a").value == 0x089be207b544f1e4ull);

namespace
{
std::uint64_t HashOf(std::string_view bytes)
{
    return qzstringhash::FromBytes(bytes.data(), bytes.size()).value;
}

std::string HexOf(std::uint64_t value)
{
    // Sixteen hexadecimal digits and the terminator. Leading zeros are kept because the result is
    // compared as text.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::filesystem::path ReferenceScript()
{
    return std::filesystem::path(QZ_SOURCE_DIR) / "tests" / "reference" / "qzstringhash_reference.py";
}
} // namespace

TEST(qzstringhash, MatchesNulTerminatedFnv1aVectors)
{
    // The published FNV-1a 64 values of the byte strings 00 and 61 00, and the sign-extended E9.
    const std::pair<std::string_view, std::uint64_t> cases[] = {
        {"", 0xaf63bd4c8601b7dfull},
        {"a", 0x089be207b544f1e4ull},
        {"\xE9", 0xf79a7df84ae940acull},
    };
    for (const auto& [name, hash] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(HashOf(name), hash);
    }
}

TEST(qzstringhash, SignExtendsHighBytes)
{
    EXPECT_NE(HashOf("\xE9"), 0x0a6a1207b6cd9facull); // the published FNV-1a of E9 00
    for (int c = 1; c < 256; ++c)
    {
        const char byte = static_cast<char>(c);
        // The detour over signed char copies the top bit upwards: E9 becomes 0xFFFFFFFFFFFFFFE9.
        // For bytes below 0x80 nothing changes.
        const std::uint64_t widened =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
        // The second multiplication is the step for the terminating zero: XOR with 0 changes
        // nothing, so only the product remains.
        const std::uint64_t expected =
            ((qzstringhash::kOffsetBasis ^ widened) * qzstringhash::kPrime) * qzstringhash::kPrime;
        ASSERT_EQ(HashOf(std::string_view(&byte, 1)), expected) << c;
    }
}

TEST(qzstringhash, LiteralAndRunTimeFormsAgree)
{
    constexpr qzstringhash literal = qzstringhash::Compute("qzmodelmanager");
    const std::string runTime = "qzmodelmanager";
    EXPECT_EQ(literal, qzstringhash::FromBytes(runTime.data(), runTime.size()));
    EXPECT_EQ(literal, qzstringhash::FromBytes(qzstring_u8("qzmodelmanager")));
}

TEST(qzstringhash, Utf16HashesOverLowBytes)
{
    const char16_t plain[] = u"Wing\u00e9";
    // The low bytes 57 69 6E 67 E9 spell the same name as above; the high bytes differ and must
    // not affect the hash.
    const char16_t highBytes[] = {0x4157, 0x1269, 0xFF6e, 0x0167, 0x7Fe9};
    EXPECT_EQ(qzstringhash::FromUtf16(plain, 5), qzstringhash::Compute("Wing\xE9"));
    EXPECT_EQ(qzstringhash::FromUtf16(highBytes, 5), qzstringhash::FromUtf16(plain, 5));

    const qzstring text = qzstring::ConstructFromUtf16(5, highBytes);
    qzstringhash out;
    qzstringhash::FromString(text, &out);
    EXPECT_EQ(out, qzstringhash::Compute("Wing\xE9"));
    EXPECT_EQ(qzstringhash::FromString(qzstring_path::ConstructFromString(text)), out);
    EXPECT_EQ(qzstringhash::FromString(qzstring()), qzstringhash::Compute(""));
}

TEST(qzstringhash, AgreesWithReferenceScriptOnRandomNames)
{
    if (std::system("python3 --version > /dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "python3 not available";
    }
    // A fixed seed gives the same names in each run, so a failure can be repeated.
    std::mt19937_64 random(20261213);
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
    {
        // Lengths run from 0 to 39, so empty names can occur too.
        std::string name(random() % 40, ' ');
        for (char& c : name)
        {
            // Yields 0x20 to 0x7E, printable ASCII without a line break, since the input file
            // separates names by newlines.
            c = static_cast<char>(0x20 + random() % 95);
        }
        names.push_back(name);
    }

    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    // The process id keeps test runs that happen at the same time from sharing files.
    const std::string stem = "qzstringhash_test_" + std::to_string(::getpid());
    const std::filesystem::path input = folder / (stem + ".in");
    const std::filesystem::path output = folder / (stem + ".out");
    {
        // The stream closes at the end of this block, which flushes the names to disk before the
        // script reads them.
        std::ofstream file(input, std::ios::binary);
        for (const std::string& name : names)
        {
            file << name << '\n';
        }
    }
    const std::string command =
        "python3 '" + ReferenceScript().string() + "' < '" + input.string() + "' > '" + output.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::ifstream file(output);
    std::string line;
    std::size_t index = 0;
    // Output line n belongs to name n. The count check after the loop catches a script that stops
    // early.
    while (std::getline(file, line) && index < names.size())
    {
        const std::string& name = names[index];
        ASSERT_EQ(line, HexOf(HashOf(name))) << name;
        ++index;
    }
    EXPECT_EQ(index, names.size());
    // With an error code, remove does not throw, so a failed clean-up does not fail the test.
    std::error_code ignored;
    std::filesystem::remove(input, ignored);
    std::filesystem::remove(output, ignored);
}
