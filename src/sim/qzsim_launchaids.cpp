/*
 * Couples aircraft to the scene's auxiliary models (rope, winch, pulley, hand launcher) and
 * uncouples them again. A coupling has three parts that must stay in step: links between model
 * components, the attachment flags on each aircraft, and the visibility and in-use fields of the
 * aid. GliderTow sorts out the roles, clears earlier aids and places both aircraft before
 * ConnectTowRope links the rope; RemoveLaunchAids undoes couplings by the aircraft's flags.
 * DynamicSoaringStart turns a named wind setting into a posted SetWind. The class at the end
 * answers the reset services with these functions, the pilot and the two hosts.
 */
#include "sim/qzsim_launchaids.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/threads/qzcommandqueue.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/model/qzmodel_crosslink.h"
#include "physics/model/qzuniverse.h"
#include "physics/signal/receiver.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/gui/qzguiviewwindow_vario.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_inputhost.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "world/start_position.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* kLaunchAidsTextContext = "simcommand";

QZ_LOCALIZED_TEXT(s_GliderNotSuitable, kLaunchAidsTextContext, "ML_GliderNotSuitable",
                  "Glider not suitable for towing!");
QZ_LOCALIZED_TEXT(s_TowerNotSuitable, kLaunchAidsTextContext, "ML_TowerNotSuitable", "No suitable towing aircraft!");
QZ_LOCALIZED_TEXT(s_TowPositionHint, kLaunchAidsTextContext, "ML_TowPositionHint",
                  "Resetting aircraft to standard tow position.");
QZ_LOCALIZED_TEXT(s_TowHintConnected, kLaunchAidsTextContext, "ML_TowHintConnected", "Aircraft connected.");
QZ_LOCALIZED_TEXT(s_NoTowPositionHint, kLaunchAidsTextContext, "ML_NoTowPositionHint",
                  "Scenery has no towing position.");
QZ_LOCALIZED_TEXT(s_WindSpeedChange, kLaunchAidsTextContext, "TextWindSpeedChange", "Changing wind speed to ");
QZ_LOCALIZED_TEXT(s_WindDirectionChange, kLaunchAidsTextContext, "TextWindDirectionChange",
                  "Changing wind direction to ");
QZ_LOCALIZED_TEXT(s_WindVariationChange, kLaunchAidsTextContext, "TextWindVariationChange",
                  "Changing wind variation to ");
QZ_LOCALIZED_TEXT(s_WindTurbulenceChange, kLaunchAidsTextContext, "TextWindTurbulenceChange",
                  "Changing turbulence to ");
QZ_LOCALIZED_TEXT(s_WindThermalsChange, kLaunchAidsTextContext, "TextWindThermalsChange", "Changing thermals to ");

const qzvector4d kErrorColour{1.0, 0.1, 0.1, 1.0};
const qzvector4d kSuccessColour{0.1, 1.0, 0.1, 1.0};
constexpr double kMessageSeconds = 6.0;
// Tested as a single bit of model_flags, so the other flags have no say in who is the glider and
// who the tower.
constexpr int32_t kGliderFlag = 0x8;

qzsim_main* Main()
{
    return qzsim_main::GetCurrent();
}

// Accepts a null pilot, so results of GetPlayer and entries of the active list can be passed in
// unchecked.
qzscenemodel* Aircraft(qzsimplayer* pilot)
{
    return pilot != nullptr ? qzsim::GetSceneAircraft(*pilot) : nullptr;
}

bool IsGlider(const qzscenemodel& aircraft)
{
    return (aircraft.model_flags & kGliderFlag) != 0;
}

// Visibility and the active field change together, so a hidden aid is inactive as well. A null
// model is ignored, which lets callers pass GetAuxiliaryModel's result straight in.
void Show(qzscenemodel* model, bool on)
{
    if (model != nullptr)
    {
        model->SetVisible(on ? 1 : 0);
        model->active = on ? 1 : 0;
    }
}

// Works on the links of this one model only. Flags, visibility and the in-use fields are left to
// the caller, who has to bring them in line.
void Unlink(qzscenemodel* model)
{
    if (model != nullptr && model->model != nullptr)
    {
        qzmodel_RemoveLinks(model->model);
    }
}

