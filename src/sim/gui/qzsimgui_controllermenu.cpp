/*
 * Builds the Controller menu once and then reshapes it on each refresh to fit the controllers in
 * use. CreateControllerMenu makes the entries for both pilot slots up front, and
 * RefreshControllerMenu hides them, then reopens and reorders those that apply. User choices come
 * back through radio groups: OnControllerChosen assigns a controller from the list, while
 * OnStickModeChosen stores a stick mode, and both then ask for a menu refresh. The paths share
 * g_ControllerMenuSlots, whose menu pointer doubles as the "already built" flag, and g_Refreshing,
 * which mutes the handlers while a refresh sets selections. InstallControllerMenuHooks connects
 * this to the menu bar and the menu refresh.
 */
#include "sim/gui/qzsimgui_controllermenu.h"

#include "core/strings/qzlocalizedtext.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguipulldown.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/dialogs/qzguiquicklaunch.h"
#include "gui/widgets/qzguiradiobutton.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_texts.h"
#include "physics/model/modelinformation.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzguiviewwindow.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_menurefresh.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

#include <algorithm>

namespace
{
constexpr char kControllerMenuTextSource[] = "qzsimgui_controllermenu.cpp";
constexpr char kControllerMenuTextContext[] = "qzmainmenu";

// clang-format off
qzlocalizedtext s_ControllerMenuTitle(kControllerMenuTextSource, kControllerMenuTextContext, "ML_Controller", u"Controller");
qzlocalizedtext s_P1Controller(kControllerMenuTextSource, kControllerMenuTextContext, "ML_P1Controller", u"Player 1 Controller");
qzlocalizedtext s_P2Controller(kControllerMenuTextSource, kControllerMenuTextContext, "ML_P2Controller", u"Player 2 Controller");
qzlocalizedtext s_AssignModelFunc(kControllerMenuTextSource, kControllerMenuTextContext, "ML_AssignModelFunc", u"Assign Controls");
qzlocalizedtext s_AdvSetup(kControllerMenuTextSource, kControllerMenuTextContext, "ML_AdvSetup", u"Assign Controls (Advanced)");
qzlocalizedtext s_CalibrateOnly(kControllerMenuTextSource, kControllerMenuTextContext, "ML_CalibrateOnly", u"Re-calibrate");
qzlocalizedtext s_Configure(kControllerMenuTextSource, kControllerMenuTextContext, "ML_Configure", u"Configure");
qzlocalizedtext s_ReConfigure(kControllerMenuTextSource, kControllerMenuTextContext, "ML_ReConfigure", u"Re-configure");
qzlocalizedtext s_QuickMode(kControllerMenuTextSource, kControllerMenuTextContext, "ML_QuickMode", u"Controller Mode");
qzlocalizedtext s_RescanController(kControllerMenuTextSource, kControllerMenuTextContext, "ML_RescanController", u"Scan for new Controllers");
qzlocalizedtext s_Uncalibrated(kControllerMenuTextSource, kControllerMenuTextContext, "UncalibratedText", u"Not configured");
// clang-format on

qzsimgui::controllermenu_hooks g_ControllerMenuHooks;
// Non-owning pointers into the GUI tree. They must be dropped through ForgetControllerMenu when
// the GUI goes, because the refresh and the handlers dereference them as long as menu is set.
qzsimgui::controllermenu_slots g_ControllerMenuSlots;
// The groups' echo of what the refresh shows them is not the user's choice.
bool g_Refreshing = false;

// Adapts a callback without arguments to the action's void* callback. The callback is moved into
// the action and runs long after the caller has returned, so callers must capture by value, as
// BuildSlot does with slot.
template <typename F> void OnEntryClick(qzguiobject* item, F&& callback)
{
    auto* binding = new qzguiaction(5, nullptr, 0, nullptr);
    binding->SetCallbackD([callback = std::forward<F>(callback)](void*) { callback(); });
    item->AddAction(binding);
}

// An entry of the bar's last menu, at its current pull-down; the entry and its text item.
qzguipulldownselector* AddControllerEntry(qzguimenubar* bar, const qzstring& text, qzguiitem* left = nullptr,
                                          qzguitext** textItem = nullptr)
{
    // AddMenuEntry hands back the text item, not the entry around it. The entry is therefore
    // fetched as the last one of the last menu, which holds only while nothing else is added in
    // between.
    qzguitext* item = qzguimenubar::AddMenuEntry(bar, text, left, qzstring());
    if (textItem != nullptr)
    {
        *textItem = item;
    }
    return bar->GetLastMenu()->GetLastEntry();
}

// A radio group without a selection whose buttons the entries hold; the owner deletes it with itself.
qzguiradiogroup* MakeGroup(qzguiobject* owner, int buttons)
{
    auto* group = new qzguiradiogroup(buttons, 0);
    group->ClearSelection();
    owner->AttachChild(group);
    group->SetParent(owner);
    return group;
}

void Open(qzguiitem* item)
{
    if (item != nullptr)
    {
        item->Open();
    }
}

void Close(qzguiitem* item)
{
    if (item != nullptr)
    {
        item->Close();
    }
}

// Opens the entry and moves it directly behind the slot's header.
void ShowBehindHeader(int32_t slot, qzguiitem* entry)
{
    // Calls for the same slot stack in reverse: showing A and then B gives header, B, A.
    // RefreshControllerMenu relies on this and shows the lowest entry first. Without a header the
    // entry is opened but keeps its place.
    if (entry == nullptr)
    {
        return;
    }
    entry->Open();
    if (g_ControllerMenuSlots.header[slot] != nullptr)
    {
        entry->PlaceAfter(g_ControllerMenuSlots.header[slot]);
    }
}

// A layout value a file cannot mean is an RC transmitter's.
int32_t CheckedLayout(qzcontroller_rc& controller)
{
    // An out-of-range value is corrected in the controller itself and not just in the result, so
    // later readers of GetDeviceType see the RC layout too.
    const int32_t layout = controller.GetDeviceType();
    if (layout < qzcontroller_rc::kLayoutRc || layout > qzcontroller_rc::kLayoutKeyboard)
    {
        controller.SetDeviceType(qzcontroller_rc::kLayoutRc);
        return qzcontroller_rc::kLayoutRc;
    }
    return layout;
}

// These are the layouts with a stick mode to choose and a transmitter window to show. The refresh
// uses this test for the mode entry as well as for the transmitter hooks.
bool IsStickLayout(int32_t layout)
{
    return layout == qzcontroller_rc::kLayoutRc || layout == qzcontroller_rc::kLayoutGamepad;
}

// 1 airplane, 2 helicopter, 0 neither: the model kind whose stick mode the pilot's aircraft flies with.
int32_t ModelKind(const qzsim_followedmodel& aircraft)
{
    return modelinformation::StickModeKind(uint32_t(aircraft.GetFlags()));
}

qzstring ControllerText(qzcontroller_rc& controller)
{
    // The keyboard layout is labelled with the fixed mouse text instead of its device name. An
    // uncalibrated controller gets a suffix, so a device named "Pad" reads "Pad (Not configured)"
    // with the default texts.
    qzstring text = CheckedLayout(controller) == qzcontroller_rc::kLayoutKeyboard
                        ? qzstring(qzcontroller_rc_texts::Mouse())
                        : qzstring::ConstructFromBytes(controller.GetDevice().name);
    if (controller.GetIsCalibrated() == 0)
    {
        text.Append(qzstring(" ("));
        text.Append(s_Uncalibrated.GetText());
        text.Append(qzstring(")"));
    }
    return text;
}

void RunSelector()
{
    qzeasysetup_ScanForControllers();
}

// Expects menu to be the bar's last menu and stick_modes[slot] to be set already, since the mode
// entries below take their buttons from that group. The order of the calls is the initial order of
// the entries.
void BuildSlot(qzguimenubar* bar, qzguipulldown* menu, int32_t slot)
{
    qzguimenubar::AddMenuItem(slot == 0 ? s_P1Controller.GetText() : s_P2Controller.GetText());
    g_ControllerMenuSlots.header[slot] = menu->GetLastEntry();

    qzguiradiogroup* group = MakeGroup(menu, qzsimgui::kControllerEntries);
    g_ControllerMenuSlots.controller_group[slot] = group;
    // The action carries just the slot. OnControllerChosen reads the chosen index from the group
    // when it runs, so nothing about the controllers is captured here.
    auto* chosen = new qzguiaction(36, nullptr, 0, nullptr);
    chosen->SetCallbackD([slot](void*) { qzsimgui::OnControllerChosen(slot); });
    group->AddAction(chosen);
    // All eight entries are created now with empty texts, whatever is connected. The refresh later
    // fills and opens as many as the controller list needs, and button j stands for list index j.
    for (int32_t j = 0; j < qzsimgui::kControllerEntries; ++j)
    {
        auto* text = new qzguitext(qzstring(), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
        g_ControllerMenuSlots.controller_texts[slot][j] = text;
        g_ControllerMenuSlots.controller_entries[slot][j] = menu->AddEntry(text, group->GetButton(j), qzstring());
    }

    g_ControllerMenuSlots.assign[slot] = AddControllerEntry(bar, s_AssignModelFunc.GetText());
    OnEntryClick(g_ControllerMenuSlots.assign[slot], [slot] { qzeasysetup_AssignFunctionsForPlayer(slot); });
    g_ControllerMenuSlots.advanced[slot] = AddControllerEntry(bar, s_AdvSetup.GetText());
    OnEntryClick(g_ControllerMenuSlots.advanced[slot], [slot] { qzeasysetup_AdvancedSetupForPlayer(slot); });
    g_ControllerMenuSlots.calibrate[slot] = AddControllerEntry(bar, s_CalibrateOnly.GetText());
    OnEntryClick(g_ControllerMenuSlots.calibrate[slot], [slot] { qzeasysetup_CalibrateForPlayer(slot); });
    // This list is shared with the rest of the GUI; the refresh disables its members and enables
    // them again for a calibrated controller with an aircraft. Configure is left out on purpose of
    // its use: it must stay reachable for a controller that is not calibrated yet.
    qzlist<qzguiobject*, 8>& calibratedOnly = qzsimgui::GetSlots().calibrated_only[slot];
    calibratedOnly.PushBack(g_ControllerMenuSlots.assign[slot]);
    calibratedOnly.PushBack(g_ControllerMenuSlots.advanced[slot]);
    calibratedOnly.PushBack(g_ControllerMenuSlots.calibrate[slot]);
    g_ControllerMenuSlots.configure[slot] =
        AddControllerEntry(bar, s_Configure.GetText(), nullptr, &g_ControllerMenuSlots.configure_text[slot]);
    OnEntryClick(g_ControllerMenuSlots.configure[slot], [slot] { qzeasysetup_ConfigureForPlayer(slot); });

    qzguiradiogroup* modes = g_ControllerMenuSlots.stick_modes[slot];
    g_ControllerMenuSlots.mode[slot] = AddControllerEntry(bar, s_QuickMode.GetText());
    // From here on new entries land in the sub-menu of the mode entry just added, until
    // SetCurrentPullDown below leads back to the menu itself.
    menu->AddSubmenu();
    // Modes are listed as 1 to 4, a separator, 5 to 8, a separator, then 0. Each entry takes the
    // button whose index is its mode number, so the selected index is the mode whatever the
    // display order.
    for (int32_t mode = 1; mode < qzsimgui::kStickModes; ++mode)
    {
        if (mode == 5)
        {
            menu->AddSeparator();
        }
        AddControllerEntry(bar, qzcontroller_rc_texts::StickMode(mode), modes->GetButton(mode));
    }
    menu->AddSeparator();
    AddControllerEntry(bar, qzcontroller_rc_texts::StickMode(0), modes->GetButton(0));
    // Without this step the separator below, the second pilot's entries and the scan entry would
    // be added to the sub-menu.
    menu->SetCurrentPullDown(menu);
    if (slot == 0)
    {
        menu->AddSeparator();
    }
    // Routes changes of this group to the GUI's main handler with the group itself as argument;
    // OnStickModeChosen finds the slot by comparing that pointer.
    modes->BindChangeToMainHandler(modes);
}
} // namespace

namespace qzsimgui
{
controllermenu_hooks& GetControllerMenuHooks()
{
    // Returned as a mutable reference so that the hooks can be filled in place. The slots getter
    // below returns a const one, so outside code can read the pointers but not replace them.
    return g_ControllerMenuHooks;
}

const controllermenu_slots& GetControllerMenuSlots()
{
    return g_ControllerMenuSlots;
}

void CreateControllerMenu()
{
    qzguimenubar* bar = qzguimenubar::GetCurrent();
    if (bar == nullptr || g_ControllerMenuSlots.menu != nullptr)
    {
        return;
    }
    qzguipulldown* menu = qzguimenubar::AddMenu(s_ControllerMenuTitle.GetText(), 1);
    g_ControllerMenuSlots.menu = menu;
    // The bar makes the stick-mode groups before it asks for this menu; a bar of its own (tests) gets new ones.
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        qzguiradiogroup* modes = GetMenuBarSlots().stick_modes[slot];
        g_ControllerMenuSlots.stick_modes[slot] = modes != nullptr ? modes : MakeGroup(bar, kStickModes);
    }
    // Runs after both stick-mode groups are in place, because BuildSlot uses them without a null
    // check.
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        BuildSlot(bar, menu, slot);
    }
    menu->AddSeparator();
    g_ControllerMenuSlots.rescan = AddControllerEntry(bar, s_RescanController.GetText());
    OnEntryClick(g_ControllerMenuSlots.rescan, [] { OpenControllerSelector(); });
    qzgui_SetMainHandler([](void* changed) { OnStickModeChosen(changed); });
}

