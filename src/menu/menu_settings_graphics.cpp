/*
 * Builds a page of five option rows whose controls write into the settings record at once, and
 * works out on leaving what those changes call for. The constructor brings the record in line with
 * the running renderer and window before it notes the API and the mode, so what it adopts there
 * does not count as the player's change. Leaving runs ApplyAndGoBack, which compares the record
 * with the noted values and either asks the shell for a restart or passes a new mode to the
 * window. Resolution entries and m_Modes share one numbering: entry 0 is the window, entry i is
 * mode i - 1.
 */
#include "menu/menu_settings_graphics.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/sys/qzsysdebug.h"
#include "menu/menu_settings_option.h"
#include "menu/paint_choice.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_label.h"
#include "menu/paint_selector.h"
#include "menu/paint_toggle.h"
#include "renderer/qzrenderer.h"
#include "shell/menu_metrics.h"
#include "shell/module_config.h"
#include "shell/qzapplication.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzsettings_sim.h"
#include "shell/qzsyswin_windowmode.h"
#include "shell/qzsyswin_windowservice.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace
{
// clang-format off
QZ_LOCALIZED_TEXT(s_GsTextGraphicsSettingsTitle, "menu_settings_graphics", "TextGraphicsSettingsTitle", "Graphics settings");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsResolution, "menu_settings_graphics", "TextGraphicsResolution", "Resolution");
// Not a row label: this is entry 0 of the resolution selector, the one that stores windowed mode.
QZ_LOCALIZED_TEXT(s_GsTextGraphicsWindowMode, "menu_settings_graphics", "TextGraphicsWindowMode", "Window mode");
// Stands in for the size and frequency text when the display offers exactly one mode.
QZ_LOCALIZED_TEXT(s_GsTextFullscreenMode, "menu_settings_graphics", "TextFullscreenMode", "Fullscreen mode");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsLimitFrameRate, "menu_settings_graphics", "TextGraphicsLimitFrameRate", "Limit frame rate");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsFrameRateUnlimited, "menu_settings_graphics", "TextGraphicsFrameRateUnlimited", "off");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsFrameRate240, "menu_settings_graphics", "TextGraphicsFrameRate240", "240fps");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsFrameRate120, "menu_settings_graphics", "TextGraphicsFrameRate120", "120fps");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsVSYNCOn, "menu_settings_graphics", "TextGraphicsVSYNCOn", "vsync on");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsLensFlare, "menu_settings_graphics", "TextGraphicsLensFlare", "Lens flare effect");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsRenderer, "menu_settings_graphics", "TextGraphicsRenderer", "3D graphics API");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsRendererOpenGL, "menu_settings_graphics", "TextGraphicsRendererOpenGL", "OpenGL");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsRendererVulkan, "menu_settings_graphics", "TextGraphicsRendererVulkan", "Vulkan (beta!)");
// This and the next text are the upper and lower line of one row label, so a translation has to
// split its wording between the two keys.
QZ_LOCALIZED_TEXT(s_GsTextGraphicsAntiAliasing1, "menu_settings_graphics", "TextGraphicsAntiAliasing1", "High quality");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsAntiAliasing2, "menu_settings_graphics", "TextGraphicsAntiAliasing2", "anti-aliasing");
QZ_LOCALIZED_TEXT(s_GsTextOff, "menu_settings_graphics", "TextOff", "off");
QZ_LOCALIZED_TEXT(s_GsTextOn, "menu_settings_graphics", "TextOn", "on");
// Kept for the language files; no screen shows them.
QZ_LOCALIZED_TEXT(s_GsTextShow, "menu_settings_graphics", "TextShow", "show");
QZ_LOCALIZED_TEXT(s_GsTextHide, "menu_settings_graphics", "TextHide", "hide");
QZ_LOCALIZED_TEXT(s_GsTextFade, "menu_settings_graphics", "TextFade", "fade");
QZ_LOCALIZED_TEXT(s_GsTextYes, "menu_settings_graphics", "TextYes", "yes");
QZ_LOCALIZED_TEXT(s_GsTextNo, "menu_settings_graphics", "TextNo", "no");
QZ_LOCALIZED_TEXT(s_GsTextLow, "menu_settings_graphics", "TextLow", "low");
QZ_LOCALIZED_TEXT(s_GsTextHigh, "menu_settings_graphics", "TextHigh", "high");
QZ_LOCALIZED_TEXT(s_GsTextAll, "menu_settings_graphics", "TextAll", "all");
QZ_LOCALIZED_TEXT(s_GsTextOnlyActive, "menu_settings_graphics", "TextOnlyActive", "active");
QZ_LOCALIZED_TEXT(s_GsTextAskTitle, "menu_settings_graphics", "TextAskTitle", "Warning");
QZ_LOCALIZED_TEXT(s_GsTextAskOk, "menu_settings_graphics", "TextAskOk", "Ok");
QZ_LOCALIZED_TEXT(s_GsTextAskCancel, "menu_settings_graphics", "TextAskCancel", "Cancel");
QZ_LOCALIZED_TEXT(s_GsTextAskMessageBegin, "menu_settings_graphics", "TextAskMessageBegin", "WARNING!");
QZ_LOCALIZED_TEXT(s_GsTextAskMessageA1, "menu_settings_graphics", "TextAskMessageA1", "Setting the graphics quality higher than 'Medium'");
QZ_LOCALIZED_TEXT(s_GsTextAskMessageA2, "menu_settings_graphics", "TextAskMessageA2", "is only recommended for very powerful devices.");
QZ_LOCALIZED_TEXT(s_GsTextAskMessageB1, "menu_settings_graphics", "TextAskMessageB1", "Setting the quality too high will result in a bad");
QZ_LOCALIZED_TEXT(s_GsTextAskMessageB2, "menu_settings_graphics", "TextAskMessageB2", "performance or even program crashes.");
QZ_LOCALIZED_TEXT(s_GsTextAskMessageEnd, "menu_settings_graphics", "TextAskMessageEnd", "Click 'Ok' to keep your setting, click 'Cancel' to revert to a lower setting.");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsContentScaleFactor, "menu_settings_graphics", "TextGraphicsContentScaleFactor", "Pixel density");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsContentScaleFactor50, "menu_settings_graphics", "TextGraphicsContentScaleFactor50", "50%");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsContentScaleFactor60, "menu_settings_graphics", "TextGraphicsContentScaleFactor60", "60%");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsContentScaleFactor70, "menu_settings_graphics", "TextGraphicsContentScaleFactor70", "70%");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsContentScaleFactor75, "menu_settings_graphics", "TextGraphicsContentScaleFactor75", "75%");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsContentScaleFactor80, "menu_settings_graphics", "TextGraphicsContentScaleFactor80", "80%");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsContentScaleFactor85, "menu_settings_graphics", "TextGraphicsContentScaleFactor85", "85%");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsContentScaleFactor90, "menu_settings_graphics", "TextGraphicsContentScaleFactor90", "90%");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsContentScaleFactor100, "menu_settings_graphics", "TextGraphicsContentScaleFactor100", "100%");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsFPS1, "menu_settings_graphics", "TextGraphicsFPS1", "Show frame rate");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsFPS2, "menu_settings_graphics", "TextGraphicsFPS2", "");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsMacRenderer1, "menu_settings_graphics", "TextGraphicsMacRenderer1", "Use OpenGL or");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsMacRenderer2, "menu_settings_graphics", "TextGraphicsMacRenderer2", "Metal renderer");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsMacRendererOpenGL, "menu_settings_graphics", "TextGraphicsMacRendererOpenGL", "OpenGL");
QZ_LOCALIZED_TEXT(s_GsTextGraphicsMacRendererMetal, "menu_settings_graphics", "TextGraphicsMacRendererMetal", "Metal");
QZ_LOCALIZED_TEXT(s_GsTextGeneralControlsGUITransparency1, "menu_settings_graphics", "TextGeneralControlsGUITransparency1", "Transparency of");
QZ_LOCALIZED_TEXT(s_GsTextGeneralControlsGUITransparency2, "menu_settings_graphics", "TextGeneralControlsGUITransparency2", "control elements");
// clang-format on

