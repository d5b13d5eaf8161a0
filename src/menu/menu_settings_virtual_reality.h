#pragma once
#include "menu/menu_screen.h"

#include <cstdint>

class module_config;
class paint_label;
class paint_slider;
class paint_toggle;
class qzprogrammodule;

// The virtual-reality settings page, offered by the hub while a headset runs: the scale of the pilot's view in the
// headset (-1 to 1, 0 natural, snapping to 0 around the slider's middle), the render scale of the eye images (1
// to 2, snapping to 1, 1.5 and 2) with their values shown over the sliders, whether the headset's view is also
// shown on the monitor, and six lines of help at the bottom. Values are written as the controls move; nothing
// needs a restart. Made by the hub's factory, deleted when left; render thread.
class menu_settings_virtual_reality : public menu_screen
{
public:
    static constexpr uint32_t kHelpLines = 6;
    // Room left under the rows for the help lines: ten text heights.
    static constexpr float kHelpRoom = 0.25f;

    // height: H; settings: the shell's holder (null: the controls show their defaults and store nothing).
    menu_settings_virtual_reality(float height, module_config* settings);

    // The hub's factory: null when the page cannot be made.
    static qzprogrammodule* Create(float height, module_config* settings);

    paint_slider* GetScaleSlider() const { return m_ScaleSlider; }

    paint_slider* GetRenderScaleSlider() const { return m_RenderScaleSlider; }

    paint_toggle* GetNativeViewToggle() const { return m_NativeView; }

    paint_label* GetScaleText() const { return m_ScaleText; }

    paint_label* GetRenderScaleText() const { return m_RenderScaleText; }

    paint_label* GetHelpLine(uint32_t index) const { return index < kHelpLines ? m_HelpLines[index] : nullptr; }

private:
    // A slider position as the value it stands for, shown in the value text above it and stored.
    void SetScale(double position);
    void SetRenderScale(double position);

    module_config* m_Settings = nullptr; // not owned
    paint_label* m_ScaleText = nullptr;  // owned by the tree, as every control below; null when not made
    paint_label* m_RenderScaleText = nullptr;
    paint_slider* m_ScaleSlider = nullptr;
    paint_slider* m_RenderScaleSlider = nullptr;
    paint_toggle* m_NativeView = nullptr;
    paint_label* m_HelpLines[kHelpLines] = {};
};
