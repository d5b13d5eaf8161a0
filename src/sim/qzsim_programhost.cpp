/*
 * Builds up and tears down a simulator session step by step: main object, scene, pilots, aircraft,
 * controllers, music and windows. The host owns these objects and hands their plain addresses to
 * global registries and to the frame, so each teardown step withdraws an address before it frees
 * what lies behind it. Steps depend on earlier ones: quality and shadows need a scene, an aircraft
 * needs its pilot, placing needs the aircraft, and the windows take the main object's painter. A
 * step whose precondition is missing mostly returns without effect and does not remember the
 * request. The two flight-time tables are shared by the frame, the aircraft loader and the
 * pickers.
 */
#include "sim/qzsim_programhost.h"

#include "core/threads/qzcommandqueue.h"
#include "file/qzmusic.h"
#include "file/qzmusic_player.h"
#include "graphics/procedural/smokegraphics.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguirange.h"
#include "gui/base/qzguiwindow.h"
#include "gui/dialogs/qzguitips.h"
#include "renderer/qzrenderer.h"
#include "scene/lights/qzscene_shadow.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "shell/module_config.h"
#include "shell/qzapplication.h"
#include "sim/gui/qzeasyconfigselector.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzpicker_context.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_loadmodel.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_music.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_quality.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsim_visualaids.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/settings/qzsim_settingsfiles.h"
#include "system/qzsysinputdevice.h"
#include "system/qzsysmusic.h"
#include "system/qzsyssound.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <algorithm>

namespace
{
// Guards each index into the two-element pilot array; negative slots fail as well.
bool IsValidSlot(int32_t slot)
{
    return slot == 0 || slot == 1;
}
} // namespace

// The frame host starts without a scene, and CreateScene supplies one later. Both it and the
// aircraft services get the addresses of the same member tables, so seconds counted in flight land
// in the tables that are saved and shown by the pickers.
qzsim_programhost::qzsim_programhost(module_config* config, int32_t windowWidth, int32_t windowHeight)
    : m_Config(config)
    , m_FrameHost(config, nullptr)
    , m_ControllersHost(config)
{
    SetWindowSize(windowWidth, windowHeight);
    m_FrameHost.SetFlightTimes(&m_AircraftTimes, &m_SceneryTimes);
    m_Aircraft.SetFlightTimes(&m_AircraftTimes);
    qzsim_frame::Get().SetHost(&m_FrameHost);
}

// Tears down from the dependents to what they rest on: a pilot's aircraft before the pilot, both
// pilots before the scenery, the scene with the main object. It also covers a session that was
// ended properly or stopped halfway, since the steps skip what is already gone.
qzsim_programhost::~qzsim_programhost()
{
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        if (HasAircraft(slot))
        {
            RemoveAircraft(slot);
        }
        DestroyPilot(slot);
    }
    UnloadScenery();
    ReleaseMainObject();
    qzsim::SetMusic(nullptr);
    m_Music.reset();
    qzgui_Shutdown(); // a start-up that failed before its shutdown
    // The frame and the controller registry point at members of this object, so they must let go
    // before the members are destroyed.
    qzsim_frame::Get().SetHost(nullptr);
    qzcontrollers_SetHost(nullptr);
}

// Only stores the size for a later CreateMainObject or CreateGui; what already exists is not
// resized here. Each side falls back on its own: 1920 by 0 becomes 1920 by 768.
void qzsim_programhost::SetWindowSize(int32_t width, int32_t height)
{
    // A window not shown yet has no size; the composition target follows the window at the first frame anyway.
    m_WindowWidth = width > 0 ? width : 1024;
    m_WindowHeight = height > 0 ? height : 768;
}

void qzsim_programhost::ShowSmoke(bool show)
{
    if (show)
    {
        smokegraphics_ShowAll();
    }
    else
    {
        smokegraphics_HideAll();
    }
}

// Without a sound system the volume is dropped, not kept for later, so it has to be set again once
// one exists.
void qzsim_programhost::SetMasterVolume(double volume)
{
    if (qzsyssound* sound = qzsyssound::GetCurrent())
    {
        sound->SetMasterVolume(volume);
    }
}

void qzsim_programhost::ClearCommandQueue()
{
    qzsim::GetCommandQueue().Clear();
}

