/*
 * Feeds a table of texts to qzstring_SplitItems and compares the items it adds with the expected
 * ones, widening the input and narrowing the results through the fixture's helpers.
 */
#include "file/qzpropertyhandler_fixture.h"
#include "file/qzstring_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(qzstring_SplitItems, SplitsPlainQuotedAndBracketedItems)
{
    struct row
    {
        std::string text;
        std::vector<std::string> items;
    };

    const row rows[] = {
        {"a b \"c d\" (e f)", {"a", "b", "c d", "e f"}},
        {"\ta\r\n\r\nb  ", {"a", "b"}},
        {"\"\" () x", {"", "", "x"}},
        {"(a (b) c)", {"a (b", "c)"}},
        {"\"open to the end", {"open to the end"}},
        {"x\"y z\"", {"x\"y", "z\""}},
        {"", {}},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.text);
        qzlist<qzstring> items;
        // The list starts with one item, because results are expected behind what is already
        // there: result i sits at index i + 1 and the count is one higher.
        items.PushBack(qztest_Widen("kept"));
        qzstring_SplitItems(qztest_Widen(r.text), items);
        ASSERT_EQ(items.GetCount(), r.items.size() + 1);
        for (size_t i = 0; i < r.items.size(); ++i)
        {
            EXPECT_EQ(qztest_Narrow(items[i + 1]), r.items[i]);
        }
    }
}
