/*
 * Loads, plays and stops sounds through the sound system while a recorder stands in for it, then
 * checks the recorder's lists and the transcript's text. The recorder is the current system only
 * while it lives, so the inner block also shows that it takes itself out.
 */
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "support/qztest_clock.h"
#include "support/qztest_soundrecorder.h"
#include "support/qztest_transcript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(qztest_soundrecorder, RecordsLoadsAndPlaysWhileInstalled)
{
    qztest_clock clock;
    qztest_transcript transcript(clock);
    qzsoundinstance* ready = nullptr;
    {
        qztest_soundrecorder sound(&transcript);
        // Names listed here fail to load, which gives the test a failing load without touching any
        // file.
        sound.missing = {"contest_fail.wav"};
        qzsyssound& system = *qzsyssound::GetCurrent();
        EXPECT_TRUE(system.LoadSound(ready, "contest_ready.wav", qzstring_path(), qzstring_path(), false));
        qzsoundinstance* held = ready;
        // A failed load keeps what the holder had.
        EXPECT_FALSE(system.LoadSound(held, "contest_fail.wav", qzstring_path(), qzstring_path(), false));
        EXPECT_EQ(held, ready);
        clock.Advance();
        system.Play(ready, true, 1.5, 0.25);
        EXPECT_TRUE(system.IsPlaying(ready));
        system.Stop(ready);
        EXPECT_FALSE(system.IsPlaying(ready));
        // Failed loads are listed as well, in the order they were asked for.
        EXPECT_EQ(sound.loads, (std::vector<std::string>{"contest_ready.wav", "contest_fail.wav"}));
        // Only the play and the stop count as calls; loads and IsPlaying queries add nothing.
        ASSERT_EQ(sound.calls.size(), 2u);
        EXPECT_EQ(sound.calls[0].name, "contest_ready.wav");
        qzsoundinstance_Delete(ready);
    }
    EXPECT_EQ(qzsyssound::GetCurrent(), nullptr);
    // One advance of the clock is 1 / 60 s, written as 0.0167.
    EXPECT_EQ(transcript.Dump(), "0.0167 play loop=1 speed=1.500 volume=0.250 contest_ready.wav\n"
                                 "0.0167 stop contest_ready.wav\n");
}
