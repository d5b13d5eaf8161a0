#include "sim/gui/qzsimgui_layouttour.h"

#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiwindow.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/dialogs/qzguisavedialog.h"
#include "gui/widgets/qzguibutton.h"
#include "input/qzcontroller_rc.h"
#include "sim/editor/qzmodeleditor.h"
#include "sim/editor/qzmodeleditor_window.h"
#include "sim/gui/qzeasycalibrateprompt.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasyconfigselector.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzguiviewwindow.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_menucommands.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_menucommands.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_model.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "world/qzdefaultcontent.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr char kModule[] = "test";

void CloseWindow(qzguiwindow* window)
{
    if (window != nullptr && window->IsShown())
    {
        window->Close();
    }
}

qzsimgui_layouttour::stop WindowStop(std::string name, std::function<void()> open, qzguiwindow* (*window)())
{
    return {std::move(name), std::move(open), [window] { CloseWindow(window()); },
            [window] { return window() != nullptr && window()->IsShown(); }};
}

// The shown top-level windows of the screen.
std::vector<qzguiwindow*> ShownWindows()
{
    std::vector<qzguiwindow*> shown;
    if (qzgui_Root == nullptr)
    {
        return shown;
    }
    for (qzguiobject* child : qzgui_Root->GetChildren())
    {
        auto* window = dynamic_cast<qzguiwindow*>(child);
        if (window != nullptr && window->IsShown())
        {
            shown.push_back(window);
        }
    }
    return shown;
}

// Their opacities, in screen order: a fade in or out changes them from frame to frame.
std::vector<float> Opacities()
{
    std::vector<float> opacities;
    for (const qzguiwindow* window : ShownWindows())
    {
        opacities.push_back(window->GetOpacity());
    }
    return opacities;
}

// A window the program keeps to itself (a dialog of another window): the stop is the windows that open with it.
qzsimgui_layouttour::stop NewWindowsStop(std::string name, std::function<void()> open)
{
    auto before = std::make_shared<std::vector<qzguiwindow*>>();
    const auto opened = [before]
    {
        std::vector<qzguiwindow*> added;
        for (qzguiwindow* window : ShownWindows())
        {
            if (std::find(before->begin(), before->end(), window) == before->end())
            {
                added.push_back(window);
            }
        }
        return added;
    };
    return {std::move(name),
            [before, open]
            {
                *before = ShownWindows();
                open();
            },
            [opened]
            {
                for (qzguiwindow* window : opened())
                {
                    window->Close();
                }
            },
            [opened] { return !opened().empty(); }};
}

// A set-up prompt the program opened by itself at start (a stick never set up): judged, then cancelled so that it
// does not stand over the stops after it.
qzsimgui_layouttour::stop PromptStop()
{
    const auto prompt = []() -> qzguiwindow* { return qzeasysetup_calibrateprompt[0]; };
    return {"calibration prompt", nullptr,
            [prompt]
            {
                if (prompt() != nullptr && prompt()->IsShown())
                {
                    prompt()->OnCancel();
                    prompt()->Close();
                }
            },
            [prompt] { return prompt() != nullptr && prompt()->IsShown(); }};
}

qzsimgui_layouttour::stop ViewStop(std::string name, void (*toggle)(qzsimplayer*), qzsimview::window_kind kind)
{
    const auto open = [toggle, kind]
    {
        qzguiviewwindow* shown = qzsimview::GetWindow(0, kind);
        if (shown == nullptr || !shown->IsShown())
        {
            toggle(qzsim::GetPlayer(0));
        }
    };
    const auto close = [toggle, kind]
    {
        qzguiviewwindow* shown = qzsimview::GetWindow(0, kind);
        if (shown != nullptr && shown->IsShown())
        {
            toggle(qzsim::GetPlayer(0));
        }
    };
    const auto shown = [kind]
    {
        qzguiviewwindow* window = qzsimview::GetWindow(0, kind);
        return window != nullptr && window->IsShown();
    };
    return {std::move(name), open, close, shown};
}

// Pilot 1 flies the sample aircraft in that folder of the aircraft folder (its standard configuration), as the
// picker's Load puts it.
qzsimgui_layouttour::stop AircraftStop(const char* folder)
{
    const auto open = [folder]
    {
        qzsettings_model& settings = qzsim::GetSettings().model_settings0;
        settings.model_path = qzstring(qzdefaultcontent::kAircraftFolder);
        settings.model = qzstring::ConstructFromChars(~0ull, folder);
        settings.model_geometry = settings.model;
        settings.model_config = qzstring();
        qzsim::PostCall([](void*, double) { qzsim::LoadPlayerAircraft(0, false); }, nullptr, 0.0);
    };
    return {std::string("aircraft ") + folder, open, nullptr, nullptr};
}

