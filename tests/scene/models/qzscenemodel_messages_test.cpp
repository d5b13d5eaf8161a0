/*
 * Feeds binary messages to scene models and checks what reaches their state. The first tests hand
 * one payload at a time to ReceiveMessage and compare the state as bytes. The scene tests fill a
 * message pump and let DispatchMessages find the model by the ID in each record. Two more run
 * WriteModelMessages, where components write records that are then dispatched and kept in
 * last_messages. The last test dispatches randomly damaged buffers. Return values tell a wrong
 * size (false) from a message that was accepted, even if it was then ignored.
 */
#include "core/numerics/qzmatrix3d.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/visual/qzgraphics.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "scene/qzscene_modeltesting.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace qzscene_modeltesting;

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Copies the bits of the doubles, so two NaN of the same pattern compare equal here although NaN
// == NaN is false. The guard is needed because data() of an empty vector may be null, which memcpy
// must not be given.
std::vector<uint8_t> Bytes(const std::vector<double>& values)
{
    std::vector<uint8_t> bytes(values.size() * 8);
    if (!values.empty())
    {
        std::memcpy(bytes.data(), values.data(), bytes.size());
    }
    return bytes;
}

// Calls the model the way a record would: the ID is cut to its low 24 bits and the size counts 8
// bytes more than the payload. A vector of 24 bytes is therefore announced as 32.
bool Receive(qzscenemodel& model, uint32_t kind, const std::vector<uint8_t>& payload)
{
    return model.ReceiveMessage(qzmessagepump::MakeID(uint32_t(model.id), kind) & 0xFFFFFFu, payload.data(),
                                int32_t(payload.size() + 8));
}

std::vector<double> V(const qzvector3d& v)
{
    return {v.x, v.y, v.z};
}

// Every value a message can write, to tell "nothing changed" (NaN-safe: compared as bytes).
std::vector<uint8_t> Everything(const qzscenemodel_state& s)
{
    std::vector<double> values = V(s.position);
    for (const qzvector3d* v :
         {&s.look_position, &s.velocity, &s.acceleration, &s.angular_rate, &s.kind38_vector, &s.kind17_values})
    {
        const std::vector<double> part = V(*v);
        values.insert(values.end(), part.begin(), part.end());
    }
    // The three lists at the end enter by their count alone. A change inside a record that is
    // already there does not show in the comparison.
    values.insert(values.end(), {s.orientation.w,
                                 s.orientation.x,
                                 s.orientation.y,
                                 s.orientation.z,
                                 s.vario,
                                 double(s.status),
                                 double(s.kind17_flag),
                                 s.kind19_value,
                                 s.airspeed,
                                 s.copilot_position,
                                 s.power_position,
                                 s.flap_position,
                                 s.gear_position,
                                 s.brake_position,
                                 s.airbrake_position,
                                 s.turn_rate,
                                 s.airspeed_delta,
                                 s.vario_previous,
                                 s.winch_connected,
                                 double(s.rotation_events.count),
                                 double(s.cameras.count),
                                 double(s.splash_contacts.count)});
    values.insert(values.end(), std::begin(s.kind34_values), std::end(s.kind34_values));
    for (int32_t i = 0; i < qzscenemodel_state::kInputCount; ++i)
    {
        values.push_back(double(s.input_values[i]));
        values.push_back(double(s.input_keys[i]));
    }
    return Bytes(values);
}

// A node that takes one message id.
class takingnode : public qzgraphics
{
public:
    explicit takingnode(uint32_t taken)
        : m_Taken(taken)
    {
    }

    // Returning true claims the record. The qzmodel holding this node learns from that who takes
    // the ID, and later dispatches leave such records out of the scene model's state.
    bool HandleMessage(const qzgraphics_message& message) override { return message.id == m_Taken; }

private:
    uint32_t m_Taken = 0;
};

