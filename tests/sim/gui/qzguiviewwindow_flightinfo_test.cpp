#include "core/strings/qzstring_path.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguirange.h"
#include "gui/qzgui_testdraw.h"
#include "renderer/qzrenderer_state.h"
#include "sim/gui/qzguiviewwindow_console.h"
#include "sim/gui/qzguiviewwindow_flightinfo.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_gui.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
// The started GUI in the data folder, the simulator's text font (glyph table only) and a recording renderer.
class flightinfo_harness
{
public:
    flightinfo_harness()
    {
        std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
        EXPECT_TRUE(font.Load(qzstring_path("texture/font.tff"), 0, &m_Pixels));
        qzguiviewwindow_console::SetTextFont(&font);
        qzgui_RenderContext = &m_Context;
        qzsim_frame::Get().frame_rate = 59.94;
    }

    ~flightinfo_harness()
    {
        qzgui_RenderContext = nullptr;
        qzguiviewwindow_console::SetTextFont(nullptr);
        qzsim_frame::Get().frame_rate = 0.0;
        qzgui_ApplyUnitSystem(0);
        std::filesystem::current_path(m_Before);
    }

    flightinfo_harness(const flightinfo_harness&) = delete;
    flightinfo_harness& operator=(const flightinfo_harness&) = delete;

    qzguiviewwindow_flightinfo* Open(qzsimplayer* player)
    {
        auto* window = new qzguiviewwindow_flightinfo(player);
        qztest_gui::Root().AddFreeChild(window, 0, {});
        window->SetPreferredSlot(7);
        window->Open();
        for (int i = 0; i < 3; ++i)
        {
            qzgui_Root->Relayout();
        }
        return window;
    }

    // The white lines drawn, lowest first; the texts of a line joined with " | ".
    std::vector<std::string> Lines()
    {
        std::map<std::pair<float, float>, uint32_t> codes;
        for (const qzxfont_glyph& glyph : font.GetGlyphs())
        {
            if (glyph.width > 0)
            {
                codes[{glyph.tx1, glyph.ty1}] = glyph.code;
            }
        }
        std::map<float, std::vector<std::pair<float, std::pair<uint32_t, float>>>> rows;
        EXPECT_EQ(draw.renderer.draws.size(), 1u);
        for (const auto& record : draw.renderer.draws)
        {
            for (size_t i = 0; i + 3 < record.glyphs.size(); i += 4)
            {
                const qzrenderer_vertex4& top = record.glyphs[i];
                const qzrenderer_vertex4& low = record.glyphs[i + 1];
                const qzrenderer_vertex4& right = record.glyphs[i + 2];
                if (low.attribute2[0] != 255 || low.attribute2[3] != 255)
                {
                    continue; // a shadow
                }
                const auto found = codes.find({top.attribute4[0], top.attribute4[1]});
                rows[low.position[1]].push_back(
                    {low.position[0], {found != codes.end() ? found->second : '?', right.position[0]}});
            }
        }
        draw.renderer.draws.clear();
        std::vector<std::string> lines;
        for (auto& [y, quads] : rows)
        {
            std::sort(quads.begin(), quads.end());
            std::string line;
            float end = quads.front().first;
            for (const auto& [x, glyph] : quads)
            {
                if (x - end > 0.5f) // glyphs of one text abut
                {
                    line += " | ";
                }
                line += char(glyph.first);
                end = glyph.second;
            }
            lines.push_back(line);
        }
        return lines;
    }

    qztest_gui gui;
    qzgui_testdraw draw;
    qzrenderer_font font;

private:
    std::filesystem::path m_Before = std::filesystem::current_path();
    qzlist<uint8_t> m_Pixels;
    qzrenderer_state m_Context{"global"};
};

qzstring FlightInfoText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

bool HasLine(const std::vector<std::string>& lines, const std::string& start)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}
} // namespace

TEST(qzguiviewwindow_flightinfo, ShowsTheAircraftsLinesWithTheFrameRateOnTop)
{
    flightinfo_harness h;
    qzsim_fakescene scene;
    qzsimplayer pilot(0, nullptr);
    pilot.SetAircraftId(4);
    qzsim_fakemodel& glider = scene.models[4];
    glider.displayName = FlightInfoText("Glider 2m");
    glider.position = {30.0, 40.0, 50.0};
    glider.velocity = {6.0, 8.0, 0.0}; // 10 m/s
    qzguiviewwindow_flightinfo* window = h.Open(&pilot);
    window->DrawContents();
    std::vector<std::string> lines = h.Lines();
    ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "Glider 2m");
    EXPECT_EQ(lines[1], "Velocity: | 36 km/h");
    EXPECT_TRUE(lines[2].rfind("Height (AGL): | ", 0) == 0) << lines[2];
    EXPECT_EQ(lines[3], "Altitude (ASL): | 50 m");
    EXPECT_TRUE(lines[4].rfind("Distance: | ", 0) == 0) << lines[4];
    EXPECT_EQ(lines[5], "FPS: | 59.9");

    // A twin: one RPM line per engine, in the model's order.
    glider.engineSpeeds = {100.0, 200.0};
    qztest_gui::Root().Update(); // the window grows to the eighth line before it is drawn
    window->DrawContents();
    lines = h.Lines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4], "RPM: | 955 RPM");
    EXPECT_EQ(lines[5], "RPM: | 1910 RPM");

    // US units, and values beyond the models' ranges at their limits.
    glider.velocity = {2.0e6, 0.0, 0.0};
    glider.position = {0.0, 0.0, -5000.0};
    glider.engineSpeeds.clear();
    qzgui_ApplyUnitSystem(1);
    window->DrawContents();
    lines = h.Lines();
    EXPECT_EQ(lines[1], "Velocity: | 1943861.3 kn");
    EXPECT_EQ(lines[3], "Altitude (ASL): | -3281 ft");
    EXPECT_TRUE(HasLine(lines, "Distance: | ")) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[4].find("ft"), std::string::npos);

    // Without aircraft only the frame rate.
    pilot.SetAircraftId(-1);
    window->DrawContents();
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{"FPS: | 59.9"}));
    qzguiviewwindow_flightinfo* orphan = h.Open(nullptr);
    orphan->DrawContents();
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{"FPS: | 59.9"}));
}

