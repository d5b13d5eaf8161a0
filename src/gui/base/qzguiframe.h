#pragma once
#include "core/memory/qzfunction.h"
#include "gui/base/qzguiitem.h"

class qzguiscrollbar;

// The container of the toolkit: keeps its children in z-ordered lists (first on top), places them by placement
// code in its content, sizes them by their sizing modes and weights, fits itself to its content, scrolls what does
// not fit through optional scroll bars, clips its children and draws and hit-tests them in order. Layout waits for
// the pending counts and runs top-down in Update or Relayout. Owns its children; render thread only.
class qzguiframe : public qzguiitem
{
public:
    qzguiframe();
    ~qzguiframe() override;

    std::string_view GetTypeName() const override { return "qzguiframe"; }

    // The frame's own operations, in the order every class keeps them.
    virtual void DeleteAllChildren();
    void OnChildShown(qzguiitem* item) override;
    void OnChildHidden(qzguiitem* item) override;
    virtual void SortTabOrder();
    virtual void InsertLayoutChild(qzguiitem* item, int code, const qzguimargin& margin, int weight);
    virtual void AddChild(qzguiitem* item, int code, const qzguimargin& margin, int weight);
    virtual void AddFreeChild(qzguiitem* item, int code, const qzguimargin& margin);
    virtual void SetMenuBar(qzguiitem* item);
    virtual void RemoveChild(qzguiitem* item);
    virtual void DrawChildren();
    virtual void AdjustToContent(int delta, int axis);
    virtual void StretchOverlayChildren(int axis);
    virtual void StretchCrossAxis(int axis);

    // With the confine-children flag set: KeepInsideParent of every shown layout child.
    virtual void KeepChildrenInside();

    // Item and object operations the frame replaces.
    bool AttachChild(qzguiobject* child) override;
    void DeleteChildren() override;
    void SetAlpha(float alpha) override;
    int OnMouseWheel(int delta) override;
    void Enable() override;
    void Disable() override;
    void Activate() override;
    void SetActive(bool active) override;
    int GetOuterSize(int axis) const override;
    qzguiitem* HitTest(int x, int y) override;
    void PlaceOverlayChildren() override;
    void PlaceLayoutChildren() override;
    void SetSize(int width, int height) override;
    void Update() override;
    void Draw() override;
    void PlaceAxis(int axis) override;
    void SetOverlayTextStyle() override;
    void InvalidatePosition() override;
    void LayoutAxis(int axis) override;
    void PlaceIfPending() override;
    void Relayout() override;
    void UpdateContentRect() override;
    void UpdateAbsoluteRect() override;
    qzguiitem* FindDefaultButton(int kind) override;
    void OnClosed() override;
    qzguiitem* FindTextItem() override;
    // Passed to every child.
    void ApplyAlternateStyle() override;
    int Contains(const qzguiitem* item) const override;
    void UpdateChildClips() override;
    void ResetScrollBars() override;
    void EnableScrollBars() override;

    void EnableScrollBarX() override { EnableScrollBar(0); }

    void EnableScrollBarY() override { EnableScrollBar(1); }

    qzguiitem* FindScrollBarX() override;
    qzguiitem* FindScrollBarY() override;
    void SetFocusMode(int mode) override;
    int HasFocus() const override;
    void ReleasePointerState() override;
    // Arrows move the focus among the focus item's siblings or step the scroll bars, Alt alone opens the menu bar.
    int OnKeyDown(int key, int modifiers, int character) override;
    qzguiitem* FocusFirstInside(int direction) override;
    int GetOrderLists(qzguiitemlist* lists[4]) override;

    // Padding = skin padding + margin, side by side.
    void SetExtraPadding(const qzguimargin& margin);
    // A hidden child counted into or out of the layout list without being shown or hidden: how a tab frame measures
    // its hidden pages. Nothing for an item that is not a child, or already in (out of) the list.
    void AddToLayoutList(qzguiitem* item);
    void RemoveFromLayoutList(qzguiitem* item);
    // The shown children's flow, overlay, snap and tab lists back in the order the children were added: showing a
    // hidden child appends it, so a frame that hides and shows children in its middle (menu entries) restores it.
    void RestoreChildOrder();
    // A frame for the children of the other flow direction, sized 2 (or 4 where this frame has 4) on each axis.
    qzguiframe* CreateNestedFrame() const;
    // Content wider or taller than the frame by delta more (less when negative) goes into the scroll range.
    void AdjustScrollRangeX(int delta);
    void AdjustScrollRangeY(int delta);
    // The widest child's need across the axis less the extent: > 0 when it needs more room.
    int MeasureCross(int axis);
    // Shares the free extent along the axis among the flexible children; what is missing (> 0) or left (< 0).
    int DistributeFlow(int axis);

