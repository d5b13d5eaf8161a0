/*
 * Checks that the mouse device turns a position into two axis values from 0 to 1, and that the
 * registry cannot update it by its id.
 */
#include "system/qzsysinputdevice_mouse.h"

#include <gtest/gtest.h>

#include <string>

TEST(qzsysinputdevice_mouse, UpdateBuildsTwoAxesFromThePositionAndStaysOutOfTheRegistry)
{
    qzsysinputdevice_mouse& mouse = qzsysinputdevice_mouse::Get();
    // The expected values fit 0.5 + x / 65536, held to 0..1: 16384 gives 0.75, and 99999 stays at
    // 1.0.
    const std::pair<int32_t, double> cases[] = {{0, 0.5}, {16384, 0.75}, {-32768, 0.0}, {32768, 1.0}, {99999, 1.0}};
    for (const auto& [x, value] : cases)
    {
        SCOPED_TRACE(x);
        mouse.SetPosition(x, -x);
        qzsysinputdevice_info info;
        // Update has to empty the lists it is given, not append to them.
        info.buttons.PushBack(qzsysinputdevice_MakeButton("stale", "s", 0, 0));
        EXPECT_EQ(mouse.Update(info), 1);
        ASSERT_EQ(info.axes.GetCount(), 2u);
        EXPECT_TRUE(info.buttons.IsEmpty());
        EXPECT_EQ(info.axes[0].name, qzstring_u8("Mouse X"));
        EXPECT_EQ(info.axes[0].short_name, qzstring_u8("X"));
        EXPECT_EQ(info.axes[1].name, qzstring_u8("Mouse Y"));
        EXPECT_EQ(info.axes[0].value, value);
        EXPECT_EQ(info.axes[1].value, 1.0 - value);
    }
    mouse.SetPosition(0, 0);

    qzsysinputdevice_info byId;
    byId.id = qzsysinputdevice_mouse::kId;
    EXPECT_FALSE(qzsysinputdevice::UpdateDevice(byId));
}
