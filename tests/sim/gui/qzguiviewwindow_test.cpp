#include "core/numerics/qzmatrix4d.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguititlebar.h"
#include "gui/base/qzguiwindowbutton.h"
#include "gui/qzgui_testdraw.h"
#include "renderer/qzrenderer_state.h"
#include "sim/gui/qzguiviewwindow.h"
#include "support/qztest_gui.h"
#include "support/qztest_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// A view window that notes its contents' draws with the frame's opacity at that moment.
class testviewwindow : public qzguiviewwindow
{
public:
    explicit testviewwindow(qzsimplayer* player = nullptr)
        : qzguiviewwindow(player)
    {
    }

    // Kept out of line: inlined into a test's delete, g++ 12 takes qzgui's destroying delete for a mismatch with
    // the plain new (-Wmismatched-new-delete) when this file builds on its own.
    [[gnu::noinline]] ~testviewwindow() override = default;

    void DrawContents() override { frame_alpha_at_contents.push_back(GetOpacity()); }

    std::vector<float> frame_alpha_at_contents;
};

testviewwindow* AddWindow(int32_t preferredSlot = -1)
{
    auto* window = new testviewwindow;
    qztest_gui::Root().AddFreeChild(window, 0, {});
    window->SetPreferredSlot(preferredSlot);
    return window;
}

void Settle()
{
    for (int i = 0; i < 3; ++i)
    {
        qztest_gui::Root().Relayout();
    }
}

// The slot a window's top-left corner stands at (measured from the screen's top, y down), or -1.
int32_t SlotOf(const qzguiviewwindow& window)
{
    const qzguiarea& r = window.GetRect();
    const int32_t sh = qztest_gui::Root().GetHeight();
    for (int32_t slot = 0; slot < qzguiviewwindow::kSlotCount; ++slot)
    {
        int32_t left = 0;
        int32_t top = 0;
        qzguiviewwindow::SlotTopLeft(slot, qztest_gui::Root().GetWidth(), sh, r.width, r.height, left, top);
        if (r.x == left && sh - r.y - r.height == top)
        {
            return slot;
        }
    }
    return -1;
}

// The pointer comes onto the item and moves on it: the second move raises event 19 there.
void HoverOver(const qzguiitem& item)
{
    qztest_gui::Move(qztest_gui::CentreX(item), qztest_gui::CentreY(item));
    qztest_gui::Move(qztest_gui::CentreX(item) + 1, qztest_gui::CentreY(item));
}

// A click on the bare screen, far from every slot.
void ClickScreen()
{
    qztest_gui::Move(640, 300);
    qzgui_MouseInput(kGuiMouseLeftDown, 640, 300, 0, 0);
    qzgui_MouseInput(kGuiMouseLeftUp, 640, 300, 0, 0);
}

// A shown item filling the slot's place for a 192-pixel window on the 1280 × 1024 screen.
qztest_guiitem* OccupySlot(int32_t slot)
{
    int32_t left = 0;
    int32_t top = 0;
    qzguiviewwindow::SlotTopLeft(slot, 1280, 1024, 192, 192, left, top);
    return qztest_gui::AddItem(left, 1024 - top - 192, 192, 192);
}
} // namespace

TEST(qzguiviewwindow, IconSizeFollowsTheScreensPixelCount)
{
    struct screen_case
    {
        const char* name;
        int64_t width;
        int64_t height;
        int32_t size;
    };

    const screen_case cases[] = {
        {"1024 x 600", 1024, 600, 128}, {"1280 x 1024", 1280, 1024, 192}, {"1920 x 1080", 1920, 1080, 256},
        {"no screen yet", 0, 0, 128},   {"320 x 200", 320, 200, 128},     {"7680 x 4320", 7680, 4320, 256},
    };
    for (const screen_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qzguiviewwindow::IconSizeForScreen(c.width, c.height), c.size);
    }
}

