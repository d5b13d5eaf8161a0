/*
 * Checks the text item from layout to pixels: breaking text into lines, sizing and turning it,
 * editing it by keys and pointer, and the quads and lines it finally draws. The fixture installs
 * two made-up fonts with a constant advance, so positions can be worked out by hand. Make builds
 * and lays out an item, Field turns it into an editable one, and RecordingText logs the event ids
 * that tests compare. The draw tests add a recording renderer, bring an item up with Shown, call
 * Draw and read the records. Fonts, focus, pressed item and mouse position are globals, so tests
 * that change them have to put them back.
 */
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiarea.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguitext.h"
#include "gui/qzgui_testdraw.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// These values go into OnKeyDown as its first argument. The typed character travels separately as
// the third, and the second holds the modifier bits.
constexpr int kUp = 256;
constexpr int kDown = 257;
constexpr int kLeft = 258;
constexpr int kRight = 259;
constexpr int kEscape = 260;
constexpr int kBackspace = 264;
constexpr int kDelete = 266;
constexpr int kReturn = 269;
// Stands for whichever letter or digit a test types, since the third argument decides what enters
// the text.
constexpr int kLetterKey = 65; // a key below 256 that carries a typed character

// A text that keeps the events its handler ran.
class RecordingText : public qzguitext
{
public:
    // The defaults matter to other tests: size 12 selects the small font, and the colour 0.2, 0.4,
    // 0.6, 1 is what the draw tests expect on plain glyphs.
    explicit RecordingText(const qzstring& text, int size = 12, float angle = 0.0f, int style = 0)
        : qzguitext(text, 0, size, 0.2f, 0.4f, 0.6f, 1.0f, angle, style)
    {
    }

    int HandleEvent(int id, void* parameter) override
    {
        // Stored before the base class runs, so an event raised from inside the handler is listed
        // after the one that caused it.
        events.push_back(id);
        return qzguitext::HandleEvent(id, parameter);
    }

    std::vector<int> events;
};

qzstring Str(const std::u16string& text)
{
    return qzstring::ConstructFromUtf16(text.size(), text.data());
}

std::u16string U16(const qzstring& text)
{
    // Built from pointer and length, so a comparison covers each unit, including lone surrogates,
    // and does not depend on a terminator.
    return std::u16string(text.GetData(), text.GetLength());
}

// Every character from 32 to 127 advances 10 pixels; the fonts hold 128 glyphs.
void FillFont(qzrenderer_font& font, int32_t height)
{
    font.height = height;
    // Codes are added in order from 0, which makes the index in the list equal to the code.
    // Stopping at 127 leaves characters such as U+00C8 without a glyph, which the bad input test
    // relies on.
    for (uint32_t code = 0; code < 128; ++code)
    {
        qzxfont_glyph glyph;
        glyph.code = code;
        // Control characters get no width, so a newline adds nothing to a measured line.
        glyph.width = code >= 32 ? 10 : 0;
        font.glyph_list.PushBack(glyph);
    }
}

class qzguitext_item : public ::testing::Test
{
protected:
    qzguitext_item()
    {
        FillFont(m_Small, 16);
        FillFont(m_Big, 30);
        // Slot 0 is the small font and slot 1 the big one, matching the values GetFontIndex
        // returns. The slots hold plain pointers to members of this fixture.
        qzgui_Fonts[0] = &m_Small;
        qzgui_Fonts[1] = &m_Big;
        qzgui_Focus = nullptr;
        qzgui_ShowFocus = 0;
        qzgui_CaretIntensity = 1.0f;
    }

    ~qzguitext_item() override
    {
        // The destructor body runs before the members are destroyed, so the global slots are
        // emptied while the fonts still exist.
        qzgui_Fonts[0] = nullptr;
        qzgui_Fonts[1] = nullptr;
        qzgui_Focus = nullptr;
        qzgui_ShowFocus = 0;
    }

    // A laid-out text in that mode; widths matter in modes 1 and 2.
    static std::unique_ptr<RecordingText> Make(const std::u16string& text, int mode, int width = 60)
    {
        // Mode 0 is one line that sizes itself to the text, 1 one line cut at the item's width, 2
        // word wrap and 3 one character a line. The width argument has no effect in modes 0 and 3.
        auto item = std::make_unique<RecordingText>(Str(text));
        item->SetLayoutMode(mode);
        if (mode == 1 || mode == 2)
        {
            item->SetSize(width, 16);
        }
        // Brings the layout up to date, so lines and sizes can be read as soon as this returns.
        item->Update();
        return item;
    }

    // An editable, shown, focusable field holding the text, the caret where the test puts it.
    static std::unique_ptr<RecordingText> Field(const std::u16string& text, int mode = 0, int64_t caret = -1)
    {
        auto item = Make(text, mode);
        item->SetEditable(true);
        item->SetFocusMode(1);
        item->Show();
        // A negative caret means the test does not care, and the item keeps the caret it has.
        if (caret >= 0)
        {
            item->SetCaret(caret);
        }
        // Drops what the setup may have raised, so the list starts with the first event the test
        // itself causes. The caret is therefore placed before this line.
        item->events.clear();
        return item;
    }

    static std::vector<std::pair<int64_t, int64_t>> Lines(const qzguitext& item)
    {
        // Both indices are inclusive, so an empty line has its last index one below its first: {0,
        // -1} for an empty text, {2, 1} between two newlines.
        std::vector<std::pair<int64_t, int64_t>> lines;
        for (uint64_t i = 0; i < item.GetLines().GetCount(); ++i)
        {
            lines.emplace_back(item.GetLines()[i].first, item.GetLines()[i].last);
        }
        return lines;
    }

    qzrenderer_font m_Small;
    qzrenderer_font m_Big;
};

using LineList = std::vector<std::pair<int64_t, int64_t>>;

TEST_F(qzguitext_item, FontBySize)
{
    // 14 and 15 sit on either side of the change of font; the other sizes show that nothing
    // changes again further out.
    const std::pair<int, int> cases[] = {{8, 0}, {14, 0}, {15, 1}, {28, 1}, {40, 1}};
    for (const auto& [size, font] : cases)
    {
        RecordingText item(Str(u"a"), size);
        EXPECT_EQ(item.GetFontIndex(), font) << size;
        // Read without an Update, so the constructor alone must already have chosen the font and
        // measured the line.
        EXPECT_EQ(item.GetHeight(), font == 0 ? 16 : 30) << size;
    }
}

