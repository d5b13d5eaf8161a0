/*
 * Checks the console window that shows timed messages over the view: which console a message goes
 * to, how repeats and expiry work, what glyphs are drawn, that clicks pass through, and what is
 * logged. A console_scope at the top of each test installs a hand-driven clock and the data folder
 * and undoes both at the end. Messages arrive through qzsimview or straight through AddMessage,
 * and expired ones leave when a message is added or the console is drawn. The drawing test records
 * the glyph vertices and Runs folds them into runs that can be counted.
 */
#include "core/strings/qzstring_path.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/qzgui_testdraw.h"
#include "renderer/qzrenderer_state.h"
#include "sim/gui/qzguiviewwindow_console.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_consolewindow.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_testswitch.h"
#include "support/qztest_gui.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_records.h"
#include "support/qztest_simgui.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace
{
using qzguiviewwindow_console_set = qztest_simgui;

// The clock moves only when a test changes it, so expiry times can be compared exactly. It is
// shared by all the tests here, which is why console_scope puts it back to 100.
double s_ConsoleNow = 100.0; // s, the test clock

double ConsoleClock()
{
    return s_ConsoleNow;
}

// The test clock, the data folder (fonts and skins) and the console's font from the started GUI.
class console_scope
{
public:
    console_scope()
    {
        // Font paths such as texture/font.tff are relative to this folder. The call throws if the
        // folder does not exist.
        std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
        s_ConsoleNow = 100.0;
        qzguiviewwindow_console::SetClock(&ConsoleClock);
    }

    ~console_scope()
    {
        qzguiviewwindow_console::SetClock(nullptr);
        // The font set by a test is a local of that test, so the console must not keep its address
        // once the test is over.
        qzguiviewwindow_console::SetTextFont(nullptr);
        std::filesystem::current_path(m_Before);
    }

    console_scope(const console_scope&) = delete;
    console_scope& operator=(const console_scope&) = delete;

private:
    // The initialiser runs before the constructor's body, so this holds the folder from before the
    // change.
    std::filesystem::path m_Before = std::filesystem::current_path();
};

constexpr float kConsoleRed[4] = {1.0f, 0.1f, 0.1f, 1.0f};
constexpr float kConsoleGreen[4] = {0.1f, 1.0f, 0.1f, 1.0f};

qzstring ConsoleText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

std::vector<std::string> Lines(const qzguiviewwindow_console& console)
{
    std::vector<std::string> lines;
    for (const qzconsolemessage& message : console.GetMessages())
    {
        lines.push_back(qztest_Narrow(message.text));
    }
    return lines;
}

qzguiviewwindow_console* Console()
{
    // The cast gives null both when there is no window and when it is of another type, so callers
    // assert on the result.
    return dynamic_cast<qzguiviewwindow_console*>(qzsimview::GetWindow(0, qzsimview::kConsole));
}

// The colour of every glyph quad drawn, in order: one entry per quad.
struct glyph_run
{
    uint8_t colour[4];
    float y;
    uint64_t quads;
};

// Folds neighbouring quads with the same colour bytes and the same y into one run, so "Ready"
// drawn once in green gives one run of 5 quads. Two copies of a text in the same colour count as
// separate runs only if their y differs.
std::vector<glyph_run> Runs(const std::vector<qzrenderer_vertex4>& glyphs)
{
    std::vector<glyph_run> runs;
    // Four vertices make a quad; an incomplete one at the end is skipped.
    for (size_t i = 0; i + 3 < glyphs.size(); i += 4)
    {
        const qzrenderer_vertex4& v = glyphs[i + 1]; // the quad's lower-left corner
        const bool same = !runs.empty() && std::equal(v.attribute2, v.attribute2 + 4, runs.back().colour) &&
                          runs.back().y == v.position[1];
        if (same)
        {
            ++runs.back().quads;
            continue;
        }
        glyph_run run{{v.attribute2[0], v.attribute2[1], v.attribute2[2], v.attribute2[3]}, v.position[1], 1};
        runs.push_back(run);
    }
    return runs;
}
} // namespace

