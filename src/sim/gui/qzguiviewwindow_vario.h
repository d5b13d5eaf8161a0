#pragma once
#include "gui/base/qzguiarea.h"
#include "gui/base/qzguiframe.h"
#include "shell/qzshell_painter.h"
#include "sim/gui/qzguiviewwindow_dial.h"

#include <cstdint>
#include <string>

class qzguiskin;
class qzpaint;

// The vario's tone switch: a 32 × 32 button whose skin element is the switch, "volume_button_off" (0) or
// "volume_button" (1).
class qzguiviewwindow_volumebutton : public qzguiframe
{
public:
    qzguiviewwindow_volumebutton();

    std::string_view GetTypeName() const override { return "qzguiviewwindow_volumebutton"; }

    const qzguiskin& GetSkin() const override;

    bool IsOn() const { return GetSkinElement() != 0; }

    void SetOn(bool on) { SetSkinElement(on ? 1 : 0); }

    // The class skin, registered with the toolkit's on first use; the program asks for it at start-up, before the
    // atlas that holds its pictures loads.
    static const qzguiskin& Skin();
};

// The variometer: the climb rate as a needle and a coloured arc on a logarithmic dial, the lift under the aircraft
// as a marker, the climb rate, altitude, height and flight time as text, and the tone switch. The flight timer runs
// from when the aircraft last rose above its framing radius. One per pilot; render thread only.
class qzguiviewwindow_vario : public qzguiviewwindow_dial
{
public:
    qzguiviewwindow_vario(qzsimplayer* player, qzshell_painter* painter);
    ~qzguiviewwindow_vario() override;

    static qzguiviewwindow* Create(qzsimplayer* player, qzpaint* painter);

    // Loads the dial of the current unit system and the scale after the base's open, inside the staging.
    void Open() override;
    void Close() override;
    // The sound button's click: the switch flips and the pilot's vario_sound follows.
    void OnChildEvent(qzguiobject* sender) override;
    void DrawContents() override;

    // Radians counter-clockwise; the caller limits it to the scale.
    float NeedleAngle(double value) const;

    // The unit system: dial, needle scale, value bias and the climb-rate value model's range.
    void ApplyUnits(bool us);
    // The button mirrors the pilot's switch.
    void SetSoundSwitch(bool on);
    // The reset: the timer stops and reads zero.
    void ClearFlightTimer();

    // What the last DrawContents showed.
    struct shown_values
    {
        std::string climb_text; // with its unit
        float arc_angle = 0.0f; // radians, clamped
        float arc_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        float needle_angle = 0.0f;
        float marker_angle = 0.0f;
    };

    const shown_values& GetShown() const { return m_Shown; }

    // The climb text: "%+.1f" of the value in the model's display unit, "+0.0" for whatever rounds to zero.
    static std::string FormatClimb(double displayValue);
    // The arc's colour for a clamped needle angle: white at zero, green at full climb, red at full sink.
    static void ArcColour(float angle, float (&rgba)[4]);

    qzguiviewwindow_volumebutton* GetSoundButton() const { return m_SoundButton; }

    // What the sound button's column leaves of the content frame: the dial lies in it.
    qzguiframe* GetDialArea() const { return m_DialArea; }

    // Where the dial is drawn: the largest square centred in the dial area (GUI pixels, y up).
    qzguiarea GetDialRect() const;

    bool IsTimerRunning() const { return m_TimerRunning != 0; }

    double GetFlightTime() const { return m_FlightTime; }

    float GetValueBias() const { return m_ValueBias; }

    bool IsUsingUsUnits() const { return m_Us; }

private:
    void LoadDial();
    void UpdateTimer(const qzscenemodel& aircraft, double altitude);

    double m_TimerStart = 0.0;    // s of simulation time
    double m_FlightTime = 0.0;    // s
    double m_StartAltitude = 0.0; // m
    uint8_t m_TimerRunning = 0;
    float m_AnglePerUnit = 0.6981317f;
    float m_InputScale = 1.0f;
    float m_ValueBias = 0.0f;
    bool m_Us = false;
    qzshell_paintstyle m_Dial;
    qzshell_paintstyle m_Scale;
    qzshell_paintstyle m_Marker;
    qzguiviewwindow_volumebutton* m_SoundButton = nullptr; // child of the content frame
    qzguiframe* m_DialArea = nullptr;                      // child of the content frame
    shown_values m_Shown;
};
