/*
 * Builds one table of GUI skins and hands out const references into it by enum position. The first
 * skin accessor to run constructs every row together: a row's literals become strings, its name
 * list is padded, and a texture matrix is made over the finished list. The list returned by
 * qzguiskin_GetAll holds pointers into the same table, so a skin reached by accessor and by list
 * is one object. The mouse-pointer names live in a static of their own and can be read without
 * building the skins.
 */
#include "gui/base/qzguiskin.h"

#include "gui/base/qzguitexturematrix.h"

#include <cstring>

namespace
{
// Measures with strlen, so the text must be non-null and end in a zero; "" gives a string of
// length 0.
qzstring Text(const char* text)
{
    return qzstring::ConstructFromChars(std::strlen(text), text);
}

// Keeps the order of the literals, because a name's position is the index it has in the skin's
// texture matrix. An empty list is valid and gives an empty result, as for the scroll button.
qzlist<qzstring> Names(std::initializer_list<const char*> elements)
{
    qzlist<qzstring> names;
    for (const char* name : elements)
    {
        names.PushBack(Text(name));
    }
    return names;
}

// Positions in the table below; the accessors read through these.
enum Skin
{
    // The order here must be the order of the rows in Skins::table, which carry no index of their
    // own. Two rows swapped there but not here would still compile and give two classes each
    // other's skin.
    kArrow,
    kBox,
    kButton,
    kCheckBox,
    kCheck,
    kWindowButton,
    kDownFrame,
    kEditBox,
    kFlat,
    kFrameBox,
    kListBoxPullDown,
    kMainFrame,
    kMenuSelector,
    kPullDownSelector,
    kMenuBar,
    kNodeBox,
    kNodeLine,
    kPivotPoint,
    kKeyIcon,
    kButtonIcon,
    kPullDown,
    kRadioButton,
    kScrollButton,
    kScrollSliderX,
    kScrollBarX,
    kScrollSliderY,
    kScrollBarY,
    kSelectorFrame,
    kSeparatorH,
    kSlideBarX,
    kSlideBarY,
    kSliderButtonX,
    kSliderButtonY,
    kTitleBar,
    kToolBar,
    kUpFrame,
    kValueBar,
    kWindow,
    kWhiteBox,
    kTab,
    kRecordIcon,
    kQuickLaunchIcon,
    // Last row of the table, so the default skin is also the last pointer in the list.
    kDefault,
    // Gives the table its size. A row too many or too few does not compile: qzguiskin has no
    // default constructor to fill a gap. Add an enumerator and its row together, before this one.
    kSkinCount
};

// The member order matters: the table is built first and the pointer list, which refers into it,
// is filled afterwards and destroyed first. The object must stay where it was built, or the
// pointers and the matrices' links to their skins would dangle.
struct Skins
{
    // Each skin's matrix registers itself as it is built, which first builds the registry: as a function-local
    // static this table is therefore destroyed before the registry, and each matrix unregisters while it still
    // exists.
    // clang-format off
    const qzguiskin table[kSkinCount] = {
        {"qzguiarrow", {"arrowleft", "arrowright", "arrowup", "arrowdown"}, 0, -1, -1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
        {"qzguibox", {"box"}, 0, -1, -1, {1, 0, 0, 1}, {2, 3, 2, 2}, 200},
        {"qzguibutton", {"button", "button_default"}, 0, -1, -1, {2, 2, 2, 2}, {14, 16, 0, 1}, 150},
        {"qzguicheckbox", {"checkbox", "checkbox_checked"}, 0, -1, -1, {2, 2, 2, 2}, {0, 0, 0, 0}, 150},
        {"qzguicheck", {"check", "check_checked"}, 0, -1, -1, {2, 2, 2, 0}, {0, 0, 0, 0}, 1},
        {"qzguiwindowbutton", {"closebutton", "maximizebutton", "unmaximizebutton", "minimizebutton"}, 0, -1, -1,
         {2, 2, 2, 2}, {0, 0, 0, 0}, 200},
        {"qzguidownframe", {"downframe"}, 0, -1, -1, {0, 0, 0, 0}, {2, 1, 1, 2}, 1},
        {"qzguieditbox", {"editbox"}, 5, -1, -1, {0, 0, 0, 0}, {1, 1, 1, 1}, 50},
        {"qzguiflat", {"flat", "flat_selected"}, 0, -1, -1, {0, -1, 0, 0}, {6, 6, 2, 2}, 120},
        {"qzguiframebox", {"framebox"}, 0, -1, -1, {-1, -1, 12, -1}, {8, 8, 4, 8}, 50},
        {"qzguilistboxpulldown", {"listboxpulldown"}, 0, -1, -1, {0, 0, 2, 0}, {1, 1, 1, 1}, 200},
        {"qzguimainframe", {"mainframe"}, 0, -1, -1, {0, 0, 0, 0}, {4, 4, 4, 4}, 100},
        {"qzguimenuselector", {"menuselector_selected", "menuselector", "menuselector_open"}, 0, -1, -1,
         {0, 0, 0, 0}, {0, 0, 0, 0}, 50},
        {"qzguipulldownselector", {"menuselector_selected", "menuselector"}, 0, -1, -1, {0, 0, 0, 0}, {0, 0, 1, 1},
         50},
        {"qzguimenubar", {"menubar"}, 0, -1, -1, {1, 1, 0, 0}, {0, 0, 0, 0}, 200},
        {"qzguinodebox", {"knotbox_open", "knotbox", "knotbox_empty"}, 7, -1, -1, {-6, -6, -6, -6}, {0, 0, 0, 0}, 0},
        {"qzguinodeline", {"knotline"}, 0, -1, -1, {-6, -6, 0, 0}, {0, 0, 0, 0}, 0},
        {"qzguipivotpoint", {"pivotpoint", "pivotpoint_selected"}, 7, -1, -1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
        {"qzguikeyicon", {"key"}, 0, -1, -1, {3, 3, 3, 3}, {3, 5, 0, 0}, 200},
        {"qzguibuttonicon", {"joypad_button"}, 0, -1, -1, {3, 3, 4, 3}, {2, 3, 2, 3}, 100},
        {"qzguipulldown", {"pulldown"}, 0, -1, -1, {0, 0, 0, 0}, {2, 2, 2, 2}, 200},
        {"qzguiradiobutton", {"radiobutton", "radiobutton_checked"}, 0, -1, -1, {2, 2, 2, 2}, {0, 0, 0, 0}, 150},
        {"qzguiscrollbutton", {}, 7, 19, 19, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
        {"qzguiscrollsliderx", {"scrollsliderx"}, 7, -1, -1, {0, 0, 0, 0}, {0, 0, 0, 0}, 100},
        {"qzguiscrollbarx", {"scrollbarx"}, 7, -1, -1, {0, 0, 0, 0}, {0, 0, 0, 0}, 100},
        {"qzguiscrollslidery", {"scrollslidery"}, 7, -1, -1, {0, 0, 0, 0}, {0, 0, 0, 0}, 150},
        {"qzguiscrollbary", {"scrollbary"}, 7, -1, -1, {0, 0, 0, 0}, {0, 0, 1, -1}, 150},
        {"qzguiselectorframe", {"selector_selected", "selector"}, 0, -1, -1, {0, 0, 0, 0}, {1, 1, 1, 1}, 1, 7},
        {"qzguiseparatorh", {"separatorh"}, 0, -1, -1, {0, 0, 2, 1}, {0, 0, 0, 0}, 50},
        {"qzguislidebarx", {"slidebarx"}, 0, 160, -1, {0, 0, 0, 0}, {0, 2, 0, 0}, 1},
        {"qzguislidebary", {"slidebary"}, 0, -1, 160, {0, 0, 0, 0}, {0, 0, 3, 3}, 1},
        {"qzguisliderbuttonx",
         {"sliderbuttonx", "sliderbuttonx_marker", "sliderbuttonx_round", "sliderbuttonx_valuebar"}, 0, -1, -1, {0, 0, -1, 1}, {0, 0, 0, 0}, 100},
        {"qzguisliderbuttony", {"sliderbuttony", "sliderbuttony_marker"}, 0, -1, -1, {0, 0, 0, 0}, {0, 0, 0, 0}, 100},
        {"qzguititlebar", {"titlebar"}, 6, -1, -1, {0, 0, 0, -1}, {6, 6, 2, 2}, 100},
        {"qzguitoolbar", {"quickbar"}, 0, -1, -1, {0, 0, 0, 0}, {4, 8, 8, 8}, 80},
        {"qzguiupframe", {"upframe"}, 0, -1, -1, {0, 0, 1, 1}, {4, 4, 4, 4}, 1},
        {"qzguivaluebar", {"valuebar_red", "valuecolumn", "valuebar_redgreen", "valuecolumn_redgreen"}, 0, -1, -1,
         {0, 0, 0, 0}, {0, 0, 0, 0}, 1, 8},
        {"qzguiwindow", {"windowframe"}, 0, -1, -1, {0, 0, 0, 0}, {0, 0, 0, 0}, 100},
        {"qzguiwhitebox", {"editbox"}, 0, -1, -1, {0, 0, 0, 0}, {1, 1, 1, 1}, 50},
        {"qzguitab",
         {"tab_left_i", "tab_center_i", "tab_right_i", "tab_i", "tab_left", "tab_center", "tab_right", "tab"}, 0, -1, -1, {0, 0, 2, 2}, {10, 10, 3, 3}, 100, 8},
        {"qzguirecordicon", {"record", "play", "pause", "stop"}, 7, -1, -1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
        {"qzguiquicklaunchicon", {"load_model", "load_model2", "load_scenery", "settings", "wind", "camera_mode",
                                  "contests", "instruments", "infos", "recording", "help", "conditions", "challenges"},
         0, -1, -1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 16},
        // The default skin: no type name, one empty name, and 0 × 0 rather than the image's size.
        {"", {""}, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
    };
    // clang-format on
    qzlist<const qzguiskin*> all;

    // By the time the body runs every row is complete and at its final address, so the pointers
    // taken here last as long as the table.
    Skins()
    {
        // Walks by reference; a skin cannot be copied.
        for (const qzguiskin& skin : table)
        {
            all.PushBack(&skin);
        }
    }
};

// A function-local static is built once, on the first call, so no start-up order between source
// files matters. The constructors it runs must not call an accessor of this table themselves:
// entering the initialisation of a local static again from within it is undefined.
const Skins& SkinTable()
{
    static const Skins skins;
    return skins;
}

// There is no range check: pass a row's enumerator, not kSkinCount.
const qzguiskin& At(Skin skin)
{
    return SkinTable().table[skin];
}
} // namespace

// Turns the literals into strings and delegates. The temporaries live until the other constructor
// returns, which is long enough because that one initialises its own members from them.
qzguiskin::qzguiskin(const char* typeName, std::initializer_list<const char*> elements, int32_t pointerShape,
                     int32_t preferredWidth, int32_t preferredHeight, const qzguimargin& outerMargin,
                     const qzguimargin& padding_, int32_t hitThreshold, uint64_t listSize)
    : qzguiskin(Text(typeName), Names(elements), pointerShape, preferredWidth, preferredHeight, outerMargin, padding_,
                hitThreshold, listSize)
{
}

// The matrix is made in the body, after every other member has its value, since it is given both
// the finished name list and the address of hit_threshold.
qzguiskin::qzguiskin(const qzstring& typeName, const qzlist<qzstring>& elements, int32_t pointerShape,
                     int32_t preferredWidth, int32_t preferredHeight, const qzguimargin& outerMargin,
                     const qzguimargin& padding_, int32_t hitThreshold, uint64_t listSize)
    : type_name(typeName)
    , pointer_shape(pointerShape)
    , preferred_width(preferredWidth)
    , preferred_height(preferredHeight)
    , outer_margin(outerMargin)
    , padding(padding_)
    , hit_threshold(hitThreshold)
    , element_names(elements)
{
    // listSize is a minimum and cuts nothing. The box has 1 name and gets 5 empty ones to reach
    // the default 6; the quick-launch icons have 13 and get 3 to reach 16; the tab's 8 names
    // already meet its 8 and stay as they are.
    while (element_names.count < listSize)
    {
        element_names.PushBack(qzstring());
    }
    // Must follow the padding: the data pointer and count are those of the final list, and a later
    // PushBack could leave the matrix with an old pointer or count.
    texture_matrix = std::make_unique<qzguitexturematrix>(element_names.data, element_names.count, &hit_threshold);
}

// Defined here because destroying the unique_ptr needs the full qzguitexturematrix type, which the
// header only declares. Members die in reverse order, so the matrix goes before the names and the
// threshold it was built over.
qzguiskin::~qzguiskin() = default;

const qzguiskin& qzguiskin::Default()
{
    return At(kDefault);
}

// The position in this list is the pointer_shape value stored in a skin: the edit box's 5 gives
// "mousepointer_text", the title bar's 6 "mousepointer_hand" and the scroll bars' 7
// "mousepointer_finger". Inserting a name in the middle would shift the shapes after it.
const qzlist<qzstring>& qzguiskin_PointerNames()
{
    static const qzlist<qzstring> names =
        Names({"mousepointer_standard", "mousepointer_we", "mousepointer_ns", "mousepointer_swne", "mousepointer_nwse",
               "mousepointer_text", "mousepointer_hand", "mousepointer_finger", "mousepointer_move",
               "mousepointer_rotate", "mousepointer_lift", "mousepointer_cam"});
    return names;
}

// The list has 43 entries, and entry i is the skin of enumerator i; the default skin is entry 42.
const qzlist<const qzguiskin*>& qzguiskin_GetAll()
{
    return SkinTable().all;
}

// clang-format off
const qzguiskin& qzguiskin_Arrow() { return At(kArrow); }
const qzguiskin& qzguiskin_Box() { return At(kBox); }
const qzguiskin& qzguiskin_Button() { return At(kButton); }
const qzguiskin& qzguiskin_CheckBox() { return At(kCheckBox); }
const qzguiskin& qzguiskin_Check() { return At(kCheck); }
const qzguiskin& qzguiskin_WindowButton() { return At(kWindowButton); }
const qzguiskin& qzguiskin_DownFrame() { return At(kDownFrame); }
const qzguiskin& qzguiskin_EditBox() { return At(kEditBox); }
const qzguiskin& qzguiskin_Flat() { return At(kFlat); }
const qzguiskin& qzguiskin_FrameBox() { return At(kFrameBox); }
const qzguiskin& qzguiskin_ListBoxPullDown() { return At(kListBoxPullDown); }
const qzguiskin& qzguiskin_MainFrame() { return At(kMainFrame); }
// Here the selected look comes first, at index 0, and the plain one is at 1, the reverse of the
// button and flat skins, whose plain look is at 0.
const qzguiskin& qzguiskin_MenuSelector() { return At(kMenuSelector); }
// Shares the first two image names of the menu selector but has no open look.
const qzguiskin& qzguiskin_PullDownSelector() { return At(kPullDownSelector); }
const qzguiskin& qzguiskin_MenuBar() { return At(kMenuBar); }
const qzguiskin& qzguiskin_NodeBox() { return At(kNodeBox); }
const qzguiskin& qzguiskin_NodeLine() { return At(kNodeLine); }
const qzguiskin& qzguiskin_PivotPoint() { return At(kPivotPoint); }
const qzguiskin& qzguiskin_KeyIcon() { return At(kKeyIcon); }
const qzguiskin& qzguiskin_ButtonIcon() { return At(kButtonIcon); }
const qzguiskin& qzguiskin_PullDown() { return At(kPullDown); }
const qzguiskin& qzguiskin_RadioButton() { return At(kRadioButton); }
// Has no image names, so there is no image to take a size from; the table therefore fixes it at 19
// × 19.
const qzguiskin& qzguiskin_ScrollButton() { return At(kScrollButton); }
const qzguiskin& qzguiskin_ScrollSliderX() { return At(kScrollSliderX); }
const qzguiskin& qzguiskin_ScrollBarX() { return At(kScrollBarX); }
const qzguiskin& qzguiskin_ScrollSliderY() { return At(kScrollSliderY); }
const qzguiskin& qzguiskin_ScrollBarY() { return At(kScrollBarY); }
const qzguiskin& qzguiskin_SelectorFrame() { return At(kSelectorFrame); }
const qzguiskin& qzguiskin_SeparatorH() { return At(kSeparatorH); }
// The width is fixed at 160 pixels and the height comes from the image; the vertical slide bar has
// the two the other way round.
const qzguiskin& qzguiskin_SlideBarX() { return At(kSlideBarX); }
const qzguiskin& qzguiskin_SlideBarY() { return At(kSlideBarY); }
const qzguiskin& qzguiskin_SliderButtonX() { return At(kSliderButtonX); }
const qzguiskin& qzguiskin_SliderButtonY() { return At(kSliderButtonY); }
const qzguiskin& qzguiskin_TitleBar() { return At(kTitleBar); }
const qzguiskin& qzguiskin_ToolBar() { return At(kToolBar); }
const qzguiskin& qzguiskin_UpFrame() { return At(kUpFrame); }
const qzguiskin& qzguiskin_ValueBar() { return At(kValueBar); }
const qzguiskin& qzguiskin_Window() { return At(kWindow); }
// Uses the same "editbox" image, margins and threshold as the edit box, but pointer shape 0
// instead of 5.
const qzguiskin& qzguiskin_WhiteBox() { return At(kWhiteBox); }
// Names 0 to 3 end in "_i" and names 4 to 7 are the same four pieces without it, so adding 4 to an
// index moves between the two looks of one piece.
const qzguiskin& qzguiskin_Tab() { return At(kTab); }
const qzguiskin& qzguiskin_RecordIcon() { return At(kRecordIcon); }
const qzguiskin& qzguiskin_QuickLaunchIcon() { return At(kQuickLaunchIcon); }

// clang-format on
