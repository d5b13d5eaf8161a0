/*
 * Checks what a model holds when it is new, what it owns, and what it releases or resets when it
 * is destroyed. The test classes derive from the component, visual node and sound bases and raise
 * one shared counter in their destructors, while the live-block count shows whether memory came
 * back. Tests that read the counter set it to zero first, because it runs on from test to test.
 * Objects reach a model either by hand, through its append and set-current calls, or through a
 * property parser that reads a definition text.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/types/qzmember_declare.h"
#include "file/qzpropertyhandler_model.h"
#include "file/qzpropertyparser.h"
#include "physics/aero/aircraft.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_crosslink.h"
#include "physics/model/qzsound.h"
#include "physics/model/qzuniverse.h"
#include "physics/visual/qzgraphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
int g_Deleted = 0; // test objects destroyed so far
} // namespace

// A component that counts its destruction and may point at a component of another model.
class qzmodel_testpart : public qzuniverse
{
public:
    // The quoted name is the one by which a definition text asks for this class, as
    // DefinitionReaderFillsItsThreeLists does.
    QZ_DECLARE_COMPONENT(qzmodel_testpart, qzuniverse, "qzmodel_testpart");

    ~qzmodel_testpart() override { ++g_Deleted; }

    // Refers to the partner without owning it: the destructor leaves it alone, and the partner is
    // deleted through the list of its own model.
    qzuniverse* m_Partner = nullptr;
};

void qzmodel_testpart::DeclareMembers(qztype& type)
{
    // The name is the key for the later FindProperty call, and the flag marks the member as a
    // pointer to another component.
    type.AddMember(qzmember_Declare("Partner", &qzmodel_testpart::m_Partner, qzmemberbase::kFlagComponentReference));
}

QZ_REGISTER_TYPE(qzmodel_testpart);

// Has no type declaration of its own, so it reports the type of its base and differs from it only
// in counting its destruction.
class qzmodel_testnode : public qzgraphics
{
public:
    ~qzmodel_testnode() override { ++g_Deleted; }
};

class qzmodel_testsound : public qzsound
{
public:
    ~qzmodel_testsound() override { ++g_Deleted; }
};

namespace
{
// Pairs an object with its run-time type record, the form in which the model's append and
// set-current calls take objects. The pointer is dereferenced, so it must not be null; an absent
// object is passed as {nullptr, nullptr} instead.
qztyped_pointer Typed(qzuniverse* component)
{
    return {&component->GetObjectType(), component};
}

qztyped_pointer Typed(qzgraphics* node)
{
    return {&node->GetObjectType(), node};
}

qztyped_pointer Typed(qzsound* sound)
{
    return {&sound->GetObjectType(), sound};
}
} // namespace

TEST(qzmodel, FreshModelHasItsInitialValues)
{
    qzmodel model;
    EXPECT_EQ(model.GetModelID(), -1);
    EXPECT_EQ(model.GetSizeScale(), 1.0);
    EXPECT_EQ(model.GetMassScale(), 1.0);
    EXPECT_EQ(model.GetStallScale(), 1.0);
    EXPECT_EQ(model.GetBoundingRadius(), 1.0);
    EXPECT_EQ(model.GetHeight(), 1.0);
    EXPECT_EQ(model.GetBoundingCentre().x, 0.0);
    EXPECT_EQ(model.GetBoundingCentre().y, 0.0);
    EXPECT_EQ(model.GetBoundingCentre().z, 0.0);
    EXPECT_EQ(model.GetCornerCount(), 0u);
    EXPECT_TRUE(model.GetWarningFlag());
    EXPECT_EQ(model.GetMode(), qzpropertyhandler_owner::kModeComponents);
    ASSERT_NE(model.GetAirData(), nullptr);
    EXPECT_EQ(model.GetAirData()->GetObjectType().GetName().GetText(), std::string("aircraft"));
    EXPECT_EQ(model.GetTelemetry(), nullptr);
    EXPECT_EQ(model.GetCurrentComponent(), nullptr);
    EXPECT_TRUE(model.GetComponents().IsEmpty());
    EXPECT_TRUE(model.GetMergedBodies().IsEmpty());
    EXPECT_TRUE(model.GetVisualNodes().IsEmpty());
    EXPECT_TRUE(model.GetSounds().IsEmpty());
    EXPECT_TRUE(model.GetComponentLinks().IsEmpty());
    EXPECT_TRUE(model.GetGeometry().geometries.IsEmpty());
    EXPECT_EQ(model.GetLinkContext().GetResolvers().GetCount(), 0u);
    EXPECT_EQ(model.GetName().GetLength(), 0u);
    // The information record keeps its own defaults until a .qzc file is read.
    EXPECT_EQ(model.GetInformation().m_Flags, modelinformation::kAirplane);
    EXPECT_EQ(model.GetInformation().m_MaximumSpeed, 50.0);
    EXPECT_EQ(model.GetInformation().m_ForemostWingStation, -1000.0);
}

TEST(qzmodel, OwnsExactlyItsAirDataComponent)
{
    delete new qzmodel; // first use builds the type records and the id pool, which live on
    const int64_t blocks = qzmemory_GetLiveBlocks();
    const int32_t strings = qzstring::GetLiveCount();
    {
        qzmodel model;
        // The model itself sits on the stack, so the one extra block is the air data component it
        // creates.
        EXPECT_EQ(qzmemory_GetLiveBlocks() - blocks, 1);
    }
    EXPECT_EQ(qzmemory_GetLiveBlocks(), blocks);
    EXPECT_EQ(qzstring::GetLiveCount(), strings);
}

TEST(qzmodel, EachModelHasItsOwnAirData)
{
    qzmodel first;
    qzmodel second;
    ASSERT_NE(first.GetAirData(), nullptr);
    EXPECT_NE(first.GetAirData(), second.GetAirData());
    EXPECT_NE(first.GetAirData()->GetObjectID(), second.GetAirData()->GetObjectID());
}

TEST(qzmodel, AnswersTheDefinitionReadersRoots)
{
    qzmodel model;
    EXPECT_EQ(model.GetComponentRoot(), &qzuniverse::GetType());
    EXPECT_EQ(model.GetGraphicsRoot(), &qzgraphics::GetType());
    EXPECT_EQ(model.GetSoundRoot(), &qzsound::GetType());
    // A fresh model already is in kModeComponents, so that mode comes last, when the value has to
    // change back from kModeControls.
    for (const int32_t mode : {qzpropertyhandler_owner::kModeGraphics, qzpropertyhandler_owner::kModeControls,
                               qzpropertyhandler_owner::kModeComponents})
    {
        model.SetMode(mode);
        EXPECT_EQ(model.GetMode(), mode);
    }
}

TEST(qzmodel, DeletesEveryObjectTheReaderHandsIt)
{
    delete new qzmodel; // the id pool lives on once made
    const int64_t blocks = qzmemory_GetLiveBlocks();
    g_Deleted = 0;
    {
        qzmodel model;
        auto* part = qzmemory_Create<qzmodel_testpart>();
        model.AppendComponent(Typed(part));
        // Making the part current adds no second list entry: the count of components further down
        // is still 2.
        model.SetCurrentComponent(Typed(part));
        EXPECT_EQ(model.GetCurrentComponent(), part);
        model.AppendComponent(Typed(qzmemory_Create<qzmodel_testpart>()));
        model.AppendComponent({nullptr, nullptr}); // a class that could not be created adds nothing
        // Merged bodies are deleted with the model as well, and the null entry after this one has
        // to be skipped. Neither shows up in GetComponents.
        model.GetMergedBodies().PushBack(qzmemory_Create<qzmodel_testpart>());
        model.GetMergedBodies().PushBack(nullptr);

        auto* node = qzmemory_Create<qzmodel_testnode>();
        model.AppendGraphics(Typed(node));
        model.SetCurrentGraphics(Typed(node));
        EXPECT_EQ(model.GetCurrentGraphics(), node);
        auto* sound = qzmemory_Create<qzmodel_testsound>();
        model.AppendSound(Typed(sound));
        model.SetCurrentSound(Typed(sound));
        EXPECT_EQ(model.GetCurrentSound(), sound);
        // A null pair clears the current sound, while the sound stays in the list and is still
        // deleted with the model.
        model.SetCurrentSound({nullptr, nullptr});
        EXPECT_EQ(model.GetCurrentSound(), nullptr);

        EXPECT_EQ(model.GetComponents().GetCount(), 2u);
        EXPECT_EQ(model.GetVisualNodes().GetCount(), 1u);
        EXPECT_EQ(model.GetSounds().GetCount(), 1u);

        // The link merely refers to part. Whatever storage these two lists take has to be released
        // too, or the block count would not return to its start.
        model.GetComponentLinks().PushBack(qzmodel_link{part, nullptr, "Body0"});
        model.GetSceneObjectIDs().PushBack(7);
    }
    // Two listed parts, one merged body, one node and one sound make five. A higher count would
    // mean that an object which is both listed and current was deleted twice.
    EXPECT_EQ(g_Deleted, 5);
    EXPECT_EQ(qzmemory_GetLiveBlocks(), blocks);
}

TEST(qzmodel, DestructionNullsAndDropsItsCrossModelLinks)
{
    qzmodel_crosslinklist& links = qzmodel_crosslink::GetList();
    // The list is reached through a static call and not through a model, so it may hold entries
    // already. The checks therefore count from this value and not from zero.
    const uint64_t before = links.GetCount();
    qzmodel holder;
    qzmodel bystander;
    auto* tow = qzmemory_Create<qzmodel_testpart>();
    holder.AppendComponent(Typed(tow));
    // The member record tells a link which pointer of tow to reset when the target model goes
    // away.
    const qzmemberbase* partner = qztype::Get<qzmodel_testpart>().FindProperty("Partner", 7);
    ASSERT_NE(partner, nullptr);
    {
        qzmodel glider;
        auto* hook = qzmemory_Create<qzmodel_testpart>();
        glider.AppendComponent(Typed(hook));
        tow->m_Partner = hook;
        qzmodel_crosslink::Append(&holder, &glider, tow, partner);
        // Names the same member of tow but another target, so that the end of glider can be seen
        // to remove its own link and leave this one.
        qzmodel_crosslink::Append(&holder, &bystander, tow, partner);
        ASSERT_EQ(links.GetCount(), before + 2);
    }
    EXPECT_EQ(tow->m_Partner, nullptr); // never left pointing into the destroyed model
    ASSERT_EQ(links.GetCount(), before + 1);
    // The bystander link stood at before + 1 and has moved up into the place of the removed one.
    EXPECT_EQ(links[before].target, &bystander);
    // Here the model is the holder of the link, where glider was its target; the call restores the
    // count found on entry.
    qzmodel_RemoveLinks(&holder);
    EXPECT_EQ(links.GetCount(), before);
}

TEST(qzmodel, DefinitionReaderFillsItsThreeLists)
{
    // The class in the middle of the dynamics section does not exist. It adds no component and
    // does not stop the parse, so the part after it is still created.
    const qzstring text = "<[file][][]\n"
                          "  <[section][dynamics][]\n"
                          "    <[qzmodel_testpart][][qzmodel_testpart]\n"
                          "      <[string8][Name][Fuselage]>\n"
                          "    >\n"
                          "    <[qzmodel_nosuchpart][][qzmodel_nosuchpart]>\n"
                          "    <[qzmodel_testpart][][qzmodel_testpart]>\n"
                          "  >\n"
                          "  <[section][graphics][]\n"
                          "    <[qzgraphics][][qzgraphics]>\n"
                          "  >\n"
                          "  <[section][sound][]\n"
                          "    <[qzsound][][qzsound]>\n"
                          "  >\n"
                          ">\n";
    g_Deleted = 0;
    {
        qzmodel model;
        {
            qzpropertyparser parser;
            // The handler is built with the parser and the model, so the model is declared outside
            // this block and outlives both.
            parser.Push(qzmemory_Create<qzpropertyhandler_model>(parser, model));
            EXPECT_TRUE(parser.ParseText(text, "test.qzd"));
        }
        ASSERT_EQ(model.GetComponents().GetCount(), 2u);
        EXPECT_EQ(&model.GetComponents()[0]->GetObjectType(), &qztype::Get<qzmodel_testpart>());
        EXPECT_EQ(model.GetVisualNodes().GetCount(), 1u);
        EXPECT_EQ(model.GetSounds().GetCount(), 1u);
        EXPECT_EQ(model.GetCurrentComponent(), model.GetComponents()[1]);
    }
    // Only the two parts raise the counter; the node and the sound are plain qzgraphics and
    // qzsound objects.
    EXPECT_EQ(g_Deleted, 2);
}
