/*
 * Checks that a view carries text, length and hash together, whether made from a literal, a
 * counted slice or a C string, and that for literals this works at compile time.
 */
#include "core/strings/qzstring_view.h"

#include <gtest/gtest.h>

#include <string_view>

namespace
{
constexpr qzstring_view kLongName("abcdefghijklmnopqrstuvwxy");
static_assert(kLongName.length == 25, "the terminating zero is not counted");
static_assert(kLongName.hash == qzstringhash::Compute("abcdefghijklmnopqrstuvwxy"));
} // namespace

TEST(qzstring_view, LiteralViewCarriesTextLengthAndHash)
{
    const qzstring_view view("qzfile");
    EXPECT_EQ(std::string_view(view.GetText(), view.GetLength()), "qzfile");
    EXPECT_EQ(view.GetLength(), 6u);
    EXPECT_EQ(view.GetHash(), qzstringhash::Compute("qzfile"));
}

TEST(qzstring_view, EmptyAndCountedViews)
{
    const qzstring_view empty;
    EXPECT_TRUE(empty.IsEmpty());
    // An empty view holds the hash of the empty text, not zero, so views made in different ways
    // compare equal.
    EXPECT_EQ(empty.hash.value, 0xaf63bd4c8601b7dfull);
    EXPECT_EQ(qzstring_view("", 0).hash, empty.hash);
    EXPECT_EQ(qzstring_view::FromCString(nullptr).hash, empty.hash);

    // A slice of a longer text hashes only its own characters.
    const char line[] = "mass=1.5";
    EXPECT_EQ(qzstring_view(line, 4), qzstring_view("mass"));
    EXPECT_EQ(qzstring_view::FromCString(line).GetLength(), 8u);
}
