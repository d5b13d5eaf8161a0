#pragma once
#include "core/strings/qzstringhash.h"
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

// A flashing pattern over time (strobes, beacons), published as Output for other nodes' inputs, a point light's
// modulation for one. Draws nothing of its own. Owned by its model; the scene's per-frame thread.
class graphics_flasher : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_flasher, qzgraphics, "graphics_flasher");

    static constexpr double kPeriodMin = 0.001;    // s
    static constexpr double kPeriodMax = 100000.0; // s

    qztype& GetObjectType() const override;
    // Limits Period to kPeriodMin ... kPeriodMax; a Period that is not a number becomes kPeriodMin.
    void SetUp(const qzstring& modelFolder) override;

    // The flash value at the current input time: 0 while not enabled (InputEnable at most 0.5 or unbound).
    double GetOutput() const;

    qzstringhash m_Function; // the pattern by name; 0 names none
    double m_Period = 1.0;   // s per cycle
    double m_Phase = 0.0;    // cycles
    double m_Minimum = 0.0;  // dark
    double m_Maximum = 1.0;  // lit
    // Declared in this order so the enable input is destroyed first.
    qzgetinput<double> m_InputTime;   // s
    qzgetinput<double> m_InputEnable; // runs while above 0.5
};
