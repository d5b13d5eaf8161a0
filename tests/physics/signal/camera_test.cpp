#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/signal/camera.h"
#include "physics/signal/instrument_testing.h"
#include "physics/signal/telemetry.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void SetCameraProperty(qzuniverse& component, const char* key, const std::string& text)
{
    qzmemberbase* member = component.GetObjectType().FindProperty(key, std::strlen(key));
    ASSERT_NE(member, nullptr) << key;
    member->FromText(&component, qzstring::ConstructFromChars(text.size(), text.c_str()));
}

void ExpectCameraVector(const qzvector3d& actual, const qzvector3d& expected, double tolerance = 1e-15)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

std::string Hex(const uint8_t* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// The payloads of the camera records in pump, in order.
std::vector<std::vector<uint8_t>> CameraRecords(const qzmessagepump& pump, uint32_t id)
{
    std::vector<std::vector<uint8_t>> found;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record)
        {
            if (record.GetID() == id)
            {
                const uint8_t* payload = pump.GetData() + record.GetPayloadOffset();
                found.emplace_back(payload, payload + record.size);
            }
        });
    return found;
}

uint64_t Word(const std::vector<uint8_t>& payload, size_t offset)
{
    uint64_t v = 0;
    std::memcpy(&v, payload.data() + offset, 8);
    return v;
}

// A hand-built model part: the main body "Fuselage" (reference point R0 = (0.25, 0, 0)), the telemetry naming it
// and one camera on it, turned half a turn about z at (10, 20, 30) and moving with (1, -2, 0.5) m/s.
struct camera_rig
{
    camera_rig()
    {
        instrument_PrepareBody(body, {0.25, 0.0, 0.0});
        body.SetName("Fuselage");
        hub.SetBody(&body);
        view.SetName("Eye");
        view.SetBody(&body);
        view.SetTelemetry(&hub);
        SetCameraProperty(view, "R0", "0.75 0.5 0.125");
        SetCameraProperty(view, "X0", "0 2 0");
        SetCameraProperty(view, "ID", "7");
        SetCameraProperty(view, "InCockpit", "true");
        qzmodel model;
        model.SetModelID(3);
        view.RegisterMessages(model);
    }

    void Move()
    {
        body.SetMotion({10.0, 20.0, 30.0}, {1.0, -2.0, 0.5}, qzquaterniond{0.0, 0.0, 0.0, 1.0}, {0.0, 0.0, 0.0});
    }

    rigidbody body;
    telemetry hub;
    camera view;
};
} // namespace

TEST(camera, DeclaresItsMembersInOrder)
{
    instrument_ExpectMembers(camera::GetType(), {{"Body", 0x10000, "pointer"},
                                                 {"R0", 0x14, "vector3_float64"},
                                                 {"X0", 4, "vector3_float64"},
                                                 {"Z0", 4, "vector3_float64"},
                                                 {"ID", 0, "uint32"},
                                                 {"InCockpit", 0, "bool"},
                                                 {"Description", 0, "string8"}});
    EXPECT_EQ(camera::GetType().GetCategory(), 0u);
}

// The viewing axis as the definition sets it (the last of X0 and Z0 wins), and the orthonormal axes made from it
// with the third axis (0, 0, 1); straight up or down the cross product takes (1, 0, 0) instead, and an axis of no
// length keeps (1, 0, 0) with one warning.
TEST(camera, MakesOrthonormalAxesFromTheViewingAxis)
{
    const double h = std::sqrt(0.5);

    const struct
    {
        std::vector<std::string> keys;
        qzvector3d x, y, z;
        int warnings;
    } cases[] = {
        {{"<[vector3][X0][0 1 0]>"}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 0},
        {{"<[vector3][X0][0 1 0]>", "<[vector3][Z0][2 2 0]>"}, {h, h, 0}, {-h, h, 0}, {0, 0, 1}, 0},
        {{"<[vector3][Z0][0 1 0]>", "<[vector3][X0][1 0 1]>"}, {h, 0, h}, {0, 1, 0}, {-h, 0, h}, 0},
        {{"<[vector3][X0][0 0 -1]>"}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, 0},
        {{"<[vector3][X0][0 0 3]>"}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, 0},
        {{"<[vector3][X0][0 0 0]>"}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keys.back());
        std::vector<std::string> lines = {"<[string8][Body][Fuselage]>"};
        lines.insert(lines.end(), c.keys.begin(), c.keys.end());
        qztest_logcapture log;
        instrument_model m(instrument_Component("camera", "Eye", lines));
        ASSERT_TRUE(m.run.IsRead());
        const camera& view = *m.run.Find<camera>("Eye");
        ExpectCameraVector(view.GetAxisX(), c.x);
        ExpectCameraVector(view.GetAxisY(), c.y);
        ExpectCameraVector(view.GetAxisZ(), c.z);
        EXPECT_EQ(log.Count("WARNING: camera 'Eye' has a viewing axis of no length; (1, 0, 0) is used\n"), c.warnings)
            << log.GetText();
    }
}

TEST(camera, MountsInTheBodyFrameAndScalesItsPosition)
{
    rigidbody body;
    // Turned a quarter about z: body x is model y, body y is model -x.
    instrument_PrepareBody(body, {1.0, 0.0, 0.0}, qzmatrix3d{{0, 1, 0, -1, 0, 0, 0, 0, 1}});
    camera view;
    view.SetBody(&body);
    SetCameraProperty(view, "R0", "1.5 0.25 0.5");
    view.ApplyScale(2.0, 5.0);
    view.Initialise();
    // R0 doubled to (3, 0.5, 1); from the body's reference point (2, 0.5, 1) in model axes, (0.5, -2, 1) in its own.
    ExpectCameraVector(view.GetMountPosition(), {0.5, -2.0, 1.0});
    // The viewing axis, the model's x, is the body's -y.
    ExpectCameraVector(view.GetBodyAxis(0), {0.0, -1.0, 0.0});
    ExpectCameraVector(view.GetBodyAxis(2), {0.0, 0.0, 1.0});
}

