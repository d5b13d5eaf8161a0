/*
 * Trains pilot 1 to hold an airplane nose-up in a torque roll. The constructor sets up the assist
 * controls, and Start places the model and begins the training. Update then compares attitude,
 * height and position with the wanted hover, works corrections into the block's channel targets
 * and ends with Step, so a change to a target belongs before that call. The align box reaches
 * Update through the shared state, which also keeps the spot to hold and its latch from one call
 * to the next.
 */
#include "extras/qz_flightschool_airplane.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzlocalizedtext.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_extras_console.h"
#include "extras/qz_extras_scorepanel.h"
#include "gui/base/qzguimargin.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguidownframe.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguivalue.h"
#include "input/qzcontroller_rc.h"
#include "physics/signal/qzcontrollerinterface.h"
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
constexpr char kTorqueContext[] = "qz_flightschool_airplane";
// Addressed by position, as the language files give them.
QZ_LOCALIZED_TEXT(s_TorqueTitle, kTorqueContext, "none", "Torque Trainer");
QZ_LOCALIZED_TEXT(s_TorqueGoal, kTorqueContext, "none", "Hold the model in 'Torque Roll' near the ground");
QZ_LOCALIZED_TEXT(s_TorqueAlign, kTorqueContext, "none", "Align to Viewer: ");
QZ_LOCALIZED_TEXT(s_TorqueReady, kTorqueContext, "none", "Ready for Torque Training.");

constexpr int kTorqueFontSize = 14;
constexpr int kTorqueEventChange = 36;
// The nose stands 89 degrees up, so that the yaw of the heading still shows; the model is turned 1.52 degrees off
// the line of sight, which the torque of the propeller takes back.
constexpr double kTorquePitch = -1.5533430342749532;     // rad
constexpr double kTorqueYawOffset = 0.02652900463031381; // rad
constexpr double kTorqueAhead = 5.0;                     // m beyond the model's radius
constexpr double kTorqueHoldLimit = 0.8;

struct torque_channel_setup
{
    int32_t channel;
    double value;
};

// The airplane's controls and how much the trainer takes of each at first.
constexpr torque_channel_setup kTorqueChannels[] = {
    {qz_autopilot::kThrottle, 1.0},
    {qz_autopilot::kAileron, 1.0},
    {qz_autopilot::kElevator, 0.7},
    {qz_autopilot::kRudder, 0.7},
};

} // namespace

qz_flightschool_airplane::qz_flightschool_airplane()
{
    SetTitle(s_TorqueTitle.GetText());
    // Before the channels are shown: showing them fits the window to the table, this row included.
    GetAssistTable()->AddChild(
        new qzguitext(s_TorqueAlign.GetText(), 0, kTorqueFontSize, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0), 4, qzguimargin(2),
        1);
    m_AlignBox = new qzguicheckbox(qzstring());
    GetAssistTable()->AddChild(m_AlignBox, 4, qzguimargin(2), 1);
    m_AlignBox->SetAlpha(1.0f);
    // The starting state is set before the connection below, so this call does not come back to
    // OnChildEvent through it.
    m_AlignBox->SetChecked(false);
    qzguiobject_ConnectWith(m_AlignBox, kTorqueEventChange, this, kTorqueEventChange, m_AlignBox);
    for (const torque_channel_setup& setup : kTorqueChannels)
    {
        ShowAssistChannel(setup.channel, true);
        GetAssistSlider(setup.channel)->SetValue(setup.value);
    }
    ShowStatusLinesOnly();
}

void qz_flightschool_airplane::Install()
{
    SetWindowFactory(window_kind::torque_trainer, []() -> qz_extras_base* { return new qz_flightschool_airplane; });
}

qzstring qz_flightschool_airplane::GetHelpTopic() const
{
    return qzstring("torque_trainer");
}

void qz_flightschool_airplane::Open()
{
    OpenFlightSchool(s_TorqueTitle.GetText());
}

void qz_flightschool_airplane::OnTrainerHook()
{
    SetTitleWithModel(s_TorqueTitle.GetText());
}

