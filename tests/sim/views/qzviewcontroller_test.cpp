/*
 * Runs a view controller on a real module_config whose mutex counts its locks, with a view that
 * records what reaches it. The tests can thus check the outcome of a call and also whether it ran
 * inside the lock. The config, the view and the mutex are tied together by the fixture, and lock
 * counts are compared exactly, so a test has to take its count before it touches the config again
 * itself.
 */
#include "shell/module_config.h"
#include "sim/views/qzview.h"
#include "sim/views/qzviewcontroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Counts locks and knows whether it is held, so a test sees what ran under it.
class checking_mutex : public module_config::settings_mutex
{
public:
    // The base lock is taken first, so the counter and the flag are changed only while the mutex
    // is held.
    void lock() override
    {
        module_config::settings_mutex::lock();
        ++locks;
        held = true;
    }

    void unlock() override
    {
        // Cleared before the release; afterwards another thread could already hold the lock and
        // have its flag overwritten.
        held = false;
        module_config::settings_mutex::unlock();
    }

    int locks = 0;
    bool held = false;
};

// A view that records the inputs reaching it.
class recording_view : public qzview
{
public:
    explicit recording_view(const checking_mutex* mutex)
        : qzview("view_recording", "Recording view")
        , m_Mutex(mutex)
    {
    }

    void Activate(int32_t) override
    {
        ++activations;
        // Sampled during the call, because the lock may be taken and released again before
        // SetActiveView returns.
        activatedUnderLock = m_Mutex->held;
    }

    void Step(double dx, double dy) override
    {
        stepX = dx;
        stepY = dy;
    }

    // Does nothing, so a pose given through SetPose stays as the test set it.
    void Update(double, double, qzview_groundquery) override {}

    int activations = 0;
    bool activatedUnderLock = false;
    double stepX = 0.0;
    double stepY = 0.0;

private:
    // Not owned; the mutex must outlive the view.
    const checking_mutex* m_Mutex;
};

std::string NarrowViewName(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text[i]));
    }
    return out;
}

// The order of the members matters: config and view take the address of mutex, and controller that
// of config, so each is built after what it points to and destroyed before it.
struct controller_fixture
{
    checking_mutex mutex;
    module_config config{"config/", "base.mcf", &mutex};
    recording_view view{&mutex};
    qzviewcontroller controller{&config};
};
} // namespace

TEST(qzviewcontroller, SetActiveViewActivatesOnceThenStoresTheIdUnderTheMutex)
{
    controller_fixture f;
    f.controller.SetActiveView(&f.view);
    EXPECT_EQ(f.view.activations, 1);
    EXPECT_FALSE(f.view.activatedUnderLock);
    // One lock for storing the id. It is checked ahead of the Read below, which goes through the
    // same config.
    EXPECT_EQ(f.mutex.locks, 1);
    EXPECT_FALSE(f.mutex.held);
    EXPECT_TRUE(f.config.IsChanged());
    std::string name;
    f.config.Read([&name](const qzsettings_sim& settings) { name = NarrowViewName(settings.view_name); });
    EXPECT_EQ(name, "view_recording");
    EXPECT_EQ(f.controller.GetActiveView(), &f.view);
}

TEST(qzviewcontroller, StepReversesBothComponentsWhenViewControlsAreInverted)
{
    const bool inversions[] = {false, true};
    for (bool inverted : inversions)
    {
        SCOPED_TRACE(inverted);
        controller_fixture f;
        f.config.Write([inverted](qzsettings_sim& settings) { settings.invert_view_controls = inverted; });
        f.controller.SetActiveView(&f.view);
        // Taken after Write and SetActiveView, so that the difference shows the lock of Step
        // alone.
        const int locksBefore = f.mutex.locks;
        // The two components differ in size and sign, so swapping them or reversing only one is
        // noticed. Both are exact in binary, which allows EXPECT_EQ.
        f.controller.Step(0.25, -0.5);
        EXPECT_EQ(f.view.stepX, inverted ? -0.25 : 0.25);
        EXPECT_EQ(f.view.stepY, inverted ? 0.5 : -0.5);
        EXPECT_EQ(f.mutex.locks, locksBefore + 1); // the setting is read under the mutex
    }
}

TEST(qzviewcontroller, HeadTrackingTurnsAndShiftsTheViewCamera)
{
    controller_fixture f;
    f.view.SetPose(qzvector3d{1.0, 2.0, 3.0}, qzvector3d{0.0, 1.0, 0.0}, qzvector3d{0.0, 0.0, 1.0});
    f.controller.SetActiveView(&f.view);
    const qzcamera plain = f.controller.BuildCamera();
    EXPECT_DOUBLE_EQ(plain.direction.y, 1.0);

    // Head turned a quarter about its vertical and moved 0.5 m forward, 0.25 m left and 0.1 m up.
    f.controller.SetHeadTracked(true);
    const qzmatrix3d rotation = qzmatrix3d::FromAxisAngle(3.141592653589793 / 2.0, qzvector3d{0.0, 0.0, 1.0});
    f.controller.SetHeadPose(qzvector3d{0.5, 0.25, 0.1}, rotation);
    const qzcamera head = f.controller.BuildCamera();
    // The view's axes: forward +y, left −x, up +z; the rows of (axes × rotation) are the new axes.
    const double axes[3][3] = {{0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}};
    // Multiplied out by hand, using the rotation only through Get. Row 0 of the axes has its 1 in
    // column 1, so the new forward is row 1 of the rotation; the new up is row 2.
    double turned[3][3] = {};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            for (int k = 0; k < 3; ++k)
            {
                turned[i][j] += axes[i][k] * rotation.Get(k, j);
            }
        }
    }
    EXPECT_NEAR(head.direction.x, turned[0][0], 1e-12);
    EXPECT_NEAR(head.direction.y, turned[0][1], 1e-12);
    EXPECT_NEAR(head.up.z, turned[2][2], 1e-12);
    // The shift follows the view's axes before the turn: left is -x, so 0.25 left lowers x to
    // 0.75, and 0.5 forward raises y to 2.5. Along the turned axes the forward part would show up
    // in x.
    EXPECT_NEAR(head.position.x, 1.0 - 0.25, 1e-12);
    EXPECT_NEAR(head.position.y, 2.0 + 0.5, 1e-12);
    EXPECT_NEAR(head.position.z, 3.0 + 0.1, 1e-12);
}

TEST(qzviewcontroller, WithoutAViewGivesADefaultCameraAndIgnoresSteps)
{
    controller_fixture f;
    f.controller.Step(1.0, 1.0);
    const qzcamera camera = f.controller.BuildCamera();
    EXPECT_DOUBLE_EQ(camera.direction.x, 1.0);
    // With no view there is nothing to pass a step to, so the inversion setting must not even be
    // read.
    EXPECT_EQ(f.mutex.locks, 0);
}