TEST_F(qzguitext_item, WordWrapBreakRules)
{
    struct wrap_case
    {
        std::u16string text;
        LineList lines;
    };

    // Room for six characters of 10 pixels.
    const wrap_case cases[] = {
        {u"abc def", {{0, 3}, {4, 6}}},        // the space stays on the first line
        {u"abcdefghij", {{0, 5}, {6, 9}}},     // a word too long breaks at the character that does not fit
        {u"abc-defgh", {{0, 3}, {4, 8}}},      // a break after the hyphen
        {u"abcd(efg", {{0, 3}, {4, 7}}},       // a break before the parenthesis
        {u"abcd  ef", {{0, 4}, {5, 7}}},       // the second space moves with the next word
        {u"ab\ncd", {{0, 1}, {3, 4}}},         // the newline belongs to no line
        {u"ab\n", {{0, 1}}},                   // no empty last line
        {u"a\n\nb", {{0, 0}, {2, 1}, {3, 3}}}, // an empty line between two newlines
        {u"", {{0, -1}}},                      // one empty line
        {u"abcdef", {{0, 5}}},                 // exactly the width fits
    };
    // Taking "abc def": six characters, up to the e, fill 60 pixels and the f does not fit. The
    // line goes back to its last break, the space at 3, and the next begins at 4.
    for (const wrap_case& c : cases)
    {
        auto item = Make(c.text, 2);
        EXPECT_EQ(Lines(*item), c.lines) << std::string(c.text.begin(), c.text.end());
        // Empty lines count in full: "a\n\nb" has three lines and is 48 high, and an empty text
        // still takes 16. The item's height follows the text while its width stays as set.
        EXPECT_EQ(item->GetTextHeight(), static_cast<int32_t>(c.lines.size()) * 16);
        EXPECT_EQ(item->GetRect().height, item->GetTextHeight());
        EXPECT_EQ(item->GetRect().width, 60);
    }
}

TEST_F(qzguitext_item, OneCharacterPerLine)
{
    auto item = Make(u"abc", 3);
    EXPECT_EQ(Lines(*item), (LineList{{0, 0}, {1, 1}, {2, 2}}));
    // The negative spacing moves the lines closer together: 16 - 3 leaves 13 a line, and three
    // lines take 39. The spacing counts for the last line too.
    EXPECT_EQ(item->GetLineSpacing(), -3);
    EXPECT_EQ(item->GetTextHeight(), 3 * 13);
}

TEST_F(qzguitext_item, CutLineShowsNothingBeforeItsFourthCharacter)
{
    // Width 25 cuts at the third character, 35 at the fourth, 100 not at all.
    const std::pair<int, LineList> cases[] = {{25, {{0, -1}}}, {35, {{0, 2}}}, {100, {{0, 5}}}};
    for (const auto& [width, lines] : cases)
    {
        // At 25 pixels two characters would fit, but a rest that short is not shown at all, so the
        // line is empty and its text width 0. At 35 three characters fit and 0 to 2 are shown.
        auto item = Make(u"abcdef", 1, width);
        EXPECT_EQ(Lines(*item), lines) << width;
        EXPECT_EQ(item->GetRect().width, width) << "the cut line keeps the item's size";
    }
    EXPECT_EQ(Make(u"abcdef", 1, 25)->GetTextWidth(), 0);
    EXPECT_EQ(Make(u"abcdef", 1, 100)->GetTextWidth(), 60);
}

TEST_F(qzguitext_item, OneLineSizesItselfToTheText)
{
    auto item = Make(u"abcd", 0);
    EXPECT_EQ(item->GetRect().width, 40);
    EXPECT_EQ(item->GetRect().height, 16);
    // The item shrinks as well as grows: 40 pixels for four characters become 20 for two, once
    // Update has run.
    item->SetText(Str(u"ab"));
    item->Update();
    EXPECT_EQ(item->GetRect().width, 20);
}

TEST_F(qzguitext_item, AlignmentPositionsLines)
{
    const std::pair<int, float> cases[] = {{0, 0.0f}, {1, 70.0f}, {2, 35.0f}};
    for (const auto& [alignment, x] : cases)
    {
        // Each line is 30 wide in an item of 100, which leaves 70 free. Alignment 0 puts none of
        // it on the left, 1 all of it and 2 half, 35.
        auto item = Make(u"abc\nabc", 2, 100);
        item->SetAlignment(alignment);
        // Make has already placed the lines, so after a change of alignment they are marked for
        // placing again before the next Update.
        item->InvalidatePlacement();
        item->Update();
        ASSERT_EQ(item->GetLines().GetCount(), 2u);
        EXPECT_FLOAT_EQ(item->GetLines()[0].x, x) << alignment;
        // y grows upwards from the bottom of the item, so with two lines of 16 the first lies at
        // 16 and the last at 0.
        EXPECT_FLOAT_EQ(item->GetLines()[0].y, 16.0f) << "the first line at the top";
        EXPECT_FLOAT_EQ(item->GetLines()[1].y, 0.0f);
    }
}

TEST_F(qzguitext_item, RotatedBoundingSize)
{
    // Text 40 × 16.
    RecordingText turned90(Str(u"abcd"), 12, 90.0f);
    turned90.Update();
    // GetRect keeps the size of the unturned text, while GetWidth and GetHeight give the box
    // around the turned one. Code that needs the space on the screen has to use the latter two.
    EXPECT_EQ(turned90.GetRect().width, 40);
    EXPECT_EQ(turned90.GetWidth(), 16);
    EXPECT_EQ(turned90.GetHeight(), 40);
    RecordingText turned30(Str(u"abcd"), 12, 30.0f);
    turned30.Update();
    // The fraction is dropped and not rounded, so 42.6 becomes 42 and 33.9 becomes 33.
    EXPECT_EQ(turned30.GetWidth(), 42);  // 40 cos 30 + 16 sin 30 = 42.6
    EXPECT_EQ(turned30.GetHeight(), 33); // 16 cos 30 + 40 sin 30 = 33.9
}