void ForgetControllerMenu()
{
    // The handler is cleared only if this menu was built and so installed its own; otherwise a
    // handler set by someone else would be lost.
    if (g_ControllerMenuSlots.menu != nullptr)
    {
        qzgui_SetMainHandler(nullptr);
    }
    g_ControllerMenuSlots = controllermenu_slots();
    g_Refreshing = false;
}

void RefreshControllerMenu()
{
    if (g_ControllerMenuSlots.menu == nullptr)
    {
        return;
    }
    // The former value is restored at the end instead of a plain false, so a refresh nested in
    // another one does not unmute the handlers too early.
    const bool wasRefreshing = g_Refreshing;
    g_Refreshing = true;
    // Starts from a hidden and disabled state for both slots. A slot without an active pilot or
    // controller is skipped further down, and its entries then simply stay closed.
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        qzguiobject_SetEnabled(g_ControllerMenuSlots.mode[slot], false);
        Close(g_ControllerMenuSlots.mode[slot]);
        Close(g_ControllerMenuSlots.assign[slot]);
        Close(g_ControllerMenuSlots.advanced[slot]);
        Close(g_ControllerMenuSlots.calibrate[slot]);
        Close(g_ControllerMenuSlots.configure[slot]);
        for (qzguipulldownselector* entry : g_ControllerMenuSlots.controller_entries[slot])
        {
            Close(entry);
        }
        for (qzguiobject* item : GetSlots().calibrated_only[slot])
        {
            qzguiobject_SetEnabled(item, false);
        }
    }

    const qzsim::active_player_slots active = qzsim::GetActivePlayerSlots();
    for (uint64_t a = 0; a < active.count && a < 2; ++a)
    {
        const int32_t slot = active.slots[a];
        qzsimplayer* player = qzsim::GetPlayer(slot);
        qzcontroller_rc* controller = player != nullptr ? player->GetController() : nullptr;
        // The range check protects the two-element arrays indexed by slot below; the loop counter
        // a is only a position in the active list and may differ from the slot.
        if (slot < 0 || slot > 1 || controller == nullptr)
        {
            continue;
        }
        Open(g_ControllerMenuSlots.header[slot]);
        const int32_t layout = CheckedLayout(*controller);
        // Each one shown behind the header ends above the ones before it.
        if (layout == qzcontroller_rc::kLayoutKeyboard)
        {
            ShowBehindHeader(slot, g_ControllerMenuSlots.assign[slot]);
        }
        else
        {
            // Shown from the bottom up. With the mode entry and the controllers added afterwards,
            // an RC transmitter's menu reads: header, controllers, Controller Mode, Assign
            // Controls, Advanced, Re-calibrate, Configure.
            ShowBehindHeader(slot, g_ControllerMenuSlots.configure[slot]);
            ShowBehindHeader(slot, g_ControllerMenuSlots.calibrate[slot]);
            ShowBehindHeader(slot, g_ControllerMenuSlots.advanced[slot]);
            ShowBehindHeader(slot, g_ControllerMenuSlots.assign[slot]);
            if (IsStickLayout(layout))
            {
                ShowBehindHeader(slot, g_ControllerMenuSlots.mode[slot]);
            }
        }
        // Last to first behind the header, so that they stand in list order.
        for (int32_t k = std::min(qzcontrollers_GetCount(), kControllerEntries) - 1; k >= 0; --k)
        {
            qzcontroller_rc* listed = qzcontrollers_GetAt(k);
            if (listed == nullptr)
            {
                continue;
            }
            ShowBehindHeader(slot, g_ControllerMenuSlots.controller_entries[slot][k]);
            g_ControllerMenuSlots.controller_texts[slot][k]->SetText(ControllerText(*listed));
            // Marks the pilot's own controller. The group's change action may fire on this, and
            // g_Refreshing keeps OnControllerChosen from taking it for a click.
            if (listed == controller)
            {
                g_ControllerMenuSlots.controller_group[slot]->SetSelection(k);
            }
        }
        g_ControllerMenuSlots.configure_text[slot]->SetText(s_Configure.GetText());
        qzsim_followedmodel* aircraft = player->GetAircraft();
        // Calibration alone is not enough: the stick mode is kept per model kind, and the kind
        // comes from the aircraft's flags.
        if (aircraft != nullptr && controller->GetIsCalibrated() != 0)
        {
            for (qzguiobject* item : GetSlots().calibrated_only[slot])
            {
                qzguiobject_SetEnabled(item, true);
            }
            qzguiobject_SetEnabled(g_ControllerMenuSlots.mode[slot], true);
            g_ControllerMenuSlots.configure_text[slot]->SetText(s_ReConfigure.GetText());
            g_ControllerMenuSlots.stick_modes[slot]->SetSelection(controller->GetStickMode(ModelKind(*aircraft)));
            qzguiobject_SetEnabled(g_ControllerMenuSlots.controller_group[slot], true);
            for (qzguipulldownselector* entry2 : g_ControllerMenuSlots.controller_entries[slot])
            {
                qzguiobject_SetEnabled(entry2, true);
            }
        }
        const bool transmitter = IsStickLayout(layout);
        // The quick launch bar's choice opens pilot 1's windows; pilot 2's controller is no reason to change it.
        if (slot == 0 && g_ControllerMenuHooks.enable_quick_launch_transmitter)
        {
            g_ControllerMenuHooks.enable_quick_launch_transmitter(transmitter);
        }
        if (g_ControllerMenuHooks.transmitter_entry)
        {
            qzguiobject_SetEnabled(g_ControllerMenuHooks.transmitter_entry(slot), transmitter);
        }
        // The hook toggles, so it may be called only when the window is known to be shown;
        // otherwise it would open the window for a controller without sticks to display.
        if (!transmitter && g_ControllerMenuHooks.transmitter_window_shown &&
            g_ControllerMenuHooks.transmitter_window_shown(slot) && g_ControllerMenuHooks.toggle_transmitter_window)
        {
            g_ControllerMenuHooks.toggle_transmitter_window(player);
        }
    }
    g_Refreshing = wasRefreshing;
}

