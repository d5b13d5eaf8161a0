/*
 * Keeps a frame's scroll offset and a slider between two arrow buttons in step, in both
 * directions. The offset lives in the owner's leading scroll extent and the slider's position in
 * its layout margin; the bar keeps no copy of either. Steps, pages and drags reach the owner
 * through SetScroll, which clamps and stores the offset and has UpdateSlider move the slider to
 * match. LayoutAxis decides from the scroll range whether the bar is in use, and sizes the slider;
 * Release undoes what it took from the owner.
 */
#include "gui/widgets/qzguiscrollbaraxis.h"

#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiblockstructure.h"
#include "gui/base/qzguiskin.h"
#include "gui/widgets/qzguiarrow.h"
#include "gui/widgets/qzguiscrollbutton.h"
#include "gui/widgets/qzguiscrollsliderx.h"
#include "gui/widgets/qzguiscrollslidery.h"

namespace
{
// Whether the item's skin found its looks in the atlases; without them there is nothing to draw or to hit-test
// against, so the part takes the mouse over its whole rectangle instead.
bool PartHasLooks(const qzguiitem& item)
{
    const qzguiblockstructure* block = item.GetBlockStructure();
    return block != nullptr && block->GetMatrix() != nullptr;
}
} // namespace

qzguiscrollbaraxis::qzguiscrollbaraxis(qzguiframe* owner, int axis)
    : m_Axis(axis != 0 ? 1 : 0)
    , m_Owner(owner)
{
    const bool x = m_Axis == 0;
    SetSizing(x ? 2 : 0, x ? 0 : 2);
    auto makeButton = [&](int direction, qzguiarrow*& arrow)
    {
        auto* button = new qzguiscrollbutton;
        button->SetSizing(x ? 0 : 1, x ? 1 : 0);
        button->ApplySkin(); // a fixed size, whatever the atlases hold
        arrow = new qzguiarrow(direction);
        button->AddChild(arrow, 2, {}, 1);
        button->SetHitMode(4);
        button->SetPointerShape(7);
        return button;
    };
    m_Back = makeButton(x ? 0 : 2, m_BackArrow);
    m_Forward = makeButton(x ? 1 : 3, m_ForwardArrow);
    // What a slider or bar whose skin has no looks is thick, so that it is still there to use: as thick as the
    // buttons at its ends.
    const int fallback = x ? m_Back->GetHeight() : m_Back->GetWidth();
    if (x)
    {
        m_Slider = new qzguiscrollsliderx(this);
    }
    else
    {
        m_Slider = new qzguiscrollslidery(this);
    }
    m_Slider->SetDragMode(4);
    m_Slider->ApplySkin();
    if (m_Slider->GetWidth() == 0 || m_Slider->GetHeight() == 0)
    {
        m_Slider->SetSize(fallback, fallback);
    }
    const int thickness = x ? m_Slider->GetHeight() : m_Slider->GetWidth();
    // The thickness is held from below, while the length may shrink to 0, because LayoutAxis sets
    // it anew from the content.
    m_Slider->SetMinSize(x ? thickness : 0, x ? 0 : thickness);
    m_Slider->SetMaxSize(10000000, 10000000);
    m_Slider->SetSize(m_Slider->GetWidth(), m_Slider->GetHeight());
    m_Slider->SetSizing(0, 0);
    if (!PartHasLooks(*m_Slider))
    {
        m_Slider->SetHitMode(2);
    }
    AddChild(m_Back, x ? 4 : 7, {}, 1);
    AddChild(m_Forward, x ? 5 : 6, {}, 1);
    AddChild(m_Slider, x ? 4 : 7, {}, 1);
    // Press (3) and double click (6) are both connected, so the second of two quick clicks on an
    // arrow steps as well.
    const int back = x ? 42 : 40;
    qzguiobject_Connect(m_Back, 3, this, back);
    qzguiobject_Connect(m_Back, 6, this, back);
    qzguiobject_Connect(m_Forward, 3, this, back + 1);
    qzguiobject_Connect(m_Forward, 6, this, back + 1);
    // A double click on the track acts as a press.
    qzguiobject_Connect(this, 6, this, 3);
    ApplySkin();
    if ((x ? GetHeight() : GetWidth()) == 0)
    {
        SetSize(x ? GetWidth() : fallback, x ? fallback : GetHeight());
    }
    // Unused until the owner's content overflows: not drawn and the mouse passes through.
    SetHitMode(1);
}