void qzsim_programhost::CreateMainObject(void* vrHolder, uint8_t hdrOption)
{
    // An earlier main object is released and withdrawn as the current one before it is freed, so
    // the global pointer does not outlive it.
    if (m_Main != nullptr)
    {
        m_Main->Release();
        qzsim_main::SetCurrent(nullptr);
        m_Main.reset();
    }
    m_Main = std::make_unique<qzsim_main>(m_WindowWidth, m_WindowHeight);
    m_Main->vr = vrHolder;
    m_Main->hdr_option = hdrOption;
    // Null when no scene exists yet; CreateScene fills it in afterwards, so the two may be created
    // in either order.
    m_Main->scene = m_Scene.get();
    qzsim_main::SetCurrent(m_Main.get());
    // The launch aids are the main object's auxiliary models: their services live as long as it does.
    qzsim::SetResetServices(&m_LaunchAids);
}

// The values are matched by position alone: 0 to 3 fill the pulse fields, 4 to 6 the padlink
// fields. The caller's array must keep this order.
void qzsim_programhost::SearchDevices(const int32_t (&usb)[kUsbValues])
{
    qzsysinputdevice::usb_settings settings;
    settings.pulse_min = usb[0];
    settings.pulse_max = usb[1];
    settings.pulse_mul = usb[2];
    settings.pulse_len = usb[3];
    settings.padlink_min = usb[4];
    settings.padlink_max = usb[5];
    settings.padlink_mul = usb[6];
    qzsysinputdevice::SearchDevices(settings);
}

// Loading and saving both choose their table here, so a name always leads to the same one. Any
// name other than the scenery's, even an unknown one, selects the aircraft table.
qzflighttimes& qzsim_programhost::GetFlightTimes(const qzstring& name)
{
    return name == qzstring("flighttime_scenery") ? m_SceneryTimes : m_AircraftTimes;
}

void qzsim_programhost::LoadFlightTimes(const qzstring& name)
{
    qzsim::LoadFlightTimes(name, GetFlightTimes(name));
}

void qzsim_programhost::SaveFlightTimes(const qzstring& name)
{
    qzsim::SaveFlightTimes(name, GetFlightTimes(name));
}

void qzsim_programhost::StartMusic()
{
    // The global pointer is cleared before the list it points to is freed, and set again only
    // after the new list is initialised.
    qzsim::SetMusic(nullptr);
    // The old list stops its song before the new one opens the device.
    m_Music.reset();
    m_Music = std::make_unique<qzmusic>(std::make_unique<qzsysmusic>());
    qzsettings_simulator& settings = qzsim::GetSettings();
    m_Music->Init(settings.music_play_mode, qzstring("music/"), qzsim::GetUserFolder().Concat(qzstring("music/")),
                  settings.music_volume, settings.music_list);
    qzsim::SetMusic(m_Music.get());
}

void qzsim_programhost::CreateScene()
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    qzrenderer_state* ctx = nullptr;
    if (renderer != nullptr)
    {
        // The scene is constructed while this command buffer is open, so the context is valid for
        // the constructor. Without a renderer the scene gets a null context and no buffer is
        // ended.
        ctx = renderer->gl_CommandBufferBegin(renderer->GetSharedObject(), &m_SceneCommands, true);
    }
    // The old scene goes after the new one exists, so the scene's current pointer never falls back to none.
    auto scene = std::make_unique<qzscene>(ctx);
    if (renderer != nullptr && ctx != nullptr)
    {
        renderer->gl_CommandBufferEnd(ctx, 0);
    }
    ReleaseScene();
    m_Scene = std::move(scene);
    if (m_Main != nullptr)
    {
        m_Main->scene = m_Scene.get();
    }
    // Has to follow ReleaseScene, which uninstalls the aircraft services and clears the frame's
    // scene pointers; in the reverse order the new scene would lose these connections.
    m_Aircraft.Install();
    m_FrameHost.SetScene(m_Scene.get());
    qzsim_frame::Get().SetScene(m_Scene.get());
}

