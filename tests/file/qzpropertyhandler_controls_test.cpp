#include "file/qzpropertyhandler_controls.h"
#include "file/qzpropertyhandler_fixture.h"

#include <gtest/gtest.h>

TEST(qzpropertyhandler_controls, IsGoneOnceTheFirstBlockInsideEnds)
{
    qztest_recordingowner owner;
    // The second block of the section reaches the root handler, which reads it as a section of its own.
    ASSERT_TRUE(owner.Read("<[file][][] <[s][controls][] <[c][Aileron][]> <[s][dynamics][] <[a][b][qztest_engine]> >"
                           " <[c][Elevator][]> > >"));
    EXPECT_EQ(owner.m_Components.GetCount(), 1u);
    EXPECT_EQ(owner.m_Mode, 0);
    EXPECT_TRUE(owner.m_Calls.empty());
}

TEST(qzpropertyhandler_controls, SwitchesTheOwnerToTheControlsMode)
{
    qztest_recordingowner owner;
    ASSERT_TRUE(owner.Read("<[file][][] <[s][controls][] <[c][Aileron][]> > >"));
    EXPECT_EQ(owner.m_Mode, 3);
}
