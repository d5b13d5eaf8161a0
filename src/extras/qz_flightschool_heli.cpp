/*
 * Trains pilot 1 to hover a helicopter at constant height with the nose pointing away. Start sets
 * the model down in front of the camera, begins the training and restarts the spin-up, which the
 * window's timer counts down in OnPeriodic. Update turns errors of height, heading and position
 * into channel targets, scales engine and collective while the spin-up lasts, and then calls Step.
 * The spin-up scaling has to follow the corrections, because it works on the finished targets.
 */
#include "extras/qz_flightschool_heli.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzlocalizedtext.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_extras_console.h"
#include "extras/qz_extras_scorepanel.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguidownframe.h"
#include "gui/widgets/qzguislider.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/config_player.h"
#include "sim/views/qzview.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr char kHoverContext[] = "qzflightschool_window_heli";
// Addressed by position, as the language files give them.
QZ_LOCALIZED_TEXT(s_HoverTitle, kHoverContext, "none", "Hover Trainer");
QZ_LOCALIZED_TEXT(s_HoverGoal, kHoverContext, "none", "Hover the heli at constant height above ground");
QZ_LOCALIZED_TEXT(s_HoverEmpty, kHoverContext, "none", "");
QZ_LOCALIZED_TEXT(s_HoverReady, kHoverContext, "none", "Ready for Hover Training.");

constexpr int kHoverEventPeriodic = 37;
constexpr int kHoverTimerRepeating = 1;
constexpr int kHoverTimerForever = -1;
constexpr double kHoverYawOffset =
    0.02652900463031381;            // rad, the same small turn off the line of sight as the torque roll's
constexpr double kHoverAhead = 4.0; // m
constexpr double kHoverHoldLimit = 0.5;

struct hover_channel_setup
{
    int32_t channel;
    double value;
};

// The helicopter's controls and how much the trainer takes of each at first.
constexpr hover_channel_setup kHoverChannels[] = {
    {qz_autopilot::kHeliEngine, 1.0}, {qz_autopilot::kPitch, 1.0},     {qz_autopilot::kRoll, 0.7},
    {qz_autopilot::kNick, 0.7},       {qz_autopilot::kTailRotor, 1.0},
};

} // namespace

qz_flightschool_heli::qz_flightschool_heli()
{
    SetTitle(s_HoverTitle.GetText());
    for (const hover_channel_setup& setup : kHoverChannels)
    {
        ShowAssistChannel(setup.channel, true);
        GetAssistSlider(setup.channel)->SetValue(setup.value);
    }
    ShowStatusLinesOnly();
    AddTimer(kHoverTimerRepeating, kTimerPeriod, kHoverEventPeriodic, 0.0, kHoverTimerForever);
}

void qz_flightschool_heli::Install()
{
    SetWindowFactory(window_kind::hover_trainer, []() -> qz_extras_base* { return new qz_flightschool_heli; });
}

qzstring qz_flightschool_heli::GetHelpTopic() const
{
    return qzstring("hover_trainer");
}

void qz_flightschool_heli::Open()
{
    OpenFlightSchool(s_HoverTitle.GetText());
}

void qz_flightschool_heli::OnTrainerHook()
{
    SetTitleWithModel(s_HoverTitle.GetText());
    m_SpinUp = kSpinUpSeconds;
}

void qz_flightschool_heli::OnPeriodic()
{
    // The countdown goes by timer ticks and not by Update's dt, so 7 s take about 70 ticks. The
    // last tick may leave a value slightly below zero, which is why the tests here and in Update
    // ask for more than zero and not for a difference from it.
    if (m_SpinUp > 0.0)
    {
        m_SpinUp -= kTimerPeriod;
    }
}

void qz_flightschool_heli::Start()
{
    qz_extras_console::Clear();
    ShowMessage(s_HoverReady.GetText(), kWhite, 0);
    PlaceModel();
    BeginTraining();
    // The full spin-up is restored even when PlaceModel found no model and returned early.
    m_SpinUp = kSpinUpSeconds;
}

void qz_flightschool_heli::PlaceModel()
{
    qzsimplayer* player = qzsim::GetPlayer(0);
    qzsim_followedmodel* model = GetPilotModel(player);
    if (model == nullptr)
    {
        return;
    }
    if (qz_autopilot* block = qz_autopilot::GetBlock(0))
    {
        block->AttachModel(player->GetController());
    }
    qzvector3d camera;
    qzvector3d forward;
    GetPilotEye(*player, camera, forward);
    const qzvector3d at = model->GetPosition();
    const qzmatrix3d rotation = qzmatrix3d::FromAxisAngle(
        std::atan2(at.y - camera.y, at.x - camera.x) - kHoverYawOffset, qzvector3d{0.0, 0.0, 1.0});
    const qzvector3d position{camera.x + kHoverAhead * forward.x, camera.y + kHoverAhead * forward.y,
                              camera.z + kHoverAhead * forward.z};
    qzsim_groundmodel ground;
    model->GetGroundModel(ground);
    const qzmatrix4d pose = qzsim::MakePose(rotation, position);
    qzmatrix4d placed;
    if (!qzsim::PlaceModelOnGround(ground, pose, placed))
    {
        placed = pose; // logged by the placement
    }
    player->PlaceModel(placed, qzvector3d{}, qzvector3d{}, false);
}

