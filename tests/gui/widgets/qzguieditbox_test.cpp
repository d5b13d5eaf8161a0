/*
 * Exercises the edit box as a shell around one text item: how mode and editability set up both,
 * how the character limit cuts text that is set or appended, how scrolling follows appended lines,
 * and where pointer and key events end up. The fixture's helpers put a box on the test screen at a
 * fixed place, which the pointer and scroll tests need because they work with laid-out rectangles.
 * Tests that change the text and then look at positions call Relayout first, so that the
 * rectangles they read match the new text.
 */
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/qzgui_testlistbox.h"
#include "gui/qzgui_testselect.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguiscrollbar.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class qzguieditbox_gui : public qzgui_testlistbox
{
protected:
    // A shown 200 × 24 box at (100, 100).
    static qzguieditbox* Box(int editMode, bool editable, int64_t characterLimit = 100)
    {
        // The third argument is the line limit; 1000 keeps it out of the way, so the character
        // limit alone decides what is cut.
        return Show(new qzguieditbox(editMode, editable, 1000, characterLimit), 100, 100, 200, 24);
    }

    // A shown word-wrapping box, 200 × 50, that scrolls its lines with a vertical bar.
    qzguieditbox* LogBox(bool scrollToEnd)
    {
        // 100000 characters leave ample room for the lines the scroll test appends, so none of
        // them is lost to the limit.
        auto* box = new qzguieditbox(2, false, 1000, 100000);
        box->SetScrollToEnd(scrollToEnd);
        box->EnableScrollBarY();
        Show(box, 100, 100, 200, 50);
        return box;
    }

    // The first and the last line wholly inside the box's view (within its padding), as indexes into the text's
    // lines, −1 for none; the lines stack down from the text's top at the font's height.
    static std::pair<int, int> VisibleLines(const qzguieditbox& box)
    {
        const qzguitext& text = *box.GetTextItem();
        const qzguiarea& r = box.GetAbsoluteRect();
        // Screen y grows upward: y is a rectangle's lower edge and y + height its upper one, so
        // the bottom padding is added and the top padding subtracted.
        const int viewBottom = r.y + box.GetPadding().bottom;
        const int viewTop = r.y + r.height - box.GetPadding().top;
        const int textTop = text.GetAbsoluteRect().y + text.GetAbsoluteRect().height;
        int first = -1;
        int last = -1;
        for (int i = 0; i < static_cast<int>(text.GetLines().count); ++i)
        {
            const int top = textTop - i * kFontHeight;
            if (top - kFontHeight >= viewBottom && top <= viewTop)
            {
                // The topmost line that fits sets first once, while last moves on with each
                // further one. If no whole line fits, both stay −1.
                first = first < 0 ? i : first;
                last = i;
            }
        }
        return {first, last};
    }
};
} // namespace

TEST_F(qzguieditbox_gui, BuildsItsTextByEditModeAndEditability)
{
    // One constructor call and what it must lead to. In the table the editable flag decides the
    // pointer, drag, hit and focus values, while the mode decides only the text's placement code:
    // 12 for mode 2, 4 for the others.
    struct Case
    {
        int editMode;
        bool editable;
        int textCode;
        int textPointer, textDrag, textHit, textFocus;
        int boxPointer, boxDrag, boxHit;
    };

    // clang-format off
    const Case cases[] = {
        {0, true, 4, 5, 2, 2, 1, 5, 2, 0},
        {1, true, 4, 5, 2, 2, 1, 5, 2, 0},
        {2, true, 12, 5, 2, 2, 1, 5, 2, 0},
        {3, false, 4, 0, 0, 1, 0, 0, 0, 3},
        {2, false, 12, 0, 0, 1, 0, 0, 0, 3},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.editMode) + (c.editable ? " editable" : " read-only"));
        // 7 and 42 differ so that a mix-up of the line limit and the character limit would show.
        // The box is never put on screen, as these properties are set without a layout.
        qzguieditbox box(c.editMode, c.editable, 7, 42);
        const qzguitext& text = *box.GetTextItem();
        EXPECT_EQ(box.GetTypeName(), "qzguieditbox");
        EXPECT_EQ(&box.GetSkin(), &qzguiskin_EditBox());
        EXPECT_EQ(box.GetSizing(0), 0);
        EXPECT_EQ(box.GetSizing(1), 4);
        EXPECT_EQ(box.GetFocusMode(), 2);
        EXPECT_FALSE(box.GetScrollToEnd());
        EXPECT_EQ(text.GetParent(), &box);
        EXPECT_TRUE(text.GetText().IsEmpty());
        EXPECT_EQ(text.GetLayoutMode(), c.editMode);
        EXPECT_EQ(text.GetLineLimit(), 7);
        EXPECT_EQ(text.GetMaxLength(), 42);
        EXPECT_EQ(text.GetPlacementCode(), c.textCode);
        EXPECT_EQ(text.GetLayoutMargin(), qzguimargin(3, 3, 1, 1));
        EXPECT_EQ(text.IsEditable(), c.editable);
        EXPECT_EQ(text.GetPointerShape(), c.textPointer);
        EXPECT_EQ(text.GetDragMode(), c.textDrag);
        EXPECT_EQ(text.GetHitMode(), c.textHit);
        EXPECT_EQ(text.GetFocusMode(), c.textFocus);
        EXPECT_EQ(box.GetPointerShape(), c.boxPointer);
        EXPECT_EQ(box.GetDragMode(), c.boxDrag);
        EXPECT_EQ(box.GetHitMode(), c.boxHit);
    }
}

