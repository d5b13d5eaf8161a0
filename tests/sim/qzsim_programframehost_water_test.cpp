#include "core/strings/qzstring.h"
#include "sim/qzsim_programframehost.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
double s_WaterTestMasterTime = 0.0; // s, what the fake session reports

qzsim_programframehost::mastertime WaterTestOwn(double&)
{
    return qzsim_programframehost::mastertime::own;
}

qzsim_programframehost::mastertime WaterTestMaster(double& time)
{
    time = s_WaterTestMasterTime;
    return qzsim_programframehost::mastertime::master;
}

qzsim_programframehost::mastertime WaterTestUnknown(double&)
{
    return qzsim_programframehost::mastertime::unknown;
}
} // namespace

// The ocean follows the own time only while the simulation runs; a session's client follows the master's time
// whatever its own state, and keeps the level while it knows no master.
TEST(qzsim_programframehost, TheOceanFollowsTheRunningOwnTimeOrTheMastersTime)
{
    using source = qzsim_programframehost::mastertime (*)(double&);

    struct water_case
    {
        const char* name;
        source session; // null: no session code installed
        bool modal;
        bool paused;
        double time; // s whose level is expected; negative: the level is left alone
    };

    constexpr double kOwnTime = 2.0;    // s
    constexpr double kMasterTime = 6.0; // s
    const water_case cases[] = {
        {"no session, running", nullptr, false, false, kOwnTime},
        {"no session, modal", nullptr, true, false, -1.0},
        {"no session, paused", nullptr, false, true, -1.0},
        {"own time, running", &WaterTestOwn, false, false, kOwnTime},
        {"own time, paused", &WaterTestOwn, false, true, -1.0},
        {"master's time, paused", &WaterTestMaster, false, true, kMasterTime},
        {"master's time, modal", &WaterTestMaster, true, false, kMasterTime},
        {"no master", &WaterTestUnknown, false, false, -1.0},
    };
    auto* scenery = new qzscenery(qzstring("water"), qzstring("scenery/")); // the current scenery owns it
    scenery->ocean_level_base = 1.0;
    scenery->ocean_level_delta = 0.5;
    qzsim::SetScenery(scenery);
    s_WaterTestMasterTime = kMasterTime;
    qzsim_programframehost host(nullptr, nullptr);
    for (const water_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        constexpr double kBefore = -7.0; // m
        scenery->SetWaterLevel(kBefore);
        qzsim_programframehost::SetMasterTimeSource(c.session);
        host.UpdateWaterLevel(kOwnTime, c.modal, c.paused);
        const double expected = c.time < 0.0 ? kBefore : 1.0 + 0.5 * std::sin(0.5 * c.time);
        EXPECT_DOUBLE_EQ(scenery->GetWaterLevel(), expected);
    }
    qzsim_programframehost::SetMasterTimeSource(nullptr);
    qzsim::SetScenery(nullptr);
}