// Writes a position record of its model and then as many further bytes records as asked.
class writercomponent : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(writercomponent, qzuniverse, "qztest_writercomponent");

    // Keeps a reference to the owner and reads its ID only when writing, so the model must outlive
    // the component's use and may get its ID at any time before.
    writercomponent(const qzscenemodel& owner, double x, int32_t extraRecords = 0)
        : m_Owner(owner)
        , m_X(x)
        , m_Extra(extraRecords)
    {
    }

    void WriteMessages(qzmessagepump& pump) override
    {
        pump.SendVector3(qzmessagepump::MakeID(uint32_t(m_Owner.id), 5), qzvector3d{m_X, 2.0, 3.0});
        const std::vector<uint8_t> filler(1000, 7);
        // Large records, then small ones until even those are refused: the pump is then full to the byte.
        for (int32_t i = 0; i < m_Extra; ++i)
        {
            // The first refusal switches from 1000 bytes to 8. A pump with 500 bytes left refuses
            // the large record but still has room for small ones, and only those use up the rest.
            const uint32_t size = refused == 0 ? 1000 : 8;
            // Adds one when SendBytes returns false, so a value above 0 afterwards proves that the
            // limit was really reached.
            refused += pump.SendBytes(qzmessagepump::MakeID(uint32_t(m_Owner.id), 24), filler.data(), size) ? 0 : 1;
        }
    }

    int32_t refused = 0;

private:
    const qzscenemodel& m_Owner;
    double m_X = 0.0;
    int32_t m_Extra = 0;
};

void writercomponent::DeclareMembers(qztype&)
{
}

// One row: the message kind, the payload as doubles, and a reader that returns the target field as
// doubles in the same order. Payload and field can then be compared with a single byte comparison.
struct valuecase
{
    uint32_t kind;
    std::vector<double> payload;
    std::function<std::vector<double>(const qzscenemodel_state&)> read;
};
} // namespace

TEST(qzscenemodel, ReceiveMessagePutsEveryKindIntoItsField)
{
    using S = qzscenemodel_state;
    // The payloads differ from the fields' initial values, so a message that is not stored shows
    // up. Quaternions travel as w, x, y, z. The first double of kind 17 becomes a flag, and 1.0
    // survives the way there and back.
    const valuecase cases[] = {
        {5, {1, 2, 3}, [](const S& s) { return V(s.position); }},
        {6, {4, 5, 6}, [](const S& s) { return V(s.velocity); }},
        {7,
         {0.5, 0.5, -0.5, 0.5},
         [](const S& s) {
             return std::vector<double>{s.orientation.w, s.orientation.x, s.orientation.y, s.orientation.z};
         }},
        {8, {7, 8, 9}, [](const S& s) { return V(s.angular_rate); }},
        {9, {1.5}, [](const S& s) { return std::vector<double>{s.vario}; }},
        {17,
         {1.0, 2, 3, 4},
         [](const S& s) {
             return std::vector<double>{double(s.kind17_flag), s.kind17_values.x, s.kind17_values.y, s.kind17_values.z};
         }},
        {19, {2.5}, [](const S& s) { return std::vector<double>{s.kind19_value}; }},
        {25, {25}, [](const S& s) { return std::vector<double>{s.airspeed}; }},
        {26, {26}, [](const S& s) { return std::vector<double>{s.copilot_position}; }},
        {27, {27}, [](const S& s) { return std::vector<double>{s.power_position}; }},
        {28, {28}, [](const S& s) { return std::vector<double>{s.flap_position}; }},
        {29, {29}, [](const S& s) { return std::vector<double>{s.gear_position}; }},
        {30, {30}, [](const S& s) { return std::vector<double>{s.brake_position}; }},
        {31, {3, 1, 4}, [](const S& s) { return V(s.look_position); }},
        {32, {32}, [](const S& s) { return std::vector<double>{s.airbrake_position}; }},
        {33, {33}, [](const S& s) { return std::vector<double>{s.winch_connected}; }},
        {34, {1, 2, 3, 4}, [](const S& s) { return std::vector<double>(s.kind34_values, s.kind34_values + 4); }},
        {35, {35}, [](const S& s) { return std::vector<double>{s.turn_rate}; }},
        {36, {36}, [](const S& s) { return std::vector<double>{s.airspeed_delta}; }},
        {37, {37}, [](const S& s) { return std::vector<double>{s.vario_previous}; }},
        {38, {kNaN, 1, 2}, [](const S& s) { return V(s.kind38_vector); }}, // not checked
        {39, {0, 0, -9.81}, [](const S& s) { return V(s.acceleration); }},
    };
    for (const valuecase& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // A fresh model for each row keeps one kind's values from hiding that another kind wrote
        // to the wrong field.
        qzscenemodel model(nullptr, qzstring_u8("m"));
        EXPECT_TRUE(Receive(model, c.kind, Bytes(c.payload)));
        EXPECT_EQ(Bytes(c.read(model.state)), Bytes(c.payload));
        EXPECT_EQ(model.state.status, 0);
        // The same kind with a size that is not its own changes nothing.
        const std::vector<uint8_t> before = Everything(model.state);
        std::vector<uint8_t> longer = Bytes(c.payload);
        // Eight zero bytes more make the size wrong but keep the start valid: kind 5 then carries
        // 32 bytes instead of 24. The size must be checked before anything is stored, or the state
        // would differ from the copy.
        longer.resize(longer.size() + 8, 0);
        EXPECT_FALSE(Receive(model, c.kind, longer));
        EXPECT_EQ(Everything(model.state), before);
    }
}