// The corners worked out by hand from each slot's (ax, ay, ox, oy) on 1280 × 1024 with 192-pixel windows, then the
// same corner reached by PlaceAtPositionSlot in the GUI's y-up coordinates.
TEST(qzguiviewwindow, PlacesTheTopLeftCornerOfEachSlot)
{
    struct slot_case
    {
        int32_t slot;
        int32_t left;
        int32_t top;
    };

    const slot_case cases[] = {
        {0, 1088, 832}, {1, 1088, 640}, {2, 544, 0},  {3, 352, 0},    {4, 736, 0},
        {5, 160, 0},    {6, 928, 0},    {7, 1088, 0}, {8, 1088, 192}, {9, 544, 416},
    };
    qztest_gui gui;
    auto* window = AddWindow();
    window->SetSize(192, 192);
    for (const slot_case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        int32_t left = -1;
        int32_t top = -1;
        qzguiviewwindow::SlotTopLeft(c.slot, 1280, 1024, 192, 192, left, top);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        window->PlaceAtPositionSlot(c.slot);
        EXPECT_EQ(window->GetRect().x, c.left);
        EXPECT_EQ(window->GetRect().y, 1024 - c.top - 192);
    }
    window->PlaceAtPositionSlot(10);
    window->PlaceAtPositionSlot(-1);
    EXPECT_EQ(SlotOf(*window), 9);
}

// The slots along the screen's top put a window's title bar under a shown menu bar: it moves down below the bar,
// and a window taller than the room the bar leaves is cut to that room, its top edge right under the bar.
TEST(qzguiviewwindow, KeepsItsTitleBarClearOfTheMenuBar)
{
    qztest_gui gui;
    auto* bar = new qzguiframe;
    qztest_gui::Root().AddFreeChild(bar, 0, {});
    bar->SetSize(1280, 27);
    bar->SetPosition(0, 1024 - 27);
    qztest_gui::Root().SetMenuBar(bar);
    ASSERT_TRUE(bar->IsShown());
    auto* window = AddWindow();
    window->SetSize(192, 192);
    for (int32_t slot = 2; slot <= 7; ++slot)
    {
        SCOPED_TRACE(slot);
        window->PlaceAtPositionSlot(slot);
        EXPECT_EQ(window->GetRect().y + 192, 1024 - 27);
    }
    window->PlaceAtPositionSlot(0); // bottom right: nowhere near the bar
    EXPECT_EQ(window->GetRect().y, 0);
    bar->SetSize(1280, 850);
    window->PlaceAtPositionSlot(2);
    EXPECT_EQ(window->GetRect().y, 0);
    EXPECT_EQ(window->GetRect().height, 1024 - 850);
    bar->Hide();
    window->SetSize(192, 192);
    window->PlaceAtPositionSlot(2);
    EXPECT_EQ(window->GetRect().y + 192, 1024);
}

TEST(qzguiviewwindow, OpensAtTheScreenSizeInThePreferredOrFirstFreeSlot)
{
    qztest_gui gui;
    auto* first = AddWindow(7);
    first->Open();
    Settle();
    EXPECT_EQ(first->GetWidth(), 192);
    EXPECT_EQ(first->GetHeight(), 192);
    EXPECT_EQ(SlotOf(*first), 7);
    EXPECT_TRUE(first->IsPositionSlotFree(0));
    EXPECT_FALSE(first->IsPositionSlotFree(7));
    EXPECT_FALSE(first->IsPositionSlotFree(10));

    // Slot 7 taken: the search starts again from slot 0, not at 8.
    auto* second = AddWindow(7);
    second->Open();
    Settle();
    EXPECT_EQ(SlotOf(*second), 0);
}

TEST(qzguiviewwindow, OpensAtTheScreenCentreWhenEverySlotIsTaken)
{
    qztest_gui gui;
    for (int32_t slot = 0; slot < qzguiviewwindow::kSlotCount; ++slot)
    {
        OccupySlot(slot);
    }
    auto* window = AddWindow(2);
    window->Open();
    Settle();
    EXPECT_EQ(SlotOf(*window), 9);
}

TEST(qzguiviewwindow, OpensAtItsStoredRelativeRectangleWhateverIsFree)
{
    qztest_gui gui;
    auto* window = AddWindow(7);
    // (100, 200) to (420, 520) on 1280 × 1024, in units of 2^-18 of the screen.
    window->SetRelativeRect(100 * 262144 / 1280, 200 * 262144 / 1024, 420 * 262144 / 1280, 520 * 262144 / 1024);
    window->Open();
    Settle();
    EXPECT_EQ(window->GetRect().x, 100);
    EXPECT_EQ(window->GetRect().y, 200);
    EXPECT_EQ(window->GetWidth(), 320);
    EXPECT_EQ(window->GetHeight(), 320);

    // Closed and opened again, it comes back where it was.
    window->Close();
    window->Open();
    Settle();
    EXPECT_EQ(window->GetRect().x, 100);
    EXPECT_EQ(window->GetRect().y, 200);
}

