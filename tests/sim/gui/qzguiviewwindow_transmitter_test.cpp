#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "physics/model/modelinformation.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzeasychannelmodeframe.h"
#include "sim/gui/qzguiviewwindow_transmitter.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_gui.h"
#include "support/qztest_records.h"
#include "support/qztest_simgui.h"
#include "support/qztest_targetrenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
int s_MenuRefreshes = 0;

// Pilot 0 with an airplane in the current scene and an RC transmitter controller, the window on the screen.
class qzguiviewwindow_transmitter_window : public qztest_simgui
{
protected:
    void SetUp() override
    {
        qztest_simgui::SetUp();
        qzsimgui::GetHooks().refresh_menu_state = [] { ++s_MenuRefreshes; };
        qzsimgui::CreateWindows(false, config.get(), nullptr);
        aircraft = new qzscenemodel(&scene, qzstring_u8("trainer"));
        scene.AddSceneModel(aircraft, 0, 0, 0, 0);
        aircraft->model_flags = int32_t(modelinformation::kAirplane);
        pilots[0]->SetAircraftId(aircraft->id);
        controller.reset(qzcontroller_rc::ConstructDefault());
        controller->SetDeviceType(qzcontroller_rc::kLayoutRc);
        pilots[0]->SetController(controller.get());
        window = new qzguiviewwindow_transmitter(pilots[0].get());
        qztest_gui::Root().AddFreeChild(window, 0, {});
        s_MenuRefreshes = 0;
    }

    void TearDown() override
    {
        pilots[0]->SetController(nullptr);
        scene.RemoveSceneModel(aircraft);
        qztest_simgui::TearDown();
        controller.reset();
    }

    static int32_t Choice(const qzguilistbox& box) { return qzeasychannelmodeframe_GetChoice(box); }

    // The model's input table holds the stick function of an axis (mode 2, airplane) with a value.
    void PutAxis(int32_t index, int32_t axis, float value)
    {
        const uint32_t function = qztransmittersticks::FunctionOfAxis(axis, 1, 2);
        ASSERT_LT(function, 128u);
        aircraft->state.input_keys[index] = qzfunctioninfo_table[function]->name_hash;
        aircraft->state.input_values[index] = std::bit_cast<int32_t>(value);
    }

    qzscene scene{nullptr};
    qzscenemodel* aircraft = nullptr; // the scene's
    qztest_controller_ptr controller;
    qzguiviewwindow_transmitter* window = nullptr; // the GUI root's
};
} // namespace

TEST_F(qzguiviewwindow_transmitter_window, ShowStickModeSelectsBothBoxesAndMinusOneClearsThem)
{
    for (int32_t mode = 0; mode <= 8; ++mode)
    {
        window->ShowStickMode(mode);
        EXPECT_EQ(Choice(*window->GetUseModeBox()), mode);
        EXPECT_EQ(Choice(*window->GetDisplayModeBox()), mode);
        EXPECT_EQ(window->GetDisplayMode(), mode);
    }
    window->ShowStickMode(-1);
    EXPECT_EQ(Choice(*window->GetUseModeBox()), -1);
    EXPECT_EQ(Choice(*window->GetDisplayModeBox()), -1);
    EXPECT_TRUE(window->GetUseModeBox()->GetText().IsEmpty());
    EXPECT_TRUE(window->GetDisplayModeBox()->GetText().IsEmpty());
    window->ShowStickMode(9);
    EXPECT_EQ(Choice(*window->GetUseModeBox()), -1);
}

TEST_F(qzguiviewwindow_transmitter_window, UseModeSetsTheControllerAndDisplayModeOnlyTheDrawing)
{
    const int32_t airplaneEntry = 2 * controller->GetActualSlot();
    controller->SetStickMode(1, 1);
    controller->SetStickMode(4, 2);
    ASSERT_EQ(controller->GetMode(airplaneEntry), 1);
    s_MenuRefreshes = 0;
    qzeasychannelmodeframe_Choose(*window->GetUseModeBox(), 2); // the pilot picks "Mode 2"
    EXPECT_EQ(controller->GetMode(airplaneEntry), 2);
    EXPECT_EQ(controller->GetMode(airplaneEntry + 1), 4); // the helicopter mode stays
    EXPECT_EQ(Choice(*window->GetDisplayModeBox()), 2);
    EXPECT_EQ(window->GetDisplayMode(), 2);
    EXPECT_GE(s_MenuRefreshes, 1);

    const int before = s_MenuRefreshes;
    qzeasychannelmodeframe_Choose(*window->GetDisplayModeBox(), 3);
    EXPECT_EQ(window->GetDisplayMode(), 3);
    EXPECT_EQ(controller->GetMode(airplaneEntry), 2);
    EXPECT_EQ(Choice(*window->GetUseModeBox()), 2);
    EXPECT_EQ(s_MenuRefreshes, before + 1);
}

