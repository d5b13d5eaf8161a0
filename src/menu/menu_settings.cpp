/*
 * Builds the settings hub, a column of buttons that lead to the settings pages, and tells the
 * module manager how to make those pages. The table kPages ties both halves together: the
 * constructor takes the button targets from it and RegisterPages registers a factory for each
 * entry, so a tap opens by name a module that Activate has made known. A factory hands its page
 * the same settings holder that the hub uses. That holder is borrowed, has to outlive the hub and
 * the factories, and is saved when the hub is deleted.
 */
#include "menu/menu_settings.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "menu/menu_openscreen.h"
#include "menu/menu_settings_general.h"
#include "menu/menu_settings_graphics.h"
#include "menu/menu_settings_graphics_quality.h"
#include "menu/menu_settings_rowtable.h"
#include "menu/menu_settings_view.h"
#include "menu/menu_settings_virtual_reality.h"
#include "menu/paint_button.h"
#include "menu/paint_control_tree.h"
#include "shell/module_config.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzsettings_sim.h"

#include <cstdint>
#include <new>
#include <string>

namespace
{
QZ_LOCALIZED_TEXT(s_TextSettingsTitle, "menu_settings", "TextSettingsTitle", "Settings");
QZ_LOCALIZED_TEXT(s_TextSettingsGeneral, "menu_settings", "TextSettingsGeneral", "General");
QZ_LOCALIZED_TEXT(s_TextSettingsView, "menu_settings", "TextSettingsView", "View settings");
QZ_LOCALIZED_TEXT(s_TextSettingsGraphicsSettings, "menu_settings", "TextSettingsGraphicsSettings", "Graphics settings");
QZ_LOCALIZED_TEXT(s_TextSettingsGraphicsQuality, "menu_settings", "TextSettingsGraphicsQuality", "Graphics quality");
QZ_LOCALIZED_TEXT(s_TextSettingsVR, "menu_settings", "TextSettingsVR", "Virtual Reality");
// The words from here to "high" are shared between pages. The unnamed namespace hides them from
// other source files, so the pages reach them through the static Text accessors at the end.
QZ_LOCALIZED_TEXT(s_TextOff, "menu_settings", "TextOff", "off");
QZ_LOCALIZED_TEXT(s_TextOn, "menu_settings", "TextOn", "on");
QZ_LOCALIZED_TEXT(s_TextNo, "menu_settings", "TextNo", "no");
QZ_LOCALIZED_TEXT(s_TextYes, "menu_settings", "TextYes", "yes");
QZ_LOCALIZED_TEXT(s_TextLow, "menu_settings", "TextLow", "low");
QZ_LOCALIZED_TEXT(s_TextHigh, "menu_settings", "TextHigh", "high");
// Kept for the language files; no screen shows them.
QZ_LOCALIZED_TEXT(s_TextShow, "menu_settings", "TextShow", "show");
QZ_LOCALIZED_TEXT(s_TextHide, "menu_settings", "TextHide", "hide");
QZ_LOCALIZED_TEXT(s_TextFade, "menu_settings", "TextFade", "fade");
QZ_LOCALIZED_TEXT(s_TextAll, "menu_settings", "TextAll", "all");
QZ_LOCALIZED_TEXT(s_TextOnlyActive, "menu_settings", "TextOnlyActive", "active");
QZ_LOCALIZED_TEXT(s_TextRopeLength, "menu_settings", "TextRopeLength", "Rope length");
QZ_LOCALIZED_TEXT(s_TextDragSpeedRatio, "menu_settings", "TextDragSpeedRatio", "Drag speed ratio");
QZ_LOCALIZED_TEXT(s_TextGeneralInvertCameraControl1, "menu_settings", "TextGeneralInvertCameraControl1",
                  "Invert camera");
QZ_LOCALIZED_TEXT(s_TextGeneralInvertCameraControl2, "menu_settings", "TextGeneralInvertCameraControl2", "control");
QZ_LOCALIZED_TEXT(s_TextGeneralCameraControlNormal, "menu_settings", "TextGeneralCameraControlNormal", "normal");
QZ_LOCALIZED_TEXT(s_TextGeneralCameraControlInvert, "menu_settings", "TextGeneralCameraControlInvert", "invert");
QZ_LOCALIZED_TEXT(s_TextGeneralFlightInformation, "menu_settings", "TextGeneralFlightInformation",
                  "Flight information");
QZ_LOCALIZED_TEXT(s_TextGeneralControls, "menu_settings", "TextGeneralControls", "Controls");
QZ_LOCALIZED_TEXT(s_TextGeneralApproachGuides, "menu_settings", "TextGeneralApproachGuides", "Approach guides");
QZ_LOCALIZED_TEXT(s_TextGeneralLandmarks, "menu_settings", "TextGeneralLandmarks", "Landmarks");
QZ_LOCALIZED_TEXT(s_TextGeneralControlsGUITransparency1, "menu_settings", "TextGeneralControlsGUITransparency1",
                  "Transparency of");
QZ_LOCALIZED_TEXT(s_TextGeneralControlsGUITransparency2, "menu_settings", "TextGeneralControlsGUITransparency2",
                  "control elements");
QZ_LOCALIZED_TEXT(s_TextGeneralOverlay, "menu_settings", "TextGeneralOverlay", "Overlay");
QZ_LOCALIZED_TEXT(s_TextGeneralGameCenter1, "menu_settings", "TextGeneralGameCenter1", "Use Apple");
QZ_LOCALIZED_TEXT(s_TextGeneralGameCenter2, "menu_settings", "TextGeneralGameCenter2", "GameCenter");
QZ_LOCALIZED_TEXT(s_TextVRModelEnlargement1, "menu_settings", "TextVRModelEnlargement1", "Model enlargment");
QZ_LOCALIZED_TEXT(s_TextVRModelEnlargement2, "menu_settings", "TextVRModelEnlargement2", "at distance");
QZ_LOCALIZED_TEXT(s_TextMiscTitle, "menu_settings", "TextMiscTitle", "Miscellaneous settings");
QZ_LOCALIZED_TEXT(s_TextHUDSize, "menu_settings", "TextHUDSize", "HUD size");
QZ_LOCALIZED_TEXT(s_TextHUDHorizon, "menu_settings", "TextHUDHorizon", "HUD horizon");
QZ_LOCALIZED_TEXT(s_TextSmall, "menu_settings", "TextSmall", "small");
QZ_LOCALIZED_TEXT(s_TextLarge, "menu_settings", "TextLarge", "large");

constexpr char kSettingsModule[] = "menu_settings";
// 5/12 as the lowest and 1 as the highest aspect, the range from which a page's H is taken.
constexpr float kSettingsLowestAspect = 0.41666666f;
constexpr float kSettingsHighestAspect = 1.0f;
// 0.35 + 0.3 leaves another 0.35 of a width of 1, so the column is centred. A new width needs a
// new x of (1 - width) / 2.
constexpr float kHubButtonX = 0.35f;
constexpr float kHubButtonWidth = 0.3f;
constexpr float kHubButtonHeight = 0.05f;
constexpr uint32_t kHubLeftMiddle = 16; // DrawText: left edge at x, middle at y

} // namespace

