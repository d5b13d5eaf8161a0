// The chat window in the simulator GUI built for the test: lines, the edit box's keys and what Enter posts.
#include "core/qzstring.h"
#include "gui/qzgui_state.h"
#include "gui/qzguieditbox.h"
#include "gui/qzguitext.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "sim/gui/qzsimview.h"
#include "sim/net/qzguiviewwindow_chat.h"
#include "sim/net/simnet_players.h"
#include "sim/qzsim_commands.h"
#include "support/qztest_records.h"
#include "support/qztest_simgui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
qzstring ChatTestText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

class qzguiviewwindow_chat_set : public qztest_simgui
{
protected:
    void SetUp() override
    {
        qztest_simgui::SetUp();
        std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
        qzsimview::InstallProgramHooks();
        qzsimview::SetFactory(qzsimview::kChat, &qzguiviewwindow_chat::Create);
        Build();
        chat = dynamic_cast<qzguiviewwindow_chat*>(qzsimview::GetWindow(0, qzsimview::kChat));
    }

    void TearDown() override
    {
        qzsimview::SetFactory(qzsimview::kChat, nullptr);
        simnet_ResetPlayerServices();
        qzsim::GetCommandQueue().Clear();
        qztest_simgui::TearDown();
        std::filesystem::current_path(m_Before);
    }

    qzguiviewwindow_chat* chat = nullptr;

private:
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
    EXPECT_EQ(qztest_Narrow(chat->GetLine(chat->GetNewestIndex()).sender), "Ann: ");
    EXPECT_EQ(chat->GetLine(chat->GetNewestIndex()).colour[0], 1.0f);
    EXPECT_EQ(qztest_Narrow(chat->GetLine((chat->GetNewestIndex() + 1) % 64).text), "1"); // the oldest kept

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
    simnet_GetPlayerServices().chat_line = [](const qzstring&, const qzstring&, const simnet_colour&) {};
    chat->Open();
    qzsim::GetCommandQueue().Clear();

    chat->OnEnter();
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 0u);
    EXPECT_EQ(qzgui_Focus, chat->GetEditBox()->GetTextItem()); // the box keeps the focus

    chat->GetEditBox()->SetText(ChatTestText("hello"));
    chat->OnEnter();
    EXPECT_TRUE(chat->GetEditBox()->GetText().IsEmpty());
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 1u);
    qzsim::GetCommandQueue().Execute();
    ASSERT_EQ(client.GetOutgoingQueue().GetCount(), 1u);
    const qzsysnet_message& sent = client.GetOutgoingQueue()[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.GetPayload())), "hello");

    chat->OnEscape();
    EXPECT_NE(qzgui_Focus, chat->GetEditBox()->GetTextItem());
}

TEST_F(qzguiviewwindow_chat_set, TabEmptiesTheBoxShowsTheWindowAndFocusesTheBox)
{
    ASSERT_NE(chat, nullptr);
    chat->Open();
    chat->GetEditBox()->SetText(ChatTestText("half typed"));
    EXPECT_EQ(chat->OnKeyDown(qzguiviewwindow_chat::kTabKey, 0, 0), 2);
    EXPECT_TRUE(chat->GetEditBox()->GetText().IsEmpty());
    EXPECT_TRUE(chat->IsShown());
    EXPECT_EQ(qzgui_Focus, chat->GetEditBox()->GetTextItem());
    EXPECT_EQ(chat->OnKeyDown('a', 0, 'a'), 0);
    EXPECT_EQ(chat->OnKeyDown(qzguiviewwindow_chat::kTabKey, 1, 0), 0);
}
