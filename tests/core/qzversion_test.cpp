#include "core/qzversion.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

TEST(qzversion, NamesTheProgram)
{
    EXPECT_TRUE(std::string_view(qzversion::GetVersionText()).starts_with("rcsim "));
}

TEST(qzversion, TextShowsTheFirstThreeNumbers)
{
    const std::string shown = "rcsim " + std::to_string(qzversion::kNumbers[0]) + "." +
                              std::to_string(qzversion::kNumbers[1]) + "." + std::to_string(qzversion::kNumbers[2]);
    EXPECT_EQ(qzversion::GetVersionText(), shown);
}
