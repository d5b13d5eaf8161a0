/*
 * Owns the controls of a screen, sends input to them, keeps the keyboard focus and updates and
 * draws them. Pointer events run through Visit, which asks the front control first and stops at
 * the first visitor that returns true. Presses, drags and pairs are remembered as captures under
 * their sequence number, so that later events find the control that took the start. Focus, last
 * focus and captures are plain pointers into the tree, which is why Remove clears them before
 * deleting. Drawing also repairs a focus that was lost or disabled.
 */
#include "menu/paint_control_tree.h"

#include "core/numerics/qzmatrix3f.h"
#include "menu/menu_focus_highlight.h"
#include "menu/paint_control.h"
#include "menu/paint_event.h"
#include "menu/paint_group.h"
#include "menu/paint_pair.h"
#include "menu/paint_pointer.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_statestack.h"
#include "menu/qzpaint_style.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <type_traits>

namespace
{
using tree_type = qztree_of<paint_control>;

// Room a control's own Draw may take on the painter's state stack (the back arrow saves one state).
constexpr int32_t kDrawStates = 2;

constexpr float kFocusLineWidth = 0.002f;

void RaiseFocusChanged(paint_control* control, bool gained)
{
    if (control != nullptr)
    {
        // Handlers get the address of a local flag, so they must read it during the call and not
        // keep the pointer.
        control->Raise(paint_event::FocusChanged, &gained);
    }
}

// Pre-order from node: the first focusable control's node.
paint_node* FirstFocusable(paint_node* node)
{
    if (node == nullptr)
    {
        return nullptr;
    }
    if (node->data->m_Focusable != 0)
    {
        return node;
    }
    for (paint_node* child = node->first_child; child != nullptr; child = child->next)
    {
        if (paint_node* found = FirstFocusable(child))
        {
            return found;
        }
    }
    return nullptr;
}

bool Hits(const paint_control& control, const paint_pointer& record)
{
    // The record's origin must already be the control's lower-left corner, as Visit arranges.
    return control.HitTest(record.x - record.origin_x, record.y - record.origin_y);
}

// Children last to first, each with the record's origin moved to its corner, then the node's own control. Hidden
// and disabled children are passed over with their subtrees; with clip, so are all children of a clipping control
// that the point misses.
template <typename Record, typename Visitor>
bool Visit(const paint_node* node, const Record& record, bool clip, const Visitor& visitor)
{
    paint_control& control = *node->data;
    bool reachable = true;
    // Only a pointer record has a single point to test against a clipping rectangle; a pair has
    // two and is not clipped.
    if constexpr (std::is_same_v<Record, paint_pointer>)
    {
        reachable = !clip || control.m_ClipChildren == 0 || Hits(control, record);
    }
    if (reachable)
    {
        // Drawing goes first to last, so the last child lies in front and is asked first.
        for (const paint_node* child = node->last_child; child != nullptr; child = child->previous)
        {
            const paint_control& inner = *child->data;
            // Only children are checked here. The node the search starts from is not, so visitors
            // test the state themselves.
            if (!inner.IsEnabled())
            {
                continue;
            }
            // A copy for each child, so that siblings all start from the parent's origin.
            Record moved = record;
            // For example, a parent origin of 0.1, an m_Xc of 0.02 and a child at 0.3 put the
            // child's origin at 0.42.
            moved.origin_x = record.origin_x + control.m_Xc + inner.m_X0;
            moved.origin_y = record.origin_y + control.m_Yc + inner.m_Y0;
            if (Visit(child, moved, clip, visitor))
            {
                return true;
            }
        }
    }
    // Reached when no child took the record, and also when the point missed a clipping control, so
    // a visitor that cares about the position has to test it.
    return visitor(control, record);
}
} // namespace

paint_control_tree::paint_control_tree(qzpaint* painter)
    : m_Painter(painter)
{
    paint_control* root = new (std::nothrow) paint_group(0.0f, 0.0f, kRootSize, kRootSize);
    // Without a parent the control becomes the root. If no node can be made, nothing else owns the
    // group and it is deleted here; the tree then works as an empty one.
    if (root != nullptr && tree_type::AppendChild(m_Tree, nullptr, root) == nullptr)
    {
        delete root;
    }
}