const qzguiskin& qzguiscrollbaraxis::GetSkin() const
{
    return m_Axis == 0 ? qzguiskin_ScrollBarX() : qzguiskin_ScrollBarY();
}

int qzguiscrollbaraxis::Offset() const
{
    const qzguimargin& e = m_Owner->GetScrollExtent();
    return m_Axis == 0 ? e.left : e.top;
}

int qzguiscrollbaraxis::GetSliderPosition() const
{
    const qzguimargin& m = m_Slider->GetLayoutMargin();
    return m_Axis == 0 ? m.left : m.top;
}

// Moves only the slider, not the owner's offset; callers that mean to scroll must go through
// SetScroll as well.
void qzguiscrollbaraxis::PlaceSlider(int pixels)
{
    qzguimargin m = m_Slider->GetLayoutMargin();
    (m_Axis == 0 ? m.left : m.top) = pixels;
    m_Slider->SetLayoutMargin(m);
    m_Slider->InvalidateLayout();
    m_Slider->InvalidatePlacement();
    InvalidatePlacement();
}

void qzguiscrollbaraxis::Mark()
{
    m_Owner->InvalidateLayout();
    InvalidateLayout();
}

// The pixels the slider can travel: a bar of 200 with buttons of 16 and a slider of 48 leaves 120.
// A bar too short for its parts gives 0, which SetSliderPosition must not divide by.
int qzguiscrollbaraxis::FreeTrackLength() const
{
    const int free = Along(this) - Along(m_Forward) - Along(m_Back) - Along(m_Slider);
    return free < 0 ? 0 : free;
}

void qzguiscrollbaraxis::SetScroll(int offset)
{
    // The leading and trailing extents add up to the range: at range 300 an offset of 350 becomes
    // 300 with 0 behind it, an offset of 102 leaves 198.
    const int range = m_Owner->GetScrollRange(m_Axis);
    offset = offset < 0 ? 0 : offset;
    offset = offset > range ? range : offset;
    qzguimargin e = m_Owner->GetScrollExtent();
    (m_Axis == 0 ? e.left : e.top) = offset;
    (m_Axis == 0 ? e.right : e.bottom) = range - offset;
    m_Owner->SetScrollExtent(e);
    m_Owner->UpdateContentRect();
    UpdateSlider();
    Mark();
}

// Slider from offset: free track 120, range 300 and offset 102 give (12240 + 150) / 300 = 41. An
// offset left outside the range, as when the content shrank, is first put back through SetScroll,
// which calls this again with the clamped value. At range 0 the slider stays where it is.
void qzguiscrollbaraxis::UpdateSlider()
{
    const int free = FreeTrackLength();
    const int b = Offset();
    const int c = m_Owner->GetScrollRange(m_Axis);
    if (b < 0)
    {
        SetScroll(0);
        PlaceSlider(0);
    }
    else if (b > c)
    {
        SetScroll(c);
        PlaceSlider(free);
    }
    else if (c > 0)
    {
        // Rounded to the nearest pixel; 64-bit so long content cannot overflow.
        PlaceSlider(static_cast<int>((static_cast<int64_t>(free) * b + c / 2) / c));
    }
    else
    {
        return;
    }
    m_Slider->InvalidateLayout();
}

// Offset from slider, for drags: pixel 41 of 120 at range 300 gives offset 102. SetScroll then
// places the slider again from that offset, so with a range shorter than the track it snaps to
// whole offsets: pixel 50 at range 30 gives offset 12 and the slider lands on 48.
void qzguiscrollbaraxis::SetSliderPosition(int pixels)
{
    const int free = FreeTrackLength();
    pixels = pixels < 0 ? 0 : (pixels > free ? free : pixels);
    PlaceSlider(pixels);
    const int range = m_Owner->GetScrollRange(m_Axis);
    if (free != 0 && range > 0)
    {
        SetScroll(static_cast<int>(static_cast<int64_t>(pixels) * range / free));
    }
    InvalidateLayout();
}

// Reserves a strip as thick as the bar, at the owner's bottom for the horizontal bar and at its
// right for the vertical one; Release gives it back.
void qzguiscrollbaraxis::TakePadding()
{
    qzguimargin padding;
    (m_Axis == 0 ? padding.bottom : padding.right) = m_Axis == 0 ? GetHeight() : GetWidth();
    m_Owner->SetExtraPadding(padding);
}

