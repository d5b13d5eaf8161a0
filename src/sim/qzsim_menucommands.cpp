/*
 * Carries out what the menus, windows and posted commands ask for: a call changes the settings
 * record or a pilot and, where a menu shows the result, ends in the command host's menu refresh.
 * Pilots are looked up by slot on each call, and an empty slot ends the command early. Loading a
 * scenery first takes the pilots' start positions away, because they belong to the old scenery,
 * and then places the flying pilots again inside the renderer's loading bracket. Conditions go
 * into the settings and, as cloud layers, to the command host.
 */
#include "sim/qzsim_menucommands.h"

#include "core/sys/qzsysdebug.h"
#include "graphics/procedural/smokegraphics.h"
#include "renderer/qzrenderer.h"
#include "shell/module_config.h"
#include "shell/qzapplication.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_inputhost.h"
#include "sim/qzsim_launchaids.h"
#include "sim/qzsim_loadmodel.h"
#include "sim/qzsim_mousesteering.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/views/qzview.h"
#include "world/qzscenery.h"
#include "world/qzscenery_shaderfactory.h"
#include "world/qzsceneryconditions.h"
#include "world/qzsim_scenery.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kLeastCloudDensity = 0.1;
constexpr double kCumulusExtent = 60000.0; // m, kinds 2 and 5
constexpr double kCirrusExtent = 50000.0;  // m, kind 0

// Layer kinds of the sky, in the order the record lists its pairs.
constexpr int32_t kCumulus = 2;
constexpr int32_t kCumulusMediocris = 5;
constexpr int32_t kCirrus = 0;

// m: the heights the Conditions page offers. Records made before heights were metres hold fractions below 1, which
// would put the clouds on the ground; a layer stays inside its page's range.
constexpr double kCumulusLowest = 500.0;
constexpr double kCumulusHighest = 5000.0;
constexpr double kCirrusLowest = 7000.0;
constexpr double kCirrusHighest = 12000.0;

void RefreshHostMenus()
{
    qzsim::GetCommandHost().RefreshMenuState();
}

// Hands the change to the shell configuration, which runs it on its settings. Without a
// configuration nothing is written and the switch keeps its value; the callers still refresh the
// menus.
template <typename Write> void WriteShellSwitch(Write&& write)
{
    if (module_config* config = qzsim::GetConfig())
    {
        config->Write(write);
    }
}

// Appends at layers.count without comparing it with kMaximum, so a record that starts empty takes
// at most three calls, which is what BuildCloudLayers makes. A cumulus height of 0.4 from an old
// record ends up at 500 m, and a cirrus height of 15000 at 12000 m.
void AddLayer(qzsim_cloudlayers& layers, int32_t kind, double density, double height, double extent)
{
    // NaN fails the comparison, so a density that is not a number counts as none; a height that is not a number
    // places nothing.
    if (!(density > kLeastCloudDensity) || std::isnan(height))
    {
        return;
    }
    // Both cumulus kinds share one height range; only kind 0 gets the high one.
    const bool cirrus = kind == kCirrus;
    qzsim_cloudlayer& layer = layers.layers[layers.count++];
    layer.kind = kind;
    layer.height =
        std::clamp(height, cirrus ? kCirrusLowest : kCumulusLowest, cirrus ? kCirrusHighest : kCumulusHighest);
    layer.extent_x = extent;
    layer.extent_y = extent;
    layer.density = density;
}

// Where the virtual grid goes: the active camera, else where the pilot stands.
qzvector3d GridPoint(const qzsimplayer& pilot)
{
    const qzview* view = pilot.GetActiveView();
    return view != nullptr ? view->position : pilot.GetViewerPosition();
}

// The renderer's loading bracket: uploads made meanwhile are finished at its end.
class loading_bracket
{
public:
    // The renderer is remembered here so that the begin and the end go to the same one even if the
    // current renderer changes in between. With no renderer both ends do nothing.
    loading_bracket()
        : m_Renderer(qzrenderer::GetCurrent())
    {
        if (m_Renderer != nullptr)
        {
            m_Renderer->gl_StagingBuffersBegin(m_Renderer->GetSharedObject());
        }
    }

    ~loading_bracket()
    {
        if (m_Renderer != nullptr)
        {
            m_Renderer->gl_StagingBuffersEnd(m_Renderer->GetSharedObject());
        }
    }

    // A copy would run the destructor twice and end the bracket once more than it was begun.
    loading_bracket(const loading_bracket&) = delete;
    loading_bracket& operator=(const loading_bracket&) = delete;

private:
    qzrenderer* m_Renderer;
};
} // namespace