paint_control_tree::~paint_control_tree()
{
    if (m_Tree.root != nullptr)
    {
        DeleteControls(m_Tree.root);
    }
}

// Takes ownership in every case: when no node results, the control is deleted, so after a null
// return the caller must not touch it. A null parent means the root.
paint_node* paint_control_tree::Append(paint_control* control, paint_node* parent)
{
    if (control == nullptr)
    {
        return nullptr;
    }
    paint_node* under = parent != nullptr ? parent : m_Tree.root;
    // Without a root (memory ran out building it) the control would become the root; it has no place.
    paint_node* node = under != nullptr ? tree_type::AppendChild(m_Tree, under, control) : nullptr;
    if (node == nullptr)
    {
        delete control;
    }
    return node;
}

bool paint_control_tree::Remove(paint_control* control)
{
    paint_node* node = FindNode(control);
    // The root stays: without it the next control appended would become the root.
    if (node == nullptr || node == m_Tree.root)
    {
        return false;
    }
    // The focus and the captures would otherwise point at deleted controls.
    if (Contains(node, m_Focus))
    {
        m_Focus = nullptr;
    }
    if (Contains(node, m_LastFocus))
    {
        m_LastFocus = nullptr;
    }
    for (qzlist<paint_capture, 4>* captures : {&m_PressCaptures, &m_DragCaptures})
    {
        // Backwards, so that removing an entry does not shift those still to be looked at; i is
        // one above the index because it is unsigned and ends at 0.
        for (uint64_t i = captures->GetCount(); i > 0; --i)
        {
            if (Contains(node, (*captures)[i - 1].control))
            {
                captures->RemoveAt(i - 1);
            }
        }
    }
    for (uint64_t i = m_PairCaptures.GetCount(); i > 0; --i)
    {
        if (Contains(node, m_PairCaptures[i - 1].control))
        {
            m_PairCaptures.RemoveAt(i - 1);
        }
    }
    // Controls first: DeleteControls walks the nodes, which RemoveNode then takes out of the tree.
    DeleteControls(node);
    tree_type::RemoveNode(m_Tree, node);
    return true;
}

// Compares addresses without reading through control, so it can also be asked about a pointer
// whose control may be gone.
paint_node* paint_control_tree::FindNode(const paint_control* control) const
{
    if (control == nullptr || m_Tree.root == nullptr)
    {
        return nullptr;
    }
    // Iterative pre-order: down to the first child, else on to the next sibling of the nearest ancestor having one.
    paint_node* node = m_Tree.root;
    while (node != nullptr)
    {
        if (node->data == control)
        {
            return node;
        }
        if (node->first_child != nullptr)
        {
            node = node->first_child;
            continue;
        }
        // Climbs until a sibling follows. In a root with children A and B, the last child of A
        // climbs to A and goes on to B; from B the climb passes the root, node becomes null and
        // the search ends.
        while (node != nullptr && node->next == nullptr)
        {
            node = node->parent;
        }
        node = node != nullptr ? node->next : nullptr;
    }
    return nullptr;
}

bool paint_control_tree::RouteHit(const paint_pointer& record, const pointer_visitor& visitor) const
{
    return m_Tree.root != nullptr && Visit(m_Tree.root, record, true, visitor);
}

bool paint_control_tree::RouteAll(const paint_pair& record, const pair_visitor& visitor) const
{
    return m_Tree.root != nullptr && Visit(m_Tree.root, record, false, visitor);
}

