#include "core/strings/qzstring.h"
#include "core/strings/qztokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Split(const std::u16string& text)
{
    qztokens tokens;
    qzstring_SplitTokens(qzstring::ConstructFromUtf16(text.size(), text.data()), tokens);
    std::vector<std::string> result;
    for (const qzstring_u8& token : tokens)
    {
        result.emplace_back(token.GetData(), token.GetLength());
    }
    return result;
}
} // namespace

TEST(qztokens, SplitTokensFollowsSeparatorQuoteAndParenthesisRules)
{
    using list = std::vector<std::string>;
    const std::pair<std::u16string, list> cases[] = {
        {u"a\t  \"b c\"(d e)", {"a", "b c", "d e"}},
        {u"", {}},
        {u" \r\n\t", {}},
        {u"1 2\t3\r\n4", {"1", "2", "3", "4"}},
        {u"x \"open to the end", {"x", "open to the end"}},
        {u"(open paren", {"open paren"}},
        {u"\"\" b", {"", "b"}},
        {u"\"\"", {""}},
        {u"(a (b) c)", {"a (b", "c)"}},
        {u"a\"b c(d", {"a\"b", "c(d"}},
        {u"\"q\"r", {"q", "r"}},
        {u"a\x01\x0b\x0c"
         u"b",
         {"a\x01\x0b\x0c"
          "b"}},
        {u"\u00e9\u0100z", {"\xE9?z"}},
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        EXPECT_EQ(Split(text), expected);
    }
}

TEST(qztokens, KeepsEightInlineThenGrowsByHalfPlusFour)
{
    qztokens tokens;
    EXPECT_TRUE(tokens.IsInline());
    EXPECT_EQ(tokens.GetCapacity(), 8u);
    qzstring text;
    for (int i = 0; i < 8; ++i)
    {
        text.AppendChars(5, "long ");
    }
    qzstring_SplitTokens(text, tokens);
    EXPECT_EQ(tokens.GetCount(), 8u);
    EXPECT_TRUE(tokens.IsInline());

    text.AppendChars(7, "ninth ");
    qzstring_SplitTokens(text, tokens);
    EXPECT_EQ(tokens.GetCount(), 9u);
    EXPECT_FALSE(tokens.IsInline());
    EXPECT_EQ(tokens.GetCapacity(), 16u);
    EXPECT_EQ(std::string(tokens[8].GetData(), tokens[8].GetLength()), "ninth");

    const qztokens copy(tokens);
    qztokens moved(std::move(tokens));
    EXPECT_EQ(moved.GetCount(), 9u);
    EXPECT_EQ(copy.GetCount(), 9u);
    EXPECT_EQ(std::string(copy[0].GetData(), copy[0].GetLength()), "long");

    moved.Clear();
    EXPECT_TRUE(moved.IsInline());
    EXPECT_EQ(moved.GetCount(), 0u);
}

TEST(qztokens, MovingInlineTokensKeepsTheirText)
{
    qztokens tokens;
    qzstring_SplitTokens(qzstring("1 0 0 0 0 1 0 1"), tokens);
    qztokens moved(std::move(tokens));
    EXPECT_TRUE(moved.IsInline());
    ASSERT_EQ(moved.GetCount(), 8u);
    EXPECT_EQ(std::string(moved[7].GetData(), moved[7].GetLength()), "1");
    EXPECT_EQ(tokens.GetCount(), 0u);
}
