/*
 * Sets up the surroundings that the flight school tests share and takes them down again. The
 * windows, the console sink, the player slots and the autopilot blocks are global to the program,
 * so SetUp connects them to the fixture's own objects and TearDown puts them back before those
 * objects die. A test moves the fake aircraft through model(), steps the windows and reads the
 * controller or the recorded console.
 */
#pragma once
#include "core/numerics/qzquaterniond.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_extras_console.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_flightschool_airplane.h"
#include "extras/qz_flightschool_heli.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_extrasgui.h"
#include "support/qztest_flatground.h"
#include "support/qztest_gui.h"
#include "support/qztest_namedcontroller.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qz_flightschool_testing
{
inline std::string Text(const qzstring& text)
{
    return qztest_extrasgui::Text(text);
}

// The GUI started in the data folder with its fonts, both trainers made by the framework, pilot 1 flying a fake
// model over flat ground at 0 with a controller of the airplane's and the helicopter's functions, looking north
// from (0, 0, 1.7); pilot 2 in its slot without a model; the console recorded line by line.
class fixture : public ::testing::Test
{
protected:
    static constexpr double kEye = 1.7; // m

    void SetUp() override
    {
        m_Gui = std::make_unique<qztest_extrasgui>();
        qz_extras_console::sink sink;
        sink.context = &console;
        // The lambda captures nothing, so the vector reaches it through context. The pilot's
        // number goes in front, which makes a line such as "0 Failed, please restart".
        sink.show = [](void* context, const qzstring& text, const float*, double, int32_t pilot)
        { static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(pilot) + " " + Text(text)); };
        sink.clear = [](void* context) { static_cast<std::vector<std::string>*>(context)->push_back("clear"); };
        qz_extras_console::SetSink(sink);
        qzsim::SetPlayer(0, &first);
        qzsim::SetPlayer(1, &second);
        first.SetController(&controller);
        first.SetAircraftId(1);
        model().position = {3.0, 20.0, 0.5};
        model().size = 1.0;
        model().reach = 1.0;
        model().minimumSpeed = 10.0;
        model().maximumSpeed = 30.0;
        model().displayName = qzstring("Trainer 40 Aero");
        first.GetFixedView().position = {0.0, 0.0, kEye};
        first.GetFixedView().direction = {0.0, 1.0, 0.0};
        first.SelectFixedView();
        // The trainers are installed before CreateWindows, which makes the windows that GetWindow
        // returns below.
        qz_flightschool_airplane::Install();
        qz_flightschool_heli::Install();
        qz_extras_base::CreateWindows();
        // A missing window and one of another class both give null here. The assertions below then
        // skip the test's body, while TearDown still runs.
        torque = dynamic_cast<qz_flightschool_airplane*>(
            qz_extras_base::GetWindow(qz_extras_base::window_kind::torque_trainer));
        hover =
            dynamic_cast<qz_flightschool_heli*>(qz_extras_base::GetWindow(qz_extras_base::window_kind::hover_trainer));
        ASSERT_NE(torque, nullptr);
        ASSERT_NE(hover, nullptr);
    }

    void TearDown() override
    {
        qz_extras_base::ForgetWindows();
        qz_extras_base::SetWindowFactory(qz_extras_base::window_kind::torque_trainer, nullptr);
        qz_extras_base::SetWindowFactory(qz_extras_base::window_kind::hover_trainer, nullptr);
        // State that outlives the fixture goes back to its defaults, so that no test starts from
        // another's hover height or enabled trainer.
        qz_extras_base::GetShared() = qz_extras_base::shared_state();
        for (int32_t b = 0; b < qz_autopilot::kBlockCount; ++b)
        {
            *qz_autopilot::GetBlock(b) = qz_autopilot();
        }
        // The sink and the slots hold pointers into this fixture and are emptied while it still
        // exists.
        qz_extras_console::SetSink({});
        first.SetController(nullptr);
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        qzsim::SetActivePlayerCount(1);
        m_Gui.reset();
    }

    // The index matches the aircraft id 1 given in SetUp.
    qzsim_fakemodel& model() { return scene.models[1]; }

    static std::string StatusOf(const qz_extras_base& window)
    {
        return Text(window.GetScorePanel()->GetPilotLine(1, 1)->GetText());
    }

    // Runs frames of the framework's step until the full-trainer period is over, the model held where it is.
    void RunOutFullTrainer()
    {
        // The bound of 200 frames is 3.3 s of simulated time and ends the loop even if the period
        // does not end.
        for (int i = 0; i < 200 && qz_extras_base::GetShared().full_trainer != 0; ++i)
        {
            qz_extras_base::UpdateAll(1.0 / 60.0);
        }
    }

    qztest_flatground ground;
    qzsim_fakescene scene;
    qztest_namedcontroller controller{"Throttle", "Aileron", "Elevator", "Rudder",   "Heli-Engine",
                                      "Pitch",    "Roll",    "Nick",     "TailRotor"};
    qzsimplayer first{0, nullptr};
    qzsimplayer second{1, nullptr};
    std::vector<std::string> console;
    qz_flightschool_airplane* torque = nullptr;
    qz_flightschool_heli* hover = nullptr;

private:
    // Held by pointer, so that the GUI starts in SetUp after the members above are built and ends
    // in TearDown before they go.
    std::unique_ptr<qztest_extrasgui> m_Gui;
};
} // namespace qz_flightschool_testing
