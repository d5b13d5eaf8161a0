#pragma once
#include "core/numerics/qzvector4f.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiarea.h"
#include "gui/base/qzguimargin.h"
#include "gui/base/qzguiobject.h"

#include <cstdint>
#include <memory>

class qzguiblockstructure;
class qzguiskin;

// The visible element of the in-flight windows: a rectangle in its parent, a skin drawn by a block structure,
// a state for the pointer, sizing modes, a placement code and the pending counts through which layout waits for
// the root's next update. Frames derive from it and hold the lists that z-order and placement act on. Owned by
// its parent (or its maker while unattached); render thread only.
class qzguiitem : public qzguiobject
{
public:
    static constexpr int32_t kMaxSize = 2147483647;

    // State values; 5 and 6 are only ever drawn, never stored.
    static constexpr int32_t kNormal = 0;
    static constexpr int32_t kDisabled = 1;
    static constexpr int32_t kOver = 2;
    static constexpr int32_t kDown = 3;
    static constexpr int32_t kClick = 4;
    static constexpr int32_t kInactive = 5;
    static constexpr int32_t kFocus = 6;

    qzguiitem();
    ~qzguiitem() override;

    std::string_view GetTypeName() const override { return "qzguiitem"; }

    // The item's own operations, in the order every class keeps them.
    virtual int WantsTextInput() const { return 0; }

    virtual const qzguiskin& GetSkin() const;
    virtual void ApplySkin();
    virtual void SetSizing(int horizontal, int vertical);

    // The same sizing mode on both axes.
    void SetSizingBoth(int mode) { SetSizing(mode, mode); }

    virtual void Place(int code, const qzguiarea& rect);

    virtual void SetFocusMode(int mode) { m_FocusMode = mode; }

    virtual void SetText(const qzstring& text);

    virtual void SetActive(bool active) { m_Active = active ? 1 : 0; }

    virtual void MarkFocusPath(int flag);
    int HasFocus() const override;
    virtual void ReleasePointerState();

    virtual bool IsModal() const { return false; }

    virtual int GetWidth() const { return m_Rect.width; }

    virtual int GetHeight() const { return m_Rect.height; }

    virtual int GetOuterSize(int axis) const;
    // The item under (x, y) in screen pixels: this item, or qzgui_Root when the point misses.
    virtual qzguiitem* HitTest(int x, int y);

    virtual void PlaceOverlayChildren() {}

    virtual void PlaceLayoutChildren() {}

    virtual void SetSize(int width, int height);
    virtual void GrowBy(int delta, int axis);

    virtual void InvalidateSkinSize() { m_SkinSizeCount = 1; }

    virtual void UpdateSkinSize();

    virtual void RenderOffscreen() {}

    virtual void Update();
    virtual void Draw();
    virtual void DrawFocus();

    virtual void AfterDraw() {}

    virtual void DrawLayer(bool popupPass);

    // The pointer input calls it when a drag or a border resize starts; moves are measured from this rectangle.
    virtual void StoreDragStart() { m_DragStart = m_Rect; }

    virtual void PlaceAxis(int /*axis*/) {}

    // Pulls the item onto the edges of the siblings in its parent's snap list that lie within 11 pixels (abutting
    // before aligning), then onto its parent's edges. Nothing without a parent, without a snap margin, or modal.
    virtual void SnapToSiblings();

    // Consumes a pending scroll-into-view request; it scrolls only while the focus mark is shown.
    virtual void UpdateScrollIntoView();

    // The border test of this item or, failing that, of the nearest ancestor (not past a popup) that answers;
    // the answering item becomes qzgui_Hover.
    virtual bool FindResizeTarget();
    // Whether the pointer lies in a resize-border zone; writes qzgui_ResizeDirX and qzgui_ResizeDirY (−1, 0, 1).
    // Corner zones reach twice the border width inside, so a point near a corner counts for both edges.
    virtual bool HitResizeBorder();

    virtual void SetState(int state);

    virtual void SetOverlayTextStyle() {}

    virtual void InvalidateLayout();
    virtual void InvalidateAxis(int axis);

    virtual void InvalidatePlacement() { m_PlacementCount = 1; }

    virtual void InvalidatePosition() { m_PositionCount = 1; }

    virtual void LayoutAxis(int axis);
    virtual void PlaceIfPending();
    virtual void UpdatePositionIfPending();

    virtual void Relayout() { UpdatePositionIfPending(); }

    virtual void UpdateContentRect() { UpdateAbsoluteRect(); }

