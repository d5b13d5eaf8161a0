#include "core/memory/qzmemory.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "physics/model/modelinformation.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzguiviewwindow_transmitter.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_programframehost.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_ptypair.h"
#include "support/qztest_simgui.h"
#include "system/qzsysasm.h"
#include "system/qzsysasm_stickmover.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace qzsim_programframehost_stickmover_testing
{
// Every function's output is its own: (place + 1) / 256.
double OutputOf(const char* name)
{
    const int32_t place = qzfunctioninfo_FindByName(qzstring::ConstructFromChars(64, name));
    return place < 0 ? -100.0 : double(place + 1) / 256.0;
}

// Pilot 0 flies an aircraft of the program's scene with a controller whose every function has its own output; a
// stick mover that was never opened takes the positions.
class qzsim_programframehost_stickmover : public qztest_simgui
{
protected:
    void SetUp() override
    {
        qztest_simgui::SetUp();
        aircraft = new qzscenemodel(&scene3d, qzstring_u8("trainer"));
        scene3d.AddSceneModel(aircraft, 0, 0, 0, 0);
        aircraft->model_flags = int32_t(modelinformation::kAirplane);
        pilots[0]->SetAircraftId(aircraft->id);
        controller.reset(qzcontroller_rc::ConstructDefault());
        controller->SetDeviceType(qzcontroller_rc::kLayoutRc);
        // Upwards, so that a group owner's value handed to its sub-functions is then overwritten by their own.
        for (uint32_t place = 0; place < uint32_t(qzcontroller_rc::kFunctions); ++place)
        {
            controller->SetFunctionValue(place, float(place + 1) / 256.0f);
        }
        pilots[0]->SetController(controller.get());
        qzsim::SetStickMover(&mover);
    }

    void TearDown() override
    {
        qzsim::SetStickMover(nullptr);
        pilots[0]->SetController(nullptr);
        scene3d.RemoveSceneModel(aircraft);
        qztest_simgui::TearDown();
        controller.reset();
    }

    qzscene scene3d{nullptr};
    qzscenemodel* aircraft = nullptr; // the scene's
    qztest_controller_ptr controller;
    qzsysasm_stickmover mover;
    qzsim_programframehost host{nullptr, &scene3d};
};

using frame = std::vector<uint8_t>;

frame Message(const double (&positions)[4])
{
    uint8_t bytes[qzsysasm_stickmover::kMessageSize] = {};
    qzsysasm_stickmover::BuildPositionMessage(positions, {0, 0, 0, 0}, bytes);
    return frame(bytes, bytes + sizeof(bytes));
}

// Whether the port sends the message within a few hundred frames.
bool Sends(qztest_ptypair& pair, const frame& wanted)
{
    for (int i = 0; i < 300; ++i)
    {
        // The time-out only guards against a hang: the writer sends every 10 ms.
        const frame f = pair.Read(qzsysasm_stickmover::kMessageSize, std::chrono::seconds(10));
        if (f.size() != qzsysasm_stickmover::kMessageSize)
        {
            return false;
        }
        if (f == wanted)
        {
            return true;
        }
    }
    return false;
}
} // namespace qzsim_programframehost_stickmover_testing

using namespace qzsim_programframehost_stickmover_testing;

