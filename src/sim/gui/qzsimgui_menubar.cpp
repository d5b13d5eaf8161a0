/*
 * Builds the in-flight menu bar and binds its entries to simulator commands, menu commands and
 * hooks. CreateMenuBar makes the bar current, runs one builder per menu in display order, restores
 * the bar that was current before and hands the new one to the GUI root. Two globals tie this to
 * the rest of the program: g_Hooks holds callbacks that other code installs, g_Slots the items
 * that other code reads after the build. A set g_Slots.bar blocks a second build until
 * ClearMenuBarSlots has run. Under the test switch a timer on the bar also logs where its titles
 * and entries stand.
 */
#include "sim/gui/qzsimgui_menubar.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguitimer.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguipulldown.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/dialogs/qzguiquicklaunch.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguiiconframe.h"
#include "gui/widgets/qzguiradiobutton.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiseparatorh.h"
#include "physics/model/qzmodel.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menucommands.h"
#include "sim/gui/qzsimgui_menutexts.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_keycommands.h"
#include "sim/qzsim_menucommands.h"
#include "sim/qzsim_modifiedmodel.h"
#include "sim/qzsim_mousesteering.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"

#include <string>
#include <vector>

// In the language file's order among the bar's texts: after Join.
qzlocalizedtext qzsimgui_TextMultiplayerLeave(__FILE__, "qzmainmenu", "ML_MultiplayerLeave", u"Disconnect");
// Like its neighbours outside the unnamed namespace, this text has external linkage, so other
// files can declare and use it; the s_ texts below cannot be reached that way.
qzlocalizedtext qzsimgui_TextMultiplayerStopServer(__FILE__, "qzmainmenu", "ML_MultiplayerStopServer",
                                                   u"Stop Server and Multiplayer session");
qzlocalizedtext qzsimgui_TextMultiplayerUnknown(__FILE__, "qzmainmenu", "ML_MultiplayerUnknown", u"unknown");
// The trailing space matters: BuildMultiplayerMenu appends the entry's number directly, so entry 3
// first reads "Look at player 3".
qzlocalizedtext qzsimgui_TextMultiplayerLookAtPlayer(__FILE__, "qzmainmenu", "ML_MultiplayerLookAtPlayer",
                                                     u"Look at player ");
qzlocalizedtext qzsimgui_TextMultiplayerLookAtMyself(__FILE__, "qzmainmenu", "ML_MultiplayerLookAtMyself",
                                                     u"Look at myself");