    virtual void UpdateAbsoluteRect();
    virtual void UpdateOrigin();

    // Key results: 0 not used, 1 used, 2 used for focus navigation (the host then shows the focus mark).
    // Space presses and clicks the item like the left button; other keys climb to the parent.
    virtual int OnKeyDown(int key, int modifiers, int character);
    virtual int OnKeyUp(int key, int modifiers, int character);

    virtual qzguiitem* FocusFirstInside(int /*direction*/) { return nullptr; }

    // Focuses the next (direction above 0) or previous focusable item in the parents' tab orders; the answer is
    // the item reached, none when there is no other.
    virtual qzguiitem* FocusNext(int direction);

    // Scrolls the nearest scrolling ancestors so that the item ends 4 pixels inside the visible part.
    virtual void ScrollIntoView();

    virtual qzguiitem* FindDefaultButton(int kind);
    virtual void OnClosed();

    virtual int IsDefaultButton(int /*kind*/) const { return 0; }

    virtual qzguiitem* FindTextItem() { return nullptr; }

    // The see-through look that view and contest windows give their widgets; widgets set their colours.
    virtual void ApplyAlternateStyle() {}

    virtual int Contains(const qzguiitem* /*item*/) const { return 0; }

    virtual void UpdateChildClips() {}

    virtual void ResetScrollBars() {}

    virtual void EnableScrollBars() {}

    virtual void EnableScrollBarX() {}

    virtual void EnableScrollBarY() {}

    virtual qzguiitem* FindScrollBarX() { return nullptr; }

    virtual qzguiitem* FindScrollBarY() { return nullptr; }

    // What frames answer for their children; an item holds none. Frames fill these.
    virtual void OnChildShown(qzguiitem* /*child*/) {}

    virtual void OnChildHidden(qzguiitem* /*child*/) {}

    // The frame's all-children, layout, overlay and snap lists, in that order, that z-order moves act on.
    virtual int GetOrderLists(qzguiitemlist* lists[4]) { return (void)lists, 0; }

    // Object operations the item replaces.
    void DeleteChildren() override;
    void SendEvent(int id, void* parameter) override;

    void SetAlpha(float alpha) override { m_Opacity = alpha; }

    bool IsActive() const override { return m_Active != 0; }

    bool IsShown() const override { return m_Shown != 0; }

    int OnMouseWheel(int delta) override;
    void OnLeftDown() override;
    void OnLeftUp() override;

    void OnPointerOver() override { PointerEntered(); }

    void OnPointerEnter() override { PointerEntered(); }

    void OnPointerLeave() override;
    void OnPointerMoved() override;
    // Drag modes 4, 5 and 6 move the item by both offsets, the horizontal one only, the vertical one only.
    void OnDragMove(int dx, int dy) override;
    // The drop: the item under the pointer gets 27, or 28 with Control held, with this item as parameter.
    void OnDragEnd(int dx, int dy) override;
    // Resizes by the border the press began on (the resize directions), the opposite edge staying still.
    void OnResizeDrag(int dx, int dy) override;
    void Open() override;
    void Close() override;

    void Enable() override { m_State = kNormal; }

    void Disable() override { m_State = kDisabled; }

    void SetFocus() override;
    void OnFocusLost() override;

    void Activate() override;

    void Deactivate() override { SetActive(false); }

    void Show() override;

    void Hide() override { m_Shown = 0; }

    void OnBlink() override;

    // Stores the natural size, −1 on an axis taking the skin image's less its transparent border; then SetSize.
    void SetNaturalSize(int width, int height);
    // Z-order in every parent list that holds the item: first (drawn last, hit first), last, or just behind sibling.
    void BringToFront();
    void SendToBack();
    void PlaceAfter(qzguiitem* sibling);
    // Takes the width or height of its source items, a fixed axis moving the difference into its margins.
    void FollowSize();
    // Takes this weighted child's room from a frame's flow rectangle by its placement code.
    void ConsumeFlowSpace(qzguiarea& flow) const;
    // The position rule of every move: stored, with InvalidatePosition, when it changes or is (0, 0).
    void SetPosition(int x, int y);
    // Moves to the drag-start position plus the whole offset since the press, then snaps and confines; a non-zero
    // offset marks the item moved and shows it (event 61). Widgets that drag another item call it on that item.
    void DragMoveBy(int dx, int dy);
    // A confined item in a confining parent shrinks to the parent's layout space and moves inside it; an edge
    // within its snap distance of the space's edge is put onto that edge.
    void KeepInsideParent();
    // A confined item keeps 24 pixels inside its parent on the right and at the top and the bottom, and comes
    // back whole on the left, whether the parent confines its children or not.
    void KeepDraggedVisible();
    // Moves the item back onto the root screen without InvalidatePosition (the caller's); the answer is how many
    // edges needed it, 0-4. Left and top edges win on an item larger than the screen.
    int KeepOnScreen();