constexpr char kGsModule[] = "menu_settings_graphics";
// The controls end at 0.425 + 0.45 = 0.875, which is 1 - kGsLabelX, so on a screen one unit wide
// the left and right margins are equal.
constexpr float kGsLabelX = 0.125f;
constexpr float kGsControlX = 0.425f;
constexpr float kGsControlWidth = 0.45f;
constexpr float kGsControlHeight = 0.05f;
constexpr float kGsLineOffset = 0.0125f; // the two lines of a label, above and below the row's centre
// Frame-rate limits the renderer is made for, frames a second.
constexpr int32_t kGsLowestRate = 20;
constexpr int32_t kGsHighestRate = 1000;
// The frame pacer holds no limit below this.
constexpr int32_t kGsLowestLimit = 30;

// One value of the settings, under the mutex for that value only; T() without settings.
template <typename T, typename Read> T GsReadSetting(module_config* settings, Read read)
{
    // Value-initialised, so without settings a number reads 0 and a flag reads false. T cannot be
    // deduced from the arguments, which is why callers name it.
    T value = T();
    if (settings != nullptr)
    {
        // The callback writes into a local by reference, so Read has to run it before returning.
        // Reading several fields through separate calls does not give one consistent snapshot of
        // them.
        settings->Read([&value, &read](const qzsettings_sim& values) { value = read(values); });
    }
    return value;
}

