/*
 * Times one tick of the advanced setup window together with the layout pass that follows it. An
 * artificial device feeds a calibrated controller, which is given to the first pilot before the
 * window is opened for that pilot. The tick is called directly, so no iteration waits for a timer.
 * Devices, controllers, windows and the GUI are global, so the benchmark clears old devices first
 * and takes everything down at the end.
 */
#include "core/memory/qzmemory.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzadvancedsetup.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/qzcontrollers.h"
#include "support/qztest_controllerhost.h"
#include "system/qzsysinputdevice.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// A transmitter interface with 128 moving axes: every monitor bar shows and moves.
class sweepingradio final : public qzsysinputdevice
{
public:
    sweepingradio()
        : qzsysinputdevice(0, 0xad00, "Sweeping radio")
    {
        for (int i = 0; i < qzadvancedsetup::kMonitorChannels; ++i)
        {
            const std::string name = "Axis " + std::to_string(i);
            m_Info.axes.PushBack(qzsysinputdevice_MakeAxis(name.c_str(), name.c_str(), 0));
        }
    }

    int32_t Update(qzsysinputdevice_info& info) override
    {
        ++m_Frame;
        for (uint64_t a = 0; a < m_Info.axes.GetCount(); ++a)
        {
            // A sawtooth from -1 to 0.99 that repeats every 200 frames, with neighbouring axes
            // 0.01 apart. In frame 1, axis 0 is at -0.99 and axis 127 at 0.28.
            m_Info.axes[a].value = double((m_Frame + a) % 200) / 100.0 - 1.0;
        }
        info.axes = m_Info.axes;
        info.buttons = m_Info.buttons;
        return 1;
    }

private:
    uint64_t m_Frame = 0;
};

// One 0.02 s tick of the open window (device refresh, controller update, every line and all 128 bars, the hint)
// followed by the GUI's layout pass, as a frame runs them.
void qzadvancedsetup_Tick(benchmark::State& state)
{
    qzsysinputdevice::DeleteDevices();
    qzgui_Init();
    {
        // The inner block ends the host's life before the GUI is shut down.
        qztest_controllerhost host;
        qzeasysetup_CreateWindows();
        // Registered before the rebuild, so that the rebuild finds the device and the controller
        // at 0 exists when it is fetched below.
        qzsysinputdevice::RegisterDevice(qzmemory_Create<sweepingradio>());
        qzcontrollers_rebuild();
        qzcontroller_rc* controller = qzcontrollers_GetAt(0);
        for (int32_t c = 0; c < qzcontroller_rc::kChannels; ++c)
        {
            controller->SetCalibration(c, {-65536, 65536, 0, 0});
        }
        controller->SetIsCalibrated(1);
        host.m_Pilots[0].SetController(controller, qzstring());
        qzeasysetup_AdvancedSetupForPlayer(0);
        qzadvancedsetup* setup = qzeasysetup_advancedsetup;
        qzguiitem* root = static_cast<qzguiitem*>(qzgui_Root);
        // One layout pass before the timing keeps the first layout of the new window out of the
        // figures.
        root->Update();
        for (auto _ : state)
        {
            setup->OnChildEvent(nullptr);
            root->Update();
        }
        state.counters["lines"] = setup->GetLineCount();
        state.SetItemsProcessed(int64_t(state.iterations()));
        setup->SendEvent(47, nullptr);
        // The controllers go before the devices, which are deleted last.
        qzcontrollers_destroy_all();
        qzeasysetup_ClearWindows();
    }
    qzgui_Shutdown();
    qzeasysetup_Release();
    qzsysinputdevice::DeleteDevices();
}

BENCHMARK(qzadvancedsetup_Tick)->Unit(benchmark::kMicrosecond);
} // namespace