    qzguiitem* GetParentItem() const;

    qzguiblockstructure* GetBlockStructure() const { return m_Block.get(); }

    // Replaces the block structure: an item showing a look other than its class skin's (an atlas-region picture).
    void SetBlockStructure(std::unique_ptr<qzguiblockstructure> block);

    const qzguiarea& GetRect() const { return m_Rect; }

    const qzguiarea& GetAbsoluteRect() const { return m_AbsoluteRect; }

    const qzguiarea& GetOuterRect() const { return m_OuterRect; }

    int32_t GetOriginX() const { return m_OriginX; }

    int32_t GetOriginY() const { return m_OriginY; }

    // Items placed in screen coordinates wherever they hang (pop-ups) set their origin themselves.
    void SetOrigin(int32_t x, int32_t y) { m_OriginX = x, m_OriginY = y; }

    int32_t GetState() const { return m_State; }

    float GetOpacity() const { return m_Opacity; }

    int32_t GetFocusMode() const { return m_FocusMode; }

    int32_t GetFocusPath() const { return m_FocusPath; }

    int32_t GetScrollIntoViewCount() const { return m_ScrollIntoViewCount; }

    // Classes that honour the requests differently (selector frames) take them through this.
    void SetScrollIntoViewCount(int32_t count) { m_ScrollIntoViewCount = count; }

    bool IsPopup() const { return m_Popup != 0; }

    void SetPopup(bool popup) { m_Popup = popup ? 1 : 0; }

    bool IsConfined() const { return m_Confine != 0; }

    void SetConfined(bool confine) { m_Confine = confine ? 1 : 0; }

    int32_t GetMoved() const { return m_Moved; }

    void SetMoved(int32_t moved) { m_Moved = moved; }

    int32_t GetSkinElement() const { return m_SkinElement; }

    void SetSkinElement(int32_t element) { m_SkinElement = element; }

    const qzvector4f& GetColour() const { return m_Colour; }

    void SetColour(const qzvector4f& colour) { m_Colour = colour; }

    int32_t GetNaturalWidth() const { return m_NaturalWidth; }

    int32_t GetNaturalHeight() const { return m_NaturalHeight; }

    void SetMinSize(int32_t width, int32_t height) { m_MinWidth = width, m_MinHeight = height; }

    int32_t GetMinWidth() const { return m_MinWidth; }

    int32_t GetMinHeight() const { return m_MinHeight; }

    void SetMaxSize(int32_t width, int32_t height) { m_MaxWidth = width, m_MaxHeight = height; }

    int32_t GetSizing(int axis) const { return m_Sizing[axis != 0 ? 1 : 0]; }

    void SetSizeSources(qzguiitem* width, qzguiitem* height) { m_WidthSource = width, m_HeightSource = height; }

    int32_t GetFlow() const { return m_Flow; }

    const qzguimargin& GetSnapMargin() const { return m_SnapMargin; }

    void SetSnapMargin(const qzguimargin& margin) { m_SnapMargin = margin; }

    int32_t GetPlacementCode() const { return m_PlacementCode; }

    void SetPlacementCode(int32_t code) { m_PlacementCode = code; }

    int32_t GetWeight() const { return m_Weight; }

    void SetWeight(int32_t weight) { m_Weight = weight; }

    const qzguimargin& GetLayoutMargin() const { return m_LayoutMargin; }

    void SetLayoutMargin(const qzguimargin& margin) { m_LayoutMargin = margin; }

    const qzguimargin& GetBaseMargin() const { return m_BaseMargin; }

    const qzguimargin& GetPadding() const { return m_Padding; }

    const qzguimargin& GetSkinPadding() const { return m_SkinPadding; }

    const qzguimargin& GetResizeBorder() const { return m_ResizeBorder; }

    void SetResizeBorder(const qzguimargin& border) { m_ResizeBorder = border; }

    int32_t GetPointerShape() const { return m_PointerShape; }

    void SetPointerShape(int32_t shape) { m_PointerShape = shape; }

    // 0 never dragged, 1 and 3 after a move of more than 4 pixels, 2 and 4-6 at the first move; 1 draws a ghost.
    int32_t GetDragMode() const { return m_DragMode; }