// Two separate searches, the first for the focus and the second for the Tap event, so the control
// that takes the focus need not be the one that takes the tap.
void paint_control_tree::Tap(const paint_pointer& pointer)
{
    // A control that wants the focus says so from its FocusChanged; the one asked is told twice when it gains it.
    RouteHit(pointer,
             [this](paint_control& control, const paint_pointer& record)
             {
                 const bool gained = true;
                 // The raise itself is the question: a handler that returns true accepts the
                 // focus, false lets the search go on behind it.
                 if (!control.IsEnabled() || !Hits(control, record) || !control.HasHandler(paint_event::FocusChanged) ||
                     !control.Raise(paint_event::FocusChanged, &gained))
                 {
                     return false;
                 }
                 if (&control != m_Focus)
                 {
                     if (m_Focus != nullptr)
                     {
                         const bool lost = false;
                         // The old focus hears of its loss while m_Focus still names it; the new
                         // one is told after the change.
                         m_Focus->Raise(paint_event::FocusChanged, &lost);
                     }
                     m_Focus = &control;
                     control.Raise(paint_event::FocusChanged, &gained);
                 }
                 menu_focus_highlight = 1;
                 return true;
             });
    RouteHit(pointer, [](paint_control& control, const paint_pointer& record)
             { return control.IsEnabled() && Hits(control, record) && control.Raise(paint_event::Tap, &record); });
}

void paint_control_tree::DoubleTap(const paint_pointer& pointer)
{
    RouteHit(pointer,
             [](paint_control& control, const paint_pointer& record) {
                 return control.IsEnabled() && Hits(control, record) && control.Raise(paint_event::DoubleTap, &record);
             });
}

void paint_control_tree::Pressed(const paint_pointer& pointer)
{
    // A control without a Press handler takes the press at once: it covers what lies behind it.
    RouteHit(pointer,
             [this](paint_control& control, const paint_pointer& record)
             {
                 if (!control.IsEnabled() || !Hits(control, record))
                 {
                     return false;
                 }
                 if (control.HasHandler(paint_event::Press) && !control.Raise(paint_event::Press, &record))
                 {
                     return false;
                 }
                 // Stored under the pointer's sequence, by which Moved and Released find the
                 // control again. A Press handler that returns false passes the press on to what
                 // lies behind.
                 m_PressCaptures.PushBack({&control, record.sequence});
                 return true;
             });
}

void paint_control_tree::Moved(const paint_pointer& pointer)
{
    const uint64_t at = FindCapture(m_PressCaptures, pointer.sequence);
    if (at == m_PressCaptures.GetCount())
    {
        return;
    }
    // Searched afresh so the record gets the captor's origin, and a clipping ancestor that the pointer left keeps
    // the Move from it.
    const paint_control* captor = m_PressCaptures[at].control;
    // The visitor looks for the captor alone and does no hit test of its own, so Move keeps coming
    // while the pointer is outside the captor's rectangle.
    RouteHit(pointer,
             [captor](paint_control& control, const paint_pointer& record)
             {
                 if (&control != captor)
                 {
                     return false;
                 }
                 if (control.IsEnabled())
                 {
                     control.Raise(paint_event::Move, &record);
                 }
                 return true;
             });
}

void paint_control_tree::Released(const paint_pointer& pointer)
{
    const uint64_t at = FindCapture(m_PressCaptures, pointer.sequence);
    if (at == m_PressCaptures.GetCount())
    {
        return;
    }
    paint_control* captor = m_PressCaptures[at].control;
    // Dropped before the handler runs, so a handler that changes the tree or the captures meets a
    // list without this entry. The same holds in DragEnd and PairEnd.
    m_PressCaptures.RemoveAt(at);
    if (captor->IsEnabled())
    {
        // The record goes out as it came in; unlike in Moved, its origin is not shifted to the
        // captor.
        captor->Raise(paint_event::Release, &pointer);
    }
}

void paint_control_tree::DragStart(const paint_pointer& pointer)
{
    RouteHit(pointer,
             [this](paint_control& control, const paint_pointer& record)
             {
                 // Raise is false for an empty slot, so a drag, unlike a press, needs a handler
                 // that accepts it.
                 if (!control.IsEnabled() || !Hits(control, record) || !control.Raise(paint_event::DragStart, &record))
                 {
                     return false;
                 }
                 m_DragCaptures.PushBack({&control, record.sequence});
                 return true;
             });
}

void paint_control_tree::DragMove(const paint_pointer& pointer)
{
    const uint64_t at = FindCapture(m_DragCaptures, pointer.sequence);
    // While a pointer belongs to a pair its drag is silent, but the capture stays, so DragMove
    // resumes once the pair has ended.
    if (IsPaired(pointer.sequence) || at == m_DragCaptures.GetCount())
    {
        return;
    }
    paint_control* captor = m_DragCaptures[at].control;
    if (captor->IsEnabled())
    {
        captor->Raise(paint_event::DragMove, &pointer);
    }
}

