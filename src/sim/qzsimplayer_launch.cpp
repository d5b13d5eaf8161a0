/*
 * Prepares and starts launches with the winch or the hand launcher, and falls back to an ordinary
 * position reset when no aid is waiting. Attaching links an aid's component to a hook on the
 * aircraft and leaves it switched off; a later ResetModel call switches it on. The stages are kept
 * in the scene aircraft's attached and started flags, which decide what the next press does. The
 * winch also depends on winch_in_use in qzsim_main, which must be set before AttachWinch or
 * StartWinch can act.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/types/qzmemberbase.h"
#include "file/qzmusic.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_crosslink.h"
#include "physics/model/qzuniverse.h"
#include "scene/models/qzscenemodel.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_launchaids.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_music.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "world/start_position.h"

// The pilot's side of the launch aids: the reset that also starts a prepared launch, the winch and the hand
// launcher. The aids themselves live in qzsim_launchaids.cpp.

namespace
{
constexpr double kLaunchSpeedFactor = 1.3; // × MinimumSpeed, the launcher's throw

// A vector property of a component ("Component.Property"); zero when the model has none of that name and type.
qzvector3d ReadVector(const qzscenemodel& model, const char* path)
{
    // The cast below relies on the type name check: a property found under the path but holding
    // another type gives the zero vector instead of being read as three doubles.
    qzuniverse* component = nullptr;
    const qzmemberbase* member = nullptr;
    if (model.model == nullptr ||
        model.model->FindComponentProperty(qzstring::ConstructFromChars(256, path), component, member) != 2 ||
        member->GetTypeName() != qzstring_u8("vector3_float64"))
    {
        return qzvector3d{};
    }
    const auto* value = static_cast<const qzvector3d*>(member->GetAddress(component));
    return value != nullptr ? *value : qzvector3d{};
}

qzvector3d RotatedBy(const qzmatrix3d& r, const qzvector3d& v)
{
    // The matrix is stored by columns, so the vector (1, 0, 0) comes out as m[0], m[1], m[2].
    // Reading it by rows would apply the inverse rotation and put hooks and winch on the wrong
    // side.
    return qzvector3d{r.m[0] * v.x + r.m[3] * v.y + r.m[6] * v.z, r.m[1] * v.x + r.m[4] * v.y + r.m[7] * v.z,
                      r.m[2] * v.x + r.m[5] * v.y + r.m[8] * v.z};
}

qzvector3d Plus(const qzvector3d& a, const qzvector3d& b)
{
    return qzvector3d{a.x + b.x, a.y + b.y, a.z + b.z};
}

void ShowAid(qzscenemodel* model, bool on)
{
    if (model != nullptr)
    {
        // Visibility and the active flag are switched together, so an aid put away is inactive as
        // well as unseen.
        model->SetVisible(on ? 1 : 0);
        model->active = on ? 1 : 0;
    }
}

void RefreshAidComponents(qzscenemodel& model)
{
    for (qzuniverse* component : model.components)
    {
        if (component != nullptr)
        {
            component->Refresh();
        }
    }
}

bool LinkAid(qzscenemodel& aid, const char* path, qzscenemodel& target, const char* name)
{
    // Both models must be loaded, since the target is dereferenced for the call. The result tells
    // the attach methods whether the aircraft has the hook they need.
    return aid.model != nullptr && target.model != nullptr &&
           aid.model->LinkObjectProperty(qzstring::ConstructFromChars(256, path), *target.model,
                                         qzstring::ConstructFromChars(256, name));
}

void SetAidValue(qzscenemodel& model, const char* path, double value)
{
    if (model.model != nullptr)
    {
        model.model->SetValue(qzstring::ConstructFromChars(256, path), value);
    }
}

qzsim_groundmodel GroundModelOf(const qzscenemodel& model)
{
    qzsim_groundmodel ground;
    ground.name = std::string(model.name.GetData(), model.name.GetLength());
    ground.position = model.state.position;
    // The scene radius serves for both sizes, the half diagonal and the radius.
    ground.half_diagonal = model.radius;
    ground.radius = model.radius;
    if (model.model != nullptr)
    {
        for (const qzvector4d& point : model.model->GetInformation().m_ContactPoints)
        {
            ground.contact_points.PushBack(point);
        }
    }
    return ground;
}

// Sets an auxiliary model down on the ground at a pose. The winch and the pulley have no contact points to rest on:
// they stand upright on the ground under the pose (or at it, without ground) rather than logging a failed placement
// at every set-up.
void PlaceOnGround(qzscenemodel& model, const qzvector3d& position, const qzmatrix3d& rotation)
{
    const qzsim_groundmodel ground = GroundModelOf(model);
    if (ground.contact_points.GetCount() < 3)
    {
        const qzsim::ground_height below = qzsim::GetGroundHeight(position, true);
        model.SetPose(qzvector3d{position.x, position.y, below.kind != 0 ? below.height : position.z}, rotation);
        return;
    }
    const qzmatrix4d pose = qzsim::MakePose(rotation, position);
    // Starting from the requested pose gives SetPose below something defined even if the placement
    // writes no result. Elements 12 to 14 hold the translation.
    qzmatrix4d placed = pose;
    qzsim::PlaceModelOnGround(ground, pose, placed);
    model.SetPose(qzvector3d{placed.m[12], placed.m[13], placed.m[14]}, qzsim::GetPoseRotation(placed));
}

double DragSpeedRatio()
{
    // A default-constructed settings object supplies the ratio for the case that there is no
    // config to read it from.
    double ratio = qzsettings_sim().drag_speed_ratio;
    if (module_config* config = qzsim::GetConfig())
    {
        config->Read([&ratio](const qzsettings_sim& settings) { ratio = settings.drag_speed_ratio; });
    }
    return ratio;
}

bool IsZero(const qzvector3d& v)
{
    // An exact comparison is enough, because a zero position marks a start that gives the winch no
    // place of its own; a coordinate of 0.01 already counts as a place.
    return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}
} // namespace

// With useAids, a press starts whatever aid is waiting and returns before any repositioning. With
// launcher and winch both attached, one press starts both; with the launcher alone, it just
// throws. Once winch_started is set the whole block is skipped, so the press after a winch launch
// is an ordinary reset.
void qzsimplayer::ResetModel(bool moveViewer, int32_t step, bool useAids)
{
    qzscenemodel* aircraft = qzsim::GetSceneAircraft(*this);
    if (useAids && aircraft != nullptr && aircraft->winch_started == 0)
    {
        const bool held = aircraft->launch_started == 0 && aircraft->launcher_attached != 0;
        if (held && aircraft->winch_attached != 0)
        {
            StartWinch();
            StartHandLaunch();
            PostWinchMessage(true);
            return;
        }
        if (held)
        {
            StartHandLaunch();
            return;
        }
        // A winch on its own (or after the throw) starts on the next press as well.
        if (aircraft->winch_attached != 0)
        {
            StartWinch();
            PostWinchMessage(true);
            return;
        }
    }

    // A step of 0 is passed on as 1 with the last argument true, whereas a step of 2 goes through
    // as 2 with false.
    SelectStartPosition(0, step == 0 ? 1 : step, step == 0);
    if (moveViewer)
    {
        ResetPosition(m_StartPosition);
        ResetViewerPosition(GetViewerPosition());
        if (m_Slot == 0)
        {
            qzsim::GetCommandHost().SetVRLookDirection(*this);
        }
    }
    else
    {
        // The viewer stays put in this branch, so in photo scenery a start whose sphere differs
        // from the viewer's index is passed over for the next one. This has to happen before
        // ResetPosition, which reads m_StartPosition afresh.
        if (m_StartPosition != nullptr && qzsim::IsPhotoScenery() &&
            m_ViewerPositionIndex != int32_t(m_StartPosition->sphere))
        {
            SelectStartPosition(0, 1, false);
        }
        ResetPosition(m_StartPosition);
        if (m_ActiveView != nullptr)
        {
            SelectView(m_ActiveView);
        }
        // The headset pilot stays where it stands and turns toward the aircraft's new place.
        if (qzsimplayer* first = qzsim::GetPlayer(0))
        {
            qzsim::GetCommandHost().SetVRLookDirection(*first);
        }
    }

    qzmusic* music = qzsim::GetMusic();
    // Limited to slot 0, so that another player's reset does not restart the music.
    if (m_Slot == 0 && qzsim::GetSettings().music_restart_after_crash && music != nullptr &&
        music->GetSongs().GetCount() > 0 && music->IsSongLoaded())
    {
        music->RestartSong();
    }
}

// Returns true when the aircraft hangs on the winch at the end. Any earlier winch is released
// first, so a start without a winch flag leaves none in use.
bool qzsimplayer::SetupWinch(const start_position& start)
{
    qzsim::ReleaseWinch();
    qzsim_main* main = qzsim_main::GetCurrent();
    if (main == nullptr)
    {
        return false;
    }
    qzscenemodel* winch = nullptr;
    // The large winch is tested first and wins if a start carries both flags.
    if ((start.start_flags & start_position::kWinchLarge) != 0)
    {
        winch = qzsim::GetAuxiliaryModel(qzsim_main::kWinchLarge);
    }
    else if ((start.start_flags & start_position::kWinch) != 0)
    {
        winch = qzsim::GetAuxiliaryModel(qzsim_main::kWinch);
    }
    if (winch == nullptr)
    {
        return false;
    }

    qzmatrix3d rotation = start.winch_orientation;
    qzvector3d position = start.winch_position;
    if (IsZero(position))
    {
        // No place of its own: the winch stands its standard drag distance ahead of the start.
        rotation = qzmatrix3d::FromAxisAngle(start.acft_angle, qzvector3d{0.0, 0.0, 1.0});
        // The drag distance is given in the winch's own axes and must be turned by the start
        // heading before it is added. At heading 0, a distance of (100, 0, 0) puts the winch 100
        // further along x than the aircraft.
        position =
            Plus(start.acft_position, RotatedBy(rotation, ReadVector(*winch, "TheWinchRope.StandardDragDistance")));
    }
    PlaceOnGround(*winch, position, rotation);

    qzscenemodel* pulley = qzsim::GetAuxiliaryModel(qzsim_main::kPulley);
    if (pulley != nullptr)
    {
        if ((start.start_flags & start_position::kPulley) != 0)
        {
            PlaceOnGround(*pulley, start.pulley_position, start.pulley_orientation);
            LinkAid(*winch, "TheWinchRope.Pulley", *pulley, "ThePulley");
            ShowAid(pulley, true);
        }
        else
        {
            // The pulley model is shared between starts, so one without the pulley flag removes
            // its links rather than keeping those of an earlier set-up.
            qzmodel_RemoveLinks(pulley->model);
        }
    }

    // AttachWinch takes its winch from here, not from an argument, so this assignment must come
    // first.
    main->winch_in_use = winch;
    AttachWinch();
    const qzscenemodel* aircraft = qzsim::GetSceneAircraft(*this);
    // AttachWinch reports nothing itself; its success is read from the aircraft's flag. On failure
    // the aids are hidden and winch_in_use is cleared, so StartWinch finds nothing to switch on.
    if (aircraft == nullptr || aircraft->winch_attached == 0)
    {
        ShowAid(winch, false);
        ShowAid(pulley, false);
        main->winch_in_use = nullptr;
        return false;
    }
    return true;
}

void qzsimplayer::AttachWinch()
{
    qzscenemodel* aircraft = qzsim::GetSceneAircraft(*this);
    qzsim_main* main = qzsim_main::GetCurrent();
    qzscenemodel* winch = main != nullptr ? main->winch_in_use : nullptr;
    // The link is the last condition, so it is attempted when the other checks have passed. If it
    // fails, the aircraft's flags stay as they were and SetupWinch can tell.
    if (aircraft == nullptr || aircraft->winch_attached != 0 || winch == nullptr ||
        !LinkAid(*winch, "TheWinchRope.Hook0", *aircraft, "WinchHook"))
    {
        return;
    }
    LinkAid(*winch, "TheWinchRope.Body1", *winch, "TheWinch");
    aircraft->winch_attached = 1;
    aircraft->winch_started = 0;
    ShowAid(winch, true);
    // The winch waits switched off until StartWinch writes 1 to the same property.
    SetAidValue(*winch, "TheWinchRope.SetSwitchedOn", 0.0);
    SetAidValue(*winch, "TheWinchRope.SetAircraftVMin", aircraft->speed_min);
    SetAidValue(*winch, "TheWinchRope.SetAircraftMass", aircraft->model_values.mass);
    // Half the bounding radius stands for the wingspan.
    SetAidValue(*winch, "TheWinchRope.SetAircraftWingspan", 0.5 * aircraft->radius);
    SetAidValue(*winch, "TheWinchRope.SetDragSpeedRatio", DragSpeedRatio());
    RefreshAidComponents(*winch);
}

void qzsimplayer::StartWinch()
{
    qzscenemodel* aircraft = qzsim::GetSceneAircraft(*this);
    const qzsim_main* main = qzsim_main::GetCurrent();
    if (aircraft == nullptr || main == nullptr || main->winch_in_use == nullptr)
    {
        return;
    }
    SetAidValue(*main->winch_in_use, "TheWinchRope.SetSwitchedOn", 1.0);
    // ResetModel reads this flag and treats the next press as a plain reset.
    aircraft->winch_started = 1;
}

// Does nothing if a launcher is already attached or the aircraft has no LaunchHook to link.
// Otherwise it clears launch_started, which makes ResetModel regard the model as held and ready to
// throw.
void qzsimplayer::AttachHandLauncher()
{
    qzscenemodel* launcher = qzsim::GetAuxiliaryModel(qzsim_main::kLauncher);
    qzscenemodel* aircraft = qzsim::GetSceneAircraft(*this);
    qzsim_main* main = qzsim_main::GetCurrent();
    if (launcher == nullptr || aircraft == nullptr || main == nullptr || aircraft->launcher_attached != 0 ||
        !LinkAid(*launcher, "HoldModelJoint.Hook1", *aircraft, "LaunchHook"))
    {
        return;
    }
    ShowAid(launcher, true);
    main->launcher_in_use = 1;
    aircraft->launcher_attached = 1;
    aircraft->launch_started = 0;
    RefreshAidComponents(*launcher);

    // The hook's point onto the hand's, both in the launcher's orientation, which the aircraft takes.
    const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(launcher->state.orientation);
    const qzvector3d hold = RotatedBy(rotation, ReadVector(*launcher, "HoldModelJoint.R0"));
    const qzvector3d hook = RotatedBy(rotation, ReadVector(*aircraft, "LaunchHook.R0"));
    const qzvector3d at = launcher->state.position;
    // With the launcher at x = 10, the hand offset 2 and the hook offset 0.5, the aircraft goes to
    // 11.5; its hook is then at 12, exactly where the hand is.
    aircraft->SetPose(qzvector3d{at.x + hold.x - hook.x, at.y + hold.y - hook.y, at.z + hold.z - hook.z}, rotation);
    // The throw speed is stored now, so StartHandLaunch has just the start switch to set. A
    // minimum speed of 10 gives a throw of 13.
    SetAidValue(*launcher, "HoldModelJoint.SetLaunchSpeed", kLaunchSpeedFactor * aircraft->speed_min);
    SetAidValue(*launcher, "HoldModelJoint.SetLaunchStarted", 0.0);
}

// Does not check launcher_attached itself; ResetModel makes sure the model is held before calling.
// Setting launch_started ends that held state, and launch_time records when it happened in
// simulation time.
void qzsimplayer::StartHandLaunch()
{
    qzscenemodel* launcher = qzsim::GetAuxiliaryModel(qzsim_main::kLauncher);
    qzscenemodel* aircraft = qzsim::GetSceneAircraft(*this);
    qzsim_main* main = qzsim_main::GetCurrent();
    if (launcher == nullptr || aircraft == nullptr || main == nullptr)
    {
        return;
    }
    SetAidValue(*launcher, "HoldModelJoint.SetLaunchStarted", 1.0);
    aircraft->launch_started = 1;
    main->launch_time = qzsim_frame::Get().simulation_time;
}

// Turns the launcher on the spot to the dragged rotation and replaces the caller's position with
// the one that keeps the hook in the hand. The aircraft itself is not moved here, as
// PlaceHeldModel does that with the result. When false is returned, the position is unchanged.
bool qzsimplayer::HoldInLauncherHand(const qzmatrix3d& rotation, qzvector3d& position)
{
    qzscenemodel* launcher = qzsim::GetAuxiliaryModel(qzsim_main::kLauncher);
    qzscenemodel* aircraft = qzsim::GetSceneAircraft(*this);
    if (launcher == nullptr || aircraft == nullptr)
    {
        return false;
    }
    const qzvector3d at = launcher->state.position;
    launcher->SetPose(at, rotation);
    const qzvector3d hold = RotatedBy(rotation, ReadVector(*launcher, "HoldModelJoint.R0"));
    const qzvector3d hook = RotatedBy(rotation, ReadVector(*aircraft, "LaunchHook.R0"));
    position = qzvector3d{at.x + hold.x - hook.x, at.y + hold.y - hook.y, at.z + hold.z - hook.z};
    return true;
}
