/*
 * Supplies the hit test, the event slots and the default behaviour that menu controls build on.
 * The tree, or a pointer operation here, asks for an event; Raise looks up its slot and hands back
 * the handler's result, which routers read as taken or not. Handlers receive untyped pointers, so
 * raiser and handler must agree on what each event carries.
 */
#include "menu/paint_control.h"

#include "core/types/qzmember_declare.h"
#include "menu/paint_pointer.h"

#include <cmath>
#include <utility>

paint_control::paint_control(float x, float y, float width, float height)
    : m_X0(x)
    , m_Y0(y)
    , m_Width(width)
    , m_Height(height)
{
}

void paint_control::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("X0", &paint_control::m_X0));
    type.AddMember(qzmember_Declare("Y0", &paint_control::m_Y0));
    type.AddMember(qzmember_Declare("Width", &paint_control::m_Width));
    type.AddMember(qzmember_Declare("Height", &paint_control::m_Height));
    type.AddMember(qzmember_Declare("Xc", &paint_control::m_Xc));
    type.AddMember(qzmember_Declare("Yc", &paint_control::m_Yc));
    type.AddMember(qzmember_Declare("State", &paint_control::m_State));
}

QZ_REGISTER_TYPE(paint_control);

const qztype& paint_control::GetType() const
{
    return qztype::Get<paint_control>();
}

bool paint_control::OnScroll(const paint_pointer& pointer)
{
    return RaiseIfHit(paint_event::Scroll, pointer);
}

bool paint_control::OnAuxPointer(const paint_pointer& pointer)
{
    return RaiseIfHit(paint_event::AuxPointer, pointer);
}

bool paint_control::OnHover(const paint_pointer& pointer)
{
    // Move is also what the tree raises on the control that captured a press, so one handler
    // serves both; only this path tests for a hit.
    return RaiseIfHit(paint_event::Move, pointer);
}

void paint_control::Draw(qzpaint& /*painter*/, bool /*dim*/)
{
}

void paint_control::Update(double /*time*/, double /*frameTime*/)
{
}

// With a width of 0.2 and a right margin of 0.05, x is accepted up to 0.25; a negative margin
// shrinks the area instead.
bool paint_control::HitTest(float x, float y) const
{
    // Written as four passing comparisons, so that a NaN anywhere fails one of them.
    return x >= -m_MarginLeft && y >= -m_MarginBottom && x <= m_Width + m_MarginRight && y <= m_Height + m_MarginTop;
}

void paint_control::OnChildFocused(paint_control* /*child*/)
{
}

bool paint_control::HasHandler(paint_event event) const
{
    const uint32_t index = uint32_t(event);
    return index < kEventCount && !m_Events[index].IsEmpty();
}

bool paint_control::Raise(paint_event event, const void* first, const void* second)
{
    if (!HasHandler(event))
    {
        return false;
    }
    return m_Events[uint32_t(event)](first, second);
}

void paint_control::SetHandler(paint_event event, paint_handler handler)
{
    const uint32_t index = uint32_t(event);
    if (index < kEventCount)
    {
        // Replaces the handler set before, so a slot holds one at a time.
        m_Events[index] = std::move(handler);
    }
}

bool paint_control::HasFiniteCorner() const
{
    return std::isfinite(m_X0) && std::isfinite(m_Y0);
}

bool paint_control::HasDrawableRect() const
{
    // A NaN size already fails the comparison with 0; isfinite is there for infinity.
    return HasFiniteCorner() && m_Width > 0.0f && m_Height > 0.0f && std::isfinite(m_Width) && std::isfinite(m_Height);
}

bool paint_control::RaiseIfHit(paint_event event, const paint_pointer& pointer)
{
    if (!IsEnabled() || !HitTest(pointer.x - pointer.origin_x, pointer.y - pointer.origin_y))
    {
        return false;
    }
    // The record goes on unchanged, so a handler that needs a local position subtracts the origin
    // itself.
    return Raise(event, &pointer);
}

double paint_control::CountDown(double timer, double frameTime)
{
    const double left = timer - frameTime;
    // A timer of 0.05 after a frame of 0.1 s gives 0, not -0.05.
    return left > 0.0 ? left : 0.0;
}
