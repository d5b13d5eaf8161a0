#pragma once
#include "core/qzcommandqueue.h"
#include "core/qzstring.h"
#include "shell/module_config.h"
#include "sim/gui/qzsimgui.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_tempfolder.h"
#include "system/qzsysinputdevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

// The simulator GUI on the GUI harness: a settings object in a temporary configuration folder, pilot 1 in its slot
// (pilot 2 on request), the simulator's real command queue, and the hooks as the test installs them; TearDown takes
// the GUI down when the test left it built and puts every hook, slot and pilot back. Build() runs CreateWindows.
// Tests only.
class qztest_simgui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qzsysinputdevice::DeleteDevices();
        qzsim::GetCommandQueue().Clear();
        m_SavedHooks = qzsimgui::GetHooks();
        qzsimgui::GetHooks() = qzsimgui::hooks();
        const std::string path = folder.GetPath().string() + "/";
        config = std::make_unique<module_config>(qzstring::ConstructFromChars(path.size(), path.c_str()),
                                                 qzstring("base.mcf"));
        pilots[0] = std::make_unique<qzsimplayer>(0, config.get());
        qzsim::SetPlayer(0, pilots[0].get());
    }

    void TearDown() override
    {
        qzsimgui::DestroyWindows();
        qzsim::GetCommandQueue().Clear();
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            if (qzsim::GetPlayer(slot) == pilots[slot].get())
            {
                qzsim::SetPlayer(slot, nullptr);
            }
            pilots[slot].reset();
        }
        qzsimgui::GetHooks() = m_SavedHooks;
        qzsimgui::SetEditorPausedBefore(false);
        qzsysinputdevice::DeleteDevices();
    }

    void Build(bool vr = false, void* infoWindowValue = nullptr)
    {
        qzsimgui::CreateWindows(vr, config.get(), infoWindowValue);
    }

    // The second pilot in slot 1.
    qzsimplayer& AddSecondPilot()
    {
        pilots[1] = std::make_unique<qzsimplayer>(1, config.get());
        qzsim::SetPlayer(1, pilots[1].get());
        return *pilots[1];
    }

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
    std::unique_ptr<qzsimplayer> pilots[2];

private:
    qzsimgui::hooks m_SavedHooks;
};