void qz_flightschool_airplane::OnChildEvent(qzguiobject* sender)
{
    qz_extras_base::OnChildEvent(sender);
    // m_AlignBox is null until the constructor has made the box, so a null sender would match it
    // then; the null test keeps IsChecked from being called on nothing.
    if (sender == nullptr || sender != m_AlignBox)
    {
        return;
    }
    GetShared().align_to_viewer = m_AlignBox->IsChecked() ? 1 : 0;
    const double aileron = GetAssistSlider(qz_autopilot::kAileron)->GetValueEditor()->GetValue();
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < slots.count && i < uint64_t(kPilots); ++i)
    {
        qz_autopilot* block = qz_autopilot::GetBlock(slots.slots[i]);
        if (block == nullptr)
        {
            continue;
        }
        if (block->IsEnabled())
        {
            StartFullTrainer();
            UpdateFullTrainer(this, slots.slots[i]);
        }
        // The slider value is squared, which gives finer steps at the low end: 0.5 becomes a level
        // of 0.25 while 1.0 stays 1.0. It is written after UpdateFullTrainer, so nothing later in
        // this pass replaces it.
        block->GetChannel(qz_autopilot::kAileron).level = aileron * aileron;
    }
}

void qz_flightschool_airplane::Start()
{
    qz_extras_console::Clear();
    ShowMessage(s_TorqueReady.GetText(), kWhite, 0);
    PlaceModel();
    BeginTraining();
}

void qz_flightschool_airplane::PlaceModel()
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
    const double radius = model->GetSize();
    const qzvector3d at = model->GetPosition();
    // The bearing is read from where the model is now, before it is moved, while the new place
    // lies along the view direction; the two agree as long as the camera looks at the model.
    const double heading = std::atan2(at.y - camera.y, at.x - camera.x);
    const qzmatrix3d pitch = qzmatrix3d::FromAxisAngle(kTorquePitch, qzvector3d{0.0, 1.0, 0.0});
    const qzmatrix3d yaw = qzmatrix3d::FromAxisAngle(heading - kTorqueYawOffset, qzvector3d{0.0, 0.0, 1.0});
    // Yaw first, then the pitch about the yawed body's side axis.
    qzmatrix3d rotation;
    qzmatrix3d::Multiply(yaw, rotation, pitch);
    qzvector3d position{camera.x + (radius + kTorqueAhead) * forward.x, camera.y + (radius + kTorqueAhead) * forward.y,
                        camera.z + (radius + kTorqueAhead) * forward.z};

    qzsim_groundmodel ground;
    model->GetGroundModel(ground);
    qzmatrix4d placed;
    // Only the ground's height is taken: the model keeps its nose-up attitude in the air above it.
    position.z =
        qzsim::PlaceModelOnGround(ground, qzsim::MakePose(rotation, position), placed) ? placed.Get(2, 3) : camera.z;
    // With a hover height of 0.5 and a size of 1 this adds (0.6 + 0.6) * 1 + 0.5 = 1.7, a little
    // more than the 1.5 that Update aims for with the same numbers.
    position.z += (1.2 * GetShared().hover_height + 0.6) * radius + 0.5;
    player->PlaceModel(qzsim::MakePose(rotation, position), qzvector3d{}, qzvector3d{}, false);
}

