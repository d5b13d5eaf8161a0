// The chat window in the simulator GUI built for the test: lines, the edit box's keys and what Enter posts.
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguieditbox.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "sim/gui/qzsimview.h"
#include "sim/net/qzguiviewwindow_chat.h"
#include "sim/net/simnet_players.h"
#include "sim/qzsim_commands.h"
#include "support/qztest_records.h"
#include "support/qztest_simgui.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The size is passed along with the pointer, so the text's length comes from the std::string and
// not from a search for its end.
qzstring ChatTestText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Puts a real chat window behind each test: SetUp registers the factory, builds the GUI and looks
// the window up, and TearDown takes the shared registrations out again. The tests then call the
// window directly and read the command queue, the focus and the client's outgoing messages.
class qzguiviewwindow_chat_set : public qztest_simgui
{
protected:
    void SetUp() override
    {
        qztest_simgui::SetUp();
        std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
        qzsimview::InstallProgramHooks();
        // The factory has to be registered before Build, and the window is looked up only after
        // it.
        qzsimview::SetFactory(qzsimview::kChat, &qzguiviewwindow_chat::Create);
        Build();
        // The cast gives null when no window is there or it is of another type, so each test
        // asserts on chat before using it.
        chat = dynamic_cast<qzguiviewwindow_chat*>(qzsimview::GetWindow(0, qzsimview::kChat));
    }

    void TearDown() override
    {
        qzsimview::SetFactory(qzsimview::kChat, nullptr);
        // The tests install lambdas that refer to clients local to their bodies. Those clients are
        // gone by now, so the services must be reset before another test can call them.
        simnet_ResetPlayerServices();
        qzsim::GetCommandQueue().Clear();
        qztest_simgui::TearDown();
        // Restored last, so the base TearDown still runs in the data directory.
        std::filesystem::current_path(m_Before);
    }

    qzguiviewwindow_chat* chat = nullptr;

private:
    // Initialised when the fixture is constructed, which is before SetUp changes the directory.
    std::filesystem::path m_Before = std::filesystem::current_path();
};
} // namespace

TEST_F(qzguiviewwindow_chat_set, TheSixtyFifthLineOverwritesTheOldestAndLongTextsAreCut)
{
    ASSERT_NE(chat, nullptr);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 65; ++i)
    {
        chat->AddLine(ChatTestText(std::to_string(i)), ChatTestText("Ann"), red);
    }
    // The ring started at slot 0 and wrote slot 1 first: line 64 went over line 63's predecessor in slot 1.
    EXPECT_EQ(chat->GetNewestIndex(), 65 % qzguiviewwindow_chat::kRingSize);
    EXPECT_EQ(qztest_Narrow(chat->GetLine(chat->GetNewestIndex()).text), "64");
    // AddLine stores the sender with a colon and a blank already added, so drawing and wrapping
    // can use it as it is.
    EXPECT_EQ(qztest_Narrow(chat->GetLine(chat->GetNewestIndex()).sender), "Ann: ");
    EXPECT_EQ(chat->GetLine(chat->GetNewestIndex()).colour[0], 1.0f);
    EXPECT_EQ(qztest_Narrow(chat->GetLine((chat->GetNewestIndex() + 1) % 64).text), "1"); // the oldest kept

    // 200 characters go in and 127 are kept; the empty sender and the null colour are both
    // accepted.
    chat->AddLine(ChatTestText(std::string(200, 'x')), qzstring(), nullptr);
    EXPECT_EQ(chat->GetLine(chat->GetNewestIndex()).text.GetLength(), 127u);
    EXPECT_EQ(chat->GetLine(chat->GetNewestIndex()).colour[3], 1.0f); // no colour: white
}

TEST_F(qzguiviewwindow_chat_set, EnterPostsTheTypedLineOnceAndAnEmptyBoxNothing)
{
    ASSERT_NE(chat, nullptr);
    qzsysnet client;
    client.own_player_id = 1;
    simnet_GetPlayerServices().client = [&client] { return &client; };
    // Does nothing, so the client's outgoing queue is the only place where the sent line shows up.
    simnet_GetPlayerServices().chat_line = [](const qzstring&, const qzstring&, const simnet_colour&) {};
    chat->Open();
    // Drops whatever opening the window may have posted, so the counts below belong to OnEnter
    // alone.
    qzsim::GetCommandQueue().Clear();

    chat->OnEnter();
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 0u);
    EXPECT_NE(qzgui_Focus, chat->GetEditBox()->GetTextItem()); // the flight keys fly again

    chat->Activate();
    chat->GetEditBox()->SetText(ChatTestText("hello"));
    // Enter empties the box and gives up the focus at once, but the text only waits in the command
    // queue; the client has no message until Execute runs.
    chat->OnEnter();
    EXPECT_TRUE(chat->GetEditBox()->GetText().IsEmpty());
    EXPECT_NE(qzgui_Focus, chat->GetEditBox()->GetTextItem());
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 1u);
    qzsim::GetCommandQueue().Execute();
    ASSERT_EQ(client.GetOutgoingQueue().GetCount(), 1u);
    const qzsysnet_message& sent = client.GetOutgoingQueue()[0];
    // The payload is read as a C string, so this also relies on the text being sent with its
    // terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.GetPayload())), "hello");

    chat->OnEscape();
    EXPECT_NE(qzgui_Focus, chat->GetEditBox()->GetTextItem());
}