TEST(qzguiviewwindow, FrameFadesInOnThePointerAndOutWhenLeftAlone)
{
    qztest_gui gui;
    gui.Advance(1.0);
    auto* window = AddWindow(9);
    // Shown, left alone: whole for a second, then gone over two.
    const auto fadesOut = [&]
    {
        EXPECT_EQ(window->GetOpacity(), 1.0f);
        ClickScreen(); // the 3-D view takes the keyboard focus the window had
        gui.Advance(1.0);
        EXPECT_EQ(window->GetOpacity(), 1.0f);
        gui.Advance(1.0);
        EXPECT_NEAR(window->GetOpacity(), 0.5f, 1e-5);
        gui.Advance(1.0);
        EXPECT_EQ(window->GetOpacity(), 0.0f);
    };
    window->Open();
    Settle();
    {
        SCOPED_TRACE("opened");
        fadesOut();
    }
    gui.Advance(5.0);
    EXPECT_EQ(window->GetOpacity(), 0.0f);

    qzguiitem* title = window->GetTitleBar();
    ASSERT_NE(title, nullptr);
    HoverOver(*title);
    {
        SCOPED_TRACE("hovered");
        fadesOut();
    }

    // While a child holds the keyboard focus the frame stays shown.
    HoverOver(*title);
    window->GetContentArea()->SetFocusMode(1);
    window->GetCloseButton()->SetFocus();
    ASSERT_NE(window->HasFocus(), 0);
    qztest_gui::Move(10, 10);
    qztest_gui::Move(11, 10);
    gui.Advance(2.5);
    gui.Advance(2.5);
    EXPECT_EQ(window->GetOpacity(), 1.0f);
    ClickScreen();
    gui.Advance(1.5);
    gui.Advance(1.5);
    gui.Advance(1.0);
    EXPECT_EQ(window->GetOpacity(), 0.0f);

    // A drag shows it again.
    const qzguiarea before = window->GetRect();
    qztest_gui::Drag(*window->GetContentArea(), -40, -30);
    EXPECT_EQ(window->GetRect().x, before.x - 40);
    EXPECT_EQ(window->GetRect().y, before.y - 30);
    EXPECT_EQ(window->GetOpacity(), 1.0f);
}

TEST(qzguiviewwindow, DrawSetsTheGuiStateAndDrawsTheContentsOpaque)
{
    qztest_gui gui;
    qzgui_testdraw draw;
    auto* window = AddWindow(9);
    window->Open();
    Settle();
    window->SetAlpha(0.0f); // faded out
    qzrenderer_state ctx("global");
    qzmatrix4d projection;
    projection.m[0] = 2.0 / 1280.0;
    qzmatrix4d view;
    view.m[12] = 5.0;
    qzgui_Render(&ctx, projection, view, {0, 0, 1280, 1024, 1.0f});
    ASSERT_EQ(window->frame_alpha_at_contents.size(), 1u);
    EXPECT_EQ(window->frame_alpha_at_contents[0], 0.0f);
    EXPECT_EQ(window->GetContentArea()->GetOpacity(), 1.0f);
    bool guiState = false;
    for (const qzrenderer_pipelinestate& state : draw.renderer.render_states)
    {
        guiState = guiState || (state.blend.blend_enabled == 1 && state.blend.source_color == 4 &&
                                state.blend.destination_color == 7 && state.blend.source_alpha == 1 &&
                                state.blend.destination_alpha == 0 && state.cull_mode == 2 &&
                                state.depth_test_disabled == 1 && state.depth_write_disabled == 1);
    }
    EXPECT_TRUE(guiState);
    EXPECT_EQ(ctx.modelview.m[12], 5.0);
    EXPECT_EQ(ctx.projection.m[0], projection.m[0]);

    // The view matrix is copied, and counted, only when an element differs by more than 1e-7.
    const struct
    {
        double offset;
        int32_t raised;
    } cases[] = {{5e-8, 0}, {1e-6, 1}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.offset);
        ctx.modelview = view;
        ctx.modelview.m[6] += c.offset;
        ctx.matrices_changed = false;
        const int32_t before = ctx.matrix_counter;
        window->Draw();
        // Both restores compare: the first copies, the second finds them equal.
        EXPECT_EQ(ctx.matrix_counter - before, c.raised);
        EXPECT_EQ(ctx.matrices_changed, c.raised != 0);
    }
    EXPECT_EQ(window->frame_alpha_at_contents.size(), 3u);

    window->Close();
    window->Draw();
    EXPECT_EQ(window->frame_alpha_at_contents.size(), 3u);
}

