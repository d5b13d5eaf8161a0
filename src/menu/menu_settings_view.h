#pragma once
#include "menu/menu_screen.h"

class module_config;
class paint_slider;
class qzprogrammodule;

// The view settings page: how strongly the fixed view zooms in on a model by itself, and how much that zoom
// depends on the model's height, each a slider from 0 to 1 written into the settings as it moves (whoever reads
// them takes the new value at once; the hub saves them). Made by the hub's factory, deleted when left; render
// thread.
class menu_settings_view : public menu_screen
{
public:
    // height: H; settings: the shell's holder (null: the sliders show 0 and store nothing).
    menu_settings_view(float height, module_config* settings);

    // The hub's factory: null when the page cannot be made.
    static qzprogrammodule* Create(float height, module_config* settings);

    paint_slider* GetAutoZoomSlider() const { return m_AutoZoom; }

    paint_slider* GetHeightDependenceSlider() const { return m_HeightDependence; }

private:
    module_config* m_Settings = nullptr;        // not owned
    paint_slider* m_AutoZoom = nullptr;         // owned by the tree; null when it could not be made
    paint_slider* m_HeightDependence = nullptr; // likewise
};