void paint_control_tree::DragEnd(const paint_pointer& pointer)
{
    // Not held back by a pair: a drag that was started is also ended while its pointer is paired.
    const uint64_t at = FindCapture(m_DragCaptures, pointer.sequence);
    if (at == m_DragCaptures.GetCount())
    {
        return;
    }
    paint_control* captor = m_DragCaptures[at].control;
    m_DragCaptures.RemoveAt(at);
    if (captor->IsEnabled())
    {
        captor->Raise(paint_event::DragEnd, &pointer);
    }
}

bool paint_control_tree::PairStart(const paint_pair& pair)
{
    return RouteAll(
        pair,
        [this](paint_control& control, const paint_pair& record)
        {
            // Both points must lie in the control; one finger beside it sends the pair on to the
            // next candidate.
            const bool both = control.HitTest(record.first.x - record.origin_x, record.first.y - record.origin_y) &&
                              control.HitTest(record.second.x - record.origin_x, record.second.y - record.origin_y);
            if (!control.IsEnabled() || !both || !control.Raise(paint_event::PairStart, &record))
            {
                return false;
            }
            // Keeps the numbers of both pointers next to the pair's own, which is how IsPaired
            // recognises their single drags.
            m_PairCaptures.PushBack({&control, record.sequence, record.first.sequence, record.second.sequence});
            return true;
        });
}

void paint_control_tree::PairMove(const paint_pair& pair)
{
    for (const paint_paircapture& capture : m_PairCaptures)
    {
        if (capture.pair == pair.sequence)
        {
            if (capture.control->IsEnabled())
            {
                capture.control->Raise(paint_event::PairMove, &pair);
            }
            return;
        }
    }
}

void paint_control_tree::PairEnd(const paint_pair& pair)
{
    for (uint64_t i = 0; i < m_PairCaptures.GetCount(); ++i)
    {
        if (m_PairCaptures[i].pair == pair.sequence)
        {
            paint_control* captor = m_PairCaptures[i].control;
            m_PairCaptures.RemoveAt(i);
            if (captor->IsEnabled())
            {
                captor->Raise(paint_event::PairEnd, &pair);
            }
            // Leaves at once, as the list has changed and the handler may have changed it further.
            return;
        }
    }
}

bool paint_control_tree::Scroll(const paint_pointer& pointer)
{
    // State and hit test are left to OnScroll, so a control that overrides it decides for itself.
    return RouteHit(pointer,
                    [](paint_control& control, const paint_pointer& record) { return control.OnScroll(record); });
}

void paint_control_tree::Key(int32_t code, int32_t value)
{
    if (m_Focus != nullptr)
    {
        m_Focus->Raise(paint_event::Key, &code, &value);
    }
}

void paint_control_tree::Activate()
{
    if (m_Focus != nullptr && m_Focus->IsEnabled())
    {
        m_Focus->Raise(paint_event::Activate);
    }
}

// The control is told of the focus before it is looked up, so it must be alive even if it is not
// in this tree; one not found is told of the loss again. Null asks for the first focusable control
// in tree order. The result says whether the focus rests on a focusable control.
bool paint_control_tree::SetFocus(paint_control* control)
{
    if (m_Focus != nullptr && m_Focus != control)
    {
        RaiseFocusChanged(m_Focus, false);
    }
    m_Focus = control;
    RaiseFocusChanged(control, true);
    m_LastFocus = control;
    if (control != nullptr)
    {
        if (FindNode(control) != nullptr)
        {
            return control->m_Focusable != 0;
        }
        RaiseFocusChanged(control, false);
        m_Focus = nullptr;
        return false;
    }
    paint_node* first = FirstFocusable(m_Tree.root);
    if (first == nullptr)
    {
        return false;
    }
    m_Focus = first->data;
    RaiseFocusChanged(m_Focus, true);
    m_LastFocus = m_Focus;
    return true;
}

