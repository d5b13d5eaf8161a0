#pragma once
#include <cstdint>

class qzstring;
struct qzvector4d;

// What the flight module's mouse and keyboard handling asks of the parts around it: the clock, the window, the
// in-flight GUI, the pilots' consoles and the mouse capture. The base gives the "absent" answers for the GUI and
// the consoles (no GUI item takes an input, nothing is shown), for tests and hosts without them; the window size
// and the capture are the shell's. The program derives its host from this and installs it; tests record the calls.
// Render thread only.
class qzsim_inputhost
{
public:
    virtual ~qzsim_inputhost() = default;

    virtual double GetClock() const { return 0.0; } // s, the shell's clock

    virtual void GetWindowSize(int32_t& width, int32_t& height) const; // pixels; the application's window

    virtual bool IsVrRunning() const { return false; }

    virtual int32_t GetSplitScreenMode() const { return 0; } // 0 none, 1 upper/lower, 2 left/right

    virtual bool IsViewControlInverted() const { return false; } // the setting, read under the settings mutex

    virtual float GetGuiScale() const { return 1.0f; }

    // The "Show physics info" key's switch: the wheel then turns a held aircraft.
    virtual bool ShowsPhysicsInfo() const { return false; }

    // The window has the keyboard focus; a release that comes with losing it is no click.
    virtual bool IsWindowActive() const;

    // A pointer input for the GUI, in GUI coordinates: 0 unused, 1 used, 2 a drag outside every item.
    virtual int32_t OfferGuiMouse(int32_t /*kind*/, int32_t /*x*/, int32_t /*y*/, int32_t /*wheel*/, int32_t /*flags*/)
    {
        return 0;
    }

    virtual void FocusGuiRoot() {}

    // The key operation of the item with the keyboard focus, with the character the key types (a text field
    // enters it); -1 when no item has it.
    virtual int32_t OfferFocusKey(int32_t /*key*/, int32_t /*flags*/, int32_t /*character*/) { return -1; }

    virtual void ShowFocusFrame() {}

    virtual void ShowConsoleMessage(int32_t /*slot*/, const qzstring& /*text*/, const qzvector4d& /*colour*/,
                                    double /*seconds*/)
    {
    }

    // Holds the pointer in the window for steering, or lets it go with the cursor back where it was; through
    // the shell's window layer.
    virtual void CaptureMouse(bool capture);
};
