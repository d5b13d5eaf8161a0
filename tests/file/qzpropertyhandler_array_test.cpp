/*
 * Reads a whole definition text into a recording owner and checks how the element blocks of an
 * array member are matched to its fixed slots. Elements fill the slots by position, blocks beyond
 * the last slot are consumed without reaching a sink, and the enclosing object takes over again
 * once the array block closes.
 */
#include "file/qzpropertyhandler_array.h"
#include "file/qzpropertyhandler_fixture.h"

#include <gtest/gtest.h>

TEST(qzpropertyhandler_array, FillsElementsInOrderAndConsumesTheSurplus)
{
    qztest_recordingowner owner;
    ASSERT_TRUE(owner.Read("<[file][][] <[][dynamics][] <[][][qztest_wing]"
                           "  <[array][Spars][]"
                           "    <[qztest_rib][element][0] <[float64][Chord][1]> >"
                           "    <[qztest_rib][element][1] <[float64][Chord][2]> >"
                           "    <[qztest_rib][element][2] <[float64][Chord][3]> <[a][b][c] <[d][e][f]> > >"
                           "    <[qztest_rib][element][3] <[float64][Chord][4]> >"
                           "  >"
                           "  <[float64][Span][5]>"
                           "> > >"));
    auto* wing = static_cast<qztest_wing*>(owner.m_Components[0].object);
    // Four element blocks meet the two slots of m_Spars, so chords 3 and 4 and the blocks nested
    // in the third element leave no call. What remains is chord 1, chord 2 and Span.
    ASSERT_EQ(owner.m_Calls.size(), 3u);
    EXPECT_EQ(owner.m_Calls[0].object, &wing->m_Spars[0]);
    EXPECT_EQ(owner.m_Calls[0].value, "1");
    EXPECT_EQ(owner.m_Calls[1].object, &wing->m_Spars[1]);
    EXPECT_EQ(owner.m_Calls[1].value, "2");
    // The array handler stayed until its own end: the next member reaches the wing.
    EXPECT_EQ(owner.m_Calls[2].object, wing);
    EXPECT_EQ(owner.m_Calls[2].name, "Span");
}
