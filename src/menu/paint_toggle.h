#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring.h"
#include "menu/paint_control_tinted.h"

// A two-state switch: the off text on the left half, the on text on the right, and a knob over the half that
// holds. A tap sets the value from where it lands, a drag slides it, Left and Right switch it; the setter gets
// value > 0.5. Focusable; render thread.
class paint_toggle : public paint_control_tinted
{
public:
    using Getter = qzfunction<bool()>;
    using Setter = qzfunction<void(bool on)>;

    // At y 0; the screen places it. On (1) when the getter says so, else off (0; also without a getter).
    paint_toggle(float x, float width, float height, const qzstring& offText, const qzstring& onText, Getter getter,
                 Setter setter);

    void Draw(qzpaint& painter, bool dim) override;

    float m_TextSize = 0.0f;
    qzstring m_OffText;
    qzstring m_OnText;
    Getter m_Getter;
    Setter m_Setter;
    float m_Value = 0.0f; // 0 off, 1 on; a tap leaves fractions

private:
    // Sets the value, limited to 0..1, and tells the setter; a non-finite value changes nothing.
    void Change(float value);
};
