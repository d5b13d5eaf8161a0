/*
 * Feeds pointer input, clock steps and render passes into the global GUI state and compares the
 * event ids that the items record, in order, with expected lists. Each test owns a fresh
 * qztest_gui, which starts the globals and takes them down again. Input enters through Move, Drag
 * or qzgui_MouseInput, while Advance runs the timed work: press repeat, hover, blinking and
 * pointer fading. Globals that a test sets by hand, such as the focus, the modal list or the
 * placer hook, are put back before its GUI goes.
 */
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiscreen.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_gui.h"
#include "support/qztest_recordingrenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

TEST(qzgui_Init, BuildsAFocusedScreenOverTheDefaultRect)
{
    qztest_gui gui;
    ASSERT_NE(qzgui_Root, nullptr);
    EXPECT_EQ(qzgui_Root->GetTypeName(), "qzguiscreen");
    EXPECT_EQ(qzgui_Focus, qzgui_Root);
    EXPECT_EQ(qzgui_Hover, qzgui_Root);
    EXPECT_TRUE(qzgui_Root->IsShown());
    EXPECT_EQ(qzgui_Root->GetAbsoluteRect().width, 1280);
    EXPECT_EQ(qzgui_Root->GetAbsoluteRect().height, 1024);
    EXPECT_EQ(qzgui_Root->GetClipRect().width, 1280);
    // The root follows a new screen size in place, and its clip rect shrinks with it.
    qzgui_SetScreenRect(0, 0, 800, 600);
    EXPECT_EQ(qzgui_Root->GetClipRect().width, 800);
    EXPECT_EQ(qzgui_Root->GetClipRect().height, 600);
}

TEST(qzgui_Init, ASecondStartUpBeginsClean)
{
    {
        // The inner scope ends this GUI, so the checks after it see the globals with no GUI alive.
        qztest_gui gui;
        qztest_gui::AddItem(10, 10, 50, 50);
    }
    EXPECT_EQ(qzgui_Root, nullptr);
    EXPECT_EQ(qzgui_PointerMatrix, nullptr);
    EXPECT_EQ(qzgui_Fonts[0], nullptr);
    // Input and frames with no GUI send nothing and use nothing.
    EXPECT_EQ(qzgui_MouseInput(kGuiMouseLeftDown, 10, 10, 0, 0), 0);
    const double t = 1.0;
    qzgui_Update(&t);
    qztest_gui again;
    EXPECT_EQ(qztest_gui::Root().GetAllChildren().count, 0u);
    // A start-up without shutdown replaces the root and what it held.
    qztest_gui::AddItem(10, 10, 50, 50);
    qzgui_Init();
    ASSERT_NE(qzgui_Root, nullptr);
    // The focus has to name the new root, since the old one has been replaced.
    EXPECT_EQ(qzgui_Focus, qzgui_Root);
    EXPECT_EQ(qztest_gui::Root().GetAllChildren().count, 0u);
}

TEST(qzgui_MouseInput, ClickAndDragByDragMode)
{
    struct Case
    {
        int mode;
        int dx;
        std::vector<int> events;
    };

    // The distances bracket the limits. In mode 1 a move of 3 gives d² = 9, too little for a drag
    // but too much for a click; 2 gives 4 and still clicks, and 5 gives 25 and drags.
    const Case cases[] = {
        {0, 0, {17, 3, 4, 5}},                 // still: press, release, click
        {0, 20, {17, 3, 18, 18, 4}},           // mode 0 never drags; outside it hears 18 at every input, and no click
        {1, 3, {17, 3, 4}},                    // d² = 9: no drag, and no click either
        {1, 2, {17, 3, 4, 5}},                 // d² = 4: a click
        {1, 5, {17, 3, 22, 23, 26, 27, 4}},    // d² = 25: the drag starts at once; dropped on itself
        {2, 1, {17, 3, 22, 23, 26, 27, 4, 5}}, // mode 2 starts at the first move
        {4, 1, {17, 3, 22, 23, 61, 26, 27, 4, 5}}, // mode 4 moves, which shows the item
    };
    for (const Case& c : cases)
    {
        // A new GUI per case keeps press, hover and drag state from reaching the next one.
        qztest_gui gui;
        qztest_guiitem* item = qztest_gui::AddItem(100, 100, 40, 40, c.mode);
        // Parks the pointer off the item, which spans 100 to 140, so that the entry event 17 opens
        // every expected list.
        qztest_gui::Move(1000, 1000);
        qztest_gui::Drag(*item, c.dx, 0);
        std::vector<int> events = item->Buttons();
        EXPECT_EQ(events, c.events) << "mode " << c.mode << " dx " << c.dx;
        // Both globals must be empty after the release, whether or not a drag took place.
        EXPECT_EQ(qzgui_Pressed, nullptr);
        EXPECT_EQ(qzgui_Dragged, nullptr);
    }
}

