/*
 * Builds the quick launch bar and binds its icons and four-choice popups to actions. Pickers and
 * windows open directly from the click, while camera choices and info window toggles are posted
 * with the pilot as context and run in a later command. Items that a multiplayer session or its
 * weather rules may lock are also put on the simulator GUI's lists, which the menu refresh uses to
 * enable and disable them. The PostToggle functions at the end serve the popups and callers
 * elsewhere.
 */
#include "sim/gui/qzsimgui_quicklaunch.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiframe.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/dialogs/qzguiquicklaunch.h"
#include "gui/widgets/qzguiiconframe.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_menucommands.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

namespace
{
constexpr char kQuickLaunchTextSource[] = __FILE__;
constexpr char kQuickLaunchTextContext[] = "qzquickpopup";

// clang-format off
qzlocalizedtext s_Texts[] = {
    {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u"Aircraft"},    {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u"Second Aircraft"},
    {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u"Scenery"},     {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u"Settings"},
    {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u"Wind"},        {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u"Conditions"},
    {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u"Camera Mode"}, {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u"Instruments"},
    {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u"Info Windows"}, {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u"Recording Center"},
    {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u"Reposition"},  {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u"Launch"},
    {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u"Vario"},       {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u"Switch Pano"},
    {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u"Help"},        {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u""},
    {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u""},            {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u""},
    {kQuickLaunchTextSource, kQuickLaunchTextContext, "none", u""},
};

// clang-format on

enum text : int
{
    // The values index s_Texts, so both must keep the same order: kScenery is 2 and picks
    // "Scenery". Inserting a label in one place alone shifts the captions after it.
    kAircraft,
    kSecondAircraft,
    kScenery,
    kSettings,
    kWind,
    kConditions,
    kCameraMode,
    kInstruments,
    kInfoWindows,
    kRecordingCenter,
};

// Wraps a callback without arguments into an action on the item; the pointer the action passes is
// ignored. The callback is stored inside the action, so a temporary lambda can be handed in. A
// missing item is skipped.
template <typename F> void OnIconClick(qzguiobject* item, F&& callback)
{
    if (item == nullptr)
    {
        return;
    }
    auto* binding = new qzguiaction(5, nullptr, 0, nullptr);
    binding->SetCallbackD([callback = std::forward<F>(callback)](void*) { callback(); });
    item->AddAction(binding);
}

// The icon of that atlas region with its label; its picture, which takes the icon's clicks.
qzguiitem* AddNamedIcon(qzguiquicklaunch& bar, const qzstring& name, text label)
{
    bar.AddIcon(name, s_Texts[label].GetText());
    // Answers the newest icon, so it has to follow AddIcon before another icon is added.
    return bar.GetLastIconFrame()->GetIcon();
}

// A camera choice: posted with pilot 1, run on the pilot.
void PostWithPlayer1(void (*run)(void* pilot))
{
    if (qzsimplayer* pilot = qzsim::GetPlayer(0))
    {
        qzsimgui::PostCallPtr(run, pilot);
    }
}

// Undoes the conversion to the context pointer. It is valid only for commands posted with a
// qzsimplayer, as the two posting helpers here do.
qzsimplayer& PlayerOf(void* pilot)
{
    return *static_cast<qzsimplayer*>(pilot);
}

void PostToggle(int32_t slot, void (*run)(void* pilot))
{
    // Two pilots exist, 0 and 1; another slot is ignored before the lookup.
    if (slot < 0 || slot > 1)
    {
        return;
    }
    if (qzsimplayer* pilot = qzsim::GetPlayer(slot))
    {
        qzsimgui::PostCallPtr(run, pilot);
    }
}

// The window is a template argument because a posted command carries a single pointer, already
// used for the pilot. Each window thus gets its own plain function.
template <qzsim_commandhost::infowindow Window> void ToggleWindow(void* pilot)
{
    qzsim::GetCommandHost().ToggleInfoWindow(PlayerOf(pilot), Window);
}

// Takes an array of exactly four, one action for each choice of the popup. A null action leaves
// that choice without a binding.
void BindChoices(qzguiquicklaunch& bar, void (*const (&actions)[4])())
{
    for (int i = 0; i < 4; ++i)
    {
        if (actions[i] != nullptr)
        {
            OnIconClick(bar.GetChoice(i), actions[i]);
        }
    }
}
} // namespace

