#pragma once
#include "core/strings/qzstring.h"
#include "menu/menu_screen.h"

#include <cstdint>
#include <vector>

class module_config;
class paint_button;
class qzprogrammodule;
class qzprogrammodule_registry;

// The settings hub: one button per settings page (General, View settings, Graphics settings, Graphics quality,
// and Virtual Reality while a headset runs), a title bar with the back arrow. Made each time "menu_settings"
// becomes current; when it becomes current it registers the pages' factories, and deleting it writes the settings
// to base.mcf. Also the home of the option words the pages share. Render thread.
class menu_settings : public menu_screen
{
public:
    // One page: its module name and how it is made (H, the settings holder); null when it cannot be made.
    struct page
    {
        const char* name;
        qzprogrammodule* (*create)(float height, module_config* settings);
    };

    // The five pages in registration order.
    static const page kPages[5];

    // height: H; settings: the shell's holder (null: no VR button, nothing saved).
    menu_settings(float height, module_config* settings);
    // Writes the settings, changed or not.
    ~menu_settings() override;

    // Registers the page factories with the manager that made the hub.
    void Activate(float aspect) override;

    // The pages' factories on registry, each holding settings; a factory sets the menus' aspect range, takes H from
    // it and makes its page.
    static void RegisterPages(qzprogrammodule_registry& registry, module_config* settings);

    const std::vector<paint_button*>& GetButtons() const { return m_Buttons; }

    // The option words the pages share.
    static const qzstring& TextOff();
    static const qzstring& TextOn();
    static const qzstring& TextNo();
    static const qzstring& TextYes();
    static const qzstring& TextLow();
    static const qzstring& TextHigh();

private:
    module_config* m_Settings = nullptr;  // not owned
    std::vector<paint_button*> m_Buttons; // owned by the tree, in row order
};