// True only when a renderer exists and is of the Vulkan kind. With no current renderer the answer
// is false, and the constructor then stores OpenGL as the choice.
bool GsRendererIsVulkan()
{
    const qzrenderer* renderer = qzrenderer::GetCurrent();
    return renderer != nullptr && renderer->GetKind() == qzrenderer::kind::vulkan;
}

// Values outside 0 to 3 count as 0. Both sides of the comparison on leaving pass through here, so
// a stored 7 and a stored 0 are the same quality and ask for no restart.
int32_t GsNormaliseQuality(int32_t quality)
{
    return quality >= 0 && quality <= 3 ? quality : 0;
}
} // namespace

// The order of the steps matters: the API is written before it is recorded, the window state and
// mode list are fetched before ShowTheWindowsMode uses them, and the controls come last because
// their texts and getters need m_Modes.
menu_settings_graphics::menu_settings_graphics(float height, module_config* settings, qzsyswin_windowservice* window)
    : menu_screen(height, s_GsTextGraphicsSettingsTitle.GetText(), true, true)
    , m_Settings(settings)
    , m_Window(window != nullptr ? window : &qzsyswin_windowservice::GetShell())
{
    // The screen shows the API that runs: a Vulkan choice that fell back to OpenGL reads OpenGL again.
    const bool vulkan = GsRendererIsVulkan();
    // This write has to precede the recording of m_RecordedVulkan. Otherwise a fallback to OpenGL
    // would leave true recorded against a toggle showing OpenGL, and leaving could ask for a
    // restart the player did not choose.
    if (m_Settings != nullptr)
    {
        m_Settings->Write([vulkan](qzsettings_sim& values) { values.graphics_use_vulkan = vulkan; });
    }
    m_RecordedQuality = GsNormaliseQuality(
        GsReadSetting<int32_t>(m_Settings, [](const qzsettings_sim& values) { return values.graphics_quality; }));
    m_RecordedVulkan =
        GsReadSetting<bool>(m_Settings, [](const qzsettings_sim& values) { return values.graphics_use_vulkan; });
    // The 2 used without settings is the same default ApplyAndGoBack uses, so a page without
    // settings finds no difference here.
    m_RecordedMsaa = m_Settings != nullptr ? m_Settings->GetGraphicsQualityMsaa() : 2;
    // Recorded in normalised form, because the comparison on leaving normalises too: a stored 5000
    // is recorded as 1000 and still compares equal if untouched.
    m_RecordedFrameRate = NormaliseFrameRate(
        GsReadSetting<int32_t>(m_Settings, [](const qzsettings_sim& values) { return values.graphics_frame_rate; }));
    m_WasFullscreen = m_Window->IsFullscreen();
    // Kept as a copy for the life of the page. The selector's entries are made from it once and
    // are turned back into modes by position, so changing the list after BuildControls would make
    // an entry select another mode.
    m_Modes = m_Window->GetDisplayModes();
    // Has to run before the four mode values are recorded. It may store the desktop's mode, and
    // recording first would make that adopted mode look like a change when the page is left.
    ShowTheWindowsMode();
    m_RecordedMode[0] =
        GsReadSetting<int32_t>(m_Settings, [](const qzsettings_sim& values) { return values.window_fullscreen_width; });
    m_RecordedMode[1] = GsReadSetting<int32_t>(m_Settings, [](const qzsettings_sim& values)
                                               { return values.window_fullscreen_height; });
    m_RecordedMode[2] = GsReadSetting<int32_t>(m_Settings, [](const qzsettings_sim& values)
                                               { return values.window_fullscreen_frequency; });
    m_RecordedMode[3] = GsReadSetting<int32_t>(m_Settings, [](const qzsettings_sim& values)
                                               { return values.window_fullscreen_monitor_id; });
    BuildControls();
    GetTree().SetFocus(nullptr);
}