TEST_F(qzguitext_item, ConstructLabelWrapsInTheSmallFontWithNaturalWidthAndFillingHeight)
{
    // The function hands back a plain pointer that the caller has to delete, which the unique_ptr
    // does here.
    std::unique_ptr<qzguitext> label(qzguitext::ConstructLabel(Str(u"abc def"), 2, {0.1f, 0.2f, 0.3f, 0.4f}, 1));
    EXPECT_EQ(label->GetTypeName(), "qzguitext");
    // Compared through FontForSize and not with a literal index, so the check says "the font for
    // size 14" wherever the boundary between the fonts lies.
    EXPECT_EQ(label->GetFontIndex(), qzguitext::FontForSize(14));
    EXPECT_EQ(label->GetLayoutMode(), 2);
    EXPECT_EQ(label->GetSizing(0), 1);
    EXPECT_EQ(label->GetSizing(1), 4);
    EXPECT_EQ(label->GetSizeCount(0), 1);
    EXPECT_EQ(label->GetSizeCount(1), 1);
    EXPECT_EQ(label->GetAlignment(), 2);
    EXPECT_EQ(label->GetStyle(), 1);
    EXPECT_FLOAT_EQ(label->GetColour().w, 0.4f);
    EXPECT_EQ(U16(label->GetText()), u"abc def");

    // Word wrap in the small font, unrotated: the bounding size is the item's own.
    label->SetSize(60, 16);
    // The label is set to one line's height first; the update wraps the text into two lines and
    // raises the height to 32, leaving the width at 60.
    label->Update();
    EXPECT_EQ(Lines(*label), (LineList{{0, 3}, {4, 6}}));
    EXPECT_EQ(label->GetWidth(), 60);
    EXPECT_EQ(label->GetHeight(), 2 * 16);
}

TEST_F(qzguitext_item, EditingKeys)
{
    struct key_case
    {
        const char* name;
        std::u16string text;
        int mode;
        int64_t caret;
        int key;
        int character;
        std::u16string after;
        int64_t caretAfter;
        std::vector<int> events;
    };

    // Moving the caret raises nothing, but trying to leave the text raises 48 on the left and 49
    // on the right. 36 follows Backspace and Delete even when nothing was removed, so it does not
    // prove that the text changed. Return inserts a newline in word wrap, while in one line it
    // raises 58 and 46.
    const key_case cases[] = {
        {"left", u"abc", 0, 1, kLeft, 0, u"abc", 0, {}},
        {"left at 0", u"abc", 0, 0, kLeft, 0, u"abc", 0, {48}},
        {"right", u"abc", 0, 1, kRight, 0, u"abc", 2, {}},
        {"right at end", u"abc", 0, 3, kRight, 0, u"abc", 3, {49}},
        {"backspace", u"abc", 0, 2, kBackspace, 8, u"ac", 1, {36}},
        {"backspace at 0", u"abc", 0, 0, kBackspace, 8, u"abc", 0, {48, 36}},
        {"delete", u"abc", 0, 1, kDelete, 0, u"ac", 1, {36}},
        {"delete at end", u"abc", 0, 3, kDelete, 0, u"abc", 3, {36}},
        {"return one line", u"abc", 0, 1, kReturn, 13, u"abc", 1, {58, 46}},
        {"return word wrap", u"abc", 2, 1, kReturn, 13, u"a\nbc", 2, {36}},
        {"typed", u"abc", 0, 1, kLetterKey, 'x', u"axbc", 2, {36}},
        {"refused by the filter", u"abc", 0, 1, kLetterKey, 7, u"abc", 1, {}},
    };
    for (const key_case& c : cases)
    {
        auto item = Field(c.text, c.mode, c.caret);
        // 1 is expected in all these cases, including a caret that cannot move and a character the
        // filter refuses: the field has taken the key.
        EXPECT_EQ(item->OnKeyDown(c.key, 0, c.character), 1) << c.name;
        EXPECT_EQ(U16(item->GetText()), c.after) << c.name;
        EXPECT_EQ(item->GetCaret(), c.caretAfter) << c.name;
        EXPECT_EQ(item->events, c.events) << c.name;
    }
}

TEST_F(qzguitext_item, EscapeRestoresTheTextOfFirstFocus)
{
    auto item = Field(u"abc");
    // The selection runs from 0 to 2, both inclusive, which is why the first character typed
    // afterwards wipes out "abc".
    item->SendEvent(57, nullptr);
    EXPECT_EQ(qzgui_Focus, item.get());
    EXPECT_EQ(item->GetSelection().first, 0);
    EXPECT_EQ(item->GetSelection().last, 2) << "taking the focus selects the text";
    item->OnKeyDown(kLetterKey, 0, 'x'); // replaces the selection
    item->OnKeyDown(kLetterKey, 0, 'y');
    EXPECT_EQ(U16(item->GetText()), u"xy");
    item->SendEvent(57, nullptr); // not a first focus: the saved text stays
    item->events.clear();
    // Had the second focus event saved the text again, Escape would now bring back "xy".
    EXPECT_EQ(item->OnKeyDown(kEscape, 0, 27), 1);
    EXPECT_EQ(U16(item->GetText()), u"abc");
    EXPECT_EQ(item->events, (std::vector<int>{47}));
}

TEST_F(qzguitext_item, FullFieldReplacesOrIgnores)
{
    auto item = Field(u"abc", 0, 1);
    item->SetMaxLength(3);
    // The field already holds its maximum of 3, so the character takes the place of the b after
    // the caret and the length stays the same. The caret still moves on by one.
    item->OnKeyDown(kLetterKey, 0, 'x');
    EXPECT_EQ(U16(item->GetText()), u"axc");
    EXPECT_EQ(item->GetCaret(), 2);

    // With the caret at the end there is no character to overwrite, so the key changes nothing.
    item->SetCaret(3);
    item->OnKeyDown(kLetterKey, 0, 'y');
    EXPECT_EQ(U16(item->GetText()), u"axc") << "nothing is typed at the end of a full field";

    auto empty = Field(u"");
    empty->SetMaxLength(3);
    empty->OnKeyDown(kLetterKey, 0, '1');
    empty->OnKeyDown(kLetterKey, 0, '2');
    EXPECT_EQ(empty->events, (std::vector<int>{36, 36}));
    // The earlier two characters raise 36 alone; the one that reaches the maximum raises 36 for
    // the change and then 46.
    empty->OnKeyDown(kLetterKey, 0, '3');
    EXPECT_EQ(empty->events, (std::vector<int>{36, 36, 36, 46})) << "the third character fills the field";
}