void paint_control_tree::GetFocusPoint(float& x, float& y) const
{
    x = 0.0f;
    y = 0.0f;
    const paint_node* node = FindNode(m_Focus);
    if (node == nullptr)
    {
        return;
    }
    x = m_Focus->m_X0 + m_Focus->m_Width / 2.0f;
    y = m_Focus->m_Y0 + m_Focus->m_Height / 2.0f;
    // Each ancestor adds its corner and child offset: a control at 0.1, 0.2 wide, has its centre
    // at 0.2, and a parent at 0.3 with an m_Xc of 0.05 moves that to 0.55. Without a focus in the
    // tree the point stays (0, 0).
    for (const paint_node* up = node->parent; up != nullptr; up = up->parent)
    {
        x += up->data->m_X0 + up->data->m_Xc;
        y += up->data->m_Y0 + up->data->m_Yc;
    }
}

// Searches the subtree for the best focusable control in the given direction and leaves it in
// search.best. search.origin_x and origin_y are the corner of the frame this node lies in, on
// entry and again on return.
void paint_control_tree::FindNeighbour(paint_node* node, paint_focussearch& search)
{
    if (node == nullptr || node->data->m_State <= paint_control::kDisabled)
    {
        return;
    }
    const paint_control& control = *node->data;
    if (control.m_Focusable != 0)
    {
        const float dx = control.m_X0 + control.m_Width / 2.0f + search.origin_x - search.focus_x;
        const float dy = control.m_Y0 + control.m_Height / 2.0f + search.origin_y - search.focus_y;
        // The focus itself lies at the search's point.
        if (dx * dx + dy * dy > 1e-7f)
        {
            const float along = dx * search.direction_x + dy * search.direction_y;
            const float across = std::fabs(dy * search.direction_x - dx * search.direction_y);
            // Admits only centres less than 45 degrees off the direction: 0.2 ahead and 0.05 aside
            // passes, 0.1 ahead and 0.1 aside does not.
            if (along > across)
            {
                // Lower is better, and a sideways offset costs four times its length: 0.2 ahead
                // and 0.05 aside scores 0.4 and loses to 0.3 straight ahead.
                float score = std::fabs(along) + 4.0f * across;
                if (search.reference != nullptr && node->parent == search.reference->parent)
                {
                    // Siblings of the reference win over controls elsewhere unless they score ten
                    // times worse; a search without a reference treats all alike.
                    score *= 0.1f;
                }
                // Strictly less, so of two equal scores the one visited first stays.
                if (score < search.best_score)
                {
                    search.best = node;
                    search.best_score = score;
                }
            }
        }
    }
    const float originX = search.origin_x;
    const float originY = search.origin_y;
    search.origin_x += control.m_X0 + control.m_Xc;
    search.origin_y += control.m_Y0 + control.m_Yc;
    for (paint_node* child = node->first_child; child != nullptr; child = child->next)
    {
        FindNeighbour(child, search);
    }
    // Put back from the saved values, so the next sibling starts from exactly the same frame.
    search.origin_x = originX;
    search.origin_y = originY;
}

void paint_control_tree::NavigateVertical(int32_t direction)
{
    const paint_node* node = FindNode(m_Focus);
    if (node == nullptr)
    {
        return;
    }
    paint_focussearch search;
    GetFocusPoint(search.focus_x, search.focus_y);
    // y points up, so a positive direction looks upwards.
    search.direction_y = float(direction);
    // Prefers controls under the same parent, which keeps the focus in its own group while that
    // has a candidate. The horizontal search sets no reference.
    search.reference = node;
    FindNeighbour(m_Tree.root, search);
    MoveFocus(search.best);
}

void paint_control_tree::NavigateHorizontal(int32_t direction)
{
    if (FindNode(m_Focus) == nullptr)
    {
        return;
    }
    paint_focussearch search;
    GetFocusPoint(search.focus_x, search.focus_y);
    search.direction_x = float(direction);
    FindNeighbour(m_Tree.root, search);
    if (search.best != nullptr)
    {
        MoveFocus(search.best);
        return;
    }
    // A control on the other side only: the focus is at the end of its row.
    search.direction_x = -search.direction_x;
    // The same record can be used again, because the first search found nothing and so left best
    // and its score untouched.
    FindNeighbour(m_Tree.root, search);
    if (search.best != nullptr || !m_Focus->HasHandler(paint_event::AxisX))
    {
        return;
    }
    // AxisX is raised only when neither side has a neighbour. It carries a double: with a
    // direction of -1 or 1 it passes the 0.5 threshold of paint_choice, which then steps its
    // option.
    const double value = direction;
    const double factor = 0.0;
    m_Focus->Raise(paint_event::AxisX, &value, &factor);
}

