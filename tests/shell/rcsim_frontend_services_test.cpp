#include "shell/rcsim_frontend_services.h"
#include "shell/rcsim_vrholder.h"
#include "support/qztest_vrbackend.h"

#include <gtest/gtest.h>

#include <memory>

// Without the program's services the front end still finds a headset and drives it through the VR system.
TEST(rcsim_frontend_services, StandInsAskTheVrBackEndsAndMakeTheirHolder)
{
    auto script = std::make_shared<qztest_vrscript>();
    qztest_vrregistration registration{script};
    rcsim_frontend_services& services = rcsim_frontend_services::GetStandIn();
    for (const bool present : {true, false})
    {
        SCOPED_TRACE(present);
        script->present = present;
        EXPECT_EQ(services.IsHeadsetPresent(), present);
    }
    const std::unique_ptr<rcsim_vrholder> holder(services.CreateVrHolder());
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->Start(0));
    EXPECT_EQ(script->calls.front(), "Start 0");
}
