/*
 * Checks the quick-launch ring: where its icons stand on the circle, how the hovered one grows,
 * and what closes the ring. The fixture supplies a small texture atlas and helpers that build a
 * ring closed, open it and run a frame. Most tests move the pointer, call Advance so that the
 * frame step and the layout take effect, and then read sizes and rectangles. The ring made last is
 * also held in a global pointer, through which the four-choice icon is added.
 */
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiblockstructure.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguitexturematrix.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/dialogs/qzguiquicklaunch.h"
#include "gui/dialogs/qzguiquicklaunchicon.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguiiconframe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// The widgets' test bed with a small quick-launch atlas: "load_model" and "wind" at places of their own, so that
// an icon's region tells which sprite it shows, and 16-pixel looks for the four choices.
class qzguiquicklaunch_ring : public qzgui_testwidgets
{
public:
    static constexpr int32_t kScreenWidth = 1280;
    static constexpr int32_t kScreenHeight = 1024;

    qzguiquicklaunch_ring()
        : icons(96, 32,
                [](int32_t x, int32_t) {
                    // Red rises by 4 per column up to 252 at x = 63; the cast wraps from there, so
                    // x = 64 gives 0 again.
                    return std::array<uint8_t, 4>{uint8_t(x * 4), 0, 0, 255};
                })
    {
        std::vector<qzguitextureinfo> rows;
        // The atlas is 96 pixels wide: load_model fills x 0 to 31, wind 32 to 63, and the two
        // 16-pixel looks start at 64 and 80.
        icons.AddGrid(rows, "load_model", 1, 1, 0, 0, 32, 32);
        icons.AddGrid(rows, "wind", 1, 1, 32, 0, 32, 32);
        icons.AddGrid(rows, "menuselector_selected", 1, 1, 64, 0, 16, 16);
        icons.AddGrid(rows, "menuselector", 1, 1, 80, 0, 16, 16);
        // EXPECT rather than ASSERT, because an ASSERT returns from its function, which a
        // constructor does not allow.
        EXPECT_TRUE(icons.Load(rows));
    }

    // A closed ring on the root, as the in-flight GUI keeps it, with count icons named after the skin's elements.
    static qzguiquicklaunch* MakeRing(int count)
    {
        auto* ring = new qzguiquicklaunch;
        qztest_gui::Root().AddChild(ring, 0, {}, 1);
        // The names come from the skin itself, so count must not exceed the number of its
        // elements.
        const qzlist<qzstring>& names = qzguiskin_QuickLaunchIcon().element_names;
        for (int i = 0; i < count; ++i)
        {
            ring->AddIcon(names[static_cast<uint64_t>(i)], Text("Icon " + std::to_string(i)));
        }
        // Left closed so that a test can hide or change icons before the ring works out its places
        // on opening.
        ring->Close();
        return ring;
    }

    // Opens the ring and runs a frame.
    void Open(qzguiquicklaunch* ring)
    {
        ring->Open();
        Advance();
    }

    // The frame step, then the layout that the render step runs before drawing.
    void Advance()
    {
        // Sizes follow the pointer in the frame step and rectangles follow the sizes in the
        // layout, so the two calls must keep this order.
        gui.Advance(0.02);
        qztest_gui::Root().Update();
    }

    static void Discard(qzguiquicklaunch* ring)
    {
        // Taken off the root first, so that the root keeps no pointer to the deleted ring.
        qztest_gui::Root().RemoveChild(ring);
        delete ring;
    }

    // The index is not checked; it has to be below the number of icons added.
    static qzguiitem* Icon(const qzguiquicklaunch* ring, uint64_t index)
    {
        return ring->GetIconFrames()[index]->GetIcon();
    }

    // Where the icon frame's centre stands from the screen centre.
    static void CentreOffset(const qzguiiconframe* frame, double& dx, double& dy)
    {
        // Dividing by 2.0 keeps the half pixel of an odd width or height. The results are positive
        // to the right and upwards.
        const qzguiarea& r = frame->GetAbsoluteRect();
        dx = r.x + r.width / 2.0 - kScreenWidth / 2;
        dy = r.y + r.height / 2.0 - kScreenHeight / 2;
    }

