#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"
#include "file/qztree.h"

#include <cstdint>

class paint_control;
class qzpaint;
struct paint_pair;
struct paint_pointer;

using paint_node = qztree_node_of<paint_control>;

// The directional search of the keyboard focus: menu units of the root's frame.
struct paint_focussearch
{
    float focus_x = 0.0f; // where the search looks from
    float focus_y = 0.0f;
    float origin_x = 0.0f; // the child frame's origin of the node being searched
    float origin_y = 0.0f;
    float direction_x = 0.0f; // one of the two is 0, the other +1 or -1
    float direction_y = 0.0f;
    paint_node* best = nullptr;
    float best_score = 10000.0f;
    const paint_node* reference = nullptr; // its siblings score a tenth; null: no preference
};

// A control holding a pointer from its press, or a drag from its start, to the end: the pointer's sequence number.
struct paint_capture
{
    paint_control* control = nullptr;
    uint32_t sequence = 0;
};

// A control holding a pair of pointers: the pair's sequence number and those of its two pointers.
struct paint_paircapture
{
    paint_control* control = nullptr;
    uint32_t pair = 0;
    uint32_t first = 0;
    uint32_t second = 0;
};

// The controls of a menu screen, as a tree under a root group of 4096 x 4096 at the origin. The tree owns them:
// it routes the screen's gestures to the front-most control that takes them (children before their parent, later
// siblings before earlier ones), keeps the captures of presses, drags and pairs and the keyboard focus, and
// updates and draws every control each frame. Owned by its screen; render thread.
class paint_control_tree
{
public:
    // Offered each control a search visits, with the record's origin at that control's absolute lower-left
    // corner; true accepts and ends the search.
    using pointer_visitor = qzfunction<bool(paint_control& control, const paint_pointer& record)>;
    using pair_visitor = qzfunction<bool(paint_control& control, const paint_pair& record)>;

    static constexpr float kRootSize = 4096.0f;

    explicit paint_control_tree(qzpaint* painter); // null: controls are updated, nothing is drawn
    ~paint_control_tree();                         // deletes every control through its virtual destructor
    paint_control_tree(const paint_control_tree&) = delete;
    paint_control_tree& operator=(const paint_control_tree&) = delete;

    // Takes the control (made with new) and hangs it last under parent, the root's node when null. Null, the
    // control deleted, when memory ran out; a null control gives null. parent must be a node of this tree.
    paint_node* Append(paint_control* control, paint_node* parent = nullptr);
    // Deletes the control with everything below it and unlinks its node, and forgets the focus, last focus and
    // captures that pointed into it. False for a control not in the tree and for the root. Not from inside a
    // handler the tree is calling.
    bool Remove(paint_control* control);
    // Pre-order, node before its children, children first to last; null when absent.
    paint_node* FindNode(const paint_control* control) const;

    // A visit of every enabled control whose clipping ancestors contain the record's point, front-most first,
    // the root last; true when the visitor accepted.
    bool RouteHit(const paint_pointer& record, const pointer_visitor& visitor) const;
    // The same without the clipping: every enabled control.
    bool RouteAll(const paint_pair& record, const pair_visitor& visitor) const;

    // The screen's gestures, records as the tracker has them (origin 0). A tap first offers the focus to the
    // front-most control under it that wants it, then raises Tap.
    void Tap(const paint_pointer& pointer);
    void DoubleTap(const paint_pointer& pointer);
    void Pressed(const paint_pointer& pointer);
    void Moved(const paint_pointer& pointer);
    void Released(const paint_pointer& pointer);
    void DragStart(const paint_pointer& pointer);
    void DragMove(const paint_pointer& pointer);
    void DragEnd(const paint_pointer& pointer);
    bool PairStart(const paint_pair& pair); // true: a control took the pair
    void PairMove(const paint_pair& pair);
    void PairEnd(const paint_pair& pair);
    // The wheel: the front-most control whose Scroll takes the record.
    bool Scroll(const paint_pointer& pointer);
    // Key goes to the focus whatever its state, Activate only to an enabled one.
    void Key(int32_t code, int32_t value);
    void Activate();

    // The focus on control, or with null on the first focusable control in pre-order whatever its state (the draw
    // pass moves on from a disabled one). Also the last focus, which the draw pass restores. False when control is
    // not focusable or not in the tree (the focus then null), or when null finds nothing focusable.
    bool SetFocus(paint_control* control);
    // The centre of the focus in the root's frame; (0, 0) when the focus is not in the tree.
    void GetFocusPoint(float& x, float& y) const;
    // The best-placed focusable control of the subtree inside the 45-degree cone around the search's direction:
    // the least distance along plus four times across. Hidden and disabled subtrees are left out.
    void FindNeighbour(paint_node* node, paint_focussearch& search);
    // Up (+1) and down (-1), siblings of the focus preferred.
    void NavigateVertical(int32_t direction);
    // Right (+1) and left (-1). A focus alone in its row gets AxisX(direction, factor 0) instead, which steps a
    // choice and leaves a slider where it is.
    void NavigateHorizontal(int32_t direction);
    // Escape: the focus's Cancel slot, else the focus up to a focusable parent; false when neither holds it.
    bool Cancel();

    // Every control's Update, hidden and disabled ones too, then the tree drawn from the root.
    void UpdateAndDraw(double time, double frameTime);
    // The node and its subtree: nothing while hidden; a disabled one (while dim is set) with its subtree at a
    // quarter of the alpha, once however many disabled nodes it holds; children translated into its child frame
    // and, when it clips, clipped to its rectangle.
    void DrawNode(paint_node* node, bool dim);

    paint_node* GetRoot() const { return m_Tree.root; }

    qzpaint* GetPainter() const { return m_Painter; }

    paint_control* GetFocus() const { return m_Focus; }

    paint_control* GetLastFocus() const { return m_LastFocus; }

    const qzlist<paint_capture, 4>& GetPressCaptures() const { return m_PressCaptures; }

    const qzlist<paint_capture, 4>& GetDragCaptures() const { return m_DragCaptures; }

    const qzlist<paint_paircapture, 4>& GetPairCaptures() const { return m_PairCaptures; }

private:
    // The captures' list place for that sequence number, or the count when there is none.
    static uint64_t FindCapture(const qzlist<paint_capture, 4>& captures, uint32_t sequence);
    // Every control of the subtree, deleted through its virtual destructor.
    static void DeleteControls(paint_node* node);
    static bool Contains(const paint_node* subtree, const paint_control* control);
    // Whether the pointer lies on a pair capture, whose drags are the pair's.
    bool IsPaired(uint32_t sequence) const;
    void Update(paint_node* node, double time, double frameTime);
    // The focus moved by navigation: no FocusChanged, the parent told.
    void MoveFocus(paint_node* node);
    // After a node's subtree is drawn: a focus no longer enabled moves on to the next focusable sibling, a lost
    // focus comes back to the last focus, and the focus gets its green frame.
    void DrawFocus(paint_node* node);

    qzpaint* m_Painter = nullptr; // not owned
    qzlist<paint_capture, 4> m_PressCaptures;
    qzlist<paint_capture, 4> m_DragCaptures;
    qzlist<paint_paircapture, 4> m_PairCaptures;
    qztree_of<paint_control> m_Tree;
    paint_control* m_Focus = nullptr;
    paint_control* m_LastFocus = nullptr;
};