namespace qzsimgui
{
qzguiquicklaunch* CreateQuickLaunchBar()
{
    // Without a GUI root there is nothing to attach the bar to, so the caller gets null and no
    // icon reaches the lists.
    auto* root = static_cast<qzguiframe*>(qzgui_Root);
    if (root == nullptr)
    {
        return nullptr;
    }
    // Loaded before the first icon, because the icons are named after regions of this atlas.
    qzgui_LoadComplexTexture(qzstring("menu/quicklaunch.png"), 0);
    auto* bar = new qzguiquicklaunch;
    qzguiquicklaunch& ring = *bar;

    // The first pilot's aircraft icon is not put on the session-locked list, so the aircraft can
    // still be changed during a session; the second pilot's icon is.
    OnIconClick(AddNamedIcon(ring, qzstring("load_model"), kAircraft), [] { menucommands::OpenAircraftPicker(0); });
    qzguiitem* second = AddNamedIcon(ring, qzstring("load_model2"), kSecondAircraft);
    OnIconClick(second, [] { menucommands::OpenAircraftPicker(1); });
    // The picture is registered and not its frame: it is what takes the clicks, so disabling it
    // blocks the action.
    menucommands::AddSessionLocked(second);
    qzguiitem* scenery = AddNamedIcon(ring, qzstring("load_scenery"), kScenery);
    OnIconClick(scenery, [] { menucommands::OpenSceneryPicker(); });
    menucommands::AddSessionLocked(scenery);
    qzguiitem* settings = AddNamedIcon(ring, qzstring("settings"), kSettings);
    OnIconClick(settings, [] { OpenSettingsAtTab(settingstab::simulation); });
    menucommands::AddSessionLocked(settings);
    qzguiitem* wind = AddNamedIcon(ring, qzstring("wind"), kWind);
    OnIconClick(wind, [] { OpenSettingsAtTab(settingstab::wind); });
    // Wind and conditions go on the other list, which stays enabled in a session for a simulator
    // that hosts it or sets the weather.
    menucommands::AddConditions(wind);
    qzguiitem* conditions = AddNamedIcon(ring, qzstring("conditions"), kConditions);
    OnIconClick(conditions, [] { OpenSettingsAtTab(settingstab::conditions); });
    menucommands::AddConditions(conditions);

    // RefreshMenuBarState hides this icon by the same name in a photo scenery, so a new name must
    // be changed there too. The popup is filled before BindChoices because the choices are fetched
    // from the bar by number alone; binding later would reach another popup's choices.
    qzgui_FillFourChoicePopup(qzstring("camera_mode"), s_Texts[kCameraMode].GetText());
    // The outer lambdas run at the click and post; the inner ones run with the command and act on
    // the pilot. Neither captures anything, which lets them convert to plain function pointers.
    static void (*const camera[4])() = {
        [] { PostWithPlayer1([](void* pilot) { PlayerOf(pilot).MoveViewerToModel(); }); },
        [] { PostWithPlayer1([](void* pilot) { PlayerOf(pilot).SelectFollowView(); }); },
        [] { PostWithPlayer1([](void* pilot) { PlayerOf(pilot).SelectAroundView(); }); },
        [] { PostWithPlayer1([](void* pilot) { PlayerOf(pilot).SelectNextListView(); }); },
    };
    BindChoices(ring, camera);

    qzgui_FillFourChoicePopup(qzstring("instruments"), s_Texts[kInstruments].GetText());
    // Three instruments fill the first three choices. The null keeps the array at the four
    // elements BindChoices requires.
    static void (*const instruments[4])() = {
        [] { PostToggleCompass(0); },
        [] { PostToggleVario(0); },
        [] { PostToggleSpeed(0); },
        nullptr,
    };
    BindChoices(ring, instruments);

    qzgui_FillFourChoicePopup(qzstring("infos"), s_Texts[kInfoWindows].GetText());
    static void (*const infos[4])() = {
        [] { PostToggleModelView(0); },
        [] { PostToggleFlightInfo(0); },
        [] { PostToggleTransmitter(0); },
        [] { PostToggleModelFunctions(0); },
    };
    BindChoices(ring, infos);

    qzguiitem* recording = AddNamedIcon(ring, qzstring("recording"), kRecordingCenter);
    OnIconClick(recording, [] { menucommands::OpenRecordingCentre(); });
    menucommands::AddSessionLocked(recording);

    root->AddChild(bar, 0, {}, 1);
    // The bar starts closed, after its icons are complete and it hangs on the root.
    bar->Close();
    qzguiobject_Connect(root, 10, bar, 32);
    qzguiobject_Connect(root, 5, bar, 33);
    return bar;
}

void PostToggleFlightInfo(int32_t slot)
{
    PostToggle(slot, &ToggleWindow<qzsim_commandhost::infowindow::flight_info>);
}

void PostToggleModelView(int32_t slot)
{
    // The model view is called binoculars on the command side, so the two names mean the same
    // window.
    PostToggle(slot, &ToggleWindow<qzsim_commandhost::infowindow::binoculars>);
}

void PostToggleVario(int32_t slot)
{
    PostToggle(slot, &ToggleWindow<qzsim_commandhost::infowindow::vario>);
}

void PostToggleCompass(int32_t slot)
{
    PostToggle(slot, &ToggleWindow<qzsim_commandhost::infowindow::compass>);
}

void PostToggleTransmitter(int32_t slot)
{
    // Here too the names differ: the transmitter window is the command host's radio.
    PostToggle(slot, &ToggleWindow<qzsim_commandhost::infowindow::radio>);
}

void PostToggleModelFunctions(int32_t slot)
{
    PostToggle(slot, &ToggleWindow<qzsim_commandhost::infowindow::model_functions>);
}

void PostToggleSpeed(int32_t slot)
{
    // As with the other toggles, the slot is checked and the pilot looked up at posting time, so a
    // call for a missing pilot does nothing.
    PostToggle(slot, &ToggleWindow<qzsim_commandhost::infowindow::speed>);
}
} // namespace qzsimgui