bool paint_control_tree::Cancel()
{
    if (m_Focus != nullptr && m_Focus->HasHandler(paint_event::Cancel) && m_Focus->Raise(paint_event::Cancel))
    {
        // m_Focus is read anew after the handler, which may have removed the control; Remove
        // leaves null then, and RaiseFocusChanged accepts that.
        RaiseFocusChanged(m_Focus, false);
        return true;
    }
    const paint_node* node = FindNode(m_Focus);
    // Without a handler that takes the cancel, the focus moves up one level, but only to a
    // focusable parent. False tells the caller that nothing used the cancel.
    if (node == nullptr || node->parent == nullptr || node->parent->data->m_Focusable == 0)
    {
        return false;
    }
    paint_control* parent = node->parent->data;
    if (m_Focus != parent)
    {
        RaiseFocusChanged(m_Focus, false);
    }
    m_Focus = parent;
    RaiseFocusChanged(parent, true);
    return true;
}

void paint_control_tree::UpdateAndDraw(double time, double frameTime)
{
    if (m_Tree.root == nullptr)
    {
        return;
    }
    // The whole tree is updated before any of it is drawn, so a control draws with the state its
    // siblings have for this frame too.
    Update(m_Tree.root, time, frameTime);
    DrawNode(m_Tree.root, true);
}

void paint_control_tree::DrawNode(paint_node* node, bool dim)
{
    if (node == nullptr || m_Painter == nullptr || node->data->m_State == paint_control::kHidden)
    {
        return;
    }
    paint_control& control = *node->data;
    qzpaint& painter = *m_Painter;
    // dim means that dimming is still allowed here; it turns false below the first disabled node.
    const bool dimmed = dim && control.m_State == paint_control::kDisabled;
    const bool clip = control.m_ClipChildren != 0;
    // A save beyond the painter's stack is dropped and its restore brings back the wrong state, which would spoil
    // every control drawn after it: a subtree deeper than the stack holds stays undrawn instead.
    const int32_t saves = 1 + (dimmed ? 1 : 0) + (clip ? 1 : 0);
    if (painter.GetStateStack().GetCount() + saves + kDrawStates > qzpaint_statestack::kCapacity)
    {
        return;
    }
    if (dimmed)
    {
        // Once for the whole subtree: disabled nodes inside it are not dimmed again.
        painter.PushTransform(qzmatrix3f());
        painter.GetState().alpha *= 0.25f;
        dim = false;
    }
    // Before the clip rectangle and the translation, so the control draws unclipped and in its
    // parent's frame.
    control.Draw(painter, dim);
    if (clip)
    {
        painter.PushClipRect(control.m_X0, control.m_Y0, control.m_Width, control.m_Height);
    }
    qzmatrix3f translation;
    translation.m[6] = control.m_X0 + control.m_Xc;
    translation.m[7] = control.m_Y0 + control.m_Yc;
    painter.PushTransform(translation);
    for (paint_node* child = node->first_child; child != nullptr; child = child->next)
    {
        DrawNode(child, dim);
    }
    // The pops mirror the pushes: translation, then clip, then dimming. Each must run under the
    // condition of its push.
    painter.PopState();
    if (clip)
    {
        painter.PopState();
    }
    if (dimmed)
    {
        painter.PopState();
    }
    if (control.m_Focusable != 0 && menu_focus_highlight != 0)
    {
        // After all pops, so the frame lies over the subtree and is neither clipped by this
        // control nor dimmed with it.
        DrawFocus(node);
    }
}

uint64_t paint_control_tree::FindCapture(const qzlist<paint_capture, 4>& captures, uint32_t sequence)
{
    // Without a match the result is the count, which callers must compare before indexing.
    uint64_t at = 0;
    while (at < captures.GetCount() && captures[at].sequence != sequence)
    {
        ++at;
    }
    return at;
}

