/*
 * Keeps one pilot's views, viewer position, controller and visual aids, and turns the state of the
 * followed model into a camera. CreateModelViews builds the view lists for the current aircraft
 * and selects a view; SelectView is the way to change it afterwards. Each frame UpdateViews feeds
 * position, velocity and orientation to the views and advances the active one, and BuildCamera
 * then reads the result. The aircraft is held as an id and looked up on each use, so the methods
 * here test for its absence. Viewer positions come from the scenery's photo spheres when it has
 * any, else from its start positions.
 */
#include "sim/qzsimplayer.h"

#include "core/sys/qzsysdebug.h"
#include "input/qzcontroller_rc.h"
#include "physics/collision/qzcollision.h"
#include "physics/model/qzmodel_assigncontroller.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/model/qzsound.h"
#include "shell/module_config.h"
#include "sim/qzscenemodel_recording.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_resetservices.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsim_visualaids.h"
#include "sim/views/qzview_master.h"
#include "sim/views/qzview_master_around_model.h"
#include "sim/views/qzview_math.h"
#include "sim/views/qzview_model.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace qzview_math;

namespace
{
constexpr double kMasterDefaultZoom = 0.9999999999999999;
constexpr double kGroundViewerHeight = -1000.0; // a start's viewer height below this means "on the ground"

// Compares addresses, not ids: the lists hold pointers to the very same view objects.
bool Contains(const qzsimplayer::view_list& list, const qzview* view)
{
    for (const qzview* entry : list)
    {
        if (entry == view)
        {
            return true;
        }
    }
    return false;
}

// The stored zoom of a view; NaN when the view list has no entry of its id.
double StoredZoom(module_config* settings, const qzview& view)
{
    // No settings and no entry both answer NaN, so callers need just one test, std::isfinite.
    if (settings == nullptr)
    {
        return std::nan("");
    }
    return settings->GetViewListValue(view.GetId(), std::nan(""));
}

// A master view's window: a square of twice the stored zoom, near 0.1 m and far 1000 km.
void SetUpMasterWindow(qzview& view, module_config* settings)
{
    double zoom = StoredZoom(settings, view);
    if (!std::isfinite(zoom))
    {
        zoom = kMasterDefaultZoom;
    }
    view.near_distance = 0.1;
    view.far_distance = 1000000.0;
    view.window_width = 2.0 * zoom;
    view.window_height = 2.0 * zoom;
    view.UpdateMatrices();
}

// Elements 12 to 14 of the matrix hold its position part.
qzvector3d Translation(const qzmatrix4d& m)
{
    return qzvector3d{m.m[12], m.m[13], m.m[14]};
}
} // namespace

qzsimplayer::qzsimplayer(int32_t slot, module_config* config)
    : m_Slot(slot)
    , m_Settings(config)
    , m_ViewController(config)
{
    m_Config.network_name = qzstring("Pilotino");
}

// The model views are the only views held by raw owning pointers; the others are members or unique
// pointers, and the view lists merely borrow them.
qzsimplayer::~qzsimplayer()
{
    for (qzview_model* view : m_ModelViews)
    {
        delete view;
    }
}

// Height of the ground or the water, whichever is higher: terrain at 2 m under water at 3.5 m
// gives 3.5. Without a scenery or its collision the ground counts as 0. The views receive this
// function as their ground query.
double qzsimplayer::QueryGround(double x, double y, double z, bool fromAbove)
{
    const qzscenery* scenery = qzsim::GetScenery();
    double height = 0.0;
    if (scenery != nullptr && scenery->GetCollision() != nullptr)
    {
        height = scenery->GetCollision()->GetHeight(qzvector3d{x, y, z}, fromAbove).height;
    }
    if (qzsimenvironment::HasSceneryWater())
    {
        // The water level is kept in single precision by the scene; the ground query matches it.
        height = std::max(height, double(float(qzsimenvironment::GetSceneryWaterLevel())));
    }
    return height;
}

