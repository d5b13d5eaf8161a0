/*
 * Checks a bounded printf by its return value, by the text left after a cut, and by its decimal
 * point under a German process locale.
 */
#include "core/strings/qzsnprintf.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

TEST(qzsnprintf, ReturnsLengthOrMinusOneWhenCut)
{
    char buffer[8];
    EXPECT_EQ(qz_snprintf(buffer, sizeof(buffer), qz_kTruncate, "%d", 1234567), 7);
    EXPECT_STREQ(buffer, "1234567");
    // Eight digits and the terminator need nine bytes, so the first seven digits stay and the
    // result is -1.
    EXPECT_EQ(qz_snprintf(buffer, sizeof(buffer), qz_kTruncate, "%d", 12345678), -1);
    EXPECT_STREQ(buffer, "1234567");
    EXPECT_EQ(qz_snprintf(buffer, sizeof(buffer), 3, "%s", "abcdef"), -1);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(qz_snprintf(buffer, sizeof(buffer), 3, "%s", "ab"), 2);
    EXPECT_EQ(qz_snprintf(buffer, 0, qz_kTruncate, "%s", "ab"), -1);
    EXPECT_EQ(qz_snprintf(nullptr, 8, qz_kTruncate, "%s", "ab"), -1);
}

TEST(qzsnprintf, FormatsWithPointWhateverTheLocale)
{
    // Copied into a std::string because a later setlocale call may overwrite the storage behind
    // the returned pointer.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
    {
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
    }
    char buffer[32];
    const int written = qz_snprintf(buffer, sizeof(buffer), qz_kTruncate, "%.15g", 1.25);
    std::snprintf(buffer + 16, 16, "%.15g", 1.25); // the process locale is still in force afterwards
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(written, 4);
    EXPECT_STREQ(buffer, "1.25");
    EXPECT_STREQ(buffer + 16, "1,25");
}
