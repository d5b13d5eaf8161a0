#pragma once
#include "gui/base/qzguirange.h"
#include "gui/base/qzguitext.h"

// An editable text that is also a value model: the text shows the display text and is rewritten on every change
// (raising 36 on the editor), typed text becomes the value on focus loss or ApplyText, only keys that can make a
// number get through, and events 40/41 (44/45) step the value by the small (big) step. Instantiated for int32,
// float and double. Owned by its frame; render thread only.
template <class T> class qzguivalue : public qzguitext, public qzguirange<T>
{
public:
    // Empty black text at the font size, editable, showing the model's 0.
    qzguivalue(int alignment, int fontSize);
    ~qzguivalue() override;

    // The editor a value box or slider holds: left-aligned, typed into with the I-beam, dragged as text, hit on its
    // glyphs, taking the focus, showing 0. Owned by the caller.
    static qzguivalue* ConstructEditor(int fontSize);

    std::string_view GetTypeName() const override { return "qzguivalue"; }

    void OnStepUp() override;
    void OnStepDown() override;
    void OnPageUp() override;
    void OnPageDown() override;
    // The typed text becomes the value before the focus goes.
    void OnFocusLost() override;
    // Digits, the editing keys, a leading "-" when the minimum is negative and one "." when there are decimals reach
    // the text; the rest presses (Space) or climbs to the parent.
    int OnKeyDown(int key, int modifiers, int character) override;

    void OnModelChanged() override;
    void RefreshText() override;

    // Reads the text's leading number (0 when there is none), times the divisor, as the value; then shows it.
    void ApplyText();
    // Whether the key filter lets the key through to the text's own handling.
    bool AcceptsKey(int key, int modifiers, int character) const;

private:
    // value + delta through SetValue, without leaving the number type.
    void StepBy(T delta, int direction);
};

extern template class qzguivalue<int32_t>;
extern template class qzguivalue<float>;
extern template class qzguivalue<double>;