TEST_F(qzguiviewwindow_chat_set, TabEmptiesTheBoxShowsTheWindowAndFocusesTheBox)
{
    ASSERT_NE(chat, nullptr);
    chat->Open();
    chat->GetEditBox()->SetText(ChatTestText("half typed"));
    // The 2 tells the caller that the window used the key; 0 below means that it was left for
    // others.
    EXPECT_EQ(chat->OnKeyDown(qzguiviewwindow_chat::kTabKey, 0, 0), 2);
    EXPECT_TRUE(chat->GetEditBox()->GetText().IsEmpty());
    EXPECT_TRUE(chat->IsShown());
    EXPECT_EQ(qzgui_Focus, chat->GetEditBox()->GetTextItem());
    EXPECT_EQ(chat->OnKeyDown('a', 0, 'a'), 0);
    // The same key with 1 as its second argument is not taken, so only the plain Tab starts a chat
    // line.
    EXPECT_EQ(chat->OnKeyDown(qzguiviewwindow_chat::kTabKey, 1, 0), 0);
}

TEST_F(qzguiviewwindow_chat_set, AFullBoxTakesNoMoreAndOnlyReturnSendsItAndGivesTheFocusUp)
{
    ASSERT_NE(chat, nullptr);
    qzsysnet client;
    client.own_player_id = 1;
    simnet_GetPlayerServices().client = [&client] { return &client; };
    simnet_GetPlayerServices().chat_line = [](const qzstring&, const qzstring&, const simnet_colour&) {};
    chat->Open();
    chat->Activate();
    qzsim::GetCommandQueue().Clear();
    // Keys go straight to the text item inside the edit box, so this covers the path from typing
    // to sending without calling OnEnter by hand.
    qzguitext* text = chat->GetEditBox()->GetTextItem();
    ASSERT_EQ(qzgui_Focus, text);

    constexpr int kReturn = 269;
    // Five keys more than the box holds: the surplus must be dropped, neither growing the text nor
    // sending it.
    for (int64_t i = 0; i < qzguiviewwindow_chat::kInputUnits + 5; ++i)
    {
        text->OnKeyDown('a' + int(i % 26), 0, 'a' + int(i % 26));
    }
    EXPECT_EQ(int64_t(chat->GetEditBox()->GetText().GetLength()), qzguiviewwindow_chat::kInputUnits);
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 0u); // filling the box sent nothing
    EXPECT_EQ(qzgui_Focus, text);

    text->OnKeyDown(kReturn, 0, 13);
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 1u);
    EXPECT_TRUE(chat->GetEditBox()->GetText().IsEmpty());
    EXPECT_NE(qzgui_Focus, text);
    qzsim::GetCommandQueue().Execute();
    ASSERT_EQ(client.GetOutgoingQueue().GetCount(), 1u);
    // A full box arrives whole: the message carries as many characters as the box takes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(client.GetOutgoingQueue()[0].GetPayload())).size(),
              size_t(qzguiviewwindow_chat::kInputUnits));
}

TEST(qzguiviewwindow_chat_wrap, ALongLineBreaksAfterItsLastSpaceOrInsideAWordThatFillsARow)
{
    // Every glyph 10 pixels wide: a row of 100 pixels holds ten characters.
    qzrenderer_font font;
    // Covers each character used in the cases, the blank and the colon included, so that every
    // width is known.
    for (uint32_t code = 0; code < 128; ++code)
    {
        qzxfont_glyph glyph;
        glyph.code = code;
        glyph.width = 10;
        font.glyph_list.PushBack(glyph);
    }

    struct
    {
        const char* sender; // "" for none; "Al: " takes 40 pixels
        const char* text;
        // Index in text at which each row begins; the sender's characters are not counted.
        std::vector<uint64_t> starts;
    } const cases[] = {
        {"", "short", {0}},
        {"", "0123456789", {0}},                     // exactly one row
        {"", "0123456789a", {0, 10}},                // one more: a second row
        {"", "aaaa bbbb cccc", {0, 10}},             // after the last space of the row
        {"", "aaaa bbbbbb cc", {0, 5}},              // the word that would cross the edge moves down whole
        {"", "0123456789012345678901", {0, 10, 20}}, // a word longer than a row breaks at the edge
        {"Al: ", "abcdef", {0}},                     // the sender takes the first row's start
        {"Al: ", "abcdefg", {0, 6}},
        {"Al: ", "ab cdefgh", {0, 3}},
        {"Alexander: ", "ab", {0, 0}}, // a sender filling the row keeps it alone
    };

    for (const auto& c : cases)
    {
        qzchatline line;
        line.text = ChatTestText(c.text);
        line.sender = ChatTestText(c.sender);
        // With "Al: " 60 pixels remain in the first row, so "ab cdefgh" could fit "ab cde"; it
        // breaks after the blank at index 2, and the second row starts at 3 with the full 100
        // pixels. "Alexander: " needs 110 pixels, so no text fits beside it and both rows start at
        // 0.
        const qzlist<uint64_t> starts = qzguiviewwindow_chat::WrapLine(line, font, 100);
        EXPECT_EQ(std::vector<uint64_t>(starts.begin(), starts.end()), c.starts) << c.sender << c.text;
    }
}
