#pragma once
#include "core/strings/qzstring.h"
#include "core/threads/qzcommandqueue.h"
#include "shell/module_config.h"
#include "sim/gui/qzsimgui.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_inputhost.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_controllerhost.h"
#include "support/qztest_tempfolder.h"
#include "system/qzsysinputdevice.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

// The simulator GUI on the GUI harness: a settings object in a temporary configuration folder, pilot 1 in its slot
// (pilot 2 on request), a fake scene whose models the pilots fly, a current scenery on request, the controller registry
// with the keyboard/mouse controller and no devices, an input host that captures nothing, the simulator's real command
// queue, and the hooks as the test installs them. TearDown takes the GUI down when the test left it built and puts
// every hook, slot, pilot, flag and registry back. Build() runs CreateWindows. Tests only.
class qztest_simgui : public ::testing::Test
{
protected:
    // Mouse capture stays with the test: the window layer is not there.
    class quiet_input final : public qzsim_inputhost
    {
    public:
        void CaptureMouse(bool) override {}
    };

    void SetUp() override
    {
        qzsysinputdevice::DeleteDevices();
        qzsim::GetCommandQueue().Clear();
        m_SavedHooks = qzsimgui::GetHooks();
        qzsimgui::GetHooks() = qzsimgui::hooks();
        const std::string path = folder.GetPath().string() + "/";
        config = std::make_unique<module_config>(qzstring::ConstructFromChars(path.size(), path.c_str()),
                                                 qzstring("base.mcf"));
        controllers = std::make_unique<qztest_controllerhost>();
        qzcontrollers_rebuild(); // the keyboard/mouse controller alone
        qzsim::ResetInput();
        qzsim::SetInputHost(&input);
        qzsim_frame::Get().paused = false;
        pilots[0] = std::make_unique<qzsimplayer>(0, config.get());
        qzsim::SetPlayer(0, pilots[0].get());
        qzsim::SetActivePlayerCount(1);
    }

    void TearDown() override
    {
        qzsimgui::DestroyWindows();
        qzsim::GetCommandQueue().Clear();
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            if (pilots[slot] != nullptr)
            {
                pilots[slot]->SetController(nullptr);
            }
            if (qzsim::GetPlayer(slot) == pilots[slot].get())
            {
                qzsim::SetPlayer(slot, nullptr);
            }
            pilots[slot].reset();
        }
        qzsim::SetActivePlayerCount(1);
        qzsim::SetScenery(nullptr);
        qzsim::SetInputHost(nullptr);
        qzsim::ResetInput();
        qzsim_frame::Get().paused = false;
        qzsimgui::SetGuiActive(true);
        qzsimgui::SetEditorPausedBefore(false);
        qzsimgui::GetHooks() = m_SavedHooks;
        controllers.reset();
        qzsysinputdevice::DeleteDevices();
    }

    void Build(bool vr = false, void* infoWindowValue = nullptr)
    {
        qzsimgui::CreateWindows(vr, config.get(), infoWindowValue);
    }

    // The second pilot in slot 1, flying.
    qzsimplayer& AddSecondPilot()
    {
        pilots[1] = std::make_unique<qzsimplayer>(1, config.get());
        qzsim::SetPlayer(1, pilots[1].get());
        qzsim::SetActivePlayerCount(2);
        return *pilots[1];
    }

    // The pilot's aircraft: a fake scene model of id 5 + slot.
    qzsim_fakemodel& GiveAircraft(int32_t slot = 0)
    {
        qzsim_fakemodel& model = scene.models[5 + slot];
        pilots[slot]->SetAircraftId(5 + slot);
        return model;
    }

    // An empty current scenery of that name with the start positions the test adds; deleted by TearDown.
    qzscenery& UseScenery(const char* name = "simgui")
    {
        auto* scenery = new qzscenery(qzstring::ConstructFromChars(64, name), qzstring("scenery/"));
        qzsim::SetScenery(scenery);
        return *scenery;
    }

    // The registry's keyboard/mouse controller, so that the pilot (with an aircraft) steers by mouse.
    void GiveMouseController(int32_t slot = 0) { pilots[slot]->SetController(qzcontrollers_GetAt(0)); }

    // One command pass, as the frame step runs it.
    static void RunQueue() { qzsim::GetCommandQueue().Execute(); }

    static uint64_t Pending() { return qzsim::GetCommandQueue().GetPendingCount(); }

    // Fills the queue's arena until nothing more fits.
    static void FillQueue()
    {
        while (qzsim::GetCommandQueue().PostFunction([] {}) != nullptr)
        {
        }
    }

    qztest_tempfolder folder{"qztest_simgui"};
    std::unique_ptr<module_config> config;
    std::unique_ptr<qztest_controllerhost> controllers;
    quiet_input input;
    qzsim_fakescene scene;
    std::unique_ptr<qzsimplayer> pilots[2];

private:
    qzsimgui::hooks m_SavedHooks;
};