// The order matters to the constructor, which pairs label and icon with a page by index. Virtual
// Reality has to stay last, because the hub hides it by leaving off the final row.
const menu_settings::page menu_settings::kPages[5] = {
    {"menu_settings_general", &menu_settings_general::Create},
    {"menu_settings_view", &menu_settings_view::Create},
    {"menu_settings_graphics_settings", &menu_settings_graphics::Create},
    {"menu_settings_graphics_quality", &menu_settings_graphics_quality::Create},
    {"menu_settings_virtual_reality", &menu_settings_virtual_reality::Create},
};

menu_settings::menu_settings(float height, module_config* settings)
    : menu_screen(height, s_TextSettingsTitle.GetText(), true, true)
    , m_Settings(settings)
{
    // Stays false without a settings holder. The flag is read once, so a headset that starts or
    // stops while the hub is open changes nothing until the hub is made again.
    bool vrRunning = false;
    if (m_Settings != nullptr)
    {
        m_Settings->Read([&vrRunning](const qzsettings_sim& values) { vrRunning = values.vr_running; });
    }

    struct hub_row
    {
        const qzlocalizedtext& text;
        const char* icon;
        const char* page;
    };

    const hub_row rows[] = {
        {s_TextSettingsGeneral, "texture/menu_icon_settings", kPages[0].name},
        {s_TextSettingsView, "texture/menu_icon_eye", kPages[1].name},
        {s_TextSettingsGraphicsSettings, "texture/menu_icon_screen", kPages[2].name},
        {s_TextSettingsGraphicsQuality, "texture/menu_icon_settings", kPages[3].name},
        {s_TextSettingsVR, "texture/menu_icon_vr", kPages[4].name},
    };
    // The spacing is worked out from this count too, so four buttons spread over the whole content
    // height instead of leaving a gap where the fifth would be.
    const uint32_t count = vrRunning ? 5 : 4;
    const float h = GetScreenHeight();
    // The content height is cut into equal bands, one per button. With a content height of 0.8 and
    // four buttons, a band is 0.2 high.
    const float pitch = menu_settings_rowtable::kContentTop * h / float(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The button's callback keeps this pointer long after rows is gone. That works because it
        // points at a string literal named in kPages, not into the local array.
        const char* target = rows[i].page;
        auto* button = new (std::nothrow) paint_button(
            [this, target](float, float) { menu_OpenScreen(GetRegistry(), qzstring_u8::ConstructFromCString(target)); },
            rows[i].text.GetText(), 0.0f, kHubButtonX, 0.0f, kHubButtonWidth, kHubButtonHeight,
            qzstring_path::ConstructFromChars(UINT64_MAX, rows[i].icon), kHubLeftMiddle);
        if (button == nullptr)
        {
            // A failed button costs its own row only. The positions come from i, so the remaining
            // buttons stay where they would have been.
            qzsysdebug::Debug(true, kSettingsModule, "(settings button %u could not be made)\n", i);
            continue;
        }
        // The y is the button's lower edge: down half a band to the band's centre, then 0.025,
        // half of kHubButtonHeight, and one band more per row. In the 0.8 example the first button
        // sits at 0.8 - 0.1 - 0.025 = 0.675 and the fourth at 0.075.
        button->SetPosition(kHubButtonX,
                            menu_settings_rowtable::kContentTop * h - pitch / 2.0f - 0.025f - float(i) * pitch);
        // Only buttons the tree accepted are listed, so after a failure an index into m_Buttons
        // need not be the row number.
        if (GetTree().Append(button) != nullptr)
        {
            m_Buttons.push_back(button);
        }
    }
    // The hub starts with no control focused, whatever the appends above did.
    GetTree().SetFocus(nullptr);
}