TEST_F(qzguieditbox_gui, SetTextKeepsTheFirstCharactersUpToTheLimit)
{
    // Text set and text kept with a limit of 5: empty, below, exactly at, one over and far over
    // the limit.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"abc", "abc"}, {"abcde", "abcde"}, {"abcdef", "abcde"}, {"abcdefghijkl", "abcde"}};
    // One box serves all the cases, so each SetText has to replace the text before it and not add
    // to it.
    qzguieditbox* box = Box(0, true, 5);
    for (const auto& [set, kept] : cases)
    {
        SCOPED_TRACE(set);
        box->SetText(Text(set));
        EXPECT_EQ(Ascii(box->GetText()), kept);
        // Equal addresses, not just equal contents: the box hands out its text item's own string,
        // so the two cannot drift apart.
        EXPECT_EQ(&box->GetText(), &box->GetTextItem()->GetText());
    }
}

TEST_F(qzguieditbox_gui, AppendTextStopsAtTheLimitAsSetTextDoes)
{
    qzguieditbox* box = Box(0, false, 10);
    box->SetText(Text("abc"));
    box->AppendText(Text("def"));
    EXPECT_EQ(Ascii(box->GetText()), "abcdef");
    // Six characters are in and the limit is 10, so four of these eight fit: "ghij" is kept and
    // "klmn" dropped.
    box->AppendText(Text("ghijklmn"));
    EXPECT_EQ(Ascii(box->GetText()), "abcdefghij");
    // The box is full now, so even a single character is dropped and the text stays as it was.
    box->AppendText(Text("z"));
    EXPECT_EQ(Ascii(box->GetText()), "abcdefghij");
    box->AppendText(qzstring());
    EXPECT_EQ(Ascii(box->GetText()), "abcdefghij");
}

TEST_F(qzguieditbox_gui, AMillionAppendedCharactersKeepTheFirstUpToTheLimit)
{
    qzguieditbox* box = Box(0, true, 100);
    box->SetText(Text("ab"));
    // The two characters already there leave room for 98 of the million.
    box->AppendText(Text(std::string(1000000, 'x')));
    EXPECT_EQ(Ascii(box->GetText()), "ab" + std::string(98, 'x'));
}

TEST_F(qzguieditbox_gui, AppendTextShowsTheLastLineOnlyWithTheScrollToEndFlag)
{
    for (bool toEnd : {false, true})
    {
        SCOPED_TRACE(toEnd ? "to the end" : "from the start");
        qzguieditbox* box = LogBox(toEnd);
        for (int i = 0; i < 12; ++i)
        {
            box->AppendText(Text("line " + std::to_string(i) + "\n"));
        }
        // The frame step's layout, which the box asked for.
        Relayout(box);
        qzguiscrollbar* bar = box->GetScrollBar(1);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->IsInUse());
        const int range = box->GetScrollRange(1);
        EXPECT_GT(range, 0);
        // The scroll extent splits the range into what is hidden above and what is hidden below.
        // At the end all of it is above; at the start all of it is below.
        EXPECT_EQ(box->GetScrollExtent().top, toEnd ? range : 0);
        EXPECT_EQ(box->GetScrollExtent().bottom, toEnd ? 0 : range);
        const auto [first, last] = VisibleLines(*box);
        const int lines = static_cast<int>(box->GetTextItem()->GetLines().count);
        // The text ends in a newline, so a count above the twelve appended lines is accepted too.
        EXPECT_GE(lines, 12);
        if (toEnd)
        {
            EXPECT_GT(first, 0);
            EXPECT_EQ(last, lines - 1);
        }
        else
        {
            EXPECT_EQ(first, 0);
            EXPECT_LT(last, lines - 1);
        }
        // The box leaves the root before it is deleted, so the root keeps no pointer to it while
        // the second pass shows another box in the same place.
        qztest_gui::Root().RemoveChild(box);
        delete box;
    }
}

