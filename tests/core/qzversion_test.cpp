#include "core/qzversion.h"

#include <gtest/gtest.h>

#include <string_view>

TEST(qzversion, NamesTheProgram)
{
    EXPECT_TRUE(std::string_view(qzversion::GetVersionText()).starts_with("rcsim "));
}