TEST_F(qzguiviewwindow_console_set, MessagesGoToTheFirstPilotsConsoleNamedInSplitScreen)
{
    const console_scope scope;
    qzsimview::InstallProgramHooks();
    AddSecondPilot();
    Build();
    qzguiviewwindow_console* console = Console();
    ASSERT_NE(console, nullptr);
    ASSERT_NE(dynamic_cast<qzguiviewwindow_console*>(qzsimview::GetWindow(1, qzsimview::kConsole)), nullptr);

    // An empty text adds no message.
    qzsimview::ShowConsoleMessage(qzstring(), kConsoleRed, 6.0, 0);
    EXPECT_TRUE(console->GetMessages().IsEmpty());
    qzsim::SetActivePlayerCount(1);
    qzsimview::ShowConsoleMessage(ConsoleText("Aircraft connected."), kConsoleGreen, 6.0, 1);
    // The name is put in front only while more than one player is active. Pilots count from 0 and
    // the names from 1, so pilot 1 becomes "Player 2: ".
    qzsim::SetActivePlayerCount(2);
    qzsimview::ShowConsoleMessage(ConsoleText("Press SPACE to launch."), kConsoleGreen, 6.0, 1);
    qzsimview::ShowConsoleMessage(ConsoleText("Winch started!"), kConsoleGreen, 6.0, 0);
    // The count is global to the simulator, so it goes back to 1 before the checks.
    qzsim::SetActivePlayerCount(1);
    EXPECT_EQ(Lines(*console), (std::vector<std::string>{"Aircraft connected.", "Player 2: Press SPACE to launch.",
                                                         "Player 1: Winch started!"}));
    EXPECT_TRUE(
        dynamic_cast<qzguiviewwindow_console*>(qzsimview::GetWindow(1, qzsimview::kConsole))->GetMessages().IsEmpty());
    EXPECT_EQ(console->GetMessages()[1].colour[1], kConsoleGreen[1]);

    // The simulator's removal reaches the same list.
    qzsim::RemoveConsoleMessage(ConsoleText("SPACE"));
    EXPECT_EQ(Lines(*console), (std::vector<std::string>{"Aircraft connected.", "Player 1: Winch started!"}));
    qzsimview::ClearConsoleMessages();
    EXPECT_TRUE(console->GetMessages().IsEmpty());
    // Clearing an empty list is allowed.
    qzsimview::ClearConsoleMessages();
    EXPECT_TRUE(console->GetMessages().IsEmpty());

    EXPECT_EQ(qzsim::GetConsoleWindow(), console);
    // The local console pointer dangles from here on, so the lines below use only the global
    // functions.
    qzsimgui::DestroyWindows();
    EXPECT_EQ(qzsim::GetConsoleWindow(), nullptr);
    qzsimview::ShowConsoleMessage(ConsoleText("after"), kConsoleRed, 6.0, 0); // no console: nothing
    qzsim::RemoveConsoleMessage(ConsoleText("after"));
}

TEST_F(qzguiviewwindow_console_set, RepeatsShowOnceAndExpireOnTheClock)
{
    const console_scope scope;
    qzguiviewwindow_console console(nullptr);
    console.AddMessage(ConsoleText("Penalty!"), kConsoleRed, 6.0);
    s_ConsoleNow += 2.0;
    console.AddMessage(ConsoleText("Penalty!"), kConsoleRed, 6.0);
    ASSERT_EQ(console.GetMessages().GetCount(), 1u);
    // The repeat came at 102 and would have given 108; the first expiry of 100 + 6 stands.
    EXPECT_EQ(console.GetMessages()[0].expiry, 106.0); // its first life, not extended
    console.AddMessage(ConsoleText("Timing Started."), kConsoleGreen, 6.0);
    // A repeat is dropped only when it equals the newest message. Here "Timing Started." lies
    // between, so the same text is added again.
    console.AddMessage(ConsoleText("Penalty!"), kConsoleRed, 6.0);
    EXPECT_EQ(Lines(console), (std::vector<std::string>{"Penalty!", "Timing Started.", "Penalty!"}));

    // A long message outlives short ones before and after it; the rest keep their order.
    console.ClearMessages();
    s_ConsoleNow = 200.0;
    console.AddMessage(ConsoleText("before"), kConsoleRed, 6.0);
    console.AddMessage(ConsoleText("Simulation paused."), kConsoleGreen, 600.0);
    console.AddMessage(ConsoleText("after"), kConsoleRed, 6.0);
    s_ConsoleNow = 203.0;
    console.AddMessage(ConsoleText("later"), kConsoleRed, 6.0);
    s_ConsoleNow = 207.0;
    // At 207 the two messages expiring at 206 go, while "later" lasts until 209 and the paused
    // message until 800. Drawing removes them even though this console has no render context.
    console.DrawContents();
    EXPECT_EQ(Lines(console), (std::vector<std::string>{"Simulation paused.", "later"}));
    s_ConsoleNow = 210.0;
    console.DrawContents();
    EXPECT_EQ(Lines(console), (std::vector<std::string>{"Simulation paused."}));

    // A hidden console is never drawn: adding drops what has expired, so it does not grow.
    console.ClearMessages();
    for (int i = 0; i < 1000; ++i)
    {
        console.AddMessage(ConsoleText("tick " + std::to_string(i)), kConsoleRed, 6.0);
        s_ConsoleNow += 1.0;
    }
    // One message a second with a life of 6 s leaves six alive, plus one that expires at the very
    // moment of the last addition.
    EXPECT_LE(console.GetMessages().GetCount(), 7u);

    // Odd life times: negative and not-a-number ones expire at once, the rest is kept.
    console.ClearMessages();
    console.AddMessage(ConsoleText("negative"), kConsoleRed, -5.0);
    console.AddMessage(ConsoleText("nan"), kConsoleRed, std::numeric_limits<double>::quiet_NaN());
    ASSERT_EQ(Lines(console), (std::vector<std::string>{"nan"})); // the negative one went when this came
    EXPECT_EQ(console.GetMessages()[0].expiry, s_ConsoleNow);
    // The expiry equals the current time, so the clock has to move a little past it.
    s_ConsoleNow += 0.001;
    console.DrawContents();
    EXPECT_TRUE(console.GetMessages().IsEmpty());
}

