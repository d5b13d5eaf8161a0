/*
 * Checks how a vertical speed chooses one looping tone, its pitch and its loudness, and how the
 * tone left behind dies away. Frame sends one speed and runs one Update, so the fade, which
 * advances per Update, is counted in Frame calls. The recorder keeps its calls until a test clears
 * or takes them, and the fade tests clear before each frame to see only that frame's output.
 */
#include "physics/sound/soundvario.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_soundvoices.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace soundvario_testing
{
using namespace qztest_soundvoices;

// A variometer with climb, sink and hold tones, and the warning tone when asked for.
struct rig
{
    // Leaving out the SoundWarning line gives a rig without the fourth tone, so a steep sink falls
    // back to down.wav.
    explicit rig(bool warning = true)
        : loaded((sound_files.present = {"up.wav", "down.wav", "hold.wav", "warn.wav"},
                  std::string("<[soundvario][][soundvario]\n<[string8][Name][vario]>\n") +
                      "<[string8][VarioID][Vario.V]>\n<[string8u][SoundAscent][up.wav]>\n" +
                      "<[string8u][SoundDescent][down.wav]>\n<[string8u][SoundHold][hold.wav]>\n" +
                      (warning ? "<[string8u][SoundWarning][warn.wav]>\n" : "") + ">\n"))
    {
    }

    soundvario& Vario() { return *loaded.Find<soundvario>("vario"); }

    // The vertical speed for one frame; the last call.
    call Frame(double v)
    {
        loaded.Send("Vario.V", {v});
        Vario().Update();
        return voices.calls.empty() ? call{} : voices.calls.back();
    }

    qzsoundinstance* Tone(const char* name) { return sound_files.Token(name); }

    files sound_files;
    recorder voices;
    model loaded;
};
} // namespace soundvario_testing

TEST(soundvario, SelectsPitchesAndQuietensTheTones)
{
    using namespace soundvario_testing;

    struct
    {
        bool warning;
        double v;
        const char* tone;
        double pitch;
        // Loudness is the volume 0.75 times 0.5, divided by the pitch: 0.375 / 1.5 = 0.25 for the
        // climb at 5, and 0.375 / 3 = 0.125 at 100.
        double loudness;
    } const cases[] = {
        {true, 5.0, "up.wav", 1.5, 0.25},      {true, -20.0, "warn.wav", 1.0, 0.375},
        {false, -20.0, "down.wav", 0.5, 0.75}, {true, -5.0, "down.wav", 0.5, 0.75},
        {true, 0.0, "hold.wav", 1.0, 0.375},   {true, std::numeric_limits<double>::quiet_NaN(), "hold.wav", 1.0, 0.375},
        {true, 100.0, "up.wav", 3.0, 0.125},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.v) + (c.warning ? " with warning" : ""));
        // A new rig for each case keeps the tone of the case before from fading into this one.
        rig r(c.warning);
        const call played = r.Frame(c.v);
        EXPECT_EQ(played.what, "play");
        EXPECT_TRUE(played.loop);
        EXPECT_EQ(played.instance, r.Tone(c.tone));
        EXPECT_DOUBLE_EQ(played.speed, c.pitch);
        EXPECT_DOUBLE_EQ(played.volume, c.loudness);
    }
}

TEST(soundvario, DeselectedToneFadesByTheVolumeAndStopsBelowAHundredth)
{
    using namespace soundvario_testing;
    rig r;
    r.Frame(0.0); // hold at 0.75 · 0.5 = 0.375
    r.Vario().SetVarioVolume(0.75);
    r.voices.calls.clear();
    // From 0.375: 0.2531, 0.1709, ... each frame G · 0.9 of the last.
    double expected = 0.375;
    for (int frame = 0; frame < 20; ++frame)
    {
        r.Frame(5.0);
        expected *= 0.75 * 0.9;
        // The fading tone is reported ahead of the selected one, so the first call of the frame
        // belongs to hold.wav.
        const call& first = r.voices.calls.front();
        ASSERT_EQ(first.instance, r.Tone("hold.wav"));
        // 0.375 · 0.675^9 is about 0.0109 and still sounds; the tenth frame gives about 0.0074 and
        // stops, well within the limit of 20.
        if (expected >= 0.01)
        {
            EXPECT_EQ(first.what, "update2d");
            EXPECT_NEAR(first.volume, expected, 1e-12);
            EXPECT_EQ(first.speed, 1.0);
        }
        else
        {
            EXPECT_EQ(first.what, "stop");
            break;
        }
        r.voices.calls.clear();
    }
    r.voices.calls.clear();
    r.Frame(5.0);
    ASSERT_EQ(r.voices.calls.size(), 1u) << "the stopped tone is left alone";
    EXPECT_EQ(r.voices.calls[0].instance, r.Tone("up.wav"));
}

TEST(soundvario, FadeTableFromHalfLoudness)
{
    using namespace soundvario_testing;
    rig r;
    r.Vario().SetVarioVolume(1.0);
    r.Frame(0.0); // hold at 0.5
    r.Vario().SetVarioVolume(0.75);
    // 0.5 · 0.75 · 0.9 = 0.3375, and the same factor 0.675 again gives 0.2278125.
    const double table[] = {0.3375, 0.2278125};
    for (double loudness : table)
    {
        r.voices.calls.clear();
        r.Frame(5.0);
        EXPECT_NEAR(r.voices.calls.front().volume, loudness, 1e-12);
        EXPECT_NEAR(r.Vario().GetLoudness(2), loudness, 1e-12);
    }
}

TEST(soundvario, TheUsersVolumeReachesTheSelectedTone)
{
    using namespace soundvario_testing;
    rig r;
    EXPECT_EQ(r.Vario().GetVarioVolume(), 0.75);
    r.Vario().SetVarioVolume(0.5);
    EXPECT_DOUBLE_EQ(r.Frame(5.0).volume, 0.5 * 0.5 / 1.5);
    EXPECT_TRUE(r.Vario().IsVario());
}

TEST(soundvario, LogsItsFilesStopsItsTonesAndRestartsEndedOnes)
{
    using namespace soundvario_testing;
    // The capture has to exist before the rig, whose construction loads and logs the files.
    qztest_logcapture log;
    rig r;
    EXPECT_TRUE(log.Contains("sound 0: 'up.wav'")) << log.GetText();
    EXPECT_TRUE(log.Contains("sound 3: 'warn.wav'")) << log.GetText();
    r.Frame(5.0);
    r.Frame(5.0);
    EXPECT_EQ(r.voices.Take(), (std::vector<std::string>{"play", "update2d"}));
    // Once the voice has ended by itself, the next frame starts it again with play instead of
    // sending update2d.
    r.voices.End(r.Tone("up.wav"));
    r.Frame(5.0);
    EXPECT_EQ(r.voices.Take(), (std::vector<std::string>{"play"}));
    r.Vario().Stop();
    EXPECT_EQ(r.voices.Take(), (std::vector<std::string>{"stop"}));
    // Short payloads are ignored: the climb tone stays selected.
    r.loaded.Send("Vario.V", {});
    r.Vario().Update();
    EXPECT_EQ(r.voices.calls.back().instance, r.Tone("up.wav"));
}
