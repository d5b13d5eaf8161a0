/*
 * Draws a number as the filled part of a skin image. Owners change the model, and each Draw reads
 * it afresh: GetFillSpan turns value and reference into two pixel offsets through ValueOffset, the
 * span becomes a scissor rectangle, and the skin is drawn through it. The texts and the optional
 * button are children, drawn last over the fill. The texts are not derived from the model, so the
 * owner passes them in through SetTexts.
 */
#include "gui/widgets/qzguivaluebar.h"

#include "gui/base/qzgui_draw.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiblockstructure.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguisliderbuttonx.h"
#include "renderer/qzrenderer.h"

#include <cmath>

namespace
{
constexpr float kValueBarMinOpacity = 0.001f;
constexpr int kValueBarTextSize = 12;
constexpr int kValueBarEndTextSize = 8;

void ValueBarScissorOff()
{
    // There may be no current renderer, and then there is no scissor to switch off.
    if (qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        renderer->gl_ScissorDisable(qzgui_RenderContext);
    }
}
} // namespace

qzguivaluebar::qzguivaluebar(int orientation, int /*unused*/, bool withButton)
{
    // These steps are 1 % and 10 % of the range of 2, the same proportions SetRange gives for
    // other limits.
    m_Model.SetRange(-1.0f, 1.0f, 0.02f, 0.2f);
    m_Model.SetValue(0.0f);
    m_Model.SetReference(0.0f);
    SetHitMode(3);
    m_Orientation = orientation != 0 ? 1 : 0;
    ApplySkin();
    const qzstring empty;
    // The value is written at 12 points in black, the limits at 8 in the standard text colour (black as well).
    m_ValueText =
        new qzguitext(empty, 2, kValueBarTextSize, 0.0f, 0.0f, 0.0f, 1.0f, m_Orientation == 0 ? 0.0f : -90.0f, 0);
    m_MinimumText = new qzguitext(empty, 2, kValueBarEndTextSize, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    m_MaximumText = new qzguitext(empty, 2, kValueBarEndTextSize, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    if (m_Orientation == 0)
    {
        AddChild(m_MinimumText, 4, {4, 4, 0, 0}, 0);
        AddChild(m_MaximumText, 5, {4, 4, 0, 0}, 0);
        AddChild(m_ValueText, 1, {}, 0);
        SetSkinElement(0);
    }
    else
    {
        // The value text reads upwards along the column.
        AddChild(m_MaximumText, 7, {}, 1);
        AddChild(m_MinimumText, 6, {}, 1);
        AddChild(m_ValueText, 6, {}, 1);
        SetSkinElement(1);
    }
    if (withButton)
    {
        m_Button = new qzguisliderbuttonx;
        m_Button->SetFocusMode(1);
        m_Button->SetDragMode(4);
        m_Button->ApplySkin();
        m_Button->SetPosition(0);
        // Drawn over the whole screen: the knob stands out of the bar at its ends.
        m_Button->SetClipMode(4);
        m_Button->SetSkinElement(3);
        AddChild(m_Button, 0, {}, 1);
    }
}

const qzguiskin& qzguivaluebar::GetSkin() const
{
    return qzguiskin_ValueBar();
}

qzguiitem* qzguivaluebar::FindTextItem()
{
    return m_ValueText;
}

void qzguivaluebar::SetTexts(const qzstring& value, const qzstring& minimum, const qzstring& maximum)
{
    m_ValueText->SetText(value);
    m_MinimumText->SetText(minimum);
    m_MaximumText->SetText(maximum);
}

void qzguivaluebar::SetReference(float reference)
{
    m_Model.SetReference(reference);
}

void qzguivaluebar::SetRange(float a, float b)
{
    // The two zeros stand for steps that are not given, which the model then takes from the range.
    m_Model.SetRange(a, b, 0.0f, 0.0f);
}

int32_t qzguivaluebar::ValueOffset(float value, int length) const
{
    const float range = m_Model.GetRange();
    // A range of 0 would divide by zero and a non-finite offset cannot become a pixel: no fill at all then.
    if (length < 1 || range == 0.0f || !std::isfinite(range))
    {
        return -1;
    }
    // Linear from the minimum: with limits -1 and 1 and a length of 200, a value of 0.5 gives 200
    // * 1.5 / 2 = 150.
    const float offset = static_cast<float>(length) * (value - m_Model.GetMinimum()) / range;
    if (!std::isfinite(offset))
    {
        return -1;
    }
    if (offset <= 0.0f)
    {
        return 0;
    }
    // The upper end is tested before the cast, because a float too large for int32 has no defined
    // conversion. Offsets in between lose their fraction, so 150.9 becomes 150.
    return offset >= static_cast<float>(length) ? length : static_cast<int32_t>(offset);
}

void qzguivaluebar::GetFillSpan(int length, int32_t& first, int32_t& second) const
{
    const float value = m_Model.GetValue();
    int32_t a = 0;
    int32_t b = 0;
    if (m_FillMode == kFromMinimum || m_FillMode == kFromMinimumNegated)
    {
        // The start stays 0, the pixel of the minimum. With limits -1 and 1 and a length of 200, a
        // value of -0.5 fills 0 to 50 in mode 0 and 0 to 150 in mode 2.
        b = ValueOffset(m_FillMode == kFromMinimum ? value : -value, length);
    }
    else
    {
        const float reference = m_Model.GetReference();
        // The smaller of value and reference gives the start, so the span runs forwards on either
        // side of the reference: with limits -1 and 1, reference 0 and length 200, a value of -0.5
        // gives 50 to 100 and 0.5 gives 100 to 150.
        a = ValueOffset(value < reference ? value : reference, length);
        b = ValueOffset(value < reference ? reference : value, length);
    }
    // An offset of -1 means there is no pixel for that value, and one such end is enough to empty
    // the whole span.
    if (a < 0 || b < 0 || b < a)
    {
        a = 0;
        b = 0;
    }
    first = a;
    second = b;
}

void qzguivaluebar::Draw()
{
    const qzguiarea& clip = GetClipRect();
    qzguiblockstructure* block = GetBlockStructure();
    // Leaving here skips the texts and the button as well, since DrawChildren is reached only at
    // the end.
    if (GetOpacity() < kValueBarMinOpacity || !IsShown() || clip.width < 1 || clip.height < 1 || block == nullptr)
    {
        return;
    }
    const bool horizontal = m_Orientation == 0;
    const int length = horizontal ? GetWidth() : GetHeight();
    int32_t first = 0;
    int32_t second = 0;
    GetFillSpan(length, first, second);
    const int32_t x = GetOriginX() + GetRect().x;
    const int32_t y = GetOriginY() + GetRect().y;
    // Horizontal: a band of limited height from the clip area's lower edge; vertical: the whole clip width.
    qzguiarea fill = horizontal ? qzguiarea{x + first, clip.y + m_BandOffset, second - first, m_BandThickness}
                                : qzguiarea{clip.x, y + first, clip.width, second - first};
    qzguiarea::Intersect(fill, clip);
    if (m_Button != nullptr && horizontal)
    {
        // The button follows the same number as the fill, so it is negated in mode 2. It is placed
        // before DrawChildren and so appears at the current value in this very frame.
        const float shown = m_FillMode == kFromMinimumNegated ? -m_Model.GetValue() : m_Model.GetValue();
        const int32_t end = ValueOffset(shown, length);
        // Centred on the value and then 2 pixels further left: an end of 150 and a button 20 wide
        // give 150 - 10 - 2 = 138. Without a valid offset it is placed as for 0.
        m_Button->SetPosition((end < 0 ? 0 : end) - m_Button->GetWidth() / 2 - 2, m_Button->GetRect().y);
    }
    // Only the filled part of the skin image shows.
    fill.ApplyScissor();
    if (fill.width > 0 && fill.height > 0)
    {
        const qzvector4f& colour = GetColour();
        block->Draw(x, y, GetState(), GetSkinElement(), {colour.x, colour.y, colour.z, colour.w * GetOpacity()});
    }
    // The scissor is renderer state and outlasts the draw; left on, it would cut the children down
    // to the filled part.
    ValueBarScissorOff();
    if (!horizontal)
    {
        // The reference line may lie outside the fill, so it is drawn against the whole clip area
        // instead.
        clip.ApplyScissor();
        // Drawn in every fill mode, though only mode 1 fills from the reference; -1 means there is
        // no line to draw.
        const int32_t reference = ValueOffset(m_Model.GetReference(), length);
        if (reference >= 0)
        {
            qzgui_DrawLine(x, y + reference, x + GetWidth(), y + reference, {0.0f, 0.0f, 0.0f, 0.6f});
        }
    }
    DrawChildren();
}