// Rebuilds the view lists around the current aircraft, then restores the stored view and zooms. It
// has to run again when the aircraft changes, because the model views mirror that aircraft's
// cameras. Without an aircraft there are no model views, but the lists still hold the built-in
// ones.
void qzsimplayer::CreateModelViews(qzcollision* collision)
{
    // The lists are emptied before the model views are deleted below, since they hold pointers to
    // them.
    m_AllViews.Clear();
    m_ListA.Clear();
    m_ListB.Clear();
    m_ListC.Clear();
    qzview* const all[] = {&m_ViewAround, &m_ViewFollow, &m_ViewFollowFixed, &m_ViewNoModel, &m_ViewFixed};
    for (qzview* view : all)
    {
        m_AllViews.PushBack(view);
    }
    // The active view may be one of those about to be deleted. Null also shows, at the end, that
    // no stored view name matched.
    m_ActiveView = nullptr;
    m_ListA.PushBack(&m_ViewFollowFixed);
    m_ListA.PushBack(&m_ViewNoModel);
    m_ListC.PushBack(&m_ViewAround);
    m_ListC.PushBack(&m_ViewFixed);
    for (qzview_model* view : m_ModelViews)
    {
        delete view;
    }
    m_ModelViews.Clear();
    m_ModelViewKeys.Clear();

    double nearSize = 1.0;
    if (m_Settings != nullptr)
    {
        m_Settings->Read([&nearSize](const qzsettings_sim& settings) { nearSize = settings.vr_size_factor; });
    }
    qzsim_followedmodel* aircraft = GetAircraft();
    if (aircraft != nullptr)
    {
        // The views are built from the camera records the model writes; a model just loaded has written none yet.
        aircraft->SendState();
        qzlist<qzsim_modelcamera> cameras;
        aircraft->CollectCameras(cameras);
        for (const qzsim_modelcamera& camera : cameras)
        {
            const int32_t index = int32_t(m_ModelViews.GetCount());
            qzview_model* view =
                new qzview_model(index, camera.key, camera.tag, qzview::kZoomMinimum, qzview::kZoomMaximum, nearSize);
            m_ModelViews.PushBack(view);
            // Keys and views are parallel arrays: the key at an index belongs to the view at the
            // same index. UpdateViews relies on this to match cameras to views.
            m_ModelViewKeys.PushBack(camera.key);
            m_AllViews.PushBack(view);
            m_ListA.PushBack(view);
        }
        // Two reaches behind the model and half a reach above it: a reach of 1.5 m gives (-3, 0,
        // 0.75).
        const double r = aircraft->GetReach();
        m_ViewFollowFixed.SetOffset(qzvector3d{-2.0 * r, 0.0, 0.5 * r});
    }

    m_ListB.PushBack(&m_ViewFollow);
    m_ListB.PushBack(&m_ViewNoModel);
    m_ListB.PushBack(&m_ViewHud);
    // Each list remembers the view last used from it. They start at their first entries, and
    // SelectView below moves them on when a stored view is found.
    m_LastC = m_ListC[0];
    m_LastB = m_ListB[0];
    m_LastA = m_ListA.GetCount() > 0 ? m_ListA[0] : nullptr;

    // The two master views are made once and survive a change of model, so their window is set up
    // just here, with the collision of the first call.
    if (!m_Master)
    {
        m_Master = std::make_unique<qzview_master>(collision, m_Settings);
        SetUpMasterWindow(*m_Master, m_Settings);
        m_MasterAround = std::make_unique<qzview_master_around_model>();
        SetUpMasterWindow(*m_MasterAround, m_Settings);
    }
    m_AllViews.PushBack(m_Master.get());
    m_AllViews.PushBack(m_MasterAround.get());

    qzstring viewName;
    if (m_Settings != nullptr)
    {
        m_Settings->Read([&](const qzsettings_sim& settings) { viewName = settings.view_name; });
    }
    // Selection and zoom share one pass. If several views had the stored id, the last of them
    // would stay selected. A view without a finite stored zoom keeps the zoom it has.
    for (qzview* view : m_AllViews)
    {
        if (view->GetId() == viewName)
        {
            SelectView(view);
        }
        const double zoom = StoredZoom(m_Settings, *view);
        if (std::isfinite(zoom))
        {
            view->SetZoom(zoom);
        }
    }
    ApplyFixedViewOptions(m_Settings);

    // No stored view matched, so the first entry of m_ListA is taken, which is m_ViewFollowFixed.
    if (m_ActiveView == nullptr)
    {
        SelectView(m_ListA.GetCount() > 0 ? m_ListA[0] : m_ListB[0]);
    }
}