// Saving here covers each way the page can be destroyed, including a restart that keeps it on
// screen until the shell tears it down.
menu_settings_graphics::~menu_settings_graphics()
{
    if (m_Settings != nullptr)
    {
        m_Settings->Save();
    }
}

// Returns null when the allocation fails. No window is passed, so the page works on the shell's
// own.
qzprogrammodule* menu_settings_graphics::Create(float height, module_config* settings)
{
    return new (std::nothrow) menu_settings_graphics(height, settings);
}

void menu_settings_graphics::OnBack()
{
    ApplyAndGoBack();
}

// Compares end states, not clicks: switching to Vulkan and back to OpenGL leaves nothing to do.
// Three outcomes are possible: a restart with the page left standing, a restart with navigation
// back when only the frame rate differs, or navigation back followed by the window mode.
void menu_settings_graphics::ApplyAndGoBack()
{
    const int32_t frameRate =
        GsReadSetting<int32_t>(m_Settings, [](const qzsettings_sim& values) { return values.graphics_frame_rate; });
    if (qzapplication* application = qzapplication::GetInstance())
    {
        // Set before any of the early returns, so the new limit holds even while the page waits
        // for a restart. A stored 25 becomes 30 here, while -1 and 0 pass through as they are.
        application->m_FrameRateLimit = FrameRateLimit(frameRate);
    }
    // Vertical sync is chosen when the renderer is made.
    const bool frameRateRestart = NormaliseFrameRate(frameRate) != m_RecordedFrameRate;
    if (frameRateRestart)
    {
        RequestRestart();
    }
    // No control on this page writes graphics_quality, so a difference here comes from a change
    // made elsewhere while the page was open.
    const int32_t quality = GsNormaliseQuality(
        GsReadSetting<int32_t>(m_Settings, [](const qzsettings_sim& values) { return values.graphics_quality; }));
    const bool vulkan =
        GsReadSetting<bool>(m_Settings, [](const qzsettings_sim& values) { return values.graphics_use_vulkan; });
    const int32_t msaa = m_Settings != nullptr ? m_Settings->GetGraphicsQualityMsaa() : 2;
    if (quality != m_RecordedQuality || vulkan != m_RecordedVulkan || msaa != m_RecordedMsaa)
    {
        // The screen stays until the shell restarts; the new window and renderer come from the settings.
        RequestRestart();
        return;
    }
    // The qualified call picks the base version. A plain OnBack() would dispatch to the override
    // above, which calls this method again without end. ApplyWindowMode still uses members
    // afterwards, so the base call must leave this object alive.
    qzprogrammodule::OnBack();
    // The window mode is left to the restart, which builds the window from the stored settings;
    // requesting it now would switch the display twice.
    if (frameRateRestart)
    {
        return;
    }
    ApplyWindowMode();
}

// Called from the API toggle's setter on a change, and once at the end of BuildControls for the
// state on entry. Going back to Vulkan enables the row but does not bring back an earlier "on":
// OpenGL has already switched it off and stored that.
void menu_settings_graphics::SetAntiAliasingAvailable(bool vulkan)
{
    const uint32_t state = vulkan ? paint_control::kEnabled : paint_control::kDisabled;
    // An entry is null when its label could not be made or appended, and the other line still
    // follows the state.
    for (paint_label* label : m_AntiAliasingLabels)
    {
        if (label != nullptr)
        {
            label->m_State = state;
        }
    }
    // Null until row 4 is built, or when that toggle could not be allocated.
    if (m_AntiAliasing == nullptr)
    {
        return;
    }
    m_AntiAliasing->m_State = state;
    if (!vulkan)
    {
        // OpenGL draws with normal anti-aliasing only.
        m_AntiAliasing->m_Value = 0.0f;
        // The setter is called by hand so that the stored value follows the toggle just switched
        // off; without it the page would show "off" while the settings kept high quality.
        if (m_AntiAliasing->m_Setter)
        {
            m_AntiAliasing->m_Setter(false);
        }
    }
}