void OnControllerChosen(int32_t slot)
{
    // The slot is tested before it indexes the array, so the order of these conditions matters.
    if (g_Refreshing || slot < 0 || slot > 1 || g_ControllerMenuSlots.controller_group[slot] == nullptr)
    {
        return;
    }
    qzsimplayer* player = qzsim::GetPlayer(slot);
    const int32_t k = g_ControllerMenuSlots.controller_group[slot]->GetSelectedIndex();
    // The index is checked against the list as it is now, since the list may have changed after
    // the menu was last refreshed.
    if (player == nullptr || k < 0 || k >= qzcontrollers_GetCount())
    {
        return;
    }
    qzcontroller_rc* controller = qzcontrollers_GetAt(k);
    // Choosing the controller already in use stops here, so it does not open the set-up again.
    if (controller == nullptr || player->GetController() == controller)
    {
        return;
    }
    player->SetController(controller);
    if (player->GetAircraft() != nullptr)
    {
        OpenControllerSetupForPlayer(player);
    }
    RefreshMenuState();
}

void OnStickModeChosen(void* group)
{
    if (g_Refreshing || group == nullptr)
    {
        return;
    }
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        if (group == g_ControllerMenuSlots.stick_modes[slot])
        {
            // The group's selected index can be passed on as the mode, because BuildSlot gave each
            // mode the button of the same number.
            SetPlayerStickMode(slot, g_ControllerMenuSlots.stick_modes[slot]->GetSelectedIndex());
            RefreshMenuState();
            return;
        }
    }
}