TEST_F(qzguiviewwindow_console_set, DrawsFiveGlyphRunsPerLineUntilTheFrameIsFull)
{
    const console_scope scope;
    Build();
    qzgui_testdraw draw;
    // The simulator's text font, its glyph table without a texture.
    qzrenderer_font font;
    qzlist<uint8_t> pixels;
    ASSERT_TRUE(font.Load(qzstring_path("texture/font.tff"), 0, &pixels));
    ASSERT_GT(font.height, 0);
    qzguiviewwindow_console::SetTextFont(&font);
    auto* console = new qzguiviewwindow_console(nullptr);
    qztest_gui::Root().AddFreeChild(console, 19, {});
    console->Open();
    qzgui_Root->Relayout();
    qzgui_Root->Relayout();
    const qzguiarea& area = console->GetContentArea()->GetAbsoluteRect();
    // The frame has room for eight lines of text plus 32; a font height of 20 would give 192.
    ASSERT_EQ(area.height, 8 * font.height + 32);

    console->AddMessage(ConsoleText("Ready"), kConsoleGreen, 6.0);
    // Put between two real messages to show that an empty text leaves no gap.
    console->AddMessage(qzstring(), kConsoleGreen, 6.0);
    console->AddMessage(ConsoleText("Go"), kConsoleRed, 6.0);
    qzrenderer_state ctx("global");
    // This global points at a local, so it is set back to null before the test ends.
    qzgui_RenderContext = &ctx;
    console->DrawContents();
    ASSERT_EQ(draw.renderer.draws.size(), 1u);
    std::vector<glyph_run> runs = Runs(draw.renderer.draws[0].glyphs);
    // Two visible lines, each drawn five times.
    ASSERT_EQ(runs.size(), 10u);
    // The first line starts 4 above the padded lower edge, and later lines follow at larger y.
    const float y0 = float(area.y + console->GetContentArea()->GetPadding().bottom) + 4.0f;
    for (size_t line = 0; line < 2; ++line)
    {
        SCOPED_TRACE(line);
        const float* colour = line == 0 ? kConsoleGreen : kConsoleRed;
        for (size_t copy = 0; copy < 5; ++copy)
        {
            const glyph_run& run = runs[line * 5 + copy];
            // One quad per letter: five for "Ready", two for "Go".
            EXPECT_EQ(run.quads, line == 0 ? 5u : 2u);
            // The first four copies are dark and see-through, with an alpha of 76 (0.3 * 255 cut
            // down to a whole number). The copy in the message's own colour comes last, so it lies
            // on top of them.
            if (copy < 4)
            {
                EXPECT_EQ(run.colour[3], uint8_t(0.3f * 255.0f)) << copy;
                EXPECT_EQ(run.colour[0], 0);
            }
            else
            {
                EXPECT_EQ(run.colour[0], uint8_t(colour[0] * 255.0f));
                EXPECT_EQ(run.colour[1], uint8_t(colour[1] * 255.0f));
                EXPECT_EQ(run.y, y0 + float(line) * float(font.height)); // the empty text took no line
            }
        }
    }

    // More lines than fit: drawing stops once the next line would start past the frame's far edge.
    console->ClearMessages();
    for (int i = 0; i < 40; ++i)
    {
        console->AddMessage(ConsoleText("line " + std::to_string(i)), kConsoleGreen, 6.0);
    }
    draw.renderer.draws.clear();
    console->DrawContents();
    ASSERT_EQ(draw.renderer.draws.size(), 1u);
    runs = Runs(draw.renderer.draws[0].glyphs);
    const size_t lines = runs.size() / 5;
    const float farEdge = float(area.y + area.height + console->GetContentArea()->GetPadding().bottom);
    EXPECT_LT(lines, 40u);
    // Together these two pin the stopping point: the last line starts at or before the far edge,
    // and one more line would start beyond it.
    EXPECT_LE(runs.back().y, farEdge);
    EXPECT_GT(runs.back().y + float(font.height), farEdge);
    // Drawing does not use messages up, and the clock has not moved, so none has expired.
    EXPECT_EQ(console->GetMessages().GetCount(), 40u); // the rest wait their turn

    // Long and odd texts: no crash, at most 682 glyphs a call.
    console->ClearMessages();
    qzstring odd;
    for (int i = 0; i < 10000; ++i)
    {
        // Takes turns between a control character, a Chinese character and a plain x, so the text
        // mixes characters the font may not hold with one it should.
        odd.AppendChar(char16_t(i % 3 == 0 ? 7 : (i % 3 == 1 ? 0x4e2d : u'x')));
    }
    console->AddMessage(odd, kConsoleRed, 6.0);
    draw.renderer.draws.clear();
    console->DrawContents();
    ASSERT_EQ(draw.renderer.draws.size(), 1u);
    // Five copies of at most 682 glyphs with four vertices each make 13640, however long the text
    // is.
    EXPECT_LE(draw.renderer.draws[0].glyphs.size(), 5u * 682u * 4u);
    qzgui_RenderContext = nullptr;
}