namespace qzsim
{
void RequestQuit()
{
    if (qzapplication* application = qzapplication::GetInstance())
    {
        application->RequestExit(qzapplication::kQuit);
    }
}

void BackToMainMenu()
{
    // Only a running mouse steering is ended, and that before the flight is left; other input
    // states stay as they are.
    if (GetInput().input_state == qzsim_inputstate::kSteering)
    {
        EndMouseSteering();
    }
    GetCommandHost().LeaveFlight();
}

bool LoadPlayerAircraft(int32_t slot, bool keepPose)
{
    qzsimplayer* pilot = GetPlayer(slot);
    if (pilot == nullptr)
    {
        return false;
    }
    // Only the result 2 leaves pilot and viewer where they are. Any other result places them at a
    // start position, even when keepPose was asked for.
    if (LoadModel(*pilot, keepPose) != 2)
    {
        pilot->SelectStartPosition(0, 1, true);
        pilot->ResetToStartPosition(pilot->GetViewerPosition());
    }
    // The aircraft is tested as well as the slot, so a load that leaves slot 1 empty does not
    // count as a second pilot. A split already chosen, 1 or 2, is kept; only 0 becomes 2.
    if (slot == 1 && pilot->GetAircraft() != nullptr)
    {
        SetActivePlayerCount(2);
        int32_t& split = GetSettings().splitscreen;
        if (split == 0)
        {
            split = 2;
        }
    }
    RefreshHostMenus();
    // Reached whether or not the load produced an aircraft, so the load screen does not stay up
    // after a failed one.
    GetAircraftHost().EndLoadScreen();
    return true;
}

bool LoadScenery(const qzstring& name)
{
    // Checked before anything is touched: a refused name leaves the start positions and the loaded
    // scenery as they were.
    if (!IsPlainName(name))
    {
        qzsysdebug::Debug(true, "sim", "scenery name '%s' is not a plain folder name; the scenery stays\n", name);
        return false;
    }
    // Taken before the load, so the pilots placed afterwards are those that were flying when the
    // command came.
    const active_players active = GetActivePlayers();
    {
        // The inner block sets the bracket's end: the load, the placing of the pilots and the menu
        // refresh all lie inside it, and the uploads are finished before the function returns.
        const loading_bracket bracket;
        // Start positions live in the scenery, which the load replaces.
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            // Both slots are cleared, not just the flying pilots, since any pointer into the old
            // scenery would dangle after the load.
            if (qzsimplayer* pilot = GetPlayer(slot))
            {
                pilot->SetStartPosition(nullptr);
            }
        }
        qzscenery::Load(name);
        const bool vr = GetInputHost().IsVrRunning();
        for (int32_t i = 0; i < active.count; ++i)
        {
            qzsimplayer& pilot = *active.players[i];
            // The selection must come first: the start position was set to null above, and the
            // next line reads the newly chosen one.
            pilot.SelectStartPosition(0, 1, true);
            pilot.ResetPosition(pilot.GetStartPosition());
            pilot.ResetViewerPosition(pilot.GetViewerPosition());
            if (vr)
            {
                GetCommandHost().SetVRLookDirection(pilot);
            }
        }
        RefreshHostMenus();
    }
    return true;
}

void RemovePlayer2Aircraft()
{
    qzsimplayer* pilot = GetPlayer(1);
    // Both conditions are needed: a pilot object may exist in slot 1 while only one pilot is
    // flying.
    if (GetActivePlayerCount() != 2 || pilot == nullptr)
    {
        return;
    }
    // The launch aids are found through the aircraft in the scene, so they go before the model is
    // removed.
    RemoveLaunchAids(GetSceneAircraft(*pilot));
    pilot->RemovePlaybackModel();
    // The id is still needed here to name the model; it becomes -1 only afterwards.
    GetAircraftHost().RemoveSceneModel(pilot->GetAircraftId());
    pilot->SetAircraftId(-1);
    pilot->SetAircraftLoaded(false);
    pilot->DeleteRecorder();
    qzsettings_simulator& settings = GetSettings();
    qzsettings_model& choice = settings.model_settings1;
    for (qzstring* text : {&choice.model_path, &choice.model, &choice.model_geometry, &choice.model_config,
                           &choice.model_paint, &choice.model_display})
    {
        text->Clear();
    }
    settings.splitscreen = 0;
    SetActivePlayerCount(1);
    RefreshHostMenus();
}