TEST(qzscenemodel, ReceiveMessageRefusesValuesThatAreNotFinite)
{
    // These are the vector kinds and the quaternion (7) whose components are checked. Kind 38 is
    // left out because it stores NaN as it comes.
    for (uint32_t kind : {5u, 6u, 7u, 8u, 31u, 39u})
    {
        for (double bad : {kNaN, kInf, -kInf})
        {
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(bad));
            qzscenemodel model(nullptr, qzstring_u8("m"));
            std::vector<double> payload(kind == 7 ? 4 : 3, 0.5);
            // The bad number sits in the second component, behind a good 0.5. If components were
            // stored one by one while being checked, the first would already have changed.
            payload[1] = bad;
            std::vector<uint8_t> before = Everything(model.state);
            // The size is right, so the call still returns true. The refusal shows in the status
            // alone.
            EXPECT_TRUE(Receive(model, kind, Bytes(payload)));
            EXPECT_EQ(model.state.status, qzscenemodel_state::kStatusInvalidValue);
            // The status is the one value that may differ, so it is set back before the rest is
            // compared with the earlier copy.
            model.state.status = 0;
            EXPECT_EQ(Everything(model.state), before);
        }
    }
    qzscene scene(nullptr);
    qzscenemodel model(&scene, qzstring_u8("m"));
    Receive(model, 5, Bytes({kNaN, 0, 0}));
    // The invalid-value status stays on the model after the message and is cleared by placing the
    // model anew.
    ASSERT_EQ(model.state.status, 3);
    model.SetPose(qzvector3d{1, 2, 3}, qzmatrix3d());
    EXPECT_EQ(model.state.status, 0);
}