namespace
{
constexpr char kSource[] = __FILE__;
// The same context that the external texts above spell out as a literal; a change here alone would
// leave those texts in the old one.
constexpr char kContext[] = "qzmainmenu";

// clang-format off
qzlocalizedtext s_Simulation(kSource, kContext, "ML_Simulation", u"Simulation");
qzlocalizedtext s_StartSimulation(kSource, kContext, "ML_StartSimulation", u"Start simulation...");
qzlocalizedtext s_GeneralSimSettings(kSource, kContext, "ML_GeneralSimSettings", u"Simulation settings");
qzlocalizedtext s_SoundSimSettings(kSource, kContext, "ML_SoundSimSettings", u"Sound settings");
qzlocalizedtext s_LanguageSettings(kSource, kContext, "ML_LanguageSettings", u"Language settings");
qzlocalizedtext s_Exit(kSource, kContext, "ML_Exit", u"Back to Main menu...");
qzlocalizedtext s_Aircraft(kSource, kContext, "ML_Aircraft", u"Aircraft");
qzlocalizedtext s_LoadAircraft1(kSource, kContext, "ML_LoadAircraft1", u"Load Aircraft");
qzlocalizedtext s_EditAircraft1(kSource, kContext, "ML_EditAircraft1", u"Edit Aircraft");
qzlocalizedtext s_SaveAircraft1(kSource, kContext, "ML_SaveAircraft1", u"Save Aircraft");
qzlocalizedtext s_SaveAircraft1As(kSource, kContext, "ML_SaveAircraft1As", u"Save Aircraft As...");
qzlocalizedtext s_Aircraft2(kSource, kContext, "ML_Aircraft2", u"Player 2 Aircraft");
qzlocalizedtext s_LoadAircraft2(kSource, kContext, "ML_LoadAircraft2", u"Load Player 2 Aircraft");
qzlocalizedtext s_RemoveAircraft2(kSource, kContext, "ML_RemoveAircraft2", u"Remove Player 2 Aircraft");
qzlocalizedtext s_Scenery(kSource, kContext, "ML_Scenery", u"Scenery");
qzlocalizedtext s_LoadScenery(kSource, kContext, "ML_LoadScenery", u"Load scenery");
qzlocalizedtext s_SetConditions(kSource, kContext, "ML_SetConditions", u"Set conditions");
qzlocalizedtext s_SetWind(kSource, kContext, "ML_SetWind", u"Set wind");
qzlocalizedtext s_View(kSource, kContext, "ML_View", u"View");
qzlocalizedtext s_InfoWindows(kSource, kContext, "ML_InfoWindows", u"Info Windows");
qzlocalizedtext s_Splitscreen(kSource, kContext, "ML_Splitscreen", u"Splitscreen");
qzlocalizedtext s_Splitscreen1(kSource, kContext, "ML_Splitscreen1", u"None");
qzlocalizedtext s_Splitscreen2(kSource, kContext, "ML_Splitscreen2", u"Horizontal Split");
qzlocalizedtext s_Splitscreen3(kSource, kContext, "ML_Splitscreen3", u"Vertical Split");
qzlocalizedtext s_InfoWindows2(kSource, kContext, "ML_InfoWindows2", u"Player 2 Info Windows");
qzlocalizedtext s_Controller(kSource, kContext, "ML_Controller", u"Controller");
qzlocalizedtext s_Recording(kSource, kContext, "ML_Recording", u"Recording");
qzlocalizedtext s_RecordingCenter(kSource, kContext, "ML_RecordingCenter", u"Recording Center");
qzlocalizedtext s_RecordingStart(kSource, kContext, "ML_RecordingStart", u"Start Recording");
qzlocalizedtext s_RecordingStop(kSource, kContext, "ML_RecordingStop", u"Stop Recording");
qzlocalizedtext s_RecordingPlay(kSource, kContext, "ML_RecordingPlay", u"Playback recorded flight");
qzlocalizedtext s_RecordingPausePlay(kSource, kContext, "ML_RecordingPausePlay", u"Pause Playback");
qzlocalizedtext s_RecordingLoad(kSource, kContext, "ML_RecordingLoad", u"Load recorded Flight");
qzlocalizedtext s_SecondController(kSource, kContext, "ML_SecondController", u"Player 2 Controller");
qzlocalizedtext s_SelectController(kSource, kContext, "ML_SelectController", u"Select Controller");
qzlocalizedtext s_SelectController2(kSource, kContext, "ML_SelectController2", u"Select Player 2 Controller");
qzlocalizedtext s_QuickConfig(kSource, kContext, "ML_QuickConfig", u"Select Configuration");
qzlocalizedtext s_Multiplayer(kSource, kContext, "ML_Multiplayer", u"Multiplayer");
qzlocalizedtext s_MultiplayerHost(kSource, kContext, "ML_MultiplayerHost", u"Host");
qzlocalizedtext s_MultiplayerJoin(kSource, kContext, "ML_MultiplayerJoin", u"Join");
qzlocalizedtext s_Extras(kSource, kContext, "ML_Extras", u"Extras");
qzlocalizedtext s_FlightPathShow(kSource, kContext, "ML_FlightPathShow", u"Show flight path");
qzlocalizedtext s_FlightPathClear(kSource, kContext, "ML_FlightPathClear", u"Clear flight path");
qzlocalizedtext s_ShowVisualGrid(kSource, kContext, "ML_ShowVisualGrid", u"Show virtual grid");
qzlocalizedtext s_ShowPositionGuide(kSource, kContext, "ML_ShowPositionGuide", u"Show position guide");
qzlocalizedtext s_StartF3AGrid(kSource, kContext, "ML_StartF3AGrid", u"F3A practice with grid");
qzlocalizedtext s_Graphics(kSource, kContext, "ML_Graphics", u"Graphics");
qzlocalizedtext s_ShowSmoke(kSource, kContext, "ML_ShowSmoke", u"Show smoke");
qzlocalizedtext s_ShowBacklight(kSource, kContext, "ML_ShowBacklight", u"Show sun glare");
qzlocalizedtext s_ShowFPS(kSource, kContext, "ML_ShowFPS", u"Show Frames per Second (FPS)");
// clang-format on

qzsimgui::menubar_hooks g_Hooks;
// Filled while the menus are built. The pointers keep nothing alive, so the record has to be
// cleared when the bar goes.
qzsimgui::menubar_slots g_Slots;

// The ASCII digits of a number, for the look-at entries' first texts.
qzstring NumberText(int32_t value)
{
    // The length is passed without the terminator: 12 appends exactly two characters. A negative
    // value would keep its minus sign, but the look-at entries count from 0.
    const std::string digits = std::to_string(value);
    qzstring text;
    text.AppendChars(digits.size(), digits.c_str());
    return text;
}

// Binds a click on the item to the callback.
template <typename F> void OnClick(qzguiobject* item, F&& callback)
{
    auto* binding = new qzguiaction(5, nullptr, 0, nullptr);
    // The callable is stored in the binding and runs long after OnClick has returned, so a lambda
    // passed here must not capture locals by reference. The wrapper drops the action's argument,
    // which lets handlers without parameters fit.
    binding->SetCallbackD([callback = std::forward<F>(callback)](void*) { callback(); });
    item->AddAction(binding);
}

// An entry on the bar's last menu (its current pull-down), which the bar's last menu reports as its last entry.
qzguipulldownselector* AddEntry(qzguimenubar* bar, const qzlocalizedtext& text, qzguiitem* left = nullptr,
                                const qzstring& rightText = qzstring())
{
    // AddMenuEntry's result is not used; the entry is read back as the last one of the last menu.
    // That holds only while nothing else is added between the two calls.
    qzguimenubar::AddMenuEntry(bar, text.GetText(), left, rightText);
    return bar->GetLastMenu()->GetLastEntry();
}

// A check box of a menu entry's left column: no label.
qzguicheckbox* MakeCheckBox()
{
    return new qzguicheckbox(qzstring());
}

// A radio group without a selection whose buttons the menu entries hold; the bar deletes the group.
qzguiradiogroup* MakeRadioGroup(qzguiobject* owner, int buttons)
{
    // The owner is the bar for the split-screen and stick-mode groups but the Multiplayer menu for
    // the look-at group. The selection is cleared so that no entry looks chosen before a state has
    // been applied.
    auto* group = new qzguiradiogroup(buttons, 0);
    group->ClearSelection();
    owner->AttachChild(group);
    group->SetParent(owner);
    return group;
}

// Looked up at each call instead of being kept, so a click handler works with the player of that
// moment. The result can be null.
qzsimplayer* Player1()
{
    return qzsim::GetPlayer(0);
}

// Buttons no entry holds (the VR bar's split-screen modes, the fourth of them) go with their group.
void AdoptUnplacedButtons(qzguiradiogroup* group)
{
    // Has to run after the menus are built, since a button counts as unplaced as long as it has no
    // holder. On the desktop bar the View menu takes buttons 0 to 2 and only button 3 is adopted;
    // the VR bar has no View menu, so all four are.
    for (int i = 0; i < group->GetButtonCount(); ++i)
    {
        qzguiradiobutton* button = group->GetButton(i);
        if (button->GetHolder() == nullptr)
        {
            group->AttachChild(button);
        }
    }
}

// Pilot 1's simulated aircraft model; null without one.
qzmodel* Player1Model()
{
    qzsimplayer* player = Player1();
    qzsim_followedmodel* aircraft = player != nullptr ? player->GetAircraft() : nullptr;
    return aircraft != nullptr ? aircraft->GetModel() : nullptr;
}

// Weaker than Player1Model: an aircraft whose model is null still counts here.
bool HasPlayer1Aircraft()
{
    qzsimplayer* player = Player1();
    return player != nullptr && player->GetAircraft() != nullptr;
}

// Without the editor nothing pauses: nothing would resume the simulation.
void EditAircraft()
{
    qzmodel* model = Player1Model();
    // Tested before any state changes, so a click without a model or an editor leaves the pause
    // and the mouse steering as they were.
    if (model == nullptr || !g_Hooks.open_model_editor)
    {
        return;
    }
    qzsim_frame& frame = qzsim_frame::Get();
    // Must come before the pause is set below; afterwards it would record true each time, and a
    // simulation that was running could not be told from one already paused.
    qzsimgui::SetEditorPausedBefore(frame.paused);
    // A negative player index means that nobody steers with the mouse.
    if (qzsim::GetMouseSteeringPlayer() >= 0)
    {
        qzsim::EndMouseSteering();
    }
    // The simulation is paused and the model put into edit mode before the editor gets it, so the
    // editor opens on a model that is ready for editing.
    frame.paused = true;
    model->BeginEdit();
    g_Hooks.open_model_editor(model);
}

// Serves Save As for any model and is also where SaveAircraft ends up for an original. Without an
// aircraft or the hook the click does nothing.
void OpenSaveDialog()
{
    if (HasPlayer1Aircraft() && g_Hooks.open_save_dialog)
    {
        g_Hooks.open_save_dialog();
    }
}

// A modified copy is saved over itself at once; an original opens the save window so that it gets a new name.
void SaveAircraft()
{
    // The name below comes from the settings and does not tell whether an aircraft is there, hence
    // the separate test first.
    if (!HasPlayer1Aircraft())
    {
        return;
    }
    const qzstring& name = qzsim::GetSettings().model_settings0.model_config;
    if (qzsim::IsOriginalModelName(name))
    {
        OpenSaveDialog();
        return;
    }
    // Without this hook the click has no effect; it does not fall back to the save window.
    if (g_Hooks.save_modified_model)
    {
        g_Hooks.save_modified_model(name);
    }
}

// For hooks without arguments. An unset one is skipped, so its entries are left out or its click
// does nothing; hooks that take arguments are tested where they are called.
void CallHook(const qzfunction<void()>& hook)
{
    if (hook)
    {
        hook();
    }
}

// AddMenu is given no bar, so here and in the other builders the new bar must already be the
// current one. The returned pull-down is used for separators, while AddEntry finds the same menu
// again as the bar's last.
void BuildSimulationMenu(qzguimenubar* bar, bool vr)
{
    qzguipulldown* menu = qzguimenubar::AddMenu(s_Simulation.GetText(), 0);
    if (vr)
    {
        OnClick(AddEntry(bar, s_StartSimulation), [] { qzsim::EscapeAction(); });
        menu->AddSeparator();
    }
    qzguipulldownselector* settings = AddEntry(bar, s_GeneralSimSettings);
    OnClick(settings, [] { qzsimgui::OpenSettingsAtTab(qzsimgui::settingstab::simulation); });
    // Only the general settings are registered for the session lock; the sound settings and the
    // way back to the main menu stay outside it.
    qzsimgui::menucommands::AddSessionLocked(settings);
    OnClick(AddEntry(bar, s_SoundSimSettings), [] { qzsimgui::OpenSettingsAtTab(qzsimgui::settingstab::sound); });
    menu->AddSeparator();
    OnClick(AddEntry(bar, s_Exit), [] { qzsim::BackToMainMenu(); });
}

// The picker's argument is the player index: 0 for the first aircraft, 1 for the second.
void BuildAircraftMenu(qzguimenubar* bar, bool vr)
{
    qzguipulldown* menu = qzguimenubar::AddMenu(s_Aircraft.GetText(), 0);
    OnClick(AddEntry(bar, s_LoadAircraft1), [] { qzsimgui::menucommands::OpenAircraftPicker(0); });
    menu->AddSeparator();
    g_Slots.edit_aircraft = AddEntry(bar, s_EditAircraft1);
    OnClick(g_Slots.edit_aircraft, EditAircraft);
    qzsimgui::menucommands::AddSessionLocked(g_Slots.edit_aircraft);
    g_Slots.save_aircraft = AddEntry(bar, s_SaveAircraft1);
    OnClick(g_Slots.save_aircraft, SaveAircraft);
    qzsimgui::menucommands::AddSessionLocked(g_Slots.save_aircraft);
    // Goes straight to the save window whatever the model's name, whereas the Save entry
    // overwrites a modified copy without asking for a name.
    g_Slots.save_aircraft_as = AddEntry(bar, s_SaveAircraft1As);
    OnClick(g_Slots.save_aircraft_as, OpenSaveDialog);
    qzsimgui::menucommands::AddSessionLocked(g_Slots.save_aircraft_as);
    g_Slots.edit_aircraft->Enable();
    g_Slots.save_aircraft->SendEvent(35, nullptr);
    g_Slots.save_aircraft_as->SendEvent(35, nullptr);
    // The VR bar ends before the second player's entries, so remove_player2 is not assigned for it
    // and users of that slot have to allow for this.
    if (vr)
    {
        return;
    }
    menu->AddSeparator();
    qzguipulldownselector* load2 = AddEntry(bar, s_LoadAircraft2);
    OnClick(load2, [] { qzsimgui::menucommands::OpenAircraftPicker(1); });
    qzsimgui::menucommands::AddSessionLocked(load2);
    g_Slots.remove_player2 = AddEntry(bar, s_RemoveAircraft2);
    g_Slots.remove_player2->SendEvent(35, nullptr);
    OnClick(g_Slots.remove_player2, [] { qzsimgui::menucommands::PostRemovePlayer2Aircraft(); });
}

void BuildSceneryMenu(qzguimenubar* bar)
{
    qzguipulldown* menu = qzguimenubar::AddMenu(s_Scenery.GetText(), 0);
    qzguipulldownselector* load = AddEntry(bar, s_LoadScenery);
    OnClick(load, [] { qzsimgui::menucommands::OpenSceneryPicker(); });
    qzsimgui::menucommands::AddSessionLocked(load);
    menu->AddSeparator();
    g_Slots.set_conditions = AddEntry(bar, s_SetConditions);
    OnClick(g_Slots.set_conditions, [] { qzsimgui::OpenSettingsAtTab(qzsimgui::settingstab::conditions); });
    // Conditions and wind are registered through AddConditions instead of the session lock that
    // the scenery entry gets. Of the two only the conditions entry is kept in a slot.
    qzsimgui::menucommands::AddConditions(g_Slots.set_conditions);
    qzguipulldownselector* wind = AddEntry(bar, s_SetWind);
    OnClick(wind, [] { qzsimgui::OpenSettingsAtTab(qzsimgui::settingstab::wind); });
    qzsimgui::menucommands::AddConditions(wind);
}

void BuildViewMenu(qzguimenubar* bar)
{
    qzguipulldown* menu = qzguimenubar::AddMenu(s_View.GetText(), 1);
    g_Slots.splitscreen = AddEntry(bar, s_Splitscreen);
    // From here on new entries go into the submenu, until SetCurrentPullDown makes the menu itself
    // the target again.
    menu->AddSubmenu();
    // The order is fixed by the loop below, which uses one index for the text, the radio button
    // and the mode. "Vertical Split" stands at 2, so it holds button 2 and calls
    // SetSplitscreen(2).
    const qzlocalizedtext* modes[] = {&s_Splitscreen1, &s_Splitscreen2, &s_Splitscreen3};
    for (int32_t mode = 0; mode < 3; ++mode)
    {
        qzguipulldownselector* entry = AddEntry(bar, *modes[mode], g_Slots.splitscreen_group->GetButton(mode));
        // The mode is captured by value, as the loop variable is gone when the click comes.
        OnClick(entry, [mode] { qzsim::SetSplitscreen(mode); });
    }
    // Without this step the entries that follow would land in the split-screen submenu.
    menu->SetCurrentPullDown(menu);
    menu->AddSeparator();
    // The hook's argument is the pilot index. Pilot 0's entries go directly into the View menu,
    // pilot 1's into the submenu opened further down, so the second call has to stay between
    // AddSubmenu and SetCurrentPullDown.
    if (g_Hooks.add_info_window_entries)
    {
        g_Hooks.add_info_window_entries(0);
    }
    menu->AddSeparator();
    g_Slots.player2_info = AddEntry(bar, s_InfoWindows2);
    menu->AddSubmenu();
    if (g_Hooks.add_info_window_entries)
    {
        g_Hooks.add_info_window_entries(1);
    }
    menu->SetCurrentPullDown(menu);
}

void BuildControllerMenu(qzguimenubar* bar)
{
    if (g_Hooks.create_controller_menu)
    {
        // The groups are made before the hook runs, so the menu's builder can already find them in
        // the slots. The loop variable is a reference to the pointer; a plain copy would leave the
        // slots unset.
        for (qzguiradiogroup*& group : g_Slots.stick_modes)
        {
            group = MakeRadioGroup(bar, 9);
        }
        g_Hooks.create_controller_menu();
        return;
    }
    // Without the Controller menu's builder the title keeps its place.
    qzguimenubar::AddMenu(s_Controller.GetText(), 1);
}

void BuildRecordingMenu(qzguimenubar* bar)
{
    qzguipulldown* menu = qzguimenubar::AddMenu(s_Recording.GetText(), 0);
    // Registered once for the whole menu, unlike the Aircraft menu, where single entries are
    // registered.
    qzsimgui::menucommands::AddSessionLocked(menu);
    OnClick(AddEntry(bar, s_RecordingCenter), [] { qzsimgui::menucommands::OpenRecordingCentre(); });
    menu->AddSeparator();
    // Player1 is called inside the lambda, so the player is looked up at the click and not while
    // the bar is built.
    OnClick(AddEntry(bar, s_RecordingLoad), [] { qzsimgui::menucommands::PostLoadRecording(Player1()); });
}

void BuildMultiplayerMenu(qzguimenubar* bar)
{
    qzguipulldown* menu = qzguimenubar::AddMenu(s_Multiplayer.GetText(), 1);
    g_Slots.host = AddEntry(bar, s_MultiplayerHost);
    OnClick(g_Slots.host, [] { qzsimgui::menucommands::OpenMultiplayerHost(); });
    menu->AddSeparator();
    g_Slots.join = AddEntry(bar, s_MultiplayerJoin);
    OnClick(g_Slots.join, [] { qzsimgui::menucommands::OpenMultiplayerJoin(); });
    g_Slots.disconnect = AddEntry(bar, qzsimgui_TextMultiplayerLeave);
    // The hook is read at the click and may therefore be installed after the bar was built; the
    // info entries' hook below is called during the build and must be there before it.
    OnClick(g_Slots.disconnect, [] { CallHook(g_Hooks.leave_multiplayer); });
    menu->AddSeparator();
    CallHook(g_Hooks.add_multiplayer_info_entries);
    menu->AddSeparator();

    // Must be fetched before another separator is added to this menu, since the slot is meant for
    // the one directly above the look-at entries.
    g_Slots.lookat_separator = menu->GetLastSeparator();
    g_Slots.lookat_group = MakeRadioGroup(menu, qzsimgui::kLookAtEntries);
    for (int32_t i = 0; i < qzsimgui::kLookAtEntries; ++i)
    {
        // A first text only, made from the default wording. The text item is built by hand, not
        // through the bar's AddEntry, so that it can be kept in lookat_texts and be given another
        // text later.
        qzstring text = qzsimgui_TextMultiplayerLookAtPlayer.GetDefaultText();
        text.Append(NumberText(i));
        auto* item = new qzguitext(text, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
        g_Slots.lookat_texts[i] = item;
        g_Slots.lookat_entries[i] = menu->AddEntry(item, g_Slots.lookat_group->GetButton(i), qzstring());
        OnClick(g_Slots.lookat_entries[i],
                [i]
                {
                    if (g_Hooks.look_at_player)
                    {
                        // The hook counts one lower than the entries: entry 0 passes -1, entry 1
                        // passes 0.
                        g_Hooks.look_at_player(i - 1);
                    }
                });
    }
}

void BuildExtrasMenu(qzguimenubar* bar)
{
    qzguipulldown* menu = qzguimenubar::AddMenu(s_Extras.GetText(), 0);
    qzsimgui::menucommands::AddSessionLocked(menu);
    g_Slots.flight_path = MakeCheckBox();
    // The "X" is just the text of the entry's right column; no key is bound here.
    g_Slots.flight_path_entry = AddEntry(bar, s_FlightPathShow, g_Slots.flight_path, qzstring("X"));
    // As with the other check box entries of this menu, the handler toggles the simulator's state
    // and leaves the box alone; the box is in g_Slots for the code that shows the state.
    OnClick(g_Slots.flight_path_entry, [] { qzsim::ToggleFlightPath(0); });
    g_Slots.flight_path_clear_entry = AddEntry(bar, s_FlightPathClear);
    OnClick(g_Slots.flight_path_clear_entry, [] { qzsim::ClearFlightPath(0); });
    g_Slots.virtual_grid = MakeCheckBox();
    g_Slots.virtual_grid_entry = AddEntry(bar, s_ShowVisualGrid, g_Slots.virtual_grid);
    OnClick(g_Slots.virtual_grid_entry, [] { qzsim::ToggleVirtualGrid(0); });
    g_Slots.position_guide = MakeCheckBox();
    g_Slots.position_guide_entry = AddEntry(bar, s_ShowPositionGuide, g_Slots.position_guide);
    OnClick(g_Slots.position_guide_entry, [] { qzsim::TogglePositionGuide(0); });
    menu->AddSeparator();
    g_Slots.f3a_grid = MakeCheckBox();
    g_Slots.f3a_entry = AddEntry(bar, s_StartF3AGrid, g_Slots.f3a_grid);
    OnClick(g_Slots.f3a_entry, [] { qzsim::ToggleF3AGrid(0); });
    menu->AddSeparator();
    // Called while Extras is still the bar's last menu, so that entries added through the bar land
    // here, below the separator. After BuildGraphicsMenu they would end up in the Graphics menu.
    CallHook(g_Hooks.add_contest_entries);
    CallHook(g_Hooks.create_heli_precision_window);
}

void BuildGraphicsMenu(qzguimenubar* bar)
{
    // The three boxes used here come from g_Slots, where CreateMenuBar puts them before the first
    // menu is built.
    qzguipulldown* menu = qzguimenubar::AddMenu(s_Graphics.GetText(), 1);
    OnClick(AddEntry(bar, s_ShowSmoke, g_Slots.smoke), [] { qzsim::ToggleSmoke(); });
    menu->AddSeparator();
    OnClick(AddEntry(bar, s_ShowBacklight, g_Slots.sun_glare), [] { qzsim::ToggleSunGlare(); });
    menu->AddSeparator();
    OnClick(AddEntry(bar, s_ShowFPS, g_Slots.fps), [] { qzsim::ToggleFpsDisplay(); });
}

// Left alone the bar fades away; the pointer over it, its activation or any pointer motion on the screen brings
// it back with its timer restarted.
void AddFading(qzguimenubar* bar, qzguiframe& root)
{
    bar->AddTimer(2, 1.0, 58, 2.0, -1);
    // All the connections lead to the bar's event 61, which brings it back: from the pointer over
    // the bar, from its activation and, through the root, from pointer motion anywhere on the
    // screen.
    qzguiobject_Connect(bar, 16, bar, 61);
    qzguiobject_Connect(bar, 59, bar, 61);
    qzguiobject_Connect(&root, 19, bar, 61);
    // The titles cover most of the bar and take the pointer themselves.
    for (qzguiselectorframe* title : bar->GetTitleGroup()->GetMembers())
    {
        // Reaches just the titles that exist now, so AddFading has to run after the last menu was
        // added.
        qzguiobject_Connect(title, 16, bar, 61);
    }
}

// Under the test switch: where the titles and the open menu's entries stand, in window pixels from the top-left
// corner, logged whenever that changes, so that a smoke test knows where to click.
constexpr int kLayoutLogEvent = 70; // reaches only bindings
// The lines of the last logged layout, which LogLayout compares with the current ones.
std::vector<std::string> g_LoggedLayout;

std::string RectLine(const char* kind, qzguiitem& item, int32_t screenHeight)
{
    const qzguiarea& rect = item.GetAbsoluteRect();
    // GUI rectangles count y upwards from the bottom edge, the log downwards from the top. With a
    // screen height of 1080, an item at y 700 with height 24 is logged at 1080 - 700 - 24 = 356.
    std::string line = std::string("menu ") + kind + " rect=" + std::to_string(rect.x) + " " +
                       std::to_string(screenHeight - rect.y - rect.height) + " " + std::to_string(rect.width) + " " +
                       std::to_string(rect.height) + " text=";
    if (qzguiitem* label = item.FindTextItem())
    {
        const qzstring& text = label->GetText();
        for (uint64_t i = 0; i < text.GetLength(); ++i)
        {
            const char16_t unit = text.GetData()[i];
            // Keeps the log plain ASCII. The test works per UTF-16 unit, so an umlaut becomes one
            // '?' and a character outside the basic plane two.
            line += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
    }
    return line;
}

// An entry's line also says whether it can be chosen and, for a pull-down entry, the note beside it.
std::string EntryLine(qzguiselectorframe& entry, int32_t screenHeight)
{
    std::string line = RectLine("entry", entry, screenHeight);
    std::string state = entry.GetState() == qzguiitem::kDisabled ? " state=disabled" : " state=enabled";
    // Only pull-down entries carry a note; for other selector frames, such as caption lines, the
    // cast gives null and the line has just the state.
    if (const auto* pulldown = dynamic_cast<const qzguipulldownselector*>(&entry))
    {
        const qzstring& note = pulldown->GetNote();
        if (!note.IsEmpty())
        {
            state += " note=";
            for (uint64_t i = 0; i < note.GetLength(); ++i)
            {
                const char16_t unit = note.GetData()[i];
                state += unit < 0x80 ? static_cast<char>(unit) : '?';
            }
        }
    }
    // The state goes before the label, which may contain spaces and so has to stay last: "rect=40
    // 356 200 24 text=Host" becomes "rect=40 356 200 24 state=enabled text=Host". The first match
    // is the field itself, even if a label contained the same characters.
    return line.insert(line.find(" text="), state);
}

void LogLayout(qzguimenubar* bar)
{
    // Without a root the height counts as 0, so the vertical positions would come out negative.
    const int32_t screenHeight = qzgui_Root != nullptr ? qzgui_Root->GetAbsoluteRect().height : 0;
    std::vector<std::string> lines;
    for (qzguipulldown* menu : bar->GetMenus())
    {
        // A menu's parent is its title on the bar, so the title's rectangle is logged here and not
        // the pull-down's.
        lines.push_back(RectLine("title", *static_cast<qzguiitem*>(menu->GetParent()), screenHeight));
    }
    if (qzguipulldown* open = bar->GetOpenPullDown())
    {
        // Top to bottom as shown, caption lines (the Controller menu's pilot headers) included.
        for (qzguiitem* child : open->GetLayoutChildren())
        {
            auto* entry = dynamic_cast<qzguiselectorframe*>(child);
            // Not laid out yet in the frame the menu opened: no place to click.
            if (entry != nullptr && entry->IsShown() && entry->GetAbsoluteRect().width > 0)
            {
                lines.push_back(EntryLine(*entry, screenHeight));
            }
        }
    }
    // The quick launch bar's icons while it is up, by their names.
    const qzguiquicklaunch* ring = qzsimgui::GetSlots().quick_launch_bar;
    if (ring != nullptr && ring->IsShown())
    {
        // Frames and names are separate arrays matched by index, so the loop stops at the shorter
        // one.
        for (uint64_t i = 0; i < ring->GetIconFrames().count && i < ring->GetNames().count; ++i)
        {
            qzguiiconframe* icon = ring->GetIconFrames()[i];
            if (icon->IsShown() && icon->GetAbsoluteRect().width > 0)
            {
                std::string line = RectLine("icon", *icon, screenHeight);
                // Cuts whatever label RectLine found, keeping " text=" with its six characters,
                // and puts the icon's name there instead. Without a label the cut starts at the
                // line's end and removes nothing.
                line.erase(line.find(" text=") + 6);
                const qzstring& name = ring->GetNames()[i];
                line.append(name.GetData(), name.GetData() + name.GetLength());
                lines.push_back(line);
            }
        }
    }
    // Any difference logs the whole layout again, not only the changed lines, so the latest block
    // is complete in itself.
    if (lines == g_LoggedLayout)
    {
        return;
    }
    g_LoggedLayout = lines;
    for (const std::string& line : lines)
    {
        // The line is passed as an argument, not as the format, so a percent sign in a label is
        // printed as it is.
        qzsysdebug::Debug(false, "qzsimgui", "%s\n", line.c_str());
    }
}

void AddLayoutLog(qzguimenubar* bar)
{
    // Forgets the previous bar's lines; otherwise a new bar with the same layout would log
    // nothing.
    g_LoggedLayout.clear();
    bar->AddTimer(qzguitimer::kPeriodic, 0.25, kLayoutLogEvent, 0.0, -1);
    auto* binding = new qzguiaction(kLayoutLogEvent, nullptr, 0, nullptr);
    // The binding belongs to the very bar whose pointer it captures and is triggered by that bar's
    // own timer.
    binding->SetCallbackD([bar](void*) { LogLayout(bar); });
    bar->AddAction(binding);
}
} // namespace

namespace qzsimgui
{
// Writable on purpose: other code installs its callbacks through it. Those that add entries or
// build the Controller menu have to be set before CreateMenuBar; the ones behind clicks are looked
// up each time.
menubar_hooks& GetMenuBarHooks()
{
    return g_Hooks;
}

const menubar_slots& GetMenuBarSlots()
{
    return g_Slots;
}

// If a bar exists already, it is returned unchanged and vr has no effect. The result is null if
// there is neither a bar nor a GUI root.
qzguimenubar* CreateMenuBarForGui(bool vr)
{
    CreateMenuBar(vr);
    return g_Slots.bar;
}

// Resets the record without deleting any GUI object. With the bar's slot empty CreateMenuBar
// builds again; the hooks stay installed.
void ClearMenuBarSlots()
{
    g_Slots = menubar_slots{};
}

void OpenSettingsAtTab(settingstab tab)
{
    if (g_Hooks.open_settings_at_tab)
    {
        g_Hooks.open_settings_at_tab(tab);
    }
}

void CreateMenuBar(bool vr)
{
    auto* root = static_cast<qzguiframe*>(qzgui_Root);
    if (root == nullptr || g_Slots.bar != nullptr)
    {
        return;
    }
    auto* bar = new qzguimenubar;
    // Set before the builders run, so that hooks called during the build can already find the bar
    // through GetMenuBarSlots.
    g_Slots.bar = bar;
    g_Slots.smoke = MakeCheckBox();
    g_Slots.sun_glare = MakeCheckBox();
    g_Slots.fps = MakeCheckBox();
    g_Slots.splitscreen_group = MakeRadioGroup(bar, 4);

    // The bar that was current, possibly none, is remembered and put back once the menus are
    // built, so that the build leaves no lasting change there.
    qzguimenubar* before = qzguimenubar::GetCurrent();
    qzguimenubar::SetCurrent(bar);
    BuildSimulationMenu(bar, vr);
    BuildAircraftMenu(bar, vr);
    BuildSceneryMenu(bar);
    if (!vr)
    {
        BuildViewMenu(bar);
    }
    BuildControllerMenu(bar);
    if (!vr)
    {
        BuildRecordingMenu(bar);
    }
    BuildMultiplayerMenu(bar);
    BuildExtrasMenu(bar);
    BuildGraphicsMenu(bar);
    qzguimenubar::SetCurrent(before);
    // Comes after BuildViewMenu, which would otherwise find its buttons already placed under the
    // group.
    AdoptUnplacedButtons(g_Slots.splitscreen_group);

    root->SetMenuBar(bar);
    // The VR bar gets no fading and so stays visible when left alone.
    if (!vr)
    {
        AddFading(bar, *root);
    }
    // Any mode of the test switch except off turns the layout log on, for the VR bar as well.
    if (qzsim_testswitch::Get().GetMode() != qzsim_testswitch::mode::off)
    {
        AddLayoutLog(bar);
    }
}
} // namespace qzsimgui
