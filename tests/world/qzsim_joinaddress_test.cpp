#include "core/strings/qzstring.h"
#include "world/qzsim_joinaddress.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
std::array<uint32_t, 4> Stored()
{
    return {qzsim::GetJoinAddressNumber(0), qzsim::GetJoinAddressNumber(1), qzsim::GetJoinAddressNumber(2),
            qzsim::GetJoinAddressNumber(3)};
}
} // namespace

TEST(qzsim_joinaddress, ReadsTheNumbersFromTheLastToTheFirst)
{
    struct Case
    {
        std::string text;
        std::array<uint32_t, 4> numbers;
    };

    const Case cases[] = {
        {"127.22.33.44", {127, 22, 33, 44}},
        {"127.2.3", {127, 127, 2, 3}},   // the missing number repeats the text that remains
        {"127.2.3.4.5", {127, 3, 4, 5}}, // the first number ends at the first dot
        {".7", {0, 0, 0, 7}},            // a leading dot leaves nothing for the rest
        {"300.1.1.1", {300, 1, 1, 1}},   // not limited to 255
        {"host.example", {0, 0, 0, 0}},  // no digits
        {"", {0, 0, 0, 0}},
        {" 10. 20.30 .40x", {10, 20, 30, 40}},         // white space before a number is skipped, letters end it
        {"99999999999.1.2.3", {4294967295u, 1, 2, 3}}, // beyond 32 bits saturates
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        qzsim::SetJoinAddress(qzstring::ConstructFromChars(c.text.size(), c.text.c_str()), 7100);
        EXPECT_EQ(Stored(), c.numbers);
    }
}

TEST(qzsim_joinaddress, StoresThePortAsGivenAndReadsLongTextsWithinThemselves)
{
    qzsim::SetJoinAddress(qzstring("1.2.3.4"), -5);
    EXPECT_EQ(qzsim::GetJoinPort(), -5);
    qzsim::SetJoinAddress(qzstring("1.2.3.4"), 51000);
    EXPECT_EQ(qzsim::GetJoinPort(), 51000);
    EXPECT_EQ(qzsim::GetJoinAddressNumber(4), 0u);
    EXPECT_EQ(qzsim::GetJoinAddressNumber(-1), 0u);

    // Thousands of dots and a run of digits far beyond 64 characters.
    std::string text(5000, '.');
    text += "12";
    text = std::string(200, '9') + "." + text;
    qzsim::SetJoinAddress(qzstring::ConstructFromChars(text.size(), text.c_str()), 1);
    EXPECT_EQ(Stored(), (std::array<uint32_t, 4>{4294967295u, 0, 0, 12}));
}
