/*
 * Checks the gui's class skins at three levels: the numbers and names in the records, the atlas
 * regions those names resolve to in each state, and the size and draws an item gets from the
 * result. Most atlas tests copy a class skin first, then load a small atlas, and read the matrix
 * straight after the load, with no resolving call in between. SkinnedItem carries such a copy into
 * ApplySkin and Draw. The drawing tests also share the globals qzgui_Root and qzgui_ShowFocus,
 * which they put back when done.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiblockstructure.h"
#include "gui/base/qzguiitem.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitexturematrix.h"
#include "gui/qzgui_testatlas.h"
#include "gui/qzgui_testdraw.h"
#include "support/qztest_gui.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Keeps the low byte of each UTF-16 unit, so the result equals the input for ASCII, which is what
// the skin and look names compared here consist of. A unit such as U+0142 would come out as 0x42,
// the letter B.
std::string Utf8(const qzstring& text)
{
    std::string result;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        result += static_cast<char>(text[i]);
    }
    return result;
}

// A fresh skin with a class skin's numbers and element list. The class skins live for the whole program and keep
// what earlier atlases filled in, so each test resolves its own copy against its own atlas.
std::unique_ptr<qzguiskin> CopyOf(const qzguiskin& skin)
{
    return std::make_unique<qzguiskin>(skin.type_name, skin.element_names, skin.pointer_shape, skin.preferred_width,
                                       skin.preferred_height, skin.outer_margin, skin.padding, skin.hit_threshold,
                                       skin.element_names.count);
}

// Lets a test choose the skin and change it between two ApplySkin calls on the same item. The
// pointer is not owned: the skin has to outlive the item, which the tests get by declaring the
// skin first.
class SkinnedItem : public qzguiitem
{
public:
    // Null falls back to the base class, so the root items below can stay without a skin of their
    // own.
    const qzguiskin& GetSkin() const override { return skin != nullptr ? *skin : qzguiitem::GetSkin(); }

    const qzguiskin* skin = nullptr;
};

// Ignores the coordinates, which makes each pixel the same grey with alpha 255, so no part of a
// test cell is transparent.
std::array<uint8_t, 4> Opaque(int32_t, int32_t)
{
    return {200, 200, 200, 255};
}

// One 8 × 8 cell a region, side by side from x = 0, in a 128 × 8 atlas; a region's x tells which one was taken.
struct Strip
{
    explicit Strip(const std::vector<std::string>& regions)
        : atlas(128, 8, Opaque)
    {
        std::vector<qzguitextureinfo> rows;
        for (size_t i = 0; i < regions.size(); ++i)
        {
            // Cell i starts at 8 * i, so the fourth name lies at x = 24. The atlas is 128 wide and
            // holds 16 such cells; a longer list would run past its edge.
            rows.push_back(atlas.Row(regions[i], 0, 0, static_cast<int32_t>(8 * i), 0, 8, 8));
        }
        loaded = atlas.Load(rows);
    }

    qzgui_testatlas atlas;
    // Kept for the test to assert on, because the ASSERT macros return from the function and
    // cannot be used in a constructor.
    bool loaded = false;
};

// The x of the region drawing element e in state s; -1 when there is none.
int32_t SkinRegionX(const qzguiskin& skin, int32_t e, int32_t s)
{
    // The valid flag has to be read before x: the first cell also starts at 0, so x alone could
    // not tell an empty region from the first name. -1 lies outside the range of cell positions.
    const qzguiregion& region = skin.texture_matrix->GetRegion(e, s);
    return region.valid != 0 ? region.x[0] : -1;
}
} // namespace

TEST(qzguiskin, GetAllListsTheClassSkinsInTableOrderThenTheDefault)
{
    struct Row
    {
        // A pointer to the accessor, not its result, so the loop can call it and compare the
        // address with the list entry. Equal contents in two separate objects would fail the test.
        const qzguiskin& (*accessor)();
        const char* typeName;
        uint64_t listSize;
        uint64_t looks; // names the matrix takes
    };

    // clang-format off
    const Row rows[] = {
        {qzguiskin_Arrow, "qzguiarrow", 6, 4}, {qzguiskin_Box, "qzguibox", 6, 1},
        {qzguiskin_Button, "qzguibutton", 6, 2}, {qzguiskin_CheckBox, "qzguicheckbox", 6, 2},
        {qzguiskin_Check, "qzguicheck", 6, 2}, {qzguiskin_WindowButton, "qzguiwindowbutton", 6, 4},
        {qzguiskin_DownFrame, "qzguidownframe", 6, 1}, {qzguiskin_EditBox, "qzguieditbox", 6, 1},
        {qzguiskin_Flat, "qzguiflat", 6, 2}, {qzguiskin_FrameBox, "qzguiframebox", 6, 1},
        {qzguiskin_ListBoxPullDown, "qzguilistboxpulldown", 6, 1}, {qzguiskin_MainFrame, "qzguimainframe", 6, 1},
        {qzguiskin_MenuSelector, "qzguimenuselector", 6, 3},
        {qzguiskin_PullDownSelector, "qzguipulldownselector", 6, 2}, {qzguiskin_MenuBar, "qzguimenubar", 6, 1},
        {qzguiskin_NodeBox, "qzguinodebox", 6, 3}, {qzguiskin_NodeLine, "qzguinodeline", 6, 1},
        {qzguiskin_PivotPoint, "qzguipivotpoint", 6, 2}, {qzguiskin_KeyIcon, "qzguikeyicon", 6, 1},
        {qzguiskin_ButtonIcon, "qzguibuttonicon", 6, 1}, {qzguiskin_PullDown, "qzguipulldown", 6, 1},
        {qzguiskin_RadioButton, "qzguiradiobutton", 6, 2}, {qzguiskin_ScrollButton, "qzguiscrollbutton", 6, 0},
        {qzguiskin_ScrollSliderX, "qzguiscrollsliderx", 6, 1}, {qzguiskin_ScrollBarX, "qzguiscrollbarx", 6, 1},
        {qzguiskin_ScrollSliderY, "qzguiscrollslidery", 6, 1}, {qzguiskin_ScrollBarY, "qzguiscrollbary", 6, 1},
        {qzguiskin_SelectorFrame, "qzguiselectorframe", 7, 2}, {qzguiskin_SeparatorH, "qzguiseparatorh", 6, 1},
        {qzguiskin_SlideBarX, "qzguislidebarx", 6, 1}, {qzguiskin_SlideBarY, "qzguislidebary", 6, 1},
        {qzguiskin_SliderButtonX, "qzguisliderbuttonx", 6, 4}, {qzguiskin_SliderButtonY, "qzguisliderbuttony", 6, 2},
        {qzguiskin_TitleBar, "qzguititlebar", 6, 1}, {qzguiskin_ToolBar, "qzguitoolbar", 6, 1},
        {qzguiskin_UpFrame, "qzguiupframe", 6, 1}, {qzguiskin_ValueBar, "qzguivaluebar", 8, 4},
        {qzguiskin_Window, "qzguiwindow", 6, 1}, {qzguiskin_WhiteBox, "qzguiwhitebox", 6, 1},
        {qzguiskin_Tab, "qzguitab", 8, 8}, {qzguiskin_RecordIcon, "qzguirecordicon", 6, 4},
        {qzguiskin_QuickLaunchIcon, "qzguiquicklaunchicon", 16, 13}, {qzguiskin::Default, "", 6, 0},
    };
    // clang-format on
    const qzlist<const qzguiskin*>& all = qzguiskin_GetAll();
    // An assertion that stops the test, because the loop uses the index of the list to read the
    // table as well.
    ASSERT_EQ(all.count, std::size(rows));
    // Pins the number itself, so a skin added to both the list and the table still has to be
    // counted here.
    ASSERT_EQ(all.count, 43u);
    const qzlist<qzguitexturematrix*>& registry = qzguitexturematrix_Registry();
    for (uint64_t i = 0; i < all.count; ++i)
    {
        const Row& row = rows[i];
        const qzguiskin& skin = *all[i];
        SCOPED_TRACE(row.typeName);
        EXPECT_EQ(&row.accessor(), &skin);
        EXPECT_EQ(Utf8(skin.type_name), row.typeName);
        EXPECT_EQ(skin.element_names.count, row.listSize);
        EXPECT_EQ(skin.texture_matrix->GetElementNames().count, row.looks);
        for (uint64_t k = 0; k < skin.element_names.count; ++k)
        {
            // The names fill the front of the list and the rest is empty. qzguiquicklaunchicon has
            // 16 entries and 13 looks, so 0 to 12 must hold a name and 13 to 15 must not; a gap in
            // the middle fails too.
            EXPECT_EQ(skin.element_names[k].IsEmpty(), k >= row.looks) << k;
        }
        EXPECT_GE(skin.pointer_shape, 0);
        // The shape is an index into the pointer names, of which there are twelve, so 11 is the
        // highest value a record may hold.
        EXPECT_LT(skin.pointer_shape, static_cast<int32_t>(qzguiskin_PointerNames().count));
        EXPECT_GE(skin.hit_threshold, 0);
        EXPECT_LE(skin.hit_threshold, 255);
        bool registered = false;
        for (uint64_t m = 0; m < registry.count; ++m)
        {
            // Searches the whole registry by address and accepts the matrix at any position, since
            // the order there is not part of the check.
            registered = registered || registry[m] == skin.texture_matrix.get();
        }
        EXPECT_TRUE(registered);
    }
}

TEST(qzguiskin, RecordsKeepTheirClassNumbers)
{
    struct Row
    {
        const qzguiskin& skin;
        // A width or height of -1 leaves that side to the look. The x slide bar asks for 160 and
        // -1, and with a cell of 20 × 7 the item becomes 160 × 7, as the ApplySkin test below
        // shows.
        int32_t pointer, width, height;
        qzguimargin margin, padding;
        int32_t threshold;
        const char* firstLook;
    };

    // The type name does not decide the look: the white box has its own record but draws with
    // "editbox", the same first look as the edit box.
    const Row rows[] = {
        {qzguiskin_Button(), 0, -1, -1, {2, 2, 2, 2}, {14, 16, 0, 1}, 150, "button"},
        {qzguiskin_EditBox(), 5, -1, -1, {0, 0, 0, 0}, {1, 1, 1, 1}, 50, "editbox"},
        {qzguiskin_FrameBox(), 0, -1, -1, {-1, -1, 12, -1}, {8, 8, 4, 8}, 50, "framebox"},
        {qzguiskin_TitleBar(), 6, -1, -1, {0, 0, 0, -1}, {6, 6, 2, 2}, 100, "titlebar"},
        {qzguiskin_ScrollButton(), 7, 19, 19, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, ""},
        {qzguiskin_ScrollBarY(), 7, -1, -1, {0, 0, 0, 0}, {0, 0, 1, -1}, 150, "scrollbary"},
        {qzguiskin_SlideBarX(), 0, 160, -1, {0, 0, 0, 0}, {0, 2, 0, 0}, 1, "slidebarx"},
        {qzguiskin_SlideBarY(), 0, -1, 160, {0, 0, 0, 0}, {0, 0, 3, 3}, 1, "slidebary"},
        {qzguiskin_SliderButtonX(), 0, -1, -1, {0, 0, -1, 1}, {0, 0, 0, 0}, 100, "sliderbuttonx"},
        {qzguiskin_Check(), 0, -1, -1, {2, 2, 2, 0}, {0, 0, 0, 0}, 1, "check"},
        {qzguiskin_WhiteBox(), 0, -1, -1, {0, 0, 0, 0}, {1, 1, 1, 1}, 50, "editbox"},
        {qzguiskin_Tab(), 0, -1, -1, {0, 0, 2, 2}, {10, 10, 3, 3}, 100, "tab_left_i"},
        {qzguiskin::Default(), 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Utf8(row.skin.type_name));
        EXPECT_EQ(row.skin.pointer_shape, row.pointer);
        EXPECT_EQ(row.skin.preferred_width, row.width);
        EXPECT_EQ(row.skin.preferred_height, row.height);
        EXPECT_EQ(row.skin.outer_margin, row.margin);
        EXPECT_EQ(row.skin.padding, row.padding);
        EXPECT_EQ(row.skin.hit_threshold, row.threshold);
        // Reading entry 0 is valid for skins without looks too, as their lists still hold six
        // empty names; those rows expect an empty string.
        EXPECT_EQ(Utf8(row.skin.element_names[0]), row.firstLook);
    }
    EXPECT_EQ(Utf8(qzguiskin_Tab().element_names[7]), "tab");
    EXPECT_EQ(Utf8(qzguiskin_QuickLaunchIcon().element_names[12]), "challenges");
}

TEST(qzguiskin, PointerNamesAreTheOnesTheGuiBuildsItsPointerMatrixOver)
{
    const qzlist<qzstring>& names = qzguiskin_PointerNames();
    ASSERT_EQ(names.count, 12u);
    // The position matters more than the name, because skins store the index: the edit box has 5
    // and gets the text pointer, the title bar 6 and gets the hand, the scroll button 7 and gets
    // the finger.
    EXPECT_EQ(Utf8(names[0]), "mousepointer_standard");
    EXPECT_EQ(Utf8(names[5]), "mousepointer_text");
    EXPECT_EQ(Utf8(names[6]), "mousepointer_hand");
    EXPECT_EQ(Utf8(names[7]), "mousepointer_finger");
    EXPECT_EQ(Utf8(names[11]), "mousepointer_cam");

    // Building the gui creates the pointer matrix, so the global is read after this line and while
    // the object lives.
    qztest_gui gui;
    ASSERT_NE(qzgui_PointerMatrix, nullptr);
    const qzlist<qzstring>& built = qzgui_PointerMatrix->GetElementNames();
    ASSERT_EQ(built.count, names.count);
    for (uint64_t i = 0; i < names.count; ++i)
    {
        EXPECT_EQ(Utf8(built[i]), Utf8(names[i]));
    }
}

TEST(qzguiskin, ButtonLooksFallBackStateByState)
{
    const auto skin = CopyOf(qzguiskin_Button());
    const Strip strip({"button", "button_disabled", "button_click", "button_focus"});
    ASSERT_TRUE(strip.loaded);
    // normal, disabled, over, down, click, inactive, focus
    const int32_t expected[7] = {0, 8, 0, 0, 16, 0, 24};
    // The strip puts disabled at 8, click at 16 and focus at 24. Over, down and inactive have no
    // region of their own and take the normal one at 0.
    for (int32_t s = 0; s < 7; ++s)
    {
        EXPECT_EQ(SkinRegionX(*skin, 0, s), expected[s]) << "state " << s;
        // The fallback runs between the states of one element and does not borrow from a
        // neighbour, so the second element stays empty in all seven states.
        EXPECT_EQ(SkinRegionX(*skin, 1, s), -1) << "button_default has no regions; state " << s;
    }
}

TEST(qzguiskin, WithoutAFocusLookTheItemOutlinesItself)
{
    SkinnedItem root;
    // The global points at a local object, so the last line of the test has to clear it before
    // root goes away.
    qzgui_Root = &root;
    for (const bool withFocusLook : {true, false})
    {
        SCOPED_TRACE(withFocusLook);
        const auto skin = CopyOf(qzguiskin_Button());
        std::vector<std::string> regions = {"button"};
        if (withFocusLook)
        {
            regions.push_back("button_focus");
        }
        const Strip strip(regions);
        ASSERT_TRUE(strip.loaded);
        // Focus is the state that does not fall back to the normal look. The empty region is what
        // lets the item tell that it must draw an outline instead.
        EXPECT_EQ(SkinRegionX(*skin, 0, qzguiitem::kFocus), withFocusLook ? 8 : -1);

        SkinnedItem item;
        item.skin = skin.get();
        item.ApplySkin();
        item.SetClipRect({0, 0, 100, 100});
        item.SetActive(true);
        item.Show();
        item.SetFocusMode(1);
        item.MarkFocusPath(1);
        qzgui_ShowFocus = 1;
        qzgui_testdraw draw;
        item.Draw();
        // Turned off right after the draw, since the flag is global and would otherwise carry over
        // into the next round and into other tests.
        qzgui_ShowFocus = 0;
        const auto draws = draw.Draws();
        ASSERT_GE(draws.size(), 2u);
        EXPECT_EQ(draws[0].call, "gl_DrawStreamedIndexedLayout3");
        if (withFocusLook)
        {
            // The skin, then the focus look from u = 8/128.
            ASSERT_EQ(draws.size(), 2u);
            EXPECT_EQ(draws[1].call, "gl_DrawStreamedIndexedLayout3");
            ASSERT_FALSE(draws[1].vertices.empty());
            EXPECT_FLOAT_EQ(draws[1].vertices[0].attribute4[0], 8.0f / 128.0f);
        }
        else
        {
            // The skin, then the outline in lines.
            for (size_t i = 1; i < draws.size(); ++i)
            {
                // The number of line draws is left open; what counts is that none of them is a
                // textured quad.
                EXPECT_EQ(draws[i].call, "gl_DrawStreamedLayout1") << i;
            }
        }
    }
    qzgui_Root = nullptr;
}

TEST(qzguiskin, PressedCheckBoxShowsTheClickLookThenFallsBackWhenThePointerLeaves)
{
    const auto skin = CopyOf(qzguiskin_CheckBox());
    const Strip strip({"checkbox", "checkbox_click"});
    ASSERT_TRUE(strip.loaded);
    SkinnedItem item;
    item.skin = skin.get();
    item.ApplySkin();
    item.Show();

    item.OnPointerEnter();
    item.OnLeftDown();
    ASSERT_EQ(item.GetState(), qzguiitem::kClick);
    EXPECT_EQ(SkinRegionX(*skin, item.GetSkinElement(), item.GetState()), 8);
    // The button is still held when the pointer leaves, so the state becomes down and not normal.
    // The strip has no down region, and the lookup ends at the normal look at 0.
    item.OnPointerLeave();
    ASSERT_EQ(item.GetState(), qzguiitem::kDown);
    EXPECT_EQ(SkinRegionX(*skin, item.GetSkinElement(), item.GetState()), 0);
}

TEST(qzguiskin, StateSuffixesMatchWholeNamesOnTheRealElementLists)
{
    const auto pivot = CopyOf(qzguiskin_PivotPoint());
    const auto slider = CopyOf(qzguiskin_SliderButtonX());
    const auto check = CopyOf(qzguiskin_CheckBox());
    // One atlas serves three skins at once. By position the names lie at 0, 8, 16, 24, 32, 40 and
    // 48, which gives the numbers expected below.
    const Strip strip({"pivotpoint", "pivotpoint_selected", "pivotpoint_selected_focus", "sliderbuttonx",
                       "sliderbuttonx_round", "sliderbuttonx_round_disabled", "Checkbox"});
    ASSERT_TRUE(strip.loaded);
    EXPECT_EQ(SkinRegionX(*pivot, 1, qzguiitem::kFocus), 16);
    // "pivotpoint_selected_focus" begins with this element's name and ends in the focus suffix,
    // yet belongs to element 1. Matching by prefix would wrongly give 16 here.
    EXPECT_EQ(SkinRegionX(*pivot, 0, qzguiitem::kFocus), -1);
    EXPECT_EQ(SkinRegionX(*pivot, 0, qzguiitem::kNormal), 0);
    EXPECT_EQ(SkinRegionX(*pivot, 1, qzguiitem::kNormal), 8);
    EXPECT_EQ(SkinRegionX(*slider, 2, qzguiitem::kDisabled), 40);
    EXPECT_EQ(SkinRegionX(*slider, 2, qzguiitem::kNormal), 32);
    EXPECT_EQ(SkinRegionX(*slider, 0, qzguiitem::kDisabled), 24); // its own normal look, by fallback
    EXPECT_EQ(SkinRegionX(*slider, 0, qzguiitem::kNormal), 24);
    for (int32_t s = 0; s < 7; ++s)
    {
        EXPECT_EQ(SkinRegionX(*check, 0, s), -1) << "state " << s;
    }
    // "Checkbox" differs from "checkbox" in its first letter alone, so names are compared with
    // their case and the matrix stays unresolved.
    EXPECT_FALSE(check->texture_matrix->IsResolved());
}

TEST(qzguiskin, ApplySkinTakesFixedSizesAndKeepsTheBlockOfASkinWithoutLooks)
{
    const auto button = CopyOf(qzguiskin_Button());
    const auto barX = CopyOf(qzguiskin_SlideBarX());
    const auto barY = CopyOf(qzguiskin_SlideBarY());
    qzgui_testatlas atlas(64, 16, Opaque);
    // The three cells differ in both width and height, so a size read from an item shows which
    // cell, or which record number, it came from.
    ASSERT_TRUE(atlas.Load({atlas.Row("button", 0, 0, 0, 0, 12, 10), atlas.Row("slidebarx", 0, 0, 16, 0, 20, 7),
                            atlas.Row("slidebary", 0, 0, 40, 0, 5, 9)}));

    SkinnedItem item;
    item.skin = button.get();
    item.ApplySkin();
    const qzguiblockstructure* block = item.GetBlockStructure();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(item.GetWidth(), 12);
    item.skin = &qzguiskin_ScrollButton();
    item.ApplySkin();
    // Compares addresses: the scroll button has no looks to build a block from, so the item keeps
    // the button's block while size, pointer shape and threshold already come from the new skin.
    EXPECT_EQ(item.GetBlockStructure(), block);
    EXPECT_EQ(item.GetWidth(), 19);
    EXPECT_EQ(item.GetHeight(), 19);
    EXPECT_EQ(item.GetPointerShape(), 7);
    EXPECT_EQ(item.GetAlphaThreshold(), 0);

    struct Case
    {
        const qzguiskin* skin;
        int32_t width, height;
    };

    // One side comes from the record and the other from the cell: the x bar takes 160 and the
    // cell's height 7, the y bar the cell's width 5 and 160.
    for (const Case& c : {Case{barX.get(), 160, 7}, Case{barY.get(), 5, 160}})
    {
        SCOPED_TRACE(Utf8(c.skin->type_name));
        SkinnedItem bar;
        bar.skin = c.skin;
        bar.ApplySkin();
        EXPECT_EQ(bar.GetWidth(), c.width);
        EXPECT_EQ(bar.GetHeight(), c.height);
        EXPECT_EQ(bar.GetPadding(), c.skin->padding);
    }
}

TEST(qzguiskin, SkinWithoutANormalLookStaysEmptyAndItsItemDrawsNothing)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> regions;
        bool warns; // a matrix without a single cell gives a block of extent 0
    };

    // Neither case has a region named exactly "button". The second has cells for other states,
    // which is enough to avoid the warning but not to resolve the skin or give it a size.
    const Case cases[] = {
        {"no region of the skin", {"buttonx", "Button"}, true},
        {"other states only", {"button_over", "button_click"}, false},
    };
    SkinnedItem root;
    qzgui_Root = &root;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto skin = CopyOf(qzguiskin_Button());
        const Strip strip(c.regions);
        ASSERT_TRUE(strip.loaded);
        const qzguitexturematrix& matrix = *skin->texture_matrix;
        EXPECT_FALSE(matrix.IsResolved());
        EXPECT_EQ(SkinRegionX(*skin, 0, qzguiitem::kNormal), -1);
        EXPECT_EQ(SkinRegionX(*skin, 0, qzguiitem::kDown), -1); // nothing filled from the over look
        EXPECT_EQ(SkinRegionX(*skin, 0, qzguiitem::kDisabled), -1);
        EXPECT_EQ(matrix.GetTotalWidth(), 0);
        EXPECT_EQ(matrix.GetTotalHeight(), 0);

        SkinnedItem item;
        item.skin = skin.get();
        // Starts capturing just before ApplySkin, so the text searched below holds the messages of
        // that call and not those of the atlas load.
        const qztest_logcapture log;
        item.ApplySkin();
        EXPECT_EQ(log.Contains("WARNING:  tried to create Blockstructure of extent 0 in 'button'."), c.warns)
            << log.GetText();
        EXPECT_EQ(item.GetWidth(), 0);
        EXPECT_EQ(item.GetHeight(), 0);
        item.SetClipRect({0, 0, 100, 100});
        item.SetActive(true);
        item.Show();
        // Gives the item a real size, and it is also shown, active and inside the clip rectangle,
        // so the empty skin is what remains to explain why nothing is drawn.
        item.SetSize(20, 20);
        qzgui_testdraw draw;
        item.Draw();
        EXPECT_TRUE(draw.Draws().empty()) << draw.Draws().size();
    }
    qzgui_Root = nullptr;
}
