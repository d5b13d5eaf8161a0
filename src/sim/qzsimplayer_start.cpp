/*
 * Picks the start position that suits the pilot's aircraft and puts the aircraft there: on the
 * ground, on a launcher or in the air. SelectStartPosition only chooses; it leaves m_StartPosition
 * pointing into the scenery's list, and ResetToStartPosition passes that to ResetPosition, which
 * works out the pose and the launch aids. Where this code moves the aircraft itself it goes
 * through PlaceModel, which limits position and speed, writes the new state and clears the crash
 * timers. The choice is carried between calls by the pilot's members, so a selection has to come
 * before the reset that should use it.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector2d.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/sys/qzsysdebug.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzuniverse.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_consolewindow.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_resetservices.h"
#include "sim/qzsimplayer.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "world/start_position.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// Start positions, placement and resets of the pilot's aircraft; the rest of the pilot lives in qzsimplayer.cpp.

namespace
{
constexpr const char* kPlayerStartModule = "ve5_player";

QZ_LOCALIZED_TEXT(s_ToStartWinchText, kPlayerStartModule, "ToStartWinchText", "Press SPACE to start winch.");
QZ_LOCALIZED_TEXT(s_WinchStartedText, kPlayerStartModule, "WinchStartedText", "Winch started!");
QZ_LOCALIZED_TEXT(s_ToLaunchText, kPlayerStartModule, "ToLaunchText", "Press SPACE to launch.");
QZ_LOCALIZED_TEXT(s_NoStartOfKindText, kPlayerStartModule, "NoStartOfKindText",
                  "This scenery has no start position for this kind of aircraft; it starts at another one.");

const qzvector4d kStartMessageColour{0.1, 1.0, 0.1, 1.0};
constexpr double kStartMessageSeconds = 6.0;

// Model-information kind flags.
constexpr int32_t kAirplane = 0x1;
constexpr int32_t kHelicopter = 0x2;
constexpr int32_t kGlider = 0x8;
constexpr int32_t kFloatPlane = 0x40;
constexpr int32_t kGear = 0x100;
constexpr int32_t kGliderEngine = 0x8000;

// Bits of a start position's fitness; the masks below are tried in order, from every condition to mode alone.
constexpr int32_t kFitNearViewer = 0x01;
constexpr int32_t kFitSize = 0x02;
constexpr int32_t kFitSphere = 0x04;
constexpr int32_t kFitSpecialType = 0x08;
constexpr int32_t kFitMainType = 0x10;
constexpr int32_t kFitMode = 0x20;
// No mask asks for both type bits: each pair tries the special type first, then the main type.
// Down the list the viewer's distance is dropped first, then the size, then the sphere. 0x2f is
// mode, special type, sphere, size and distance; 0x34 is mode, main type and sphere.
constexpr int32_t kMasks[] = {0x2f, 0x37, 0x2e, 0x36, 0x2c, 0x34, 0x28, 0x30, 0x20};

// With mode 0 a start carrying either bit fails the mode condition, and as every mask holds
// kFitMode it cannot be chosen.
constexpr int32_t kOnRequestOnly = start_position::kTow | start_position::kDynamicSoaring;
constexpr int32_t kNearAnyway = start_position::kWinch | start_position::kTow;
constexpr int32_t kWinchModes = start_position::kWinch | start_position::kWinchLarge | start_position::kTow;

constexpr int32_t kMaxOccupiedShifts = 100;
constexpr double kThrowHeight = 2.0;        // m, a hand launch that found no launcher
constexpr double kThrowSpeedFactor = 1.2;   // × MinimumSpeed
constexpr double kRaiseSpeedFactor = 1.3;   // × MinimumSpeed
constexpr double kViewerReaches = 4.0;      // how far ahead of the camera the model to viewer lands, in reaches
constexpr double kFlyingClearance = 2.0;    // reaches between camera and ground for it to arrive flying
constexpr double kTinyLength = 1e-20;       // a look straight up or down has no horizontal direction
constexpr double kGroundStart = -1000.0;    // m: a start height below this means "on the ground"
constexpr double kLauncherSearch = 20000.0; // m, where the launcher's ground search starts

bool IsFiniteVector(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFiniteMatrix(const qzmatrix4d& m)
{
    return std::all_of(m.m, m.m + 16, [](double e) { return std::isfinite(e); });
}

// The translation sits in elements 12 to 14 and the nose direction in 0 to 2; ForwardOf and
// SetPosition rely on the same layout.
qzvector3d PositionOf(const qzmatrix4d& pose)
{
    return qzvector3d{pose.m[12], pose.m[13], pose.m[14]};
}

qzvector3d ForwardOf(const qzmatrix4d& pose)
{
    return qzvector3d{pose.m[0], pose.m[1], pose.m[2]};
}

void SetPosition(qzmatrix4d& pose, const qzvector3d& p)
{
    pose.m[12] = p.x;
    pose.m[13] = p.y;
    pose.m[14] = p.z;
}

bool SameStart(const start_position& a, const start_position& b)
{
    const double dx = a.acft_position.x - b.acft_position.x;
    const double dy = a.acft_position.y - b.acft_position.y;
    const double dz = a.acft_position.z - b.acft_position.z;
    if (dx * dx + dy * dy + dz * dz > 0.1 || std::fabs(a.acft_angle - b.acft_angle) >= 0.1 || a.sphere != b.sphere ||
        a.start_flags != b.start_flags)
    {
        return false;
    }
    for (int k = 0; k < 16; ++k)
    {
        // Negated so that a NaN element counts as a difference; a plain > 0.1 would let it
        // through.
        if (!(std::fabs(a.viewer_matrix.m[k] - b.viewer_matrix.m[k]) <= 0.1))
        {
            return false;
        }
    }
    return true;
}

// The airplane flag is looked at first, so a model with both flags is judged as an airplane.
// type_all counts here but not in SpecialTypeFits.
bool MainTypeFits(const start_position& s, int32_t flags)
{
    if ((flags & kAirplane) != 0)
    {
        return s.type_airplane || s.type_all;
    }
    if ((flags & kHelicopter) != 0)
    {
        return s.type_heli || s.type_all;
    }
    return false;
}

// The order of the tests matters, as combinations must be caught before single flags. A float
// plane with gear and the airplane flag may use airplane starts, while one with neither gear nor
// the helicopter flag needs a float plane start. The engine flag is tested before the plain glider
// flag, so a glider carrying both keeps its access to airplane starts. An ordinary airplane gets
// false and relies on MainTypeFits.
bool SpecialTypeFits(const start_position& s, int32_t flags)
{
    const bool floatPlane = (flags & kFloatPlane) != 0;
    if ((flags & kHelicopter) != 0 && floatPlane)
    {
        return s.type_floatplane || s.type_heli;
    }
    if ((flags & kGear) != 0 && (flags & kAirplane) != 0 && floatPlane)
    {
        return s.type_floatplane || s.type_airplane;
    }
    if (floatPlane)
    {
        return s.type_floatplane;
    }
    if ((flags & kGliderEngine) != 0)
    {
        return s.type_glider || s.type_airplane;
    }
    if ((flags & kGlider) != 0)
    {
        return s.type_glider;
    }
    return false;
}

// Whether a start can be used at all: finite values, and in a photo scenery a sphere that exists.
bool IsUsable(const start_position& s, uint64_t spheres)
{
    // With no photo spheres the sphere index goes unchecked, since SelectStartPosition then does
    // not index the list with it.
    return IsFiniteVector(s.acft_position) && IsFiniteVector(s.acft_velocity) && std::isfinite(s.acft_angle) &&
           std::isfinite(s.acft_radius) && IsFiniteMatrix(s.viewer_matrix) && (spheres == 0 || s.sphere < spheres);
}

bool HasComponentNamed(qzsim_followedmodel& aircraft, const qzstring& name)
{
    // Without a model the answer is false, so ResetPosition treats the aircraft as having no hook.
    qzmodel* model = aircraft.GetModel();
    if (model == nullptr)
    {
        return false;
    }
    for (const qzuniverse* component : model->GetComponents())
    {
        if (component != nullptr && component->GetName() == name)
        {
            return true;
        }
    }
    return false;
}

qzstring NameOf(qzsim_followedmodel& aircraft)
{
    const qzmodel* model = aircraft.GetModel();
    return model != nullptr ? model->GetName() : qzstring();
}

// The frame step times the crash restart by a timer of its own, which a placement clears too: else a contest that put
// a crashed model back would see the next crash restarted at once, before it could count the damage.
void ClearFrameCrashTimer(int32_t slot)
{
    if (slot >= 0 && slot < int32_t(std::size(qzsim_frame::Get().crash_timers)))
    {
        qzsim_frame::Get().crash_timers[slot] = 0.0;
    }
}
} // namespace

// A mode other than 0 asks for a start sharing at least one bit with it. step gives direction and
// stride; with 0, only the entry at first is tested, against each mask in turn. keep begins at the
// current start instead of step entries on. Without scenery, starts or aircraft nothing changes;
// after a failed search the result is also false, but m_StartPosition has moved to the entry where
// the search began.
bool qzsimplayer::SelectStartPosition(int32_t mode, int32_t step, bool keep)
{
    const qzscenery* scenery = qzsim::GetScenery();
    qzsim_followedmodel* aircraft = GetAircraft();
    if (scenery == nullptr || scenery->start_positions.GetCount() == 0 || aircraft == nullptr)
    {
        return false;
    }
    const qzlist<start_position>& starts = scenery->start_positions;
    const int32_t n = int32_t(starts.GetCount());
    const uint64_t spheres = scenery->photo_spheres.GetCount();
    const bool photo = spheres > 0;

    int32_t first = 0;
    int32_t found = -1;
    for (int32_t j = 0; m_StartPosition != nullptr && j < n && found < 0; ++j)
    {
        found = SameStart(starts[uint64_t(j)], *m_StartPosition) ? j : -1;
    }
    if (found >= 0)
    {
        first = keep ? found : found + step;
        // Running off either end goes to the opposite end: with n = 5, found = 4 and step = 1 give
        // 5 and so 0, while found = 0 and step = -1 give 4.
        first = first < 0 ? n - 1 : (first >= n ? 0 : first);
    }
    else
    {
        m_StartPosition = &starts[0];
    }

    // A start with values that are not finite would pass the clamps and restart the aircraft every frame.
    qzlist<uint8_t> usable;
    // Checked once ahead of the search, so a bad start is logged once per call and not again for
    // each mask. The result also guards the photo_spheres index in the loop below.
    usable.Resize(uint64_t(n), 1);
    for (int32_t i = 0; i < n; ++i)
    {
        if (!IsUsable(starts[uint64_t(i)], spheres))
        {
            usable[uint64_t(i)] = 0;
            qzsysdebug::Debug(true, "ve5_player",
                              "(start position %d skipped: a value is not finite or its sphere %u "
                              "is not one of the %u photo spheres)\n",
                              i, starts[uint64_t(i)].sphere, uint32_t(spheres));
        }
    }

    const int32_t flags = aircraft->GetFlags();
    const double size = aircraft->GetSize();
    const bool fixedViewActive = m_ActiveView == &m_ViewFixed;
    for (int32_t mask : kMasks)
    {
        // Each mask starts over at first, so a better fit further along the list beats a looser
        // one close by.
        int32_t m = first;
        for (int32_t visited = 0; visited < n; ++visited)
        {
            const start_position& s = starts[uint64_t(m)];
            if (usable[uint64_t(m)] != 0)
            {
                const qzvector3d viewer = photo ? scenery->photo_spheres[s.sphere].sphere_position
                                                : qzvector3d{s.viewer_matrix.m[12], s.viewer_matrix.m[13], 0.0};
                const double d = std::hypot(viewer.x - s.acft_position.x, viewer.y - s.acft_position.y);
                const bool modeFits = mode != 0 ? (s.start_flags & mode) != 0 : (s.start_flags & kOnRequestOnly) == 0;
                // The distance matters only in a photo scenery or with the fixed view active. For
                // size 2 it must lie between 3 and 75.
                const bool near = (s.start_flags & kNearAnyway) != 0 || (!photo && !fixedViewActive) ||
                                  (1.5 * size < d && d < 25.0 * (size + 1.0));
                int32_t fit = 0;
                fit |= modeFits ? kFitMode : 0;
                fit |= MainTypeFits(s, flags) ? kFitMainType : 0;
                fit |= SpecialTypeFits(s, flags) ? kFitSpecialType : 0;
                fit |= !photo || int32_t(s.sphere) == m_ViewerPositionIndex ? kFitSphere : 0;
                fit |= size < s.acft_radius ? kFitSize : 0;
                fit |= near ? kFitNearViewer : 0;
                if ((fit & mask) == mask)
                {
                    m_StartPosition = &s;
                    // In a photo scenery this moves the viewer to the start's sphere, and the next
                    // search prefers starts on that sphere.
                    m_ViewerPositionIndex = int32_t(s.sphere);
                    if (mode == 0 && (fit & (kFitMainType | kFitSpecialType)) == 0)
                    {
                        // m_StartPosition must already be set, because the warning reads the
                        // position from it.
                        SayNoStartOfKind(*aircraft);
                    }
                    return true;
                }
            }
            if (step == 0)
            {
                break;
            }
            // The second remainder keeps m from going negative: with n = 5, m = 0 and step = -1,
            // the first gives -1, adding 5 gives 4, and 4 stays 4.
            m = ((m + step) % n + n) % n;
            if (m == first)
            {
                break;
            }
        }
    }
    m_StartPosition = &starts[uint64_t(first)];
    qzsysdebug::Debug(false, "ve5_player", "WARNING:  no suitable startposition found for model '%s'\n",
                      NameOf(*aircraft));
    return false;
}

// Remembers the last start and model together, so repeated resets at the same start stay quiet and
// a change of either warns again. The model is compared by address. Only one pair is kept: a
// warning for another pair in between lets the first one show again.
void qzsimplayer::SayNoStartOfKind(qzsim_followedmodel& aircraft)
{
    const void* model = aircraft.GetModel();
    if (m_KindWarningStart == m_StartPosition && m_KindWarningModel == model)
    {
        return;
    }
    m_KindWarningStart = m_StartPosition;
    m_KindWarningModel = model;
    qzsysdebug::Debug(false, "ve5_player",
                      "WARNING:  no start position for the kind of model '%s'; it starts at %.2f %.2f %.2f\n",
                      NameOf(aircraft), m_StartPosition->acft_position.x, m_StartPosition->acft_position.y,
                      m_StartPosition->acft_position.z);
    qzsim::RemoveConsoleMessage(s_NoStartOfKindText.GetText());
    qzsim::GetResetServices().ShowConsoleMessage(*this, s_NoStartOfKindText.GetText(), kStartMessageColour,
                                                 kStartMessageSeconds);
}

// Common last step of the moves in this code. The pose is taken as given apart from the world
// limits, so callers that want the aircraft standing on the ground run PlaceModelOnGround first.
// Without an aircraft it only selects the fixed view.
void qzsimplayer::PlaceModel(const qzmatrix4d& pose, const qzvector3d& velocity, const qzvector3d& angularVelocity,
                             bool keepCubeMap)
{
    qzsim_followedmodel* aircraft = GetAircraft();
    if (aircraft == nullptr)
    {
        SelectFixedView();
        return;
    }
    // The world ends here; y and z are narrower than x.
    qzvector3d position = PositionOf(pose);
    // std::clamp hands a NaN back unchanged, so a pose has to be finite before it gets here.
    position.x = std::clamp(position.x, -200000.0, 200000.0);
    position.y = std::clamp(position.y, -20000.0, 20000.0);
    position.z = std::clamp(position.z, -1000.0, 10000.0);

    const qzsim::ground_height ground = qzsim::GetGroundHeight(position, true);
    const double speedSquared = velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z;
    // A speed above about 0.316 counts as airborne whatever the ground kind; 0.3 squares to 0.09
    // and leaves the decision to the kind.
    const bool airborne = ground.kind == 3 || speedSquared > 0.1;

    const qzmatrix3d rotation = qzsim::GetPoseRotation(pose);
    aircraft->SetPlacement(position, rotation);
    if (qzmodel* model = aircraft->GetModel())
    {
        model->Reset(position, rotation);
    }
    aircraft->SendResetState();

    qzvector3d v = velocity;
    const double speed = std::sqrt(speedSquared);
    // A speed near zero has no direction to scale and would be a poor divisor, so it stays as it
    // is. With a minimum of 10, a speed of 5 is doubled; with a maximum of 30, a speed of 40 is
    // scaled by 0.75.
    if (airborne && speed > 1e-5)
    {
        const double minimum = aircraft->GetMinimumSpeed();
        const double limited = speed < minimum ? minimum : std::min(speed, aircraft->GetMaximumSpeed());
        v = qzvector3d{velocity.x * limited / speed, velocity.y * limited / speed, velocity.z * limited / speed};
    }
    aircraft->SetVelocities(v, angularVelocity);

    qzsim_resetservices& services = qzsim::GetResetServices();
    services.ResetControllerSwitches(*this, airborne);
    if (qzmodel* model = aircraft->GetModel())
    {
        // The receiver takes up the controller's channels afresh.
        for (qzuniverse* component : model->GetComponents())
        {
            component->Refresh();
        }
    }
    // Tested before following is ended further down, so a pilot who was following a participant
    // does not get tracking switched on here.
    if (!m_PlayingBack && m_FollowedParticipant < 0 && m_ActiveView == &m_ViewFixed)
    {
        m_ViewFixed.SetTracking(true);
    }
    m_CrashTimer = 0.0;
    ClearFrameCrashTimer(m_Slot);
    if (m_FollowedParticipant >= 0)
    {
        m_FollowedParticipant = -1;
        ResetViewerPosition(m_ActiveView != nullptr ? m_ActiveView->position : GetViewerPosition());
        services.RefreshMenu();
    }
    if (m_ActiveView != nullptr)
    {
        SelectView(m_ActiveView);
    }
    if (!keepCubeMap)
    {
        m_CubeMapCountdown = 3;
    }
}

// Clears what the last flight left behind before placing anything, so old launch aids are gone
// when new ones are set up. It calls the service directly and not the pilot's own
// RemoveLaunchAids, which would also throw the aircraft into the air.
void qzsimplayer::ResetPosition(const start_position* start)
{
    qzsim_followedmodel* aircraft = GetAircraft();
    if (aircraft == nullptr)
    {
        return;
    }
    qzsim_resetservices& services = qzsim::GetResetServices();
    m_CrashTimer = 0.0;
    ClearFrameCrashTimer(m_Slot);
    m_ViewFixed.SetTracking(true);
    services.RemoveLaunchAids(*this);

    qzmatrix4d pose;
    qzvector3d velocity;
    if (start != nullptr)
    {
        pose = qzmatrix4d::FromAxisAngle(start->acft_angle, qzvector3d{0.0, 0.0, 1.0});
        SetPosition(pose, start->acft_position);
        velocity = start->acft_velocity;
    }
    else
    {
        SetPosition(pose, qzvector3d{10.0, 0.0, 0.0});
    }
    const qzvector3d forward = ForwardOf(pose);
    const double reach = aircraft->GetReach();
    // Each occupied spot moves the pose one reach along the nose: with a reach of 1.5 and two
    // spots taken, the aircraft ends 3.0 further on. After 100 shifts the last pose is used
    // without another test, which bounds the loop.
    for (int32_t shift = 0; shift < kMaxOccupiedShifts; ++shift)
    {
        const qzvector3d p = PositionOf(pose);
        if (!qzsim::IsStartPositionOccupied(qzvector2d{p.x, p.y}, m_Slot))
        {
            break;
        }
        SetPosition(pose, qzvector3d{p.x + forward.x * reach, p.y + forward.y * reach, p.z + forward.z * reach});
    }

    if (start != nullptr)
    {
        qzsim_groundmodel groundModel;
        aircraft->GetGroundModel(groundModel);
        // A kLauncher start skips the ground placement; the aircraft is then left to
        // AttachToLauncher, or to the throw if that fails.
        if ((start->start_flags & start_position::kLauncher) == 0)
        {
            qzmatrix4d placed = pose;
            qzsim::PlaceModelOnGround(groundModel, pose, placed);
            PlaceModel(placed, velocity, qzvector3d{}, false);
        }
        if (services.SetUpWinch(*this, *start))
        {
            qzsim::RemoveConsoleMessage(s_ToStartWinchText.GetText());
            qzsim::RemoveConsoleMessage(s_ToStartWinchText.GetText());
            services.ShowConsoleMessage(*this, s_ToStartWinchText.GetText(), kStartMessageColour, kStartMessageSeconds);
        }
        const int32_t flags = aircraft->GetFlags();
        const bool helicopter = (flags & kHelicopter) != 0;
        const bool glider = (flags & kGlider) != 0;
        // Both halves are needed: the start must offer a winch or tow, and the model must have the
        // hook.
        const bool winchReady =
            (start->start_flags & kWinchModes) != 0 && HasComponentNamed(*aircraft, qzstring("WinchHook"));
        // Besides kLauncher starts, this takes models with neither gear nor floats when the
        // start's type suits them. A gearless glider with a hook at a winch start stays on the
        // ground for the winch; the same glider without the hook is launched by hand.
        const bool handLaunch =
            (start->start_flags & start_position::kLauncher) != 0 ||
            ((flags & kGear) == 0 && (flags & kFloatPlane) == 0 &&
             ((start->type_airplane && !helicopter && !(glider && winchReady)) ||
              (start->type_glider && glider && !helicopter && !winchReady) || (start->type_heli && helicopter)));
        if (handLaunch)
        {
            services.FreeLauncher();
            qzmatrix4d launcherPose = pose;
            qzvector3d at = PositionOf(pose);
            // Only the launcher's copy of the pose gets the ground height. pose keeps its own, and
            // the throw below finds the ground through PlaceModelOnGround. Where no ground is
            // found the launcher stands at height 0.
            if (at.z < kGroundStart)
            {
                const qzsim::ground_height ground =
                    qzsim::GetGroundHeight(qzvector3d{at.x, at.y, kLauncherSearch}, false);
                at.z = ground.kind != 0 ? ground.height : 0.0;
                SetPosition(launcherPose, at);
            }
            services.PlaceLauncher(launcherPose);
            if (services.AttachToLauncher(*this))
            {
                services.ShowConsoleMessage(*this, s_ToLaunchText.GetText(), kStartMessageColour, kStartMessageSeconds);
            }
            else
            {
                // No launcher to hold it: thrown from the ground by hand.
                services.HideLauncher();
                qzmatrix4d placed = pose;
                qzsim::PlaceModelOnGround(groundModel, pose, placed);
                const qzvector3d p = PositionOf(placed);
                SetPosition(placed, qzvector3d{p.x, p.y, p.z + kThrowHeight});
                // The nose is taken after the ground placement, so any tilt from it carries into
                // the throw. A minimum speed of 10 gives 12, which PlaceModel then still holds to
                // the maximum.
                const double launch = kThrowSpeedFactor * aircraft->GetMinimumSpeed();
                const qzvector3d nose = ForwardOf(placed);
                PlaceModel(placed, qzvector3d{nose.x * launch, nose.y * launch, nose.z * launch}, qzvector3d{}, false);
            }
        }
    }
    // PlaceModel has already ended following if it ran; this covers the paths where this method
    // does not call it, such as a kLauncher start whose aircraft attached.
    if (m_FollowedParticipant >= 0)
    {
        m_FollowedParticipant = -1;
        ResetViewerPosition(m_ActiveView != nullptr ? m_ActiveView->position : GetViewerPosition());
        services.RefreshMenu();
    }
    services.ClearFlightTimer(*this);
}

// Falls back to the scenery's first start when none is selected, without storing it in
// m_StartPosition.
void qzsimplayer::ResetToStartPosition(const qzvector3d& viewer)
{
    const qzscenery* scenery = qzsim::GetScenery();
    const start_position* start = m_StartPosition;
    if (start == nullptr && scenery != nullptr && scenery->start_positions.GetCount() > 0)
    {
        start = &scenery->start_positions[0];
    }
    ResetPosition(start);
    // Has to follow ResetPosition, which may itself reset the viewer to the active view's position
    // and would overwrite the one asked for.
    ResetViewerPosition(viewer);
    m_FixedViewReposition = true;
    if (m_Slot == 0)
    {
        qzsim::GetCommandHost().SetVRLookDirection(*this);
    }
}

// Acts only on models with neither gear nor the helicopter flag. Taking the aids away would leave
// such a model with nothing to roll or lift off on, so it is put 2 m higher with flying speed.
void qzsimplayer::RemoveLaunchAids()
{
    qzsim_resetservices& services = qzsim::GetResetServices();
    if (!services.HasLaunchAids(*this) || (GetAircraftFlags() & (kHelicopter | kGear)) != 0)
    {
        return;
    }
    services.RemoveLaunchAids(*this);
    RaiseModel(kThrowHeight);
}

// Keeps the orientation but replaces the velocity: the aircraft leaves along its nose at 1.3 times
// the minimum speed, so 13 for a minimum of 10. In screenshot mode it gets no launch speed.
void qzsimplayer::RaiseModel(double height)
{
    qzsim_followedmodel* aircraft = GetAircraft();
    if (aircraft == nullptr)
    {
        return;
    }
    const qzquaterniond orientation = aircraft->GetOrientation();
    const qzvector3d p = aircraft->GetPosition();
    const qzmatrix4d pose =
        qzsim::MakePose(qzmatrix3d::FromQuaternion(orientation), qzvector3d{p.x, p.y, p.z + height});
    qzvector3d velocity;
    if (!qzsim::IsScreenshotMode())
    {
        const double launch = kRaiseSpeedFactor * aircraft->GetMinimumSpeed();
        const qzvector3d nose = ForwardOf(pose);
        velocity = qzvector3d{nose.x * launch, nose.y * launch, nose.z * launch};
    }
    PlaceModel(pose, velocity, qzvector3d{}, false);
}

// Sets the aircraft four reaches ahead of the camera, nose pointing away from it: with a reach of
// 1.5 that is 6 m. Only the horizontal part of the look counts, so looking up or down does not
// change the distance.
void qzsimplayer::MoveModelToViewer()
{
    qzsim_followedmodel* aircraft = GetAircraft();
    if (aircraft == nullptr)
    {
        return;
    }
    const qzcamera camera = m_ViewController.BuildCamera();
    double dx = camera.direction.x;
    double dy = camera.direction.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN length also takes the fallback along x instead of being
    // divided by.
    if (!(length >= kTinyLength))
    {
        dx = 1.0;
        dy = 0.0;
    }
    else
    {
        dx /= length;
        dy /= length;
    }
    const double reach = aircraft->GetReach();
    const qzvector3d& p = camera.position;
    const qzvector3d target{p.x + kViewerReaches * reach * dx, p.y + kViewerReaches * reach * dy, p.z};
    qzmatrix4d pose = qzmatrix4d::FromAxisAngle(std::atan2(dy, dx), qzvector3d{0.0, 0.0, 1.0});
    SetPosition(pose, target);

    const qzsim::ground_height ground = qzsim::GetGroundHeight(target, false);
    // Compares the camera's height with the ground under the target, not under the camera. With a
    // reach of 1.5, a difference of 3 m or more means arriving in level flight; less than that, or
    // no ground found, leads to the ground placement.
    if (ground.kind != 0 && std::fabs(p.z - ground.height) >= kFlyingClearance * reach)
    {
        const double speed = kRaiseSpeedFactor * aircraft->GetMinimumSpeed();
        PlaceModel(pose, qzvector3d{dx * speed, dy * speed, 0.0}, qzvector3d{}, false);
        return;
    }
    qzsim_groundmodel groundModel;
    aircraft->GetGroundModel(groundModel);
    qzmatrix4d placed = pose;
    qzsim::PlaceModelOnGround(groundModel, pose, placed);
    PlaceModel(placed, qzvector3d{}, qzvector3d{}, false);
}

// The pilot travels as a bare pointer and the flag as 1.0 or 0.0, so the pilot must still exist
// when the posted call runs.
void qzsimplayer::PostWinchMessage(bool started)
{
    qzsim::PostCall(&qzsimplayer::ShowWinchMessage, this, started ? 1.0 : 0.0);
}

void qzsimplayer::ShowWinchMessage(void* context, double value)
{
    qzsimplayer& pilot = *static_cast<qzsimplayer*>(context);
    // The prompt is removed in both cases, so it neither stays beside the started message nor
    // shows twice.
    qzsim::RemoveConsoleMessage(s_ToStartWinchText.GetText());
    qzsim::RemoveConsoleMessage(s_ToStartWinchText.GetText());
    const qzstring& text = value != 0.0 ? s_WinchStartedText.GetText() : s_ToStartWinchText.GetText();
    qzsim::GetResetServices().ShowConsoleMessage(pilot, text, kStartMessageColour, kStartMessageSeconds);
}