// The values go into the current scene only, so a newly created scene needs this call again.
void qzsim_programhost::ApplyQuality(const qzsim_quality& quality)
{
    if (m_Scene == nullptr)
    {
        return;
    }
    quality.ApplyTo(m_Scene->cull_settings);
    for (int32_t i = 0; i < 3; ++i)
    {
        m_Scene->water_quality[i] = quality.water_flags[i];
    }
    m_Scene->shadow_single_map = quality.IsSingleMap();
    m_Scene->sky_impostor_density = quality.sky_impostor_density;
}

void qzsim_programhost::InitShadows(int32_t splitCount, int32_t mapSize)
{
    if (m_Scene == nullptr || m_Scene->shadow == nullptr)
    {
        return;
    }
    // A negative count would turn into a huge one in the unsigned conversion below, -1 into
    // 4294967295; it becomes 0 instead.
    m_Scene->shadow_split_count = std::max(splitCount, 0);
    m_Scene->shadow_map_size = mapSize;
    m_Scene->shadow->Init(uint32_t(m_Scene->shadow_split_count), mapSize);
}

// Replaces a pilot already in the slot. The settings are loaded last, when the new pilot is both
// registered and owned.
void qzsim_programhost::CreatePilot(int32_t slot)
{
    if (!IsValidSlot(slot))
    {
        return;
    }
    auto pilot = std::make_unique<qzsimplayer>(slot, m_Config);
    pilot->SetVisualAids(qzsim_visualaids::ForSlot(slot));
    // Registered before the assignment below frees a previous pilot, so the registry does not
    // point at a freed one in between.
    qzsim::SetPlayer(slot, pilot.get());
    m_Pilots[slot] = std::move(pilot);
    // Stays null when the loaded settings yield no start position; PlacePilot then picks one.
    const start_position* start = nullptr;
    qzsim::LoadPlayerConfig(m_Pilots[slot].get(), m_Pilots[slot]->GetConfig(), start, PlayerFilePath(slot));
    m_Pilots[slot]->SetStartPosition(start);
}

void qzsim_programhost::LoadScenery(const qzstring& name)
{
    qzscenery::Load(name);
}

// Loads a model that waits hidden and inactive until something needs it. Returns its id, or -1
// when no scene model came of the load.
int32_t qzsim_programhost::LoadHelperModel(int32_t index, const qzstring& name, const qzstring& folder)
{
    const int32_t id = qzsim::LoadHelperObject(name, name, folder, qzstring(), qzstring("sound/"));
    qzscenemodel* model = m_Aircraft.FindSceneModel(id);
    if (model == nullptr)
    {
        return -1;
    }
    model->SetVisible(0);
    model->active = 0;
    // An index outside the auxiliary table does not undo the load: the model stays in the scene
    // and its id is returned, but the main object has no entry for it.
    if (m_Main != nullptr && index >= 0 && index < qzsim_main::kAuxiliaryModelCount)
    {
        m_Main->auxiliary_models[index].model = model;
        m_Main->auxiliary_models[index].id = id;
    }
    return id;
}

// Tells whether an aircraft is chosen in the settings, not whether it is loaded; HasAircraft
// answers that.
bool qzsim_programhost::HasModelSetting(int32_t slot) const
{
    return IsValidSlot(slot) && !qzsim::GetSettings().GetModelSettings(slot).model.IsEmpty();
}

// The load's outcome is not reported here; HasAircraft shows afterwards whether the pilot got an
// aircraft.
void qzsim_programhost::LoadAircraft(int32_t slot)
{
    if (IsValidSlot(slot) && m_Pilots[slot] != nullptr)
    {
        qzsim::LoadModel(*m_Pilots[slot], false);
    }
}

// Wants both a valid id and the object itself. RemoveAircraft sets the id to -1, which alone makes
// this false.
bool qzsim_programhost::HasAircraft(int32_t slot) const
{
    return IsValidSlot(slot) && m_Pilots[slot] != nullptr && m_Pilots[slot]->GetAircraftId() >= 0 &&
           m_Pilots[slot]->GetAircraft() != nullptr;
}

void qzsim_programhost::SetPlayerCount(int32_t count)
{
    qzsim::SetActivePlayerCount(count);
}

