#include "sim/qzsim_frame.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_shellsimulator.h"

#include <gtest/gtest.h>

TEST(qzsim_shellsimulator, LeavingPausesAndComingBackResumes)
{
    qzsim_shellsimulator simulator;
    qzsim_frame& frame = qzsim_frame::Get();
    const bool wasPaused = frame.paused;
    simulator.Deactivate();
    EXPECT_TRUE(frame.paused);
    simulator.Activate();
    EXPECT_FALSE(frame.paused);
    frame.paused = wasPaused;
}

TEST(qzsim_shellsimulator, NoScreenImageWithoutAComposedFrame)
{
    qzsim_shellsimulator simulator;
    qzxglshader* shader = nullptr;
    qzrenderer_mesh* quad = nullptr;
    ASSERT_EQ(qzsim_main::GetCurrent(), nullptr);
    EXPECT_FALSE(simulator.GetScreenImage(nullptr, shader, quad));

    // A main object made without a renderer has a composition target without an image yet.
    qzsim_main main(64, 32);
    qzsim_main::SetCurrent(&main);
    EXPECT_FALSE(simulator.GetScreenImage(nullptr, shader, quad));
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(quad, nullptr);
    qzsim_main::SetCurrent(nullptr);

    // Keys reach no controller and no GUI while there are none.
    simulator.ReleaseControllerKey(65);
    EXPECT_FALSE(simulator.OfferGuiKey(65, 0, 'a'));
    EXPECT_FALSE(simulator.ClearPressedKey(65));
}
