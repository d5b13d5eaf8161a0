#include "core/memory/qzmemory.h"
#include "support/qztest_usbinterface.h"
#include "system/qzsysinputdevice_info.h"
#include "system/win32usbinput.h"
#include "system/win32usbinput_simulated.h"

#include <benchmark/benchmark.h>

#include <cstdint>

// A full ring of a transmitter's stream (four stick reports to one of the further channels), decoded by one
// Update: what a poll finds after the interface ran a second and a half unread.
static void win32usbinput_Update(benchmark::State& state)
{
    win32usbinput_simulated::desc description;
    win32usbinput_simulated side(description);
    qztest_usbenvironment environment(side);
    win32usbinput* device = win32usbinput::Create(0, false, 0, {}, &environment);
    if (device == nullptr)
    {
        state.SkipWithError("the simulated interface did not open");
        return;
    }
    qzsysinputdevice_info info;
    int64_t decoded = 0;
    uint32_t step = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int32_t i = 0; i < win32usbinput::kRingReports; ++i, ++step)
        {
            const int32_t values[4] = {int32_t(step % 4096), int32_t((step * 3) % 4096), 2048,
                                       int32_t(4095 - step % 4096)};
            uint8_t report[8] = {};
            qztest_usbinterface_MakeGroupReport(report, step % 5 == 4 ? 0x05 : 0x04, values);
            side.PushReport(report);
            device->PumpReader();
        }
        state.ResumeTiming();
        decoded += device->Update(info);
    }
    benchmark::DoNotOptimize(info.axes.GetCount());
    state.SetItemsProcessed(decoded);
    qzmemory_Destroy(device);
}

BENCHMARK(win32usbinput_Update);
