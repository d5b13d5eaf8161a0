/*
 * Checks the yes/no question from two sides. One test builds the dialog directly, walks the direct
 * children of its control tree and compares their places with numbers worked out for one screen
 * shape. The other runs it inside a module registry: a first screen is requested, the question is
 * opened over it, input is posted, and further runs must deliver the answer and bring the first
 * screen back. Both need the global painter, which the fixture sets before a test body starts.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "menu/menu_common_yes_no.h"
#include "menu/menu_painter.h"
#include "menu/menu_screen.h"
#include "menu/paint_button.h"
#include "menu/paint_control.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_label.h"
#include "menu/paint_testing.h"
#include "shell/qzprogrammodule_registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// Height divided by width. Controls are measured in screen widths on both axes, so x runs from 0
// to 1 and y from 0 at the bottom to 0.5625 at the top.
constexpr float kYesNoH = 0.5625f; // 800 x 450

qzlist<qzstring> YesNoLines(std::initializer_list<const char*> lines)
{
    qzlist<qzstring> out;
    for (const char* line : lines)
    {
        out.PushBack(qzstring::ConstructFromChars(64, line));
    }
    return out;
}

// The shell's painter is the fixture's while a test runs.
class menu_common_yes_no_Draw : public paint_drawfixture
{
protected:
    menu_common_yes_no_Draw() { menu_painter = painter.get(); }

    // This body runs before the base class releases the painter, so the global pointer is cleared
    // while its target still exists.
    ~menu_common_yes_no_Draw() override { menu_painter = nullptr; }
};
} // namespace

TEST_F(menu_common_yes_no_Draw, LinesAreCentredAboveTheMiddleAndButtonsGrowWithTheRootOfH)
{
    // The answer callback is null, which is enough here because the test reads the layout and
    // gives no answer.
    menu_common_yes_no dialog(kYesNoH, qzstring("Exit"), qzstring("Yes"), qzstring("No"),
                              YesNoLines({"first", "", "third"}), nullptr);
    std::vector<const paint_label*> labels;
    std::vector<const paint_button*> buttons;
    for (const paint_node* node = dialog.GetTree().GetRoot()->first_child; node != nullptr; node = node->next)
    {
        if (const auto* label = dynamic_cast<const paint_label*>(node->data))
        {
            labels.push_back(label);
        }
        if (const auto* button = dynamic_cast<const paint_button*>(node->data))
        {
            buttons.push_back(button);
        }
    }
    EXPECT_EQ(dialog.GetBackButton(), nullptr);
    EXPECT_NE(dialog.GetBackground(), nullptr);

    // Three lines, the empty one counted in the block's height but given no label and no room.
    ASSERT_EQ(labels.size(), 2u);
    // Three lines at a pitch of 0.03 make a block 0.09 high, so the first label sits half of that,
    // 0.045, above the middle. The empty line takes no step, which puts "third" one pitch lower,
    // at 0.015.
    const float ys[] = {0.045f + kYesNoH / 2, 0.015f + kYesNoH / 2};
    for (size_t i = 0; i < labels.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(labels[i]->m_X0, 0.5f);
        EXPECT_NEAR(labels[i]->m_Y0, ys[i], 1e-6f);
        EXPECT_EQ(labels[i]->m_TextSize, 0.025f);
        EXPECT_EQ(labels[i]->m_Alignment, 17u);
        // With channels from 0 to 1, a sum of 4 is reached only when all four are 1, which is
        // opaque white.
        EXPECT_EQ(labels[i]->m_Color[0] + labels[i]->m_Color[1] + labels[i]->m_Color[2] + labels[i]->m_Color[3], 4.0f);
    }

    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0], dialog.GetYesButton());
    EXPECT_EQ(buttons[1], dialog.GetNoButton());
    // Left and right edges of Yes and No. The inner edges 0.445 and 0.555 are equally far from the
    // centre at 0.5.
    const float spans[2][2] = {{0.172f, 0.445f}, {0.555f, 0.828f}};
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        SCOPED_TRACE(i);
        // The root of 0.5625 is 0.75, and 0.07 * 0.75 = 0.0525.
        EXPECT_NEAR(buttons[i]->m_Height, 0.0525f, 1e-6f);
        EXPECT_NEAR(buttons[i]->m_Width, 0.273f, 1e-6f);
        EXPECT_NEAR(buttons[i]->m_X0, spans[i][0], 1e-3f);
        EXPECT_NEAR(buttons[i]->m_X0 + buttons[i]->m_Width, spans[i][1], 1e-3f);
        EXPECT_NEAR(buttons[i]->m_Y0, 0.0925f, 1e-6f);
        EXPECT_EQ(buttons[i]->m_Alignment, 17u);
    }
    EXPECT_EQ(dialog.GetTree().GetFocus(), dialog.GetYesButton());
}

TEST_F(menu_common_yes_no_Draw, AnswersOnceAndGoesBackEscapeGoesBackWithoutAnAnswer)
{
    struct answer_case
    {
        const char* name;
        std::function<void(qzprogrammodule_registry&)> input;
        // The expected calls of the callback in order. An empty list means the question closed
        // without calling it.
        std::vector<bool> answers;
    };

    const answer_case cases[] = {
        {"Return on Yes", [](qzprogrammodule_registry& r) { r.PostEnter(); }, {true}},
        {"Right then Return",
         [](qzprogrammodule_registry& r)
         {
             r.PostRight();
             r.PostEnter();
         },
         {false}},
        {"Right, Left, Return",
         [](qzprogrammodule_registry& r)
         {
             r.PostRight();
             r.PostLeft();
             r.PostEnter();
         },
         {true}},
        {"Escape", [](qzprogrammodule_registry& r) { r.PostEscape(); }, {}},
        {"a tap on Yes",
         [](qzprogrammodule_registry& r)
         {
             // Window fractions, y up: the middle of Yes.
             const double x = (0.172 + 0.445) / 2;
             // Pointer positions are fractions of the window, while the layout's y is in widths,
             // hence the division by H: 0.11875 / 0.5625 is about 0.211.
             const double y = (0.0925 + 0.0525 / 2) / kYesNoH;
             r.PostPointerPress(0.2, 0, 0, x, y, 0.004);
             r.PostPointerRelease(0.25, 0, 0, x, y, 0.0, 0.0, 0.004);
         },
         {true}},
    };
    for (const answer_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the registry, so it is destroyed after it and the callback's reference
        // stays valid for as long as the registry exists.
        std::vector<bool> answers;
        menu_common_yes_no* dialog = nullptr;
        qzprogrammodule_registry registry;
        registry.RegisterModule("menu_first", [] { return new menu_screen(kYesNoH, qzstring("First"), false, false); });
        registry.RegisterModule("menu_question",
                                [&]
                                {
                                    dialog = new menu_common_yes_no(kYesNoH, qzstring("Exit"), qzstring("Yes"),
                                                                    qzstring("No"), YesNoLines({"Sure?"}),
                                                                    [&answers](bool yes) { answers.push_back(yes); });
                                    return dialog;
                                });
        registry.Request("menu_first");
        registry.Run(0.0, 0.016, 800, 450, kYesNoH);
        registry.Open("menu_question");
        registry.Run(0.1, 0.016, 800, 450, kYesNoH);
        // The switch must be complete before input is posted, or the keys would reach the first
        // screen instead of the question.
        ASSERT_EQ(registry.GetCurrent(), dialog);
        c.input(registry);
        registry.Run(0.3, 0.016, 800, 450, kYesNoH);
        // One more run after the input gives a repeated answer the chance to show up. Comparing
        // the whole list then catches a second call as well as a wrong value.
        registry.Run(0.4, 0.016, 800, 450, kYesNoH);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(registry.GetCurrentName(), qzstring_u8("menu_first"));
    }
}