TEST(qzgui_MouseInput, ItemsPassedOverInADragGetEnterAndLeave)
{
    qztest_gui gui;
    // Drag mode 2 starts at the first move, so the step from 120 to 125 is enough.
    qztest_guiitem* dragged = qztest_gui::AddItem(100, 100, 40, 40, 2);
    qztest_guiitem* other = qztest_gui::AddItem(300, 100, 40, 40);
    qztest_gui::Move(120, 120);
    qzgui_MouseInput(kGuiMouseLeftDown, 120, 120, 0, 0);
    qztest_gui::Move(125, 120);
    EXPECT_EQ(qzgui_Dragged, dragged);
    qztest_gui::Move(320, 120);
    // During a drag the item under the pointer gets 24 and later 25, where a plain entry would
    // bring 17.
    EXPECT_EQ(other->Buttons(), (std::vector<int>{24}));
    qztest_gui::Move(500, 120);
    EXPECT_EQ(other->Buttons(), (std::vector<int>{24, 25}));
    EXPECT_EQ(qzgui_MouseInput(kGuiMouseLeftUp, 500, 120, 0, 0), 0); // the drag ended over empty space
    EXPECT_EQ(qzgui_Dragged, nullptr);
    // Each of the three moves brings a 23. There is no 27 after the 26, because nothing lies under
    // the release; the drops on itself in the table above do get one.
    EXPECT_EQ(dragged->Buttons(), (std::vector<int>{17, 3, 22, 23, 23, 25, 23, 26, 18, 4}));
}

TEST(qzgui_MouseInput, ReturnsWhetherTheGuiUsedTheInput)
{
    qztest_gui gui;
    qztest_guiitem* item = qztest_gui::AddItem(100, 100, 40, 40);
    // Only the root lies under this point, and a hit on the root alone does not count as used.
    EXPECT_EQ(qztest_gui::Move(700, 700), 0);
    EXPECT_EQ(qztest_gui::Move(110, 110), 1);
    EXPECT_EQ(qzgui_Hover, item);
    // The square of such a distance does not fit in 32 bits, yet the move must still come back as
    // unused.
    EXPECT_EQ(qztest_gui::Move(-2000000000, 2000000000), 0); // far off screen
}

TEST(qzgui_MouseInput, OutsideAModalWindowNothingIsReachedAndTheWindowBlinks)
{
    qztest_gui gui;
    qztest_guiitem* window = qztest_gui::AddItem(100, 100, 200, 200);
    qztest_guiitem* outside = qztest_gui::AddItem(600, 600, 40, 40);
    qzgui_ModalWindows.PushBack(window);
    // The press lies on the outside item, but the modal window keeps it from arriving. The GUI
    // still reports the input as used.
    EXPECT_EQ(qzgui_MouseInput(kGuiMouseLeftDown, 620, 620, 0, 0), 1);
    EXPECT_TRUE(outside->events.empty());
    EXPECT_EQ(window->GetOpacity(), 0.0f); // the first toggle at once
    // Starts at 1 because the press itself has already switched the opacity to 0. The loop then
    // covers 20 * 0.05 = 1 second.
    int toggles = 1;
    float last = window->GetOpacity();
    for (int frame = 1; frame <= 20; ++frame)
    {
        gui.Advance(0.05);
        if (window->GetOpacity() != last)
        {
            ++toggles;
            last = window->GetOpacity();
        }
    }
    // The window starts visible, so an even number of toggles is needed to leave it visible: after
    // six the opacity is 1 again, after five it would be 0.
    EXPECT_EQ(toggles, 6);
    EXPECT_EQ(window->GetOpacity(), 1.0f);
    EXPECT_EQ(qzgui_MouseInput(kGuiMouseMove, 620, 620, 0, 0), 1);
    EXPECT_EQ(qzgui_MouseInput(kGuiMouseLeftDown, 150, 150, 0, 0), 1); // inside it works
    EXPECT_EQ(qzgui_Pressed, window);
    // The window was put in this global list by hand, so it is taken out by hand before the GUI
    // ends.
    qzgui_ModalWindows.Clear();
}