void qzguiscrollbaraxis::LayoutAxis(int axis)
{
    // The range is asked for the bar's own axis, whichever axis is being laid out, so this
    // decision is taken on either pass.
    const int range = m_Owner->GetScrollRange(m_Axis);
    if (range < 1)
    {
        Release();
    }
    else if (m_Shown == 0)
    {
        TakePadding();
        if (m_Axis != 0)
        {
            m_Owner->InvalidateLayout();
        }
        // A bar coming into use starts at the beginning of the content: nothing scrolled off in
        // front, the whole range behind.
        PlaceSlider(0);
        m_Shown = 1;
        qzguimargin e = m_Owner->GetScrollExtent();
        (m_Axis == 0 ? e.left : e.top) = 0;
        (m_Axis == 0 ? e.right : e.bottom) = range;
        m_Owner->SetScrollExtent(e);
        m_Owner->UpdateContentRect();
        UpdateSlider();
        Mark();
        SetHitMode(PartHasLooks(*this) ? 0 : 2);
    }
    if (m_Shown != 0)
    {
        // The slider takes the share of the track that the view takes of the content: a view of
        // 120 with range 300 on a track of 168 gives 120 * 168 / 420 = 48. A negative track gives
        // length 0.
        const int track = Along(this) - Along(m_Forward) - Along(m_Back);
        const int total = range + m_Owner->GetContentExtent(m_Axis);
        if (total > 0)
        {
            int length = static_cast<int>(static_cast<int64_t>(m_Owner->GetContentExtent(m_Axis)) * track / total);
            length = length < 0 ? 0 : length;
            if (m_Axis == 0)
            {
                m_Slider->SetSize(length, m_Slider->GetHeight());
            }
            else
            {
                m_Slider->SetSize(m_Slider->GetWidth(), length);
            }
        }
        // The new length changed the free track, so the same offset now belongs at another pixel.
        UpdateSlider();
    }
    // Last, so that the base layout works with the slider's new size and margin.
    qzguiscrollbar::LayoutAxis(axis);
}

void qzguiscrollbaraxis::Release()
{
    // LayoutAxis calls this on every pass without overflow; only the first one after use has
    // anything to undo.
    if (m_Shown == 0)
    {
        return;
    }
    m_Owner->SetExtraPadding({});
    if (m_Axis != 0)
    {
        m_Owner->InvalidateLayout();
    }
    m_Shown = 0;
    const int range = m_Owner->GetScrollRange(m_Axis);
    if (range >= 0)
    {
        // Scrolls back to the start, so content is not left shifted once the bar is gone.
        qzguimargin e = m_Owner->GetScrollExtent();
        (m_Axis == 0 ? e.left : e.top) = 0;
        (m_Axis == 0 ? e.right : e.bottom) = range;
        m_Owner->SetScrollExtent(e);
        m_Owner->UpdateContentRect();
    }
    UpdateSlider();
    Mark();
    SetHitMode(1);
}

void qzguiscrollbaraxis::Draw()
{
    if (m_Shown != 0)
    {
        qzguiscrollbar::Draw();
    }
}

// A press on the track between slider and button scrolls one view towards the press. With the back
// button at y 184, the forward button at 0 to 16 and the slider at 100 to 148, a press at 50 is on
// the low side and pages forward. Presses on the slider or the buttons match neither side.
void qzguiscrollbaraxis::OnLeftDown()
{
    qzguiscrollbar::OnLeftDown();
    if (m_Shown == 0)
    {
        return;
    }
    // Compared along the track in absolute coordinates; which end the back button sits at is read from the rects, so
    // the same test serves y growing upwards.
    auto lo = [&](const qzguiitem* i) { return m_Axis == 0 ? i->GetAbsoluteRect().x : i->GetAbsoluteRect().y; };
    auto hi = [&](const qzguiitem* i) { return lo(i) + Along(i); };
    const int mouse = m_Axis == 0 ? qzgui_MouseX : qzgui_MouseY;
    const bool backLow = lo(m_Back) <= lo(m_Forward);
    const bool lowSide = mouse < lo(m_Slider) && mouse >= (backLow ? hi(m_Back) : hi(m_Forward));
    const bool highSide = mouse >= hi(m_Slider) && mouse < (backLow ? lo(m_Forward) : lo(m_Back));
    if (lowSide)
    {
        Page(backLow ? -1 : 1);
    }
    else if (highSide)
    {
        Page(backLow ? 1 : -1);
    }
}