    qzgui_testatlas icons;
};

// Turns a colour into an array that EXPECT_EQ can compare as a whole.
std::array<float, 4> QuickLaunchRgba(const qzvector4f& colour)
{
    return {colour.x, colour.y, colour.z, colour.w};
}

// Counts the clicks that the owner's action bound to an icon would get.
class click_counter : public qzguiobject
{
public:
    // Reached when the event 5 of an icon or choice is connected to event 5 of this object.
    void OnClick() override { ++clicks; }

    int clicks = 0;
};
} // namespace

TEST_F(qzguiquicklaunch_ring, EightIconsStandClockwiseOnACircleFromStraightAboveTheCentre)
{
    qzguiquicklaunch* ring = MakeRing(8);
    Open(ring);
    // The pointer takes shape 7 while the ring is open and goes back to 0 when it closes.
    EXPECT_EQ(qzgui_PointerShape, 7);
    const qzguiarea& screen = ring->GetAbsoluteRect();
    EXPECT_EQ(screen.x, 0);
    EXPECT_EQ(screen.y, 0);
    EXPECT_EQ(screen.width, kScreenWidth);
    EXPECT_EQ(screen.height, kScreenHeight);
    EXPECT_EQ(ring->GetCentreX(), kScreenWidth / 2);
    EXPECT_EQ(ring->GetCentreY(), kScreenHeight / 2);
    EXPECT_EQ(ring->GetShownCount(), 8.0f);
    // The radius grows with the number of shown icons: 8 × 22.28169 = 178.25. The circle is then
    // 1120 pixels round, which leaves 140 pixels of arc for each icon.
    EXPECT_NEAR(ring->GetRadius(), 178.25, 0.01);
    for (uint64_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        const qzguiiconframe* frame = ring->GetIconFrames()[i];
        EXPECT_TRUE(frame->IsShown());
        EXPECT_EQ(Icon(ring, i)->GetWidth(), 72);
        EXPECT_EQ(Icon(ring, i)->GetHeight(), 72);
        double dx = 0.0;
        double dy = 0.0;
        CentreOffset(frame, dx, dy);
        // Measured clockwise from straight up, so the sine gives x and the cosine gives y. Icon 0
        // stands at (0, 178.25) and icon 2, at 90 degrees, at (178.25, 0).
        const double angle = i * 2.0 * std::acos(-1.0) / 8.0;
        EXPECT_NEAR(dx, 178.25 * std::sin(angle), 1.5);
        EXPECT_NEAR(dy, 178.25 * std::cos(angle), 1.5);
    }
    double dx = 0.0;
    double dy = 0.0;
    CentreOffset(ring->GetIconFrames()[1], dx, dy);
    // Icon 1 stands at 45 degrees, so both offsets are about 126. This catches a circle that is
    // mirrored or turned the wrong way.
    EXPECT_GT(dx, 100.0); // up and to the right
    EXPECT_GT(dy, 100.0);
    // The labels are white, shadowed and let the pointer through.
    const qzguitext* caption = ring->GetIconFrames()[0]->GetCaption();
    EXPECT_EQ(caption->GetText(), Text("Icon 0"));
    EXPECT_EQ(QuickLaunchRgba(caption->GetColour()), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(caption->GetStyle(), 4);
    EXPECT_EQ(caption->GetHitMode(), 1);
}

TEST_F(qzguiquicklaunch_ring, AHiddenIconNeitherCountsNorTakesAPlace)
{
    qzguiquicklaunch* ring = MakeRing(8);
    // Hidden before the ring opens, so that the opening counts seven icons.
    ring->GetIconFrames()[2]->Close();
    Open(ring);
    EXPECT_EQ(ring->GetShownCount(), 7.0f);
    // Seven icons give a radius of about 155.97, smaller than the circle for eight.
    EXPECT_NEAR(ring->GetRadius(), 7 * 22.28169, 0.01);
    const double step = 2.0 * std::acos(-1.0) / 7.0;
    // Indices of the shown icons in ring order. Place and index part after the gap: icon 3 takes
    // place 2, at 2 × 51.43 = 102.86 degrees.
    const uint64_t shown[] = {0, 1, 3, 4, 5, 6, 7};
    for (uint64_t place = 0; place < 7; ++place)
    {
        SCOPED_TRACE(shown[place]);
        double dx = 0.0;
        double dy = 0.0;
        CentreOffset(ring->GetIconFrames()[shown[place]], dx, dy);
        EXPECT_NEAR(dx, ring->GetRadius() * std::sin(place * step), 1.5);
        EXPECT_NEAR(dy, ring->GetRadius() * std::cos(place * step), 1.5);
    }

    // Opened again with the icon back, it takes its place again.
    ring->Close();
    ring->GetIconFrames()[2]->Open();
    Open(ring);
    EXPECT_EQ(ring->GetShownCount(), 8.0f);
    double dx = 0.0;
    double dy = 0.0;
    CentreOffset(ring->GetIconFrames()[2], dx, dy);
    // Back at place 2 of 8, which is 90 degrees: straight to the right of the centre.
    EXPECT_NEAR(dx, 178.25, 1.5);
    EXPECT_NEAR(dy, 0.0, 1.5);
}

TEST_F(qzguiquicklaunch_ring, TheHoveredIconGrowsInFrontAndShrinksWhenThePointerMovesOn)
{
    qzguiquicklaunch* ring = MakeRing(8);
    Open(ring);
    qzguiiconframe* first = ring->GetIconFrames()[0];
    qzguiiconframe* third = ring->GetIconFrames()[2];
    // Aims at the icon in its resting size; it grows in the frame that follows.
    qztest_gui::Move(qztest_gui::CentreX(*Icon(ring, 0)), qztest_gui::CentreY(*Icon(ring, 0)));
    Advance();
    EXPECT_EQ(Icon(ring, 0)->GetWidth(), 128);
    EXPECT_EQ(Icon(ring, 0)->GetHeight(), 128);
    // The hovered frame moves to the front of both child lists, so that its larger icon lies over
    // its neighbours.
    EXPECT_EQ(ring->GetInnerFrame()->GetLayoutChildren()[0], first);
    EXPECT_EQ(ring->GetInnerFrame()->GetAllChildren()[0], first);
    // Mode 1 lets the pointer through the frame, so the hover falls on the icon itself; a resting
    // frame has mode 4.
    EXPECT_EQ(first->GetHitMode(), 1);
    // Still centred on its place on the circle.
    double dx = 0.0;
    double dy = 0.0;
    CentreOffset(first, dx, dy);
    EXPECT_NEAR(dx, 0.0, 1.5);
    EXPECT_NEAR(dy, 178.25, 1.5);
    // The pointer now rests on the enlarged icon itself, which keeps it enlarged.
    qztest_gui::Move(qztest_gui::CentreX(*Icon(ring, 0)) + 50, qztest_gui::CentreY(*Icon(ring, 0)) + 50);
    // The pointer is 50 pixels off the centre on both axes. That is outside the resting icon,
    // which reaches 36, but inside the enlarged one, which reaches 64.
    EXPECT_EQ(qzgui_Hover, Icon(ring, 0));
    EXPECT_EQ(Icon(ring, 0)->GetWidth(), 128);

    qztest_gui::Move(qztest_gui::CentreX(*Icon(ring, 2)), qztest_gui::CentreY(*Icon(ring, 2)));
    Advance();
    // Growing the new icon must also undo the old one, in size and in the frame's hit mode, so
    // that just one is large at a time.
    EXPECT_EQ(Icon(ring, 0)->GetWidth(), 72);
    EXPECT_EQ(first->GetHitMode(), 4);
    EXPECT_EQ(Icon(ring, 2)->GetWidth(), 128);
    EXPECT_EQ(ring->GetInnerFrame()->GetLayoutChildren()[0], third);
    for (uint64_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(Icon(ring, i)->GetWidth(), i == 2 ? 128 : 72) << i;
    }
}

TEST_F(qzguiquicklaunch_ring, AClickOnAnIconRunsItsActionOnceAndClosesTheRing)
{
    qzguiquicklaunch* ring = MakeRing(3);
    auto* action = new click_counter;
    qztest_gui::Root().AttachChild(action);
    // Passes the icon's event 5 on to the counter as its own event 5, the way an owner's action is
    // bound.
    qzguiobject_Connect(Icon(ring, 1), 5, action, 5);
    Open(ring);
    // Hovering first enlarges the icon, so that the size check after the click shows that closing
    // shrank it.
    qztest_gui::Move(qztest_gui::CentreX(*Icon(ring, 1)), qztest_gui::CentreY(*Icon(ring, 1)));
    Advance();
    qztest_gui::Click(*Icon(ring, 1));
    // Exactly one: the click both runs the action and closes the ring, and must not be delivered
    // twice on the way.
    EXPECT_EQ(action->clicks, 1);
    EXPECT_FALSE(ring->IsShown());
    EXPECT_EQ(qzgui_PointerShape, 0);
    // Closing shrinks the hovered icon for the next opening.
    EXPECT_EQ(Icon(ring, 1)->GetWidth(), 72);
    EXPECT_EQ(ring->GetIconFrames()[1]->GetHitMode(), 4);
}

TEST_F(qzguiquicklaunch_ring, AClickOrRightPressOnEmptySpaceClosesTheRingAndRestoresThePointer)
{
    qzguiquicklaunch* ring = MakeRing(8);
    // Press and release codes for the left and the right button.
    const int32_t kinds[][2] = {{kGuiMouseLeftDown, kGuiMouseLeftUp}, {kGuiMouseRightDown, kGuiMouseRightUp}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind[0]);
        // The second pass opens the same ring again, which also shows that closing leaves it
        // usable.
        Open(ring);
        ASSERT_TRUE(ring->IsShown());
        qztest_gui::Move(20, 20);
        // The ring covers the whole screen, so a point away from the icons hits the ring itself
        // and not something behind it.
        EXPECT_EQ(qzgui_Hover, ring);
        EXPECT_EQ(qzgui_PointerShape, 7);
        qzgui_MouseInput(kind[0], 20, 20, 0, 0);
        qzgui_MouseInput(kind[1], 20, 20, 0, 0);
        EXPECT_FALSE(ring->IsShown());
        EXPECT_EQ(qzgui_PointerShape, 0);
        Advance();
    }
}