TEST(qzgui_MouseInput, APressOutsideAPopupClosesItExceptTheMiddleButton)
{
    const int kinds[] = {kGuiMouseLeftDown, kGuiMouseRightDown, kGuiMouseMiddleDown};
    for (int kind : kinds)
    {
        qztest_gui gui;
        qztest_guiitem* popup = new qztest_guiitem;
        popup->SetPopup(true);
        qztest_gui::Root().AddFreeChild(popup, 0, {});
        popup->SetParent(&qztest_gui::Root());
        popup->SetHitMode(2);
        popup->SetSize(50, 50);
        popup->Open();
        popup->SetClipRect(qztest_gui::Root().GetClipRect());
        popup->UpdatePositionIfPending();
        // Without an entry in the list the press at 900, 900 would only hit empty space, and the
        // case would prove nothing.
        ASSERT_FALSE(qzgui_Popups.IsEmpty());
        // Drops whatever the set-up logged, so that a 33 can only come from the press.
        popup->events.clear();
        // Left and right close the popup, which hears 33, and the input counts as unused. The
        // middle button leaves it open without an event and counts as used.
        EXPECT_EQ(qzgui_MouseInput(kind, 900, 900, 0, 0), kind == kGuiMouseMiddleDown ? 1 : 0) << kind;
        EXPECT_EQ(popup->IsShown(), kind == kGuiMouseMiddleDown) << kind;
        EXPECT_EQ(popup->Buttons(), kind == kGuiMouseMiddleDown ? std::vector<int>{} : std::vector<int>{33}) << kind;
    }
}

TEST(qzgui_MouseInput, TheWheelGoesToTheFocusedItem)
{
    qztest_gui gui;
    qztest_guiitem* focused = qztest_gui::AddItem(100, 100, 40, 40);
    qztest_guiitem* under = qztest_gui::AddItem(300, 300, 40, 40);
    qzgui_Focus = focused;
    // The point 320, 320 lies on the second item, so a choice by position would send the wheel
    // there. The focus decides instead.
    EXPECT_EQ(qzgui_MouseInput(kGuiMouseWheel, 320, 320, 2, 0), 1);
    EXPECT_EQ(focused->Buttons(), (std::vector<int>{15}));
    EXPECT_TRUE(under->Buttons().empty());
    qzgui_Focus = qzgui_Root;
}

TEST(qzgui_Update, AHeldPressRepeatsAfterTheDelayThenEveryInterval)
{
    qztest_gui gui;
    qztest_guiitem* button = qztest_gui::AddItem(100, 100, 40, 40);
    qztest_gui::Move(120, 120);
    qzgui_MouseInput(kGuiMouseLeftDown, 120, 120, 0, 0);
    qztest_gui::Move(700, 700); // the repeat goes on with the pointer away
    // Removes the event 3 of the press itself, which leaves only repeats to be counted.
    button->events.clear();
    std::vector<double> repeats;
    // Runs 0.7 seconds in steps of 0.01. With the first repeat near 0.46 and gaps near 0.06,
    // others fall near 0.52 and 0.58, so at least three fit in.
    for (int frame = 1; frame <= 70; ++frame)
    {
        gui.Advance(0.01);
        const std::vector<int> events = button->Buttons();
        // Stores the time once for each event 3 in the frame. Two in one frame would give a gap of
        // 0 and fail the lower bound below.
        repeats.insert(repeats.end(), std::count(events.begin(), events.end(), 3), gui.now);
        button->events.clear();
    }
    ASSERT_GE(repeats.size(), 3u);
    EXPECT_GT(repeats[0], 0.45);
    EXPECT_LT(repeats[0], 0.47);
    for (size_t i = 1; i < repeats.size(); ++i)
    {
        EXPECT_GT(repeats[i] - repeats[i - 1], 0.05);
        EXPECT_LT(repeats[i] - repeats[i - 1], 0.07);
    }
    // A long frame still gives one repeat.
    gui.Advance(1.0);
    const std::vector<int> events = button->Buttons();
    EXPECT_EQ(std::count(events.begin(), events.end(), 3), 1);
}

