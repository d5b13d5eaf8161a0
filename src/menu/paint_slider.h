#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring.h"
#include "menu/paint_control_tinted.h"

// A row of labels with a value from 0 to 1 shown as a square knob that a drag moves across the row and a click
// on the row brings under the pointer; Left and Right do not move it (their factor is 0). Focusable; render thread.
class paint_slider : public paint_control_tinted
{
public:
    using Getter = qzfunction<double()>;
    using Setter = qzfunction<void(double value)>;

    // At x 0.24, y 0; the screen places it. The value starts at the getter's, limited to 0..1 (0 without one).
    // With text C empty, A stands at the left end and B at the right; otherwise A, C, D and B at quarters.
    paint_slider(float width, float height, const qzstring& textA, const qzstring& textB, const qzstring& textC,
                 const qzstring& textD, Getter getter, Setter setter);

    void Draw(qzpaint& painter, bool dim) override;

    float m_TextSize = 0.0f;
    qzstring m_TextA;
    qzstring m_TextB;
    qzstring m_TextC;
    qzstring m_TextD;
    Getter m_Getter;
    Setter m_Setter;
    float m_Value = 0.0f; // 0 to 1

private:
    // Moves the value by delta, limited to 0..1, and hands it to the setter; a non-finite delta changes nothing.
    void Change(double delta);
    // Sets the value, limited to 0..1, and hands it to the setter.
    void MoveTo(double value);
    // The getter's value limited to 0..1; 0 without a getter or for NaN.
    float ReadValue() const;
};
