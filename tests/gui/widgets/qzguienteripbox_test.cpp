/*
 * Covers the address box: four number fields in a row with dots between them, filled at once from
 * a string or typed into while the focus moves along. The address tests need no screen and read
 * the values back from the fields. The typing tests start with field 0 focused and send each key
 * to whichever item has the focus at that moment, so a focus move redirects the next key. A typed
 * number is applied as its field loses the focus, which is why values are checked after the focus
 * has moved on.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguienteripbox.h"

#include <array>
#include <string>

namespace
{
constexpr int kIpBoxBackspace = 264;
constexpr int kIpBoxRight = 259;

using Address = std::array<int32_t, 4>;

class qzguienteripbox_widget : public qzgui_testwidgets
{
protected:
    static Address ValuesOf(const qzguienteripbox& box)
    {
        Address values{};
        for (int i = 0; i < 4; ++i)
        {
            values[i] = box.GetField(i)->GetValue();
        }
        return values;
    }

    // The text a field displays, which is checked apart from its value: it can be empty or hold
    // digits that have not been applied yet.
    static std::string Shown(const qzguivalue<int32_t>& field)
    {
        const qzstring& text = field.GetText();
        return std::string(text.GetData(), text.GetData() + text.GetLength());
    }

    // A shown box with field 0 focused, its skins sized as the render pass does.
    static qzguienteripbox* ShowFocused()
    {
        auto* box = Show(new qzguienteripbox);
        qztest_gui::Root().Update();
        box->GetField(0)->SendEvent(57, nullptr);
        return box;
    }

    // One character typed into whatever has the focus; the focus item's answer.
    static int Type(char character) { return qzgui_Focus->OnKeyDown(character, 0, character); }
};
} // namespace

TEST_F(qzguienteripbox_widget, FourByteFieldsBetweenDotsOnAWhitePanel)
{
    qzguienteripbox box;
    EXPECT_EQ(&box.GetSkin(), &qzguiskin_WhiteBox());
    EXPECT_EQ(box.GetFocusMode(), 2);
    EXPECT_EQ(box.GetPointerShape(), 5);
    EXPECT_EQ(box.GetSizing(0), 4);
    EXPECT_EQ(box.GetSizing(1), 4);
    // The skin's padding counts twice, with 3 more pixels on the left and 4 on the right.
    EXPECT_EQ(box.GetPadding(), box.GetSkinPadding() + box.GetSkinPadding() + qzguimargin(3, 4, 0, 0));

    // Left to right: holder, ".", holder, ".", holder, ".", holder.
    const qzguiitemlist& children = box.GetAllChildren();
    ASSERT_EQ(children.GetCount(), 7u);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const qzguivalue<int32_t>* field = box.GetField(i);
        // Holders sit at the even child indexes and dots at the odd ones: field 2 is in child 4,
        // and the dot before it is child 3.
        EXPECT_EQ(field->GetParent(), children[2 * i]);
        // Wide enough for three digits, the longest number a field's range allows.
        EXPECT_EQ(children[2 * i]->GetNaturalWidth(), 3 * kAdvance);
        EXPECT_EQ(children[2 * i]->GetNaturalHeight(), kFontHeight);
        EXPECT_EQ(children[2 * i]->GetPlacementCode(), 4);
        if (i > 0)
        {
            EXPECT_EQ(children[2 * i - 1]->GetText(), Text("."));
        }
        EXPECT_EQ(field->GetMinimum(), 0);
        EXPECT_EQ(field->GetMaximum(), i == 0 ? 223 : 255);
        EXPECT_EQ(field->GetSmallStep(), 2);
        // The big step is a tenth of the field's maximum, rounded down: 223 gives 22 and 255 gives
        // 25.
        EXPECT_EQ(field->GetBigStep(), i == 0 ? 22 : 25);
        EXPECT_EQ(field->GetValue(), 0);
        EXPECT_EQ(Shown(*field), "0");
        EXPECT_EQ(field->GetFocusMode(), 1);
        EXPECT_EQ(field->GetPointerShape(), 5);
        EXPECT_EQ(field->GetHitMode(), 2);
        EXPECT_EQ(field->GetDragMode(), 2);
    }
}

TEST_F(qzguienteripbox_widget, SetAddressFillsTheFieldsWithinTheirRanges)
{
    // A 1 followed by 10000 nines, far beyond what an integer type holds. It must end at the
    // field's maximum and not wrap around.
    const std::string longNumber = "1" + std::string(10000, '9');
    std::string manyDots(1000, '.');

    // The rules behind the expected values: each part is clamped to its own field's range, an
    // empty or non-numeric part counts as 0, parts after the fourth are ignored, and the last part
    // given also fills the fields left over. So "1.2" gives 1, 2, 2, 2, while "7" gives 7 four
    // times.
    const struct
    {
        std::string text;
        Address expected;
    } cases[] = {
        {"127.0.10.20", {127, 0, 10, 20}},
        {"192.168.1.20", {192, 168, 1, 20}},
        {"300.1.1.1", {223, 1, 1, 1}},
        {"7", {7, 7, 7, 7}},
        {"1.2", {1, 2, 2, 2}},
        {"10..20.30", {10, 0, 20, 30}},
        {"1.2.3.4.5", {1, 2, 3, 4}},
        {"1.300.-4.256", {1, 255, 0, 255}},
        {"abc.def", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"-5.-1.-300.-2", {0, 0, 0, 0}},
        {manyDots, {0, 0, 0, 0}},
        {longNumber, {223, 255, 255, 255}},
        {longNumber + "." + longNumber, {223, 255, 255, 255}},
    };

    // The same box runs through all the cases, so a field that SetAddress skipped would still hold
    // the value of an earlier case.
    qzguienteripbox box;
    for (const auto& c : cases)
    {
        // Some inputs are thousands of characters long, so the trace shows just the first 40.
        SCOPED_TRACE(c.text.substr(0, 40));
        box.SetAddress(Text(c.text));
        EXPECT_EQ(ValuesOf(box), c.expected);
    }
    box.SetAddress(Text("300.1.1.1"));
    // The display follows the clamped value too, not the 300 that was passed in.
    EXPECT_EQ(Shown(*box.GetField(0)), "223");
}

TEST_F(qzguienteripbox_widget, AFieldsChangeIsTheBoxs)
{
    qzguienteripbox box;
    int changes = 0;
    auto* binding = new qzguiaction(36, nullptr, 0, nullptr);
    binding->SetCallbackC([&changes](qzguiaction*, void*) { ++changes; });
    box.AddAction(binding);
    // All fields start at 0, so the two middle ones keep their value and raise nothing; the first
    // goes to 10 and the last to 1.
    box.SetAddress(Text("10.0.0.1"));
    EXPECT_EQ(changes, 2); // the two fields that changed
    box.SetAddress(Text("10.0.0.1"));
    EXPECT_EQ(changes, 2);
}

TEST_F(qzguienteripbox_widget, ThreeDigitsMoveTheFocusToTheNextField)
{
    qzguienteripbox* box = ShowFocused();
    ASSERT_EQ(qzgui_Focus, box->GetField(0));
    // The first digit replaces the "0" the field starts with, so the three keys end up as "192"
    // and not "0192".
    EXPECT_EQ(Type('1'), 1);
    EXPECT_EQ(Type('9'), 1);
    // Two digits leave room for a third, so the focus stays until the '2' completes the number.
    EXPECT_EQ(qzgui_Focus, box->GetField(0));
    EXPECT_EQ(Type('2'), 1);
    EXPECT_EQ(qzgui_Focus, box->GetField(1));
    EXPECT_EQ(box->GetField(0)->GetValue(), 192); // applied as it lost the focus
    EXPECT_EQ(Shown(*box->GetField(0)), "192");

    // Typed beyond the range: clamped when applied, and still on to the next field.
    EXPECT_EQ(Type('3'), 1);
    EXPECT_EQ(Type('0'), 1);
    EXPECT_EQ(Type('0'), 1);
    EXPECT_EQ(qzgui_Focus, box->GetField(2));
    EXPECT_EQ(box->GetField(1)->GetValue(), 255);
}

TEST_F(qzguienteripbox_widget, ADotAfterADigitMovesOnADotInAnEmptyFieldDoesNothing)
{
    qzguienteripbox* box = ShowFocused();
    EXPECT_EQ(Type('1'), 1);
    // The dot is taken as a command and not as text: field 0 goes on showing "1".
    EXPECT_EQ(Type('.'), 1);
    EXPECT_EQ(qzgui_Focus, box->GetField(1));
    EXPECT_EQ(Shown(*box->GetField(0)), "1");
    EXPECT_EQ(box->GetField(0)->GetValue(), 1);

    // Field 1 took the focus with its "0" selected: Backspace empties it.
    EXPECT_EQ(qzgui_Focus->OnKeyDown(kIpBoxBackspace, 0, 0), 1);
    EXPECT_EQ(Shown(*box->GetField(1)), "");
    // The answer is 1 here as well: the key counts as handled even though it neither moves the
    // focus nor enters anything.
    EXPECT_EQ(Type('.'), 1);
    EXPECT_EQ(qzgui_Focus, box->GetField(1));
    EXPECT_EQ(Shown(*box->GetField(1)), "");

    // Right passes the focus on from a field with text; the box answers it directly too.
    EXPECT_EQ(Type('4'), 1);
    EXPECT_EQ(box->OnKeyDown(kIpBoxRight, 0, 0), 1);
    EXPECT_EQ(qzgui_Focus, box->GetField(2));

    // The last field has nowhere to go.
    box->GetField(3)->SendEvent(57, nullptr);
    EXPECT_EQ(Type('8'), 1);
    EXPECT_EQ(Type('.'), 1);
    EXPECT_EQ(qzgui_Focus, box->GetField(3));
}