// Without a configuration the defaults 0 and 0.75 are applied. The ground option comes from the
// scenery instead and keeps its last value when none is loaded.
void qzsimplayer::ApplyFixedViewOptions(module_config* config)
{
    double autoZoom = 0.0;
    double heightDependence = 0.75;
    if (config != nullptr)
    {
        config->Read(
            [&](const qzsettings_sim& settings)
            {
                autoZoom = settings.view_fixed_autozoom;
                heightDependence = settings.view_fixed_height_dependence;
            });
    }
    m_ViewFixed.SetAutoZoom(autoZoom); // both clamp to 0..1
    m_ViewFixed.SetHeightDependence(heightDependence);
    if (const qzscenery* scenery = qzsim::GetScenery())
    {
        m_ViewFixed.SetGroundFromAbove(scenery->fixed_view_force_height);
    }
}

// Makes a view active in the controller and here together, so the two agree. Each list that
// contains the view remembers it: m_ViewNoModel is in m_ListA and m_ListB and updates both, while
// a master view is in none of the three and leaves them alone.
void qzsimplayer::SelectView(qzview* view)
{
    m_ViewController.SetActiveView(view);
    m_ActiveView = view;
    if (Contains(m_ListA, view))
    {
        m_LastA = view;
    }
    if (Contains(m_ListB, view))
    {
        m_LastB = view;
    }
    if (Contains(m_ListC, view))
    {
        m_LastC = view;
    }
}

// Works in two steps when the fixed view is already active: the first call just raises
// m_FixedViewReposition, the second puts the viewer at the camera's place and lowers it. From
// another view a single call places the viewer and switches.
void qzsimplayer::FixedViewerHere()
{
    if (m_ActiveView != &m_ViewFixed || m_FixedViewReposition)
    {
        // Read before the switch, because the position wanted is that of the view still showing.
        const qzvector3d here = m_ViewController.BuildCamera().position;
        m_ViewFixed.SetFixedPosition(false, here);
        m_ViewFixed.SetViewer(here);
        m_FixedViewReposition = false;
        SelectView(&m_ViewFixed);
        return;
    }
    m_FixedViewReposition = true;
}

// Takes up the master view aimed at the aircraft. Without an aircraft it keeps its earlier look-at
// point, and a master view that is already active is not reset.
void qzsimplayer::MasterViewAtAircraft()
{
    if (m_Master == nullptr)
    {
        return;
    }
    if (m_ActiveView != m_Master.get())
    {
        if (const qzsim_followedmodel* aircraft = GetAircraft())
        {
            m_Master->SetLookAtPoint(aircraft->GetPosition());
        }
        m_Master->Reset();
        // Taking up the view starts from its camera, so the camera has to be there first.
        const double aspect = m_Master->window_height > 0.0 ? m_Master->window_width / m_Master->window_height : 1.0;
        m_Master->Update(aspect, 0.0, &qzsimplayer::QueryGround);
    }
    SelectView(m_Master.get());
}

// Coming from a view outside m_ListA, this returns to the view last used from the list; it moves
// on just when that view is already showing.
void qzsimplayer::SelectNextListView()
{
    const uint64_t count = m_ListA.GetCount();
    if (count == 0)
    {
        return;
    }
    qzview* next = m_LastA != nullptr ? m_LastA : m_ListA[0];
    if (next == m_ActiveView)
    {
        for (uint64_t i = 0; i < count; ++i)
        {
            if (m_ListA[i] == next)
            {
                // The step wraps at the end: with three views, index 2 goes to (2 + 1) % 3 = 0.
                next = m_ListA[(i + 1) % count];
                break;
            }
        }
    }
    SelectView(next);
}

