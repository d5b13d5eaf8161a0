/*
 * Exercises a model on its own: message ids, queued messages, reset and placement, links into a
 * second model, and property access by path. Recording components, nodes and sounds log what
 * reaches them, and a letter appended per call lets a test compare the order of calls as well as
 * their results. The link list and the id pool are reached statically and outlive a single test,
 * so those tests compare against counts taken beforehand rather than fixed numbers.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstring.h"
#include "core/types/qzmember_declare.h"
#include "physics/model/freeconnect.h"
#include "physics/model/qzidpool.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_crosslink.h"
#include "physics/model/qzsound.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_testing.h"
#include "physics/visual/qzgraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// A component with one velocity state that records what it sees when it is placed, and a reference that
// another model's component may be stored in.
class qzmodel_placementpart : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qzmodel_placementpart, qzuniverse, "qzmodel_placementpart");

    // The count must cover each y index that GetStates and SetStates touch, here just y[0].
    qzmodel_placementpart() { SetContinuousStateCount(1); }

    void GetStates(double* y) override { y[0] = m_Speed; }

    void SetStates(double, const double* y) override { m_Speed = y[0]; }

    void SetVelocity(const qzvector3d& linear, const qzvector3d&) override { m_Speed = linear.x; }

    void BeforeReset() override { calls += "B"; }

    void Place(const qzvector3d& translation, const qzmatrix3d&) override
    {
        calls += "P";
        // Copied at the moment of placing, so a test can tell whether the states were restored
        // before or after Place ran.
        speedAtPlace = m_Speed;
        placedAt = translation;
    }

    void AfterReset() override { calls += "A"; }

    double m_Speed = 0.0; // m/s
    qzuniverse* m_Partner = nullptr;
    double m_Span = 0.0;
    std::string calls;
    // Starts at a value no test sets as a speed: -1 means Place never ran, 0 that it ran on the
    // restored state.
    double speedAtPlace = -1.0;
    qzvector3d placedAt;
};

void qzmodel_placementpart::DeclareMembers(qztype& type)
{
    // Only Partner is declared with the reference flag; the link test uses Span as the property
    // that must be refused.
    type.AddMember(
        qzmember_Declare("Partner", &qzmodel_placementpart::m_Partner, qzmemberbase::kFlagComponentReference));
    type.AddMember(qzmember_Declare("Span", &qzmodel_placementpart::m_Span));
}

QZ_REGISTER_TYPE(qzmodel_placementpart);

namespace
{
// A visual node or sound that takes the ids of its set and records what it is handed.
struct receiver_log
{
    bool Take(uint32_t id, const void* payload, uint32_t size)
    {
        // Logged before the check, so refused ids count too. That is how a test sees whether an id
        // was offered again.
        offered.push_back(id);
        if (takes.count(id) == 0)
        {
            return false;
        }
        // The bytes are copied, so the log stays valid after the sender's buffer is gone.
        const auto* bytes = static_cast<const uint8_t*>(payload);
        received.emplace_back(id, std::vector<uint8_t>(bytes, bytes + size));
        return true;
    }

    std::set<uint32_t> takes;
    std::vector<uint32_t> offered;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> received;
};
} // namespace

class qzmodel_placementnode : public qzgraphics
{
public:
    bool HandleMessage(const qzgraphics_message& message) override
    {
        // order must be set before the first message arrives. Receivers that share one string show
        // how their calls interleave.
        order->push_back('N');
        return log.Take(message.id, message.payload, message.size);
    }

    receiver_log log;
    std::string* order = nullptr;
};

class qzmodel_placementsound : public qzsound
{
public:
    bool HandleMessage(uint32_t id, const void* payload, uint32_t size) override
    {
        order->push_back('S');
        return log.Take(id, payload, size);
    }

    receiver_log log;
    std::string* order = nullptr;
};

namespace
{
template <typename T> T* AddComponent(qzmodel& model, const char16_t* name)
{
    // The entry pairs the object with the type it reports at run time. The returned pointer is for
    // inspection; the tests never destroy the component themselves.
    T* component = qzmemory_Create<T>();
    component->SetName(Text(name));
    model.AppendComponent({&component->GetObjectType(), component});
    return component;
}

template <typename T> T* AddNode(qzmodel& model)
{
    T* node = qzmemory_Create<T>();
    model.AppendGraphics({&node->GetObjectType(), node});
    return node;
}

template <typename T> T* AddSound(qzmodel& model)
{
    T* sound = qzmemory_Create<T>();
    model.AppendSound({&sound->GetObjectType(), sound});
    return sound;
}

} // namespace

TEST(qzmodel, MessageIdsCarryTheModelIdAndKeepTheirIndex)
{
    qzmodel model;
    // Numbering starts at 1024, and without a model id the upper 16 bits stay zero.
    EXPECT_EQ(model.GetMessageID(qzstring("Early")), 1024); // no id stored yet
    model.SetModelID(0);
    // Model id 0 appears as 1 in the upper half, which keeps it distinct from having no id: 65536
    // + 1025 = 66561.
    EXPECT_EQ(model.GetMessageID(qzstring("Gear.Output")), (1 << 16) | 1025);
    EXPECT_EQ(model.GetMessageID(qzstring("Flap.Output")), (1 << 16) | 1026);
    EXPECT_EQ(model.GetMessageID(qzstring("Gear.Output")), (1 << 16) | 1025);
    // The name keeps index 1024 but now carries the model part, so an id fetched before SetModelID
    // differs from one fetched after it.
    EXPECT_EQ(model.GetMessageID(qzstring("Early")), (1 << 16) | 1024);
}

TEST(qzmodel, DeliversToTheNodesThenSoundsThatTakeAnId)
{
    qzmodel model;
    auto* node = AddNode<qzmodel_placementnode>(model);
    auto* late = AddNode<qzmodel_placementnode>(model);
    auto* sound = AddSound<qzmodel_placementsound>(model);
    std::string order;
    node->order = late->order = sound->order = &order;
    node->log.takes = {7};
    sound->log.takes = {7};
    const uint8_t payload[] = {1, 2, 3};

    // False does not mean lost: the message waits for DeliverMessages, which hands over all three
    // bytes below.
    EXPECT_FALSE(model.QueueMessage(7, 3, payload)); // not classified yet
    EXPECT_FALSE(model.QueueMessage(9, 3, payload)); // nobody takes it
    EXPECT_FALSE(model.QueueMessage(5, 0, nullptr)); // an empty message is still queued
    model.DeliverMessages();
    ASSERT_EQ(node->log.received.size(), 1u);
    EXPECT_EQ(node->log.received[0].second, std::vector<uint8_t>({1, 2, 3}));
    EXPECT_EQ(sound->log.received.size(), 1u);
    EXPECT_EQ(late->log.offered, std::vector<uint32_t>({7, 9, 5})); // each id offered once
    // Three ids, each offered to two nodes and one sound, give nine letters. A taker does not end
    // the round, since the sound still gets 7 after the first node took it.
    EXPECT_EQ(order, "NNSNNSNNS");                                  // nodes in list order, then sounds

    // Classified: the taker gets it directly, the unclaimed id is skipped, a late taker never sees it.
    late->log.takes = {7, 9};
    EXPECT_TRUE(model.QueueMessage(7, 3, payload));
    EXPECT_FALSE(model.QueueMessage(9, 3, payload));
    model.DeliverMessages();
    // Two, not three: a message handed over directly by QueueMessage is not delivered again by
    // DeliverMessages.
    EXPECT_EQ(node->log.received.size(), 2u);
    EXPECT_EQ(sound->log.received.size(), 2u);
    EXPECT_TRUE(late->log.received.empty());
    // The late node keeps its three offers from the first round. The first node has those plus the
    // direct 7, because Take logs direct handovers as well.
    EXPECT_EQ(late->log.offered.size(), 3u);
    EXPECT_EQ(node->log.offered.size(), 4u);

    // A null payload with bytes queues nothing.
    EXPECT_FALSE(model.QueueMessage(7, 4, nullptr));
    model.DeliverMessages();
    EXPECT_EQ(node->log.received.size(), 2u);
}

TEST(qzmodel, ResetRestoresTheInitialStateBeforePlacing)
{
    qzmodel model;
    auto* part = AddComponent<qzmodel_placementpart>(model, u"Body");
    // Goes only into the merged body list, so the checks on it prove that the model's calls reach
    // that list too.
    auto* merged = qzmemory_Create<qzmodel_placementpart>();
    model.GetMergedBodies().PushBack(merged);
    // Taken while both speeds are 0 and after both lists are filled, so each part has a state to
    // return to.
    model.CaptureInitialStates();

    // Moves the state away from the snapshot. If Reset placed first and restored afterwards,
    // speedAtPlace would read 3 instead of 0.
    model.SetVelocity({3.0, 0.0, 0.0}, {});
    EXPECT_EQ(part->m_Speed, 3.0);
    EXPECT_EQ(merged->m_Speed, 3.0);
    model.Reset({1.0, 2.0, 3.0}, qzmatrix3d{});
    EXPECT_EQ(part->speedAtPlace, 0.0);
    EXPECT_EQ(merged->speedAtPlace, 0.0);
    EXPECT_EQ(part->calls, "BPA");
    EXPECT_EQ(merged->calls, "BPA");
    EXPECT_EQ(part->placedAt.z, 3.0);

    model.Transform({4.0, 0.0, 0.0}, qzmatrix3d{});
    // Transform adds a single P: it places the bodies without the calls before and after a reset.
    EXPECT_EQ(merged->calls, "BPAP");
    EXPECT_EQ(merged->placedAt.x, 4.0);
}

TEST(qzmodel, LinksAPropertyToEveryComponentOfTheNameInAnotherModel)
{
    qzmodel_crosslinklist& links = qzmodel_crosslink::GetList();
    // The list is shared by all models, so the test counts from whatever it already holds.
    const uint64_t before = links.GetCount();
    qzmodel tow;
    qzmodel glider;
    auto* line = AddComponent<qzmodel_placementpart>(tow, u"Line");
    AddComponent<qzmodel_placementpart>(glider, u"Hook");
    AddComponent<qzmodel_placementpart>(glider, u"Hook");
    auto* last = AddComponent<qzmodel_placementpart>(glider, u"Hook");

    EXPECT_FALSE(tow.LinkObjectProperty(qzstring("Line.Missing"), glider, qzstring("Hook")));
    EXPECT_FALSE(tow.LinkObjectProperty(qzstring("Line.Span"), glider, qzstring("Hook"))); // no reference
    EXPECT_FALSE(tow.LinkObjectProperty(qzstring("Line.Partner"), glider, qzstring("Winch")));
    // None of the three refusals, an unknown property, a property that is no reference and an
    // unknown target name, may leave a record behind.
    EXPECT_EQ(links.GetCount(), before);
    EXPECT_EQ(line->m_Span, 0.0);

    EXPECT_TRUE(tow.LinkObjectProperty(qzstring("Line.Partner"), glider, qzstring("Hook")));
    // Each Hook is stored in the same member in turn, so the last one stays, while each match
    // still adds its own record.
    EXPECT_EQ(line->m_Partner, last);
    ASSERT_EQ(links.GetCount(), before + 3);
    EXPECT_EQ(links[before].owner, &tow);
    EXPECT_EQ(links[before].target, &glider);
    EXPECT_EQ(links[before].object, line);

    // A merged body is found when the component list has none of the name.
    auto* spar = qzmemory_Create<qzmodel_placementpart>();
    spar->SetName(qzstring("Spar"));
    glider.GetMergedBodies().PushBack(spar);
    EXPECT_TRUE(tow.LinkObjectProperty(qzstring("Line.Partner"), glider, qzstring("Spar")));
    EXPECT_EQ(line->m_Partner, spar);
    // Removing by the target model also clears the pointer held in the other model. Without this,
    // line would keep pointing into a glider that is gone, and the shared list would keep records
    // of it.
    qzmodel_RemoveLinks(&glider);
    EXPECT_EQ(line->m_Partner, nullptr);
    EXPECT_EQ(links.GetCount(), before);
}

TEST(qzmodel, ReadsAndPushesPropertiesThroughAFreeConnector)
{
    qzmodel model;
    auto* wing = AddComponent<qztest_wing>(model, u"Wing");
    wing->m_Velocity = {1.0, -2.0, 3.0};
    // Built once so that the pool's first use does not count below.
    qzmemory_Destroy(qzmemory_Create<freeconnect>());
    // Both numbers are needed: a connector that kept its id would show either as one free id fewer
    // or as a higher upper bound.
    const uint64_t freeIds = qzuniverse::GetIDPool().GetFreeCount();
    const int32_t upperBound = qzuniverse::GetIDPool().GetUpperBound();

    const qzvector3d v = model.GetVector3(qzstring("Wing.Velocity"));
    EXPECT_EQ(v.x, 1.0);
    EXPECT_EQ(v.y, -2.0);
    EXPECT_EQ(v.z, 3.0);
    model.SetValue(qzstring("Wing.Damage"), 0.25);
    EXPECT_EQ(wing->damage, std::vector<double>({0.25}));

    // Unknown paths and properties of another kind give nothing, write nothing.
    for (const char* path : {"Nobody.Velocity", "Wing.Nothing", "Wing.Span", "Wing"})
    {
        SCOPED_TRACE(path);
        const qzvector3d zero = model.GetVector3(qzstring::ConstructFromChars(64, path));
        EXPECT_EQ(zero.x, 0.0);
        EXPECT_EQ(zero.y, 0.0);
        EXPECT_EQ(zero.z, 0.0);
    }
    // Span holds a number, yet SetValue must not write it. It stays at 1, and damage keeps just
    // the 0.25 pushed earlier.
    model.SetValue(qzstring("Wing.Span"), 7.0);
    model.SetValue(qzstring("Wing.Velocity"), 7.0);
    model.SetValue(qzstring("Nobody.Damage"), 7.0);
    EXPECT_EQ(wing->m_Span, 1.0);
    EXPECT_EQ(wing->m_Velocity.x, 1.0);
    EXPECT_EQ(wing->damage.size(), 1u);
    EXPECT_EQ(qzuniverse::GetIDPool().GetFreeCount(), freeIds);
    EXPECT_EQ(qzuniverse::GetIDPool().GetUpperBound(), upperBound);
}