menu_settings::~menu_settings()
{
    if (m_Settings != nullptr)
    {
        m_Settings->Save();
    }
}

// The constructor is given no registry, so the pages are registered here, after the base class has
// been activated. Without a registry the hub still shows, but registers nothing.
void menu_settings::Activate(float aspect)
{
    menu_screen::Activate(aspect);
    if (GetRegistry() != nullptr)
    {
        RegisterPages(*GetRegistry(), m_Settings);
    }
}

// All five pages are registered, Virtual Reality too when its button is hidden. The factories run
// later and hold bare pointers: the table entry is static, but registry and settings must still
// exist when a page is made.
void menu_settings::RegisterPages(qzprogrammodule_registry& registry, module_config* settings)
{
    for (const page& each : kPages)
    {
        qzprogrammodule_registry* manager = &registry;
        const page* made = &each;
        registry.RegisterModule(qzstring_view::FromCString(each.name),
                                [manager, made, settings]() -> qzprogrammodule*
                                {
                                    // The limits have to be set before the next line asks for the
                                    // effective aspect, since that value becomes the page's
                                    // height.
                                    manager->SetAspectLimits(kSettingsLowestAspect, kSettingsHighestAspect);
                                    return made->create(manager->GetEffectiveAspect(), settings);
                                });
    }
}

// This and the accessors below return a reference to the text held by the static object, so the
// caller owns nothing.
const qzstring& menu_settings::TextOff()
{
    return s_TextOff.GetText();
}

const qzstring& menu_settings::TextOn()
{
    return s_TextOn.GetText();
}

const qzstring& menu_settings::TextNo()
{
    return s_TextNo.GetText();
}

const qzstring& menu_settings::TextYes()
{
    return s_TextYes.GetText();
}

const qzstring& menu_settings::TextLow()
{
    return s_TextLow.GetText();
}

const qzstring& menu_settings::TextHigh()
{
    return s_TextHigh.GetText();
}
