#include "flight/qzflight_harness.h"
#include "renderer/qzrenderer_fbo.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_framerender.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_renderframe.h"
#include "sim/qzsim_renderhost.h"
#include "sim/qzsim_scenefollowedmodel.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_nullrenderer.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace
{
constexpr int kOverlapFrames = 500;
// Short frames keep the model's integration cheap: a second of flight in all.
constexpr double kOverlapFrameTime = 0.002; // s

// The null renderer with framebuffers, so that every view's scene pass and the composition open.
class overlap_renderer : public qztest_nullrenderer
{
public:
    bool gl_FramebufferCreate(void*, qzrenderer_framebuffer& framebuffer, int32_t, bool, bool) override
    {
        framebuffer.fbo = std::make_unique<qzrenderer_fbo>();
        return true;
    }

    bool gl_RenderPassBegin(qzrenderer_state*, qzrenderer_framebuffer*, int32_t, bool, bool, bool, const float*,
                            const qzrenderer_rect&, const char* passName) override
    {
        std::lock_guard<std::mutex> guard(m_PassLock);
        simulator_passes += std::string(passName) == "simulator" ? 1 : 0;
        return true;
    }

    int simulator_passes = 0;

private:
    std::mutex m_PassLock;
};

class overlap_host : public qzsim_renderhost
{
public:
    void GetWindowSize(int32_t& width, int32_t& height) const override
    {
        width = 320;
        height = 200;
    }
};

// The flight module's hand-over between the render thread and the compute thread: the frame step and the compute
// step alternate, and the frame is rendered while the compute step runs.
class overlap_gate
{
public:
    void ReleaseCompute()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Released = true;
        m_Wake.notify_all();
    }

    // Compute thread: false when asked to stop.
    bool WaitForRelease()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Wake.wait(lock, [this] { return m_Released || m_Stop; });
        m_Released = false;
        return !m_Stop;
    }

    void MarkComputed()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Computed = true;
        m_Wake.notify_all();
    }

    void WaitForComputed()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Wake.wait(lock, [this] { return m_Computed; });
        m_Computed = false;
    }

    void Stop()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Stop = true;
        m_Wake.notify_all();
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    bool m_Released = false;
    bool m_Computed = true; // no compute step is owed before the first frame
    bool m_Stop = false;
};
} // namespace

TEST(qzsim_framerender, RecordsFramesWhileTheComputeStepIntegratesARealModel)
{
    overlap_renderer renderer;
    qztest_currentrenderer current(&renderer);
    qzscene scene{nullptr};
    qzscenemodel* aircraft = new qzscenemodel(&scene, qzstring_u8("trainer40"));
    scene.AddSceneModel(aircraft, 0, 0, 0, 0);
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40", "trainer40"));
    flight.Place({0.0, 0.0, 60.0}, 0.05, 15.0);
    const qzvector3d start = flight.Body().GetPosition();
    for (qzuniverse* component : flight.model.GetComponents())
    {
        aircraft->components.PushBack(component); // the harness keeps them
    }
    scene.physics_groups[0].PushBack(aircraft);
    aircraft->cube_map.fbo = std::make_unique<qzrenderer_fbo>();

    qzsim_main main(320, 200);
    qzsim_main::SetCurrent(&main);
    // The pilot's views follow the scene model through the program's adapter.
    qzsim_scenefollowedmodel followed(aircraft);
    qzsim::SetSceneModelLookup([&](int32_t id) -> qzsim_followedmodel*
                               { return id == aircraft->id ? &followed : nullptr; });
    qzsimplayer pilot{0, nullptr};
    pilot.SetAircraftId(aircraft->id);
    pilot.CreateModelViews(nullptr);
    pilot.SelectView(&pilot.GetFollowView());
    qzsim::SetPlayer(0, &pilot);
    qzsim::SetActivePlayerCount(1);
    qzsim::SetScenery(new qzscenery("overlap", "scenery/"));
    qzsettings_simulator& settings = qzsim::GetSettings();
    settings.splitscreen = 2;
    settings.show_windfield = true;
    qzsim_frame& frame = qzsim_frame::Get();
    frame.SetScene(&scene);
    frame.paused = false;
    qzsim_framerender& render = qzsim_framerender::Get();
    overlap_host host;
    render.SetHost(&host);
    render.ResetLayout();

    overlap_gate gate;
    std::thread compute(
        [&]
        {
            while (gate.WaitForRelease())
            {
                frame.ComputeStep(frame.frame_stamp);
                gate.MarkComputed();
            }
        });
    for (int i = 0; i < kOverlapFrames; ++i)
    {
        const double now = (i + 1) * kOverlapFrameTime;
        gate.WaitForComputed();
        frame.FrameStep(now, kOverlapFrameTime, nullptr);
        // The time of day moves now and then, so cube maps are drawn while the model moves.
        if (i % 100 == 50)
        {
            settings.time_of_day += 0.01;
        }
        gate.ReleaseCompute();
        qzsim::RenderFrame(now, kOverlapFrameTime, nullptr);
    }
    gate.WaitForComputed();
    gate.Stop();
    compute.join();

    EXPECT_EQ(renderer.simulator_passes, 2 * kOverlapFrames);
    EXPECT_GE(render.cube_map_renders, 5u);
    EXPECT_GT(flight.Body().GetPosition().x - start.x, 10.0); // the compute step flew it

    frame.SetScene(nullptr);
    settings.splitscreen = 0;
    settings.show_windfield = false;
    qzsim::SetScenery(nullptr);
    qzsim::SetPlayer(0, nullptr);
    qzsim::SetSceneModelLookup(nullptr);
    render.SetHost(nullptr);
    render.ResetLayout();
    qzsim_main::SetCurrent(nullptr);
    main.Release();
    aircraft->components.Clear();
    scene.physics_groups[0].Clear();
    scene.RemoveSceneModel(aircraft);
}