TEST(qzscenemodel, ReceiveMessageCollectsEventsCamerasAndInputs)
{
    qzscenemodel model(nullptr, qzstring_u8("m"));
    // Kinds 10 to 13 share one list and are told apart by index, which is the kind less 10. Kind
    // 12 gives index 2 and the value 18.0.
    for (uint32_t kind = 10; kind <= 13; ++kind)
    {
        EXPECT_TRUE(Receive(model, kind, Bytes({double(kind) * 1.5})));
    }
    ASSERT_EQ(model.state.rotation_events.count, 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        double value = 0.0;
        std::memcpy(&value, &model.state.rotation_events.data[i].value, 8);
        EXPECT_EQ(model.state.rotation_events.data[i].index, i);
        EXPECT_EQ(value, double(i + 10) * 1.5);
    }

    // The camera record's fields at their offsets.
    std::vector<uint8_t> camera(176, 0);
    // Three 64-bit words lead the record: the camera number at offset 0, a word at 8 that is not
    // checked here, and the cockpit flag at 16. The 19 doubles from offset 24 fill it up to 24 +
    // 19 * 8 = 176 bytes.
    const uint64_t words[3] = {7, 0, 1};
    std::memcpy(camera.data(), words, sizeof(words));
    // The running numbers make an offset error visible. The orientation starts at double 12, which
    // is byte 24 + 96 = 120, and must read 112.
    for (int32_t i = 0; i < 19; ++i)
    {
        const double value = 100.0 + i; // 24 + 8 i
        std::memcpy(camera.data() + 24 + 8 * i, &value, 8);
    }
    EXPECT_TRUE(Receive(model, 18, camera));
    ASSERT_EQ(model.state.cameras.count, 1u);
    const qzscenemodel_camera& c = model.state.cameras.data[0];
    EXPECT_EQ(c.number, 7u);
    EXPECT_EQ(c.cockpit, 1u);
    EXPECT_EQ(V(c.position), (std::vector<double>{100, 101, 102}));
    EXPECT_EQ(V(c.velocity), (std::vector<double>{103, 104, 105}));
    EXPECT_EQ(V(c.forward), (std::vector<double>{106, 107, 108}));
    EXPECT_EQ(V(c.up), (std::vector<double>{109, 110, 111}));
    EXPECT_EQ(c.orientation.w, 112.0);
    EXPECT_EQ(c.orientation.z, 115.0);
    EXPECT_EQ(V(c.forward_repeat), (std::vector<double>{116, 117, 118}));
    // One double short of 176. A camera record has a fixed size, so a partly filled one is
    // refused.
    EXPECT_FALSE(Receive(model, 18, std::vector<uint8_t>(168, 0)));
    // The same camera again (a placement publishes the state between frames) replaces its record; another
    // camera's record is kept beside it.
    const double moved = 200.0;
    std::memcpy(camera.data() + 24, &moved, 8);
    EXPECT_TRUE(Receive(model, 18, camera));
    ASSERT_EQ(model.state.cameras.count, 1u);
    EXPECT_EQ(model.state.cameras.data[0].position.x, 200.0);
    // The number in the first word decides between replacing and appending: 7 again kept the count
    // at 1, while 8 adds a second record behind it.
    const uint64_t other = 8;
    std::memcpy(camera.data(), &other, 8);
    EXPECT_TRUE(Receive(model, 18, camera));
    ASSERT_EQ(model.state.cameras.count, 2u);
    EXPECT_EQ(model.state.cameras.data[1].number, 8u);

    // The tables come whole: 128 values of 4 bytes make 512 bytes, 128 keys of 8 bytes make 1024.
    std::vector<uint8_t> values(512);
    std::vector<uint8_t> keys(1024);
    for (int32_t i = 0; i < 128; ++i)
    {
        const int32_t value = -i;
        // The keys lie above 32 bits, so a copy that kept just the lower half would give 127 for
        // the last one instead of 0x10000007F.
        const uint64_t key = 0x100000000ull + uint64_t(i);
        std::memcpy(values.data() + 4 * i, &value, 4);
        std::memcpy(keys.data() + 8 * i, &key, 8);
    }
    EXPECT_TRUE(Receive(model, 22, values));
    EXPECT_TRUE(Receive(model, 23, keys));
    EXPECT_EQ(model.state.input_values[127], -127);
    EXPECT_EQ(model.state.input_keys[127], 0x100000000ull + 127);

    // Kinds 14 and 15 are events without a payload. The kind itself carries the meaning and sets
    // the status to 1 or 2.
    EXPECT_TRUE(Receive(model, 14, {}));
    EXPECT_EQ(model.state.status, 1);
    EXPECT_TRUE(Receive(model, 15, {}));
    EXPECT_EQ(model.state.status, 2);
}

TEST(qzscenemodel, ReceiveMessageReadsTheFlagOfKind17)
{
    // A NaN first value counts as 0 and a negative one as 1. A plain test for "not equal to 0"
    // would set the flag for NaN, because that comparison is true.
    const std::pair<double, uint8_t> cases[] = {{0.0, 0}, {1.0, 1}, {kNaN, 0}, {-2.0, 1}};
    for (const auto& [first, flag] : cases)
    {
        SCOPED_TRACE(first);
        qzscenemodel model(nullptr, qzstring_u8("m"));
        // Starts from the opposite flag, so a message that leaves the field alone fails in the
        // rows that expect 0 as well as in those that expect 1.
        model.state.kind17_flag = uint8_t(1 - flag);
        EXPECT_TRUE(Receive(model, 17, Bytes({first, 0, 0, 0})));
        EXPECT_EQ(model.state.kind17_flag, flag);
    }
}

TEST(qzscenemodel, ReceiveMessageIgnoresUnusedKindsAndTheWaterEvent)
{
    qzscenemodel model(nullptr, qzstring_u8("m"));
    const std::vector<uint8_t> before = Everything(model.state);
    std::vector<uint32_t> kinds = {0, 1, 2, 3, 4, 16, 20, 24};
    for (uint32_t kind = 40; kind < 1024; ++kind)
    {
        kinds.push_back(kind);
    }
    for (uint32_t kind : kinds)
    {
        SCOPED_TRACE(kind);
        // Four doubles are sent for the unused kinds, but kind 16 is an event and accepts only an
        // empty payload.
        const std::vector<uint8_t> payload = kind == 16 ? std::vector<uint8_t>() : Bytes({1, 2, 3, 4});
        // Kind 20 has a size of its own, two doubles, so the 32 bytes used here do not suit it. It
        // is sent with 16 bytes after the loop.
        if (kind != 20)
        {
            EXPECT_TRUE(Receive(model, kind, payload));
        }
        EXPECT_EQ(Everything(model.state), before);
    }
    EXPECT_TRUE(Receive(model, 20, Bytes({1, 2})));
    EXPECT_FALSE(Receive(model, 16, Bytes({1, 2, 3, 4}))); // an event carries nothing
    EXPECT_EQ(Everything(model.state), before);
}

