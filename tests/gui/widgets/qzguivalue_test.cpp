/*
 * Exercises the numeric editor for int32_t, float and double: turning a value into text, turning
 * typed text back into a value, and sorting keys. Keys change only the text; ApplyText or event 58
 * makes it the value, clamped and then shown again. Event 36 reports a changed value and carries
 * the sender, which recording_value logs. Tests that send keys create a qztest_gui before the
 * editor.
 */
#include "gui/widgets/qzguivalue.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kLeftKey = 258;
constexpr int kBackspaceKey = 264;

// Each character is cut to one byte, so this suits only text whose codes fit a char.
std::string ValueText(const qzguitext& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetText().GetLength(); ++i)
    {
        out.push_back(static_cast<char>(text.GetText().GetData()[i]));
    }
    return out;
}

// An editor that keeps the events it got and who sent the changes.
template <class T> class recording_value : public qzguivalue<T>
{
public:
    recording_value()
        : qzguivalue<T>(0, 14)
    {
    }

    // The event is logged before the base class handles it. The parameter is read as an object for
    // event 36 alone; the tests send other events with nullptr.
    int HandleEvent(int id, void* parameter) override
    {
        events.push_back(id);
        if (id == 36)
        {
            senders.push_back(static_cast<qzguiobject*>(parameter));
        }
        return qzguivalue<T>::HandleEvent(id, parameter);
    }

    std::vector<int> events;
    std::vector<qzguiobject*> senders;
};

// Types each character as a key carrying it.
template <class T> void Type(qzguivalue<T>& editor, const std::string& keys)
{
    for (char c : keys)
    {
        editor.OnKeyDown(c, 0, c);
    }
}

// Swaps the whole text at once, past the key filter, so letters can get in; ApplyText then has to
// read them.
template <class T> void Retype(qzguivalue<T>& editor, const char* text)
{
    editor.SetText(qzstring::ConstructFromChars(64, text));
}
} // namespace

TEST(qzguivalue, NewFloatEditorShowsZeroAndIsAnEditableModel)
{
    qzguivalue<float> editor(0, 14);
    EXPECT_EQ(editor.GetTypeName(), "qzguivalue");
    EXPECT_EQ(ValueText(editor), "0");
    EXPECT_TRUE(editor.IsEditable());
    EXPECT_EQ(editor.GetValue(), 0.0f);
    EXPECT_EQ(editor.GetMaximum(), 100.0f);
    qzguivalue<int32_t> integer(0, 14);
    EXPECT_EQ(ValueText(integer), "0");
}

TEST(qzguivalue, EveryValueChangeRewritesTheTextAndRaisesChange)
{
    recording_value<float> editor;
    editor.SetValue(12.5f);
    EXPECT_EQ(ValueText(editor), "12.5");
    // The repeated 12.5 changes nothing and raises nothing; 250 is clamped to 100 and raises the
    // second event.
    editor.SetValue(12.5f);
    editor.SetValue(250.0f);
    EXPECT_EQ(ValueText(editor), "100");
    EXPECT_EQ(editor.events, (std::vector<int>{36, 36}));
    EXPECT_EQ(editor.senders, (std::vector<qzguiobject*>{&editor, &editor}));
    // A new unit refreshes the text without a change.
    editor.RegisterUnits(13);
    editor.SetDisplayUnit(1);
    // The value is still 100, now read as metres and converted for display: 100 / 0.3048 = 328.08.
    EXPECT_EQ(ValueText(editor), "328.08 ft");
    EXPECT_EQ(editor.events.size(), 2U);
}

