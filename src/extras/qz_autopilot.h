#pragma once
#include "core/numerics/qzvector3d.h"

#include <cstdint>

class qzcontrollerinterface;
class qzstring;
class qzsim_followedmodel;

// One pilot's trainer autopilot: each frame the laws add stick commands (targets) for up to 16 channels, and the
// blend mixes them into the pilot's controller function by function, by each channel's assist level and the block's
// override factor, so receivers, mixers and gyros see them as stick movements. Four blocks exist for the whole
// program (GetBlock); the extras windows fill, attach, step and reset them. Render thread only, inside the frame
// step, which never overlaps the compute step.
class qz_autopilot
{
public:
    static constexpr int32_t kChannelCount = 16;
    static constexpr int32_t kBlockCount = 4;

    // Channel indices; 12 to 15 are spare and bind to nothing.
    static constexpr int32_t kThrottle = 0;
    static constexpr int32_t kAileron = 1;
    static constexpr int32_t kElevator = 2;
    static constexpr int32_t kRudder = 3;
    static constexpr int32_t kHeliEngine = 4;
    static constexpr int32_t kPitch = 5;
    static constexpr int32_t kRoll = 6;
    static constexpr int32_t kNick = 7;
    static constexpr int32_t kTailRotor = 8;
    static constexpr int32_t kFlaps = 9;
    static constexpr int32_t kWheelBrake = 10;
    static constexpr int32_t kGear = 11;

    // Gain indices, in the order of their registered names (the tenth has none and no use).
    static constexpr int32_t kGainCount = 19;
    static constexpr int32_t kPositionK = 0;
    static constexpr int32_t kSpeedD = 1;
    static constexpr int32_t kThrottleD = 2;
    static constexpr int32_t kHeadingK = 3;
    static constexpr int32_t kAttitudeK = 4;
    static constexpr int32_t kRollK = 5;
    static constexpr int32_t kHeadingRateD = 6;
    static constexpr int32_t kAttitudeRateD = 7;
    static constexpr int32_t kRollRateD = 8;
    static constexpr int32_t kPositionByPitch = 10;
    static constexpr int32_t kPositionByNickRoll = 11;
    static constexpr int32_t kSpeedDampingByPitch = 12;
    static constexpr int32_t kSpeedDampingByNickRoll = 13;
    static constexpr int32_t kNickRollDamping = 14;
    static constexpr int32_t kNickRollSping = 15;
    static constexpr int32_t kTailDamping = 16;
    static constexpr int32_t kTailSpring = 17;
    static constexpr int32_t kSwashPlateRotation = 18; // rad

    struct channel_state
    {
        double target = 0.0;      // the laws' command, -1..1 once blended; back to the reset target after a step
        double pilot_value = 0.0; // the controller's own value at the last blend
        double applied = 0.0;     // the output of the last blend, what the displays show
        double level = 0.0;       // 0 the pilot alone .. 1 the autopilot alone
        uint64_t binding = 0;     // the bound function's name hash; 0 unbound
        int32_t assisted = 0;     // blended only while set
    };

    // The pilot's model as the laws see it; rows r0, r1, r2 of rotation are the body's nose, side and up axes in
    // world coordinates (row-major m00..m22).
    struct flight_state
    {
        qzvector3d position;         // m, world
        qzvector3d velocity;         // m/s, world
        qzvector3d angular_velocity; // rad/s, world
        double rotation[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
        double height = 0.0;  // m above ground or water
        double rate_r0 = 0.0; // rad/s about the body axes
        double rate_r1 = 0.0;
        double rate_r2 = 0.0;
        uint8_t ground_contact = 0;
        uint8_t airborne = 0;
        uint8_t autorotation = 0;
    };

    qz_autopilot(); // gains at their defaults, nothing bound

    // The program's blocks, one per pilot; null outside 0..3.
    static qz_autopilot* GetBlock(int32_t pilot);

    // The channel table.
    static const char* GetBindingName(int32_t channel); // "" outside the table
    static uint64_t GetBindingHash(int32_t channel);    // 0 for a spare channel
    static const qzstring& GetDisplayText(int32_t channel);
    static double GetResetTarget(int32_t channel);
    static const qzstring& GetGainName(int32_t gain);
    static double GetGainDefault(int32_t gain);
    // The channel whose binding name is exactly name; -1 for none and for an empty name.
    static int32_t FindControlIndex(const qzstring& name);

    // Binds the channels whose functions the controller offers; earlier bindings stay. Null detaches.
    void AttachModel(qzcontrollerinterface* controller);
    // Targets, levels, assisted flags and override back to 0; bindings, controller, enable flag and gains stay.
    void ResetChannels();
    // Copies the model's motion, attitude, height and flags, then completes the body rates (Update).
    void ReadFlightState(const qzsim_followedmodel& model);
    static void Update(flight_state& state);
    // Blends, then puts every target back at its reset target; nothing unless enabled and attached.
    void Step();
    void Apply();
    // Marks every channel of that binding name assisted (an empty name: the spare channels).
    void DriveChannelByName(const qzstring& name);

    // The flight schools' laws; they add to the targets. heightError is relative, positive above the wanted height.
    void ApplyTorqueTrainer(double heightError, double alignTerm, double rollRate);
    void ApplyHoverTrainer(double heightError, double headingTerm);
    // The races' hold: while on and the pilot is not at idle, the throttle (a helicopter's collective) is pulled
    // towards idle in proportion to the model's speed over speedFactor times its reference speed; then steps.
    void ThrottleHold(const qzsim_followedmodel& model, bool on, double speedFactor);

    qzcontrollerinterface* GetController() const { return m_Controller; }

    channel_state& GetChannel(int32_t channel) { return m_Channels[Valid(channel)]; }

    const channel_state& GetChannel(int32_t channel) const { return m_Channels[Valid(channel)]; }

    flight_state& GetFlightState() { return m_State; }

    const flight_state& GetFlightState() const { return m_State; }

    double GetGain(int32_t gain) const { return gain >= 0 && gain < kGainCount ? m_Gains[gain] : 0.0; }

    void SetGain(int32_t gain, double value);

    double GetOverride() const { return m_Override; }

    void SetOverride(double factor) { m_Override = factor; }

    bool IsEnabled() const { return m_Enabled != 0; }

    void SetEnabled(bool enabled) { m_Enabled = enabled ? 1 : 0; }

private:
    static int32_t Valid(int32_t channel) { return channel >= 0 && channel < kChannelCount ? channel : 0; }

    qzcontrollerinterface* m_Controller = nullptr; // the pilot's, not owned
    channel_state m_Channels[kChannelCount];
    double m_Override = 0.0; // 0..1: hands the model to the autopilot whatever the levels
    int32_t m_Enabled = 0;
    double m_Gains[kGainCount] = {};
    flight_state m_State;
};
