/*
 * Puts a number editor and a caption into one white box and passes the editor's change event on as
 * its own. The editor is either made here or taken over from another holder, and in both cases it
 * ends up as a child of the box. The number itself stays in the editor; the box adds only the
 * caption and the sizing, where WidestText builds a sample string and FitWidestValue measures it.
 */
#include "gui/widgets/qzguivaluebox.h"

#include "gui/base/qzguiblockstructure.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

template <class T> qzguivaluebox<T>::qzguivaluebox(qzguivalue<T>* editor)
{
    SetHitMode(0);
    SetSizing(2, 2);

    m_Caption = new qzguitext(qzstring(), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    AddChild(m_Caption, 5, {2, 2, 1, 1}, 1);

    m_Editor = editor;
    if (m_Editor == nullptr)
    {
        m_Editor = qzguivalue<T>::ConstructEditor(14);
    }
    else if (qzguiobject* holder = m_Editor->GetHolder())
    {
        // One child list only, so that the editor is deleted once.
        holder->DetachChild(m_Editor);
    }
    // The editor's 36 leaves the box as the box's own 36 with the editor as argument, so owners
    // can connect to the box alone.
    qzguiobject_ConnectWith(m_Editor, 36, this, 36, static_cast<qzguiobject*>(m_Editor));
    AddChild(m_Editor, 5, {}, 1);

    // The box's own mode only: the editor keeps its mode 1, which marks the focus path its caret is drawn by.
    qzguiitem::SetFocusMode(2);
    SetHitMode(0);
    SetPointerShape(5);
    SetSizing(0, 4);
    // As tall as the middle of the nine-part look, where the text sits; without a look, as tall as the text.
    int height = m_Editor->FontHeight();
    const qzguiblockstructure* block = GetBlockStructure();
    if (block != nullptr && block->GetMatrix() != nullptr && block->GetRowCount() > 0)
    {
        // The row count is halved as an integer, so three rows give row 1, the middle one.
        height = block->GetRowHeight(block->GetRowCount() / 2);
    }
    SetSize(40, height);
}

template <class T> qzguivaluebox<T>::~qzguivaluebox() = default;

template <class T> void qzguivaluebox<T>::SetUnitCaption(const qzstring& text, T divisor)
{
    m_Editor->SetUnitText(qzstring(), divisor);
    m_Caption->SetText(text);
}

template <class T> qzstring qzguivaluebox<T>::WidestText() const
{
    const qzguirange<T>& range = *m_Editor;
    double divisor = static_cast<double>(range.GetEffectiveDivisor());
    // Written as a negated comparison so that a divisor that is not a number is caught too; it
    // would fail every plain comparison.
    if (!(divisor > 0.0) || !std::isfinite(divisor))
    {
        divisor = 1.0;
    }
    // The limit of larger magnitude decides, in display units: limits 0 and 25000 with a divisor
    // of 1000 give 25, two figures.
    const double largest = std::max(std::fabs(static_cast<double>(range.GetMinimum())),
                                    std::fabs(static_cast<double>(range.GetMaximum()))) /
                           divisor;
    int digits = 1;
    // One figure for each division by ten, up to kMaxDigits; the cap also ends the loop for an
    // infinite limit, which dividing never makes smaller.
    for (double v = largest; v >= 10.0 && digits < kMaxDigits; v /= 10.0)
    {
        ++digits;
    }
    qzstring text;
    if (range.GetMinimum() < 0 || range.GetSign())
    {
        text.AppendChars(1, "-");
    }
    for (int i = 0; i < digits; ++i)
    {
        text.AppendChars(1, "8");
    }
    const int32_t decimals = range.GetDecimals();
    // Integers get no decimals here. For a double from -500 to 100 with divisor 1 and two decimals
    // the result is -888.88, followed by the unit.
    if (!std::is_integral_v<T> && decimals > 0 && decimals <= 9)
    {
        text.AppendChars(1, ".");
        for (int32_t i = 0; i < decimals; ++i)
        {
            text.AppendChars(1, "8");
        }
    }
    text.Append(range.GetUnitText());
    return text;
}

template <class T> void qzguivaluebox<T>::FitWidestValue()
{
    // A local text used only for measuring; it is not added to the box and goes at the end of the
    // call.
    qzguitext probe(WidestText(), 0, m_Editor->GetFontIndex() == 0 ? 14 : 16, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    const qzguimargin& padding = GetPadding();
    // An empty caption takes neither width nor gap.
    const int32_t caption = m_Caption->GetText().GetLength() != 0 ? m_Caption->GetWidth() + kCaptionGap : 0;
    const int32_t needed = probe.GetTextWidth() + padding.left + padding.right + kTextSlack + caption;
    if (GetWidth() < needed)
    {
        SetSize(needed, GetHeight());
    }
}

template class qzguivaluebox<int32_t>;
template class qzguivaluebox<double>;
