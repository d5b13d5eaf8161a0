#pragma once
#include "menu/menu_screen.h"

#include <cstdint>
#include <vector>

class module_config;
class paint_choice;
class paint_group;
class qzprogrammodule;

// The graphics quality page: a preset (low, medium, high, ultra) or custom, and the five detail qualities a preset
// sets (textures, shadows, object density, trees, water), dimmed and out of reach under a preset. Values are
// written at once but take effect only when the renderer and the scene are built again, so leaving the page with
// any of eight quality values other than on entry asks the shell for a restart within the process instead of
// going back. The shadow row offers "insane" only with 4000 MB of video memory or more. Deleting the page writes
// the settings to base.mcf. Made by the hub's factory, deleted when left; render thread.
class menu_settings_graphics_quality : public menu_screen
{
public:
    static constexpr int32_t kCustom = 4;               // the preset row's last option
    static constexpr uint32_t kInsaneMemory = 4000;     // MB for the fifth shadow option
    static constexpr uint32_t kLargestMapMemory = 8000; // MB for its largest shadow map

    // height: H; settings: the shell's holder (null: every row shows its first option and nothing is stored).
    menu_settings_graphics_quality(float height, module_config* settings);
    // Writes the settings, changed or not.
    ~menu_settings_graphics_quality() override;

    // The hub's factory: null when the page cannot be made.
    static qzprogrammodule* Create(float height, module_config* settings);

    // The back arrow's and Escape's way out.
    void OnBack() override;
    // Back when the eight values are those of entry; otherwise a restart, unless the program is quitting.
    void CheckAndGoBack();

    const std::vector<paint_choice*>& GetDetailControls() const { return m_DetailControls; }

    paint_choice* GetPresetSelector() const { return m_PresetSelector; }

    paint_choice* GetTreeSelector() const { return m_TreeSelector; }

    paint_group* GetGroup() const { return m_Group; }

private:
    // The values compared when the page is left, each 0 to 3 (out of range counts as 0) but the tree switch.
    struct quality_values
    {
        int32_t quality = 0;
        int32_t texture = 0;
        int32_t shadow = 0;
        int32_t map_resolution = 0;
        int32_t obj_density = 0;
        bool trees_enabled = false;
        int32_t tree = 0;
        int32_t water = 0;

        bool operator==(const quality_values&) const = default;
    };

    // Builds the six rows and places them; the focus goes to the tree selector.
    void BuildControls();
    // A preset level onto the detail controls, dimmed; or, in custom mode, the detail controls enabled as they are.
    void ApplyPreset(int32_t level);
    void AddDetailControl(paint_choice* control);
    // The preset row's setter: 0 to 3 a preset, 4 custom.
    void SetPreset(int32_t index);
    quality_values ReadValues() const;
    int32_t ReadLevel() const; // graphics_quality, 0 when out of range
    bool ReadCustom() const;

    module_config* m_Settings = nullptr;         // not owned
    uint32_t m_VideoMemory = 0;                  // MB, from the renderer when the page was built; 0 unknown
    std::vector<paint_choice*> m_DetailControls; // texture, shadow, density, tree, water; owned by the tree
    paint_group* m_Group = nullptr;              // the detail rows' labels and the tree selector; owned by the tree
    paint_choice* m_PresetSelector = nullptr;    // owned by the tree
    paint_choice* m_TreeSelector = nullptr;      // owned by the tree; its first option is "off"
    quality_values m_Recorded;                   // as the page opened, after the preset was applied
};