    void SetDragMode(int32_t mode) { m_DragMode = mode; }

    const qzguiarea& GetDragStart() const { return m_DragStart; }

    const qzguiarea& GetClipRect() const { return m_ClipRect; }

    void SetClipRect(const qzguiarea& rect) { m_ClipRect = rect; }

    int32_t GetAlphaThreshold() const { return m_AlphaThreshold; }

    void SetAlphaThreshold(int32_t threshold) { m_AlphaThreshold = threshold; }

    int32_t GetHitMode() const { return m_HitMode; }

    void SetHitMode(int32_t mode) { m_HitMode = mode; }

    int32_t GetClipMode() const { return m_ClipMode; }

    void SetClipMode(int32_t mode) { m_ClipMode = mode; }

    qzguiitem* GetAttachedPopup() const { return m_AttachedPopup; }

    void SetAttachedPopup(qzguiitem* popup) { m_AttachedPopup = popup; }

    // Pending work: 1 asks for it, each step of Update takes one off.
    int32_t GetSizeCount(int axis) const { return m_SizeCount[axis != 0 ? 1 : 0]; }

    int32_t GetPlacementCount() const { return m_PlacementCount; }

    int32_t GetPositionCount() const { return m_PositionCount; }

    int32_t GetSkinSizeCount() const { return m_SkinSizeCount; }

private:
    friend class qzguiframe;

    void PointerEntered();

    std::unique_ptr<qzguiblockstructure> m_Block; // from the class skin; empty until ApplySkin
    qzguiarea m_Rect;                             // position relative to the origin, size
    qzguiarea m_AbsoluteRect;                     // screen position and size
    int32_t m_SkinElement = 0;
    int32_t m_OriginX = 0; // screen position of the parent's lower-left corner
    int32_t m_OriginY = 0;
    float m_Opacity = 1.0f;
    int32_t m_State = kNormal;
    int32_t m_FocusMode = 0;
    int32_t m_FocusPath = 0; // the item or one inside it has the keyboard focus
    uint8_t m_Active = 0;
    uint8_t m_Shown = 0;
    uint8_t m_Popup = 0;
    int32_t m_DragMode = 0;
    int32_t m_Moved = 0;
    uint8_t m_Confine = 0;
    qzvector4f m_Colour{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_NaturalWidth = 1; // preferred size and aspect ratio of modes 5 and 6
    int32_t m_NaturalHeight = 1;
    int32_t m_MinWidth = 0;
    int32_t m_MinHeight = 0;
    int32_t m_MaxWidth = kMaxSize;
    int32_t m_MaxHeight = kMaxSize;
    int32_t m_Sizing[2] = {0, 0}; // horizontal, vertical
    int32_t m_PlacementCode = 0;
    int32_t m_Flow = 0; // 1 horizontal, 2 vertical, 3 centred
    int32_t m_Weight = 1;
    qzguimargin m_SnapMargin;
    qzguimargin m_LayoutMargin; // base margin plus the margin given when added to a frame
    qzguimargin m_BaseMargin;
    qzguimargin m_SkinPadding;
    qzguiitem* m_WidthSource = nullptr; // not owned
    qzguiitem* m_HeightSource = nullptr;
    int32_t m_Flexible = 0;
    int32_t m_TargetSize[2] = {0, 0};
    int32_t m_PointerShape = 0;
    qzguimargin m_ResizeBorder;
    qzguimargin m_Padding; // skin padding plus a frame's extra padding
    qzguiarea m_ClipRect;  // screen rectangle that hits and drawing keep to; the parent's to set
    qzguiarea m_OuterRect;
    qzguiarea m_DragStart;
    int32_t m_SizeCount[2] = {0, 0};
    int32_t m_PlacementCount = 0;
    int32_t m_PositionCount = 0;
    int32_t m_SkinSizeCount = 0;
    int32_t m_ScrollIntoViewCount = 0;
    int32_t m_AlphaThreshold = 220; // 0-255
    int32_t m_HitMode = 0;          // 0 skin alpha, 1 never, 2 whole rectangle; frames also 3 and 4
    int32_t m_ClipMode = 0;
    qzguiitem* m_AttachedPopup = nullptr; // closed with this item; not owned
    bool m_CrossingAxes = false;          // an aspect item's invalidation is crossing to its other axis
};

// Moves the focus among the focus item's siblings in its parent's tab order (direction above 0 forwards), wrapping
// at the ends; the answer is the sibling reached, none when no other can take the focus.
qzguiitem* qzgui_FocusSibling(int direction);