qzlist<qzstring> menu_settings_graphics::MakeResolutionList(const qzlist<qzsyswin_displaymode, 4>& modes)
{
    qzlist<qzstring> list;
    // Comes first because index 0 means windowed in both GetResolutionIndex and ChooseResolution.
    // With no modes at all it is the only entry.
    list.PushBack(s_GsTextGraphicsWindowMode.GetText());
    if (modes.GetCount() == 1)
    {
        list.PushBack(s_GsTextFullscreenMode.GetText());
        return list;
    }
    for (const qzsyswin_displaymode& mode : modes)
    {
        // Three ints of at most 11 characters, four fixed characters and the terminator need 38
        // bytes, so the text is not cut short. A typical result is "1920x1080 60Hz".
        char text[64];
        const int written =
            std::snprintf(text, sizeof(text), "%dx%d %dHz", int(mode.width), int(mode.height), int(mode.frequency));
        // A formatting failure still adds an entry, an empty one. Skipping it would shift the
        // later entries against m_Modes and make them select the wrong mode.
        list.PushBack(written > 0 ? qzstring::ConstructFromChars(uint64_t(written), text) : qzstring());
    }
    return list;
}

// The live window decides between windowed and full screen, not the stored flag, so any stored
// mode is passed over while the window is not full screen.
int32_t menu_settings_graphics::GetResolutionIndex() const
{
    if (!m_Window->IsFullscreen())
    {
        return 0;
    }
    int32_t stored[4] = {};
    stored[0] =
        GsReadSetting<int32_t>(m_Settings, [](const qzsettings_sim& values) { return values.window_fullscreen_width; });
    stored[1] = GsReadSetting<int32_t>(m_Settings,
                                       [](const qzsettings_sim& values) { return values.window_fullscreen_height; });
    stored[2] = GsReadSetting<int32_t>(m_Settings,
                                       [](const qzsettings_sim& values) { return values.window_fullscreen_frequency; });
    stored[3] = GsReadSetting<int32_t>(m_Settings, [](const qzsettings_sim& values)
                                       { return values.window_fullscreen_monitor_id; });
    const int32_t count = int32_t(m_Modes.GetCount());
    // The exact match goes first so that two modes of one size stay apart. With 1920x1080 at 60
    // and at 144 listed, a stored 144 gives entry 2 here; a stored 75 matches neither and falls to
    // the loop below, which gives entry 1, the first of that size.
    for (int32_t i = 0; i < count; ++i)
    {
        const qzsyswin_displaymode& mode = m_Modes[uint64_t(i)];
        // The mode's reserved field carries the monitor id: it is compared with
        // window_fullscreen_monitor_id here and handed over as the monitor in ChooseResolution.
        if (mode.width == stored[0] && mode.height == stored[1] && mode.frequency == stored[2] &&
            mode.reserved == stored[3])
        {
            return i + 1;
        }
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const qzsyswin_displaymode& mode = m_Modes[uint64_t(i)];
        if (mode.width == stored[0] && mode.height == stored[1])
        {
            return i + 1;
        }
    }
    return count + 1;
}

// Only stores the choice; the window itself changes when the page is left.
void menu_settings_graphics::ChooseResolution(int32_t index)
{
    if (m_Settings == nullptr)
    {
        return;
    }
    if (index <= 0)
    {
        m_Settings->SetWindowed();
        return;
    }
    // Drops positions past the list, including the count + 1 that GetResolutionIndex gives for an
    // unlisted mode. The index is above 0 by now, so the cast cannot wrap.
    if (uint64_t(index) > m_Modes.GetCount())
    {
        return;
    }
    const qzsyswin_displaymode& mode = m_Modes[uint64_t(index) - 1];
    m_Settings->SetFullscreenMode(mode.width, mode.height, mode.frequency, mode.reserved);
}

// Many rates share one choice, so this loses detail: 144 shows as 240fps and 60 as 120fps. The
// stored rate stays as it is until the player picks an entry.
int32_t menu_settings_graphics::FrameRateChoice(int32_t frameRate)
{
    if (frameRate < 0)
    {
        return 0;
    }
    if (frameRate == 0)
    {
        return 3;
    }
    // The boundary belongs to the lower choice: 120 gives 2 and 121 gives 1. Clamping cannot carry
    // a rate across it, since 20 and 1000 lie on either side.
    return std::clamp(frameRate, kGsLowestRate, kGsHighestRate) > 120 ? 1 : 2;
}