TEST_F(qzguiviewwindow_transmitter_window, OpeningShowsTheControllersModeForTheAircraftsKind)
{
    controller->SetStickMode(3, 1);
    controller->SetStickMode(4, 2);
    window->Open();
    EXPECT_EQ(Choice(*window->GetUseModeBox()), 3);
    window->Close();
    aircraft->model_flags = int32_t(modelinformation::kHelicopter);
    window->Open();
    EXPECT_EQ(Choice(*window->GetUseModeBox()), 4);
}

TEST_F(qzguiviewwindow_transmitter_window, AnOtherModelsValuesComeFromItsInputTable)
{
    aircraft->remote = 1; // played back or flown by someone else
    window->ShowStickMode(2);
    PutAxis(0, 0, 1.0f);
    window->RenderOffscreen();
    EXPECT_DOUBLE_EQ(window->GetStickAngles()[0], -30.0); // A[0] = 1: the left stick −30° about x
    EXPECT_DOUBLE_EQ(window->GetStickAngles()[3], 0.0);   // a missing key gives 0
    PutAxis(1, 3, -1.0f);
    window->RenderOffscreen();
    EXPECT_DOUBLE_EQ(window->GetStickAngles()[3], -30.0); // A[3] = −1: the right stick −30° about y

    // Without an aircraft in the scene nothing is read.
    double values[4];
    pilots[0]->SetAircraftId(-1);
    EXPECT_FALSE(window->ReadAxisValues(values));
}

TEST_F(qzguiviewwindow_transmitter_window, WithoutControllerTheSticksRest)
{
    pilots[0]->SetController(nullptr);
    double values[4] = {1, 1, 1, 1};
    ASSERT_TRUE(window->ReadAxisValues(values));
    for (double v : values)
    {
        EXPECT_EQ(v, 0.0);
    }
}

// The program's set makes this window for the transmitter kind; the stick mover hears its display mode only while
// slot 0's window is shown.
TEST_F(qztest_simgui, TransmitterWindowIsTheSetsAndItsDisplayModeReachesTheStickMover)
{
    qzsimgui::InstallProgramHooks();
    qzsimgui::GetHooks().refresh_menu_state = nullptr; // the menu bar is not built here
    Build();
    auto* window = dynamic_cast<qzguiviewwindow_transmitter*>(qzsimview::GetWindow(0, qzsimview::kTransmitter));
    ASSERT_NE(window, nullptr);
    window->ShowStickMode(6);
    EXPECT_EQ(qzguiviewwindow_transmitter::GetShownDisplayMode(), 0); // closed
    window->Open();
    EXPECT_EQ(qzguiviewwindow_transmitter::GetShownDisplayMode(), 6);
    // The set's refresh hands the window the pilot's mode: −1 without controller clears both boxes.
    qzsimview::RefreshPlayerWindows();
    EXPECT_EQ(qzeasychannelmodeframe_GetChoice(*window->GetUseModeBox()), -1);
}

namespace
{
// Two sets for the trainer: set A and set B as given, while on.
struct fake_trainer
{
    bool on = true;
    double a[4] = {};
    double b[4] = {};
};

fake_trainer s_Trainer;

// The transmitter window of the fixture above, drawing through the recording renderer from the committed data.
class qzguiviewwindow_transmitter_render : public qzguiviewwindow_transmitter_window
{
protected:
    void SetUp() override
    {
        qzrenderer::SetCurrent(&renderer);
        std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
        qzguiviewwindow_transmitter_window::SetUp();
        s_Trainer = fake_trainer();
        window->ShowStickMode(2);
        window->Open();
        SetContent(256, 192);
        renderer.ClearCalls();
        renderer.created.clear();
    }

