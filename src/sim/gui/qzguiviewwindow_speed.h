#pragma once
#include "shell/qzshell_painter.h"
#include "sim/gui/qzguiviewwindow_dial.h"
#include "sim/gui/qzguiviewwindow_needles.h"

class qzpaint;

// The speedometer: the airspeed's needle over a dial of the user's unit system, with a faint needle at the highest
// speed since the aircraft last rose above its framing radius. One per pilot; render thread only.
class qzguiviewwindow_speed : public qzguiviewwindow_dial
{
public:
    qzguiviewwindow_speed(qzsimplayer* player, qzshell_painter* painter);
    ~qzguiviewwindow_speed() override;

    static qzguiviewwindow* Create(qzsimplayer* player, qzpaint* painter);

    // Loads the dial of the current unit system and the needle after the base's open, inside the staging.
    void Open() override;
    void Close() override;
    void DrawContents() override;

    // display: speed in display units; radians counter-clockwise from +x.
    float NeedleAngle(double display) const;

    // The unit system: its dial texture (loaded now while the window is open) and scale constants.
    void ApplyUnits(bool us);

    bool IsUsingUsUnits() const { return m_Us; }

    bool IsTracking() const { return m_Tracking != 0; }

    double GetMaximumSpeed() const { return m_MaximumSpeed; } // m/s

    const qzguiviewwindow_needles::speed_scale& GetScale() const { return m_Scale; }

private:
    void LoadDial();

    uint8_t m_Tracking = 0;
    double m_MaximumSpeed = 0.0;
    qzguiviewwindow_needles::speed_scale m_Scale = qzguiviewwindow_needles::kSpeedMetric;
    bool m_Us = false;
    qzshell_paintstyle m_Dial;
    qzshell_paintstyle m_Needle;
};