// Undoes FrameRateChoice for the four choices: -1, 240, 120 and 0 map back to 0, 1, 2 and 3. A
// change to one function needs the same change in the other and in the order of the entries in
// BuildControls.
int32_t menu_settings_graphics::FrameRateSetting(int32_t choice)
{
    switch (choice)
    {
    case 0:
        return -1;
    case 1:
        return 240;
    case 2:
        return 120;
    default:
        return 0;
    }
}

// The sign and the zero are kept apart from the clamp because they are modes, not rates; clamping
// 0 would turn vertical sync into a limit of 20.
int32_t menu_settings_graphics::NormaliseFrameRate(int32_t frameRate)
{
    if (frameRate < 0)
    {
        return -1;
    }
    return frameRate == 0 ? 0 : std::clamp(frameRate, kGsLowestRate, kGsHighestRate);
}

int32_t menu_settings_graphics::FrameRateLimit(int32_t frameRate)
{
    const int32_t normalised = NormaliseFrameRate(frameRate);
    // Only real rates are raised to the pacer's minimum: 20 becomes 30 and 240 stays. Raising -1
    // or 0 as well would turn "no limit" and vertical sync into 30 frames a second.
    return normalised <= 0 ? normalised : std::max(normalised, kGsLowestLimit);
}

// Each row adds its label first, since the label's centre places the control. A control that
// cannot be allocated leaves its member null and its row with a label only.
void menu_settings_graphics::BuildControls()
{
    using option = menu_settings_option;
    // A local copy lets the anti-aliasing getter capture the pointer by value. The controls keep
    // using it, so the settings holder has to outlive them.
    module_config* settings = m_Settings;

    const float labelCentre0 = AddRowLabel(0, s_GsTextGraphicsResolution.GetText(), nullptr, nullptr);
    // Both callbacks hold this page, so the selector must not outlive it.
    AddRowControl(labelCentre0,
                  m_Resolution = new (std::nothrow) paint_selector(
                      kGsControlX, kGsControlWidth, kGsControlHeight, MakeResolutionList(m_Modes),
                      [this] { return GetResolutionIndex(); }, [this](int32_t index) { ChooseResolution(index); }));

    // The order is the numbering FrameRateChoice and FrameRateSetting use: 0 off, 1 for 240, 2 for
    // 120, 3 for vertical sync.
    qzlist<qzstring> rates;
    rates.PushBack(s_GsTextGraphicsFrameRateUnlimited.GetText());
    rates.PushBack(s_GsTextGraphicsFrameRate240.GetText());
    rates.PushBack(s_GsTextGraphicsFrameRate120.GetText());
    rates.PushBack(s_GsTextGraphicsVSYNCOn.GetText());
    const float labelCentre1 = AddRowLabel(1, s_GsTextGraphicsLimitFrameRate.GetText(), nullptr, nullptr);
    AddRowControl(labelCentre1,
                  m_FrameRate = new (std::nothrow) paint_choice(
                      kGsControlX, 0.0f, kGsControlWidth, kGsControlHeight, rates,
                      option::Getter<int32_t>(settings, [](const qzsettings_sim& values)
                                              { return FrameRateChoice(values.graphics_frame_rate); }),
                      option::Setter<int32_t>(settings, [](qzsettings_sim& values, int32_t choice)
                                              { values.graphics_frame_rate = FrameRateSetting(choice); })));

    const float labelCentre2 = AddRowLabel(2, s_GsTextGraphicsLensFlare.GetText(), nullptr, nullptr);
    // ApplyAndGoBack does not compare this value, so changing lens flare alone asks for no
    // restart.
    AddRowControl(
        labelCentre2,
        m_LensFlare = new (std::nothrow) paint_toggle(
            kGsControlX, kGsControlWidth, kGsControlHeight, s_GsTextOff.GetText(), s_GsTextOn.GetText(),
            option::Getter<bool>(settings, [](const qzsettings_sim& values) { return values.vr_show_lens_flare; }),
            option::Setter<bool>(settings, [](qzsettings_sim& values, bool on) { values.vr_show_lens_flare = on; })));

    // The API alone does not call for a save: the restart it asks for saves the settings anyway.
    const float labelCentre3 = AddRowLabel(3, s_GsTextGraphicsRenderer.GetText(), nullptr, nullptr);
    // The extra callback updates the anti-aliasing row as soon as the API is switched, while the
    // renderer itself changes only with the restart.
    AddRowControl(
        labelCentre3,
        m_Api = new (std::nothrow) paint_toggle(
            kGsControlX, kGsControlWidth, kGsControlHeight, s_GsTextGraphicsRendererOpenGL.GetText(),
            s_GsTextGraphicsRendererVulkan.GetText(),
            option::Getter<bool>(settings, [](const qzsettings_sim& values) { return values.graphics_use_vulkan; }),
            option::Setter<bool>(
                settings, [](qzsettings_sim& values, bool on) { values.graphics_use_vulkan = on; }, option::kLeaveMark,
                [this](bool on) { SetAntiAliasingAvailable(on); })));

    // The two labels are kept in m_AntiAliasingLabels so that they can be disabled together with
    // their toggle.
    const float labelCentre4 = AddRowLabel(4, s_GsTextGraphicsAntiAliasing1.GetText(),
                                           &s_GsTextGraphicsAntiAliasing2.GetText(), m_AntiAliasingLabels);
    // The toggle reads "on" only at exactly 3 and stores 3 or 2, so any other stored level shows
    // as off.
    AddRowControl(labelCentre4,
                  m_AntiAliasing = new (std::nothrow) paint_toggle(
                      kGsControlX, kGsControlWidth, kGsControlHeight, s_GsTextOff.GetText(), s_GsTextOn.GetText(),
                      [settings] { return settings != nullptr && settings->GetGraphicsQualityMsaa() == 3; },
                      option::Setter<bool>(
                          settings, [](qzsettings_sim& values, bool on) { values.graphics_quality_msaa = on ? 3 : 2; },
                          option::kLeaveMark)));

    const bool vulkan =
        GsReadSetting<bool>(m_Settings, [](const qzsettings_sim& values) { return values.graphics_use_vulkan; });
    // Has to come after row 4, because it needs both the labels and the toggle. With OpenGL chosen
    // it also runs the toggle's setter.
    SetAntiAliasingAvailable(vulkan);
}