TEST(qzscenemodel, ReceiveMessageTakesSplashContactsOnlyWhileTheSplashIsActive)
{
    // Builds a contact record: count, kind and strength in 12 bytes, then three floats per point.
    // The count written and the points really appended are separate arguments, so a record can
    // claim more or fewer points than it holds.
    auto contact = [](uint32_t count, int32_t kind, uint32_t realPoints)
    {
        std::vector<uint8_t> bytes(12 + 12 * size_t(realPoints));
        const float strength = 1.0f;
        std::memcpy(bytes.data(), &count, 4);
        std::memcpy(bytes.data() + 4, &kind, 4);
        std::memcpy(bytes.data() + 8, &strength, 4);
        for (uint32_t i = 0; i < realPoints * 3; ++i)
        {
            const float value = float(i);
            std::memcpy(bytes.data() + 12 + 4 * i, &value, 4);
        }
        return bytes;
    };
    qzscenemodel model(nullptr, qzstring_u8("m"));
    EXPECT_TRUE(Receive(model, 21, contact(2, 2, 2)));
    EXPECT_EQ(model.state.splash_contacts.count, 0u); // not active: dropped
    model.state.splash_active = 1;
    // The same bytes as before, now kept, so the flag alone decides. While it is 0 the record is
    // dropped but still returns true, since its form is right.
    EXPECT_TRUE(Receive(model, 21, contact(2, 2, 2)));
    EXPECT_TRUE(Receive(model, 21, contact(1, 1, 1)));
    ASSERT_EQ(model.state.splash_contacts.count, 2u);
    const qzsplashcontact& first = model.state.splash_contacts.data[0];
    EXPECT_EQ(first.kind, 2);
    EXPECT_EQ(first.pending, 1);
    EXPECT_EQ(first.strength, 1.0f);
    ASSERT_EQ(first.points.count, 2u);
    // The floats run 0 to 5, three to a point, so the third float of the second point is 5.
    EXPECT_EQ(first.points.data[1].v, 5.0f);
    // A drawn record is reused.
    model.state.splash_contacts.data[0].pending = 0;
    EXPECT_TRUE(Receive(model, 21, contact(0, 1, 0)));
    EXPECT_EQ(model.state.splash_contacts.count, 2u);
    EXPECT_EQ(model.state.splash_contacts.data[0].points.count, 0u);
    // Counts the bytes do not hold, or bytes the count does not name.
    EXPECT_FALSE(Receive(model, 21, contact(3, 2, 2)));
    // In 32-bit arithmetic 12 + 12 * 0xFFFFFFFF wraps round to 0, so a size check done in that
    // width would come out far too small for this count.
    EXPECT_FALSE(Receive(model, 21, contact(0xFFFFFFFFu, 2, 2)));
    EXPECT_FALSE(Receive(model, 21, contact(1, 2, 2)));
    // Eight bytes end before the 12-byte head does, so the strength cannot be read.
    EXPECT_FALSE(Receive(model, 21, std::vector<uint8_t>(8, 0)));
}

