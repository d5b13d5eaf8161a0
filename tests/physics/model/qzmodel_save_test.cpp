/*
 * Saves models as definition text, checks how each kind of member is written, and reads the text
 * back to see that a second save gives the same bytes. Most tests start from one definition
 * written to a temporary folder: Load brings it to a finished model in the loader's order,
 * saved_model keeps folder, source and model together, and its Save returns the written text for
 * searching. Scale factors and initial states matter throughout, because a save has to undo the
 * scaling and leaves the model in its initial state.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysfile.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_link.h"
#include "physics/model/qzuniverse.h"
#include "physics/visual/qzgraphics.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A component with one member of each kind the writer tells apart; lengths and weights scale.
class qzsavetest_part : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qzsavetest_part, qzuniverse, "qzsavetest_part");

    // Multiplies in place, so a second call would compound. With size 2 and mass 0.5, the
    // definition's length 0.5 and weight 2 both become 1 in memory.
    void ApplyScale(double lengthFactor, double massFactor) override
    {
        m_Length *= lengthFactor;
        m_Weight *= massFactor;
    }

    double m_Length = 1.0; // m
    double m_Weight = 1.0; // kg
    qzvector3d m_Velocity;
    double m_Corners[2] = {0.0, 0.0};
    // Points at a vector inside another component and owns nothing. It is saved as a path such as
    // a.Velocity, built from the name the other component has at that moment.
    qzvector3d* m_Aim = nullptr;
    qzgetinput<double> m_In;
    // The definition sets this to 3, yet the name must not appear in saved text.
    double m_Hidden = 7.0;
};

void qzsavetest_part::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Length", &qzsavetest_part::m_Length));
    type.AddMember(qzmember_Declare("Weight", &qzsavetest_part::m_Weight));
    type.AddMember(qzmember_Declare("Velocity", &qzsavetest_part::m_Velocity));
    type.AddMember(qzmember_Declare("Corners", &qzsavetest_part::m_Corners));
    type.AddMember(qzmember_DeclareReference("Aim", &qzsavetest_part::m_Aim));
    type.AddMember(qzmember_Declare("In", &qzsavetest_part::m_In, qzmemberbase::kFlagInputLink | 4));
    // Computed on request from m_Length, with no storage of its own. Inputs can link to it, but
    // the writer leaves it out.
    type.AddMember(qzmember_DeclareOutput<double>("GetLength", [](const void* object)
                                                  { return static_cast<const qzsavetest_part*>(object)->m_Length; }));
    type.AddMember(qzmember_Declare("Hidden", &qzsavetest_part::m_Hidden, 0x80000));
}

QZ_REGISTER_TYPE(qzsavetest_part);

// A visual node that takes a message by name.
class qzsavetest_node : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(qzsavetest_node, qzgraphics, "qzsavetest_node");

    // Without this override the node would report the type of qzgraphics, which is not where
    // Message is declared.
    qztype& GetObjectType() const override { return qztype::Get<qzsavetest_node>(); }

    // Holds a numeric id, while the definition holds a name. Zero is what an unassigned node
    // keeps, and it is saved as an empty value.
    int32_t m_Message = 0;
};

void qzsavetest_node::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Message", &qzsavetest_node::m_Message, qzmemberbase::kFlagMessageId));
}

QZ_REGISTER_TYPE(qzsavetest_node);

namespace
{
// An invented model: two bodies joined rigidly, a wheel, parts that link to each other and signal blocks.
const char* const kSaveDefinition = R"(<[file][][]
    <[section][dynamics][]
        <[rigidbody][][rigidbody]
            <[string8][Name][hull]>
            <[float64][Mass][2.5]>
            <[vector3][R0][0.5 0 0]>
        >
        <[rigidbody][][rigidbody]
            <[string8][Name][fin]>
            <[float64][Mass][0.5]>
        >
        <[jointlinear][][jointlinear]
            <[string8][Name][weld]>
            <[string8][Body0][hull]>
            <[string8][Body1][fin]>
            <[int32][Rigid][1]>
        >
        <[wheelhull][][wheelhull]
            <[string8][Name][wheel]>
            <[string8][Body][hull]>
            <[float64][Radius][0.25]>
        >
        <[qzsavetest_part][][qzsavetest_part]
            <[string8][Name][a]>
            <[float64][Length][0.5]>
            <[float64][Weight][2]>
            <[vector3][Velocity][1 2 3]>
            <[float64][Corners][0.25 0.75]>
            <[float64][Hidden][3]>
        >
        <[qzsavetest_part][][qzsavetest_part]
            <[string8][Name][b]>
            <[string8][Aim][a.Velocity]>
            <[input][In][a.GetLength]>
        >
        <[constant][][constant]
            <[string8][Name][c]>
            <[float64][Value][4]>
        >
        <[control_input][][control_input]
            <[string8][Name][roll]>
            <[qzstringhash][Input][Aileron]>
        >
        <[control_input][][control_input]
            <[string8][Name][odd]>
            <[qzstringhash][Input][Banana]>
        >
    >
    <[section][graphics][]
        <[qzgraphics][][qzgraphics]
            <[string8][Name][prop]>
        >
        <[qzsavetest_node][][qzsavetest_node]
            <[string8][Name][gear]>
            <[string8][Message][Gear.Output]>
        >
        <[qzsavetest_node][][qzsavetest_node]
            <[string8][Name][door]>
        >
    >
    <[section][sound][]
        <[qzsound][][qzsound]
        >
    >
>
)";

qzstring_path Path(const std::string& path)
{
    return qzstring_path::ConstructFromChars(path.size(), path.c_str());
}

std::string ReadText(const std::string& path)
{
    // Binary mode keeps line ends as they were written, so texts can be compared byte for byte. A
    // file that cannot be opened gives an empty string.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Loads a definition the way the loader completes a model: links, scale, initialise and register, body
// systems and hulls, the initial snapshots.
void Load(qzmodel& model, const std::string& path, double size = 1.0, double mass = 1.0)
{
    // Set before reading, because ids handed out earlier would lack the model part in their upper
    // bits.
    model.SetModelID(0);
    model.SetScales(size, mass, 1.0);
    // A failed read leaves only Load, which has to return void for this macro. The caller carries
    // on with an incomplete model, so later failures in the same test may follow from this one.
    ASSERT_TRUE(model.LoadDynamics(Path(path)));
    // Links wait until all components have been read, so a definition may name a component that
    // appears further down.
    for (const qzmodel_link& link : model.GetComponentLinks())
    {
        model.LinkComponentProperty(link);
    }
    for (qzuniverse* component : model.GetComponents())
    {
        component->SetAirData(model.GetAirData());
        // This tolerance has to agree with the one the save applies. At 1.0005 nothing is scaled
        // here, so a save that still divided would write a length slightly below 0.5. One factor
        // out of tolerance is enough to apply both.
        if (std::abs(size - 1.0) > 0.001 || std::abs(mass - 1.0) > 0.001)
        {
            component->ApplyScale(size, mass);
        }
        // Runs after scaling, so whatever it derives from lengths and weights starts from the
        // scaled values.
        component->Initialise();
        component->RegisterMessages(model);
    }
    // Needs all components initialised. Bodies joined rigidly, like hull and fin, are combined
    // here, and fin then counts among the merged bodies.
    model.BuildBodySystems();
    model.CreateHulls();
    // Comes last, so that the snapshot covers the bodies in their final arrangement.
    model.CaptureInitialStates();
}

struct saved_model
{
    explicit saved_model(double size = 1.0, double mass = 1.0)
    {
        source = folder.File("model.qzd");
        // The unnamed stream closes at the end of this statement, which puts the whole text on
        // disk before Load opens the file.
        std::ofstream(source) << kSaveDefinition;
        Load(model, source, size, mass);
    }

    std::string Save(const char* name)
    {
        const std::string path = folder.File(name);
        // A non-fatal check, since a function returning a string cannot use ASSERT. After a failed
        // save the test goes on with whatever text the path holds, if any.
        EXPECT_TRUE(model.SaveDefinition(Path(path)));
        return ReadText(path);
    }

    qztest_tempfolder folder{"qzmodel_save"};
    std::string source;
    qzmodel model;
};

// A plain substring search: indentation and position count only where the searched text includes
// them.
bool Has(const std::string& text, const std::string& line)
{
    return text.find(line) != std::string::npos;
}
} // namespace

TEST(qzmodel, SavedDefinitionReadsBackToTheSameModel)
{
    saved_model first;
    const std::string text = first.Save("first.qzd");
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the file. The saved layout differs from the source: sections are [int32] entries and each
    // object names its type in an [object] line.
    EXPECT_EQ(text.rfind("<[file][][]\n    <[int32][dynamics][0]\n        <[string8][object][rigidbody]\n"
                         "            <[string8][Name][hull]>\n",
                         0),
              0u);
    EXPECT_TRUE(Has(text, "\n    >\n    <[int32][graphics][0]\n        <[string8][object][qzgraphics]\n"));
    EXPECT_TRUE(Has(text, "    <[int32][sound][0]\n        <[string8][object][qzsound]\n"));
    // The last eight characters close the sound section and the file: four spaces, a bracket and a
    // line end, then a bracket and a line end.
    EXPECT_EQ(text.substr(text.size() - 8), "    >\n>\n");
    EXPECT_FALSE(Has(text, "controls"));

    qzmodel reread;
    Load(reread, first.folder.File("first.qzd"));
    // Fatal, because the loop below indexes both models with one counter.
    ASSERT_EQ(reread.GetComponents().GetCount(), first.model.GetComponents().GetCount());
    ASSERT_EQ(reread.GetMergedBodies().GetCount(), first.model.GetMergedBodies().GetCount());
    for (uint64_t i = 0; i < reread.GetComponents().GetCount(); ++i)
    {
        // Types are compared by address, which works because each class has a single type object.
        EXPECT_EQ(&reread.GetComponents()[i]->GetObjectType(), &first.model.GetComponents()[i]->GetObjectType());
        EXPECT_EQ(reread.GetComponents()[i]->GetName(), first.model.GetComponents()[i]->GetName());
    }
    EXPECT_EQ(reread.GetComponentLinks().GetCount(), first.model.GetComponentLinks().GetCount());
    const std::string again = first.folder.File("again.qzd");
    ASSERT_TRUE(reread.SaveDefinition(Path(again)));
    // The strongest check here: a value that was lost or changed on the way would show as
    // different text in the second save.
    EXPECT_EQ(ReadText(again), text);
    // Saving the first model again gives the same text, so the first save left nothing altered in
    // it.
    EXPECT_EQ(first.Save("twice.qzd"), text);
}

TEST(qzmodel, SavedDefinitionWritesEachMemberKindByItsRule)
{
    saved_model m;
    const std::string text = m.Save("kinds.qzd");
    // Merged bodies first, then what the definition made; the body system and the wheel's hull are the
    // loader's own.
    const size_t fin = text.find("[object][rigidbody]\n            <[string8][Name][fin]>");
    const size_t weld = text.find("<[string8][Name][weld]>");
    ASSERT_NE(fin, std::string::npos);
    ASSERT_NE(weld, std::string::npos);
    EXPECT_LT(fin, weld);
    EXPECT_FALSE(Has(text, "bodysystem"));
    EXPECT_FALSE(Has(text, "swimmer"));
    // Type tags need not match the source: In was read as [input] and comes out as [string8],
    // Message goes from [string8] to [uint32], and Corners from [float64] to [array_float64]. The
    // round trip above shows that the reader accepts these forms.
    EXPECT_TRUE(Has(text, "<[string8][Body0][hull]>\n"));
    EXPECT_TRUE(Has(text, "<[string8][Aim][a.Velocity]>\n"));           // a member inside another component
    EXPECT_TRUE(Has(text, "<[string8][In][a.GetLength]>\n"));           // the link as it was read
    EXPECT_TRUE(Has(text, "<[array_float64][Corners][0.25 0.75 ]>\n")); // a fixed array
    EXPECT_TRUE(Has(text, "<[uint32][Message][Gear.Output]>\n"));       // the name of the assigned id
    EXPECT_TRUE(Has(text, "<[uint32][Message][]>\n"));                  // door's, never assigned
    EXPECT_FALSE(Has(text, "Hidden"));
    // The longer pattern is needed because In's value also contains GetLength, but there it is
    // followed by "]>".
    EXPECT_FALSE(Has(text, "GetLength][")); // outputs are not written
    // The definition gave c only a Value. The save writes the same 4 under Input as well, ahead of
    // Value.
    EXPECT_TRUE(Has(text, "<[float64][Input][4]>\n            <[float64][Value][4]>\n"));
    EXPECT_TRUE(Has(text, "<[qzstringhash][Input][Aileron]>\n"));
    EXPECT_TRUE(Has(text, "<[qzstringhash][Input][]>\n")); // not a model input name

    // An input bound only at run time has no text and is not written.
    auto* late = static_cast<qzsavetest_part*>(m.model.FindComponent(qzstring("a")));
    // The second argument is the length of the name: 2 for In, 9 for GetLength.
    const qzmemberbase* in = late->GetObjectType().FindProperty("In", 2);
    // Connects a's own output to its In directly, without a link in the model's list. The
    // definition gave this In no text, so the save must equal the earlier one.
    late->GetObjectType().FindProperty("GetLength", 9)->ConnectInput(late, *in, late);
    EXPECT_EQ(m.Save("late.qzd"), text);
}

TEST(qzmodel, SavingUnscalesWhatTheLoaderScaledAndKeepsTheModelAsItIs)
{
    const struct
    {
        double size;
        double mass;
        const char* length;
        const char* weight;
    } cases[] = {{2.0, 0.5, "0.5", "2"}, {1.0005, 1.0005, "0.5", "2"}}; // within 0.001 of 1: never scaled

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        saved_model m(c.size, c.mass);
        auto* a = static_cast<qzsavetest_part*>(m.model.FindComponent(qzstring("a")));
        // Kept to show that the save puts the scaled length back: 1 in memory both before and
        // after, although 0.5 is written.
        const double length = a->m_Length;
        // Added after Load, so the loader never scaled it. The values count as already scaled, and
        // the save divides them by the size.
        m.model.GetInformation().m_ContactPoints.PushBack({2.0, 4.0, -1.0, 0.5});
        const std::string text = m.Save("scaled.qzd");
        EXPECT_TRUE(Has(text, std::string("<[float64][Length][") + c.length + "]>\n"));
        EXPECT_TRUE(Has(text, std::string("<[float64][Weight][") + c.weight + "]>\n"));
        EXPECT_EQ(a->m_Length, length);

        ASSERT_TRUE(m.model.SaveInformation(Path(m.folder.File("scaled.qzc"))));
        modelinformation information;
        ASSERT_TRUE(modelinformation::Load(information, Path(m.folder.File("scaled.qzc"))));
        ASSERT_EQ(information.m_ContactPoints.GetCount(), 1u);
        // One over the size: at size 2, x goes from 2 to 1 and w from 0.5 to 0.25 in the file. At
        // 1.0005 both are written unchanged.
        const double unscale = c.size == 2.0 ? 0.5 : 1.0;
        EXPECT_EQ(information.m_ContactPoints[0].x, 2.0 * unscale);
        EXPECT_EQ(information.m_ContactPoints[0].w, 0.5 * unscale);
        // Only the file gets the unscaled point; the model's own copy stays at 2.
        EXPECT_EQ(m.model.GetInformation().m_ContactPoints[0].x, 2.0);
    }
}

TEST(qzmodel, SavingLeavesTheModelInItsInitialState)
{
    saved_model m;
    auto* hull = static_cast<rigidbody*>(m.model.FindComponent(qzstring("hull")));
    const qzvector3d start = hull->GetPosition();
    m.model.SetVelocity({3.0, 0.0, 0.0}, {});
    // Overwrites all of the body's states with 1, so position and velocity both differ from the
    // snapshot. The temporary vector lives until the call returns.
    hull->SetStates(0.0, std::vector<double>(static_cast<size_t>(hull->GetContinuousStateCount()), 1.0).data());
    m.Save("state.qzd");
    // Saving goes back to the captured state and stays there, so a caller who saves a running
    // model loses its current motion.
    EXPECT_EQ(hull->GetPosition().x, start.x);
    EXPECT_EQ(hull->GetVelocity().x, 0.0);
}

TEST(qzmodel, SaveReportsWhatItCouldNotWrite)
{
    saved_model m;
    qztest_logcapture log;
    // The parent folder does not exist, so the file cannot be created.
    const std::string blocked = m.folder.File("missing/folder/model.qzd");
    EXPECT_FALSE(m.model.SaveDefinition(Path(blocked)));
    EXPECT_FALSE(m.model.SaveInformation(Path(m.folder.File("missing/folder/model.qzc"))));
    // One report from each of the two failed saves, both with the same wording.
    EXPECT_EQ(log.Count("(unable to save model file '"), 2);

    // The format has no escape: a "]" in a value is written, with the text writer's warning.
    auto* a = static_cast<qzsavetest_part*>(m.model.FindComponent(qzstring("a")));
    // Renaming after the load also changes b's Aim, whose path is built from the current name. In
    // is not affected, because it is saved with the link text as read, which explains a count of
    // two and not three.
    a->SetName(qzstring("odd]name"));
    const std::string text = m.Save("bracket.qzd");
    EXPECT_TRUE(Has(text, "<[string8][Name][odd]name]>\n"));
    EXPECT_EQ(log.Count("contains ']' and will not read back whole"), 2); // its Name and b's Aim

    // Even a model that was never loaded writes its three sections, each empty but closed.
    qzmodel empty;
    const std::string nothing = m.folder.File("empty.qzd");
    ASSERT_TRUE(empty.SaveDefinition(Path(nothing)));
    EXPECT_EQ(ReadText(nothing), "<[file][][]\n    <[int32][dynamics][0]\n    >\n    <[int32][graphics][0]\n    >\n"
                                 "    <[int32][sound][0]\n    >\n>\n");
}

// An array of component references (a pop detector's spheres) is written as the components' names, which the
// reader links back; one that refers to nothing is left out rather than written as text it cannot read.
TEST(qzmodel, ComponentArraysAreSavedAsTheNamesTheyReferTo)
{
    const struct
    {
        const char* spheres; // as read; empty: no key
        const char* written; // the line written; empty: none
    } cases[] = {
        {"Top Knot", "<[string8][CollisionSpheres][Top Knot]>"},
        {"Nobody Knot", "<[string8][CollisionSpheres][Knot]>"},
        {"", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.spheres);
        // A new folder for each case, so a file saved by an earlier case cannot be mistaken for
        // this one's.
        qztest_tempfolder folder("qzmodel_save_array");
        const std::string source = folder.File("balloon.qzd");
        std::ofstream(source) << "<[file][][]\n<[section][dynamics][]\n"
                                 "<[rigidbody][][rigidbody]\n<[string8][Name][Skin]>\n<[float64][Mass][0.02]>\n>\n"
                                 "<[collisionsphere][][collisionsphere]\n<[string8][Name][Top]>\n"
                                 "<[string8][Body][Skin]>\n>\n"
                                 "<[collisionsphere][][collisionsphere]\n<[string8][Name][Knot]>\n"
                                 "<[string8][Body][Skin]>\n>\n"
                                 "<[popdetector][][popdetector]\n<[string8][Name][Pop]>\n<[string8][Body][Skin]>\n"
                              << (*c.spheres != '\0' ? std::string("<[string8][CollisionSpheres][") + c.spheres + "]>\n"
                                                     : std::string())
                              << ">\n>\n>\n";
        qzmodel model;
        Load(model, source);
        const std::string path = folder.File("saved.qzd");
        ASSERT_TRUE(model.SaveDefinition(Path(path)));
        const std::string text = ReadText(path);
        EXPECT_FALSE(Has(text, "no conversion defined")) << text;
        // Checks presence both ways: a detector without spheres must not get an empty key, and one
        // with at least one known sphere must keep the key. In the second case the unknown name is
        // dropped and Knot remains.
        EXPECT_EQ(Has(text, "CollisionSpheres"), *c.written != '\0') << text;
        if (*c.written != '\0')
        {
            EXPECT_TRUE(Has(text, c.written)) << text;
        }
    }
}