// A locked point is set as the fixed position alone; an unlocked one is set as the viewer too,
// after the lock is released.
void qzsimplayer::SetFixedViewerPosition(const qzvector3d& point, bool locked)
{
    SelectFixedView();
    if (locked)
    {
        m_ViewFixed.SetFixedPosition(true, point);
        return;
    }
    m_ViewFixed.SetFixedPosition(false, point);
    m_ViewFixed.SetViewer(point);
}

// Puts the viewer at a photo sphere and locks it there. With three spheres, index -1 becomes (-1 +
// 3) % 3 = 2 and index 3 becomes 0. Without spheres the index is 0, and the fixed view is still
// selected with tracking on, but its position is left alone.
void qzsimplayer::SelectViewerPosition(int32_t index)
{
    const qzscenery* scenery = qzsim::GetScenery();
    const int32_t n = scenery != nullptr ? int32_t(scenery->photo_spheres.GetCount()) : 0;
    // A true modulo: any index, however far out, lands on a sphere.
    index = n >= 2 ? (index % n + n) % n : 0;
    m_ViewerPositionIndex = index;
    m_ViewFixed.SetTracking(true);
    SelectFixedView();
    if (n > 0)
    {
        const qzvector3d& position = scenery->photo_spheres[uint64_t(index)].sphere_view_position;
        m_ViewFixed.SetFixedPosition(true, position);
        qzsysdebug::Debug(false, "sim", "viewer position %d at %.2f\n", index, position);
    }
}

// Tries in turn the current photo sphere, the chosen start position and the scenery's first start,
// and gives the origin when there is none of these.
qzvector3d qzsimplayer::GetViewerPosition() const
{
    const qzscenery* scenery = qzsim::GetScenery();
    if (scenery == nullptr)
    {
        return qzvector3d{};
    }
    const uint64_t spheres = scenery->photo_spheres.GetCount();
    if (spheres > 0)
    {
        // The index may date from a scenery with more spheres, so it is wrapped here; a negative
        // one means the first sphere.
        const uint64_t index = m_ViewerPositionIndex >= 0 ? uint64_t(m_ViewerPositionIndex) % spheres : 0;
        return scenery->photo_spheres[index].sphere_view_position;
    }
    const start_position* start = m_StartPosition;
    if (start == nullptr)
    {
        if (scenery->start_positions.GetCount() == 0)
        {
            return qzvector3d{};
        }
        start = &scenery->start_positions[0];
    }
    qzvector3d viewer = Translation(start->viewer_matrix);
    if (viewer.z < kGroundViewerHeight)
    {
        // The marker height is replaced by the ground searched from 10000 m downward, plus 1.9 m:
        // ground at 12 m puts the viewer at 13.9 m.
        viewer.z = QueryGround(viewer.x, viewer.y, 10000.0, true) + 1.9;
    }
    return viewer;
}

// Places the fixed view's viewer and returns the point really used. With photo spheres the given
// point is ignored in favour of the current sphere, so callers should go on with the result.
qzvector3d qzsimplayer::ResetViewerPosition(const qzvector3d& viewer)
{
    qzvector3d point = viewer;
    const qzscenery* scenery = qzsim::GetScenery();
    const uint64_t spheres = scenery != nullptr ? scenery->photo_spheres.GetCount() : 0;
    if (spheres > 0)
    {
        const uint64_t index = m_ViewerPositionIndex >= 0 ? uint64_t(m_ViewerPositionIndex) % spheres : 0;
        point = scenery->photo_spheres[index].sphere_view_position;
        SetFixedViewerPosition(point, true);
    }
    else
    {
        m_ViewFixed.SetFixedPosition(false, point);
        m_ViewFixed.SetViewer(point);
    }
    // Without an aircraft UpdateViews does nothing, so the fixed view is selected, whichever view
    // was active.
    if (GetAircraft() == nullptr)
    {
        SetFixedViewerPosition(point, spheres > 0);
    }
    // Taking the view up again snaps it to the new place instead of sweeping there.
    m_ViewController.SetActiveView(m_ActiveView);
    m_CubeMapCountdown = 3;
    return point;
}