// The four values are the outputs of the first stick function of each code (throttle or pitch, elevator or nick,
// rudder or tail rotor, aileron or roll) for the aircraft's kind: helicopters have their own, everything else flies
// with the airplane's.
TEST_F(qzsim_programframehost_stickmover, ValuesAreTheControllersStickFunctionsOfTheAircraftsKind)
{
    const struct
    {
        uint32_t flags;
        bool inScene;
        std::array<const char*, 4> functions;
    } cases[] = {
        {modelinformation::kAirplane, true, {"Throttle", "Elevator", "Rudder", "Aileron"}},
        {modelinformation::kHelicopter, true, {"Pitch", "Nick", "TailRotor", "Roll"}},
        {modelinformation::kAirplane | modelinformation::kHelicopter, true, {"Pitch", "Nick", "TailRotor", "Roll"}},
        {0, true, {"Throttle", "Elevator", "Rudder", "Aileron"}},
        {modelinformation::kHelicopter, false, {"Throttle", "Elevator", "Rudder", "Aileron"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << (c.inScene ? "" : ", no aircraft"));
        aircraft->model_flags = int32_t(c.flags);
        pilots[0]->SetAircraftId(c.inScene ? aircraft->id : -1);
        double values[4] = {9, 9, 9, 9};
        int32_t mode = -1;
        ASSERT_TRUE(host.GetStickValues(values, mode));
        for (int32_t axis = 0; axis < 4; ++axis)
        {
            EXPECT_EQ(values[axis], OutputOf(c.functions[size_t(axis)])) << c.functions[size_t(axis)];
        }
        EXPECT_EQ(mode, 0) << "no transmitter window";
    }
}

TEST_F(qzsim_programframehost_stickmover, NothingWithoutStickMoverOrPilotAndCentredWithoutController)
{
    double values[4] = {9, 9, 9, 9};
    int32_t mode = 0;
    pilots[0]->SetController(nullptr);
    ASSERT_TRUE(host.GetStickValues(values, mode));
    EXPECT_EQ(std::vector<double>(values, values + 4), std::vector<double>(4, 0.0));

    qzsim::SetStickMover(nullptr);
    EXPECT_EQ(qzsim::GetStickMover(), nullptr);
    EXPECT_FALSE(host.GetStickValues(values, mode));
    host.SetStickMoverPositions(values); // reaches nothing

    qzsim::SetStickMover(&mover);
    EXPECT_EQ(qzsim::GetStickMover(), &mover);
    qzsim::SetPlayer(0, nullptr);
    EXPECT_FALSE(host.GetStickValues(values, mode));
    qzsim::SetPlayer(0, pilots[0].get());
}

// The mode is the display mode of pilot 0's transmitter window of the program's set while it is shown.
TEST_F(qzsim_programframehost_stickmover, ModeIsTheShownTransmitterWindowsDisplayMode)
{
    qzsimgui::InstallProgramHooks();
    qzsimgui::GetHooks().refresh_menu_state = nullptr; // the menu bar is not built here
    Build();
    auto* window = dynamic_cast<qzguiviewwindow_transmitter*>(qzsimview::GetWindow(0, qzsimview::kTransmitter));
    ASSERT_NE(window, nullptr);
    double values[4];
    int32_t mode = -1;
    for (int32_t shown : {3, 6})
    {
        window->Open();
        window->ShowStickMode(shown);
        ASSERT_TRUE(host.GetStickValues(values, mode));
        EXPECT_EQ(mode, shown);
        window->Close();
        ASSERT_TRUE(host.GetStickValues(values, mode));
        EXPECT_EQ(mode, 0) << "closed";
    }
}

// The frame's step end to end on a stick mover at a pseudo-terminal: the values, ordered by the mode, go out on
// the line; a mover taken away hears nothing more.
TEST_F(qzsim_programframehost_stickmover, PositionsReachTheStickMoversLine)
{
    const std::filesystem::path devices = folder.GetPath() / "dev";
    std::filesystem::create_directories(devices);
    qztest_ptypair pair(devices, "ttyUSB0");
    ASSERT_TRUE(pair.IsOpen());
    qzsysasm_SetFolders(qzstring_u8("/"), qzstring_u8::ConstructFromCString((devices.string() + "/").c_str()));
    auto* device = qzmemory_Create<qzsysasm_stickmover>();
    const bool opened = device->Open(qzstring("ttyUSB0"));
    qzsysasm_SetFolders(qzstring_u8("/"), qzstring_u8("/dev/"));
    ASSERT_TRUE(opened);
    device->StartWriter();
    qzsim::SetStickMover(device);

    double values[4];
    int32_t mode = -1;
    ASSERT_TRUE(host.GetStickValues(values, mode));
    double positions[4];
    qzsim_frame::OrderStickPositions(mode, values, positions);
    host.SetStickMoverPositions(positions);
    // Mode 0 orders the airplane's sticks as aileron, −rudder, throttle, elevator.
    const double expected[4] = {OutputOf("Aileron"), -OutputOf("Rudder"), OutputOf("Throttle"), OutputOf("Elevator")};
    EXPECT_EQ(std::vector<double>(positions, positions + 4), std::vector<double>(expected, expected + 4));
    EXPECT_TRUE(Sends(pair, Message(expected)));

    const double direct[4] = {0.5, -0.5, 1.0, -1.0};
    host.SetStickMoverPositions(direct);
    EXPECT_TRUE(Sends(pair, Message(direct)));

    qzsim::SetStickMover(nullptr);
    qzmemory_Destroy(device); // as the front end does once the simulator let go of it
    host.SetStickMoverPositions(positions);
    EXPECT_TRUE(pair.IsSlaveClosed());
}
