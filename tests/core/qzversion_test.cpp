/*
 * Checks the program name and numbers in the version text and the form of the build date.
 */
#include "core/qzversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

TEST(qzversion, NamesTheProgram)
{
    EXPECT_TRUE(std::string_view(qzversion::GetVersionText()).starts_with("rcsim "));
}

TEST(qzversion, BuildDateIsEightDigitsOfAPlausibleDay)
{
    const std::string_view date = qzversion::GetBuildDate();
    // Must stop the test on failure, because the substr offsets below need all eight characters.
    ASSERT_EQ(date.size(), 8u);
    EXPECT_TRUE(std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; }));
    // The order is year, month, day: "20250607" has its month "06" at offset 4 and its day "07" at
    // offset 6.
    const int month = std::stoi(std::string(date.substr(4, 2)));
    const int day = std::stoi(std::string(date.substr(6, 2)));
    EXPECT_GE(std::stoi(std::string(date.substr(0, 4))), 2024);
    EXPECT_TRUE(month >= 1 && month <= 12) << date;
    EXPECT_TRUE(day >= 1 && day <= 31) << date;
}

TEST(qzversion, TextShowsTheFirstThreeNumbers)
{
    const std::string shown = "rcsim " + std::to_string(qzversion::kNumbers[0]) + "." +
                              std::to_string(qzversion::kNumbers[1]) + "." + std::to_string(qzversion::kNumbers[2]);
    EXPECT_EQ(qzversion::GetVersionText(), shown);
}
