/*
 * Checks the telemetry block: what it computes from its body and inputs, which records it writes
 * into a message pump, and what it queues for the debug display. Hub supplies a body, a name table
 * and registered ids; its Write fills a fresh pump, and WalkPump copies the records out for the
 * tests to search by id or index. The golden class builds the same byte layout by hand for a full
 * comparison. The filter tests add their parts to a body_stepper, call Prepare and only then step.
 * The random generator and the debug recorder are shared by the process, so tests that rely on
 * their exact content seed or reset them first.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzrandom.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmessagepump.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzdebugdraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kModelIndex = 0;

// The expected id of a record kind for the model index that Hub registers. The upper half holds
// the index plus one, so kind 5 of model 0 is 0x10005.
uint32_t KindID(uint32_t kind)
{
    return qzmessagepump::MakeID(kModelIndex, kind);
}

// Ids of named messages count up from 1024 by their place in the name table. Their upper half does
// not follow the model index: it is still 1 when the hub is registered for model 2 below.
constexpr uint32_t kVarioID = (1u << 16) | 1024u; // the first name of a fresh table

// A record of a walk: id (low 26 bits), flags and payload.
struct PumpRecord
{
    uint32_t id = 0;
    uint32_t type = 0;
    bool interpolated = false;
    bool localOnly = false;
    std::vector<uint8_t> payload;
};

// Copies the payload bytes instead of keeping pointers into the pump, because Hub::Write returns
// the records after its local pump is gone. The order of the records is kept, and several tests
// depend on it.
std::vector<PumpRecord> WalkPump(const qzmessagepump& pump)
{
    std::vector<PumpRecord> records;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& r)
        {
            PumpRecord record;
            // The mask drops the two flag bits and the type in the top four bits, so that ids
            // compare equal whatever the flags are.
            record.id = r.header & 0x3FFFFFFu;
            record.type = r.GetType();
            record.interpolated = r.IsInterpolated();
            record.localOnly = r.IsLocalOnly();
            const uint8_t* p = pump.GetData() + r.GetPayloadOffset();
            record.payload.assign(p, p + r.size);
            records.push_back(record);
        });
    return records;
}

std::vector<uint32_t> IDs(const std::vector<PumpRecord>& records)
{
    std::vector<uint32_t> ids;
    for (const PumpRecord& r : records)
    {
        ids.push_back(r.id);
    }
    return ids;
}

int CountID(const std::vector<PumpRecord>& records, uint32_t id)
{
    int n = 0;
    for (const PumpRecord& r : records)
    {
        n += r.id == id ? 1 : 0;
    }
    return n;
}

// Sets a property through its text form, as a model file would, by looking up the member by name.
// The ASSERT only leaves this helper, so the calling test goes on after a failed lookup, with the
// failure recorded.
void SetUtf16Text(qzuniverse& object, const char* key, const char16_t* text)
{
    qzmemberbase* member = object.GetObjectType().FindProperty(key, std::strlen(key));
    ASSERT_NE(member, nullptr) << key;
    member->FromText(&object, qzstring::ConstructFromUtf16(std::char_traits<char16_t>::length(text), text));
}

std::string NarrowTelemetryText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        // Each UTF-16 unit is cut to one char, so the result is only meaningful for ASCII text,
        // which is what the tests compare.
        out.push_back(static_cast<char>(text.GetData()[i]));
    }
    return out;
}

// A telemetry on a body at rest, its ids registered for model 0 and a fresh name table.
struct Hub
{
    // The name is set before the ids are registered because registration builds the message names
    // from it, as in Hub.Vario.
    Hub()
    {
        hub.SetName("Telemetry");
        hub.SetBody(&body);
        hub.RegisterMessageIDs(static_cast<int32_t>(kModelIndex), names);
    }

    // Takes a new pump for each call, so a second Write shows only what the hub still sends and
    // nothing left over from the first. A small limit makes the pump refuse records.
    std::vector<PumpRecord> Write(uint32_t limit = qzmessagepump::kDefaultLimit)
    {
        qzmessagepump pump(limit);
        hub.WriteMessages(pump);
        return WalkPump(pump);
    }

    // The body is declared before the hub and is therefore destroyed after it, which keeps the
    // pointer given to SetBody valid for the hub's whole life.
    rigidbody body;
    telemetry hub;
    body_messagenames names;
};

// The debug recorder is process-wide: every test that uses it starts from an empty, switched-off state.
struct DebugDrawScope
{
    explicit DebugDrawScope(bool drawing)
    {
        // Resetting here as well as in the destructor protects this test from state that an
        // earlier one left behind without a scope.
        Reset();
        qzdebugdraw::Get().SetOn(drawing);
        qzdebugdraw::Get().SetRecording(drawing);
    }

    ~DebugDrawScope() { Reset(); }

    static void Reset()
    {
        qzdebugdraw& draw = qzdebugdraw::Get();
        draw.SetOn(false);
        draw.SetRecording(false);
        // Turning the switches off is not enough: rows can be queued while drawing is off, as the
        // row limit test does, so the stored content is dropped too.
        draw.ClearLines();
        draw.ClearRows();
    }
};

// Little-endian record bytes written by hand, independent of the pump's writers.
class golden
{
public:
    void Header(uint32_t id, uint32_t type, bool interpolate, bool localOnly, uint32_t size)
    {
        // Packs the id in bits 0 to 25, the local-only flag in bit 26, the interpolate flag in bit
        // 27 and the type from bit 28 up. For id 0x10015, type 9 and local-only this gives
        // 0x94010015.
        Word(id | (localOnly ? 1u << 26 : 0u) | (interpolate ? 1u << 27 : 0u) | type << 28);
        Word(size);
    }

    // Writes one record of 8 header bytes and 8 bytes per value; three doubles make 32 bytes.
    // These records are never local-only, so the particle record is put together from Header, Word
    // and Float instead.
    void Doubles(uint32_t id, uint32_t type, bool interpolate, std::initializer_list<double> values)
    {
        Header(id, type, interpolate, false, static_cast<uint32_t>(values.size() * 8));
        for (double v : values)
        {
            Append(&v, 8);
        }
    }

    void Word(uint32_t w) { Append(&w, 4); }

    void Float(float f) { Append(&f, 4); }

    void Append(const void* p, size_t n)
    {
        // The bytes are taken in the order the host stores them, so the result is little-endian on
        // a little-endian host.
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }

    std::vector<uint8_t> bytes;
};
} // namespace

TEST(telemetry, TypeRecordAndPropertiesInOrder)
{
    // The second argument is the length of the name without a terminator. The object belongs to
    // the test and is destroyed at its end.
    qztyped_pointer made = qzuniverse::GetType().CreateByName("telemetry", 9);
    ASSERT_NE(made.object, nullptr);
    auto* hub = static_cast<telemetry*>(made.object);
    EXPECT_EQ(made.type->GetCategory(), 0u);
    EXPECT_EQ(hub->GetTelemetry(), hub);
    EXPECT_EQ(hub->GetContinuousStateCount(), 2);
    EXPECT_EQ(hub->GetDiscreteStateSize(), 0);

    const char* const expected[] = {"Body",
                                    "Value0",
                                    "Value1",
                                    "Value2",
                                    "Value3",
                                    "Value4",
                                    "Value5",
                                    "Value6",
                                    "Value7",
                                    "Name0",
                                    "Name1",
                                    "Name2",
                                    "Name3",
                                    "Name4",
                                    "Name5",
                                    "Name6",
                                    "Name7",
                                    "RotationSpeed0",
                                    "RotationSpeed1",
                                    "RotationSpeed2",
                                    "RotationSpeed3",
                                    "CompensatedVariometer",
                                    "Airspeed",
                                    "CopilotPosition",
                                    "PowerPosition",
                                    "FlapPosition",
                                    "GearPosition",
                                    "BrakePosition",
                                    "AirbrakePosition",
                                    "WinchIsConnected",
                                    "LookAtPosition",
                                    "FlapPositions"};
    const qzlist<qzmemberbase*>& members = telemetry::GetType().GetMembers();
    // The loop below indexes the members by the size of the expected list, so a different count
    // has to stop the test here.
    ASSERT_EQ(members.GetCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(expected[i]);
        const qzstring_view& name = members[i]->GetName();
        EXPECT_EQ(std::string(name.text, name.length), expected[i]);
        const std::string key = expected[i];
        // LookAtPosition ends like an input but is a plain property, hence the exception.
        // FlapPositions escapes the suffix test through its final s and also counts as plain.
        const bool input = key.starts_with("Value") || key.starts_with("RotationSpeed") ||
                           (key.ends_with("Position") && key != "LookAtPosition") || key == "Airspeed" ||
                           key == "WinchIsConnected";
        const uint32_t flags = key == "Body" ? 0x10000u : input ? 0x4000000u : 0u;
        // Only the upper 16 bits are compared; the lower ones are left out of this check.
        EXPECT_EQ(members[i]->GetFlags() & 0xFFFF0000u, flags);
    }

    // Values and names are distinct slots of their arrays.
    SetUtf16Text(*hub, "Name5", u"Fifth");
    SetUtf16Text(*hub, "FlapPositions", u"0 0 1 0.6");
    SetUtf16Text(*hub, "LookAtPosition", u"1 2 3");
    // The text is read in pairs: 0 0 1 0.6 gives the points (0, 0) and (1, 0.6).
    EXPECT_EQ(hub->GetFlapPositions().GetCount(), 2u);
    EXPECT_DOUBLE_EQ(hub->GetFlapPositions()[1].y, 0.6);
    qzmemory_Destroy(hub);
}

TEST(telemetry, NoiseTableHoldsCubesOfTheSharedGeneratorsDraws)
{
    // The seed must be set before the hub is constructed, because the constructor draws the table.
    // The twin has the same seed and so repeats the same sequence, provided nothing else draws in
    // between.
    qzrandom_generator.Seed(20261213);
    qzrandomgenerator twin(20261213);
    telemetry hub;
    for (uint32_t i = 0; i < telemetry::kNoiseTableSize; ++i)
    {
        // Maps a 32-bit draw to −1 up to but not including 1, then cubes it, which crowds the
        // entries around 0. A draw of 3·2^30 gives r = 0.5 and the entry 0.125. The check is
        // exact, so the order of the arithmetic matters.
        const double r = 2.0 * (twin.Next() / 4294967296.0) - 1.0;
        const double entry = hub.GetNoiseEntry(i);
        ASSERT_EQ(entry, r * r * r) << i;
        EXPECT_GE(entry, -1.0);
        EXPECT_LT(entry, 1.0);
    }
    // A second model draws its own table.
    telemetry other;
    // The shared generator was not reseeded, so this table starts where the first one stopped.
    EXPECT_NE(other.GetNoiseEntry(0), hub.GetNoiseEntry(0));
}

TEST(telemetry, NoiseLookupInterpolatesAndWrapsAt256)
{
    telemetry hub;
    const double t3 = hub.GetNoiseEntry(3);
    const double t4 = hub.GetNoiseEntry(4);

    const struct
    {
        double x;
        double expected;
    } cases[] = {
        {3.0, t3},
        {3.25, 0.75 * t3 + 0.25 * t4},
        {259.25, 0.75 * t3 + 0.25 * t4},
        {255.5, 0.5 * hub.GetNoiseEntry(255) + 0.5 * hub.GetNoiseEntry(0)},
        {4294967296.0 * 3 + 3.0, t3},
        {std::nan(""), 0.0},
        {INFINITY, 0.0},
    };

    // The position is split into a whole part, taken modulo 256, and a fraction that blends two
    // neighbours. 259.25 becomes 3.25; 255.5 blends the last entry with entry 0. The position
    // 3·2^32 + 3 does not fit in 32 bits and still has to land on entry 3. NaN and infinity have
    // no position and read 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        EXPECT_DOUBLE_EQ(hub.GetNoise(c.x), c.expected);
    }
    // The static form accepts a missing hub and then reads 0; with a hub it gives the same value
    // as the member.
    EXPECT_EQ(telemetry::GetNoise(nullptr, 3.25), 0.0);
    EXPECT_EQ(telemetry::GetNoise(&hub, 3.25), hub.GetNoise(3.25));
}

TEST(telemetry, PlainVariometerFollowsClimbWithTenthSecondLag)
{
    rigidbody body;
    body.Initialise();
    body.SetMotion({0.0, 0.0, 100.0}, {0.0, 0.0, 2.0}, {}, {});
    body_pusher lift; // cancels the weight: a steady 2 m/s climb
    lift.m_Body = &body;
    lift.m_Force = {0.0, 0.0, rigidbody::kGravity * body.GetMass()};
    telemetry hub;
    hub.SetBody(&body);
    body_stepper stepper;
    stepper.Add(&body);
    stepper.Add(&lift);
    stepper.Add(&hub);
    stepper.Prepare();

    stepper.Step(0.0005, 200); // 0.1 s: one time constant
    // The filter starts at 0 and has covered 1 − 1/e of the step after one time constant: about
    // 1.264 m/s.
    EXPECT_NEAR(hub.GetVariometer(), 2.0 * (1.0 - std::exp(-1.0)), 0.01);
    stepper.Step(0.0005, 1800); // 1 s in all
    // After ten time constants the remainder is 2·e^−10, about 0.0001, well within the tolerance.
    EXPECT_NEAR(hub.GetVariometer(), 2.0, 1e-3);
}

TEST(telemetry, TotalEnergyVariometerReadsZeroWhileTradingSpeedForHeight)
{
    // A ballistic body keeps h + |v|²/(2g): the compensated variometer stays at 0, the plain one shows the climb.
    for (const bool compensated : {true, false})
    {
        SCOPED_TRACE(compensated);
        rigidbody body;
        body.Initialise();
        body.SetMotion({0.0, 0.0, 100.0}, {15.0, 0.0, 10.0}, {}, {});
        telemetry hub;
        hub.SetBody(&body);
        hub.SetCompensatedVariometer(compensated);
        body_stepper stepper;
        // No lift is added here, so gravity alone acts and the climb slows from 10 m/s while the
        // sum of height and speed energy stays constant.
        stepper.Add(&body);
        stepper.Add(&hub);
        stepper.Prepare();
        stepper.Step(0.001, 500);
        if (compensated)
        {
            EXPECT_NEAR(hub.GetVariometer(), 0.0, 1e-9);
        }
        else
        {
            // v_z = 10 − 9.81·0.5 ≈ 5.1 m/s, read 0.1 s late: about 6.1 m/s.
            EXPECT_NEAR(hub.GetVariometer(), 10.0 - 9.81 * 0.4, 0.1);
        }
    }
}

TEST(telemetry, AirspeedFilterFollowsWithOneSecondLag)
{
    telemetry hub;
    const double airspeed = 20.0;
    qzpowertrain_SetInput(hub, "Airspeed", &airspeed);
    body_stepper stepper;
    stepper.Add(&hub);
    stepper.Prepare();
    stepper.Step(0.001, 1000);
    // 1000 steps of 1 ms make one time constant, so about 12.64 of the 20 is reached.
    EXPECT_NEAR(hub.GetFilteredAirspeed(), 20.0 * (1.0 - std::exp(-1.0)), 0.02);
}

TEST(telemetry, ContactFlagLatchesTheLatestEvaluation)
{
    telemetry hub;
    double y[2] = {};
    double dy[2] = {};
    // The order of calls matters. SetStates opens an evaluation and clears the seen mark,
    // SetContact sets it, and GetDerivatives copies it into the flag that is read outside. An
    // evaluation without a contact therefore turns the flag off again.
    hub.SetStates(0.0, y);
    hub.SetContact({1.0, 2.0, 3.0});
    hub.GetDerivatives(0.0, y, dy);
    EXPECT_TRUE(hub.GetContactFlag());
    hub.SetStates(0.001, y);
    EXPECT_FALSE(hub.GetContactSeen());
    hub.GetDerivatives(0.001, y, dy);
    EXPECT_FALSE(hub.GetContactFlag());
    EXPECT_EQ(hub.GetContactPoint().z, 3.0); // the point stays as the last hull left it
}

TEST(telemetry, RegistersKindsThenTheTwoNames)
{
    telemetry hub;
    hub.SetName("Hub");
    body_messagenames names;
    // With one name already in the table, the hub's own two names get the indices 1 and 2 and the
    // ids 1025 and 1026, which shows that the ids come from the table and are not fixed.
    names.GetMessageID("Earlier"); // index 0 is taken
    hub.RegisterMessageIDs(2, names);
    const uint32_t kinds[] = {5,  31, 6,  39, 7,  8,  9,  10, 11, 12, 13, 17, 34, 14, 15, 21,
                              19, 22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 33, 35, 36, 37, 38};
    for (uint32_t kind : kinds)
    {
        // Model index 2 gives an upper half of 3, so kind 5 becomes 0x30005.
        EXPECT_EQ(static_cast<uint32_t>(hub.GetKindID(kind)), (3u << 16) | kind) << kind;
    }
    // Kind 16 is not among the registered ones, and an unregistered kind reads 0.
    EXPECT_EQ(hub.GetKindID(16), 0);
    ASSERT_EQ(names.m_Names.GetCount(), 3u);
    EXPECT_EQ(NarrowTelemetryText(names.m_Names[1]), "Hub.Vario");
    EXPECT_EQ(NarrowTelemetryText(names.m_Names[2]), "Hub.SplashCreateParticle");
    EXPECT_EQ(hub.GetVarioID(), static_cast<int32_t>((1u << 16) | 1025u));
    EXPECT_EQ(hub.GetSplashID(), static_cast<int32_t>((1u << 16) | 1026u));
}

TEST(telemetry, UnconnectedHubWritesTheFixedRecordsOnly)
{
    Hub h;
    const std::vector<PumpRecord> records = h.Write();
    const std::vector<uint32_t> expected = {KindID(5),  KindID(6),  KindID(31), KindID(6),  KindID(39),
                                            KindID(7),  KindID(8),  KindID(9),  kVarioID,   KindID(19),
                                            KindID(35), KindID(36), KindID(37), KindID(38), KindID(22),
                                            KindID(23), KindID(25), KindID(17), KindID(34)};
    // The order is part of the check, and other tests rely on it when they pick records by index.
    // Kind 6 is written twice, at the indices 1 and 3.
    EXPECT_EQ(IDs(records), expected);
    // Both velocity records carry the same payload.
    EXPECT_EQ(records[1].payload, records[3].payload);
    // The channel tables have a fixed size: 128 floats of 4 bytes here and 128 keys of 8 bytes in
    // the next record.
    EXPECT_EQ(records[14].payload.size(), 512u);
    EXPECT_EQ(records[15].payload.size(), 1024u);

    // Shapes: type, interpolate bit.
    const struct
    {
        size_t index;
        uint32_t type;
        bool interpolated;
    } shapes[] = {{0, 4, true},   {1, 3, true},   {5, 6, true},  {7, 2, true},
                  {14, 9, false}, {17, 9, false}, {18, 9, false}};

    // The indices point into the expected list above, so a record added or moved in the hub shifts
    // them as well.
    for (const auto& s : shapes)
    {
        SCOPED_TRACE(s.index);
        EXPECT_EQ(records[s.index].type, s.type);
        EXPECT_EQ(records[s.index].interpolated, s.interpolated);
        EXPECT_FALSE(records[s.index].localOnly);
    }
}

TEST(telemetry, ConnectedInputsAddTheirRecordsInOrder)
{
    Hub h;
    const double one = 1.0;
    const char* const keys[] = {"CopilotPosition", "PowerPosition",    "FlapPosition",     "GearPosition",
                                "BrakePosition",   "AirbrakePosition", "WinchIsConnected", "RotationSpeed0",
                                "RotationSpeed1",  "RotationSpeed2",   "RotationSpeed3"};
    for (const char* key : keys)
    {
        // Being connected is what adds the record. Seven of the inputs add the kinds 26 to 30, 32
        // and 33 between 25 and 17; the four rotation speeds add 10 to 13 at the very end, after
        // kind 34.
        qzpowertrain_SetInput(h.hub, key, &one);
    }
    const std::vector<uint32_t> expected = {KindID(5),  KindID(6),  KindID(31), KindID(6),  KindID(39), KindID(7),
                                            KindID(8),  KindID(9),  kVarioID,   KindID(19), KindID(35), KindID(36),
                                            KindID(37), KindID(38), KindID(22), KindID(23), KindID(25), KindID(26),
                                            KindID(27), KindID(28), KindID(29), KindID(30), KindID(32), KindID(33),
                                            KindID(17), KindID(34), KindID(10), KindID(11), KindID(12), KindID(13)};
    EXPECT_EQ(IDs(h.Write()), expected);
}

TEST(telemetry, FlapMapInterpolatesAndClampsToTheEnds)
{
    qzlist<qzvector2d> two;
    two.PushBack({0.0, 0.0});
    two.PushBack({1.0, 0.6});
    qzlist<qzvector2d> single;
    single.PushBack({0.5, 0.2});
    qzlist<qzvector2d> none;

    const struct
    {
        const qzlist<qzvector2d>& table;
        double lever;
        double expected;
    } cases[] = {
        {two, 0.5, 0.3},    {two, 1.0, 0.6},    {two, -1.0, 0.0},   {two, 2.0, 0.6},    {single, -1.0, 0.2},
        {single, 0.5, 0.2}, {single, 3.0, 0.2}, {none, -0.7, -0.7}, {none, 0.25, 0.25},
    };

    // Between two points the value is linear: halfway from 0 to 0.6 is 0.3. Outside the table the
    // nearest end holds. A single point gives its own value for every lever position tested, and
    // an empty table passes the lever through unchanged, even when it is negative.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lever);
        EXPECT_DOUBLE_EQ(telemetry::MapFlap(c.table, c.lever), c.expected);
    }

    Hub h;
    const double lever = 0.5;
    qzpowertrain_SetInput(h.hub, "FlapPosition", &lever);
    h.hub.GetFlapPositions().PushBack({0.0, 0.0});
    h.hub.GetFlapPositions().PushBack({1.0, 0.6});
    for (const PumpRecord& r : h.Write())
    {
        // The record has to carry the mapped flap value 0.3, not the lever position 0.5 that was
        // connected.
        if (r.id == KindID(28))
        {
            double value = 0.0;
            std::memcpy(&value, r.payload.data(), 8);
            EXPECT_DOUBLE_EQ(value, 0.3);
        }
    }
}

TEST(telemetry, EventsAreSentOnceAndCleared)
{
    const struct
    {
        void (telemetry::*set)();
        uint32_t kind;
    } cases[] = {{&telemetry::SetCrash, 14}, {&telemetry::SetSecondCrash, 15}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Hub h;
        (h.hub.*c.set)();
        const std::vector<PumpRecord> first = h.Write();
        ASSERT_EQ(CountID(first, KindID(c.kind)), 1);
        // 29 − kind turns 14 into 15 and 15 into 14, which names the other event of the pair.
        EXPECT_EQ(CountID(first, KindID(29 - c.kind)), 0); // the other event stays silent
        for (const PumpRecord& r : first)
        {
            if (r.id == KindID(c.kind))
            {
                EXPECT_EQ(r.type, 0u);
                // An event is only a header with a size of 0: its presence is the whole message.
                EXPECT_TRUE(r.payload.empty());
            }
        }
        // Writing the event also cleared it, so a second write stays silent.
        EXPECT_EQ(CountID(h.Write(), KindID(c.kind)), 0);
    }
}

TEST(telemetry, ParticlesMakeOneMarkedRecordAndEmpty)
{
    Hub h;
    ASSERT_TRUE(h.hub.AddParticle(1.0, 2.0, 0.5));
    ASSERT_TRUE(h.hub.AddParticle(-3.0, 4.0, 0.25));
    ASSERT_TRUE(h.hub.AddParticle(5.5, -6.0, 1.0));
    const std::vector<PumpRecord> records = h.Write();
    ASSERT_EQ(CountID(records, KindID(21)), 1);
    // The 19 fixed records take the indices 0 to 18, so the particle record is at 19.
    const PumpRecord& r = records[19]; // right after the display values
    ASSERT_EQ(r.id, KindID(21));
    EXPECT_EQ(r.type, 9u);
    EXPECT_TRUE(r.localOnly);
    EXPECT_FALSE(r.interpolated);
    // Two 32-bit integers, one float and three floats per particle: 8 + 4 + 3·12 = 48 bytes.
    ASSERT_EQ(r.payload.size(), 48u);
    int32_t head[2];
    float rest[10];
    std::memcpy(head, r.payload.data(), 8);
    std::memcpy(rest, r.payload.data() + 8, 40);
    // The first integer is the particle count. The second is 2 here and also with a single
    // particle in the golden test, so it does not follow the count.
    EXPECT_EQ(head[0], 3);
    EXPECT_EQ(head[1], 2);
    const float expected[10] = {1.0f, 1.0f, 2.0f, 0.5f, -3.0f, 4.0f, 0.25f, 5.5f, -6.0f, 1.0f};
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(rest[i], expected[i]) << i;
    }
    EXPECT_EQ(h.hub.GetParticleCount(), 0u);
    EXPECT_EQ(CountID(h.Write(), KindID(21)), 0);
}

TEST(telemetry, ParticleListStopsAt172)
{
    telemetry hub;
    for (uint32_t i = 0; i < telemetry::kMaxParticles; ++i)
    {
        ASSERT_TRUE(hub.AddParticle(i, 0.0, 1.0));
    }
    // A full list refuses the new particle and keeps the ones it has; the return value is the only
    // notice the caller gets.
    EXPECT_FALSE(hub.AddParticle(0.0, 0.0, 1.0));
    EXPECT_EQ(hub.GetParticleCount(), telemetry::kMaxParticles);
    qzmessagepump pump;
    hub.WriteMessages(pump);
    bool found = false;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& r)
        {
            // This hub never registered its ids, so the record is recognised by its type and its
            // local-only flag instead.
            if (r.GetType() == 9 && r.IsLocalOnly())
            {
                found = true;
                // The fixed head takes 12 bytes and so does each particle, hence the count plus
                // one.
                EXPECT_EQ(r.size, 12u * (telemetry::kMaxParticles + 1));
            }
        });
    EXPECT_TRUE(found);
}

TEST(telemetry, FullPumpDropsRecordsButGoesOnAndConsumesEvents)
{
    {
        // 376 bytes of records before the channel table: both table records overflow a 600-byte pump.
        Hub h;
        h.hub.SetCrash();
        const std::vector<uint32_t> ids = IDs(h.Write(600));
        // With their headers the tables need 520 and 1032 bytes. The second is larger than the
        // whole pump, and the first no longer fits behind the records before it.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), KindID(22)), 0);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), KindID(23)), 0);
        // A refused record does not end the write: these smaller ones come after the tables, need
        // only 104 bytes together and still get in.
        for (uint32_t kind : {25u, 17u, 14u, 34u})
        {
            EXPECT_EQ(std::count(ids.begin(), ids.end(), KindID(kind)), 1) << kind;
        }
    }
    {
        Hub h;
        h.hub.SetCrash();
        h.hub.SetSecondCrash();
        h.hub.AddParticle(1.0, 2.0, 3.0);
        EXPECT_TRUE(h.Write(0).empty()); // a zero limit refuses even an empty event
        // The events and particles are used up even though nothing was accepted. They are not kept
        // for a later attempt, which the second write with a normal limit confirms.
        EXPECT_FALSE(h.hub.GetCrash());
        EXPECT_FALSE(h.hub.GetSecondCrash());
        EXPECT_EQ(h.hub.GetParticleCount(), 0u);
        const std::vector<uint32_t> ids = IDs(h.Write());
        EXPECT_EQ(std::count(ids.begin(), ids.end(), KindID(14)), 0);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), KindID(15)), 0);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), KindID(21)), 0);
    }
}

TEST(telemetry, CompleteWriteMatchesGoldenBytes)
{
    Hub h;
    // Half a turn about z, stored with a negative sign: x = (−1, 0, 0), y = (0, −1, 0), z_b = (0, 0, 1).
    h.body.SetR0({1.0, 2.0, 3.0});
    h.body.SetMotion({10.0, 20.0, 30.0}, {1.0, 2.0, 0.0}, {0.0, 0.0, 0.0, -1.0}, {0.0, 0.0, 0.5});
    // Relative to R0 the point is (4, 2, 3) − (1, 2, 3) = (3, 0, 0), three metres along the body's
    // x axis, which points to −x in the world.
    h.hub.SetLookAtPosition({4.0, 2.0, 3.0});
    const double airspeed = 14.0;
    qzpowertrain_SetInput(h.hub, "Airspeed", &airspeed);
    // The states are set by hand, so no stepping is needed. The first one, 0.75, comes back in the
    // records of kind 9 and kVarioID.
    const double y[2] = {0.75, 12.0};
    double dy[2] = {};
    // Same order as in the contact test: states, contact, derivatives. Only then is the contact
    // flag in the record of kind 17 set.
    h.hub.SetStates(0.0, y);
    h.hub.SetContact({0.5, -0.5, 0.25});
    h.hub.GetDerivatives(0.0, y, dy);
    h.hub.SetAirbrakeDeployment(0.25);
    float values[telemetry::kChannelCount];
    uint64_t keys[telemetry::kChannelCount];
    for (uint32_t i = 0; i < telemetry::kChannelCount; ++i)
    {
        values[i] = static_cast<float>(i) * 0.5f;
        // Each channel gets its own key, and from channel 1 on it needs more than 32 bits, so a
        // wrong order or a shortened key changes the bytes.
        keys[i] = 0x0123456789ull * i;
    }
    h.hub.CopyChannels(values, keys);
    for (uint32_t i = 0; i < 4; ++i)
    {
        h.hub.SetDisplayValue(i, i + 1.0);
    }
    h.hub.SetCrash();
    h.hub.AddParticle(1.5, 2.5, 0.5);

    qzmessagepump pump;
    h.hub.WriteMessages(pump);

    // w = R0 along the body axes = (−1, −2, 3); origin s − w; velocity v − ω × w = (1, 2, 0) − (1, −0.5, 0).
    golden g;
    g.Doubles(KindID(5), 4, true, {11.0, 22.0, 27.0});
    g.Doubles(KindID(6), 3, true, {0.0, 2.5, 0.0});
    g.Doubles(KindID(31), 4, true, {7.0, 20.0, 30.0}); // s + 3·x
    g.Doubles(KindID(6), 3, true, {0.0, 2.5, 0.0});
    g.Doubles(KindID(39), 3, true, {0.0, 0.0, 0.0});
    g.Doubles(KindID(7), 6, true, {0.0, 0.0, 0.0, 1.0}); // through the matrix: the sign comes back positive
    g.Doubles(KindID(8), 3, true, {0.0, 0.0, 0.5});
    g.Doubles(KindID(9), 2, true, {0.75});
    g.Doubles(kVarioID, 2, true, {0.75});
    g.Doubles(KindID(19), 2, true, {0.25});
    g.Doubles(KindID(35), 2, true, {-0.5});
    g.Doubles(KindID(36), 2, true, {2.0});
    g.Doubles(KindID(37), 2, true, {0.75});
    g.Doubles(KindID(38), 3, true, {0.0, 0.0, 0.0}); // no air data: no wind
    g.Header(KindID(22), 9, false, false, 512);
    g.Append(values, sizeof(values));
    g.Header(KindID(23), 9, false, false, 1024);
    g.Append(keys, sizeof(keys));
    g.Doubles(KindID(25), 2, true, {14.0});
    // The contact flag comes first, written as the double 1.0, then the three coordinates of the
    // point.
    g.Doubles(KindID(17), 9, false, {1.0, 0.5, -0.5, 0.25});
    g.Header(KindID(14), 0, false, false, 0);
    g.Doubles(KindID(34), 9, false, {1.0, 2.0, 3.0, 4.0});
    // One particle: 12 bytes of head and 12 bytes of data. This is the only record with the
    // local-only flag.
    g.Header(KindID(21), 9, false, true, 24);
    g.Word(1);
    g.Word(2);
    g.Float(1.0f);
    g.Float(1.5f);
    g.Float(2.5f);
    g.Float(0.5f);

    // The lengths must agree before memcmp runs, because it reads as many bytes as the golden
    // buffer holds from the pump.
    ASSERT_EQ(pump.GetLength(), g.bytes.size());
    EXPECT_EQ(std::memcmp(pump.GetData(), g.bytes.data(), g.bytes.size()), 0);
}

TEST(telemetry, NonFiniteBodyStateIsWrittenAsItIs)
{
    Hub h;
    h.body.SetMotion({std::nan(""), 0.0, 0.0}, {0.0, INFINITY, 0.0}, {}, {});
    const std::vector<PumpRecord> records = h.Write();
    ASSERT_GE(records.size(), 2u);
    double x = 0.0;
    double vy = 0.0;
    // Record 0 is the position and its first double is x. Record 1 is the velocity, where y starts
    // 8 bytes in. NaN and infinity pass through without being replaced or dropped.
    std::memcpy(&x, records[0].payload.data(), 8);
    std::memcpy(&vy, records[1].payload.data() + 8, 8);
    EXPECT_TRUE(std::isnan(x));
    EXPECT_TRUE(std::isinf(vy));
}

TEST(telemetry, WithoutBodyWritesABodyAtRest)
{
    telemetry hub;
    qzmessagepump pump;
    hub.WriteMessages(pump); // ids are 0 before registration; nothing may crash
    const std::vector<PumpRecord> records = WalkPump(pump);
    // The same number of records as for an unconnected hub with a body: a missing body changes the
    // values, not the set of records.
    ASSERT_EQ(records.size(), 19u);
    double q[4];
    std::memcpy(q, records[5].payload.data(), 32);
    // Record 5 is the orientation with the scalar part first, so 1 here is what a body without
    // rotation gives.
    EXPECT_EQ(q[0], 1.0);
}

TEST(telemetry, DebugRowsStopAt128AndHideTheUpperNames)
{
    // The scope is declared first and so is destroyed last, after the hub. Drawing stays off,
    // which keeps the queued rows: Compute adds to them here instead of clearing them.
    DebugDrawScope scope(false);
    Hub h;
    const char* const names[8] = {"Name0", "Name1", "Name2", "Name3", "Name4", "Name5", "Name6", "Name7"};
    const char16_t* const texts[8] = {u"N0", u"N1", u"N2", u"N3", u"N4", u"N5", u"N6", u"N7"};
    double inputs[8] = {};
    for (int i = 0; i < 8; ++i)
    {
        SetUtf16Text(h.hub, names[i], texts[i]);
        inputs[i] = 10.0 + i;
        qzpowertrain_SetInput(h.hub, ("Value" + std::to_string(i)).c_str(), &inputs[i]);
    }
    h.hub.SetSummary(2.5, {0.3, 0.0, 0.0}, 1.8);
    for (int i = 0; i < 120; ++i)
    {
        qzdebugdraw_Text("queued", i, "");
    }
    h.hub.Compute(0.0);
    qzdebugdraw& draw = qzdebugdraw::Get();
    // Compute offers nine rows but only eight places are left after the 120 queued ones. The blank
    // ninth row is dropped.
    ASSERT_EQ(draw.GetRowCount(), 128u);

    const struct
    {
        const char* label;
        double value;
        const char* unit;
    } expected[] = {{"N0", 10.0, ""},       {"N1", 11.0, ""},          {"N2", 12.0, ""}, {"N3", 13.0, ""},
                    {"Wingspan", 1.8, "m"}, {"Total Mass", 2.5, "kg"}, {"CG", 0.3, "m"}, {"acc", 0.0, "g"}};

    for (uint32_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(expected[i].label);
        // The hub's rows follow the queued ones, so they start at index 120.
        const qzdebugdraw_row& row = draw.GetRow(120 + i);
        EXPECT_EQ(NarrowTelemetryText(row.label), expected[i].label);
        EXPECT_DOUBLE_EQ(row.value, expected[i].value);
        EXPECT_EQ(NarrowTelemetryText(row.unit), expected[i].unit);
    }
    // A full table stays as it is.
    h.hub.Compute(0.0);
    EXPECT_EQ(draw.GetRowCount(), 128u);
    EXPECT_EQ(NarrowTelemetryText(draw.GetRow(127).label), "acc");

    // From an empty list all nine rows appear, the last one blank, and no upper name among them.
    draw.ClearRows();
    h.hub.Compute(0.0);
    ASSERT_EQ(draw.GetRowCount(), 9u);
    EXPECT_EQ(NarrowTelemetryText(draw.GetRow(8).label), "");
    EXPECT_EQ(draw.GetRow(8).value, 0.0);
    for (uint32_t i = 0; i < draw.GetRowCount(); ++i)
    {
        const std::string label = NarrowTelemetryText(draw.GetRow(i).label);
        EXPECT_TRUE(label != "N4" && label != "N5" && label != "N6" && label != "N7") << label;
    }
    EXPECT_EQ(draw.GetVertexCount(), 0u); // lines only while drawing
}

TEST(telemetry, DebugDrawingClearsAndDrawsTheCentreOfGravityAxes)
{
    DebugDrawScope scope(true);
    Hub h;
    h.body.SetR0({0.5, 0.0, 0.0});
    h.body.SetMotion({1.0, 2.0, 3.0}, {}, {}, {});
    h.hub.SetSummary(1.0, {0.7, 0.0, 0.1}, 1.0);
    // This line and the row after it must disappear when Compute runs with drawing on. Without the
    // clearing there would be 10 rows and 8 vertices.
    qzdebugdraw_Line({0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}, {});
    qzdebugdraw_Text("stale", 1.0, "");
    h.hub.Compute(0.0);

    qzdebugdraw& draw = qzdebugdraw::Get();
    EXPECT_EQ(draw.GetRowCount(), 9u);
    qzlist<qzdebugdraw_vertex> vertices;
    ASSERT_TRUE(draw.CopyVertices(vertices));
    // Three lines of two vertices, one along each axis. Each is 1 m long with its middle at the
    // centre of gravity, so x runs from 1.2 − 0.5 to 1.2 + 0.5.
    ASSERT_EQ(vertices.GetCount(), 6u);
    // P = s + (cg − R0) along the body axes = (1.2, 2, 3.1).
    const float expected[6][3] = {{0.7f, 2.0f, 3.1f}, {1.7f, 2.0f, 3.1f}, {1.2f, 1.5f, 3.1f},
                                  {1.2f, 2.5f, 3.1f}, {1.2f, 2.0f, 2.6f}, {1.2f, 2.0f, 3.6f}};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(vertices[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(vertices[i].y, expected[i][1]);
        EXPECT_FLOAT_EQ(vertices[i].z, expected[i][2]);
        EXPECT_EQ(vertices[i].r, 1.0f);
        EXPECT_EQ(vertices[i].a, 1.0f);
        EXPECT_EQ(vertices[i].w, 1.0f);
    }
}

TEST(telemetry, ChannelTableFollowsCopyChannels)
{
    telemetry hub;
    float values[telemetry::kChannelCount] = {};
    uint64_t keys[telemetry::kChannelCount] = {};
    values[5] = -0.5f;
    // Uses all 64 bits of the last key, so a shortened key or a table that is one entry short
    // would show.
    keys[127] = 0xFEDCBA9876543210ull;
    hub.CopyChannels(values, keys);
    EXPECT_EQ(hub.GetChannelValue(5), -0.5f);
    EXPECT_EQ(hub.GetChannelKey(127), 0xFEDCBA9876543210ull);
    EXPECT_EQ(hub.GetChannelValue(0), 0.0f);
}

TEST(telemetry, ShorterChannelTableClearsTheChannelsPastIt)
{
    telemetry hub;
    float values[telemetry::kChannelCount] = {};
    uint64_t keys[telemetry::kChannelCount] = {};
    values[127] = 1.0f;
    keys[127] = 7;
    hub.CopyChannels(values, keys);
    const float few[3] = {0.25f, -1.0f, 0.5f};
    const uint64_t fewKeys[3] = {11, 12, 13};
    // The count of 2 leaves the third element of the arrays unused; the channels from 2 on are
    // cleared, not kept.
    hub.CopyChannels(few, fewKeys, 2);
    EXPECT_EQ(hub.GetChannelValue(1), -1.0f);
    EXPECT_EQ(hub.GetChannelKey(1), 12u);
    // Channel 1 held −1 and key 12 from the copy before and must now be cleared too, along with
    // the old entry in channel 127.
    hub.CopyChannels(few, fewKeys, 1);
    for (uint32_t i = 1; i < telemetry::kChannelCount; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(hub.GetChannelValue(i), 0.0f);
        EXPECT_EQ(hub.GetChannelKey(i), 0u);
    }
    EXPECT_EQ(hub.GetChannelValue(0), 0.25f);
}
