/*
 * Reads two list blocks for the same member and checks that elements are counted by block, not by
 * what their fields say, and that a new list block starts from an empty list.
 */
#include "file/qzpropertyhandler_fixture.h"
#include "file/qzpropertyhandler_list.h"

#include <gtest/gtest.h>

TEST(qzpropertyhandler_list, EachElementBlockAppendsOneElementWhateverItsFields)
{
    qztest_recordingowner owner;
    ASSERT_TRUE(owner.Read("<[file][][] <[][dynamics][] <[][][qztest_wing]"
                           "  <[list][Ribs][]"
                           "    <[qztest_rib][element][0] <[float64][Chord][1]> >"
                           "    <[anything][at all][7]>"
                           "    <[][][] <[float64][Chord][3]> >"
                           "  >"
                           "  <[list][Ribs][] <[qztest_rib][element][0]> <[qztest_rib][element][1]> >"
                           "> > >"));
    auto* wing = static_cast<qztest_wing*>(owner.m_Components[0].object);
    // The second list block emptied the list before appending its own two elements.
    EXPECT_EQ(wing->m_Ribs.GetCount(), 2u);
    // The element with the odd fields and the two of the second list have no inner blocks, so they
    // append without a call. Chords 1 and 3 give the two calls.
    ASSERT_EQ(owner.m_Calls.size(), 2u);
    EXPECT_EQ(owner.m_Calls[0].type, "qztest_rib");
    EXPECT_EQ(owner.m_Calls[1].value, "3");
}