TEST_F(qzguitext_item, RefusedCharacterIsConsumedAndCaseBitsConvert)
{
    auto item = Field(u"12", 0, 2);
    item->SetFilter(qzguitext::kFilterDigits);
    // Refusing a character still returns 1, so the key does not go on to a parent. The text and
    // the event list show that nothing else happened.
    EXPECT_EQ(item->OnKeyDown(kLetterKey, 0, 'a'), 1);
    EXPECT_EQ(U16(item->GetText()), u"12");
    EXPECT_TRUE(item->events.empty());
    // Ctrl and Alt characters are not typed and climb on (no parent: 0 for a key above 255).
    EXPECT_EQ(item->OnKeyDown(300, 0x400, 'a'), 0);

    auto lower = Field(u"");
    lower->SetFilter(qzguitext::kFilterAlphanumeric | qzguitext::kFilterToLower);
    lower->OnKeyDown(kLetterKey, 0, 'A');
    // A new filter applies to what is typed from now on. The a entered before stays lower case,
    // and the b becomes upper case, giving "aB".
    lower->SetFilter(qzguitext::kFilterAlphanumeric | qzguitext::kFilterToUpper);
    lower->OnKeyDown(kLetterKey, 0, 'b');
    EXPECT_EQ(U16(lower->GetText()), u"aB");
}

TEST_F(qzguitext_item, FilterClassesAtTheirBoundaries)
{
    struct filter_case
    {
        int32_t filter;
        std::vector<int32_t> accepted;
        std::vector<int32_t> refused;
    };

    // Most values sit right at the edges of a range: '/' and ':' enclose the digits, '@' and '['
    // the capitals, '`' and '{' the small letters. Filter 3 combines two classes and accepts none
    // of its samples, so the classes do not add up. In 0x104 the case bit is ignored and class 4
    // decides.
    const filter_case cases[] = {
        {0, {1, 31, 127, 255, 0xD800, 0xFFFF}, {0, -5, 0x10000}},
        {1, {32, 126, 160, 254, 'a'}, {31, 127, 159, 255}},
        {2, {32, 126, 160, 254, 'a', '.'}, {31, 127, 159, 255, '"', '*', '/', ':', '<', '>', '?', '\\', '|'}},
        {4, {'0', '9', 'A', 'Z', 'a', 'z'}, {'/', ':', '@', '[', '`', '{', ' '}},
        {8, {'0', '9', '-', '.'}, {'+', ',', '/', 'a'}},
        {16, {'0', '9'}, {'-', '.', '/', ':'}},
        {3, {}, {'a', '0', ' '}},
        {0x104, {'A', 'z'}, {'!'}},
    };
    for (const filter_case& c : cases)
    {
        for (int32_t ch : c.accepted)
        {
            EXPECT_TRUE(qzguitext::FilterAccepts(c.filter, ch)) << c.filter << " " << ch;
        }
        for (int32_t ch : c.refused)
        {
            EXPECT_FALSE(qzguitext::FilterAccepts(c.filter, ch)) << c.filter << " " << ch;
        }
    }
    // '@' comes just before 'A' and '{' just after 'z', so these calls show that the conversion
    // stops exactly at the letters.
    EXPECT_EQ(qzguitext::ConvertCase(0x100, 'A'), 'a');
    EXPECT_EQ(qzguitext::ConvertCase(0x100, 'Z'), 'z');
    EXPECT_EQ(qzguitext::ConvertCase(0x100, '@'), '@');
    EXPECT_EQ(qzguitext::ConvertCase(0x200, 'a'), 'A');
    EXPECT_EQ(qzguitext::ConvertCase(0x200, '{'), '{');
}

TEST_F(qzguitext_item, UpAndDownMoveBetweenLines)
{
    // Lines "abc " 0-3, "def" 4-6, "xy" 8-9.
    auto item = Field(u"abc def\nxy", 2, 2);
    // Stops here if the wrapping differs, since the caret positions below are counted from these
    // line starts.
    ASSERT_EQ(Lines(*item), (LineList{{0, 3}, {4, 6}, {8, 9}}));
    const std::pair<int, int64_t> steps[] = {
        {kDown, 6},                      // same x on the next line
        {kDown, 10},                     // the shorter last line: its end
        {kDown, 10},                     // Down at the last line leaves it
        {kUp, 6},    {kUp, 2}, {kUp, 2}, // Up at the first line leaves it
    };
    // Caret 2 is 20 pixels into its line. On the second line, which starts at 4, that is 6; on the
    // third, starting at 8, it is 10, which is also its end. The way back gives 6 and 2 again.
    for (const auto& [key, caret] : steps)
    {
        EXPECT_EQ(item->OnKeyDown(key, 0, 0), 1);
        EXPECT_EQ(item->GetCaret(), caret);
    }
    // The end of a wrapped line stays on it: Up from the end of "def" lands before the trailing space.
    item->SetCaret(7);
    item->OnKeyDown(kUp, 0, 0);
    EXPECT_EQ(item->GetCaret(), 3);
    // One-line fields leave Up and Down to their parent.
    auto field = Field(u"abc", 0, 1);
    EXPECT_EQ(field->OnKeyDown(kUp, 0, 0), 0);
    EXPECT_EQ(field->GetCaret(), 1);
}