TEST(qzscene, DispatchMessagesRoutesByTheModelSlot)
{
    modelscene scene;
    std::vector<qzscenemodel*> models;
    for (int32_t i = 0; i < 3; ++i)
    {
        models.push_back(new qzscenemodel(&scene, qzstring_u8("m")));
        scene.AddSceneModel(models.back(), 0, 0, 0, 0);
    }
    qzscenemodel& target = *models[2];
    qzmessagepump pump;
    // A time record with the target's ID comes first, as it does in a real frame. It must pass
    // without touching the state or the log.
    pump.SendTime(qzmessagepump::MakeID(uint32_t(target.id), 20), 1.0, 2.0);
    pump.SendVector3(qzmessagepump::MakeID(uint32_t(target.id), 5), qzvector3d{1, 2, 3});
    pump.SendVector3(qzmessagepump::MakeID(0xFFFFFFFFu, 5), qzvector3d{4, 5, 6}); // (0 + 1) << 16: ID 0
    pump.SendEvent(qzmessagepump::MakeID(uint32_t(target.id), 14));               // ends the buffer, no payload
    qztest_logcapture log;
    scene.DispatchMessages(pump);
    EXPECT_EQ(V(target.state.position), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(target.state.status, 1);
    for (int32_t i = 0; i < 2; ++i)
    {
        // The other two models sit in the same scene and must keep their initial state. Without
        // this check a dispatch to all models would pass as well.
        EXPECT_EQ(V(models[size_t(i)]->state.position), (std::vector<double>{0, 0, 0}));
        EXPECT_EQ(models[size_t(i)]->state.status, 0);
    }
    EXPECT_EQ(log.GetText(), "");

    // ID 255: (255 + 1) << 16 leaves the low 24 bits without the model, and the slot still finds it.
    const int32_t ownId = target.id;
    target.id = 255;
    pump.Clear();
    pump.SendVector3(qzmessagepump::MakeID(255, 6), qzvector3d{7, 8, 9});
    scene.DispatchMessages(pump);
    EXPECT_EQ(V(target.state.velocity), (std::vector<double>{7, 8, 9}));
    // A destroyed model's ID goes back to the pool, so the model must hold the ID it was given
    // again before the scene ends, not the borrowed 255.
    target.id = ownId;
}

TEST(qzscene, DispatchMessagesLeavesSubscribedRecordsToTheModel)
{
    modelscene scene;
    qzscenemodel* sceneModel = new qzscenemodel(&scene, qzstring_u8("m"));
    scene.AddSceneModel(sceneModel, 0, 0, 0, 0);
    const uint32_t id = qzmessagepump::MakeID(uint32_t(sceneModel->id), 5);
    sceneModel->model = new qzmodel();
    // The node claims this model's position record (kind 5) by its full ID, model part included.
    sceneModel->model->GetVisualNodes().PushBack(new takingnode(id));
    qzmessagepump pump;
    pump.SendVector3(id, qzvector3d{1, 2, 3});
    scene.DispatchMessages(pump); // no taker known yet: the state moves, the model learns who takes it
    EXPECT_EQ(sceneModel->state.position.x, 1.0);
    // The node sees the record here and claims it. The order matters: dispatching the second
    // record before this step would still move the state.
    sceneModel->model->DeliverMessages();
    pump.Clear();
    pump.SendVector3(id, qzvector3d{4, 5, 6});
    scene.DispatchMessages(pump);
    // The position stays at 1 instead of going to 4, because the record now belongs to the node.
    EXPECT_EQ(sceneModel->state.position.x, 1.0);
}

TEST(qzscene, DispatchMessagesLogsADamagedBufferOnce)
{
    modelscene scene;
    qzscenemodel* model = new qzscenemodel(&scene, qzstring_u8("m"));
    scene.AddSceneModel(model, 0, 0, 0, 0);
    qzmessagepump pump;
    for (int32_t i = 0; i < 3; ++i)
    {
        // Kind 5 needs 24 bytes and gets 16. The record itself is well formed, so the walk can go
        // on to the next one.
        pump.SendBytes(qzmessagepump::MakeID(uint32_t(model->id), 5), "0123456789abcdef", 16); // wrong size
    }
    pump.SendVector3(qzmessagepump::MakeID(uint32_t(model->id), 6), qzvector3d{1, 1, 1});
    {
        qztest_logcapture log;
        scene.DispatchMessages(pump);
        EXPECT_EQ(log.Count("damaged model messages"), 1);
        // The good record behind the three bad ones is still delivered: a wrong payload size costs
        // that record, not the rest of the buffer.
        EXPECT_EQ(model->state.velocity.x, 1.0);
    }
    {
        qztest_logcapture log;
        // The last record holds a 24-byte vector, of which only 20 bytes remain. The three wrong
        // sizes are in the buffer too, and together they still give one line.
        scene.DispatchMessages(pump.GetData(), pump.GetLength() - 4); // the last record runs past the end
        EXPECT_EQ(log.Count("damaged model messages"), 1);
    }
}

TEST(qzscene, WriteModelMessagesRunsTheFrameCycle)
{
    modelscene scene;
    scene.time = 12.5;
    qzscenemodel* local = new qzscenemodel(&scene, qzstring_u8("local"));
    qzscenemodel* sleeping = new qzscenemodel(&scene, qzstring_u8("sleeping"));
    qzscenemodel* remote = new qzscenemodel(&scene, qzstring_u8("remote"));
    // These components live on the stack and are destroyed before the scene, which was declared
    // first. The models' lists hold their addresses and must be emptied before the test ends.
    writercomponent a(*local, 1.0), b(*sleeping, 2.0), c(*remote, 3.0);
    local->components.PushBack(&a);
    sleeping->components.PushBack(&b);
    remote->components.PushBack(&c);
    sleeping->active = 0;
    remote->remote = 1;
    for (qzscenemodel* model : {local, sleeping, remote})
    {
        scene.AddSceneModel(model, 0, 0, 0, 0);
    }
    // One event on each side shows whose list the frame clears: that of the model writing its own
    // state, not that of the remote one.
    local->state.rotation_events.PushBack(qzscenemodel_rotationevent{});
    remote->state.rotation_events.PushBack(qzscenemodel_rotationevent{});
    scene.WriteModelMessages(99.0);

    std::vector<qzmessagepump_record> records;
    scene.last_messages.ForEachRecord([&](const qzmessagepump_record& record) { records.push_back(record); });
    // Only the active local model writes: a time record and then the component's position. The
    // sleeping and the remote model add nothing, not even a time record.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].GetID(), qzmessagepump::MakeID(uint32_t(local->id), 20));
    EXPECT_EQ(records[0].GetType(), 9u);
    EXPECT_FALSE(records[0].IsInterpolated());
    ASSERT_EQ(records[0].size, 16u);
    double times[2];
    std::memcpy(times, scene.last_messages.GetData() + records[0].GetPayloadOffset(), 16);
    // The time record carries the scene's time first and the argument of WriteModelMessages
    // second.
    EXPECT_EQ(times[0], 12.5);
    EXPECT_EQ(times[1], 99.0);
    EXPECT_EQ(records[1].GetID(), qzmessagepump::MakeID(uint32_t(local->id), 5));
    // The finished frame has moved to last_messages, and the pump is empty for the next one.
    EXPECT_EQ(scene.message_pump.GetLength(), 0u);
    EXPECT_EQ(local->state.position.x, 1.0); // dispatched
    EXPECT_EQ(local->state.rotation_events.count, 0u);
    EXPECT_EQ(remote->state.rotation_events.count, 1u);

    // A frame without records keeps the last one.
    const uint64_t length = scene.last_messages.GetLength();
    // With the local model asleep too, no model writes. The equal length shows that last_messages
    // was not replaced by an empty frame.
    local->active = 0;
    scene.WriteModelMessages(100.0);
    EXPECT_EQ(scene.last_messages.GetLength(), length);
    for (qzscenemodel* model : {local, sleeping, remote})
    {
        model->components.Clear();
    }
}

TEST(qzscene, WriteModelMessagesStopsQuietlyAtAFullPump)
{
    modelscene scene;
    qzscenemodel* big = new qzscenemodel(&scene, qzstring_u8("big"));
    qzscenemodel* late = new qzscenemodel(&scene, qzstring_u8("late"));
    // 400 records of 1000 bytes exceed the limit, and the model added first uses up the pump
    // before the second gets its turn.
    writercomponent a(*big, 1.0, 400), b(*late, 2.0);
    big->components.PushBack(&a);
    late->components.PushBack(&b);
    scene.AddSceneModel(big, 0, 0, 0, 0);
    scene.AddSceneModel(late, 0, 0, 0, 0);
    qztest_logcapture log;
    scene.WriteModelMessages(0.0);
    EXPECT_GT(a.refused, 0);
    // The length may pass the limit by at most 8 bytes.
    EXPECT_LE(scene.last_messages.GetLength(), uint64_t(qzscene::kMessagePumpLimit) + 8);
    EXPECT_EQ(late->state.position.x, 0.0); // nothing of it fitted
    // The records that fitted are dispatched although the frame was cut short.
    EXPECT_EQ(big->state.position.x, 1.0);
    EXPECT_EQ(log.GetText(), "");
    big->components.Clear();
    late->components.Clear();
}

// Outside buffers: mutated frames never read past the buffer or a payload (the sanitizer build checks every
// read against an exactly sized copy) and give at most one log line each.
TEST(qzscene, DispatchMessagesSurvivesMutatedFrames)
{
    modelscene scene;
    std::vector<qzscenemodel*> models;
    for (int32_t i = 0; i < 3; ++i)
    {
        models.push_back(new qzscenemodel(&scene, qzstring_u8("m")));
        scene.AddSceneModel(models.back(), 0, 0, 0, 0);
    }
    models[0]->model = new qzmodel();
    // Gives the first model a taker for kind 9, so damaged buffers also go through the path where
    // a record is left to the model.
    models[0]->model->GetVisualNodes().PushBack(new takingnode(qzmessagepump::MakeID(uint32_t(models[0]->id), 9)));
    // Lets the second model keep splash contacts while the other two drop them, so both outcomes
    // run with damaged counts.
    models[1]->state.splash_active = 1;
    qzmessagepump frame;
    for (qzscenemodel* model : models)
    {
        const uint32_t id = uint32_t(model->id);
        frame.SendTime(qzmessagepump::MakeID(id, 20), 1.0, 2.0);
        frame.SendVector3(qzmessagepump::MakeID(id, 5), qzvector3d{1, 2, 3});
        frame.SendQuaternion(qzmessagepump::MakeID(id, 7), qzquaterniond{});
        frame.SendFloat64(qzmessagepump::MakeID(id, 9), 0.5);
        frame.SendEvent(qzmessagepump::MakeID(id, 14));
        frame.SendFourDoubles(qzmessagepump::MakeID(id, 17), 1, 2, 3, 4);
        const uint8_t camera[176] = {};
        frame.SendBytes(qzmessagepump::MakeID(id, 18), camera, 176);
        // Count 1, kind 2, strength 0 and one point at zero: 12 + 12 = 24 bytes, a valid contact.
        const uint32_t contact[6] = {1, 2, 0, 0, 0, 0};
        frame.SendBytesMarked(qzmessagepump::MakeID(id, 21), contact, 24);
        const int32_t inputs[128] = {};
        frame.SendBytes(qzmessagepump::MakeID(id, 22), inputs, 512);
    }
    const std::vector<uint8_t> valid(frame.GetData(), frame.GetData() + frame.GetLength());
    // Most rounds log their line; the text buffer is what the test reads, so no file takes the lines.
    const qzstring logFile = qzsysdebug_GetLogFileName();
    qzsysdebug_SetLogFileName(qzstring());
    // The fixed seed gives the same numbers on each run, so the round named in a failure can be
    // reproduced.
    std::mt19937 random(20260613u);
    // Each mutated buffer is laid at the very end of one allocation, so a read past it lands in the redzone.
    std::vector<uint8_t> bytes;
    std::unique_ptr<uint8_t[]> tail(new uint8_t[valid.size()]);
    for (int32_t round = 0; round < 100000; ++round)
    {
        bytes.assign(valid.begin(), valid.end());
        const int32_t mutations = 1 + int32_t(random() % 4);
        for (int32_t m = 0; m < mutations; ++m)
        {
            const size_t at = random() % bytes.size();
            switch (random() % 5)
            {
            case 0: // a size word
                // The write goes to the word holding the chosen byte. In a 40-byte buffer,
                // position 30 leads to offset 28, and the four bytes end inside the buffer.
                if (at + 4 <= bytes.size())
                {
                    const uint32_t sizes[] = {0, 4, 8, 16, 0x7FFFFFF8u, 0xFFFFFFFFu, uint32_t(random())};
                    std::memcpy(bytes.data() + (at & ~size_t(3)), &sizes[random() % 7], 4);
                }
                break;
            case 1: // a kind
                bytes[at & ~size_t(3)] = uint8_t(random() % 48);
                break;
            case 2: // truncation
                bytes.resize(at);
                break;
            default:
                bytes[at] = uint8_t(random());
                break;
            }
            // A truncation to 0 bytes ends the mutations, because the next position would be taken
            // modulo 0. The empty buffer is still dispatched.
            if (bytes.empty())
            {
                break;
            }
        }
        // Mutations only shrink the buffer, so it fits. With 1000 valid bytes cut to 900, it
        // starts at offset 100 and ends with the allocation.
        uint8_t* exact = tail.get() + valid.size() - bytes.size();
        std::memcpy(exact, bytes.data(), bytes.size());
        qztest_logcapture log;
        scene.DispatchMessages(exact, bytes.size());
        ASSERT_LE(log.Count("\n"), 1) << "round " << round;
        models[0]->model->DeliverMessages();
        // Empties what the round collected, since 100000 rounds would otherwise pile up records.
        // Contacts are marked as drawn instead, so the next round reuses them and that path runs
        // too.
        for (qzscenemodel* model : models)
        {
            model->state.rotation_events.Clear();
            model->state.cameras.Clear();
            for (qzsplashcontact& contact : model->state.splash_contacts)
            {
                contact.pending = 0;
            }
        }
    }
    qzsysdebug_SetLogFileName(logFile);
}
