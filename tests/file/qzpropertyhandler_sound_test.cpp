/*
 * Runs sound sections through the reader and checks that properties reach the sound sink by name
 * and text alone. That sink is told no object, so the outcome depends on the current sound being
 * set before the inner blocks are read. The section also leaves the owner's mode as it was.
 */
#include "file/qzpropertyhandler_fixture.h"
#include "file/qzpropertyhandler_sound.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

TEST(qzpropertyhandler_sound, PropertiesGoToTheSoundSinkForTheirOwnSound)
{
    qztest_recordingowner owner;
    // Differs from the owner's initial -1 and from the modes of the other sections, so a change
    // made by the sound section would show at the end.
    owner.m_Mode = 1;
    ASSERT_TRUE(owner.Read("<[file][][] <[s][sound][]"
                           " <[a][b][qztest_beep] <[s][File][one.wav]> >"
                           " <[a][b][qztest_noise] <[s][File][two.wav]> <[f][Volume][0.5]> > > >"));
    ASSERT_EQ(owner.m_Sounds.GetCount(), 2u);
    ASSERT_EQ(owner.m_Calls.size(), 3u);
    // File is not a declared member of either sound class, yet it is delivered: names are not
    // looked up here.
    EXPECT_EQ(owner.m_Calls[0].sound, owner.m_Sounds[0].object);
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(owner.m_Calls[i].mode, -1);
        EXPECT_EQ(owner.m_Calls[i].sound, owner.m_Sounds[1].object);
    }
    EXPECT_EQ(owner.m_Calls[2].name, "Volume");
    EXPECT_EQ(owner.m_Calls[2].value, "0.5");
    EXPECT_EQ(owner.m_Mode, 1); // the sound section leaves the mode alone
}

TEST(qzpropertyhandler_sound, AnUncreatableSoundStillHandsOnItsProperties)
{
    qztest_recordingowner owner;
    qztest_logcapture log;
    ASSERT_TRUE(owner.Read("<[file][][] <[s][sound][] <[a][b][qztest_beep]>"
                           " <[a][b][qztest_silence] <[s][File][x.wav]> > > >"));
    EXPECT_EQ(log.Count("WARNING: cannot create qztest_silence\n"), 1);
    EXPECT_EQ(owner.m_Sounds.GetCount(), 1u);
    // The beep created just before must no longer be current, or x.wav would be credited to it.
    // Unlike an unknown component, the failed sound still passes its properties on.
    EXPECT_EQ(owner.m_CurrentSound, nullptr);
    ASSERT_EQ(owner.m_Calls.size(), 1u);
    EXPECT_EQ(owner.m_Calls[0].sound, nullptr);
    EXPECT_EQ(owner.m_Calls[0].value, "x.wav");
}