TEST_F(qzguitext_item, PointerPlacesCaretAndSelects)
{
    // Lines "abc " and "def"; the item's top edge at y 232, left edge at x 100.
    auto item = Field(u"abc def", 2);
    // With the bottom edge at 200 and two lines of 16, the first line covers y 216 to 232 and the
    // second 200 to 216.
    item->SetPosition(100, 200);
    item->Update();
    ASSERT_EQ(item->GetAbsoluteRect().height, 32);

    const struct
    {
        int32_t x, y;
        int64_t caret;
    } cases[] = {
        {112, 230, 1}, // past half of "a"
        {104, 230, 0}, // before half of "a"
        {125, 212, 6}, // second line, past "de"
        {190, 212, 7}, // right of the second line: its end
        {150, 100, 7}, // below every line: the end
    };

    // The caret goes to the nearer edge of a character. 104 is 4 pixels into "a", less than half,
    // and gives 0. 125 is 25 pixels into the second line, exactly the middle of "f", and stays
    // before it: 4 + 2 = 6.
    for (const auto& c : cases)
    {
        EXPECT_EQ(item->CaretFromPointer(c.x, c.y), c.caret) << c.x << "," << c.y;
    }

    qzgui_MouseX = 112;
    qzgui_MouseY = 230;
    // The handlers take the pointer position from the globals, so these are set before the event
    // is sent. This press puts both the caret and the anchor at 1.
    item->SendEvent(3, nullptr);
    EXPECT_EQ(item->GetCaret(), 1);
    EXPECT_EQ(item->GetAnchor(), 1);
    qzgui_MouseX = 125;
    qzgui_MouseY = 212;
    // Dragging moves the caret to 6 and leaves the anchor at 1. The selection holds the characters
    // between them, so its inclusive last index is 5.
    item->SendEvent(23, nullptr);
    EXPECT_EQ(item->GetSelection().first, 1);
    EXPECT_EQ(item->GetSelection().last, 5);
    qzgui_MouseX = 100;
    qzgui_MouseY = 230;
    // The pointer is now before the anchor: caret 0 and anchor 1 give the one character at 0. The
    // ends are put in order whichever way the drag went.
    item->SendEvent(23, nullptr);
    EXPECT_EQ(item->GetSelection().first, 0);
    EXPECT_EQ(item->GetSelection().last, 0);

    item->SendEvent(6, nullptr);
    EXPECT_EQ(item->GetSelection().first, 0);
    EXPECT_EQ(item->GetSelection().last, 6) << "double click selects all";
    EXPECT_EQ(item->GetCaret(), 7);
    qzgui_MouseX = qzgui_MouseY = 0;
}

// Glyphs reach the renderer through one call and the selection and caret through another, so the
// tests tell them apart by the name of the recorded call.
class qzguitext_draw : public qzguitext_item
{
protected:
    // The glyph draws' colours, one entry a glyph quad.
    std::vector<std::array<int, 4>> QuadColours() const
    {
        std::vector<std::array<int, 4>> colours;
        for (const auto& draw : m_Draw.renderer.draws)
        {
            if (draw.call != "gl_DrawStreamedIndexedLayout4")
            {
                continue;
            }
            // A glyph quad has four vertices and the colour is taken from its first. Adding 3 on
            // the left of the comparison avoids an unsigned underflow when a draw holds no glyphs.
            for (size_t v = 0; v + 3 < draw.glyphs.size(); v += 4)
            {
                const uint8_t* c = draw.glyphs[v].attribute2;
                colours.push_back({c[0], c[1], c[2], c[3]});
            }
        }
        return colours;
    }

    std::vector<qzrenderer_vertex4> Glyphs() const
    {
        // Joins the vertices in the order they were drawn, so quad q starts at 4 * q. Its second
        // vertex, 4 * q + 1, is the lower-left corner of an unturned glyph, and the tests use it
        // as the glyph's position.
        std::vector<qzrenderer_vertex4> glyphs;
        for (const auto& draw : m_Draw.renderer.draws)
        {
            if (draw.call == "gl_DrawStreamedIndexedLayout4")
            {
                glyphs.insert(glyphs.end(), draw.glyphs.begin(), draw.glyphs.end());
            }
        }
        return glyphs;
    }

    static void Shown(qzguitext& item)
    {
        item.Show();
        // Larger than anything the tests draw, so clipping cannot change the recorded corners.
        item.SetClipRect({0, 0, 2000, 2000});
        item.SetPosition(100, 200);
        item.Update();
    }

    static void ExpectColour(const std::array<int, 4>& actual, float r, float g, float b, float a)
    {
        const float expected[4] = {r, g, b, a};
        for (int i = 0; i < 4; ++i)
        {
            // Colours arrive as bytes, and 0.3 * 255 is 76.5, so a tolerance of one step covers
            // either way of turning it into a whole number.
            EXPECT_NEAR(actual[i], expected[i] * 255.0f, 1.0f) << i;
        }
    }

    qzgui_testdraw m_Draw;
};

TEST_F(qzguitext_draw, PlainTextAtTheItemsPosition)
{
    RecordingText item(Str(u"ab"));
    Shown(item);
    item.Draw();
    const auto glyphs = Glyphs();
    // Two glyphs of four vertices and nothing more: with style 0 there is no shadow or copy. The
    // second glyph starts one advance further right, at 110.
    ASSERT_EQ(glyphs.size(), 8u);
    EXPECT_FLOAT_EQ(glyphs[1].position[0], 100.0f);
    EXPECT_FLOAT_EQ(glyphs[1].position[1], 200.0f);
    EXPECT_FLOAT_EQ(glyphs[5].position[0], 110.0f);
    for (const auto& c : QuadColours())
    {
        ExpectColour(c, 0.2f, 0.4f, 0.6f, 1.0f);
    }
}

TEST_F(qzguitext_draw, RotatedTextTurnsClockwise)
{
    // "ab" is 20 × 16; turned 90 degrees its box is 16 × 20 and the text reads downwards from the top left.
    RecordingText item(Str(u"ab"), 12, 90.0f);
    Shown(item);
    item.Draw();
    const auto glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 8u);
    // After the turn, the corner that was at the lower left is at the top left of the box, at y =
    // 200 + 20. The next glyph follows 10 pixels below it. The tolerance allows for the rounding
    // in the rotation.
    EXPECT_NEAR(glyphs[1].position[0], 100.0f, 1e-3);
    EXPECT_NEAR(glyphs[1].position[1], 220.0f, 1e-3);
    EXPECT_NEAR(glyphs[5].position[0], 100.0f, 1e-3);
    EXPECT_NEAR(glyphs[5].position[1], 210.0f, 1e-3);
}

