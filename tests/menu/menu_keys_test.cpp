#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"
#include "menu/menu_keys.h"
#include "menu/menu_painter.h"
#include "menu/paint_backbutton.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_label.h"
#include "menu/paint_testing.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "sim/qzsim_keycommands.h"
#include "support/qztest_application.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr float kKeysWideH = 0.5625f; // 800 x 450
constexpr int32_t kKeysShift = 0x200;

std::string KeysText(const qzstring& text)
{
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    return std::string(bytes.GetData(), bytes.GetLength());
}

// One keys_placed label: its text and corner.
struct keys_placed
{
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
};

std::vector<paint_label*> KeysLabelsOf(menu_keys& screen)
{
    std::vector<paint_label*> out;
    for (paint_node* node = screen.GetTree().GetRoot()->first_child; node != nullptr; node = node->next)
    {
        if (auto* label = dynamic_cast<paint_label*>(node->data))
        {
            out.push_back(label);
        }
    }
    return out;
}

std::vector<keys_placed> KeysPlacesOf(menu_keys& screen)
{
    std::vector<keys_placed> out;
    for (const paint_label* label : KeysLabelsOf(screen))
    {
        out.push_back({KeysText(label->m_Text), label->m_X0, label->m_Y0});
    }
    return out;
}

// A key table of the test's own: a heading where key is 0.
class keys_table
{
public:
    keys_table& Heading(const char16_t* text) { return Command(0, text); }

    keys_table& Command(int32_t key, const char16_t* text)
    {
        m_Order.emplace_back(key, text);
        return *this;
    }

    // count commands "c0", "c1", ... on the key 'A'.
    keys_table& Commands(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_Order.emplace_back('A', u"c" + std::u16string(1, char16_t(u'0' + i % 10)));
        }
        return *this;
    }

    const qzsim_keycommand* Finish()
    {
        m_Entries.clear();
        m_Entries.reserve(m_Order.size());
        for (const auto& [key, text] : m_Order)
        {
            m_Entries.emplace_back(key, text.c_str(), nullptr);
        }
        return m_Entries.data();
    }

    int32_t GetCount() const { return int32_t(m_Entries.size()); }

    qzsim_keycommand& operator[](size_t index) { return m_Entries[index]; }

private:
    std::vector<std::pair<int32_t, std::u16string>> m_Order;
    std::vector<qzsim_keycommand> m_Entries;
};

// The layout as the screen's description gives it: s = 0.0235 H, p = 1.05 s, the first row two rows below the
// title bar's lower line (0.08 + 0.015 of H from the top).
struct keys_layout
{
    explicit keys_layout(double h)
        : s(0.0235 * h)
        , p(1.05 * s)
        , top((1.0 - 0.08 - 0.015) * h - 2.0 * p)
    {
    }

    double s, p, top;
};

class menu_keys_Fixture : public paint_drawfixture
{
protected:
    menu_keys_Fixture() { menu_painter = painter.get(); }

    ~menu_keys_Fixture() override { menu_painter = nullptr; }

    qztest_application application;
};
} // namespace

TEST_F(menu_keys_Fixture, RowsStartTwoRowsUnderTheTitleBarAndStepByThePitch)
{
    // Heights whose lines fit their columns at the layout's size (a square screen does not: see below).
    for (const float h : {kKeysWideH, 0.5f})
    {
        SCOPED_TRACE(h);
        const keys_layout l(h);
        keys_table table;
        table.Heading(u"View").Command('P', u"Pause").Command(kKeysShift | 'I', u"View Flight Info");
        const qzsim_keycommand* entries = table.Finish();
        menu_keys screen(h, entries, table.GetCount());

        // The square test font: '#' is as wide as the text is high.
        EXPECT_NEAR(screen.GetDescriptionOffset(), 7.0 * l.s, 1e-6);
        const std::vector<paint_label*> labels = KeysLabelsOf(screen);
        ASSERT_EQ(labels.size(), 5u);
        const keys_placed expected[] = {
            {"View", 0.05f, float(l.top)},
            {"P", 0.05f, float(l.top - l.p)},
            {"Pause", float(0.05 + 7.0 * l.s), float(l.top - l.p)},
            {"Shift-I", 0.05f, float(l.top - 2.0 * l.p)}, // a modifier shows its prefix
            {"View Flight Info", float(0.05 + 7.0 * l.s), float(l.top - 2.0 * l.p)},
        };
        for (size_t i = 0; i < labels.size(); ++i)
        {
            SCOPED_TRACE(expected[i].text);
            EXPECT_EQ(KeysText(labels[i]->m_Text), expected[i].text);
            EXPECT_NEAR(labels[i]->m_X0, expected[i].x, 1e-5f);
            EXPECT_NEAR(labels[i]->m_Y0, expected[i].y, 1e-5f);
            EXPECT_NEAR(labels[i]->m_TextSize, l.s, 1e-6);
            EXPECT_EQ(labels[i]->m_Alignment, 0u);
            EXPECT_NEAR(labels[i]->m_Width, 0.01f, 1e-7f);
            EXPECT_NEAR(labels[i]->m_Height, 0.01f, 1e-7f);
            const float shade = i == 0 ? 0.8f : 1.0f;
            const float color[4] = {shade, shade, shade, 1.0f};
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_FLOAT_EQ(labels[i]->m_Color[c], color[c]) << c;
            }
        }
        // Nothing on the screen takes the focus: labels and the back arrow are not focusable.
        EXPECT_NE(screen.GetBackButton(), nullptr);
        EXPECT_EQ(screen.GetTree().GetFocus(), nullptr);
        EXPECT_EQ(screen.GetTitle().GetLength(), 0u);
    }
}

