/*
 * Tests the removal of console messages by text, using a fake console that keeps its messages in a
 * vector.
 */
#include "core/strings/qzstring.h"
#include "sim/qzsim_consolewindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class fake_console : public qzsim_consolewindow
{
public:
    explicit fake_console(const std::vector<std::string>& texts)
    {
        for (const std::string& text : texts)
        {
            messages.push_back(qzstring::ConstructFromChars(text.size(), text.c_str()));
        }
    }

    uint64_t GetMessageCount() const override { return messages.size(); }

    const qzstring& GetMessageText(uint64_t index) const override { return messages[index]; }

    // Erasing moves the later messages down by one index, which a caller that loops by index must
    // allow for.
    void RemoveMessage(uint64_t index) override { messages.erase(messages.begin() + std::ptrdiff_t(index)); }

    std::vector<qzstring> messages;
};
} // namespace

TEST(qzsim_consolewindow, RemovesEveryMessageContainingTheTextKeepingTheOrder)
{
    // Matches stand first, in the middle and last, and one is the whole message: indices 0, 2 and
    // 4 go.
    fake_console console({"Press SPACE to start winch.", "Flaps down", "winch", "Gear up", "winch released"});
    qzsim::SetConsoleWindow(&console);
    qzsim::RemoveConsoleMessage(qzstring("winch"));
    // The console is a local object, so the global pointer to it is taken back before it goes.
    qzsim::SetConsoleWindow(nullptr);
    ASSERT_EQ(console.messages.size(), 2u);
    EXPECT_TRUE(console.messages[0] == qzstring("Flaps down"));
    EXPECT_TRUE(console.messages[1] == qzstring("Gear up"));
    qzsim::RemoveConsoleMessage(qzstring("Gear")); // no window: nothing happens
    EXPECT_EQ(console.messages.size(), 2u);
}