TEST(qzguiviewwindow_flightinfo, CentresTheNameByItsGlyphAdvances)
{
    flightinfo_harness h;
    const qzlist<qzxfont_glyph>& glyphs = h.font.GetGlyphs();
    const int32_t ab = int32_t(glyphs['A'].width + glyphs['B'].width);
    qzstring odd = FlightInfoText("A");
    odd.AppendChar(char16_t(7));      // a control character
    odd.AppendChar(char16_t(0x4e2d)); // beyond the glyph table
    odd.AppendChar(u'B');
    EXPECT_EQ(qzguiviewwindow_flightinfo::MeasureText(odd, h.font), ab);
    EXPECT_EQ(qzguiviewwindow_flightinfo::MeasureText(qzstring(), h.font), 0);

    qzsim_fakescene scene;
    qzsimplayer pilot(0, nullptr);
    pilot.SetAircraftId(2);
    scene.models[2].displayName = odd;
    qzguiviewwindow_flightinfo* window = h.Open(&pilot);
    window->DrawContents();
    const qzguiarea& area = window->GetContentArea()->GetAbsoluteRect();
    float nameLeft = 1e9f;
    float lowest = 1e9f;
    for (size_t i = 0; i + 3 < h.draw.renderer.draws[0].glyphs.size(); i += 4)
    {
        const qzrenderer_vertex4& low = h.draw.renderer.draws[0].glyphs[i + 1];
        if (low.attribute2[0] == 255 && low.position[1] <= lowest)
        {
            nameLeft = low.position[1] < lowest ? low.position[0] : std::min(nameLeft, low.position[0]);
            lowest = low.position[1];
        }
    }
    EXPECT_EQ(nameLeft, float(area.x + area.width / 2 - ab / 2));
    EXPECT_EQ(lowest, float(area.y + qzguiviewwindow_flightinfo::kTextInset));
    // Line height: the font's plus 2.
    EXPECT_EQ(window->GetLineHeight(), h.font.height + 2);
}

// A quadcopter lists ten lines, three more than the window's seven: on a 1280 × 720 screen under a menu bar the
// window grows downward from its place below the bar, and every glyph stays inside the content. With less room
// than that the window is cut to the room under the bar and the lines that do not fit are left out.
TEST(qzguiviewwindow_flightinfo, GrowsDownwardBelowTheMenuBarAndKeepsItsTextInside)
{
    flightinfo_harness h;
    qzgui_SetScreenRect(0, 0, 1280, 720);
    auto* bar = new qzguiframe;
    bar->SetSizing(0, 0);
    bar->SetNaturalSize(1280, 27);
    qztest_gui::Root().SetMenuBar(bar);
    qzsim_fakescene scene;
    qzsimplayer pilot(0, nullptr);
    pilot.SetAircraftId(3);
    qzsim_fakemodel& quad = scene.models[3];
    quad.displayName = FlightInfoText("Trainer Quad");
    quad.engineSpeeds = {10.0, 20.0, 30.0, 40.0};
    qzguiviewwindow_flightinfo* window = h.Open(&pilot);
    EXPECT_EQ(window->CountLines(), 10);
    ASSERT_EQ(qzguiviewwindow::GetRoomBelowMenuBar(), 720 - 27);

    const auto settle = [&]
    {
        for (int i = 0; i < 3; ++i)
        {
            qztest_gui::Root().Update();
        }
    };
    // The glyphs' lowest and highest y, and the number of lines drawn.
    const auto drawn = [&](float& low, float& high)
    {
        window->DrawContents();
        low = 1e9f;
        high = -1e9f;
        for (const auto& record : h.draw.renderer.draws)
        {
            for (const qzrenderer_vertex4& v : record.glyphs)
            {
                low = std::min(low, v.position[1]);
                high = std::max(high, v.position[1]);
            }
        }
        return h.Lines().size();
    };

    settle();
    const int32_t room = 720 - 27;
    const qzguiarea& rect = window->GetRect();
    EXPECT_GE(rect.y, 0);
    EXPECT_EQ(rect.y + rect.height, room); // top-right corner, right under the bar
    EXPECT_GE(window->GetContentArea()->GetHeight(), window->ContentHeightFor(10));
    float low = 0.0f;
    float high = 0.0f;
    EXPECT_EQ(drawn(low, high), 10u);
    const qzguiarea& area = window->GetContentArea()->GetAbsoluteRect();
    EXPECT_GE(low, float(area.y - 1)); // the shadow lies a pixel below its text
    EXPECT_LE(high, float(area.y + area.height));

    // Room for fewer lines than the list: the window starts under the bar and stops at the screen's bottom.
    bar->SetNaturalSize(1280, 720 - 150);
    settle();
    EXPECT_EQ(window->GetRect().y, 0);
    EXPECT_EQ(window->GetRect().y + window->GetRect().height, 150);
    const size_t lines = drawn(low, high);
    EXPECT_GT(lines, 0u);
    EXPECT_LT(lines, 10u);
    const qzguiarea& cut = window->GetContentArea()->GetAbsoluteRect();
    EXPECT_GE(low, float(cut.y - 1));
    EXPECT_LE(high, float(cut.y + cut.height));
    qzgui_SetScreenRect(0, 0, 1280, 1024);
}