void SetPlayerStickMode(int32_t slot, int32_t mode)
{
    qzsimplayer* player = qzsim::GetPlayer(slot);
    if (player == nullptr || mode < 0)
    {
        return;
    }
    qzcontroller_rc* controller = player->GetController();
    qzsim_followedmodel* aircraft = player->GetAircraft();
    if (controller == nullptr || aircraft == nullptr)
    {
        return;
    }
    // Stored for the current aircraft's kind, the same key the refresh reads with. A mode chosen
    // while flying a helicopter is thus filed under kind 2, apart from the airplane's under kind
    // 1.
    controller->SetStickMode(mode, ModelKind(*aircraft));
}

void OpenControllerSelector()
{
    // Posted instead of called directly, so the scan does not run inside the menu entry's click
    // callback.
    PostCall(&RunSelector);
}

void InstallControllerMenuHooks()
{
    // Only stores callbacks and builds nothing, so it has to run before the menu bar asks for its
    // Controller menu.
    GetMenuBarHooks().create_controller_menu = [] { CreateControllerMenu(); };
    GetMenuRefreshHooks().refresh_controller_menu = [] { RefreshControllerMenu(); };
    controllermenu_hooks& hooks = GetControllerMenuHooks();
    hooks.enable_quick_launch_transmitter = [](bool enabled)
    {
        // "Info Windows" is the ring's last four-choice icon, so its choices are the ones the ring answers;
        // the third opens the transmitter.
        qzguiquicklaunch* ring = GetSlots().quick_launch_bar;
        qzguiobject_SetEnabled(ring != nullptr ? ring->GetChoice(2) : nullptr, enabled);
    };
    hooks.transmitter_entry = [](int32_t slot) { return qzsimview::GetTransmitterEntry(slot); };
    hooks.transmitter_window_shown = [](int32_t slot)
    {
        // The window may not exist for this slot; that counts as not shown, and the refresh then
        // leaves the toggle alone.
        const qzguiviewwindow* window = qzsimview::GetWindow(slot, qzsimview::kTransmitter);
        return window != nullptr && window->IsShown();
    };
    hooks.toggle_transmitter_window = [](qzsimplayer* player) { qzsimview::ToggleTransmitterWindow(player); };
}
} // namespace qzsimgui