TEST(qzgui_Update, HoverEventsComeOncePerEntryAndTheLongOneWaitsForATextFocus)
{
    qztest_gui gui;
    qztest_guiitem* item = qztest_gui::AddItem(100, 100, 40, 40);
    qztest_gui::Move(700, 700);
    // Enters from outside, which starts the hover time anew; the entry events are then cleared
    // from the log.
    qztest_gui::Move(110, 110);
    item->events.clear();
    for (int frame = 0; frame < 150; ++frame)
    {
        gui.Advance(0.01);
        qztest_gui::Move(110 + frame % 5, 110); // moving inside does not restart them
    }
    // The 150 frames last 1.5 seconds, enough for both the short hover event 30 and the long one
    // 31. The exact list also shows that neither comes twice.
    EXPECT_EQ(item->Buttons(), (std::vector<int>{30, 31}));
}

TEST(qzgui_Update, ThePointerFadesFromTwoToThreeSeconds)
{
    qztest_gui gui;
    qztest_gui::Move(10, 10);
    // The steps add up to 1, 2, 2.5, 2.75 and 3.25 seconds since the move. Between 2 and 3 seconds
    // the alpha is 3 minus that time, so 2.75 gives 0.25, and after 3 it stays at 0.
    const std::pair<double, float> cases[] = {{1.0, 1.0f}, {1.0, 1.0f}, {0.5, 0.5f}, {0.25, 0.25f}, {0.5, 0.0f}};
    for (const auto& [step, alpha] : cases)
    {
        gui.Advance(step);
        EXPECT_NEAR(qzgui_PointerAlpha, alpha, 1e-5) << gui.now;
    }
    // A move brings the pointer back at once, without waiting for an update.
    qztest_gui::Move(12, 10);
    EXPECT_EQ(qzgui_PointerAlpha, 1.0f);
}

TEST(qzgui_Update, AMoveDuringALongFrameIsDrawnBeforeItFades)
{
    qztest_gui gui;
    qztest_gui::Move(10, 10);
    // A short update has to follow the move first. A long one straight after it would leave the
    // pointer visible, as the second half of this test shows.
    gui.Advance(0.5);
    gui.Advance(5.0);
    EXPECT_EQ(qzgui_PointerAlpha, 0.0f);
    // The move comes while a frame of several seconds is drawn: the update after it still shows the pointer,
    // which then fades as after any move.
    qztest_gui::Move(12, 10);
    gui.Advance(4.0);
    EXPECT_EQ(qzgui_PointerAlpha, 1.0f);
    // The idle time here starts at the end of the long frame, so 2.5 seconds give 3 - 2.5 = 0.5.
    // Had the 4 seconds counted too, the alpha would already be 0. In the fade test above the
    // short first step does count.
    gui.Advance(2.5);
    EXPECT_NEAR(qzgui_PointerAlpha, 0.5f, 1e-5);
    gui.Advance(1.0);
    EXPECT_EQ(qzgui_PointerAlpha, 0.0f);
}