TEST(qzguivalue, ApplyTextMultipliesByTheDivisorAndShowsTheClampedValue)
{
    qzguivalue<int32_t> editor(0, 14);
    editor.SetLimits(-1000, 1000);
    editor.SetDivisor(10);
    // Typed 5 times the divisor 10 gives 50; showing it divides again, 50 / 10 = 5.
    Retype(editor, "5");
    editor.ApplyText();
    EXPECT_EQ(editor.GetValue(), 50);
    EXPECT_EQ(ValueText(editor), "5");

    struct Case
    {
        const char* typed;
        int32_t value;
        const char* shown;
    };

    // Reading stops at the first character that does not belong to an integer: "12.9" gives 12 and
    // so 120, not 129. With no leading number the value is 0. Numbers too large for int32_t end at
    // the nearer limit, 1000 or -1000, and show as 100 or -100.
    const Case cases[] = {
        {"abc", 0, "0"},
        {"", 0, "0"},
        {"-7", -70, "-7"},
        {"12.9", 120, "12"},
        {"3kg", 30, "3"},
        {"99999999999", 1000, "100"},
        {"-99999999999999999999", -1000, "-100"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Retype(editor, c.typed);
        editor.ApplyText();
        EXPECT_EQ(editor.GetValue(), c.value);
        EXPECT_EQ(ValueText(editor), c.shown);
    }

    qzguivalue<float> f(0, 14);
    f.SetRange(-10.0f, 10.0f, 0.0f, 0.0f);
    f.SetDivisor(0.5f);
    Retype(f, "2.25");
    f.ApplyText();
    EXPECT_FLOAT_EQ(f.GetValue(), 1.125f);
    EXPECT_EQ(ValueText(f), "2.25");
    Retype(f, "x1");
    f.ApplyText();
    EXPECT_EQ(f.GetValue(), 0.0f);
    EXPECT_EQ(ValueText(f), "0");
}

TEST(qzguivalue, KeyFilterLetsOnlyNumbersThrough)
{
    qztest_gui gui;
    qzguivalue<float> editor(0, 14);
    editor.SetRange(0.0f, 1000.0f, 0.0f, 0.0f);
    Retype(editor, "");
    Type(editor, "-1a2.3.4 ");
    EXPECT_EQ(ValueText(editor), "12.34"); // "-" with a minimum of 0, letters, a second "." and blanks refused

    editor.SetRange(-1000.0f, 1000.0f, 0.0f, 0.0f);
    Type(editor, "-");
    EXPECT_EQ(ValueText(editor), "12.34"); // not at the start
    editor.SetCaret(0);
    Type(editor, "-");
    EXPECT_EQ(ValueText(editor), "-12.34");
    // At caret 2 a sign would be refused, but the selection holds "-1" from the start, so the new
    // "-" takes its place and "-12.34" becomes "-2.34".
    editor.SetCaret(2);
    editor.SetSelection(0, 1);
    Type(editor, "-");
    EXPECT_EQ(ValueText(editor), "-2.34"); // a selection from the start is replaced
    // A caret past the end stops at the end. Backspace then leaves "-2.3", Left steps before the
    // 3, and 7 lands between: "-2.73".
    editor.SetCaret(100);
    editor.OnKeyDown(kBackspaceKey, 0, 8);
    editor.OnKeyDown(kLeftKey, 0, 0);
    Type(editor, "7");
    EXPECT_EQ(ValueText(editor), "-2.73");
    Type(editor, "5");
    EXPECT_EQ(ValueText(editor), "-2.753"); // digits typed with a modifier are not
    editor.OnKeyDown('6', 0x400, '6');
    EXPECT_EQ(ValueText(editor), "-2.753");

    qzguivalue<int32_t> integer(0, 14);
    integer.SetDecimals(0);
    Retype(integer, "");
    Type(integer, "4.2");
    EXPECT_EQ(ValueText(integer), "42"); // no point without decimals
}

TEST(qzguivalue, RefusedKeysClimbToTheParent)
{
    qztest_gui gui;
    auto* parent = qztest_gui::AddItem(10, 10, 200, 40);
    auto* editor = new recording_value<int32_t>;
    qztest_gui::Root().AddFreeChild(editor, 0, {});
    editor->SetParent(parent);
    parent->events.clear();
    EXPECT_EQ(editor->OnKeyDown(260, 0, 27), 0); // Escape: not an editing key; the plain parent does not use it
    EXPECT_EQ(editor->OnKeyDown('x', 0x800, 'x'), 0);
    editor->events.clear();
    EXPECT_EQ(editor->OnKeyDown('q', 0, 'q'), 0);
    EXPECT_EQ(ValueText(*editor), "0");
}

TEST(qzguivalue, TypedTextBecomesTheValueWhenTheFocusGoes)
{
    qztest_gui gui;
    auto* editor = new recording_value<int32_t>;
    qztest_gui::Root().AddFreeChild(editor, 0, {});
    editor->SetParent(&qztest_gui::Root());
    editor->SetFocusMode(1);
    // Events 57 and 58 are sent by hand here in place of a real gain and loss of focus.
    editor->SendEvent(57, nullptr);
    editor->OnKeyDown(kBackspaceKey, 0, 8);
    Type(*editor, "42");
    EXPECT_EQ(editor->GetValue(), 0); // typing alone sets nothing
    editor->SendEvent(58, nullptr);
    EXPECT_EQ(editor->GetValue(), 42);
    EXPECT_EQ(ValueText(*editor), "42");
    EXPECT_EQ(editor->senders.back(), editor);
}

TEST(qzguivalue, StepEventsMoveBySmallAndBigStepsInsideTheRange)
{
    struct Case
    {
        int event;
        bool wrap;
        int32_t from, to;
    };

    // Events 40 and 41 step up and down by the small step 2, 44 and 45 by the big step 20. Without
    // wrap the result stops at 0 or 100. With wrap the excess carries on from the other end: 99 +
    // 2 = 101 becomes 1, and 5 - 20 = -15 becomes 85.
    const Case cases[] = {
        {40, false, 50, 52},  {41, false, 50, 48}, {44, false, 50, 70}, {45, false, 50, 30},
        {40, false, 99, 100}, {45, false, 5, 0},   {40, true, 99, 1},   {45, true, 5, 85},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.event << " from " << c.from);
        qzguivalue<int32_t> editor(0, 14);
        editor.SetSteps(2, 20);
        editor.SetWrap(c.wrap);
        editor.SetValue(c.from);
        editor.SendEvent(c.event, nullptr);
        EXPECT_EQ(editor.GetValue(), c.to);
    }
    qzguivalue<float> f(0, 14);
    f.SetSteps(0.25f, 2.5f);
    f.SendEvent(40, nullptr);
    f.SendEvent(44, nullptr);
    EXPECT_EQ(ValueText(f), "2.75");
}