void qzsim_programhost::RebuildControllers()
{
    // A start-up without a shutdown before it finds the previous controllers; the rebuild wants none.
    if (qzcontrollers_GetCount() > 0)
    {
        // Saving needs the live controllers, so it comes before they are destroyed.
        qzcontrollers_save_all();
        qzcontrollers_destroy_all();
    }
    // The registry asks for the pilots while it assigns controllers, so its host comes first.
    qzcontrollers_SetHost(&m_ControllersHost);
    qzcontrollers_rebuild();
    qzcontrollers_refresh_assignments();
}

// Chooses the start in this order: the pilot's own, the scenery's first, else the pilot's own
// selection. Without an aircraft nothing happens, so it belongs after LoadAircraft.
void qzsim_programhost::PlacePilot(int32_t slot, bool guide, bool grid)
{
    if (!HasAircraft(slot))
    {
        return;
    }
    qzsimplayer& pilot = *m_Pilots[slot];
    const qzscenery* scenery = qzsim::GetScenery();
    if (pilot.GetStartPosition() == nullptr)
    {
        if (scenery != nullptr && !scenery->start_positions.IsEmpty())
        {
            pilot.SetStartPosition(&scenery->start_positions[0]);
        }
        else
        {
            pilot.SelectStartPosition(0, 1, false);
        }
    }
    // Copied before the reset and handed back after it; read later, it would be whatever
    // ResetPosition left. The look direction is set last, from the final placement.
    const qzvector3d viewer = pilot.GetViewerPosition();
    pilot.ResetPosition(pilot.GetStartPosition());
    pilot.ResetViewerPosition(viewer);
    qzsim::GetCommandHost().SetVRLookDirection(pilot);
    pilot.ShowGuideline(guide);
    if (grid && pilot.GetActiveView() != nullptr)
    {
        pilot.ShowVirtualGrid(pilot.GetActiveView()->position);
    }
}

void qzsim_programhost::SaveMainSettings()
{
    qzsim::SaveMainSettings();
}

void qzsim_programhost::SaveSceneryConditions()
{
    qzsim::SaveSceneryConditions();
}

// Any slot but 0 gives the second pilot's file, so callers check the slot first.
qzstring qzsim_programhost::PlayerFilePath(int32_t slot)
{
    return qzsim::GetUserConfigFolder().Concat(qzstring(slot == 0 ? "player0.mcf" : "player1.mcf"));
}

void qzsim_programhost::SavePlayerFile(int32_t slot)
{
    if (!IsValidSlot(slot) || m_Pilots[slot] == nullptr)
    {
        return;
    }
    qzsimplayer& pilot = *m_Pilots[slot];
    const start_position* start = pilot.GetStartPosition();
    const qzscenery* scenery = qzsim::GetScenery();
    // The scenery's first start stands in for the file only; the pilot's own start stays unset.
    // Without scenery a null start is passed on.
    if (start == nullptr && scenery != nullptr && !scenery->start_positions.IsEmpty())
    {
        start = &scenery->start_positions[0];
    }
    qzsim::SavePlayerConfig(&pilot, pilot.GetConfig(), start, PlayerFilePath(slot));
}

// The pilot itself stays and can load another aircraft. The scene model is looked up by the
// pilot's id, so the id is reset only after the removal.
void qzsim_programhost::RemoveAircraft(int32_t slot)
{
    if (!IsValidSlot(slot) || m_Pilots[slot] == nullptr)
    {
        return;
    }
    m_Pilots[slot]->RemovePlaybackModel();
    m_Aircraft.RemoveSceneModel(m_Pilots[slot]->GetAircraftId());
    m_Pilots[slot]->SetAircraftId(-1);
    m_Pilots[slot]->SetAircraftLoaded(false);
}

// Does not take the aircraft out of the scene, so RemoveAircraft has to run first, while the pilot
// still knows its id. The command queue is emptied for both pilots, even when the slot is empty.
void qzsim_programhost::DestroyPilot(int32_t slot)
{
    if (!IsValidSlot(slot))
    {
        return;
    }
    // Another pilot registered in this slot in the meantime is left alone.
    if (qzsim::GetPlayer(slot) == m_Pilots[slot].get())
    {
        qzsim::SetPlayer(slot, nullptr);
    }
    // Commands still queued may name the pilot (the recording centre's seek does): the flight is over, so they go
    // with it instead of running on a freed pilot.
    qzsim::GetCommandQueue().Clear();
    m_Pilots[slot].reset();
}