void qz_flightschool_airplane::Update(int32_t pilot, double /*dt*/)
{
    qzsimplayer* player = qzsim::GetPlayer(0);
    qzsim_followedmodel* model = GetPilotModel(player);
    qz_autopilot* block = qz_autopilot::GetBlock(pilot);
    if (pilot != 0 || model == nullptr || block == nullptr)
    {
        return;
    }
    UpdateFullTrainer(this, pilot);
    shared_state& shared = GetShared();
    const qz_autopilot::flight_state& state = block->GetFlightState();
    const double* m = state.rotation; // rows r0, r1, r2
    qzvector3d camera;
    qzvector3d forward;
    GetPilotEye(*player, camera, forward);

    // Which way the belly should turn so that the pilot keeps seeing the same side.
    double align = 0.0;
    const double side = m[7] * forward.x - m[6] * forward.y;
    // With row r2 pointing along the view, only the sign of side counts and the turn is full;
    // pointing against it, the turn shrinks with side. For a view along (1, 0, 0) and m[2] = 1, r2
    // = (0.8, 0.6, 0) yields 1 and r2 = (-0.8, 0.6, 0) yields 0.6. The factor m[2] weakens the
    // turn as the nose leaves the vertical.
    if (m[6] * forward.x + m[7] * forward.y + m[8] * forward.z >= 0.0)
    {
        align = side > 0.0 ? m[2] : (side < 0.0 ? -m[2] : 0.0);
    }
    else
    {
        align = side * m[2];
    }
    const double rollRate = state.rate_r0;

    // Drifting fast, the model is flown, not hovered: the spot to hold moves with it until it slows down again.
    const double reference = 1.2 * model->GetMinimumSpeed();
    const double speed = std::sqrt(state.velocity.x * state.velocity.x + state.velocity.y * state.velocity.y);
    qzvector3d& spot = shared.reference_position[0];
    // Two thresholds and the latch keep a held spot from wandering. With a minimum speed of 10,
    // reference is 12: above 12 the spot follows the model and the latch is cleared; between 1.2
    // and 12 it follows only while the latch is clear; below 1.2 the latch is set, and the spot
    // stays put until 12 is passed again.
    if (speed > reference)
    {
        shared.slow_speed_latch = false;
        spot = state.position;
        align = 0.0;
    }
    else if (speed > 0.1 * reference && !shared.slow_speed_latch)
    {
        spot = state.position;
        align = 0.0;
    }
    else if (speed < 0.1 * reference && !shared.slow_speed_latch)
    {
        shared.slow_speed_latch = true;
    }

    const double airborne = model->GetSize();
    // The fixed 0.5 keeps the divisor of the next line above zero for a model of size 0. For size
    // 1 and hover height 0.5 the result is 1.5, so a height of 1.8 gives an error of 0.2.
    const double wanted = shared.hover_height * airborne + 0.5 * airborne + 0.5;
    const double heightError = (state.height - wanted) / wanted;

    if (m[2] >= 0.0)
    {
        // A model without a size would divide by nothing; a metre keeps the gains' scale.
        const double radius = model->GetSize() > 0.0 ? model->GetSize() : 1.0;
        const double dx = (state.position.x - spot.x) / radius;
        const double dy = (state.position.y - spot.y) / radius;
        const double dz = (state.position.z - spot.z) / radius;
        const double vx = 0.1 * state.velocity.x / radius;
        const double vy = 0.1 * state.velocity.y / radius;
        // The offset along r1 goes to the rudder, the one along r2 to the elevator. Velocity is
        // added with the same factor 0.1, so a model already drifting back is corrected less. Four
        // sizes off along r1, at rest and nose straight up, gives 0.4; from eight sizes on the
        // limit of 0.8 holds. The factor m[2] takes the correction to zero as the nose sinks to
        // the horizon.
        block->GetChannel(qz_autopilot::kRudder).target +=
            std::clamp(((m[3] * dx + m[4] * dy + m[5] * dz) * 0.1 + m[3] * vx + m[4] * vy) * m[2], -kTorqueHoldLimit,
                       kTorqueHoldLimit);
        block->GetChannel(qz_autopilot::kElevator).target +=
            std::clamp(((m[6] * dx + m[7] * dy + m[8] * dz) * 0.1 + m[6] * vx + m[7] * vy) * m[2], -kTorqueHoldLimit,
                       kTorqueHoldLimit);
    }
    const bool aligned = shared.align_to_viewer != 0;
    block->ApplyTorqueTrainer(heightError, aligned ? align : 0.0, aligned ? rollRate : 0.0);

    // Faster still, the trainer hands the sticks back in proportion.
    if (2.0 * speed > reference)
    {
        // The trainer's share falls from 1 at half of reference to 0 at reference: at three
        // quarters it is 1 - (1.5 - 1) = 0.5, and trainer and stick count equally. Channels
        // without a binding keep the trainer's target.
        const double share = std::max(1.0 - (2.0 * speed - reference) / reference, 0.0);
        if (qzcontrollerinterface* controller = block->GetController())
        {
            for (int32_t channel = 0; channel < qz_autopilot::kChannelCount; ++channel)
            {
                qz_autopilot::channel_state& c = block->GetChannel(channel);
                if (c.binding != 0)
                {
                    c.target = share * c.target + (1.0 - share) * double(controller->GetFunctionValue(c.binding));
                }
            }
        }
    }
    // Step runs once the position hold, the trainer and the sticks have all been worked into the
    // targets.
    block->Step();
    if (model->GetCrashState() != 0)
    {
        ResetDisplays(pilot);
    }
}