TEST_F(menu_keys_Fixture, LaterHeadingsFollowAnEmptyRowOrTheNextColumnsTop)
{
    // At H = 0.5625 a column holds 34 rows (y0 / p = 34.7, and a row below p starts a new column).
    const keys_layout l(kKeysWideH);
    ASSERT_EQ(int(std::floor(l.top / l.p)), 34);

    struct heading_case
    {
        const char* name;
        int firstCommands;
        float secondX;
        double secondY;
    };

    const heading_case cases[] = {
        // Rows 0 to 10 used; the empty row is row 11, the heading row 12.
        {"room left", 10, 0.05f, l.top - 12.0 * l.p},
        // Rows 0 to 32 used: the empty row 33 still fits, the heading would be row 34, below p: next column's top.
        {"empty row fits, heading does not", 32, 0.38f, l.top},
        // Rows 0 to 33 used: the column is full before the heading's turn; the new column's first row stays empty.
        {"column full", 33, 0.38f, l.top - l.p},
    };
    for (const heading_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        keys_table table;
        table.Heading(u"First").Commands(c.firstCommands).Heading(u"Second").Command('Z', u"last");
        const qzsim_keycommand* entries = table.Finish();
        menu_keys screen(kKeysWideH, entries, table.GetCount());
        const std::vector<keys_placed> places = KeysPlacesOf(screen);
        ASSERT_EQ(places.size(), size_t(1 + 2 * c.firstCommands + 1 + 2));
        EXPECT_NEAR(places[0].y, l.top, 1e-5);
        const keys_placed& second = places[size_t(1 + 2 * c.firstCommands)];
        EXPECT_EQ(second.text, "Second");
        EXPECT_NEAR(second.x, c.secondX, 1e-5f);
        EXPECT_NEAR(second.y, c.secondY, 1e-5);
        // The command under it follows on the next row.
        EXPECT_NEAR(places.back().y, c.secondY - l.p, 1e-5);
    }
}

TEST_F(menu_keys_Fixture, ColumnsGoOnPastTheRightEdge)
{
    keys_table table;
    table.Heading(u"Many").Commands(34 * 4);
    const qzsim_keycommand* entries = table.Finish();
    menu_keys screen(kKeysWideH, entries, table.GetCount());
    std::vector<float> columns;
    for (const keys_placed& label : KeysPlacesOf(screen))
    {
        if (label.text.size() == 1 && (columns.empty() || label.x > columns.back() + 1e-4f))
        {
            columns.push_back(label.x);
        }
    }
    ASSERT_EQ(columns.size(), 5u);
    for (size_t i = 0; i < columns.size(); ++i)
    {
        EXPECT_NEAR(columns[i], 0.05f + 0.33f * float(i), 1e-5f) << i;
    }
    EXPECT_GT(columns.back(), 1.0f);
}

TEST_F(menu_keys_Fixture, TheDeveloperHeadingEndsTheListUnlessTranslated)
{
    keys_table table;
    table.Heading(u"Flight").Command('P', u"Pause").Heading(u"Developer").Command('Q', u"Secret");
    const qzsim_keycommand* entries = table.Finish();
    {
        menu_keys screen(kKeysWideH, entries, table.GetCount());
        EXPECT_EQ(KeysPlacesOf(screen).size(), 3u);
    }
    table[2].text.SetText(qzstring("Entwickler"));
    {
        menu_keys screen(kKeysWideH, entries, table.GetCount());
        const std::vector<keys_placed> places = KeysPlacesOf(screen);
        ASSERT_EQ(places.size(), 6u);
        EXPECT_EQ(places[3].text, "Entwickler");
        EXPECT_EQ(places[5].text, "Secret");
    }
    // Without the heading the list runs to its end.
    keys_table plain;
    plain.Heading(u"Flight").Command('P', u"Pause").Command('Q', u"Quiet");
    const qzsim_keycommand* plainEntries = plain.Finish();
    menu_keys screen(kKeysWideH, plainEntries, plain.GetCount());
    EXPECT_EQ(KeysPlacesOf(screen).size(), 5u);
}