// In the fixed view the viewer walks sideways in steps of 0.25 m, whatever the size of dx; just
// its sign counts. Other views get both values through the controller.
void qzsimplayer::MoveViewerSideways(double dx, double dy)
{
    if (m_ActiveView != &m_ViewFixed)
    {
        m_ViewController.Step(dx, dy);
        return;
    }
    if (std::fabs(dx) > 1e-4)
    {
        const qzvector3d from = m_ViewFixed.IsTracking() ? m_ViewFixed.GetRawViewer() : m_ViewFixed.GetViewer();
        const qzvector3d look = Subtract(m_ViewFixed.GetModelPosition(), from);
        const qzvector3d level = Normalized(qzvector3d{look.x, look.y, 0.0});
        // The level look turned a quarter clockwise: looking along (0, 1) gives (1, 0) as right.
        const qzvector3d right{level.y, -level.x, 0.0};
        m_ViewFixed.MoveRawViewer(Scale(right, dx > 0.0 ? 0.25 : -0.25));
    }
    if (std::fabs(dy) > 1e-4)
    {
        m_ViewController.Step(0.0, dy);
    }
}

// In the fixed view a positive d moves the viewer 0.25 m away from the model and any other value
// 0.25 m toward it. Other views dolly by d itself.
void qzsimplayer::MoveViewerForward(double d)
{
    if (m_ActiveView != &m_ViewFixed)
    {
        if (m_ActiveView != nullptr)
        {
            m_ActiveView->Dolly(d);
        }
        return;
    }
    const qzvector3d look = Direction(m_ViewFixed.GetRawViewer(), m_ViewFixed.GetModelPosition());
    m_ViewFixed.MoveRawViewer(Scale(look, d > 0.0 ? -0.25 : 0.25));
}

// A fixed view that is not tracking just gets its tracking back. Otherwise the viewer goes to the
// start position nearest to where the aircraft is or is heading, and the fixed view is selected.
// With no start positions the viewer stays where it was.
void qzsimplayer::MoveViewerToModel()
{
    if (m_ActiveView == &m_ViewFixed && !m_ViewFixed.IsTracking())
    {
        m_ViewFixed.SetTracking(true);
        return;
    }
    qzsim_followedmodel* aircraft = GetAircraft();
    if (aircraft == nullptr)
    {
        return;
    }
    qzvector3d target = aircraft->GetPosition();
    const qzvector3d velocity = aircraft->GetVelocity();
    // A moving aircraft is judged by where it will be: at 20 m/s the target lies 40 m ahead, plus
    // the model's own motion vector. At 1 m/s or less its present position is used.
    if (Length(velocity) > 1.0)
    {
        target = Add(Add(target, Scale(velocity, 2.0)), aircraft->GetMotion());
    }
    const qzscenery* scenery = qzsim::GetScenery();
    const uint64_t starts = scenery != nullptr ? scenery->start_positions.GetCount() : 0;
    const uint64_t spheres = scenery != nullptr ? scenery->photo_spheres.GetCount() : 0;
    const start_position* nearest = nullptr;
    qzvector3d nearestViewer;
    double nearestDistance = 0.0;
    for (uint64_t i = 0; i < starts; ++i)
    {
        const start_position& start = scenery->start_positions[i];
        // A sphere index beyond the scenery's spheres wraps instead of reading past them.
        qzvector3d viewer = spheres > 0 ? scenery->photo_spheres[start.sphere % spheres].sphere_view_position
                                        : Translation(start.viewer_matrix);
        // A viewer "on the ground" is compared where it will stand, not at the marker height.
        if (viewer.z <= kGroundViewerHeight)
        {
            viewer.z = QueryGround(viewer.x, viewer.y, 10000.0, true) + 1.8;
        }
        const qzvector3d away = Subtract(viewer, target);
        // Squared distances order the same way as real ones, so no root is needed. A tie keeps the
        // earlier start.
        const double distance = Dot(away, away);
        if (nearest == nullptr || distance < nearestDistance)
        {
            nearest = &start;
            nearestViewer = viewer;
            nearestDistance = distance;
        }
    }
    if (nearest != nullptr)
    {
        if (spheres > 0)
        {
            SelectViewerPosition(int32_t(nearest->sphere % spheres));
        }
        else
        {
            m_ViewFixed.SetFixedPosition(false, nearestViewer);
            m_ViewFixed.SetViewer(nearestViewer);
        }
        // This points into the scenery's own list of start positions and is valid just as long as
        // that entry is.
        m_StartPosition = nearest;
        if (m_StartPositionHook)
        {
            m_StartPositionHook(*nearest);
        }
    }
    SelectFixedView();
}