TEST_F(qzguiquicklaunch_ring, TheWheelIsSwallowedOverTheRingAndItsIcons)
{
    qzguiquicklaunch* ring = MakeRing(2);
    Open(ring);
    EXPECT_EQ(ring->OnMouseWheel(120), 1);
    EXPECT_EQ(Icon(ring, 0)->OnMouseWheel(120), 1); // climbs to the ring
    qztest_gui::Move(20, 20);
    // The same check through the real input entry point; the result 1 says the input was used, so
    // it goes no further.
    EXPECT_EQ(qzgui_MouseInput(kGuiMouseWheel, 20, 20, 120, 0), 1);
    EXPECT_TRUE(ring->IsShown());
}

TEST_F(qzguiquicklaunch_ring, IconsShowTheSkinElementOfTheirNameAndUnknownNamesTheFirst)
{
    qzguiquicklaunch* ring = new qzguiquicklaunch;
    qztest_gui::Root().AddChild(ring, 0, {}, 1);
    ring->AddIcon(Text("wind"), Text("Wind"));
    ring->AddIcon(Text("no such icon"), Text("?"));
    ring->AddIcon(Text("challenges"), Text("Challenges"));
    ring->AddIcon(Text("WIND"), Text("Case counts"));
    EXPECT_EQ(ring->GetNames().count, 4u);
    EXPECT_EQ(ring->GetNames()[1], Text("no such icon"));
    // The names match exactly, including case, so "WIND" falls back to element 0 just as the
    // unknown name does.
    const int32_t elements[] = {4, 0, 12, 0};
    for (uint64_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Icon(ring, i)->GetSkinElement(), elements[i]) << i;
    }
    EXPECT_EQ(qzguiskin_QuickLaunchIcon().element_names[0], Text("load_model"));

    // The regions drawn: the unknown name's is load_model's, at the left of the small atlas.
    const qzguitexturematrix* matrix = Icon(ring, 1)->GetBlockStructure()->GetMatrix();
    ASSERT_NE(matrix, nullptr);
    // The drawn regions must differ as the atlas places do: load_model starts at x = 0 and wind at
    // x = 32.
    EXPECT_EQ(matrix->GetRegion(Icon(ring, 1)->GetSkinElement(), 0).x[0], 0);
    EXPECT_EQ(matrix->GetRegion(Icon(ring, 0)->GetSkinElement(), 0).x[0], 32);

    auto* icon = dynamic_cast<qzguiquicklaunchicon*>(Icon(ring, 0));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetSizing(0), 0);
    EXPECT_EQ(icon->GetNaturalWidth(), 72);
    EXPECT_EQ(icon->GetHitMode(), 2);
    EXPECT_EQ(icon->GetPointerShape(), 7);
    EXPECT_EQ(icon->shadow_x, 1.0f);
    EXPECT_EQ(icon->shadow_y, -1.0f);
    EXPECT_EQ(QuickLaunchRgba(icon->shadow_colour), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.4f}));
    const qzguiiconframe* frame = ring->GetIconFrames()[0];
    // The last frame is the one added most recently, not the last one that had a known name.
    EXPECT_EQ(ring->GetLastIconFrame(), ring->GetIconFrames()[3]);
    EXPECT_EQ(frame->GetLayoutMode(), 4);
    EXPECT_EQ(frame->GetHitMode(), 4);
    EXPECT_EQ(frame->GetFocusMode(), 0);
    EXPECT_EQ(frame->GetPointerShape(), 7);
}