TEST_F(qzguitext_draw, SelectionRectangleAndInvertedCharacters)
{
    RecordingText item(Str(u"abcd"));
    item.SetEditable(true);
    Shown(item);
    item.SetSelection(1, 2);
    item.Draw();
    std::vector<const qztest_nullrenderer::draw_record*> rects;
    for (const auto& draw : m_Draw.renderer.draws)
    {
        if (draw.call == "gl_DrawStreamedLayout1")
        {
            rects.push_back(&draw);
        }
    }
    ASSERT_EQ(rects.size(), 1u);
    // Six points are two triangles, so the corners are found through the smallest and largest
    // coordinates and not by their order.
    ASSERT_EQ(rects[0]->points.size(), 6u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& p : rects[0]->points)
    {
        EXPECT_NEAR(p.attribute2[0], 0.05f, 1e-6);
        EXPECT_NEAR(p.attribute2[1], 0.3f, 1e-6);
        EXPECT_NEAR(p.attribute2[2], 0.8f, 1e-6);
        minX = std::min(minX, p.position[0]), maxX = std::max(maxX, p.position[0]);
        minY = std::min(minY, p.position[1]), maxY = std::max(maxY, p.position[1]);
    }
    // Characters 1 and 2 are selected, both inclusive: from 100 + 10 to 100 + 30, over the full
    // line height of 16.
    EXPECT_FLOAT_EQ(minX, 110.0f);
    EXPECT_FLOAT_EQ(maxX, 130.0f);
    EXPECT_FLOAT_EQ(minY, 200.0f);
    EXPECT_FLOAT_EQ(maxY, 216.0f);
    // The rectangle is drawn before (under) the characters.
    EXPECT_LT(&*rects[0] - m_Draw.renderer.draws.data(), static_cast<std::ptrdiff_t>(m_Draw.renderer.draws.size() - 1));
    const auto colours = QuadColours();
    ASSERT_EQ(colours.size(), 4u);
    ExpectColour(colours[0], 0.2f, 0.4f, 0.6f, 1.0f);
    // Selected characters take 1 minus each colour channel, so 0.2, 0.4, 0.6 becomes 0.8, 0.6,
    // 0.4. The alpha is not inverted.
    ExpectColour(colours[1], 0.8f, 0.6f, 0.4f, 1.0f);
    ExpectColour(colours[2], 0.8f, 0.6f, 0.4f, 1.0f);
    ExpectColour(colours[3], 0.2f, 0.4f, 0.6f, 1.0f);
    const auto glyphs = Glyphs();
    // Quads 1 and 3 are still at their plain positions, so changing colour at the edges of a
    // selection does not shift the text.
    EXPECT_FLOAT_EQ(glyphs[4].position[0], 110.0f);
    EXPECT_FLOAT_EQ(glyphs[12].position[0], 130.0f);
}

TEST_F(qzguitext_draw, DisabledColourAndNoStyle)
{
    // Style 4 gives an enabled item a shadow quad under its text, as a later test shows, so two
    // quads for two letters prove that disabling suppresses it.
    RecordingText item(Str(u"ab"), 12, 0.0f, 4);
    Shown(item);
    item.Disable();
    item.Draw();
    const auto colours = QuadColours();
    ASSERT_EQ(colours.size(), 2u) << "no shadow copy";
    // Each channel lies halfway between the item's colour and 0.8: 0.2 becomes 0.5, 0.4 becomes
    // 0.6 and 0.6 becomes 0.7.
    ExpectColour(colours[0], 0.5f, 0.6f, 0.7f, 1.0f);
}

TEST_F(qzguitext_draw, CaretLinesWithTheBlinkIntensity)
{
    RecordingText item(Str(u"abc"));
    item.SetEditable(true);
    item.SetFocusMode(1);
    Shown(item);
    // Puts the item on the focus path. Being editable and focusable is not enough for a caret, as
    // the test without this call shows.
    item.MarkFocusPath(1);
    item.SetCaret(1);
    qzgui_CaretIntensity = 0.5f;
    item.Draw();
    const qztest_nullrenderer::draw_record* lines = nullptr;
    for (const auto& draw : m_Draw.renderer.draws)
    {
        if (draw.call == "gl_DrawStreamedLayout1")
        {
            lines = &draw;
        }
    }
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->points.size(), 4u);
    // Two upright lines side by side make the caret two pixels wide. They start after one
    // character, at 100 + 10, and reach from the bottom of the line to its top at 216.
    const float xs[4] = {110.0f, 110.0f, 111.0f, 111.0f};
    const float ys[4] = {200.0f, 216.0f, 200.0f, 216.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(lines->points[i].position[0], xs[i]);
        EXPECT_FLOAT_EQ(lines->points[i].position[1], ys[i]);
        // The blink intensity ends up in the alpha of the caret, so at 0.5 it is half faded.
        EXPECT_FLOAT_EQ(lines->points[i].attribute2[3], 0.5f);
    }
}

TEST_F(qzguitext_draw, CaretOnALaterLine)
{
    RecordingText item(Str(u"ab\ncd"));
    item.SetLayoutMode(2);
    item.SetSize(60, 16);
    item.SetEditable(true);
    item.SetFocusMode(1);
    Shown(item);
    item.MarkFocusPath(1);
    item.SetCaret(4); // after "c" on the second line, which lies at the item's bottom
    item.Draw();
    const qztest_nullrenderer::draw_record* lines = nullptr;
    for (const auto& draw : m_Draw.renderer.draws)
    {
        if (draw.call == "gl_DrawStreamedLayout1")
        {
            lines = &draw;
        }
    }
    ASSERT_NE(lines, nullptr);
    // The newline has index 2, so the second line starts at 3 and caret 4 is one character into
    // it, at 110. That line is the lowest, hence y = 200.
    EXPECT_FLOAT_EQ(lines->points[0].position[0], 110.0f);
    EXPECT_FLOAT_EQ(lines->points[0].position[1], 200.0f);
}

