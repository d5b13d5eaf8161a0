/*
 * Checks an icon that waits, while it has the focus, for one key press and then shows the name of
 * the key it took. The fixture points the icons at a global list of allowed keys, and FocusedIcon
 * records events 36 and 58 in one vector, so a test can compare both what was raised and in which
 * order. The cases hand key presses straight to OnKeyDown and then look at the stored key, the
 * shown text, the recorded events and qzgui_Focus. Event 57 gives the icon the focus and 58 ends
 * it, so a case that wants a second choice sends 57 again first.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguiwindow.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguikeyselecticon.h"
#include "input/qzcontroller_rc.h"
#include "system/qzsyskeycodes.h"

#include <vector>

namespace
{
// The modifier bits lie above the key codes used here, the largest of which is 300, so one integer
// can hold both: '6' with Shift is 54 | 512 = 566.
constexpr int kKeySelectShift = 0x200;
constexpr int kKeySelectControl = 0x400;
constexpr int kKeySelectEscape = 260;
constexpr int kKeySelectTab = 263;

class qzguikeyselecticon_widget : public qzgui_testwidgets
{
protected:
    // The copy is made in the initialiser list, before the body overwrites the global list.
    qzguikeyselecticon_widget()
        : m_SavedKeys(qzcontroller_rc_allowed_keys)
    {
        qzcontroller_rc_SetStandardAllowedKeys(); // F, G, 6, 7, 8, 9, 0
        qzguikeyselecticon_SetDefaultAllowedKeys(&qzcontroller_rc_allowed_keys);
    }

    ~qzguikeyselecticon_widget() override
    {
        // Both the default pointer and the list are global state; left as they are here, they
        // would carry over into later tests of the same program.
        qzguikeyselecticon_SetDefaultAllowedKeys(nullptr);
        qzcontroller_rc_allowed_keys = m_SavedKeys;
    }

    // A shown icon with the focus, its 36 and 58 recorded (with whether 36 came with the icon).
    qzguikeyselecticon* FocusedIcon()
    {
        auto* icon = Show(new qzguikeyselecticon);
        for (int id : {36, 58})
        {
            auto* binding = new qzguiaction(id, nullptr, 0, nullptr);
            // The lambda captures id by value, so each binding reports its own event although the
            // loop variable changes.
            binding->SetCallbackC(
                [this, id, icon](qzguiaction*, void* parameter)
                {
                    events.push_back(id);
                    if (id == 36)
                    {
                        EXPECT_EQ(parameter, icon);
                    }
                });
            icon->AddAction(binding);
        }
        // The focus is given after the bindings are in place, and 57 itself is not recorded, so
        // events starts empty.
        icon->SendEvent(57, nullptr);
        return icon;
    }

    static std::string Shown(const qzguikeyselecticon& icon)
    {
        const qzstring& text = icon.GetKeyText()->GetText();
        // Built from pointer and length, which does not rely on a terminating null.
        return std::string(text.GetData(), text.GetData() + text.GetLength());
    }

    std::vector<int> events;

private:
    qzlist<int32_t> m_SavedKeys;
};
} // namespace

TEST_F(qzguikeyselecticon_widget, ANewIconShowsThreeBlanksAndTakesThePointerAsOneUnit)
{
    qzguikeyselecticon icon;
    EXPECT_EQ(icon.GetKey(), 0);
    EXPECT_EQ(Shown(icon), "   ");
    EXPECT_FALSE(icon.AcceptsModifiers());
    EXPECT_EQ(&icon.GetSkin(), &qzguiskin_KeyIcon());
    EXPECT_EQ(icon.GetFocusMode(), 1);
    EXPECT_EQ(icon.GetPointerShape(), 7);
    EXPECT_EQ(icon.GetHitMode(), 3);
    EXPECT_EQ(icon.GetSizing(0), 0);
    EXPECT_EQ(icon.GetClipMode(), 2);
    const qzguitext* text = icon.GetKeyText();
    EXPECT_EQ(text->GetPointerShape(), 0);
    EXPECT_EQ(text->GetDragMode(), 0);
    EXPECT_EQ(text->GetHitMode(), 1);
    EXPECT_EQ(text->GetFocusMode(), 0);
}

TEST_F(qzguikeyselecticon_widget, SetKeyShowsTheKeysName)
{
    const struct
    {
        int32_t key;
        std::string shown; // empty: the key-name function's text
    } cases[] = {{'F', "F"}, {'0', "0"}, {'G' | kKeySelectShift, ""}, {'7' | kKeySelectControl, ""},
                 {0, "   "}, {-3, "   "}};

    // One icon runs through the whole table, so each key must replace the text of the one before.
    // Zero and negative keys show the three blanks, yet GetKey still answers -3 as it was set.
    qzguikeyselecticon icon;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        icon.SetKey(c.key);
        EXPECT_EQ(icon.GetKey(), c.key);
        if (c.shown.empty())
        {
            EXPECT_EQ(icon.GetKeyText()->GetText(), qzsyskeycodes_GetKeyText(c.key, false));
        }
        else
        {
            EXPECT_EQ(Shown(icon), c.shown);
        }
    }
}

TEST_F(qzguikeyselecticon_widget, WhileFocusedTheNameIsSelected)
{
    qzguikeyselecticon* icon = FocusedIcon();
    icon->SetKey('F');
    // The name "F" has one character: a selection with first 0 and last 0 covers it, since last
    // counts as selected, and the caret stands behind it at 1.
    icon->MarkFocusPath(1);
    EXPECT_EQ(qzgui_Focus, icon);
    EXPECT_EQ(icon->GetFocusPath(), 1);
    EXPECT_EQ(icon->GetKeyText()->GetSelection().first, 0);
    EXPECT_EQ(icon->GetKeyText()->GetSelection().last, 0);
    EXPECT_EQ(icon->GetKeyText()->GetCaret(), 1);

    icon->SendEvent(58, nullptr);
    EXPECT_NE(qzgui_Focus, icon);
    EXPECT_EQ(icon->GetFocusPath(), 0);
    EXPECT_TRUE(icon->GetKeyText()->GetSelection().IsEmpty());
}

TEST_F(qzguikeyselecticon_widget, KeysItCannotTakeAreSwallowedAndTheWaitGoesOn)
{
    const struct
    {
        const char* what;
        int key, modifiers;
    } cases[] = {
        {"a key outside the list", 'A', 0},
        {"an allowed key with Shift", 'F', kKeySelectShift},
        {"an allowed key with Control", 'G', kKeySelectControl},
        {"an arrow", 256, 0},
        {"Shift-Escape", kKeySelectEscape, kKeySelectShift},
    };

    // The cases share one icon because none of them ends the wait; a case that gave up the focus
    // or changed the key would fail here and in the turns after it.
    qzguikeyselecticon* icon = FocusedIcon();
    icon->SetKey('9');
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(icon->OnKeyDown(c.key, c.modifiers, 0), 1);
        EXPECT_EQ(icon->GetKey(), '9');
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(qzgui_Focus, icon);
    }
}

TEST_F(qzguikeyselecticon_widget, EscapeEndsTheWaitWithoutAChange)
{
    qzguikeyselecticon* icon = FocusedIcon();
    icon->SetKey('9');
    EXPECT_EQ(icon->OnKeyDown(kKeySelectEscape, 0, 0), 1);
    // Just 58 is recorded: Escape reports no choice, and the SetKey call above raised no 36
    // either.
    EXPECT_EQ(events, std::vector<int>{58});
    EXPECT_EQ(icon->GetKey(), '9');
    EXPECT_NE(qzgui_Focus, icon);
}

TEST_F(qzguikeyselecticon_widget, AChosenKeyRaises36Then58)
{
    qzguikeyselecticon* icon = FocusedIcon();
    EXPECT_EQ(icon->OnKeyDown('G', 0, 'g'), 1);
    // The order matters to an owner: the choice is reported first, the end of the wait second.
    EXPECT_EQ(events, (std::vector<int>{36, 58}));
    EXPECT_EQ(icon->GetKey(), 'G');
    EXPECT_EQ(Shown(*icon), "G");
    EXPECT_NE(qzgui_Focus, icon);

    // Taking modifiers, Shift goes into the key.
    icon->SetAcceptModifiers(true);
    icon->SendEvent(57, nullptr);
    events.clear();
    EXPECT_EQ(icon->OnKeyDown('6', kKeySelectShift, 0), 1);
    EXPECT_EQ(events, (std::vector<int>{36, 58}));
    EXPECT_EQ(icon->GetKey(), '6' | kKeySelectShift);
    EXPECT_EQ(icon->GetKeyText()->GetText(), qzsyskeycodes_GetKeyText('6' | kKeySelectShift, false));
}

TEST_F(qzguikeyselecticon_widget, AnEmptyOrMissingListSwallowsEveryKey)
{
    qzguikeyselecticon* icon = FocusedIcon();
    const qzlist<int32_t> none;
    // The cast gives both entries the same pointer type; with a bare nullptr the braced list would
    // have no common type to loop over. int{'F'} below serves the same purpose beside 300.
    for (const qzlist<int32_t>* keys : {&none, static_cast<const qzlist<int32_t>*>(nullptr)})
    {
        icon->SetAllowedKeys(keys);
        for (int key : {int{'F'}, int{'G'}, int{'0'}, int{'A'}, 300})
        {
            SCOPED_TRACE(key);
            EXPECT_EQ(icon->OnKeyDown(key, 0, 0), 1);
        }
        EXPECT_EQ(icon->GetKey(), 0);
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(qzgui_Focus, icon);
    }
    // The set-up fills the list later; the icon sees it through its pointer.
    icon->SetAllowedKeys(&qzcontroller_rc_allowed_keys);
    // No new 57 is needed, since the swallowed keys left the icon waiting.
    EXPECT_EQ(icon->OnKeyDown('F', 0, 0), 1);
    EXPECT_EQ(icon->GetKey(), 'F');
}

TEST_F(qzguikeyselecticon_widget, TabMovesTheFocusOnInAWindow)
{
    auto* window = new qzguiwindow;
    auto* first = new qzguikeyselecticon;
    auto* second = new qzguikeyselecticon;
    window->AddChild(first, 12, {}, 1);
    window->AddChild(second, 12, {}, 1);
    Show(window);
    first->SendEvent(57, nullptr);
    ASSERT_EQ(qzgui_Focus, first);
    // Tab answers 2 where a swallowed key answers 1, and it leaves the key at 0: it moves the
    // focus instead of being offered as a choice.
    EXPECT_EQ(first->OnKeyDown(kKeySelectTab, 0, 0), 2);
    EXPECT_EQ(qzgui_Focus, second);
    EXPECT_EQ(first->GetKey(), 0);
}