TEST(camera, WritesTheGoldenRecordForAKnownPose)
{
    camera_rig rig;
    rig.view.Initialise();
    rig.Move();
    EXPECT_EQ(rig.view.GetMessageID(), (4u << 16) | 18u);
    qzmessagepump pump;
    rig.view.WriteMessages(pump);
    qzmessagepump_record record;
    ASSERT_TRUE(pump.ReadRecord(0, record));
    EXPECT_EQ(record.header, ((4u << 16) | 18u) | qzmessagepump::kInterpolateBit | (11u << 28));
    ASSERT_EQ(record.size, 176u);
    EXPECT_EQ(record.GetNextOffset(), pump.GetLength());
    // The camera at model point (0.75, 0.5, 0.125) is reported there whatever the pose: its offset from the main
    // body in that body's axes, plus the main body's R0. Then the body's velocity, X, Z, the body's attitude
    // (w, x, y, z) and X again. Z's y is the cross product's −0.
    // clang-format off
    const std::string golden = std::string() +
        "0700000000000000" "0000000000000000" "0100000000000000" +
        "000000000000e83f" "000000000000e03f" "000000000000c03f" +
        "000000000000f03f" "00000000000000c0" "000000000000e03f" +
        "0000000000000000" "000000000000f03f" "0000000000000000" +
        "0000000000000000" "0000000000000080" "000000000000f03f" +
        "0000000000000000" "0000000000000000" "0000000000000000" "000000000000f03f" +
        "0000000000000000" "000000000000f03f" "0000000000000000";
    // clang-format on
    EXPECT_EQ(Hex(pump.GetData() + record.GetPayloadOffset(), record.size), golden);
}

TEST(camera, WritesNothingWhenThePumpRefuses)
{
    camera_rig rig;
    rig.view.Initialise();
    rig.Move();
    // Room for the header and not for the payload.
    qzmessagepump pump(100);
    rig.view.WriteMessages(pump);
    EXPECT_EQ(pump.GetLength(), 0u);
    qzmessagepump roomy(8 + 176 + 1);
    rig.view.WriteMessages(roomy);
    EXPECT_EQ(roomy.GetLength(), 8u + 176u);
}

TEST(camera, TwoCamerasWriteTwoRecordsUnderOneIdWithTheirOwnID)
{
    instrument_model m(
        instrument_Component("telemetry", "Telemetry", {"<[string8][Body][Fuselage]>"}) +
        instrument_Component("camera", "Front",
                             {"<[string8][Body][Fuselage]>", "<[uint32][ID][1]>", "<[bool][InCockpit][true]>",
                              "<[vector3][R0][0.2 0 0.1]>"}) +
        instrument_Component("camera", "Chase",
                             {"<[string8][Body][Fuselage]>", "<[uint32][ID][2]>", "<[vector3][R0][-2 0 0.5]>"}));
    ASSERT_TRUE(m.run.IsRead());
    telemetry* hub = m.run.Find<telemetry>("Telemetry");
    ASSERT_NE(hub, nullptr);
    m.run.model.SetModelID(0);
    for (qzuniverse* component : m.run.model.GetComponents())
    {
        component->SetTelemetry(hub);
        if (qzuniverse_As<camera>(component) != nullptr)
        {
            component->Initialise();
            component->RegisterMessages(m.run.model);
        }
    }
    m.run.model.Reset({5.0, 0.0, 2.0}, qzmatrix3d());
    qzmessagepump pump;
    for (qzuniverse* component : m.run.model.GetComponents())
    {
        component->WriteMessages(pump);
    }
    const std::vector<std::vector<uint8_t>> records = CameraRecords(pump, (1u << 16) | 18u);
    ASSERT_EQ(records.size(), 2u);

    const struct
    {
        uint64_t id;
        uint64_t cockpit;
        qzvector3d position;
    } expected[] = {{1, 1, {0.2, 0.0, 0.1}}, {2, 0, {-2.0, 0.0, 0.5}}};

    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Word(records[i], 0), expected[i].id);
        EXPECT_EQ(Word(records[i], 16), expected[i].cockpit);
        double p[3];
        std::memcpy(p, records[i].data() + 24, sizeof(p));
        ExpectCameraVector({p[0], p[1], p[2]}, expected[i].position, 1e-12);
    }
}

// Without a Body, or with a telemetry that names none (or no telemetry at all), a camera warns once when it is
// initialised and never writes a record.
TEST(camera, WithoutABodyOrAMainBodyItWarnsOnceAndWritesNothing)
{
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(c);
        camera_rig rig;
        const char* warning = "WARNING: camera 'Eye' is in a model whose telemetry names no Body; it reports no view\n";
        if (c == 0)
        {
            rig.view.SetBody(nullptr);
            warning = "WARNING: camera 'Eye' has no Body; it reports no view\n";
        }
        else if (c == 1)
        {
            rig.hub.SetBody(nullptr);
        }
        else
        {
            rig.view.SetTelemetry(nullptr);
        }
        qztest_logcapture log;
        rig.view.Initialise();
        rig.Move();
        rig.hub.SetBody(&rig.body);
        qzmessagepump pump;
        rig.view.WriteMessages(pump);
        rig.view.WriteMessages(pump);
        EXPECT_EQ(pump.GetLength(), 0u);
        EXPECT_EQ(log.Count(warning), 1) << log.GetText();
        EXPECT_EQ(log.Count("WARNING"), 1) << log.GetText();
    }
}
