/*
 * Feeds definition texts with a dynamics section to a recording owner and checks which objects are
 * created from the class names and where their properties go. The section selects mode 0, a
 * created object is appended and made current, and its inner blocks then arrive as calls for that
 * object.
 */
#include "file/qzpropertyhandler_dynamics.h"
#include "file/qzpropertyhandler_fixture.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

TEST(qzpropertyhandler_dynamics, CreatesEachComponentAndMakesItCurrent)
{
    qztest_recordingowner owner;
    ASSERT_TRUE(owner.Read("<[file][][] <[s][dynamics][] <[a][b][qztest_wing] <[f][Mass][1]> >"
                           " <[a][b][qztest_engine] <[f][Power][2]> > > >"));
    ASSERT_EQ(owner.m_Components.GetCount(), 2u);
    EXPECT_EQ(owner.m_Components[0].type, &qztype::Get<qztest_wing>());
    EXPECT_EQ(owner.m_Components[1].type, &qztype::Get<qztest_engine>());
    // Both components stay in the list, but the current one is the last created.
    EXPECT_EQ(owner.m_CurrentComponent, owner.m_Components[1].object);
    EXPECT_EQ(owner.m_Mode, 0);
    ASSERT_EQ(owner.m_Calls.size(), 2u);
    EXPECT_EQ(owner.m_Calls[1].object, owner.m_Components[1].object);
    EXPECT_EQ(owner.m_Calls[1].type, "qztest_engine");
}

TEST(qzpropertyhandler_dynamics, AbsorbsAnUnknownClassWithEverythingInside)
{
    qztest_recordingowner owner;
    qztest_logcapture log;
    ASSERT_TRUE(owner.Read("<[file][][] <[s][dynamics][]"
                           " <[a][b][qztest_unknown] <[f][Mass][1]> <[r][Root][] <[f][Chord][2]> > >"
                           " <[a][b][qztest_engine] <[f][Power][3]> > > >"));
    EXPECT_EQ(log.Count("WARNING: cannot create qztest_unknown\n"), 1);
    EXPECT_TRUE(log.Contains("qzmodelmanager"));
    ASSERT_EQ(owner.m_Components.GetCount(), 1u);
    // Mass and the Chord nested inside Root belong to the class that could not be created, so
    // neither may leave a call. The engine after it must still work, which shows that the skipping
    // ends with the unknown block.
    ASSERT_EQ(owner.m_Calls.size(), 1u);
    EXPECT_EQ(owner.m_Calls[0].name, "Power");
}
