/*
 * Runs a graphics section through the reader and checks that it selects mode 1, creates the named
 * visual class, makes it current and routes its properties to the graphics sink. A class that
 * cannot be instantiated gives a warning and is left out.
 */
#include "file/qzpropertyhandler_fixture.h"
#include "file/qzpropertyhandler_graphics.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

TEST(qzpropertyhandler_graphics, CreatesVisualNodesInTheGraphicsMode)
{
    qztest_recordingowner owner;
    qztest_logcapture log;
    // The abstract root itself cannot be created; a derived class can.
    ASSERT_TRUE(owner.Read("<[file][][] <[s][graphics][] <[a][b][qztest_visual] <[f][Scale][9]> >"
                           " <[a][b][qztest_mesh] <[f][Scale][2]> > > >"));
    EXPECT_EQ(log.Count("WARNING: cannot create qztest_visual"), 1);
    ASSERT_EQ(owner.m_Graphics.GetCount(), 1u);
    EXPECT_EQ(owner.m_CurrentGraphics, owner.m_Graphics[0].object);
    EXPECT_EQ(owner.m_Mode, 1);
    // Scale 9 sat inside the failed block and was dropped with it, so the one call left is the
    // mesh's Scale 2.
    ASSERT_EQ(owner.m_Calls.size(), 1u);
    EXPECT_EQ(owner.m_Calls[0].mode, 1);
    EXPECT_EQ(owner.m_Calls[0].type, "qztest_mesh");
    EXPECT_EQ(owner.m_Calls[0].value, "2");
}
