#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "menu/menu_screen.h"
#include "shell/qzsyswin_displaymodes.h"

#include <cstdint>

class module_config;
class paint_choice;
class paint_control_tinted;
class paint_label;
class paint_selector;
class paint_toggle;
class qzprogrammodule;
class qzsyswin_windowservice;

// The graphics settings: the resolution (a window or a listed full-screen mode), the frame-rate limit, lens flare,
// the graphics API and high-quality anti-aliasing, each written into the settings as it changes. Leaving applies
// the frame-rate limit and the window mode, or, when the renderer must be made anew (frame-rate limit, API,
// anti-aliasing, graphics quality), asks the shell for a restart. Made by the hub's factory, deleted when left, which
// saves the settings; render thread.
class menu_settings_graphics : public menu_screen
{
public:
    static constexpr int32_t kRows = 5;

    // height: H; settings: the shell's holder (null: nothing read or stored); window: where the modes come from and
    // the window-mode requests go (null: the shell's window).
    menu_settings_graphics(float height, module_config* settings, qzsyswin_windowservice* window = nullptr);
    // Saves the settings, changed or not.
    ~menu_settings_graphics() override;

    // The hub's factory.
    static qzprogrammodule* Create(float height, module_config* settings);

    // The back arrow, Escape and the back operation.
    void OnBack() override;
    // The frame-rate limit takes effect; a restart is requested when the renderer must be made anew, and the screen
    // then stays unless only the frame-rate limit asked for it; otherwise the window takes the chosen mode.
    void ApplyAndGoBack();

    // Vulkan: the anti-aliasing row enabled; OpenGL: disabled and switched off, which stores normal anti-aliasing.
    void SetAntiAliasingAvailable(bool vulkan);

    // "Window mode", then "Fullscreen mode" for a lone mode, else one "WxH FHz" per mode.
    static qzlist<qzstring> MakeResolutionList(const qzlist<qzsyswin_displaymode, 4>& modes);
    // 0 while windowed, else the position + 1 of the stored mode (of its size when no mode matches it whole); the
    // mode count + 1 when none has its size.
    int32_t GetResolutionIndex() const;
    // 0: windowed; i: full screen in mode i - 1. A VR session that keeps the window changes nothing.
    void ChooseResolution(int32_t index);

    // graphics_frame_rate to the choice: 0 off (below 0), 1 240fps (above 120), 2 120fps, 3 vsync on (0).
    static int32_t FrameRateChoice(int32_t frameRate);
    // The choice to graphics_frame_rate: -1, 240, 120, any other 0.
    static int32_t FrameRateSetting(int32_t choice);
    // graphics_frame_rate as the renderer is made for it: -1, 0 or 20 to 1000.
    static int32_t NormaliseFrameRate(int32_t frameRate);
    // The application's limit: -1 no limit, 0 vertical sync, else 30 to 1000 frames a second.
    static int32_t FrameRateLimit(int32_t frameRate);

    paint_selector* GetResolution() const { return m_Resolution; }

    paint_choice* GetFrameRate() const { return m_FrameRate; }

    paint_toggle* GetLensFlare() const { return m_LensFlare; }

    paint_toggle* GetApi() const { return m_Api; }

    paint_toggle* GetAntiAliasing() const { return m_AntiAliasing; }

    paint_label* GetAntiAliasingLabel(int32_t line) const { return m_AntiAliasingLabels[line == 0 ? 0 : 1]; }

private:
    void BuildControls();
    // Appends the row's label (or its two lines, 0.0125 above and below its centre) at x 0.125; returns its centre.
    float AddRowLabel(int32_t row, const qzstring& first, const qzstring* second, paint_label** made);
    // Appends the row's option control at x 0.425 centred on the row.
    void AddRowControl(float centre, paint_control_tinted* control);
    // The settings take the mode the window is in (a first start runs full screen with no mode stored), so that the
    // page shows it and leaving it unchanged changes nothing.
    void ShowTheWindowsMode();
    void ApplyWindowMode();
    void RequestRestart();

    module_config* m_Settings = nullptr;        // not owned
    qzsyswin_windowservice* m_Window = nullptr; // not owned
    qzlist<qzsyswin_displaymode, 4> m_Modes;    // the shell's list as the screen was made

    // What the screen was made with, compared when it is left.
    bool m_WasFullscreen = false;
    int32_t m_RecordedMode[4] = {}; // window_fullscreen_width, _height, _frequency, _monitor_id
    int32_t m_RecordedQuality = 0;  // 0 to 3
    bool m_RecordedVulkan = false;
    int32_t m_RecordedMsaa = 2;      // as module_config::GetGraphicsQualityMsaa answers
    int32_t m_RecordedFrameRate = 0; // normalised

    // Owned by the tree.
    paint_selector* m_Resolution = nullptr;
    paint_choice* m_FrameRate = nullptr;
    paint_toggle* m_LensFlare = nullptr;
    paint_toggle* m_Api = nullptr;
    paint_toggle* m_AntiAliasing = nullptr;
    paint_label* m_AntiAliasingLabels[2] = {};
};