TEST(qzgui_MouseInput, DeletingTheDraggedItemMidDragIsSafe)
{
    qztest_gui gui;
    qztest_guiitem* dragged = qztest_gui::AddItem(100, 100, 40, 40, 2);
    qztest_gui::Move(120, 120);
    qzgui_MouseInput(kGuiMouseLeftDown, 120, 120, 0, 0);
    qztest_gui::Move(125, 120);
    ASSERT_EQ(qzgui_Dragged, dragged);
    // RemoveChild only detaches the item, so the test still has to delete it. After both steps no
    // global may hold its address, because the next move and release would go through it.
    qztest_gui::Root().RemoveChild(dragged);
    delete dragged;
    EXPECT_EQ(qzgui_Dragged, nullptr);
    EXPECT_EQ(qzgui_Pressed, nullptr);
    // The hover is empty here and does not fall back to the root before the next move.
    EXPECT_EQ(qzgui_Hover, nullptr);
    qztest_gui::Move(200, 120);
    EXPECT_EQ(qzgui_MouseInput(kGuiMouseLeftUp, 200, 120, 0, 0), 0);
    gui.Advance(1.0);
}

TEST(qzgui_IsEditKey, TakesTheEditingKeysOnly)
{
    for (int key : {256, 257, 258, 259, 261, 262, 264, 265, 266, 267, 268, 269, 303})
    {
        EXPECT_TRUE(qzgui_IsEditKey(key)) << key;
    }
    // Covers the neighbours of the accepted ranges (255, 270, 302, 304), the gaps within them
    // (260, 263) and the letter a (97).
    for (int key : {255, 260, 263, 270, 302, 304, 97})
    {
        EXPECT_FALSE(qzgui_IsEditKey(key)) << key;
    }
}

TEST(qzguiscreen, KeysGoToTheShownKeyTarget)
{
    qztest_gui gui;
    // The cast relies on the root being a qzguiscreen, which the first test checks by its type
    // name.
    auto* screen = static_cast<qzguiscreen*>(qzgui_Root);
    EXPECT_EQ(screen->OnKeyDown('a', 0, 'a'), 0);
    qztest_guiitem* target = qztest_gui::AddItem(0, 0, 10, 10);
    screen->SetKeyTarget(target);
    EXPECT_EQ(screen->OnKeyDown('a', 0, 'a'), 0); // the plain item uses no key, but it was asked
    qztest_gui::Root().RemoveChild(target);
    delete target;
    // Deleting the target must also clear it from the screen, or the next key would go to a dead
    // item.
    EXPECT_EQ(screen->GetKeyTarget(), nullptr);
}

namespace
{
// An item that logs where and how opaque it was drawn.
class DrawnItem : public qztest_guiitem
{
public:
    // Several items share one log, so the order of its entries is the drawing order across them.
    // It is held by reference and must exist whenever an item is drawn.
    DrawnItem(std::vector<std::string>& log, std::string name)
        : m_Log(log)
        , m_Name(std::move(name))
    {
    }

    void Draw() override
    {
        // std::to_string writes six decimals, which is why the expected strings read 0.500000 and
        // 1.000000.
        m_Log.push_back(m_Name + " " + std::to_string(GetAbsoluteRect().x) + " " + std::to_string(GetOpacity()));
    }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// Puts a new item on the root and returns it as its own type, so that a test can reach members
// such as dirX. The popup flag is set before the item is added and opened, and the position is
// settled before returning, so that input and drawing can use it right away.
template <typename T> T* PlaceOnRoot(T* item, int x, int y, bool popup)
{
    qzguiframe& root = qztest_gui::Root();
    item->SetPopup(popup);
    root.AddFreeChild(item, 0, {});
    item->SetParent(&root);
    item->SetHitMode(2);
    item->SetSize(40, 40);
    item->Open();
    item->SetPosition(x, y);
    root.Relayout();
    item->UpdatePositionIfPending();
    item->SetClipRect(root.GetClipRect());
    return item;
}

// The order of the members matters. They are built from top to bottom and destroyed in reverse, so
// the renderer is current before the GUI starts and remains so until the GUI has ended.
struct RenderSetUp
{
    qztest_recordingrenderer renderer;
    qztest_currentrenderer current{&renderer};
    qztest_gui gui;
    qzrenderer_state ctx{qzstring_u8("gui")};
    qzmatrix4d projection;
    qzrenderer_rect viewport;

