/*
 * Balloon models are built from definition text, placed over flat ground and stepped, to check
 * when a popdetector bursts and what it then writes to a message pump. balloon_rig keeps the
 * ground, the model run and a borrowed pointer to the detector. A test places the model, steps it,
 * reads the burst state and last collects the output. Collecting goes through PopOutput, which
 * turns the written messages into plain records whose payload bytes are decoded by two small
 * helpers. Reading the output changes what the next read gives, so the order of these calls
 * matters.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/collisionsphere.h"
#include "physics/collision/popdetector.h"
#include "physics/collision/qzcollision_testing.h"
#include "physics/collision/qzcontactsolver_testing.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_run_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Short enough that the skin hardly moves within one step, which the 1e-4 m tolerance on the burst
// height relies on.
constexpr double kPopStep = 0.001; // s
constexpr int32_t kPopModelID = 3;

// The properties go in verbatim and must already end in a newline, as PopKey's lines do, so that
// the closing bracket gets a line of its own.
std::string PopComponent(const std::string& type, const std::string& name, const std::string& properties)
{
    return "<[" + type + "][][" + type + "]\n<[string8][Name][" + name + "]>\n" + properties + ">\n";
}

std::string PopKey(const std::string& tag, const std::string& key, const std::string& value)
{
    return "<[" + tag + "][" + key + "][" + value + "]>\n";
}

// A small balloon: a 20 g skin with a sphere of 0.2 m at its centre and a knot of 2 cm 0.25 m below, and its
// detector naming the given body and spheres.
std::string PopBalloon(const std::string& body, const std::string& spheres)
{
    std::string detector = PopKey("string8", "Body", body);
    // An empty list leaves the whole key out instead of writing an empty value.
    if (!spheres.empty())
    {
        detector += PopKey("string8", "CollisionSpheres", spheres);
    }
    return "<[file][][]\n<[section][dynamics][]\n" +
           PopComponent("rigidbody", "Skin",
                        PopKey("float64", "Mass", "0.02") + PopKey("qzvector3d", "R0", "0 0 0") +
                            PopKey("qzvector3d", "InertiaLength", "0.4 0.4 0.4")) +
           PopComponent("collisionsphere", "Top",
                        PopKey("string8", "Body", "Skin") + PopKey("qzvector3d", "R0", "0 0 0") +
                            PopKey("float64", "Radius", "0.2") + PopKey("float64", "K", "20") +
                            PopKey("float64", "D", "0.5")) +
           PopComponent("collisionsphere", "Knot",
                        PopKey("string8", "Body", "Skin") + PopKey("qzvector3d", "R0", "0 0 -0.25") +
                            PopKey("float64", "Radius", "0.02") + PopKey("float64", "K", "20") +
                            PopKey("float64", "D", "0.5")) +
           PopComponent("popdetector", "Pop", detector) + ">\n>\n";
}

// The balloon over flat ground at z = 0, stepped as the compute step does: the scenery gathered, then the forces.
struct balloon_rig
{
    explicit balloon_rig(const std::string& body = "Skin", const std::string& spheres = "Top Knot")
        : run(PopBalloon(body, spheres), true)
    {
        ground.Add(MakeSquare(-50, -50, 50, 50, 0));
        // Set before the messages are registered; the crash event's expected ID is made from this
        // number.
        run.model.SetModelID(kPopModelID);
        pop = run.Find<popdetector>("Pop");
        // ASSERT macros cannot be used in a constructor, so a missing detector stays null here and
        // each test asserts on it.
        if (pop != nullptr)
        {
            pop->RegisterMessages(run.model);
        }
    }

    // The offsets 1 and 2 make a burst position left at zero fail the checks on x and y.
    void PlaceAt(double z) { run.model.Reset({1.0, 2.0, z}, qzmatrix3d()); }

    // Collides both spheres whether or not the detector names them, so contact can exist that the
    // detector is not watching. It must run before the model step, which works with the contacts
    // gathered here.
    void Step()
    {
        for (const char* name : {"Top", "Knot"})
        {
            run.Find<collisionsphere>(name)->CollideStatic(kPopStep);
        }
        run.Step(kPopStep, 1);
    }

    // Declared before run, so the ground is constructed before the model and destroyed after it.
    contact_world ground;
    qzmodel_testrun run;
    popdetector* pop = nullptr;
};

// Holds its own copy of the payload, since the pump it came from is gone once PopOutput returns.
struct pop_record
{
    uint32_t id;
    uint32_t type;
    bool interpolated;
    std::vector<uint8_t> payload;
};

// Each call uses a new pump, so the result is exactly what this one WriteMessages call produced.
// An empty second result therefore shows that the detector itself remembers having reported.
std::vector<pop_record> PopOutput(popdetector& pop)
{
    qzmessagepump pump;
    pop.WriteMessages(pump);
    std::vector<pop_record> records;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& r)
        {
            const uint8_t* at = pump.GetData() + r.GetPayloadOffset();
            records.push_back({r.GetID(), r.GetType(), r.IsInterpolated(), std::vector<uint8_t>(at, at + r.size)});
        });
    return records;
}

// A payload that is not exactly three doubles, 24 bytes, gives the zero vector. The bytes are
// copied because a byte buffer need not be aligned for double.
qzvector3d PopVectorOf(const std::vector<uint8_t>& payload)
{
    double v[3] = {};
    if (payload.size() == sizeof(v))
    {
        std::memcpy(v, payload.data(), sizeof(v));
    }
    return {v[0], v[1], v[2]};
}

// A payload of the wrong size gives 0, which fails the check for a broken flag of 1.
int32_t PopInt32Of(const std::vector<uint8_t>& payload)
{
    int32_t value = 0;
    if (payload.size() == sizeof(value))
    {
        std::memcpy(&value, payload.data(), sizeof(value));
    }
    return value;
}
} // namespace

// Either sphere touching the ground bursts the balloon in that evaluation, with the skin's position, and the next
// output reports it once: the empty crash event, the position, the broken flag.
TEST(popdetector, ContactOfOneOfItsSpheresBurstsItAndTheNextOutputReportsItOnce)
{
    const struct
    {
        const char* what;
        // The knot's lowest point is 0.25 + 0.02 = 0.27 m below the centre, the large sphere's 0.2
        // m. At 0.26 the knot is 0.01 m deep while the large sphere is still 0.06 m clear.
        double z; // m, the skin's centre
    } cases[] = {
        {"the balloon's sphere 0.1 m into the ground", 0.1},
        {"only the knot 1 cm into the ground", 0.26},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        balloon_rig rig;
        ASSERT_NE(rig.pop, nullptr);
        rig.PlaceAt(c.z);
        rig.Step();
        ASSERT_EQ(rig.pop->GetBurstState(), popdetector::BurstState::Burst);
        // Taken in the evaluation that met the contact, within the step.
        const qzvector3d burst = rig.pop->GetBurstPosition();
        EXPECT_NEAR(burst.x, 1.0, 1e-9);
        EXPECT_NEAR(burst.y, 2.0, 1e-9);
        // Looser than x and y, because flat ground pushes along z and the height may shift
        // slightly within the step.
        EXPECT_NEAR(burst.z, c.z, 1e-4);

        const std::vector<pop_record> records = PopOutput(*rig.pop);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].id, qzmessagepump::MakeID(kPopModelID, 14));
        EXPECT_EQ(records[0].type, uint32_t(qzmessagepump::ValueType::Event));
        EXPECT_TRUE(records[0].payload.empty());
        EXPECT_EQ(records[1].id, uint32_t(rig.run.model.GetMessageID(qzstring("Pop.R"))));
        EXPECT_EQ(records[1].type, uint32_t(qzmessagepump::ValueType::Vector3));
        EXPECT_TRUE(records[1].interpolated);
        const qzvector3d reported = PopVectorOf(records[1].payload);
        // Compared exactly: the payload must carry the same doubles that the getter returns.
        EXPECT_EQ(reported.x, burst.x);
        EXPECT_EQ(reported.y, burst.y);
        EXPECT_EQ(reported.z, burst.z);
        EXPECT_EQ(records[2].id, uint32_t(rig.run.model.GetMessageID(qzstring("Pop.Broken"))));
        EXPECT_EQ(records[2].type, uint32_t(qzmessagepump::ValueType::Int32));
        EXPECT_EQ(PopInt32Of(records[2].payload), 1);
        EXPECT_TRUE(PopOutput(*rig.pop).empty());
    }
}

// At 0.3 m the knot's lowest point is 0.3 - 0.27 = 0.03 m above the ground.
TEST(popdetector, StaysIntactWhileNoSphereTouches)
{
    balloon_rig rig;
    ASSERT_NE(rig.pop, nullptr);
    rig.PlaceAt(0.3);
    rig.Step();
    EXPECT_EQ(rig.pop->GetBurstState(), popdetector::BurstState::Intact);
    EXPECT_TRUE(PopOutput(*rig.pop).empty());
}

TEST(popdetector, WithoutSpheresNeverBursts)
{
    balloon_rig rig("Skin", "");
    ASSERT_NE(rig.pop, nullptr);
    rig.PlaceAt(0.1);
    for (int i = 0; i < 10; ++i)
    {
        rig.Step();
    }
    // Proves that contact did take place, so the intact state below comes from the missing sphere
    // list and not from a miss.
    EXPECT_TRUE(rig.run.Find<collisionsphere>("Top")->GetContactFlag());
    EXPECT_EQ(rig.pop->GetBurstState(), popdetector::BurstState::Intact);
    EXPECT_TRUE(PopOutput(*rig.pop).empty());
}

// The burst is deliberately not read out before the second placement, so the empty output also
// shows that a pending report is dropped.
TEST(popdetector, RigidPlacementClearsTheBurst)
{
    balloon_rig rig;
    ASSERT_NE(rig.pop, nullptr);
    rig.PlaceAt(0.1);
    rig.Step();
    ASSERT_EQ(rig.pop->GetBurstState(), popdetector::BurstState::Burst);
    rig.PlaceAt(5.0);
    EXPECT_EQ(rig.pop->GetBurstState(), popdetector::BurstState::Intact);
    EXPECT_TRUE(PopOutput(*rig.pop).empty());
}

// A damaged definition naming the wrong kind of component is refused with the reader's error line; the detector
// keeps what it could link.
TEST(popdetector, ReferencesToAnotherClassAreRefused)
{
    const struct
    {
        const char* what;
        const char* body;
        const char* spheres;
        const char* error;
    } cases[] = {
        {"a sphere as the body", "Top", "Top Knot",
         "(cannot link 'Pop.Body' to 'Top': a collisionsphere is not a rigidbody)\n"},
        {"the skin as a sphere", "Skin", "Skin Knot",
         "(cannot link 'Pop.CollisionSpheres' to 'Skin': a rigidbody is not a collisionsphere)\n"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Must exist before the rig, since the link errors are logged while the rig builds the
        // model.
        qztest_logcapture log;
        balloon_rig rig(c.body, c.spheres);
        ASSERT_NE(rig.pop, nullptr);
        EXPECT_EQ(log.Count(c.error), 1) << log.GetText();
        // Compared as plain addresses because the two classes are unrelated; a sphere must not end
        // up stored as the body.
        EXPECT_NE(rig.pop->GetBody(), static_cast<void*>(rig.run.Find<collisionsphere>("Top")));
        // Knot is second in both lists, so a refused first entry must keep its slot and not shift
        // Knot to index 0.
        EXPECT_EQ(rig.pop->GetSphere(1), rig.run.Find<collisionsphere>("Knot"));
    }
}
