/*
 * Tests how a model turns the key and value texts of a definition into member values and links
 * between objects. Setting a property either writes the value at once or records a deferred link,
 * and a later pass resolves the recorded links by name, once the objects they name exist. Small
 * test classes with raw reference slots exercise each resolver alone; later tests load whole
 * definitions and check refusals of wrong types and of input loops. Most outcomes are read from
 * the target slot together with the captured log, because a failed link is reported there and not
 * by a return value.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzmember.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_run_testing.h"
#include "physics/model/qzsound.h"
#include "physics/model/qzuniverse.h"
#include "physics/power/driveshaft.h"
#include "physics/power/engineelectric.h"
#include "physics/signal/integrator.h"
#include "physics/signal/sum.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
qzstring LinkText(const char* text)
{
    return qzstring::ConstructFromBytes(qzstring_u8::ConstructFromCString(text));
}

// A raw slot of any shape at an offset, so that each reference flag can be tried on its own.
class qzlinktest_slot final : public qzmember
{
public:
    // A count of 0 makes a single slot, and a null target makes a reference with no declared type,
    // which the resolver refuses to fill.
    qzlinktest_slot(const qzstring_view& name, uint32_t flags, int32_t offset, uint64_t count = 0,
                    const qztype* target = nullptr)
        : qzmember(name, flags, offset)
        , m_Count(count)
        , m_Target(target)
    {
    }

    qzstring_u8 GetTypeName() const override { return qzstring_u8("pointer"); }

    uint64_t GetCount(const void*) const override { return m_Count; }

    // Follows from the count, so a slot cannot claim to be an array without having elements.
    bool IsArray() const override { return m_Count != 0; }

    bool IsLink() const override { return true; }

    const qztype* GetReferenceTarget() const override { return m_Target; }

private:
    uint64_t m_Count = 0;             // elements of an array slot; 0: a single slot
    const qztype* m_Target = nullptr; // what component references may hold
};
} // namespace

// A component with one member for each way a property can be linked: inputs, a plain array, a
// plain value, component references and geometry references. The reference slots that start at the
// part's own address make a written null distinguishable from a slot that was left alone.
class qzlinktest_part : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qzlinktest_part, qzuniverse, "qzlinktest_part");

    qzgetinput<double> m_In;
    qzgetinput<qzvector3d> m_Direction;
    double m_Force[3] = {1.0, 2.0, 3.0};
    double m_Mass = 1.0;
    void* m_Ref = this;
    // m_Guard has to stay directly behind this array: a write to a third element would land in it.
    void* m_Refs[2] = {};
    void* m_Guard = this; // must survive every write into m_Refs
    void* m_Untyped = this;
    qzxglgeometry_base* m_Geometry = nullptr;
    qzlist<qzxglgeometry_base*> m_Geometries;
};

// The three component references differ only in target and count. Ref accepts a qzuniverse, Refs
// has two elements that accept a double, and Untyped names no target at all. The slots are
// registered by byte offset, so the resolver writes straight into the fields.
void qzlinktest_part::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("In", &qzlinktest_part::m_In, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Direction", &qzlinktest_part::m_Direction, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Force", &qzlinktest_part::m_Force));
    type.AddMember(qzmember_Declare("Mass", &qzlinktest_part::m_Mass));
    type.AddMember(qzmemory_Create<qzlinktest_slot>("Ref", qzmemberbase::kFlagComponentReference,
                                                    qzmember_OffsetOf(&qzlinktest_part::m_Ref), 0,
                                                    &qzuniverse::GetType()));
    // The double target means that the address of a number such as wing.Mass fits here, while a
    // component does not.
    type.AddMember(qzmemory_Create<qzlinktest_slot>("Refs", qzmemberbase::kFlagComponentReference,
                                                    qzmember_OffsetOf(&qzlinktest_part::m_Refs), 2,
                                                    &qztype::Get<double>()));
    type.AddMember(qzmemory_Create<qzlinktest_slot>("Untyped", qzmemberbase::kFlagComponentReference,
                                                    qzmember_OffsetOf(&qzlinktest_part::m_Untyped)));
    type.AddMember(qzmemory_Create<qzlinktest_slot>("Geometry", qzmemberbase::kFlagGeometryReference,
                                                    qzmember_OffsetOf(&qzlinktest_part::m_Geometry)));
    type.AddMember(qzmemory_Create<qzlinktest_slot>("Geometries", qzmemberbase::kFlagGeometryList,
                                                    qzmember_OffsetOf(&qzlinktest_part::m_Geometries)));
}

QZ_REGISTER_TYPE(qzlinktest_part);

// A visual node with one message id member and one plain member. The id starts at 7, below the
// 1024 at which the tests see ids begin, so an untouched value is easy to recognise.
class qzlinktest_node : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(qzlinktest_node, qzgraphics, "qzlinktest_node");

    qztype& GetObjectType() const override { return qztype::Get<qzlinktest_node>(); }

    int32_t m_Message = 7;
    double m_Scale = 1.0;
};

void qzlinktest_node::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Message", &qzlinktest_node::m_Message, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("Scale", &qzlinktest_node::m_Scale));
}

QZ_REGISTER_TYPE(qzlinktest_node);

namespace
{
// A model with three components, two of them with the same name. The order of creation matters,
// because a lookup by name is expected to return the first match.
struct LinkFixture
{
    LinkFixture()
    {
        wing = Add("wing");
        second = Add("wing");
        tail = Add("tail");
    }

    // This body runs before the model member is destroyed, so the geometries are destroyed and
    // removed from the list while the list still exists, and the model's own destructor finds no
    // stale pointers there.
    ~LinkFixture()
    {
        for (qzxglgeometry_base* geometry : model.GetGeometry().geometries)
        {
            qzmemory_Destroy(geometry);
        }
        model.GetGeometry().geometries.Clear();
    }

    // Names need not be unique. The returned pointer is for inspection; the part stays in the
    // model's component list.
    qzlinktest_part* Add(const char* name)
    {
        qzlinktest_part* part = qzmemory_Create<qzlinktest_part>();
        part->SetName(LinkText(name));
        model.GetComponents().PushBack(part);
        return part;
    }

    void AddGeometry(const char* name)
    {
        qzxglgeometry_base* geometry = qzmemory_Create<qzxglgeometry_base>();
        geometry->SetName(qzstring_u8::ConstructFromCString(name));
        model.GetGeometry().geometries.PushBack(geometry);
    }

    // Sets the property through the reader's sink and resolves whatever it deferred.
    void Set(qzlinktest_part* part, const char* key, const char* value)
    {
        // Drops what an earlier call deferred; otherwise the loop below would resolve old links
        // again and could repeat their warnings.
        model.GetComponentLinks().Clear();
        model.SetComponentProperty(part, part->GetObjectType(), LinkText(key), LinkText(value));
        // Runs no round for a plain value, which the call above has already set.
        for (const qzmodel_link& link : model.GetComponentLinks())
        {
            model.LinkComponentProperty(link);
        }
    }

    qzmodel model;
    qzlinktest_part* wing = nullptr;
    qzlinktest_part* second = nullptr; // named like the first
    qzlinktest_part* tail = nullptr;
};
} // namespace

// The property starts behind the first dot, or at the start of the text when there is no dot, and
// ends before the bracket. In "wing.Force[2]" the dot is at 4 and the bracket at 10, which leaves
// the five characters "Force". In "w[1].Force" the bracket comes before the dot, so the result is
// empty, and "a.b.c" keeps its second dot.
TEST(qzmodel, GetPathPropertyTakesTheTextBetweenDotAndBracket)
{
    const std::pair<const char*, const char*> cases[] = {
        {"wing.Force[2]", "Force"}, {"wing.Force", "Force"}, {"wing", "wing"}, {"wing[1]", "wing"},
        {"w[1].Force", ""},         {"a.b.c", "b.c"},        {"wing.", ""},    {"", ""},
    };
    for (const auto& [path, property] : cases)
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(qzmodel_GetPathProperty(LinkText(path)), LinkText(property));
    }
}

TEST(qzmodel, PlainValuesAreSetAtOnceAndLinksDeferred)
{
    LinkFixture f;
    f.model.SetComponentProperty(f.wing, f.wing->GetObjectType(), LinkText("Mass"), LinkText("2.5"));
    EXPECT_EQ(f.wing->m_Mass, 2.5);
    EXPECT_TRUE(f.model.GetComponentLinks().IsEmpty());
    // The value "x" names nothing, yet all four are recorded: deferring does not look the target
    // up. Force is deferred although it is an array of plain numbers.
    for (const char* key : {"In", "Force", "Ref", "Geometries"})
    {
        f.model.SetComponentProperty(f.wing, f.wing->GetObjectType(), LinkText(key), LinkText("x"));
    }
    EXPECT_EQ(f.model.GetComponentLinks().GetCount(), 4u);

    qztest_logcapture log;
    f.model.SetComponentProperty(f.wing, f.wing->GetObjectType(), LinkText("Nothing"), LinkText("3"));
    // A null component must neither crash nor add a link, so the count below stays at 4.
    f.model.SetComponentProperty(nullptr, f.wing->GetObjectType(), LinkText("Mass"), LinkText("3"));
    EXPECT_EQ(log.Count("WARNING: property Nothing not found (3)"), 1);
    EXPECT_EQ(f.model.GetComponentLinks().GetCount(), 4u);
}

TEST(qzmodel, InputConstantsAndPaths)
{
    LinkFixture f;
    // A number in parentheses counts as a constant too. A constant connects the input but leaves
    // its source null, which is how it differs from a link.
    const std::pair<const char*, double> constants[] = {{"1.5", 1.5}, {"-2", -2.0}, {"(0)", 0.0}};
    for (const auto& [text, value] : constants)
    {
        SCOPED_TRACE(text);
        f.Set(f.tail, "In", text);
        EXPECT_TRUE(f.tail->m_In.IsConnected());
        EXPECT_EQ(f.tail->m_In.Get(), value);
        EXPECT_EQ(f.tail->m_In.source, nullptr);
    }
    // Differs from the default mass of 1, so the read below proves that the input sees the wing's
    // current value. The index in the path has no effect on a single value.
    f.wing->m_Mass = 4.0;
    f.Set(f.tail, "In", "wing.Mass[2]");
    EXPECT_EQ(f.tail->m_In.source, f.wing);
    EXPECT_EQ(f.tail->m_In.Get(), 4.0);

    qztest_logcapture log;
    // Exponent notation is not taken as a constant. The text is looked up as a path instead,
    // fails, and leaves this input, which was not set before, unconnected.
    f.Set(f.second, "In", "1e-3");
    EXPECT_FALSE(f.second->m_In.IsConnected());
    EXPECT_EQ(log.Count("WARNING:  unknown In -> 1e-3 not found"), 1);
    // A source of another value type is refused, not bound as the wrong record.
    f.Set(f.second, "Direction", "wing.Mass");
    EXPECT_FALSE(f.second->m_Direction.IsConnected());
    EXPECT_EQ(log.Count("WARNING:  unknown Direction -> wing.Mass not found"), 1);
}

// An empty value and an unknown name both warn but treat the slot differently: the empty one
// clears it, the unknown one leaves the old pointer in place.
TEST(qzmodel, ComponentReferencesTakeTheFirstOfTheName)
{
    LinkFixture f;
    f.Set(f.tail, "Ref", "wing");
    EXPECT_EQ(f.tail->m_Ref, f.wing);

    qztest_logcapture log;
    f.Set(f.tail, "Ref", "");
    EXPECT_EQ(f.tail->m_Ref, nullptr);
    EXPECT_EQ(log.Count("WARNING:  unknown Ref ->  not found"), 1);
    // Put back to a known pointer, so that the next two failures can be seen to leave it alone.
    f.tail->m_Ref = f.tail;
    f.Set(f.tail, "Ref", "nobody");
    f.Set(f.tail, "Ref", "wing.Nothing");
    EXPECT_EQ(f.tail->m_Ref, f.tail);
    // Counts from the start of the capture: one warning for the empty value and two for the
    // unknown names.
    EXPECT_EQ(log.Count("WARNING:  unknown Ref ->"), 3);

    // Silenced: the same failures log nothing.
    f.model.SetWarningFlag(false);
    // A fresh capture is needed because the first one already holds three warnings.
    qztest_logcapture quiet;
    f.Set(f.tail, "Ref", "nobody");
    EXPECT_EQ(quiet.Count("WARNING"), 0);
}

TEST(qzmodel, NamesCompareAsExactUtf16Units)
{
    LinkFixture f;
    // The second unit does not fit in one byte. If a comparison replaced it with '?', the lookup
    // would stop at "w?ng", which was added earlier, instead of reaching the real part.
    const char16_t wide[] = {u'w', 0x129, u'n', u'g'};
    qzlinktest_part* accented = f.Add("w?ng");
    qzlinktest_part* real = f.Add("x");
    real->SetName(qzstring::ConstructFromUtf16(4, wide));
    EXPECT_EQ(f.model.FindComponent(qzstring::ConstructFromUtf16(4, wide)), real);
    EXPECT_EQ(f.model.FindComponent(LinkText("w?ng")), accented);
    EXPECT_EQ(f.model.FindComponent(LinkText("Wing")), nullptr);
    // FindComponent compares only the part before the dot, so a full path finds its owner.
    EXPECT_EQ(f.model.FindComponent(LinkText("wing.Force")), f.wing);

    qzuniverse* object = nullptr;
    const qzmemberbase* member = nullptr;
    // The result has three levels: 0 when no component has the name, 1 when the component is found
    // but not the property, and 2 when both are found. At level 1 the object is already set, so
    // callers must check for 2 before they use the member.
    EXPECT_EQ(f.model.FindComponentProperty(LinkText("nobody.Mass"), object, member), 0);
    EXPECT_EQ(f.model.FindComponentProperty(LinkText("tail.Nothing"), object, member), 1);
    EXPECT_EQ(object, f.tail);
    EXPECT_EQ(f.model.FindComponentProperty(LinkText("wing.Mass"), object, member), 2);
    EXPECT_EQ(object, f.wing);
    EXPECT_EQ(member, qztype::Get<qzlinktest_part>().FindProperty("Mass", 4));
}

TEST(qzmodel, FindComponentFallsBackToMergedBodies)
{
    LinkFixture f;
    qzlinktest_part* merged = qzmemory_Create<qzlinktest_part>();
    merged->SetName(LinkText("keel"));
    f.model.GetMergedBodies().PushBack(merged);
    EXPECT_EQ(f.model.FindComponent(LinkText("keel")), merged);
    qzuniverse* object = nullptr;
    const qzmemberbase* member = nullptr;
    // Only the plain component lookup reaches merged bodies. A property path into one reports 0,
    // as if the name did not exist.
    EXPECT_EQ(f.model.FindComponentProperty(LinkText("keel.Mass"), object, member), 0);
}

TEST(qzmodel, ComponentArraysStopAtTheirLastElement)
{
    LinkFixture f;
    qztest_logcapture log;
    f.tail->m_Refs[0] = f.tail;
    // Five names for two elements. "tail" is refused but still uses up element 0, so "wing.Mass"
    // lands in element 1. The other three names lie past the end and each gives a warning, even
    // "wing" and "tail", which do exist.
    f.Set(f.tail, "Refs", "tail wing.Mass nobody wing tail");
    EXPECT_EQ(f.tail->m_Refs[0], nullptr); // a component is no float64
    EXPECT_EQ(f.tail->m_Refs[1], &f.wing->m_Mass);
    EXPECT_EQ(f.tail->m_Guard, f.tail);
    EXPECT_EQ(log.Count("(cannot link 'tail.Refs' to 'tail': a qzlinktest_part is not a float64)\n"), 1)
        << log.GetText();
    EXPECT_EQ(log.Count("WARNING:  universe Refs -> nobody not found"), 1);
    EXPECT_EQ(log.Count("WARNING:  universe Refs ->"), 3);
    EXPECT_EQ(log.Count("unknown"), 0);
}

// Covers the type check on references. A part passes as a qzuniverse because it derives from it,
// while a number inside a part does not. The type compared is that of the whole member, so
// "wing.Force[2]" is judged as an array and not as one element.
TEST(qzmodel, ComponentReferencesHoldOnlyTheirTargetClass)
{
    const struct
    {
        const char* key;
        const char* value;
        bool linked;     // else refused: null and one error line
        const char* why; // the refusal's "a ... is not a ..." part
    } cases[] = {
        {"Ref", "wing", true, ""},
        {"Ref", "wing.Mass", false, "a float64 is not a qzuniverse"},
        {"Ref", "wing.Force[2]", false, "a array_float64 is not a qzuniverse"},
        {"Refs", "wing.Mass", true, ""},
        {"Refs", "wing.Force", false, "a array_float64 is not a float64"},
        {"Untyped", "wing", false, "a qzlinktest_part is not a typed reference"},
        {"Untyped", "wing.Mass", false, "a float64 is not a typed reference"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        LinkFixture f;
        // Both slots start at tail, a value that no case links to. A successful link must
        // therefore change the slot to something else, and a refusal must change it to null.
        f.tail->m_Ref = f.tail;
        f.tail->m_Refs[0] = f.tail;
        qztest_logcapture log;
        f.Set(f.tail, c.key, c.value);
        // Each value holds a single name, so only element 0 of Refs can be affected. Untyped needs
        // no preset because it starts at its own part.
        void* const slot = std::string(c.key) == "Ref"    ? f.tail->m_Ref
                           : std::string(c.key) == "Refs" ? f.tail->m_Refs[0]
                                                          : f.tail->m_Untyped;
        if (c.linked)
        {
            EXPECT_NE(slot, nullptr);
            EXPECT_NE(slot, f.tail);
            EXPECT_EQ(log.GetText(), "");
            continue;
        }
        // A refused type clears the slot, unlike an unknown name, which leaves the old pointer. It
        // is reported by an error line of its own and not by a warning.
        EXPECT_EQ(slot, nullptr);
        const std::string line =
            "(cannot link 'tail." + std::string(c.key) + "' to '" + c.value + "': " + c.why + ")\n";
        EXPECT_EQ(log.Count(line), 1) << log.GetText();
        EXPECT_EQ(log.Count("WARNING"), 0);
    }
}

TEST(qzmodel, ArraysLinkElementwise)
{
    LinkFixture f;
    // Two numbers for three elements: the third keeps its initial 3.
    f.Set(f.tail, "Force", "4 5");
    EXPECT_EQ(f.tail->m_Force[0], 4.0);
    EXPECT_EQ(f.tail->m_Force[1], 5.0);
    EXPECT_EQ(f.tail->m_Force[2], 3.0);
}

TEST(qzmodel, GeometryListsTakeEveryGeometryOfEachName)
{
    LinkFixture f;
    for (const char* name : {"blade", "hub", "blade", "tip"})
    {
        f.AddGeometry(name);
    }
    qztest_logcapture log;
    // The result follows the order of the names in the text and, within one name, the order of the
    // model's list: both blades (0 and 2) come first, then the hub (1). The unknown name is
    // skipped with a warning and leaves no gap.
    f.Set(f.tail, "Geometries", "blade missing hub");
    const auto& list = f.tail->m_Geometries;
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list[0], f.model.GetGeometry().geometries[0]);
    EXPECT_EQ(list[1], f.model.GetGeometry().geometries[2]);
    EXPECT_EQ(list[2], f.model.GetGeometry().geometries[1]);
    EXPECT_EQ(log.Count("WARNING: gl_list Geometries -> missing not found"), 1);
    EXPECT_EQ(log.Count("WARNING"), 1);
    // Releases the storage of the part's list. The geometries themselves stay in the model's list,
    // where the fixture destroys them later.
    f.tail->m_Geometries.FreeAll();

    // A single reference keeps the last geometry of the name.
    f.Set(f.tail, "Geometry", "blade");
    EXPECT_EQ(f.tail->m_Geometry, f.model.GetGeometry().geometries[2]);
}

// A text that does not start with a letter leaves the id as it was, here at 7. Valid names get
// consecutive ids from 1024, the dot being part of the name, and asking for a known name again
// returns its first id.
TEST(qzmodel, VisualNodeMessageNamesStartWithALetter)
{
    qzmodel model;
    qzlinktest_node node;
    const qztype& type = node.GetObjectType();
    model.SetGraphicsProperty(&node, type, LinkText("Message"), LinkText("9lives"));
    EXPECT_EQ(node.m_Message, 7);
    model.SetGraphicsProperty(&node, type, LinkText("Message"), LinkText(""));
    EXPECT_EQ(node.m_Message, 7);
    model.SetGraphicsProperty(&node, type, LinkText("Message"), LinkText("prop.Angle"));
    EXPECT_EQ(node.m_Message, 1024); // model id -1: nothing in the high half
    model.SetGraphicsProperty(&node, type, LinkText("Message"), LinkText("Gear"));
    EXPECT_EQ(node.m_Message, 1025);
    EXPECT_EQ(model.GetMessageID(LinkText("prop.Angle")), 1024);
    model.SetGraphicsProperty(&node, type, LinkText("Scale"), LinkText("0.5"));
    EXPECT_EQ(node.m_Scale, 0.5);

    qztest_logcapture log;
    model.SetGraphicsProperty(&node, type, LinkText("Colour"), LinkText("red"));
    // A null node is reported like an unknown property, although Scale does exist in the given
    // type.
    model.SetGraphicsProperty(nullptr, type, LinkText("Scale"), LinkText("2"));
    EXPECT_EQ(log.Count("WARNING:  property Colour not found"), 1);
    EXPECT_EQ(log.Count("WARNING:  property Scale not found"), 1);
    EXPECT_TRUE(model.GetGraphicsLinks().IsEmpty());
}

TEST(qzmodel, LoadDynamicsFillsTheListsAndLinksByName)
{
    qzmodel model;
    qztest_logcapture log;
    const std::string file =
        (std::filesystem::path(QZ_SOURCE_DIR) / "tests" / "physics" / "data" / "qzmodel_links.qzd").string();
    ASSERT_TRUE(model.LoadDynamics(qzstring_path::ConstructFromChars(file.size(), file.c_str())));
    // An unknown component type costs one warning and that one component; the rest of the file is
    // still read.
    EXPECT_EQ(log.Count("WARNING: cannot create no_such_part"), 1);
    ASSERT_EQ(model.GetComponents().GetCount(), 3u);
    EXPECT_EQ(model.GetVisualNodes().GetCount(), 1u);
    EXPECT_EQ(model.GetSounds().GetCount(), 1u);
    EXPECT_TRUE(model.GetGeometry().geometries.IsEmpty());
    EXPECT_EQ(model.GetCornerCount(), 0u);
    EXPECT_EQ(model.GetBoundingRadius(), 1.0);

    // The casts check the class as well as the position, since components are stored in file
    // order.
    auto* hull = dynamic_cast<rigidbody*>(model.GetComponents()[0]);
    auto* shaft = dynamic_cast<driveshaft*>(model.GetComponents()[1]);
    auto* motor = dynamic_cast<engineelectric*>(model.GetComponents()[2]);
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(shaft, nullptr);
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(model.FindComponent(LinkText("hull")), hull);
    EXPECT_EQ(shaft->GetFriction(), 0.01);
    EXPECT_EQ(model.GetComponentLinks().GetCount(), 4u);

    // Loading only records the links. They are resolved here, when all three components exist, so
    // a component can refer to one that comes later in the file.
    for (const qzmodel_link& link : model.GetComponentLinks())
    {
        model.LinkComponentProperty(link);
    }
    EXPECT_EQ(log.Count("not found"), 0);
    // The motor now reads the shaft's speed and pushes its torque and inertia into it.
    shaft->SetStates(0.0, std::array<double, 2>{0.0, 50.0}.data());
    // 50 is the second of the two states just set, so the second state is the shaft's speed.
    EXPECT_EQ(motor->GetRotationSpeed(), 50.0);
    motor->Compute(0.0);
    EXPECT_NE(shaft->GetTorqueSum(), 0.0);
    // Equality shows that the motor is the only source of torque on the shaft and that its torque
    // arrived once.
    EXPECT_EQ(shaft->GetTorqueSum(), motor->GetTorque());
}

// A definition whose head is overwritten reads as one inner block holding no model section: refused with an error
// line. A file with an empty section still loads.
TEST(qzmodel, LoadDynamicsRefusesATextWithoutModelSections)
{
    // The opening 32 bytes cover the file block's head and the section's; the next '<' opens a record inside it.
    const std::string whole = "<[file][][]\n    <[int32][dynamics][0]\n        <[string8][object][airfoil]\n"
                              "            <[string8][Name][wing]>\n        >\n    >\n>\n";
    std::vector<uint8_t> damaged(whole.begin(), whole.end());
    // 32 bytes are the 12 of the first line, four spaces and 16 more, which end just before the
    // last letter of "dynamics". No readable section name is left.
    std::fill(damaged.begin(), damaged.begin() + 32, uint8_t(0xA5));
    const std::string empty = "<[file][][]\n    <[int32][dynamics][0]\n    >\n>\n";

    qztest_tempfolder folder("qzmodel_sections");
    qztest_tempfolder::Write(folder.File("damaged.qzd"), damaged);
    qztest_tempfolder::Write(folder.File("empty.qzd"), std::vector<uint8_t>(empty.begin(), empty.end()));
    {
        // Each file gets its own model and log capture, so the error counts cannot mix.
        qzmodel model;
        qztest_logcapture log;
        const std::string file = folder.File("damaged.qzd");
        EXPECT_FALSE(model.LoadDynamics(qzstring_path::ConstructFromChars(file.size(), file.c_str())));
        EXPECT_EQ(log.Count("ERROR"), 1) << log.GetText();
        EXPECT_EQ(log.Count("holds no dynamics, graphics, sound or controls block"), 1) << log.GetText();
    }
    {
        qzmodel model;
        qztest_logcapture log;
        const std::string file = folder.File("empty.qzd");
        EXPECT_TRUE(model.LoadDynamics(qzstring_path::ConstructFromChars(file.size(), file.c_str())));
        EXPECT_EQ(log.Count("ERROR"), 0) << log.GetText();
        EXPECT_TRUE(model.GetComponents().IsEmpty());
    }
}

// Another subsystem reads flag bit 10 as "non-negative": a plain value carrying it, or any other bit from there
// up that names no member kind, would be deferred as a link and then never set. Members of the kinds below
// (references, links, published and plugable outputs, sub-objects) carry their kind's flag on purpose.
TEST(qzmodel, PlainComponentMembersCarryNoFlagFromBitTenUp)
{
    constexpr uint32_t kKindFlags =
        0x10000 | 0x20000 | 0x40000 | 0x80000 | 0x100000 | 0x400000 | 0x800000 | 0x2000000 | 0x4000000 | 0x8000000;
    // Walks the type tree downwards from qzuniverse with an explicit stack, so a component class
    // is covered as soon as it is listed among its base's derived types.
    std::vector<const qztype*> pending{&qzuniverse::GetType()};
    while (!pending.empty())
    {
        const qztype* type = pending.back();
        pending.pop_back();
        for (const qzmemberbase* member : type->GetMembers())
        {
            // These members are linked or filled by other means, so high flag bits are expected on
            // them.
            if (member->IsComposite() || member->IsList() || member->IsArray() || member->IsLink() ||
                (member->GetFlags() & kKindFlags) != 0)
            {
                continue;
            }
            // 1024 is bit 10 alone, so any value below it has no bit set from there up. The names
            // are built from pointer and length.
            EXPECT_LT(member->GetFlags(), 1024u) << std::string(type->GetName().text, type->GetName().length) << "."
                                                 << std::string(member->GetName().text, member->GetName().length);
        }
        for (const qztype* derived : type->GetDerived())
        {
            pending.push_back(derived);
        }
    }
}

// Sound properties go to whichever sound was last made current, so SetCurrentSound has to come
// before SetSoundProperty. Appending a sound is a separate step that puts it in the model's list.
TEST(qzmodel, SoundAndControlsPropertiesFollowTheirSection)
{
    qzmodel model;
    qztest_logcapture log;
    model.SetSoundProperty(LinkText("Name"), LinkText("whine")); // no current sound: skipped silently
    qzsound* sound = qzmemory_Create<qzsound>();
    model.AppendSound({&sound->GetObjectType(), sound});
    model.SetCurrentSound({&sound->GetObjectType(), sound});
    model.SetSoundProperty(LinkText("Name"), LinkText("whine"));
    model.SetSoundProperty(LinkText("Pitch"), LinkText("2"));
    EXPECT_EQ(sound->GetName(), LinkText("whine"));
    EXPECT_EQ(log.Count("WARNING: sound property Pitch not found"), 1);
    EXPECT_EQ(log.Count("WARNING"), 1);

    qzlinktest_node node;
    // A null controls node is skipped without a word, unlike a null visual node, so the warning
    // count stays at 1.
    model.SetControlsProperty(nullptr, node.GetObjectType(), LinkText("Colour"), LinkText("red"));
    EXPECT_EQ(log.Count("WARNING"), 1);
    model.SetControlsProperty(&node, node.GetObjectType(), LinkText("Message"), LinkText("Flaps"));
    EXPECT_EQ(node.m_Message, 1024);

    // A sound-section link that names nothing warns in the sound resolver's words.
    const qzmodel_link link{&node, qztype::Get<qzlinktest_node>().FindProperty("Scale", 5), LinkText("x")};
    model.LinkSoundProperty(link);
    model.LinkControlsProperty(link);
    // The sound and controls resolvers use the same wording, hence two matches. The graphics
    // resolver puts its own name in front, so its line does not match this text and is counted
    // separately.
    EXPECT_EQ(log.Count("WARNING:  Scale -> x not found"), 2);
    model.LinkGraphicsProperty(link);
    EXPECT_EQ(log.Count("WARNING:  LinkGraphicsProperty unknown Scale -> x not found"), 1);
    EXPECT_EQ(node.m_Scale, 1.0);
}

namespace
{
// The type appears both as the block's name and as its value. Properties are appended unchanged,
// so they must already be complete records, such as those Key returns.
std::string Component(const std::string& type, const std::string& name, const std::string& properties = "")
{
    return "<[" + type + "][][" + type + "]\n<[string8][Name][" + name + "]>\n" + properties + ">\n";
}

std::string Key(const std::string& key, const std::string& value)
{
    return "<[string8][" + key + "][" + value + "]>\n";
}

// Wraps the components in the file block and the dynamics section that loading requires.
std::string Definition(const std::string& components)
{
    return "<[file][][]\n<[section][dynamics][]\n" + components + ">\n>\n";
}

// A free body away from everything else, so that anything a wrongly linked component did to it would show.
std::string FreeBody(const std::string& name)
{
    return Component("rigidbody", name, "<[float64][Mass][1]>\n<[qzvector3d][R0][0 0 100]>\n");
}
} // namespace

// A damaged definition that names the wrong kind of object as a body must not hand that object to the component
// as a rigidbody: the link is refused with one error line, the component stays inert without its body.
TEST(qzmodel, BodyReferencesToAnotherClassAreRefusedAndTheComponentStaysInert)
{
    // Each case contains exactly one wrong reference and a free body B. In the joint cases B is
    // the joint's other, valid body, so a joint that acted in spite of its missing partner would
    // disturb B's fall.
    const struct
    {
        const char* what;
        std::string components;
        const char* holder;
        const char* member;
        const char* error;
    } cases[] = {
        {"a battery as a joint's body",
         FreeBody("B") + Component("battery", "Pack") +
             Component("jointlinear", "J", Key("Body0", "Pack") + Key("Body1", "B")),
         "J", "Body0", "(cannot link 'J.Body0' to 'Pack': a battery is not a rigidbody)\n"},
        {"a number inside a body as a joint's body",
         FreeBody("A") + FreeBody("B") + Component("jointlinear", "J", Key("Body0", "A.Mass") + Key("Body1", "B")), "J",
         "Body0", "(cannot link 'J.Body0' to 'A.Mass': a float64 is not a rigidbody)\n"},
        {"a fuselage as its own body", FreeBody("B") + Component("aerofuselage", "F", Key("Body", "F")), "F", "Body",
         "(cannot link 'F.Body' to 'F': a aerofuselage is not a rigidbody)\n"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qztest_logcapture log;
        qzmodel_testrun run(Definition(c.components));
        ASSERT_TRUE(run.IsRead());
        EXPECT_EQ(log.Count(c.error), 1) << log.GetText();
        // Any further refusal would mean that the valid reference to B had been rejected too.
        EXPECT_EQ(log.Count("cannot link"), 1);
        qzuniverse* holder = run.model.FindComponent(LinkText(c.holder));
        ASSERT_NE(holder, nullptr);
        const qzmemberbase* member = holder->GetObjectType().FindProperty(qzstring_u8::ConstructFromCString(c.member));
        ASSERT_NE(member, nullptr);
        // Reads the slot through the member's address as a bare pointer, so the test needs no
        // access to the holder's class.
        EXPECT_EQ(*static_cast<void**>(member->GetAddress(holder)), nullptr);

        // One simulated second: the free body falls exactly as it would alone.
        run.Step(0.001, 1000);
        const rigidbody* body = run.Find<rigidbody>("B");
        ASSERT_NE(body, nullptr);
        EXPECT_NEAR(body->GetVelocity().x, 0.0, 1e-12);
        EXPECT_NEAR(body->GetVelocity().y, 0.0, 1e-12);
        // 1000 steps of 0.001 s make one second, so the speed is g * 1 downwards. The tolerance is
        // wider than for x and y because rounding adds up over the steps.
        EXPECT_NEAR(body->GetVelocity().z, -rigidbody::kGravity, 1e-9);
    }
}

// The counterpart to the refusals: a reference may point at a member inside a component when the
// types agree. The slot then holds the address of A's R0 itself and not that of A.
TEST(qzmodel, MemberReferencesOfTheTargetTypeStillLink)
{
    qztest_logcapture log;
    qzmodel_testrun run(Definition(FreeBody("A") + Component("aerowing", "W", Key("DownWashInput", "A.R0"))));
    ASSERT_TRUE(run.IsRead());
    qzuniverse* wing = run.model.FindComponent(LinkText("W"));
    rigidbody* body = run.Find<rigidbody>("A");
    ASSERT_NE(wing, nullptr);
    ASSERT_NE(body, nullptr);
    const qzmemberbase* input = wing->GetObjectType().FindProperty("DownWashInput", 13);
    const qzmemberbase* r0 = body->GetObjectType().FindProperty("R0", 2);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(r0, nullptr);
    EXPECT_EQ(*static_cast<void**>(input->GetAddress(wing)), r0->GetAddress(body));
    EXPECT_EQ(log.Count("cannot link"), 0) << log.GetText();
}

namespace
{
// The cast is unchecked, so the name must belong to an input of type double. GetAddress takes a
// mutable object, hence the const_cast; the input is only read.
const qzgetinput<double>& InputOf(const qzuniverse& component, const char* name)
{
    const qzmemberbase* member = component.GetObjectType().FindProperty(name, std::strlen(name));
    EXPECT_NE(member, nullptr) << name;
    return *static_cast<const qzgetinput<double>*>(member->GetAddress(const_cast<qzuniverse*>(&component)));
}
} // namespace

// Outputs that pass their own inputs on (a motor's shaft speed, a sum) must never be linked back into those
// inputs, directly or through others: the first read would recurse until the stack overflows. Such a link is
// refused with one error line and the input keeps its constant. Feedback through an output that is state (an
// integrator's, a motor's speed feeding its own throttle) is no loop and links.
TEST(qzmodel, InputLinksThatWouldReadThemselvesAreRefused)
{
    qztest_logcapture log;
    // Links are resolved in file order, which decides which one of a loop is refused. left takes
    // right's output first, so the later link from right back to left closes the loop and is
    // dropped. motor and right set a constant before the bad link, so that there is a value to
    // fall back on.
    qzmodel_testrun run(R"(<[file][][]
    <[section][dynamics][]
        <[engineelectric][][engineelectric]
            <[string8][Name][motor]>
            <[input][RotationSpeed][3]>
            <[input][RotationSpeed][motor.GetRotationSpeed]>
        >
        <[sum][][sum]
            <[string8][Name][left]>
            <[input][Input0][right.Output]>
            <[input][Input1][1]>
        >
        <[sum][][sum]
            <[string8][Name][right]>
            <[input][Input0][2]>
            <[input][Input0][left.Output]>
        >
        <[driveshaft][][driveshaft]
            <[string8][Name][shaft]>
        >
        <[engineelectric][][engineelectric]
            <[string8][Name][governed]>
            <[input][RotationSpeed][shaft.GetRotationSpeed]>
            <[input][ThrottleControl][governor.Output]>
        >
        <[sum][][sum]
            <[string8][Name][governor]>
            <[input][Input0][governed.GetRotationSpeed]>
        >
        <[integrator][][integrator]
            <[string8][Name][level]>
            <[input][Input][error.Output]>
        >
        <[sum][][sum]
            <[string8][Name][error]>
            <[input][Input0][level.Output]>
            <[input][Input1][-1]>
        >
    >
>)");
    ASSERT_TRUE(run.IsRead());
    EXPECT_EQ(log.Count("(input 'RotationSpeed' of 'motor' would read itself through 'motor'; left unconnected)\n"), 1)
        << log.GetText();
    EXPECT_EQ(log.Count("(input 'Input0' of 'right' would read itself through 'left'; left unconnected)\n"), 1);
    EXPECT_EQ(log.Count("would read itself"), 2);

    const auto* motor = run.Find<engineelectric>("motor");
    const auto* left = run.Find<sum>("left");
    const auto* right = run.Find<sum>("right");
    ASSERT_NE(motor, nullptr);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // The constants survive: motor keeps 3 and right keeps 2, so left gives 2 + 1 = 3.
    EXPECT_EQ(motor->GetRotationSpeed(), 3.0);
    EXPECT_EQ(right->GetOutput(), 2.0);
    EXPECT_EQ(left->GetOutput(), 3.0);
    EXPECT_EQ(InputOf(*left, "Input0").source, right);

    // These links form circles on paper but not when read. The governed motor passes on only the
    // shaft's speed, not its throttle, and the integrator returns its stored state, so each chain
    // of reads ends there.
    const std::pair<const char*, const char*> feedback[] = {
        {"governed", "RotationSpeed"}, {"governed", "ThrottleControl"}, {"governor", "Input0"}, {"level", "Input"},
        {"error", "Input0"},
    };
    for (const auto& [name, input] : feedback)
    {
        SCOPED_TRACE(std::string(name) + "." + input);
        const qzuniverse* component = run.model.FindComponent(qzstring::ConstructFromChars(std::strlen(name), name));
        ASSERT_NE(component, nullptr);
        EXPECT_NE(InputOf(*component, input).source, nullptr);
    }
    // Stepping evaluates the accepted links, so a loop that had been missed would show here as
    // endless recursion.
    run.Step(0.002, 5);
}

// The mixers, the autopilot, the copilot, the engines and the air-data instruments pass inputs on through their
// outputs: each loop back into one of those inputs is refused like the sums', and the model then steps without reading
// itself.
TEST(qzmodel, LoopsThroughMixerAndPilotOutputsAreRefused)
{
    qztest_logcapture log;
    // Each component feeds one of its own outputs back into an input that this output reads. The
    // copilot has three such links, but its throttle output does not depend on the aileron, so
    // that one is accepted and only the other two are refused.
    qzmodel_testrun run(R"(<[file][][]
    <[section][dynamics][]
        <[mixvtail][][mixvtail]
            <[string8][Name][vtail]>
            <[input][ElevatorInput][vtail.GetRightOutput]>
        >
        <[mixbutterfly][][mixbutterfly]
            <[string8][Name][butterfly]>
            <[input][InputBrake][butterfly.GetLeftFlapOutput]>
        >
        <[autopilot][][autopilot]
            <[string8][Name][leveller]>
            <[input][InputAirspeed][leveller.GetOutputElevator]>
        >
        <[copilot][][copilot]
            <[string8][Name][helper]>
            <[input][InputRudder][helper.OutputSteering]>
            <[input][InputThrottle2][helper.OutputPropellerSpeed2]>
            <[input][InputAileron][helper.OutputThrottle]>
        >
        <[enginebasic][][enginebasic]
            <[string8][Name][glow]>
            <[input][ThrottleControl][glow.GetThrottle]>
        >
        <[altimeter][][altimeter]
            <[string8][Name][altitude]>
            <[input][StaticPressure][altitude.PressureAltitude]>
        >
    >
>)");
    ASSERT_TRUE(run.IsRead());
    const char* const refused[] = {
        "(input 'ElevatorInput' of 'vtail' would read itself through 'vtail'; left unconnected)\n",
        "(input 'InputBrake' of 'butterfly' would read itself through 'butterfly'; left unconnected)\n",
        "(input 'InputAirspeed' of 'leveller' would read itself through 'leveller'; left unconnected)\n",
        "(input 'InputRudder' of 'helper' would read itself through 'helper'; left unconnected)\n",
        "(input 'InputThrottle2' of 'helper' would read itself through 'helper'; left unconnected)\n",
        "(input 'ThrottleControl' of 'glow' would read itself through 'glow'; left unconnected)\n",
        "(input 'StaticPressure' of 'altitude' would read itself through 'altitude'; left unconnected)\n",
    };
    for (const char* line : refused)
    {
        // On failure the message shows the expected line followed by the whole log.
        EXPECT_EQ(log.Count(line), 1) << line << log.GetText();
    }
    // A throttle output reads only its own lever: the aileron may follow it.
    EXPECT_EQ(log.Count("would read itself"), 7) << log.GetText();
    // With the seven links left out, the remaining model must step without recursion, including
    // the accepted aileron link.
    run.Step(0.002, 5);
}
