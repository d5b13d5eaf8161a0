#include "core/numerics/qzrandom.h"
#include "core/strings/qzstring.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_extras_base.h"
#include "physics/aero/qzpropeller.h"
#include "physics/aero/rotorhead.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_classtest.h"
#include "scene/models/qzscenemodel.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_extrasprogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

// The flight schools in the whole program on real physics: the program's frames, the real window, the trainer
// autopilot and the pilot's own controller, on the test field's flat ground.
namespace
{
constexpr double kGravity = 9.81;   // m/s²
constexpr double kFrameTime = 0.02; // s
constexpr double kHoldSeconds = 20.0;

class flightschool_flight
{
public:
    explicit flightschool_flight(const char* aircraft)
    {
        // The program's generator is seeded from the processor's clock: a fixed seed makes every run fly alike.
        qzrandom_generator.Seed(20261216);
        qzsim::GetSettings().model_settings0.model = qzstring::ConstructFromChars(64, aircraft);
        qzsim::GetSettings().model_settings0.model_geometry = qzstring::ConstructFromChars(64, aircraft);
        stack.Startup();
        pilot = qzsim::GetPlayer(0);
        model = pilot != nullptr ? qzsim::GetSceneAircraft(*pilot) : nullptr;
        followed = pilot != nullptr ? pilot->GetAircraft() : nullptr;
        // The first frame pauses for the mouse-steering hint, which nobody answers here.
        frame.FrameStep(m_Now, kFrameTime, nullptr);
        frame.paused = false;
        Run(0.2, [](double) {});
    }

    ~flightschool_flight() { stack.Shutdown(); }

    // Frames as the program runs them; the views follow as the render step would move them.
    void Run(double seconds, const std::function<void(double)>& sample)
    {
        const int frames = int(std::lround(seconds / kFrameTime));
        for (int i = 0; i < frames; ++i)
        {
            m_Now += kFrameTime;
            frame.FrameStep(m_Now, kFrameTime, nullptr);
            frame.ComputeStep(m_Now);
            pilot->UpdateViews(kFrameTime, 1.5);
            sample(i * kFrameTime);
        }
    }

    double Weight() const { return model->model->GetInformation().m_Mass * kGravity; } // N, every body's mass

    double Height() const { return qz_autopilot::GetBlock(0)->GetFlightState().height; }

    template <typename C> C* Find(const char* name) const
    {
        return qzuniverse_As<C>(model->model->FindComponent(qzstring::ConstructFromChars(64, name)));
    }

    qztest_extrasprogram stack{"test-field"};
    qzsim_frame& frame = qzsim_frame::Get();
    qzsimplayer* pilot = nullptr;
    qzscenemodel* model = nullptr;
    qzsim_followedmodel* followed = nullptr;

private:
    double m_Now = 10.0;
};

struct hold_record
{
    double lowest = 1e9;
    double highest = -1e9;
    double thrust = 0.0; // N, summed
    int samples = 0;
    bool crashed = false;

    void Add(double height, double force, bool crash)
    {
        lowest = std::min(lowest, height);
        highest = std::max(highest, height);
        thrust += force;
        ++samples;
        crashed = crashed || crash;
    }

    double MeanThrust() const { return samples > 0 ? thrust / samples : 0.0; }
};
} // namespace

// Hovering 2 m above its new target when the pilot lowers the hover height from the top of the slider to its foot,
// trainerheli is brought down by the hover trainer at full assistance and held within 0.3 m of the target for 20 s
// without a crash.
TEST(qz_flightschool_heli, BringsTrainerheliDownToANewTargetAndHoldsItOnRealPhysics)
{
    flightschool_flight flight("trainerheli");
    ASSERT_NE(flight.model, nullptr);
    rotorhead* head = flight.Find<rotorhead>("RotorHead");
    ASSERT_NE(head, nullptr);
    qz_extras_base* window = qz_extras_base::GetWindow(qz_extras_base::window_kind::hover_trainer);
    ASSERT_NE(window, nullptr);
    window->OnMenu();
    ASSERT_TRUE(window->IsShown());
    qz_extras_base::GetShared().hover_height = 2.0;
    window->Start();
    flight.Run(15.0, [](double) {}); // the 7 s spin-up, the climb and the settling
    const double size = flight.followed->GetSize();
    const double target = 0.5; // m: hover height 0, the height of the model's centre alone
    ASSERT_GT(flight.Height() - target, 1.8) << "it hovers high above the new target";

    qz_extras_base::GetShared().hover_height = 0.0;
    flight.Run(10.0, [](double) {});
    hold_record hold;
    flight.Run(kHoldSeconds,
               [&](double) { hold.Add(flight.Height(), head->GetThrust(), flight.model->state.status != 0); });

    std::printf("hover trainer: size %.3f m, target %.3f m, held %.3f..%.3f m, mean rotor thrust %.2f N, weight "
                "%.2f N\n",
                size, target, hold.lowest, hold.highest, hold.MeanThrust(), flight.Weight());
    EXPECT_FALSE(hold.crashed);
    EXPECT_NEAR(hold.lowest, target, 0.3);
    EXPECT_NEAR(hold.highest, target, 0.3);
    // Holding its height, the rotor carries the model.
    EXPECT_GT(hold.MeanThrust(), flight.Weight());
}

// trainer40aero placed nose-up at its start height is held in the torque roll by the torque trainer at full
// assistance: nose up, within 0.3 m of the target for 20 s, its propeller carrying its weight.
TEST(qz_flightschool_airplane, HoldsTrainer40aeroNoseUpAtItsTargetHeightOnRealPhysics)
{
    flightschool_flight flight("trainer40aero");
    ASSERT_NE(flight.model, nullptr);
    qzpropeller* propeller = flight.Find<qzpropeller>("Propeller");
    ASSERT_NE(propeller, nullptr);
    qz_extras_base* window = qz_extras_base::GetWindow(qz_extras_base::window_kind::torque_trainer);
    ASSERT_NE(window, nullptr);
    window->OnMenu();
    ASSERT_TRUE(window->IsShown());
    // At the foot of the slider: the throttle law settles the model a sixth of its target below it, which at the
    // default setting's 1.7 m is the whole of the 0.3 m allowed.
    qz_extras_base::GetShared().hover_height = 0.0;
    window->Start();
    const double size = flight.followed->GetSize();
    const double target = 0.5 * size + 0.5;

    flight.Run(5.0, [](double) {});
    hold_record hold;
    double lowestNose = 1.0;
    flight.Run(kHoldSeconds,
               [&](double)
               {
                   hold.Add(flight.Height(), propeller->GetThrust(), flight.model->state.status != 0);
                   lowestNose = std::min(lowestNose, qz_autopilot::GetBlock(0)->GetFlightState().rotation[2]);
               });

    std::printf("torque trainer: target %.3f m, held %.3f..%.3f m, nose m02 >= %.3f, mean thrust %.2f N, weight "
                "%.2f N\n",
                target, hold.lowest, hold.highest, lowestNose, hold.MeanThrust(), flight.Weight());
    EXPECT_FALSE(hold.crashed);
    EXPECT_GT(lowestNose, 0.95);
    EXPECT_NEAR(hold.lowest, target, 0.3);
    EXPECT_NEAR(hold.highest, target, 0.3);
    // The propeller's wash over the wing and tail pulls back on it a little.
    EXPECT_NEAR(hold.MeanThrust(), flight.Weight(), 0.06 * flight.Weight());
}