TEST_F(qzguiquicklaunch_ring, WithoutShownIconsTheRingOpensEmptyAndStillCloses)
{
    // A ring with no icons and one whose icons are all hidden must behave the same.
    for (int count : {0, 2})
    {
        SCOPED_TRACE(count);
        qzguiquicklaunch* ring = MakeRing(count);
        for (qzguiiconframe* frame : ring->GetIconFrames())
        {
            frame->Close();
        }
        Open(ring);
        EXPECT_EQ(ring->GetShownCount(), 0.0f);
        // No shown icons gives a radius of exactly 0, so placing them must not depend on a count
        // above zero.
        EXPECT_EQ(ring->GetRadius(), 0.0f);
        qztest_gui::Click(*ring);
        EXPECT_FALSE(ring->IsShown());
        // Removed at the end of each pass so that the next ring is alone on the root.
        Discard(ring);
    }
}

TEST_F(qzguiquicklaunch_ring, TheGlobalRingIsTheOneMadeLastUntilItGoes)
{
    qzguiquicklaunch* first = MakeRing(0);
    EXPECT_EQ(qzgui_QuickLaunch, first);
    qzguiquicklaunch* second = MakeRing(0);
    EXPECT_EQ(qzgui_QuickLaunch, second);
    // Deleting the older ring must leave the global pointer alone, since it already points to the
    // newer one.
    Discard(first);
    EXPECT_EQ(qzgui_QuickLaunch, second);
    Discard(second);
    // Deleting the ring that the pointer names must clear it, or later calls would reach a deleted
    // object.
    EXPECT_EQ(qzgui_QuickLaunch, nullptr);
}