// Feeds the model shown to the views and advances the active one. The source is the playing
// recording when it is asked for and present, else a followed participant, else the own aircraft.
// Nothing happens without the own aircraft, even when another model would be shown.
void qzsimplayer::UpdateViews(double dt, double aspect)
{
    qzsim_followedmodel* aircraft = GetAircraft();
    if (aircraft == nullptr || m_ActiveView == nullptr)
    {
        return;
    }
    // A playing recording takes the views while the recording window asks to look at it; a participant stays
    // followed for afterwards. Without its model in the scene the own aircraft is shown.
    qzsim_followedmodel* model = aircraft;
    bool playback = false;
    if (m_RecorderState == kRecorderPlaying && m_LookAtPlaybackModel)
    {
        if (qzsim_followedmodel* played = qzsim::FindSceneModel(m_PlaybackModelId))
        {
            model = played;
            playback = true;
        }
    }
    qzvector3d position = model->GetPosition();
    qzvector3d velocity = model->GetVelocity();
    qzquaterniond orientation = model->GetOrientation();
    double reach = model->GetReach();

    // A followed participant's model takes the place of the own aircraft for the views (its cameras stay its own).
    bool participant = false;
    if (!playback && m_FollowedParticipant >= 0)
    {
        participant_pose pose;
        if (s_ParticipantSource != nullptr && s_ParticipantSource(m_FollowedParticipant, pose))
        {
            position = pose.position;
            velocity = pose.velocity;
            orientation = pose.orientation;
            reach = pose.reach;
            participant = true;
        }
        else
        {
            // The participant can no longer be read. Following stops, the viewer is reset from the
            // place the active view had, and the menu is refreshed; this frame goes on with the
            // own aircraft.
            m_FollowedParticipant = -1;
            ResetViewerPosition(m_ActiveView->position);
            qzsim::GetResetServices().RefreshMenu();
        }
    }

    qzlist<qzsim_modelcamera> cameras;
    // A participant brings no cameras, so the list stays empty: the model views keep their last
    // targets and the eye stays at the model's position.
    if (!participant)
    {
        model->CollectCameras(cameras);
    }
    qzvector3d eye = position;
    bool eyeFound = false;
    for (const qzsim_modelcamera& camera : cameras)
    {
        for (uint64_t i = 0; i < m_ModelViews.GetCount(); ++i)
        {
            if (m_ModelViewKeys[i] == camera.key)
            {
                m_ModelViews[i]->SetTarget(camera.close_view, camera.position, velocity, camera.orientation,
                                           camera.reference_forward, camera.reference_up, camera.initial_forward,
                                           camera.offset);
            }
        }
        // The first close-view camera gives the eye for m_ViewNoModel and m_ViewHud; later ones do
        // not replace it.
        if (camera.close_view && !eyeFound)
        {
            eye = camera.position;
            eyeFound = true;
        }
    }

    m_ViewAround.SetModel({position, velocity, orientation, reach});
    // A reach of 0.1 m or less is taken as no usable size and becomes 10; small models count as at
    // least 0.5. So 0.05 gives 10, 0.3 gives 0.5 and 2 stays 2.
    const double size = reach <= 0.1 ? 10.0 : std::max(reach, 0.5);
    const double maximumSpeed = model->GetMaximumSpeed();
    // A maximum speed of 1 or less is replaced by 200, which also keeps the division below away
    // from zero.
    const double speed = maximumSpeed <= 1.0 ? 200.0 : maximumSpeed;
    m_ViewFollow.SetModel({position, velocity, orientation, size});
    // The second value times the speed comes to -4.5 sizes: size 2 and speed 50 give -0.18, and
    // -0.18 × 50 is -9.
    m_ViewFollow.SetSpeed(speed, -4.5 * size / speed);
    m_ViewFollowFixed.SetTarget(position, velocity, orientation, reach);

    const qzmatrix3d axes = qzmatrix3d::FromQuaternion(orientation);
    // Column 0 of the rotation is the model's forward axis and column 2 its up axis.
    const qzvector3d forward = qzbodymath_Column(axes, 0);
    const qzvector3d upward = qzbodymath_Column(axes, 2);
    m_ViewNoModel.SetEye(eye, velocity, orientation, forward, upward);
    m_ViewHud.SetEye(eye, velocity, orientation, forward, upward);
    m_ViewFixed.SetModel(position, velocity, reach);

    // The test switch's hidden capture keeps pilot 0's aircraft undrawn whatever view shows it.
    const bool hiddenForTest = m_Slot == 0 && qzsim_testswitch::Get().GetMode() == qzsim_testswitch::mode::hide;
    // The own aircraft watched during a playback stays hidden when the recording window hides it.
    const bool hiddenByPlayback = model == aircraft && m_RecorderState == kRecorderPlaying && m_HideOwnModel;
    // Written anew each frame, so a model hidden for one view returns when another is chosen. The
    // two views that look from the eye point are shown without the model.
    model->SetVisible(!hiddenForTest && !hiddenByPlayback && m_ActiveView != &m_ViewNoModel &&
                      m_ActiveView != &m_ViewHud);

    if (m_ActiveView == m_Master.get())
    {
        // The aim is set before the check, so ResetIfLost works with the model's present position.
        m_Master->SetLookAtPoint(position);
        m_Master->ResetIfLost();
    }
    if (m_ActiveView == m_MasterAround.get())
    {
        m_MasterAround->SetModel({position, velocity, orientation, reach});
    }
    // Last, so the active view moves with this frame's model data. The other views have just
    // received their targets and are not advanced.
    m_ActiveView->Update(aspect, dt, &qzsimplayer::QueryGround);
}