    int GetLayoutExtent(int axis) const { return axis == 0 ? m_LayoutSpace.width : m_LayoutSpace.height; }

    int GetContentExtent(int axis) const { return axis == 0 ? m_ContentRect.width : m_ContentRect.height; }

    const qzguiarea& GetContentRect() const { return m_ContentRect; }

    const qzguiarea& GetLayoutSpace() const { return m_LayoutSpace; }

    const qzguimargin& GetScrollExtent() const { return m_ScrollExtent; }

    // The scroll bars write the extents; UpdateContentRect makes them count.
    void SetScrollExtent(const qzguimargin& extent) { m_ScrollExtent = extent; }

    int GetScrollRange(int axis) const { return m_ScrollRange[axis != 0 ? 1 : 0]; }

    qzguiscrollbar* GetScrollBar(int axis) const { return axis == 0 ? m_ScrollBarX : m_ScrollBarY; }

    qzguiframe* GetNestedFrame() const { return m_Nested; }

    qzguiitem* GetMenuBar() const { return m_MenuBar; }

    qzguiitem* GetActiveChildWindow() const { return m_ActiveChildWindow; }

    void SetActiveChildWindow(qzguiitem* window) { m_ActiveChildWindow = window; }

    int32_t GetConfineChildren() const { return m_ConfineChildren; }

    void SetConfineChildren(int32_t confine) { m_ConfineChildren = confine; }

    const qzguiitemlist& GetAllChildren() const { return m_All; }

    const qzguiitemlist& GetOverlayChildren() const { return m_Overlay; }

    const qzguiitemlist& GetLayoutChildren() const { return m_Layout; }

    const qzguiitemlist& GetSnapChildren() const { return m_Snap; }

    const qzguiitemlist& GetTabChildren() const { return m_Tab; }

private:
    friend class qzguiitem;

    // A child destroyed while still attached: every list and pointer of the frame lets go of it, the layout waits
    // for the next update. Nothing for an item the frame does not hold.
    void ForgetChild(const qzguiitem* item);
    void EnableScrollBar(int axis);
    void ReleaseScrollBars();
    void ForgetScrolling();
    void SetAxisExtent(int axis, int extent);

    qzguiitemlist m_All;            // every child added, shown or not, in the order added
    qzguiitemlist m_Overlay;        // shown popups and children placed on or outside the edges
    qzguiitemlist m_Layout;         // the other shown children, in flow order
    qzguiitemlist m_Snap;           // shown children with a snap margin; empty in popups
    qzguiitemlist m_Tab;            // shown children in tab order; empty in popups
    qzguiframe* m_Nested = nullptr; // receives AddChild after a change of flow direction; a child
    qzguiitem* m_MenuBar = nullptr;
    qzguiitem* m_ActiveChildWindow = nullptr;
    qzguiarea m_LayoutSpace; // content grown by the hidden scroll extents, relative to the frame's corner
    qzguiarea m_ContentRect; // the frame less its padding
    qzguiarea m_FlowRect;    // what the placement pass has not yet handed out
    qzguiscrollbar* m_ScrollBarX = nullptr; // children of this frame
    qzguiscrollbar* m_ScrollBarY = nullptr;
    qzguimargin m_ScrollExtent; // hidden content beyond each side of the content rectangle
    int32_t m_ScrollRange[2] = {0, 0};
    int32_t m_ConfineChildren = 0;
};

// Installed by the scroll-bar widgets: makes the bar of axis 0 (horizontal) or 1 (vertical) for a frame.
// Without one, frames enabling a bar make none.
void qzguiframe_SetScrollBarMaker(qzfunction<qzguiscrollbar*(qzguiframe* owner, int axis)> maker);

// Tab order: negative when a comes before b (its top edge higher, or at the same height further left), 0 when
// neither comes first.
int qzguiframe_CompareTabOrder(const qzguiitem* a, const qzguiitem* b);