    void TearDown() override
    {
        qzguiviewwindow_transmitter::SetTrainerSource(nullptr);
        window->Close();
        qzguiviewwindow_transmitter_window::TearDown();
        std::filesystem::current_path(m_Before);
        qzrenderer::SetCurrent(nullptr);
    }

    void SetContent(int32_t width, int32_t height)
    {
        qzguiframe* content = window->GetContentArea();
        content->SetMinSize(0, 0);
        content->SetSize(width, height);
        content->UpdateAbsoluteRect();
    }

    static void InstallTrainer()
    {
        qzguiviewwindow_transmitter::SetTrainerSource(
            [](const qzsimplayer&, int32_t, int32_t, double a[4], double b[4])
            {
                std::copy(std::begin(s_Trainer.a), std::end(s_Trainer.a), a);
                std::copy(std::begin(s_Trainer.b), std::end(s_Trainer.b), b);
                return s_Trainer.on;
            });
    }

    // The stick's tip (130 up its own axis) in the view of the window's camera: x and y across the picture.
    static std::array<double, 2> Tip(const qztest_nullrenderer::draw_record& draw)
    {
        const double tip[4] = {0.0, 0.0, 130.0, 1.0};
        std::array<double, 2> out{};
        for (int row = 0; row < 2; ++row)
        {
            for (int k = 0; k < 4; ++k)
            {
                out[size_t(row)] += draw.modelview.m[k * 4 + row] * tip[k];
            }
        }
        return out;
    }

    const void* Texture(qzguiviewwindow_transmitter::stick_texture which) const
    {
        return window->GetStickTexture(which).Get();
    }

    qztest_targetrenderer renderer;

private:
    std::filesystem::path m_Before = std::filesystem::current_path();
};
} // namespace

TEST_F(qzguiviewwindow_transmitter_render, OpeningLoadsTheStickAndItsTexturesOnce)
{
    ASSERT_NE(window->GetStick(), nullptr);
    for (auto which :
         {qzguiviewwindow_transmitter::kGreen, qzguiviewwindow_transmitter::kRed, qzguiviewwindow_transmitter::kGray})
    {
        EXPECT_NE(Texture(which), nullptr) << which;
    }
    const qzxglgeometry* stick = window->GetStick();
    const size_t meshes = renderer.meshes_created.size();
    EXPECT_GE(meshes, 1u);
    window->Open(); // already open and loaded: nothing is made again
    EXPECT_EQ(window->GetStick(), stick);
    EXPECT_EQ(renderer.meshes_created.size(), meshes);

    window->Close();
    EXPECT_EQ(window->GetStick(), nullptr);
    EXPECT_EQ(window->GetFramebuffer().GetObject(), nullptr);
    EXPECT_EQ(Texture(qzguiviewwindow_transmitter::kGray), nullptr);
    window->Open();
    EXPECT_NE(window->GetStick(), nullptr);
    EXPECT_EQ(renderer.meshes_created.size(), 2 * meshes);
}

TEST_F(qzguiviewwindow_transmitter_render, TheSticksTiltWithTheInputsGrayWithoutTrainer)
{
    aircraft->remote = 1; // values from the input table
    PutAxis(0, 0, 1.0f);
    PutAxis(1, 3, -1.0f);
    window->RenderOffscreen();
    ASSERT_EQ(renderer.render_passes.size(), 1u);
    ASSERT_EQ(renderer.created, std::vector<std::string>{"radio"});
    const auto sticks = renderer.DrawsOf("radio_stick");
    ASSERT_EQ(sticks.size(), 2u); // one gray pair
    for (const auto& draw : sticks)
    {
        ASSERT_EQ(draw.textures.size(), 1u);
        EXPECT_EQ(draw.textures[0].second, Texture(qzguiviewwindow_transmitter::kGray));
    }
    // A[0] = 1 tilts the left stick −30° about x: its tip leans 65 up the picture from the pivot (−250, −32).
    const auto left = Tip(sticks[0]);
    EXPECT_NEAR(left[0], -250.0, 1e-9);
    EXPECT_NEAR(left[1], -32.0 + 65.0, 1e-9);
    // A[3] = −1 tilts the right stick −30° about y: its tip leans 65 to the left of the pivot (250, −32).
    const auto right = Tip(sticks[1]);
    EXPECT_NEAR(right[0], 250.0 - 65.0, 1e-9);
    EXPECT_NEAR(right[1], -32.0, 1e-9);
}

