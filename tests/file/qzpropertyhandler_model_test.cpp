/*
 * Checks how the root handler picks a section: by the second field of a block, compared exactly,
 * with the first field ignored. Blocks inside a section it does not know come back to the root
 * itself.
 */
#include "file/qzpropertyhandler_fixture.h"
#include "file/qzpropertyhandler_model.h"

#include <gtest/gtest.h>

TEST(qzpropertyhandler_model, BlocksOfAnUnknownSectionReachTheRoot)
{
    qztest_recordingowner owner;
    ASSERT_TRUE(owner.Read("<[file][][] <[s][extras][] <[x][y][z]> <[s][dynamics][] <[a][b][qztest_wing]> > > >"));
    // The x block creates nothing, while the dynamics block nested in extras is still recognised
    // as a section.
    EXPECT_EQ(owner.m_Components.GetCount(), 1u);
}

TEST(qzpropertyhandler_model, SectionsAreChosenByName)
{
    qztest_recordingowner owner;
    ASSERT_TRUE(owner.Read("<[file][][] <[a][graphics][] <[][][qztest_mesh]> > <[b][sound][] <[][][qztest_beep]> >"
                           " <[c][Dynamics][] <[][][qztest_wing]> > >"));
    EXPECT_EQ(owner.m_Graphics.GetCount(), 1u);
    EXPECT_EQ(owner.m_Sounds.GetCount(), 1u);
    EXPECT_EQ(owner.m_Components.GetCount(), 0u); // names are matched exactly
}
