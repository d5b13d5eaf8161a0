#pragma once
#include "sim/qzsim_inputhost.h"

// The program's answers to the flight module's mouse and key handling: the shell's clock, the settings and the GUI
// root, which takes the pointer inputs at GUI scale 1 and the keys through its focus item. The consoles keep the base's
// absent answers; messages go to the in-flight console. Installed from the simulator's start-up to its shutdown; render
// thread.
class qzsim_programinputhost : public qzsim_inputhost
{
public:
    double GetClock() const override; // s, the clock the GUI's frame step runs on

    float GetGuiScale() const override { return 1.0f; }

    bool IsVrRunning() const override; // the main object holds the front end's VR system

    int32_t GetSplitScreenMode() const override; // the simulator settings' splitscreen
    bool IsViewControlInverted() const override; // the shell settings' invert_view_controls; false before Prepare
    bool ShowsPhysicsInfo() const override;      // the debug drawing's switch

    int32_t OfferGuiMouse(int32_t kind, int32_t x, int32_t y, int32_t wheel, int32_t flags) override;
    void FocusGuiRoot() override;
    // The focus item's key handling; -1 without a GUI.
    int32_t OfferFocusKey(int32_t key, int32_t flags, int32_t character) override;
    void ShowFocusFrame() override;
    void ShowConsoleMessage(int32_t slot, const qzstring& text, const qzvector4d& colour, double seconds) override;
};