    void Render(const qzmatrix4d& view = qzmatrix4d()) { qzgui_Render(&ctx, projection, view, viewport); }
};
} // namespace

TEST(qzgui_Render, TheViewCounterRisesOnlyBeyondTheTolerance)
{
    RenderSetUp setUp;
    // Gives the context its first matrices, against which the later views are compared.
    setUp.Render();
    const int32_t before = setUp.ctx.matrix_counter;
    qzmatrix4d view;
    view.m[12] = 5e-8;
    setUp.Render(view);
    EXPECT_EQ(setUp.ctx.matrix_counter, before);
    // The tolerance lies between 5e-8, which left the counter alone, and this 2e-7, which raises
    // it by one.
    view.m[12] = 2e-7;
    setUp.Render(view);
    EXPECT_EQ(setUp.ctx.matrix_counter, before + 1);
    EXPECT_TRUE(setUp.ctx.matrices_changed);
    EXPECT_EQ(qzgui_RenderContext, &setUp.ctx);
}

TEST(qzgui_Render, PopupsAfterTheRootLastFirstThenTheGhostAtHalfOpacity)
{
    RenderSetUp setUp;
    std::vector<std::string> log;
    DrawnItem* item = PlaceOnRoot(new DrawnItem(log, "item"), 100, 100, false);
    item->SetDragMode(1);
    PlaceOnRoot(new DrawnItem(log, "first"), 300, 300, true);
    PlaceOnRoot(new DrawnItem(log, "second"), 400, 400, true);
    ASSERT_EQ(qzgui_Popups.count, 2u);
    setUp.Render();
    // The list holds the latest opened first and is drawn from its end: the latest popup lies on top.
    EXPECT_EQ(log, (std::vector<std::string>{"item 100 1.000000", "first 300 1.000000", "second 400 1.000000"}));

    // Popups are children of the root but are drawn from this list, so emptying it leaves only the
    // item in the next log. It also keeps the press below from counting as one outside a popup.
    qzgui_Popups.Clear();
    qztest_gui::Move(120, 120);
    qzgui_MouseInput(kGuiMouseLeftDown, 120, 120, 0, 0);
    // The pointer moves by 30 and -10, so d² = 1000 starts the mode 1 drag. The ghost is drawn 30
    // to the right of the item, at 130.
    qztest_gui::Move(150, 110);
    ASSERT_EQ(qzgui_Dragged, item);
    log.clear();
    setUp.Render();
    EXPECT_EQ(log, (std::vector<std::string>{"item 100 1.000000", "item 130 0.500000"}));
    // Both draws call the same item, which is moved and made half opaque for the second. Position
    // and opacity must be restored afterwards, or each frame would shift the item further.
    EXPECT_EQ(item->GetRect().x, 100); // back where the drag started
    EXPECT_EQ(item->GetOpacity(), 1.0f);
    qzgui_MouseInput(kGuiMouseLeftUp, 150, 110, 0, 0);
}

namespace
{
class TextItem : public qztest_guiitem
{
public:
    // The name is all that sets this class apart from a plain item, so it is what makes the long
    // hover wait.
    std::string_view GetTypeName() const override { return "qzguitext"; }
};

// A window whose border test answers yes with the directions it is given.
class BorderItem : public qztest_guiitem
{
public:
    // Reports a border wherever the pointer is, so a test can choose each direction without aiming
    // at a real edge.
    bool FindResizeTarget() override
    {
        qzgui_ResizeDirX = dirX;
        qzgui_ResizeDirY = dirY;
        return true;
    }

