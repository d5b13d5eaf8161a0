#pragma once
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

// The drum angles (rad) of a mechanical counter showing |Input × Scaling| rounded, one drum per decimal place, and
// the sign of the unscaled Input. The ten digits cover m_Span of a turn; the rest is the blank shown while
// InputEnable is 0.5 or less. Owned by its model; the scene's thread.
class graphics_drum_gauge : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_drum_gauge, qzgraphics, "graphics_drum_gauge");

    graphics_drum_gauge();

    qztype& GetObjectType() const override;

    bool IsEnabled() const;
    // Angle of the drum of place 10^place (0 to 4).
    double GetDrum(int place) const;
    double GetSign() const;

    qzgetinput<double> m_Input;
    qzgetinput<double> m_InputEnable; // a constant 1.0 until the definition binds it
    double m_Scaling = 1.0;
    double m_Span = 0.93; // fraction of a turn holding the ten digits
};