// A null second gives a single line on the row's centre. made, when given, needs room for two
// pointers and receives only labels that the tree accepted. The centre is returned even if no
// label could be made, so the control still finds its place.
float menu_settings_graphics::AddRowLabel(int32_t row, const qzstring& first, const qzstring* second,
                                          paint_label** made)
{
    const menu_metrics& metrics = menu_metrics::Get();
    const float h = GetScreenHeight();
    // Five rows share the content area.
    const float pitch = metrics.GetContentHeight() * h / float(kRows);
    // Heights grow upwards, so later rows subtract more. With a content top of 0.9, a content
    // height of 0.8 and a screen height of 0.5, the pitch is 0.08, row 0 is centred at 0.41 and
    // row 1 at 0.33.
    const float centre = metrics.GetContentTop() * h - pitch / 2.0f - float(row) * pitch;
    const qzstring* lines[2] = {&first, second};
    const float offsets[2] = {second != nullptr ? kGsLineOffset : 0.0f, -kGsLineOffset};
    for (int32_t i = 0; i < 2; ++i)
    {
        if (lines[i] == nullptr)
        {
            continue;
        }
        auto* label = new (std::nothrow) paint_label(0.0f, *lines[i]);
        if (label == nullptr)
        {
            qzsysdebug::Debug(true, kGsModule, "(label of row %d could not be made)\n", row);
            continue;
        }
        label->SetPosition(kGsLabelX, centre + offsets[i]);
        if (GetTree().Append(label) != nullptr && made != nullptr)
        {
            made[i] = label;
        }
    }
    return centre;
}

void menu_settings_graphics::AddRowControl(float centre, paint_control_tinted* control)
{
    if (control == nullptr)
    {
        qzsysdebug::Debug(true, kGsModule, "(option control at %.3f could not be made)\n", double(centre));
        return;
    }
    // A control is placed by its lower edge, hence half its height below the centre, whereas
    // labels are placed at the centre itself.
    control->SetPosition(kGsControlX, centre - kGsControlHeight / 2.0f);
    GetTree().Append(control);
}