qzsim_cloudlayers BuildCloudLayers(const qzsceneryconditions& conditions)
{
    const qzsettings_clouds& clouds = conditions.clouds;
    qzsim_cloudlayers layers;
    AddLayer(layers, kCumulus, clouds.cumulus_density, clouds.cumulus_height, kCumulusExtent);
    AddLayer(layers, kCumulusMediocris, clouds.cumulus_mediocris_density, clouds.cumulus_mediocris_height,
             kCumulusExtent);
    AddLayer(layers, kCirrus, clouds.cirrus_density, clouds.cirrus_height, kCirrusExtent);
    return layers;
}

void ApplyConditions(const qzsceneryconditions& conditions)
{
    // The settings take the record for a photo scenery too; only the cloud update depends on the
    // scenery.
    GetSettings().conditions.Assign(conditions);
    if (!IsPhotoScenery())
    {
        GetCommandHost().UpdateClouds(BuildCloudLayers(conditions));
    }
}

// The option belongs to the pilot, so the two pilots' paths switch independently.
void ToggleFlightPath(qzsimplayer& pilot)
{
    pilot.SetFlightPathOption(!pilot.GetFlightPathOption());
    RefreshHostMenus();
}

void ToggleFlightPath(int32_t slot)
{
    if (qzsimplayer* pilot = GetPlayer(slot))
    {
        ToggleFlightPath(*pilot);
    }
}

void ClearFlightPath(int32_t slot)
{
    if (qzsimplayer* pilot = GetPlayer(slot))
    {
        pilot->ClearFlightPath();
        RefreshHostMenus();
    }
}

void TogglePositionGuide(qzsimplayer& pilot)
{
    // One setting serves both pilots. It is the setting that flips, and the given pilot's line is
    // then set to the new value.
    bool& shown = GetSettings().show_position_guideline;
    shown = !shown;
    pilot.ShowGuideline(shown);
    // The L key switches it too: the menu's tick follows either way.
    RefreshHostMenus();
}

void TogglePositionGuide(int32_t slot)
{
    if (qzsimplayer* pilot = GetPlayer(slot))
    {
        TogglePositionGuide(*pilot);
    }
}

// Toggles what is actually standing rather than the setting. With the aids present but no grid
// drawn, a setting that is already true still leads to the grid being shown; without the aids the
// setting alone flips.
void ToggleVirtualGrid(int32_t slot)
{
    qzsimplayer* pilot = GetPlayer(slot);
    if (pilot == nullptr)
    {
        return;
    }
    bool& setting = GetSettings().show_virtualgrid;
    // Without the aids that draw it the setting is all there is of the grid.
    const bool standing = pilot->HasVirtualGrid() || (!pilot->HasVisualAids() && setting);
    if (standing)
    {
        pilot->HideVirtualGrid();
        setting = false;
        return;
    }
    pilot->ShowVirtualGrid(GridPoint(*pilot));
    setting = true;
}

void ToggleF3AGrid(int32_t slot)
{
    qzsimplayer* pilot = GetPlayer(slot);
    if (pilot == nullptr)
    {
        return;
    }
    bool& setting = GetSettings().show_f3agrid;
    const qzscenery* scenery = GetScenery();
    // The grid's position and angle come from the scenery, so drawing needs a loaded scenery as
    // well as the aids. When either is absent, only the setting flips.
    const bool drawable = pilot->HasVisualAids() && scenery != nullptr;
    const bool standing = pilot->HasF3AGrid() || (!drawable && setting);
    if (standing)
    {
        pilot->HideF3AGrid();
        setting = false;
        return;
    }
    if (drawable)
    {
        pilot->ShowF3AGrid(scenery->f3a_grid_position, scenery->f3a_grid_angle);
    }
    setting = true;
}

void ToggleSmoke()
{
    bool& shown = GetSettings().show_smoke;
    shown = !shown;
    if (shown)
    {
        smokegraphics_ShowAll();
    }
    else
    {
        smokegraphics_HideAll();
    }
    RefreshHostMenus();
}

void ToggleFpsDisplay()
{
    WriteShellSwitch([](qzsettings_sim& settings) { settings.graphics_show_fps = !settings.graphics_show_fps; });
    RefreshHostMenus();
}

void ToggleSunGlare()
{
    WriteShellSwitch([](qzsettings_sim& settings) { settings.vr_show_lens_flare = !settings.vr_show_lens_flare; });
    RefreshHostMenus();
}

void SetSplitscreen(int32_t mode)
{
    if (mode < 0 || mode > 2)
    {
        return;
    }
    GetSettings().splitscreen = mode;
    RefreshHostMenus();
}
} // namespace qzsim

bool qzsim_SetObjectMatrixUniform(uint8_t* uniformBuffer, const qzscenery_matrixobject& object)
{
    qzxglshader_SetUniformMat4(uniformBuffer, object.uniform_offset, object.model_matrix);
    return true;
}
