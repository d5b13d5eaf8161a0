/*
 * Keeps a number and its editable text in step, in both directions. A change of the model arrives
 * in OnModelChanged, which rewrites the text and raises 36; typed text goes the other way through
 * ApplyText, which parses it, scales it by the divisor and hands it to SetValue. Keys are sifted
 * by AcceptsKey before the text sees them, and the step events all end in StepBy.
 */
#include "gui/widgets/qzguivalue.h"

#include "core/strings/qztextform.h"
#include "gui/base/qzgui_root.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace
{
constexpr int kValueSpaceKey = 303;

// A wide result brought back into the number type (an integer cannot hold every product or sum).
template <class T, class W> T ToNumberType(W wide)
{
    if constexpr (std::is_integral_v<T>)
    {
        // The limits are compared in the wide type, before the cast: for int32, 3000000000 becomes
        // 2147483647 instead of wrapping to a negative number.
        return static_cast<T>(std::clamp<W>(wide, std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max()));
    }
    else
    {
        return static_cast<T>(wide);
    }
}
} // namespace

template <class T>
qzguivalue<T>::qzguivalue(int alignment, int fontSize)
    : qzguitext(qzstring(), alignment, fontSize, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0)
{
    SetEditable(true);
    // Nothing but a number is typed, not even through the keys the filter below lets pass (Space).
    SetFilter(kFilterNumber);
    RefreshText();
}

template <class T> qzguivalue<T>::~qzguivalue() = default;

template <class T> qzguivalue<T>* qzguivalue<T>::ConstructEditor(int fontSize)
{
    auto* editor = new qzguivalue<T>(0, fontSize);
    editor->SetEditable(true);
    editor->SetPointerShape(5);
    editor->SetDragMode(2);
    editor->SetHitMode(2);
    editor->SetFocusMode(1);
    editor->SetValue(0);
    editor->ApplyText();
    return editor;
}

template <class T> void qzguivalue<T>::StepBy(T step, int direction)
{
    if constexpr (std::is_integral_v<T>)
    {
        // The sum is formed in 64 bits, so 2147483647 plus a step of 1 stays at 2147483647 rather
        // than overflowing before SetValue sees it.
        this->SetValue(ToNumberType<T>(int64_t{this->GetValue()} + int64_t{direction} * step));
    }
    else
    {
        this->SetValue(direction > 0 ? this->GetValue() + step : this->GetValue() - step);
    }
}

template <class T> void qzguivalue<T>::OnStepUp()
{
    StepBy(this->GetSmallStep(), 1);
}

template <class T> void qzguivalue<T>::OnStepDown()
{
    StepBy(this->GetSmallStep(), -1);
}

template <class T> void qzguivalue<T>::OnPageUp()
{
    StepBy(this->GetBigStep(), 1);
}

template <class T> void qzguivalue<T>::OnPageDown()
{
    StepBy(this->GetBigStep(), -1);
}

template <class T> void qzguivalue<T>::OnFocusLost()
{
    ApplyText();
    qzguitext::OnFocusLost();
}

template <class T> bool qzguivalue<T>::AcceptsKey(int key, int modifiers, int character) const
{
    // Tested before the character and the modifiers, so an editing key passes with modifiers held
    // too, while a digit passes only without them.
    if (qzgui_IsEditKey(key))
    {
        return true;
    }
    if (character >= '0' && character <= '9')
    {
        return modifiers == 0;
    }
    const qzstring& text = GetDisplayString();
    if (character == '-')
    {
        const qzguitextselection& selection = GetSelection();
        // A minus may only land at the front: the caret stands at 0, or the selection to be
        // replaced begins there.
        return this->GetMinimum() < 0 && (GetCaret() == 0 || (!selection.IsEmpty() && selection.first == 0));
    }
    if (character == '.')
    {
        const char16_t* data = text.GetData();
        // When the search ends at the end of the text there is no point in it yet, so a second one
        // is refused.
        return this->GetDecimals() >= 1 && std::find(data, data + text.GetLength(), u'.') == data + text.GetLength();
    }
    return false;
}

template <class T> int qzguivalue<T>::OnKeyDown(int key, int modifiers, int character)
{
    // The number filter never types a blank, so the text would swallow Space: it presses the editor instead.
    if (key == kValueSpaceKey && modifiers == 0)
    {
        return qzguiitem::OnKeyDown(key, modifiers, character);
    }
    if (AcceptsKey(key, modifiers, character))
    {
        // What the text does not use it passes to the parent itself.
        return qzguitext::OnKeyDown(key, modifiers, character);
    }
    return qzguiitem::OnKeyDown(key, modifiers, character);
}

template <class T> void qzguivalue<T>::OnModelChanged()
{
    // The text is set before the event goes out, so a receiver of 36 that reads the editor finds
    // the new text.
    SetText(this->FormatValue());
    SendEvent(36, static_cast<qzguiobject*>(this));
}

template <class T> void qzguivalue<T>::RefreshText()
{
    SetText(this->FormatValue());
}

template <class T> void qzguivalue<T>::ApplyText()
{
    uint64_t position = 0;
    if constexpr (std::is_integral_v<T>)
    {
        // Both factors fit 32 bits, so their product fits 64.
        const int64_t typed = ToNumberType<T>(qzstring_ParseInt64(GetText(), position, 64));
        // The typed number is in display units and the model holds it multiplied: 5 typed with a
        // divisor of 1000 stores 5000. The number is clamped to the type before the product, and
        // the product is clamped again.
        this->SetValue(ToNumberType<T>(typed * int64_t{this->GetEffectiveDivisor()}));
    }
    else
    {
        T typed = 0;
        if constexpr (std::is_same_v<T, float>)
        {
            typed = qzstring_ParseFloat32(GetText(), position);
        }
        else
        {
            typed = static_cast<T>(qzstring_ParseFloat64(GetText(), position));
        }
        this->SetValue(typed * this->GetEffectiveDivisor());
    }
    // Rewritten whatever SetValue did with the number, so the text ends as the formatted value and
    // not as it was typed.
    SetText(this->FormatValue());
}

// The member definitions stand in this source file, so a further number type needs its own line
// here and in the header.
template class qzguivalue<int32_t>;
template class qzguivalue<float>;
template class qzguivalue<double>;