void qzsim_programhost::UnloadScenery()
{
    qzsim::ReleaseScenery();
}

// A second call finds nothing left to release, so the destructor may run it after a regular
// shutdown. Services and current pointer are withdrawn only while they are still this host's.
void qzsim_programhost::ReleaseMainObject()
{
    if (&qzsim::GetResetServices() == &m_LaunchAids)
    {
        qzsim::SetResetServices(nullptr);
    }
    if (m_Main != nullptr)
    {
        m_Main->Release();
        if (qzsim_main::GetCurrent() == m_Main.get())
        {
            qzsim_main::SetCurrent(nullptr);
        }
        m_Main.reset();
    }
    // The music lives as long as the main object that holds it.
    qzsim::SetMusic(nullptr);
    m_Music.reset();
    // Last, since the main object holds a pointer to the scene until it is gone.
    ReleaseScene();
}

void qzsim_programhost::ReleaseScene()
{
    if (m_Scene == nullptr)
    {
        return;
    }
    // The scene does not own its models; whatever is left in it (launch aids a failed start-up kept) goes with it.
    while (!m_Scene->models.IsEmpty())
    {
        // The loop ends only when the list is empty, so it relies on this call taking the model
        // out: three models go as index 2, 1, 0.
        m_Scene->RemoveSceneModel(m_Scene->models[m_Scene->models.count - 1]);
    }
    if (m_Main != nullptr && m_Main->scene == m_Scene.get())
    {
        m_Main->scene = nullptr;
    }
    m_Aircraft.Uninstall();
    m_Aircraft.Clear();
    // The frame and its host drop the scene before it is freed below.
    m_FrameHost.SetScene(nullptr);
    qzsim_frame::Get().SetScene(nullptr);
    m_Scene.reset();
}

// Belongs after CreateMainObject, whose painter the windows are given; without a main object they
// get none.
void qzsim_programhost::CreateGui(bool vr, int32_t players)
{
    qzsimgui::SetScreenSize(m_WindowWidth, m_WindowHeight);
    // The pickers read the flight-time tables and the language while they are built.
    qzpicker_context& picker = qzpicker_GetContext();
    picker.aircraft_times = &m_AircraftTimes;
    picker.scenery_times = &m_SceneryTimes;
    if (m_Config != nullptr)
    {
        m_Config->Read([&picker](const qzsettings_sim& settings)
                       { picker.language = qzstring::ConstructFromBytes(settings.language); });
    }
    // The info windows' dials draw with the main object's painter.
    qzsimgui::CreateWindows(vr, m_Config, m_Main != nullptr ? m_Main->GetPainter() : nullptr);
    // The info windows reopen where the pilots left them; the second pilot's only while it flies.
    qzsimview::RestorePlayerWindowPositions(0);
    // Restored even when the second pilot does not fly, so its windows have their places if they
    // are shown later.
    qzsimview::RestorePlayerWindowPositions(1);
    qzsimview::ShowPlayerWindows(0);
    if (players >= 2)
    {
        qzsimview::ShowPlayerWindows(1);
    }
    // Models registered while the windows were built show the user's units from the start.
    qzgui_ApplyUnitSystem(qzsimgui::UsesAlternateUnits() ? 1 : 0);
}

void qzsim_programhost::StorePlayerWindowPositions(int32_t slot)
{
    qzsimview::StorePlayerWindowPositions(slot);
}

void qzsim_programhost::FinishStartup()
{
    // The menus learn the pilots, aircraft and scenery the start-up left.
    qzsimgui::RefreshMenuState();
}

void qzsim_programhost::DestroyGui()
{
    qzsimgui::DestroyWindows();
}

// Runs the installed end step of the network session; without one there is nothing to end.
void qzsim_programhost::DestroyNetwork()
{
    if (m_NetworkEnd)
    {
        m_NetworkEnd();
    }
}

// The host is withdrawn last, after the registry has finished with the controllers;
// RebuildControllers installs it again for a new start-up.
void qzsim_programhost::SaveAndDestroyControllers()
{
    qzcontrollers_save_all();
    qzcontrollers_destroy_all();
    qzcontrollers_SetHost(nullptr);
}
