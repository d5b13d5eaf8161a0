/*
 * Checks a looping sound whose pitch and loudness both run linearly between two ends of one input
 * value. The first test calls the evaluation directly on a default sound; the others load a sound
 * from model text, send it messages and inspect the voice calls that Update makes. A throttle
 * message scales the loudness further, and position and velocity messages place the voice. A sound
 * without a usable file makes no voice calls.
 */
#include "physics/sound/soundlinear.h"
#include "support/qztest_soundvoices.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace soundlinear_testing
{
using namespace qztest_soundvoices;

struct rig
{
    // The present files are set inside the initialiser of loaded, before the model asks for its
    // sample, so sound_files must stay declared ahead of loaded. The extra lines come last in the
    // sound's block.
    explicit rig(const std::string& extra = "", const char* file = "whine.wav")
        : loaded((sound_files.present = {"whine.wav"},
                  std::string("<[soundlinear][][soundlinear]\n<[string8][Name][whine]>\n") +
                      "<[string8][PositionID][Body.R]>\n<[string8][VelocityID][Body.V]>\n" +
                      "<[string8][InputID][Motor.Speed]>\n<[string8][VolumeID][Motor.Throttle]>\n" +
                      "<[string8u][SoundFile][" + file + "]>\n" + extra + ">\n"))
    {
    }

    soundlinear& Sound() { return *loaded.Find<soundlinear>("whine"); }

    files sound_files;
    recorder voices;
    model loaded;
};
} // namespace soundlinear_testing

TEST(soundlinear, PitchAndLoudnessFollowTheInputBetweenItsEnds)
{
    soundlinear sound;

    struct
    {
        double x;
        double pitch;
        // With the default ends 0 and 1, pitch runs from 0.5 to 2 and loudness from 0 to 1, so 0.5
        // gives 0.5 + 0.5 * 1.5 = 1.25. Inputs outside the ends, such as -3 and 7, hold the value
        // of the nearer end.
        double loudness;
    } const cases[] = {{0.5, 1.25, 0.5}, {-3.0, 0.5, 0.0}, {0.0, 0.5, 0.0}, {1.0, 2.0, 1.0}, {7.0, 2.0, 1.0}};

    for (const auto& c : cases)
    {
        double pitch = 0.0;
        double loudness = 0.0;
        sound.Evaluate(c.x, 1.0, pitch, loudness);
        EXPECT_DOUBLE_EQ(pitch, c.pitch) << c.x;
        EXPECT_DOUBLE_EQ(loudness, c.loudness) << c.x;
    }
}

TEST(soundlinear, EqualEndsSplitAtTheirValue)
{
    using namespace soundlinear_testing;
    rig r("<[float64][InputMin][3]>\n<[float64][InputMax][3]>\n");
    // With both ends at 3 there is no span to interpolate over. The value 3 itself still belongs
    // to the lower side; only inputs above it take the upper pitch.
    const std::pair<double, double> cases[] = {{2.0, 0.5}, {3.0, 0.5}, {3.5, 2.0}};
    for (const auto& [x, pitch] : cases)
    {
        r.loaded.Send("Motor.Speed", {x});
        r.Sound().Update();
        ASSERT_FALSE(r.voices.calls.empty());
        EXPECT_EQ(r.voices.calls.back().speed, pitch) << x;
    }
}

TEST(soundlinear, LoudnessCommandIsModulatedAndOffset)
{
    using namespace soundlinear_testing;
    rig r("<[float64][VolumeModulation][0.5]>\n<[float64][VolumeOffset][0.25]>\n"
          "<[float64][SoundVolumeFactor][2]>\n");
    r.loaded.Send("Motor.Speed", {1.0});
    r.loaded.Send("Motor.Throttle", {0.5});
    r.Sound().Update();
    ASSERT_EQ(r.voices.calls.size(), 1u);
    // The command becomes 0.5 * 0.5 + 0.25 = 0.5. It is then multiplied by the loudness at the
    // upper end, 1, and by the volume factor 2, which gives 1.0.
    EXPECT_DOUBLE_EQ(r.voices.calls[0].volume, (0.5 * 0.5 + 0.25) * 1.0 * 2.0);
}

TEST(soundlinear, LoopsPositionedFollowsRestartsAndStops)
{
    using namespace soundlinear_testing;
    rig r;
    using kinds = std::vector<std::string>;
    r.loaded.Send("Body.R", {1.0, 2.0, 3.0});
    r.loaded.Send("Body.V", {100.0, 0.0, 0.0});
    r.Sound().Update();
    ASSERT_EQ(r.voices.calls.size(), 1u);
    EXPECT_TRUE(r.voices.calls[0].loop);
    EXPECT_EQ(r.voices.calls[0].position.y, 2.0);
    // The velocity is smoothed: a single message moves it 1 % of the way from 0 to 100.
    EXPECT_DOUBLE_EQ(r.voices.calls[0].velocity.x, 1.0);
    EXPECT_EQ(r.voices.Take(), (kinds{"play3d"}));
    r.Sound().Update();
    EXPECT_EQ(r.voices.Take(), (kinds{"update3d"}));
    r.voices.End(r.sound_files.Token("whine.wav"));
    r.Sound().Update();
    EXPECT_EQ(r.voices.Take(), (kinds{"play3d"}));
    r.Sound().Stop();
    // A second Stop finds no voice and must not add another call.
    r.Sound().Stop();
    EXPECT_EQ(r.voices.Take(), (kinds{"stop"}));
    r.Sound().Update();
    EXPECT_EQ(r.voices.Take(), (kinds{"play3d"}));
}

TEST(soundlinear, IgnoresShortAndNonFiniteValuesAndStaysSilentWithoutItsFile)
{
    using namespace soundlinear_testing;
    rig r;
    r.loaded.Send("Motor.Speed", {0.5});
    r.loaded.Send("Motor.Speed", {std::numeric_limits<double>::quiet_NaN()});
    r.loaded.Send("Motor.Speed", {});
    r.loaded.Send("Motor.Throttle", {std::numeric_limits<double>::infinity()});
    r.Sound().Update();
    ASSERT_EQ(r.voices.calls.size(), 1u);
    // The pitch still belongs to the input 0.5, so neither the NaN nor the empty message replaced
    // it.
    EXPECT_DOUBLE_EQ(r.voices.calls[0].speed, 1.25);
    // This is the loudness at 0.5 on its own; the infinite throttle value had no effect on it.
    EXPECT_DOUBLE_EQ(r.voices.calls[0].volume, 0.5);

    rig missing("", "absent.wav");
    missing.Sound().Update();
    missing.Sound().Stop();
    EXPECT_TRUE(missing.voices.calls.empty());
    rig escaping("", "../whine.wav");
    escaping.Sound().Update();
    EXPECT_TRUE(escaping.voices.calls.empty());
    // The path that climbs out of the folder is turned down before any file is requested.
    EXPECT_TRUE(escaping.sound_files.requested.empty());
}