TEST_F(qzguiviewwindow_console_set, ClicksPassThroughTheConsole)
{
    const console_scope scope;
    qzsimview::InstallProgramHooks();
    Build();
    qzsimview::ShowPlayerWindows(0);
    qzguiviewwindow_console* console = Console();
    ASSERT_TRUE(console->IsShown());
    qzgui_Root->Relayout();
    qzgui_Root->Relayout();
    const qzguiarea r = console->GetAbsoluteRect();
    ASSERT_GT(r.width, 0);
    ASSERT_GT(r.height, 0);
    // Over the 3-D view the click reaches the screen; over a window beneath, that window.
    EXPECT_EQ(qzgui_Root->HitTest(r.x + r.width / 2, r.y + r.height / 2), qzgui_Root);
    qztest_guiitem* beneath = qztest_gui::AddItem(r.x + 10, r.y + 10, 60, 40);
    // Behind the console, the item can get the click only if the console lets it through, not
    // because it lies on top.
    beneath->SendToBack();
    qztest_gui::Click(*beneath);
    const std::vector<int> got = beneath->Buttons();
    // Guards the step back of three from the end below. Only the last three entries are compared,
    // as others may come before them.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(std::vector<int>(got.end() - 3, got.end()), (std::vector<int>{3, 4, 5})); // press, release, click
}

TEST_F(qzguiviewwindow_console_set, UnderTheTestSwitchEachAddedMessageIsLogged)
{
    const console_scope scope;
    qzguiviewwindow_console console(nullptr);
    {
        const qztest_logcapture log;
        console.AddMessage(ConsoleText("quiet"), kConsoleGreen, 6.0);
        EXPECT_FALSE(log.Contains("test console")) << "not without the switch";
    }
    qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::log);
    const qztest_logcapture log;
    console.AddMessage(ConsoleText("Ready for Pylon Race."), kConsoleGreen, 6.0);
    console.AddMessage(ConsoleText("Ready for Pylon Race."), kConsoleGreen, 6.0); // a repeat is not added
    // The switch is global, so it is turned off before the assertions, one of which could leave
    // the test early.
    qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::off);
    qzsim_testswitch::Get().Reset();
    const std::string text = log.GetText();
    const std::string line = "test console text=Ready for Pylon Race. rgba=0.100,1.000,0.100,1.000\n";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    // The first and the last place found are the same, so the line was logged exactly once
    // although the message was sent twice.
    EXPECT_EQ(text.find(line), text.rfind(line));
}