void paint_control_tree::DeleteControls(paint_node* node)
{
    for (paint_node* child = node->first_child; child != nullptr; child = child->next)
    {
        DeleteControls(child);
    }
    delete node->data;
    // The nodes remain with null data, and the other walks here read data unchecked, so the
    // subtree must be taken out before the tree is used again.
    node->data = nullptr;
}

bool paint_control_tree::Contains(const paint_node* subtree, const paint_control* control)
{
    if (control == nullptr)
    {
        return false;
    }
    if (subtree->data == control)
    {
        return true;
    }
    for (const paint_node* child = subtree->first_child; child != nullptr; child = child->next)
    {
        if (Contains(child, control))
        {
            return true;
        }
    }
    return false;
}

bool paint_control_tree::IsPaired(uint32_t sequence) const
{
    for (const paint_paircapture& capture : m_PairCaptures)
    {
        if (capture.first == sequence || capture.second == sequence)
        {
            return true;
        }
    }
    return false;
}

// Raises no FocusChanged and leaves m_LastFocus alone; the parent alone is told, through
// OnChildFocused. A null node keeps the focus where it is, as when a search found nothing.
void paint_control_tree::MoveFocus(paint_node* node)
{
    if (node == nullptr)
    {
        return;
    }
    m_Focus = node->data;
    if (node->parent != nullptr)
    {
        node->parent->data->OnChildFocused(m_Focus);
    }
}

// Runs for each focusable node that is drawn while the highlight is on, and first puts the focus
// itself in order. The frame is then drawn only if this node holds it.
void paint_control_tree::DrawFocus(paint_node* node)
{
    // The focus is looked up before its state is read: only a control of the tree is known to be alive.
    paint_node* focused = FindNode(m_Focus);
    if (focused != nullptr && !m_Focus->IsEnabled())
    {
        // A candidate's own state is not looked at: a disabled one is passed over on the next frame.
        paint_node* next = focused;
        do
        {
            // Next sibling, or the parent's first child after the last, until a focusable one or
            // the start is met: with B disabled among A, B and C, C is tried before A. A node
            // without parent and sibling yields itself, which ends the loop.
            next = next->next != nullptr ? next->next : (next->parent != nullptr ? next->parent->first_child : next);
        } while (next != focused && next->data->m_Focusable == 0);
        if (next != focused)
        {
            MoveFocus(next);
        }
        else
        {
            // No sibling can take over, so the focus is given up.
            RaiseFocusChanged(m_Focus, false);
            m_Focus = nullptr;
        }
    }
    if (m_Focus == nullptr && m_LastFocus != nullptr && FindNode(m_LastFocus) != nullptr &&
        m_LastFocus->m_Focusable != 0)
    {
        // Brings back the control last focused through SetFocus, provided it is still in the tree
        // and focusable.
        m_Focus = m_LastFocus;
        RaiseFocusChanged(m_Focus, true);
    }
    const paint_control& control = *node->data;
    if (&control != m_Focus)
    {
        return;
    }
    const float x = control.m_X0;
    const float y = control.m_Y0;
    const float w = control.m_Width;
    const float h = control.m_Height;
    const float corners[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
    qzpaint_style& style = m_Painter->GetDefaultStyle();
    float previous[4];
    // The default style is shared with the controls drawn afterwards, so its colour is saved here
    // and put back below.
    std::copy(std::begin(style.color), std::end(style.color), previous);
    style.color[0] = 0.0f;
    style.color[1] = 1.0f;
    style.color[2] = 0.0f;
    style.color[3] = 1.0f;
    m_Painter->DrawPolyline(corners, 4, kFocusLineWidth, style);
    std::copy(std::begin(previous), std::end(previous), style.color);
}

void paint_control_tree::Update(paint_node* node, double time, double frameTime)
{
    // Runs whatever the state, parent before children, so timers in hidden and disabled controls
    // keep counting down.
    node->data->Update(time, frameTime);
    for (paint_node* child = node->first_child; child != nullptr; child = child->next)
    {
        Update(child, time, frameTime);
    }
}