TEST_F(qzguieditbox_gui, SetTextWithoutAScrollBarLeavesScrollingAlone)
{
    qzguieditbox* box = Box(2, false);
    // Box enables no scroll bar, so this flag has nothing to move; the text must be stored all the
    // same.
    box->SetScrollToEnd(true);
    box->SetText(Text("one\ntwo\nthree"));
    EXPECT_EQ(box->GetScrollBar(1), nullptr);
    EXPECT_EQ(Ascii(box->GetText()), "one\ntwo\nthree");
}

TEST_F(qzguieditbox_gui, AReadOnlyBoxNeverLetsThePointerReachItsText)
{
    qzguieditbox* box = Box(0, false);
    box->SetText(Text("read me"));
    Relayout(box);
    const qzguitext& text = *box->GetTextItem();
    const int x = qztest_gui::CentreX(text);
    const int y = qztest_gui::CentreY(text);
    // The point lies on the text, yet the box is what is hit, because a read-only text has a hit
    // mode that lets the pointer through to its parent.
    EXPECT_EQ(box->HitTest(x, y), box);
    // The counters must be hooked up before the click; they are read through the returned pointers
    // afterwards.
    const auto textPresses = qzgui_CountEvent(box->GetTextItem(), 3);
    const auto textClicks = qzgui_CountEvent(box->GetTextItem(), 5);
    const auto boxClicks = qzgui_CountEvent(box, 5);
    qztest_gui::Click(text);
    EXPECT_EQ(*boxClicks, 1);
    EXPECT_EQ(*textPresses, 0);
    EXPECT_EQ(*textClicks, 0);
}

TEST_F(qzguieditbox_gui, AnEditableBoxPassesPointerEventsToItsText)
{
    qzguieditbox* box = Box(0, true);
    box->SetText(Text("edit me"));
    Relayout(box);
    qzguitext* text = box->GetTextItem();
    EXPECT_EQ(box->HitTest(qztest_gui::CentreX(*text), qztest_gui::CentreY(*text)), text);
    // These events are sent straight to the box, with no pointer position involved, and each must
    // arrive at the text exactly once.
    for (int event : {5, 3, 6, 23})
    {
        SCOPED_TRACE(event);
        const auto seen = qzgui_CountEvent(text, event);
        box->SendEvent(event, nullptr);
        EXPECT_EQ(*seen, 1);
    }
    // A press on the box's border reaches the text, which takes the focus for editing.
    const qzguiarea& r = box->GetAbsoluteRect();
    // One pixel in from the left edge is still outside the text, whose layout margin there is 3,
    // so the press lands on the box itself.
    qzgui_MouseInput(kGuiMouseMove, r.x + 1, r.y + r.height / 2, 0, 0);
    qzgui_MouseInput(kGuiMouseLeftDown, r.x + 1, r.y + r.height / 2, 0, 0);
    EXPECT_EQ(qzgui_Focus, text);
    // The release ends the press, so no button stays down after the test.
    qzgui_MouseInput(kGuiMouseLeftUp, r.x + 1, r.y + r.height / 2, 0, 0);
}

TEST_F(qzguieditbox_gui, ReturnRaisesOkAndTypingRaisesChangeWithTheText)
{
    qzguieditbox* box = Box(0, true);
    qzguitext* text = box->GetTextItem();
    const auto oks = qzgui_CountEvent(box, 46);
    const auto changes = qzgui_RecordEvent(box, 36);
    // Event 57 gives the text the focus, as a key is typed into it next.
    text->SendEvent(57, nullptr);
    EXPECT_EQ(text->OnKeyDown(0, 0, 'q'), 1);
    EXPECT_EQ(Ascii(box->GetText()), "q");
    ASSERT_EQ(changes->size(), 1u);
    // The box's change event carries the inner text item, not the box.
    EXPECT_EQ(changes->front(), text);
    // Typing a character must not count as OK; that event waits for Return below.
    EXPECT_EQ(*oks, 0);
    EXPECT_EQ(text->OnKeyDown(kKeyReturn, 0, 0), 1);
    EXPECT_EQ(*oks, 1);
}