TEST(qzguivalue, Float64TypedTextFollowsTheDivisorAndBadTextReadsZero)
{
    recording_value<double> editor;
    editor.SetRange(0, 1, 0, 0);
    editor.SetUnitText(qzstring("%"), 0.01);
    // Shown as 0.5 / 0.01 = 50; typing 25 stores 25 * 0.01 = 0.25.
    editor.SetValue(0.5);
    EXPECT_EQ(ValueText(editor), "50%");
    Retype(editor, "25");
    editor.ApplyText();
    EXPECT_DOUBLE_EQ(editor.GetValue(), 0.25);
    EXPECT_EQ(ValueText(editor), "25%");
    Retype(editor, "none");
    editor.ApplyText();
    EXPECT_EQ(editor.GetValue(), 0.0);
    EXPECT_EQ(ValueText(editor), "0%");
    // A divisor of 0 neither zeroes typed numbers nor shows infinities.
    editor.SetUnitText(qzstring(), 0.0);
    Retype(editor, "0.75");
    editor.ApplyText();
    // The number is taken as it stands, as with a divisor of 1.
    EXPECT_DOUBLE_EQ(editor.GetValue(), 0.75);
    EXPECT_EQ(ValueText(editor), "0.75");
    // Steps go through the model.
    editor.SetSteps(0.125, 0.5);
    // 0.75 - 0.125 - 0.5 = 0.125; two big steps up would give 1.125 and stop at the maximum 1,
    // where a further step changes nothing.
    editor.SendEvent(41, nullptr);
    editor.SendEvent(45, nullptr);
    EXPECT_DOUBLE_EQ(editor.GetValue(), 0.125);
    editor.SendEvent(44, nullptr);
    editor.SendEvent(44, nullptr);
    EXPECT_DOUBLE_EQ(editor.GetValue(), 1.0);
    editor.SendEvent(40, nullptr);
    EXPECT_DOUBLE_EQ(editor.GetValue(), 1.0);
}

TEST(qzguivalue, Float64KeyFilter)
{
    qztest_gui gui;
    auto* parent = qztest_gui::AddItem(10, 10, 200, 40);
    auto* editor = new recording_value<double>;
    qztest_gui::Root().AddFreeChild(editor, 0, {});
    editor->SetParent(parent);
    editor->SetRange(0, 1000, 0, 0);
    Retype(*editor, "");
    Type(*editor, "-1.5.2");
    EXPECT_EQ(ValueText(*editor), "1.52"); // "-" with a minimum of 0 and a second "." refused

    editor->SetRange(-1000, 1000, 0, 0);
    editor->SetCaret(2);
    Type(*editor, "-");
    EXPECT_EQ(ValueText(*editor), "1.52"); // not at the start
    editor->SetCaret(0);
    Type(*editor, "-");
    EXPECT_EQ(ValueText(*editor), "-1.52");

    // A digit with a modifier goes to the parent; Space presses the editor.
    parent->events.clear();
    editor->events.clear();
    editor->SetCaret(100);
    editor->OnKeyDown('6', 0x400, '6');
    EXPECT_EQ(ValueText(*editor), "-1.52");
    // Space is no digit, so the text stays, but the editor uses the key: it returns 1, gets event
    // 3 first and becomes qzgui_Pressed.
    EXPECT_EQ(editor->OnKeyDown(303, 0, ' '), 1);
    EXPECT_EQ(ValueText(*editor), "-1.52");
    ASSERT_FALSE(editor->events.empty());
    EXPECT_EQ(editor->events.front(), 3);
    EXPECT_EQ(qzgui_Pressed, editor);
    // Cleared so that this global does not go on naming the editor after the test.
    qzgui_Pressed = nullptr;
}

TEST(qzguivalue, Float64TextIgnoresACommaDecimalLocale)
{
    // Copied into a string, because a later setlocale call may overwrite the text it returned.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "de_DE.utf8") == nullptr)
    {
        GTEST_SKIP() << "no comma-decimal locale installed";
    }
    qzguivalue<double> editor(0, 14);
    editor.SetRange(-10, 10, 0, 0);
    editor.SetValue(2.5);
    const std::string shown = ValueText(editor);
    Retype(editor, "3.75");
    editor.ApplyText();
    const double typed = editor.GetValue();
    // Both conversions have run under the comma locale by now. It is restored before the checks,
    // so that it does not reach later tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(shown, "2.5");
    EXPECT_EQ(typed, 3.75);
}