// The aid's component reference at path pointed at the component called name in target.
bool Link(qzscenemodel& aid, const char* path, qzscenemodel& target, const char* name)
{
    // Both physics models are tested first because the target's is dereferenced for the call.
    // False therefore means a missing model or a refused link, and ConnectTowRope takes either as
    // the sign to try the next hook.
    return aid.model != nullptr && target.model != nullptr &&
           aid.model->LinkObjectProperty(qzstring::ConstructFromChars(256, path), *target.model,
                                         qzstring::ConstructFromChars(256, name));
}

void SetValue(qzscenemodel& model, const char* path, double value)
{
    if (model.model != nullptr)
    {
        model.model->SetValue(qzstring::ConstructFromChars(256, path), value);
    }
}

// The post-link initialisation: each component takes up what it is linked to now.
void RefreshComponents(qzscenemodel& model)
{
    for (qzuniverse* component : model.components)
    {
        if (component != nullptr)
        {
            component->Refresh();
        }
    }
}

// Takes a slot, not a pilot: a slot without a player drops the text silently.
void ShowMessage(int32_t slot, const qzstring& text, const qzvector4d& colour)
{
    if (qzsimplayer* pilot = qzsim::GetPlayer(slot))
    {
        qzsim::GetResetServices().ShowConsoleMessage(*pilot, text, colour, kMessageSeconds);
    }
}

// The refused aircraft's own role picks the text: a glider gets the glider text, any other
// aircraft the one about the towing aircraft.
const qzstring& Unsuitable(const qzscenemodel& aircraft)
{
    return IsGlider(aircraft) ? s_GliderNotSuitable.GetText() : s_TowerNotSuitable.GetText();
}

double Distance(const qzvector3d& a, const qzvector3d& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

double RopeLength()
{
    // A default-constructed settings object supplies the length when there is no configuration, so
    // callers get a value in either case.
    double length = qzsettings_sim().rope_length;
    if (module_config* config = qzsim::GetConfig())
    {
        // The lambda copies just the one number out, so no reference into the configuration
        // outlives the read.
        config->Read([&length](const qzsettings_sim& settings) { length = settings.rope_length; });
    }
    return length;
}

// Both flags must fall together. IsLaunchPrepared tests winch_started before anything else, so a
// leftover 1 would make it answer false even for an aircraft in the hand launcher.
void ClearWinchFlags(qzscenemodel& aircraft)
{
    aircraft.winch_attached = 0;
    aircraft.winch_started = 0;
}
} // namespace