// The model editor as Aircraft, "Edit Aircraft" opens it over the paused flight (with its Save As window when
// asked); cancelled as its Cancel button does, so the flight goes on unchanged.
qzsimgui_layouttour::stop EditorStop(bool saveAs)
{
    const auto editor = []() -> qzguiwindow* { return qzsimgui::GetSlots().model_editor_window; };
    const auto open = [saveAs]
    {
        if (qzguipulldownselector* entry = qzsimgui::GetMenuBarSlots().edit_aircraft)
        {
            entry->SendEvent(5, nullptr);
        }
        if (saveAs && qzmodeleditor_Window != nullptr && qzmodeleditor_Window->IsShown())
        {
            qzmodeleditor_Window->OnChange(qzmodeleditor_Window->GetSaveAsButton());
        }
    };
    const auto close = [editor]
    {
        if (qzmodeleditor_SaveDialog != nullptr && qzmodeleditor_SaveDialog->IsShown())
        {
            qzmodeleditor_SaveDialog->Close();
        }
        if (editor() != nullptr && editor()->IsShown())
        {
            editor()->SendEvent(47, nullptr);
        }
    };
    const auto shown = [editor, saveAs]
    {
        const qzguiwindow* window = saveAs ? qzmodeleditor_SaveDialog : editor();
        return window != nullptr && window->IsShown();
    };
    return {saveAs ? "model editor save as" : "model editor", open, close, shown};
}

// The transmitter window shows only an RC transmitter's or a gamepad's sticks: the tour's stick is taken for a
// transmitter while the window is checked (the user folder is the test's own).
void ShowAsTransmitter(qzsimplayer* player)
{
    qzcontroller_rc* controller = player != nullptr ? player->GetController() : nullptr;
    if (controller != nullptr && (controller->GetDeviceType() == 1 || controller->GetDeviceType() == 3))
    {
        controller->SetDeviceType(0);
    }
    qzsimview::ToggleTransmitterWindow(player);
}

// The wizard at one step alone, on pilot 1's controller, or without one on the placeholder the wizard shows
// until a controller is handed over.
qzsimgui_layouttour::stop WizardStop(int32_t step)
{
    const auto open = [step]
    {
        qzeasysetup_ConfigureForPlayer(0);
        // A stick never set up is offered the full set-up first; its OK starts the wizard, which shows once the
        // prompt ahead of it has closed.
        qzeasycalibrateprompt* prompt = qzeasysetup_calibrateprompt[0];
        if (prompt != nullptr && prompt->IsShown())
        {
            prompt->OnOK();
            prompt->Close();
        }
        qzeasycalibration* wizard = qzeasysetup_GetWizard();
        if (wizard == nullptr)
        {
            return;
        }
        if (!wizard->IsShown())
        {
            wizard->SetController(qzeasysetup_placeholder);
        }
        wizard->ResetSequence();
        wizard->AppendStep(step);
        wizard->NextStep();
        if (!wizard->IsShown())
        {
            wizard->Open();
        }
    };
    const auto close = []
    {
        if (qzeasysetup_wizard != nullptr && qzeasysetup_wizard->IsShown())
        {
            qzeasysetup_wizard->OnCancel();
        }
    };
    return {"set-up step " + std::to_string(step), open, close,
            [] { return qzeasysetup_wizard != nullptr && qzeasysetup_wizard->IsShown(); }};
}
} // namespace