    int dirX = 0;
    int dirY = 0;
};
} // namespace

TEST(qzgui_Update, TheLongHoverWaitsWhileATextItemHasTheFocus)
{
    qztest_gui gui;
    qztest_guiitem* item = qztest_gui::AddItem(100, 100, 40, 40);
    TextItem* text = PlaceOnRoot(new TextItem, 300, 300, false);
    qzgui_Focus = text;
    qztest_gui::Move(110, 110);
    item->events.clear();
    gui.Advance(1.5);
    gui.Advance(0.5);
    EXPECT_EQ(item->Buttons(), (std::vector<int>{30}));
    qzgui_Focus = qzgui_Root;
    // The waiting event comes in the very next frame: the text focus held it back, but the hover
    // time ran on.
    gui.Advance(0.01);
    EXPECT_EQ(item->Buttons(), (std::vector<int>{30, 31}));
}

TEST(qzgui_Render, ThePointerStaysVisibleWhileAModalWindowIsOpenUnderAMenuBar)
{
    RenderSetUp setUp;
    qztest_guiitem* bar = new qztest_guiitem;
    qztest_gui::Root().SetMenuBar(bar);
    qztest_guiitem* window = qztest_gui::AddItem(100, 100, 200, 200);
    qztest_gui::Move(10, 10);
    setUp.gui.Advance(0.5);
    setUp.gui.Advance(3.0);
    EXPECT_EQ(qzgui_PointerAlpha, 0.0f);
    // The alpha was brought to 0 first and no move follows, so the 1 below can only come from the
    // open window.
    qzgui_ModalWindows.PushBack(window);
    setUp.Render();
    setUp.gui.Advance(0.5);
    EXPECT_EQ(qzgui_PointerAlpha, 1.0f);
    qzgui_ModalWindows.Clear();
}

TEST(qzgui_MouseInput, APressOnAResizeBorderSendsNoPressAndPicksTheResizeShape)
{
    struct Case
    {
        int dirX;
        int dirY;
        int shape;
    };

    // Equal signs give one diagonal shape (3) and opposite signs the other (4); a single axis
    // gives 1 for X and 2 for Y.
    const Case cases[] = {{1, 1, 3}, {-1, -1, 3}, {1, -1, 4}, {1, 0, 1}, {0, -1, 2}};
    for (const Case& c : cases)
    {
        qztest_gui gui;
        BorderItem* window = PlaceOnRoot(new BorderItem, 100, 100, false);
        window->dirX = c.dirX;
        window->dirY = c.dirY;
        qztest_gui::Move(110, 110);
        EXPECT_EQ(qzgui_PointerShape, c.shape);
        EXPECT_EQ(qzgui_PointerState, 0);
        window->events.clear();
        qzgui_MouseInput(kGuiMouseLeftDown, 110, 110, 0, 0);
        EXPECT_EQ(qzgui_ResizeTarget, window);
        // The resize takes the press: no item becomes the pressed one, and the window gets no
        // event 3. Only the move afterwards reaches it, as a 29.
        EXPECT_EQ(qzgui_Pressed, nullptr);
        EXPECT_EQ(qzgui_PointerState, 3);
        EXPECT_EQ(window->Buttons(), std::vector<int>{});
        qzgui_MouseInput(kGuiMouseMove, 130, 110, 0, 0);
        EXPECT_EQ(window->Buttons(), (std::vector<int>{29}));
        qzgui_MouseInput(kGuiMouseLeftUp, 130, 110, 0, 0);
        EXPECT_EQ(qzgui_ResizeTarget, nullptr);
    }
}

namespace
{
class ViewWindow : public qztest_guiitem
{
public:
    // View windows are picked by this type name; the plain item in the test below is passed over.
    std::string_view GetTypeName() const override { return "qzguiviewwindow"; }
};
} // namespace

TEST(qzgui_SetScreenRect, PlacesViewWindowsAgainThroughTheHookAndTellsTheRoot)
{
    qztest_gui gui;
    ViewWindow* view = PlaceOnRoot(new ViewWindow, 10, 10, false);
    qztest_gui::AddItem(100, 100, 10, 10); // not a view window: left alone
    std::vector<qzguiitem*> placed;
    qzgui_SetViewWindowPlacer([&placed](qzguiitem* window) { placed.push_back(window); });
    qzgui_SetScreenRect(0, 0, 640, 480);
    EXPECT_EQ(placed, std::vector<qzguiitem*>{view});
    EXPECT_EQ(qzgui_Root->GetAbsoluteRect().width, 640);
    // The hook is global but refers to a local vector, so it has to go before the test ends. The
    // resize after it shows that an empty hook is simply not called.
    qzgui_SetViewWindowPlacer({});
    qzgui_SetScreenRect(0, 0, 800, 600);
    EXPECT_EQ(placed.size(), 1u);
}