TEST(qzguiviewwindow, ValueModelsFormatInTheUsersUnits)
{
    qztest_gui gui;
    const uint64_t registeredBefore = qzgui_GetUnitModelCount();
    auto* window = new testviewwindow;
    EXPECT_EQ(qzgui_GetUnitModelCount(), registeredBefore + qzguiviewwindow::kValueCount);

    const int32_t kinds[qzguiviewwindow::kValueCount] = {14, 13, 16, 0, 13, 24, 13, 13, 13};
    for (int32_t role = 0; role < qzguiviewwindow::kValueCount; ++role)
    {
        SCOPED_TRACE(role);
        EXPECT_EQ(window->GetValueModel(qzguiviewwindow::value_role(role)).GetQuantity(), kinds[role]);
    }
    EXPECT_EQ(window->GetValueModel(qzguiviewwindow::kHeight).GetValue(), 0.0000001);
    EXPECT_EQ(window->GetValueModel(qzguiviewwindow::kClimbRate).GetMinimum(), -1000.0);
    EXPECT_EQ(window->GetValueModel(qzguiviewwindow::kAltitude).GetSmallStep(), 10010.0);

    struct text_case
    {
        qzguiviewwindow::value_role role;
        double value;
        int units;
        const char* text;
    };

    const text_case cases[] = {
        {qzguiviewwindow::kAltitude, -2500.0, 0, "-1000 m"}, {qzguiviewwindow::kHeightChange, 12.0, 0, "+12 m"},
        {qzguiviewwindow::kHeightChange, -12.0, 0, "-12 m"}, {qzguiviewwindow::kAirspeed, 10.0, 0, "36 km/h"},
        {qzguiviewwindow::kAirspeed, 10.0, 1, "19.4 kn"},    {qzguiviewwindow::kAirspeed, 2e6, 0, "3600000 km/h"},
        {qzguiviewwindow::kEngineRpm, 100.0, 0, "955 RPM"},  {qzguiviewwindow::kClimbRate, 1.0, 1, "196.9 ft/min"},
        {qzguiviewwindow::kFrameRate, 59.94, 0, "59.9"},
    };
    for (const text_case& c : cases)
    {
        SCOPED_TRACE(c.text);
        qzgui_ApplyUnitSystem(c.units);
        qzguirange<double>& model = window->GetValueModel(c.role);
        model.SetValue(c.value);
        EXPECT_EQ(qztest_Narrow(model.FormatValue()), c.text);
    }
    qzgui_ApplyUnitSystem(0);
    delete window;
    EXPECT_EQ(qzgui_GetUnitModelCount(), registeredBefore);
}

TEST(qzguiviewwindow, OpensOnOddScreensWithoutPilot)
{
    struct screen_case
    {
        const char* name;
        int32_t width;
        int32_t height;
        int32_t size;
    };

    const screen_case cases[] = {
        {"no screen yet", 0, 0, 128}, {"320 x 200", 320, 200, 128}, {"7680 x 4320", 7680, 4320, 256}};
    for (const screen_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qztest_gui gui;
        qzgui_SetScreenRect(0, 0, c.width, c.height);
        auto* window = AddWindow(7);
        EXPECT_EQ(window->GetPlayer(), nullptr);
        window->Open();
        Settle();
        EXPECT_TRUE(window->IsShown());
        EXPECT_EQ(window->GetNaturalWidth(), c.size);
        qzgui_SetScreenRect(0, 0, 1280, 1024);
        Settle();
        EXPECT_TRUE(window->IsShown());
    }
}
