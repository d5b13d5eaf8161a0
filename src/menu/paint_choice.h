#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "menu/paint_control_tinted.h"

#include <cstdint>

// Up to eight options side by side in equal segments, the selected one highlighted. A tap selects the segment
// under it; Left and Right step, at most once in 0.25 s. Focusable; render thread.
class paint_choice : public paint_control_tinted
{
public:
    static constexpr uint64_t kMaxOptions = 8;
    static constexpr double kRepeatDelay = 0.25; // s between two steps

    using Getter = qzfunction<int32_t()>;
    using Setter = qzfunction<void(int32_t index)>;

    // Only the first eight options are kept. The index starts at the getter's, as it comes (0 without one).
    // Without options the choice shows its outline alone and ignores input.
    paint_choice(float x, float y, float width, float height, const qzlist<qzstring>& options, Getter getter,
                 Setter setter);

    void Update(double time, double frameTime) override;
    void Draw(qzpaint& painter, bool dim) override;

    float m_TextSize = 0.0f;
    uint64_t m_OptionCount = 0;
    qzstring m_Options[kMaxOptions];
    Getter m_Getter;
    Setter m_Setter;
    int32_t m_Index = 0;
    double m_RepeatTimer = 0.0; // s until the next step may follow

private:
    // Selects index, limited to the options, and tells the setter.
    void Select(int64_t index);
};