TEST_F(qzguitext_draw, OutlineCopiesAtEveryOffsetWithinTheRadius)
{
    // Line height 30: radius 30 / 30 + 1 = 2, twelve offsets, then the shadow and the text.
    RecordingText item(Str(u"a"), 20, 0.0f, 5);
    Shown(item);
    item.Draw();
    const auto glyphs = Glyphs();
    const auto colours = QuadColours();
    // Counts twelve outline copies, one shadow and the text itself, for a single letter.
    ASSERT_EQ(colours.size(), 14u);
    std::set<std::pair<int, int>> offsets;
    for (size_t q = 0; q < 12; ++q)
    {
        ExpectColour(colours[q], 0.1f, 0.1f, 0.1f, 0.4f);
        offsets.emplace(static_cast<int>(glyphs[4 * q + 1].position[0]) - 100,
                        static_cast<int>(glyphs[4 * q + 1].position[1]) - 200);
    }
    const std::set<std::pair<int, int>> expected = {{0, 1},  {0, -1},  {1, 0}, {-1, 0}, {1, 1}, {1, -1},
                                                    {-1, 1}, {-1, -1}, {0, 2}, {0, -2}, {2, 0}, {-2, 0}};
    // The offsets are the whole-pixel points with dx² + dy² of at most 4, without the centre: (1,
    // 1) gives 2 and belongs, (1, 2) gives 5 and does not. Twelve quads filling a set of twelve
    // also means that none is drawn twice.
    EXPECT_EQ(offsets, expected);
    ExpectColour(colours[12], 0.1f, 0.1f, 0.1f, 0.4f);
    // Vertex 49 is 4 * 12 + 1, the lower-left corner of the shadow quad, which lies one pixel
    // right and one down. The text comes last and so covers the copies.
    EXPECT_FLOAT_EQ(glyphs[49].position[0], 101.0f);
    EXPECT_FLOAT_EQ(glyphs[49].position[1], 199.0f);
    ExpectColour(colours[13], 0.2f, 0.4f, 0.6f, 1.0f);
}

TEST_F(qzguitext_draw, CopyAndDropShadowStyles)
{
    // Style 1: a copy at 0.4 of the alpha, r = 16 / 30 + 1 = 1 pixel right; style 4: the shadow 1 right, 1 down.
    const struct
    {
        int style;
        float dx, dy, r, g, b, a;
    } cases[] = {{1, 1.0f, 0.0f, 0.2f, 0.4f, 0.6f, 0.4f}, {4, 1.0f, -1.0f, 0.1f, 0.1f, 0.1f, 0.3f}};

    for (const auto& c : cases)
    {
        // The recorder lives as long as the test, so the draws of the previous style have to go
        // before the quads are counted.
        m_Draw.renderer.draws.clear();
        RecordingText item(Str(u"a"), 12, 0.0f, c.style);
        Shown(item);
        item.Draw();
        const auto glyphs = Glyphs();
        const auto colours = QuadColours();
        ASSERT_EQ(colours.size(), 2u) << c.style;
        ExpectColour(colours[0], c.r, c.g, c.b, c.a);
        EXPECT_FLOAT_EQ(glyphs[1].position[0], 100.0f + c.dx);
        EXPECT_FLOAT_EQ(glyphs[1].position[1], 200.0f + c.dy);
        ExpectColour(colours[1], 0.2f, 0.4f, 0.6f, 1.0f);
    }
}

TEST_F(qzguitext_draw, NoCaretWithoutTheFocusAndNothingWhenHidden)
{
    RecordingText item(Str(u"abc"));
    item.SetEditable(true);
    item.SetFocusMode(1);
    Shown(item);
    item.Draw();
    // The item could take the focus but was not put on the focus path, so neither a caret nor a
    // selection may appear among the draws.
    for (const auto& draw : m_Draw.renderer.draws)
    {
        EXPECT_NE(draw.call, "gl_DrawStreamedLayout1");
    }
    m_Draw.renderer.draws.clear();
    item.Hide();
    item.Draw();
    EXPECT_TRUE(Glyphs().empty());
}

TEST_F(qzguitext_item, DeleteSelection)
{
    qzstring s = Str(u"abcdef");
    // Both ends are inclusive, so 1 to 3 removes "bcd". The selection changes the string through
    // its pointer, which is why s itself is compared.
    qzguitextselection selection{1, 3, &s};
    selection.DeleteSelection();
    EXPECT_EQ(U16(s), u"aef");
    EXPECT_TRUE(selection.IsEmpty());
    EXPECT_EQ(selection.last, -1);
    // Nothing without a string, when empty, or when the first index lies past the end.
    qzguitextselection none{0, 2, nullptr};
    none.DeleteSelection();
    qzguitextselection past{5, 7, &s};
    past.DeleteSelection();
    EXPECT_EQ(U16(s), u"aef");
    // The last index is limited to the end of the string: from "aef", 1 to 99 removes the two
    // characters after the a.
    qzguitextselection tail{1, 99, &s};
    tail.DeleteSelection();
    EXPECT_EQ(U16(s), u"a");
}

TEST_F(qzguitext_item, OverlayStyleAndTypeName)
{
    RecordingText item(Str(u"a"));
    // The item was built with style 0 and a red of 0.2, so both values read below come from this
    // call.
    item.SetOverlayTextStyle();
    EXPECT_EQ(item.GetStyle(), 4);
    EXPECT_EQ(item.GetColour().x, 1.0f);
    EXPECT_EQ(item.GetTypeName(), "qzguitext");
    EXPECT_EQ(item.WantsTextInput(), 1);
    EXPECT_EQ(item.FindTextItem(), &item);
    EXPECT_EQ(item.GetHitMode(), 1);
}