// Adds to the controller's camera what the active view knows about itself. For slot 0 this is more
// than a query, since it also switches the sound between inside and outside.
qzcamera qzsimplayer::BuildCamera() const
{
    qzcamera camera = m_ViewController.BuildCamera();
    if (m_ActiveView != nullptr)
    {
        camera.inside = m_ActiveView->IsCloseView();
        camera.name_hash = m_ActiveView->GetCameraTag();
        // The model sounds heard inside or outside follow pilot 0's view; physics cannot ask the simulator.
        if (m_Slot == 0)
        {
            qzsound::SetInternalView(camera.inside);
        }
    }
    return camera;
}

void qzsimplayer::UpdateVisualAids(double frameTime)
{
    qzsim_followedmodel* aircraft = GetAircraft();
    if (m_VisualAids == nullptr || aircraft == nullptr)
    {
        return;
    }
    // A change of the option is passed on once, with the second argument true, for switching on
    // and off alike. After that the path is updated each frame while shown and left alone while
    // hidden.
    if (m_FlightPathOption != m_FlightPathShown)
    {
        m_FlightPathShown = m_FlightPathOption;
        m_VisualAids->UpdateFlightPath(m_FlightPathShown, true, *aircraft, frameTime);
    }
    else if (m_FlightPathShown)
    {
        m_VisualAids->UpdateFlightPath(true, false, *aircraft, frameTime);
    }
    if (m_ActiveView != nullptr)
    {
        m_VisualAids->UpdateGuideline(aircraft->GetPosition(), aircraft->GetReach(), m_ActiveView->position,
                                      m_ActiveView->direction);
    }
}

