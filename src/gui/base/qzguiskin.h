#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzguimargin.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

class qzguitexturematrix;

// The static look and size of one GUI class: its element names, pointer shape, preferred size (−1 takes the
// skin image's), outer margin, padding and hit threshold, with the texture matrix over the names that the atlas
// loads resolve. One per class, made once and kept to the end; render thread.
class qzguiskin
{
public:
    // The element list is padded with empty names to at least listSize; the matrix takes the names up to the
    // first empty one and is registered, so every later atlas load resolves it.
    qzguiskin(const char* typeName, std::initializer_list<const char*> elements, int32_t pointerShape,
              int32_t preferredWidth, int32_t preferredHeight, const qzguimargin& outerMargin,
              const qzguimargin& padding, int32_t hitThreshold, uint64_t listSize = 6);
    qzguiskin(const qzstring& typeName, const qzlist<qzstring>& elements, int32_t pointerShape, int32_t preferredWidth,
              int32_t preferredHeight, const qzguimargin& outerMargin, const qzguimargin& padding, int32_t hitThreshold,
              uint64_t listSize = 6);
    ~qzguiskin();
    qzguiskin(const qzguiskin&) = delete;
    qzguiskin& operator=(const qzguiskin&) = delete;

    // The skin of every class without one of its own: no looks, size 0 × 0, threshold 0.
    static const qzguiskin& Default();

    qzstring type_name;
    int32_t pointer_shape = 0;
    int32_t preferred_width = -1;  // pixels; −1 the image's less its transparent border
    int32_t preferred_height = -1; // pixels
    qzguimargin outer_margin;
    qzguimargin padding;
    int32_t hit_threshold = 0; // 0-255
    qzlist<qzstring> element_names;
    std::unique_ptr<qzguitexturematrix> texture_matrix; // reads hit_threshold through a pointer: never moved
};

// The mouse-pointer region names, indexed by pointer shape: "mousepointer_standard" (0) to "mousepointer_cam" (11).
// qzgui_Init builds the pointer matrix over them.
const qzlist<qzstring>& qzguiskin_PointerNames();

// The class skins in their table's order, then the default skin. All are built together on the first call to this
// or any accessor below, after the texture-matrix registry and so torn down before it; qzgui_Init makes that call
// before the first atlas loads, so that every skin is resolved.
const qzlist<const qzguiskin*>& qzguiskin_GetAll();

// A class's GetSkin returns its skin from here; the comment names the classes that share one.
const qzguiskin& qzguiskin_Arrow();
const qzguiskin& qzguiskin_Box();
const qzguiskin& qzguiskin_Button();
const qzguiskin& qzguiskin_CheckBox();
const qzguiskin& qzguiskin_Check(); // the check mark; its class reports the type name qzguicheckbox
const qzguiskin& qzguiskin_WindowButton();
const qzguiskin& qzguiskin_DownFrame();
const qzguiskin& qzguiskin_EditBox(); // qzguieditbox, qzguilistbox
const qzguiskin& qzguiskin_Flat();
const qzguiskin& qzguiskin_FrameBox();
const qzguiskin& qzguiskin_ListBoxPullDown();
const qzguiskin& qzguiskin_MainFrame();
const qzguiskin& qzguiskin_MenuSelector();
const qzguiskin& qzguiskin_PullDownSelector();
const qzguiskin& qzguiskin_MenuBar();
const qzguiskin& qzguiskin_NodeBox();
const qzguiskin& qzguiskin_NodeLine();
const qzguiskin& qzguiskin_PivotPoint();
const qzguiskin& qzguiskin_KeyIcon(); // qzguikeyicon, qzguikeyselecticon
const qzguiskin& qzguiskin_ButtonIcon();
const qzguiskin& qzguiskin_PullDown(); // qzguipulldown, qzguipopup
const qzguiskin& qzguiskin_RadioButton();
const qzguiskin& qzguiskin_ScrollButton();
const qzguiskin& qzguiskin_ScrollSliderX();
const qzguiskin& qzguiskin_ScrollBarX();
const qzguiskin& qzguiskin_ScrollSliderY();
const qzguiskin& qzguiskin_ScrollBarY();
const qzguiskin& qzguiskin_SelectorFrame();
const qzguiskin& qzguiskin_SeparatorH();
const qzguiskin& qzguiskin_SlideBarX();
const qzguiskin& qzguiskin_SlideBarY();
const qzguiskin& qzguiskin_SliderButtonX();
const qzguiskin& qzguiskin_SliderButtonY();
const qzguiskin& qzguiskin_TitleBar();
const qzguiskin& qzguiskin_ToolBar();
const qzguiskin& qzguiskin_UpFrame();
const qzguiskin& qzguiskin_ValueBar();
const qzguiskin& qzguiskin_Window(); // qzguiwindow and the windows and dialogs built on it
// qzguiwhitebox, qzguifilebox, qzguivalueupdownbox, qzguidetailedlist, qzguienteripbox
const qzguiskin& qzguiskin_WhiteBox();
const qzguiskin& qzguiskin_Tab();
const qzguiskin& qzguiskin_RecordIcon();
const qzguiskin& qzguiskin_QuickLaunchIcon();