TEST_F(qzguiquicklaunch_ring, AFourChoiceIconStaysEnlargedOverItsChoicesAndAChoiceClickCloses)
{
    qzgui_FillFourChoicePopup(Text("wind"), Text("Nobody's")); // no ring yet: nothing happens
    qzguiquicklaunch* ring = MakeRing(2);
    // Adds to the global ring, here the one just made. Its two icons have the indices 0 and 1, so
    // the new one is icon 2.
    qzgui_FillFourChoicePopup(Text("camera_mode"), Text("Camera Mode"));
    ASSERT_EQ(ring->GetIconFrames().count, 3u);
    EXPECT_EQ(ring->GetNames()[2], Text("camera_mode"));
    EXPECT_EQ(ring->GetLastIconFrame(), ring->GetIconFrames()[2]);
    // An ordinary icon's frame rests in hit mode 4; the frame with choices uses 2.
    EXPECT_EQ(ring->GetLastIconFrame()->GetHitMode(), 2);
    EXPECT_EQ(Icon(ring, 2)->GetSkinElement(), 5);
    auto* action = new click_counter;
    qztest_gui::Root().AttachChild(action);
    // Only choice 3 is connected, so the counter shows that the click reached that choice.
    qzguiobject_Connect(ring->GetChoice(3), 5, action, 5);
    Open(ring);

    // Two rows of two over the icon, the first row above the second, neighbours overlapping by a pixel.
    qzguipulldownselector* choices[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        choices[i] = ring->GetChoice(i);
        ASSERT_NE(choices[i], nullptr);
        EXPECT_EQ(choices[i]->GetFocusMode(), 0);
        EXPECT_EQ(choices[i]->GetPointerShape(), 7);
    }
    // Valid choices are 0 to 3; an index on either side gives null.
    EXPECT_EQ(ring->GetChoice(4), nullptr);
    EXPECT_EQ(ring->GetChoice(-1), nullptr);
    qztest_gui::Move(qztest_gui::CentreX(*Icon(ring, 2)), qztest_gui::CentreY(*Icon(ring, 2)));
    Advance();
    // The choices' rectangles are read only after this, because they are compared with the
    // enlarged icon's edges.
    ASSERT_EQ(Icon(ring, 2)->GetWidth(), 128);
    const qzguiarea& a = choices[0]->GetAbsoluteRect();
    const qzguiarea& b = choices[1]->GetAbsoluteRect();
    const qzguiarea& c = choices[2]->GetAbsoluteRect();
    EXPECT_GT(a.width, 0);
    EXPECT_GT(a.height, 0);
    EXPECT_EQ(a.y, b.y);
    // The minus 1 is the shared pixel column: the second choice starts on the last column of the
    // first.
    EXPECT_EQ(b.x, a.x + a.width - 1);
    // y grows upwards, so the smaller y of the third choice puts it in the lower row.
    EXPECT_LT(c.y, a.y);
    EXPECT_EQ(c.x, a.x);
    const qzguiarea& iconRect = Icon(ring, 2)->GetAbsoluteRect();
    // 5 pixels in from the icon's top and bottom edges, give or take the overlap.
    EXPECT_NEAR(a.y + a.height, iconRect.y + iconRect.height - 5, 1);
    // The lower row's bottom edge mirrors the upper row's top edge, 5 pixels inside the icon.
    EXPECT_NEAR(c.y, iconRect.y + 5, 1);
    EXPECT_GE(a.x, iconRect.x + 5);

    // Moving onto a choice and over it keeps the icon enlarged.
    for (int step = 0; step < 3; ++step)
    {
        // The hover moves from the icon to a choice on top of it, which would shrink an ordinary
        // icon. Shifting by 0, 1 and 2 pixels repeats the check for movement within the choice.
        qztest_gui::Move(qztest_gui::CentreX(*choices[3]) + step, qztest_gui::CentreY(*choices[3]));
        Advance();
        EXPECT_EQ(qzgui_Hover, choices[3]);
        EXPECT_EQ(Icon(ring, 2)->GetWidth(), 128);
    }
    qztest_gui::Click(*choices[3]);
    EXPECT_EQ(action->clicks, 1);
    EXPECT_FALSE(ring->IsShown());
    // Closing shrinks the icon even though the pointer was on the choice and not on the icon
    // itself.
    EXPECT_EQ(Icon(ring, 2)->GetWidth(), 72);
}