// Acts in two cases only: a window with full screen stored is stored as windowed, and a full
// screen with windowed stored takes over the desktop's mode. When record and window agree, the
// stored mode is kept.
void menu_settings_graphics::ShowTheWindowsMode()
{
    if (m_Settings == nullptr)
    {
        return;
    }
    const bool stored =
        GsReadSetting<bool>(m_Settings, [](const qzsettings_sim& values) { return values.window_fullscreen; });
    if (!m_WasFullscreen)
    {
        if (stored)
        {
            m_Settings->SetWindowed();
        }
        return;
    }
    int32_t width = 0;
    int32_t height = 0;
    // A stored full-screen mode is left alone even if it differs from the desktop's, and an
    // unknown desktop size leaves nothing to store.
    if (stored || !m_Window->GetDesktopSize(width, height))
    {
        return;
    }
    // Full screen over the desktop, as a first start without settings runs: the desktop's mode, at the frequency
    // and on the monitor the list gives for its size.
    int32_t frequency = 0;
    int32_t monitor = 0;
    // The first mode of the desktop's size wins, so the list's order decides the frequency. If
    // none has that size, frequency and monitor stay 0.
    for (const qzsyswin_displaymode& mode : m_Modes)
    {
        if (mode.width == width && mode.height == height)
        {
            frequency = mode.frequency;
            monitor = mode.reserved;
            break;
        }
    }
    m_Settings->SetFullscreenMode(width, height, frequency, monitor);
}

// Sends at most one request, and none when the record still describes the window as it was on
// entry.
void menu_settings_graphics::ApplyWindowMode()
{
    const bool fullscreen =
        GsReadSetting<bool>(m_Settings, [](const qzsettings_sim& values) { return values.window_fullscreen; });
    if (!fullscreen)
    {
        if (m_WasFullscreen)
        {
            qzsyswin_windowmode windowed;
            windowed.mode = qzsyswin_windowmode::kind::windowed;
            m_Window->RequestWindowMode(windowed);
        }
        return;
    }
    qzsyswin_windowmode wanted;
    wanted.width =
        GsReadSetting<int32_t>(m_Settings, [](const qzsettings_sim& values) { return values.window_fullscreen_width; });
    wanted.height = GsReadSetting<int32_t>(m_Settings, [](const qzsettings_sim& values)
                                           { return values.window_fullscreen_height; });
    wanted.frequency = GsReadSetting<int32_t>(m_Settings, [](const qzsettings_sim& values)
                                              { return values.window_fullscreen_frequency; });
    wanted.monitor_id = GsReadSetting<int32_t>(m_Settings, [](const qzsettings_sim& values)
                                               { return values.window_fullscreen_monitor_id; });
    // m_WasFullscreen is part of the test because going from a window to full screen needs a
    // request even when the stored mode is the same as before.
    if (m_WasFullscreen && wanted.width == m_RecordedMode[0] && wanted.height == m_RecordedMode[1] &&
        wanted.frequency == m_RecordedMode[2] && wanted.monitor_id == m_RecordedMode[3])
    {
        return;
    }
    int32_t desktopWidth = 0;
    int32_t desktopHeight = 0;
    if (!m_Window->GetDesktopSize(desktopWidth, desktopHeight))
    {
        qzsysdebug::Debug(false, kGsModule, "WARNING: the desktop's size is not known; the window stays as it is\n");
        return;
    }
    // A mode of the desktop's own size needs no mode change: the window covers the desktop.
    if (wanted.width > 0 && wanted.height > 0 && (wanted.width != desktopWidth || wanted.height != desktopHeight))
    {
        wanted.mode = qzsyswin_windowmode::kind::exclusive;
    }
    else
    {
        // Starts from a fresh request, so the size, frequency and monitor read above are not sent
        // along with the desktop kind.
        wanted = qzsyswin_windowmode();
        wanted.mode = qzsyswin_windowmode::kind::desktop;
    }
    m_Window->RequestWindowMode(wanted);
}

// Can run twice during one leave, when the frame rate and another renderer setting both changed.
// Without an application object nothing is requested.
void menu_settings_graphics::RequestRestart()
{
    if (qzapplication* application = qzapplication::GetInstance())
    {
        // A quit already asked for stays a quit.
        application->RequestExit(qzapplication::kRestart);
    }
}
