/*
 * Checks how the blocks inside a created object are bound to its members. Most texts are wrapped
 * by Wing, so a test states just the body of one wing and then reads the recorded calls. Values go
 * to the sink as raw text with the object and its class, embedded records get a handler of their
 * own, and unknown names are skipped with their contents. The last test calls HandToSink directly
 * to vary the mode.
 */
#include "file/qzpropertyhandler_fixture.h"
#include "file/qzpropertyhandler_object.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

namespace
{
const char kHeader[] = "<[file][][] <[][dynamics][] <[qztest_wing][][qztest_wing] ";
const char kFooter[] = " > > >";

// The header leaves the file, section and wing blocks open and the footer closes those three, so
// body must be balanced in itself.
std::string Wing(const std::string& body)
{
    return std::string(kHeader) + body + kFooter;
}
} // namespace

TEST(qzpropertyhandler_object, HandsValuesAndGeometryListsToTheSinkUnparsed)
{
    qztest_recordingowner owner;
    ASSERT_TRUE(owner.Read(Wing("<[float64][Span][2.5]> <[float64][Mass][ 7 ]> <[x][Meshes][[a b] [c]]>").c_str()));
    ASSERT_EQ(owner.m_Components.GetCount(), 1u);
    auto* wing = static_cast<qztest_wing*>(owner.m_Components[0].object);
    ASSERT_EQ(owner.m_Calls.size(), 3u);
    // The blanks around 7 and the inner brackets of the mesh list must survive; just the outer
    // pair of brackets is removed.
    const char* expected[][2] = {{"Span", "2.5"}, {"Mass", " 7 "}, {"Meshes", "[a b] [c]"}};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(owner.m_Calls[i].mode, 0);
        EXPECT_EQ(owner.m_Calls[i].object, wing);
        EXPECT_EQ(owner.m_Calls[i].type, "qztest_wing");
        EXPECT_EQ(owner.m_Calls[i].name, expected[i][0]);
        EXPECT_EQ(owner.m_Calls[i].value, expected[i][1]);
    }
    // The handler never parses: the values are the owner's to set.
    EXPECT_EQ(wing->m_Span, 0.0);
    EXPECT_EQ(wing->m_Mass, 0.0);
    EXPECT_EQ(wing->m_Meshes.GetCount(), 0u);
}

TEST(qzpropertyhandler_object, FillsAnEmbeddedRecordThroughItsOwnClass)
{
    qztest_recordingowner owner;
    ASSERT_TRUE(owner.Read(Wing("<[qztest_rib][Root][] <[float64][Chord][0.3]> > <[float64][Span][1]>").c_str()));
    auto* wing = static_cast<qztest_wing*>(owner.m_Components[0].object);
    ASSERT_EQ(owner.m_Calls.size(), 2u);
    // The sink gets the address of the record inside the wing, with the record's class, so Chord
    // is looked up in qztest_rib and not in the wing.
    EXPECT_EQ(owner.m_Calls[0].object, &wing->m_Root);
    EXPECT_EQ(owner.m_Calls[0].type, "qztest_rib");
    EXPECT_EQ(owner.m_Calls[1].object, wing); // the record's end popped only the record's handler
    EXPECT_EQ(owner.m_Calls[1].name, "Span");
}

TEST(qzpropertyhandler_object, WarnsAboutAnUnknownNameAndBindsNothingInsideIt)
{
    qztest_recordingowner owner;
    qztest_logcapture log;
    ASSERT_TRUE(owner.Read(Wing("<[x][Nope][1] <[float64][Span][9]> > <[float64][Mass][2]>").c_str()));
    EXPECT_EQ(log.Count("WARNING:  property 'Nope' not found\n"), 1);
    // Span is a real member of the wing, yet inside the unknown block it must not be bound. Mass
    // after the block shows that binding resumes.
    ASSERT_EQ(owner.m_Calls.size(), 1u);
    EXPECT_EQ(owner.m_Calls[0].name, "Mass");
}

TEST(qzpropertyhandler_object, ModesWithoutASinkDropTheText)
{
    qztest_recordingowner owner;
    qzpropertyfield name{u"Span", 0, 4};
    qzpropertyfield value{u"1", 0, 1};
    qztest_wing wing;
    // Modes 0, 1 and 3 have a sink. The values 2, 4 and -1 lie between and outside them and must
    // leave no call, so six hand-overs give three records.
    for (const int32_t mode : {0, 1, 2, 3, 4, -1})
    {
        owner.SetMode(mode);
        qzpropertyhandler_object::HandToSink(owner, &wing, qztype::Get<qztest_wing>(), name, value);
    }
    ASSERT_EQ(owner.m_Calls.size(), 3u);
    EXPECT_EQ(owner.m_Calls[0].mode, 0);
    EXPECT_EQ(owner.m_Calls[1].mode, 1);
    EXPECT_EQ(owner.m_Calls[2].mode, 3);
}
