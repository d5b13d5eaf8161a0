#pragma once
#include "core/strings/qzstring_u8.h"

#include <cstdint>

// The settings the window thread reads to choose the window's geometry, copied under the settings mutex.
struct qzshell_windowsettings
{
    bool defaults_only = true; // no base configuration file was read
    bool vr_render_native_view_on_screen = false;
    int32_t window_frame[4] = {}; // left, top, right, bottom of the last windowed frame; all 0: none stored
    bool window_fullscreen = false;
    int32_t window_fullscreen_width = 0;
    int32_t window_fullscreen_height = 0;
    int32_t window_fullscreen_frequency = 0;
    int32_t window_fullscreen_monitor_id = 0;
};

// What the shell needs of the program's front end, which lives above it: the application makes one per start
// through the factory the program installs, and deletes it. The base answers as a front end with default
// settings and no VR session, ignores events and draws a frame of one colour. Window thread at start, render
// thread afterwards.
class qzshell_frontend
{
public:
    // The developer switches the render thread toggles on Ctrl or Alt with a digit.
    enum class debug_switch
    {
        developer_fps, // debug_show_developer_fps
        log,           // debug_show_log
    };

    virtual ~qzshell_frontend() = default;

    virtual bool HasVrSystem() const { return false; }

    // Window thread, at window creation: the primary screen's width in pixels, cached for the render thread.
    virtual void SetPrimaryScreenWidth(int32_t /*pixels*/) {}

    virtual qzshell_windowsettings GetWindowSettings() const { return qzshell_windowsettings(); }

    // Settings, each read under the settings mutex.
    virtual bool GetUseVulkan() const { return false; } // graphics_use_vulkan

    virtual qzstring_u8 GetLanguage() const { return qzstring_u8(); } // language

    // Render thread, under the frame mutex.
    virtual void StartUserInterface(bool configurationLoaded, const qzstring_u8& language);
    virtual void HandleKeyEvent(double time, int32_t key, int32_t character, bool ctrl, bool shift, bool alt);
    virtual void HandleMouseEvent(double time, int32_t button, int32_t x, int32_t y, int32_t dx, int32_t dy,
                                  int32_t wheel);
    virtual void HandleWindowResize(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                                    int32_t height);
    // A full-screen mode took effect: the screen framebuffer, the stored mode and the module's reopen request.
    virtual void HandleFullscreenSize(int32_t width, int32_t height, int32_t frequency, int32_t monitorId);
    // Flips the front end's copy and stores it into the setting with the changed mark, under the settings mutex.
    virtual void ToggleDebugSwitch(debug_switch which);
    virtual void SetScreenshotCountdown(int32_t frames);
    // Commands for the current program module, through the shell's command queue; dropped when it is full.
    virtual void PostKeyRelease(double time, int32_t key, int32_t character, uint8_t ctrl, uint8_t shift, uint8_t alt);
    virtual void PostDeviceChange();
    // A USB device of the vendor and product is plugged in.
    virtual bool IsPortDevicePresent(uint16_t vendor, uint16_t product) const;
    // Under the stick-mover mutex: drops the stick mover, searches the serial ports for a new one when asked,
    // and hands the result (maybe none) to the simulator.
    virtual void ReplaceStickMover(bool search);
    // Runs the program modules, draws and presents one frame. The base clears the window to one colour.
    virtual void Frame(double time, double dt);
    virtual void Shutdown(int32_t exitRequest);
};
