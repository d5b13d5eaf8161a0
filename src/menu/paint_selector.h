#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "menu/paint_control_tinted.h"
#include "menu/qzpaint_style.h"

#include <cstdint>

// One option at a time between a left and a right arrow square; a tap on an arrow steps to the neighbouring option,
// stopping at the ends. Left and Right step too, at most once in 0.25 s. Focusable; render thread.
class paint_selector : public paint_control_tinted
{
public:
    static constexpr double kRepeatDelay = 0.25; // s between two steps

    using Getter = qzfunction<int32_t()>;
    using Setter = qzfunction<void(int32_t index)>;

    // At y 0; the screen places it. The index starts at the getter's, limited to the options (0 without one).
    // Without options the selector shows its outline alone and ignores input.
    paint_selector(float x, float width, float height, const qzlist<qzstring>& options, Getter getter, Setter setter);

    void Update(double time, double frameTime) override;
    void Draw(qzpaint& painter, bool dim) override;

    float m_TextSize = 0.0f;
    qzlist<qzstring> m_Options;
    Getter m_Getter;
    Setter m_Setter;
    int32_t m_Index = 0;
    double m_RepeatTimer = 0.0; // s until the next step may follow
    qzpaint_style m_ArrowStyle; // "texture/paint_color", a 4 x 4 grid of icons

private:
    // Steps the index by delta, limited to the options, and tells the setter, also when an end held it.
    void Step(int64_t delta);
};