TEST_F(qzguiviewwindow_transmitter_render, WithTheTrainerOnAGreenAndARedPairShowBothSets)
{
    InstallTrainer();
    s_Trainer.a[0] = 1.0;  // the trainer's command: the left stick forward
    s_Trainer.b[2] = -1.0; // the pilot's own input: the right stick back
    window->RenderOffscreen();
    const auto sticks = renderer.DrawsOf("radio_stick");
    ASSERT_EQ(sticks.size(), 4u);
    using tx = qzguiviewwindow_transmitter;
    const tx::stick_texture expected[4] = {tx::kGreen, tx::kRed, tx::kGreen, tx::kRed};
    for (size_t i = 0; i < 4; ++i)
    {
        ASSERT_EQ(sticks[i].textures.size(), 1u);
        EXPECT_EQ(sticks[i].textures[0].second, Texture(expected[i])) << i;
    }
    EXPECT_NEAR(Tip(sticks[0])[1], 33.0, 1e-9);  // green left: set A
    EXPECT_NEAR(Tip(sticks[1])[1], -32.0, 1e-9); // red left: set B at rest
    EXPECT_NEAR(Tip(sticks[3])[1], -97.0, 1e-9); // red right: set B pulled back
    EXPECT_DOUBLE_EQ(window->GetTrainerStickAngles()[2], 30.0);

    // Switched off: one gray pair again, set B forgotten.
    s_Trainer.on = false;
    renderer.ClearCalls();
    window->RenderOffscreen();
    ASSERT_EQ(renderer.DrawsOf("radio_stick").size(), 2u);
    EXPECT_EQ(renderer.DrawsOf("radio_stick")[0].textures[0].second, Texture(qzguiviewwindow_transmitter::kGray));
    EXPECT_DOUBLE_EQ(window->GetTrainerStickAngles()[2], 0.0);
}

TEST_F(qzguiviewwindow_transmitter_render, TheFramebufferIsRebuiltOnlyOnSizeChangesOfSixteenPixels)
{
    struct step
    {
        int32_t width;
        int32_t height;
        bool rebuilt;
    };

    const step steps[] = {
        {256, 192, true},                    // the first render
        {271, 192, false},                   // 15 wider
        {256, 207, false}, {272, 192, true}, // 16 wider than the framebuffer
        {272, 176, true},  {0, 176, false},  // nothing to draw into: the pass is skipped
    };
    for (const step& s : steps)
    {
        SetContent(s.width, s.height);
        renderer.ClearCalls();
        renderer.created.clear();
        window->RenderOffscreen();
        EXPECT_EQ(renderer.created.size(), s.rebuilt ? 1u : 0u) << s.width << " x " << s.height;
        EXPECT_EQ(renderer.render_passes.size(), s.width > 0 ? 1u : 0u) << s.width << " x " << s.height;
    }
    EXPECT_EQ(window->GetFramebuffer().width, 272u);
    EXPECT_EQ(window->GetFramebuffer().height, 176u);
}

TEST_F(qzguiviewwindow_transmitter_render, DrawContentsLaysThePictureOverTheContent)
{
    window->DrawContents(); // before the first render: nothing
    EXPECT_TRUE(renderer.draws.empty());
    window->RenderOffscreen();
    renderer.ClearCalls();
    window->DrawContents();
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_EQ(renderer.draws[0].shader_name, "simple_tex0");
    ASSERT_EQ(renderer.draws[0].textures.size(), 1u);
    EXPECT_EQ(renderer.draws[0].textures[0].second, window->GetFramebuffer().GetColorTexture());
}

TEST_F(qzguiviewwindow_transmitter_render, WithoutTheStickMeshNothingIsDrawn)
{
    window->Close();
    std::filesystem::current_path(std::filesystem::temp_directory_path()); // no objects/radio here
    window->Open();
    EXPECT_EQ(window->GetStick(), nullptr);
    renderer.ClearCalls();
    window->RenderOffscreen();
    EXPECT_TRUE(renderer.render_passes.empty());
    EXPECT_TRUE(renderer.DrawsOf("radio_stick").empty());
}