// The flag is raised even when there are no visual aids to clear.
void qzsimplayer::ClearFlightPath()
{
    m_TrailCleared = true;
    if (m_VisualAids != nullptr)
    {
        m_VisualAids->ClearFlightPath();
    }
}

void qzsimplayer::ShowGuideline(bool shown)
{
    if (m_VisualAids != nullptr)
    {
        m_VisualAids->ShowGuideline(shown);
    }
}

// The flag drops even without visual aids, so a later ShowVirtualGrid is not refused as already
// shown.
void qzsimplayer::HideVirtualGrid()
{
    if (m_VisualAids != nullptr && m_VirtualGrid)
    {
        m_VisualAids->DeleteVirtualGrid();
    }
    m_VirtualGrid = false;
}

void qzsimplayer::HideF3AGrid()
{
    if (m_VisualAids != nullptr && m_F3AGrid)
    {
        m_VisualAids->DeleteF3AGrid();
    }
    m_F3AGrid = false;
}

// At most one of the two grids is up at a time, so the F3A grid is deleted first. A virtual grid
// already shown stays where it is; to move it, hide it before calling this.
void qzsimplayer::ShowVirtualGrid(const qzvector3d& point)
{
    if (m_VisualAids == nullptr || m_VirtualGrid)
    {
        return;
    }
    if (m_F3AGrid)
    {
        m_VisualAids->DeleteF3AGrid();
        m_F3AGrid = false;
    }
    m_VisualAids->CreateVirtualGrid(point);
    m_VirtualGrid = true;
}

void qzsimplayer::ShowF3AGrid(const qzvector3d& point, double angle)
{
    if (m_VisualAids == nullptr || m_F3AGrid)
    {
        return;
    }
    // The mirror of ShowVirtualGrid: the other grid goes, and its flag with it, before this one is
    // created.
    if (m_VirtualGrid)
    {
        m_VisualAids->DeleteVirtualGrid();
        m_VirtualGrid = false;
    }
    m_VisualAids->CreateF3AGrid(point, angle);
    m_F3AGrid = true;
}

// Hands the controller to the aircraft at once if it is in the scene, and records the device id in
// the configuration. A null controller is passed on to the model too and is recorded as id 0.
void qzsimplayer::SetController(qzcontroller_rc* controller)
{
    m_FunctionsChanged = true;
    m_Controller = controller;
    qzsim_followedmodel* aircraft = GetAircraft();
    if (aircraft != nullptr && aircraft->GetModel() != nullptr)
    {
        qzmodel_AssignController(*aircraft->GetModel(), controller, aircraft->GetFlags());
    }
    const uint64_t id = controller != nullptr ? controller->GetDevice().id : 0;
    char text[24];
    // At least eight hexadecimal digits, padded with zeros: 0x1a2b becomes 00001a2b. The longest
    // 64-bit id needs 16 digits and the terminator, which fits the 24 characters.
    std::snprintf(text, sizeof(text), "%08llx", static_cast<unsigned long long>(id));
    m_Config.unique_controller_id = qzstring::ConstructFromChars(sizeof(text), text);
}

// Looked up afresh on each call instead of being kept as a pointer; callers have to expect null.
qzsim_followedmodel* qzsimplayer::GetAircraft() const
{
    return qzsim::FindSceneModel(m_AircraftId);
}

int32_t qzsimplayer::GetAircraftFlags() const
{
    const qzsim_followedmodel* aircraft = GetAircraft();
    // Without an aircraft no flag is set, so callers can test bits without asking for the aircraft
    // first.
    return aircraft != nullptr ? aircraft->GetFlags() : 0;
}