TEST_F(qzguitext_item, BadInput)
{
    // Longer than the maximum: cut.
    auto cut = Field(u"");
    cut->SetMaxLength(3);
    cut->SetText(Str(u"abcdef"));
    EXPECT_EQ(U16(cut->GetText()), u"abc");

    // Characters beyond the glyph table take no room.
    auto wide = Make(u"a\u00C8\u4E00b", 0);
    // Two of the four characters have a glyph, which gives 2 * 10. The others stay in the text but
    // add no width.
    EXPECT_EQ(wide->GetTextWidth(), 20);

    // A maximum of 0 holds nothing and takes nothing.
    auto zero = Field(u"");
    zero->SetMaxLength(0);
    zero->SetText(Str(u"abc"));
    EXPECT_EQ(U16(zero->GetText()), u"");
    EXPECT_EQ(zero->OnKeyDown(kLetterKey, 0, 'x'), 1);
    EXPECT_EQ(zero->OnKeyDown(kReturn, 0, 13), 1);
    EXPECT_EQ(U16(zero->GetText()), u"");

    // A shorter text pulls the caret and selection back.
    auto shorter = Field(u"hello", 0, 5);
    shorter->SetSelection(1, 4);
    shorter->SetText(Str(u"hi"));
    EXPECT_EQ(shorter->GetCaret(), 2);
    EXPECT_TRUE(shorter->GetSelection().IsEmpty());
    // Delete finds nothing after caret 2, Backspace then removes the i, and the arrows change no
    // text. A selection left over from "hello" would have made the first key remove more.
    for (int key : {kDelete, kBackspace, kRight, kLeft})
    {
        shorter->OnKeyDown(key, 0, 0);
    }
    EXPECT_EQ(U16(shorter->GetText()), u"h");

    // Lone and paired surrogate units lay out and edit like any character.
    const std::u16string surrogates = u"a\xD83D\xDE00 b\xDC00\xD800";
    // 15 pixels leave room for one character with a glyph, so the wrapping has to deal with
    // surrogate units close to its breaks.
    auto wrapped = Make(surrogates, 2, 15);
    EXPECT_GE(wrapped->GetLines().GetCount(), 1u);
    auto edited = Field(surrogates, 2, 2);
    for (int key : {kBackspace, kDelete, kRight, kDown, kUp, kLeft, kBackspace})
    {
        EXPECT_EQ(edited->OnKeyDown(key, 0, 0), 1);
    }
    EXPECT_EQ(edited->OnKeyDown(kLetterKey, 0, 0xD83D), 1);
    edited->SetFilter(qzguitext::kFilterAll);
    edited->OnKeyDown(kLetterKey, 0, 0xDE00);
    edited->Update();
    // The exact text is left open here; the rule checked is that the caret never ends up beyond
    // the text.
    EXPECT_LE(edited->GetCaret(), static_cast<int64_t>(edited->GetText().GetLength()));
}

TEST_F(qzguitext_item, NotEditableTextPressesOnSpaceAndPassesTheRest)
{
    auto item = Make(u"abc", 0);
    item->events.clear();
    // The key code is not a space, but the character is 32, and that is what makes an uneditable
    // text act as if it had been pressed.
    EXPECT_EQ(item->OnKeyDown(303, 0, 32), 1);
    EXPECT_EQ(item->events, (std::vector<int>{3, 59})) << "pressed like the left button";
    EXPECT_EQ(qzgui_Pressed, item.get());
    EXPECT_EQ(item->OnKeyDown(kLeft, 0, 0), 0);
    EXPECT_EQ(U16(item->GetText()), u"abc");
    // The global still points at this item, which is destroyed when the test ends.
    qzgui_Pressed = nullptr;
}

TEST_F(qzguitext_item, VisiblePartFollowsTheCaret)
{
    // A field 30 pixels wide placed by code 4 holding 80 pixels of text.
    auto item = Field(u"abcdefgh", 0, 0);
    item->SetPlacementCode(4);
    item->Place(4, {0, 0, 30, 16});
    item->SetCaret(8);
    // The caret is moved by a key here because that is the step after which the test expects the
    // visible part to have followed.
    item->OnKeyDown(kLeft, 0, 0); // caret 7: 70 pixels before it
    // The margin of -40 shifts the text left until the caret, 70 pixels into it, meets the right
    // edge of the 30 pixel field. Pixels 40 to 70 are then in view.
    EXPECT_EQ(item->GetLayoutMargin().left, 30 - 70);
    item->SetCaret(1);
    item->OnKeyDown(kLeft, 0, 0); // caret 0: the start in view again
    EXPECT_EQ(item->GetLayoutMargin().left, 0);
}
} // namespace

TEST_F(qzguitext_item, ATurnedTextIsPlacedAndReservedByItsTurnedExtents)
{
    struct Case
    {
        int code;
        int x, y; // lower-left corner of what the text covers on the screen
    };

    // Thirteen characters of 10 pixels on lines 16 high, turned by -90°: the text covers 16 × 130 on the screen
    // and is drawn about the centre of that box. Beside a content rectangle at (100, 200), 50 × 300:
    const Case cases[] = {
        {32, 100 - 16, 200 + (300 - 130) / 2}, // left of the rectangle, centred
        {33, 150, 200 + (300 - 130) / 2},      // right of it, centred
        {22, 100 - 16, 200},                   // left, at the bottom end
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        RecordingText text(Str(u"Cl           "), 12, -90.0f);
        // The size is given for the unturned text, 130 long and 16 high; the two assertions below
        // confirm that the turned extents are swapped.
        text.SetSize(130, 16);
        ASSERT_EQ(text.GetWidth(), 16);
        ASSERT_EQ(text.GetHeight(), 130);
        // Traced for code 32: x is 100 - 16 = 84 and y is 200 + 170 / 2 = 285. Using the unturned
        // size would give x = -30 instead.
        text.Place(c.code, qzguiarea{100, 200, 50, 300});
        EXPECT_EQ(text.GetRect().x, c.x);
        EXPECT_EQ(text.GetRect().y, c.y);
    }

    // A frame reserves the turned width of a name beside its left edge, not the name's length.
    qzguiframe frame;
    frame.SetSize(50, 300);
    // Measured before the name is added, so the comparison at the end sees just what the child
    // contributes.
    const int alone = frame.GetOuterSize(0);
    auto* name = new RecordingText(Str(u"Cl           "), 12, -90.0f);
    frame.AddChild(name, 32, qzguimargin(0), 1);
    // Sized after it was added, so the outer size has to be worked out from the child's present
    // extents. It grows by 16 and not by 130.
    name->SetSize(130, 16);
    EXPECT_EQ(frame.GetOuterSize(0), alone + 16);
}