void qz_flightschool_heli::Update(int32_t pilot, double /*dt*/)
{
    qzsimplayer* player = qzsim::GetPlayer(0);
    qzsim_followedmodel* model = GetPilotModel(player);
    qz_autopilot* block = qz_autopilot::GetBlock(pilot);
    if (pilot != 0 || model == nullptr || block == nullptr)
    {
        return;
    }
    UpdateFullTrainer(this, pilot);
    const qz_autopilot::flight_state& state = block->GetFlightState();
    const double* m = state.rotation; // rows r0, r1, r2
    qzvector3d camera;
    qzvector3d forward;
    GetPilotEye(*player, camera, forward);

    // Nose away from the pilot: turned towards the line of sight, and hard over when facing the pilot.
    const double side = m[0] * forward.y - m[1] * forward.x;
    double heading = side;
    // For a view along (1, 0, 0), a nose at (0.8, -0.6, 0) keeps the proportional value 0.6, while
    // (-0.8, -0.6, 0) has the same side but faces the pilot and gets the full 1. Without this
    // branch the turn would grow weaker the more directly the nose points at the pilot.
    if (!(m[0] * forward.x + m[1] * forward.y + m[2] * forward.z > 0.0))
    {
        heading = side > 0.0 ? 1.0 : (side < 0.0 ? -1.0 : 0.0);
    }

    // A model without a size would divide by nothing; a metre keeps the gains' scale.
    const double radius = model->GetSize() > 0.0 ? model->GetSize() : 1.0;
    // Uses the size as the model gives it, not radius; the added 0.5 keeps the divisor above zero
    // for size 0. Size 1 and hover height 0.5 give 1.0, so a height of 1.2 is an error of 0.2.
    const double wanted = GetShared().hover_height * model->GetSize() + 0.5;
    block->ApplyHoverTrainer((state.height - wanted) / wanted, heading);

    // This class only reads the spot; unlike the torque trainer, Update does not move it along
    // with a drifting model.
    const qzvector3d& spot = GetShared().reference_position[0];
    const double d[3] = {(state.position.x - spot.x) / radius, (state.position.y - spot.y) / radius,
                         (state.position.z - spot.z) / radius};
    const double gain = block->GetGain(qz_autopilot::kPositionByNickRoll);
    // The offset along the nose row r0 drives nick, the one along r1 drives roll. Upright and with
    // a gain of 1, three sizes ahead of the spot gives a nick of -0.3, and five sizes reach the
    // limit. The factor m[8] fades the correction as the model tilts and reverses it upside down.
    const double nick =
        std::clamp((d[0] * m[0] + d[1] * m[1] + d[2] * m[2]) * gain * m[8] * -0.1, -kHoverHoldLimit, kHoverHoldLimit);
    const double roll =
        std::clamp((d[0] * m[3] + d[1] * m[4] + d[2] * m[5]) * gain * m[8] * 0.1, -kHoverHoldLimit, kHoverHoldLimit);
    const double phase = block->GetGain(qz_autopilot::kSwashPlateRotation);
    // Turns the pair of roll and nick by the swash plate's angle, in radians. At 0 both pass
    // unchanged; at a quarter turn, roll 0.2 and nick 0.1 become -0.1 on roll and 0.2 on nick. The
    // limits apply before the turn, so one channel can receive up to about 0.71.
    block->GetChannel(qz_autopilot::kRoll).target += std::cos(phase) * roll - std::sin(phase) * nick;
    block->GetChannel(qz_autopilot::kNick).target += std::cos(phase) * nick + std::sin(phase) * roll;

    // The rotor comes up to speed first: engine from idle, collective from centre.
    if (m_SpinUp > 0.0)
    {
        // f runs from 0 to 1 over the spin-up. Halfway, an engine target of 1 becomes 0.5 * 1.5 -
        // 0.5 = 0.25 and a collective target of 0.8 becomes 0.25 * 0.8 = 0.2. Squaring f lets the
        // collective lag behind the engine, and at f = 0 the engine rests at -0.5.
        const double f = 1.0 - m_SpinUp / kSpinUpSeconds;
        qz_autopilot::channel_state& engine = block->GetChannel(qz_autopilot::kHeliEngine);
        qz_autopilot::channel_state& collective = block->GetChannel(qz_autopilot::kPitch);
        engine.target = f * (std::clamp(engine.target, -1.0, 1.0) + 0.5) - 0.5;
        collective.target = f * f * std::clamp(collective.target, -1.0, 1.0);
    }
    block->Step();
    if (model->GetCrashState() != 0)
    {
        ResetDisplays(pilot);
    }
}
