#include "menu/paint_control_tree.h"

#include "core/qzmatrix3f.h"
#include "menu/menu_focus_highlight.h"
#include "menu/paint_control.h"
#include "menu/paint_event.h"
#include "menu/paint_group.h"
#include "menu/paint_pair.h"
#include "menu/paint_pointer.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_statestack.h"

#include <new>
#include <type_traits>

namespace
{
using tree_type = qztree_of<paint_control>;

// Room a control's own Draw may take on the painter's state stack (the back arrow saves one state).
constexpr int32_t kDrawStates = 2;

bool Hits(const paint_control& control, const paint_pointer& record)
{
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
    if constexpr (std::is_same_v<Record, paint_pointer>)
    {
        reachable = !clip || control.m_ClipChildren == 0 || Hits(control, record);
    }
    if (reachable)
    {
        for (const paint_node* child = node->last_child; child != nullptr; child = child->previous)
        {
            const paint_control& inner = *child->data;
            if (!inner.IsEnabled())
            {
                continue;
            }
            Record moved = record;
            moved.origin_x = record.origin_x + control.m_Xc + inner.m_X0;
            moved.origin_y = record.origin_y + control.m_Yc + inner.m_Y0;
            if (Visit(child, moved, clip, visitor))
            {
                return true;
            }
        }
    }
    return visitor(control, record);
}
} // namespace

paint_control_tree::paint_control_tree(qzpaint* painter)
    : m_Painter(painter)
{
    paint_control* root = new (std::nothrow) paint_group(0.0f, 0.0f, kRootSize, kRootSize);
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
    DeleteControls(node);
    tree_type::RemoveNode(m_Tree, node);
    return true;
}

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

void paint_control_tree::Tap(const paint_pointer& pointer)
{
    // A control that wants the focus says so from its FocusChanged; the one asked is told twice when it gains it.
    RouteHit(pointer,
             [this](paint_control& control, const paint_pointer& record)
             {
                 const bool gained = true;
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
    m_PressCaptures.RemoveAt(at);
    if (captor->IsEnabled())
    {
        captor->Raise(paint_event::Release, &pointer);
    }
}

void paint_control_tree::DragStart(const paint_pointer& pointer)
{
    RouteHit(pointer,
             [this](paint_control& control, const paint_pointer& record)
             {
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
            const bool both = control.HitTest(record.first.x - record.origin_x, record.first.y - record.origin_y) &&
                              control.HitTest(record.second.x - record.origin_x, record.second.y - record.origin_y);
            if (!control.IsEnabled() || !both || !control.Raise(paint_event::PairStart, &record))
            {
                return false;
            }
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
            return;
        }
    }
}

bool paint_control_tree::Scroll(const paint_pointer& pointer)
{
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

void paint_control_tree::UpdateAndDraw(double time, double frameTime)
{
    if (m_Tree.root == nullptr)
    {
        return;
    }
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
    painter.PopState();
    if (clip)
    {
        painter.PopState();
    }
    if (dimmed)
    {
        painter.PopState();
    }
}

uint64_t paint_control_tree::FindCapture(const qzlist<paint_capture, 4>& captures, uint32_t sequence)
{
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

void paint_control_tree::Update(paint_node* node, double time, double frameTime)
{
    node->data->Update(time, frameTime);
    for (paint_node* child = node->first_child; child != nullptr; child = child->next)
    {
        Update(child, time, frameTime);
    }
}
