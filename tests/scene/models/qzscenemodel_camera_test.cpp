#include "core/numerics/qzquaterniond.h"
#include "core/types/qzmemberbase.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/signal/camera.h"
#include "physics/signal/telemetry.h"
#include "scene/models/qzscenemodel_camera.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qzscenemodel_camera_testing
{
void Set(camera& view, const char* key, const char* text)
{
    qzmemberbase* member = camera::GetType().FindProperty(key, std::strlen(key));
    ASSERT_NE(member, nullptr) << key;
    member->FromText(&view, qzstring::ConstructFromChars(std::strlen(text), text));
}
} // namespace qzscenemodel_camera_testing

// A camera component's record, read back as the scene keeps it, gives the fields the component wrote: its ID and
// cockpit flag, its place in the model's frame, its body's velocity and attitude, its viewing axis and its up axis.
TEST(qzscenemodel_camera, ReadsWhatTheCameraComponentWrote)
{
    using qzscenemodel_camera_testing::Set;
    rigidbody body;
    body.SetMass(1.0);
    body.SetR0({0.25, 0.0, 0.0});
    body.Initialise();
    telemetry hub;
    hub.SetBody(&body);
    camera view;
    view.SetBody(&body);
    view.SetTelemetry(&hub);
    Set(view, "R0", "0.75 0.5 0.125");
    Set(view, "X0", "0 0 -1");
    Set(view, "ID", "9");
    Set(view, "InCockpit", "true");
    qzmodel model;
    model.SetModelID(0);
    view.Initialise();
    view.RegisterMessages(model);
    const qzquaterniond attitude{0.6, 0.0, 0.0, 0.8};
    body.SetMotion({10.0, 20.0, 30.0}, {1.0, -2.0, 0.5}, attitude, {0.0, 0.0, 0.3});

    qzmessagepump pump;
    view.WriteMessages(pump);
    qzmessagepump_record record;
    ASSERT_TRUE(pump.ReadRecord(0, record));
    ASSERT_EQ(record.size, qzscenemodel_camera::kRecordSize);
    const qzscenemodel_camera read = qzscenemodel_camera::Read(pump.GetData() + record.GetPayloadOffset());
    EXPECT_EQ(read.number, 9u);
    EXPECT_EQ(read.reserved, 0u);
    EXPECT_EQ(read.cockpit, 1u);
    EXPECT_NEAR(read.position.x, 0.75, 1e-12);
    EXPECT_NEAR(read.position.y, 0.5, 1e-12);
    EXPECT_NEAR(read.position.z, 0.125, 1e-12);
    EXPECT_EQ(read.velocity.x, 1.0);
    EXPECT_EQ(read.velocity.y, -2.0);
    EXPECT_EQ(read.velocity.z, 0.5);
    // Looking straight down, the picture's top points along the model's x.
    EXPECT_EQ(read.forward.z, -1.0);
    EXPECT_EQ(read.up.x, 1.0);
    EXPECT_EQ(read.forward_repeat.z, read.forward.z);
    EXPECT_EQ(read.orientation.w, body.GetOrientation().w);
    EXPECT_EQ(read.orientation.z, body.GetOrientation().z);
    EXPECT_EQ(read.orientation.x, 0.0);
}