namespace qzsim
{
qzscenemodel* GetSceneAircraft(const qzsimplayer& pilot)
{
    const qzsim_main* main = Main();
    // A negative id is how a pilot without an aircraft is marked; LoadModel sets -1 when nothing
    // could be loaded.
    if (main == nullptr || main->scene == nullptr || pilot.GetAircraftId() < 0)
    {
        return nullptr;
    }
    return main->scene->FindModel(pilot.GetAircraftId());
}

qzscenemodel* GetAuxiliaryModel(int32_t index)
{
    const qzsim_main* main = Main();
    // The range check comes before the array access, so any integer may be passed as index.
    if (main == nullptr || index < 0 || index >= qzsim_main::kAuxiliaryModelCount)
    {
        return nullptr;
    }
    qzscenemodel* model = main->auxiliary_models[index].model;
    return model != nullptr && model->model != nullptr ? model : nullptr;
}

bool IsLaunchPrepared(const qzsimplayer& pilot)
{
    const qzscenemodel* aircraft = GetSceneAircraft(pilot);
    // A pulling winch rules out the rest. Otherwise the launcher counts until its launch has
    // started, the winch for as long as it is attached: launcher_attached 1 with launch_started 1
    // and no winch gives false.
    return aircraft != nullptr && aircraft->winch_started == 0 &&
           ((aircraft->launcher_attached != 0 && aircraft->launch_started == 0) || aircraft->winch_attached != 0);
}

int32_t CountReceivers(const qzscenemodel* aircraft)
{
    if (aircraft == nullptr)
    {
        return 0;
    }
    int32_t count = 0;
    for (qzuniverse* component : aircraft->components)
    {
        count += qzuniverse_As<receiver>(component) != nullptr ? 1 : 0;
    }
    return count;
}

// Links Hook0 to the first aircraft and Hook1 to the second. The tow flags, the length and the
// visibility are touched only once both ends hold, so a refused tow leaves neither aircraft newly
// marked.
bool ConnectTowRope(qzscenemodel* first, qzscenemodel* second)
{
    qzscenemodel* line = GetAuxiliaryModel(qzsim_main::kRope);
    if (line == nullptr || first == nullptr || second == nullptr)
    {
        return false;
    }
    const auto linkEnd = [line](const char* end, qzscenemodel& aircraft) {
        // Evaluation stops at the first link that succeeds, so the winch hook is tried only after
        // the tow hook refused, and only on a glider. A tower without a tow hook is refused.
        return Link(*line, end, aircraft, "TowHook") || (IsGlider(aircraft) && Link(*line, end, aircraft, "WinchHook"));
    };
    // Both ends are tried before either result is tested, so when both refuse, each pilot gets a
    // text of their own.
    const bool firstLinked = linkEnd("TheRope.Hook0", *first);
    const bool secondLinked = linkEnd("TheRope.Hook1", *second);
    if (!firstLinked || !secondLinked)
    {
        // Half a rope is no tow: the end that did link lets go again.
        Unlink(line);
        if (!firstLinked)
        {
            // Slot 0 stands for the first argument and slot 1 for the second. Callers therefore
            // have to pass the aircraft in pilot order, not as glider and tower.
            ShowMessage(0, Unsuitable(*first), kErrorColour);
        }
        if (!secondLinked)
        {
            ShowMessage(1, Unsuitable(*second), kErrorColour);
        }
        return false;
    }
    first->tow_attached = 1;
    second->tow_attached = 1;
    // The least length the rope has to cover: the distance between the aircraft, or both diameters
    // together if that is more. Radii 1 and 2 at a distance of 4 give max(4, 6) = 6.
    const double span =
        std::max(Distance(first->state.position, second->state.position), 2.0 * first->radius + 2.0 * second->radius);
    const double setting = RopeLength();
    // A setting that covers the span is used as it is; a shorter one gives way to the span plus
    // one percent, so the rope does not start out taut. For a span of 30, a setting of 50 stays
    // 50, while 20 becomes 30.3.
    SetValue(*line, "TheRope.SetTotalLength", setting >= span ? setting : 1.01 * span);
    Show(line, true);
    // Has to follow the linking, because the components take up the links they find at this
    // moment.
    RefreshComponents(*line);
    ShowMessage(0, s_TowHintConnected.GetText(), kSuccessColour);
    return true;
}

// The checks up to the choice of the start position return before any aid is touched, so a refused
// command leaves an attached winch, launcher or rope as it was.
void GliderTow()
{
    qzsimplayer* pilots[2] = {GetPlayer(0), GetPlayer(1)};
    qzscenemodel* aircraft[2] = {Aircraft(pilots[0]), Aircraft(pilots[1])};
    // The order of the tests matters: a missing pilot shows up as a null aircraft, so the pilots
    // are dereferenced only after both aircraft are known to exist. Both followed models are
    // needed further down for the placing.
    if (aircraft[0] == nullptr || aircraft[1] == nullptr || pilots[0]->GetAircraft() == nullptr ||
        pilots[1]->GetAircraft() == nullptr || CountReceivers(aircraft[0]) <= 0 || CountReceivers(aircraft[1]) <= 0)
    {
        return;
    }
    const bool gliders[2] = {IsGlider(*aircraft[0]), IsGlider(*aircraft[1])};
    if (gliders[0] && gliders[1])
    {
        ShowMessage(0, s_TowerNotSuitable.GetText(), kErrorColour);
        return;
    }
    // Two aircraft without the glider flag end the command without a text; only the pair of
    // gliders gets one.
    if (!gliders[0] && !gliders[1])
    {
        return;
    }
    // g is the glider's slot and 1 - g the tower's: with the glider in slot 1, g is 1 and the
    // tower is slot 0.
    const int32_t g = gliders[0] ? 0 : 1;
    qzsimplayer& glider = *pilots[g];
    qzsimplayer& tower = *pilots[1 - g];
    qzscenemodel& gliderModel = *aircraft[g];
    qzscenemodel& towerModel = *aircraft[1 - g];
    // Only the glider selects a start; the tower takes over the same one below, so that both stand
    // at one tow place.
    if (!glider.SelectStartPosition(start_position::kTow, 1, true) || glider.GetStartPosition() == nullptr)
    {
        ShowMessage(0, s_NoTowPositionHint.GetText(), kErrorColour);
        return;
    }
    // Both aircraft shed their aids before the new link, so neither can be on the rope and on a
    // winch or launcher at once.
    RemoveLaunchAids(&gliderModel);
    RemoveLaunchAids(&towerModel);
    if (qzsim_main* main = Main())
    {
        // RemoveLaunchAids goes by the flags of these two aircraft, so a launcher that neither of
        // them was attached to is still showing at this point and is hidden here.
        Show(GetAuxiliaryModel(qzsim_main::kLauncher), false);
        Show(main->winch_in_use, false);
        main->launcher_in_use = 0;
    }

    const start_position& start = *glider.GetStartPosition();
    tower.SetStartPosition(&start);
    tower.ResetViewerPosition(tower.GetViewerPosition());

    // The larger of a clearance from the radii and nine tenths of the rope. Radii 1 (glider) and
    // 1.5 (tower) with a rope of 50 give max(3.5, 45) = 45, which is also the greatest distance at
    // which standing aircraft are left where they are.
    const double spacing = std::max(2.0 * gliderModel.radius + towerModel.radius, 0.9 * RopeLength());
    const qzmatrix3d heading = qzmatrix3d::FromAxisAngle(start.acft_angle, qzvector3d{0.0, 0.0, 1.0});
    // The first row of the rotation is the direction the start faces. The turn is about the
    // vertical axis only, so its z part is zero and the way to the tower's place is level.
    const qzvector3d forward{heading.m[0], heading.m[1], heading.m[2]};
    const qzvector3d towPlace{start.acft_position.x + 2.0 * spacing * forward.x,
                              start.acft_position.y + 2.0 * spacing * forward.y, start.acft_position.z};
    qzsim_followedmodel& gliderFollowed = *glider.GetAircraft();
    qzsim_followedmodel& towerFollowed = *tower.GetAircraft();
    const auto speed = [](const qzvector3d& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
    // Aircraft that already stand close together are tied up without being moved. The tower may
    // roll a little faster than the glider: 1.5 passes for the tower, but the same speed on the
    // glider has both placed anew.
    const bool ready = gliderFollowed.HasGroundContact() && towerFollowed.HasGroundContact() &&
                       speed(gliderFollowed.GetVelocity()) <= 1.0 && speed(towerFollowed.GetVelocity()) <= 2.0 &&
                       Distance(gliderFollowed.GetPosition(), towerFollowed.GetPosition()) <= spacing;
    if (!ready)
    {
        // Both aircraft get the start's heading and no velocity, so they begin the tow lined up
        // and at rest.
        const auto placeOnGround = [&heading](qzsimplayer& pilot, qzsim_followedmodel& followed, const qzvector3d& at)
        {
            qzsim_groundmodel ground;
            followed.GetGroundModel(ground);
            const qzmatrix4d pose = qzsim::MakePose(heading, at);
            qzmatrix4d placed = pose;
            qzsim::PlaceModelOnGround(ground, pose, placed);
            pilot.PlaceModel(placed, qzvector3d{}, qzvector3d{}, false);
        };
        placeOnGround(tower, towerFollowed, towPlace);
        placeOnGround(glider, gliderFollowed, start.acft_position);
        glider.ResetViewerPosition(glider.GetViewerPosition());
    }
    // Runs after the placing because the rope's length is worked out from the positions found
    // there. The array is in slot order, as the error texts need it.
    ConnectTowRope(aircraft[0], aircraft[1]);
}

void ReleaseWinch()
{
    qzsim_main* main = Main();
    if (main == nullptr || main->winch_in_use == nullptr)
    {
        return;
    }
    // Unlinking and hiding need the pointer, so it is cleared after them; once it is null, a
    // further call returns at the test above.
    Unlink(main->winch_in_use);
    Show(main->winch_in_use, false);
    main->winch_in_use = nullptr;
    const active_players active = GetActivePlayers();
    // Nothing records here which pilot was on the winch, so the flags of all active aircraft are
    // cleared.
    for (int32_t i = 0; i < active.count; ++i)
    {
        if (qzscenemodel* aircraft = Aircraft(active.players[i]))
        {
            ClearWinchFlags(*aircraft);
        }
    }
}

// Each block is guarded by the aircraft's own flag for that aid and clears it, so a second call
// finds nothing left to undo.
void RemoveLaunchAids(qzscenemodel* aircraft)
{
    qzsim_main* main = Main();
    if (aircraft == nullptr || main == nullptr)
    {
        return;
    }
    if (main->winch_in_use != nullptr && aircraft->winch_attached != 0)
    {
        Unlink(main->winch_in_use);
        Show(main->winch_in_use, false);
        Show(GetAuxiliaryModel(qzsim_main::kPulley), false);
        main->winch_in_use = nullptr;
        ClearWinchFlags(*aircraft);
    }
    qzscenemodel* launcher = GetAuxiliaryModel(qzsim_main::kLauncher);
    if (launcher != nullptr && aircraft->launcher_attached != 0)
    {
        Unlink(launcher);
        Show(launcher, false);
        main->launcher_in_use = 0;
        aircraft->launcher_attached = 0;
        aircraft->launch_started = 0;
    }
    qzscenemodel* line = GetAuxiliaryModel(qzsim_main::kRope);
    if (line != nullptr && aircraft->tow_attached != 0)
    {
        // Links are dropped on both sides here, the aircraft's own as well as the rope's; the
        // winch and launcher blocks unlink only the aid.
        Unlink(aircraft);
        Unlink(line);
        aircraft->tow_attached = 0;
        Show(line, false);
    }
}

void DynamicSoaringStart(qzsimplayer& pilot)
{
    if (!pilot.SelectStartPosition(start_position::kDynamicSoaring, 1, true) || pilot.GetStartPosition() == nullptr)
    {
        return;
    }
    // Copied before the reset, so the search below does not depend on what the reset does with the
    // start position.
    const qzstring name = pilot.GetStartPosition()->dynamic_soaring_name;
    pilot.ResetToStartPosition(pilot.GetViewerPosition());
    // Held as direction, speed, turbulence, variation, thermals, height. These defaults are posted
    // as they stand when there is no scenery or no setting of that name: no wind, no thermals,
    // height 4000.
    double values[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 4000.0};
    if (const qzscenery* scenery = GetScenery())
    {
        for (const wind_setting& setting : scenery->wind_settings)
        {
            // The first setting with the name wins; later duplicates are not looked at.
            if (setting.name == name)
            {
                values[0] = setting.direction;
                values[1] = setting.speed;
                values[2] = setting.turbulence;
                values[3] = setting.variation;
                values[4] = setting.thermals;
                values[5] = setting.thermals_max_height;
                break;
            }
        }
    }
    // The command takes them in its own order: speed, direction, variation, turbulence, thermals, height.
    const double posted[6] = {values[1], values[0], values[3], values[2], values[4], values[5]};
    // The change goes through the command queue instead of a direct call. A setting with direction
    // 90, speed 8, turbulence 2 and variation 5 is posted as 8, 90, 5, 2.
    GetCommandQueue().PostConditions(&SetWind, posted);
}

// All six arguments are doubles, so the compiler cannot catch a swapped pair; whoever posts this
// command has to keep to the order.
void SetWind(double speed, double direction, double variation, double turbulence, double thermals,
             double thermalMaxHeight)
{
    qzsceneryconditions& conditions = GetSettings().conditions;
    conditions.wind_direction = direction;
    conditions.wind_speed = speed;
    conditions.wind_turbulence = turbulence;
    conditions.wind_variation = variation;
    conditions.wind_thermals = thermals;
    conditions.wind_thermal_max_height = thermalMaxHeight;
    // The conditions are written first and then applied to the scenery; without one they are just
    // stored.
    if (qzscenery* scenery = GetScenery())
    {
        scenery->ApplyConditionsWind();
    }
}
} // namespace qzsim

bool qzsim_launchaids::SetUpWinch(qzsimplayer& pilot, const start_position& start)
{
    return pilot.SetupWinch(start);
}

bool qzsim_launchaids::HasLaunchAids(const qzsimplayer& pilot) const
{
    const qzscenemodel* aircraft = qzsim::GetSceneAircraft(pilot);
    return aircraft != nullptr &&
           (aircraft->winch_attached != 0 || aircraft->launcher_attached != 0 || aircraft->tow_attached != 0);
}

void qzsim_launchaids::RemoveLaunchAids(qzsimplayer& pilot)
{
    qzsim::RemoveLaunchAids(qzsim::GetSceneAircraft(pilot));
}

// Frees the launcher from every active pilot's aircraft, where RemoveLaunchAids deals with one.
// The model stays visible, since hiding it is a separate call.
void qzsim_launchaids::FreeLauncher()
{
    qzscenemodel* launcher = qzsim::GetAuxiliaryModel(qzsim_main::kLauncher);
    if (launcher == nullptr)
    {
        return;
    }
    Unlink(launcher);
    if (qzsim_main* main = Main())
    {
        main->launcher_in_use = 0;
    }
    const qzsim::active_players active = qzsim::GetActivePlayers();
    for (int32_t i = 0; i < active.count; ++i)
    {
        if (qzscenemodel* aircraft = Aircraft(active.players[i]))
        {
            aircraft->launcher_attached = 0;
            aircraft->launch_started = 0;
        }
    }
}

void qzsim_launchaids::PlaceLauncher(const qzmatrix4d& pose)
{
    if (qzscenemodel* launcher = qzsim::GetAuxiliaryModel(qzsim_main::kLauncher))
    {
        // Elements 12 to 14 of the pose are its translation; the rotation is extracted separately.
        launcher->SetPose(qzvector3d{pose.m[12], pose.m[13], pose.m[14]}, qzsim::GetPoseRotation(pose));
    }
}

bool qzsim_launchaids::AttachToLauncher(qzsimplayer& pilot)
{
    pilot.AttachHandLauncher();
    const qzscenemodel* aircraft = qzsim::GetSceneAircraft(pilot);
    // Success is read back from the flag on the scene's aircraft, so a pilot without an aircraft
    // gives false.
    return aircraft != nullptr && aircraft->launcher_attached != 0;
}

void qzsim_launchaids::HideLauncher()
{
    Show(qzsim::GetAuxiliaryModel(qzsim_main::kLauncher), false);
}

void qzsim_launchaids::ShowConsoleMessage(qzsimplayer& pilot, const qzstring& text, const qzvector4d& colour,
                                          double seconds)
{
    qzsim::GetInputHost().ShowConsoleMessage(pilot.GetSlot(), text, colour, seconds);
}

void qzsim_launchaids::ClearFlightTimer(qzsimplayer& pilot)
{
    // The cast gives null for a missing window as well as for one of another class, so both cases
    // are skipped by the one test.
    if (auto* vario = dynamic_cast<qzguiviewwindow_vario*>(qzsimview::GetWindow(pilot.GetSlot(), qzsimview::kVario)))
    {
        vario->ClearFlightTimer();
    }
}

void qzsim_launchaids::RefreshMenu()
{
    qzsim::GetCommandHost().RefreshMenuState();
}

void qzsim_launchaids::ResetControllerSwitches(qzsimplayer& pilot, bool airborne)
{
    if (qzcontrollers_pilot* controlled = qzcontrollers_GetPilot(pilot.GetSlot()))
    {
        qzcontrollers_reset_switches(*controlled, airborne);
    }
}