std::vector<qzsimgui_layouttour::stop> qzsimgui_layouttour::ProgramStops()
{
    using qzsimgui::settingstab;
    std::vector<stop> stops;
    stops.push_back(PromptStop());
    const auto settings = [](settingstab tab)
    { return [tab] { qzsimgui::GetMenuBarHooks().open_settings_at_tab(tab); }; };
    const auto settingsWindow = [] { return qzsimgui::GetSlots().general_settings_window; };
    stops.push_back(WindowStop("settings simulation", settings(settingstab::simulation), settingsWindow));
    stops.push_back(WindowStop("settings sound", settings(settingstab::sound), settingsWindow));
    stops.push_back(WindowStop("settings conditions", settings(settingstab::conditions), settingsWindow));
    stops.push_back(WindowStop("settings wind", settings(settingstab::wind), settingsWindow));
    stops.push_back(WindowStop(
        "aircraft picker", [] { qzsimgui::GetMenuBarHooks().open_aircraft_picker(0); },
        [] { return qzsimgui::GetSlots().aircraft_window; }));
    stops.push_back(WindowStop(
        "scenery picker", [] { qzsimgui::GetMenuBarHooks().open_scenery_picker(qzstring()); },
        [] { return qzsimgui::GetSlots().scenery_window; }));
    stops.push_back(WindowStop(
        "recording centre",
        []
        {
            if (qzguiwindow* window = qzsimgui::GetSlots().recording_window)
            {
                window->Open();
            }
        },
        [] { return qzsimgui::GetSlots().recording_window; }));
    stops.push_back(NewWindowsStop("recording load dialog",
                                   []
                                   {
                                       if (qzsimgui::GetMenuBarHooks().load_recording)
                                       {
                                           qzsimgui::GetMenuBarHooks().load_recording(qzsim::GetPlayer(0));
                                       }
                                   }));
    stops.push_back(WindowStop(
        "multiplayer host", [] { qzsimgui::menucommands::OpenMultiplayerHost(); },
        [] { return qzsimgui::GetSlots().multiplayer_host_window; }));
    stops.push_back(WindowStop(
        "multiplayer join", [] { qzsimgui::menucommands::OpenMultiplayerJoin(); },
        [] { return qzsimgui::GetSlots().multiplayer_join_window; }));
    stops.push_back(WindowStop(
        "controller selector",
        []
        {
            // As the Controller menu's scan entry does: the list filled, then the window.
            qzeasysetup_ScanForControllers();
            if (qzeasysetup_selector != nullptr && !qzeasysetup_selector->IsShown())
            {
                qzeasysetup_selector->Open();
            }
        },
        []() -> qzguiwindow* { return qzeasysetup_selector; }));
    stops.push_back(ViewStop("console", &qzsimview::ToggleConsoleWindow, qzsimview::kConsole));
    stops.push_back(EditorStop(false));
    stops.push_back(EditorStop(true));
    for (int32_t step = 0; step < 6; ++step)
    {
        stops.push_back(WizardStop(step));
    }
    // The windows that show the aircraft, with the samples that fill them most.
    for (const char* folder : {"trainerheli", "trainerquad"})
    {
        stops.push_back(AircraftStop(folder));
        stops.push_back(ViewStop("flight information", &qzsimview::ToggleFlightInfoWindow, qzsimview::kFlightInfo));
        stops.push_back(
            ViewStop("model functions", &qzsimview::ToggleModelFunctionsWindow, qzsimview::kModelFunctions));
        stops.push_back(ViewStop("transmitter", &ShowAsTransmitter, qzsimview::kTransmitter));
        stops.push_back(ViewStop("binoculars", &qzsimview::ToggleModelViewWindow, qzsimview::kModelView));
    }
    // The instruments, each where it opens by default.
    stops.push_back(ViewStop("speed", &qzsimview::ToggleSpeedWindow, qzsimview::kSpeed));
    stops.push_back(ViewStop("compass", &qzsimview::ToggleCompassWindow, qzsimview::kCompass));
    stops.push_back(ViewStop("vario", &qzsimview::ToggleVarioWindow, qzsimview::kVario));
    return stops;
}

qzsimgui_layouttour::qzsimgui_layouttour(std::vector<stop> stops)
    : m_Stops(std::move(stops))
{
}

bool qzsimgui_layouttour::Step()
{
    if (IsDone())
    {
        return false;
    }
    if (m_Open)
    {
        ++m_Frames;
        std::vector<float> opacities = Opacities();
        m_StillFrames = opacities == m_Opacities ? m_StillFrames + 1 : 0;
        m_Opacities = std::move(opacities);
        if (m_StillFrames < kSettleFrames && m_Frames < kMaxFramesPerStop)
        {
            return false;
        }
        if (m_StillFrames < kSettleFrames)
        {
            qzsysdebug::Debug(false, kModule, "WARNING: test layout tour step=%s never settled\n",
                              m_Stops[m_Next - 1].name.c_str());
        }
        // A picture of each stop for a person to look at; the frame that draws it clears the request.
        int32_t& screenshot = qzsim::GetInput().screenshot_request;
        if (!m_Shot)
        {
            const stop& current = m_Stops[m_Next - 1];
            if (current.shown && !current.shown())
            {
                qzsysdebug::Debug(false, kModule, "test layout tour step=%s showed no window\n", current.name.c_str());
            }
            screenshot = 1;
            m_Shot = true;
            m_ShotFrames = 0;
            return false;
        }
        if (screenshot != 0 && ++m_ShotFrames < kSettleFrames)
        {
            return false;
        }
        screenshot = 0;
        if (m_Stops[m_Next - 1].close)
        {
            m_Stops[m_Next - 1].close();
        }
        m_Open = false;
        return false;
    }
    if (m_Next == m_Stops.size())
    {
        ++m_Next;
        qzsysdebug::Debug(false, kModule, "test layout tour done\n");
        return true;
    }
    const stop& next = m_Stops[m_Next++];
    qzsysdebug::Debug(false, kModule, "test layout tour step=%s\n", next.name.c_str());
    // Every window on the screen is judged again at each stop, those open before it too.
    qzsimgui::ForgetTestWindows();
    if (next.open)
    {
        next.open();
    }
    m_Open = true;
    m_Frames = 0;
    m_StillFrames = 0;
    m_Opacities.clear();
    m_Shot = false;
    return false;
}