TEST_F(menu_keys_Fixture, ListsTheSimulatorsCommandsUpToTheDeveloperHeading)
{
    const qzsim_keycommand* commands = qzsim::GetKeyCommands();
    size_t expected = 0;
    for (int32_t i = 0; i < qzsim::kKeyCommandCount; ++i)
    {
        if (KeysText(commands[i].text.GetText()) == "Developer")
        {
            break;
        }
        expected += commands[i].key == 0 ? 1 : 2;
    }
    ASSERT_GT(expected, 0u);
    menu_keys screen(kKeysWideH);
    const std::vector<keys_placed> places = KeysPlacesOf(screen);
    EXPECT_EQ(places.size(), expected);
    bool help = false;
    for (size_t i = 0; i + 1 < places.size(); ++i)
    {
        help = help || (places[i].text == "F1" && places[i + 1].text == "Show this help");
    }
    EXPECT_TRUE(help);
}

TEST_F(menu_keys_Fixture, EscapeGoesBackToTheScreenThatOpenedIt)
{
    qzprogrammodule_registry registry;
    qzprogrammodule* before = nullptr;
    registry.RegisterModule("sim",
                            [&before]
                            {
                                before = new qzprogrammodule();
                                return before;
                            });
    registry.RegisterModule("menu_keys", [&registry] { return new menu_keys(registry.GetEffectiveAspect()); });
    registry.Request(qzstring_u8("sim"));
    registry.Run(0.0, 0.016, 800, 450, kKeysWideH);
    registry.Open(qzstring_u8("menu_keys"));
    registry.Run(0.0, 0.016, 800, 450, kKeysWideH);
    ASSERT_NE(dynamic_cast<menu_keys*>(registry.GetCurrent()), nullptr);
    registry.PostEscape();
    registry.Run(0.0, 0.016, 800, 450, kKeysWideH);
    registry.Run(0.0, 0.016, 800, 450, kKeysWideH);
    EXPECT_EQ(std::string(registry.GetCurrentName().GetData(), registry.GetCurrentName().GetLength()), "sim");
    registry.Clear();
}

// On a 5:4 screen the height's text size would run the longest lines into the next column and cut the third
// column at the right edge: the text shrinks until every line ends a gap short of its column's end, the first row
// still two rows under the title bar. A list whose lines fit keeps the layout's size.
TEST_F(menu_keys_Fixture, LinesTooLongForTheirColumnShrinkTheTextUntilEveryOneFits)
{
    struct fit_case
    {
        const char16_t* longest;
        bool shrinks;
    };

    for (const fit_case& c : {fit_case{u"Open Multiplayer Info Window", true}, fit_case{u"Pause", false}})
    {
        const float h = 0.8f; // 1280 x 1024
        const keys_layout l(h);
        keys_table table;
        table.Heading(u"General").Command('P', c.longest).Command(kKeysShift | 'B', u"Go back 5 seconds in time");
        if (!c.shrinks)
        {
            table = keys_table();
            table.Heading(u"General").Command('P', c.longest);
        }
        const qzsim_keycommand* entries = table.Finish();
        menu_keys screen(h, entries, table.GetCount());
        SCOPED_TRACE(KeysText(KeysLabelsOf(screen).back()->m_Text));
        if (!c.shrinks)
        {
            EXPECT_NEAR(screen.GetTextSize(), l.s, 1e-6);
            continue;
        }
        EXPECT_LT(screen.GetTextSize(), 0.5 * l.s);
        // The square test font: a line is as long as its characters times the text size.
        const float size = screen.GetTextSize();
        EXPECT_NEAR(screen.GetDescriptionOffset(), 7.0f * size, 1e-6f);
        for (const paint_label* label : KeysLabelsOf(screen))
        {
            SCOPED_TRACE(KeysText(label->m_Text));
            EXPECT_NEAR(label->m_TextSize, size, 1e-7f);
            EXPECT_LE(label->m_X0 + float(label->m_Text.GetLength()) * size, 0.05f + 0.33f - 0.02f + 1e-5f);
        }
        const std::vector<keys_placed> places = KeysPlacesOf(screen);
        EXPECT_NEAR(places[0].y, l.top + 2.0 * l.p - 2.0 * 1.05 * size, 1e-5);
    }
}
