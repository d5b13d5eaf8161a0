#include "sim/gui/qzsimgui_quicklaunch.h"

#include "core/qzlocalizedtext.h"
#include "core/qzstring.h"
#include "gui/qzgui_state.h"
#include "gui/qzgui_texturecache.h"
#include "gui/qzguiaction.h"
#include "gui/qzguiframe.h"
#include "gui/qzguiiconframe.h"
#include "gui/qzguipulldownselector.h"
#include "gui/qzguiquicklaunch.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_menucommands.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

namespace
{
constexpr char kSource[] = __FILE__;
constexpr char kContext[] = "qzquickpopup";

// clang-format off
qzlocalizedtext s_Texts[] = {
    {kSource, kContext, "none", u"Aircraft"},    {kSource, kContext, "none", u"Second Aircraft"},
    {kSource, kContext, "none", u"Scenery"},     {kSource, kContext, "none", u"Settings"},
    {kSource, kContext, "none", u"Wind"},        {kSource, kContext, "none", u"Conditions"},
    {kSource, kContext, "none", u"Camera Mode"}, {kSource, kContext, "none", u"Instruments"},
    {kSource, kContext, "none", u"Info Windows"}, {kSource, kContext, "none", u"Recording Center"},
    {kSource, kContext, "none", u"Reposition"},  {kSource, kContext, "none", u"Launch"},
    {kSource, kContext, "none", u"Vario"},       {kSource, kContext, "none", u"Switch Pano"},
    {kSource, kContext, "none", u"Help"},        {kSource, kContext, "none", u""},
    {kSource, kContext, "none", u""},            {kSource, kContext, "none", u""},
    {kSource, kContext, "none", u""},
};

// clang-format on

enum text : int
{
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

template <typename F> void OnClick(qzguiobject* item, F&& callback)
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

qzsimplayer& Pilot(void* pilot)
{
    return *static_cast<qzsimplayer*>(pilot);
}

void PostToggle(int32_t slot, void (*run)(void* pilot))
{
    if (slot < 0 || slot > 1)
    {
        return;
    }
    if (qzsimplayer* pilot = qzsim::GetPlayer(slot))
    {
        qzsimgui::PostCallPtr(run, pilot);
    }
}

template <qzsim_commandhost::infowindow Window> void ToggleWindow(void* pilot)
{
    qzsim::GetCommandHost().ToggleInfoWindow(Pilot(pilot), Window);
}

void BindChoices(qzguiquicklaunch& bar, void (*const (&actions)[4])())
{
    for (int i = 0; i < 4; ++i)
    {
        if (actions[i] != nullptr)
        {
            OnClick(bar.GetChoice(i), actions[i]);
        }
    }
}
} // namespace

namespace qzsimgui
{
qzguiquicklaunch* CreateQuickLaunchBar()
{
    auto* root = static_cast<qzguiframe*>(qzgui_Root);
    if (root == nullptr)
    {
        return nullptr;
    }
    qzgui_LoadComplexTexture(qzstring("menu/quicklaunch.png"), 0);
    auto* bar = new qzguiquicklaunch;
    qzguiquicklaunch& ring = *bar;

    OnClick(AddNamedIcon(ring, qzstring("load_model"), kAircraft), [] { menucommands::OpenAircraftPicker(0); });
    qzguiitem* second = AddNamedIcon(ring, qzstring("load_model2"), kSecondAircraft);
    OnClick(second, [] { menucommands::OpenAircraftPicker(1); });
    menucommands::AddSessionLocked(second);
    qzguiitem* scenery = AddNamedIcon(ring, qzstring("load_scenery"), kScenery);
    OnClick(scenery, [] { menucommands::OpenSceneryPicker(); });
    menucommands::AddSessionLocked(scenery);
    qzguiitem* settings = AddNamedIcon(ring, qzstring("settings"), kSettings);
    OnClick(settings, [] { OpenSettingsAtTab(settingstab::simulation); });
    menucommands::AddSessionLocked(settings);
    qzguiitem* wind = AddNamedIcon(ring, qzstring("wind"), kWind);
    OnClick(wind, [] { OpenSettingsAtTab(settingstab::wind); });
    menucommands::AddConditions(wind);
    qzguiitem* conditions = AddNamedIcon(ring, qzstring("conditions"), kConditions);
    OnClick(conditions, [] { OpenSettingsAtTab(settingstab::conditions); });
    menucommands::AddConditions(conditions);

    qzgui_FillFourChoicePopup(qzstring("camera_mode"), s_Texts[kCameraMode].GetText());
    static void (*const camera[4])() = {
        [] { PostWithPlayer1([](void* pilot) { Pilot(pilot).MoveViewerToModel(); }); },
        [] { PostWithPlayer1([](void* pilot) { Pilot(pilot).SelectFollowView(); }); },
        [] { PostWithPlayer1([](void* pilot) { Pilot(pilot).SelectAroundView(); }); },
        [] { PostWithPlayer1([](void* pilot) { Pilot(pilot).SelectNextListView(); }); },
    };
    BindChoices(ring, camera);

    qzgui_FillFourChoicePopup(qzstring("instruments"), s_Texts[kInstruments].GetText());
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
    OnClick(recording, [] { menucommands::OpenRecordingCentre(); });
    menucommands::AddSessionLocked(recording);

    root->AddChild(bar, 0, {}, 1);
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
    PostToggle(slot, &ToggleWindow<qzsim_commandhost::infowindow::radio>);
}

void PostToggleModelFunctions(int32_t slot)
{
    PostToggle(slot, &ToggleWindow<qzsim_commandhost::infowindow::model_functions>);
}

void PostToggleSpeed(int32_t slot)
{
    PostToggle(slot, &ToggleWindow<qzsim_commandhost::infowindow::speed>);
}
} // namespace qzsimgui
