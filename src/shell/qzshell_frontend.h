#pragma once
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
// settings and no VR session. Window thread at start, render thread afterwards.
class qzshell_frontend
{
public:
    virtual ~qzshell_frontend() = default;

    virtual bool HasVrSystem() const { return false; }

    virtual qzshell_windowsettings GetWindowSettings() const { return qzshell_windowsettings(); }
};
